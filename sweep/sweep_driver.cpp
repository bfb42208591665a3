/*
 * Sweeps a profile along a path, one path segment after another for each loop of the profile face,
 * and then tidies the body. A wire profile is first turned into a temporary face, and an open one
 * is closed by an extra half-edge that is counted in the ring but not swept. Each segment is
 * handled in one of three ways: translated in mode 1, drafted when there is a draft angle, or
 * swept straight, and it hands the next segment its starting half-edge. Edges, vertices and
 * half-edges needing parameter curves gather in lists that are worked off after the last loop,
 * before the closing merges and splits.
 */
#include "sweep/sweep_driver.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/face_edge_direction.h"
#include "geometry/entities/half_edge_param_curves.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/entities/line_curve.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/surfaces/surface_def.h"
#include "model/attributes/attribute.h"
#include "model/objects/object_list.h"
#include "model/objects/outside_operations.h"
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
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "operations/building/connected_split.h"
#include "curveint/containment/edge_containment.h"
#include "operations/faces/face_fit_surface.h"
#include "operations/tidying/merge_redundant.h"
#include "operations/edges/wire_building.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/transform.h"
#include "sweep/sweep_axis_check.h"
#include "sweep/sweep_close_ring.h"
#include "sweep/sweep_drafted.h"
#include "sweep/sweep_face_sides.h"
#include "sweep/sweep_profile_plane.h"
#include "sweep/sweep_queries.h"
#include "sweep/sweep_segment.h"
#include "sweep/sweep_state.h"
#include "sweep/sweep_translate.h"

TraceOption trace_sweep_driver("trace_sweep_driver");

