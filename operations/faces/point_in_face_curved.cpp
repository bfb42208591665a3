// The point-in-face tests of faces on cones (cylinders included), spheres and tori, and their
// installation as the classifier through which sphere and torus faces bound their boxes.
#include <cmath>
#include <cstdio>
#include <memory>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/face_classifier_hook.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "model/attributes/curve_surface_hit.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/curve_entity.h"
#include "model/topology/loop.h"
#include "model/topology/topology_walk.h"
#include "operations/faces/point_in_face.h"
#include "operations/faces/point_in_face_rays.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"

namespace {

constexpr unsigned PIF_TRACE_LEVEL = 30;

double distance(const Point3 &p, const Point3 &q) {
  Vector3 d;
  return vec3_length(point3_diff(d, p, q));
}

// The part of p - centre perpendicular to the axis.
Vector3 radial_part(const Point3 &p, const Point3 &centre, const UnitVector3 &axis) {
  Vector3 d, along;
  point3_diff(d, p, centre);
  vec3_scale(along, vec3_dot(d, axis), axis);
  return vec3_sub(d, d, along);
}

// The boundary point of the loops from first_loop nearest point among the start vertices clear
// of the axis (an apex vertex tells nothing about the face's extent around it) and the middles
// of the edges with curves; the next loop is looked at only while none has been found.
bool nearest_axis_clear_sample(const Point3 &point, Loop *first_loop, const Transform *t,
                               const Point3 &centre, const UnitVector3 &axis, int all_loops,
                               Point3 *nearest, double *nearest_distance) {
  bool found = false;
  const auto consider = [&](const Point3 &candidate) {
    const double d = distance(candidate, point);
    if (!found || d < *nearest_distance) {
      found = true;
      *nearest = candidate;
      *nearest_distance = d;
    }
  };
  for (Loop *loop = first_loop; loop != nullptr && !found;
       loop = all_loops != 0 ? loop->next : nullptr) {
    HalfEdge *const first = loop->first_half_edge;
    HalfEdge *half_edge = first;
    do {
      Point3 v;
      half_edge_start_point(&v, half_edge, t);
      if (vec3_length(radial_part(v, centre, axis)) > g_resolution) consider(v);
      if (half_edge->edge->curve != nullptr) {
        Point3 mid;
        half_edge_mid_point(&mid, half_edge, t);
        consider(mid);
      }
      half_edge = half_edge->next;
    } while (half_edge != nullptr && half_edge != first);
  }
  return found;
}

// Whether every half-edge of the loops from first_loop runs along a seam: a closed circle or
// ellipse used once each way by the loops' face. Such a face leaves no part of its surface out.
bool bounded_by_seams_only(Loop *first_loop, int all_loops) {
  for (Loop *loop = first_loop; loop != nullptr; loop = all_loops != 0 ? loop->next : nullptr) {
    HalfEdge *const first = loop->first_half_edge;
    HalfEdge *half_edge = first;
    if (half_edge == nullptr) return false;
    TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    do {
      ring.step();
      const Edge *edge = half_edge->edge;
      const HalfEdge *partner = half_edge->partner;
      if (edge == nullptr || edge->curve == nullptr || edge->start_vertex != edge->end_vertex ||
          edge->curve->definition()->kind() != CURVE_ELLIPSE || partner == nullptr || partner == half_edge ||
          partner->partner != half_edge || partner->loop() == nullptr || partner->loop()->face != loop->face)
        return false;
      half_edge = half_edge->next;
    } while (half_edge != nullptr && half_edge != first);
  }
  return true;
}

// Whether p lies within g_resolution of one of the loops' edges, each its whole curve.
bool near_a_closed_edge(const Point3 &p, Loop *first_loop, const Transform *t, int all_loops) {
  for (Loop *loop = first_loop; loop != nullptr; loop = all_loops != 0 ? loop->next : nullptr) {
    HalfEdge *const first = loop->first_half_edge;
    HalfEdge *half_edge = first;
    do {
      const std::unique_ptr<CurveDef> curve(half_edge->edge->curve->transformed_definition(t, 0));
      if (curve->contains_point(&p, g_resolution, nullptr, nullptr) != 0) return true;
      half_edge = half_edge->next;
    } while (half_edge != nullptr && half_edge != first);
  }
  return false;
}

Box3 ellipse_full_box_from(const EllipseDef &e, const Point3 &from) {
  Box3 box;
  e.box_between(&box, &from, &from, nullptr);
  return box;
}

int classify_on_sphere_or_torus(const Point3 *q, const Loop *first_loop,
                                const SurfaceDef *surface) {
  // The classifier reads the boundary only; the tests take the loop as the ray code walks it.
  Loop *loop = const_cast<Loop *>(first_loop);
  // The surface hands in its own definition; a reversed face lies on the other side of its loops.
  const bool reversed = loop->face != nullptr && loop->face->sense() == 1;
  int code = PIF_INSIDE;
  if (surface->kind() == SURF_SPHERE) {
    SphereDef sphere = *static_cast<const SphereDef *>(surface);
    if (reversed) sphere.reverse();
    code = point_in_face_sphere(q, loop, nullptr, &sphere, 1);
  } else if (surface->kind() == SURF_TORUS) {
    TorusDef torus = *static_cast<const TorusDef *>(surface);
    if (reversed) torus.reverse();
    code = point_in_face_torus(q, loop, nullptr, &torus, 1);
  }
  return code == PIF_INSIDE ? 1 : 0;
}

// The surface entities lie below this layer and ask through their hook, which answers "inside"
// until this runs at load.
const bool g_face_classifier_installed = [] {
  g_face_classifier = classify_on_sphere_or_torus;
  return true;
}();

}  // namespace

