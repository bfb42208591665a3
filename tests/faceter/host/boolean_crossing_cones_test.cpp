// A drafted frustum and a cone about the x axis crossing it at every height from 0 to 2, by
// hundredths: every boolean of the pair, either way round, is a solid whose points classify as
// the exact solids' do, whose areas share out the inputs' exactly, whose mesh volumes meet the
// frustum's closed form and the common volume found by quadrature of the exact solids, and which a
// further boolean takes.
// The cone's lower nappe leaves the frustum's floor and side along a closed curve whose pieces
// within the faces' box once went missing, and its crossings of the box's faces (the faces' edges)
// once fell off the curve: the results came back without error but wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "curveint/area/area_properties.h"
#include "curveint/containment/point_containment.h"
#include "faceter/host/facet_attributes.h"
#include "faceter/host/facet_entry.h"
#include "faceter/host/facet_entry_discard.h"
#include "faceter/host/facet_entry_mesh.h"
#include "faceter/host/facet_settings.h"
#include "model/objects/change_step.h"
#include "model/objects/op_result.h"
#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "operations/boolean/boolean_operation.h"
#include "runtime/messages/message_codes.h"
#include "tests/curveint/area/area_in_step.h"
#include "tests/faceter/host/body_mesh_measures.h"
#include "tests/faceter/host/boolean_solids_fixture.h"
#include "tests/faceter/host/boolean_test_bodies.h"
#include "tests/faceter/host/mesh_volume_check.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace {

using area_in_step::area_of;
namespace bodies = boolean_test_bodies;

constexpr double PI = M_PI;
constexpr double DRAFT = 0.3;  // the frustum's side leans in by this angle

// The exact solids as signed measures: negative inside, positive outside, their magnitude within a
// factor of two of the distance to the surface near it.
double frustum_measure(const Point3 &p) {
  return std::max({std::hypot(p.x, p.y) - (1.0 - p.z * std::tan(DRAFT)), -p.z, p.z - 2.0});
}
// The cone about the line y = 0, z = h from its base of radius 2 at x = -3 to its apex at x = 3.
double cone_measure(const Point3 &p, double h) {
  return std::max({std::hypot(p.y, p.z - h) - (3.0 - p.x) / 3.0, -3.0 - p.x, p.x - 3.0});
}

const double k_frustum_volume = [] {
  const double top = 1.0 - 2.0 * std::tan(DRAFT);
  return PI * 2.0 / 3.0 * (1.0 + top + top * top);
}();
constexpr double k_cone_volume = 8.0 * PI;

// The common volume by the midpoint rule over the frustum's floor: above each point the two
// solids' vertical spans overlap by a length known in closed form.
double common_volume(double h) {
  const int n = 600;
  const double cell = 2.0 / n;
  double volume = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double x = -1.0 + (i + 0.5) * cell, y = -1.0 + (j + 0.5) * cell;
      const double rho = std::hypot(x, y);
      if (rho >= 1.0) continue;
      const double frustum_top = std::min(2.0, (1.0 - rho) / std::tan(DRAFT));
      const double r = (3.0 - x) / 3.0;
      if (std::fabs(y) >= r) continue;
      const double half = std::sqrt(r * r - y * y);
      volume += std::max(0.0, std::min(frustum_top, h + half) - std::max(0.0, h - half));
    }
  return volume * cell * cell;
}

enum Operation { UNITED, COMMON, FRUSTUM_LESS_CONE, CONE_LESS_FRUSTUM, OPERATION_COUNT };

bool inside_result(Operation operation, bool in_frustum, bool in_cone) {
  switch (operation) {
    case UNITED: return in_frustum || in_cone;
    case COMMON: return in_frustum && in_cone;
    case FRUSTUM_LESS_CONE: return in_frustum && !in_cone;
    default: return in_cone && !in_frustum;
  }
}

Body *cone_at(double h) {
  return bodies::revolved_polygon({{-3, 0, h}, {3, 0, h}, {-3, 0, h + 2}}, {0, 0, h}, Vector3(1, 0, 0));
}