namespace {

// Null when the level is off, so a caller can test and print in one if statement.
FILE *trace_at(unsigned level) { return trace_sweep_driver.at(level) ? g_debug_file : nullptr; }

// The path's half-edges along next, until next is null, the half-edge itself or the first again.
int path_count(const HalfEdge *path, const HalfEdge **last) {
  // The walk is stepped at each move because a wrongly linked ring might never return to path. A
  // path of one segment gives 1 and itself as last.
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  int count = 1;
  const HalfEdge *member = path;
  while (member->next != nullptr && member->next != member && member->next != path) {
    walk.step();
    member = member->next;
    ++count;
  }
  *last = member;
  return count;
}

// The half-edges in the ring from first back to itself (or to an open end).
int ring_count(const HalfEdge *first) {
  // Counting starts at first, so on an open chain anything before it is left out.
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  int count = 0;
  const HalfEdge *member = first;
  do {
    walk.step();
    ++count;
    member = member->next;
  } while (member != nullptr && member != first);
  return count;
}

// An option that is not registered counts as on.
bool option_allows(const char *name) {
  const NamedOption *option = option_find(name);
  return option == nullptr || option->is_on();
}

// Null when any link from face to region is missing, so callers test the body before using it.
Body *body_of_face(const Face *face) {
  const Shell *shell = face != nullptr ? face->shell : nullptr;
  return shell != nullptr && shell->region != nullptr ? shell->region->body : nullptr;
}

Transform transform_or_identity(const Transform *t) { return t != nullptr ? *t : Transform(); }

// Moves the profile back until the closing half-edge comes before it.
HalfEdge *after_closing(HalfEdge *profile, const HalfEdge *closing) {
  // The sweep leaves out the last half-edge of an open profile's ring by counting one less, so the
  // closing one must come last, just before the profile. It must be in this ring, or the walk does
  // not find it.
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  while (profile->previous != closing) {
    walk.step();
    profile = profile->previous;
  }
  return profile;
}

// The closing join of a straight sweep along a closed path: the mitre must lie along the profile
// normal, and a smooth join must not turn back.
void check_closing_join(HalfEdge **profile, const HalfEdge *first_path, const HalfEdge *last_path,
                        const Transform &path_to_profile, const Transform *path_transform, int count, bool open,
                        const HalfEdge *closing, int *swept_count, int *ring) {
  // Directions are compared in the profile's space, so the path's are brought there first.
  UnitVector3 t0, t1;
  unit3_transform(t0, half_edge_start_direction(first_path), &path_to_profile);
  unit3_transform(t1, half_edge_end_direction(last_path), &path_to_profile);
  PlaneSurface *plane = nullptr;
  if (sweep_profile_plane(*profile, &plane, count, &t0, open ? 1 : 0) == 0) raise_error(MSG_SWEEP_PROFILE_NOT_PLANAR);
  const UnitVector3 n = static_cast<const PlaneDef *>(plane->definition())->normal;
  // The plane was made only for its normal, which has been copied by now.
  plane->lose();
  UnitVector3 bisector;
  const Vector3 a = t0, b = t1;
  vec3_unit_sum(&bisector, &a, &b);
  Vector3 across;
  // The length of the cross product is the sine of the angle between bisector and normal. For path
  // directions (1,0,0) and (0,1,0) the normal must lie along (0.707,0.707,0), in either sense.
  if (vec3_length(vec3_cross(across, bisector, n)) > g_direction_tolerance) raise_error(MSG_SWEEP_CLOSING_MITRE_SKEW);
  // The directions differ, so this is a real corner and the mitre test above is enough.
  if (vec3_length(vec3_cross(across, t0, t1)) >= g_direction_tolerance) return;
  // Parallel but opposite directions mean that the path doubles back on itself.
  if (vec3_dot(t0, t1) < k_sweep_zero) raise_error(MSG_SWEEP_LATERAL_SELF_CROSSING);
  if (half_edge_curve_kind(last_path) == CURVE_ELLIPSE) {
    const EllipseDef *ellipse = half_edge_ellipse(last_path);
    Point3 centre;
    point3_transform(centre, ellipse->centre, path_transform);
    UnitVector3 normal;
    unit3_transform(normal, half_edge_ellipse_normal(last_path), path_transform);
    const Vector3 axis = normal;
    sweep_check_axis(*profile, &centre, &axis);
    // The axis check may have changed the ring, so the profile is put back behind the closing
    // half-edge and both counts are taken afresh.
    if (closing != nullptr) *profile = after_closing(*profile, closing);
    *ring = ring_count(*profile);
    *swept_count = *ring - (closing != nullptr ? 1 : 0);
  }
}

// After a straight sweep along an open path the profile face keeps the loops that still have
// half-edges, or goes when none is left.
void tidy_profile_face(Face *face) {
  sweep_clear_face_boxes(face);
  Loop *before = nullptr;
  for (Loop *loop = face->first_loop; loop != nullptr;) {
    // Read before the loop may be given up below.
    Loop *next = loop->next;
    if (loop->first_half_edge == nullptr) {
      // The empty loop is unlinked from its predecessor, or from the face when it was the first;
      // before stays put, so that several empty loops in a row are all bridged.
      if (before != nullptr)
        before->set_next(next);
      else
        face->set_first_loop(next);
      loop->backup();
      loop->lose();
    } else {
      before = loop;
    }
    loop = next;
  }
  if (face->first_loop == nullptr) {
    // No boundary is left, so the face is taken out of its shell first and then deleted.
    sweep_remove_face(face);
    delete_object_tree(face);
    return;
  }
  const SurfaceDef *surface = face->surface != nullptr ? face->surface->definition() : nullptr;
  // Parameter curves are remade only on a spline surface.
  if (surface == nullptr || surface->kind() != SURF_SPLINE) return;
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    HalfEdge *member = loop->first_half_edge;
    do {
      HalfEdge *current = member;
      // The old curve is dropped first so that a new one is made. The call gets the address of a
      // copy, which keeps the loop's own pointer unaffected.
      current->set_param_curve(nullptr);
      half_edge_make_param_curve(&current, 1);
      member = member->next;
    } while (member != nullptr && member != loop->first_half_edge);
  }
}

