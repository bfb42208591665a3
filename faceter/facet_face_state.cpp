/*
 * Turns the camera and viewport of the faceter view into working values in g_fct_face.
 * fct_view_update takes over the viewport and hands the camera to fct_view_set_eye.
 * fct_view_depth_scale has to come after both, since it reads the eye, the view direction, the
 * view size and the half viewport. fct_view_project uses the matrix in g_facet_view and reads
 * nothing from g_fct_face.
 */
#include "faceter/facet_face_state.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "faceter/facet_matrix.h"
#include "faceter/facet_vector.h"
#include "faceter/facet_view.h"
#include "runtime/settings/tolerance.h"

FctFaceState g_fct_face{};

const double k_fct_given = 1e-12;
const double k_fct_small = 1e-9;
const double k_fct_huge = 1e30;
const double k_fct_minus_huge = -1e30;
const double k_fct_angle_cap = 179.0;
const double k_fct_deg_to_rad = std::numbers::pi / 180.0;
const double k_fct_near_factor = 0.5;
const double k_fct_resolution_factor = 0.1;
const double k_fct_default_view_dev_sq = 0.25;  // half a pixel
const double k_fct_depth_floor = 1e-6;

// The cap takes over once g_resolution passes 1e-8: 1e-6 would give 1e-7 and is cut to 1e-9, while
// 1e-10 gives 1e-11.
double fct_param_coincidence_tol() { return std::min(g_resolution * k_fct_resolution_factor, k_fct_small); }

void fct_view_update() {
  FctFaceState &f = g_fct_face;
  f.viewport_w = g_facet_view.width;
  f.viewport_h = g_facet_view.height;
  f.half_w = 0.5 * f.viewport_w;
  f.half_h = 0.5 * f.viewport_h;
  facet_view_update_matrices();
  fct_view_set_eye(g_facet_view.requested_eye, g_facet_view.requested_target,
                   g_facet_view.kind == FACET_VIEW_PERSPECTIVE ? 1 : 0, g_facet_view.size,
                   g_facet_view.effective_near);
}

void fct_view_set_eye(const double eye[3], const double target[3], int perspective, double size,
                      double effective_near) {
  FctFaceState &f = g_fct_face;
  f.perspective = perspective;
  for (int k = 0; k < 3; ++k) {
    f.eye[k] = eye[k];
    f.target[k] = target[k];
    f.view_dir[k] = target[k] - eye[k];
  }
  fct_normalise_at_least(f.view_dir, k_fct_given);
  f.view_size = std::max(size, k_fct_small);
  f.near_distance = effective_near;
  if (perspective) {
    f.near_w = std::min(k_fct_small, f.near_distance * k_fct_near_factor);
    // In perspective the size is an opening angle in degrees. The cap keeps its half below 90,
    // where the tangent taken in fct_view_depth_scale is still finite and positive.
    f.view_size = std::min(f.view_size, k_fct_angle_cap);
  } else {
    f.near_w = k_fct_minus_huge;
  }
}

void fct_view_depth_scale(const double box[6]) {
  FctFaceState &f = g_fct_face;
  double dmin = k_fct_huge, dmax = k_fct_minus_huge;
  for (int i = 0; i < 8; ++i) {
    // The low three bits of i choose the low or high bound per axis: i = 5 takes high x, low y,
    // high z.
    const double c[3] = {box[(i & 1) != 0 ? 3 : 0], box[(i & 2) != 0 ? 4 : 1], box[(i & 4) != 0 ? 5 : 2]};
    const double d = f.view_dir[0] * (c[0] - f.eye[0]) + f.view_dir[1] * (c[1] - f.eye[1]) +
                     f.view_dir[2] * (c[2] - f.eye[2]);
    dmin = std::min(dmin, d);
    dmax = std::max(dmax, d);
  }
  double dn = dmin, h = 0.0;
  if (f.perspective) {
    // A box that reaches the eye would give a depth of zero or less: the depth is kept positive.
    const double floor = std::max({f.near_distance, k_fct_depth_floor * (dmax - dmin), k_fct_small});
    dn = std::max(dmin, floor);
    h = std::tan(0.5 * f.view_size * k_fct_deg_to_rad) * dn;
  } else {
    h = 0.5 * f.view_size;
  }
  h = std::max(h, k_fct_small);
  // Depth beyond dn in pixels: a parallel view of size 10 has h = 5, so 2 units of depth in an 800
  // by 600 viewport give 2 * 400 / 5 = 160. A box wholly nearer than dn gives 0.
  f.depth_scale = std::max(dmax - dn, 0.0) * std::max(f.half_w, f.half_h) / h;
}

void fct_view_project(const double point[3], double out[4]) {
  fxform_point_homogeneous(out, point, g_facet_view.view_projection);
}
