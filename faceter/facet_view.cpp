/*
 * Keeps one shared view state (camera, depth range, viewport and pixel window) and derives from it
 * the view matrices and the planes used to reject or clip points in homogeneous clip coordinates.
 * The first acquire fills in the defaults and the clip planes, so it has to come before the
 * setters. Camera, depth and viewport setters store their values and mark the view as changed; the
 * matrices follow only when facet_view_update_matrices is called. The pixel window takes another
 * path: it leaves the matrices alone and swaps entries in the clip plane table. Point
 * classification then walks that table.
 */
#include "faceter/facet_view.h"

#include <algorithm>
#include <cmath>

#include "faceter/facet_matrix.h"
#include "faceter/facet_vector.h"

FacetView g_facet_view;
int g_facet_view_acquire_count = 0;
// One slot more than there are planes, so that a null entry can end the table.
FacetClipPlane g_facet_view_clip_planes[FACET_VIEW_CLIP_PLANES + 1];
// The plane functions take only a point, so the bounds of the current window reach the windowed
// variants through these four globals. They are in normalised coordinates, with top above bottom.
double g_facet_view_window_left = -1.0;
double g_facet_view_window_right = 1.0;
double g_facet_view_window_top = 1.0;
double g_facet_view_window_bottom = -1.0;

namespace {

constexpr int k_default_width = 768;
constexpr int k_default_height = 576;
constexpr int k_max_acquire_count = 2;
constexpr double k_default_window_left = -1.0;
constexpr double k_default_window_right = 1.0;
constexpr double k_default_window_top = 1.0;
constexpr double k_default_window_bottom = -1.0;

void copy3(double out[3], const double in[3]) {
  out[0] = in[0];
  out[1] = in[1];
  out[2] = in[2];
}

// Exact comparison: the smallest change in a coordinate counts as a difference, and so does a NaN.
bool differs3(const double a[3], const double b[3]) { return a[0] != b[0] || a[1] != b[1] || a[2] != b[2]; }

// Effective camera from the requested one: a target on the eye and an up along the view
// direction are repaired so that the matrices always have a frame.
void derive_effective_camera(FacetView &v) {
  copy3(v.eye, v.requested_eye);
  Vector3 d;
  point3_diff(d, fct_point3(v.requested_target), fct_point3(v.requested_eye));
  const double length = vec3_length(d);
  // With eye and target closer than k_view_epsilon there is no usable direction to divide by the
  // length, so the view looks along negative x at a target one unit away.
  if (length >= k_view_epsilon) {
    copy3(v.target, v.requested_target);
    fct_store3(v.direction, vec3_div_in_place(d, length));
  } else {
    v.target[0] = v.eye[0] - 1.0;
    v.target[1] = v.eye[1];
    v.target[2] = v.eye[2];
    v.direction[0] = -1.0;
    v.direction[1] = 0.0;
    v.direction[2] = 0.0;
  }
  copy3(v.up, v.requested_up);
  const double *f = v.direction;
  Vector3 cross;
  // The direction has unit length, so the cross product is as long as the part of up that is
  // perpendicular to it. A near-zero result means up is parallel to the view, or itself nearly
  // zero, and cannot orient the image.
  if (vec3_length(vec3_cross(cross, fct_vec3(f), fct_vec3(v.up))) < k_view_epsilon) {
    // The replacement must not be parallel to the view either: z serves unless the view runs along
    // z, where y is used. For example, direction (0, 0, -1) with up (0, 0, 1) gets up (0, 1, 0).
    const bool sideways = std::fabs(f[0]) >= k_view_epsilon || std::fabs(f[1]) >= k_view_epsilon;
    v.up[0] = 0.0;
    v.up[1] = sideways ? 0.0 : 1.0;
    v.up[2] = sideways ? 1.0 : 0.0;
  }
}

// Window limits are inclusive pixel indices, hence width - 1 and height - 1, while window_width
// and window_height are counts.
void set_full_window(FacetView &v, int width, int height) {
  v.requested_window[0] = v.clamped_window[0] = 0;
  v.requested_window[1] = v.clamped_window[1] = width - 1;
  v.requested_window[2] = v.clamped_window[2] = 0;
  v.requested_window[3] = v.clamped_window[3] = height - 1;
  v.window_width = width;
  v.window_height = height;
  v.window_bounds[0] = k_default_window_left;
  v.window_bounds[1] = k_default_window_right;
  v.window_bounds[2] = k_default_window_top;
  v.window_bounds[3] = k_default_window_bottom;
}

void set_defaults(FacetView &v) {
  v.width = k_default_width;
  v.height = k_default_height;
  v.pixel_aspect = k_view_default_pixel_aspect;
  v.scale = k_view_default_scale;
  v.aspect = k_view_default_aspect;
  v.extra = k_view_default_extra;
  copy3(v.requested_eye, k_view_default_eye);
  copy3(v.requested_target, k_view_default_target);
  copy3(v.requested_up, k_view_default_up);
  v.kind = FACET_VIEW_PERSPECTIVE;
  v.size = k_view_default_size;
  v.angle = k_view_default_angle;
  v.near_distance = k_view_default_near;
  v.far_distance = k_view_default_far;
  v.effective_near = k_view_default_near;
  set_full_window(v, k_default_width, k_default_height);
  // Set so that the first facet_view_update_matrices replaces the identity matrices below with
  // real ones.
  v.changed = 1;
  mat4_identity(v.view);
  mat4_identity(v.view_inverse);
  mat4_identity(v.view_projection);
  mat4_identity(v.view_projection_inverse);
  // Has to follow the copies of the default eye, target and up, which it reads.
  derive_effective_camera(v);
}

}  // namespace

