// A start for the nearest point of a surface from its iso-parameter curves, and the alternating
// refinement along them: each step is a global projection onto one curve, so neither needs a
// start near the answer or a positive weight.

#include <algorithm>
#include <cmath>

#include "splinelib/surfaces/spl_surface_internal.h"

using spl_detail::PROJECT_MAX_DIM;

namespace {

// The alternating refinement stops once a step moves the point by no more than the tolerance
// times this factor.
constexpr double ALTERNATING_MOVE_FACTOR = 1.0;
// Samples of a direction at least: its two ends.
constexpr int ISO_SAMPLES_MIN = 2;

// Owns the iso-parameter curves of both directions, each reused from one sample to the next of
// its direction (the two have different shapes).
struct IsoCurve {
  SplCurve *along_u = nullptr, *along_v = nullptr;
  ~IsoCurve() {
    spl_curve_destroy(&along_u);
    spl_curve_destroy(&along_v);
  }
};

// The nearest point of the iso-curve at u (along_v true: the curve runs in v) or at v; its
// parameter in *t and its squared distance; false when the curve cannot be had or projected.
bool project_on_iso(SplSurface *s, IsoCurve &iso, bool along_v, double at, const double *point, double *t,
                    double *dist) {
  SplCurve *&curve = along_v ? iso.along_v : iso.along_u;
  curve = along_v ? spl_surf_curve_at_u(at, s, curve) : spl_surf_curve_at_v(at, s, curve);
  if (curve == nullptr) return false;
  int status = 0;
  if (spl_curve_project_point(curve, point, t, &status) == 0 || status != 0) return false;
  double foot[PROJECT_MAX_DIM];
  if (spl_surf_eval_point(along_v ? at : *t, along_v ? *t : at, s, foot) == 0) return false;
  *dist = spl_vec_distance_sq(foot, point, s->dimension);
  return true;
}

}  // namespace

int spl_surf_iso_sample_search(SplSurface *s, const double *point, int samples_u, int samples_v, double uv[2],
                               double *dist) {
  if (s == nullptr || point == nullptr || uv == nullptr || dist == nullptr || s->dimension > PROJECT_MAX_DIM) return 0;
  double u_range[2], v_range[2];
  spl_surf_ranges(s, u_range, v_range);
  IsoCurve iso;
  bool found = false;
  const int counts[2] = {std::max(samples_u, ISO_SAMPLES_MIN), std::max(samples_v, ISO_SAMPLES_MIN)};
  for (int direction = 0; direction < 2; ++direction) {
    const bool along_v = direction == 0;
    const double *range = along_v ? u_range : v_range;
    const int m = counts[direction];
    for (int i = 0; i < m; ++i) {
      const double at = range[0] + (range[1] - range[0]) * i / (m - 1);
      double t = 0.0, d = 0.0;
      if (!project_on_iso(s, iso, along_v, at, point, &t, &d)) continue;
      if (found && d >= *dist) continue;
      found = true;
      *dist = d;
      uv[0] = along_v ? at : t;
      uv[1] = along_v ? t : at;
    }
  }
  return found ? 1 : 0;
}

int spl_surf_alternating_project(SplSurface *s, const double *point, double tolerance, int steps, double uv[2],
                                 double *dist) {
  if (s == nullptr || point == nullptr || uv == nullptr || dist == nullptr || s->dimension > PROJECT_MAX_DIM) return 0;
  IsoCurve iso;
  const int dim = s->dimension;
  double previous[PROJECT_MAX_DIM], current[PROJECT_MAX_DIM];
  if (spl_surf_eval_point(uv[0], uv[1], s, previous) == 0) return 0;
  const double settled = tolerance * tolerance * ALTERNATING_MOVE_FACTOR;
  for (int step = 0; step < steps; ++step) {
    double d = 0.0;
    if (!project_on_iso(s, iso, true, uv[0], point, &uv[1], &d)) return 0;
    if (!project_on_iso(s, iso, false, uv[1], point, &uv[0], &d)) return 0;
    if (spl_surf_eval_point(uv[0], uv[1], s, current) == 0) return 0;
    *dist = spl_vec_distance_sq(current, point, dim);
    const double moved = spl_vec_distance_sq(current, previous, dim);
    for (int c = 0; c < dim; ++c) previous[c] = current[c];
    if (moved <= settled) return 1;
  }
  return 0;
}
