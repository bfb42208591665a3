#include "faceter/model/facet_boundary_segment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <unordered_set>

#include "faceter/facet_context.h"
#include "faceter/facet_field.h"
#include "faceter/facet_layout.h"
#include "faceter/facet_loop.h"
#include "faceter/facet_mesh.h"
#include "faceter/host/facet_attributes.h"
#include "faceter/host/facet_entry.h"
#include "faceter/host/facet_settings.h"
#include "faceter/host/vertex_layout_object.h"
#include "faceter/model/facet_edge_points.h"
#include "faceter/model/facet_face_owner.h"
#include "faceter/model/facet_face_records.h"
#include "faceter/model/mesh_handle.h"
#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/surface_entity.h"
#include "tests/faceter/host/facet_step_fixture.h"
#include "tests/faceter/host/swept_test_bodies.h"

namespace {

using namespace swept_test_bodies;

using FacetBoundarySegmentTest = FacetInStepTest;

const double *vertex_position(const FacetLoopNode *node) {
  const auto *sample =
      node != nullptr ? static_cast<const FacetSample *>(node->data) : nullptr;
  return sample != nullptr && sample->vertex != nullptr
             ? sample->vertex->position
             : nullptr;
}

double distance(const double *p, const Point3 &q) {
  return std::hypot(p[0] - q.x, p[1] - q.y, p[2] - q.z);
}

double distance_to_curve(const CurveDef *curve, const double *p) {
  const Point3 q(p[0], p[1], p[2]);
  Point3 foot;
  curve->point_at(&foot, curve->param_of_point(&q, nullptr), 0, 0);
  return distance(p, foot);
}

// Every pair of consecutive boundary points of the half-edge, as the mesh copy
// joins them: the polyline rebuilt from the partner faces starts at the walk's
// first point, ends at its second, and keeps to the curve in between, each node
// no further from the first point than the second.
void expect_segments_between_their_points(
    Face *face, HalfEdge *h, const SurfaceDef *surface,
    const std::unordered_set<const FacetLoopNode *> &point_nodes,
    double deviation) {
  PtrRing *ring = facet_half_edge_ring(h);
  ASSERT_NE(ring, nullptr);
  CurveDef *curve = h->edge->curve->transformed_definition(nullptr, 0);
  const bool along = h->sense == h->edge->sense;
  PtrRingNode *cell = ring->first();
  for (int i = 0; i < ring->count; ++i, cell = cell->next) {
    auto *a = static_cast<FacetBoundaryPoint *>(cell->element);
    auto *b = static_cast<FacetBoundaryPoint *>(cell->next->element);
    if (a->node == nullptr || b->node == nullptr || a->node == b->node)
      continue;
    SCOPED_TRACE(i);
    const int orientation = facet_points_walk(a, b, point_nodes).back;
    const int end_pair = along ? i == 0 : i + 1 == ring->count;
    FacetLoop *polyline = facet_boundary_segment(face, surface, curve, h, a, b,
                                                 end_pair, orientation);
    ASSERT_NE(polyline, nullptr);
    const Point3 &from = (orientation == 0 ? a : b)->edge_point->position;
    const Point3 &to = (orientation == 0 ? b : a)->edge_point->position;
    const double chord =
        std::hypot(from.x - to.x, from.y - to.y, from.z - to.z);
    ASSERT_NE(vertex_position(polyline->first), nullptr);
    EXPECT_LT(distance(vertex_position(polyline->first), from), 1e-9);
    EXPECT_LT(distance(vertex_position(fct_loop_last_of(polyline)), to), 1e-9);
    for (FacetLoopNode *node = polyline->first; node != nullptr;
         node = node->next) {
      const double *p = vertex_position(node);
      EXPECT_LT(distance_to_curve(curve, p), deviation);
      EXPECT_LE(distance(p, from), chord + 1e-9);
    }
    fct_loop_release(polyline, nullptr);
  }
  delete curve;
}

// A revolved circle and half circle: their seam edges cross the surface's own
// parameter seam in their middle, where the partner's walk between two points
// can miss its end on the seam's other copy. The joined polylines stay between
// their points at every deviation.
TEST_F(FacetBoundarySegmentTest,
       PolylinesRunBetweenTheirPointsAcrossTheSurfaceSeam) {
  struct Case {
    const char *name;
    Body *(*profile)();
  };
  const Case cases[] = {{"revolved torus", circle_wire},
                        {"revolved sphere", half_circle_wire}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const BuiltBody body = revolved(c.profile(), 2.0 * std::acos(-1.0));
    for (double deviation : {0.05, 0.02, 0.005}) {
      SCOPED_TRACE(deviation);
      FacetSettings *settings = triangles(deviation);
      ASSERT_NO_FATAL_FAILURE(refacet(body.body, settings));
      for (Face *face : body.faces) {
        SurfaceDef *surface = face->surface->transformed_definition(nullptr, 0);
        std::unordered_set<const FacetLoopNode *> point_nodes;
        facet_face_point_nodes(face, &point_nodes);
        for (Loop *loop = face->first_loop; loop != nullptr;
             loop = loop->next) {
          HalfEdge *h = loop->first_half_edge;
          do {
            if (h->edge != nullptr && h->edge->curve != nullptr) {
              ASSERT_NO_FATAL_FAILURE(expect_segments_between_their_points(
                  face, h, surface, point_nodes, deviation));
            }
            h = h->next;
          } while (h != loop->first_half_edge);
        }
        delete surface;
      }
      settings->lose();
    }
  }
}

// The owner field of every mesh vertex of the revolved torus names what it
// stands on: a model vertex at its point, or an edge whose curve it lies on. A
// walk between two boundary points that ran round the loop gave the nodes of
// one seam edge the other's name.
TEST_F(FacetBoundarySegmentTest,
       OwnerFieldsNameTheEdgeOrVertexEachBorderVertexStandsOn) {
  const BuiltBody body = revolved(circle_wire(), 2.0 * std::acos(-1.0));
  VertexLayoutObject *layout = nullptr;
  const int32_t ids[2] = {FACET_FIELD_POSITION, FACET_FIELD_FACE_TAG};
  ASSERT_EQ(facet_layout_create(2, ids, &layout), 1);
  ASSERT_EQ(facet_set_body_layout(body.body, layout, 0), 1);
  std::map<const void *, CurveDef *> edges;
  std::map<const void *, Point3> vertices;
  for (Face *face : body.faces)
    for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
      HalfEdge *h = loop->first_half_edge;
      do {
        if (edges.count(h->edge) == 0)
          edges[h->edge] = h->edge->curve->transformed_definition(nullptr, 0);
        vertices[h->edge->start_vertex] = *h->edge->start_position();
        vertices[h->edge->end_vertex] = *h->edge->end_position();
        h = h->next;
      } while (h != loop->first_half_edge);
    }
  for (double deviation : {0.05, 0.01}) {
    SCOPED_TRACE(deviation);
    FacetSettings *settings = triangles(deviation);
    ASSERT_NO_FATAL_FAILURE(refacet(body.body, settings));
    for (Face *face : body.faces) {
      FacetMesh *mesh = facet_face_attribute(face)->mesh->mesh;
      const int offset =
          fct_layout_field_offset(mesh->layout, FACET_FIELD_FACE_TAG);
      ASSERT_GE(offset, 0);
      int on_edges = 0;
      std::set<const FacetVertex *> seen;
      for (auto *polygon = static_cast<FacetPolygon *>(mesh->polygons.head);
           polygon != nullptr; polygon = polygon->next)
        for (auto *use = static_cast<FacetVertexUse *>(polygon->uses.head);
             use != nullptr; use = use->next) {
          if (!seen.insert(use->vertex).second)
            continue;
          const void *owner = nullptr;
          std::memcpy(&owner, fct_vertex_bytes(use->vertex, offset),
                      sizeof owner);
          if (const auto edge = edges.find(owner); edge != edges.end()) {
            ++on_edges;
            EXPECT_LT(distance_to_curve(edge->second, use->vertex->position),
                      1e-9);
          } else if (const auto vertex = vertices.find(owner);
                     vertex != vertices.end()) {
            EXPECT_LT(distance(use->vertex->position, vertex->second), 1e-9);
          }
        }
      EXPECT_GT(on_edges, 0);
    }
    settings->lose();
  }
  for (auto &[edge, curve] : edges)
    delete curve;
  layout->lose();
}

} // namespace
