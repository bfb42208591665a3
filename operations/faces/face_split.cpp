/*
 * Regroups the loops of one face into several faces. On a general surface the loops are compared
 * in pairs by point-in-loop tests, and those that contain each other stay together; on a ring
 * torus they are ordered along a section circle and taken in consecutive pairs as bands. Both ways
 * work from a copy of the loop list, because moving a loop rewrites its links, and both hand one
 * group back to the original face so that it survives the split. The remaining new faces are
 * announced with notify_split once their loops are in place. A separate search picks the planar
 * face of a body that best faces a direction.
 */
#include "operations/faces/face_split.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "geometry/curves/ellipse_def.h"
#include "geometry/entities/face_edge_direction.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/torus_def.h"
#include "model/attributes/attribute.h"
#include "model/attributes/curve_surface_hit.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_unhook.h"
#include "model/topology/topology_walk.h"
#include "model/topology/transform_entity.h"
#include "model/topology/vertex.h"
#include "operations/faces/point_in_face.h"
#include "operations/faces/point_in_face_rays.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"

TraceOption trace_face_split("trace_face_split");

// Returns a copy of the list, so that a caller can relink the loops while it runs through them;
// the walk counter guards against a list whose links never end.
std::vector<Loop *> face_loops(const Face *face) {
  std::vector<Loop *> loops;
  TopologyWalk walk(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    walk.step();
    loops.push_back(loop);
  }
  return loops;
}

namespace {

constexpr unsigned FACE_SPLIT_TRACE = 30;

FILE *split_trace() { return trace_face_split.at(FACE_SPLIT_TRACE) ? g_debug_file : nullptr; }

// Null when the loop has no half-edge, or when its first one has no start vertex or point;
// loop_inside_loop then answers false and the torus split uses its default band.
const Point3 *loop_start_point(const Loop *loop) {
  const HalfEdge *first = loop->first_half_edge;
  const Vertex *start = first != nullptr ? first->start_vertex() : nullptr;
  return start != nullptr && start->point != nullptr ? &start->point->position : nullptr;
}

}  // namespace

// The unlink has to come before set_next, which overwrites the link the old face's list runs
// through. Both faces drop their box, since it was stored for a different set of loops. A loop
// whose face is null is only linked in, which face_split_torus_loops relies on.
void loop_move_to_face(Face *face, Loop *loop) {
  Face *from = loop->face;
  if (from == face) return;
  if (FILE *stream = split_trace()) {
    std::fputs("face split: move", stream);
    topology_print_ref(stream, "", loop, 0);
    topology_print_ref(stream, " to", face, 0);
    std::fputc('\n', stream);
  }
  if (from != nullptr) {
    face_unlink_loop(from, loop);
    from->set_box(nullptr);
  }
  loop->set_next(face->first_loop);
  loop->set_face(face);
  face->set_first_loop(loop);
  face->set_box(nullptr);
}

bool loop_inside_loop(Loop *outer, Loop *inner) {
  const Point3 *at = loop_start_point(inner);
  // One point stands for the whole inner loop, which holds as long as the two loops do not cross.
  const bool inside = at != nullptr && point_in_loop(at, outer, nullptr, nullptr, nullptr) == PIF_INSIDE;
  if (FILE *stream = split_trace()) {
    std::fputs("face split:", stream);
    topology_print_ref(stream, "", inner, 0);
    std::fputs(inside ? " inside" : " not inside", stream);
    topology_print_ref(stream, "", outer, 0);
    std::fputc('\n', stream);
  }
  return inside;
}

