/*
 * Turns the area integral over a face into line integrals around its loops and supplies the
 * integrands for planes and cones. face_area_plane and face_area_cone build a frame and hand it to
 * integrate_face_boundary, which walks the half-edges and gives each curve first to the kind's
 * closed form and then, if that declines, to integrate_along_edge. The signs come from direction:
 * curves are taken in the half-edge's direction and frames are right-handed about the surface's
 * normal or axis, so outer loops add and holes subtract. Planes yield six moments, cones and
 * cylinders just the area.
 */
#include "curveint/area/face_area_integration.h"

#include <cmath>
#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/entities/param_curve_entity.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_area_properties("trace_area_properties");

namespace {

// Simpson's error is about a fifteenth of the change between two doublings (Richardson) once the
// rule is asymptotic; with as few as 8 panels over a long arc it is not yet, and half the change
// is what keeps the reported error above the true one there.
constexpr double SIMPSON_ERROR_FACTOR = 0.5;
// Bounds the work on an integrand that never settles: samples are reused between doublings, so one
// piece costs at most 4097 evaluations.
constexpr int SIMPSON_MAX_PANELS = 4096;
// The first change measured, from 2 to 4 panels, is never accepted as an error estimate; two
// coarse rules can agree by chance.
constexpr int SIMPSON_MIN_PANELS = 8;

constexpr unsigned TRACE_REFINE_LEVEL = 20;
constexpr unsigned TRACE_FACE_LEVEL = 30;

// Both conditions are needed: callers print to g_debug_file straight after this test without
// checking it again.
bool tracing(unsigned level) { return trace_area_properties.at(level) && g_debug_file != nullptr; }

// Bundles what an integrand may need at parameter t into one AreaSample and calls it. Without a
// parameter curve uv stays (0, 0), so an integrand that reads uv must run on a surface that needs
// parameter curves.
AreaMoments sample_at(const CurveDef *curve, const ParamCurveDef *param_curve, double t,
                      const SurfaceDef *surface, const AreaFrame *frame, AreaIntegrand integrand,
                      int position, double tolerance, double *inner_error) {
  AreaSample sample;
  curve->evaluate(t, &sample.point, &sample.derivative, nullptr, 0, 0);
  sample.uv = Param2(0.0, 0.0);
  if (param_curve != nullptr) param_curve->uv_at(&sample.uv, t);
  sample.surface = surface;
  sample.frame = frame;
  sample.position = position;
  sample.tolerance = tolerance;
  sample.inner_error = inner_error;
  return integrand(sample);
}

// Coordinates are relative to the frame's root, so root and axes must be the same for all edges of
// a face or the boundary integrals no longer close.
double frame_x(const AreaFrame &frame, const Point3 &p) {
  Vector3 d;
  point3_diff(d, p, frame.root);
  return vec3_dot(d, frame.first_axis);
}

double frame_y(const AreaFrame &frame, const Point3 &p) {
  Vector3 d;
  point3_diff(d, p, frame.root);
  return vec3_dot(d, frame.second_axis);
}

// A trigonometric polynomial a0 + sum over k of (c[k] cos ks + s[k] sin ks), k up to 4: every form
// of a planar ellipse edge is one, so it integrates exactly.
constexpr int TRIG_DEGREE = 4;
// c[0] holds the constant term; s[0] belongs to sin 0 and carries no value.
struct TrigPoly {
  double c[TRIG_DEGREE + 1] = {0.0, 0.0, 0.0, 0.0, 0.0};
  double s[TRIG_DEGREE + 1] = {0.0, 0.0, 0.0, 0.0, 0.0};
};

// Gives one coordinate of an ellipse, or of its derivative, as a degree 1 polynomial in the
// curve's parameter.
TrigPoly trig_linear(double constant, double cos_coefficient, double sin_coefficient) {
  TrigPoly p;
  p.c[0] = constant;
  p.c[1] = cos_coefficient;
  p.s[1] = sin_coefficient;
  return p;
}

// The product; the degrees of the factors must sum to at most TRIG_DEGREE.
TrigPoly trig_product(const TrigPoly &a, const TrigPoly &b) {
  TrigPoly out;
  for (int j = 0; j <= TRIG_DEGREE; ++j) {
    // Bounding k by TRIG_DEGREE - j keeps the index sum inside the arrays. Terms of higher degree
    // would be dropped silently, hence the limit on the factors' degrees.
    for (int k = 0; k <= TRIG_DEGREE - j; ++k) {
      const int sum = j + k;
      const int diff = j > k ? j - k : k - j;
      const double sign = j >= k ? 1.0 : -1.0;  // sin((j - k) s) = sign sin(diff s)
      // cos j cos k = (cos(j-k) + cos(j+k)) / 2;  sin j sin k = (cos(j-k) - cos(j+k)) / 2
      // cos j sin k = (sin(j+k) - sin(j-k)) / 2;  sin j cos k = (sin(j+k) + sin(j-k)) / 2
      const double cc = a.c[j] * b.c[k] / 2.0;
      // Example: sin s times sin s has ss = 1/2 at j = k = 1, which adds 1/2 to c[0] and takes 1/2
      // from c[2], giving (1 - cos 2s) / 2.
      const double ss = a.s[j] * b.s[k] / 2.0;
      const double cs = a.c[j] * b.s[k] / 2.0;
      const double sc = a.s[j] * b.c[k] / 2.0;
      // When j or k is 0, sum and diff are the same index, so the two halves land together and a
      // constant factor keeps its full weight.
      out.c[diff] += cc + ss;
      out.c[sum] += cc - ss;
      out.s[sum] += cs + sc;
      // Example: sin s times cos 2s has j = 1, k = 2, sc = 1/2 and sign -1, so s[3] gains 1/2 and
      // s[1] loses 1/2, which is (sin 3s - sin s) / 2.
      out.s[diff] += sign * (sc - cs);
    }
  }
  // The terms with j = k write their sine difference here, where it multiplies sin 0.
  out.s[0] = 0.0;
  return out;
}

// Integrates term by term. Over a full turn the sine and cosine differences vanish and just c[0]
// times 2 pi remains.
double trig_integral(const TrigPoly &p, double s0, double s1) {
  double value = p.c[0] * (s1 - s0);
  for (int k = 1; k <= TRIG_DEGREE; ++k)
    value += (p.c[k] * (std::sin(k * s1) - std::sin(k * s0)) -
              p.s[k] * (std::cos(k * s1) - std::cos(k * s0))) /
             k;
  return value;
}

// The half-edge's parameter curve, moved by whole periods so that it starts where the one before
// it in the loop ended (previous_uv, the surface parameters of previous_end), when there is one.
ParamCurveDef joined_param_curve(const HalfEdge *half_edge, const SurfaceDef *surface,
                                 const Interval &range, const Point3 *previous_end,
                                 const Param2 &previous_uv) {
  // Checked twice: the half-edge may have no parameter curve entity, or an entity whose definition
  // is empty.
  if (half_edge->param_curve == nullptr) raise_error(MSG_AREA_MISSING_PARAM_CURVE);
  ParamCurveDef param_curve;
  half_edge->param_curve->definition(&param_curve);
  if (param_curve.implementation() == nullptr) raise_error(MSG_AREA_MISSING_PARAM_CURVE);
  // The first curve of a loop has nothing to join and fixes the period in which the rest of the
  // loop is laid out.
  if (previous_end == nullptr) return param_curve;
  Param2 guess, again;
  // The previous end point is located again with this curve's start as the guess. Both parameter
  // pairs then describe the same point, so their difference is a period jump and not a small gap
  // between the curves. If the last curve ended at u = 2 pi and this one starts near 0, the shift
  // is +2 pi.
  surface->param_of_point(&again, previous_end, param_curve.uv_at(&guess, range.low));
  const ParamVec2 shift(previous_uv.u - again.u, previous_uv.v - again.v);
  // A difference within tolerance is rounding noise, and the curve is used unmoved.
  if (std::hypot(shift.du, shift.dv) <= g_direction_tolerance) return param_curve;
  ParamCurveDef moved;
  param_curve.shifted(&moved, &shift);
  return moved;
}

}  // namespace

