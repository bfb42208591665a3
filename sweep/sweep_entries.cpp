/*
 * Sweeps a profile along a straight vector or about an axis by building a temporary path, handing
 * it to sweep_profile and deleting it afterwards. The extern "C" entries run the work inside an
 * operation frame and turn its outcome into 1 or 0 plus a stored error code, while the functions
 * they call raise their errors directly. For a turn about an axis, a wire profile is first closed
 * through the axis and covered as a sheet, then the face that looks along the motion is swept. The
 * path itself starts at the profile point farthest from the axis and is either a true arc or a
 * polygon.
 */
#include "sweep/sweep_entries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/face_edge_direction.h"
#include "geometry/entities/line_curve.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/surfaces/plane_def.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "model/objects/operation_frame.h"
#include "model/objects/outside_operations.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/topology_walk.h"
#include "model/topology/transform_entity.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "curveint/containment/edge_containment.h"
#include "operations/edges/edge_makers.h"
#include "operations/building/loops_from_edges.h"
#include "operations/edges/wire_building.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/transform.h"
#include "sweep/sweep_driver.h"
#include "sweep/sweep_profile_plane.h"
#include "sweep/sweep_queries.h"

namespace {

// Overwritten by every run. It is 0 after a success and also after work that merely returned 0, so
// a caller needs the entry's return value as well to tell the two apart.
int g_sweep_last_error = 0;

// The sweep's work as the worker of a frame without journal record.
class SweepCall final : public OperationCall {
 public:
  explicit SweepCall(std::function<int()> work) : work_(std::move(work)) {}
  int run() override { return opframe_worker_code(work_() != 0); }

