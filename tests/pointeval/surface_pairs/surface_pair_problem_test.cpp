/*
 * Checks SurfacePairProblem piece by piece, without running a whole intersection. The constructor
 * sorts the two surfaces into pair_conic.pair, so the one passed first need not become the first
 * of the pair, and tests whose numbers depend on the order assert it before going on. The
 * normalised parameters and the local conic belong to that first surface. Surfaces are declared
 * ahead of the problem, which is given bare pointers to their adaptors, so they outlive it.
 */
#include "pointeval/surface_pairs/surface_pair_problem.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/surfaces/torus_def.h"
#include "pointeval/local_models/marched_chain.h"
#include "runtime/settings/tolerance.h"
#include "tests/pointeval/patch/nsided_patch_fixtures.h"
#include "tests/pointeval/evaluation/surface_pair_fixtures.h"

namespace fx = surface_pair_fixture;

namespace {

// Wide enough to clear the spheres used here: the one about (2, 0, 0) with radius 0.6 reaches x =
// 2.6.
const Box3 k_region(Point3(-5, -5, -5), Point3(5, 5, 5));

// A five-sided patch over a skew polygon of radius 2.
fx::Surface skew_patch() {
  namespace nf = nsided_fixture;
  // release() gives up the smart pointer's ownership, so the patch is not freed with the temporary
  // at the end of the statement.
  return fx::Surface(new SplineSurfaceDef(nf::skew_line_patch(nf::skew_polygon(5)).release()));
}

fx::Surface torus() {
  const Point3 centre(0, 0, 0);
  const Vector3 axis(0, 0, 1);
  return fx::Surface(new TorusDef(&centre, &axis, 2.0, 0.5));
}

// Which surface comes first, whichever order they are given in.
TEST(SurfacePairProblem, OrderOfTheSurfaces) {
  struct Case {
    const char *name;
    // Plain function pointers, to which torus, skew_patch and the captureless lambdas all convert;
    // calling them builds new surfaces for every pass.
    fx::Surface (*a)();
    fx::Surface (*b)();
    // Refers to a and b of this table, not to the order in which they reach the constructor.
    bool a_first;
  };
  const Case cases[] = {
      {"plane with a spline", [] { return fx::plane(Point3(0, 0, 0.1), Vector3(0, 0, 1)); },
       [] { return fx::spline(fx::spline_plane(0.0)); }, false},
      {"torus with a sphere", torus, [] { return fx::sphere(Point3(2, 0, 0), 0.6); }, true},
      // Of two splines the one whose root normal cone is wider: the sphere's.
      {"plane spline with a sphere spline", [] { return fx::spline(fx::spline_plane(0.0)); },
       [] { return fx::spline_sphere(1.0); }, false},
      // A patch comes first whatever the other surface's split tree spans.
      {"patch with a spline sphere", skew_patch, [] { return fx::spline_sphere(1.0); }, true},
      {"patch with a spline plane", skew_patch, [] { return fx::spline(fx::spline_plane(0.1)); }, true},
      {"patch with a plane", skew_patch, [] { return fx::plane(Point3(0, 0, 0.1), Vector3(0, 0, 1)); }, true},
  };
  for (const Case &c : cases) {
    // A problem that merely kept the order given would pass one of these rounds and fail the
    // other.
    for (bool swapped : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (swapped ? " (swapped)" : ""));
      const fx::Surface a = c.a(), b = c.b();
      SurfaceAdaptor *x = swapped ? b.get() : a.get(), *y = swapped ? a.get() : b.get();
      SurfacePairProblem problem(x, y, k_region, g_resolution);
      SurfaceAdaptor *expected_first = c.a_first ? a.get() : b.get();
      SurfaceAdaptor *expected_second = c.a_first ? b.get() : a.get();
      EXPECT_EQ(problem.pair_conic.pair.first.adaptor, expected_first);
      EXPECT_EQ(problem.pair_conic.pair.second.adaptor, expected_second);
      // adaptor_a keeps the caller's first surface whatever the sorting did: for the unswapped
      // plane and spline it is the plane, while pair.first is the spline.
      EXPECT_EQ(problem.adaptor_a, x);
    }
  }
}

TEST(SurfacePairProblem, UnitSquareMapsToTheFirstSurfaceBox) {
  const fx::Surface sphere = fx::spline_sphere(1.0);
  const fx::Surface plane = fx::plane(Point3(0, 0, 0.2), Vector3(0, 0, 1));
  // The plane is passed first but the spline sphere leads the pair, so the unit square has to map
  // to the sphere's box.
  SurfacePairProblem problem(plane.get(), sphere.get(), k_region, g_resolution);
  const ParamBox real = problem.to_real_box(ParamBox(Param2(0, 0), Param2(1, 1)));
  const ParamBox &box = sphere.get()->box;
  EXPECT_DOUBLE_EQ(real.u.low, box.u.low);
  EXPECT_DOUBLE_EQ(real.u.high, box.u.high);
  EXPECT_DOUBLE_EQ(real.v.low, box.v.low);
  EXPECT_DOUBLE_EQ(real.v.high, box.v.high);
  const ParamBox back = problem.to_normalised_box(real);
  EXPECT_NEAR(back.u.low, 0.0, 1e-15);
  EXPECT_NEAR(back.v.high, 1.0, 1e-15);
}