int point_in_face_cone(const Point3 *point, Loop *first_loop, const Transform *t,
                       const ConeDef *cone, int all_loops) {
  const Point3 &m = cone->base.centre;
  const UnitVector3 &a = cone->base.normal;
  const double s1 = cone->sin_half_angle;
  const double s2 = cone->cos_half_angle;
  const Point3 &p = *point;

  Point3 s;
  double nearest = 0.0;
  if (!nearest_axis_clear_sample(p, first_loop, t, m, a, all_loops, &s, &nearest)) {
    return PIF_INSIDE;
  }
  if (nearest < g_resolution) return PIF_ON_BOUNDARY;

  // The level ellipse through S and the target T on it: the generator through P meets it there.
  EllipseDef level;
  bool has_level = true;
  Point3 target = s;
  if (vec3_length(radial_part(p, m, a)) <= g_resolution) {
    has_level = false;
  } else if (std::fabs(s1) < g_direction_tolerance) {
    Vector3 ms, shift;
    point3_diff(ms, s, m);
    vec3_scale(shift, vec3_dot(ms, a), a);
    level = cone->base;
    point3_add_vec_in_place(level.centre, shift);
    Vector3 ps, rise;
    point3_diff(ps, s, p);
    point3_add_vec(target, p, vec3_scale(rise, vec3_dot(ps, a), a));
  } else {
    const Vector3 r_s = radial_part(s, m, a);
    const UnitVector3 x_axis(cone->base.major_axis);
    Vector3 y_axis;
    unit3_cross_vec(y_axis, a, x_axis);
    const double x = vec3_dot(r_s, x_axis);
    const double y = vec3_dot(r_s, y_axis);
    const double ratio = cone->base.ratio;
    Point3 centre;
    point3_sub_vec(centre, s, r_s);
    Vector3 major;
    vec3_scale(major, std::sqrt((y / ratio) * (y / ratio) + x * x), x_axis);
    level = EllipseDef(&centre, &a, &major, ratio, PIF_ELLIPSE_FIELD);
    level.position_at(&target, level.param_of_point(&p, nullptr));
  }

  // Along the generator toward T.
  Vector3 to_target;
  point3_diff(to_target, target, p);
  if (vec3_length(to_target) > g_resolution) {
    const UnitVector3 direction(to_target);
    Point3 q;
    point3_interpolate(q, PIF_MID_FRACTION, p, target);
    Vector3 mq, across;
    point3_diff(mq, q, m);
    unit3_cross_vec(across, a, mq);
    UnitVector3 normal(across);
    if ((s2 < 0.0) != (vec3_dot(to_target, a) < 0.0)) unit3_neg(normal, normal);
    const Vector3 cut_normal = normal;
    const PlaneDef cutter(&p, &cut_normal);
    const PifCrossings crossings(first_loop, all_loops, t, &cutter,
                                 new LineDef(&p, &direction, PIF_RAY_SCALE), nullptr, nullptr,
                                 Box3(p, target));
    if (pif_along_boundary(crossings.first(), 0.0, g_resolution, false)) return PIF_ON_BOUNDARY;
    if (crossings.first() != nullptr) return pif_hit_verdict(crossings.first(), p);
  }
  // The apex has no level ellipse to follow.
  if (!has_level) return PIF_UNDECIDED;

  // Around the level ellipse from T, wrapping past its seam.
  PlaneDef level_plane;
  ConeDef level_cylinder;
  const SurfaceDef *cutter = nullptr;
  if (std::fabs(s2) > PIF_SAMPLE_FRACTION) {
    const Vector3 normal = a;
    level_plane = PlaneDef(&level.centre, &normal);
    if (s2 >= 0.0) level_plane.reverse();
    cutter = &level_plane;
  } else {
    level_cylinder = ConeDef(&level, PIF_CYLINDER_SIN,
                             s1 < 0.0 ? PIF_CYLINDER_ALONG : PIF_CYLINDER_AGAINST);
    cutter = &level_cylinder;
  }
  PifCrossings crossings(first_loop, all_loops, t, cutter, level.clone(), nullptr, nullptr,
                         ellipse_full_box_from(level, target));
  const double t_target = level.param_of_point(&target, nullptr);
  if (distance(target, p) < g_resolution &&
      pif_along_boundary(crossings.first(), t_target,
                         g_resolution / vec3_length(level.major_axis), true)) {
    return PIF_ON_BOUNDARY;
  }
  CurveSurfaceHit *after = crossings.first();
  while (after != nullptr && after->param <= t_target) after = after->next;
  if (after != nullptr) crossings.drop_before(after);
  return pif_hit_verdict(crossings.first(), p);
}

