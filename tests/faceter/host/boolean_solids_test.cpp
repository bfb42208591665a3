// Booleans of swept solids against their closed forms: for union, intersection and the blank less
// the tool, the volume of the faceted result (its error within area x deviation and at least
// halving as the deviation is quartered), the area, the face, shell and region counts, every
// result a solid (each edge used by two half-edges of opposite sense, its mesh closed and
// consistently oriented) with V - E + F - (L - F) = 2 (S - G), and inclusion-exclusion between
// the three results of one pair.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "faceter/facet_pool.h"
#include "faceter/host/facet_entry.h"
#include "faceter/host/facet_entry_discard.h"
#include "faceter/host/facet_entry_mesh.h"
#include "faceter/host/facet_library.h"
#include "faceter/host/facet_settings.h"
#include "model/objects/change_step.h"
#include "model/objects/op_result.h"
#include "model/topology/body.h"
#include "operations/boolean/boolean_operation.h"
#include "tests/faceter/host/body_mesh_measures.h"
#include "tests/faceter/host/boolean_solids_fixture.h"
#include "tests/faceter/host/boolean_test_bodies.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/curveint/area/area_in_step.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace {

using namespace body_mesh_measures;
namespace bodies = boolean_test_bodies;
using topology_construction::count_body;

constexpr double PI = M_PI;

class BooleanSolidsTest : public BooleanSolidsFixture {};

// What one result should be; an empty result has no regions.
struct Expected {
  bool empty;
  double volume, area;
  int faces, shells, regions, genus;
};
constexpr Expected EMPTY = {true, 0, 0, 0, 0, 0, 0};

struct Case {
  const char *name;
  std::function<Body *()> blank, tool;
  double blank_volume, tool_volume;
  double size;  // the deviations tried are fractions of it
  Expected results[3];  // union, intersection, subtraction
};

Expected solid(double volume, double area, int faces, int shells = 1, int regions = 1, int genus = 0) {
  return {false, volume, area, faces, shells, regions, genus};
}

std::vector<Case> cases() {
  const double torus_volume = 6.0 * PI * PI, torus_area = 12.0 * PI * PI;
  return {
      {"overlapping blocks", [] { return bodies::block({0, 0, 0}, {2, 2, 2}); },
       [] { return bodies::block({1, 1, 1}, {3, 3, 3}); }, 8, 8, 1,
       {solid(15, 42, 12), solid(1, 6, 6), solid(7, 24, 9)}},
      {"blocks sharing a face", [] { return bodies::block({0, 0, 0}, {2, 2, 2}); },
       [] { return bodies::block({2, 0, 0}, {4, 2, 2}); }, 8, 8, 1,
       // The coplanar faces either side of the shared face stay apart.
       {solid(16, 40, 10), EMPTY, solid(8, 24, 6)}},
      {"disjoint blocks", [] { return bodies::block({0, 0, 0}, {2, 2, 2}); },
       [] { return bodies::block({5, 0, 0}, {7, 2, 2}); }, 8, 8, 1,
       {solid(16, 48, 12, 2, 2), EMPTY, solid(8, 24, 6)}},
      {"block inside a block", [] { return bodies::block({0, 0, 0}, {2, 2, 2}); },
       [] { return bodies::block({0.5, 0.5, 0.5}, {1.5, 1.5, 1.5}); }, 8, 1, 1,
       {solid(8, 24, 6), solid(1, 6, 6), solid(7, 30, 12, 2)}},
      {"equal blocks", [] { return bodies::block({0, 0, 0}, {2, 2, 2}); },
       [] { return bodies::block({0, 0, 0}, {2, 2, 2}); }, 8, 8, 1,
       {solid(8, 24, 6), solid(8, 24, 6), EMPTY}},
      {"a cylinder through a block", [] { return bodies::block({0, 0, 0}, {4, 4, 2}); },
       [] { return bodies::cylinder(2, 2, 1, -1, 3); }, 32, 4 * PI, 1,
       {solid(32 + 2 * PI, 64 + 4 * PI, 10), solid(2 * PI, 6 * PI, 3), solid(32 - 2 * PI, 64 + 2 * PI, 7, 1, 1, 1)}},
      {"a wide cylinder through a cube", [] { return bodies::block({0, 0, 0}, {10, 10, 10}); },
       [] { return bodies::cylinder(5, 5, 3, -1, 11); }, 1000, 108 * PI, 1,
       {solid(1000 + 18 * PI, 600 + 12 * PI, 10), solid(90 * PI, 78 * PI, 3),
        solid(1000 - 90 * PI, 600 + 42 * PI, 7, 1, 1, 1)}},
      {"torus inside a block", [] { return bodies::block({0, 0, 0}, {10, 10, 10}); },
       [] { return bodies::torus({5, 5, 5}, 3, 1); }, 1000, torus_volume, 1,
       {solid(1000, 600, 6), solid(torus_volume, torus_area, 1, 1, 1, 1),
        solid(1000 - torus_volume, 600 + torus_area, 7, 2, 1, 1)}},
  };
}

