/*
 * Sweeps one loop of a profile face along one segment of a path and leaves the loop at the
 * segment's far end, ready for the next. The path is copied into the profile's coordinates, an end
 * plane or end surface is fixed, each profile vertex sends out a lateral, and side faces are built
 * between neighbouring laterals. The profile face is then moved to the end. The first segment
 * records orientation and joins in shared sweep state that later calls read, so segments must be
 * run in path order, with the last loop of the last segment clearing that state.
 */
#include "sweep/sweep_segment.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "curveint/csi_intersect.h"
#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/face_edge_direction.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/sweep_frame_attribute.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_def.h"
#include "model/objects/class_type_codes.h"
#include "model/objects/outside_operations.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/vertex.h"
#include "operations/building/edge_from_geometry.h"
#include "runtime/values/box3.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/intersection_point.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/transform.h"
#include "spline/curves/spline_curve_data.h"
#include "sweep/sweep_build_faces.h"
#include "sweep/sweep_close_ring.h"
#include "sweep/sweep_edge_copy.h"
#include "sweep/sweep_ellipses.h"
#include "sweep/sweep_profile_plane.h"
#include "sweep/sweep_queries.h"
#include "sweep/sweep_side_curves.h"
#include "sweep/sweep_side_surface.h"
#include "sweep/sweep_splines.h"
#include "sweep/sweep_state.h"

namespace {

constexpr unsigned SWEEP_TRACE_SEGMENTS = 10;
constexpr unsigned SWEEP_TRACE_CASES = 20;

// Null while tracing is off at this level, which is why callers test the result before printing.
FILE *trace_at(unsigned level) { return trace_sweep.at(level) ? g_debug_file : nullptr; }

UnitVector3 unit_tangent(const CurveDef *curve, double t) {
  Vector3 d;
  return UnitVector3(*curve->derivative_at(&d, t, 0, 0));
}

// Where the unbounded curve meets the surface: of several, with a plane the crossing most nearly
// along its normal (a tie within the resolution to the larger signed value), else the first.
// Null where they do not meet.
bool curve_meets_surface(const CurveDef *curve, const SurfaceDef *surface, bool choose_by_normal, Point3 *out) {
  CurveBounds bounds(nullptr, 0.0, nullptr, 0.0);
  IntersectionPoint *hits = csi_intersect(curve, surface, &bounds, nullptr);
  // Frees the hits on each return; the chosen position is copied out before that happens.
  struct Owner {
    IntersectionPoint *list;
    ~Owner() { lib_free_intersection_points(list); }
  } owner{hits};
  if (hits == nullptr) return false;
  const IntersectionPoint *chosen = hits;
  if (choose_by_normal) {
    // The start value -1 lets the first hit win. Where a circle crosses a plane at signed values
    // -1 and 1, the sizes tie and the crossing with 1 is taken in either order.
    double best = -1.0, best_signed = 0.0;
    for (const IntersectionPoint *hit = hits; hit != nullptr; hit = hit->next) {
      const double along = vec3_dot(unit_tangent(curve, hit->parameter), surface_normal_at(surface, hit->position));
      const double size = std::fabs(along);
      if (size > best + g_resolution || (std::fabs(size - best) <= g_resolution && along > best_signed)) {
        best = size;
        best_signed = along;
        chosen = hit;
      }
    }
  }
  *out = chosen->position;
  return true;
}

bool is_spline_curve(const CurveDef *curve) { return curve != nullptr && curve->kind() == CURVE_SPLINE; }

bool is_spline_entity(const CurveEntity *curve) {
  return curve != nullptr && is_spline_curve(curve->definition());
}

// How the path meets a plane of normal n at one of its ends: 300003 when it runs in the plane,
// 300002 when a curved path leaves it aslant.
void check_path_end(const HalfEdge *path, const UnitVector3 &tangent, const Vector3 &n) {
  Vector3 across;
  const double along = std::fabs(vec3_dot(tangent, n));
  const CurveKind kind = half_edge_curve_kind(path);
  const bool circle = kind == CURVE_ELLIPSE && half_edge_ellipse(path)->ratio == 1.0;
  // Lines and true circles may leave the plane aslant, so just running within it is refused. The
  // value along is the cosine to the normal, which nears 0 as the tangent sinks into the plane.
  if (kind == CURVE_LINE || circle) {
    if (along < g_direction_tolerance) raise_error(MSG_SWEEP_PATH_IN_PROFILE_PLANE);
    return;
  }
  if (half_edge_is_straight(path)) {
    if (along < g_resolution) raise_error(MSG_SWEEP_PATH_IN_PROFILE_PLANE);
  } else if (vec3_length(vec3_cross(across, tangent, n)) > g_direction_tolerance) {
    // The cross product's length is the sine of the angle to the normal: a tangent 30 degrees off
    // gives 0.5 and is refused here, while a line at that angle passes above.
    raise_error(MSG_SWEEP_PATH_NOT_PERPENDICULAR);
  }
}

UnitVector3 moved_direction(const UnitVector3 &d, const Transform *t) {
  UnitVector3 out;
  return unit3_transform(out, d, t);
}

// One lateral: the half-edge leaving the vertex toward its far point, or null where the vertex
// does not move.
struct Lateral {
  HalfEdge *half_edge = nullptr;
  Point3 far{0.0, 0.0, 0.0};
  // When set, half_edge stays null and the side faces next to this vertex have no edge there.
  bool degenerate = false;
};

// Working data of one call, filled in by the prepare functions in turn. The path copy and the
// temporary plane are released by the destructor, so early returns need no cleanup of their own.
struct Segment {
  HalfEdge *path_copy = nullptr;
  std::unique_ptr<CurveDef> path_curve;
  Point3 start{0.0, 0.0, 0.0}, end{0.0, 0.0, 0.0};
  UnitVector3 start_tangent, end_tangent;
  // Length of the path piece, used to judge how far a slight tilt drifts over it.
  double extent = 0.0;
  // An open run has a lead-in half-edge that gives a lateral but no side face; single_closed means
  // that one path edge closes on itself.
  bool first = false, last = false, open = false, single_closed = false, closed = false;
  PlaneSurface *temporary_plane = nullptr;
  UnitVector3 profile_normal;
  Point3 plane_root{0.0, 0.0, 0.0};
  std::unique_ptr<PlaneDef> end_plane;
  // Borrowed: it points into end_plane or at the caller's surface and is not released here.
  SurfaceDef *end_used = nullptr;  // the end plane or the given end surface
  bool uses_end_plane = true;
  // Both ends of the piece stand perpendicular to the path.
  bool square = false;
  // Set on the last segment of a closed path whose seam normal agrees with the end plane.
  bool closable = false;
  Box3 box;