 private:
  std::function<int()> work_;
};

// The work's captured pointers are used before this returns, so the caller's arguments need to
// live no longer than the call.
int run_in_step(std::function<int()> work) {
  SweepCall call(std::move(work));
  OpResult result;
  opframe_run_unjournaled(&result, call);
  // A failed sweep leaves no half-built body for the host to meet: its step is undone at once
  // (inside a step of the caller's, with the caller's).
  if (result.code != OP_SUCCESS && change_step_depth() == 0) change_step_finish();
  g_sweep_last_error = result.code == OP_SUCCESS || result.code == OP_WORKER_FAILED ? 0 : result.code;
  return result.code == OP_SUCCESS ? 1 : 0;
}

void check_draft(const double *draft_angle, int mode) {
  const double draft = draft_angle != nullptr ? *draft_angle : k_sweep_zero;
  if (mode == 1 && std::fabs(draft) > g_direction_tolerance) raise_error(MSG_SWEEP_DRAFT_IN_MODE_ONE);
  // Written as a negated range so that a NaN draft is refused too: both comparisons are false for
  // it, and the mode test above lets it pass.
  if (!(draft >= (1.0 + g_direction_tolerance) * k_sweep_draft_min &&
        draft <= (k_sweep_one - g_direction_tolerance) * k_sweep_draft_max))
    raise_error(MSG_SWEEP_DRAFT_FAILED);
}

struct Axis {
  Point3 point;
  UnitVector3 direction;
};

// The axis carried into the frame of the object's body.
Axis axis_in_frame(ModelObject *object, const Point3 *point, const Vector3 *direction) {
  // The caller gives the axis in model space, while vertex positions are in the body's own frame.
  // The inverse of the body's transform brings the two together, and the direction is made unit
  // length again in case the transform scales.
  Transform inverse;
  transform_inverse(object_body_transform(object), inverse);
  Axis axis;
  point3_transform(axis.point, *point, &inverse);
  Vector3 raw;
  axis.direction = UnitVector3(vec3_transform(raw, *direction, &inverse));
  return axis;
}

// The part of p's offset perpendicular to the axis; its length is the distance from the axis, and
// within g_resolution p counts as lying on it.
Vector3 radial(const Point3 &p, const Axis &axis) {
  Vector3 from;
  return radial_part(point3_diff(from, p, axis.point), axis.direction);
}

// The two points must be distinct, since the line's direction comes from their difference.
CurveEntity *line_from_to(const Point3 &from, const Point3 &to) {
  Vector3 chord;
  const UnitVector3 direction(point3_diff(chord, to, from));
  return new LineCurve(&from, &direction);
}

// The half-edges of a ring or chain along next.
std::vector<HalfEdge *> chain_of(HalfEdge *first) {
  // Ends at a missing next, at a half-edge linked to itself or on coming back to first. The walk
  // guard is stepped for links that circle without reaching first again.
  std::vector<HalfEdge *> chain;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  HalfEdge *member = first;
  for (;;) {
    walk.step();
    chain.push_back(member);
    if (member->next == nullptr || member->next == member || member->next == first) break;
    member = member->next;
  }
  return chain;
}

// An open profile wire is closed through the axis: each end off the axis runs to its foot, and
// the feet are joined along the axis.
void close_through_axis(HalfEdge *first, HalfEdge *last, const Axis &axis) {
  // With the z axis, a start at (3,0,1) and an end at (2,0,5), the feet are (0,0,1) and (0,0,5):
  // two lines run in to the feet and a third joins them. An end already on the axis keeps its
  // vertex and gets no line.
  Vertex *start = first->start_vertex();
  Vertex *end = last->end_vertex();
  const Point3 start_point = start->point->position;
  const Point3 end_point = end->point->position;
  const Point3 start_foot = foot_on_axis(start_point, axis.point, axis.direction);
  const Point3 end_foot = foot_on_axis(end_point, axis.point, axis.direction);
  // With coinciding feet the joining line would have no direction.
  if (point_distance(start_foot, end_foot) <= g_resolution) raise_error(MSG_SWEEP_PROFILE_ENDS_SAME_FOOT);
  if (point_distance(start_point, start_foot) > g_resolution)
    start = wire_extend(start, new PointEntity(start_foot), line_from_to(start_point, start_foot))->end_vertex();
  if (point_distance(end_point, end_foot) > g_resolution)
    end = wire_extend(end, new PointEntity(end_foot), line_from_to(end_point, end_foot))->end_vertex();
  Vector3 chord;
  // Runs from the end's foot to the start's foot, matching the vertex order given to wire_connect.
  const UnitVector3 direction(point3_diff(chord, start_foot, end_foot));
  wire_connect(end, start, new LineCurve(&start_foot, &direction));
}

// The point of the half-edge's curve halfway along its edge.
Point3 mid_point(const HalfEdge *half_edge) {
  Point3 p;
  return *edge_mid_point(&p, half_edge->edge, nullptr);
}

bool is_full_turn(double angle) {
  const double over = angle - k_sweep_full_turn;
  // The upper limit is the same as angle < (1 + tolerance) * full turn, the largest turn
  // sweep_about_axis_path admits.
  return over > g_direction_tolerance * k_sweep_turn_low && over < g_direction_tolerance * k_sweep_full_turn;
}

// The profile point farthest from the axis, on one side of it; false when the profile turns back
// across the axis between its vertices.
bool farthest_point(HalfEdge *profile, const Axis &axis, Point3 *farthest, Vector3 *radius) {
  std::vector<HalfEdge *> half_edges;
  if (const Loop *loop = profile->loop(); loop != nullptr && loop->face != nullptr) {
    // On a face, the half-edges of all its loops are gathered, because the farthest point may lie
    // on another loop than the profile's.
    for (const Loop *l = loop->face->first_loop; l != nullptr; l = l->next)
      for (HalfEdge *h : chain_of(l->first_half_edge)) half_edges.push_back(h);
  } else {
    half_edges = chain_of(profile);
  }
  bool found = false;
  double best = 0.0;
  UnitVector3 reference;
  // Each candidate is judged against the side of the first point off the axis.
  const auto judge = [&](const Point3 &p, bool refuse) {
    const Vector3 r = radial(p, axis);
    // Points on the axis have no side, so they are passed over until one off the axis fixes the
    // reference direction.
    if (!found) {
      if (vec3_length(r) <= g_resolution) return true;
      found = true;
      *farthest = p;
      best = vec3_length(r);
      reference = UnitVector3(r);
      return true;
    }
    // When profile and axis share a plane, g is a signed distance: against reference (1,0,0), a
    // radial (3,0,0) gives 3 and (-2,0,0) gives -2, which is on the wrong side.
    const double g = vec3_dot(r, reference);
    if (std::fabs(g) >= g_resolution && g < 0.0) {
      if (refuse) raise_error(MSG_SWEEP_PROFILE_CROSSES_AXIS);
      return false;
    }
    if (g > best) {
      best = g;
      *farthest = p;
      reference = UnitVector3(r);
    }
    return true;
  };
  for (HalfEdge *h : half_edges) {
    judge(half_edge_start(h), true);
    // A straight edge lies between its ends, so its vertices suffice; a curved one can bulge, so
    // its middle is judged too. A middle across the axis gives false instead of an error, which
    // ends as a sweep result of 0.
    if (h->edge->curve != nullptr && half_edge_curve_kind(h) != CURVE_LINE && !judge(mid_point(h), false)) return false;
  }
  if (!found) raise_error(MSG_SWEEP_PROFILE_ON_AXIS);
  const Point3 centre = foot_on_axis(*farthest, axis.point, axis.direction);
  point3_diff(*radius, *farthest, centre);
  return true;
}

}  // namespace

