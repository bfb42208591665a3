// Ellipses against planes, cones, spheres and tori: circles in planes across an axis meet the
// surface's section circles in closed form; every other case solves the surface's implicit
// equation along the two rational halves of the ellipse.

#include <algorithm>
#include <cmath>

#include "curveint/csi_constants.h"
#include "curveint/csi_hit_lists.h"
#include "curveint/csi_pair_routines.h"
#include "curveint/csi_point_helpers.h"
#include "curveint/csi_tangent_ranges.h"
#include "curveint/csi_trace.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/polynomials/rational_poly_curve.h"
#include "runtime/settings/tolerance.h"
#include "surfint/pair_curve_hits/csi_algebraic.h"
#include "surfint/pair_curve_hits/csi_hits.h"

namespace {

constexpr double TAN_EIGHTH = 0.41421356237309504880;  // tan(pi / 8): the tau of an eighth's end


IntersectionPoint *hit(IntersectionPoint *next, const EllipseDef *ellipse, const Point3 &at, int before, int after) {
  return new IntersectionPoint(next, at, ellipse->param_of_point(&at, nullptr), before, after);
}

// A contact record spread over the distance half_width either side along the ellipse.
void spread(IntersectionPoint *r, const EllipseDef *ellipse, double half_width) {
  const double dt = half_width / ellipse->speed_at(r->parameter, 0, 0);
  r->range_flag = 1;
  r->range_low = r->parameter - dt;
  r->range_high = r->parameter + dt;
}

IntersectionPoint *clip(IntersectionPoint *list, const EllipseDef *ellipse, CurveBounds *bounds, const Box3 *box) {
  // The whole ellipse without a box, the common question, keeps every record.
  if (box == nullptr && !bounds->start.bounded() && !bounds->end.bounded()) return list;
  return csi_clip_to_box(csi_clip_to_bounds(list, bounds, ellipse->period()), box);
}

// --- two coplanar circles ---------------------------------------------------------------------

enum CircleMeeting { CIRCLES_APART, CIRCLES_OUTER_CONTACT, CIRCLES_INNER_CONTACT, CIRCLES_EQUAL, CIRCLES_CROSS };

struct CircleMeet {
  CircleMeeting kind = CIRCLES_APART;
  Point3 points[2];           // the contact in points[0]; crossings entering then leaving the other disc
  double half_width = 0.0;    // of a contact, as a distance
};

// The ellipse's circle (centre c, radius a, normal ne) against a circle of centre s and radius b
// in its plane, within the radial tolerance g.
CircleMeet meet_circles(const Point3 &c, double a, const UnitVector3 &ne, const Point3 &s, double b, double g) {
  CircleMeet out;
  Vector3 delta;
  point3_diff(delta, s, c);
  const double d = vec3_length(delta);
  if (d > a + b + g) return out;
  const auto contact_width = [&](double curvature_gap) {
    return b > g && curvature_gap > 0.0 ? std::sqrt(g * CSI_CHORD_FACTOR / curvature_gap) : 0.0;
  };
  // A contact point is taken on the ellipse's circle, towards or away from the other centre:
  // C + delta a / (a -+ b) lies off it by a e / |a -+ b| when the circles miss each other by e,
  // without bound as the radii of an inner contact approach each other.
  if (d > a + b - g) {
    out.kind = CIRCLES_OUTER_CONTACT;
    out.points[0] = csi_offset_point(c, a / d, delta);
    out.half_width = contact_width(std::fabs(1.0 / a + 1.0 / b));
    return out;
  }
  if (std::fabs(a - b) + g >= d) {
    if (d <= g && std::fabs(a - b) <= g) {
      out.kind = CIRCLES_EQUAL;
      return out;
    }
    if (std::fabs(a - b) - g >= d) return out;  // one strictly inside the other
    out.kind = CIRCLES_INNER_CONTACT;
    out.points[0] = csi_offset_point(c, a > b ? a / d : -a / d, delta);
    out.half_width = contact_width(std::fabs(1.0 / a - 1.0 / b));
    return out;
  }
  out.kind = CIRCLES_CROSS;
  const double x = (d * d + a * a - b * b) / (2.0 * d);
  const double y = std::sqrt(std::max(0.0, a * a - x * x));
  Vector3 across;
  const UnitVector3 j(vec3_cross(across, ne, delta));
  const Point3 foot = csi_offset_point(c, x / d, delta);
  out.points[0] = csi_offset_point(foot, -y, j);
  out.points[1] = csi_offset_point(foot, y, j);
  return out;
}

// The records of a crossing pair into list in parameter order: the point where the ellipse enters
// the other circle's disc with states {before, after}, the one where it leaves with them exchanged.
IntersectionPoint *crossing_records(const EllipseDef *ellipse, const CircleMeet &m, int before, int after,
                                    IntersectionPoint *list) {
  list = csi_insert_sorted(list, hit(nullptr, ellipse, m.points[0], before, after));
  return csi_insert_sorted(list, hit(nullptr, ellipse, m.points[1], after, before));
}

IntersectionPoint *contact_record(const EllipseDef *ellipse, const CircleMeet &m, int state, bool spread_it,
                                  IntersectionPoint *list) {
  IntersectionPoint *r = hit(nullptr, ellipse, m.points[0], state, state);
  if (spread_it && m.half_width > 0.0) spread(r, ellipse, m.half_width);
  return csi_insert_sorted(list, r);
}

// --- the two rational halves --------------------------------------------------------------------

// The half of the ellipse from C - M through C - W to C + M (first) or back through C + W, as a
// rational quadratic over tau in [-1, 1].
RationalPolyCurve half_ellipse(const EllipseDef *ellipse, bool first) {
  const Point3 &c = ellipse->centre;
  const Vector3 &m = ellipse->major_axis;
  const Vector3 w = ellipse->minor_axis();
  const double sign = first ? 1.0 : -1.0;
  // N(tau) = (C - s W) + 2 s M tau + (C + s W) tau^2 over 1 + tau^2.
  const Point3 low(c.x - sign * w.x, c.y - sign * w.y, c.z - sign * w.z);
  const Point3 high(c.x + sign * w.x, c.y + sign * w.y, c.z + sign * w.z);
  return RationalPolyCurve(PolyVector3(Polynomial(low.x, 2.0 * sign * m.x, high.x),
                                       Polynomial(low.y, 2.0 * sign * m.y, high.y),
                                       Polynomial(low.z, 2.0 * sign * m.z, high.z)),
                           Polynomial(1.0, 0.0, 1.0));
}

struct TauRange {
  double low = -1.0, high = 1.0;
  bool solved = true;
  bool whole() const { return solved && low == -1.0 && high == 1.0; }
};

// The hits of the solved halves as ellipse parameters, ascending from the first record; a null
// list with *whole_on set when the ellipse lies in the surface.
IntersectionPoint *half_ellipse_hits(const EllipseDef *ellipse, const SurfaceDef *surface, const TauRange &first,
                                     const TauRange &second, bool *whole_on) {
  *whole_on = false;
  HitList a, b;
  if (first.solved) a.head = csi_algebraic(half_ellipse(ellipse, true), first.low, first.high, surface, g_resolution);
  csi_trace_list(CSI_TRACE_STAGES, "first half", a.head);
  if (second.solved)
    b.head = csi_algebraic(half_ellipse(ellipse, false), second.low, second.high, surface, g_resolution);
  csi_trace_list(CSI_TRACE_STAGES, "second half", b.head);
  HitList list;
  if (first.whole() && second.whole()) {
    const bool found = a.head != nullptr || b.head != nullptr;
    list.head = csi_hits_close_seam(csi_hits_merge(a.release(), b.release()));
    *whole_on = found && list.head == nullptr;
  } else if (first.solved && second.solved && first.high == 1.0 && second.low == -1.0) {
    list.head = csi_hits_merge(a.release(), b.release());  // they meet at C + M
  } else if (first.solved && second.solved && second.high == 1.0 && first.low == -1.0) {
    list.head = csi_hits_merge(b.release(), a.release());  // they meet at C - M, over the seam
  } else {
    IntersectionPoint *tail = b.release();
    list.head = a.release();
    IntersectionPoint **end = &list.head;
    while (*end != nullptr) end = &(*end)->next;
    *end = tail;
  }
  // Ellipse parameters, kept ascending along the list by whole periods.
  const double period = ellipse->period();
  double previous = -INFINITY;
  for (IntersectionPoint *r = list.head; r != nullptr; r = r->next) {
    double t = ellipse->param_of_point(&r->position, nullptr);
    if (t < previous) t += std::ceil((previous - t) / period) * period;
    r->parameter = r->range_low = r->range_high = t;
    r->range_flag = 0;
    previous = t;
  }
  return list.release();
}

TauRange whole_half() { return TauRange{}; }

// The tau of the boundary that starts eighth e (0 to 3) of the first half, or of the second.
double eighth_start_tau(int e) {
  static const double starts[4] = {-1.0, -TAN_EIGHTH, 0.0, TAN_EIGHTH};
  return starts[e % 4];
}
double eighth_end_tau(int e) {
  static const double ends[4] = {-TAN_EIGHTH, 0.0, TAN_EIGHTH, 1.0};
  return ends[e % 4];
}

// The tau ranges a bounded piece of the ellipse needs, by the eighths it touches.
void torus_tau_ranges(const EllipseDef *ellipse, const CurveBounds *bounds, TauRange *first, TauRange *second) {
  *first = whole_half();
  *second = whole_half();
  if (!bounds->start.bounded() || !bounds->end.bounded()) return;
  const double period = ellipse->period();
  Interval range;
  ellipse->param_range(&range, nullptr);
  const double t0 = bounds->start.parameter, t1 = bounds->end.parameter;
  if (t1 - t0 > CSI_TORUS_PIECE_FRACTION * period) return;
  const auto into_range = [&](double t) { return t - std::floor((t - range.low) / period) * period; };
  const double u0 = into_range(t0), u1 = into_range(t1);
  int b = static_cast<int>(std::floor(8.0 * (u0 - range.low) / period));
  int e = static_cast<int>(std::ceil(8.0 * (u1 - range.low) / period)) - 1;
  if (b >= 8) b = 0;
  if (e < 0) e = 7;
  const bool b_first = b < 4, e_first = e < 4;
  if (u1 <= u0 && b_first == e_first) return;  // the piece wraps round within one half: all of it
  first->solved = b_first || e_first;
  first->low = b_first ? eighth_start_tau(b) : -1.0;
  first->high = e_first ? eighth_end_tau(e) : 1.0;
  second->solved = !b_first || !e_first;
  second->low = !b_first ? eighth_start_tau(b) : -1.0;
  second->high = !e_first ? eighth_end_tau(e) : 1.0;
}

}  // namespace

