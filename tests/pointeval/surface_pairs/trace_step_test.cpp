#include "pointeval/surface_pairs/trace_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "pointeval/local_models/conic_arc.h"
#include "pointeval/local_models/found_point_set.h"
#include "pointeval/surface_pairs/intersection_segment.h"
#include "pointeval/surface_pairs/surface_pair_problem.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "tests/pointeval/evaluation/surface_pair_fixtures.h"

namespace fx = surface_pair_fixture;

namespace {

const Box3 k_region(Point3(-5, -5, -5), Point3(5, 5, 5));
const ParamBox k_unit_square(Param2(0, 0), Param2(1, 1));

// The exact rational cylinder of the radius about the line through origin along axis, over
// axial positions [-half, half].
SplineSurfaceData *spline_cylinder(double radius, const UnitVector3 &axis, const Vector3 &across,
                                   double half) {
  const Point3 ends[2] = {{across.x * radius - axis.x * half, across.y * radius - axis.y * half,
                           across.z * radius - axis.z * half},
                          {across.x * radius + axis.x * half, across.y * radius + axis.y * half,
                           across.z * radius + axis.z * half}};
  double error = 0.0;
  SplineCurveData *profile = SplineCurveData::interpolate(2, ends, nullptr, nullptr, 0.0, &error);
  SplineSurfaceData *s = SplineSurfaceData::make_revolved(profile, Point3(0, 0, 0), axis, 0.0, 0.0, &error);
  spl_host_curve_holder_destroy(&profile);
  return s;
}

// Distance of a space point from the true intersection curve, by the curve's implicit form.
using CurveError = std::function<double(const Point3 &)>;

struct TraceResult {
  int kind = -1;
  int steps = 0;
  double worst_deviation = 0.0;  // of the accepted segments, sampled densely
  double first_step = 0.0;       // the first proposed step along the direction, normalised
  double settled_ratio = 0.0;    // the first accepted step re-checked with its magnitudes
  double stretched_ratio = 0.0;  // and with three times them
  int first_limited = -1;
};

// A trace from the curve point near start_st around its loop, aiming at its start once it has
// moved away: the driver's loop without the driver.
TraceResult trace_loop(SurfacePairProblem &problem, const Param2 &start_st, const CurveError &error,
                       double theta, bool backward = false) {
  problem.set_max_turn(theta);
  TraceResult out;
  Conic2 *p = problem.conic_at(start_st);
  if (p != nullptr) p = problem.find_curve_point(p, &k_unit_square);
  if (p == nullptr) return out;
  FoundPointNode node(p->clone(), g_unset_double);
  std::unique_ptr<SurfacePairConic> start(static_cast<SurfacePairConic *>(p->clone()));
  const ParamDir2 along(-p->c2, p->c1);
  problem.begin_trace();
  TraceStep trace;
  trace.start(&problem, &node, along, 0, TRACE_FORWARD);
  if (backward) trace.restart_backward(start.get());
  // Along the direction: the step's bend onto the circle of curvature is across it.
  out.first_step = trace.direction.du * trace.step_vector.du + trace.direction.dv * trace.step_vector.dv;
  out.first_limited = trace.limited;
  for (out.steps = 0; out.steps < 400; ++out.steps) {
    if (trace.step() == 0) break;
    // The accepted segment with the magnitudes the step test settled on.
    IntersectionSegment segment(&problem, &trace, trace.current->pair.tangent(),
                                trace.candidate->pair.tangent());
    segment.set_magnitudes(problem.last_start_magnitude, problem.last_end_magnitude);
    for (int i = 0; i <= 64; ++i)
      out.worst_deviation = std::fmax(out.worst_deviation, error(segment.point_at(i / 64.0)));
    if (out.steps == 0) {
      const double a = problem.last_start_magnitude, b = problem.last_end_magnitude;
      out.settled_ratio = problem.check_step_magnitudes(&trace, a, b);
      out.stretched_ratio = problem.check_step_magnitudes(&trace, 3 * a, 3 * b);
    }
    if (out.steps >= 2) {
      trace.aim_at_start(start.get());
      if (trace.kind == TRACE_STEP_RETURNS_TO_START) break;
    }
    trace.advance();
  }
  out.kind = trace.kind;
  return out;
}

TEST(TraceStep, SplinePatchAndSphereCircleClosesWithinTolerance) {
  const fx::Surface plane = fx::spline(fx::spline_plane(0.0));
  const fx::Surface sphere = fx::sphere(Point3(0, 0, 0), 1.0);
  const CurveError circle = [](const Point3 &q) { return std::hypot(std::hypot(q.x, q.y) - 1.0, q.z); };
  // At the finest tolerance the deviation, not the turning, bounds the steps.
  for (double tol : {1e-3, 1e-5, 2e-8}) {
    for (double theta : {0.3, 0.15}) {
      for (bool backward : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << "tol " << tol << " theta " << theta << (backward ? " backward" : ""));
        SurfacePairProblem problem(sphere.get(), plane.get(), k_region, tol);
        // (1, 0, 0) on the circle.
        const TraceResult r = trace_loop(problem, Param2(0.75, 0.5), circle, theta, backward);
        EXPECT_EQ(r.kind, TRACE_STEP_RETURNS_TO_START);
        EXPECT_LT(r.worst_deviation, tol);
        EXPECT_LE(r.settled_ratio, 1.0 + g_direction_tolerance);
        if (tol < 1e-4) {
          EXPECT_GT(r.stretched_ratio, 1.0);
        }
        // sin(theta) / kappa in space, a quarter of that in the patch's normalised parameters.
        EXPECT_NEAR(r.first_step, std::sin(theta) / 4.0, 1e-6);
        EXPECT_EQ(r.first_limited, 0);
        // About 2 pi / theta steps of about theta around the unit circle.
        EXPECT_GE(r.steps + 1, static_cast<int>(2 * M_PI / theta));
        if (tol > 1e-6) {
          EXPECT_LE(r.steps, static_cast<int>(4 * M_PI / theta));
        }
      }
    }
  }
}

