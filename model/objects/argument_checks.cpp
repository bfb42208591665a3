/*
 * Checks arguments and raises an error code for the first rule that is broken; a check that passes
 * just returns. Object checks go through check_class, which tests for null and then compares the
 * class code at one level of the object's class chain. Numeric checks compare with g_resolution or
 * with a limit from the caller, and some choose their code by the argument's name. The more
 * specific body checks run check_body_arg first, because they read Body members.
 */
#include "model/objects/argument_checks.h"

#include <cmath>
#include <cstring>

#include "model/objects/class_type_codes.h"
#include "model/objects/model_object.h"
#include "model/topology/body.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/tolerance.h"

NamedOption opt_check_extra("check_ext#ra", 0);

// Names are matched by their characters, not by address, so a caller may also pass its own string
// with the same text.
const char *const CHECK_NAME_DISTANCE = "distance";
const char *const CHECK_NAME_LENGTH = "length";
const char *const CHECK_NAME_DIRECTION = "direction";
const char *const CHECK_NAME_AXIS = "axis";
const char *const CHECK_NAME_VALUE = "value";
const char *const CHECK_NAME_RADIUS = "radius";
const char *const CHECK_NAME_HEIGHT = "height";
const char *const CHECK_NAME_WIDTH = "width";
const char *const CHECK_NAME_DEPTH = "depth";
const char *const CHECK_NAME_TOLERANCE = "tolerance";

// The level at which the topology and entity classes are told apart; PlaneSurface sits one below.
constexpr int CHECK_CLASS_LEVEL = 1;
constexpr int CHECK_SURFACE_KIND_LEVEL = 2;

// One row of a check's table. It holds the address of the name constant, which is read when the
// names are compared.
struct CheckNameCode {
  const char *const *name;
  int code;
};

// The code for name in table, else default_code. Names compare exactly, with case.
template <std::size_t N>
static int check_code_by_name(const CheckNameCode (&table)[N], const char *name, int default_code) {
  // A null name is allowed and gets the default code; strcmp must not see it.
  if (name == nullptr) return default_code;
  for (const CheckNameCode &row : table) {
    if (std::strcmp(*row.name, name) == 0) return row.code;
  }
  return default_code;
}

static void check_flag(int flag, int code) {
  if (flag == 0) raise_error(code);
}

void check_true(int flag) { check_flag(flag, MSG_ARG_CHECK_FAILED); }
void check_condition_2002(int flag) { check_flag(flag, MSG_ARG_CONDITION_NOT_MET); }
void check_condition_2027(int flag) { check_flag(flag, MSG_ARG_INCONSISTENT); }
void check_condition_2041(int flag) { check_flag(flag, MSG_ARG_MAGNITUDE_TOO_SMALL); }
void check_condition_2047(int flag) { check_flag(flag, MSG_ARG_UNSUITABLE); }

void check_object_arg(const ModelObject *object) {
  if (object == nullptr) raise_error(MSG_ARG_NULL_OBJECT);
}

void check_file_arg(FILE *file, const char *) {
  if (file == nullptr) raise_error(MSG_ARG_NULL_FILE);
}

// Whether the object's class at level is the class of type_code. A class that never registered
// has no objects, and its cell must not match the -1 that levels below an object's class answer.
static bool check_is_class(const ModelObject *object, int level, int type_code) {
  return type_code != TYPE_CODE_UNREGISTERED && object->type_code(level) == type_code;
}

// The null code first; the class is asked only of an object.
static void check_class(const ModelObject *object, int null_code, int level, int type_code, int wrong_code) {
  // Relies on raise_error not returning: the next line calls a method on object.
  if (object == nullptr) raise_error(null_code);
  if (!check_is_class(object, level, type_code)) raise_error(wrong_code);
}