const double k_view_default_pixel_aspect = 1.0;
const double k_view_default_scale = static_cast<double>(k_default_width) / k_default_height;
const double k_view_default_aspect = static_cast<double>(k_default_height) / k_default_width;
const double k_view_default_extra = 0.0;
const double k_view_default_eye[3] = {0.0, 0.0, 10.0};
const double k_view_default_target[3] = {0.0, 0.0, 0.0};
const double k_view_default_up[3] = {0.0, 1.0, 0.0};
const double k_view_default_size = 45.0;
const double k_view_default_angle = 45.0;
const double k_view_default_near = 0.1;
const double k_view_default_far = 1000.0;
// The size given with a perspective camera is its field-of-view angle in degrees.
const double k_view_angle_factor = 1.0;
const double k_view_epsilon = 1.0e-6;
// A normalised window bound within this of the full window's edge uses the full-window plane.
const double k_view_window_full = 1.0 - 1.0e-6;
const double k_view_window_full_low = -1.0 + 1.0e-6;
const double k_view_clip_inside = 0.0;

// Each plane function gives a signed value that is positive on the visible side. With w = 2 and x
// = 1 the right plane gives 1, inside; with x = 3 it gives -1, outside.
double facet_clip_right(const FacetClipPoint *p) { return p->w - p->x; }
// The windowed variants move the plane from the edge at w to the window bound times w. With a
// right bound of 0, w = 2 and x = 1 this gives -1, so a point the full plane accepts is now
// outside.
double facet_clip_right_window(const FacetClipPoint *p) { return p->w * g_facet_view_window_right - p->x; }
double facet_clip_left(const FacetClipPoint *p) { return p->w + p->x; }
double facet_clip_left_window(const FacetClipPoint *p) { return p->x - p->w * g_facet_view_window_left; }
double facet_clip_top(const FacetClipPoint *p) { return p->w - p->y; }
double facet_clip_top_window(const FacetClipPoint *p) { return p->w * g_facet_view_window_top - p->y; }
double facet_clip_bottom(const FacetClipPoint *p) { return p->w + p->y; }
double facet_clip_bottom_window(const FacetClipPoint *p) { return p->y - p->w * g_facet_view_window_bottom; }
double facet_clip_far(const FacetClipPoint *p) { return p->w - p->z; }
// Visible depth runs from 0 at the near plane to w at the far plane, not from -w, so this plane
// needs z alone.
double facet_clip_near(const FacetClipPoint *p) { return p->z; }