TEST(TraceStep, CrossingSplineCylindersLoopCloses) {
  const fx::Surface big = fx::spline(spline_cylinder(1.0, UnitVector3(0, 0, 1), Vector3(1, 0, 0), 1.5));
  const fx::Surface small = fx::spline(spline_cylinder(0.6, UnitVector3(1, 0, 0), Vector3(0, 0, 1), 2.0));
  const CurveError both = [](const Point3 &q) {
    return std::fmax(std::fabs(std::hypot(q.x, q.y) - 1.0), std::fabs(std::hypot(q.y, q.z) - 0.6));
  };
  const double tol = 1e-4;
  SurfacePairProblem problem(big.get(), small.get(), k_region, tol);
  // The point (-0.8, 0.6, 0) of one loop, located on the first surface.
  SurfacePoint probe(problem.pair_conic.pair.first.adaptor, Point3(-0.8, 0.6, 0.0));
  ASSERT_EQ(probe.locate(Point3(-0.8, 0.6, 0.0)), 1);
  const TraceResult r = trace_loop(problem, problem.to_normalised(probe.uv), both, 0.3);
  EXPECT_EQ(r.kind, TRACE_STEP_RETURNS_TO_START);
  EXPECT_LT(r.worst_deviation, tol);
  EXPECT_GT(r.steps, 4);
}

