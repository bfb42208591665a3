/*
 * Builds the polyline that a face's mesh border is to follow along an edge, out of the boundary
 * samples of neighbouring faces that already hold facets. facet_boundary_segment walks the partner
 * half-edges, sorts their boundary positions by curve parameter and converts them to the given
 * surface's parameters, keeping the neighbours' samples so that both borders refer to the same
 * vertices. At a model vertex, facet_vertex_best_node picks the highest-addressed mesh vertex
 * among the faceted faces there, and the other two public functions bring end nodes onto it.
 * Marked replacements reach a mesh in fct_mesh_apply_merges.
 */
#include "faceter/model/facet_boundary_segment.h"

#include <cmath>
#include <cstdint>
#include <map>

#include "faceter/facet_context.h"
#include "faceter/facet_loop.h"
#include "faceter/host/facet_attributes.h"
#include "faceter/model/facet_boundary_merge.h"
#include "faceter/model/facet_domain_tests.h"
#include "faceter/model/facet_edge_points.h"
#include "faceter/model/facet_face_owner.h"
#include "faceter/model/facet_face_records.h"
#include "faceter/model/facet_model_face.h"
#include "faceter/model/facet_param_periodic.h"
#include "faceter/model/mesh_handle.h"
#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "model/objects/object_list.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/surface_entity.h"
#include "model/topology/vertex.h"
#include "operations/edges/vertex_edges.h"
#include "runtime/settings/tolerance.h"

namespace {

// Partner rings, loops and node chains may be corrupt; no walk goes further than this.
constexpr int k_walk_bound = 1 << 22;

Face *face_of(const HalfEdge *half_edge) {
  const Loop *loop = half_edge != nullptr ? half_edge->loop() : nullptr;
  return loop != nullptr ? loop->face : nullptr;
}

bool holds_facets(const Face *face) {
  const FacetFaceAttribute *attribute = face != nullptr ? facet_face_attribute(face) : nullptr;
  return attribute != nullptr && attribute->mesh != nullptr && attribute->mesh->mesh != nullptr;
}

FacetVertex *vertex_of(const FacetLoopNode *node) {
  const auto *sample = node != nullptr ? static_cast<const FacetSample *>(node->data) : nullptr;
  return sample != nullptr ? sample->vertex : nullptr;
}

// Compares as integers because the built-in > on pointers to unrelated objects has no specified
// result. The direction must match fct_vertex_mark_merge, which replaces a lower address by a
// higher one.
bool greater(const FacetVertex *a, const FacetVertex *b) {
  return reinterpret_cast<std::uintptr_t>(a) > reinterpret_cast<std::uintptr_t>(b);
}

// Matches by identity, not position: the rings of an edge's half-edges refer to the same
// FacetEdgePoint, which is how a point of h is found again on a partner.
FacetBoundaryPoint *point_of_edge_point(PtrRing *ring, const FacetEdgePoint *edge_point) {
  PtrRingNode *cell = ring->first();
  for (int i = 0; cell != nullptr && i <= ring->count; ++i, cell = cell->next) {
    auto *point = static_cast<FacetBoundaryPoint *>(cell->element);
    if (point->edge_point == edge_point) return point;
  }
  return nullptr;
}

struct TreeEntry {
  Point3 position;
  FacetSample *sample;
};

bool same_position(const Point3 &a, const Point3 &b) {
  return std::fabs(a.x - b.x) < g_resolution && std::fabs(a.y - b.y) < g_resolution &&
         std::fabs(a.z - b.z) < g_resolution;
}

// The sample at the position, unless the tree already holds the point: then the tree keeps, of
// the two, the sample whose vertex compares greater.
void tree_put(std::multimap<double, TreeEntry> *tree, double key, const Point3 &position, FacetSample *sample) {
  // Scans the whole tree rather than looking up the key, since one point can get two keys, such as
  // both ends of a closed curve's range. On a match the first key and position stay and just the
  // sample may change. Both samples need a vertex.
  for (auto &[k, entry] : *tree)
    if (same_position(entry.position, position)) {
      if (greater(sample->vertex, entry.sample->vertex)) entry.sample = sample;
      return;
    }
  tree->insert({key, TreeEntry{position, sample}});
}

}  // namespace

