/*
 * Gives a face without a usable surface one to lie on. When the caller names a surface, the face
 * takes over the surface entity of a neighbour across its first edge or gets a new one; otherwise
 * a plane is fitted to the loops, then a spline patch to a single loop of three or four edges, and
 * at last the loops are sorted into one face per plane. The plane fit tests a candidate against
 * the loops before accepting it, and the sense of a fitted plane is settled afterwards from the
 * signed area. Faces that end on a plane are also split by their loops, and the results are
 * collected in the caller's list.
 */
#include "operations/faces/face_surface_assignment.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/half_edge_param_curves.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/spline_surface.h"
#include "geometry/spline/curve_def_approximate.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_def.h"
#include "model/objects/object_list.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "curveint/area/area_properties.h"
#include "operations/boolean/boolean_assembly.h"
#include "operations/faces/face_split.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/vector_types.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"

namespace {

// Relative accuracy of the area whose sign orients a fitted plane: only the sign is used.
constexpr double FIT_AREA_RELATIVE_ACCURACY = 1e-6;
// Where a loop of one curved edge is sampled besides its vertex, as fractions of its range.
constexpr double SINGLE_EDGE_FRACTIONS[2] = {1.0 / 3.0, 2.0 / 3.0};
// The finest division of the first loop's edges tried for a point off the first chord: 2, 4, ...
// while not above this.
constexpr int PLANE_FIT_MAX_DIVISIONS = 200;

// False for a missing edge, curve or definition, so a caller may use the definition without
// further checks once this is true.
bool curve_is(const Edge *edge, int kind) {
  return edge != nullptr && edge->curve != nullptr && edge->curve->definition() != nullptr &&
         edge->curve->definition()->kind() == kind;
}

// The edge's point at a fraction of its range, in the curve's own parameter.
Point3 edge_point_at(Edge *edge, double fraction) {
  Interval range;
  edge->param_range(&range);
  const double s = range.low + fraction * (range.high - range.low);
  Point3 p;
  // The edge's range runs in the edge's direction, and a reversed edge uses the negated curve
  // parameter. With range 2 to 6 and fraction 0.25, s is 3 and a reversed edge evaluates its curve
  // at -3.
  edge->curve->definition()->point_at(&p, edge->sense != 0 ? -s : s, 0, 0);
  return p;
}

// The half-edge must have a start vertex with a point; nothing is checked here.
const Point3 &start_point(const HalfEdge *half_edge) { return half_edge->start_vertex()->point->position; }

double distance_to_plane(const Point3 &p, const PlaneDef *plane) {
  const Vector3 offset(p.x - plane->root.x, p.y - plane->root.y, p.z - plane->root.z);
  return std::fabs(vec3_dot(offset, plane->normal));
}

// Both vectors are expected to have unit length, so the cross product's length is the sine of
// their angle; opposite directions count as parallel too.
bool parallel(const Vector3 &a, const Vector3 &b) {
  Vector3 cross;
  vec3_cross(cross, a, b);
  return vec3_length(cross) <= g_direction_tolerance;
}

// Relies on loop_on_plane having found the start point on the plane: a flat control polygon with a
// parallel normal then lies on it as a whole. If the normals differ by more than the tolerance,
// each control point is measured, which can still accept a small curve whose polygon is slightly
// tilted. A spline without data counts as off the plane.
bool spline_on_plane(const Edge *edge, const PlaneDef *plane) {
  const auto *spline = static_cast<const SplineCurveDef *>(edge->curve->definition());
  SplineCurveData *data = const_cast<SplineCurveData *>(spline->spline());
  if (data == nullptr) return false;
  UnitVector3 polygon_normal;
  const int flat = SplineCurveData::polygon_plane(&data, &polygon_normal);
  if (flat == 0) return false;
  if (flat < 0 || parallel(polygon_normal, plane->normal)) return true;
  int dimension = 0, degree = 0, rational = 0, point_count = 0, knot_count = 0;
  Point3 *points = nullptr;
  double *weights = nullptr;
  double *knots = nullptr;
  SplineCurveData::to_arrays(data, &dimension, &degree, &rational, &point_count, &points, &weights, &knot_count,
                             &knots);
  bool on = true;
  for (int i = 0; i < point_count && on; ++i) on = distance_to_plane(points[i], plane) <= g_resolution;
  std::free(points);
  std::free(weights);
  std::free(knots);
  return on;
}

// The face's new plane surface, its sense making the area positive.
void give_plane(Face *face, const PlaneDef &plane) {
  face->set_surface(new PlaneSurface(&plane));
  double error = 0.0;
  // The fitted normal may point to either side, because it depends only on which sample was found
  // first. The surface must be set before the area is taken, and a negative area then flips the
  // sense.
  if (signed_area(face, FIT_AREA_RELATIVE_ACCURACY, &error) < 0.0) face->set_sense(face->sense() == 0 ? 1 : 0);
}

// A plane-carrying face split by its loops; its pieces, and the face, listed.
void split_listed(Face *face, ObjectList *faces) {
  // A null answer means the pieces are already listed. Otherwise nothing was split and the face is
  // added here, which covers the face without loops.
  if (face_split_by_loops(face, faces) != nullptr) faces->add(face);
}

// The partner's parameter curve for the half-edge: the same stored curve or a copy, either run the
// half-edge's way.
ParamCurveEntity *param_curve_like(const HalfEdge *from, const HalfEdge *to) {
  const ParamCurveEntity *source = from->param_curve;
  const int index = source->reference_index();
  const bool turned = from->sense != to->sense;
  // The constructor takes the index without its sign and a separate reversal flag. Index -2 with
  // opposite senses gives flag 0, because the two reversals cancel; index 2 with opposite senses
  // gives 1.
  if (index != 0)
    return new ParamCurveEntity(source->referenced_curve(), std::abs(index), (index < 0) != turned ? 1 : 0,
                                &source->offset());
  // With index 0 there is no shared curve to refer to, so the half-edge gets its own copy, turned
  // round if the senses differ. On a null result the caller makes a fresh curve instead.
  ParamCurveDef *copy = source->transformed_definition(nullptr, turned ? 1 : 0);
  if (copy == nullptr) return nullptr;
  auto *made = new ParamCurveEntity(copy);
  delete copy;
  return made;
}

}  // namespace

