// Patch normal callbacks against the normalised cross product of the surface's derivatives.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/surfaces/surface_test_util.h"

using namespace spltest;

TEST(SurfacePatchNormal, CallbacksGiveTheSurfaceNormal) {
  SplSurface *s = make_surface(wavy_shape(2, 2, 0.7, 1));
  spl_surf_locate(1.3, 1.1, s);
  int status = 0;
  // The same span is extracted twice because the conversion to power form works in place; one copy
  // must stay in Bezier form for the first two cases.
  SplSurface *bezier = spl_surf_extract_span(s, nullptr, &status);
  SplSurface *power = spl_surf_extract_span(s, nullptr, &status);
  ASSERT_NE(power, nullptr);
  spl_surf_bezier_to_power(power);
  // The grid only supplies storage: the corner node receives the point and five of its neighbours
  // serve as buffers for the derivatives. It must outlive every context that points into it.
  SplPointGrid *grid = spl_grid_create(3, 3, 3);
  SplGridNode *g = grid->corner;
  struct Case { const char *name; SplSurface *patch; int (*cb)(void *); };
  const Case cases[] = {{"bezier d1", bezier, spl_surf_patch_normal_cb},
                        {"bezier d2", bezier, spl_surf_patch_normal_d2_cb},
                        {"power d1", power, spl_surf_patch_normal_cb},
                        {"power d2", power, spl_surf_patch_normal_d2_cb}};
  const double uvs[][2] = {{1.0, 0.8}, {1.3, 1.1}, {1.9, 1.5}};
  for (const Case &c : cases)
    for (const auto &uv : uvs) {
      SCOPED_TRACE(testing::Message() << c.name << " " << uv[0] << " " << uv[1]);
      double normal[3];
      SplPatchNormalContext x{c.patch, uv, g->vector, g->right->vector, g->up->vector,
                              g->right->right->vector, g->right->up->vector, g->up->up->vector,
                              normal, g};
      // The span is located on the patch before each callback, since the context carries only the
      // parameters.
      spl_surf_locate(uv[0], uv[1], c.patch);
      EXPECT_EQ(c.cb(&x), 1);
      double p[3], du[3], dv[3], n[3];
      // The reference comes from the original surface, not the patch. The order du x dv fixes the
      // sign: swapping them would flip the normal.
      spl_surf_eval_d1(uv[0], uv[1], s, p, du, dv);
      spl_vec_cross3(du, dv, n);
      double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(normal[k], n[k] / len, 1e-10);
        EXPECT_NEAR(g->vector[k], p[k], 1e-10);
      }
    }
  // A patch collapsed to a point has no normal.
  for (SplNetNode *col = bezier->first_corner; col != nullptr && col->point != nullptr; col = col->next_u)
    for (SplNetNode *n = col; n != nullptr && n->point != nullptr; n = n->next_v)
      for (int k = 0; k < 3; ++k) n->point[k] = 1.0;
  const double uv[2] = {1.5, 1.2};
  double normal[3];
  // The last three derivative slots are null because only the first-order callback runs on this
  // context. With the net's coordinates all set to 1, du x dv has no length to normalise, so the
  // callback must return 0.
  SplPatchNormalContext x{bezier, uv, g->vector, g->right->vector, g->up->vector, nullptr,
                          nullptr, nullptr, normal, g};
  spl_surf_locate(uv[0], uv[1], bezier);
  EXPECT_EQ(spl_surf_patch_normal_cb(&x), 0);
  EXPECT_EQ(spl_surf_patch_normal_cb(nullptr), 0);
  spl_grid_destroy(&grid);
  spl_surf_destroy(&bezier);
  spl_surf_destroy(&power);
  spl_surf_destroy(&s);
}