extern "C" int sweep_along_vector(HalfEdge *profile, int side, const Vector3 *path_vector, const double *draft_angle,
                                  int draft_option, int mode) {
  return run_in_step(
      [=] { return sweep_along_vector_in_step(profile, side, path_vector, draft_angle, draft_option, mode); });
}

extern "C" int sweep_about_axis(HalfEdge *profile, const Point3 *axis_point, const Vector3 *axis_direction,
                                const double *angle, const int *segments_per_turn, const double *draft_angle,
                                int draft_option, int mode) {
  return run_in_step([=] {
    return sweep_about_axis_in_step(profile, axis_point, axis_direction, angle, segments_per_turn, draft_angle,
                                    draft_option, mode);
  });
}

extern "C" int sweep_last_error() { return g_sweep_last_error; }

int sweep_along_vector_in_step(HalfEdge *profile, int side, const Vector3 *path_vector, const double *draft_angle,
                               int draft_option, int mode) {
  check_draft(draft_angle, mode);
  // Checked before the path edge is made, as a vector this short gives the edge no usable
  // direction.
  if (vec3_length(*path_vector) < g_resolution) raise_error(MSG_SWEEP_PATH_ZERO_LENGTH);
  Point3 start;
  // The profile's start is carried into model space and the vector is added there unchanged, so
  // path_vector is read in model space, not in the body's frame.
  point3_transform(start, half_edge_start(profile), object_body_transform(profile));
  Point3 end;
  point3_add_vec(end, start, *path_vector);
  Edge *edge = make_straight_edge(&start, &end);
  auto *path = new HalfEdge(edge, 0, nullptr, nullptr);
  path->set_next(path);
  path->set_previous(path);
  const int result = sweep_profile(profile, side, path, nullptr, draft_angle, draft_option, mode, k_sweep_zero);
  delete_object_tree(path);
  return result;
}

