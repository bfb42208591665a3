// Edge-edge intersection: lines against lines and ellipses in closed form, a fitted spline
// through the surface it lies on, every other pair through spline copies of both curves.

#include "curveint/edge_intersect_edge.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "curveint/csi_hit_lists.h"
#include "curveint/csi_intersect.h"
#include "curveint/curve_pair_lists.h"
#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/curve_def.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/spline/curve_def_approximate.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/surface_def.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/topology_box.h"
#include "runtime/values/box3.h"
#include "runtime/messages/debug_print.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/curves/spline_curve_intersect.h"

TraceOption trace_edge_intersection("trace_edge_intersection");

namespace {

constexpr unsigned TRACE_ENTRY = 20;
constexpr unsigned TRACE_RESULTS = 30;
constexpr unsigned TRACE_DETAIL = 40;

// The fit tolerance of an exact spline, and the one its copies made here are given.
constexpr double EXACT_FIT_TOLERANCE = 0.0;
// Rank of a surface kind as a support for the curve-surface route: simpler kinds first.
constexpr int SUPPORT_RANK_OTHER = 5;

bool tracing(unsigned level) { return trace_edge_intersection.at(level) && g_debug_file != nullptr; }

double distance(const Point3 &p, const Point3 &q) {
  Vector3 d;
  return vec3_length(point3_diff(d, p, q));
}

Point3 midpoint(const Point3 &p, const Point3 &q) {
  return Point3(0.5 * (p.x + q.x), 0.5 * (p.y + q.y), 0.5 * (p.z + q.z));
}

// The edge's range in its curve's parameter: the edge range, negated for an edge of sense 1.
Interval curve_range(Edge *edge) {
  Interval range;
  edge->param_range(&range);
  if (edge->sense != 0) interval_neg(range, range);
  return range;
}

const CurveDef *edge_curve(const Edge *edge) {
  return edge != nullptr && edge->curve != nullptr ? edge->curve->definition() : nullptr;
}

bool near_a_vertex(const Point3 &p, const Edge *edge, double tol) {
  const Point3 *s = edge->start_position();
  const Point3 *e = edge->end_position();
  return (s != nullptr && distance(p, *s) <= tol) || (e != nullptr && distance(p, *e) <= tol);
}

bool edge_is_closed(const Edge *edge, double tol) {
  const Point3 *s = edge->start_position();
  const Point3 *e = edge->end_position();
  return s != nullptr && e != nullptr && distance(*s, *e) <= tol;
}

CurvePairPoint *push(CurvePairPoint *list, const Point3 &at, double ta, double tb, int relation) {
  auto *r = new CurvePairPoint(list, at, ta, tb);
  r->relation_before = r->relation_after = relation;
  return r;
}

// Owns a list under construction, so that an error unwinding through a search leaks nothing.
struct PairList {
  CurvePairPoint *head = nullptr;
  ~PairList() { intersection_list_free(&head); }
  CurvePairPoint *release() { return std::exchange(head, nullptr); }
};

// A meeting point found on both curves: a record at the head of *list when it lies on both edges.
bool add_if_on_both(const Point3 &p, Edge *a, const CurveDef *ca, Edge *b, const CurveDef *cb, double tol_d,
                    double tol_p, int relation, CurvePairPoint **list) {
  double ta = 0.0, tb = 0.0;
  if (point_on_edge_param(p, a, ca, &ta, tol_d, tol_p) == 0) return false;
  if (point_on_edge_param(p, b, cb, &tb, tol_d, tol_p) == 0) return false;
  *list = push(*list, p, ta, tb, relation);
  return true;
}

// Two straight edges, from their vertices.
CurvePairPoint *line_line(Edge *a, const CurveDef *ca, Edge *b, const CurveDef *cb, double tol_d, double tol_p) {
  const Point3 *pa = a->start_position(), *qa = a->end_position();
  const Point3 *pb = b->start_position(), *qb = b->end_position();
  if (pa == nullptr || qa == nullptr || pb == nullptr || qb == nullptr) return nullptr;
  Vector3 va, vb;
  const UnitVector3 da(point3_diff(va, *qa, *pa));
  const UnitVector3 db(point3_diff(vb, *qb, *pb));
  Vector3 normal;
  vec3_cross(normal, da, db);
  const double s = vec3_length(normal);
  if (s <= tol_p) {
    Vector3 w;
    point3_diff(w, *pa, *pb);
    Vector3 along;
    vec3_scale(along, vec3_dot(w, db), db);
    Point3 foot;
    point3_add_vec(foot, *pb, along);
    if (distance(*pa, foot) > tol_d) return nullptr;
    const Box3 box_a(*pa, *qa), box_b(*pb, *qb);
    if (box3_overlap(&box_a, &box_b) == 0) return nullptr;
    Box3 common;
    box3_intersect(common, &box_a, &box_b);
    // The overlap runs between the ends inside the common box that lie first and last along a;
    // b may run either way, and an end of b may stand on an end of a.
    const Point3 *l = nullptr, *m = nullptr;
    double l_along = 0.0, m_along = 0.0;
    for (const Point3 *p : {pa, qa, pb, qb}) {
      if (!common.contains_point(*p)) continue;
      Vector3 from_start;
      const double along = vec3_dot(point3_diff(from_start, *p, *pa), da);
      if (l == nullptr || along < l_along) {
        l = p;
        l_along = along;
      }
      if (m == nullptr || along > m_along) {
        m = p;
        m_along = along;
      }
    }
    if (l == nullptr || m == nullptr) return nullptr;
    const auto record = [&](CurvePairPoint *next, const Point3 &p, int relation) {
      return push(next, p, ca->param_of_point(&p, nullptr), cb->param_of_point(&p, nullptr), relation);
    };
    if (distance(*l, *m) <= tol_d) return record(nullptr, *l, PAIR_TOUCHING);
    return record(record(nullptr, *m, PAIR_COINCIDENT), *l, PAIR_COINCIDENT);
  }
  Vector3 w;
  point3_diff(w, *pa, *pb);
  // The distance between the two lines; the triple product alone is that distance times s.
  if (std::fabs(vec3_dot(w, normal)) / s > tol_d) return nullptr;
  Vector3 dw;
  vec3_cross(dw, da, w);
  const double u = vec3_length(dw) / s;
  if (u > distance(*qb, *pb) + tol_d) return nullptr;
  Vector3 step;
  Point3 j;
  point3_add_vec(j, *pb, vec3_scale(step, u, db));
  if (std::fabs(distance(*pa, j) + distance(j, *qa) - distance(*pa, *qa)) > tol_d) return nullptr;
  const int relation = std::fabs(vec3_dot(da, db)) <= tol_p ? PAIR_CROSSING : PAIR_UNCLASSIFIED;
  return push(nullptr, j, ca->param_of_point(&j, nullptr), cb->param_of_point(&j, nullptr), relation);
}

int support_rank(const SurfaceDef *surface) {
  switch (surface->kind()) {
    case SURF_PLANE: return 1;
    case SURF_CONE: return 2;
    case SURF_SPHERE: return 3;
    case SURF_TORUS: return 4;
    default: return SUPPORT_RANK_OTHER;
  }
}

// The fit tolerance that decides between two surfaces of the other kinds; only a spline surface
// is fitted.
double support_fit_tolerance(const SurfaceDef *surface) {
  return surface->kind() == SURF_SPLINE ? static_cast<const SplineSurfaceDef *>(surface)->fit_tolerance()
                                        : EXACT_FIT_TOLERANCE;
}

// True when second is the better support: lower rank, or both of the other kinds and fitted
// more closely.
bool better_support(const SurfaceDef *first, const SurfaceDef *second) {
  const int r1 = support_rank(first), r2 = support_rank(second);
  if (r2 != r1) return r2 < r1;
  return r1 == SUPPORT_RANK_OTHER && support_fit_tolerance(second) < support_fit_tolerance(first);
}

bool is_fitted(const CurveDef *curve) {
  return curve->kind() == CURVE_SPLINE && curve->fit_tolerance() != EXACT_FIT_TOLERANCE;
}

// The relation of two curves at a point from their unit tangents.
int tangent_relation(const CurveDef *ca, double ta, const CurveDef *cb, double tb, double tol_p) {
  UnitVector3 ua, ub;
  ca->unit_tangent_at(&ua, ta);
  cb->unit_tangent_at(&ub, tb);
  Vector3 c;
  return vec3_length(vec3_cross(c, ua, ub)) < tol_p ? PAIR_TOUCHING : PAIR_CROSSING;
}

// The curve of one edge (w) against the surface the other edge's fitted spline lies on; the
// points that lie on both edges are kept.
CurvePairPoint *through_support_surface(const SurfaceDef *surface, const CurveDef *w, const Interval &w_range,
                                        Edge *a, const CurveDef *ca, Edge *b, const CurveDef *cb, double tol_d,
                                        double tol_p) {
  Point3 w0, w1;
  w->point_at(&w0, w_range.low, 0, 0);
  w->point_at(&w1, w_range.high, 0, 0);
  CurveBounds bounds(&w0, w_range.low, &w1, w_range.high);
  Box3 box_a, box_b, box;
  edge_box(&box_a, a, nullptr);
  edge_box(&box_b, b, nullptr);
  box3_intersect(box, &box_a, &box_b);
  std::unique_ptr<CurveDef> exact_copy;
  const CurveDef *spline = w;
  if (w->kind() != CURVE_SPLINE) {
    SplineCurveData *data = curve_def_approximate(w, w_range, g_resolution, nullptr);
    if (data == nullptr) return nullptr;
    exact_copy = std::make_unique<SplineCurveDef>(data, EXACT_FIT_TOLERANCE, nullptr, nullptr, nullptr, nullptr);
    spline = exact_copy.get();
  }
  const HitList hits(csi_intersect(spline, surface, &bounds, &box));
  if (tracing(TRACE_DETAIL)) csi_point_list_print(hits.head, g_debug_file, "edge intersection: on the surface");
  PairList result;
  for (const IntersectionPoint *r = hits.head; r != nullptr; r = r->next) {
    if (r->relation_after == CS_ON || r->relation_after == CS_ON_BEYOND_BOX || r->relation_before == CS_ON) {
      coincident_piece_pair(r, ca, a, cb, b, tol_d, tol_p, &result.head);
      if (r->next == nullptr) break;
      r = r->next;
      continue;
    }
    double ta = 0.0, tb = 0.0;
    if (point_on_edge_param(r->position, a, ca, &ta, tol_d, tol_p) == 0) continue;
    if (point_on_edge_param(r->position, b, cb, &tb, tol_d, tol_p) == 0) continue;
    result.head = push(result.head, r->position, ta, tb, tangent_relation(ca, ta, cb, tb, tol_p));
  }
  return result.release();
}

// Both curves as spline copies over their edges' ranges, intersected as splines.
CurvePairPoint *through_spline_copies(const CurveDef *ca, const Interval &ra, const CurveDef *cb,
                                      const Interval &rb, double tol_d) {
  SplineCurveHolderOwner sa(curve_def_approximate(ca, ra, tol_d, nullptr));
  SplineCurveHolderOwner sb(curve_def_approximate(cb, rb, tol_d, nullptr));
  if (sa.holder == nullptr || sb.holder == nullptr) return nullptr;
  CurvePairPoint *list = spline_curve_intersect(&sa.holder, &sb.holder);
  // A copy of a curve that is not a spline only follows it: its parameters are made exact.
  for (CurvePairPoint *r = list; r != nullptr; r = r->next) {
    if (ca->kind() != CURVE_SPLINE) r->param_a = ca->param_of_point(&r->position, &r->param_a);
    if (cb->kind() != CURVE_SPLINE) r->param_b = cb->param_of_point(&r->position, &r->param_b);
  }
  return list;
}

}  // namespace