IntersectionPoint *csi_insert_sorted(IntersectionPoint *list, IntersectionPoint *record) {
  IntersectionPoint **link = &list;
  while (*link != nullptr && (*link)->parameter <= record->parameter) link = &(*link)->next;
  record->next = *link;
  *link = record;
  return list;
}

EllipsePlaneMeeting csi_ellipse_plane_meeting(const EllipseDef *ellipse, const Point3 &plane_root,
                                              const UnitVector3 &n) {
  EllipsePlaneMeeting out;
  const double a = vec3_length(ellipse->major_axis);
  const UnitVector3 &ne = ellipse->normal;
  Vector3 across;
  const double sine = vec3_length(vec3_cross(across, ne, n));
  if (a * sine < g_resolution) {
    out.kind = ELLIPSE_PLANE_PARALLEL;
    return out;
  }
  // The line where the ellipse's plane meets the plane, through the point of both nearest the
  // middle of the two roots. The first crossing along it goes into the plane's inside.
  if (sine < g_direction_tolerance) return out;  // parallel planes: no single line
  UnitVector3 direction;
  vec3_normalise(direction, across);
  Point3 near_both;
  Vector3 between, shift, to_plane, scaled_n, inner, to_line;
  point3_interpolate(near_both, CSI_HALF, ellipse->centre, plane_root);
  const double separation = vec3_dot(point3_diff(between, ellipse->centre, plane_root), ne);
  point3_add_vec_in_place(near_both, vec3_scale(shift, CSI_HALF * separation, ne));
  const double lift = vec3_dot(point3_diff(to_plane, plane_root, near_both), n);
  vec3_cross(inner, vec3_scale(scaled_n, lift, n), ne);
  vec3_div_in_place(vec3_cross(to_line, ne, inner), sine * sine);
  Point3 root;
  point3_add_vec(root, near_both, to_line);

  // An ellipse maps onto the circle of radius a by dividing its minor component by the ratio; a
  // circle is its own map, and skipping it changes no bit of the answer.
  const double k = ellipse->ratio;
  const bool circle = k == 1.0;
  UnitVector3 minor_dir;
  if (!circle) vec3_normalise(minor_dir, ellipse->minor_axis());
  const auto squeeze = [&](const Vector3 &v, double by) {
    if (circle) return v;
    Vector3 result, part;
    return vec3_add(result, v, vec3_scale(part, (by - 1.0) * vec3_dot(v, minor_dir), minor_dir));
  };
  Vector3 root_offset;
  point3_diff(root_offset, root, ellipse->centre);
  const Vector3 root_mapped = squeeze(root_offset, 1.0 / k);
  const UnitVector3 dir_mapped(squeeze(direction, 1.0 / k));
  Vector3 along_dir, foot_mapped;
  vec3_sub(foot_mapped, root_mapped, vec3_scale(along_dir, vec3_dot(root_mapped, dir_mapped), dir_mapped));
  const double e = vec3_length(foot_mapped);
  if (e >= a + g_resolution) return out;
  const auto unmap = [&](const Vector3 &mapped) {
    Point3 result;
    return point3_add_vec(result, ellipse->centre, squeeze(mapped, k));
  };
  if (e <= a - g_resolution) {
    const double h = std::sqrt(a * a - e * e);
    Vector3 step, p0, p1;
    vec3_scale(step, h, dir_mapped);
    out.kind = ELLIPSE_PLANE_CROSS;
    out.points[0] = unmap(vec3_sub(p0, foot_mapped, step));
    out.points[1] = unmap(vec3_add(p1, foot_mapped, step));
  } else {
    Vector3 centre_side;
    out.kind = ELLIPSE_PLANE_TOUCH;
    out.touch_state = vec3_dot(point3_diff(centre_side, ellipse->centre, plane_root), n) > 0.0 ? CS_TOUCH_OUTSIDE
                                                                                              : CS_TOUCH_INSIDE;
    out.points[0] = unmap(foot_mapped);
    const double reach = a + g_resolution;
    out.half_width = std::sqrt(reach * reach - e * e);
  }
  return out;
}

