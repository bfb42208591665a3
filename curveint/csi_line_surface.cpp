// Lines against planes, cones, spheres and tori, in closed form where the line's position allows
// and through the torus's quartic otherwise.

#include <algorithm>
#include <cmath>
#include <limits>

#include "curveint/csi_constants.h"
#include "curveint/csi_hit_lists.h"
#include "curveint/csi_pair_routines.h"
#include "curveint/csi_point_helpers.h"
#include "curveint/csi_tangent_ranges.h"
#include "curveint/csi_trace.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/polynomials/rational_poly_curve.h"
#include "runtime/settings/tolerance.h"
#include "surfint/pair_curve_hits/csi_algebraic.h"

namespace {

bool box_is_empty(const Box3 &b) { return b.x.is_empty() || b.y.is_empty() || b.z.is_empty(); }

double box_diagonal(const Box3 &b) {
  return std::sqrt(b.x.length() * b.x.length() + b.y.length() * b.y.length() + b.z.length() * b.z.length());
}

Point3 box_centre(const Box3 &b) {
  return Point3((b.x.low + b.x.high) * CSI_HALF, (b.y.low + b.y.high) * CSI_HALF, (b.z.low + b.z.high) * CSI_HALF);
}

// The least and greatest of p . d over the box.
void box_extent_along(const Box3 &b, const UnitVector3 &d, double *low, double *high) {
  const Interval *axes[3] = {&b.x, &b.y, &b.z};
  const double components[3] = {d.x, d.y, d.z};
  *low = *high = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double a = components[i] * axes[i]->low, c = components[i] * axes[i]->high;
    *low += std::min(a, c);
    *high += std::max(a, c);
  }
}

// The line's parameter of a point on it, as its param_of_point gives it, without the virtual call.
double param_on_line(const LineDef *line, const Point3 &at) {
  Vector3 offset;
  const double length = vec3_dot(point3_diff(offset, at, line->root), line->direction);
  // Most lines run at unit speed, and a division costs more than the rest of a plane's answer.
  if (line->scale == 1.0) return length;
  return line->scale != 0.0 ? length / line->scale : 0.0;
}

IntersectionPoint *hit(IntersectionPoint *next, const LineDef *line, const Point3 &at, int before, int after) {
  return new IntersectionPoint(next, at, param_on_line(line, at), before, after);
}

// A touching record spread over the distance half_width either side along the line.
void spread(IntersectionPoint *r, const LineDef *line, double half_width) {
  const double dt = half_width / line->scale;
  r->range_flag = 1;
  r->range_low = r->parameter - dt;
  r->range_high = r->parameter + dt;
}

// The pair of crossings at f -+ w d, into and then out of the solid: {outside, inside} at the
// first, {inside, outside} at the second.
IntersectionPoint *crossing_pair(IntersectionPoint *next, const LineDef *line, const Point3 &f, double w, int outside,
                                 int inside) {
  IntersectionPoint *second = hit(next, line, csi_offset_point(f, w, line->direction), inside, outside);
  return hit(second, line, csi_offset_point(f, -w, line->direction), outside, inside);
}

IntersectionPoint *clip(IntersectionPoint *list, CurveBounds *bounds, const Box3 *box) {
  // The whole line without a box, the common question, keeps every record.
  if (box == nullptr && !bounds->start.bounded() && !bounds->end.bounded()) return list;
  return csi_clip_to_box(csi_clip_to_bounds(list, bounds, 0.0), box);
}

// The crossing state pair of a line meeting a surface transversally at x, from the surface's
// (sense-aware) normal there.
void crossing_states(const SurfaceDef *surface, const Point3 &x, const UnitVector3 &d, int *before, int *after) {
  UnitVector3 n;
  surface->normal_at_point(&n, &x, nullptr);
  const bool leaving = vec3_dot(d, n) > 0.0;
  *before = leaving ? CS_INSIDE : CS_OUTSIDE;
  *after = leaving ? CS_OUTSIDE : CS_INSIDE;
}