void integrate_face_boundary(AreaMoments *out, Face *face, const SurfaceDef *surface,
                             const AreaFrame &frame, AreaClosedForm closed_form,
                             AreaSeamCuts seam_cuts, AreaIntegrand integrand, double tolerance,
                             double *error) {
  *out = AreaMoments();
  // Collects estimates from the numerical rule alone; an edge done in closed form adds nothing.
  double error_sum = 0.0;
  const bool with_param_curves = surface->needs_param_curves() != 0;
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    HalfEdge *const first = loop->first_half_edge;
    HalfEdge *half_edge = first;
    Point3 previous_end;
    Param2 previous_uv;
    // Reset for each loop, because separate loops share no end point to join at.
    bool joined = false;
    do {
      Edge *edge = half_edge->edge;
      if (edge != nullptr && edge->curve != nullptr) {
        // The copy runs with the half-edge, so its parameters are the half-edge's.
        const int reversed = (edge->sense != 0) != (half_edge->sense != 0) ? 1 : 0;
        std::unique_ptr<CurveDef> curve(edge->curve->transformed_definition(nullptr, reversed));
        Interval range;
        edge->param_range(&range);
        // A curve run backwards has its parameter negated, so the bounds change sign and swap: [1,
        // 3] becomes [-3, -1], still ascending. The curve copy depends on both senses, but the
        // edge's range already follows the edge, so just the half-edge's sense matters here.
        if (half_edge->sense != 0) range = Interval(-range.high, -range.low);
        ParamCurveDef param_curve;
        if (with_param_curves)
          param_curve = joined_param_curve(half_edge, surface, range, joined ? &previous_end : nullptr,
                                           previous_uv);
        AreaMoments part;
        if (closed_form == nullptr || !closed_form(&part, curve.get(), range, surface, frame)) {
          // The rule converges only slowly over a jump of the integrand: each piece between the
          // seam cuts is integrated on its own, its ends taking the side of the seam they lie on.
          double ends[AREA_MAX_CUTS + 2];
          // The cuts are written from ends[1] on, leaving room for the two range ends around them.
          // With no cuts the loop below runs once over the whole range.
          ends[0] = range.low;
          const int cut_count = seam_cuts != nullptr ? seam_cuts(curve.get(), range, frame, ends + 1) : 0;
          ends[cut_count + 1] = range.high;
          for (int k = 0; k <= cut_count; ++k) {
            const Interval piece(ends[k], ends[k + 1]);
            AreaMoments piece_moments;
            double piece_error = 0.0;
            // The edge's tolerance shared by length, so that the pieces keep its budget.
            const double share = cut_count == 0 ? 1.0 : piece.length() / range.length();
            // With range [0, 4] and a cut at 1, the pieces get 1/4 and 3/4 of the tolerance, so
            // the tolerance per unit parameter is the same on both.
            integrate_along_edge(&piece_moments, curve.get(), with_param_curves ? &param_curve : nullptr, &piece,
                                 surface, &frame, integrand, tolerance * share, &piece_error);
            part.add_assign(piece_moments);
            error_sum += piece_error;
          }
        }
        out->add_assign(part);
        // The end is recorded from the curve as already moved, so period shifts carry on from edge
        // to edge around the loop. An edge without a curve leaves the last recorded end in place.
        if (with_param_curves) {
          curve->point_at(&previous_end, range.high, 0, 0);
          Param2 guess;
          surface->param_of_point(&previous_uv, &previous_end, param_curve.uv_at(&guess, range.high));
          joined = true;
        }
      }
      // Stops at the first half-edge again or at a null next, so an open chain is walked once as
      // well.
      half_edge = half_edge->next;
    } while (half_edge != nullptr && half_edge != first);
  }
  *error = error_sum;
  if (tracing(TRACE_FACE_LEVEL)) {
    std::fprintf(g_debug_file, "face area: face ");
    debug_print_pointer(face, g_debug_file);
    std::fprintf(g_debug_file, " surface kind %d error %.6g\n", static_cast<int>(surface->kind()),
                 error_sum);
    out->print("face area: moments", g_debug_file);
  }
}