  ~Segment() {
    // A plane that something else has come to use is left alone.
    if (temporary_plane != nullptr && temporary_plane->uses() == 0) temporary_plane->lose();
    if (path_copy != nullptr) delete_object_tree(path_copy);
  }
};

void offer_edge(Edge *edge, ObjectList *edges, ObjectList *vertices) {
  // Spline edges are kept out of the lists.
  if (edge == nullptr || is_spline_entity(edge->curve)) return;
  edges->add(edge);
  vertices->add(edge->start_vertex);
  vertices->add(edge->end_vertex);
}

// The path copy, its ends and the flags of the segment.
void prepare_path(Segment &s, HalfEdge *path, HalfEdge *first_path, HalfEdge *last_path, const Transform *t,
                  int count, int swept_count, int path_closed) {
  sweep_half_edge_copy(&s.path_copy, path, t, 0);
  HalfEdgeCurveCopy copy = half_edge_curve_copy(s.path_copy);
  // The curve moves into the segment, while the copied range stays behind in the local and is read
  // for the extent below.
  s.path_curve = std::move(copy.curve);
  s.start = half_edge_start(s.path_copy);
  s.end = half_edge_end(s.path_copy);
  s.start_tangent = half_edge_start_direction(s.path_copy);
  s.end_tangent = half_edge_end_direction(s.path_copy);
  if (s.path_curve != nullptr) s.extent = std::fabs(s.path_curve->length_between(copy.range.low, copy.range.high));
  s.first = path == first_path;
  s.last = path == last_path;
  // The walk makes a lateral on each of its count visits and a side face from the second on, so an
  // open run of four visits has three edges to sweep. A closed ring of four gets its fourth face
  // after the walk.
  s.open = count != swept_count;
  s.closed = path_closed != 0;
  s.single_closed = s.first && s.last && s.closed;
}

// The profile plane: the face's plane surface, or a temporary one through the profile.
void prepare_profile_plane(Segment &s, HalfEdge *profile, Face *face, int swept_count) {
  const SurfaceEntity *surface = face->surface;
  if (surface != nullptr) {
    if (surface->type_code(2) != g_type_code_plane_surface) raise_error(MSG_SWEEP_PROFILE_NOT_PLANAR);
  } else {
    // The face has no surface here when an earlier loop of it was just swept in this segment,
    // since move_profile_face clears it until the last loop.
    if (sweep_profile_plane(profile, &s.temporary_plane, swept_count, &s.start_tangent, s.open ? 1 : 0) == 0)
      raise_error(MSG_SWEEP_PROFILE_NOT_PLANAR);
    surface = s.temporary_plane;
  }
  const auto *plane = static_cast<const PlaneDef *>(surface->definition());
  s.profile_normal = plane->normal;
  s.plane_root = plane->root;
}

// What the first segment of the outer loop records for the whole sweep.
void record_sweep_start(Segment &s, HalfEdge *profile, Face *face, int swept_count, bool outer) {
  if (outer) {
    Vector3 off;
    point3_diff(off, s.start, s.plane_root);
    // The dot product is the distance of the path's start from the profile plane; the start may
    // lie anywhere within that plane.
    if (vec3_length(off) > g_resolution && std::fabs(vec3_dot(off, s.profile_normal)) > g_resolution)
      raise_error(MSG_SWEEP_PATH_OFF_PROFILE_PLANE);
    // Compares the plane's own normal with the path, without the face's sense; move_profile_face
    // uses it to keep the same side at the far end.
    g_sweep_normal_flipped = vec3_dot(s.profile_normal, s.start_tangent) < 0.0 ? 1 : 0;
    UnitVector3 oriented = s.profile_normal;
    if (face->sense() != 0) unit3_neg(oriented, oriented);
    // The recorded normal points along the path. With plane normal z, face sense 1 and a path
    // along z, oriented is -z, so z is recorded and the warning is raised.
    if (vec3_dot(oriented, s.start_tangent) >= 0.0) {
      g_sweep_start_normal = oriented;
    } else {
      unit3_neg(g_sweep_start_normal, oriented);
      raise_warning(MSG_SWEEP_PROFILE_NORMAL_REVERSED);
    }
  }
  // From here on the values are recorded for each loop of the first segment, not just the outer
  // one.
  g_sweep_profile_face = face;
  g_sweep_profile_loop = face->first_loop;
  HalfEdge *back = profile->partner;
  g_sweep_back_loop = back != nullptr ? back->loop() : nullptr;
  g_sweep_back_face = g_sweep_back_loop != nullptr ? g_sweep_back_loop->face : nullptr;
  g_sweep_body = face->shell != nullptr && face->shell->region != nullptr ? face->shell->region->body : nullptr;
  // Without a partner there is no face behind the profile, so its swept half-edges are noted for
  // joining at the start.
  if (back == nullptr) {
    HalfEdge *member = profile;
    for (int i = 0; i < swept_count; ++i, member = member->next) g_sweep_start_joins->add(member);
  }
}

// The end plane (or surface) of the segment, and the squareness of the piece.
void prepare_end(Segment &s, HalfEdge *path, HalfEdge *first_path, HalfEdge *last_path, const Transform *t,
                 SurfaceDef *end_surface, bool outer) {
  Vector3 across;
  // Besides the angle, the drift counts: a sine of 0.000001 over a length of 1000 moves the end by
  // 0.001, which must still be within the resolution.
  const bool start_square = std::fabs(std::fabs(vec3_dot(s.start_tangent, s.profile_normal)) - 1.0) <
                                g_direction_tolerance &&
                            vec3_length(vec3_cross(across, s.start_tangent, s.profile_normal)) * s.extent <=
                                g_resolution;
  UnitVector3 closing;
  if (s.closed) {
    // The seam of a closed path is mitred like any corner: its normal halves the angle between the
    // direction arriving and the one leaving.
    vec3_unit_sum(&closing, &static_cast<const Vector3 &>(moved_direction(half_edge_start_direction(first_path), t)),
                  &static_cast<const Vector3 &>(moved_direction(half_edge_end_direction(last_path), t)));
  }
  // The profile already lies at the seam, so its plane has to be the mitre plane there; otherwise
  // the last piece could not meet the first.
  if (s.closed && s.first && vec3_length(vec3_cross(across, closing, s.profile_normal)) > g_direction_tolerance)
    raise_error(MSG_SWEEP_CLOSING_MITRE_SKEW);
  UnitVector3 normal;
  if (s.last && s.closed) {
    // The last piece of a closed path ends in the plane in which the sweep began.
    normal = g_sweep_start_normal;
  } else if (s.last) {
    normal = s.end_tangent;
  } else {
    const Vector3 next_start = moved_direction(half_edge_start_direction(path->next), t);
    const Vector3 end_tangent = s.end_tangent;
    // A path turning from x to y gets the normal (0.707, 0.707, 0), a mitre at 45 degrees.
    // Doubling back from x to -x sums to nothing and leaves the normal null.
    vec3_unit_sum(&normal, &end_tangent, &next_start);
  }
  if (normal.is_null() && end_surface == nullptr) raise_error(MSG_SWEEP_MITRE_UNDEFINED);
  const Vector3 plane_normal = normal;
  s.end_plane = std::make_unique<PlaneDef>(&s.end, &plane_normal);
  // A given end surface counts on the last segment; the earlier ones end at their mitre planes.
  s.uses_end_plane = !(s.last && end_surface != nullptr);
  s.end_used = s.uses_end_plane ? s.end_plane.get() : end_surface;
  const UnitVector3 end_normal = s.uses_end_plane ? normal : surface_normal_at(end_surface, s.end);
  if (s.last && s.closed && end_surface == nullptr)
    s.closable = vec3_length(vec3_cross(across, closing, normal)) < g_direction_tolerance;
  check_path_end(path, s.end_tangent, normal);
  const bool end_square = std::fabs(std::fabs(vec3_dot(s.end_tangent, end_normal)) - 1.0) < g_direction_tolerance;
  s.square = start_square && end_square;
  // Recorded once for the outer loop and read again when the profile face takes over the end
  // surface.
  if (outer) g_sweep_end_normal_flipped = vec3_dot(s.end_tangent, end_normal) < 0.0 ? 1 : 0;
}

// The box that bounds the piece's surfaces and curves.
void prepare_box(Segment &s, HalfEdge *profile, int count) {
  s.box = Box3(Point3(0.0, 0.0, 0.0));
  HalfEdge *member = profile;
  for (int i = 0; i < count; ++i, member = member->next) {
    Box3 edge;
    s.box.unite(*edge_box(&edge, member->edge, nullptr));
    member->edge->set_box(nullptr);
  }
  // A copy, because s.box grows while the corners are being carried.
  const Box3 profile_box = s.box;
  for (int corner = 0; corner < 8; ++corner) {
    // The bits pick the corner: 5, binary 101, takes high x, low y and high z.
    const Point3 p((corner & 1) != 0 ? profile_box.x.high : profile_box.x.low,
                   (corner & 2) != 0 ? profile_box.y.high : profile_box.y.low,
                   (corner & 4) != 0 ? profile_box.z.high : profile_box.z.low);
    Point3 carried;
    // A corner that finds no end point comes back as the origin, which the box has held from the
    // start, so it adds nothing.
    s.box.unite(Box3(*sweep_point_to_end_surface(&carried, &p, s.path_curve.get(), s.end_used)));
  }
  Box3 path_box;
  s.box.unite(*edge_box(&path_box, s.path_copy->edge, nullptr));
}

// The lateral of R's end vertex, entered in the profile loop after R.
Lateral make_lateral(Segment &s, HalfEdge *r, bool first_visit, int count, double measure, ObjectList *edges,
                     ObjectList *vertices) {
  Lateral lateral;
  int degenerate = 0;
  std::unique_ptr<CurveDef> curve(sweep_side_curve_general(r, s.path_copy, &s.start, &s.start_tangent, &degenerate,
                                                           first_visit && s.open ? 1 : 0, count, measure));
  const Point3 v = half_edge_end(r);
  // No curve is acceptable when the vertex was reported as staying in place; it then serves as its
  // own far point.
  if (curve == nullptr) {
    if (degenerate == 0) raise_error(MSG_SWEEP_NO_LATERAL_CURVE);
    lateral.degenerate = true;
    lateral.far = v;
    return lateral;
  }
  if (is_spline_curve(curve.get()) && s.uses_end_plane) {
    Interval range;
    curve->param_range(&range, nullptr);
    Point3 start, end;
    curve->point_at(&start, range.low, 0, 0);
    curve->point_at(&end, range.high, 0, 0);
    // A spline lateral already stops at the end plane, so no intersection is needed: its far point
    // is whichever end is not the profile vertex.
    lateral.far = point_distance(start, v) >= g_resolution ? start : end;
  } else if (!curve_meets_surface(curve.get(), s.end_used, s.uses_end_plane, &lateral.far)) {
    raise_error(MSG_SWEEP_LATERAL_MISSES_END);
  }
  if (sweep_lateral_nondegenerate(&v, &lateral.far, curve.get()) == 0) {
    lateral.degenerate = true;
    return lateral;
  }
  // A path of one closed edge brings the vertex back to where it began, so its point is used again
  // instead of a second one on the same spot.
  PointEntity *point = s.single_closed ? r->end_vertex()->point : new PointEntity(lateral.far);
  CurveEntity *entity = curve_def_make_entity(curve.get());
  lateral.half_edge = make_edge_from_geometry(r, point, entity, nullptr, nullptr, nullptr, 0);
  if (!is_spline_curve(curve.get())) offer_edge(lateral.half_edge->edge, edges, vertices);
  if (FILE *out = trace_at(SWEEP_TRACE_CASES))
    std::fprintf(out, "sweep: lateral to %g %g %g\n", lateral.far.x, lateral.far.y, lateral.far.z);
  return lateral;
}

// The side face of R between its two laterals; its far edge's half-edge in the profile loop.
HalfEdge *make_side_face(Segment &s, HalfEdge *r, const Lateral &before, const Lateral &after, double measure,
                         ObjectList *edges, ObjectList *vertices, ObjectList *param_curve_half_edges) {
  std::unique_ptr<SurfaceDef> surface(sweep_side_surface(r, s.path_copy, &s.box, measure));
  if (surface == nullptr) raise_error(MSG_SWEEP_NO_SIDE_SURFACE);
  // The far edge lies where the side surface meets the end, and passes through the far point of
  // the lateral after R.
  std::unique_ptr<CurveDef> far(
      sweep_side_curve(surface.get(), s.end_used, &after.far, s.path_copy, r, s.square ? 1 : 0, &s.box, measure));
  if (far == nullptr) raise_error(MSG_SWEEP_NO_FAR_CURVE);
  // The laterals sit directly after and before R in the loop. Where one is missing R itself takes
  // its place, so an edge with both ends fixed passes itself twice.
  HalfEdge *first = after.degenerate ? r : r->next;
  HalfEdge *second = before.degenerate ? r : r->previous;
  const bool spline_side = surface->kind() == SURF_SPLINE;
  const bool spline_far = is_spline_curve(far.get());
  HalfEdge *made = sweep_build_faces(first, second, curve_def_make_entity(far.get()),
                                     surface_def_make_entity(surface.get()), nullptr, nullptr);
  // On the closing piece of a closed path the far edge is not offered.
  if (!s.single_closed && !(s.last && s.closed) && !spline_side && !spline_far) offer_edge(made->edge, edges, vertices);
  if (spline_side) {
    // Collects the whole ring of the new face, whose half-edges need parameter curves on a spline
    // surface.
    HalfEdge *member = made;
    do {
      param_curve_half_edges->add(member);
      member = member->next;
    } while (member != nullptr && member != made);
  }
  // The made half-edge belongs to the side face; its partner is the one that carries the profile
  // loop on.
  return made->partner;
}

bool sweeps_no_face(const HalfEdge *r, const Lateral &before, const Lateral &after) {
  // A straight edge whose two ends stay in place, such as one lying on the axis of a revolve,
  // sweeps out nothing.
  return half_edge_curve_kind(r) == CURVE_LINE && before.degenerate && after.degenerate;
}

// The profile edge goes to the final merge unless the segment's shape keeps it apart.
void offer_profile_edge(const Segment &s, HalfEdge *r, bool first_visit, const Lateral &before,
                        const Lateral &after, ObjectList *edges, ObjectList *vertices) {
  if (s.single_closed || (first_visit && s.open)) return;
  // Edges at the seam of a closed path are left out of the lists.
  if (s.closed && (s.first || s.last)) return;
  if (half_edge_curve_kind(r) == CURVE_LINE && after.degenerate && (before.degenerate || first_visit)) return;
  offer_edge(r->edge, edges, vertices);
}

// The profile face moves to the end of the segment, or waits without surface for the next loop.
void move_profile_face(const Segment &s, Face *face, int last_loop) {
  if (last_loop == 0) {
    face->set_surface(nullptr);
    return;
  }
  if (s.uses_end_plane) {
    UnitVector3 normal = s.end_plane->normal;
    // Keeps the face on the side of the path it had at the start: a profile normal against the
    // path stays against it at the end.
    if (g_sweep_normal_flipped != 0) unit3_neg(normal, normal);
    face->set_surface(new PlaneSurface(&s.end_plane->root, &normal));
    return;
  }
  std::unique_ptr<SurfaceDef> end(s.end_used->clone());
  // Reversed when just one flag is set. If the profile normal ran with the path and the end
  // surface's runs against it, one reversal makes them agree; two flags need none. The clone
  // leaves the caller's surface unchanged.
  if ((g_sweep_end_normal_flipped != 0) != (g_sweep_normal_flipped != 0)) end->reverse();
  face->set_surface(surface_def_make_entity(end.get()));
}

}  // namespace

