/*
 * Finds where a face's boundary points lie on its trim loops and uses that to write, into each
 * boundary vertex, the model vertex or edge it stands for. The walks rest on a set of all point
 * nodes of the face, which must be gathered first, because meeting a foreign point's node is what
 * ends a failed walk. The direction of a stretch is found by trying both ways, then by looking for
 * a seam copy of either point. A separate test recognises a cone face bounded by two loops square
 * to the axis.
 */
#include "faceter/model/facet_face_owner.h"

#include <cmath>
#include <cstring>

#include "faceter/facet_context.h"
#include "faceter/facet_field.h"
#include "faceter/facet_layout.h"
#include "faceter/facet_loop.h"
#include "faceter/facet_mesh.h"
#include "faceter/model/facet_edge_points.h"
#include "faceter/model/facet_face_records.h"
#include "geometry/entities/cone_surface.h"
#include "geometry/entities/ellipse_curve.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/surface_entity.h"
#include "runtime/settings/tolerance.h"

// Slightly below zero, because rounding can bring the dot product of two unit normals just above 1
// in size.
const double k_facet_band_min = -1.0e-9;
// As 1 - cos t is about t*t/2, the bound of 1e-9 admits a tilt of roughly 4.5e-5 radians.
const double k_facet_band_max = 1.0e-9;
const double k_facet_band_ref = 1.0;

namespace {

// A loop's half-edge ring may be corrupt; no walk goes further than this.
constexpr int k_walk_bound = 1 << 22;

// Stores the pointer itself, not what it points to, in the vertex's bytes; memcpy makes no demand
// on the alignment of the field. A node without a sample or vertex is passed over.
void write_owner(FacetLoopNode *node, int offset, const void *owner) {
  auto *sample = node != nullptr ? static_cast<FacetSample *>(node->data) : nullptr;
  if (sample == nullptr || sample->vertex == nullptr) return;
  std::memcpy(fct_vertex_bytes(sample->vertex, offset), &owner, sizeof owner);
}

const void *point_owner(const FacetBoundaryPoint *point, const Edge *edge) {
  if (point->edge_point != nullptr && point->edge_point->vertex != nullptr) return point->edge_point->vertex;
  return edge;
}

// The node after node on its loop; at the end of an open chain, once, the first node of the
// continuation loop.
FacetLoopNode *step(FacetLoopNode *node, FacetLoop **continuation) {
  // A closed chain never has a null next, so its continuation is never used. Clearing the
  // continuation once taken keeps a walk over open chains from entering it again and again.
  if (node->next != nullptr) return node->next;
  if (*continuation == nullptr) return nullptr;
  FacetLoopNode *first = (*continuation)->first;
  *continuation = nullptr;
  return first;
}

// The nodes strictly between from and to get the edge.
void owner_between(FacetLoopNode *from, FacetLoopNode *to, FacetLoop *to_loop, int offset, const Edge *edge) {
  FacetLoop *continuation = to_loop;
  FacetLoopNode *node = step(from, &continuation);
  // Both ends are left out because facet_face_owner_fields gives them their own owner; the test
  // against from stops a walk that comes round without meeting to.
  for (int k = 0; node != nullptr && node != to && node != from && k < k_walk_bound; ++k) {
    write_owner(node, offset, edge);
    node = step(node, &continuation);
  }
}

// Whether the walk has arrived at the point: its node, or a node whose vertex stands at its model
// point (the seam's other copy of a point on the surface's seam).
bool arrived(const FacetLoopNode *node, const FacetBoundaryPoint *point) {
  if (node == point->node) return true;
  const auto *sample = static_cast<const FacetSample *>(node->data);
  if (point->edge_point == nullptr || sample == nullptr || sample->vertex == nullptr) return false;
  const Point3 &p = point->edge_point->position;
  const double *q = sample->vertex->position;
  // Each coordinate is compared by itself, so the match is a small cube around the point and not a
  // ball.
  return std::fabs(q[0] - p.x) < g_resolution && std::fabs(q[1] - p.y) < g_resolution &&
         std::fabs(q[2] - p.z) < g_resolution;
}

// The node where the forward walk from start arrives at the point; null when it meets another
// boundary point's node first or comes round without arriving.
FacetLoopNode *walk_forward_to(FacetLoopNode *start, const FacetBoundaryPoint *point,
                               const std::unordered_set<const FacetLoopNode *> &point_nodes) {
  FacetLoop *continuation = point->loop;
  FacetLoopNode *node = step(start, &continuation);
  for (int k = 0; node != nullptr && node != start && k < k_walk_bound; ++k) {
    // Arrival has to be tested before the set: the point's own node is in the set too, and the
    // other order would turn every plain arrival into a failure.
    if (arrived(node, point)) return node;
    if (point_nodes.count(node) != 0) return nullptr;
    node = step(node, &continuation);
  }
  return nullptr;
}

// The node at x's model point that the loop, walked round from y's node, meets last before coming
// back with no other boundary point's node after it: x's copy on y's side of the seam.
FacetLoopNode *copy_before(const FacetBoundaryPoint *x, const FacetBoundaryPoint *y,
                           const std::unordered_set<const FacetLoopNode *> &point_nodes) {
  FacetLoop *continuation = y->loop;
  FacetLoopNode *found = nullptr;
  FacetLoopNode *node = step(y->node, &continuation);
  // On a loop y, x1, p, x2, y, where x1 and x2 stand at x and p is another point, x1 is found, p
  // clears it and x2 is returned: the copy from which the walk to y is free.
  for (int k = 0; node != nullptr && node != y->node && k < k_walk_bound; ++k) {
    if (arrived(node, x))
      found = node;
    else if (point_nodes.count(node) != 0)
      found = nullptr;
    node = step(node, &continuation);
  }
  // A walk that ran off an open chain or hit the bound has not seen all nodes before y, so its
  // find is dropped.
  return node == y->node ? found : nullptr;
}

}  // namespace