namespace {

// Copies out the frame in which the moments were measured; a caller needs it to place them in
// space.
void write_frame(const AreaFrame &frame, Point3 *root, Vector3 *first_axis, Vector3 *second_axis) {
  if (root != nullptr) *root = frame.root;
  if (first_axis != nullptr) *first_axis = frame.first_axis;
  if (second_axis != nullptr) *second_axis = frame.second_axis;
}

// Lines and ellipses have exact moments; false for other curves sends them to the Simpson rule
// with area_plane_integrand.
bool plane_closed_form(AreaMoments *out, const CurveDef *curve, const Interval &range,
                       const SurfaceDef *, const AreaFrame &frame) {
  if (curve->kind() == CURVE_LINE) {
    Point3 start, end;
    curve->point_at(&start, range.low, 0, 0);
    curve->point_at(&end, range.high, 0, 0);
    const double x0 = frame_x(frame, start), y0 = frame_y(frame, start);
    *out = area_plane_line(x0, y0, frame_x(frame, end) - x0, frame_y(frame, end) - y0);
    return true;
  }
  if (curve->kind() == CURVE_ELLIPSE) {
    const EllipseDef *ellipse = static_cast<const EllipseDef *>(curve);
    const Vector3 minor = ellipse->minor_axis();
    const double centre[2] = {frame_x(frame, ellipse->centre), frame_y(frame, ellipse->centre)};
    // Projecting the axis vectors onto the frame leaves the ellipse's parameter unchanged, so
    // range can serve directly as the integration limits.
    const double major[2] = {vec3_dot(ellipse->major_axis, frame.first_axis),
                             vec3_dot(ellipse->major_axis, frame.second_axis)};
    const double second[2] = {vec3_dot(minor, frame.first_axis),
                              vec3_dot(minor, frame.second_axis)};
    *out = area_plane_ellipse(centre, major, second, range.low, range.high);
    return true;
  }
  return false;
}

// A plane section of a circular cylinder: the cylinder form integrated exactly in the angle about
// the axis, which runs up when the section's normal leans along the axis.
bool area_cylinder_circle(AreaMoments *out, const CurveDef *curve, const Interval &range,
                          const SurfaceDef *surface, const AreaFrame &frame) {
  const ConeDef *cone = static_cast<const ConeDef *>(surface);
  // The exact form needs a constant radius and a height along the axis, so elliptic cylinders and
  // true cones go to the numerical rule.
  if (curve->kind() != CURVE_ELLIPSE || cone->base.ratio != 1.0 ||
      std::fabs(cone->sin_half_angle) >= g_direction_tolerance)
    return false;
  const EllipseDef *ellipse = static_cast<const EllipseDef *>(curve);
  const Vector3 axis = cone->base.normal;
  const double lean = vec3_dot(ellipse->normal, axis);
  // A section plane parallel to the axis gives no height as a function of the angle, and lean is a
  // divisor below.
  if (std::fabs(lean) < g_direction_tolerance) return false;
  const double radius = vec3_length(cone->base.major_axis);
  Point3 start, end;
  curve->point_at(&start, range.low, 0, 0);
  curve->point_at(&end, range.high, 0, 0);
  // atan2 answers within one turn, so the sweep is unwrapped below in the direction given by lean.
  // From 3.0 to -3.0 with positive lean, p1 becomes 3.283 and the sweep 0.283. Coinciding ends, as
  // on a closed circle, become a full turn.
  double p0 = std::atan2(frame_y(frame, start), frame_x(frame, start));
  double p1 = std::atan2(frame_y(frame, end), frame_x(frame, end));
  constexpr double TWO_PI = 6.28318530717958647692;
  if (lean > 0.0) {
    while (p1 < p0 + g_direction_tolerance) p1 += TWO_PI;
  } else {
    while (p0 < p1 + g_direction_tolerance) p0 += TWO_PI;
  }
  Vector3 offset;
  point3_diff(offset, cone->base.centre, ellipse->centre);
  // Solving the section plane for the height h at angle p gives -h = (offset . n + radius * (n . x
  // cos p + n . y sin p)) / lean; this is the integral of its constant part.
  double value = vec3_dot(offset, ellipse->normal) * (p1 - p0);
  Vector3 tilt;
  vec3_cross(tilt, ellipse->normal, axis);
  if (vec3_length(tilt) >= g_direction_tolerance)
    value += radius * (vec3_dot(ellipse->normal, frame.first_axis) * (std::sin(p1) - std::sin(p0)) -
                       vec3_dot(ellipse->normal, frame.second_axis) * (std::cos(p1) - std::cos(p0)));
  // Example: radius 2, a circle 3 above the base centre with normal against the axis. Then offset
  // . n = 3, the sweep is -2 pi and lean is -1, giving 12 pi, the side area down to height 0. The
  // sign change below for a negative cos_half_angle matches the turned normal in
  // area_cone_integrand.
  value *= radius / lean;
  *out = AreaMoments(cone->cos_half_angle < 0.0 ? -value : value);
  return true;
}

}  // namespace