namespace {

// The records of the ellipse's meeting with a plane, its states those of the plane's sides.
IntersectionPoint *plane_meeting_records(const EllipseDef *ellipse, const EllipsePlaneMeeting &meeting,
                                         IntersectionPoint *list) {
  switch (meeting.kind) {
    case ELLIPSE_PLANE_CROSS:
      list = csi_insert_sorted(list, hit(nullptr, ellipse, meeting.points[0], CS_INSIDE, CS_OUTSIDE));
      return csi_insert_sorted(list, hit(nullptr, ellipse, meeting.points[1], CS_OUTSIDE, CS_INSIDE));
    case ELLIPSE_PLANE_TOUCH: {
      IntersectionPoint *r = hit(nullptr, ellipse, meeting.points[0], meeting.touch_state, meeting.touch_state);
      spread(r, ellipse, meeting.half_width);
      return csi_insert_sorted(list, r);
    }
    default: return list;
  }
}

// An ellipse in a plane along a circular cylinder's axis (a torus meridian against the cylinder of
// a parallel circle): the plane cuts the cylinder in two lines, and across each the ellipse passes
// between the cylinder's sides exactly as between those of the plane through the line square to
// the ellipse's plane, facing away from the axis where the cylinder's normal does. False when the
// ellipse's plane is not along the axis or is within the resolution of touching the cylinder: the
// algebraic route takes those.
bool cylinder_along_axis_hits(const EllipseDef *ellipse, const ConeDef *cone, IntersectionPoint **list) {
  const UnitVector3 &axis = cone->base.normal;
  const UnitVector3 &ne = ellipse->normal;
  if (cone->is_cylinder() == 0 || cone->base.ratio != 1.0 || std::fabs(vec3_dot(ne, axis)) >= g_direction_tolerance)
    return false;
  const double r = vec3_length(cone->base.major_axis);
  Vector3 rel;
  const double offset = vec3_dot(point3_diff(rel, ellipse->centre, cone->base.centre), ne);
  *list = nullptr;
  if (std::fabs(offset) >= r + g_resolution) return true;
  if (std::fabs(offset) > r - g_resolution) return false;
  const double half_gap = std::sqrt(r * r - offset * offset);
  const Point3 foot = csi_offset_point(cone->base.centre, offset, ne);
  Vector3 across;
  const UnitVector3 side(vec3_cross(across, ne, axis));
  for (const double sign : {-1.0, 1.0}) {
    const Point3 root = csi_offset_point(foot, sign * half_gap, side);
    UnitVector3 normal;
    cone->normal_at_point(&normal, &root, nullptr);
    const double facing = vec3_dot(normal, side) > 0.0 ? 1.0 : -1.0;
    const UnitVector3 plane_normal(Vector3(facing * side.x, facing * side.y, facing * side.z));
    *list = plane_meeting_records(ellipse, csi_ellipse_plane_meeting(ellipse, root, plane_normal), *list);
  }
  return true;
}

}  // namespace