// The edges the segments offered, merged where their faces allow it, then their vertices.
void merge_offered(ObjectList *edges) {
  ObjectList merge_list, vertex_list;
  for (int i = 0; i < edges->count(); ++i) {
    auto *edge = static_cast<Edge *>(edges->get(i));
    // The list can hold gaps, removed entries and edges that no half-edge uses any more.
    if (edge == nullptr || edge == OBJECT_LIST_REMOVED || edge->half_edge == nullptr) continue;
    const Loop *loop = edge->half_edge->loop();
    // A seam, used both ways by one loop, closes a face round its surface: it is never redundant.
    const HalfEdge *other = edge->half_edge->partner;
    if (other != nullptr && other->loop() == loop) continue;
    const Face *face = loop != nullptr ? loop->face : nullptr;
    const SurfaceDef *surface = face != nullptr && face->surface != nullptr ? face->surface->definition() : nullptr;
    // Edges on a periodic spline surface are kept as well, whichever loop lies on the other side.
    if (surface != nullptr && surface->kind() == SURF_SPLINE &&
        (surface->is_periodic_u() != 0 || surface->is_periodic_v() != 0))
      continue;
    merge_list.add(edge);
    vertex_list.add(edge->start_vertex);
    vertex_list.add(edge->end_vertex);
  }
  // Edges go first; the vertices at the ends of the candidates are then merged from the same list.
  merge_edges(&merge_list, &vertex_list, nullptr);
  merge_vertices(&vertex_list, nullptr);
}

}  // namespace