// Looks only at the uses of the first loop's first edge, and compares definitions by address: an
// equal surface stored elsewhere does not match.
Face *face_find_same_surface_neighbour(Face *face, const SurfaceDef *surface) {
  if (face->first_loop == nullptr || face->first_loop->first_half_edge == nullptr) return nullptr;
  HalfEdge *first = face->first_loop->first_half_edge;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (HalfEdge *use = first->partner; use != nullptr && use != first; use = use->partner) {
    walk.step();
    const Loop *loop = use->loop();
    Face *other = loop != nullptr ? loop->face : nullptr;
    if (other != nullptr && other != face && other->surface != nullptr && other->surface->definition() == surface)
      return other;
  }
  return nullptr;
}

// Only the direct partner is considered; an edge with no other use gives null.
Face *face_plane_across_first_edge(Face *face) {
  if (face->first_loop == nullptr || face->first_loop->first_half_edge == nullptr) return nullptr;
  const HalfEdge *first = face->first_loop->first_half_edge;
  const HalfEdge *across = first->partner;
  if (across == nullptr || across == first || across->loop() == nullptr) return nullptr;
  Face *other = across->loop()->face;
  if (other == nullptr || other->surface == nullptr || other->surface->definition() == nullptr ||
      other->surface->definition()->kind() != SURF_PLANE)
    return nullptr;
  return other;
}