void check_body_arg(const ModelObject *object) {
  check_class(object, MSG_ARG_NULL_BODY, CHECK_CLASS_LEVEL, g_type_code_body, MSG_ARG_NOT_A_BODY);
}
void check_face_arg(const ModelObject *object) {
  check_class(object, MSG_ARG_NULL_FACE, CHECK_CLASS_LEVEL, g_type_code_face, MSG_ARG_NOT_A_FACE);
}
void check_edge_arg(const ModelObject *object) {
  check_class(object, MSG_ARG_NULL_EDGE, CHECK_CLASS_LEVEL, g_type_code_edge, MSG_ARG_NOT_AN_EDGE);
}
void check_half_edge_arg(const ModelObject *object) {
  check_class(object, MSG_ARG_NULL_HALF_EDGE, CHECK_CLASS_LEVEL, g_type_code_half_edge, MSG_ARG_NOT_A_HALF_EDGE);
}
void check_wire_arg(const ModelObject *object) {
  check_class(object, MSG_ARG_NULL_WIRE, CHECK_CLASS_LEVEL, g_type_code_wire, MSG_ARG_NOT_A_WIRE);
}
void check_vertex_arg(const ModelObject *object) {
  check_class(object, MSG_ARG_NULL_VERTEX, CHECK_CLASS_LEVEL, g_type_code_vertex, MSG_ARG_NOT_A_VERTEX);
}
void check_region_arg(const ModelObject *object) {
  check_class(object, MSG_ARG_NULL_REGION, CHECK_CLASS_LEVEL, g_type_code_region, MSG_ARG_NOT_A_REGION);
}
void check_shell_arg(const ModelObject *object) {
  check_class(object, MSG_ARG_NULL_SHELL, CHECK_CLASS_LEVEL, g_type_code_shell, MSG_ARG_NOT_A_SHELL);
}
void check_plane_surface_arg(const ModelObject *object) {
  check_class(object, MSG_ARG_NULL_PLANE_SURFACE, CHECK_SURFACE_KIND_LEVEL, g_type_code_plane_surface, MSG_ARG_NOT_A_PLANE_SURFACE);
}

// Null passes, since the transform is optional; only an object of another class is refused.
void check_optional_transform_arg(const ModelObject *object) {
  if (object != nullptr && !check_is_class(object, CHECK_CLASS_LEVEL, g_type_code_transform_entity)) {
    raise_error(MSG_ARG_NOT_A_TRANSFORM);
  }
}

void check_wire_body_arg(const ModelObject *object) {
  check_body_arg(object);
  // The cast is valid only because check_body_arg has already refused null and other classes. A
  // body with neither wire nor region fails on the first condition.
  const auto *body = static_cast<const Body *>(object);
  if (body->first_wire == nullptr || body->first_region != nullptr) raise_error(MSG_ARG_NOT_WIRE_BODY);
}

void check_single_face_body_arg(const ModelObject *object) {
  check_body_arg(object);
  if (body_is_single_face(static_cast<const Body *>(object)) == 0) raise_error(MSG_ARG_NOT_SINGLE_FACE_BODY);
}

void check_type_at_level(const ModelObject *object, int level, int code) {
  check_class(object, MSG_ARG_NULL_OBJECT, level, code, MSG_ARG_WRONG_CLASS);
}

// levels and codes are parallel arrays: entry i of both forms one accepted class, and a single
// match is enough. With a count of 0 nothing matches, so any object is refused.
void check_type_in_list(const ModelObject *object, int count, const int levels[], const int codes[]) {
  if (object == nullptr) raise_error(MSG_ARG_NULL_OBJECT);
  for (int i = 0; i < count; ++i) {
    if (check_is_class(object, levels[i], codes[i])) return;
  }
  raise_error(MSG_ARG_WRONG_CLASS);
}

void check_range(double low, double high, double x) {
  // Written so that a NaN fails too.
  if (!(low <= x && x <= high)) raise_error(MSG_ARG_OUT_OF_RANGE);
}

void check_int_range(int low, int high, int n) {
  // Both ends belong to the range: with low 1 and high 3, the values 1 and 3 pass, 0 and 4 raise.
  if (n < low || n > high) raise_error(MSG_ARG_OUT_OF_RANGE);
}

