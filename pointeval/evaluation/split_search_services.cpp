// Box, angle and net-turning services of the split searches.

#include "pointeval/evaluation/split_search_services.h"

#include <cmath>

#include "runtime/settings/tolerance.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"

namespace {

// Answers geometric questions about boxes, angles and spline control nets without evaluating a
// surface point. The box tests depend on their arguments alone; the angle tests also read the
// global tolerances. spline_net_turning reduces a net to one number per direction: it hands
// boundary rows and columns to row_turning, which sums what vec3_angle_or_default gives for
// consecutive legs.
constexpr double PI = 3.14159265358979323846;
// A closed direction turns through a whole turn; the direction across it counts nothing.
constexpr double CLOSED_TURNING = 2.0 * PI;
constexpr double ACROSS_CLOSED_TURNING = 0.0;

bool within(const Interval &range, double x, double tol) {
  return range.low - tol <= x && x <= range.high + tol;
}

// The turning along control points (i0 + k di, j0 + k dj), k = 0 .. count - 1.
double row_turning(const SplineSurfaceData *s, int i0, int j0, int di, int dj, int count) {
  // The corners (0,0), (1,0), (1,1), (0,1) give three legs and two quarter turns, so the sum is
  // pi. Fewer than three points leave it 0.
  double total = 0.0;
  Point3 previous;
  Vector3 previous_leg;
  double weight = 1.0;
  int rational = 0, dimension = 3;
  SplineSurfaceData::control_point(s, i0, j0, &previous, &weight, &rational, &dimension);
  for (int k = 1; k < count; ++k) {
    Point3 p;
    SplineSurfaceData::control_point(s, i0 + k * di, j0 + k * dj, &p, &weight, &rational,
                                     &dimension);
    const Vector3 leg(p.x - previous.x, p.y - previous.y, p.z - previous.z);
    // The first leg has nothing to be compared with. A leg of zero length, from a doubled control
    // point, counts a quarter turn against each neighbouring leg.
    if (k > 1) total += vec3_angle_or_default(previous_leg, leg);
    previous_leg = leg;
    previous = p;
  }
  return total;
}

}  // namespace

int box3_overlap_within(const Box3 *a, const Box3 *b, double tol) {
  const Interval *pa[3] = {&a->x, &a->y, &a->z};
  const Interval *pb[3] = {&b->x, &b->y, &b->z};
  // tol is the widest gap allowed per axis, not a growth of each box: [0, 1] and [1.05, 2] meet
  // with tol 0.1. The negated form makes a NaN bound count as no overlap.
  for (int k = 0; k < 3; ++k)
    if (!(pa[k]->low <= pb[k]->high + tol && pb[k]->low <= pa[k]->high + tol)) return 0;
  return 1;
}

int box3_contains_point_within(const Box3 *box, const Point3 *p, double tol) {
  return within(box->x, p->x, tol) && within(box->y, p->y, tol) && within(box->z, p->z, tol)
             ? 1
             : 0;
}

Point3 *box3_clamp_point(Point3 *out, const Box3 *box, const Point3 *p) {
  auto clamp = [](double x, const Interval &r) {
    return x < r.low ? r.low : x > r.high ? r.high : x;
  };
  *out = Point3(clamp(p->x, box->x), clamp(p->y, box->y), clamp(p->z, box->z));
  return out;
}

Point3 *box3_centre(Point3 *out, const Box3 *box) {
  *out = Point3(0.5 * (box->x.low + box->x.high), 0.5 * (box->y.low + box->y.high),
                0.5 * (box->z.low + box->z.high));
  return out;
}

double vec3_angle(const Vector3 &a, const Vector3 &b) {
  const double c = vec3_dot(a, b) / std::sqrt(vec3_dot(a, a) * vec3_dot(b, b));
  // Rounding may carry the cosine just past +-1.
  if (c > 1.0) return 0.0;
  // A NaN cosine, as 0/0 from a zero vector, fails this test too and comes out as PI, so zero
  // vectors must be kept out beforehand, as vec3_angle_or_default does.
  if (c >= -1.0) return std::acos(c);
  return PI;
}

double vec3_angle_or_default(const Vector3 &a, const Vector3 &b) {
  const double floor = g_direction_tolerance * g_direction_tolerance;
  if (vec3_dot(a, a) < floor || vec3_dot(b, b) < floor) return UNKNOWN_DIRECTION_ANGLE;
  return vec3_angle(a, b);
}

int vec3_nearly_parallel(const Vector3 &a, const Vector3 &b) {
  Vector3 c;
  vec3_cross(c, a, b);
  // The squared cross product is the squared lengths times the squared sine, so no root or
  // division is needed. Opposed vectors pass as parallel; a zero vector gives 0 < 0 and does not.
  return vec3_dot(c, c) < g_resolution * g_resolution * vec3_dot(a, a) * vec3_dot(b, b) ? 1 : 0;
}

void spline_net_turning(const SplineSurfaceData *surface, double *turn_u, double *turn_v) {
  // u is asked first, so a net closed both ways reports a whole turn in u and 0 in v.
  if (SplineSurfaceData::closed_u(surface) != 0) {
    *turn_u = CLOSED_TURNING;
    *turn_v = ACROSS_CLOSED_TURNING;
    return;
  }
  if (SplineSurfaceData::closed_v(surface) != 0) {
    *turn_v = CLOSED_TURNING;
    *turn_u = ACROSS_CLOSED_TURNING;
    return;
  }
  const int nu = SplineSurfaceData::u_point_count(surface);
  const int nv = SplineSurfaceData::v_point_count(surface);
  const int flags_u = surface->surface->boundary_flags_u;
  const int flags_v = surface->surface->boundary_flags_v;
  // Rows run in u at v = v.low (j = 0) and v = v.high; the v flags mark them collapsed.
  const double first_row =
      (flags_v & SPLINE_BOUNDARY_START) != 0 ? 0.0 : row_turning(surface, 0, 0, 1, 0, nu);
  const double last_row =
      (flags_v & SPLINE_BOUNDARY_END) != 0 ? 0.0 : row_turning(surface, 0, nv - 1, 1, 0, nu);
  const double first_column =
      (flags_u & SPLINE_BOUNDARY_START) != 0 ? 0.0 : row_turning(surface, 0, 0, 0, 1, nv);
  const double last_column =
      (flags_u & SPLINE_BOUNDARY_END) != 0 ? 0.0 : row_turning(surface, nu - 1, 0, 0, 1, nv);
  *turn_u = std::fmax(first_row, last_row);
  *turn_v = std::fmax(first_column, last_column);
}
