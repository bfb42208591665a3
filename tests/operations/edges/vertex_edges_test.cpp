/*
 * Checks that the edges meeting at a vertex are collected completely and without duplicates, both
 * through the op_vertex_edges operation and by direct calls to vertex_edges. Cube corners cover
 * edges joined by faces, and a lone straight edge covers one outside any face.
 */
#include "operations/edges/vertex_edges.h"

#include <gtest/gtest.h>

#include "model/objects/object_list.h"
#include "model/objects/outside_operations.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "operations/edges/edge_makers.h"
#include "runtime/values/vector_types.h"
#include "tests/model/objects/model_step_fixture.h"

namespace {

using VertexEdgesTest = CubeTest;

bool meets(const Edge *edge, const Vertex *vertex) {
  return edge->start_vertex == vertex || edge->end_vertex == vertex;
}

TEST_F(VertexEdgesTest, EveryCubeCornerMeetsThreeEdgesThroughTheOperation) {
  for (int corner = 0; corner < CubeModel::VERTEX_COUNT; ++corner) {
    SCOPED_TRACE(corner);
    ObjectList edges;
    OpResult result;
    ASSERT_EQ(op_vertex_edges(&result, cube.vertices[corner], &edges)->code, 0);
    ASSERT_EQ(edges.count(), 3);
    for (int i = 0; i < edges.count(); ++i) EXPECT_TRUE(meets(static_cast<Edge *>(edges.get(i)), cube.vertices[corner]));
  }
}

// The list goes in with one edge that does not meet this corner, so the total is 1 + 3 = 4. The
// second call finds its three edges already listed and must add nothing.
TEST_F(VertexEdgesTest, OneListedEdgeIsEnoughAndEarlierEntriesStay) {
  change_step_begin(0);
  Vertex *corner = cube.vertices[7];
  ASSERT_GE(corner->edge_count(), 1);
  corner->set_edge(cube.edges[11]);  // the fan is reached through loops and partners
  ObjectList edges;
  edges.add(cube.edges[0]);
  vertex_edges(corner, &edges);
  vertex_edges(corner, &edges);
  EXPECT_EQ(edges.count(), 4) << "cube.edges[0] and the corner's three, none twice";
  change_step_end(0, 1);
}

TEST_F(VertexEdgesTest, AFreeEdgeMeetsItsVertices) {
  change_step_begin(0);
  const Point3 a(0, 0, 0), b(1, 0, 0);
  Edge *edge = make_straight_edge(&a, &b);
  ObjectList edges;
  // With no loop to walk here, the edge has to be found from the vertex itself.
  vertex_edges(edge->start_vertex, &edges);
  ASSERT_EQ(edges.count(), 1);
  EXPECT_EQ(edges.get(0), edge);
  change_step_end(0, 1);
}

}  // namespace
