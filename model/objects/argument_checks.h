#pragma once
// Argument checks of the outside operations: each raises one error code of category 2 when its
// argument is bad, so that the host learns which argument was wrong. They run only while
// opt_check_arguments is on (operation_frame.h). Lengths compare with g_resolution, directions
// with g_direction_tolerance.

#include <cstdio>

#include "platform/structured_exception.h"
#include "runtime/values/vector_types.h"

class ModelObject;
class NamedOption;
struct Transform;

// The largest magnitude a coordinate, vector component, angle, radius or tolerance may have. At
// the default resolution neighbouring doubles are still far closer than g_resolution here, and
// squares and products of such values (lengths, dot products) stay far from overflow; a larger
// value cannot be held to the kernel's tolerances.
inline constexpr double k_check_largest_value = 1.0e7;

// Registered for the host's use; no check reads it.
extern NamedOption opt_check_extra;

// Argument names that select the code of check_not_negative, check_positive_length and
// check_positive; any other name gets the check's default code.
extern const char *const CHECK_NAME_DISTANCE;   // check_not_negative: 2009 (else 2008)
extern const char *const CHECK_NAME_LENGTH;     // check_positive_length: 2037 (also the default)
extern const char *const CHECK_NAME_DIRECTION;  // check_positive_length: 2036
extern const char *const CHECK_NAME_AXIS;       // check_positive_length: 2038
extern const char *const CHECK_NAME_VALUE;      // check_positive: 2012 (also the default)
extern const char *const CHECK_NAME_RADIUS;     // check_positive: 2016
extern const char *const CHECK_NAME_HEIGHT;     // check_positive: 2010
extern const char *const CHECK_NAME_WIDTH;      // check_positive: 2011
extern const char *const CHECK_NAME_DEPTH;      // check_positive: 2013
extern const char *const CHECK_NAME_TOLERANCE;  // check_positive: 2014

void check_true(int flag);              // 2024 when flag is 0
void check_condition_2002(int flag);
void check_condition_2027(int flag);
void check_condition_2041(int flag);
void check_condition_2047(int flag);

void check_object_arg(const ModelObject *object);      // 2029 when null
void check_file_arg(FILE *file, const char *name);     // 2048 when null
// 2025 null, 2018 not a Body, then 2039 when the body's placement is not finite (check_finite).
void check_body_arg(const ModelObject *object);
void check_face_arg(const ModelObject *object);        // 2030 null, 2020 not a Face
void check_edge_arg(const ModelObject *object);        // 2028 null, 2019 not an Edge
void check_half_edge_arg(const ModelObject *object);   // 2026 null, 2049 not a HalfEdge
void check_wire_arg(const ModelObject *object);        // 2033 null, 2052 not a Wire
void check_vertex_arg(const ModelObject *object);      // 2044 null, 2053 not a Vertex
void check_region_arg(const ModelObject *object);      // 2045 null, 2054 not a Region
void check_shell_arg(const ModelObject *object);       // 2046 null, 2055 not a Shell
void check_plane_surface_arg(const ModelObject *object);  // 2031 null, 2050 not a PlaneSurface
void check_optional_transform_arg(const ModelObject *object);  // 2051 not null and not a TransformEntity
// As check_body_arg, then 2023 when the body has no wire or has a region.
void check_wire_body_arg(const ModelObject *object);
// As check_body_arg, then 2022 when the body is not a single-face body.
void check_single_face_body_arg(const ModelObject *object);
// 2029 when null; 2056 when type_code (level) is not code.
void check_type_at_level(const ModelObject *object, int level, int code);
// 2029 when null; 2056 when no i below count has type_code (levels[i]) == codes[i].
void check_type_in_list(const ModelObject *object, int count, const int levels[], const int codes[]);

// 2039 when x is not a number, infinite, or larger in magnitude than k_check_largest_value. Every
// numeric check below runs it first, so that no comparison lets a non-number through.
void check_finite(double x);
void check_finite_point(const Point3 &p);    // check_finite on each coordinate
void check_finite_vector(const Vector3 &v);  // check_finite on each component
// check_finite on every entry of the matrix, translation and scale; null (the identity) passes.
void check_finite_transform(const Transform *transform);
// 2024 when a value the operation needs (a point, vector, angle or count given by address) is null.
void check_value_given(const void *value);

void check_range(double low, double high, double x);  // 2039 unless low <= x <= high (NaN fails)
void check_int_range(int low, int high, int n);       // 2039 outside [low, high]
void check_not_negative(double x, const char *name);  // x < -g_resolution: 2009 or 2008 by name
void check_positive_length(double x, const char *name);  // |x| < g_resolution: by name
void check_positive(double x, const char *name);  // x < g_resolution: by name, 2012 by default
void check_above_negative_tolerance(double x, const char *name, double tolerance);  // 2040
void check_magnitude(double x, const char *name, double tolerance);  // 2041 when |x| < tolerance
void check_not_greater(double a, const char *name, double b);        // 2042 when b > a
void check_not_negative_int(int n);  // 2040 when n < 0
void check_positive_int(int n);      // 2042 when n <= 0
void check_at_least_three(int n);    // 2035 when n < 3
// 2043 when the directions of a and b are further from perpendicular than g_direction_tolerance
// (the absolute dot product of their unit vectors); a zero vector has no direction and passes.
// 2039 first when either vector is not finite.
void check_perpendicular(Vector3 a, Vector3 b);

// For the entries that answer with a plain result instead of raising: runs the entry's checks and
// gives the code the first failing one raised, else 0, so that every such entry refuses with the
// same codes an operation's frame would report.
template <class Checks>
int check_arguments_code(Checks checks) {
  try {
    checks();
  } catch (const PlatformException &error) {
    return error.code();
  }
  return 0;
}
