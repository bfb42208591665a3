#include "faceter/host/facet_entry_view.h"

#include "faceter/facet_view.h"
#include "faceter/host/facet_entry_guard.h"
#include "model/objects/argument_checks.h"

extern "C" {

// The setters answer nothing: a refused value is kept out of the view state and its code left in
// facet_last_error, since a NaN in the camera or range would reach every later face's tolerance.
void facet_set_view(Point3 eye, Point3 target, Vector3 up, int kind, double size) {
  facet_entry_guarded([&] {
    check_finite_point(eye);
    check_finite_point(target);
    check_finite_vector(up);
    check_finite(size);
    facet_view_set_camera(eye, target, up, kind, size);
    return 1;
  });
}

void facet_get_view(Point3 *eye, Point3 *target, Vector3 *up, int *kind, double *size) {
  facet_view_get_camera(eye, target, up, kind, size);
}

void facet_set_depth_range(double near_distance, double far_distance) {
  facet_entry_guarded([&] {
    check_finite(near_distance);
    check_finite(far_distance);
    facet_view_set_depth(near_distance, far_distance);
    return 1;
  });
}

void facet_get_depth_range(double *near_distance, double *far_distance) {
  facet_view_get_depth(near_distance, far_distance);
}

int facet_fit_depth_range(Box3 box) {
  Point3 low, high;
  box.low_corner(low);
  box.high_corner(high);
  return facet_entry_guarded([&] {
    if (low.x > high.x || low.y > high.y || low.z > high.z) return 0;
    // A NaN corner passes the order test and would leave a NaN depth range for every later view.
    check_finite_point(low);
    check_finite_point(high);
    const double corners[6] = {low.x, low.y, low.z, high.x, high.y, high.z};
    facet_view_fit_depth(corners);
    return 1;
  });
}

void facet_set_viewport(int width, int height, double pixel_aspect, double extra) {
  facet_entry_guarded([&] {
    check_finite(pixel_aspect);
    check_finite(extra);
    facet_view_set_viewport(width, height, pixel_aspect, extra);
    return 1;
  });
}

void facet_get_viewport(int *width, int *height, double *pixel_aspect, double *extra) {
  facet_view_get_viewport(width, height, pixel_aspect, extra);
}

void facet_set_window(int x0, int x1, int y0, int y1) { facet_view_set_window(x0, x1, y0, y1); }

void facet_get_window(int *x0, int *x1, int *y0, int *y1) { facet_view_get_window(x0, x1, y0, y1); }

}  // extern "C"