int sweep_segment(HalfEdge *profile, HalfEdge *path, HalfEdge *first_path, HalfEdge *last_path,
                  const Transform *path_to_profile, int count, int swept_count, SurfaceDef *end_surface,
                  int path_closed, HalfEdge **next_profile, ObjectList *edges, ObjectList *vertices,
                  ObjectList *param_curve_half_edges, int last_loop, double measure) {
  // The kinds of path and profile curves are checked before anything is built.
  sweep_check_curve_kind(path);
  HalfEdge *checked = profile;
  for (int i = 0; i < count; ++i, checked = checked->next) sweep_check_curve_kind(checked);
  Segment s;
  prepare_path(s, path, first_path, last_path, path_to_profile, count, swept_count, path_closed);
  Face *face = profile->loop()->face;
  const bool outer = s.first && profile->loop() == face->first_loop;
  if (FILE *out = trace_at(SWEEP_TRACE_SEGMENTS))
    std::fprintf(out, "sweep: segment first %d last %d count %d swept %d\n", s.first, s.last, count, swept_count);
  // Runs before record_sweep_start, which adds to the join list.
  if (outer) sweep_joins_begin();
  prepare_profile_plane(s, profile, face, swept_count);
  if (s.first) record_sweep_start(s, profile, face, swept_count, outer);
  check_path_end(s.path_copy, s.start_tangent, s.profile_normal);
  prepare_end(s, path, first_path, last_path, path_to_profile, end_surface, outer);
  prepare_box(s, profile, count);

  // Walk from the half-edge before the profile; each visit makes the lateral at its end vertex
  // and, from the second on, the side face between the laterals at its two ends.
  HalfEdge *first_visited = profile->previous;
  const Vector3 profile_tangent = half_edge_start_direction(first_visited);
  const Vector3 profile_normal = s.profile_normal;
  const Vector3 end_normal = s.end_plane->normal;
  // Goes on the path copy before the laterals and side faces are made from that copy.
  new SweepFrameAttribute(s.path_copy, &profile_tangent, &profile_normal, &end_normal, nullptr, nullptr, nullptr);
  std::vector<HalfEdge *> visited;
  std::vector<Lateral> laterals;
  HalfEdge *member = first_visited;
  HalfEdge *next_out = nullptr;
  for (int i = 0; i < count; ++i) {
    HalfEdge *r = member;
    // Advanced before the lateral is made, because make_lateral enters a new half-edge after r and
    // r->next would then lead onto it.
    member = member->next;
    const bool first_visit = i == 0;
    const Lateral lateral = make_lateral(s, r, first_visit, count, measure, edges, vertices);
    visited.push_back(r);
    laterals.push_back(lateral);
    if (first_visit) continue;
    // The reference holds for this round, as the next push_back comes after its last use.
    const Lateral &before = laterals[laterals.size() - 2];
    if (!sweeps_no_face(r, before, lateral))
      next_out = make_side_face(s, r, before, lateral, measure, edges, vertices, param_curve_half_edges);
    offer_profile_edge(s, r, false, before, lateral, edges, vertices);
  }
  // For a ring A, B, C, D with profile A the visits are D, A, B, C, and the loop above makes the
  // faces of A, B and C. D is left, between the lateral of C, made last, and its own, made first.
  const Lateral &at_start = laterals.back();
  const Lateral &at_end = laterals.front();
  if (!s.open && !sweeps_no_face(first_visited, at_start, at_end)) {
    next_out = make_side_face(s, first_visited, at_start, at_end, measure, edges, vertices, param_curve_half_edges);
    offer_profile_edge(s, first_visited, true, at_start, at_end, edges, vertices);
  } else if (at_end.half_edge != nullptr) {
    // An open run goes on from the neighbour of the first lateral that is not the lead-in
    // half-edge.
    next_out = at_end.half_edge->next != first_visited ? at_end.half_edge->next : at_end.half_edge->previous;
  } else {
    // Nothing leaves the first vertex here, so the loop simply continues after the first visited
    // half-edge.
    next_out = first_visited->next;
  }
  *next_profile = next_out;

  // Waits until the side faces are done, since this replaces or clears the surface of the face.
  move_profile_face(s, face, last_loop);
  if (s.last && s.closed && s.closable) sweep_close_closed_path(last_loop, edges, vertices);
  // Later loops and segments still read the shared state, so it is cleared after the final loop of
  // the final segment and not before.
  if (s.last && last_loop != 0) sweep_state_clear();
  return 1;
}

