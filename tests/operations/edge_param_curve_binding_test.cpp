/*
 * Checks that the parameter curves of an edge's uses can become references to the edge's spline
 * curve and turn back into curves of their own without moving. One spline edge gets three uses on
 * planes, linked in a ring of partners; binding starts at the first use and takes two of them, and
 * a second call undoes it. The points sampled before binding are the reference for both steps, so
 * they have to be read first.
 */
#include "operations/edge_param_curve_binding.h"

#include <gtest/gtest.h>

#include <vector>

#include "geometry/curves/line_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/spline_curve.h"
#include "geometry/spline/curve_def_approximate.h"
#include "geometry/spline/spline_curve_def.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "runtime/interval.h"
#include "tests/geometry/curves/param_curve_fixtures.h"
#include "tests/model/objects/model_step_fixture.h"

namespace {

using EdgeParamCurveBindingTest = RolledBackStepTest;

const Point3 k_a(0, 0, 0), k_b(0, 1, 0);

// The straight spline from a to b along the line where the ground z = 0 meets the wall x = 0, as
// an exact curve with no parameter curves of its own.
SplineCurve *bare_spline_curve() {
  LineDef line;
  line.set_from_velocity(k_a, Vector3(k_b.x - k_a.x, k_b.y - k_a.y, k_b.z - k_a.z));
  const SplineCurveDef def(curve_def_approximate(&line, Interval(0.0, 1.0), 0.0, nullptr), 0.0, nullptr, nullptr,
                           nullptr, nullptr);
  return new SplineCurve(&def);
}

// A face on the plane holding a use of the edge that carries a parameter segment of its own.
HalfEdge *face_use(Edge *edge, int sense, const UnitVector3 &normal, const Param2 &uv0, const Param2 &uv1) {
  HalfEdge *use = new HalfEdge(edge, sense, nullptr, nullptr);
  // A lone half-edge is its own next and previous, which gives the loop built on it a closed ring
  // of one member.
  use->set_next(use);
  use->set_previous(use);
  SurfaceEntity *plane = new PlaneSurface(&k_a, &normal);
  new Face(new Loop(use, nullptr), nullptr, plane, 0);
  // The face and the parameter curve share one plane entity, so the segment's u and v are read on
  // the very surface the face lies on.
  const ParamCurveDef curve(param_curve_fixture::segment(uv0.u, uv0.v, uv1.u, uv1.v, 0.0, 1.0), 0.0,
                            plane->definition());
  use->set_param_curve(new ParamCurveEntity(&curve));
  return use;
}

// Fetches the definition anew through the half-edge on each call, so it answers alike whether the
// use holds its own curve or refers to the edge's.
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
  // The sizes have to agree before the loop runs, since it indexes both vectors by the length of
  // the first.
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
  // The wall's segment ends at (1, 0) and the ground's at (0, 1), so a swap of the two bound
  // curves would show in the samples.
  HalfEdge *wall = face_use(edge, 1, UnitVector3(1, 0, 0), {0, 0}, {1, 0});
  // Same plane, sense and segment as the ground: just its place in the partner ring can keep this
  // use from binding.
  HalfEdge *third = face_use(edge, 0, UnitVector3(0, 0, 1), {0, 0}, {0, 1});
  edge->set_half_edge(ground);
  ground->set_partner(wall);
  wall->set_partner(third);
  third->set_partner(ground);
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
  EXPECT_EQ(third->param_curve, third_curve);
  EXPECT_EQ(third->param_curve->reference_index(), 0) << "only the first two found bind";
  expect_same_points(samples(ground), ground_points);
  expect_same_points(samples(wall), wall_points);

  // The call takes the address of a half-edge pointer, so it gets a copy and the checks below
  // still read through ground.
  HalfEdge *from = ground;
  edge_own_param_curves(&from);
  EXPECT_EQ(ground->param_curve->reference_index(), 0);
  EXPECT_EQ(wall->param_curve->reference_index(), 0);
  expect_same_points(samples(ground), ground_points);
  expect_same_points(samples(wall), wall_points);
}

}  // namespace