// The point where the line meets the generator through base point b, or false when it runs
// parallel to it or meets it beyond the apex.
bool generator_meeting(const LineDef *line, const ConeDef *cone, const UnitVector3 &m, const Point3 &b, Point3 *x) {
  const double s1 = cone->sin_half_angle, s2 = cone->cos_half_angle;
  const double big = vec3_length(cone->base.major_axis);
  Vector3 radial, axial, g, to_root;
  vec3_add(g, vec3_scale(radial, s1, point3_diff(radial, b, cone->base.centre)),
           vec3_scale(axial, s2 * big, cone->base.normal));
  const UnitVector3 gu(g);
  if (std::fabs(vec3_dot(gu, m)) < g_direction_tolerance) return false;
  const double lambda = vec3_dot(point3_diff(to_root, line->root, b), m) / vec3_dot(g, m);
  if (lambda * s1 < CSI_APEX_LIMIT) return false;
  *x = csi_offset_point(b, lambda, g);
  return true;
}

IntersectionPoint *line_cone_off_apex(const LineDef *line, const ConeDef *cone, const Vector3 &n) {
  const UnitVector3 normal(n);
  // Where the plane of the line and the apex cuts the base circle: only the points matter, so no
  // records are made unless the base lies in that plane's direction and the full routine decides.
  const EllipsePlaneMeeting meeting = csi_ellipse_plane_meeting(&cone->base, line->root, normal);
  Point3 bases[2];
  int count = 0;
  const bool touching = meeting.kind == ELLIPSE_PLANE_TOUCH;
  if (meeting.kind == ELLIPSE_PLANE_PARALLEL) {
    CurveBounds whole(nullptr, 0.0, nullptr, 0.0);  // the whole base: both ends open
    const Vector3 cut_normal = normal;
    PlaneDef cut(&line->root, &cut_normal);
    HitList meetings(csi_ellipse_plane(&cone->base, &cut, &whole, nullptr));
    for (const IntersectionPoint *e = meetings.head; e != nullptr && count < 2; e = e->next)
      bases[count++] = e->position;  // coincident records, never touching
  } else {
    count = meeting.kind == ELLIPSE_PLANE_CROSS ? 2 : touching ? 1 : 0;
    for (int i = 0; i < count; ++i) bases[i] = meeting.points[i];
  }
  Vector3 m_vector;
  const UnitVector3 m(vec3_cross(m_vector, normal, line->direction));
  HitList list;
  for (int i = 0; i < count; ++i) {
    Point3 x;
    if (!generator_meeting(line, cone, m, bases[i], &x)) continue;
    int before, after;
    if (touching) {
      before = after = cone->cos_half_angle >= 0.0 ? CS_TOUCH_OUTSIDE : CS_TOUCH_INSIDE;
    } else {
      crossing_states(cone, x, line->direction, &before, &after);
    }
    list.head = hit(list.head, line, x, before, after);
    // The contact's range from the line's own bending against the cone's: the base contact's
    // range mapped along the generators is wider than that where the line touches farther from
    // the apex than the base.
    if (touching) csi_tangent_range(list.head, line, cone);
  }
  return list.release();
}

// A right circular cylinder (no apex, round base of the given radius) met by a line that is not
// parallel to its axis: the quadratic in the line's arc length of the distance from the axis,
// solved directly. The meetings are those of the cone's route, whose plane through the line and
// along the axis (normal n, of length n_length) lies at the distance e below from the axis; a
// line that touches the cylinder (e within the resolution of the radius) is left to that route
// and false is returned.
bool line_cylinder_crossings(const LineDef *line, const ConeDef *cylinder, double radius, const Vector3 &n,
                             double n_length, IntersectionPoint **list) {
  const UnitVector3 &d = line->direction, &axis = cylinder->base.normal;
  Vector3 rel;
  point3_diff(rel, line->root, cylinder->base.centre);
  const double inverse_across = 1.0 / n_length;
  const double e = std::fabs(vec3_dot(rel, n)) * inverse_across;
  if (e >= radius + g_resolution) {
    *list = nullptr;
    return true;
  }
  if (e > radius - g_resolution) return false;
  // |n| is |d x axis| = sin(beta) times radius |cos_half_angle|; the foot of the common
  // perpendicular lies at foot_length along the line, the crossings a half-chord over sin(beta)
  // either side.
  const double along = vec3_dot(d, axis);
  const double inverse_sine = radius * std::fabs(cylinder->cos_half_angle) * inverse_across;
  const double foot_length = (along * vec3_dot(rel, axis) - vec3_dot(rel, d)) * (inverse_sine * inverse_sine);
  const double half = std::sqrt(radius * radius - e * e) * inverse_sine;
  const Point3 foot = csi_offset_point(line->root, foot_length, d);
  // Into the solid first, out of it second; a reversed cylinder has the two exchanged.
  const bool reversed = cylinder->cos_half_angle < 0.0;
  *list = crossing_pair(nullptr, line, foot, half, csi_sense_state(CS_OUTSIDE, reversed),
                        csi_sense_state(CS_INSIDE, reversed));
  return true;
}

