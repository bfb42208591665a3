/*
 * Copies the mesh handle kept on a faceted face and, on request, joins the copy's boundary to the
 * vertices of the faces across its edges. The joining walks the half-edges of every loop, finds
 * the stretch of trim loop between two neighbouring boundary points with facet_points_walk, builds
 * the matching polyline and hands both to the merge. The merge tolerance is set before the first
 * merge, and the merges are applied once, after the last loop. A separate entry prints the face's
 * boxes.
 */
#include "faceter/model/facet_face_mesh_copy.h"

#include <cstdio>

#include "faceter/facet_loop.h"
#include "faceter/host/facet_attributes.h"
#include "faceter/model/facet_boundary_merge.h"
#include "faceter/model/facet_boundary_segment.h"
#include "faceter/model/facet_edge_points.h"
#include "faceter/model/facet_face_owner.h"
#include "faceter/model/facet_face_records.h"
#include "faceter/model/facet_model_face.h"
#include "faceter/model/mesh_handle.h"
#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "runtime/values/box3.h"
#include "runtime/values/param_box.h"

namespace {

// A loop's half-edge ring may be corrupt; no walk goes further than this.
constexpr int k_walk_bound = 1 << 22;

// Every consecutive pair of the half-edge's points gets the partners' polyline merged in between
// their mesh vertices.
void merge_half_edge(MeshHandle *copy, Face *face, const SurfaceDef *surface, HalfEdge *half_edge,
                     const std::unordered_set<const FacetLoopNode *> &point_nodes, FacetPointNodeCache *cache) {
  PtrRing *ring = facet_half_edge_ring(half_edge);
  // The ring's count is one less than its number of points: count 2 means three points and the
  // pairs (0,1) and (1,2), while count 0 is a lone point without a pair.
  if (ring == nullptr || ring->count < 1) return;
  CurveDef *curve = half_edge->edge->curve->transformed_definition(nullptr, 0);
  if (curve == nullptr) return;
  const bool along = half_edge->sense == half_edge->edge->sense;
  PtrRingNode *cell = ring->first();
  for (int i = 0; i < ring->count; ++i, cell = cell->next) {
    auto *a = static_cast<FacetBoundaryPoint *>(cell->element);
    auto *b = static_cast<FacetBoundaryPoint *>(cell->next->element);
    // A point without a node has no place on the trim loop, and two points sharing a node have no
    // stretch between them.
    if (a->node == nullptr || b->node == nullptr || a->node == b->node) continue;
    const FacetPointWalk walk = facet_points_walk(a, b, point_nodes);
    // Without a run joining the two points no border of this face is known to lie between them.
    if (!walk.found) continue;
    const int orientation = walk.back;
    // With count 3 this marks pair 0 when the half-edge runs with its edge and pair 2 when it runs
    // against it.
    const int end_pair = along ? i == 0 : i + 1 == ring->count;
    FacetLoop *polyline = facet_boundary_segment(face, surface, curve, half_edge, a, b, end_pair, orientation, cache);
    if (polyline == nullptr) continue;
    // The continuation comes from the point where the walk ends, as in facet_points_walk, so a
    // stretch that runs off an open chain is followed the same way here.
    const FacetBoundaryPoint *to = orientation == 0 ? b : a;
    FacetLoopNode *continuation = to->loop != nullptr ? to->loop->first : nullptr;
    fct_merge_boundary_points(copy, continuation, walk.start, walk.end, polyline);
    // The nodes go; their samples belong to the faces across the edge.
    fct_loop_release(polyline, nullptr);
  }
  // The definition is owned here; the loop above leaves a pair only by continue, so this line is
  // reached from every path past the null test.
  delete curve;
}

}  // namespace

void facet_face_mesh_copy(Face *face, MeshHandle **out, int with_boundary, FacetPointNodeCache *cache) {
  const FacetFaceAttribute *attribute = face != nullptr ? facet_face_attribute(face) : nullptr;
  MeshHandle *copy = MeshHandle::copy(attribute != nullptr ? attribute->mesh : nullptr, 1);
  *out = copy;
  // From here on an early return still leaves the caller the plain, unjoined copy.
  if (!with_boundary || copy == nullptr || copy->mesh == nullptr || face->surface == nullptr) return;
  SurfaceDef *surface = face->surface->transformed_definition(nullptr, 0);
  if (surface == nullptr) return;
  FacetPointNodeCache own;
  if (cache == nullptr) cache = &own;
  // The reference stays good even if the cache gains other faces during the merging, since growing
  // an unordered_map does not move its elements.
  const std::unordered_set<const FacetLoopNode *> &point_nodes = cache->of(face);
  fct_merge_tol_set();
  int loops = 0;
  for (Loop *loop = face->first_loop; loop != nullptr && loops < k_walk_bound; loop = loop->next, ++loops) {
    HalfEdge *half_edge = loop->first_half_edge;
    for (int k = 0; half_edge != nullptr && k < k_walk_bound; ++k) {
      if (half_edge->edge != nullptr) {
        if (half_edge->edge->curve == nullptr)
          facet_single_vertex_merge(half_edge);
        else
          merge_half_edge(copy, face, surface, half_edge, point_nodes, cache);
      }
      half_edge = half_edge->next;
      if (half_edge == loop->first_half_edge) break;
    }
  }
  fct_mesh_apply_merges(copy);
  delete surface;
}

void facet_face_debug_print(Face *face, const SurfaceDef *surface, const Transform *transform) {
  if (face == nullptr || surface == nullptr) return;
  Box3 box;
  face_box(&box, face, transform);
  ParamBox params;
  surface->param_box(&params, &box);
  std::printf("facet: face boxes\n");
  // Seventeen significant digits are enough to read back exactly the same double.
  std::printf("  model box  x [%.17g, %.17g] y [%.17g, %.17g] z [%.17g, %.17g]\n", box.x.low, box.x.high, box.y.low,
              box.y.high, box.z.low, box.z.high);
  std::printf("  param box  u [%.17g, %.17g] v [%.17g, %.17g]\n", params.u.low, params.u.high, params.v.low,
              params.v.high);
}