int param_in_range(double low, double high, double t, double tol) { return low - tol <= t && t <= high + tol; }

int point_on_edge_param(const Point3 &point, Edge *edge, const CurveDef *curve, double *param, double tol_d,
                        double tol_p) {
  tol_d = std::fmax(tol_d, g_numeric_tolerance);
  tol_p = std::fmax(tol_p, g_numeric_tolerance);
  double t = 0.0;
  if (curve->contains_point(&point, tol_d, nullptr, &t) == 0) return 0;
  if (param != nullptr) *param = t;
  if (near_a_vertex(point, edge, tol_d)) return 1;
  Interval range = curve_range(edge);
  const double period = curve->is_periodic() != 0 ? curve->period() : 0.0;
  if (period > 0.0) {
    // Both ends into the curve's own range, each in one step by whole periods.
    Interval whole;
    curve->param_range(&whole, nullptr);
    edge_align_to_period(&range.low, &range.high, whole, period, 0.0);
    edge_align_to_period(&range.high, &range.low, whole, period, 0.0);
  }
  return param_in_range(range.low, range.high, t, tol_p) || param_in_range(range.low, range.high, t - period, tol_p) ||
         param_in_range(range.low, range.high, t + period, tol_p);
}

int coincident_piece_pair(const IntersectionPoint *record, const CurveDef *ca, Edge *a, const CurveDef *cb, Edge *b,
                          double tol_d, double tol_p, CurvePairPoint **list) {
  tol_d = std::fmax(tol_d, g_numeric_tolerance);
  tol_p = std::fmax(tol_p, g_numeric_tolerance);
  const auto on_both = [&](const Point3 &p, double *ta, double *tb) {
    return point_on_edge_param(p, a, ca, ta, tol_d, tol_p) != 0 && point_on_edge_param(p, b, cb, tb, tol_d, tol_p) != 0;
  };
  const Point3 &p = record->position;
  double ta = 0.0, tb = 0.0;
  const bool p_good = on_both(p, &ta, &tb);
  const IntersectionPoint *end = record->next;
  if (end == nullptr) {
    if (!p_good) return 0;
    *list = push(*list, p, ta, tb, PAIR_TOUCHING);
    return 1;
  }
  const Point3 &q = end->position;
  double ua = 0.0, ub = 0.0;
  const bool q_good = on_both(q, &ua, &ub);
  if (p_good && q_good) {
    Point3 middle;
    ca->point_at(&middle, 0.5 * (ta + ua), 0, 0);
    double ma = 0.0, mb = 0.0;
    if (!on_both(middle, &ma, &mb)) {
      *list = push(push(*list, q, ua, ub, PAIR_TOUCHING), p, ta, tb, PAIR_TOUCHING);
      return 1;
    }
    if (distance(p, q) >= tol_d) {
      // A piece that starts or ends at the seam of a closed edge may have been given the seam
      // parameter of the wrong end: the two curves' lengths of the piece then disagree.
      const double la = std::fabs(ca->length_between(ta, ua));
      const double lb = std::fabs(cb->length_between(tb, ub));
      const bool wrap = std::fabs(la - lb) > g_fit_tolerance;
      const auto unwrap = [&](Edge *edge, const CurveDef *curve, double *start, double *finish) {
        if (!wrap || !edge_is_closed(edge, tol_d)) return;
        if (distance(p, *edge->start_position()) <= tol_d) *start += curve->period();
        else if (distance(q, *edge->end_position()) <= tol_d) *finish += curve->period();
      };
      unwrap(a, ca, &ta, &ua);
      unwrap(b, cb, &tb, &ub);
    } else {
      // A closed piece: round the whole curve once.
      if (std::fabs(ta - ua) < tol_p) ua = ta + ca->period();
      if (std::fabs(tb - ub) < tol_p) ub = tb + cb->period();
    }
    *list = push(push(*list, q, ua, ub, PAIR_COINCIDENT), p, ta, tb, PAIR_COINCIDENT);
    return 1;
  }
  if (p_good) {
    *list = push(*list, p, ta, tb, PAIR_TOUCHING);
    return 1;
  }
  if (q_good) {
    *list = push(*list, q, ua, ub, PAIR_TOUCHING);
    return 1;
  }
  return 0;
}

