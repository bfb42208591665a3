// Face boundaries against intersection records: one pass for all records with a cutter, one
// record a pass without, the cutter and search box each pass hands to the edge-face
// intersection, and records without a curve.

#include "geometry/entities/face_boundary_intersect_records.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "geometry/curves/line_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/vertex.h"
#include "runtime/values/box3.h"
#include "tests/geometry/entities/entity_step_test_support.h"

namespace {

struct Call {
  const SurfaceDef *cutter;
  SurfaceKind cutter_kind;
  int records;
  int holders;
  Box3 box;
};
std::vector<Call> g_calls;

void recorder(Face *, const Transform *, const SurfaceDef *cutter, SurfaceIntersection *records,
              CurveSurfaceHitHolder *holders, const Box3 *box) {
  Call call{cutter, cutter->kind(), 0, 0, *box};
  for (SurfaceIntersection *r = records; r != nullptr; r = r->next) ++call.records;
  for (CurveSurfaceHitHolder *h = holders; h != nullptr; h = h->next) ++call.holders;
  g_calls.push_back(call);
}

class FaceBoundaryIntersectRecordsTest : public EntityStepTest {
 protected:
  void SetUp() override {
    EntityStepTest::SetUp();
    g_calls.clear();
    saved_ = g_body_wires_face_intersect;
    g_body_wires_face_intersect = &recorder;
  }
  void TearDown() override {
    g_body_wires_face_intersect = saved_;
    EntityStepTest::TearDown();
  }

  // The unit square in z = 0 on a plane face, its edges on lines.
  static Face *square_face() {
    const Point3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    Vertex *v[4];
    for (int k = 0; k < 4; ++k) v[k] = new Vertex(new PointEntity(corners[k]));
    HalfEdge *first = nullptr, *last = nullptr;
    for (int k = 0; k < 4; ++k) {
      const Point3 &a = corners[k], &b = corners[(k + 1) % 4];
      LineDef line;
      line.set_from_velocity(a, Vector3(b.x - a.x, b.y - a.y, b.z - a.z));
      auto *e = new Edge(v[k], v[(k + 1) % 4], curve_def_make_entity(&line), 0);
      v[k]->add_edge(e);
      v[(k + 1) % 4]->add_edge(e);
      last = new HalfEdge(e, 0, last, nullptr);
      if (first == nullptr) first = last;
    }
    last->set_next(first);
    first->set_previous(last);
    const Point3 origin(0, 0, 0);
    const Vector3 up(0, 0, 1);
    const PlaneDef plane(&origin, &up);
    return new Face(new Loop(first, nullptr), nullptr, surface_def_make_entity(&plane), 0);
  }

  // Records along the lines y = 0.25, 0.5 and 0.75 across the square and beyond it, the middle
  // one an isolated point without curve when point_in_middle is set; in list order.
  static SurfaceIntersection *records(bool point_in_middle) {
    SurfaceIntersection *list = nullptr;
    for (double y : {0.75, 0.5, 0.25}) {
      if (point_in_middle && y == 0.5) {
        const Point3 p(0.5, 0.5, 0);
        list = new SurfaceIntersection(&p, list);
        continue;
      }
      auto *line = new LineDef;
      line->set_from_velocity(Point3(-1, y, 0), Vector3(3, 0, 0));
      list = new SurfaceIntersection(line, list, new IntersectionEndPoint(Point3(-1, y, 0)),
                                     new IntersectionEndPoint(Point3(2, y, 0)));
    }
    return list;
  }

  static Box3 curve_box_within_face(const SurfaceIntersection *r, Face *face) {
    Box3 limit, box;
    face_box(&limit, face, nullptr);
    return *r->curve->box_within(&box, &limit, nullptr);
  }

  static void expect_same_box(const Box3 &a, const Box3 &b) {
    EXPECT_DOUBLE_EQ(a.x.low, b.x.low);
    EXPECT_DOUBLE_EQ(a.x.high, b.x.high);
    EXPECT_DOUBLE_EQ(a.y.low, b.y.low);
    EXPECT_DOUBLE_EQ(a.y.high, b.y.high);
    EXPECT_DOUBLE_EQ(a.z.low, b.z.low);
    EXPECT_DOUBLE_EQ(a.z.high, b.z.high);
  }