// Returns 1 when every segment of every loop succeeded and 0 as soon as one drafted or straight
// segment reports failure; unsuitable input is raised as an error instead.
int sweep_profile(HalfEdge *profile, int side, HalfEdge *path, const SurfaceDef *end_surface,
                  const double *draft_angle, int draft_option, int mode, double path_measure) {
  // The sweep's joining lists and recorded faces go with every way out.
  struct StateGuard {
    ~StateGuard() { sweep_state_clear(); }
  } state_guard;
  if (FILE *out = trace_at(30))
    std::fprintf(out, "sweep_profile: side %d mode %d option %d measure %g\n", side, mode, draft_option, path_measure);
  ObjectList new_half_edges, old_half_edges;
  // May move profile to another half-edge, so nothing is read from it before this.
  sweep_prepare_profile(&profile, side, &new_half_edges, &old_half_edges);

  // A null draft angle means no draft.
  const double draft = draft_angle != nullptr ? *draft_angle : k_sweep_zero;
  const bool no_draft = std::fabs(draft) < g_direction_tolerance;
  if (mode == 1 && !no_draft) raise_error(MSG_SWEEP_DRAFT_IN_MODE_ONE);
  // Written as a negated range test, so a draft that is not a number is refused too.
  if (!(draft >= (1.0 + g_direction_tolerance) * k_sweep_draft_min &&
        draft <= (k_sweep_one - g_direction_tolerance) * k_sweep_draft_max))
    raise_error(MSG_SWEEP_DRAFT_FAILED);

  const HalfEdge *last_path = nullptr;
  const int segments = path_count(path, &last_path);
  // The measure is shared equally and its sign dropped: -6 over 3 segments gives 2 for each.
  const double measure = std::fabs(path_measure) / segments;
  bool path_closed = point_distance(half_edge_end(last_path), half_edge_start(path)) < g_direction_tolerance;
  // A path whose ends meet still counts as open when each segment's measure is not zero and not a
  // whole number of full turns.
  if (measure > g_direction_tolerance && std::fmod(measure, k_sweep_full_turn) > g_resolution) path_closed = false;
  if (path_closed && !no_draft) raise_error(MSG_SWEEP_DRAFT_CLOSED_PATH);
  const Transform *path_transform = object_body_transform(path);
  Transform profile_inverse;
  transform_inverse(object_body_transform(profile), profile_inverse);
  Transform path_to_profile;
  const Transform path_t = transform_or_identity(path_transform);
  // Path coordinates go through the path body's transform and then the inverse of the profile
  // body's.
  transform_compose(path_to_profile, &path_t, &profile_inverse);

  Wire *wire = profile->wire();
  const bool in_wire = wire != nullptr;
  bool one_sided = in_wire;
  Face *temporary_face = nullptr;
  if (in_wire) {
    if (wire->next != nullptr) raise_error(MSG_SWEEP_PROFILE_SEVERAL_WIRES);
    // The reversal works on the wire, so it comes before the wire is made into a face.
    if (mode == 1) profile = sweep_translate_reverse_wire(profile);
    sweep_wire_body_to_face(wire->body);
    // Remembered because this face exists only for the sweep and may have to go again at the end.
    temporary_face = profile->loop()->face;
  }
  // sweep_prepare_profile has moved an open wire's profile to its first half-edge, and
  // sweep_wire_body_to_face has set the previous link there to null.
  const bool open = profile->previous == nullptr;
  if (open && !in_wire) raise_error(MSG_SWEEP_OPEN_PROFILE_NOT_WIRE);
  HalfEdge *closing = open ? sweep_close_open_profile(profile) : nullptr;
  // Looked up only now, since a wire profile had no face before the conversion.
  Face *profile_face = profile->loop()->face;
  Body *body = body_of_face(profile_face);
  std::unique_ptr<SurfaceDef> end_clone;
  if (end_surface != nullptr) {
    // The end surface is moved into the profile's space as a clone, so the caller's surface stays
    // as it was.
    end_clone.reset(end_surface->clone());
    end_clone->transform(&profile_inverse);
  }
  // A face in a body of at most two faces is treated like a wire when shells and regions are split
  // at the end.
  if (!in_wire && path_closed) one_sided = body_face_count(body) <= 2;
  if (!in_wire) sweep_notify_face_attributes(profile_face);

  ObjectList edges, vertices, param_curve_half_edges;
  for (Loop *loop = profile->loop(); loop != nullptr; loop = loop->next) {
    if (sweep_is_vertex_loop(loop) != 0) continue;
    const int last_loop = loop->next == nullptr ? 1 : 0;
    // The given half-edge leads its own loop; other loops start at their first.
    HalfEdge *loop_profile = loop == profile->loop() ? profile : loop->first_half_edge;
    int count = ring_count(loop_profile);
    // An open profile of 4 half-edges has a ring of 5 with the closing one, and 4 are swept.
    int swept_count = count - (open ? 1 : 0);
    HalfEdge *segment = path;
    for (;;) {
      if (FILE *out = trace_at(20)) std::fprintf(out, "sweep_profile: loop count %d swept %d\n", count, swept_count);
      HalfEdge *next_profile = nullptr;
      // Mode 1 walks the profile along the path; otherwise the segment is swept drafted or straight.
      const bool straight = mode != 1 && no_draft;
      if (mode == 1) {
        sweep_translate_profile_edges(loop_profile, count, segment, &path_to_profile);
        sweep_translate_profile_faces(loop_profile, swept_count, segment, &path_to_profile);
        sweep_collect_piece_lists(loop_profile, swept_count, &edges, &vertices, &param_curve_half_edges);
      }
      // Both counts are passed by address, so a drafted segment can change them for the segments
      // after it.
      if (!no_draft && sweep_segment_drafted(loop_profile, segment, path, const_cast<HalfEdge *>(last_path),
                                             &path_to_profile, &count, &swept_count, end_clone.get(), draft,
                                             draft_option, &next_profile, &param_curve_half_edges) == 0)
        return 0;
      // Tested once per loop, at the first segment, and only for a path of several segments whose
      // last one ends at the first one's start vertex.
      if (straight && segment == path && segments > 1 && last_path->end_vertex() == path->start_vertex())
        check_closing_join(&loop_profile, path, last_path, path_to_profile, path_transform, count, open, closing,
                           &swept_count, &count);
      // An arc segment turns the profile about the arc's axis, so the profile is checked against
      // that axis before it is swept.
      if (straight && half_edge_curve_kind(segment) == CURVE_ELLIPSE) {
        const EllipseDef *ellipse = half_edge_ellipse(segment);
        Point3 centre;
        point3_transform(centre, ellipse->centre, path_transform);
        UnitVector3 normal;
        unit3_transform(normal, ellipse->normal, path_transform);
        const Vector3 axis = normal;
        sweep_check_axis(loop_profile, &centre, &axis);
        // The check may cut chords into the ring where the profile touches the axis: count again.
        if (closing != nullptr) loop_profile = after_closing(loop_profile, closing);
        count = ring_count(loop_profile);
        swept_count = count - (open ? 1 : 0);
      }
      if (straight &&
          sweep_segment(loop_profile, segment, path, const_cast<HalfEdge *>(last_path), &path_to_profile, count,
                        swept_count, end_clone.get(), path_closed ? 1 : 0, &next_profile, &edges, &vertices,
                        &param_curve_half_edges, last_loop, measure) == 0)
        return 0;
      HalfEdge *next_segment = segment->next;
      // When the segment names no successor, as in mode 1, two steps along the loop and across to
      // the partner lead to the half-edge from which the next segment starts.
      loop_profile = next_profile != nullptr ? next_profile : loop_profile->next->next->partner;
      // Stops under the same conditions as path_count, so the segments swept match the segments
      // counted.
      if (next_segment == nullptr || next_segment == segment || next_segment == path) break;
      segment = next_segment;
    }
  }

  if (mode == 1 && !in_wire) {
    sweep_translate_profile_face(profile_face, path, last_path, &path_to_profile);
  } else if (in_wire) {
    // Outside mode 1 a closed path does not remove the temporary face here.
    if ((mode == 1 || !path_closed) && temporary_face != nullptr) {
      sweep_remove_face(temporary_face);
      delete_object_tree(temporary_face);
    }
  } else if (!path_closed) {
    tidy_profile_face(profile_face);
  }
  // Done once all loops are swept and the profile face is settled, but before edges are merged.
  for (int i = 0; i < param_curve_half_edges.count(); ++i) {
    auto *half_edge = static_cast<HalfEdge *>(param_curve_half_edges.get(i));
    if (half_edge != nullptr && half_edge != OBJECT_LIST_REMOVED) half_edge_make_param_curve(&half_edge, 1);
  }
  if (option_allows(SWEEP_MERGE_OPTION_NAME)) merge_offered(&edges);
  if (body != nullptr && option_allows(SWEEP_TRIM_SURFACES_OPTION_NAME)) body_fit_face_surfaces(body);
  // A closed path can leave parts that no longer hang together, so shells are separated first and
  // then regions.
  if (mode != 1 && body != nullptr && path_closed && one_sided) {
    split_shells_into_connected(body);
    split_regions_into_connected(body);
  }
  return 1;
}