IntersectionPoint *line_cone_through_apex(const LineDef *line, const ConeDef *cone, CurveBounds *bounds,
                                          const Box3 *box) {
  const double s1 = cone->sin_half_angle, s2 = cone->cos_half_angle;
  const UnitVector3 &d = line->direction, &axis = cone->base.normal;
  if (std::fabs(s1) < g_direction_tolerance) {
    // A cylinder and a line along its axis direction: in it or apart.
    if (bounds->start.kind != BOUND_ON && bounds->end.kind != BOUND_ON &&
        cone->contains_point(&line->root, CSI_ON_TOLERANCE, nullptr, nullptr) == 0)
      return nullptr;
    return csi_coincident_piece(line, box, bounds);
  }
  Vector3 across;
  const double beta = std::atan2(vec3_length(vec3_cross(across, d, axis)), std::fabs(vec3_dot(d, axis)));
  const double alpha = std::atan2(std::fabs(s1), std::fabs(s2));
  Point3 apex;
  cone->apex(&apex);
  if (alpha - g_direction_tolerance > beta) {
    const bool in_out = (vec3_dot(d, axis) > 0.0) == (s1 < 0.0);
    return hit(nullptr, line, apex, in_out ? CS_INSIDE : CS_OUTSIDE, in_out ? CS_OUTSIDE : CS_INSIDE);
  }
  if (beta <= alpha + g_direction_tolerance) return csi_coincident_piece(line, box, bounds);  // a generator
  const int outside = s2 >= 0.0 ? CS_OUTSIDE : CS_INSIDE;
  return hit(nullptr, line, apex, outside, outside);
}