int sweep_about_axis_in_step(HalfEdge *profile, const Point3 *axis_point, const Vector3 *axis_direction,
                             const double *angle, const int *segments_per_turn, const double *draft_angle,
                             int draft_option, int mode) {
  Wire *wire = profile->wire();
  // The sheet is built later from the wire's body, so a wire without one cannot be used.
  if (wire == nullptr || wire->body == nullptr) raise_error(MSG_ARG_NOT_WIRE_BODY);
  Body *body = wire->body;
  const std::vector<HalfEdge *> forward = chain_of(profile);
  HalfEdge *last = forward.back();
  const Axis axis = axis_in_frame(profile, axis_point, axis_direction);
  if (last->end_vertex() != profile->start_vertex()) {
    HalfEdge *first = profile;
    TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
    // The given half-edge may sit in the middle of an open chain, so the true start is found by
    // walking back; last was already found going forward.
    while (first->previous != nullptr && first->previous != first && first->previous != profile) {
      walk.step();
      first = first->previous;
    }
    close_through_axis(first, last, axis);
  }

  // The first profile point off the axis, before anything is built.
  UnitVector3 turn_axis = axis.direction;
  // Reversed for a negative angle so that the choice of side below follows the actual motion.
  if (*angle < 0.0) unit3_neg(turn_axis, turn_axis);
  const Point3 *off_axis = nullptr;
  Point3 candidate;
  for (HalfEdge *h : chain_of(profile)) {
    candidate = half_edge_start(h);
    if (vec3_length(radial(candidate, axis)) > g_resolution) {
      off_axis = &candidate;
      break;
    }
    // Needed when the vertices all lie on the axis: a half circle closed by its diameter has both
    // vertices there, and just the arc's middle shows that the profile leaves it.
    candidate = mid_point(h);
    if (vec3_length(radial(candidate, axis)) > g_resolution) {
      off_axis = &candidate;
      break;
    }
  }
  if (off_axis == nullptr) raise_error(MSG_SWEEP_PROFILE_ON_AXIS);
  // The closed wire becomes a sheet on its plane, with a back face.
  const UnitVector3 along_axis = axis.direction;
  PlaneSurface *plane = nullptr;
  if (sweep_profile_plane(profile, &plane, static_cast<int>(chain_of(profile).size()), &along_axis, 0) == 0)
    raise_error(MSG_SWEEP_PROFILE_NOT_PLANAR);
  // The definition is copied by value before the plane entity that holds it is given up.
  const PlaneDef front = *plane->plane_definition();
  plane->lose();
  PlaneDef back;
  front.reversed_copy(&back);
  ObjectList fronts, backs;
  sheet_from_wire_loops(body, &front, &fronts);
  cover_free_boundaries(body, &back, &backs);
  Face *a = static_cast<Face *>(fronts.get(0));
  // If covering yields no back face, the front stands for both, and the side argument then makes
  // the choice.
  Face *b = backs.count() > 0 ? static_cast<Face *>(backs.get(0)) : a;
  Vector3 n;
  face_plane_normal(&n, a);

  // The side of the sheet that faces the way the profile turns.
  Vector3 from_axis, across;
  // d points against the motion. For an axis of (0,0,1) and a point at (1,0,0), the turn starts
  // towards (0,1,0) while d is (0,-1,0). So a front normal along d means the back face looks the
  // way of the turn and is swept.
  const UnitVector3 d(vec3_cross(across, UnitVector3(point3_diff(from_axis, *off_axis, axis.point)), turn_axis));
  const bool facing = vec3_dot(n, d) >= k_sweep_zero;
  Face *swept = facing ? b : a;
  const int side = a == b && facing ? 1 : 0;
  // The axis goes on as given: the revolve's own check turns it for a negative angle.
  return sweep_about_axis_path(swept->first_loop->first_half_edge, side, axis_point, axis_direction, angle,
                               segments_per_turn, draft_angle, draft_option, mode);
}

int sweep_about_axis_path(HalfEdge *profile, int side, const Point3 *axis_point, const Vector3 *axis_direction,
                          const double *angle, const int *segments_per_turn, const double *draft_angle,
                          int draft_option, int mode) {
  const double draft = draft_angle != nullptr ? *draft_angle : k_sweep_zero;
  const bool no_draft = std::fabs(draft) < g_direction_tolerance;
  double turn = *angle;
  Vector3 direction = *axis_direction;
  // A negative angle equals the positive one about the opposite axis: -90 degrees about +z is +90
  // degrees about -z. From here on the turn is positive.
  if (turn < 0.0) {
    turn = -turn;
    vec3_neg(direction, direction);
  }
  if (turn < g_direction_tolerance || turn > (1.0 + g_direction_tolerance) * k_sweep_full_turn)
    raise_error(MSG_SWEEP_BAD_REVOLVE_ANGLE);
  check_draft(draft_angle, 0);
  if (mode == 1 && !no_draft) raise_error(MSG_SWEEP_DRAFT_IN_MODE_ONE);
  // Zero segments asks for a true arc, and a draft is accepted only along a polygonal path.
  if (*segments_per_turn == 0 && !no_draft) raise_error(MSG_SWEEP_DRAFT_NEEDS_POLYGON);
  if (std::fabs(turn - k_sweep_full_turn) < g_direction_tolerance && !no_draft)
    raise_error(MSG_SWEEP_DRAFT_CLOSED_PATH);
  Body *path_body = nullptr;
  sweep_make_circular_path(profile, &path_body, axis_point, &direction, &turn, segments_per_turn);
  // No path comes back when a curved profile edge bulges across the axis; that is reported as 0
  // without raising.
  if (path_body == nullptr) return 0;
  const int result = sweep_profile(profile, side, path_body->first_wire->first_half_edge, nullptr, draft_angle,
                                   draft_option, mode, k_sweep_zero);
  delete_object_tree(path_body);
  return result;
}

