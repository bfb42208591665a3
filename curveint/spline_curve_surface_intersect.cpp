#include "curveint/spline_curve_surface_intersect.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "curveint/csi_constants.h"
#include "curveint/csi_hit_lists.h"
#include "curveint/csi_tangent_ranges.h"
#include "curveint/csi_trace.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/polynomials/rational_poly_curve.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/core/spl_span_work.h"
#include "surfint/general/ssi_second_intersector.h"
#include "surfint/pair_curve_hits/csi_algebraic.h"
#include "surfint/pair_curve_hits/csi_hits.h"

namespace {

// The second intersector's own smallest crossing angle, and its mode (which it keeps for callers).
constexpr double SPLINE_SURFACE_CROSSING_ANGLE = 0.0;
constexpr int SPLINE_SURFACE_INTERSECTOR_MODE = 1;

}  // namespace

namespace {

// The library's single-span work curve, back to its pool however the walk ends.
struct SpanWork {
  SplCurve *curve = nullptr;
  ~SpanWork() {
    if (curve != nullptr) spl_curve_pool_put(&curve);
  }
};

// The control points of a span in plain coordinates: by the convex hull property the span lies
// in their hull, which decides most spans without solving.
struct SpanHull {
  Point3 points[SPL_POOL_MAX_DEGREE + 1];
  int count = 0;
  Box3 box;
};

// The degree + 1 control points from node on, of a curve of the given rational code: homogeneous
// for -1, plain coordinates then weight for 1. False when the chain ends first.
bool read_hull(const SplCurve *curve, const SplCurveNode *node, SpanHull *hull) {
  hull->count = 0;
  const int degree = curve->degree;
  const bool homogeneous = curve->rational == -1;
  double low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
  for (int i = 0; i <= degree; ++i, node = node->next) {
    if (node == nullptr || node->point == nullptr) return false;
    const double *q = node->point;
    const double inverse = homogeneous ? 1.0 / q[3] : 1.0;
    double c[3];
    for (int k = 0; k < 3; ++k) {
      c[k] = q[k] * inverse;
      low[k] = std::min(low[k], c[k]);
      high[k] = std::max(high[k], c[k]);
    }
    hull->points[hull->count++] = Point3(c[0], c[1], c[2]);
  }
  hull->box = Box3(Interval(low[0], high[0]), Interval(low[1], high[1]), Interval(low[2], high[2]));
  return true;
}

// The distance from p to the nearest point of box (0 inside).
double box_distance(const Box3 &box, const Point3 &p) {
  const auto gap = [](double x, const Interval &i) { return x < i.low ? i.low - x : (x > i.high ? x - i.high : 0.0); };
  return std::hypot(gap(p.x, box.x), gap(p.y, box.y), gap(p.z, box.z));
}

// What the hull tests need of the surface, made once per curve. An axial surface carries a frame
// (u, v across the axis) at its origin.
struct SurfaceReach {
  int kind = 0;
  Point3 origin;
  UnitVector3 axis, u, v;
  double radius = 0.0, tube = 0.0;  // the plane's none; a sphere's or cylinder's; a torus's two
  bool prunable = true;             // false for a cone that is not a circular cylinder