void facet_face_point_nodes(Face *face, std::unordered_set<const FacetLoopNode *> *out) {
  int loops = 0;
  for (Loop *loop = face->first_loop; loop != nullptr && loops < k_walk_bound; loop = loop->next, ++loops) {
    HalfEdge *half_edge = loop->first_half_edge;
    for (int k = 0; half_edge != nullptr && k < k_walk_bound; ++k) {
      PtrRing *ring = half_edge->edge != nullptr ? facet_half_edge_ring(half_edge) : nullptr;
      PtrRingNode *cell = ring != nullptr ? ring->first() : nullptr;
      // The bound is inclusive because the ring holds count + 1 points. A node shared by several
      // points enters the set once.
      for (int i = 0; cell != nullptr && i <= ring->count; ++i, cell = cell->next) {
        const auto *point = static_cast<const FacetBoundaryPoint *>(cell->element);
        if (point->node != nullptr) out->insert(point->node);
      }
      half_edge = half_edge->next;
      if (half_edge == loop->first_half_edge) break;
    }
  }
}

const std::unordered_set<const FacetLoopNode *> &FacetPointNodeCache::of(Face *face) {
  const auto found = sets_.find(face);
  if (found != sets_.end()) return found->second;
  // The set is created in the map and filled in place, so a face without point nodes is also
  // remembered and not walked again.
  std::unordered_set<const FacetLoopNode *> &nodes = sets_[face];
  facet_face_point_nodes(face, &nodes);
  return nodes;
}

FacetPointWalk facet_points_walk(const FacetBoundaryPoint *a, const FacetBoundaryPoint *b,
                                 const std::unordered_set<const FacetLoopNode *> &point_nodes) {
  // The points' own nodes first; a copy across the seam is looked for, round the whole loop,
  // only when neither way joins them.
  if (FacetLoopNode *end = walk_forward_to(a->node, b, point_nodes)) return {0, a->node, end};
  // Reached when the trim loop runs against the order of a and b; start and end are then swapped
  // and back is 1.
  if (FacetLoopNode *end = walk_forward_to(b->node, a, point_nodes)) return {1, b->node, end};
  if (FacetLoopNode *start = copy_before(a, b, point_nodes))
    if (FacetLoopNode *end = walk_forward_to(start, b, point_nodes)) return {0, start, end};
  if (FacetLoopNode *start = copy_before(b, a, point_nodes))
    if (FacetLoopNode *end = walk_forward_to(start, a, point_nodes)) return {1, start, end};
  // Both nodes are given even with found 0, since facet_face_owner_fields follows start and end
  // without reading found; merge_half_edge skips such a pair.
  return {1, b->node, a->node, 0};
}