// Brings the profile into the form the sweep expects: an open wire entered at its first half-edge,
// or a face that is not double-sided. A closed wire is left as it is.
void sweep_prepare_profile(HalfEdge **profile, int side, ObjectList *new_half_edges, ObjectList *old_half_edges) {
  HalfEdge *half_edge = *profile;
  if (Wire *wire = half_edge->wire()) {
    if (wire_is_single_loop(wire)) return;
    // Null ends become links to the half-edge itself, the form in which sweep_wire_body_to_face
    // looks for the ends of an open wire.
    if (half_edge->next == nullptr) half_edge->set_next(half_edge);
    if (half_edge->previous == nullptr) half_edge->set_previous(half_edge);
    TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
    while (half_edge->previous != half_edge) {
      walk.step();
      half_edge = half_edge->previous;
    }
    wire->set_first_half_edge(half_edge);
    *profile = half_edge;
    return;
  }
  const Loop *loop = half_edge->loop();
  if (loop != nullptr && loop->face != nullptr && loop->face->sidedness() == 1)
    sweep_split_double_sided_face(profile, side, new_half_edges, old_half_edges);
}

// True for a lone half-edge without partner or curve whose edge starts and ends at the same
// vertex; such a loop has nothing to sweep.
int sweep_is_vertex_loop(const Loop *loop) {
  const HalfEdge *h = loop->first_half_edge;
  return h != nullptr && h->next == h && h->partner == nullptr && h->edge != nullptr && h->edge->curve == nullptr &&
                 h->edge->start_vertex == h->edge->end_vertex
             ? 1
             : 0;
}