IntersectionPoint *csi_ellipse_plane(const EllipseDef *ellipse, const PlaneDef *plane, CurveBounds *bounds,
                                     const Box3 *box) {
  if (csi_tracing(CSI_TRACE_STAGES)) plane->debug_print("csi_ellipse_plane: plane", g_debug_file);
  csi_classify_bound_ends(bounds, box, plane);
  const EllipsePlaneMeeting meeting = csi_ellipse_plane_meeting(ellipse, plane->root, plane->normal);
  HitList list;
  switch (meeting.kind) {
    case ELLIPSE_PLANE_APART: return nullptr;
    case ELLIPSE_PLANE_PARALLEL:
      if (bounds->start.kind == BOUND_ON || bounds->end.kind == BOUND_ON ||
          plane->contains_point(&ellipse->centre, CSI_ON_TOLERANCE, nullptr, nullptr) != 0)
        return csi_coincident_piece(ellipse, box, bounds);
      return nullptr;
    case ELLIPSE_PLANE_CROSS:
    case ELLIPSE_PLANE_TOUCH: list.head = plane_meeting_records(ellipse, meeting, nullptr); break;
  }
  return clip(list.release(), ellipse, bounds, box);
}

IntersectionPoint *csi_ellipse_sphere(const EllipseDef *ellipse, const SphereDef *sphere, CurveBounds *bounds,
                                      const Box3 *box) {
  csi_classify_bound_ends(bounds, box, sphere);
  const UnitVector3 &ne = ellipse->normal;
  const double rho = std::fabs(sphere->radius);
  const bool reversed = sphere->radius < 0.0;
  Vector3 rel;
  const double z = vec3_dot(point3_diff(rel, ellipse->centre, sphere->centre), ne);
  if (std::fabs(z) > rho + g_resolution) return nullptr;
  HitList list;
  if (std::fabs(z) > rho - g_resolution) {
    const Point3 touch = csi_offset_point(sphere->centre, z, ne);
    if (ellipse->contains_point(&touch, CSI_ON_TOLERANCE, nullptr, nullptr) == 0) return nullptr;
    const int state = csi_sense_state(CS_TOUCH_OUTSIDE, reversed);
    list.head = hit(nullptr, ellipse, touch, state, state);
  } else if (ellipse->ratio != 1.0) {
    bool whole_on = false;
    list.head = half_ellipse_hits(ellipse, sphere, whole_half(), whole_half(), &whole_on);
    if (whole_on) return csi_coincident_piece(ellipse, box, bounds);
  } else {
    const double a = vec3_length(ellipse->major_axis), b = std::sqrt(rho * rho - z * z);
    const CircleMeet m = meet_circles(ellipse->centre, a, ne, csi_offset_point(sphere->centre, z, ne), b, g_resolution);
    switch (m.kind) {
      case CIRCLES_APART: return nullptr;
      case CIRCLES_EQUAL: return csi_coincident_piece(ellipse, box, bounds);
      case CIRCLES_OUTER_CONTACT:
        list.head = contact_record(ellipse, m, csi_sense_state(CS_TOUCH_OUTSIDE, reversed), true, nullptr);
        break;
      case CIRCLES_INNER_CONTACT:
        list.head = contact_record(ellipse, m, csi_sense_state(a < b ? CS_TOUCH_INSIDE : CS_TOUCH_OUTSIDE, reversed),
                                   true, nullptr);
        break;
      case CIRCLES_CROSS:
        // Two crossings within one period carry no range: there is nothing to refine.
        list.head = crossing_records(ellipse, m, csi_sense_state(CS_OUTSIDE, reversed),
                                     csi_sense_state(CS_INSIDE, reversed), nullptr);
        return clip(list.release(), ellipse, bounds, box);
    }
  }
  list.head = csi_refine_tangent_hits(list.release(), ellipse, sphere);
  return clip(list.release(), ellipse, bounds, box);
}

