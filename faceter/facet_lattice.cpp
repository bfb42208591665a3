#include "faceter/facet_lattice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "faceter/facet_face_state.h"
#include "faceter/facet_refine.h"
#include "faceter/facet_transform.h"
#include "faceter/facet_vector.h"

FctLattice g_fct_lattice = {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0, 0}};

namespace {

FctFaceState &face = g_fct_face;

// Intervals per direction of the grid on which the bending is sampled.
constexpr int k_plan_intervals = 8;
// The share of the leaf margin a lattice cell is planned to use: the sampled bending is a
// little under the largest, and a cell just over the deviation is split in two.
constexpr double k_plan_share = 0.95;
// A lattice point is told from the split coordinates by this fraction of a step.
constexpr double k_on_lattice = 1e-6;
constexpr int k_max_steps = 1 << 24;

void point_at(double u, double v, double out[3]) {
  double p[3];
  face.context->point(face.context->user, u, v, p);
  if (face.has_transform)
    fxform_apply_point(out, p, face.transform);
  else
    std::copy(p, p + 3, out);
}

// The distance from the midpoint of the chord a-b to the surface point m.
double bulge(const double a[3], const double b[3], const double m[3]) {
  Vector3 chord, off;
  vec3_add(chord, fct_vec3(a), fct_vec3(b));
  point3_diff(off, fct_point3(m), Point3(0.5 * chord.x, 0.5 * chord.y, 0.5 * chord.z));
  return vec3_length(off);
}

}  // namespace

void fct_lattice_clear() { g_fct_lattice = FctLattice{{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0, 0}}; }

void fct_lattice_drop(int axis) {
  g_fct_lattice.steps[axis] = 0;
  g_fct_lattice.step[axis] = g_fct_lattice.per_step[axis] = 0.0;
}

void fct_lattice_plan() {
  fct_lattice_clear();
  const double range[2] = {face.box_u1 - face.box_u0, face.box_v1 - face.box_v0};
  if (!(range[0] > 0.0) || !(range[1] > 0.0) || !(face.model_dev_sq > 0.0)) return;
  constexpr int n = k_plan_intervals;
  double grid[n + 1][n + 1][3];
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j)
      point_at(face.box_u0 + range[0] * i / n, face.box_v0 + range[1] * j / n, grid[i][j]);
  // The chord bulge grows with the square of the chord's parameter length: its largest
  // coefficient per direction.
  double bend[2] = {0.0, 0.0};
  const double h[2] = {range[0] / n, range[1] / n};
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= n; ++j) {
      double m[3];
      point_at(face.box_u0 + range[0] * (i + 0.5) / n, face.box_v0 + range[1] * j / n, m);
      bend[0] = std::max(bend[0], bulge(grid[i][j], grid[i + 1][j], m) / (h[0] * h[0]));
      point_at(face.box_u0 + range[0] * j / n, face.box_v0 + range[1] * (i + 0.5) / n, m);
      bend[1] = std::max(bend[1], bulge(grid[j][i], grid[j][i + 1], m) / (h[1] * h[1]));
    }
  // A triangle across a cell's diagonal bulges by about the sum of the sides' bulges: the
  // fewest cells share the deviation equally between the directions, unless one direction
  // needs no split at all and leaves the other the whole of it.
  const double tol = std::sqrt(face.model_dev_sq) * k_fct_template_margin * k_plan_share;
  double length[2];
  for (int k = 0; k < 2; ++k) length[k] = bend[k] > 0.0 ? std::sqrt(0.5 * tol / bend[k]) : range[k];
  for (int k = 0; k < 2; ++k) {
    const int o = 1 - k;
    if (length[o] >= range[o] && bend[k] > 0.0) {
      const double left = tol - bend[o] * range[o] * range[o];
      length[k] = left > 0.0 ? std::sqrt(left / bend[k]) : length[k];
    }
  }
  for (int k = 0; k < 2; ++k) {
    const double steps = std::ceil(range[k] / length[k]);
    if (!(steps >= 3.0) || steps > k_max_steps) continue;
    g_fct_lattice.steps[k] = static_cast<int>(steps);
    g_fct_lattice.origin[k] = k == 0 ? face.box_u0 : face.box_v0;
    g_fct_lattice.step[k] = range[k] / steps;
    g_fct_lattice.per_step[k] = steps / range[k];
  }
}

double fct_lattice_split(int axis, double a, double b) {
  const double middle = 0.5 * (a + b);
  if (a == b || g_fct_lattice.steps[axis] < 3) return middle;
  const double origin = g_fct_lattice.origin[axis], step = g_fct_lattice.step[axis];
  // Both ends lie in the box, at or above the origin: truncation rounds to the nearest line.
  const double fa = (a - origin) * g_fct_lattice.per_step[axis], fb = (b - origin) * g_fct_lattice.per_step[axis];
  const auto ia = static_cast<int64_t>(fa + 0.5), ib = static_cast<int64_t>(fb + 0.5);
  if (std::fabs(fa - static_cast<double>(ia)) > k_on_lattice || std::fabs(fb - static_cast<double>(ib)) > k_on_lattice ||
      (ib - ia < 2 && ia - ib < 2))
    return middle;
  return origin + static_cast<double>((ia + ib) / 2) * step;
}
