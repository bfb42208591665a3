// De Boor evaluation over points gathered from a surface net row or column.

#include "splinelib/spline_library.h"

namespace {

// Gathered points are laid out four doubles apart: up to three coordinates and a weight.
constexpr int GATHER_STRIDE = 4;

}  // namespace

// Rational points are multiplied by their weight while being copied, so that spl_deboor_point can
// blend them linearly. If the chain ends early, the slots not reached keep their old contents.
void spl_net_gather_points(int degree, SplNetNode *node, int forward, int rational, int along_u,
                           double *out, int dimension) {
  for (int i = 0; i <= degree && node != nullptr; ++i) {
    double *slot = out + GATHER_STRIDE * (forward != 0 ? i : degree - i);
    const double *p = node->point;
    if (rational != 0) {
      const double w = p[dimension];
      for (int c = 0; c < dimension; ++c) slot[c] = p[c] * w;
      slot[dimension] = w;
    } else {
      for (int c = 0; c < dimension; ++c) slot[c] = p[c];
    }
    node = along_u != 0 ? node->next_u : node->next_v;
  }
}

// Knots are read from index 1 - d to d - s (for d = 3, s = 0 from -2 to 3), so knots must point
// inside an array. The d - s + 1 points are overwritten: ascending j reads entry j + 1 before this
// round changes it, and the result ends in entry 0.
void spl_deboor_point(double x, int s, const double *knots, double *points, int d, int rational,
                      double *out, int dimension) {
  const int width = dimension + (rational != 0 ? 1 : 0);
  for (int r = 1; r <= d - s; ++r)
    for (int j = 0; j <= d - s - r; ++j) {
      const double lo = knots[r - d + j];
      const double span = knots[1 + j] - lo;
      const double alpha = span == 0.0 ? 1.0 : (x - lo) / span;
      double *a = points + GATHER_STRIDE * j;
      const double *b = a + GATHER_STRIDE;
      for (int c = 0; c < width; ++c) a[c] = (1.0 - alpha) * a[c] + alpha * b[c];
    }
  if (rational != 0) {
    const double w = points[dimension];
    // A zero weight cannot be divided out; the coordinates are then returned undivided.
    const double inv = w != 0.0 ? 1.0 / w : 1.0;
    for (int c = 0; c < dimension; ++c) out[c] = points[c] * inv;
    out[dimension] = w;
  } else {
    for (int c = 0; c < dimension; ++c) out[c] = points[c];
  }
}