AreaMoments *integrate_along_edge(AreaMoments *out, const CurveDef *curve,
                                  const ParamCurveDef *param_curve, const Interval *range,
                                  const SurfaceDef *surface, const AreaFrame *frame,
                                  AreaIntegrand integrand, double tolerance, double *error) {
  const double t0 = range->low, t1 = range->high;
  const double length = t1 - t0;
  // Tolerance per unit parameter for integrands that run an inner rule; a zero-length range avoids
  // the division.
  const double unit_tolerance = length > 0.0 ? tolerance / length : tolerance;
  double h = length / 2.0;
  // Shared by all samples, so it ends as the largest inner error reported anywhere on the range.
  double inner_error = 0.0;
  AreaMoments ends = sample_at(curve, param_curve, t0, surface, frame, integrand, AREA_AT_START, unit_tolerance, &inner_error) +
                     sample_at(curve, param_curve, t1, surface, frame, integrand, AREA_AT_END, unit_tolerance, &inner_error);
  AreaMoments odd =
      sample_at(curve, param_curve, t0 + h, surface, frame, integrand, AREA_INSIDE, unit_tolerance, &inner_error);
  AreaMoments estimate = (ends + odd * 4.0) * (h / 3.0);
  double last_error = 0.0;
  bool converged = false;
  if (tracing(TRACE_REFINE_LEVEL))
    std::fprintf(g_debug_file, "integrate_along_edge: [%.15g, %.15g] tolerance %.6g first %.15g\n",
                 t0, t1, tolerance, estimate.area());
  for (int panels = 4; panels <= SIMPSON_MAX_PANELS; panels *= 2) {
    // The old midpoints become interior even points of the finer rule, whose weight is 2, so ends
    // accumulates them and just the new odd points are evaluated. On [0, 1] the step to 4 panels
    // adds 2 f(0.5) and samples 0.25 and 0.75.
    ends.add_assign(odd * 2.0);
    h /= 2.0;
    odd = AreaMoments();
    for (int i = 1; i < panels; i += 2)
      odd.add_assign(
          sample_at(curve, param_curve, t0 + i * h, surface, frame, integrand, AREA_INSIDE, unit_tolerance, &inner_error));
    const double previous_area = estimate.area();
    estimate = (ends + odd * 4.0) * (h / 3.0);
    // Only the area steers the stopping; the other moments come from the same samples without an
    // estimate of their own.
    last_error = SIMPSON_ERROR_FACTOR * std::fabs(previous_area - estimate.area());
    if (tracing(TRACE_REFINE_LEVEL))
      std::fprintf(g_debug_file, "integrate_along_edge: %d panels area %.15g error %.6g\n", panels,
                   estimate.area(), last_error);
    if (panels >= SIMPSON_MIN_PANELS && last_error < tolerance) {
      converged = true;
      break;
    }
  }
  // Not raised as an error: outside tracing, the caller learns of it from the returned error
  // exceeding the tolerance.
  if (!converged && tracing(TRACE_REFINE_LEVEL))
    std::fprintf(g_debug_file, "integrate_along_edge: not converged, error %.6g\n", last_error);
  *out = estimate;
  *error = last_error + std::fabs(length) * inner_error;
  return out;
}