// Two planes meet in a line: no turning and no deviation, so every step length is accepted.
TEST(TraceStep, TwoPlanesAcceptAnyStepLength) {
  const fx::Surface plane = fx::spline(fx::spline_plane(0.0));
  const fx::Surface wall = fx::plane(Point3(0.3, 0, 0), Vector3(1, 0, 0));
  SurfacePairProblem problem(wall.get(), plane.get(), k_region, 1e-6);
  problem.set_max_turn(0.2);
  // x = 0.3 is u = 0.575 on the patch; the line runs along v.
  Conic2 *p = problem.conic_at(Param2(0.575, 0.1));
  ASSERT_NE(p, nullptr);
  FoundPointNode node(p->clone(), g_unset_double);
  for (double h : {0.05, 0.2, 0.6}) {
    SCOPED_TRACE(h);
    TraceStep trace;
    trace.start(&problem, &node, ParamDir2(-p->c2, p->c1), 0, TRACE_FORWARD);
    trace.set_step(h);
    // No curvature, no bend onto a circle.
    EXPECT_EQ(trace.step_vector.du, trace.direction.du * h);
    EXPECT_EQ(trace.step_vector.dv, trace.direction.dv * h);
    ASSERT_EQ(trace.step(), 1);
    EXPECT_LE(problem.step_ratio(&trace), 1.0 + g_direction_tolerance);
    EXPECT_NEAR(std::fabs(trace.candidate->origin.v - 0.1), h, 1e-9);
    EXPECT_NEAR(trace.candidate->origin.u, 0.575, 1e-9);
  }
}

// A step longer than the radius of the conic's circle of curvature bends by that radius, not by
// the square root of a negative number.
TEST(TraceStep, StepLongerThanTheCurvatureRadiusStaysFinite) {
  const fx::Surface plane = fx::spline(fx::spline_plane(0.0));
  const fx::Surface sphere = fx::sphere(Point3(0, 0, 0), 1.0);
  SurfacePairProblem problem(sphere.get(), plane.get(), k_region, 1e-6);
  problem.set_max_turn(0.3);
  Conic2 *c = problem.conic_at(Param2(0.75, 0.5));
  ASSERT_NE(c, nullptr);
  FoundPointNode node(c->clone(), g_unset_double);
  TraceStep trace;
  trace.start(&problem, &node, ParamDir2(-c->c2, c->c1), 0, TRACE_FORWARD);
  const double k0 = trace.k0;
  ASSERT_GT(std::fabs(k0), 1.0);
  for (double h : {0.9 / std::fabs(k0), 2.0 / std::fabs(k0), 10.0 / std::fabs(k0)}) {
    SCOPED_TRACE(h);
    trace.set_step(h);
    const double along =
        trace.step_vector.du * trace.direction.du + trace.step_vector.dv * trace.direction.dv;
    const ParamVec2 across(trace.step_vector.du - along * trace.direction.du,
                           trace.step_vector.dv - along * trace.direction.dv);
    const double hk = std::fmin(1.0, h * std::fabs(k0));
    EXPECT_NEAR(along, h, 1e-12);
    EXPECT_NEAR(std::hypot(across.du, across.dv), (1 - std::sqrt(1 - hk * hk)) / std::fabs(k0), 1e-12);
  }
}

// Listed points ahead within the step become the step's target; one behind does not.
TEST(TraceStep, AimsTakeListedPointsAhead) {
  const fx::Surface plane = fx::spline(fx::spline_plane(0.0));
  const fx::Surface sphere = fx::sphere(Point3(0, 0, 0), 1.0);
  SurfacePairProblem problem(sphere.get(), plane.get(), k_region, 1e-6);
  problem.set_max_turn(0.3);
  // Points of the circle at angles phi, normalised: x = -2 + 4u.
  const auto circle_point = [&](double phi) {
    Conic2 *c = problem.conic_at(Param2((std::cos(phi) + 2) / 4, (std::sin(phi) + 2) / 4));
    return c != nullptr ? c->clone() : nullptr;
  };
  FoundPointNode start(circle_point(0.0), g_unset_double);
  FoundPointNode ahead(circle_point(0.1), g_unset_double);
  FoundPointNode behind(circle_point(-0.1), g_unset_double);
  ConicArc arc(circle_point(0.12), g_unset_double);
  const ParamDir2 along(-start.point->c2, start.point->c1);  // towards growing angle
  struct Case {
    const char *name;
    std::function<void(TraceStep &)> aim;
    int kind;
    const FoundPointNode *target;
  };
  const Case cases[] = {
      {"boundary point ahead", [&](TraceStep &t) { t.aim_at_boundary_point(&ahead); },
       TRACE_STEP_REACHES_BOUNDARY_POINT, &ahead},
      {"boundary point behind", [&](TraceStep &t) { t.aim_at_boundary_point(&behind); }, TRACE_STEP_PENDING,
       nullptr},
      {"arc ahead", [&](TraceStep &t) { t.aim_at_arc(&arc); },
       arc.kind == ARC_KIND_POINT_LIKE ? TRACE_STEP_REACHES_POINT_ARC : TRACE_STEP_REACHES_ARC, &arc},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TraceStep trace;
    trace.start(&problem, &start, along, 0, TRACE_FORWARD);
    ASSERT_EQ(trace.step(), 1);
    ASSERT_EQ(trace.kind, TRACE_STEP_PENDING);
    c.aim(trace);
    EXPECT_EQ(trace.kind, c.kind);
    EXPECT_EQ(trace.target, c.target);
    if (c.target != nullptr) {
      ASSERT_NE(trace.candidate, nullptr);
      EXPECT_NEAR(trace.candidate->origin.u, c.target->point->origin.u, 1e-12);
      EXPECT_NEAR(trace.candidate->origin.v, c.target->point->origin.v, 1e-12);
    }
  }
}