void facet_view_acquire() {
  // Only an acquire that finds the count at zero resets the state; later ones share the view as it
  // stands. A release changes nothing but the count, so the old values remain until the next such
  // acquire.
  if (g_facet_view_acquire_count == 0) {
    g_facet_view_acquire_count = 1;
    set_defaults(g_facet_view);
    facet_view_reset_clip();
    return;
  }
  if (g_facet_view_acquire_count < k_max_acquire_count) g_facet_view_acquire_count += 1;
}

void facet_view_release() {
  if (g_facet_view_acquire_count > 0) g_facet_view_acquire_count -= 1;
}

void facet_view_set_camera(const double eye[3], const double target[3], const double up[3], int kind,
                           double size) {
  FacetView &v = g_facet_view;
  if (differs3(eye, v.requested_eye)) {
    copy3(v.requested_eye, eye);
    v.changed = 1;
  }
  if (differs3(target, v.requested_target)) {
    copy3(v.requested_target, target);
    v.changed = 1;
  }
  if (differs3(up, v.requested_up)) {
    copy3(v.requested_up, up);
    v.changed = 1;
  }
  // Must be compared before the two assignments below overwrite the old values.
  if (kind != v.kind || size != v.size) v.changed = 1;
  v.kind = kind;
  v.size = size;
  // Other kinds leave the angle alone, so the last perspective angle is kept while they are in
  // use.
  if (kind == FACET_VIEW_PERSPECTIVE) v.angle = size * k_view_angle_factor;
  if (!v.changed) return;
  derive_effective_camera(v);
}

void facet_view_get_camera(double eye[3], double target[3], double up[3], int *kind, double *size) {
  const FacetView &v = g_facet_view;
  // Returns the camera as requested, not the repaired one. Each output may be null when the caller
  // does not need it.
  if (eye != nullptr) copy3(eye, v.requested_eye);
  if (target != nullptr) copy3(target, v.requested_target);
  if (up != nullptr) copy3(up, v.requested_up);
  if (kind != nullptr) *kind = v.kind;
  if (size != nullptr) *size = v.size;
}

void facet_view_set_depth(double near_distance, double far_distance) {
  FacetView &v = g_facet_view;
  if (near_distance != v.near_distance) {
    v.near_distance = near_distance;
    v.changed = 1;
  }
  if (far_distance != v.far_distance) {
    v.far_distance = far_distance;
    v.changed = 1;
  }
}

void facet_view_get_depth(double *near_distance, double *far_distance) {
  if (near_distance != nullptr) *near_distance = g_facet_view.near_distance;
  if (far_distance != nullptr) *far_distance = g_facet_view.far_distance;
}

// Projects the eight corners of a box, given as three minima and then three maxima, on the view
// direction and takes the nearest and farthest as the depth range. It uses the direction of the
// current camera, so set the camera first and call this again after moving it.
void facet_view_fit_depth(const double corners[6]) {
  const FacetView &v = g_facet_view;
  double lo = 0.0, hi = 0.0;
  for (int corner = 0; corner < 8; ++corner) {
    // The three bits of the corner number pick minimum or maximum in x, y and z; corner 5 (binary
    // 101) takes maximum x, minimum y, maximum z.
    const double c[3] = {corners[(corner & 1) ? 3 : 0], corners[(corner & 2) ? 4 : 1],
                         corners[(corner & 4) ? 5 : 2]};
    double depth = 0.0;
    for (int i = 0; i < 3; ++i) depth += v.direction[i] * (c[i] - v.requested_eye[i]);
    if (corner == 0 || depth < lo) lo = depth;
    if (corner == 0 || depth > hi) hi = depth;
  }
  // The lower limit keeps near and far apart for a box that is flat along the view. With the
  // default camera and a box from -1 to 1 the depths are 9 and 11 and the margin is 0.000002. A
  // box around or behind the eye gives a negative near distance, which facet_view_update_matrices
  // handles for perspective.
  const double margin = std::max(k_view_epsilon * (hi - lo), k_view_epsilon);
  facet_view_set_depth(lo - margin, hi + margin);
}