// Integrates the forms of area_plane_integrand with x = x0 + s dx, y = y0 + s dy, s from 0 to 1.
// Around the unit square run counterclockwise only the top edge has a nonzero area term: y0 = 1,
// dx = -1, giving 1.
AreaMoments area_plane_line(double x0, double y0, double dx, double dy) {
  return AreaMoments(
      -dx * (y0 + dy / 2.0), -dx / 2.0 * (y0 * y0 + y0 * dy + dy * dy / 3.0),
      dy / 2.0 * (x0 * x0 + x0 * dx + dx * dx / 3.0),
      -dx / 3.0 * (y0 * y0 * y0 + 1.5 * y0 * y0 * dy + y0 * dy * dy + dy * dy * dy / 4.0),
      dy / 3.0 * (x0 * x0 * x0 + 1.5 * x0 * x0 * dx + x0 * dx * dx + dx * dx * dx / 4.0),
      -dx / 2.0 *
          (x0 * y0 * y0 + x0 * y0 * dy + x0 * dy * dy / 3.0 + dx * y0 * y0 / 2.0 +
           2.0 / 3.0 * dx * y0 * dy + dx * dy * dy / 4.0));
}

AreaMoments area_plane_ellipse(const double centre[2], const double major[2], const double minor[2],
                               double s0, double s1) {
  const TrigPoly x = trig_linear(centre[0], major[0], minor[0]);
  const TrigPoly y = trig_linear(centre[1], major[1], minor[1]);
  // Differentiating cos s A + sin s B gives cos s B - sin s A, hence minor as cosine and -major as
  // sine coefficient. For a circle of radius r over a full turn the area term below becomes pi
  // r^2.
  const TrigPoly dx = trig_linear(0.0, minor[0], -major[0]);
  const TrigPoly dy = trig_linear(0.0, minor[1], -major[1]);
  // The squares are formed once for reuse. The highest products below, a cube times a derivative,
  // have degree 4 and just fit TRIG_DEGREE.
  const TrigPoly xx = trig_product(x, x);
  const TrigPoly yy = trig_product(y, y);
  return AreaMoments(-trig_integral(trig_product(y, dx), s0, s1),
                     -trig_integral(trig_product(yy, dx), s0, s1) / 2.0,
                     trig_integral(trig_product(xx, dy), s0, s1) / 2.0,
                     -trig_integral(trig_product(trig_product(yy, y), dx), s0, s1) / 3.0,
                     trig_integral(trig_product(trig_product(xx, x), dy), s0, s1) / 3.0,
                     -trig_integral(trig_product(trig_product(yy, x), dx), s0, s1) / 2.0);
}