// The line perpendicular to the torus's axis: the plane of the line cuts the tube in circles.
IntersectionPoint *line_torus_across(const LineDef *line, const TorusDef *torus) {
  const UnitVector3 &d = line->direction, &axis = torus->axis;
  const double big = torus->major_radius, rho = std::fabs(torus->minor_radius), res = g_resolution;
  Vector3 rel, lift, q_vector, along_d;
  point3_diff(rel, line->root, torus->centre);
  const double level = vec3_dot(rel, axis);
  vec3_sub(q_vector, rel, vec3_scale(lift, level, axis));
  vec3_sub_in_place(q_vector, vec3_scale(along_d, vec3_dot(q_vector, d), d));
  const double m = vec3_length(q_vector), u = std::fabs(level);
  Point3 foot = csi_offset_point(torus->centre, level, axis);
  point3_add_vec_in_place(foot, q_vector);
  const int in = CS_INSIDE, out = CS_OUTSIDE;
  if (u >= rho + res) return nullptr;
  HitList list;
  if (u <= rho - res) {
    const double sigma = std::sqrt(rho * rho - u * u);
    const double outer = big + sigma, inner = big - sigma, o = rho * res / sigma;
    if (m >= outer + o) return nullptr;
    if (m <= outer - o) {
      const double w = std::sqrt(outer * outer - m * m);
      IntersectionPoint *second = hit(nullptr, line, csi_offset_point(foot, w, d), in, out);
      IntersectionPoint *middle = second;
      if (m <= inner - o) {
        const double wi = std::sqrt(inner * inner - m * m);
        middle = hit(second, line, csi_offset_point(foot, wi, d), out, in);
        middle = hit(middle, line, csi_offset_point(foot, -wi, d), in, out);
      } else if (m < inner + o) {
        // Touching the inner circle; one that shrinks to the axis leaves the line inside on both sides.
        const int state = inner > res ? CS_TOUCH_INSIDE : in;
        middle = hit(second, line, foot, state, state);
        if (inner > res) spread(middle, line, std::sqrt(inner * (inner + o - m) * CSI_CHORD_FACTOR));
      }
      list.head = hit(middle, line, csi_offset_point(foot, -w, d), out, in);
    } else {
      const int state = outer > res ? CS_TOUCH_OUTSIDE : out;
      list.head = hit(nullptr, line, foot, state, state);
      if (outer > res) spread(list.head, line, std::sqrt(outer * (outer + o - m) * CSI_CHORD_FACTOR));
    }
    return list.release();
  }
  // The plane touches the tube along the circle of radius R.
  const double tau = std::sqrt(rho * (rho + res - u) * CSI_CHORD_FACTOR);
  if (m >= big + tau) return nullptr;
  if (m <= big - tau) {
    const double w = std::sqrt(big * big - m * m);
    const double half = std::sqrt(rho * res * CSI_CHORD_FACTOR) * big / w;
    IntersectionPoint *second = hit(nullptr, line, csi_offset_point(foot, w, d), CS_TOUCH_OUTSIDE, CS_TOUCH_OUTSIDE);
    spread(second, line, half);
    list.head = hit(second, line, csi_offset_point(foot, -w, d), CS_TOUCH_OUTSIDE, CS_TOUCH_OUTSIDE);
    spread(list.head, line, half);
  } else {
    list.head = hit(nullptr, line, foot, CS_TOUCH_OUTSIDE, CS_TOUCH_OUTSIDE);
    spread(list.head, line, std::sqrt(big * (big - m + tau) * CSI_CHORD_FACTOR));
  }
  return list.release();
}

// The line parallel to the torus's axis: it runs through the tube's section.
IntersectionPoint *line_torus_along(const LineDef *line, const TorusDef *torus) {
  const UnitVector3 &axis = torus->axis;
  const double big = torus->major_radius, rho = std::fabs(torus->minor_radius), res = g_resolution;
  Vector3 rel, lift, q;
  point3_diff(rel, line->root, torus->centre);
  vec3_sub(q, rel, vec3_scale(lift, vec3_dot(rel, axis), axis));
  const double from_axis = vec3_length(q), l = std::fabs(from_axis - big);
  if (l >= rho + res) return nullptr;
  Point3 centre_level;
  point3_add_vec(centre_level, torus->centre, q);
  if (l <= rho - res) return crossing_pair(nullptr, line, centre_level, std::sqrt(rho * rho - l * l), CS_OUTSIDE, CS_INSIDE);
  if (from_axis < res) return crossing_pair(nullptr, line, torus->centre, torus->apex_height(), CS_OUTSIDE, CS_INSIDE);
  IntersectionPoint *r = hit(nullptr, line, centre_level, CS_TOUCH_OUTSIDE, CS_TOUCH_OUTSIDE);
  spread(r, line, std::sqrt(rho * res * CSI_CHORD_FACTOR));
  return r;
}

