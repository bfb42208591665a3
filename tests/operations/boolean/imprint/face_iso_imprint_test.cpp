// Imprinting an iso line through a cutting disc: a planar face gets the straight line, split into
// two faces with the areas of the closed form, and nothing of the disc or the imprint's attributes
// stays behind; a sheet that is not a plane and a line that misses leave the face as it was.
#include "operations/boolean/imprint/face_iso_imprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/entities/half_edge_param_curves.h"
#include "geometry/entities/plane_surface.h"
#include "model/attributes/attribute.h"
#include "model/attributes/intersection_vertex_attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "curveint/area/area_properties.h"
#include "runtime/messages/message_codes.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/model/objects/test_widget.h"
#include "tests/operations/curved_face_fixtures.h"
#include "tests/operations/saved_model_text.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/support/pool_counts.h"
#include "tests/support/raised_code.h"

namespace {

using topology_construction::count_body;

class FaceIsoImprintTest : public ModelTest {};

Face *plane_face(const std::vector<Point3> &corners) {
  const Point3 root(0, 0, 0);
  return new Face(curved_face_fixture::polygon_loop(corners, nullptr), nullptr, new PlaneSurface(&root, &g_z_axis), 0);
}

bool carries_imprint_attribute(const ModelObject *object) {
  for (int type : {g_type_pair_attribute, g_type_ring_attribute, g_type_intersection_vertex_attribute})
    if (find_attribute_of_class(object, type) != nullptr) return true;
  return false;
}

TEST_F(FaceIsoImprintTest, APlanarFaceGetsTheLineAndNothingElseStays) {
  // One step throughout: what is made and lost in it goes back to its pool at once.
  change_step_begin(0);
  Face *face = plane_face({{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {0, 1, 0}});
  Body *body = body_of_faces({face}).body;
  const std::map<std::string, long> pools_before = pool_live_elements();

  // t 1/4 from the high end of u in [0, 4]: the line x = 3.
  ASSERT_EQ(raised_code([&] { face_imprint_iso_line(1, 0.25, face); }), 0);
  const topology_construction::BodyCounts counts = count_body(body);
  EXPECT_EQ(counts.faces, 2);
  EXPECT_EQ(static_cast<int>(counts.edges.size()), 7) << "two boundary edges split and the line between";
  std::vector<double> areas;
  for (Face *piece : counts.face_list) {
    double error = 0.0;
    areas.push_back(signed_area(piece, 1e-9, &error));
  }
  std::sort(areas.begin(), areas.end());
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_NEAR(areas[0], 1.0, 1e-9);
  EXPECT_NEAR(areas[1], 3.0, 1e-9);
  for (Edge *edge : counts.edges) {
    EXPECT_FALSE(carries_imprint_attribute(edge));
    EXPECT_FALSE(carries_imprint_attribute(edge->start_vertex));
    HalfEdge *h = edge->half_edge;
    do {
      EXPECT_FALSE(carries_imprint_attribute(h));
      h = h->partner;
    } while (h != nullptr && h != edge->half_edge);
  }
  EXPECT_EQ(topology_construction::euler_excess(body), 0);
  // The disc body and the wire body are gone: only the split's own objects were added.
  const std::map<std::string, long> pools_after = pool_live_elements();
  auto live = [](const std::map<std::string, long> &pools, const char *name) {
    return pools.count(name) != 0 ? pools.at(name) : 0;
  };
  const struct {
    const char *pool;
    long added;
  } expected[] = {{"Body", 0}, {"Region", 0}, {"Shell", 0}, {"Wire", 0}, {"Face", 1},
                  {"Loop", 1}, {"Edge", 3},   {"Vertex", 2}, {"HalfEdge", 4}};
  for (const auto &e : expected)
    EXPECT_EQ(live(pools_after, e.pool) - live(pools_before, e.pool), e.added) << e.pool;
  change_step_end(0, 1);
}

TEST_F(FaceIsoImprintTest, ASheetThatIsNotAPlaneOrALineThatMissesLeavesTheFace) {
  struct Case {
    const char *name;
    std::vector<Face *> (*faces)();
    int along_u;
    double t;
    int code;
  };
  const Case cases[] = {
      {"a spline surface's iso line", [] { return saddle_pair_build(); }, 1, 0.5, MSG_ISO_LINE_SHEET_NOT_PLANE},
      {"a line touching a triangle's corner",
       [] { return std::vector<Face *>{plane_face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}})}; }, 1, 1.0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    const std::vector<Face *> faces = c.faces();
    Body *body = body_of_faces(faces).body;
    for (Face *f : faces) make_param_curves_face(f);
    change_step_end(1, 0);
    const std::string before = saved_text(body);
    change_step_begin(0);
    EXPECT_EQ(raised_code([&] { face_imprint_iso_line(c.along_u, c.t, faces[0]); }), c.code);
    change_step_end(0, 1);
    EXPECT_EQ(saved_text(body), before);
  }
}

TEST_F(FaceIsoImprintTest, ClearingSkipsAttributesAlreadyGoneAndLosesEdgesLeftWithoutUse) {
  change_step_begin(0);
  // An edge with a twin, a pair attribute on one use only and a vertex link at one end; a bare edge
  // without any attribute or half-edge.
  Vertex *a = curved_face_fixture::vertex_at({0, 0, 0});
  Vertex *b = curved_face_fixture::vertex_at({1, 0, 0});
  Edge *edge = curved_face_fixture::line_edge(a, b);
  auto *use = new HalfEdge(edge, 0, nullptr, nullptr);
  new HalfEdge(edge, 1, nullptr, nullptr);
  new PairAttribute(use, nullptr, 0, nullptr, PAIR_MODE_BY_OTHER_ENTITY);
  new IntersectionVertexAttribute(a, nullptr, 0.0, nullptr, nullptr, 0.0, nullptr);
  Edge *twin = curved_face_fixture::line_edge(curved_face_fixture::vertex_at({0, 0, 0}),
                                              curved_face_fixture::vertex_at({1, 0, 0}));
  new HalfEdge(twin, 0, nullptr, nullptr);
  new RingAttribute(twin, new RingAttribute(edge, nullptr));
  Edge *bare = curved_face_fixture::line_edge(curved_face_fixture::vertex_at({0, 1, 0}),
                                              curved_face_fixture::vertex_at({1, 1, 0}));
  auto *edges = new ObjectList;
  edges->add(edge);
  edges->add(bare);
  const long edges_before = pool_live_elements()["Edge"];
  ASSERT_EQ(raised_code([&] { imprint_attributes_clear(edges); }), 0);
  for (const ModelObject *object : {static_cast<ModelObject *>(edge), static_cast<ModelObject *>(twin),
                                    static_cast<ModelObject *>(use), static_cast<ModelObject *>(a)})
    EXPECT_FALSE(carries_imprint_attribute(object));
  EXPECT_NE(edge->half_edge, nullptr) << "an edge still in use stays";
  // Made in this step, the bare edge goes back to its pool when lost.
  EXPECT_EQ(pool_live_elements()["Edge"], edges_before - 1) << "an edge left without half-edge goes";
  change_step_end(0, 1);
}

}  // namespace