// By Green's theorem these forms integrate 1, y, x, y^2, x^2 and x y over the region, in that
// order. area_plane_line and area_plane_ellipse must keep the same forms and order, since edges of
// all kinds are summed together.
AreaMoments area_plane_integrand(const AreaSample &sample) {
  const AreaFrame &frame = *sample.frame;
  const double x = frame_x(frame, sample.point), y = frame_y(frame, sample.point);
  const double dx = vec3_dot(sample.derivative, frame.first_axis);
  const double dy = vec3_dot(sample.derivative, frame.second_axis);
  return AreaMoments(-y * dx, -y * y / 2.0 * dx, x * x / 2.0 * dy, -y * y * y / 3.0 * dx,
                     x * x * x / 3.0 * dy, -x * y * y / 2.0 * dx);
}

// Developable: for a true cone the area of the fan of rulings from the apex; for a cylinder the
// form -h ds in the unrolled chart, s along axis x normal and h the height, which keeps the chart
// right-handed about the surface normal.
AreaMoments area_cone_integrand(const AreaSample &sample) {
  const ConeDef *cone = static_cast<const ConeDef *>(sample.surface);
  UnitVector3 normal;
  cone->normal_at_point(&normal, &sample.point, nullptr);
  const Vector3 axis = cone->base.normal;
  Vector3 from_centre;
  point3_diff(from_centre, sample.point, cone->base.centre);
  // Near zero the apex moves off to infinity and the division below breaks down, so such a surface
  // is treated as a cylinder.
  if (std::fabs(cone->sin_half_angle) >= g_direction_tolerance) {
    const double major = vec3_length(cone->base.major_axis);
    Vector3 to_apex;
    // Example: major 3, sine 0.6 and cosine 0.8 put the apex 4 below the centre along the axis.
    // The full base circle then gives 0.5 * 5 * 6 pi = 15 pi, the lateral area.
    vec3_scale(to_apex, major * cone->cos_half_angle / cone->sin_half_angle, axis);
    Vector3 from_apex;
    vec3_add(from_apex, from_centre, to_apex);
    Vector3 fan;
    vec3_cross(fan, from_apex, sample.derivative);
    // Half the cross product is the triangle swept from the apex per unit parameter; the dot with
    // the normal gives its sign.
    return AreaMoments(0.5 * vec3_dot(normal, fan));
  }
  const double height = vec3_dot(from_centre, axis);
  Vector3 along;
  // Turns round with the normal, so a reversed surface changes the sign of the form.
  vec3_cross(along, axis, normal);
  return AreaMoments(-height * vec3_dot(sample.derivative, along));
}