// Equal cylinders crossing at right angles meet in two ellipses that cross at (0, +-1, 0): a
// trace heading for (0, 1, 0) finds it ahead; on the circle of a plane and a sphere nothing is
// ahead, and the look-ahead ends.
TEST(TraceStep, SingularPointAhead) {
  const fx::Surface big = fx::spline(spline_cylinder(1.0, UnitVector3(0, 0, 1), Vector3(1, 0, 0), 1.5));
  const fx::Surface other = fx::spline(spline_cylinder(1.0, UnitVector3(1, 0, 0), Vector3(0, 0, 1), 1.5));
  SurfacePairProblem problem(big.get(), other.get(), k_region, 1e-6);
  problem.set_max_turn(0.3);
  // The point at angle 1.35 of the branch x = z: (cos, sin, cos).
  const double a = 1.35;
  const Point3 start(std::cos(a), std::sin(a), std::cos(a));
  SurfacePoint probe(problem.pair_conic.pair.first.adaptor, start);
  ASSERT_EQ(probe.locate(start), 1);
  Conic2 *p = problem.conic_at(problem.to_normalised(probe.uv));
  ASSERT_NE(p, nullptr);
  p = problem.find_curve_point(p, &k_unit_square);
  ASSERT_NE(p, nullptr);
  FoundPointNode node(p->clone(), g_unset_double);
  // Along the branch towards growing angle, that is towards (0, 1, 0).
  SurfacePointPair &pair = static_cast<SurfacePairConic *>(node.point)->pair;
  const UnitVector3 t = pair.tangent();
  ParamDir2 along(-p->c2, p->c1);
  if (t.y < 0) along = ParamDir2(p->c2, -p->c1);
  TraceStep trace;
  trace.start(&problem, &node, along, 0, TRACE_FORWARD);
  trace.set_step(0.05);
  SurfacePairConic *s = trace.find_singular_ahead();
  ASSERT_NE(s, nullptr);
  const Point3 q = s->pair.midpoint();
  EXPECT_NEAR(q.x, 0.0, 1e-6);
  EXPECT_NEAR(q.y, 1.0, 1e-6);
  EXPECT_NEAR(q.z, 0.0, 1e-6);
  // On the intersection and inside both domains: filed as a conic arc.
  const Param2 at = s->origin;
  trace.add_singular(s);
  ASSERT_NE(problem.arcs, nullptr);
  EXPECT_NEAR(problem.arcs->point->origin.u, at.u, 1e-9);
  EXPECT_NEAR(problem.arcs->point->origin.v, at.v, 1e-9);

  const fx::Surface plane = fx::spline(fx::spline_plane(0.0));
  const fx::Surface sphere = fx::sphere(Point3(0, 0, 0), 1.0);
  SurfacePairProblem circle(sphere.get(), plane.get(), k_region, 1e-6);
  circle.set_max_turn(0.3);
  Conic2 *c = circle.conic_at(Param2(0.75, 0.5));
  ASSERT_NE(c, nullptr);
  FoundPointNode on_circle(c->clone(), g_unset_double);
  TraceStep round;
  round.start(&circle, &on_circle, ParamDir2(-c->c2, c->c1), 0, TRACE_FORWARD);
  EXPECT_EQ(round.find_singular_ahead(), nullptr);
}