  explicit SurfaceReach(const SurfaceDef *surface) : kind(surface->kind()) {
    switch (kind) {
      case SURF_PLANE: {
        const auto *plane = static_cast<const PlaneDef *>(surface);
        origin = plane->root;
        axis = plane->normal;
        break;
      }
      case SURF_SPHERE: {
        const auto *sphere = static_cast<const SphereDef *>(surface);
        origin = sphere->centre;
        radius = std::fabs(sphere->radius);
        break;
      }
      case SURF_CONE: {
        const auto *cone = static_cast<const ConeDef *>(surface);
        prunable = std::fabs(cone->sin_half_angle) < g_direction_tolerance && cone->base.ratio == 1.0;
        set_axis(cone->base.centre, cone->base.normal);
        radius = vec3_length(cone->base.major_axis);
        break;
      }
      case SURF_TORUS: {
        const auto *torus = static_cast<const TorusDef *>(surface);
        set_axis(torus->centre, torus->axis);
        radius = std::fabs(torus->major_radius);
        tube = std::fabs(torus->minor_radius);
        break;
      }
      default:
        prunable = false;
    }
  }
  void set_axis(const Point3 &o, const UnitVector3 &a) {
    origin = o;
    axis = a;
    Vector3 across;
    u = UnitVector3(vec3_cross(across, a, std::fabs(a.x) < CSI_HALF ? Vector3(1, 0, 0) : Vector3(0, 1, 0)));
    v = UnitVector3(vec3_cross(across, a, u));
  }
};

// Of the hull about an axial surface's axis: the extremes of the height along it and of the
// distance from it, and the distance from the axis to the box of the points' feet across it.
struct AxialExtent {
  double height_low = INFINITY, height_high = -INFINITY, radial_high = 0.0, box_gap = 0.0;
};
AxialExtent axial_extent(const SpanHull &hull, const SurfaceReach &reach) {
  AxialExtent e;
  double a_low = INFINITY, a_high = -INFINITY, b_low = INFINITY, b_high = -INFINITY;
  for (int i = 0; i < hull.count; ++i) {
    Vector3 d;
    point3_diff(d, hull.points[i], reach.origin);
    const double h = vec3_dot(d, reach.axis), a = vec3_dot(d, reach.u), b = vec3_dot(d, reach.v);
    e.height_low = std::min(e.height_low, h);
    e.height_high = std::max(e.height_high, h);
    e.radial_high = std::max(e.radial_high, a * a + b * b);
    a_low = std::min(a_low, a), a_high = std::max(a_high, a);
    b_low = std::min(b_low, b), b_high = std::max(b_high, b);
  }
  e.radial_high = std::sqrt(e.radial_high);
  const auto gap = [](double low, double high) { return low > 0.0 ? low : (high < 0.0 ? -high : 0.0); };
  e.box_gap = std::hypot(gap(a_low, a_high), gap(b_low, b_high));
  return e;
}

// False when the hull shows that the span stays clear of the surface by more than margin: wholly
// on one side of a plane, inside a ball or a solid cylinder (convex regions that hold the hull
// when they hold its points), or beyond a cylinder's or a torus's reach.
bool span_may_meet(const SpanHull &hull, const SurfaceReach &reach, double margin) {
  if (!reach.prunable) return true;
  switch (reach.kind) {
    case SURF_PLANE: {
      double low = INFINITY, high = -INFINITY;
      for (int i = 0; i < hull.count; ++i) {
        Vector3 d;
        const double h = vec3_dot(point3_diff(d, hull.points[i], reach.origin), reach.axis);
        low = std::min(low, h);
        high = std::max(high, h);
      }
      return low <= margin && high >= -margin;
    }
    case SURF_SPHERE: {
      if (box_distance(hull.box, reach.origin) > reach.radius + margin) return false;
      for (int i = 0; i < hull.count; ++i) {
        Vector3 d;
        if (vec3_length(point3_diff(d, hull.points[i], reach.origin)) >= reach.radius - margin) return true;
      }
      return false;
    }
    case SURF_CONE: {
      const AxialExtent e = axial_extent(hull, reach);
      return e.box_gap <= reach.radius + margin && e.radial_high >= reach.radius - margin;
    }
    default: {
      const double outer = reach.radius + reach.tube + margin;
      if (box_distance(hull.box, reach.origin) > outer) return false;
      const AxialExtent e = axial_extent(hull, reach);
      if (e.box_gap > outer || e.height_low > reach.tube + margin || e.height_high < -reach.tube - margin) return false;
      return e.radial_high >= reach.radius - reach.tube - margin;
    }
  }
}

// The power form over [0, 1] of the Bezier span, as a rational polynomial curve.
RationalPolyCurve span_poly(SplCurve *bezier) {
  spl_detail::bezier_to_power_unit(bezier);
  const int n = bezier->degree + 1;
  double x[SPL_POOL_MAX_DEGREE + 1], y[SPL_POOL_MAX_DEGREE + 1], z[SPL_POOL_MAX_DEGREE + 1],
      w[SPL_POOL_MAX_DEGREE + 1];
  const bool weighted = bezier->rational != 0;
  const SplCurveNode *node = bezier->first_node;
  for (int i = 0; i < n && node != nullptr; ++i, node = node->next) {
    x[i] = node->point[0];
    y[i] = node->point[1];
    z[i] = node->point[2];
    w[i] = weighted ? node->point[3] : (i == 0 ? 1.0 : 0.0);
  }
  return RationalPolyCurve(PolyVector3(Polynomial(n, x), Polynomial(n, y), Polynomial(n, z)), Polynomial(n, w));
}

// The steps of the polish of a crossing, and the distance from the surface at which it has
// settled, per unit of the point's size: far below the resolution, near the rounding of the
// coordinates.
constexpr int POLISH_STEPS = 8;
constexpr double POLISH_SETTLED = 1e-14;

bool is_crossing(const IntersectionPoint *p) {
  return (p->relation_before == CS_INSIDE && p->relation_after == CS_OUTSIDE) ||
         (p->relation_before == CS_OUTSIDE && p->relation_after == CS_INSIDE);
}

// A crossing moved onto the surface by Newton steps on the spline against the surface's own
// projection: the implicit function of a high-degree span in power form is good only to some
// resolutions there. The record stays where it was when the steps leave the span [t0, t1] or do
// not end on the surface.
void polish_crossing(IntersectionPoint *p, const SplineCurveData *data, const SurfaceDef *surface, double t0,
                     double t1, double tol) {
  double t = p->parameter;
  for (int k = 0; k < POLISH_STEPS; ++k) {
    Point3 x, foot;
    Vector3 d1, off;
    UnitVector3 n;
    SplineCurveData::evaluate(t, data, &x, &d1, nullptr);
    surface->project_point(&x, &foot, &n, nullptr, nullptr, nullptr);
    const double distance = vec3_dot(point3_diff(off, x, foot), n);
    const double size = 1.0 + std::max({std::fabs(x.x), std::fabs(x.y), std::fabs(x.z)});
    if (std::fabs(distance) <= POLISH_SETTLED * size && vec3_length(off) < tol) {
      p->parameter = p->range_low = p->range_high = t;
      p->position = x;
      return;
    }
    const double slope = vec3_dot(d1, n);
    if (slope == 0.0) return;
    t -= distance / slope;
    if (!(t >= t0 && t <= t1)) return;
  }
}

bool near_point(const Point3 &a, const Point3 &b) {
  Vector3 apart;
  return vec3_length(point3_diff(apart, a, b)) < g_resolution;
}

// A record at the end of a run that the span solve left undecided on its outer side (ROOT_OPEN
// at a span end) and that no neighbouring span continued.
bool is_run_start(const IntersectionPoint *p) { return p->relation_before == CS_UNDECIDED && p->relation_after == CS_ON; }
bool is_run_end(const IntersectionPoint *p) { return p->relation_before == CS_ON && p->relation_after == CS_UNDECIDED; }

// A run along the surface that ends at a knot where the next span leaves it (or starts at a knot
// where the previous span arrives) is a coincident piece from or to that knot. The list join would
// fold the run into a touch at its other end, so these joins are made here: the run's record at
// the knot takes the side the other span goes to, and the other span's record there goes.
IntersectionPoint *join_run_at_knot(IntersectionPoint *list, IntersectionPoint *span) {
  if (list == nullptr || span == nullptr) return span;
  IntersectionPoint *last = list;
  while (last->next != nullptr) last = last->next;
  Vector3 apart;
  if (vec3_length(point3_diff(apart, last->position, span->position)) >= g_resolution) return span;
  const bool run_ends = is_run_end(last), run_starts = is_run_start(span);
  if (run_ends == run_starts) return span;  // the run goes on, or no run: the list join decides
  if (run_ends) {
    last->relation_after = span->relation_after;
  } else {
    last->relation_after = CS_ON;
  }
  IntersectionPoint *rest = span->next;
  delete span;
  return rest;
}

// The span lists of the whole curve, joined, in the holder's parameter; *whole_on when the closed
// curve lies in the surface (its run has no ends, and joining at the seam leaves no record).
IntersectionPoint *span_hits(const SplineCurveData *data, const SurfaceDef *surface, double tol, const Box3 *box,
                             bool *whole_on) {
  *whole_on = false;
  SplCurve *curve = data->curve;
  // The library's single-span work curves end at this degree, as its other work areas do.
  if (curve->degree > SPL_POOL_MAX_DEGREE) raise_error(MSG_SPLINE_CURVE_EVALUATION_FAILED);
  const double solve_tol = std::max(tol, g_resolution);
  Box3 reach;
  if (box != nullptr) {
    const auto grown = [solve_tol](const Interval &i) { return Interval(i.low - solve_tol, i.high + solve_tol); };
    reach = Box3(grown(box->x), grown(box->y), grown(box->z));
  }
  const SurfaceReach surface_reach(surface);
  SpanWork work;
  SpanHull hull;
  HitList list;
  SplCurveNode *node = curve->first_node;
  for (int k = 0; k < curve->span_count && node != nullptr && node->next != nullptr; ++k, node = node->next) {
    const double t0 = *node->knot, t1 = *node->next->knot;
    if (!(t1 > t0)) continue;
    // The span lies in the hull of its B-spline control points, and in the tighter one of its
    // Bezier points: the first test is made before the Bezier points are, the second after.
    const auto clear = [&] {
      return (box != nullptr && !box3_overlap(&hull.box, &reach)) || !span_may_meet(hull, surface_reach, 2.0 * solve_tol);
    };
    if (read_hull(curve, node, &hull) && clear()) continue;
    curve->cursor = node;
    work.curve = spl_detail::span_to_bezier(curve, work.curve);
    if (read_hull(work.curve, work.curve->first_node, &hull) && clear()) continue;
    const RationalPolyCurve poly = span_poly(work.curve);
    HitList span(csi_algebraic(poly, 0.0, 1.0, surface, solve_tol));
    IntersectionPoint *last = nullptr;
    for (IntersectionPoint *p = span.head; p != nullptr; p = p->next) {
      p->parameter = t0 + p->parameter * (t1 - t0);
      p->range_low = p->range_high = p->parameter;
      if (is_crossing(p)) polish_crossing(p, data, surface, t0, t1, solve_tol);
      last = p;
    }
    // The solve reads a span's function on past its ends; what lies beyond a knot is the next
    // span's to tell (a corner that touches the surface would read as two crossings), so a record
    // at an end of the span leaves that side to the join.
    if (span.head != nullptr && near_point(span.head->position, hull.points[0])) span.head->relation_before = CS_UNDECIDED;
    if (last != nullptr && near_point(last->position, hull.points[hull.count - 1])) last->relation_after = CS_UNDECIDED;
    span.head = join_run_at_knot(list.head, span.release());
    list.head = csi_hits_merge(list.release(), span.release());
  }
  if (SplineCurveData::is_closed(data) && list.head != nullptr) {
    list.head = csi_hits_close_seam(list.release());
    *whole_on = list.head == nullptr;
  }
  return list.release();
}

// An open curve in the surface from end to end: the run's two records become one {CS_ON, CS_ON}.
void collapse_whole_run(IntersectionPoint *list, const SplineCurveData *data) {
  if (list == nullptr || list->next == nullptr || list->next->next != nullptr) return;
  Interval range;
  SplineCurveData::param_range(range, data);
  IntersectionPoint *end = list->next;
  if (!is_run_start(list) || !is_run_end(end) || list->parameter > range.low || end->parameter < range.high) return;
  list->relation_before = CS_ON;
  list->next = nullptr;
  delete end;
}

IntersectionPoint *spline_curve_analytic_intersect(const SplineCurveData *data, const SurfaceDef *surface,
                                                   double tol, const Box3 *box) {
  if (data == nullptr || data->curve == nullptr || surface == nullptr) return nullptr;
  bool whole_on = false;
  HitList list(span_hits(data, surface, tol, box, &whole_on));
  if (whole_on) {
    Interval range;
    SplineCurveData::param_range(range, data);
    Point3 start;
    SplineCurveData::point_at(start, range.low, data);
    list.head = new IntersectionPoint(nullptr, start, range.low, CS_ON, CS_ON);
  }
  collapse_whole_run(list.head, data);
  csi_trace_list(CSI_TRACE_STAGES, "spline curve spans", list.head);
  list.head = csi_clip_to_box(list.release(), box);
  // The tangent ranges need the curve as a definition: made only when a contact asks for one.
  std::unique_ptr<SplineCurveDef> definition;
  for (IntersectionPoint *p = list.head; p != nullptr; p = p->next) {
    const bool touching = p->relation_before == CS_TOUCH_INSIDE || p->relation_before == CS_TOUCH_OUTSIDE ||
                          p->relation_after == CS_TOUCH_INSIDE || p->relation_after == CS_TOUCH_OUTSIDE;
    if (!touching) continue;
    if (definition == nullptr)
      definition = std::make_unique<SplineCurveDef>(SplineCurveData::copy(data), 0.0, nullptr, nullptr, nullptr,
                                                    nullptr);
    csi_tangent_range(p, definition.get(), surface);
  }
  return list.release();
}

}  // namespace