IntersectionPoint *csi_ellipse_cone(const EllipseDef *ellipse, const ConeDef *cone, CurveBounds *bounds,
                                    const Box3 *box) {
  // An ellipse in the cone: five of its points on it decide.
  const Point3 &c = ellipse->centre;
  const Vector3 &m = ellipse->major_axis;
  const Vector3 w = ellipse->minor_axis();
  Vector3 diagonal;
  const Point3 probes[5] = {csi_offset_point(c, 1.0, m), csi_offset_point(c, -1.0, m), csi_offset_point(c, 1.0, w),
                            csi_offset_point(c, -1.0, w),
                            csi_offset_point(c, std::sqrt(CSI_HALF), vec3_add(diagonal, m, w))};
  bool all_on = true;
  for (const Point3 &p : probes) all_on = all_on && cone->contains_point(&p, CSI_ON_TOLERANCE, nullptr, nullptr) != 0;
  if (bounds == nullptr) raise_error(MSG_CURVE_BOUNDS_MISSING);
  if (all_on) return csi_coincident_piece(ellipse, box, bounds);
  csi_classify_bound_ends(bounds, box, cone);
  const UnitVector3 &axis = cone->base.normal;
  Vector3 across;
  HitList list;
  IntersectionPoint *along_axis = nullptr;
  if (cylinder_along_axis_hits(ellipse, cone, &along_axis)) {
    list.head = along_axis;
  } else if (ellipse->ratio == 1.0 && cone->base.ratio == 1.0 &&
             vec3_length(vec3_cross(across, ellipse->normal, axis)) < g_direction_tolerance) {
    const bool reversed = cone->cos_half_angle < 0.0;
    const double s1 = reversed ? -cone->sin_half_angle : cone->sin_half_angle;
    const double s2 = reversed ? -cone->cos_half_angle : cone->cos_half_angle;
    const double base_radius = vec3_length(cone->base.major_axis);
    Vector3 rel;
    const double z = vec3_dot(point3_diff(rel, c, cone->base.centre), axis);
    if (base_radius * s2 < -z * s1 - std::fabs(s1) * g_resolution) return nullptr;  // beyond the apex
    const double b = std::max(0.0, base_radius + z * s1 / s2), g = g_resolution / s2;
    const double a = vec3_length(m);
    const CircleMeet meet = meet_circles(c, a, ellipse->normal, csi_offset_point(cone->base.centre, z, axis), b, g);
    switch (meet.kind) {
      case CIRCLES_APART: return nullptr;
      case CIRCLES_EQUAL: return csi_coincident_piece(ellipse, box, bounds);
      case CIRCLES_OUTER_CONTACT:
        if (g >= b) {
          list.head = contact_record(ellipse, meet, csi_sense_state(CS_OUTSIDE, reversed), false, nullptr);
        } else {
          list.head = contact_record(ellipse, meet, csi_sense_state(CS_TOUCH_OUTSIDE, reversed), true, nullptr);
        }
        break;
      case CIRCLES_INNER_CONTACT:
        list.head = contact_record(ellipse, meet, csi_sense_state(b > a ? CS_TOUCH_INSIDE : CS_TOUCH_OUTSIDE, reversed),
                                   true, nullptr);
        break;
      case CIRCLES_CROSS:
        list.head = crossing_records(ellipse, meet, csi_sense_state(CS_OUTSIDE, reversed),
                                     csi_sense_state(CS_INSIDE, reversed), nullptr);
        break;
    }
  } else {
    bool whole_on = false;
    list.head = half_ellipse_hits(ellipse, cone, whole_half(), whole_half(), &whole_on);
    if (whole_on) return csi_coincident_piece(ellipse, box, bounds);
    list.head = csi_refine_tangent_hits(list.release(), ellipse, cone);
    list.head = csi_cone_apex_hit(list.release(), ellipse, cone, box);
  }
  return clip(list.release(), ellipse, bounds, box);
}