// A segment between two points of the line where the wall x = 0.3 meets the plane patch: its
// curve points lie on the line, and a backward step turns the tangents round.
TEST(IntersectionSegment, CurvePointsOfTwoPlanesLieOnTheirLine) {
  const fx::Surface plane = fx::spline(fx::spline_plane(0.0));
  const fx::Surface wall = fx::plane(Point3(0.3, 0, 0), Vector3(1, 0, 0));
  SurfacePairProblem problem(wall.get(), plane.get(), k_region, 1e-6);
  std::unique_ptr<Conic2> a(problem.conic_at(Param2(0.575, 0.2))->clone());
  std::unique_ptr<Conic2> b(problem.conic_at(Param2(0.575, 0.7))->clone());
  for (int mode : {TRACE_FORWARD, TRACE_BACKWARD}) {
    SCOPED_TRACE(mode);
    // A backward trace runs against the pairs' tangents: from b to a.
    const bool backward = mode == TRACE_BACKWARD;
    TraceStep trace;
    trace.between(&problem, static_cast<SurfacePairConic *>(backward ? b.get() : a.get()),
                  static_cast<SurfacePairConic *>(backward ? a.get() : b.get()), mode);
    const UnitVector3 t0 = trace.current->pair.tangent(), t1 = trace.candidate->pair.tangent();
    IntersectionSegment segment(&problem, &trace, t0, t1);
    EXPECT_EQ(segment.curvature_estimated, 0);
    for (double s : {0.1, 0.5, 0.9}) {
      Point3 q;
      Vector3 t, k;
      segment.curve_point(q, t, &k, s);
      EXPECT_NEAR(q.x, 0.3, g_resolution);
      EXPECT_NEAR(q.z, 0.0, g_resolution);
      // The cubic with chord magnitudes runs evenly along the line.
      EXPECT_NEAR(q.y, -2 + 4 * (backward ? 0.7 - 0.5 * s : 0.2 + 0.5 * s), 1e-9);
      EXPECT_NEAR(t.x * t0.x + t.y * t0.y + t.z * t0.z, backward ? -1.0 : 1.0, 1e-12);
      EXPECT_NEAR(std::sqrt(k.x * k.x + k.y * k.y + k.z * k.z), 0.0, 1e-12);
    }
    // Along a line any magnitudes stay on it.
    EXPECT_LE(problem.check_step_magnitudes(&trace, 2.0, 2.0), 1.0);
    EXPECT_LE(problem.check_step_magnitudes(&trace, 8.0, 0.5), 1.0);
  }
}

}  // namespace