ModelObject *face_split_by_loops(Face *face, ObjectList *faces) {
  // A face without loops is returned before it is listed, so the caller has to add it.
  if (face->first_loop == nullptr) return face;
  faces->add(face);
  if (face->first_loop->next == nullptr) return face->first_loop;
  Shell *shell = face->shell;
  const std::vector<Loop *> loops = face_loops(face);
  std::vector<Face *> made;
  // Each pass opens a group with the first loop still on the face and draws later loops to it; a
  // loop already taken is recognised by its changed face pointer.
  for (size_t i = 0; i < loops.size(); ++i) {
    Loop *loop = loops[i];
    if (loop->face != face) continue;
    auto *group = new Face(nullptr, shell != nullptr ? shell->first_ungrouped_face : nullptr, face->surface,
                           face->sense());
    group->set_sidedness(face->sidedness());
    group->set_side_state(face->side_state());
    if (shell != nullptr) {
      group->set_shell(shell);
      shell->set_first_face(group);
    }
    made.push_back(group);
    loop_move_to_face(group, loop);
    for (size_t j = i + 1; j < loops.size(); ++j) {
      Loop *other = loops[j];
      if (other->face != face) continue;
      // An outer loop and its hole pass this test: the hole starts inside the outer loop, and the
      // outer loop starts in the material outside the hole. Two outer loops side by side fail it
      // and end in different groups.
      if (!loop_inside_loop(loop, other) || !loop_inside_loop(other, loop)) continue;
      bool separated = false;
      // Mutual containment is not enough for nested pieces. Take an outer loop A with hole B, and
      // in that hole an island C with its own hole D: A and D contain each other, but D starts
      // inside C and A does not, so C separates them.
      for (size_t k = i + 1; k < loops.size() && !separated; ++k) {
        Loop *third = loops[k];
        if (k == j || third->face != face) continue;
        separated = loop_inside_loop(third, loop) != loop_inside_loop(third, other);
      }
      if (!separated) loop_move_to_face(group, other);
    }
  }
  // The face itself keeps the last group, so that it is never left without loops.
  Face *last = made.back();
  made.pop_back();
  // Emptying the last group and taking it off the head of the shell's list must both happen before
  // it is lost. If there was only one group, made is now empty and the face simply has its loops
  // back.
  for (Loop *loop : face_loops(last)) loop_move_to_face(face, loop);
  if (shell != nullptr && shell->first_ungrouped_face == last) shell->set_first_face(last->next);
  last->lose();
  for (Face *group : made) {
    notify_split(face, group);
    faces->add(group);
    if (FILE *stream = split_trace()) {
      topology_print_ref(stream, "face split: new", group, 0);
      std::fputc('\n', stream);
    }
  }
  return nullptr;
}

// A null surface, and any kind other than torus and spline, counts as not doubly closed.
int surface_is_doubly_closed(const SurfaceDef *surface) {
  if (surface == nullptr) return 0;
  if (surface->kind() == SURF_TORUS) return static_cast<const TorusDef *>(surface)->is_ring();
  if (surface->kind() == SURF_SPLINE) return surface->is_closed_u() != 0 && surface->is_closed_v() != 0 ? 1 : 0;
  return 0;
}

void face_split_closed_surface(Face *face) {
  if (face->surface == nullptr) return;
  // This is a temporary definition with the face's sense already worked in, so the torus split
  // needs no sense of its own; it is deleted at the end of this function.
  SurfaceDef *oriented = face->surface->transformed_definition(nullptr, face->sense() != 0 ? 1 : 0);
  if (oriented == nullptr) return;
  if (oriented->kind() == SURF_TORUS) {
    face_split_torus_loops(face, static_cast<const TorusDef *>(oriented));
  } else if (oriented->kind() == SURF_SPLINE) {
    face_split_spline_trace(face, oriented);
  } else if (FILE *stream = split_trace()) {
    std::fprintf(stream, "face split: a closed %s surface is not split\n", oriented->kind_name());
  }
  delete oriented;
}

void face_split_spline_trace(Face *face, const SurfaceDef *spline) {
  FILE *stream = split_trace();
  if (stream == nullptr) return;
  int loops = 0;
  // Counting stops at four, which is enough to tell more than three loops from at most three.
  for (const Loop *loop = face->first_loop; loop != nullptr && loops <= 3; loop = loop->next) ++loops;
  std::fprintf(stream, "face split: spline surface %s both ways, %s three loops\n",
               spline->is_closed_u() != 0 && spline->is_closed_v() != 0 ? "closed" : "not closed",
               loops > 3 ? "more than" : "at most");
}

