// Geometric queries of the 3-D spline curve holder: closest point, membership, arc lengths,
// the plane of the control polygon and the end and middle points.

#include <cmath>

#include "runtime/values/box3.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/vector_types.h"
#include "spline/curves/spl_curve_holder_ops.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/spline_library.h"

extern TraceOption trace_spline_curve_data;

namespace {

// The closest-point iteration stops when the residual along the tangent is below this
// fraction of g_resolution.
constexpr double CONVERGENCE_FACTOR = 0.1;
// A Newton denominator smaller than this fraction of |C'|^2 is replaced ...
constexpr double DENOMINATOR_FLOOR = 0.1;
// ... by this multiple of |C'|^2 when it was negative (near a distance maximum the step then
// goes downhill like a gradient step).
constexpr double NEGATIVE_DENOMINATOR = 1.0;
// A step that turns back and is longer than this ratio of the previous one is damped to this
// fraction of it, so that the iteration cannot oscillate.
constexpr double REVERSAL_RATIO = 0.5;
constexpr double REVERSAL_DAMPING = 0.5;
// When the steps run out, the last parameter is taken as the answer; the caller gets no sign that
// the residual was still too large.
constexpr int MAX_CLOSEST_STEPS = 20;
constexpr int TRACE_STEPS = 30;
// Bound on the whole periods counted by the signed length.
constexpr int MAX_PERIODS = 1 << 20;

double distance(const Point3 &a, const Point3 &b) {
  Vector3 d;
  return vec3_length(point3_diff(d, a, b));
}

// A missing piece has length 0, so callers can pass the result of a cut without testing it. A
// library failure gives the marker SPLINE_LENGTH_FAILED instead of raising an error.
double arc_length(const SplineCurveData *piece) {
  if (piece == nullptr || piece->curve == nullptr) return 0.0;
  int status = 0;
  const double length = spl_curve_arc_length(piece->curve, g_resolution, &status);
  return status != 0 ? SPLINE_LENGTH_FAILED : length;
}

// Adds the chords between neighbouring control points: (0,0,0), (3,4,0), (3,4,2) give 5 + 2 = 7. A
// single node gives 0.
double polygon_length(const SplineCurveData *piece) {
  if (piece == nullptr || piece->curve == nullptr) return 0.0;
  double sum = 0.0;
  const SplCurveNode *n = piece->curve->first_node;
  for (; n != nullptr && n->next != nullptr; n = n->next)
    sum += distance(spl_holder_control_point(piece->curve, n->point),
                spl_holder_control_point(piece->curve, n->next->point));
  return sum;
}

}  // namespace

