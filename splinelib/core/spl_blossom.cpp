// Blossoms of curve spans and homogeneous point conversion, shared by knot insertion, clamping
// and degree raising.

#include <cmath>

#include "splinelib/core/spl_internal.h"

namespace spl_detail {

// Only rational == 1 keeps Euclidean coordinates beside the weight, so they are multiplied by it:
// (2, 3) with weight 2 becomes (4, 6, 2). Other layouts are copied as they stand.
void point_to_homogeneous(const SplCurve *curve, const double *point, double *out) {
  int dim = curve->dimension;
  if (curve->rational == 1) {
    double w = point[dim];
    for (int c = 0; c < dim; ++c) out[c] = point[c] * w;
    out[dim] = w;
  } else {
    spl_vec_copy(point, out, curve_width(curve));
  }
}

void point_from_homogeneous(const SplCurve *curve, const double *h, double *point) {
  int dim = curve->dimension;
  if (curve->rational == 1) {
    double w = h[dim];
    // A zero weight gives zero coordinates instead of a division by zero.
    double inv = w != 0.0 ? 1.0 / w : 0.0;
    for (int c = 0; c < dim; ++c) point[c] = h[c] * inv;
    point[dim] = w;
  } else {
    spl_vec_copy(h, point, curve_width(curve));
  }
}

// Runs de Boor's triangle with a separate argument for each level, args[0] to args[p - 1]; equal
// arguments give the curve point there. The result stays homogeneous. The list must hold p - 1
// nodes before k and p after it.
void span_blossom(const SplCurve *curve, const SplCurveNode *k, const double *args, double *out) {
  const int p = curve->degree;
  const int hw = curve_width(curve);
  if (p == 0) {
    point_to_homogeneous(curve, k->point, out);
    return;
  }
  Scratch<64> rows((p + 1) * hw);
  Scratch<64> window(2 * p);
  // Shifted so that W[0] is k's own knot: degree 3 fills W[-2] to W[3].
  double *W = window.get() + (p - 1);
  const SplCurveNode *node = k;
  for (int m = 1; m < p; ++m) node = node->prev;
  for (int m = 1 - p; m <= p; ++m, node = node->next) W[m] = *node->knot;
  node = k;
  for (int j = 0; j <= p; ++j, node = node->next) point_to_homogeneous(curve, node->point, &rows[j * hw]);
  for (int r = 1; r <= p; ++r) {
    double x = args[r - 1];
    for (int j = 0; j <= p - r; ++j) {
      double a = W[j + r - p];
      double b = W[j + 1];
      if (std::fabs(b - a) <= g_spl_tol_numeric) continue;
      double alpha = (x - a) / (b - a);
      double *r0 = &rows[j * hw];
      const double *r1 = r0 + hw;
      // Row j + 1 still holds the previous level because j ascends.
      for (int c = 0; c < hw; ++c) r0[c] = (1.0 - alpha) * r0[c] + alpha * r1[c];
    }
  }
  spl_vec_copy(rows.get(), out, hw);
}

int node_index(const SplCurve *curve, const SplCurveNode *node) {
  int i = 0;
  for (const SplCurveNode *n = curve->first_node; n != nullptr; n = n->next, ++i)
    if (n == node) return i;
  return -1;
}

}  // namespace spl_detail