// Both sides of an edge on one spline surface should describe it by matching parameter curves. The
// search round the edge therefore stops at the first use whose face has this very definition, and
// curves are either made for both sides or derived from the one already there. The face's surface
// must be set before the call.
void face_share_spline_param_curves(Face *face, const SurfaceDef *surface) {
  if (surface == nullptr || surface->kind() != SURF_SPLINE) return;
  for (Loop *loop : face_loops(face)) {
    if (loop->first_half_edge == nullptr) continue;
    for (HalfEdge *half_edge : loop_ring(loop)) {
      TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
      for (HalfEdge *other = half_edge->partner; other != nullptr && other != half_edge; other = other->partner) {
        walk.step();
        const Loop *other_loop = other->loop();
        const Face *other_face = other_loop != nullptr ? other_loop->face : nullptr;
        if (other_face == nullptr || other_face->surface == nullptr || other_face->surface->definition() != surface)
          continue;
        if (other->param_curve == nullptr) {
          half_edge_make_param_curve(&other, 0);
          half_edge_make_param_curve(&half_edge, 0);
        } else if (half_edge->param_curve == nullptr) {
          half_edge->set_param_curve(param_curve_like(other, half_edge));
        }
        break;
      }
      // Reached without a curve when no neighbour shares the surface or the partner's curve could
      // not be copied.
      if (half_edge->param_curve == nullptr) half_edge_make_param_curve(&half_edge, 0);
    }
  }
}

// A loop without half-edges passes. Each edge's end is tested as the start of the next one, so a
// straight edge needs no more than that.
int loop_on_plane(Loop *loop, const PlaneDef *plane) {
  if (loop->first_half_edge == nullptr) return 1;
  for (HalfEdge *half_edge : loop_ring(loop)) {
    const Vertex *start = half_edge->start_vertex();
    if (start != nullptr && start->point != nullptr && distance_to_plane(start->point->position, plane) > g_resolution)
      return 0;
    Edge *edge = half_edge->edge;
    if (curve_is(edge, CURVE_ELLIPSE)) {
      const auto *ellipse = static_cast<const EllipseDef *>(edge->curve->definition());
      // With parallel normals the start point already settles the matter, since the whole ellipse
      // lies in one plane. Otherwise the middle of the edge is measured as well.
      if (!parallel(ellipse->normal, plane->normal) && distance_to_plane(edge_point_at(edge, 0.5), plane) > g_resolution)
        return 0;
    } else if (curve_is(edge, CURVE_SPLINE) && !spline_on_plane(edge, plane)) {
      return 0;
    }
  }
  return 1;
}

int face_loop_plane_fit(Face *face, PlaneDef *out) {
  const std::vector<Loop *> loops = face_loops(face);
  std::vector<Point3> samples;
  for (Loop *loop : loops) {
    if (loop->first_half_edge == nullptr) continue;
    const std::vector<HalfEdge *> ring = loop_ring(loop);
    for (HalfEdge *half_edge : ring) {
      if (half_edge->start_vertex() == nullptr || half_edge->start_vertex()->point == nullptr) continue;
      samples.push_back(start_point(half_edge));
      Edge *edge = half_edge->edge;
      if (!curve_is(edge, CURVE_ELLIPSE) && !curve_is(edge, CURVE_SPLINE)) continue;
      // A full circle has one vertex, and a midpoint would bring it to two samples only; the two
      // fractions give the three required below.
      if (ring.size() == 1) {
        for (double fraction : SINGLE_EDGE_FRACTIONS) samples.push_back(edge_point_at(edge, fraction));
      } else {
        samples.push_back(edge_point_at(edge, 0.5));
      }
    }
  }
  if (samples.size() < 3 || loops.empty() || loops[0]->first_half_edge == nullptr) return 0;
  // The mean of the samples becomes the plane's root, so small deviations are spread over the
  // loops instead of favouring one vertex.
  Point3 centroid(0, 0, 0);
  for (const Point3 &p : samples) {
    centroid.x += p.x;
    centroid.y += p.y;
    centroid.z += p.z;
  }
  const double count = static_cast<double>(samples.size());
  centroid = Point3(centroid.x / count, centroid.y / count, centroid.z / count);

  const std::vector<HalfEdge *> first_ring = loop_ring(loops[0]);
  HalfEdge *first = first_ring.front();
  const Point3 p0 = start_point(first);
  Point3 p1 = first->end_vertex()->point->position;
  // A closed edge has no chord between its ends, so its middle takes the place of the end point.
  if (first->start_vertex() == first->end_vertex()) {
    if (first->edge->curve == nullptr) return 0;
    p1 = edge_point_at(first->edge, 0.5);
  }
  const Vector3 chord(p0.x - p1.x, p0.y - p1.y, p0.z - p1.z);
  // For a square with corners (0,0), (2,0), (2,2), (0,2) the chord is (-2,0). The first edge's
  // middle lies on it and is skipped; the second edge's middle (2,1) gives the normal (0,0,-1).
  // Doubling n reaches 128 at most, for edges that leave the chord only in a few places.
  for (int n = 2; n <= PLANE_FIT_MAX_DIVISIONS; n *= 2) {
    for (HalfEdge *half_edge : first_ring) {
      Edge *edge = half_edge->edge;
      if (edge == nullptr || edge->curve == nullptr) continue;
      for (int j = 1; j < n; ++j) {
        const Point3 q = edge_point_at(edge, static_cast<double>(j) / n);
        const Vector3 off(q.x - p1.x, q.y - p1.y, q.z - p1.z);
        Vector3 normal;
        vec3_cross(normal, chord, off);
        const double length = vec3_length(normal);
        if (length <= g_resolution) continue;
        const Vector3 unit(normal.x / length, normal.y / length, normal.z / length);
        *out = PlaneDef(&centroid, &unit);
        // The first point off the chord decides: if one loop is off this plane, the fit fails and
        // no other candidate is tried.
        for (Loop *loop : loops)
          if (loop_on_plane(loop, out) == 0) return 0;
        return 1;
      }
    }
  }
  return 0;
}