namespace {

// The hit a loop keeps on a section of the torus: where it crosses the section curve between two
// different states.
struct SectionHit {
  Loop *loop;
  double param;
  int state_after;
};

// The crossings of each loop with the section surface along the section curve; a loop that
// crosses the curve (its state changes between one crossing and the next, cyclically) keeps its
// first such crossing. Sorted along the curve, the larger state after first at one parameter.
std::vector<SectionHit> section_hits(const std::vector<Loop *> &loops, const SurfaceDef &cutter,
                                     const EllipseDef &curve) {
  Box3 box;
  curve.box_within(&box, nullptr, nullptr);
  std::vector<SectionHit> kept;
  for (Loop *loop : loops) {
    if (loop->first_half_edge == nullptr) continue;
    const PifCrossings crossings(loop, 0, nullptr, &cutter, curve.clone(), nullptr, nullptr, box);
    const CurveSurfaceHit *first = crossings.first();
    // A loop that only bulges over the curve is met twice, and the state after one crossing equals
    // the state before the next, so neither hit is kept. A loop that goes right round is met once:
    // the following hit is then the hit itself, its two sides differ, and it is kept.
    for (const CurveSurfaceHit *hit = first; hit != nullptr; hit = hit->next) {
      const CurveSurfaceHit *following = hit->next != nullptr ? hit->next : first;
      if (hit->side_b.relation == following->side_a.relation) continue;
      const SectionHit found{loop, hit->param, hit->side_b.relation};
      const bool repeated = std::any_of(kept.begin(), kept.end(), [&](const SectionHit &k) {
        return k.param == found.param && k.state_after == found.state_after;
      });
      if (!repeated) kept.push_back(found);
      break;
    }
  }
  std::stable_sort(kept.begin(), kept.end(), [](const SectionHit &a, const SectionHit &b) {
    return a.param != b.param ? a.param < b.param : a.state_after > b.state_after;
  });
  return kept;
}

// A unit direction perpendicular to the axis: the x axis crossed with it, or the y axis when the
// axis lies too near the x axis.
constexpr double TORUS_SECTION_MIN_CROSS = 0.5;

// The cross product's length is the sine of the angle between the axes, so 0.5 means 30 degrees.
// An axis nearer than that to x is at least 60 degrees away from y, and the second product cannot
// vanish.
Vector3 section_direction(const UnitVector3 &axis) {
  Vector3 across;
  vec3_cross(across, g_x_axis, axis);
  if (vec3_length(across) < TORUS_SECTION_MIN_CROSS) vec3_cross(across, g_y_axis, axis);
  const UnitVector3 unit(across);
  return unit;
}

}  // namespace

void face_split_torus_loops(Face *face, const TorusDef *torus) {
  if (torus->is_ring() == 0) return;
  const std::vector<Loop *> loops = face_loops(face);
  // Each loop gives at most one hit, so fewer than four loops cannot supply the four hits that two
  // bands need.
  if (loops.size() < 4) return;
  const Point3 &centre = torus->centre;
  const UnitVector3 &axis = torus->axis;
  const double major = torus->major_radius;
  const double minor = torus->minor_radius;
  const Vector3 u = section_direction(axis);

  // Round the tube: the outer equator, cut by its own plane.
  Vector3 reach;
  // With major radius 5 and minor radius 2 this circle has radius 7; the tube circle tried next
  // has radius 2 and its centre lies 5 from the torus centre.
  vec3_scale(reach, major + minor, u);
  const EllipseDef equator(&centre, &axis, &reach, 1.0);
  const Vector3 against_axis(-axis.x, -axis.y, -axis.z);
  const PlaneDef equator_plane(&centre, &against_axis);
  std::vector<SectionHit> hits = section_hits(loops, equator_plane, equator);
  if (hits.empty()) {
    // Round the axis: the tube circle at u, cut by its meridian plane.
    Point3 tube_centre;
    Vector3 spine;
    point3_add_vec(tube_centre, centre, vec3_scale(spine, major, u));
    Vector3 across;
    const UnitVector3 meridian_normal(unit3_cross_vec(across, axis, u));
    Vector3 tube;
    vec3_scale(tube, std::fabs(minor), u);
    const EllipseDef meridian(&tube_centre, &meridian_normal, &tube, 1.0);
    const Vector3 cut_normal = meridian_normal;
    PlaneDef meridian_plane(&tube_centre, &cut_normal);
    // For a non-negative minor radius the cutting plane's normal runs against the circle's own
    // normal, as it does for the equator above.
    if (minor >= 0.0) meridian_plane.reverse();
    hits = section_hits(loops, meridian_plane, meridian);
  }
  // Bands pair the crossings; an odd count, or none entering the face, pairs nothing soundly.
  if (hits.size() < 4 || hits.size() % 2 != 0) return;
  const auto entry = std::find_if(hits.begin(), hits.end(), [](const SectionHit &h) { return h.state_after == BS_INSIDE; });
  if (entry == hits.end()) return;
  // The rotation makes the first hit one after which the curve is inside the face, so a pair spans
  // a stretch of material. States outside, inside, outside, inside become inside, outside, inside,
  // outside, and the pairs are hits 1 and 2, then 3 and 0.
  std::rotate(hits.begin(), entry, hits.end());

  // The face is changed from here on, so every test that can refuse the split has to stand above
  // this line.
  face->set_first_loop(nullptr);
  std::vector<Face *> bands;  // in the order made; the chain runs latest first
  std::vector<Loop *> paired;
  for (size_t i = 0; i + 1 < hits.size(); i += 2) {
    Loop *first = hits[i].loop;
    Loop *second = hits[i + 1].loop;
    second->set_next(first);
    first->set_next(nullptr);
    bands.push_back(new Face(face, second, 0));
    paired.push_back(first);
    paired.push_back(second);
  }
  std::reverse(bands.begin(), bands.end());
  for (size_t i = 0; i + 1 < bands.size(); ++i) bands[i]->set_next(bands[i + 1]);
  for (Loop *loop : loops) {
    if (std::find(paired.begin(), paired.end(), loop) != paired.end()) continue;
    // A loop that lies in no band, or has no start point, goes to the band made first, which is
    // last in the chain.
    Face *home = bands.back();
    const Point3 *at = loop_start_point(loop);
    for (Face *band : bands) {
      if (at != nullptr && point_in_face(at, band, nullptr, nullptr) == PIF_INSIDE) {
        home = band;
        break;
      }
    }
    // The face's list was cleared above, so the loop must not be unlinked from it; with a null
    // face loop_move_to_face skips that step.
    loop->set_face(nullptr);
    loop_move_to_face(home, loop);
  }
  // The face itself becomes the first band of the chain.
  Face *first_band = bands.front();
  for (Loop *loop : face_loops(first_band)) loop->set_face(face);
  face->set_first_loop(first_band->first_loop);
  first_band->set_first_loop(nullptr);
  first_band->lose();
  if (bands.size() > 1) {
    // The face's old successor has to be read before its link is overwritten. The other bands then
    // stand between the face and that successor.
    bands.back()->set_next(face->next);
    face->set_next(bands[1]);
  }
  // The first band is the face itself: only the others are new parts.
  for (size_t i = 1; i < bands.size(); ++i) notify_split(face, bands[i]);
  face->set_box(nullptr);
}