// Drops the boxes upward from the face to its body and downward to its edges, since a change of
// loops can make them all wrong. Other faces of the shell keep theirs.
void sweep_clear_face_boxes(Face *face) {
  face->set_box(nullptr);
  if (Shell *shell = face->shell) {
    shell->set_box(nullptr);
    if (Region *region = shell->region) {
      region->set_box(nullptr);
      if (region->body != nullptr) region->body->set_box(nullptr);
    }
  }
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    loop->set_box(nullptr);
    HalfEdge *member = loop->first_half_edge;
    if (member == nullptr) continue;
    do {
      if (member->edge != nullptr) member->edge->set_box(nullptr);
      member = member->next;
    } while (member != nullptr && member != loop->first_half_edge);
  }
}

// Turns all wires of a wire-only body into loops of one new face, in their order, with a shell and
// region above it. A body that already has a region, or has no wire, is left alone.
void sweep_wire_body_to_face(Body *body) {
  if (body->first_wire == nullptr || body->first_region != nullptr) return;
  Loop *first_loop = nullptr;
  Loop *last_loop = nullptr;
  for (Wire *wire = body->first_wire; wire != nullptr;) {
    // Saved because the wire's next link is cleared below.
    Wire *next_wire = wire->next;
    const bool closed = wire_is_single_loop(wire);
    HalfEdge *first = wire->first_half_edge;
    // An open chain starts where its first half-edge links back to itself.
    if (!closed) {
      TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
      while (first->previous != nullptr && first->previous != first) {
        walk.step();
        first = first->previous;
      }
    }
    TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
    HalfEdge *member = first;
    HalfEdge *last = first;
    do {
      walk.step();
      // Links to other half-edges round the same edge are cut, so each half-edge enters the new
      // loop without a partner.
      if (member->partner != nullptr) {
        sweep_leave_partner_ring(member);
        member->set_partner(nullptr);
      }
      last = member;
      member = member->next;
    } while (member != nullptr && member != first && last->next != last);
    if (!closed) {
      // The self-links at the ends give way to null, which sweep_profile reads as an open profile.
      first->set_previous(nullptr);
      last->set_next(nullptr);
    }
    auto *loop = new Loop(first, nullptr);
    if (last_loop != nullptr)
      last_loop->set_next(loop);
    else
      first_loop = loop;
    last_loop = loop;
    // The wire lets go of its half-edges before it is given up, since the loop now holds them.
    wire->set_first_half_edge(nullptr);
    wire->set_body(nullptr);
    wire->set_next(nullptr);
    wire->backup();
    wire->lose();
    wire = next_wire;
  }
  auto *face = new Face(first_loop, nullptr, nullptr, 0);
  auto *shell = new Shell(face, nullptr, nullptr);
  auto *region = new Region(shell, nullptr);
  region->set_body(body);
  body->set_first_region(region);
  body->set_first_wire(nullptr);
}

