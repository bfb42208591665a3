// Intersection runs over one pair of faces: crossing rectangles meet in one straight wire edge
// along their common segment; faces whose boxes miss, or that touch at a point, give no wire body;
// every run leaves the face-pair list empty and no intersection point attribute alive.
#include "operations/boolean/body_intersect/bi_face_runs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/entities/plane_surface.h"
#include "model/attributes/intersection_point_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "operations/boolean/body_intersect/bi_run.h"
#include "runtime/values/box3.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/curved_face_fixtures.h"

namespace {

using BiFaceRunsTest = RolledBackStepTest;

// The planar polygon of the corners (taken anticlockwise about its normal), in a body of its own.
Face *polygon_face(const std::vector<Point3> &c) {
  // The normal is the cross product of the vectors from corner 0 to corners 1 and 2, so the first
  // three corners must not lie on one line. For (0, 0, 0), (2, 0, 0), (2, 2, 0) it is (0, 0, 4),
  // which becomes +z.
  const Vector3 u(c[1].x - c[0].x, c[1].y - c[0].y, c[1].z - c[0].z);
  const Vector3 v(c[2].x - c[0].x, c[2].y - c[0].y, c[2].z - c[0].z);
  const UnitVector3 normal(Vector3(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x));
  Face *face = new Face(curved_face_fixture::polygon_loop(c, nullptr), nullptr, new PlaneSurface(&c[0], &normal), 0);
  body_of_faces({face});
  return face;
}

int live_hit_attributes() {
  int live = 0;
  // Counting must begin at the head of the list, wherever an earlier walk left its cursor.
  g_intersection_point_attrs.rewind();
  while (g_intersection_point_attrs.next() != nullptr) ++live;
  return live;
}

// The run is limited to the box of the first face. The clean-up checks are made here, so they also
// cover the runs that return null.
Body *run_pair(Face *a, Face *b) {
  Box3 box;
  face_box(&box, a, nullptr);
  Body *wires = bi_intersect_face_pair(a, nullptr, b, nullptr, box);
  EXPECT_EQ(g_bi_run.face_pairs, nullptr);
  EXPECT_EQ(live_hit_attributes(), 0);
  return wires;
}

// The first face is the square from 0 to 2 in z = 0, the second stands in y = 1 with x from 0.5 to
// 1.5. They share the segment y = 1, z = 0 between those x values, which has length 1.
TEST_F(BiFaceRunsTest, CrossingRectanglesMeetInOneEdgeAlongTheirCommonSegment) {
  Face *a = polygon_face({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
  Face *b = polygon_face({{0.5, 1, -1}, {0.5, 1, 1}, {1.5, 1, 1}, {1.5, 1, -1}});
  Body *wires = run_pair(a, b);
  ASSERT_NE(wires, nullptr);
  ASSERT_NE(wires->first_wire, nullptr);
  EXPECT_EQ(wires->first_wire->next, nullptr);
  Edge *edge = wires->first_wire->first_half_edge->edge;
  // The walk ends at a null link as well as at its start, so a ring left open cannot run past its
  // end.
  for (HalfEdge *h = wires->first_wire->first_half_edge->next; h != nullptr && h != wires->first_wire->first_half_edge;
       h = h->next)
    EXPECT_EQ(h->edge, edge) << "one edge, its half-edges turning back at its ends";
  {
    RingAttribute *ring = bi_ring_attribute(edge);
    ASSERT_NE(ring, nullptr);
    for (HalfEdge *h : {ring->half_edges, ring->half_edges->partner}) {
      EXPECT_NE(h->next, nullptr) << "the second side's ring turns back at the ends too";
      EXPECT_NE(h->previous, nullptr);
    }
  }
  const Point3 &p = edge->start_vertex->point->position;
  const Point3 &q = edge->end_vertex->point->position;
  EXPECT_NEAR(std::hypot(p.x - q.x, p.y - q.y, p.z - q.z), 1.0, 1e-9);
  for (const Point3 *end : {&p, &q}) {
    EXPECT_NEAR(end->y, 1.0, 1e-9);
    EXPECT_NEAR(end->z, 0.0, 1e-9);
    // The ends are at x = 0.5 and x = 1.5, both 0.5 away from 1, so either direction of the edge
    // passes. The length check above rules out both ends being at the same x.
    EXPECT_NEAR(std::fabs(end->x - 1.0), 0.5, 1e-9);
  }
}

// The first case has a gap in x between 2 and 5. In the second the boxes do meet, since the
// triangle's lowest corner (1, 1, 0) lies inside the square, but a single point gives no edge.
TEST_F(BiFaceRunsTest, FacesThatMissOrTouchAtAPointGiveNoWireBody) {
  Face *a = polygon_face({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
  struct Case {
    const char *name;
    std::vector<Point3> b;
  };
  const Case cases[] = {
      {"boxes apart", {{5, 1, -1}, {5, 1, 1}, {6, 1, 1}, {6, 1, -1}}},
      {"a triangle standing on one point", {{1, 1, 0}, {1.5, 1, 1}, {0.5, 1, 1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run_pair(a, polygon_face(c.b)), nullptr);
  }
}

}  // namespace