CurvePairPoint *line_ellipse_intersect(Edge *line_edge, Edge *ellipse_edge, double tol_d, double tol_p) {
  tol_d = std::fmax(tol_d, g_numeric_tolerance);
  tol_p = std::fmax(tol_p, g_numeric_tolerance);
  const auto *line = static_cast<const LineDef *>(edge_curve(line_edge));
  const auto *ellipse = static_cast<const EllipseDef *>(edge_curve(ellipse_edge));
  const Point3 &r0 = line->root;
  const UnitVector3 &d = line->direction;
  const Point3 &c = ellipse->centre;
  const UnitVector3 &n = ellipse->normal;
  Vector3 v;
  const double dn = vec3_dot(d, n);
  const double dp = vec3_dot(point3_diff(v, r0, c), n);
  PairList result;
  const auto keep = [&](const Point3 &p, int relation) {
    add_if_on_both(p, line_edge, line, ellipse_edge, ellipse, tol_d, tol_p, relation, &result.head);
  };
  if (std::fabs(dn) >= tol_d || std::fabs(dp) >= tol_d) {
    if (std::fabs(dn) <= tol_d) return nullptr;  // parallel to the plane and off it
    Point3 x = r0;
    if (distance(r0, c) > tol_d) {
      Vector3 step;
      point3_add_vec(x, r0, vec3_scale(step, vec3_dot(point3_diff(v, c, r0), n) / dn, d));
    }
    if (ellipse->contains_point(&x, tol_d, nullptr, nullptr) != 0) keep(x, PAIR_UNCLASSIFIED);
    return result.release();
  }
  // The line lies in the ellipse's plane: the ellipse is mapped onto the circle of its major
  // radius by stretching its minor direction.
  const double r = vec3_length(ellipse->major_axis);
  const double k = ellipse->ratio;
  Vector3 g_axis;
  vec3_scale(g_axis, 1.0 / r, ellipse->major_axis);
  Vector3 f_axis;
  unit3_cross_vec(f_axis, n, g_axis);
  const bool stretched = std::fabs(k - 1.0) > g_numeric_tolerance;
  const auto map = [&](const Vector3 &w, double f_factor) {
    Vector3 along_g, along_f, out;
    vec3_scale(along_g, vec3_dot(w, g_axis), g_axis);
    vec3_scale(along_f, vec3_dot(w, f_axis) * f_factor, f_axis);
    return vec3_add(out, along_g, along_f);
  };
  const auto to_circle = [&](const Vector3 &w) { return stretched ? map(w, 1.0 / k) : w; };
  const auto from_circle = [&](const Vector3 &w) { return stretched ? map(w, k) : w; };
  const UnitVector3 dc(to_circle(d));
  const Vector3 to_centre = to_circle(point3_diff(v, c, r0));
  const double h = vec3_dot(to_centre, dc);
  Vector3 j;
  vec3_sub(j, to_centre, Vector3(h * dc.x, h * dc.y, h * dc.z));
  const double dist = vec3_length(j);
  if (dist > r + tol_d) return nullptr;
  Point3 first, second;
  if (dist > r || r - dist < g_numeric_tolerance) {
    // Tangent: the foot of the perpendicular moved onto the circle.
    Vector3 radial = j;
    if (dist > 0.0) vec3_scale_in_place(radial, r / dist);
    Vector3 back = from_circle(radial);
    point3_add_vec(first, c, vec3_neg(back, back));
    second = first;
  } else {
    Vector3 back_j = from_circle(j);
    Point3 foot;
    point3_add_vec(foot, c, vec3_neg(back_j, back_j));
    const double half = std::sqrt(r * r - dist * dist);
    const Vector3 half_chord = from_circle(Vector3(half * dc.x, half * dc.y, half * dc.z));
    Vector3 back_half;
    point3_add_vec(first, foot, vec3_neg(back_half, half_chord));
    point3_add_vec(second, foot, half_chord);
  }
  if (tracing(TRACE_DETAIL)) {
    std::fputs("line-ellipse candidates ", g_debug_file);
    point3_debug_print(first, g_debug_file);
    std::fputc(' ', g_debug_file);
    point3_debug_print(second, g_debug_file);
    debug_newline(g_debug_file);
  }
  if (distance(first, second) > tol_d) {
    keep(first, PAIR_UNCLASSIFIED);
    keep(second, PAIR_UNCLASSIFIED);
    if (result.head != nullptr && result.head->next != nullptr) intersection_list_sort(&result.head, 0, 0);
  } else {
    keep(midpoint(first, second), PAIR_TOUCHING);
  }
  return result.release();
}