  static void free_holders(CurveSurfaceHitHolder *h) {
    while (h != nullptr) {
      CurveSurfaceHitHolder *next = h->next;
      delete h;
      h = next;
    }
  }

  BodyWiresFaceIntersect saved_ = nullptr;
};

// With a cutter: one pass, three holders, one call seeing the cutter and the union of the curves'
// boxes within the face box.
TEST_F(FaceBoundaryIntersectRecordsTest, ACutterTakesEveryRecordAtOnce) {
  // The face box is cached in a step, as in any operation.
  change_step_begin(0);
  Face *face = square_face();
  SurfaceIntersection *list = records(false);
  const Point3 origin(0, 0, 0);
  const Vector3 across(0, 1, 0);
  const PlaneDef cutter(&origin, &across);
  CurveSurfaceHitHolder *holders = nullptr;
  EXPECT_EQ(face_boundary_intersect_records(face, nullptr, face->surface->definition(), list,
                                            &holders, &cutter),
            nullptr);
  int count = 0;
  for (CurveSurfaceHitHolder *h = holders; h != nullptr; h = h->next, ++count)
    EXPECT_EQ(h->first, nullptr);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].cutter, &cutter);
  EXPECT_EQ(g_calls[0].records, 3);
  EXPECT_EQ(g_calls[0].holders, 3);
  Box3 expected = curve_box_within_face(list, face);
  expected.unite(curve_box_within_face(list->next->next, face));
  expect_same_box(g_calls[0].box, expected);
  change_step_end(1, 0);
  free_holders(holders);
  lib_free_surface_intersections(&list);
}

// Without one: a pass per record, each answering the shorter rest with the record cut off, the
// wall through its curve handed on with the curve's box within the face box; a record without a
// curve takes its pass and gives an empty holder without a call.
TEST_F(FaceBoundaryIntersectRecordsTest, WithoutACutterOneRecordAPass) {
  for (bool point_in_middle : {false, true}) {
    SCOPED_TRACE(point_in_middle);
    g_calls.clear();
    change_step_begin(0);
    Face *face = square_face();
    SurfaceIntersection *rest = records(point_in_middle);
    std::vector<SurfaceIntersection *> handled;
    std::vector<Box3> expected_boxes;
    int passes = 0;
    while (rest != nullptr) {
      SurfaceIntersection *record = rest;
      SurfaceIntersection *expected_rest = record->next;
      if (record->curve != nullptr) expected_boxes.push_back(curve_box_within_face(record, face));
      CurveSurfaceHitHolder *holders = nullptr;
      SurfaceIntersection *next_rest = face_boundary_intersect_records(
          face, nullptr, face->surface->definition(), rest, &holders, nullptr);
      EXPECT_EQ(next_rest, expected_rest);
      EXPECT_EQ(record->next, nullptr);
      ASSERT_NE(holders, nullptr);
      EXPECT_EQ(holders->next, nullptr);
      EXPECT_EQ(holders->first, nullptr);
      free_holders(holders);
      handled.push_back(record);
      rest = next_rest;
      ++passes;
    }
    change_step_end(1, 0);
    EXPECT_EQ(passes, 3);
    ASSERT_EQ(g_calls.size(), expected_boxes.size());
    for (size_t i = 0; i < g_calls.size(); ++i) {
      // A line on a plane is walled by a plane across it.
      EXPECT_EQ(g_calls[i].cutter_kind, SURF_PLANE);
      EXPECT_EQ(g_calls[i].records, 1);
      EXPECT_EQ(g_calls[i].holders, 1);
      expect_same_box(g_calls[i].box, expected_boxes[i]);
    }
    for (SurfaceIntersection *r : handled) lib_free_surface_intersections(&r);
  }
}

TEST_F(FaceBoundaryIntersectRecordsTest, NoRecordsNoPass) {
  CurveSurfaceHitHolder *holders = nullptr;
  EXPECT_EQ(face_boundary_intersect_records(nullptr, nullptr, nullptr, nullptr, &holders, nullptr),
            nullptr);
  EXPECT_EQ(holders, nullptr);
  EXPECT_TRUE(g_calls.empty());
}

}  // namespace
