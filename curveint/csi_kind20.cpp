// Curves against normal-ruled surfaces. Such a surface is known about its defining curve D only,
// so a curve C meets it where it meets D. A line or an ellipse is written as the meeting of two
// simple surfaces through it, D is cut with the first (and with the second where the first is not
// decisive: where D runs in it or touches it), and the points that lie on C are kept, with the
// surface's parameter and its sides either side. A spline curve is intersected with D directly.

#include <algorithm>
#include <cmath>

#include "curveint/csi_constants.h"
#include "curveint/csi_hit_lists.h"
#include "curveint/csi_intersect.h"
#include "curveint/csi_pair_routines.h"
#include "curveint/csi_refine_hits.h"
#include "curveint/csi_spline_routines.h"
#include "curveint/curve_pair_dispatch.h"
#include "curveint/curve_pair_lists.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/normal_ruled_surface_def.h"
#include "geometry/surfaces/plane_def.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"

namespace {

// A point on D, in the two roles the routines need: the second coordinate of its surface parameter
// (the surface's v is 0 along D), and the gap the curve-pair search of a spline curve against D
// allows beyond the two curves' fit tolerances (none: on D means within those).
constexpr double ON_DEFINING_CURVE = 0.0;
// Below this length D x n gives no plane across the surface and an axis is tried instead.
constexpr double CROSS_MINIMUM = 1.0e-6;

bool on_state(int s) { return s == CS_ON || s == CS_ON_BEYOND_BOX; }
bool touch_state(int s) { return s == CS_TOUCH_INSIDE || s == CS_TOUCH_OUTSIDE; }

// The records of D against s over D's parameters [a, b], both ends given and off s. A touch's
// range may reach past the ends of a D that is not periodic: the piece stops at them.
IntersectionPoint *defining_piece_hits(const CurveDef *d, const SurfaceDef *s, double a, double b, const Box3 *box) {
  if (d->period() == 0.0) {
    Interval range;
    d->param_range(&range, nullptr);
    if (!range.is_empty()) {
      a = std::clamp(a, range.low, range.high);
      b = std::clamp(b, range.low, range.high);
    }
  }
  Point3 pa, pb;
  d->point_at(&pa, a, 0, 0);
  d->point_at(&pb, b, 0, 0);
  CurveBounds piece(0, &pa, a, 0, &pb, b);
  return csi_intersect(d, s, &piece, box);
}

IntersectionPoint *last_of(IntersectionPoint *list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

// The points of D on both surfaces: D's records on s1, where D runs in s1 or touches it replaced
// by its records on s2 over that stretch.
IntersectionPoint *candidates_on_both(const CurveDef *d, const SurfaceDef *s1, const SurfaceDef *s2,
                                      const Box3 *box) {
  CurveBounds whole(d, nullptr, nullptr);
  HitList on_first(csi_intersect(d, s1, &whole, box));
  if (on_first.head == nullptr) return nullptr;
  if (on_first.head->next == nullptr && on_first.head->relation_before == CS_ON_BEYOND_BOX &&
      on_first.head->relation_after == CS_ON_BEYOND_BOX) {
    // D lies in s1 altogether: s2 alone decides.
    CurveBounds again(d, nullptr, nullptr);
    return csi_intersect(d, s2, &again, box);
  }
  HitList kept;
  IntersectionPoint **tail = &kept.head;
  const auto keep = [&](IntersectionPoint *records) {
    *tail = records;
    if (records != nullptr) tail = &last_of(records)->next;
  };
  while (on_first.head != nullptr) {
    HitList r(on_first.head);
    on_first.head = r.head->next;
    r.head->next = nullptr;
    if (on_state(r.head->relation_after)) {
      IntersectionPoint *end = on_first.head;
      if (end == nullptr) break;  // a piece in s1 without an end: nothing after it is known
      HitList found(defining_piece_hits(d, s2, r.head->parameter, end->parameter, box));
      if (!on_state(end->relation_after)) csi_remove_after(&on_first.head, nullptr);
      keep(found.release());
    } else if (r.head->range_flag == 0) {
      keep(r.release());
    } else {
      HitList found(defining_piece_hits(d, s2, r.head->range_low, r.head->range_high, box));
      if (found.head == nullptr) continue;
      if (on_state(found.head->relation_after) ||
          (found.head->range_flag != 0 &&
           found.head->range_high - found.head->range_low >= r.head->range_high - r.head->range_low)) {
        keep(r.release());  // s2 holds the whole touch: the touch itself is the meeting
      } else {
        keep(found.release());
      }
    }
  }
  return kept.release();
}

// The reference normal of the surface near the curve: at the nearest of three samples of its
// parameter curve, or where the curve's middle point projects onto the base surface.
template <typename Distance>
UnitVector3 reference_normal(const NormalRuledSurfaceDef *k, Distance distance, const Point3 &middle) {
  const SurfaceDef *base = k->base_surface();
  UnitVector3 n;
  const ParamCurveDef *pc = k->param_curve();
  if (pc != nullptr) {
    Interval range;
    pc->param_range(&range);
    const double samples[3] = {range.low, (range.low + range.high) * CSI_HALF, range.high};
    double nearest = INFINITY;
    Param2 best;
    for (double s : samples) {
      Param2 uv;
      pc->uv_at(&uv, s);
      Point3 x;
      base->point_at_param(&x, &uv);
      const double away = distance(x);
      if (away < nearest) {
        nearest = away;
        best = uv;
      }
    }
    base->normal_at_param(&n, &best);
  } else {
    Point3 foot;
    base->project_point(&middle, &foot, &n, nullptr, nullptr, nullptr);
  }
  return n;
}

Point3 middle_point(const CurveDef *c, const CurveBounds *bounds) {
  const Interval piece = csi_bounded_params(c, bounds);
  Point3 p;
  c->point_at(&p, (piece.low + piece.high) * CSI_HALF, 0, 0);
  return p;
}

// Owns the curve-pair records while they are turned into hits.
struct PairRecords {
  CurvePairPoint *head = nullptr;
  ~PairRecords() { intersection_list_free(&head); }
};

// The sides of the surface of normal n either side of a meeting of the spline curve (at t) with D
// (at t_d) that the curve-pair search classified by the relations given.
void spline_meeting_states(const SplineCurveDef *c, double t, const CurveDef *d, double t_d, const UnitVector3 &n,
                           int relation_before, int relation_after, int *before, int *after) {
  *before = *after = CS_UNDECIDED;
  if (relation_before == PAIR_TOUCHING || relation_after == PAIR_TOUCHING) {
    // Tangent to D: the curve leaves the surface to the side its bend differs from D's towards.
    Vector3 bend_c, bend_d, apart;
    c->curvature_at(&bend_c, t, 0, 0);
    d->curvature_at(&bend_d, t_d, 0, 0);
    const double f = vec3_dot(vec3_sub(apart, bend_c, bend_d), n);
    if (f < -g_direction_tolerance) *before = *after = CS_TOUCH_INSIDE;
    if (f > g_direction_tolerance) *before = *after = CS_TOUCH_OUTSIDE;
  } else if (relation_before == PAIR_CROSSING || relation_after == PAIR_CROSSING) {
    UnitVector3 tangent;
    c->unit_tangent_at(&tangent, t);
    const double f = vec3_dot(tangent, n);
    if (f < -g_direction_tolerance) *before = CS_OUTSIDE, *after = CS_INSIDE;
    if (f > g_direction_tolerance) *before = CS_INSIDE, *after = CS_OUTSIDE;
  }
  if (relation_before == PAIR_COINCIDENT) *before = CS_ON;
  if (relation_after == PAIR_COINCIDENT) *after = CS_ON;
  if (relation_before == PAIR_UNCLASSIFIED) *before = CS_UNDECIDED;
  if (relation_after == PAIR_UNCLASSIFIED) *after = CS_UNDECIDED;
}

}  // namespace

IntersectionPoint *csi_kind20_general(const CurveDef *c, const SurfaceDef *s1, const SurfaceDef *s2,
                                      const NormalRuledSurfaceDef *k, CurveBounds *bounds, const Box3 *box) {
  csi_classify_bound_ends(bounds, box, k);
  const CurveDef *d = k->curve();
  if (d == nullptr) return nullptr;
  HitList candidates(candidates_on_both(d, s1, s2, box));
  HitList result;
  while (candidates.head != nullptr) {
    HitList held(candidates.head);
    IntersectionPoint *r = held.head;
    candidates.head = r->next;
    r->next = nullptr;
    double t = 0.0;
    if (c->contains_point(&r->position, CSI_ON_TOLERANCE, nullptr, &t) == 0) continue;
    const double on_d = r->parameter;
    const Param2 hint(on_d, ON_DEFINING_CURVE);
    k->param_of_point(&r->surface_param, &r->position, &hint);
    Vector3 d1;
    c->derivative_at(&d1, t, 0, 0);
    const double speed = vec3_length(d1);
    const UnitVector3 tangent(d1);
    UnitVector3 n;
    k->normal_at_point(&n, &r->position, &r->surface_param);
    r->parameter = r->range_low = r->range_high = t;
    r->range_flag = 0;
    const bool on_before = on_state(r->relation_before), on_after = on_state(r->relation_after);
    if (on_before || on_after || touch_state(r->relation_before) || touch_state(r->relation_after)) {
      const int coincident = on_before || on_after ? (Box3::contains_point(box, r->position) ? CS_ON : CS_ON_BEYOND_BOX)
                                                   : CS_UNDECIDED;
      int contact = CS_UNDECIDED;
      if (!(on_before && on_after)) {
        Vector3 across;
        const UnitVector3 section(vec3_cross(across, n, tangent));
        Vector3 bend;
        c->curvature_at(&bend, t, 0, 0);
        const double h = k->curvature_across_at_point(&r->position, &section, &r->surface_param) + vec3_dot(bend, n);
        if (std::fabs(h) >= g_direction_tolerance) {
          const double half_width = std::sqrt(g_resolution / std::fabs(h) * CSI_CHORD_FACTOR) / speed;
          r->range_flag = 1;
          r->range_low = t - half_width;
          r->range_high = t + half_width;
          contact = h <= 0.0 ? CS_TOUCH_INSIDE : CS_TOUCH_OUTSIDE;
        }
      }
      if (on_before && on_after) {
        r->relation_before = r->relation_after = coincident;
      } else if (!on_before && !on_after) {
        r->relation_before = r->relation_after = contact;
      } else {
        // The side D runs in s1 on, seen along C: the other side when C runs against D.
        UnitVector3 along_d;
        d->unit_tangent_at(&along_d, on_d);
        const bool against = vec3_dot(tangent, along_d) < 0.0;
        const bool before_on = on_before != against;
        r->relation_before = before_on ? coincident : contact;
        r->relation_after = before_on ? contact : coincident;
      }
    } else {
      const double f = vec3_dot(tangent, n);
      r->relation_before = f <= -g_direction_tolerance ? CS_OUTSIDE : (f >= g_direction_tolerance ? CS_INSIDE : CS_UNDECIDED);
      r->relation_after = f <= -g_direction_tolerance ? CS_INSIDE : (f >= g_direction_tolerance ? CS_OUTSIDE : CS_UNDECIDED);
    }
    result.head = csi_insert_sorted(result.release(), held.release());
  }
  return csi_clip_to_box(csi_clip_to_bounds(result.release(), bounds, c->period()), box);
}

IntersectionPoint *csi_line_kind20(const LineDef *line, const NormalRuledSurfaceDef *surface, CurveBounds *bounds,
                                   const Box3 *box) {
  if (bounds == nullptr) csi_classify_bound_ends(bounds, box, surface);  // raises 19001
  const Point3 &root = line->root;
  const UnitVector3 &dir = line->direction;
  const UnitVector3 n = reference_normal(
      surface,
      [&](const Point3 &x) {
        Vector3 off, across;
        return vec3_length(vec3_cross(across, point3_diff(off, x, root), dir));
      },
      middle_point(line, bounds));
  Vector3 across;
  vec3_cross(across, dir, n);
  if (vec3_length(across) < CROSS_MINIMUM) {
    vec3_cross(across, dir, g_x_axis);
    if (vec3_length(across) < CROSS_MINIMUM) vec3_cross(across, dir, g_y_axis);
  }
  Vector3 along_surface;
  vec3_cross(along_surface, across, dir);
  const PlaneDef first(&root, &across), second(&root, &along_surface);
  return csi_kind20_general(line, &first, &second, surface, bounds, box);
}

IntersectionPoint *csi_ellipse_kind20(const EllipseDef *ellipse, const NormalRuledSurfaceDef *surface,
                                      CurveBounds *bounds, const Box3 *box) {
  if (bounds == nullptr) csi_classify_bound_ends(bounds, box, surface);  // raises 19001
  const Vector3 normal(ellipse->normal);
  const PlaneDef plane(&ellipse->centre, &normal);
  // Any cone through the ellipse that is not tangent to its plane will do: the cylinder on it.
  const ConeDef cylinder(ellipse, 0.0, 1.0);
  const UnitVector3 n = reference_normal(
      surface,
      [&](const Point3 &x) {
        Point3 foot;
        ellipse->project_point(&x, &foot, nullptr, nullptr, nullptr, nullptr);
        Vector3 off;
        return vec3_length(point3_diff(off, x, foot));
      },
      middle_point(ellipse, bounds));
  const bool along_plane = std::fabs(vec3_dot(n, ellipse->normal)) >= CSI_HALF;
  return csi_kind20_general(ellipse, along_plane ? static_cast<const SurfaceDef *>(&cylinder) : &plane,
                            along_plane ? static_cast<const SurfaceDef *>(&plane) : &cylinder, surface, bounds, box);
}

IntersectionPoint *csi_spline_kind20(const SplineCurveDef *curve, const NormalRuledSurfaceDef *surface,
                                     CurveBounds *bounds, const Box3 *box) {
  csi_classify_bound_ends(bounds, box, surface);
  const CurveDef *d = surface->curve();
  if (d == nullptr) return nullptr;
  PairRecords meetings{curve_pair_dispatch(curve, d, box, ON_DEFINING_CURVE)};
  HitList result;
  for (const CurvePairPoint *m = meetings.head; m != nullptr; m = m->next) {
    const Param2 uv(m->param_b, ON_DEFINING_CURVE);
    UnitVector3 n;
    surface->normal_at_point(&n, &m->position, &uv);
    int before, after;
    spline_meeting_states(curve, m->param_a, d, m->param_b, n, m->relation_before, m->relation_after, &before,
                          &after);
    IntersectionPoint *r = new IntersectionPoint(nullptr, m->position, m->param_a, before, after);
    r->relation_after = after;  // an undecided side stays undecided
    r->surface_param = uv;
    result.head = csi_insert_sorted(result.release(), r);
  }
  const double tol = d->fit_tolerance() + curve->fit_tolerance();
  result.head = csi_spline_curve_core(result.release(), curve, surface, tol);
  return csi_clip_to_box(csi_clip_to_bounds(result.release(), bounds, curve->period()), box);
}