void facet_face_owner_fields(Face *face, FacetLayout *layout) {
  if (face == nullptr || face->surface == nullptr || layout == nullptr) return;
  // A negative offset means that the layout has no such field.
  const int offset = fct_layout_field_offset(layout, FACET_FIELD_FACE_TAG);
  if (offset < 0) return;
  std::unordered_set<const FacetLoopNode *> point_nodes;
  facet_face_point_nodes(face, &point_nodes);
  int loops = 0;
  for (Loop *loop = face->first_loop; loop != nullptr && loops < k_walk_bound; loop = loop->next, ++loops) {
    HalfEdge *half_edge = loop->first_half_edge;
    for (int k = 0; half_edge != nullptr && k < k_walk_bound; ++k) {
      PtrRing *ring = half_edge->edge != nullptr ? facet_half_edge_ring(half_edge) : nullptr;
      if (ring != nullptr && ring->last != nullptr) {
        const Edge *edge = half_edge->edge;
        FacetBoundaryPoint *a = nullptr;
        PtrRingNode *cell = ring->first();
        for (int i = 0; i <= ring->count; ++i, cell = cell->next) {
          auto *b = static_cast<FacetBoundaryPoint *>(cell->element);
          // A point without a node leaves a where it was, so for points P, Q, R with no node on Q
          // the next stretch runs from P to R.
          if (b->node == nullptr) continue;
          if (a != nullptr && a->node != b->node) {
            const FacetPointWalk walk = facet_points_walk(a, b, point_nodes);
            // The loop handed over is that of the point where the walk ends: b's for a forward
            // walk, a's for a backward one.
            owner_between(walk.start, walk.end, (walk.back ? a : b)->loop, offset, edge);
          }
          // Done for the first point as well, which has no stretch before it yet.
          write_owner(b->node, offset, point_owner(b, edge));
          a = b;
        }
      }
      half_edge = half_edge->next;
      if (half_edge == loop->first_half_edge) break;
    }
  }
}

int facet_loop_single_ellipse(const Loop *loop, UnitVector3 *out) {
  const HalfEdge *half_edge = loop != nullptr ? loop->first_half_edge : nullptr;
  const EllipseCurve *ellipse = nullptr;
  for (int k = 0; half_edge != nullptr && k < k_walk_bound; ++k) {
    const auto *curve = half_edge->edge != nullptr ? dynamic_cast<const EllipseCurve *>(half_edge->edge->curve) : nullptr;
    // Curves are compared as objects, not by shape: two separate ellipses with equal data give 0,
    // as does an edge without a curve.
    if (curve == nullptr || (ellipse != nullptr && curve != ellipse)) return 0;
    ellipse = curve;
    half_edge = half_edge->next;
    // The normal is written only once the ring has closed, so *out is untouched on failure; a
    // chain ending in null gives 0.
    if (half_edge == loop->first_half_edge) {
      *out = ellipse->ellipse_definition()->normal;
      return 1;
    }
  }
  return 0;
}

int facet_face_is_circular_band(const Face *face, FacetFaceDomain *domain) {
  const auto *cone = face != nullptr ? dynamic_cast<const ConeSurface *>(face->surface) : nullptr;
  // As with the point rings, count 1 stands for two records.
  if (cone == nullptr || domain == nullptr || domain->count != 1) return 0;
  const UnitVector3 &axis = cone->cone_definition()->base.normal;
  PtrRingNode *cell = domain->first();
  for (int i = 0; i <= domain->count; ++i, cell = cell->next) {
    const auto *record = static_cast<const FacetLoopRecord *>(cell->element);
    UnitVector3 n;
    if (!facet_loop_single_ellipse(record->loop, &n)) return 0;
    const double d = n.x * axis.x + n.y * axis.y + n.z * axis.z;
    // The loop's normal may point either way along the axis: d = 1 and d = -1 both give c = 0. A
    // tilt of 0.01 radians gives c of about 5e-5, far beyond the bound, and the face is no band.
    const double c = d < 0.0 ? 1.0 + d : k_facet_band_ref - d;
    if (c < k_facet_band_min || c > k_facet_band_max) return 0;
  }
  return 1;
}