int point_in_face_sphere(const Point3 *point, Loop *first_loop, const Transform *t,
                         const SphereDef *sphere, int all_loops) {
  if (first_loop == nullptr) return PIF_INSIDE;
  const Point3 &p = *point;
  const Point3 &c = sphere->centre;

  Point3 s(0.0, 0.0, 0.0);
  double nearest = 0.0;
  bool found = false;
  HalfEdge *const first = first_loop->first_half_edge;
  HalfEdge *half_edge = first;
  do {
    Point3 v;
    half_edge_start_point(&v, half_edge, t);
    const double d = distance(v, p);
    if (!found || d < nearest) {
      found = true;
      s = v;
      nearest = d;
    }
    half_edge = half_edge->next;
  } while (half_edge != nullptr && half_edge != first);
  if (nearest < g_resolution) return PIF_ON_BOUNDARY;

  // The great circle from P's direction through S's; when P, S and the centre are in line, one
  // through a fixed axis instead.
  Vector3 cp, cs, w;
  const UnitVector3 f(point3_diff(cp, p, c));
  unit3_cross_vec(w, f, point3_diff(cs, s, c));
  if (vec3_length(w) < g_resolution) {
    unit3_cross_vec(w, f, g_x_axis);
    if (vec3_length(w) < PIF_MID_FRACTION) unit3_cross_vec(w, f, g_y_axis);
  }
  const UnitVector3 normal(w);
  Vector3 major;
  vec3_scale(major, std::fabs(sphere->radius), f);
  const EllipseDef circle(&c, &normal, &major, PIF_CIRCLE_RATIO, PIF_ELLIPSE_FIELD);

  const Vector3 cut_normal = normal;
  PlaneDef cutter(&c, &cut_normal);
  if (sphere->radius >= 0.0) cutter.reverse();
  Box3 box;
  circle.box_between(&box, &p, &s, nullptr);
  const PifCrossings crossings(first_loop, all_loops, t, &cutter, circle.clone(), nullptr, nullptr,
                               box);
  const double t_p = circle.param_of_point(&p, nullptr);
  if (pif_along_boundary(crossings.first(), t_p, g_resolution / std::fabs(sphere->radius), true)) {
    return PIF_ON_BOUNDARY;
  }
  const double from = t_p - g_direction_tolerance;
  const CurveSurfaceHit *chosen = crossings.first();
  while (chosen != nullptr && chosen->param < from) chosen = chosen->next;
  if (chosen == nullptr) chosen = crossings.first();
  return pif_hit_verdict(chosen, p);
}