namespace {

// A point in the frame of the ellipse's own axes: the ellipse is x^2 + y^2 = 1 there.
struct EllipseFrame {
  const EllipseDef *ellipse;
  Vector3 minor;
  double major_sq, minor_sq;
  explicit EllipseFrame(const EllipseDef *e)
      : ellipse(e), minor(e->minor_axis()), major_sq(vec3_dot(e->major_axis, e->major_axis)),
        minor_sq(vec3_dot(minor, minor)) {}
  void coordinates(const Vector3 &from_centre, double *x, double *y) const {
    *x = vec3_dot(from_centre, ellipse->major_axis) / major_sq;
    *y = vec3_dot(from_centre, minor) / minor_sq;
  }
  // An upper bound on the distance from p to the ellipse: to the ellipse's point on the same ray
  // of the frame, plus the distance off its plane.
  double distance_bound(const Point3 &p) const {
    Vector3 q;
    point3_diff(q, p, ellipse->centre);
    double x = 0.0, y = 0.0;
    coordinates(q, &x, &y);
    const double rho = std::hypot(x, y);
    if (rho == 0.0) return std::sqrt(major_sq);
    const Vector3 in_plane(ellipse->major_axis.x * x + minor.x * y, ellipse->major_axis.y * x + minor.y * y,
                           ellipse->major_axis.z * x + minor.z * y);
    return std::fabs(1.0 - 1.0 / rho) * vec3_length(in_plane) + std::fabs(vec3_dot(q, ellipse->normal));
  }
};

// Points of each ellipse tried on the other: two centred conics of one plane that share this
// many points in general position are one conic.
constexpr int SAME_ELLIPSE_SAMPLES = 8;
// Keeps the samples off the ends of the axes, where ellipses with swapped axes of equal length
// would still agree.
constexpr double SAME_ELLIPSE_SAMPLE_OFFSET = 0.1;

bool ellipse_lies_on(const EllipseDef *e, const EllipseFrame &other, double tol_d) {
  for (int i = 0; i < SAME_ELLIPSE_SAMPLES; ++i) {
    Point3 p;
    e->point_at(&p, (e->period() * i) / SAME_ELLIPSE_SAMPLES + SAME_ELLIPSE_SAMPLE_OFFSET, 0, 0);
    if (other.distance_bound(p) > tol_d) return false;
  }
  return true;
}

// Arcs of one ellipse (the same point set, whichever axis each describes it from and whichever
// way round): their overlap in closed form, since the spline copies of two coincident curves
// cannot settle where they coincide. Two parameterisations c + M cos t + m sin t of one ellipse
// differ by an orthogonal map of the unit circle, so b's parameter t stands at a's parameter
// phi + sign t. Sets *same and answers the pieces (and points where arcs only touch end to end);
// *same false and null for any other pair.
CurvePairPoint *same_ellipse(const CurveDef *ca, const Interval &ra, const CurveDef *cb, const Interval &rb,
                             double tol_d, double tol_p, bool *same) {
  *same = false;
  if (ca->kind() != CURVE_ELLIPSE || cb->kind() != CURVE_ELLIPSE) return nullptr;
  const auto *ea = static_cast<const EllipseDef *>(ca);
  const auto *eb = static_cast<const EllipseDef *>(cb);
  const EllipseFrame frame_a(ea), frame_b(eb);
  const double radius = std::sqrt(std::fmax(frame_a.major_sq, frame_a.minor_sq));
  if (std::sqrt(std::fmin(frame_a.major_sq, frame_a.minor_sq)) <= tol_d || distance(ea->centre, eb->centre) > tol_d)
    return nullptr;
  Vector3 across;
  vec3_cross(across, ea->normal, eb->normal);
  if (vec3_length(across) > tol_p) return nullptr;
  if (!ellipse_lies_on(eb, frame_a, tol_d) || !ellipse_lies_on(ea, frame_b, tol_d)) return nullptr;
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
  frame_a.coordinates(eb->major_axis, &x0, &y0);
  frame_a.coordinates(frame_b.minor, &x1, &y1);
  *same = true;
  const double sign = x0 * y1 - y0 * x1 > 0.0 ? 1.0 : -1.0;
  const double phi = std::atan2(y0, x0);
  const Interval b_on_a = sign > 0.0 ? Interval(phi + rb.low, phi + rb.high) : Interval(phi - rb.high, phi - rb.low);
  const double period = ca->period();
  const double param_tol = tol_d / radius;
  PairList result;
  std::vector<double> piece_ends;
  std::vector<double> touches;
  const double turns = std::ceil((ra.high - ra.low + b_on_a.high - b_on_a.low) / period) + 1.0;
  for (double k = -turns; k <= turns; k += 1.0) {
    const double shift = k * period;
    const double lo = std::fmax(ra.low, b_on_a.low + shift), hi = std::fmin(ra.high, b_on_a.high + shift);
    if (hi - lo < -param_tol) continue;
    if (hi - lo <= param_tol) {
      touches.push_back(0.5 * (lo + hi));
      continue;
    }
    for (double t : {hi, lo}) {
      Point3 at;
      ca->point_at(&at, t, 0, 0);
      result.head = push(result.head, at, t, sign * (t - shift - phi), PAIR_COINCIDENT);
      piece_ends.push_back(t);
    }
  }
  for (double t : touches) {
    bool at_piece_end = false;
    for (double e : piece_ends) at_piece_end = at_piece_end || std::fabs(e - t) <= param_tol;
    if (at_piece_end) continue;
    Point3 at;
    ca->point_at(&at, t, 0, 0);
    result.head = push(result.head, at, t, cb->param_of_point(&at, nullptr), PAIR_TOUCHING);
  }
  return result.release();
}

// Points of each closed curve tried on the other, spread evenly over its edge's range.
constexpr int SAME_CLOSED_CURVE_SAMPLES = 64;

// Every sample of c over range lies within tol_d of other; mid_foot receives, for the sample at
// the middle of range, its foot's parameter on other.
bool closed_curve_lies_on(const CurveDef *c, const Interval &range, const CurveDef *other, double tol_d,
                          double *mid_foot) {
  for (int i = 0; i <= SAME_CLOSED_CURVE_SAMPLES; ++i) {
    Point3 p, foot;
    c->point_at(&p, range.low + (range.high - range.low) * i / SAME_CLOSED_CURVE_SAMPLES, 0, 0);
    const double t = other->param_of_point(&p, nullptr);
    other->point_at(&foot, t, 0, 0);
    if (distance(p, foot) > tol_d) return false;
    if (2 * i == SAME_CLOSED_CURVE_SAMPLES) *mid_foot = t;
  }
  return true;
}

// Two closed edges whose curves are one closed curve (not two ellipses, which same_ellipse
// settles): each edge goes once round it, so they coincide all the way, cut only where the
// other edge has its seam. The spline copies of two coincident closed curves find no end to
// their meeting, so the pieces are made here: one piece from seam to seam when the seams meet,
// else two pieces meeting at b's seam. Sets *same and answers the pieces; *same false and null
// for any other pair.
CurvePairPoint *same_closed_curve(Edge *a, const CurveDef *ca, const Interval &ra, Edge *b, const CurveDef *cb,
                                  const Interval &rb, double tol_d, double tol_p, bool *same) {
  *same = false;
  if (!edge_is_closed(a, tol_d) || !edge_is_closed(b, tol_d)) return nullptr;
  if (ca->kind() == CURVE_LINE || cb->kind() == CURVE_LINE) return nullptr;
  if (ra.high - ra.low <= tol_p || rb.high - rb.low <= tol_p) return nullptr;
  double b_at_a_mid = 0.0, a_at_b_mid = 0.0;
  if (!closed_curve_lies_on(ca, ra, cb, tol_d, &b_at_a_mid) || !closed_curve_lies_on(cb, rb, ca, tol_d, &a_at_b_mid))
    return nullptr;
  *same = true;
  Vector3 da, db;
  ca->derivative_at(&da, 0.5 * (ra.low + ra.high), 0, 0);
  cb->derivative_at(&db, b_at_a_mid, 0, 0);
  const bool same_way = vec3_dot(da, db) > 0.0;
  Point3 a_seam, b_seam;
  ca->point_at(&a_seam, ra.low, 0, 0);
  cb->point_at(&b_seam, rb.low, 0, 0);
  // b's parameters at the ends of a piece that runs into or out of b's seam.
  const double b_entering = same_way ? rb.high : rb.low;
  const double b_leaving = same_way ? rb.low : rb.high;
  PairList result;
  if (distance(a_seam, b_seam) <= tol_d) {
    Point3 a_end;
    ca->point_at(&a_end, ra.high, 0, 0);
    result.head = push(result.head, a_end, ra.high, b_entering, PAIR_COINCIDENT);
    result.head = push(result.head, a_seam, ra.low, b_leaving, PAIR_COINCIDENT);
    return result.release();
  }
  double cut = ca->param_of_point(&b_seam, &a_at_b_mid);
  const double period = ca->is_periodic() != 0 ? ca->period() : 0.0;
  if (period > 0.0) cut -= period * std::floor((cut - ra.low) / period);
  const double b_at_a_seam = cb->param_of_point(&a_seam, nullptr);
  Point3 a_end;
  ca->point_at(&a_end, ra.high, 0, 0);
  result.head = push(result.head, a_end, ra.high, b_at_a_seam, PAIR_COINCIDENT);
  result.head = push(result.head, b_seam, cut, b_leaving, PAIR_COINCIDENT);
  result.head = push(result.head, b_seam, cut, b_entering, PAIR_COINCIDENT);
  result.head = push(result.head, a_seam, ra.low, b_at_a_seam, PAIR_COINCIDENT);
  return result.release();
}

}  // namespace

