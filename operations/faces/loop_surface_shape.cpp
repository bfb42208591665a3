/*
 * Classifies a loop by probing its face's surface and reading inside and outside states.
 * loop_surface_shape takes a definition of the surface turned to the face's sense and picks a
 * routine by its kind. Planes and non-periodic splines ask a point-in-face test about one point
 * beyond the loop. Cones and ring tori run a curve of the surface through a point of the loop and
 * compare the states either side of its crossings. Each path assigns a whole record to out, which
 * is then traced; no result is kept between calls.
 */
#include "operations/faces/loop_surface_shape.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/torus_def.h"
#include "model/attributes/curve_surface_hit.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "operations/faces/point_in_face.h"
#include "operations/faces/point_in_face_rays.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/vector_types.h"

TraceOption trace_loop_surface_shape("loop_surface_shape");

namespace {

constexpr unsigned SHAPE_TRACE = 30;
// How far beyond the loop's box the far point of the plane and spline tests lies (model units on
// a plane, parameter units on a spline surface).
constexpr double SHAPE_FAR_OFFSET = 1.0;
// The least length of normal x axis for which the plane test's direction keeps the first axis.
constexpr double SHAPE_MIN_CROSS = 0.5;

// Sets only the type and side codes; the other fields stay as the constructor leaves them, so a
// caller that needs a direction fills it in afterwards, as cone_shape does.
SurfaceLocalShape typed(int type, int first_side, int second_side) {
  SurfaceLocalShape shape(type);
  shape.first_side = first_side;
  shape.second_side = second_side;
  return shape;
}

// Reads the answer for a point known to lie beyond the loop: if that point is outside, the loop
// closes off a finite piece; if inside, the face runs on outward. Any other answer, such as a
// point on the boundary, decides nothing.
int shape_of_containment(int answer) {
  if (answer == PIF_OUTSIDE) return SHAPE_FINITE;
  if (answer == PIF_INSIDE) return SHAPE_OUTER;
  return SHAPE_UNCLASSIFIED;
}

Vector3 difference(const Point3 &a, const Point3 &b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }

// The probe point moves from the plane's root along a direction perpendicular to the normal, so it
// stays on the plane however far it goes.
SurfaceLocalShape plane_shape(Loop *loop, const PlaneDef *plane) {
  Box3 box;
  loop_box(&box, loop, nullptr);
  Vector3 across;
  vec3_cross(across, plane->normal, g_x_axis);
  // With normal (1, 0, 0) the first cross product is zero and could not be made a unit vector; the
  // y axis then gives (0, 0, 1).
  if (vec3_length(across) < SHAPE_MIN_CROSS) vec3_cross(across, plane->normal, g_y_axis);
  const UnitVector3 u(across);
  double high = -INFINITY;
  for (double x : {box.x.low, box.x.high})
    for (double y : {box.y.low, box.y.high})
      for (double z : {box.z.low, box.z.high}) high = std::fmax(high, x * u.x + y * u.y + z * u.z);
  const Point3 &root = plane->root;
  // The projection of the far point on u is high + 1, past each corner of the box. With u = (0, 1,
  // 0), root y 1 and box y from 0 to 4, high is 4, step is 4 and the point lies at y 5.
  const double step = high - (root.x * u.x + root.y * u.y + root.z * u.z) + SHAPE_FAR_OFFSET;
  const Point3 far(root.x + step * u.x, root.y + step * u.y, root.z + step * u.z);
  // The final 0 limits the test to this loop, so the face's other loops cannot change the answer.
  return SurfaceLocalShape(shape_of_containment(point_in_face_plane(&far, loop, nullptr, plane, 0)));
}

// True when, along the curve, the state after some crossing differs from the state before the
// next one (the last followed by the first): the curve passes the loop once more one way than
// the other, so the loop goes round the surface across it.
bool crosses_unpaired(Loop *loop, const SurfaceDef &cutter, const EllipseDef &circle) {
  Box3 box;
  circle.box_within(&box, nullptr, nullptr);
  const PifCrossings crossings(loop, 0, nullptr, &cutter, circle.clone(), nullptr, nullptr, box);
  const CurveSurfaceHit *first = crossings.first();
  // Without a crossing the answer is false. A single crossing is compared with itself, so going
  // from outside to inside gives true; two crossings, out to in and in to out, pair up and give
  // false.
  for (const CurveSurfaceHit *hit = first; hit != nullptr; hit = hit->next) {
    const CurveSurfaceHit *following = hit->next != nullptr ? hit->next : first;
    if (hit->side_b.relation != following->side_a.relation) return true;
  }
  return false;
}

// The type stays unclassified on each path, and the side codes carry the answer. A loop round the
// tube shows as an unpaired crossing of a latitude circle, one round the axis as an unpaired
// crossing of a meridian circle. Both circles go through a vertex of the loop, so they meet it at
// least there.
SurfaceLocalShape torus_shape(Loop *loop, const TorusDef *torus) {
  if (torus->is_ring() == 0) return typed(SHAPE_UNCLASSIFIED, 1, 1);
  const Edge *edge = loop->first_half_edge->edge;
  if (edge == nullptr || edge->start_vertex == nullptr || edge->start_vertex->point == nullptr)
    return SurfaceLocalShape(SHAPE_UNCLASSIFIED);
  const Point3 &p = edge->start_vertex->point->position;
  const Point3 &centre = torus->centre;
  const UnitVector3 &axis = torus->axis;
  const double major = torus->major_radius;
  const double minor = torus->minor_radius;
  const Vector3 from_centre = difference(p, centre);
  const double height = vec3_dot(from_centre, axis);
  const Vector3 radial(from_centre.x - height * axis.x, from_centre.y - height * axis.y,
                       from_centre.z - height * axis.z);
  const double reach = vec3_length(radial);
  if (reach > g_resolution) {
    // The latitude circle through P, cut by the cylinder through it near the tube's top and
    // bottom and by its plane near the equators, whichever meets the tube more steeply.
    const Point3 level(centre.x + height * axis.x, centre.y + height * axis.y, centre.z + height * axis.z);
    // level + radial is P itself, so with ratio 1.0 the circle has radius reach and passes through
    // the vertex.
    const EllipseDef latitude(&level, &axis, &radial, 1.0);
    const SurfaceLocalShape record(SHAPE_UNCLASSIFIED);
    // With major 10 and minor 2, P at reach 10 and height 2 gives 2 > 0 and takes the cylinder; P
    // at reach 12 and height 0 gives 0 > 2, false, and takes the plane.
    if (std::fabs(height) > std::fabs(reach - major)) {
      ConeDef cylinder(&latitude, record.cylinder_shape[1], record.cylinder_shape[0]);
      if ((minor < 0.0) != (height < 0.0)) cylinder.reverse();
      if (crosses_unpaired(loop, cylinder, latitude)) return typed(SHAPE_UNCLASSIFIED, 3, 3);
    } else {
      const Vector3 normal = axis;
      PlaneDef plane(&level, &normal);
      // For a tube facing outward, the surface normal crossed with the plane's normal must run
      // along axis x radial on both sides of the tube: radial x -axis outside, -radial x axis
      // inside. A negative minor radius turns the surface normal, so the cutter turns with it. The
      // cylinder above follows the same rule.
      if ((minor < 0.0) == (reach - major < 0.0)) plane.reverse();
      if (crosses_unpaired(loop, plane, latitude)) return typed(SHAPE_UNCLASSIFIED, 3, 3);
    }
  }
  // The meridian circle through P, cut by its plane.
  const UnitVector3 out(reach > g_resolution ? radial : Vector3(axis.y - axis.z, axis.z - axis.x, axis.x - axis.y));
  const Point3 tube_centre(centre.x + major * out.x, centre.y + major * out.y, centre.z + major * out.z);
  Vector3 across;
  const UnitVector3 meridian_normal(unit3_cross_vec(across, axis, out));
  const Vector3 to_p = difference(p, tube_centre);
  // When P falls on the tube's centre, to_p has no usable direction, so the circle is built from
  // the minor radius along out instead.
  const Vector3 tube = vec3_length(to_p) > g_resolution ? to_p : Vector3(minor * out.x, minor * out.y, minor * out.z);
  const EllipseDef meridian(&tube_centre, &meridian_normal, &tube, 1.0);
  const Vector3 cut_normal = meridian_normal;
  PlaneDef plane(&tube_centre, &cut_normal);
  if (minor >= 0.0) plane.reverse();
  return crosses_unpaired(loop, plane, meridian) ? typed(SHAPE_UNCLASSIFIED, 3, 3) : typed(SHAPE_UNCLASSIFIED, 1, 1);
}

// Follows one ruling from end to end and compares the state before its first crossing with the
// state after its last. Equal states mean the loop does not separate the cone's two ends;
// different states mean it goes round the axis.
SurfaceLocalShape cone_shape(Loop *loop, const ConeDef *cone) {
  const EllipseDef &base = cone->base;
  const Point3 &c = base.centre;
  const UnitVector3 &n = base.normal;
  const double radius = vec3_length(base.major_axis);
  Point3 p;
  half_edge_mid_point(&p, loop->first_half_edge, nullptr);
  Param2 uv;
  cone->param_of_point(&uv, &p, nullptr);
  Point3 q;
  cone->point_at_param(&q, &uv);
  const Vector3 radial = difference(q, c);
  // Gives the ruling's direction at any height, because the height within radial adds to the axis
  // term in proportion. With sine 0.6, cosine 0.8, radius 1 and q at height 4, radial is (4, 0, 4)
  // and the sum is (2.4, 0, 3.2), which is 4 times (0.6, 0, 0.8). On a cylinder the sine is 0 and
  // only the axis term is left.
  const UnitVector3 g(Vector3(cone->sin_half_angle * radial.x + cone->cos_half_angle * radius * n.x,
                              cone->sin_half_angle * radial.y + cone->cos_half_angle * radius * n.y,
                              cone->sin_half_angle * radial.z + cone->cos_half_angle * radius * n.z));
  const LineDef ruling(&p, &g, 1.0);
  Vector3 across;
  vec3_cross(across, n, difference(p, c));
  const UnitVector3 plane_normal(across);
  const Vector3 cut_normal = plane_normal;
  // The plane holds both the axis and p, so the ruling through p lies in it.
  const PlaneDef plane(&p, &cut_normal);
  // The loop's box joined with the stretch of the ruling that spans it.
  Box3 box;
  loop_box(&box, loop, nullptr);
  double low = INFINITY, high = -INFINITY;
  for (double x : {box.x.low, box.x.high})
    for (double y : {box.y.low, box.y.high})
      for (double z : {box.z.low, box.z.high}) {
        const double along = (x - p.x) * g.x + (y - p.y) * g.y + (z - p.z) * g.z;
        low = std::fmin(low, along);
        high = std::fmax(high, along);
      }
  box.unite(Box3(Point3(p.x + low * g.x, p.y + low * g.y, p.z + low * g.z),
                 Point3(p.x + high * g.x, p.y + high * g.y, p.z + high * g.z)));
  const PifCrossings crossings(loop, 0, nullptr, &plane, ruling.clone(), nullptr, nullptr, box);
  const CurveSurfaceHit *first = crossings.first();
  if (first == nullptr) return SurfaceLocalShape(SHAPE_UNCLASSIFIED);
  const CurveSurfaceHit *last = first;
  while (last->next != nullptr) last = last->next;
  const int before = first->side_a.relation;
  const int after = last->side_b.relation;
  // An end state on the boundary tells neither side, so it must not reach the comparison below,
  // which would take two such ends for an outer loop.
  if (before == BS_ON || after == BS_ON) return SurfaceLocalShape(SHAPE_UNCLASSIFIED);
  if (before == after) return SurfaceLocalShape(before == BS_OUTSIDE ? SHAPE_FINITE : SHAPE_OUTER);
  SurfaceLocalShape shape = typed(SHAPE_AROUND, 2, 2);
  // The direction points along the axis from the inside end of the ruling to its outside end. If g
  // runs with n and the state goes from outside to inside, the result is -n; if g runs against n,
  // the same states give n.
  const bool along_axis = vec3_dot(g, n) >= 0.0;
  const bool negate = along_axis ? before != BS_INSIDE : before == BS_INSIDE;
  shape.direction = negate ? Vector3(-n.x, -n.y, -n.z) : Vector3(n.x, n.y, n.z);
  return shape;
}

// The parameter box of the loop's parameter curves.
bool loop_param_box(Loop *loop, ParamBox *out) {
  // Stays false when no half-edge contributes a box, and out is then left untouched.
  bool any = false;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  HalfEdge *first = loop->first_half_edge;
  for (HalfEdge *half_edge = first; half_edge != nullptr;) {
    walk.step();
    // After the first half-edge, one whose edge has no curve adds nothing to the box.
    if (half_edge->param_curve != nullptr && (half_edge == first || half_edge->edge->curve != nullptr)) {
      ParamCurveDef definition;
      half_edge->param_curve->definition(&definition);
      ParamBox piece;
      definition.box(&piece);
      if (any)
        out->unite(piece);
      else
        *out = piece;
      any = true;
    }
    half_edge = half_edge->next != first ? half_edge->next : nullptr;
  }
  return any;
}

SurfaceLocalShape spline_shape(Loop *loop, const SurfaceDef *spline) {
  // In a periodic direction, stepping past the range comes back onto the surface, so no parameter
  // point would be sure to lie beyond the loop.
  if (spline->period_u() != 0.0 || spline->period_v() != 0.0) return SurfaceLocalShape(SHAPE_UNCLASSIFIED);
  Interval u, v;
  spline->u_range(&u, nullptr);
  spline->v_range(&v, nullptr);
  // Measured from the surface's own range, not from the loop: u from 0 to 2 and v from 0 to 3 give
  // the point (0, -1).
  const Param2 far(u.low, v.low - SHAPE_FAR_OFFSET);
  SurfaceLocalShape shape(shape_of_containment(point_in_face_spline(&far, loop, nullptr, spline, 0)));
  // The box is offered only with a classified shape and at least one parameter curve; readers must
  // check box_valid before using it.
  if (shape.type != SHAPE_UNCLASSIFIED && loop_param_box(loop, &shape.box)) shape.box_valid = 1;
  return shape;
}

// The names are indexed by the type's value, so their order has to follow the SHAPE_ codes.
const char *shape_type_name(int type) {
  static const char *const names[] = {"unclassified", "finite", "outer", "around"};
  return debug_code_name(names, type, "bad shape type");
}

// Indexed in the same way by the numbers given to typed: a loop round a cone, with codes 2 and 2,
// prints as "outside outside".
const char *side_code_name(int side) {
  static const char *const names[] = {"none", "inside", "outside", "around"};
  return debug_code_name(names, side, "bad side code");
}

void trace_shape(const SurfaceLocalShape &shape) {
  FILE *stream = trace_loop_surface_shape.at(SHAPE_TRACE) ? g_debug_file : nullptr;
  if (stream == nullptr) return;
  std::fprintf(stream, "loop shape %s", shape_type_name(shape.type));
  if (shape.type == SHAPE_AROUND)
    std::fprintf(stream, " about (%g, %g, %g)", shape.direction.x, shape.direction.y, shape.direction.z);
  std::fprintf(stream, " sides %s %s", side_code_name(shape.first_side), side_code_name(shape.second_side));
  if (shape.box_valid != 0)
    std::fprintf(stream, " box u [%g, %g] v [%g, %g]", shape.box.u.low, shape.box.u.high, shape.box.v.low,
                 shape.box.v.high);
  std::fputc('\n', stream);
}

}  // namespace