// A volume measured at two deviations a quarter apart: the finer one and its error bound.
struct MeshVolume {
  double volume = 0.0;
  double bound = 0.0;
};

FacetSettings *triangles(double d) {
  FacetSettings *s = nullptr;
  facet_settings_create(&s);
  facet_settings_set(s, 0.0, 0.0, d, 0.0, 0.0, 0.0, 0, 0, 1);
  return s;
}

// The body faceted at each fraction of size in turn (each faceting committed): the mesh closed
// by position with V - E + F = euler, and so too by vertex identity once merged along the edges;
// the volume within area x deviation of exact and its error at least halving from one fraction to
// the next, a quarter of it.
MeshVolume mesh_volume(Body *body, double size, double exact, double area, long long euler) {
  MeshVolume measured;
  double coarser_error = -1.0;
  for (double fraction : {0.02, 0.005}) {
    SCOPED_TRACE(fraction);
    const double deviation = fraction * size;
    change_step_begin(0);
    FacetSettings *settings = triangles(deviation);
    EXPECT_EQ(facet_set_body_settings(body, settings, 0), 1);
    EXPECT_EQ(facet_discard_body(body), 1);
    EXPECT_EQ(facet_body(body), 1);
    MeshHandle *mesh = nullptr;
    EXPECT_EQ(facet_body_mesh(body, &mesh, 0), 1);
    const Topology t = topology_of(mesh, true);
    EXPECT_GT(t.polygons, 0);
    EXPECT_EQ(t.bad_edges, 0);
    EXPECT_EQ(t.border_edges, 0);
    EXPECT_EQ(t.euler(), euler);
    measured.volume = volume_of(mesh);
    measured.bound = area * deviation;
    const double error = std::fabs(measured.volume - exact);
    EXPECT_LE(error, measured.bound);
    if (coarser_error > 1e-9) {
      EXPECT_LT(error, 0.5 * coarser_error);
    }
    coarser_error = error;
    MeshHandle::discard(mesh);
    MeshHandle *merged = nullptr;
    EXPECT_EQ(facet_body_mesh(body, &merged, 1), 1);
    const Topology m = topology_of(merged, false);
    EXPECT_EQ(m.bad_edges, 0) << "merged";
    EXPECT_EQ(m.border_edges, 0) << "merged";
    EXPECT_EQ(m.vertices, t.vertices) << "merged";
    EXPECT_EQ(m.euler(), euler) << "merged";
    MeshHandle::discard(merged);
    facet_discard_body(body);
    settings->lose();
    change_step_end(1, 0);
  }
  return measured;
}

using area_in_step::area_of;

// The result against its expectation; the measured volume, or 0 for an empty result.
MeshVolume check_result(Body *result, const Expected &expected, double size) {
  if (result == nullptr) {
    ADD_FAILURE() << "no result body";
    return {};
  }
  const topology_construction::BodyCounts c = count_body(result);
  if (expected.empty) {
    EXPECT_EQ(result->first_region, nullptr);
    EXPECT_EQ(c.faces, 0);
    return {};
  }
  EXPECT_EQ(body_is_solid(result), 1) << "closed shells, each edge used once each way";
  EXPECT_EQ(c.faces, expected.faces);
  EXPECT_EQ(c.shells, expected.shells);
  EXPECT_EQ(c.regions, expected.regions);
  const long long euler = static_cast<long long>(c.vertices.size()) - static_cast<long long>(c.edges.size()) +
                          c.faces - (static_cast<long long>(c.loop_list.size()) - c.faces);
  EXPECT_EQ(euler, 2 * (c.shells - expected.genus));
  EXPECT_NEAR(area_of(result), expected.area, 1e-8 * expected.area);
  return mesh_volume(result, size, expected.volume, expected.area, 2 * (c.shells - expected.genus));
}

TEST_F(BooleanSolidsTest, EachCaseMeetsItsClosedFormsAndInclusionExclusion) {
  const int operations[3] = {BOOLEAN_UNION, BOOLEAN_INTERSECTION, BOOLEAN_SUBTRACTION};
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.name);
    MeshVolume volumes[3];
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(operations[i]);
      change_step_begin(0);
      Body *blank = c.blank();
      Body *tool = c.tool();
      change_step_end(1, 0);
      OpResult op;
      Body *result = nullptr;
      ASSERT_EQ(op_boolean(&op, blank, tool, operations[i], &result)->code, 0);
      volumes[i] = check_result(result, c.results[i], c.size);
    }
    // The bounds of the meshes measured, and those of the inputs' closed forms (none).
    const double slack = volumes[0].bound + volumes[1].bound + volumes[2].bound;
    EXPECT_NEAR(volumes[0].volume, c.blank_volume + c.tool_volume - volumes[1].volume, slack);
    EXPECT_NEAR(volumes[2].volume, c.blank_volume - volumes[1].volume, slack);
  }
}

}  // namespace