IntersectionPoint *csi_ellipse_torus(const EllipseDef *ellipse, const TorusDef *torus, CurveBounds *bounds,
                                     const Box3 *box) {
  csi_classify_bound_ends(bounds, box, torus);
  const UnitVector3 &axis = torus->axis;
  const double big = torus->major_radius, rho = std::fabs(torus->minor_radius);
  const bool reversed = torus->minor_radius < 0.0;
  Vector3 across;
  HitList list;
  if (ellipse->ratio == 1.0 && vec3_length(vec3_cross(across, ellipse->normal, axis)) < g_direction_tolerance) {
    Vector3 rel;
    const double z = vec3_dot(point3_diff(rel, ellipse->centre, torus->centre), axis);
    if (std::fabs(z) > rho + g_resolution) return nullptr;
    const double a = vec3_length(ellipse->major_axis);
    const Point3 centre = csi_offset_point(torus->centre, z, axis);
    enum Section { INNER, OUTER, SINGLE };
    struct Circle { Section role; double radius; };
    Circle circles[2];
    int count = 0;
    double g;
    if (std::fabs(z) <= rho - g_resolution) {
      const double c = std::sqrt(1.0 - (z / rho) * (z / rho));
      g = g_resolution / c;
      circles[count++] = {INNER, big - c * rho};
      circles[count++] = {OUTER, big + c * rho};
    } else {
      g = std::sqrt(rho * g_resolution * CSI_CHORD_FACTOR);
      circles[count++] = {SINGLE, big};
    }
    for (int i = 0; i < count; ++i) {
      const Circle &circle = circles[i];
      if (!(circle.radius > -g)) continue;
      const double b = std::max(0.0, circle.radius);
      const CircleMeet meet = meet_circles(ellipse->centre, a, ellipse->normal, centre, b, g);
      switch (meet.kind) {
        case CIRCLES_APART: break;
        case CIRCLES_EQUAL: return csi_coincident_piece(ellipse, box, bounds);
        case CIRCLES_INNER_CONTACT: {
          const bool inside = circle.role == OUTER ? b >= a : b < a;
          const int state = csi_sense_state(inside ? CS_TOUCH_INSIDE : CS_TOUCH_OUTSIDE, reversed);
          list.head = contact_record(ellipse, meet, state, true, list.release());
          break;
        }
        case CIRCLES_OUTER_CONTACT:
          if (g >= b) {
            // The section circle is a point on the axis.
            const int state = (big > 0.0) == !reversed ? CS_INSIDE : CS_OUTSIDE;
            list.head = contact_record(ellipse, meet, state, false, list.release());
          } else {
            const int state = circle.role == INNER ? CS_TOUCH_INSIDE : CS_TOUCH_OUTSIDE;
            list.head = contact_record(ellipse, meet, csi_sense_state(state, reversed), true, list.release());
          }
          break;
        case CIRCLES_CROSS:
          if (circle.role == SINGLE) {
            const int state = csi_sense_state(CS_TOUCH_OUTSIDE, reversed);
            list.head = crossing_records(ellipse, meet, state, state, list.release());
          } else {
            const bool outer = circle.role == OUTER;
            list.head = crossing_records(ellipse, meet, csi_sense_state(outer ? CS_OUTSIDE : CS_INSIDE, reversed),
                                         csi_sense_state(outer ? CS_INSIDE : CS_OUTSIDE, reversed), list.release());
          }
          break;
      }
    }
  } else {
    TauRange first, second;
    torus_tau_ranges(ellipse, bounds, &first, &second);
    bool whole_on = false;
    list.head = half_ellipse_hits(ellipse, torus, first, second, &whole_on);
    if (whole_on) return csi_coincident_piece(ellipse, box, bounds);
    list.head = csi_refine_tangent_hits(list.release(), ellipse, torus);
    list.head = csi_torus_apex_hits(list.release(), ellipse, torus, box);
  }
  return clip(list.release(), ellipse, bounds, box);
}