// The general position: the torus's quartic along the line, over the part of the line inside the
// torus's box and the bounds.
IntersectionPoint *line_torus_general(const LineDef *line, const TorusDef *torus, const CurveBounds *bounds,
                                      const Box3 *box) {
  const double rho = std::fabs(torus->minor_radius);
  const double e = torus->major_radius > 0.0 ? torus->major_radius + rho : rho;
  const Vector3 reach(e, e, e);
  Point3 low, high;
  Box3 limit(point3_sub_vec(low, torus->centre, reach), point3_add_vec(high, torus->centre, reach));
  limit.intersect_in_place(box);
  if (box_is_empty(limit)) return nullptr;
  const Point3 middle = box_centre(limit);
  const UnitVector3 &d = line->direction;
  Vector3 to_middle;
  const Point3 h = csi_offset_point(line->root, vec3_dot(point3_diff(to_middle, middle, line->root), d), d);
  // The box's extent along d, measured from h.
  double a = 0.0, b = 0.0;
  box_extent_along(limit, d, &a, &b);
  const double at_h = point3_dot_unit(h, d);
  a -= at_h, b -= at_h;
  Vector3 offset;
  double lo = bounds->start.bounded() ? std::max(a, vec3_dot(point3_diff(offset, bounds->start.point, h), d)) : a;
  double hi = bounds->end.bounded() ? std::min(b, vec3_dot(point3_diff(offset, bounds->end.point, h), d)) : b;
  lo -= g_resolution * CSI_ALGEBRAIC_WIDENING;
  hi += g_resolution * CSI_ALGEBRAIC_WIDENING;
  if (lo > hi) return nullptr;
  // On a torus smaller than the unit length the quartic's parameter runs in units of its size (a
  // power of two, so that the steps along d stay exact): its values and their derivatives are then
  // of order one, which the root search's fixed thresholds can tell from zero also on a torus 1e-4
  // across. Larger tori keep the length parameter, for which the search is tuned.
  const double unit =
      e < 1.0 ? std::exp2(std::round(std::log2(std::max(e, std::numeric_limits<double>::min())))) : 1.0;
  const RationalPolyCurve curve(PolyVector3(Polynomial(h.x, unit * d.x, 0.0), Polynomial(h.y, unit * d.y, 0.0),
                                            Polynomial(h.z, unit * d.z, 0.0)),
                                Polynomial(1.0));
  HitList list(csi_algebraic_torus(curve, lo / unit, hi / unit, torus, g_resolution));
  csi_trace_list(CSI_TRACE_STAGES, "line-torus algebraic hits", list.head);
  const double t_h = param_on_line(line, h);
  for (IntersectionPoint *r = list.head; r != nullptr; r = r->next) {
    r->parameter = param_on_line(line, r->position);
    r->range_low = t_h + unit * r->range_low / line->scale;
    r->range_high = t_h + unit * r->range_high / line->scale;
  }
  return list.release();
}

}  // namespace

IntersectionPoint *csi_line_plane(const LineDef *line, const PlaneDef *plane, CurveBounds *bounds, const Box3 *box) {
  csi_classify_bound_ends(bounds, box, plane);
  const CurveBoundEnd &start = bounds->start, &end = bounds->end;
  if (start.kind == BOUND_ON && end.kind == BOUND_ON) return csi_coincident_piece(line, box, bounds);
  const UnitVector3 &d = line->direction, &n = plane->normal;
  const double c = vec3_dot(d, n);
  double extent = CSI_LINE_PLANE_DEFAULT_EXTENT;
  Vector3 span;
  if (start.bounded() && end.bounded()) extent = vec3_length(point3_diff(span, end.point, start.point));
  if (box != nullptr && !box_is_empty(*box)) extent = std::max(extent, box_diagonal(*box));
  const double parallel = extent > 1.0 ? g_resolution / extent : g_direction_tolerance;
  Vector3 to_plane;
  if (std::fabs(c) < parallel) {
    if (start.kind == BOUND_ON || end.kind == BOUND_ON ||
        std::fabs(vec3_dot(point3_diff(to_plane, line->root, plane->root), n)) < g_resolution)
      return csi_coincident_piece(line, box, bounds);
    return nullptr;
  }
  Point3 x;
  double t;
  if (start.kind == BOUND_ON) {
    x = start.point, t = start.parameter;
  } else if (end.kind == BOUND_ON) {
    x = end.point, t = end.parameter;
  } else {
    x = csi_offset_point(line->root, vec3_dot(point3_diff(to_plane, plane->root, line->root), n) / c, d);
    t = param_on_line(line, x);
  }
  if (!Box3::contains_point(box, x)) return nullptr;
  const double dt = g_resolution / line->scale;
  if ((start.bounded() && t <= start.parameter - dt) || (end.bounded() && t >= end.parameter + dt)) return nullptr;
  return c > 0.0 ? new IntersectionPoint(nullptr, x, t, CS_INSIDE, CS_OUTSIDE)
                 : new IntersectionPoint(nullptr, x, t, CS_OUTSIDE, CS_INSIDE);
}