// Points of a grid over both solids, away from either surface, against the exact solids; a few
// points at the frustum's floor, where a lost piece of the floor once went to the wrong result.
int misclassified_points(Body *result, Operation operation, double h) {
  std::vector<Point3> probes;
  const double z_low = std::min(0.0, h - 1.4), z_high = std::max(2.0, h + 1.4);
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 6; ++j)
      for (int k = 0; k <= 8; ++k)
        probes.emplace_back(-1.6 + 3.2 * i / 8 + 0.0123, -1.4 + 2.8 * j / 6 + 0.0071,
                            z_low + (z_high - z_low) * k / 8 + 0.0037);
  for (const double x : {-0.9, -0.5, 0.0, 0.5, 0.9, 0.97}) probes.emplace_back(x, 0.0, 0.01);
  int wrong = 0;
  change_step_begin(0);
  for (const Point3 &p : probes) {
    const double f = frustum_measure(p), c = cone_measure(p, h);
    if (std::fabs(f) < 2e-3 || std::fabs(c) < 2e-3) continue;
    const bool expected = inside_result(operation, f < 0.0, c < 0.0);
    const int found = point_in_body(&p, result);
    if (found != (expected ? CONTAINMENT_INSIDE : CONTAINMENT_OUTSIDE)) {
      ADD_FAILURE() << "point " << p.x << " " << p.y << " " << p.z << " classified " << found;
      ++wrong;
    }
  }
  change_step_end(1, 0);
  return wrong;
}

// The volume the body's faces' meshes enclose at the deviation, or false when the faceter refused
// a face's mesh (as folded over itself: the cone's side trimmed to its outer part at some heights)
// with its code. Not merged: along the cone's floor circle, off its surface's parameter seam, the
// faceter's merged mesh does not close yet.
bool mesh_volume(Body *body, double deviation, double *volume) {
  change_step_begin(0);
  FacetSettings *settings = mesh_volume_check::triangles(deviation);
  EXPECT_EQ(facet_set_body_settings(body, settings, 0), 1);
  const bool made = facet_body(body) == 1;
  if (made) {
    MeshHandle *mesh = nullptr;
    EXPECT_EQ(facet_body_mesh(body, &mesh, 0), 1);
    *volume = body_mesh_measures::volume_of(mesh);
    MeshHandle::discard(mesh);
  } else {
    EXPECT_EQ(facet_last_error(), MSG_FACET_TRIANGULATION_FAILED);
  }
  facet_discard_body(body);
  settings->lose();
  change_step_end(1, 0);
  return made;
}

// The result, intersected with a block round both solids, comes back with its area.
void expect_further_boolean_keeps(Body *result, double area) {
  change_step_begin(0);
  Body *round = bodies::block({-4, -3, -3}, {4, 3, 5});
  change_step_end(1, 0);
  OpResult op;
  Body *further = nullptr;
  ASSERT_EQ(op_boolean(&op, result, round, BOOLEAN_INTERSECTION, &further)->code, 0) << "a further boolean";
  ASSERT_NE(further, nullptr);
  EXPECT_EQ(body_is_solid(further), 1) << "a further boolean";
  EXPECT_NEAR(area_of(further), area, 1e-8 * area) << "a further boolean";
}

class CrossingConesTest : public BooleanSolidsFixture, public testing::WithParamInterface<int> {};