// Null when no faceted face around the vertex has a boundary point on it. Among nodes sharing the
// winning vertex the first one met is kept.
FacetLoopNode *facet_vertex_best_node(Vertex *vertex) {
  if (vertex == nullptr) return nullptr;
  FacetLoopNode *best = nullptr;
  // A vertex lists one edge per fan only: every face around it must agree on the one vertex.
  ObjectList edges;
  vertex_edges(vertex, &edges);
  for (int i = 0; i < edges.count(); ++i) {
    const Edge *edge = static_cast<const Edge *>(edges.get(i));
    HalfEdge *first = edge != nullptr ? edge->half_edge : nullptr;
    HalfEdge *half_edge = first;
    for (int k = 0; half_edge != nullptr && k < k_walk_bound; ++k) {
      PtrRing *ring = holds_facets(face_of(half_edge)) ? facet_half_edge_ring(half_edge) : nullptr;
      if (ring != nullptr && ring->last != nullptr) {
        // Either end of the ring may stand at the vertex, and both do when the edge closes on it,
        // so the edge point's own vertex decides.
        for (PtrRingNode *cell : {ring->first(), ring->last}) {
          auto *point = static_cast<FacetBoundaryPoint *>(cell->element);
          if (point->edge_point == nullptr || point->edge_point->vertex != vertex) continue;
          FacetVertex *candidate = vertex_of(point->node);
          if (candidate != nullptr && (best == nullptr || greater(candidate, vertex_of(best)))) best = point->node;
        }
      }
      half_edge = half_edge->partner;
      if (half_edge == first) break;
    }
  }
  return best;
}

// Marks the vertex of the ring's first point to merge into the best one. Nothing is marked when
// that point already has the greatest vertex.
void facet_single_vertex_merge(HalfEdge *h) {
  PtrRing *ring = h != nullptr ? facet_half_edge_ring(h) : nullptr;
  if (ring == nullptr || ring->last == nullptr) return;
  auto *point = static_cast<FacetBoundaryPoint *>(ring->first()->element);
  if (point->node == nullptr || point->edge_point == nullptr) return;
  FacetLoopNode *best = facet_vertex_best_node(point->edge_point->vertex);
  if (best != nullptr && best != point->node && vertex_of(point->node) != nullptr) fct_vertex_mark_merge(point->node, best);
}