SurfaceDef *spline_curve_support_surface(const SplineCurveDef *curve) {
  const SurfaceDef *s1 = curve->surface1();
  const SurfaceDef *s2 = curve->surface2();
  if (s1 == nullptr && s2 == nullptr) return nullptr;
  if (s1 == nullptr) return s2->clone();
  if (s2 == nullptr) return s1->clone();
  return (better_support(s1, s2) ? s2 : s1)->clone();
}

CurvePairPoint *curve_pair_intersect(Edge *a, Edge *b, double tol_d, double tol_p) {
  tol_d = std::fmax(tol_d, g_numeric_tolerance);
  tol_p = std::fmax(tol_p, g_numeric_tolerance);
  const Interval ra = curve_range(a), rb = curve_range(b);
  const auto copy_over = [](const CurveDef *curve, const Interval &range) {
    return std::unique_ptr<CurveDef>(curve->kind() == CURVE_SPLINE ? curve_def_clip_to_interval(curve, &range)
                                                                   : curve->clone());
  };
  std::unique_ptr<CurveDef> ca = copy_over(edge_curve(a), ra);
  std::unique_ptr<CurveDef> cb = copy_over(edge_curve(b), rb);
  if (ca == nullptr || cb == nullptr) return nullptr;
  const CurveKind ka = ca->kind(), kb = cb->kind();
  PairList result;
  const char *route = "spline copies";
  if (ka == CURVE_LINE && kb == CURVE_LINE) {
    route = "line-line";
    result.head = line_line(a, ca.get(), b, cb.get(), tol_d, tol_p);
  } else if (ka == CURVE_LINE && kb == CURVE_ELLIPSE) {
    route = "line-ellipse";
    result.head = line_ellipse_intersect(a, b, tol_d, tol_p);
  } else if (ka == CURVE_ELLIPSE && kb == CURVE_LINE) {
    route = "ellipse-line";
    result.head = line_ellipse_intersect(b, a, tol_d, tol_p);
    intersection_list_swap_curves(&result.head);
  } else {
    std::unique_ptr<SurfaceDef> surface;
    bool surface_of_b = false;
    if (is_fitted(ca.get())) surface.reset(spline_curve_support_surface(static_cast<const SplineCurveDef *>(ca.get())));
    if (is_fitted(cb.get())) {
      std::unique_ptr<SurfaceDef> of_b(spline_curve_support_surface(static_cast<const SplineCurveDef *>(cb.get())));
      if (of_b != nullptr && (surface == nullptr || better_support(surface.get(), of_b.get()))) {
        surface = std::move(of_b);
        surface_of_b = true;
      }
    }
    bool one_ellipse = false;
    CurvePairPoint *arcs = same_ellipse(ca.get(), ra, cb.get(), rb, tol_d, tol_p, &one_ellipse);
    bool one_closed_curve = false;
    if (!one_ellipse) arcs = same_closed_curve(a, ca.get(), ra, b, cb.get(), rb, tol_d, tol_p, &one_closed_curve);
    if (one_ellipse || one_closed_curve) {
      route = one_ellipse ? "one ellipse" : "one closed curve";
      result.head = arcs;
    } else if (surface != nullptr) {
      route = "support surface";
      const CurveDef *w = surface_of_b ? ca.get() : cb.get();
      result.head = through_support_surface(surface.get(), w, surface_of_b ? ra : rb, a, ca.get(), b, cb.get(),
                                            tol_d, tol_p);
    } else {
      result.head = through_spline_copies(ca.get(), ra, cb.get(), rb, tol_d);
    }
  }
  if (result.head != nullptr && result.head->next != nullptr) intersection_list_sort(&result.head, 0, 0);
  if (tracing(TRACE_RESULTS)) {
    std::fprintf(g_debug_file, "edge intersection by %s\n", route);
    intersection_list_print(result.head, g_debug_file, "edge intersection results");
  }
  return result.release();
}

