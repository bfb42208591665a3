/*
 * Checks the passage of parameter curves from the half-edges to the edge's spline curve and back,
 * using the shared binding fixtures. Three uses of one edge form a partner ring; binding from the
 * first makes two of them refer to the spline by index 1 and 2, and releasing them sets the index
 * back to 0. The sampled points must stay the same throughout.
 */
#include "operations/edges/edge_param_curve_binding.h"

#include <gtest/gtest.h>

#include <vector>

#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/entities/spline_curve.h"
#include "geometry/spline/spline_curve_def.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "runtime/values/interval.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/edge_binding_fixtures.h"

namespace {

using namespace edge_binding_fixture;
using EdgeParamCurveBindingTest = RolledBackStepTest;

// Goes through the half-edge's present parameter curve each time, so calls before and after
// binding can be compared directly.
std::vector<Param2> samples(const HalfEdge *use) {
  ParamCurveDef curve;
  use->param_curve->definition(&curve);
  std::vector<Param2> points;
  for (double s : {0.0, 0.4, 1.0}) {
    Param2 uv;
    points.push_back(*curve.uv_at(&uv, s));
  }
  return points;
}

void expect_same_points(const std::vector<Param2> &got, const std::vector<Param2> &want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].u, want[i].u, 1e-9);
    EXPECT_NEAR(got[i].v, want[i].v, 1e-9);
  }
}

TEST_F(EdgeParamCurveBindingTest, TheFirstTwoParameterCurvesBindAndComeBackAsTheirOwn) {
  SplineCurve *curve = bare_spline_curve();
  Edge *edge = new Edge(new Vertex(new PointEntity(k_a)), new Vertex(new PointEntity(k_b)), curve, 0);
  HalfEdge *ground = face_use(edge, 0, UnitVector3(0, 0, 1), {0, 0}, {0, 1});
  // This use runs against the edge, and its segment follows u where the ground's follows v, so
  // curves 1 and 2 cannot be confused unnoticed.
  HalfEdge *wall = face_use(edge, 1, UnitVector3(1, 0, 0), {0, 0}, {1, 0});
  // A twin of the ground use, told apart just by coming third in the ring.
  HalfEdge *third = face_use(edge, 0, UnitVector3(0, 0, 1), {0, 0}, {0, 1});
  edge->set_half_edge(ground);
  ground->set_partner(wall);
  wall->set_partner(third);
  third->set_partner(ground);
  // Taken before the first binding call, while both uses still hold their own segments.
  const std::vector<Param2> ground_points = samples(ground), wall_points = samples(wall);
  ParamCurveEntity *third_curve = third->param_curve;

  edge_bind_curve_to_faces(ground, 0.0);
  EXPECT_EQ(ground->param_curve->reference_index(), 0) << "a zero tolerance binds nothing";

  edge_bind_curve_to_faces(ground, 1e-6);
  EXPECT_NE(curve->spline_definition()->has_param_curve(1), 0);
  EXPECT_NE(curve->spline_definition()->has_param_curve(2), 0);
  EXPECT_EQ(ground->param_curve->reference_index(), 1);
  EXPECT_EQ(wall->param_curve->reference_index(), 2);
  EXPECT_EQ(ground->param_curve->referenced_curve(), curve);
  // The entity must be the very same object, not an equal replacement.
  EXPECT_EQ(third->param_curve, third_curve);
  EXPECT_EQ(third->param_curve->reference_index(), 0) << "only the first two found bind";
  expect_same_points(samples(ground), ground_points);
  expect_same_points(samples(wall), wall_points);

  // A separate pointer is passed by address, which leaves ground free for the checks after the
  // call.
  HalfEdge *from = ground;
  edge_own_param_curves(&from);
  EXPECT_EQ(ground->param_curve->reference_index(), 0);
  EXPECT_EQ(wall->param_curve->reference_index(), 0);
  expect_same_points(samples(ground), ground_points);
  expect_same_points(samples(wall), wall_points);
}

}  // namespace