// Finds a starting parameter, refines it by Newton steps on the condition that the vector to p is
// perpendicular to the tangent, and evaluates the requested outputs there. Each of foot, tangent
// and parameter may be null; a missing curve raises an error.
void SplineCurveData::closest_point(const Point3 *p, const SplineCurveData *curve, Point3 *foot,
                                    UnitVector3 *tangent, const double *start, double *parameter) {
  if (curve == nullptr || curve->curve == nullptr) raise_error(MSG_SPLINE_CURVE_EVALUATION_FAILED);
  Interval range;
  param_range(range, curve);
  const double t0 = range.low;
  const double t1 = range.high;
  const bool periodic = is_periodic(curve) != 0;
  double t = t0;
  bool iterate = true;
  if (start != nullptr) {
    // A given start skips the end tests and the library's projection and goes straight into the
    // iteration, so the result is the foot near that start, not necessarily the nearest one of the
    // curve.
    t = *start;
  } else {
    Point3 c0;
    Point3 c1;
    point_at(c0, t0, curve);
    point_at(c1, t1, curve);
    // A point on an end is answered at once. On a closed curve both ends match, and the low
    // parameter wins.
    if (distance(*p, c0) < g_resolution) {
      t = t0;
      iterate = false;
    } else if (distance(*p, c1) < g_resolution) {
      t = t1;
      iterate = false;
    } else {
      const double q[3] = {p->x, p->y, p->z};
      int status = 0;
      double found = t0;
      // A nonzero return means the projection succeeded; its parameter is final and is not refined
      // further.
      if (spl_curve_project_point(curve->curve, q, &found, &status) != 0) {
        t = found;
        iterate = false;
      } else {
        // Without a projection the nearer end starts the iteration.
        t = distance(*p, c0) > distance(*p, c1) ? t1 : t0;
      }
    }
  }
  if (trace_spline_curve_data.at(TRACE_STEPS) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "closest point: start %.14g%s\n", t, iterate ? "" : ", final");
  double previous_step = 0.0;
  for (int step = 0; iterate && step < MAX_CLOSEST_STEPS; ++step) {
    Point3 c;
    Vector3 d1;
    Vector3 d2;
    evaluate(t, curve, &c, &d1, &d2);
    Vector3 D;
    point3_diff(D, *p, c);
    const double l = vec3_dot(d1, d1);
    // A vanishing derivative gives no direction to move in, so the current parameter is kept; the
    // negated test also stops on NaN.
    if (!(l > 0.0)) break;
    // The part of the offset along the unit tangent is a length, so it can be compared with
    // g_resolution however fast the curve is parameterised.
    const double g = vec3_dot(D, d1) / std::sqrt(l);
    if (std::fabs(g) < CONVERGENCE_FACTOR * g_resolution) break;
    const double along = vec3_dot(d2, d1) / l;
    // Only the part of the second derivative across the tangent is kept, that is the bending; the
    // part along it only describes changing speed.
    const Vector3 d2n(d2.x - along * d1.x, d2.y - along * d1.y, d2.z - along * d1.z);
    // The Newton denominator. On a circle of radius 2 with angle as parameter, l is 4; for a point
    // 1 inside it the offset and the second derivative (length 2) both point to the centre, giving
    // 4 - 2 = 2.
    double den = l - vec3_dot(D, d2n);
    if (std::fabs(den) < DENOMINATOR_FLOOR * l)
      den = den < 0.0 ? NEGATIVE_DENOMINATOR * l : DENOMINATOR_FLOOR * l;
    double s = vec3_dot(D, d1) / den;
    if (step > 0 && ((s < 0.0) != (previous_step < 0.0)) &&
        std::fabs(s) > REVERSAL_RATIO * std::fabs(previous_step))
      s = REVERSAL_DAMPING * previous_step;
    double t_new = t + s;
    // On an open curve a step past an end is cut to that end. With range [0, 1], t = 0.9 and a
    // step of 0.3, t becomes 1; if the next step points outward again, the end is the answer. A
    // periodic curve may leave its range, and so may the parameter returned.
    if (!periodic) {
      if (t_new < t0) {
        if (t == t0) break;
        t_new = t0;
      } else if (t_new > t1) {
        if (t == t1) break;
        t_new = t1;
      }
    }
    if (trace_spline_curve_data.at(TRACE_STEPS) && g_debug_file != nullptr)
      std::fprintf(g_debug_file, "closest point: step %d to %.14g, residual %.3g\n", step, t_new,
                   g);
    // Taken after the cut to the range, so the next turn-back test compares with the move really
    // made.
    previous_step = t_new - t;
    t = t_new;
  }
  if (foot != nullptr) point_at(*foot, t, curve);
  if (tangent != nullptr) unit_tangent_at(*tangent, t, curve);
  if (parameter != nullptr) *parameter = t;
}

// Takes only the parameter from closest_point; the unnamed second argument has no effect.
double SplineCurveData::closest_param(const Point3 *p, double, const SplineCurveData *curve,
                                      const double *start) {
  double t = 0.0;
  closest_point(p, curve, nullptr, nullptr, start, &t);
  return t;
}

int SplineCurveData::point_on_curve(const Point3 *p, double tolerance, const SplineCurveData *curve,
                                    const double *start, double *parameter) {
  if (curve == nullptr || curve->curve == nullptr) return 0;
  Box3 b;
  box(b, curve, tolerance);
  // Outside the box enlarged by the tolerance the point cannot be on the curve, which saves the
  // iteration; *parameter is then left unwritten.
  if (b.contains_point(*p) == 0) return 0;
  Point3 foot;
  double t = 0.0;
  closest_point(p, curve, &foot, nullptr, start, &t);
  // Written before the distance is judged, so the caller gets the foot's parameter even when the
  // answer is 0.
  if (parameter != nullptr) *parameter = t;
  const double limit = tolerance > g_resolution ? tolerance : g_resolution;
  return distance(*p, foot) < limit ? 1 : 0;
}

