/*
 * Checks two parts of turning a marched chain into an intersection curve. One test traces the unit
 * circle in which a sphere meets a plane, builds a curve from the chain and samples its accuracy
 * and closure. The other fills the slots of a conic arc by hand and asks which slot a chain end
 * belongs to, given the chain, its direction and the arc's kind.
 */
#include "pointeval/surface_pairs/marched_curve_assembly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "pointeval/local_models/conic_arc.h"
#include "pointeval/local_models/marched_chain.h"
#include "pointeval/surface_pairs/surface_pair_problem.h"
#include "pointeval/surface_pairs/trace_step.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spline_closure.h"
#include "spline/curves/spline_curve_data.h"
#include "tests/pointeval/evaluation/surface_pair_fixtures.h"

namespace fx = surface_pair_fixture;

namespace {

const Box3 k_region(Point3(-5, -5, -5), Point3(5, 5, 5));
const ParamBox k_unit_square(Param2(0, 0), Param2(1, 1));

// Traces the unit circle where the sphere meets the plane z = 0 from (1, 0, 0) around to its
// start: one chain of the problem.
MarchedChain *trace_circle(SurfacePairProblem &problem) {
  problem.set_max_turn(0.3);
  // The plane patch spans -2 to 2 over its unit square, so (0.75, 0.5) is the point (1, 0, 0).
  Conic2 *p = problem.conic_at(Param2(0.75, 0.5));
  if (p != nullptr) p = problem.find_curve_point(p, &k_unit_square);
  if (p == nullptr) return nullptr;
  FoundPointNode node(p->clone(), g_unset_double);
  // Perpendicular to the conic's gradient (c1, c2), hence along the curve.
  const ParamDir2 along(-p->c2, p->c1);
  // Any other outcome gives null, so the caller's assertion also catches a trace that stopped
  // before closing the loop.
  if (problem.trace_branch(&node, 0, along) != TRACE_STEP_RETURNS_TO_START) return nullptr;
  return problem.chains;
}

TEST(MarchedCurveAssembly, TracedCircleBecomesPeriodicCurveOnBothSurfaces) {
  const fx::Surface plane = fx::spline(fx::spline_plane(0.0));
  const fx::Surface sphere = fx::sphere(Point3(0, 0, 0), 1.0);
  // Below 4e-4 a closing step that kept the magnitudes of the longer step it replaced showed.
  for (double tol : {2e-3, 1e-3, 3e-4, 1e-4, 1e-5}) {
    SCOPED_TRACE(testing::Message() << "tol " << tol);
    SurfacePairProblem problem(sphere.get(), plane.get(), k_region, tol);
    MarchedChain *chain = trace_circle(problem);
    ASSERT_NE(chain, nullptr);
    build_intersection_curve(&problem, chain, nullptr, nullptr);
    ASSERT_NE(problem.results, nullptr);
    const auto *curve = static_cast<const SplineCurveDef *>(problem.results->curve);
    ASSERT_NE(curve, nullptr);
    const SplineCurveData *data = curve->spline();
    EXPECT_EQ(data->closure, CLOSURE_PERIODIC);
    Interval range;
    problem.results->curve->param_range(&range, nullptr);
    double worst = 0.0;
    const int samples = 1000;
    for (int i = 0; i <= samples; ++i) {
      Point3 q;
      SplineCurveData::point_at(q, range.low + (range.high - range.low) * i / samples, data);
      // The larger of the height off the plane and the radial error off the unit circle: (0,
      // 1.002, 0.001) gives 0.002.
      const double e = std::fmax(std::fabs(q.z), std::fabs(std::hypot(q.x, q.y) - 1.0));
      worst = std::fmax(worst, e);
    }
    EXPECT_LT(worst, tol);
    // The derivative is continuous where the loop closes.
    Point3 q0, q1;
    Vector3 d0, d1;
    SplineCurveData::evaluate(range.low, data, &q0, &d0, nullptr);
    SplineCurveData::evaluate(range.high, data, &q1, &d1, nullptr);
    // The absolute term is needed because the loop closes near (1, 0, 0), where the tangent runs
    // along y and d0.x is almost zero.
    EXPECT_NEAR(d0.x, d1.x, 1e-6 * std::fabs(d0.x) + 1e-9);
    EXPECT_NEAR(d0.y, d1.y, 1e-6 * std::fabs(d0.y) + 1e-9);
  }
}

TEST(MarchedCurveAssembly, ChainEndSlotFollowsDirection) {
  SurfacePairConic point;
  point.set(0, 0, 0, 0, 0, 0, Param2(0.5, 0.5));
  ConicArc arc(point.clone(), g_unset_double);
  arc.first_direction = ParamVec2(1, 0);
  arc.second_direction = ParamVec2(0, 1);
  MarchedChain chain;
  arc.kind = ARC_KIND_CROSSING;
  arc.set_slot(0, &chain);
  arc.set_slot(3, &chain);
  // Slots 0 to 3 stand for +first, +second, -first and -second. Slot 2 gets nothing, so the chain
  // heading along (-1, 0) yields -1, while a null chain matches the closed marker here in slot 1.
  arc.set_slot(1, g_arc_slot_closed);
  struct Case {
    const MarchedChain *chain;
    ParamVec2 direction;
    int kind;
    int expected;
  } cases[] = {
      {&chain, ParamVec2(1, 0.1), ARC_KIND_CROSSING, 0},
      {&chain, ParamVec2(0.1, -1), ARC_KIND_CROSSING, 3},
      {&chain, ParamVec2(-1, 0), ARC_KIND_CROSSING, -1},
      {nullptr, ParamVec2(0, 1), ARC_KIND_CROSSING, 1},
      {nullptr, ParamVec2(0, -1), ARC_KIND_CROSSING, -1},
      {&chain, ParamVec2(-1, 0), ARC_KIND_POINT_LIKE, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.direction.du << " " << c.direction.dv << " kind " << c.kind);
    // A point-like arc ignores the direction: the last case points away from slot 0 and still gets
    // 0.
    arc.kind = c.kind;
    EXPECT_EQ(marched_chain_end_index(c.chain, &arc, c.direction), c.expected);
  }
  // The chain is declared after the arc and so destroyed first; emptying the slots keeps the arc
  // from holding pointers to it during its own destruction.
  arc.slots.assign(arc.slots.size(), nullptr);
}

}  // namespace
