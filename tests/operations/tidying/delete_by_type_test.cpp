/*
 * Deletes bodies, half-edges and wires through one entry point and checks what goes with them and
 * what stays joined. Live counts of the topology pools, taken before and after, show whether owned
 * objects were lost too; where neighbours survive, their links are read directly. An object of a
 * class that is not handled gives false.
 */
#include "operations/tidying/delete_by_type.h"

#include <gtest/gtest.h>

#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/face_group.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "tests/model/objects/model_step_fixture.h"

namespace {

using DeleteByTypeTest = RolledBackStepTest;

// The order runs from body down to vertex, so the index traced on a failure names the pool: 0 is
// Body, 7 is Vertex.
struct PoolCounts {
  long counts[8];
  static PoolCounts now() {
    return {{topology_pool_live_count(Body::s_pool), topology_pool_live_count(Region::s_pool),
             topology_pool_live_count(Shell::s_pool), topology_pool_live_count(Face::s_pool),
             topology_pool_live_count(Loop::s_pool), topology_pool_live_count(HalfEdge::s_pool),
             topology_pool_live_count(Edge::s_pool), topology_pool_live_count(Vertex::s_pool)}};
  }
};

TEST_F(DeleteByTypeTest, DeletingTheCubeBodyBringsEveryPoolBack) {
  // Objects made and lost in one step are freed at once, so the counts compare directly.
  const PoolCounts before = PoolCounts::now();
  CubeModel cube = cube_build();
  EXPECT_TRUE(delete_by_type(cube.body));
  const PoolCounts after = PoolCounts::now();
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after.counts[i], before.counts[i]);
  }
}

TEST_F(DeleteByTypeTest, AnotherClassIsNotDeleted) {
  auto *point = new PointEntity(Point3(0, 0, 0));
  EXPECT_FALSE(delete_by_type(point));
}

TEST_F(DeleteByTypeTest, DeletingOneOfTwoHalfEdgesKeepsTheEdgeAndTheFans) {
  CubeModel cube = cube_build();
  Edge *edge = cube.edges[0];
  HalfEdge *gone = edge->half_edge;
  HalfEdge *kept = gone->partner;
  // Neighbours and end vertices are read before the deletion, since gone must not be used
  // afterwards.
  HalfEdge *before = gone->previous, *after = gone->next;
  Vertex *start = gone->start_vertex(), *end = gone->end_vertex();
  EXPECT_TRUE(delete_by_type(gone));
  EXPECT_EQ(edge->half_edge, kept);
  // The ring of two partners shrinks to one use, which is stored as no partner at all.
  EXPECT_EQ(kept->partner, nullptr);
  EXPECT_EQ(before->next, nullptr);
  EXPECT_EQ(after->previous, nullptr);
  // The fans at both ends stay joined through the other face's loop, so each vertex still lists
  // an edge that meets it.
  for (Vertex *vertex : {start, end}) {
    // Without this the loop below would pass on a vertex that lists nothing.
    ASSERT_GE(vertex->edge_count(), 1);
    for (int i = 0; i < vertex->edge_count(); ++i) {
      const Edge *listed = vertex->edge(i);
      EXPECT_TRUE(listed->start_vertex == vertex || listed->end_vertex == vertex);
    }
  }
}

TEST_F(DeleteByTypeTest, DeletingAWireLosesItsEdgesAndVertices) {
  // The vertices exist before the counts are taken and the edge does not, so a full deletion
  // leaves edges at the earlier count and vertices two below it.
  auto *a = new Vertex(new PointEntity(Point3(0, 0, 0)));
  auto *b = new Vertex(new PointEntity(Point3(1, 0, 0)));
  const long edges_before = topology_pool_live_count(Edge::s_pool);
  const long vertices_before = topology_pool_live_count(Vertex::s_pool);
  auto *edge = new Edge(a, b, nullptr, 0);
  auto *half_edge = new HalfEdge(edge, 0, nullptr, nullptr);
  half_edge->set_next(half_edge);
  half_edge->set_previous(half_edge);
  auto *wire = new Wire(half_edge, nullptr);
  half_edge->set_wire(wire);
  EXPECT_TRUE(delete_by_type(wire));
  EXPECT_EQ(topology_pool_live_count(Edge::s_pool), edges_before);
  EXPECT_EQ(topology_pool_live_count(Vertex::s_pool), vertices_before - 2);
}

}  // namespace
