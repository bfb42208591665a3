#pragma once
// Soundness of a closed body's graph after a topological operation: every loop ring closed and owned,
// every edge used by exactly two half-edges of opposite sense, and no edge naming a vertex the body
// does not reach.

#include <gtest/gtest.h>

#include <algorithm>

#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace closed_body_checks {

inline void expect_closed_and_oriented(const Body *body) {
  const topology_construction::BodyCounts counts = topology_construction::count_body(body);
  for (Loop *loop : counts.loop_list) {
    ASSERT_TRUE(topology_construction::ring_is_closed(loop->first_half_edge));
    for (HalfEdge *h : topology_construction::ring_of(loop->first_half_edge)) {
      EXPECT_EQ(h->loop(), loop);
      EXPECT_EQ(h->end_vertex(), h->next->start_vertex());
    }
  }
  for (Edge *edge : counts.edges) {
    ASSERT_EQ(topology_construction::partner_count(edge), 2);
    EXPECT_NE(edge->half_edge->sense, edge->half_edge->partner->sense);
    for (const Vertex *end : {edge->start_vertex, edge->end_vertex}) {
      const bool reached = std::find(counts.vertices.begin(), counts.vertices.end(), end) != counts.vertices.end();
      EXPECT_TRUE(reached);
    }
  }
}

}  // namespace closed_body_checks