int edge_intersect_edge(Edge *a, Edge *b, CurvePairPoint **out, double tol_d, double tol_p) {
  if (a == nullptr || b == nullptr || a->curve == nullptr || b->curve == nullptr) return 1;
  if (tracing(TRACE_ENTRY)) {
    std::fputs("edge_intersect_edge\n", g_debug_file);
    a->debug_print(g_debug_file);
    b->debug_print(g_debug_file);
  }
  CurvePairPoint *list = curve_pair_intersect(a, b, tol_d, tol_p);
  // Each periodic curve's parameters into its edge's range, the first edge's then the second's.
  for (int which = 0; which < 2 && list != nullptr; ++which) {
    Edge *edge = which == 0 ? a : b;
    const CurveDef *curve = edge_curve(edge);
    if (curve->is_periodic() != 0) curve_pair_list_align_periodic(list, curve_range(edge), curve->period(), which);
  }
  *out = list;
  return 0;
}

void curve_pair_list_align_periodic(CurvePairPoint *list, const Interval &range, double period, int which) {
  const auto parameter = [which](CurvePairPoint *r) -> double & { return which == 0 ? r->param_a : r->param_b; };
  for (CurvePairPoint *r = list; r != nullptr; r = r->next) {
    double &start = parameter(r);
    if (r->relation_after == PAIR_COINCIDENT && r->next != nullptr) {
      edge_align_to_period(&start, &parameter(r->next), range, period, g_direction_tolerance);
      r = r->next;
    } else {
      double unused = start;
      edge_align_to_period(&start, &unused, range, period, g_direction_tolerance);
    }
  }
}

void intersection_list_delete(CurvePairPoint *head) { intersection_list_free(&head); }