double SplineCurveData::length(const SplineCurveData *curve, const Interval *range, int polygon) {
  if (curve == nullptr || curve->curve == nullptr) raise_error(MSG_SPLINE_CURVE_EVALUATION_FAILED);
  // A periodic curve with a range needs whole turns and direction counted, which a subcurve cannot
  // give; the result is then a signed arc length, whatever polygon says.
  if (is_periodic(curve) != 0 && range != nullptr)
    return length_between(curve, range->low, range->high);
  SplineCurveData *piece = subcurve(curve, range, 0.0, nullptr);
  if (piece == nullptr) return 0.0;
  const double result = polygon != 0 ? polygon_length(piece) : arc_length(piece);
  // The subcurve belongs to this function and is destroyed once measured.
  spl_host_curve_holder_destroy(&piece);
  return result;
}

// Moves a and b into the range, counting the periods added in c and d, and combines full turns
// with the signed piece between them. With range [0, 4], a = 1 and b = 10, b becomes 2 and d = -2,
// so the result is two full lengths plus the piece from 1 to 2.
double SplineCurveData::length_between(const SplineCurveData *curve, double a, double b) {
  if (curve == nullptr || curve->curve == nullptr) raise_error(MSG_SPLINE_CURVE_EVALUATION_FAILED);
  Interval range;
  param_range(range, curve);
  const double t0 = range.low;
  const double t1 = range.high;
  int c = 0;
  int d = 0;
  if (is_periodic(curve) != 0 && t1 > t0) {
    const double T = t1 - t0;
    while (a < t0 && c < MAX_PERIODS) a += T, ++c;
    while (a > t1 && c > -MAX_PERIODS) a -= T, --c;
    while (b < t0 && d < MAX_PERIODS) b += T, ++d;
    while (b > t1 && d > -MAX_PERIODS) b -= T, --d;
  }
  const bool swapped = b < a;
  const double lo = swapped ? b : a;
  const double hi = swapped ? a : b;
  // The splits use up their curve, so they work on a copy and the caller's curve stays whole.
  SplineCurveData *rest = copy(curve);
  // Cut as an open curve: the pieces lie inside the range.
  rest->closure = CLOSURE_OPEN;
  // The order matters: cutting at lo first leaves the remainder in which hi lies. The three pieces
  // are then before lo, between, and after hi.
  SplineCurveData *p1 = split(&rest, lo, nullptr, nullptr);
  SplineCurveData *p2 = split(&rest, hi, nullptr, nullptr);
  SplineCurveData *p3 = rest;
  // With equal counts the factor c - d is 0, so the end pieces need not be measured.
  const bool keep_ends = c != d;
  // Here the middle piece cancels out. With range [0, 4], a = 5 moves to 1 (c = -1) and b = 3
  // stays: -(L1 + L2 + L3) + L2 is -(L1 + L3), the way back from 5 to 3.
  const bool keep_middle = !((!swapped && d - c == 1) || (swapped && d - c == -1));
  const double L1 = keep_ends ? arc_length(p1) : 0.0;
  const double L2 = keep_middle ? arc_length(p2) : 0.0;
  const double L3 = keep_ends ? arc_length(p3) : 0.0;
  spl_host_curve_holder_destroy(&p1);
  spl_host_curve_holder_destroy(&p2);
  spl_host_curve_holder_destroy(&p3);
  return (c - d) * (L1 + L2 + L3) + (swapped ? -L2 : L2);
}

double SplineCurveData::param_at_length(const SplineCurveData *curve, double t, double distance) {
  if (curve == nullptr || curve->curve == nullptr) raise_error(MSG_SPLINE_CURVE_EVALUATION_FAILED);
  Interval range;
  param_range(range, curve);
  int status = 0;
  // The length from the curve's start to t; a t at or before the start counts as 0. The distance
  // is added to it because the library measures from the start.
  const double s0 =
      range.low < t ? spl_curve_length_to(curve->curve, t, g_resolution, &status) : 0.0;
  double point[3] = {0.0, 0.0, 0.0};
  // Preset to t, so that t is the answer if the library writes no parameter.
  double result = t;
  spl_curve_param_at_length(curve->curve, s0 + distance, g_resolution, point, &result, &status);
  return result;
}