void sweep_make_circular_path(HalfEdge *profile, Body **path_body, const Point3 *axis_point,
                              const Vector3 *axis_direction, const double *angle, const int *segments_per_turn) {
  *path_body = nullptr;
  const Axis axis = axis_in_frame(profile, axis_point, axis_direction);
  if (const Loop *loop = profile->loop(); loop != nullptr && loop->face != nullptr && loop->face->surface != nullptr) {
    Vector3 normal;
    face_plane_normal(&normal, loop->face);
    const auto *plane = static_cast<const PlaneDef *>(loop->face->surface->definition());
    Vector3 off;
    point3_diff(off, axis.point, plane->root);
    // Both tests are needed: the first puts the axis point on the profile's plane, the second
    // keeps the axis from leaving it. The face's surface must be a plane for this.
    if (std::fabs(vec3_dot(off, normal)) > g_resolution ||
        std::fabs(vec3_dot(axis.direction, normal)) > g_direction_tolerance)
      raise_error(MSG_SWEEP_AXIS_NOT_IN_PLANE);
  }
  const bool full_turn = is_full_turn(*angle);
  Point3 p;
  Vector3 v;
  if (!farthest_point(profile, axis, &p, &v)) return;
  const Point3 centre = foot_on_axis(p, axis.point, axis.direction);
  Wire *wire = wire_from_point(new PointEntity(p));
  Vertex *first = wire->first_half_edge->start_vertex();
  const int per_turn = *segments_per_turn;
  if (per_turn < 0) raise_error(MSG_ARG_NEGATIVE_VALUE);
  if (per_turn == 0) {
    // Ratio one makes the ellipse a circle, and its major axis v points from the centre to p,
    // where the path starts.
    CurveEntity *circle = new EllipseCurve(&centre, &axis.direction, &v, k_sweep_one);
    if (full_turn) {
      wire_connect(first, first, circle);
    } else {
      Vector3 across;
      vec3_cross(across, v, axis.direction);
      // Subtracting across gives a right-handed turn: with axis (0,0,1) and v (2,0,0), across is
      // (0,-2,0), so 90 degrees ends at centre + (0,2,0).
      const Point3 end(centre.x + v.x * std::cos(*angle) - across.x * std::sin(*angle),
                       centre.y + v.y * std::cos(*angle) - across.y * std::sin(*angle),
                       centre.z + v.z * std::cos(*angle) - across.z * std::sin(*angle));
      wire_extend(first, new PointEntity(end), circle);
    }
  } else {
    // At least one segment, however small the turn.
    const int n = std::max(1, static_cast<int>(std::lround(per_turn * *angle * k_sweep_turn_segments)));
    // The step comes from the rounded count, so n steps fill the angle exactly.
    const double step = *angle / n;
    const double circumscribed = k_sweep_one / std::cos(step * k_sweep_half);
    const UnitVector3 r(v);
    Vector3 w_raw;
    const UnitVector3 w(vec3_cross(w_raw, r, axis.direction));
    const double radius = vec3_length(v);
    // A full turn puts n - 1 new points on the circle and closes back to p. A partial turn puts n
    // corners outside the circle at half steps, then the end point on it, so the sides touch the
    // circle and the first and last meet the radius at right angles. For 180 degrees and n = 2 the
    // corners lie at 45 and 135 degrees at 1.414 times the radius, and the end at 180 degrees.
    const int m = full_turn ? n - 1 : n + 1;
    Vertex *previous = first;
    Point3 previous_point = p;
    for (int i = 1; i <= m; ++i) {
      double a = 0.0, f = k_sweep_one;
      if (full_turn) {
        a = i * step;
      } else if (i < m) {
        a = (i - k_sweep_half) * step;
        f = circumscribed;
      } else {
        a = (m - 1) * step;
      }
      const double c = radius * f * std::cos(a), s = radius * f * std::sin(a);
      const Point3 q(centre.x + c * r.x - s * w.x, centre.y + c * r.y - s * w.y, centre.z + c * r.z - s * w.z);
      previous = wire_extend(previous, new PointEntity(q), line_from_to(previous_point, q))->end_vertex();
      previous_point = q;
    }
    // Reuses the first vertex, so the path becomes a closed ring instead of a chain whose ends
    // merely coincide.
    if (full_turn) wire_connect(previous, first, line_from_to(previous_point, p));
  }
  auto *body = new Body(wire);
  // The path was computed in the profile body's frame, so its body takes a copy of the same
  // placement, or the identity if there is none. The caller owns the body and deletes it after the
  // sweep.
  const Transform *placement = object_body_transform(profile);
  const Transform identity;
  body->set_transform(new TransformEntity(placement != nullptr ? placement : &identity));
  *path_body = body;
}