int face_fit_boundary_patch(Face *face, SplineSurfaceDef *out) {
  Loop *loop = face->first_loop;
  if (loop == nullptr || loop->next != nullptr || loop->first_half_edge == nullptr) return 0;
  const std::vector<HalfEdge *> ring = loop_ring(loop);
  // The patch needs a closed boundary of exactly three or four sides. All refusals come before
  // set_surface, so a failed attempt leaves the face as it was.
  if (ring.back()->next != ring.front() || (ring.size() != 3 && ring.size() != 4)) return 0;
  std::vector<std::unique_ptr<SplineCurveHolderOwner>> sides;
  for (size_t k = 0; k < ring.size(); ++k) {
    Edge *edge = ring[k]->edge;
    if (edge == nullptr || edge->curve == nullptr) return 0;
    Interval range;
    edge->param_range(&range);
    // The approximation works in the curve's own parameter, so a reversed edge's range 2 to 6
    // becomes -6 to -2.
    if (edge->sense != 0) range = Interval(-range.high, -range.low);
    sides.push_back(std::make_unique<SplineCurveHolderOwner>(
        curve_def_approximate(edge->curve->definition(), range, g_resolution, nullptr)));
    if (sides.back()->holder == nullptr) return 0;
  }
  // The patch builder turns a side round where it runs against the loop.
  SplineSurfaceData *patch =
      ring.size() == 4 ? SplineSurfaceData::from_four_boundaries(&sides[0]->holder, &sides[1]->holder,
                                                                 &sides[2]->holder, &sides[3]->holder)
                       : SplineSurfaceData::from_three_boundaries(&sides[0]->holder, &sides[1]->holder,
                                                                  &sides[2]->holder);
  if (patch == nullptr) return 0;
  *out = SplineSurfaceDef(patch);
  face->set_surface(new SplineSurface(out));
  for (HalfEdge *half_edge : ring) {
    // An old parameter curve belongs to whatever surface the face had before, so it is dropped and
    // made again on the patch.
    half_edge->set_param_curve(nullptr);
    HalfEdge *use = half_edge;
    half_edge_make_param_curve(&use, 0);
  }
  return 1;
}

// The plane is tried first because a patch could also be built over a flat boundary of three or
// four edges, which would then miss its simpler surface.
int face_fit_plane(Face *face) {
  PlaneDef plane;
  if (face_loop_plane_fit(face, &plane) != 0) {
    give_plane(face, plane);
    return 1;
  }
  SplineSurfaceDef patch;
  return face_fit_boundary_patch(face, &patch);
}