// Carries a point along a path of its own, shaped like the given one, to the end surface. The
// origin is returned when the path's kind or shape is not handled or the surface is missed.
Point3 *sweep_point_to_end_surface(Point3 *out, const Point3 *corner, const CurveDef *path, const SurfaceDef *end) {
  *out = Point3(0.0, 0.0, 0.0);
  std::unique_ptr<CurveDef> through;
  bool by_normal = true;
  switch (path->kind()) {
    case CURVE_LINE:
      through = std::make_unique<LineDef>(corner, &static_cast<const LineDef *>(path)->direction, 1.0);
      break;
    case CURVE_ELLIPSE: {
      const auto *ellipse = static_cast<const EllipseDef *>(path);
      Vector3 from_centre;
      // A corner on the axis does not move when revolved, and no circle could be drawn through it.
      if (vec3_length(radial_part(point3_diff(from_centre, *corner, ellipse->centre), ellipse->normal)) < g_resolution) {
        *out = *corner;
        return out;
      }
      auto circle = std::make_unique<EllipseDef>();
      sweep_circle_through_point(circle.get(), ellipse, corner);
      through = std::move(circle);
      break;
    }
    case CURVE_SPLINE: {
      const SplineCurveData *spline = static_cast<const SplineCurveDef *>(path)->spline();
      UnitVector3 n;
      const SweepPolygonShape shape = spline_polygon_shape(spline, &n);
      if (shape == POLYGON_STRAIGHT) {
        UnitVector3 tangent;
        SplineCurveData::start_tangent(tangent, spline);
        through = std::make_unique<LineDef>(corner, &tangent, 1.0);
      } else if (shape == POLYGON_PLANE) {
        Point3 start;
        SplineCurveData::start_point(start, spline);
        Vector3 offset;
        // The offset leads from the spline's start to the corner: from (1, 0, 0) to (1, 2, 0) it
        // is (0, 2, 0).
        point3_diff(offset, *corner, start);
        SplineCurveData *moved = SplineCurveData::offset_toward({const_cast<SplineCurveData *>(spline), &offset});
        if (moved == nullptr) return out;
        through = std::make_unique<SplineCurveDef>(moved, 0.0, nullptr, nullptr, nullptr, nullptr);
      } else {
        return out;
      }
      break;
    }
    default:
      return out;
  }
  if (!curve_meets_surface(through.get(), end, by_normal, out)) {
    if (FILE *trace = trace_at(SWEEP_TRACE_SEGMENTS))
      std::fprintf(trace, "sweep: a box corner's path misses the end surface\n");
  }
  return out;
}

// Tells whether a lateral has any length. Ends closer than the resolution still count when the
// curve is closed or periodic, because a full turn returns to its start; without a curve they do
// not.
int sweep_lateral_nondegenerate(const Point3 *vertex, const Point3 *far, const CurveDef *lateral) {
  if (point_distance(*vertex, *far) >= g_resolution) return 1;
  return lateral != nullptr && (lateral->is_closed() != 0 || lateral->is_periodic() != 0) ? 1 : 0;
}