void facet_view_set_viewport(int width, int height, double pixel_aspect, double extra) {
  // Rejects sizes that would lead to a division by zero below; the negated test also catches a NaN
  // pixel aspect. The previous viewport then stays in force.
  if (width <= 0 || height <= 0 || !(pixel_aspect > 0.0)) return;
  FacetView &v = g_facet_view;
  // The window size is compared too, so calling this with an unchanged viewport size still widens
  // a smaller window back to the full one.
  if (width != v.width || height != v.height || width != v.window_width || height != v.window_height) {
    v.width = width;
    v.height = height;
    set_full_window(v, width, height);
    v.changed = 1;
  }
  if (pixel_aspect != v.pixel_aspect) {
    v.pixel_aspect = pixel_aspect;
    v.changed = 1;
  }
  // Stored without marking the view as changed, since no matrix depends on it.
  v.extra = extra;
  // 768 by 576 with square pixels gives a scale of 4/3 and an aspect, height over width, of 0.75.
  v.scale = width * v.pixel_aspect / height;
  v.aspect = 1.0 / v.scale;
  // The window is the full viewport at this point in every case, so the full planes match it.
  facet_view_reset_clip();
}

void facet_view_get_viewport(int *width, int *height, double *pixel_aspect, double *extra) {
  const FacetView &v = g_facet_view;
  if (width != nullptr) *width = v.width;
  if (height != nullptr) *height = v.height;
  if (pixel_aspect != nullptr) *pixel_aspect = v.pixel_aspect;
  if (extra != nullptr) *extra = v.extra;
}

void facet_view_set_window(int x0, int x1, int y0, int y1) {
  FacetView &v = g_facet_view;
  v.requested_window[0] = x0;
  v.requested_window[1] = x1;
  v.requested_window[2] = y0;
  v.requested_window[3] = y1;
  // The corners may come in either order and may lie outside the viewport. A window wholly outside
  // collapses to the nearest edge pixels, so it is never less than one pixel wide or high.
  const int left = std::clamp(std::min(x0, x1), 0, v.width - 1);
  const int right = std::clamp(std::max(x0, x1), 0, v.width - 1);
  const int top = std::clamp(std::min(y0, y1), 0, v.height - 1);
  const int bottom = std::clamp(std::max(y0, y1), 0, v.height - 1);
  v.clamped_window[0] = left;
  v.clamped_window[1] = right;
  v.clamped_window[2] = top;
  v.clamped_window[3] = bottom;
  v.window_width = right - left + 1;
  v.window_height = bottom - top + 1;
  // Pixel rows count downwards, normalised y upwards.
  v.window_bounds[0] = 2.0 * left / v.width - 1.0;
  // The right and bottom limits are inclusive, so the far edge of the last pixel is one further
  // on. In a width of 768, pixels 0 to 383 give bounds -1 and 2 * 384 / 768 - 1 = 0.
  v.window_bounds[1] = 2.0 * (right + 1) / v.width - 1.0;
  v.window_bounds[2] = 1.0 - 2.0 * top / v.height;
  v.window_bounds[3] = 1.0 - 2.0 * (bottom + 1) / v.height;
  v.scale = v.width * v.pixel_aspect / v.height;
  v.aspect = 1.0 / v.scale;
  facet_view_set_clip_window(v.window_bounds[0], v.window_bounds[1], v.window_bounds[2], v.window_bounds[3]);
}

void facet_view_get_window(int *x0, int *x1, int *y0, int *y1) {
  const FacetView &v = g_facet_view;
  // These are the limits as the caller gave them, unordered and unclamped, unless a viewport
  // change has since replaced them with the full window.
  if (x0 != nullptr) *x0 = v.requested_window[0];
  if (x1 != nullptr) *x1 = v.requested_window[1];
  if (y0 != nullptr) *y0 = v.requested_window[2];
  if (y1 != nullptr) *y1 = v.requested_window[3];
}