AreaMoments *face_area_plane(AreaMoments *out, Face *face, const PlaneDef *plane, double tolerance,
                             double *error, Point3 *root, Vector3 *first_axis,
                             Vector3 *second_axis) {
  AreaFrame frame;
  frame.root = plane->root;
  Vector3 u;
  plane->default_u_direction(&u);
  frame.first_axis = UnitVector3(u);
  // Normal x first axis makes the frame right-handed about the normal, which keeps the area
  // positive for a boundary counterclockwise about it.
  frame.second_axis = UnitVector3(vec3_cross(frame.second_axis, plane->normal, frame.first_axis));
  integrate_face_boundary(out, face, plane, frame, plane_closed_form, nullptr, area_plane_integrand,
                          tolerance, error);
  write_frame(frame, root, first_axis, second_axis);
  return out;
}

AreaMoments *face_area_cone(AreaMoments *out, Face *face, const ConeDef *cone, double tolerance,
                            double *error, Point3 *root, Vector3 *first_axis,
                            Vector3 *second_axis) {
  AreaFrame frame;
  frame.root = cone->base.centre;
  frame.first_axis = UnitVector3(cone->base.major_axis);
  frame.second_axis =
      UnitVector3(vec3_cross(frame.second_axis, cone->base.normal, frame.first_axis));
  // No seam cuts are needed: neither the fan nor the height form contains an angle that jumps.
  // Curves refused by the circular cylinder form fall to area_cone_integrand.
  integrate_face_boundary(out, face, cone, frame, area_cylinder_circle, nullptr, area_cone_integrand, tolerance,
                          error);
  write_frame(frame, root, first_axis, second_axis);
  return out;
}
