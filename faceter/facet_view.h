#pragma once
// FacetView: the one process-wide camera of view-dependent faceting: a viewport in pixels, a
// pixel sub-window, eye, target and up, a perspective or parallel projection and a depth range,
// with the derived view and view-projection matrices (facet_matrix.h) and six clip planes in
// clip coordinates (inside: -w <= x, y <= w and 0 <= z <= w). Nothing is drawn.

#include <cstdint>

#include "runtime/values/vector_types.h"

struct FacetClipPoint {
  double x, y, z, w;
};

// A clip plane: positive for points inside.
using FacetClipPlane = double (*)(const FacetClipPoint *point);

constexpr int FACET_VIEW_PERSPECTIVE = 1;  // any other kind is parallel
constexpr int FACET_VIEW_CLIP_PLANES = 6;

struct FacetView {
  int32_t width, height;  // viewport in pixels
  double pixel_aspect;
  double scale;                     // width x pixel aspect / height once a viewport or window is set
  double aspect;                    // 1 / scale: the aspect handed to the projection
  double extra;                     // stored and returned by the viewport functions only
  double eye[3], target[3], up[3];  // the effective camera
  double requested_eye[3], requested_target[3], requested_up[3];
  int32_t kind;
  double size;   // as given with the camera; the window size of a parallel view
  double angle;  // perspective field of view, degrees
  double near_distance, far_distance;
  double effective_near;        // used for the last perspective matrices
  int32_t requested_window[4];  // x0, x1, y0, y1
  int32_t clamped_window[4];    // left, right, top, bottom
  int32_t window_width, window_height;
  double window_bounds[4];  // normalised left, right, top, bottom
  int32_t changed;          // camera, depth or viewport changed since last taken over
  double view[16], view_inverse[16];
  double view_projection[16], view_projection_inverse[16];
  double direction[3];  // unit vector from the effective eye to the effective target
};

extern FacetView g_facet_view;
extern int g_facet_view_acquire_count;
// Right, left, top, bottom, far, near; null-terminated.
extern FacetClipPlane g_facet_view_clip_planes[FACET_VIEW_CLIP_PLANES + 1];
extern double g_facet_view_window_left, g_facet_view_window_right;
extern double g_facet_view_window_top, g_facet_view_window_bottom;

extern const double k_view_default_pixel_aspect;
extern const double k_view_default_scale;
extern const double k_view_default_aspect;
extern const double k_view_default_extra;
extern const double k_view_default_eye[3];
extern const double k_view_default_target[3];
extern const double k_view_default_up[3];
extern const double k_view_default_size;
extern const double k_view_default_angle;
extern const double k_view_default_near;
extern const double k_view_default_far;
extern const double k_view_angle_factor;
extern const double k_view_epsilon;
extern const double k_view_window_full;
extern const double k_view_window_full_low;
extern const double k_view_clip_inside;

double facet_clip_right(const FacetClipPoint *p);
double facet_clip_right_window(const FacetClipPoint *p);
double facet_clip_left(const FacetClipPoint *p);
double facet_clip_left_window(const FacetClipPoint *p);
double facet_clip_top(const FacetClipPoint *p);
double facet_clip_top_window(const FacetClipPoint *p);
double facet_clip_bottom(const FacetClipPoint *p);
double facet_clip_bottom_window(const FacetClipPoint *p);
double facet_clip_far(const FacetClipPoint *p);
double facet_clip_near(const FacetClipPoint *p);

// The first acquire after the count fell to 0 sets every field to its default.
void facet_view_acquire();
void facet_view_release();
void facet_view_set_camera(const double eye[3], const double target[3], const double up[3], int kind,
                           double size);
void facet_view_get_camera(double eye[3], double target[3], double up[3], int *kind, double *size);
void facet_view_set_depth(double near_distance, double far_distance);
void facet_view_get_depth(double *near_distance, double *far_distance);
// corners: low corner then high corner of a box; the depth range is fitted around it.
void facet_view_fit_depth(const double corners[6]);
// A viewport without positive width, height and pixel aspect is ignored.
void facet_view_set_viewport(int width, int height, double pixel_aspect, double extra);
void facet_view_get_viewport(int *width, int *height, double *pixel_aspect, double *extra);
void facet_view_set_window(int x0, int x1, int y0, int y1);
void facet_view_get_window(int *x0, int *x1, int *y0, int *y1);
// Derives the four matrices when the view is marked changed (identity for a degenerate camera).
void facet_view_update_matrices();
void facet_view_reset_clip();
void facet_view_set_clip_window(double left, double right, double top, double bottom);
// The camera in the kernel's value types.
inline void facet_view_set_camera(const Point3 &eye, const Point3 &target, const Vector3 &up, int kind,
                                  double size) {
  const double e[3] = {eye.x, eye.y, eye.z}, t[3] = {target.x, target.y, target.z}, u[3] = {up.x, up.y, up.z};
  facet_view_set_camera(e, t, u, kind, size);
}
inline void facet_view_get_camera(Point3 *eye, Point3 *target, Vector3 *up, int *kind, double *size) {
  double e[3], t[3], u[3];
  facet_view_get_camera(e, t, u, kind, size);
  if (eye != nullptr) *eye = Point3(e[0], e[1], e[2]);
  if (target != nullptr) *target = Point3(t[0], t[1], t[2]);
  if (up != nullptr) *up = Vector3(u[0], u[1], u[2]);
}
// 0 every point inside every plane, 1 all points outside one plane (or no points), 2 otherwise.
int facet_view_classify_points(int count, const FacetClipPoint *points);