void facet_view_update_matrices() {
  FacetView &v = g_facet_view;
  if (!v.changed) return;
  if (v.kind == FACET_VIEW_PERSPECTIVE) {
    // A perspective projection needs a near distance above zero. If far is not positive enough
    // either, the default near is used; otherwise a near that is too small becomes a tiny fraction
    // of far, such as 0.001 for a far of 1000. The stored near_distance stays as requested.
    if (!(v.far_distance > k_view_epsilon))
      v.effective_near = k_view_default_near;
    else if (v.near_distance < k_view_epsilon)
      v.effective_near = v.far_distance * k_view_epsilon;
    else
      v.effective_near = v.near_distance;
    mat4_view(v.view, v.view_inverse, v.view_projection, v.view_projection_inverse, 0, v.eye, v.target, v.up,
              v.angle, v.aspect, v.effective_near, v.far_distance);
  } else {
    // Without perspective there is no division by depth, so a zero or negative near distance is
    // used as it is.
    v.effective_near = v.near_distance;
    mat4_view(v.view, v.view_inverse, v.view_projection, v.view_projection_inverse, 1, v.eye, v.target, v.up,
              v.size, v.aspect, v.near_distance, v.far_distance);
  }
}

void facet_view_reset_clip() {
  // The slot order is shared with facet_view_set_clip_window, which rewrites slots 0 to 3 by index
  // and relies on far, near and the closing null being set here.
  g_facet_view_clip_planes[0] = facet_clip_right;
  g_facet_view_clip_planes[1] = facet_clip_left;
  g_facet_view_clip_planes[2] = facet_clip_top;
  g_facet_view_clip_planes[3] = facet_clip_bottom;
  g_facet_view_clip_planes[4] = facet_clip_far;
  g_facet_view_clip_planes[5] = facet_clip_near;
  g_facet_view_clip_planes[6] = nullptr;
  g_facet_view_window_left = k_default_window_left;
  g_facet_view_window_right = k_default_window_right;
  g_facet_view_window_top = k_default_window_top;
  g_facet_view_window_bottom = k_default_window_bottom;
}

void facet_view_set_clip_window(double left, double right, double top, double bottom) {
  // Each side is chosen separately, so a window touching the viewport's left edge keeps the plain
  // left plane. The tolerance absorbs rounding in bounds computed from pixels.
  if (right > k_view_window_full) {
    g_facet_view_clip_planes[0] = facet_clip_right;
    g_facet_view_window_right = k_default_window_right;
  } else {
    g_facet_view_clip_planes[0] = facet_clip_right_window;
    g_facet_view_window_right = right;
  }
  if (left >= k_view_window_full_low) {
    g_facet_view_clip_planes[1] = facet_clip_left_window;
    g_facet_view_window_left = left;
  } else {
    g_facet_view_clip_planes[1] = facet_clip_left;
    g_facet_view_window_left = k_default_window_left;
  }
  if (top > k_view_window_full) {
    g_facet_view_clip_planes[2] = facet_clip_top;
    g_facet_view_window_top = k_default_window_top;
  } else {
    g_facet_view_clip_planes[2] = facet_clip_top_window;
    g_facet_view_window_top = top;
  }
  if (bottom >= k_view_window_full_low) {
    g_facet_view_clip_planes[3] = facet_clip_bottom_window;
    g_facet_view_window_bottom = bottom;
  } else {
    g_facet_view_clip_planes[3] = facet_clip_bottom;
    g_facet_view_window_bottom = k_default_window_bottom;
  }
}

// Returns 1 when all points lie outside one and the same plane, 0 when all are inside every plane,
// and 2 when clipping is needed. A 2 does not prove that something is visible: points can be
// outside different planes and still miss the view.
int facet_view_classify_points(int count, const FacetClipPoint *points) {
  // An empty set gets the same answer as one wholly outside, as there is nothing to draw.
  if (count <= 0 || points == nullptr) return 1;
  int planes = 0, passed = 0;
  for (int k = 0; k < FACET_VIEW_CLIP_PLANES && g_facet_view_clip_planes[k] != nullptr; ++k) {
    FacetClipPlane plane = g_facet_view_clip_planes[k];
    int outside = 0;
    // A point exactly on a plane counts as outside.
    for (int i = 0; i < count; ++i) outside += plane(&points[i]) <= k_view_clip_inside ? 1 : 0;
    if (outside == count) return 1;
    if (outside == 0) passed += 1;
    planes += 1;
  }
  return passed == planes ? 0 : 2;
}
