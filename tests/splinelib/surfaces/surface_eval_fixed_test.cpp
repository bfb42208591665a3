#include <gtest/gtest.h>

#include <vector>

#include "splinelib/surfaces/spl_surface_internal.h"
#include "tests/splinelib/surfaces/surface_test_util.h"

using namespace spltest;

namespace {

// A surface of the given degrees over uneven spans (one of them short) with random points, and
// weights when rational (code 1 plain, -1 stored homogeneous).
SurfaceShape random_shape(int du, int dv, int rational, Lcg &rng) {
  SurfaceShape s;
  s.du = du;
  s.dv = dv;
  s.rational = rational;
  double u = 0.0, v = -1.0;
  s.uk.push_back(u);
  s.vk.push_back(v);
  for (int i = 0; i < 4; ++i) s.uk.push_back(u += i == 2 ? 1e-3 : 0.3 + rng.next());
  for (int j = 0; j < 3; ++j) s.vk.push_back(v += 0.2 + 2.0 * rng.next());
  for (int i = 0; i < s.cols(); ++i)
    for (int j = 0; j < s.rows(); ++j) {
      const double w = rational != 0 ? 0.5 + rng.next() : 1.0;
      for (int c = 0; c < 3; ++c) s.points.push_back((rational == -1 ? w : 1.0) * (4.0 * rng.next() - 2.0));
      if (rational != 0) s.points.push_back(w);
    }
  return s;
}

}  // namespace

// Every request through the library's entry, whichever shape serves it, against the general
// evaluator at the same span: random parameters and the knot lines, every order pair to four.
TEST(SurfaceEvalFixed, AgreesWithTheGeneralEvaluator) {
  Lcg rng;
  const int degrees[][2] = {{3, 3}, {2, 3}, {3, 2}, {4, 3}, {2, 2}, {1, 3}};
  for (const auto &deg : degrees)
    for (int rational : {0, 1, -1}) {
      SCOPED_TRACE(testing::Message() << deg[0] << " x " << deg[1] << " rational " << rational);
      SurfaceShape shape = random_shape(deg[0], deg[1], rational, rng);
      SplSurface *s = make_surface(shape);
      ASSERT_NE(s, nullptr);
      for (int k = 0; k < 60; ++k) {
        double u = shape.uk.front() + (shape.uk.back() - shape.uk.front()) * rng.next();
        double v = shape.vk.front() + (shape.vk.back() - shape.vk.front()) * rng.next();
        if (k < 4) u = shape.uk[k];
        if (k < 3) v = shape.vk[k + 1];
        spl_surf_locate(u, v, s);
        for (int ou = 0; ou <= 4; ++ou)
          for (int ov = 0; ov <= 4; ++ov) {
            const int n = spl_surf_derivative_count(ou, ov);
            std::vector<double> a(3 * n), b(3 * n);
            std::vector<double *> pa, pb;
            for (int i = 0; i < n; ++i) {
              pa.push_back(&a[3 * i]);
              pb.push_back(&b[3 * i]);
            }
            int status = 0;
            ASSERT_EQ(spl_surf_eval_derivs_checked(u, v, ou, ov, s, pa.data(), &status), 1);
            EXPECT_EQ(status, 0);
            spl_detail::surf_eval_derivs_general(u, v, ou, ov, s, pb.data());
            for (int i = 0; i < 3 * n; ++i)
              EXPECT_DOUBLE_EQ(a[i], b[i]) << "u " << u << " v " << v << " orders " << ou << ", "
                                           << ov << " entry " << i;
          }
      }
      spl_surf_destroy(&s);
    }
}

// Inside a span the table of the cache and the walk over the net agree on the span, whichever
// span the cursor held before; the walk starts from the cursor, so each is asked in turn.
TEST(SurfaceEvalFixed, LocatingThroughTheCacheFindsTheWalksSpan) {
  Lcg rng;
  const int degrees[][2] = {{3, 3}, {2, 3}, {4, 1}};
  for (const auto &deg : degrees)
    for (int rational : {0, 1}) {
      SCOPED_TRACE(testing::Message() << deg[0] << " x " << deg[1] << " rational " << rational);
      SurfaceShape shape = random_shape(deg[0], deg[1], rational, rng);
      SplSurface *s = make_surface(shape);
      ASSERT_NE(s, nullptr);
      for (int k = 0; k < 300; ++k) {
        const double u = shape.uk.front() + (shape.uk.back() - shape.uk.front()) * rng.next();
        const double v = shape.vk.front() + (shape.vk.back() - shape.vk.front()) * rng.next();
        SplNetNode *walked = spl_surf_find_span(s, u, v);
        EXPECT_EQ(spl_surf_locate(u, v, s), 1);
        EXPECT_EQ(s->cursor, walked) << u << " " << v;
      }
      spl_surf_destroy(&s);
    }
}