// The spline plane z = 0 (x = -2 + 4u, y = -2 + 4v) against the sphere of radius 1 about
// (0, 0, 0.5): the conic is the Taylor expansion of F = |S - c| - 1 in (u, v).
TEST(SurfacePairProblem, LocalConicOfAPlanePatchAgainstASphere) {
  const fx::Surface plane = fx::spline(fx::spline_plane(0.0));
  const fx::Surface sphere = fx::sphere(Point3(0, 0, 0.5), 1.0);
  SurfacePairProblem problem(sphere.get(), plane.get(), k_region, g_resolution);
  // The coefficients expected below are derivatives in the patch's (u, v) and would mean nothing
  // if the sphere led the pair.
  ASSERT_EQ(problem.pair_conic.pair.first.adaptor, plane.get());
  const struct { double x, y; } points[] = {{0.5, 0.2}, {0.866, 0.0}, {-0.3, 0.7}};
  for (const auto &q : points) {
    SCOPED_TRACE(testing::Message() << q.x << " " << q.y);
    const Param2 st((q.x + 2) / 4, (q.y + 2) / 4);
    const SurfacePairConic *conic = problem.conic_at(st);
    ASSERT_NE(conic, nullptr);
    // The 0.25 is the squared height 0.5 of the sphere's centre above the plane. For (0.5, 0.2),
    // rho = sqrt(0.54) = 0.7348, so c0 = -0.2652 (inside the sphere) and c1 = 4 * 0.5 / 0.7348 =
    // 2.722.
    const double rho = std::sqrt(q.x * q.x + q.y * q.y + 0.25);
    const double r3 = rho * rho * rho;
    EXPECT_NEAR(conic->c0, rho - 1.0, 1e-12);
    EXPECT_NEAR(conic->c1, 4 * q.x / rho, 1e-9);
    EXPECT_NEAR(conic->c2, 4 * q.y / rho, 1e-9);
    // x and y each grow by 4 per unit of u and v, so second derivatives gain a factor of 16. c3
    // and c5 are the full second derivatives; the Taylor factor 1/2 is applied when the conic is
    // evaluated.
    EXPECT_NEAR(conic->c3, 16 * (1 / rho - q.x * q.x / r3), 1e-9);
    EXPECT_NEAR(conic->c4, 16 * (-q.x * q.y / r3), 1e-9);
    EXPECT_NEAR(conic->c5, 16 * (1 / rho - q.y * q.y / r3), 1e-9);
    EXPECT_NEAR(conic->origin.u, st.u, 1e-14);
    EXPECT_NEAR(conic->origin.v, st.v, 1e-14);
  }
}

// From an origin on the exact circle x^2 + y^2 = 0.75 the conic vanishes on the circle to third
// order in the distance along it (the rotational symmetry even makes it fourth).
TEST(SurfacePairProblem, LocalConicZeroSetFollowsTheCircle) {
  const fx::Surface plane = fx::spline(fx::spline_plane(0.0));
  const fx::Surface sphere = fx::sphere(Point3(0, 0, 0.5), 1.0);
  SurfacePairProblem problem(sphere.get(), plane.get(), k_region, g_resolution);
  const double R = std::sqrt(0.75);
  for (double phi : {0.3, 2.0, -1.2}) {
    SCOPED_TRACE(phi);
    const Param2 st((R * std::cos(phi) + 2) / 4, (R * std::sin(phi) + 2) / 4);
    const SurfacePairConic *conic = problem.conic_at(st);
    ASSERT_NE(conic, nullptr);
    EXPECT_NEAR(conic->c0, 0.0, 1e-14);
    double previous = 0.0;
    // Halving h divides a third-order remainder by about 8 and a fourth-order one by 16, but a
    // second-order one only by 4. The bound of 7 therefore fails if a second-order coefficient is
    // wrong.
    for (double h : {0.04, 0.02, 0.01}) {
      const double x = (R * std::cos(phi + h) + 2) / 4 - st.u, y = (R * std::sin(phi + h) + 2) / 4 - st.v;
      const double value = std::fabs(conic->c0 + conic->c1 * x + conic->c2 * y + 0.5 * conic->c3 * x * x +
                                     conic->c4 * x * y + 0.5 * conic->c5 * y * y);
      // Zero marks the first pass, which has no larger h to compare with.
      if (previous != 0.0) {
        EXPECT_GT(previous / value, 7.0);  // a remainder of third order or higher
      }
      previous = value;
    }
  }
}