int point_in_face_torus(const Point3 *point, Loop *first_loop, const Transform *t,
                        const TorusDef *torus, int all_loops) {
  const Point3 &m = torus->centre;
  const UnitVector3 &a = torus->axis;
  const double major = torus->major_radius;
  const double rho = torus->minor_radius;
  const Point3 &p = *point;

  Point3 s;
  double nearest = 0.0;
  if (!nearest_axis_clear_sample(p, first_loop, t, m, a, all_loops, &s, &nearest)) {
    return PIF_INSIDE;
  }
  if (trace_point_in_face.at(PIF_TRACE_LEVEL) && g_debug_file != nullptr) {
    std::fprintf(g_debug_file, "point_in_face_torus: boundary sample ");
    point3_debug_print(s, g_debug_file);
    std::fprintf(g_debug_file, "\n");
  }
  if (nearest < g_resolution) return PIF_ON_BOUNDARY;
  // A whole torus cut only along its seams: no crossings to count, only the seams to be on.
  if (bounded_by_seams_only(first_loop, all_loops))
    return near_a_closed_edge(p, first_loop, t, all_loops) ? PIF_ON_BOUNDARY : PIF_INSIDE;

  Vector3 d, h;
  point3_diff(d, p, m);
  const double z = vec3_dot(d, a);
  vec3_scale(h, z, a);
  Vector3 q;
  vec3_sub(q, d, h);
  const double u = vec3_length(q);
  bool wrap = false;
  double t_p = 0.0;

  // Around the parallel circle of P, cut by the cylinder through it near the tube's top and
  // bottom, by its plane near the equators, whichever meets the tube more steeply.
  std::unique_ptr<PifCrossings> parallel;
  const PifCrossings *crossings = nullptr;
  if (u > g_resolution) {
    Point3 centre;
    point3_add_vec(centre, m, h);
    const EllipseDef circle(&centre, &a, &q, PIF_CIRCLE_RATIO, PIF_ELLIPSE_FIELD);
    wrap = true;
    t_p = circle.param_of_point(&p, nullptr);
    const double e = u - major;
    PlaneDef plane;
    ConeDef cylinder;
    const SurfaceDef *cutter = nullptr;
    if (std::fabs(z) > std::fabs(e)) {
      cylinder = ConeDef(&circle, PIF_CYLINDER_SIN, PIF_CYLINDER_ALONG);
      if ((rho < 0.0) != (z < 0.0)) cylinder.reverse();
      cutter = &cylinder;
    } else {
      const Vector3 normal = a;
      plane = PlaneDef(&circle.centre, &normal);
      if ((rho < 0.0) == (e < 0.0)) plane.reverse();
      cutter = &plane;
    }
    parallel = std::make_unique<PifCrossings>(first_loop, all_loops, t, cutter, circle.clone(),
                                              nullptr, nullptr, ellipse_full_box_from(circle, p));
    crossings = parallel.get();
    if (pif_along_boundary(crossings->first(), t_p, g_resolution / u, true)) return PIF_ON_BOUNDARY;
  }

  // Along the meridian of S, between the apexes when the tube reaches the axis.
  std::unique_ptr<PifCrossings> meridian;
  if (crossings == nullptr || crossings->first() == nullptr) {
    const UnitVector3 n(radial_part(s, m, a));
    Point3 centre;
    Vector3 reach;
    point3_add_vec(centre, m, vec3_scale(reach, major, n));
    Vector3 across;
    const UnitVector3 normal(unit3_cross_vec(across, a, n));
    Vector3 tube;
    vec3_scale(tube, rho, n);
    const EllipseDef circle(&centre, &normal, &tube, PIF_CIRCLE_RATIO, PIF_ELLIPSE_FIELD);
    Point3 turned;
    Vector3 out;
    point3_add_vec(turned, m, h);
    point3_add_vec_in_place(turned, vec3_scale(out, u, n));
    t_p = circle.param_of_point(&turned, nullptr);
    IntersectionEndPoint *start = nullptr;
    IntersectionEndPoint *end = nullptr;
    Box3 box;
    if (std::fabs(rho) + g_resolution > major) {
      const double alpha = torus->apex_height();
      Vector3 up;
      vec3_scale(up, alpha, a);
      Point3 top, bottom;
      point3_add_vec(top, m, up);
      point3_sub_vec(bottom, m, up);
      start = new IntersectionEndPoint(top);
      end = new IntersectionEndPoint(bottom);
      if ((std::fabs(major - std::fabs(rho)) >= g_resolution || distance(m, p) >= alpha) &&
          circle.param_of_point(&top, nullptr) - g_direction_tolerance > t_p) {
        t_p += circle.period();
      }
      wrap = false;
      circle.box_between(&box, &top, &bottom, nullptr);
    } else if (wrap) {
      circle.box_between(&box, &turned, &s, nullptr);
    } else {
      // P on the axis of a ring torus is off the surface: the whole meridian is searched.
      circle.box_within(&box, nullptr, nullptr);
    }
    const Vector3 cut_normal = normal;
    PlaneDef cutter(&centre, &cut_normal);
    if (rho >= 0.0) cutter.reverse();
    meridian = std::make_unique<PifCrossings>(first_loop, all_loops, t, &cutter, circle.clone(),
                                              start, end, box);
    crossings = meridian.get();
    if (distance(turned, p) < g_resolution &&
        pif_along_boundary(crossings->first(), t_p, g_resolution / std::fabs(rho), wrap)) {
      return PIF_ON_BOUNDARY;
    }
  }

  const CurveSurfaceHit *next = crossings->first();
  const CurveSurfaceHit *prev = nullptr;
  while (next != nullptr && next->param <= t_p) {
    prev = next;
    next = next->next;
  }
  // A crossing at the point itself counts even when wrapping past the seam passes it by.
  if (prev != nullptr && distance(prev->position, p) < g_resolution) return PIF_ON_BOUNDARY;
  if (next == nullptr && wrap) {
    next = crossings->first();
    prev = nullptr;
  }
  int state = next != nullptr ? next->side_a.relation : BS_UNDECIDED;
  if (state == BS_UNDECIDED && prev != nullptr) state = prev->side_b.relation;
  if ((next != nullptr && distance(next->position, p) < g_resolution) ||
      (prev != nullptr && distance(prev->position, p) < g_resolution)) {
    return PIF_ON_BOUNDARY;
  }
  return pif_state_verdict(state);
}
