/*
 * Checks how faces, shells, regions, wires and bodies change hands when one container is merged
 * into another, along with the smaller helpers for point distance, vertex fans and edge
 * parameters. Each case builds its own small model, runs an operation and reads the list heads,
 * next pointers and owner pointers directly, so the order of a list is pinned as well as its
 * members. Containers that a merge empties are deleted, so their going is seen through the live
 * counts of the pools and not through their old pointers.
 */
#include "operations/tidying/topology_containers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/entities/line_curve.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/face_group.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/topology/cube_fixture.h"
#include "tests/operations/face_container_fixtures.h"

namespace {

using namespace face_container_fixture;
using TopologyContainersTest = RolledBackStepTest;

// Reads through first_region unchecked, so the body must have a region.
Shell *shell_of(Body *body) { return body->first_region->first_shell; }

std::vector<Face *> ungrouped(const Shell *shell) {
  std::vector<Face *> faces;
  // The cap of 32 ends the walk if a faulty relink has closed the list into a ring; the comparison
  // then fails instead of the test hanging.
  for (Face *face = shell->first_ungrouped_face; face != nullptr && faces.size() < 32; face = face->next)
    faces.push_back(face);
  return faces;
}

TEST(PointWithin, ComparesEachCoordinateThenTheDistance) {
  struct Case {
    const char *name;
    Point3 a, b;
    double tolerance;
    int within;
  };
  // Equal points are not within a tolerance of 0, so the comparison is strict. With differences
  // 0.9 and 0.9 each coordinate passes a tolerance of 1.0, but the distance is sqrt(1.62), about
  // 1.27, and fails; three differences of 0.5 give sqrt(0.75), about 0.87, and pass.
  const Case cases[] = {
      {"equal points, zero tolerance", {1, 2, 3}, {1, 2, 3}, 0.0, 0},
      {"equal points", {1, 2, 3}, {1, 2, 3}, 1e-8, 1},
      {"a coordinate too far", {0, 0, 0}, {0, 0, 2e-8}, 1e-8, 0},
      {"each coordinate near, the distance too far", {0, 0, 0}, {0.9, 0.9, 0}, 1.0, 0},
      {"near in all three", {0, 0, 0}, {0.5, 0.5, 0.5}, 1.0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(point3_within(c.a, c.b, c.tolerance), c.within);
    // The swapped call shows that the sign of a coordinate difference has no influence.
    EXPECT_EQ(point3_within(c.b, c.a, c.tolerance), c.within);
  }
}

TEST_F(TopologyContainersTest, MergingIntoItselfChangesNothing) {
  CubeModel cube = cube_build();
  // A merge moves the lists of its second argument and then deletes it, so the same object on both
  // sides has to be caught first. Comparing whole dumps shows a changed link at any level the dump
  // covers.
  const std::vector<std::string> before = topology_dump(cube.body);
  body_merge_into(cube.body, cube.body);
  region_merge_into(cube.region, cube.region);
  shell_merge_into(cube.shell, cube.shell);
  EXPECT_EQ(topology_dump(cube.body), before);
}

TEST_F(TopologyContainersTest, LastMembersOfEachList) {
  Face *second = bare_face();
  Face *first = bare_face(second);
  Face *grouped = bare_face();
  // The shell holds first and second outside groups and grouped inside one. The last face must be
  // grouped, not second, which only ends the ungrouped list.
  Body *body = one_shell_body(first, new FaceGroup(grouped, nullptr, nullptr));
  EXPECT_EQ(shell_last_face(shell_of(body)), grouped) << "shell order ends in the groups";
  EXPECT_EQ(body_last_region(body), body->first_region);
  EXPECT_EQ(region_last_shell(body->first_region), shell_of(body));
  Body *empty = new Body();
  EXPECT_EQ(body_last_region(empty), nullptr);
}

// The merged shell holds from's faces, flattened out of their groups, before its own.
TEST_F(TopologyContainersTest, ShellMergeTakesGroupedFacesAndLosesTheEmptiedContainers) {
  Face *into_face = bare_face();
  Body *into_body = one_shell_body(into_face);
  Face *inner = bare_face();
  Face *outer = bare_face();
  // Two groups, one given to the other, with a face each, so the merge has to go down through the
  // nesting to find inner.
  FaceGroup *group = new FaceGroup(outer, new FaceGroup(inner, nullptr, nullptr), nullptr);
  Body *from_body = one_shell_body(nullptr, group);
  Shell *into = shell_of(into_body);
  // The counts are taken after both bodies are built, so any difference later comes from the merge
  // alone.
  const long bodies = topology_pool_live_count(Body::s_pool);
  const long regions = topology_pool_live_count(Region::s_pool);
  const long shells = topology_pool_live_count(Shell::s_pool);
  shell_merge_into(into, shell_of(from_body));
  EXPECT_EQ(ungrouped(into), (std::vector<Face *>{outer, inner, into_face}));
  // Relinking the list is not enough: each face also carries pointers to its shell and group, and
  // the old ones would lead to deleted objects.
  for (Face *face : {outer, inner, into_face}) {
    EXPECT_EQ(face->shell, into);
    EXPECT_EQ(face->face_group, nullptr);
  }
  EXPECT_EQ(into->first_group, nullptr);
  // The deletion climbs: the emptied shell goes, then the region that held only that shell, then
  // the body that held only that region, one of each.
  EXPECT_EQ(topology_pool_live_count(Shell::s_pool), shells - 1);
  EXPECT_EQ(topology_pool_live_count(Region::s_pool), regions - 1) << "the region left without shells goes";
  EXPECT_EQ(topology_pool_live_count(Body::s_pool), bodies - 1) << "the body left without regions goes";
}

TEST_F(TopologyContainersTest, RegionMergeKeepsABodyThatStillHasWires) {
  for (const bool with_wire : {false, true}) {
    SCOPED_TRACE(with_wire ? "with a wire" : "without wires");
    Body *into_body = one_shell_body(bare_face());
    Body *from_body = one_shell_body(bare_face());
    Shell *from_shell = shell_of(from_body);
    Wire *wire = with_wire ? add_wire(from_body) : nullptr;
    Region *into = into_body->first_region;
    Shell *into_shell = shell_of(into_body);
    const long bodies = topology_pool_live_count(Body::s_pool);
    region_merge_into(into, from_body->first_region);
    EXPECT_EQ(into->first_shell, from_shell);
    EXPECT_EQ(from_shell->next, into_shell);
    EXPECT_EQ(from_shell->region, into);
    // A wire is enough to keep a body without regions alive, so the count falls by one only in the
    // round without a wire.
    EXPECT_EQ(topology_pool_live_count(Body::s_pool), bodies - (with_wire ? 0 : 1));
    // from_body may be read only in this round; in the other one the merge has deleted it.
    if (with_wire) {
      EXPECT_EQ(from_body->first_region, nullptr);
      EXPECT_EQ(from_body->first_wire, wire);
    }
  }
}

TEST_F(TopologyContainersTest, BodyMergeTakesRegionsAndWires) {
  Body *into = one_shell_body(bare_face());
  Wire *into_wire = add_wire(into);
  Body *from = one_shell_body(bare_face());
  Wire *from_wire = add_wire(from);
  // The regions are fetched before the merge because from is deleted by it and cannot be asked
  // afterwards.
  Region *into_region = into->first_region, *from_region = from->first_region;
  const long bodies = topology_pool_live_count(Body::s_pool);
  body_merge_into(into, from);
  EXPECT_EQ(into->first_region, from_region);
  EXPECT_EQ(from_region->next, into_region);
  EXPECT_EQ(from_region->body, into);
  EXPECT_EQ(into->first_wire, from_wire);
  EXPECT_EQ(from_wire->next, into_wire);
  EXPECT_EQ(from_wire->body, into);
  EXPECT_EQ(topology_pool_live_count(Body::s_pool), bodies - 1);
}

TEST_F(TopologyContainersTest, UnlinkingAMiddleRegionKeepsTheRest) {
  Body *body = one_shell_body(bare_face());
  Region *last = body->first_region;
  Region *middle = new Region(nullptr, last);
  Region *first = new Region(nullptr, middle);
  // The two new regions are made without a body and need it set by hand; last already has it from
  // one_shell_body.
  for (Region *region : {first, middle}) region->set_body(body);
  body->set_first_region(first);
  // Unlinking from the middle must mend the next pointer of the region before it, while unlinking
  // the first, below, must move the head held by the body.
  region_unlink(middle);
  EXPECT_EQ(first->next, last);
  EXPECT_EQ(body->first_region, first);
  region_unlink(first);
  EXPECT_EQ(body->first_region, last);
}

// Two cubes pinched at one vertex: the second cube's edges at its corner 0 are moved onto the
// first cube's corner 0, so the vertex has two fans that no face or edge joins.
TEST_F(TopologyContainersTest, FansConnectAcrossFacesAndNotAcrossAPinch) {
  CubeModel a = cube_build();
  CubeModel b = cube_build();
  Vertex *pinch = a.vertices[0];
  std::vector<Edge *> a_edges, b_edges;
  for (Edge *edge : a.edges)
    if (edge->start_vertex == pinch) a_edges.push_back(edge);
  for (Edge *edge : b.edges)
    if (edge->start_vertex == b.vertices[0]) b_edges.push_back(edge);
  // Three edges meet at a cube corner, and finding all three by their start vertex shows that
  // moving start vertices alone is enough to shift the whole corner.
  ASSERT_EQ(a_edges.size(), 3u);
  ASSERT_EQ(b_edges.size(), 3u);
  // The link has two sides, the edge's start vertex and the vertex's edge list, and both must be
  // changed to agree.
  for (Edge *edge : b_edges) {
    edge->set_start_vertex(pinch);
    pinch->add_edge(edge);
  }
  for (Edge *edge : a_edges)
    for (Edge *other : a_edges) {
      SCOPED_TRACE("one fan");
      EXPECT_EQ(vertex_fan_connects(pinch, edge->half_edge, other->half_edge), 1);
      // The partner lies on the other side of the same edge, so the answer must not depend on
      // which of its half-edges is given.
      EXPECT_EQ(vertex_fan_connects(pinch, edge->half_edge->partner, other->half_edge), 1);
    }
  for (Edge *edge : a_edges)
    for (Edge *other : b_edges) {
      SCOPED_TRACE("across the pinch");
      EXPECT_EQ(vertex_fan_connects(pinch, edge->half_edge, other->half_edge), 0);
      EXPECT_EQ(vertex_fan_connects(pinch, other->half_edge, edge->half_edge), 0);
    }
  ASSERT_EQ(pinch->edge_count(), 6);
  // Finds which of the second cube's edges comes first in the vertex's own list, as that order
  // need not be the order of b_edges.
  Edge *first_of_b = nullptr;
  for (int i = 0; i < 6 && first_of_b == nullptr; ++i)
    for (Edge *edge : b_edges)
      if (pinch->edge(i) == edge) first_of_b = edge;
  // The half-edge names the fan, not the edge to drop: the call is given b_edges[2] but must
  // remove first_of_b.
  vertex_drop_connected_edge(pinch, b_edges[2]->half_edge);
  EXPECT_EQ(pinch->edge_count(), 5);
  EXPECT_EQ(pinch->has_edge(first_of_b), 0) << "the first listed edge of the fan goes";
  for (Edge *edge : a_edges) EXPECT_NE(pinch->has_edge(edge), 0);
}

TEST_F(TopologyContainersTest, ParameterEndsOfAReversedEdgeAreCurveParameters) {
  const Point3 origin(0, 0, 0), far(2, 0, 0);
  const UnitVector3 x(1, 0, 0);
  struct Case {
    int sense;
    double start, end;
  };
  for (const Case c : {Case{0, 0.0, 2.0}, Case{1, 2.0, 0.0}}) {
    SCOPED_TRACE(c.sense);
    // The line runs from the origin along x in both cases. With sense 1 the edge starts at the far
    // point, so its start lies at curve parameter 2 and its end at 0, and the values fall from
    // start to end.
    Vertex *from = new Vertex(new PointEntity(c.sense == 0 ? origin : far));
    Vertex *to = new Vertex(new PointEntity(c.sense == 0 ? far : origin));
    Edge *edge = new Edge(from, to, new LineCurve(&origin, &x), c.sense);
    // Neither case expects -1, so an output that is left unwritten fails the check.
    double start = -1.0, end = -1.0;
    edge_param_ends(edge, &start, &end);
    EXPECT_NEAR(start, c.start, 1e-12);
    EXPECT_NEAR(end, c.end, 1e-12);
  }
}

}  // namespace