TEST(SurfacePairProblem, AlignPeriodsBringsAPointIntoTheWindow) {
  const fx::Surface sphere = fx::spline_sphere(1.0);
  const fx::Surface plane = fx::plane(Point3(0, 0, 0.2), Vector3(0, 0, 1));
  SurfacePairProblem problem(plane.get(), sphere.get(), k_region, g_resolution);
  ASSERT_EQ(problem.pair_conic.pair.first.adaptor, sphere.get());
  ASSERT_NE(sphere.get()->periodic_flags & ADAPTOR_PERIODIC_V, 0);
  const double period = sphere.def->period_v();
  ASSERT_GT(period, 0.0);
  // Both are copies, so moving their parameters leaves the problem's working pair alone.
  SurfacePairConic reference = problem.pair_conic, moved = problem.pair_conic;
  reference.pair.first.set_param(Param2(1.0, 2.0));
  for (double shift : {period, -period, 3 * period}) {
    SCOPED_TRACE(shift);
    // The target 2.1 differs from the reference's 2.0, so copying the reference's v would fail:
    // only whole periods may be removed, three of them in the last case.
    moved.pair.first.set_param(Param2(1.0, 2.1 + shift));
    problem.align_periods(&reference, &moved);
    EXPECT_NEAR(moved.pair.first.uv.v, 2.1, 1e-12);
    EXPECT_EQ(moved.pair.first.uv.u, 1.0);
  }
}

TEST(SurfacePairProblem, SecondParameterIsKeptAndCopied) {
  const fx::Surface plane = fx::spline(fx::spline_plane(0.0));
  const fx::Surface other = fx::spline(fx::spline_plane(0.0, 3.0));
  SurfacePairProblem problem(plane.get(), other.get(), k_region, g_resolution);
  // A reference into the working pair, so what restore_second_param and reseat_at write shows up
  // here.
  SurfacePoint &second = problem.pair_conic.pair.second;
  second.set_param(Param2(0.25, 0.75));
  problem.save_second_param();
  second.set_param(Param2(0.5, 0.5));
  problem.restore_second_param();
  EXPECT_EQ(second.uv.u, 0.25);
  EXPECT_EQ(second.uv.v, 0.75);
  SurfacePairConic source = problem.pair_conic;
  // source is a separate copy; the working pair sees this value only through reseat_at.
  source.pair.second.set_param(Param2(0.1, 0.2));
  problem.reseat_at(&source);
  EXPECT_EQ(second.uv.u, 0.1);
  EXPECT_EQ(second.uv.v, 0.2);
}

// The first marched point of a trace carries unset magnitudes, a later one its neighbour's.
TEST(SurfacePairProblem, MarchedPointRecordsThePair) {
  const fx::Surface plane = fx::spline(fx::spline_plane(0.0));
  const fx::Surface sphere = fx::sphere(Point3(0, 0, 0), 1.0);
  SurfacePairProblem problem(sphere.get(), plane.get(), k_region, g_resolution);
  problem.begin_trace();
  ASSERT_NE(problem.chains, nullptr);
  // begin_trace leaves the magnitude unset, and the first marched point, made without a neighbour,
  // carries that same value.
  EXPECT_EQ(problem.last_start_magnitude, g_unset_double);
  // (1, 0, 0) lies on the circle: normalised (0.75, 0.5).
  SurfacePairConic *conic = problem.conic_at(Param2(0.75, 0.5));
  ASSERT_NE(conic, nullptr);
  const ParamDir2 along(0.0, 1.0);
  MarchedPoint *first = problem.make_marched_point(conic, &along, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR(first->position.x, 1.0, 1e-12);
  // The tangent's sign depends on the order and sides of the normals, so only its size along y is
  // checked.
  EXPECT_NEAR(std::fabs(first->tangent.y), 1.0, 1e-12);
  EXPECT_EQ(first->param.u, 0.75);
  EXPECT_NEAR(first->first_param.u, 0.75, 1e-15);
  EXPECT_NEAR(first->first_direction.dv, 1.0, 1e-15);
  EXPECT_EQ(first->second_direction.du, 0.0);
  EXPECT_EQ(first->second_direction.dv, 0.0);
  EXPECT_EQ(first->start_magnitude, g_unset_double);
  // Distinct values, so that the second point can only have taken them from the neighbour passed
  // as its last argument.
  first->start_magnitude = 0.25;
  first->end_magnitude = 0.5;
  MarchedPoint *second = problem.make_marched_point(conic, &along, first);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->start_magnitude, 0.25);
  EXPECT_EQ(second->end_magnitude, 0.5);
  // The points were not put on a chain here, so the test frees them itself.
  delete first;
  delete second;
}

}  // namespace
