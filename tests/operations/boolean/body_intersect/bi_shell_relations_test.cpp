#include "operations/boolean/body_intersect/bi_shell_relations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "geometry/entities/plane_surface.h"
#include "geometry/entities/sphere_surface.h"
#include "model/attributes/data_attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/topology/shell_relation.h"
#include "model/topology/wire.h"
#include "operations/boolean/body_intersect/bi_run.h"
#include "runtime/messages/message_codes.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/boolean/body_intersect/bi_fixtures.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/support/raised_code.h"

namespace {

using bi_fixtures::Block;
using bi_fixtures::block_build;

using BiShellRelationsTest = RolledBackStepTest;

struct Expected {
  int code;
  Shell *other;
};

const ShellRelation *relation_of(const DataAttribute *relations, const Shell *shell) {
  for (const ShellRelation *r = relations->relations; r != nullptr; r = r->next)
    if (r->shell == shell) return r;
  return nullptr;
}

int relation_count(const DataAttribute *relations) {
  int n = 0;
  for (const ShellRelation *r = relations->relations; r != nullptr; r = r->next) ++n;
  return n;
}

void expect_relation(const DataAttribute *relations, const Shell *shell, int flag, const Expected &expected) {
  const ShellRelation *r = relation_of(relations, shell);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->flag, flag);
  EXPECT_EQ(r->relation, expected.code);
  EXPECT_EQ(r->other_shell, expected.other);
}

Transform translation(double x, double y, double z) {
  Transform t;
  t.translation = Vector3(x, y, z);
  return t;
}