// A cylinder of radius 1 about the x axis rests on the plane z = -1 along the line y = 0: a
// tangency trace follows the principal axes of the degenerate conics along that line and stays
// on it until it leaves the patch.
TEST(TraceStep, TangencyTraceFollowsTheLineOfContact) {
  const fx::Surface roller = fx::spline(spline_cylinder(1.0, UnitVector3(1, 0, 0), Vector3(0, 0, 1), 1.5));
  const fx::Surface floor = fx::spline(fx::spline_plane(-1.0));
  for (double theta : {0.3, 0.15}) {
    SCOPED_TRACE(theta);
    SurfacePairProblem problem(roller.get(), floor.get(), k_region, 1e-6);
    problem.set_max_turn(theta);
    SurfacePoint probe(problem.pair_conic.pair.first.adaptor, Point3(-0.5, 0, -1));
    ASSERT_EQ(probe.locate(Point3(-0.5, 0, -1)), 1);
    SurfacePoint ahead(problem.pair_conic.pair.first.adaptor, Point3(-0.4, 0, -1));
    ASSERT_EQ(ahead.locate(Point3(-0.4, 0, -1)), 1);
    const Param2 from = problem.to_normalised(probe.uv), to = problem.to_normalised(ahead.uv);
    Conic2 *p = problem.conic_at(from);
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->c0, 0.0, g_resolution);
    // Towards growing x along the line.
    const ParamDir2 along(ParamVec2(to.u - from.u, to.v - from.v));
    FoundPointNode node(p->clone(), g_unset_double);
    TraceStep trace;
    trace.start(&problem, &node, along, 0, TRACE_TANGENCY);
    double last_x = -0.5;
    int steps = 0;
    for (; steps < 200; ++steps) {
      if (trace.step() == 0) break;
      const Point3 q = trace.candidate->pair.midpoint();
      EXPECT_NEAR(q.y, 0.0, g_resolution);
      EXPECT_NEAR(q.z, -1.0, g_resolution);
      EXPECT_GT(q.x, last_x);
      last_x = q.x;
      trace.advance();
    }
    EXPECT_GT(steps, 0);
    EXPECT_LT(steps, 200);
    EXPECT_EQ(trace.kind, TRACE_STEP_OUTSIDE);
    EXPECT_GT(last_x, 1.0);
  }
}

// A forward trace just past the crossing (0, 1, 0) of the equal cylinders, facing away from it
// and so against its conic's tangent: the look-ahead reads the crossing behind as lying ahead,
// every search ahead fails, and its passes would halve the step for ever. It gives up below
// g_direction_tolerance with nothing found and leaves the trace the step it was given.
TEST(TraceStep, SingularLookAheadGivesUpBehindACrossing) {
  const fx::Surface big = fx::spline(spline_cylinder(1.0, UnitVector3(0, 0, 1), Vector3(1, 0, 0), 1.5));
  const fx::Surface other = fx::spline(spline_cylinder(1.0, UnitVector3(1, 0, 0), Vector3(0, 0, 1), 1.5));
  SurfacePairProblem problem(big.get(), other.get(), k_region, 1e-6);
  problem.set_max_turn(0.3);
  SurfacePoint crossing(problem.pair_conic.pair.first.adaptor, Point3(0, 1, 0));
  ASSERT_EQ(crossing.locate(Point3(0, 1, 0)), 1);
  const Param2 crossing_st = problem.to_normalised(crossing.uv);
  // Points (cos a, sin a, -cos a) of the branch x = -z beyond the crossing, with steps that
  // reach back over it.
  const struct { double a, h; } cases[] = {{1.6, 0.05}, {1.65, 0.1}, {1.8, 0.2}};
  for (const auto [a, h] : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << a << " step " << h);
    const Point3 start(std::cos(a), std::sin(a), -std::cos(a));
    SurfacePoint probe(problem.pair_conic.pair.first.adaptor, start);
    ASSERT_EQ(probe.locate(start), 1);
    Conic2 *p = problem.conic_at(problem.to_normalised(probe.uv));
    ASSERT_NE(p, nullptr);
    p = problem.find_curve_point(p, &k_unit_square);
    ASSERT_NE(p, nullptr);
    FoundPointNode node(p->clone(), g_unset_double);
    ParamDir2 away(-node.point->c2, node.point->c1);
    const Param2 &o = node.point->origin;
    if (away.du * (crossing_st.u - o.u) + away.dv * (crossing_st.v - o.v) > 0)
      away = ParamDir2(node.point->c2, -node.point->c1);
    TraceStep trace;
    trace.start(&problem, &node, away, 0, TRACE_FORWARD);
    trace.set_step(h);
    const ParamVec2 given = trace.step_vector;
    EXPECT_EQ(trace.find_singular_ahead(), nullptr);
    EXPECT_EQ(trace.step_vector.du, given.du);
    EXPECT_EQ(trace.step_vector.dv, given.dv);
  }
}