// Joins the end of an open chain to its start with a straight edge and returns the new half-edge,
// or null when first already has a predecessor. Afterwards the chain is a ring with the new
// half-edge just before first.
HalfEdge *sweep_close_open_profile(HalfEdge *first) {
  if (first->previous != nullptr) return nullptr;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  HalfEdge *last = first;
  while (last->next != nullptr && last->next != last && last->next != first) {
    walk.step();
    last = last->next;
  }
  const Point3 from = half_edge_end(last);
  const Point3 to = half_edge_start(first);
  Vector3 chord;
  // Runs from the chain's end to its start, matching the vertex order given to the edge.
  const UnitVector3 direction(point3_diff(chord, to, from));
  auto *edge = new Edge(last->end_vertex(), first->start_vertex(), new LineCurve(&from, &direction), 0);
  auto *closing = new HalfEdge(edge, 0, last, first);
  last->set_next(closing);
  first->set_previous(closing);
  closing->set_loop(first->loop());
  return closing;
}

// Only unlinks the face and its half-edges; the callers here delete the face afterwards.
void sweep_remove_face(Face *face) {
  face_detach_from_shell(face);
  face->set_shell(nullptr);
  face->set_face_group(nullptr);
  if (face->first_loop != nullptr) sweep_detach_loop_half_edges(face->first_loop, nullptr, nullptr, nullptr);
}

void sweep_notify_face_attributes(Face *face) {
  // The identity moves nothing; it only serves to notify the face and its half-edges.
  const Transform identity;
  notify_transform(face, &identity);
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    HalfEdge *member = loop->first_half_edge;
    if (member == nullptr) continue;
    do {
      notify_transform(member, &identity);
      member = member->next;
    } while (member != nullptr && member != loop->first_half_edge);
  }
}

void sweep_remove_half_edge(HalfEdge *half_edge) {
  Edge *edge = half_edge->edge;
  // With partners the ring round the edge is mended; without them the edge may still point here
  // and must forget this half-edge.
  if (half_edge->partner != nullptr) {
    sweep_leave_partner_ring(half_edge);
  } else if (edge != nullptr && edge->half_edge == half_edge) {
    edge->set_half_edge(nullptr);
  }
  // A link to itself marks an end or a ring of one and counts as no neighbour.
  HalfEdge *next = half_edge->next != half_edge ? half_edge->next : nullptr;
  HalfEdge *previous = half_edge->previous != half_edge ? half_edge->previous : nullptr;
  // A neighbour left at an end is linked to itself. In a ring of A and B, removing B leaves A as
  // its own next and previous.
  if (previous != nullptr) previous->set_next(next != nullptr ? next : previous);
  if (next != nullptr) next->set_previous(previous != nullptr ? previous : next);
  if (Loop *loop = half_edge->loop(); loop != nullptr && loop->first_half_edge == half_edge)
    loop->set_first_half_edge(next);
  if (Wire *wire = half_edge->wire(); wire != nullptr && wire->first_half_edge == half_edge)
    wire->set_first_half_edge(next);
  // All links are cut before deletion, so deleting the tree does not start from a half-edge still
  // tied to its edge and neighbours.
  half_edge->set_edge(nullptr);
  half_edge->set_partner(nullptr);
  half_edge->set_next(nullptr);
  half_edge->set_previous(nullptr);
  delete_object_tree(half_edge);
}

void sweep_reverse_ring(HalfEdge *first) {
  // The members are gathered beforehand because the loop swaps the links that a walk would follow.
  for (HalfEdge *half_edge : sweep_ring_half_edges(first)) {
    half_edge->set_sense(half_edge->sense == 0 ? 1 : 0);
    if (half_edge->param_curve != nullptr) half_edge->param_curve->reverse();
    // Kept aside because the next link is overwritten first. A ring A, B, C then runs A, C, B,
    // with each sense flipped to match.
    HalfEdge *next = half_edge->next;
    half_edge->set_next(half_edge->previous);
    half_edge->set_previous(next);
  }
}
