/*
 * Exercises the view state held in the globals g_facet_view and g_facet_view_clip_planes: camera,
 * viewport, pixel window, depth range, clip planes and matrices. The setters write that state, the
 * getters hand back what was requested, and the tests read the globals to see the values in effect
 * after repair or clamping. Because the state is shared, the fixture acquires the view before a
 * test and releases it afterwards. The matrix test sets camera and depth first and then calls
 * facet_view_update_matrices, since the matrices are derived from both.
 */
#include "faceter/facet_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "faceter/facet_matrix.h"

namespace {

class FacetViewTest : public ::testing::Test {
 protected:
  void SetUp() override { facet_view_acquire(); }
  // Loops instead of releasing once because a test may take holds of its own; one left over would
  // carry its camera and window into the next test.
  void TearDown() override {
    while (g_facet_view_acquire_count > 0) facet_view_release();
  }
};

TEST_F(FacetViewTest, Defaults) {
  // The starting values differ from the expected ones, so a getter that fails to write an output
  // is noticed: x0 and y0 start at -1 because 0 is the right answer.
  int width = 0, height = 0, x0 = -1, x1 = -1, y0 = -1, y1 = -1;
  double pixel_aspect = 0, extra = -1;
  facet_view_get_viewport(&width, &height, &pixel_aspect, &extra);
  facet_view_get_window(&x0, &x1, &y0, &y1);
  EXPECT_EQ(width, 768);
  EXPECT_EQ(height, 576);
  EXPECT_EQ(pixel_aspect, k_view_default_pixel_aspect);
  EXPECT_EQ(x0, 0);
  // Window bounds are inclusive pixel indices, so a width of 768 ends at 767.
  EXPECT_EQ(x1, 767);
  EXPECT_EQ(y0, 0);
  EXPECT_EQ(y1, 575);
  EXPECT_EQ(g_facet_view.changed, 1);
  EXPECT_EQ(g_facet_view.kind, FACET_VIEW_PERSPECTIVE);
  EXPECT_EQ(g_facet_view.window_bounds[0], -1.0);
  EXPECT_EQ(g_facet_view.window_bounds[2], 1.0);
  EXPECT_EQ(g_facet_view_clip_planes[0], facet_clip_right);
  EXPECT_EQ(g_facet_view_clip_planes[5], facet_clip_near);
  // The null entry after the six planes marks the end of the list.
  EXPECT_EQ(g_facet_view_clip_planes[6], nullptr);
}

TEST_F(FacetViewTest, AcquireCountsAndResets) {
  facet_view_acquire();
  facet_view_acquire();
  EXPECT_EQ(g_facet_view_acquire_count, 2);
  const double eye[3] = {5, 5, 5}, target[3] = {0, 0, 0}, up[3] = {0, 0, 1};
  facet_view_set_camera(eye, target, up, 1, 30);
  facet_view_release();
  facet_view_acquire();  // still held: no reset
  EXPECT_EQ(g_facet_view.requested_eye[0], 5.0);
  facet_view_release();
  facet_view_release();
  facet_view_acquire();  // a start after a shut-down begins from the defaults
  EXPECT_EQ(g_facet_view.requested_eye[0], k_view_default_eye[0]);
  EXPECT_EQ(g_facet_view.requested_eye[2], k_view_default_eye[2]);
}

// Covers cameras that give no usable frame. With the eye on the target the view direction falls
// back to -x and the target moves one unit along it, from {1, 2, 3} to {0, 2, 3}. An up vector
// that is zero or parallel to the view is replaced by z, or by y when the view itself runs along
// z. Only the values in effect are repaired.
TEST_F(FacetViewTest, CameraRepairs) {
  struct Case {
    const char *name;
    double eye[3], target[3], up[3];
    double direction[3], effective_target[3], effective_up[3];
  };
  const Case cases[] = {
      {"eye on target", {1, 2, 3}, {1, 2, 3}, {0, 0, 1}, {-1, 0, 0}, {0, 2, 3}, {0, 0, 1}},
      {"up along z view", {0, 0, 5}, {0, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, 0, 0}, {0, 1, 0}},
      {"up along x view", {5, 0, 0}, {0, 0, 0}, {-2, 0, 0}, {-1, 0, 0}, {0, 0, 0}, {0, 0, 1}},
      {"zero up", {0, 3, 0}, {0, 0, 0}, {0, 0, 0}, {0, -1, 0}, {0, 0, 0}, {0, 0, 1}},
      {"ordinary", {0, 0, 4}, {0, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 0}, {0, 1, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    facet_view_set_camera(c.eye, c.target, c.up, 1, 40);
    for (int i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(g_facet_view.direction[i], c.direction[i]);
      EXPECT_DOUBLE_EQ(g_facet_view.target[i], c.effective_target[i]);
      EXPECT_DOUBLE_EQ(g_facet_view.up[i], c.effective_up[i]);
    }
    double eye[3], target[3], up[3], size = 0;
    int kind = 0;
    facet_view_get_camera(eye, target, up, &kind, &size);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(target[i], c.target[i]);  // the requested camera is kept as given
      EXPECT_EQ(up[i], c.up[i]);
    }
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(size, 40);
    EXPECT_EQ(g_facet_view.angle, 40 * k_view_angle_factor);
  }
}

TEST_F(FacetViewTest, UnchangedCameraIsNotMarked) {
  const double eye[3] = {1, 1, 1}, target[3] = {0, 0, 0}, up[3] = {0, 0, 1};
  // A freshly started view already has the flag at 1, so it must be cleared before the setter's
  // own effect can be seen.
  g_facet_view.changed = 0;
  facet_view_set_camera(eye, target, up, 2, 8);
  EXPECT_EQ(g_facet_view.changed, 1);
  g_facet_view.changed = 0;
  facet_view_set_camera(eye, target, up, 2, 8);
  EXPECT_EQ(g_facet_view.changed, 0);
  // Passing back the current distances is the no-change case for depth; the next call, with new
  // ones, must mark the view.
  facet_view_set_depth(g_facet_view.near_distance, g_facet_view.far_distance);
  EXPECT_EQ(g_facet_view.changed, 0);
  facet_view_set_depth(2, 40);
  EXPECT_EQ(g_facet_view.changed, 1);
  double near_distance = 0, far_distance = 0;
  facet_view_get_depth(&near_distance, &far_distance);
  EXPECT_EQ(near_distance, 2);
  EXPECT_EQ(far_distance, 40);
}

TEST_F(FacetViewTest, WindowClampingAndSubWindowPlanes) {
  struct Case {
    const char *name;
    int x0, x1, y0, y1;
    int clamped[4];
    FacetClipPlane planes[4];
  };
  const Case cases[] = {
      {"reversed x",
       700,
       100,
       0,
       575,
       {100, 700, 0, 575},
       {facet_clip_right_window, facet_clip_left_window, facet_clip_top, facet_clip_bottom}},
      {"negative",
       -20,
       300,
       -5,
       200,
       {0, 300, 0, 200},
       {facet_clip_right_window, facet_clip_left, facet_clip_top, facet_clip_bottom_window}},
      {"beyond",
       10,
       5000,
       20,
       9000,
       {10, 767, 20, 575},
       {facet_clip_right, facet_clip_left_window, facet_clip_top_window, facet_clip_bottom}},
      {"full",
       0,
       767,
       0,
       575,
       {0, 767, 0, 575},
       {facet_clip_right, facet_clip_left, facet_clip_top, facet_clip_bottom}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    g_facet_view.changed = 0;
    facet_view_set_window(c.x0, c.x1, c.y0, c.y1);
    // The two arrays are ordered differently: clamped_window is x0, x1, y0, y1, while the planes
    // run right, left, top, bottom. A side gets its _window plane only where the clamped window
    // stops short of the viewport edge, so x from -20 to 300 clamps to 0 to 300 and needs the
    // window plane on the right only.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g_facet_view.clamped_window[i], c.clamped[i]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g_facet_view_clip_planes[i], c.planes[i]) << i;
    // Both ends count: 100 to 700 is 601 pixels wide.
    EXPECT_EQ(g_facet_view.window_width, c.clamped[1] - c.clamped[0] + 1);
    EXPECT_EQ(g_facet_view.window_height, c.clamped[3] - c.clamped[2] + 1);
    int x0, x1, y0, y1;
    facet_view_get_window(&x0, &x1, &y0, &y1);
    // The getter returns the request, neither sorted nor clamped: 700 here in the reversed case,
    // although the window in effect starts at 100.
    EXPECT_EQ(x0, c.x0);
    EXPECT_EQ(y1, c.y1);
    // Unlike a new viewport, a new window leaves the flag alone.
    EXPECT_EQ(g_facet_view.changed, 0);
  }
  facet_view_set_window(700, 100, 0, 575);
  EXPECT_DOUBLE_EQ(g_facet_view.window_bounds[0], 2.0 * 100 / 768 - 1);
  // The right bound is the far edge of the last pixel, hence 701 for pixel 700: 1402 / 768 - 1 is
  // about 0.826. With pixel 767 the same formula gives exactly 1.
  EXPECT_DOUBLE_EQ(g_facet_view.window_bounds[1], 2.0 * 701 / 768 - 1);
  // Pixel rows count downwards while the bounds count upwards, so row 0 lies at 1 and the lower
  // edge of row 575 at -1.
  EXPECT_DOUBLE_EQ(g_facet_view.window_bounds[2], 1.0);
  EXPECT_DOUBLE_EQ(g_facet_view.window_bounds[3], -1.0);
  EXPECT_DOUBLE_EQ(g_facet_view_window_left, 2.0 * 100 / 768 - 1);
  EXPECT_DOUBLE_EQ(g_facet_view_window_right, 2.0 * 701 / 768 - 1);
  EXPECT_EQ(g_facet_view_window_top, 1.0);
}

TEST_F(FacetViewTest, ViewportResetsTheWindow) {
  // Starts from a sub-window, so that the full window and the plain right plane found below can
  // only come from the viewport call.
  facet_view_set_window(100, 200, 100, 200);
  g_facet_view.changed = 0;
  facet_view_set_viewport(400, 200, 2.0, 7.5);
  int width, height, x0, x1, y0, y1;
  double pixel_aspect, extra;
  facet_view_get_viewport(&width, &height, &pixel_aspect, &extra);
  facet_view_get_window(&x0, &x1, &y0, &y1);
  EXPECT_EQ(width, 400);
  EXPECT_EQ(height, 200);
  EXPECT_EQ(pixel_aspect, 2.0);
  EXPECT_EQ(extra, 7.5);
  EXPECT_EQ(x1, 399);
  EXPECT_EQ(y1, 199);
  EXPECT_EQ(g_facet_view.changed, 1);
  // Width over height times pixel aspect: 400 / 200 * 2 = 4; aspect is the inverse, 0.25.
  EXPECT_DOUBLE_EQ(g_facet_view.scale, 4.0);
  EXPECT_DOUBLE_EQ(g_facet_view.aspect, 0.25);
  EXPECT_EQ(g_facet_view_clip_planes[0], facet_clip_right);
  // A viewport without area is refused rather than dividing by zero.
  facet_view_set_viewport(0, 200, 1.0, 0);
  facet_view_set_viewport(300, -1, 1.0, 0);
  facet_view_set_viewport(300, 100, 0.0, 0);
  facet_view_get_viewport(&width, &height, &pixel_aspect, &extra);
  EXPECT_EQ(width, 400);
  EXPECT_EQ(height, 200);
  EXPECT_EQ(pixel_aspect, 2.0);
}

// The result is 1 when nothing can be visible, 0 when the points are wholly inside and 2 when they
// cross a boundary. Points are homogeneous, so x is compared with w: {5, 0, 0.9, 2} is outside
// because 5 exceeds 2. Depth runs from 0 to w, not from -w.
TEST_F(FacetViewTest, ClassificationAgainstTheViewVolume) {
  struct Case {
    const char *name;
    std::vector<FacetClipPoint> points;
    int result;
  };
  const Case cases[] = {
      {"right of the window", {{2, 0, 0.5, 1}, {3, 0.5, 0.2, 1}, {1.5, -0.5, 0.1, 1}, {5, 0, 0.9, 2}}, 1},
      {"inside", {{0, 0, 0.5, 1}, {0.5, -0.5, 0.2, 1}, {-0.9, 0.9, 0.9, 1}}, 0},
      {"straddling the far plane", {{0, 0, 0.5, 1}, {0, 0, 1.5, 1}}, 2},
      {"behind the near plane", {{0, 0, -0.5, 1}, {0.1, 0, -0.1, 1}}, 1},
      {"no points", {}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // An empty vector's data() must not be dereferenced, so a count of 0 has to be answered
    // without reading a point.
    EXPECT_EQ(facet_view_classify_points(static_cast<int>(c.points.size()), c.points.data()), c.result);
  }
  // A sub-window moves the side planes inwards.
  facet_view_set_clip_window(-0.5, 0.5, 1.0, -1.0);
  // At x = 0.75 the point lies beyond the narrowed right bound of 0.5 but within the full bound of
  // 1.
  const FacetClipPoint beside = {0.75, 0, 0.5, 1};
  EXPECT_EQ(facet_view_classify_points(1, &beside), 1);
  facet_view_reset_clip();
  EXPECT_EQ(facet_view_classify_points(1, &beside), 0);
}

TEST_F(FacetViewTest, DepthFitsTheBox) {
  const double eye[3] = {0, 0, 30}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
  facet_view_set_camera(eye, target, up, 1, 45);
  // The box is given as minimum corner, then maximum corner. The eye at z = 30 looks down -z, so
  // the face at z = 20 is the nearer one, at depth 10.
  const double box[6] = {-1, -1, 10, 1, 1, 20};  // depths 10 to 20 from the eye
  facet_view_fit_depth(box);
  const double margin = std::max(k_view_epsilon * 10, k_view_epsilon);
  EXPECT_DOUBLE_EQ(g_facet_view.near_distance, 10 - margin);
  EXPECT_DOUBLE_EQ(g_facet_view.far_distance, 20 + margin);
}

// The projected camera: the target on the axis, the near plane at depth 0 and the far plane at
// depth 1, and each matrix times its inverse the identity.
TEST_F(FacetViewTest, MatricesMapTheViewVolume) {
  struct Case {
    const char *name;
    int kind;
    double size;
  };
  const Case cases[] = {{"perspective", 1, 60}, {"parallel", 2, 8}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const double eye[3] = {3, 4, 12}, target[3] = {3, 4, 2}, up[3] = {0, 1, 0};
    facet_view_set_camera(eye, target, up, c.kind, c.size);
    facet_view_set_depth(2, 50);
    facet_view_update_matrices();
    const FacetView &v = g_facet_view;
    double product[16];
    const double *pairs[2][2] = {{v.view, v.view_inverse}, {v.view_projection, v.view_projection_inverse}};
    for (auto &pair : pairs) {
      mat4_multiply(product, pair[0], pair[1]);
      // In a 4 by 4 matrix stored flat, the diagonal sits at indices 0, 5, 10 and 15.
      for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], i % 5 == 0 ? 1 : 0, 1e-12);
    }
    struct Probe {
      double depth;
      double z_over_w;
    };
    // A negative z_over_w is a marker, not an expected depth: for that probe, which is the target
    // itself, only the classification as inside is checked.
    const Probe probes[] = {{2, 0.0}, {50, 1.0}, {10, -1}};
    for (const Probe &probe : probes) {
      double h[4];
      const double p[3] = {3, 4, 12 - probe.depth};
      fxform_point_homogeneous(h, p, v.view_projection);
      EXPECT_NEAR(h[0] / h[3], 0, 1e-12);
      EXPECT_NEAR(h[1] / h[3], 0, 1e-12);
      const FacetClipPoint clip = {h[0], h[1], h[2], h[3]};
      if (probe.z_over_w >= 0) {
        EXPECT_NEAR(h[2] / h[3], probe.z_over_w, 1e-12);
      } else {
        EXPECT_EQ(facet_view_classify_points(1, &clip), 0);
      }
    }
    // A point to the side of the eye's right leaves through the right plane, one along up
    // through the top plane: the frame is right-handed with up upwards.
    double h[4];
    const double aside[3] = {3 + 1000, 4, 2};
    fxform_point_homogeneous(h, aside, v.view_projection);
    // Comparing x with w, without dividing, is the clip test for the right plane itself and serves
    // both projections.
    EXPECT_GT(h[0], h[3]);
    const double above[3] = {3, 4 + 1000, 2};
    fxform_point_homogeneous(h, above, v.view_projection);
    EXPECT_GT(h[1], h[3]);
    g_facet_view.changed = 0;
  }
}

}  // namespace
