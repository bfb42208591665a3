#include "runtime/values/vector_types.h"

#include "runtime/messages/debug_print.h"

// Constant-initialised, so that static objects of other modules may use them while the library
// is still running its load-time constructors, whatever the order of modules. The components are
// already of unit length, so normalising them would change nothing.
constinit const Vector3 g_zero_vector(0.0, 0.0, 0.0);
constinit const UnitVector3 g_x_axis = UnitVector3::from_unit_components(1.0, 0.0, 0.0);
constinit const UnitVector3 g_y_axis = UnitVector3::from_unit_components(0.0, 1.0, 0.0);
constinit const UnitVector3 g_z_axis = UnitVector3::from_unit_components(0.0, 0.0, 1.0);
constinit const UnitVector3 g_null_unit_vector;

namespace {

const char *const VECTOR_SEPARATOR = ", ";
const char *const POINT_SEPARATOR = " ";

void print_three(double a, double b, double c, const char *separator, FILE *stream) {
  debug_print_double(a, stream);
  std::fputs(separator, stream);
  debug_print_double(b, stream);
  std::fputs(separator, stream);
  debug_print_double(c, stream);
}

}  // namespace

double snap_relative_zero(double a, double scale) {
  const double q = std::fabs(a / scale);
  return q < g_direction_tolerance * SNAP_PRINT_FACTOR ? 0.0 : a;
}

void vec3_debug_print(const Vector3 &v, FILE *stream) {
  if (stream == nullptr) return;
  const double length = vec3_length(v);
  // Vectors shorter than 1 are judged against 1, so a small vector's components are not all
  // blown up to significance.
  const double scale = length > 1.0 ? length : 1.0;
  print_three(snap_relative_zero(v.x, scale), snap_relative_zero(v.y, scale),
              snap_relative_zero(v.z, scale), VECTOR_SEPARATOR, stream);
}

void point3_debug_print(const Point3 &p, FILE *stream) {
  if (stream == nullptr) return;
  const double scale = g_resolution / g_direction_tolerance;
  print_three(snap_relative_zero(p.x, scale), snap_relative_zero(p.y, scale),
              snap_relative_zero(p.z, scale), POINT_SEPARATOR, stream);
}