IntersectionPoint *csi_line_sphere(const LineDef *line, const SphereDef *sphere, CurveBounds *bounds,
                                   const Box3 *box) {
  csi_classify_bound_ends(bounds, box, sphere);
  const UnitVector3 &d = line->direction;
  const double rho = std::fabs(sphere->radius);
  const bool reversed = sphere->radius < 0.0;
  Vector3 rel, along_d, w;
  point3_diff(rel, line->root, sphere->centre);
  vec3_sub(w, rel, vec3_scale(along_d, vec3_dot(rel, d), d));
  const double distance = vec3_length(w);
  if (rho + g_resolution < distance) return nullptr;
  Point3 foot;
  point3_add_vec(foot, sphere->centre, w);
  HitList list;
  if (rho - g_resolution > distance) {
    list.head = crossing_pair(nullptr, line, foot, std::sqrt(rho * rho - distance * distance),
                              csi_sense_state(CS_OUTSIDE, reversed), csi_sense_state(CS_INSIDE, reversed));
  } else {
    const int touch = csi_sense_state(CS_TOUCH_OUTSIDE, reversed);
    list.head = hit(nullptr, line, foot, touch, touch);
    spread(list.head, line, std::sqrt(rho * (rho - distance + g_resolution) * CSI_CHORD_FACTOR));
  }
  return clip(list.release(), bounds, box);
}

IntersectionPoint *csi_line_cone(const LineDef *line, const ConeDef *cone, CurveBounds *bounds, const Box3 *box) {
  csi_classify_bound_ends(bounds, box, cone);
  const double s1 = cone->sin_half_angle, s2 = cone->cos_half_angle;
  const double big = vec3_length(cone->base.major_axis);
  Vector3 v, radial, axial, n;
  vec3_sub(v, vec3_scale(radial, s1, point3_diff(radial, cone->base.centre, line->root)),
           vec3_scale(axial, s2 * big, cone->base.normal));
  vec3_cross(n, line->direction, v);
  HitList list;
  const double across = vec3_length(n);
  if (across >= g_direction_tolerance) {
    const bool cylinder = s1 == 0.0 && cone->base.ratio == 1.0;
    if (!cylinder || !line_cylinder_crossings(line, cone, big, n, across, &list.head))
      list.head = line_cone_off_apex(line, cone, n);
  } else {
    list.head = line_cone_through_apex(line, cone, bounds, box);
  }
  IntersectionPoint *first = list.head;
  if (first != nullptr && first->next != nullptr && first->next->next == nullptr &&
      first->parameter > first->next->parameter) {
    list.head = first->next;
    list.head->next = first;
    first->next = nullptr;
  }
  return clip(list.release(), bounds, box);
}

IntersectionPoint *csi_line_torus(const LineDef *line, const TorusDef *torus, CurveBounds *bounds, const Box3 *box) {
  csi_classify_bound_ends(bounds, box, torus);
  const UnitVector3 &d = line->direction, &axis = torus->axis;
  Vector3 across;
  HitList list;
  if (std::fabs(vec3_dot(d, axis)) < g_direction_tolerance) {
    list.head = line_torus_across(line, torus);
    if (torus->minor_radius < 0.0) csi_swap_sides(list.head);
  } else if (vec3_length(vec3_cross(across, d, axis)) < g_direction_tolerance) {
    list.head = line_torus_along(line, torus);
    if (torus->minor_radius < 0.0) csi_swap_sides(list.head);
  } else {
    list.head = line_torus_general(line, torus, bounds, box);
    list.head = csi_refine_tangent_hits(list.release(), line, torus);
    list.head = csi_torus_apex_hits(list.release(), line, torus, box);
  }
  return clip(list.release(), bounds, box);
}
