/*
 * Checks evaluation of spline surfaces against independent results: the basis definition, central
 * differences, closed formulas and a second evaluation route. Most tests describe a net as a
 * SurfaceShape, build the library surface from it and keep the shape as the reference, so both
 * sides start from the same knots and points. Others build surfaces from arrays or curves, or look
 * at the record pool, span location and array export. Surfaces are owned by the test that makes
 * them and are released through a pointer to the pointer, which is null afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/surfaces/surface_test_util.h"
#include "tests/support/raised_code.h"

using namespace spltest;

TEST(SurfaceEval, PointsMatchTheDefinitionOnPlainAndRationalSurfaces) {
  for (int rational : {0, 1}) {
    SCOPED_TRACE(rational);
    SurfaceShape shape = wavy_shape(4, 3, 0.8, rational);
    SplSurface *s = make_surface(shape);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->span_count_u, 4);
    EXPECT_EQ(s->span_count_v, 3);
    Lcg rng;
    for (int k = 0; k < 200; ++k) {
      double u = 4.0 * rng.next(), v = 2.4 * rng.next();
      // The first two passes replace the random pair after it is drawn, so the sequence for later
      // passes does not change. This one is the far corner, where both parameters sit on the
      // closing knots.
      if (k == 0) { u = 4.0; v = 2.4; }
      if (k == 1) { u = 2.0; v = 0.8; }  // on knot lines
      std::vector<double> ref = reference_point(shape, u, v);
      EXPECT_LT(dist(point(s, u, v), ref), 1e-12) << u << " " << v;
    }
    spl_surf_destroy(&s);
    EXPECT_EQ(s, nullptr);
  }
}

TEST(SurfaceEval, AllWeightsOneEqualsThePlainSurfaceAtEveryOrder) {
  SurfaceShape plain = wavy_shape(3, 3, 0.5, 0);
  SurfaceShape ones = plain;
  ones.rational = 1;
  ones.points.clear();
  // Steps over the plain points three doubles at a time and puts a weight of 1 after each. The
  // denominator is then 1 with zero derivatives, so the quotient rule must give back the plain
  // derivatives.
  for (size_t i = 0; i < plain.points.size(); i += 3) {
    for (int c = 0; c < 3; ++c) ones.points.push_back(plain.points[i + c]);
    ones.points.push_back(1.0);
  }
  SplSurface *a = make_surface(plain);
  SplSurface *b = make_surface(ones);
  Lcg rng;
  for (int k = 0; k < 30; ++k) {
    double u = 3.0 * rng.next(), v = 2.4 * rng.next();
    // Orders up to 6: total orders above 4 take the general quotient rule.
    auto da = derivs(a, u, v, 6, 6);
    auto db = derivs(b, u, v, 6, 6);
    for (size_t i = 0; i < da.size(); ++i)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(da[i][c], db[i][c], 1e-9 * (1 + std::fabs(da[i][c])));
  }
  spl_surf_destroy(&a);
  spl_surf_destroy(&b);
}

// Each derivative D(i, j) against a central difference of D(i - 1, j) in u or D(i, j - 1) in v,
// up to total order 5, on a rational surface.
TEST(SurfaceEval, DerivativesMatchFiniteDifferencesUpToTotalOrderFive) {
  SurfaceShape shape = wavy_shape(3, 3, 0.7, 1);
  SplSurface *s = make_surface(shape);
  const int order = 5;
  const double h = 1e-5;
  Lcg rng;
  for (int k = 0; k < 10; ++k) {
    // With rng.next() between 0 and 1, u stays 0.2 to 0.5 past a knot and v between 0.15 and 0.55.
    // The steps of h then cross no knot line, where a cubic's third derivative may jump and a
    // difference would mean nothing.
    double u = 0.2 + 0.3 * rng.next() + k % 3, v = 0.15 + 0.4 * rng.next();
    auto d = derivs(s, u, v, order, order);
    auto up = derivs(s, u + h, v, order, order), um = derivs(s, u - h, v, order, order);
    auto vp = derivs(s, u, v + h, order, order), vm = derivs(s, u, v - h, order, order);
    for (int i = 0; i <= order; ++i)
      for (int j = 0; i + j <= order; ++j) {
        if (i + j == 0) continue;
        SCOPED_TRACE(testing::Message() << "D(" << i << "," << j << ")");
        int here = deriv_index(i, j, order, order);
        bool in_u = i > 0;
        // The entry one order lower is the one to difference: D(2, 1) is checked by stepping D(1,
        // 1) in u, and D(0, 3) by stepping D(0, 2) in v. D(0, 0) has no lower entry and is skipped
        // above.
        int from = in_u ? deriv_index(i - 1, j, order, order) : deriv_index(i, j - 1, order, order);
        for (int c = 0; c < 3; ++c) {
          double fd = in_u ? (up[from][c] - um[from][c]) / (2 * h) : (vp[from][c] - vm[from][c]) / (2 * h);
          // The tolerance grows with the value, since high derivatives can be large and the
          // difference quotient loses digits to cancellation.
          EXPECT_NEAR(d[here][c], fd, 1e-4 * (1 + std::fabs(fd)));
        }
      }
  }
  spl_surf_destroy(&s);
}

TEST(SurfaceEval, WideRationalPointsUseWorkEntriesOfTheirWidth) {
  // Five coordinates and a weight: six doubles a point.
  SurfaceShape shape;
  shape.dim = 5;
  shape.rational = 1;
  shape.du = shape.dv = 2;
  shape.uk = {0, 1, 2};
  shape.vk = {0, 1};
  Lcg rng;
  for (int i = 0; i < shape.cols() * shape.rows(); ++i) {
    for (int c = 0; c < 5; ++c) shape.points.push_back(rng.next() * 2 - 1);
    // Weights start at 0.5 and so stay positive, which keeps the denominator away from zero.
    shape.points.push_back(0.5 + rng.next());
  }
  SplSurface *s = make_surface(shape);
  for (int k = 0; k < 50; ++k) {
    double u = 2 * rng.next(), v = rng.next();
    EXPECT_LT(dist(point(s, u, v), reference_point(shape, u, v)), 1e-12);
  }
  spl_surf_destroy(&s);
}

TEST(SurfaceEval, DerivativeSetsFollowTheListOrder) {
  // The list holds the D(i, j) with i and j within their own orders and i + j no larger than the
  // greater of the two. Orders (1, 2) give S, S_u, S_v, S_uv and S_vv, which makes 5.
  EXPECT_EQ(spl_surf_derivative_count(1, 1), 3);
  EXPECT_EQ(spl_surf_derivative_count(1, 2), 5);
  EXPECT_EQ(spl_surf_derivative_count(2, 2), 6);
  SurfaceShape shape = wavy_shape(2, 2, 0.3);
  SplSurface *s = make_surface(shape);
  // Orders above the degree deliver zero derivatives beyond it.
  auto d = derivs(s, 0.7, 0.5, 4, 0);
  // With v order 0 the list runs from D(0, 0) to D(4, 0), so entry 4 is the fourth u derivative,
  // which vanishes for a plain cubic.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(d[4][c], 0.0);
  int status = 0;
  // There is room for a single entry, while orders (26, 0) would deliver 27, so the refusal has to
  // come before any results are written.
  double buf[3];
  double *out[1] = {buf};
  // An order beyond the work area is refused (category 906, message 100008), never overrun.
  EXPECT_EQ(raised_code([&] { spl_surf_eval_derivs_checked(0.5, 0.5, 26, 0, s, out, &status); }),
            100008);
  spl_surf_destroy(&s);
}

TEST(SurfaceEval, LocateReportsParametersOutsideAndKeepsTheNearestSpan) {
  SurfaceShape shape = wavy_shape(4, 3, 0.3);
  SplSurface *s = make_surface(shape);
  // The result 0 reports the parameter as outside, yet the cursor still moves: u = 5 is past the
  // end 4 and selects the last span, which starts at 3.
  EXPECT_EQ(spl_surf_locate(5.0, 1.0, s), 0);
  EXPECT_EQ(*s->cursor->u_knot, 3.0);
  EXPECT_EQ(spl_surf_locate(2.5, 1.0, s), 1);
  EXPECT_EQ(*s->cursor->u_knot, 2.0);
  EXPECT_EQ(spl_surf_locate(-1.0, -1.0, s), 0);
  EXPECT_EQ(s->cursor, s->first_corner);
  // A point outside extrapolates the nearest span's polynomial without failing.
  EXPECT_EQ(spl_surf_locate(0.5, 0.5, s), 1);
  spl_surf_destroy(&s);
}

TEST(SurfaceEval, BilinearPatchTakesTheFastPath) {
  // The points run with v fastest: (0, 0, 0), (0, 1, 0), (1, 0, 1), (1, 1, 2). At the middle z is
  // the mean of the corners, (0 + 0 + 1 + 2) / 4 = 0.75.
  double pts[4 * 3] = {0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 2};
  double k[2] = {0.0, 2.0};
  SplSurface *s = spl_surf_from_arrays(3, 1, 1, 1, 1, 1, 1, 1, 0, 0, pts, k, k);
  ASSERT_EQ(spl_surf_is_bilinear(s), 1);
  double p[3];
  EXPECT_EQ(spl_surf_eval_point(2.0, 2.0, s, p), 1);
  EXPECT_DOUBLE_EQ(p[2], 2.0);
  // The range end itself counts as inside, but four tolerances beyond it is reported as outside.
  EXPECT_EQ(spl_surf_eval_point(2.0 + 4 * g_spl_tol_param, 2.0, s, p), 0);
  EXPECT_EQ(spl_surf_eval_point(1.0, 1.0, s, p), 1);
  EXPECT_DOUBLE_EQ(p[2], 0.75);
  spl_surf_destroy(&s);
}

TEST(SurfaceEval, RevolvedSurfaceKeepsItsDistanceToTheAxis) {
  // A cubic profile in the xz plane, revolved about the z axis a full turn.
  std::vector<double> prof = {1.0, 0, 0, 1.5, 0, 0.5, 0.8, 0, 1.0, 1.2, 0, 1.5};
  SplCurve *profile = make_curve(3, 3, prof, {0.0, 1.0});
  // The axis direction has length 2 and not 1, so the checks below also require that its length
  // does not scale the result.
  double o[3] = {0, 0, 0}, d[3] = {0, 0, 2};
  int status = 0;
  SplSurface *s = spl_surf_make_full_revolution(profile, o, d, 0, 0.0, &status);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->form, 6);
  EXPECT_EQ(s->closure_v, 1);
  Lcg rng;
  for (int k = 0; k < 100; ++k) {
    double u = rng.next(), v = 2 * M_PI * rng.next();
    std::vector<double> p = point(s, u, v);
    std::vector<double> q = spltest::eval(profile, u);
    // Turning about z changes neither the distance to the axis nor the height, so v does not
    // appear in the expected values.
    EXPECT_NEAR(std::hypot(p[0], p[1]), std::hypot(q[0], q[1]), 1e-12);
    EXPECT_NEAR(p[2], q[2], 1e-12);
  }
  spl_surf_destroy(&s);
  spl_curve_destroy(&profile);
}

TEST(SurfaceEval, TranslationalSurfaceOfTwoLinesIsABilinearPatch) {
  double a0[3] = {0, 0, 0}, a1[3] = {1, 0, 0}, b0[3] = {5, 5, 5}, b1[3] = {5, 7, 6};
  SplCurve *profile = spl_curve_make_line(a0, a1, 3);
  SplCurve *path = spl_curve_make_line(b0, b1, 3);
  SplSurface *s = spl_surf_make_translational(profile, path);
  ASSERT_NE(s, nullptr);
  // The last corner is the profile's end moved by the path's travel: (1, 0, 0) + (5, 7, 6) - (5,
  // 5, 5) = (1, 2, 1).
  double *c = s->last_corner->point;
  EXPECT_DOUBLE_EQ(c[0], 1.0);
  EXPECT_DOUBLE_EQ(c[1], 2.0);
  EXPECT_DOUBLE_EQ(c[2], 1.0);
  spl_surf_destroy(&s);
  spl_curve_destroy(&profile);
  spl_curve_destroy(&path);
}

TEST(SurfacePool, RecordsComeBackAndTheEleventhIsDestroyed) {
  std::vector<SplSurface *> got;
  // All eleven are taken before any is returned, so eleven separate records go back in the loop
  // below.
  for (int i = 0; i < 11; ++i) got.push_back(spl_surf_pool_get(3, 2, 0, 0, 3));
  for (auto &s : got) {
    EXPECT_EQ(s->span_count_u, 1);
    EXPECT_EQ(*s->last_corner->u_knot, SPL_SPAN_END);
    spl_surf_pool_put(&s);
    EXPECT_EQ(s, nullptr);
  }
  // Asks for another dimension and a rational u after records of dimension 3 were put back; the
  // record must show the new request and not its earlier use.
  SplSurface *again = spl_surf_pool_get(3, 2, 1, 0, 2);
  EXPECT_EQ(again->dimension, 2);
  EXPECT_EQ(again->rational_u, 1);
  spl_surf_pool_put(&again);
  spl_surf_pool_flush();
}

TEST(SurfaceEval, CachedSpanFormsAgreeWithTheNetEvaluation) {
  for (int rational : {0, 1}) {
    SCOPED_TRACE(rational);
    SurfaceShape shape = wavy_shape(4, 3, 0.8, rational);
    SplSurface *s = make_surface(shape);
    Lcg rng;
    for (int k = 0; k < 50; ++k) {
      double u = 4 * rng.next(), v = 2.4 * rng.next();
      std::vector<std::vector<double>> fast(6, std::vector<double>(3));
      // The arguments go in the order S, S_u, S_v, S_uu, S_uv, S_vv, whereas the derivative list
      // has S_uu at 2 and S_v at 3. Passing fast[3] before fast[2] makes the indices of fast and
      // core match.
      spl_surf_eval_d2(u, v, s, fast[0].data(), fast[1].data(), fast[3].data(), fast[2].data(),
                       fast[4].data(), fast[5].data());
      auto core = derivs(s, u, v, 2, 2);
      std::vector<double> p(3), du(3), dv(3);
      spl_surf_eval_d1(u, v, s, p.data(), du.data(), dv.data());
      EXPECT_LT(dist(p, core[0]), 1e-12);
      EXPECT_LT(dist(du, core[1]), 1e-10);
      EXPECT_LT(dist(dv, core[3]), 1e-10);
      for (int i = 0; i < 6; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(fast[i][c], core[i][c], 1e-10 * (1 + std::fabs(core[i][c])));
    }
    // Editing the net through the library drops the cache.
    spl_surf_insert_knot_u(1.5, 1, s, g_spl_tol_param);
    // Inserting a knot leaves the shape unchanged, so the reference built on the old knots still
    // applies. The parameter 1.7 lies in the span [1, 2] that the new knot at 1.5 divides.
    EXPECT_LT(dist(point(s, 1.7, 1.1), reference_point(shape, 1.7, 1.1)), 1e-12);
    spl_surf_destroy(&s);
  }
}

TEST(SurfaceArrays, ExportWritesFullKnotsAndWeightedPoints) {
  SurfaceShape shape = wavy_shape(2, 1, 0.5, 1);
  SplSurface *s = make_surface(shape);
  int nu = 0, nv = 0;
  std::vector<double> uk(16), vk(16), pts(shape.cols() * shape.rows() * 4);
  double origin[3] = {1.0, 0.0, 0.0};
  spl_surf_export_full(s, origin, &nu, uk.data(), &nv, vk.data(), pts.data(), nullptr, 0.0);
  // End knots appear degree + 1 times: in u the list is 0, 0, 0, 0, 1, 2, 2, 2, 2, nine values,
  // with the interior knot at index 4.
  EXPECT_EQ(nu, 2 * 3 + 2 + 1);
  EXPECT_EQ(nv, 2 * 3 + 1 + 1);
  EXPECT_EQ(uk[0], 0.0);
  EXPECT_EQ(uk[nu - 1], 2.0);
  EXPECT_EQ(uk[4], 1.0);
  // Point (i = 1, j = 0): row by row with u fastest, coordinates times the weight.
  const double *src = &shape.points[(1 * shape.rows() + 0) * 4];
  // The origin is subtracted before the weight is applied: x = 3 with weight 2 is written as (3 -
  // 1) * 2 = 4. The weight itself is not shifted.
  EXPECT_DOUBLE_EQ(pts[4 + 0], (src[0] - 1.0) * src[3]);
  EXPECT_DOUBLE_EQ(pts[4 + 3], src[3]);
  spl_surf_destroy(&s);
}