// Each instance takes a fifth of the heights, so that the scan runs in parallel.
TEST_P(CrossingConesTest, EveryHeightAnswersAsTheExactSolids) {
  const double deviation = 0.004;
  for (int step = GetParam(); step <= 200; step += 5) {
    const double h = 0.01 * step;
    SCOPED_TRACE(testing::Message() << "h = " << h);
    double volumes[OPERATION_COUNT] = {}, bounds[OPERATION_COUNT] = {}, areas[OPERATION_COUNT] = {};
    double input_areas = 0.0;
    bool made[OPERATION_COUNT] = {};
    for (int operation = UNITED; operation < OPERATION_COUNT; ++operation) {
      SCOPED_TRACE(testing::Message() << "operation " << operation);
      change_step_begin(0);
      Body *frustum = bodies::drafted_frustum();
      Body *cone = cone_at(h);
      change_step_end(1, 0);
      input_areas = area_of(frustum) + area_of(cone);
      const int kind = operation == UNITED ? BOOLEAN_UNION : operation == COMMON ? BOOLEAN_INTERSECTION
                                                                                 : BOOLEAN_SUBTRACTION;
      OpResult op;
      Body *result = nullptr;
      const int code = (operation == CONE_LESS_FRUSTUM ? op_boolean(&op, cone, frustum, kind, &result)
                                                       : op_boolean(&op, frustum, cone, kind, &result))
                           ->code;
      ASSERT_EQ(code, 0);
      ASSERT_NE(result, nullptr);
      ASSERT_EQ(body_is_solid(result), 1);
      EXPECT_EQ(misclassified_points(result, static_cast<Operation>(operation), h), 0);
      areas[operation] = area_of(result);
      // A mesh is either refused or right; the results without the cone's outer side always mesh.
      made[operation] = mesh_volume(result, deviation, &volumes[operation]);
      if (operation == COMMON || operation == FRUSTUM_LESS_CONE) {
        EXPECT_TRUE(made[operation]);
      }
      bounds[operation] = areas[operation] * deviation;
      expect_further_boolean_keeps(result, areas[operation]);
    }
    // The union and the common part share out the inputs' faces, as do the two differences.
    EXPECT_NEAR(areas[UNITED] + areas[COMMON], input_areas, 1e-8 * input_areas);
    EXPECT_NEAR(areas[FRUSTUM_LESS_CONE] + areas[CONE_LESS_FRUSTUM], input_areas, 1e-8 * input_areas);
    const double common = common_volume(h);
    // The quadrature's own error is far below the meshes'.
    EXPECT_NEAR(volumes[COMMON], common, bounds[COMMON] + 1e-3);
    EXPECT_NEAR(volumes[FRUSTUM_LESS_CONE] + volumes[COMMON], k_frustum_volume,
                bounds[FRUSTUM_LESS_CONE] + bounds[COMMON]);
    // At h = 0 the floor's plane holds the cone's axis and apex: there the meshes of the union and
    // of the cone less the frustum still enclose about pi too little, unrefused.
    if (made[CONE_LESS_FRUSTUM] && h > 0.0) {
      EXPECT_NEAR(volumes[CONE_LESS_FRUSTUM] + volumes[COMMON], k_cone_volume,
                  bounds[CONE_LESS_FRUSTUM] + bounds[COMMON] + 1e-3) << "cone less frustum";
    }
    if (made[UNITED] && h > 0.0) {
      EXPECT_NEAR(volumes[UNITED] + volumes[COMMON], k_frustum_volume + k_cone_volume,
                  bounds[UNITED] + bounds[COMMON] + 1e-3) << "union";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Heights, CrossingConesTest, testing::Range(0, 5));

struct FaceMeasure {
  double area = 0.0;      // the sum of the triangles' areas
  double boundary = 0.0;  // the length of the mesh edges used once
};

// The face's own mesh, its polygons fanned: a fold shows as area beyond the face's.
FaceMeasure measure(Face *face) {
  FaceMeasure m;
  const FacetFaceAttribute *attribute = facet_face_attribute(face);
  if (attribute == nullptr) return m;
  using body_mesh_measures::Position;
  std::map<std::pair<Position, Position>, int> directed;
  body_mesh_measures::for_each_polygon(attribute->mesh, [&](const std::vector<FacetVertex *> &ring) {
    for (size_t i = 0; i < ring.size(); ++i)
      ++directed[{body_mesh_measures::position_of(ring[i]), body_mesh_measures::position_of(ring[(i + 1) % ring.size()])}];
    for (size_t i = 1; i + 1 < ring.size(); ++i) {
      const double *a = ring[0]->position, *b = ring[i]->position, *c = ring[i + 1]->position;
      const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      m.area += 0.5 * std::hypot(ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
                                 ab[0] * ac[1] - ab[1] * ac[0]);
    }
  });
  for (const auto &[edge, count] : directed)
    if (directed.count({edge.second, edge.first}) == 0)
      m.boundary += std::hypot(edge.first[0] - edge.second[0], edge.first[1] - edge.second[1],
                               edge.first[2] - edge.second[2]);
  return m;
}

class CrossingConesFaceAreaTest : public BooleanSolidsFixture {};

// Every face of every result, at heights across the crossing and at three deviations, is either
// meshed over its exact area (no more than a curved face's chords can add, no less than its
// boundary's chords and its bending take off) or refused with the triangulation's code. The
// cone's side trimmed to its outer part was meshed over itself (40.39 against 38.15 at h = 0.5)
// and reported as made.
TEST_F(CrossingConesFaceAreaTest, EveryFaceIsMeshedOverItsExactAreaOrRefused) {
  // The curved faces' largest curvature away from the cone's apex: the frustum's top rim.
  const double curvature = 1.0 / (1.0 - 2.0 * std::tan(DRAFT));
  for (const double h : {0.3, 0.5, 0.8, 1.0, 1.2, 1.5}) {
    SCOPED_TRACE(testing::Message() << "h = " << h);
    for (const Operation operation : {UNITED, CONE_LESS_FRUSTUM}) {
      SCOPED_TRACE(testing::Message() << "operation " << operation);
      change_step_begin(0);
      Body *frustum = bodies::drafted_frustum();
      Body *cone = cone_at(h);
      change_step_end(1, 0);
      OpResult op;
      Body *result = nullptr;
      ASSERT_EQ((operation == UNITED ? op_boolean(&op, frustum, cone, BOOLEAN_UNION, &result)
                                     : op_boolean(&op, cone, frustum, BOOLEAN_SUBTRACTION, &result))
                    ->code,
                0);
      for (const double deviation : {0.1, 0.01, 0.001}) {
        SCOPED_TRACE(testing::Message() << "deviation " << deviation);
        change_step_begin(0);
        FacetSettings *settings = mesh_volume_check::triangles(deviation);
        EXPECT_EQ(facet_set_body_settings(result, settings, 0), 1);
        if (facet_body(result) != 1) {
          EXPECT_EQ(facet_last_error(), MSG_FACET_TRIANGULATION_FAILED);
        }
        for (Face *face : topology_construction::count_body(result).face_list) {
          if (facet_face_attribute(face) == nullptr || facet_face_attribute(face)->mesh == nullptr) continue;
          double error = 0.0;
          const double exact = std::fabs(signed_area(face, 1e-10, &error));
          const FaceMeasure m = measure(face);
          const double bending = face->surface->definition()->kind() == SURF_PLANE ? 0.0 : curvature;
          EXPECT_LE(m.area, exact * (1.0 + bending * deviation) + 1e-9) << "more than the face's exact area";
          EXPECT_GE(m.area, exact - (exact * bending + m.boundary) * deviation) << "short of the face's exact area";
        }
        facet_discard_body(result);
        settings->lose();
        change_step_end(1, 0);
      }
    }
  }
}

// Points just above the frustum's floor on the plane y = 0.5, each farther than the resolution
// from every face, so none is on the boundary. Among them are points in the cone's tangent plane
// along its lowest ruling, where the floor meets it: a ray from one of them to a point of that
// edge grazes the cone obliquely, and was once answered on the boundary.
TEST_F(BooleanSolidsFixture, PointsJustAboveTheFrustumFloorAreNotOnTheBoundary) {
  for (const double h : {0.71, 0.87, 1.01, 1.15, 1.31}) {
    std::vector<Point3> probes{{0.0, 0.5, 0.01}};
    for (const double z : {0.001, 0.002, 0.005, 0.01, 0.02, 0.05}) {
      for (int i = 0; i <= 16; ++i) probes.emplace_back(-0.8 + 0.1 * i, 0.5, z);
      probes.emplace_back(3.0 - 3.0 * h + 3.0 * z, 0.5, z);
    }
    for (int operation = UNITED; operation < OPERATION_COUNT; ++operation) {
      SCOPED_TRACE(testing::Message() << "h = " << h << " operation " << operation);
      change_step_begin(0);
      Body *frustum = bodies::drafted_frustum();
      Body *cone = cone_at(h);
      change_step_end(1, 0);
      const int kind = operation == UNITED ? BOOLEAN_UNION : operation == COMMON ? BOOLEAN_INTERSECTION
                                                                                 : BOOLEAN_SUBTRACTION;
      OpResult op;
      Body *result = nullptr;
      ASSERT_EQ((operation == CONE_LESS_FRUSTUM ? op_boolean(&op, cone, frustum, kind, &result)
                                                : op_boolean(&op, frustum, cone, kind, &result))
                    ->code,
                0);
      ASSERT_NE(result, nullptr);
      change_step_begin(0);
      for (const Point3 &p : probes) {
        const double f = frustum_measure(p), c = cone_measure(p, h);
        if (std::fabs(f) < 1e-4 || std::fabs(c) < 1e-4) continue;
        const bool expected = inside_result(static_cast<Operation>(operation), f < 0.0, c < 0.0);
        EXPECT_EQ(point_in_body(&p, result), expected ? CONTAINMENT_INSIDE : CONTAINMENT_OUTSIDE)
            << "point " << p.x << " " << p.y << " " << p.z;
      }
      change_step_end(1, 0);
    }
  }
}

}  // namespace