void check_not_negative(double x, const char *name) {
  static const CheckNameCode codes[] = {{&CHECK_NAME_DISTANCE, MSG_ARG_NEGATIVE_DISTANCE}};
  // Values slightly below zero count as zero, so rounding noise passes; -g_resolution itself still
  // passes.
  if (x < -g_resolution) raise_error(check_code_by_name(codes, name, MSG_ARG_NEGATIVE_VALUE));
}

void check_positive_length(double x, const char *name) {
  static const CheckNameCode codes[] = {{&CHECK_NAME_LENGTH, MSG_ARG_ZERO_LENGTH},
                                        {&CHECK_NAME_DIRECTION, MSG_ARG_ZERO_LENGTH_DIRECTION},
                                        {&CHECK_NAME_AXIS, MSG_ARG_ZERO_LENGTH_AXIS}};
  // Only closeness to zero matters here, not the sign: -5 passes, while half of g_resolution
  // raises on either side of zero.
  if (std::fabs(x) < g_resolution) raise_error(check_code_by_name(codes, name, MSG_ARG_ZERO_LENGTH));
}

void check_positive(double x, const char *name) {
  static const CheckNameCode codes[] = {
      {&CHECK_NAME_VALUE, MSG_ARG_NOT_POSITIVE}, {&CHECK_NAME_RADIUS, MSG_ARG_ZERO_RADIUS},
      {&CHECK_NAME_HEIGHT, MSG_ARG_ZERO_HEIGHT}, {&CHECK_NAME_WIDTH, MSG_ARG_ZERO_WIDTH},
      {&CHECK_NAME_DEPTH, MSG_ARG_ZERO_DEPTH},   {&CHECK_NAME_TOLERANCE, MSG_ARG_ZERO_TOLERANCE}};
  // Unlike check_positive_length this compares the signed value, so negative numbers raise as
  // well. Exactly g_resolution passes.
  if (x < g_resolution) raise_error(check_code_by_name(codes, name, MSG_ARG_NOT_POSITIVE));
}

void check_above_negative_tolerance(double x, const char *, double tolerance) {
  // The caller's tolerance takes the place of g_resolution: with 0.01, -0.005 passes and -0.02
  // raises.
  if (x < -tolerance) raise_error(MSG_ARG_BELOW_NEGATIVE_TOLERANCE);
}

void check_magnitude(double x, const char *, double tolerance) {
  if (std::fabs(x) < tolerance) raise_error(MSG_ARG_MAGNITUDE_TOO_SMALL);
}

void check_not_greater(double a, const char *, double b) {
  // The first argument is the limit and the last the value held to it: a 5 with b 6 raises, and
  // equal values pass.
  if (b > a) raise_error(MSG_ARG_TOO_LARGE);
}

void check_not_negative_int(int n) {
  // Integers need no tolerance, so 0 passes and -1 raises, with the same code as
  // check_above_negative_tolerance.
  if (n < 0) raise_error(MSG_ARG_BELOW_NEGATIVE_TOLERANCE);
}

void check_positive_int(int n) {
  // Shares its code with check_not_greater; 1 is the smallest count that passes.
  if (n <= 0) raise_error(MSG_ARG_TOO_LARGE);
}

void check_at_least_three(int n) {
  if (n < 3) raise_error(MSG_ARG_FEWER_THAN_THREE);
}

void check_perpendicular(Vector3 a, Vector3 b) {
  const UnitVector3 unit_a(a);
  const UnitVector3 unit_b(b);
  // With unit vectors the dot product is the cosine of the angle, so the lengths of a and b do not
  // affect the result. For (1000,0,0) and (1,1000,0) it is about 0.001, not 1000. The absolute
  // value treats angles on both sides of 90 degrees alike.
  if (std::fabs(vec3_dot(unit_a, unit_b)) > g_direction_tolerance) raise_error(MSG_ARG_NOT_PERPENDICULAR);
}