// Each round keeps one loop, adds the others that lie on its plane and passes the rest to a new
// face. With loops A and B at height 0 and C at height 5, the first face ends with B and A and a
// second one gets C. If the first loop is not flat, it stays alone and all the others move on.
int face_split_planar_loops(Face *face, ObjectList *faces) {
  std::vector<Face *> planar;
  Face *current = face;
  Shell *shell = face->shell;
  TopologyWalk walk(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  while (current != nullptr) {
    walk.step();
    faces->add(current);
    Loop *remaining = current->first_loop != nullptr ? current->first_loop->next : nullptr;
    // The fit looks at every loop of the face, so the first one has to be cut off from the rest
    // before it is tried alone.
    if (current->first_loop != nullptr) current->first_loop->set_next(nullptr);
    PlaneDef plane;
    if (face_loop_plane_fit(current, &plane) != 0) {
      planar.push_back(current);
      // The loops are copied out first because both branches below rewrite their next links.
      std::vector<Loop *> left;
      for (Loop *loop = remaining; loop != nullptr; loop = loop->next) left.push_back(loop);
      remaining = nullptr;
      Loop *tail = nullptr;
      for (Loop *loop : left) {
        if (loop_on_plane(loop, &plane) != 0) {
          loop->set_next(current->first_loop);
          current->set_first_loop(loop);
        } else {
          if (tail == nullptr)
            remaining = loop;
          else
            tail->set_next(loop);
          tail = loop;
        }
      }
      // The last loop kept back may still point to one that has just joined the current face.
      if (tail != nullptr) tail->set_next(nullptr);
    }
    if (remaining == nullptr) break;
    auto *next_face = new Face(remaining, shell != nullptr ? shell->first_ungrouped_face : nullptr, nullptr, 0);
    if (shell != nullptr) {
      next_face->set_shell(shell);
      shell->set_first_face(next_face);
    }
    current = next_face;
  }
  // By now each loop has a face of its own, and those faces are already in the list.
  if (planar.empty()) return 0;
  for (Face *flat : planar) {
    PlaneDef plane;
    // The plane is fitted again so that its root is the mean over all the loops gathered, not just
    // the first.
    if (face_loop_plane_fit(flat, &plane) == 0) continue;
    give_plane(flat, plane);
    ObjectList pieces;
    if (face_split_by_loops(flat, &pieces) != nullptr) pieces.add(flat);
    pieces.rewind();
    while (ModelObject *object = pieces.next()) {
      auto *piece = static_cast<Face *>(object);
      // The pieces share the surface entity and sense of the face they came from; this gives each
      // its own plane and a sense taken from its own area.
      if (piece != flat) give_plane(piece, plane);
      faces->add(piece);
    }
  }
  return 1;
}

int face_assign_surface(Face *face, const SurfaceDef *surface, ObjectList *faces) {
  if (surface != nullptr) {
    Face *neighbour = face_find_same_surface_neighbour(face, surface);
    if (neighbour == nullptr && surface->kind() == SURF_PLANE) neighbour = face_plane_across_first_edge(face);
    if (neighbour != nullptr) {
      face->set_surface(neighbour->surface);
      // A shared surface entity is used with the sense opposite to the neighbour's.
      face->set_sense(neighbour->sense() == 0 ? 1 : 0);
    } else {
      face->set_surface(surface_def_make_entity(surface));
    }
    // Has to follow set_surface, since the parameter curves are made on the surface the face now
    // has; for a plane it does nothing.
    face_share_spline_param_curves(face, surface);
    if (surface->kind() == SURF_PLANE)
      split_listed(face, faces);
    else
      faces->add(face);
    return 1;
  }
  if (face_fit_plane(face) != 0) {
    if (face->surface->definition()->kind() == SURF_PLANE)
      split_listed(face, faces);
    else
      faces->add(face);
    return 1;
  }
  // The last resort: unlike the fits above, it can succeed when the loops lie on different planes.
  // A return of 0 means that no surface was found.
  if (face_split_planar_loops(face, faces) != 0) return 1;
  faces->add(face);
  return 0;
}