TEST_F(BiShellRelationsTest, UntouchedShellsAreClassifiedByTheirTestPoints) {
  struct Case {
    const char *name;
    Point3 a_lo, a_hi, b_lo, b_hi;
    Transform r;  // places A in B's frame
    int code_a, code_b;
    bool a_names_b, b_names_a;
  };
  const Case cases[] = {
      {"disjoint", {0, 0, 0}, {1, 1, 1}, {3, 3, 3}, {4, 4, 4}, Transform(), 2, 2, false, false},
      {"B inside A", {0, 0, 0}, {4, 4, 4}, {1, 1, 1}, {2, 2, 2}, Transform(), 2, 1, false, true},
      {"A inside B", {1, 1, 1}, {2, 2, 2}, {0, 0, 0}, {4, 4, 4}, Transform(), 1, 2, true, false},
      {"A placed inside B", {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {3, 3, 3}, translation(1.5, 1.5, 1.5), 1, 2, true, false},
      {"A placed away from B", {1.5, 1.5, 1.5}, {2, 2, 2}, {1, 1, 1}, {3, 3, 3}, translation(5, 0, 0), 2, 2, false,
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Block a = block_build(c.a_lo, c.a_hi), b = block_build(c.b_lo, c.b_hi);
    DataAttribute *relations = bi_complete(a.body, &c.r, b.body, nullptr, nullptr, 1);
    ASSERT_NE(relations, nullptr);
    EXPECT_EQ(relations->owner, nullptr);
    EXPECT_EQ(relation_count(relations), 2);
    expect_relation(relations, a.shell, 0, {c.code_a, c.a_names_b ? b.shell : nullptr});
    expect_relation(relations, b.shell, 1, {c.code_b, c.b_names_a ? a.shell : nullptr});
  }
}

TEST_F(BiShellRelationsTest, WithoutTestPointsEveryUntouchedShellNamesTheOtherBodysFirstRegion) {
  Block a = block_build(Point3(0, 0, 0), Point3(1, 1, 1)), b = block_build(Point3(3, 3, 3), Point3(4, 4, 4));
  DataAttribute *relations = bi_complete(a.body, nullptr, b.body, nullptr, nullptr, 0);
  expect_relation(relations, a.shell, 0, {SHELL_RELATION_CROSSING_FIRST, b.shell});
  expect_relation(relations, b.shell, 1, {SHELL_RELATION_CROSSING_FIRST, a.shell});
}

TEST_F(BiShellRelationsTest, AShellWhoseFacesAllCoincideTakesThePairsMode) {
  for (int mode : {BI_COINCIDENT_OPPOSITE, BI_COINCIDENT_SAME}) {
    for (bool all_paired : {true, false}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << (all_paired ? " all faces" : " one face unpaired"));
      Block a = block_build(Point3(0, 0, 0), Point3(1, 1, 1)), b = block_build(Point3(0, 0, 0), Point3(1, 1, 1));
      std::vector<FacePairNode> nodes(CubeModel::FACE_COUNT);
      const int paired = all_paired ? CubeModel::FACE_COUNT : CubeModel::FACE_COUNT - 1;
      for (int i = 0; i < paired; ++i)
        nodes[i] = {i + 1 < paired ? &nodes[i + 1] : nullptr, a.faces[i], b.faces[i], mode};
      DataAttribute *relations = bi_complete(a.body, nullptr, b.body, nullptr, nodes.data(), 1);
      if (all_paired) {
        expect_relation(relations, a.shell, 0, {mode, b.shell});
        expect_relation(relations, b.shell, 1, {mode, a.shell});
      } else {
        // The test point of each lies on the other's boundary: inside neither.
        expect_relation(relations, a.shell, 0, {SHELL_RELATION_SECOND_SIDE, nullptr});
        expect_relation(relations, b.shell, 1, {SHELL_RELATION_SECOND_SIDE, nullptr});
      }
    }
  }
}

// A wire body of one straight edge from p to q.
Body *wire_edge_body(const Point3 &p, const Point3 &q) { return topology_construction::polyline_body({p, q}, false); }

TEST_F(BiShellRelationsTest, ShellsTouchedByWireEdgesAreLeftToTheirFaces) {
  Block a = block_build(Point3(0, 0, 0), Point3(1, 1, 1)), b = block_build(Point3(3, 3, 3), Point3(4, 4, 4));
  Body *wire = wire_edge_body(Point3(0, 0, 0), Point3(1, 0, 0));
  HalfEdge *own = wire->first_wire->first_half_edge;
  new PairAttribute(own, b.faces[0], 0, nullptr, 1);
  RingAttribute *ring = new RingAttribute(own->edge, nullptr);
  HalfEdge *a_side = new HalfEdge();
  new PairAttribute(a_side, a.faces[2], 0, nullptr, 1);
  ring->set_half_edges(a_side);
  DataAttribute *relations = bi_complete(a.body, nullptr, b.body, wire, nullptr, 1);
  EXPECT_EQ(relation_count(relations), 2);
  expect_relation(relations, a.shell, 0, {SHELL_RELATION_UNSET, nullptr});
  expect_relation(relations, b.shell, 1, {SHELL_RELATION_UNSET, nullptr});
}

TEST_F(BiShellRelationsTest, OpenEdgesAreHalfEdgesWithoutPartnerOnRealEdges) {
  Block closed = block_build(Point3(0, 0, 0), Point3(1, 1, 1));
  EXPECT_EQ(shell_has_open_edge(closed.shell, 1), 0);
  EXPECT_EQ(region_has_open_shell(closed.region), 0);
  // A square sheet: its one face's half-edges have no partner.
  HalfEdge *first = nullptr, *last = nullptr;
  const std::vector<Point3> corners = {{0, 0, 9}, {1, 0, 9}, {1, 1, 9}, {0, 1, 9}};
  std::vector<Vertex *> vertices;
  for (const Point3 &p : corners) vertices.push_back(new Vertex(new PointEntity(p)));
  for (size_t i = 0; i < corners.size(); ++i) {
    Vertex *from = vertices[i], *to = vertices[(i + 1) % corners.size()];
    Edge *edge = new Edge(from, to, topology_construction::line_between(from->point->position, to->point->position), 0);
    last = new HalfEdge(edge, 0, last, nullptr);
    if (first == nullptr) first = last;
  }
  last->set_next(first);
  first->set_previous(last);
  Face *face = new Face(new Loop(first, nullptr), nullptr, nullptr, 0);
  Shell *sheet = new Shell(face, nullptr, nullptr);
  EXPECT_EQ(shell_has_open_edge(sheet, 1), 1);
  // With all_faces 0 the walk stops at a double-sided face.
  face->set_sidedness(1);
  EXPECT_EQ(shell_has_open_edge(sheet, 0), 0);
  EXPECT_EQ(shell_has_open_edge(sheet, 1), 1);
}

// A face standing for a face of a body along a wire edge: only its surface and flags are read.
Face *surface_face(SurfaceEntity *surface, int sense = 0) { return new Face(nullptr, nullptr, surface, sense); }

Face *plane_face(const Vector3 &normal) {
  const Point3 root(0, 0, 0);
  const UnitVector3 n(normal);
  return surface_face(new PlaneSurface(&root, &n));
}

// The wire edge along +x from the origin, a's face the plane z = 0 with its normal +z, and a
// ring of half-edges on a second edge over the same line naming the given faces.
struct Fan {
  explicit Fan(const std::vector<std::pair<Face *, int>> &faces) {
    Body *own = wire_edge_body(Point3(0, 0, 0), Point3(1, 0, 0));
    a = own->first_wire->first_half_edge;
    new PairAttribute(a, plane_face(Vector3(0, 0, 1)), 0, nullptr, 1);
    Body *other = wire_edge_body(Point3(0, 0, 0), Point3(1, 0, 0));
    ring = other->first_wire->first_half_edge;
    for (const auto &[face, sense] : faces) {
      HalfEdge *h = new HalfEdge(ring->edge, sense, nullptr, nullptr);
      new PairAttribute(h, face, 0, nullptr, 1);
      members.push_back(h);
    }
  }
  HalfEdge *a = nullptr;
  HalfEdge *ring = nullptr;
  std::vector<HalfEdge *> members;
};

TEST_F(BiShellRelationsTest, FacesClearlyApartAreOrderedByAngle) {
  // Normals turned about the edge by 0, 180 and 270 degrees from +y: the angles from a's face are
  // a quarter turn, minus a quarter turn and zero going forward, the opposite going back.
  Face *at_0 = plane_face(Vector3(0, 1, 0)), *at_180 = plane_face(Vector3(0, -1, 0)),
       *at_270 = plane_face(Vector3(0, 0, -1));
  std::vector<Face *> faces = {at_0, at_180, at_270};
  std::sort(faces.begin(), faces.end());
  do {
    Fan fan({{faces[0], 0}, {faces[1], 0}, {faces[2], 0}});
    auto face_of = [](HalfEdge *h) { return h != nullptr ? bi_pair_attribute(h)->entity : nullptr; };
    EXPECT_EQ(face_of(bi_select_half_edge_by_angle(fan.a, nullptr, fan.ring, nullptr, 1)), at_180);
    EXPECT_EQ(face_of(bi_select_half_edge_by_angle(fan.a, nullptr, fan.ring, nullptr, 0)), at_0);
  } while (std::next_permutation(faces.begin(), faces.end()));
}

TEST_F(BiShellRelationsTest, AHalfEdgeRunningTheOtherWayTurnsItsFacesNormal) {
  Face *at_0 = plane_face(Vector3(0, 1, 0)), *at_270 = plane_face(Vector3(0, 0, -1));
  // Sense 1 turns +y into -y, which comes first going forward.
  Fan fan({{at_270, 0}, {at_0, 1}});
  EXPECT_EQ(bi_select_half_edge_by_angle(fan.a, nullptr, fan.ring, nullptr, 1), fan.members[1]);
  EXPECT_EQ(bi_point_face_relation(fan.a, nullptr, fan.ring, nullptr), SHELL_RELATION_SECOND_SIDE);
  Fan same({{at_270, 0}, {plane_face(Vector3(0, -1, 0)), 0}});
  EXPECT_EQ(bi_point_face_relation(same.a, nullptr, same.ring, nullptr), SHELL_RELATION_FIRST_SIDE);
}

TEST_F(BiShellRelationsTest, TangentFacesAreOrderedByCurvature) {
  // Faces tangent to a's plane at the edge's middle, with its normal there: the plane itself,
  // spheres above seen from inside (normal curvature -1 and -1/2 along the edge: they bend
  // towards the normal) and spheres below seen from outside (+1 and +1/2). Turning from a's face
  // towards its normal the fan meets them in the order of how far they leave a's plane: first the
  // plane, then the spheres above from the wide to the tight one; the spheres below come last,
  // the tight one before the wide one, which lies closest to a's face from the other side.
  const Point3 up_1(0.5, 0, 1), up_2(0.5, 0, 2), down_1(0.5, 0, -1), down_2(0.5, 0, -2);
  Face *flat = plane_face(Vector3(0, 0, 1));
  Face *up_tight = surface_face(new SphereSurface(&up_1, 1.0), 1);
  Face *up_wide = surface_face(new SphereSurface(&up_2, 2.0), 1);
  Face *down_tight = surface_face(new SphereSurface(&down_1, 1.0));
  Face *down_wide = surface_face(new SphereSurface(&down_2, 2.0));
  Face *across = plane_face(Vector3(0, 0, -1));  // a quarter turn from the tangent ones
  struct Case {
    const char *name;
    std::vector<Face *> faces;
    Face *first;
  };
  const Case cases[] = {
      {"plane and spheres above", {flat, up_tight, up_wide}, flat},
      {"spheres above", {up_tight, up_wide}, up_wide},
      {"above before below", {down_wide, up_tight}, up_tight},
      {"spheres below", {down_wide, down_tight}, down_tight},
      {"a face across before the ones below", {down_tight, across, down_wide}, across},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Face *> faces = c.faces;
    std::sort(faces.begin(), faces.end());
    do {
      std::vector<std::pair<Face *, int>> ring;
      for (Face *face : faces) ring.push_back({face, 0});
      Fan fan(ring);
      const HalfEdge *s = bi_select_half_edge_by_angle(fan.a, nullptr, fan.ring, nullptr, 1);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(bi_pair_attribute(s)->entity, c.first);
    } while (std::next_permutation(faces.begin(), faces.end()));
  }
}

TEST_F(BiShellRelationsTest, ARingNamingNoFaceRaises) {
  Fan fan({});
  EXPECT_EQ(bi_select_half_edge_by_angle(fan.a, nullptr, fan.ring, nullptr, 1), nullptr);
  EXPECT_EQ(raised_code([&] { bi_point_face_relation(fan.a, nullptr, fan.ring, nullptr); }),
            MSG_BOOL_HALF_EDGE_WITHOUT_PAIR);
}

}  // namespace