FacetLoop *facet_boundary_segment(Face *face, const SurfaceDef *surface, const CurveDef *curve, HalfEdge *h,
                                  FacetBoundaryPoint *a, FacetBoundaryPoint *b, int end_pair, int orientation) {
  if (face == nullptr || surface == nullptr || curve == nullptr || h == nullptr || h->partner == nullptr ||
      h->partner == h || a == nullptr || b == nullptr || a->edge_point == nullptr || b->edge_point == nullptr)
    return nullptr;
  double ta = a->edge_point->t, tb = b->edge_point->t;
  const int closed = curve->is_closed();
  const double period = curve->period();
  Interval range;
  int across = 0;
  if (closed) {
    curve->param_range(&range, nullptr);
    g_fct_seam_end_set = 0;
    ta = fct_param_wrap(ta, period, range);
    tb = fct_param_wrap(tb, period, range);
    across = fct_param_seam_end(&ta, &tb, period, range);
  }
  // Whether b follows a in key order. A stretch across the seam inverts the plain comparison,
  // because the keys before the seam are moved below those after it.
  const int order = (tb > ta ? 1 : 0) ^ across;
  const double start = std::fmax(ta, tb);

  std::multimap<double, TreeEntry> tree;
  for (HalfEdge *d = h->partner; d != nullptr && d != h; d = d->partner) {
    Face *other = face_of(d);
    PtrRing *ring = holds_facets(other) ? facet_half_edge_ring(d) : nullptr;
    if (ring == nullptr || ring->last == nullptr) continue;
    FacetBoundaryPoint *pa = point_of_edge_point(ring, a->edge_point);
    FacetBoundaryPoint *pb = point_of_edge_point(ring, b->edge_point);
    if (pa == nullptr || pb == nullptr || pa->node == nullptr || pb->node == nullptr) continue;
    // Owned here: the breaks below leave just the node walk, so the delete after it is still
    // reached.
    SurfaceDef *other_surface = other->surface->transformed_definition(nullptr, 0);
    if (other_surface == nullptr) continue;
    // The partner's boundary nodes from the point at a to the point at b along its own walk.
    std::unordered_set<const FacetLoopNode *> point_nodes;
    facet_face_point_nodes(other, &point_nodes);
    // When both points share one node the walk is that node alone, entered once and ended by the
    // walk.end test.
    FacetPointWalk walk{0, pa->node, pb->node};
    if (pa->node != pb->node) walk = facet_points_walk(pa, pb, point_nodes);
    // The loop of the point where the walk ends; a node chain that runs out goes on there, once.
    FacetLoop *continuation = (walk.back ? pa : pb)->loop;
    FacetLoopNode *node = walk.start;
    for (int k = 0; node != nullptr && k < k_walk_bound; ++k) {
      auto *sample = static_cast<FacetSample *>(node->data);
      if (sample != nullptr && sample->vertex != nullptr) {
        // Loop nodes stand at the surface's own parameters (the domain's offsets already added).
        const Param2 uv(node->u, node->v);
        Point3 p;
        other_surface->point_at_param(&p, &uv);
        double key = curve->param_of_point(&p, nullptr);
        if (closed) {
          key = fct_param_wrap(key, period, range);
          // Moves the part before the seam down by a period, so that the keys ascend through the
          // seam. With period 10 and start 8, keys 8 and 9 become about -2 and -1 and sort ahead
          // of 0 and 2. The tolerance catches a key that falls just short of start.
          if (across && key >= start - k_facet_domain_tol) key -= period + k_facet_domain_tol;
        }
        tree_put(&tree, key, p, sample);
      }
      if (node == walk.end) break;
      FacetLoopNode *next = node->next;
      if (next == nullptr && continuation != nullptr) {
        next = continuation->first;
        continuation = nullptr;
      }
      if (next == walk.start) break;
      node = next;
    }
    delete other_surface;
  }
  if (tree.empty()) return nullptr;

  fct_point_buffer_begin();
  // The tree ascends by key, so with orientation 0 the polyline runs from a to b, and otherwise
  // from b to a. With ta 5 and tb 2, order is 0 and orientation 0 needs the reversal.
  if (orientation == order) fct_point_buffer_toggle_reverse();
  for (const auto &[key, entry] : tree) {
    Param2 uv;
    // The neighbour's parameters mean nothing on this surface, so the position is projected anew;
    // the sample, and with it the vertex, stays the neighbour's.
    surface->param_of_point(&uv, &entry.position, nullptr);
    fct_point_buffer_add(uv.u, uv.v, entry.sample);
  }
  FacetLoop *polyline = fct_point_buffer_end(FACET_LOOP_OPEN, nullptr);
  if (end_pair && polyline != nullptr && polyline->first != nullptr) {
    // The node of the polyline at h's start vertex takes the vertex every face there agrees on.
    const bool along = h->sense == h->edge->sense;
    FacetLoopNode *best = facet_vertex_best_node((along ? a : b)->edge_point->vertex);
    FacetLoopNode *first = polyline->first, *last = fct_loop_last_of(polyline);
    // The start vertex is at a when h runs along its edge, else at b; orientation tells which end
    // of the polyline that is.
    FacetLoopNode *at_vertex = (orientation == 0) == along ? first : last;
    if (best != nullptr && greater(vertex_of(best), vertex_of(at_vertex))) at_vertex->data = best->data;
  }
  return polyline;
}