SurfaceLocalShape *loop_surface_shape(SurfaceLocalShape *out, Loop *loop) {
  const Face *face = loop->face;
  if (face == nullptr || face->surface == nullptr || loop->first_half_edge == nullptr) {
    *out = SurfaceLocalShape(SHAPE_UNCLASSIFIED);
    trace_shape(*out);
    return out;
  }
  // Inside and outside depend on which way the surface faces, so a reversed face needs the turned
  // definition; otherwise finite and outer would change places. The definition is owned here and
  // lives until the routine chosen below has returned.
  const std::unique_ptr<SurfaceDef> oriented(face->surface->transformed_definition(nullptr, face->sense() != 0 ? 1 : 0));
  switch (oriented->kind()) {
    case SURF_PLANE:
      *out = plane_shape(loop, static_cast<const PlaneDef *>(oriented.get()));
      break;
    case SURF_CONE:
      *out = cone_shape(loop, static_cast<const ConeDef *>(oriented.get()));
      break;
    // No probe is made on a sphere: each loop gets the same record.
    case SURF_SPHERE:
      *out = typed(SHAPE_UNCLASSIFIED, 1, 1);
      break;
    case SURF_TORUS:
      *out = torus_shape(loop, static_cast<const TorusDef *>(oriented.get()));
      break;
    case SURF_SPLINE:
      *out = spline_shape(loop, oriented.get());
      break;
    default:
      *out = SurfaceLocalShape(SHAPE_UNCLASSIFIED);
      break;
  }
  trace_shape(*out);
  return out;
}