Face *body_find_facing_plane(Body *body, const Vector3 *direction) {
  // Planes are stored in the body's own space, so the direction is brought there once instead of
  // transforming each face.
  Vector3 d = *direction;
  if (body->transform != nullptr) {
    Transform inverse;
    transform_inverse(body->transform->transform(), inverse);
    vec3_transform_in_place(d, &inverse);
  }
  const UnitVector3 along(d);
  double best_cosine = 0.0;
  // Starting at minus infinity lets a face whose cosine is positive but within the tolerance of
  // zero still be chosen when nothing better turns up.
  double best_offset = -std::numeric_limits<double>::infinity();
  Face *best = nullptr;
  for (Region *region = body->first_region; region != nullptr; region = region->next) {
    for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
      for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
        if (face->surface == nullptr || face->surface->definition() == nullptr ||
            face->surface->definition()->kind() != SURF_PLANE)
          continue;
        Vector3 normal;
        face_plane_normal(&normal, face);
        const double cosine = vec3_dot(normal, along);
        const Point3 &root = static_cast<const PlaneSurface *>(face->surface)->plane_definition()->root;
        const double offset = root.x * along.x + root.y * along.y + root.z * along.z;
        if (FILE *stream = split_trace()) {
          topology_print_ref(stream, "face split: facing candidate", face, 0);
          std::fprintf(stream, " cosine %g offset %g\n", cosine, offset);
        }
        if (cosine <= 0.0) continue;
        // For a stepped block with top faces at heights 2 and 5 and an upward direction, both
        // cosines are 1 and the face at 5 wins in either order. A clearly closer face wins
        // whatever its offset. On a tie best_cosine stays as it is, so a run of near-equal faces
        // cannot shift the reference step by step.
        const bool closer = cosine > best_cosine + g_direction_tolerance;
        const bool as_close_further =
            std::fabs(cosine - best_cosine) <= g_direction_tolerance && offset > best_offset + g_resolution;
        if (!closer && !as_close_further) continue;
        if (closer) best_cosine = cosine;
        best_offset = offset;
        best = face;
      }
    }
  }
  return best;
}
