// Planar faces with long boundaries and many holes, faceted through the entry layer: every planar
// face's triangles are turned one way, overlap nowhere (no directed edge used twice, the sum of
// their areas equal to the area they enclose) and cover the face's exact area to within the
// area the deviation lets the boundary's chords cut off; the merged mesh is closed by vertex
// identity and its volume is near the closed form.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "faceter/host/facet_entry.h"
#include "faceter/host/facet_entry_discard.h"
#include "faceter/host/facet_entry_mesh.h"
#include "faceter/host/facet_settings.h"
#include "faceter/model/mesh_handle.h"
#include "geometry/entities/ellipse_curve.h"
#include "model/objects/change_step.h"
#include "model/objects/op_result.h"
#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/point_entity.h"
#include "model/topology/surface_entity.h"
#include "geometry/surfaces/surface_def.h"
#include "curveint/area/area_properties.h"
#include "operations/boolean/boolean_operation.h"
#include "operations/edges/wire_building.h"
#include "tests/faceter/host/body_mesh_measures.h"
#include "tests/faceter/host/boolean_solids_fixture.h"
#include "tests/faceter/host/boolean_test_bodies.h"
#include "tests/faceter/host/planar_face_checks.h"
#include "tests/faceter/host/planar_test_bodies.h"
#include "tests/curveint/area/area_in_step.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace {

using namespace body_mesh_measures;
namespace bodies = boolean_test_bodies;
using topology_construction::count_body;
using planar_test_bodies::holed_plate;

class FacetPlanarFacesTest : public BooleanSolidsFixture {};

// The block [0, 10]^3 less vertical cylinders of radius r at the given centres, one boolean at a
// time.
Body *drilled_block(const std::vector<std::array<double, 2>> &centres, double r) {
  change_step_begin(0);
  Body *blank = bodies::block({0, 0, 0}, {10, 10, 10});
  change_step_end(1, 0);
  for (const auto &c : centres) {
    change_step_begin(0);
    Body *tool = bodies::cylinder(c[0], c[1], r, -1, 11);
    change_step_end(1, 0);
    OpResult op;
    Body *result = nullptr;
    if (op_boolean(&op, blank, tool, BOOLEAN_SUBTRACTION, &result)->code != 0 || result == nullptr) return nullptr;
    blank = result;
  }
  return blank;
}

std::vector<std::array<double, 2>> grid_centres(int k) {
  std::vector<std::array<double, 2>> centres;
  const double pitch = 10.0 / k;
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j) centres.push_back({pitch * (i + 0.5), pitch * (j + 0.5)});
  return centres;
}

// Faces the body at the deviation and checks every planar face and the merged mesh, whose volume
// is within the body's area times the deviation of exact; the planar triangles' count.
long long check_body(Body *body, double deviation, double volume) {
  const double area = area_in_step::area_of(body);
  change_step_begin(0);
  FacetSettings *settings = nullptr;
  facet_settings_create(&settings);
  facet_settings_set(settings, 0.0, 0.0, deviation, 0.0, 0.0, 0.0, 0, 0, 1);
  EXPECT_EQ(facet_set_body_settings(body, settings, 0), 1);
  facet_discard_body(body);
  EXPECT_EQ(facet_body(body), 1);
  const long long planar_triangles = planar_face_checks::expect_planar_faces_covered(body, deviation);
  MeshHandle *merged = nullptr;
  EXPECT_EQ(facet_body_mesh(body, &merged, 1), 1);
  const Topology t = topology_of(merged, false);
  EXPECT_EQ(t.bad_edges, 0) << "merged";
  EXPECT_EQ(t.border_edges, 0) << "merged";
  EXPECT_NEAR(volume_of(merged), volume, area * deviation) << "merged";
  MeshHandle::discard(merged);
  facet_discard_body(body);
  settings->lose();
  change_step_end(1, 0);
  return planar_triangles;
}

// Prisms over regular polygons: every face planar, so the mesh is exact; a cap of n sides is
// n - 2 triangles.
TEST_F(FacetPlanarFacesTest, PrismsOfManySidesMeshEachCapOnceOver) {
  for (int n : {3, 4, 5, 33, 128, 1024, 4096}) {
    SCOPED_TRACE(n);
    change_step_begin(0);
    Body *prism = planar_test_bodies::prism(n);
    change_step_end(1, 0);
    ASSERT_NE(prism, nullptr);
    ASSERT_EQ(count_body(prism).faces, n + 2);
    const double volume = 0.5 * n * std::sin(2.0 * M_PI / n);
    EXPECT_EQ(check_body(prism, 0.01, volume), 2 * (n - 2) + 2 * n);
  }
}

TEST_F(FacetPlanarFacesTest, HoledPlatesMeshEachPlanarFaceOnceOver) {
  struct Case {
    int k;  // k x k holes
    double r;
    std::vector<double> deviations;
  };
  const std::vector<Case> cases = {
      {1, 0.3, {0.01, 0.001}}, {2, 0.3, {0.01, 0.001}}, {3, 0.2, {0.01, 0.001}},
      {8, 0.2, {0.01, 0.001}}, {16, 0.2, {0.01}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.k);
    change_step_begin(0);
    Body *plate = holed_plate(c.k, c.r);
    change_step_end(1, 0);
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(count_body(plate).faces, 2 + 4 + c.k * c.k);
    const double volume = c.k * c.k * (1.0 - M_PI * c.r * c.r);
    for (double deviation : c.deviations) {
      SCOPED_TRACE(deviation);
      check_body(plate, deviation, volume);
    }
  }
}

TEST_F(FacetPlanarFacesTest, DrilledBlocksMeshEachPlanarFaceOnceOver) {
  struct Case {
    std::vector<std::array<double, 2>> centres;
    double r;
  };
  const std::vector<Case> cases = {
      {{{2, 2}, {5, 2}, {8, 2}, {2, 7}, {5, 7}, {8, 7}}, 0.3},
      {grid_centres(4), 0.3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.centres.size());
    Body *block = drilled_block(c.centres, c.r);
    ASSERT_NE(block, nullptr);
    const double volume = 1000.0 - 10.0 * M_PI * c.r * c.r * c.centres.size();
    for (double deviation : {0.01, 0.001}) {
      SCOPED_TRACE(deviation);
      check_body(block, deviation, volume);
    }
  }
}

}  // namespace