Interval &spline_curve_span(Interval &out, int index, const SplineCurveData *data) {
  out = Interval();
  if (data == nullptr || data->curve == nullptr || index < 0 || index >= data->curve->span_count) return out;
  const SplCurveNode *node = spl_detail::node_step(data->curve->first_node, index);
  if (node == nullptr || node->next == nullptr) return out;
  out = Interval(*node->knot, *node->next->knot);
  return out;
}

IntersectionPoint *spline_curve_plane_intersect(const SplineCurveData *data, const PlaneDef *plane, double tol,
                                                const Box3 *box) {
  return spline_curve_analytic_intersect(data, plane, tol, box);
}

IntersectionPoint *spline_curve_cone_intersect(const SplineCurveData *data, const ConeDef *cone, double tol,
                                               const Box3 *box) {
  return spline_curve_analytic_intersect(data, cone, tol, box);
}

IntersectionPoint *spline_curve_sphere_intersect(const SplineCurveData *data, const SphereDef *sphere, double tol,
                                                 const Box3 *box) {
  return spline_curve_analytic_intersect(data, sphere, tol, box);
}

IntersectionPoint *spline_curve_torus_intersect(const SplineCurveData *data, const TorusDef *torus, double tol,
                                                const Box3 *box) {
  return spline_curve_analytic_intersect(data, torus, tol, box);
}

IntersectionPoint *spline_curve_surface_intersect(const SplineCurveData *data, const SurfaceDef *surface, double tol,
                                                  const Box3 *box) {
  if (data == nullptr || data->curve == nullptr || surface == nullptr) return nullptr;
  const SplineCurveDef exact(SplineCurveData::copy(data), 0.0, nullptr, nullptr, nullptr, nullptr);
  IntersectionPoint *found = csi_second_intersector(&exact, surface, tol, SPLINE_SURFACE_CROSSING_ANGLE,
                                                    SPLINE_SURFACE_INTERSECTOR_MODE);
  csi_trace_list(CSI_TRACE_STAGES, "spline curve against spline surface", found);
  return csi_clip_to_box(found, box);
}