// Returns 1 with the normal when the control points are planar, 0 for a missing curve or a point
// off the plane, -1 when there are fewer than three points or no third point off the line, and -2
// when the points examined coincide. After a point off the plane, *normal holds the last trial
// value.
int SplineCurveData::polygon_plane(SplineCurveData **holder, UnitVector3 *normal) {
  if (holder == nullptr || *holder == nullptr || (*holder)->curve == nullptr) return 0;
  const SplCurve *curve = (*holder)->curve;
  const SplCurveNode *n0 = curve->first_node;
  const SplCurveNode *n1 = n0 != nullptr ? n0->next : nullptr;
  const SplCurveNode *n2 = n1 != nullptr ? n1->next : nullptr;
  if (n2 == nullptr) return -1;
  const Point3 P0 = spl_holder_control_point(curve, n0->point);
  const Point3 P1 = spl_holder_control_point(curve, n1->point);
  Point3 P2 = spl_holder_control_point(curve, n2->point);
  // P0 and P1 stay fixed while P2 moves along the chain until the three span a plane. With
  // (0,0,0), (1,0,0), (2,0,0) the product is zero; a next point (2,1,0) gives length 1 and ends
  // the search.
  for (;;) {
    if (distance(P0, P1) < g_resolution && distance(P1, P2) < g_resolution) return -2;
    Vector3 to_p2, to_p1, c;
    vec3_cross(c, point3_diff(to_p2, P2, P0), point3_diff(to_p1, P1, P0));
    if (vec3_length(c) >= g_resolution) break;
    n2 = n2->next;
    if (n2 == nullptr) return -1;
    P2 = spl_holder_control_point(curve, n2->point);
  }
  Vector3 from_p1, p0_from_p1, N;
  point3_diff(p0_from_p1, P0, P1);
  vec3_cross(N, point3_diff(from_p1, P2, P1), p0_from_p1);
  // Starts again behind P1, so points skipped as collinear are tested too.
  const SplCurveNode *n = n1;
  for (;;) {
    *normal = UnitVector3(N);
    n = n->next;
    if (n == nullptr) return 1;
    const Point3 P = spl_holder_control_point(curve, n->point);
    Vector3 from_p0;
    // The distance of P from the plane through P0, tested before P contributes to the normal.
    // Passing points add their own cross product to N, so the normal averages over the polygon.
    if (std::fabs(vec3_dot(point3_diff(from_p0, P, P0), *normal)) > g_resolution) return 0;
    Vector3 add;
    vec3_cross(add, point3_diff(from_p1, P, P1), p0_from_p1);
    vec3_add_in_place(N, add);
  }
}

Point3 &SplineCurveData::start_point(Point3 &out, const SplineCurveData *holder) {
  Interval r;
  return point_at(out, param_range(r, holder).low, holder);
}

Point3 &SplineCurveData::end_point(Point3 &out, const SplineCurveData *holder) {
  Interval r;
  return point_at(out, param_range(r, holder).high, holder);
}

// Halves the parameter range, not the arc length: for [1, 3] the point is at parameter 2.
Point3 &SplineCurveData::mid_point(Point3 &out, const SplineCurveData *holder) {
  Interval r;
  return point_at(out, param_range(r, holder).mid(), holder);
}

// Only the direction at the low end of the range; like the other end and middle queries it writes
// to out and returns it.
UnitVector3 &SplineCurveData::start_tangent(UnitVector3 &out, const SplineCurveData *holder) {
  Interval r;
  return unit_tangent_at(out, param_range(r, holder).low, holder);
}

UnitVector3 &SplineCurveData::end_tangent(UnitVector3 &out, const SplineCurveData *holder) {
  Interval r;
  return unit_tangent_at(out, param_range(r, holder).high, holder);
}

UnitVector3 &SplineCurveData::mid_tangent(UnitVector3 &out, const SplineCurveData *holder) {
  Interval r;
  return unit_tangent_at(out, param_range(r, holder).mid(), holder);
}
