/*
 * Samples a curve by halving its parameter interval. The core turns the limits into tests,
 * evaluates both ends and reports the first; bisect then walks the halves from left to right and
 * reports the accepted points. The curve sits in g_curve, and the limits, callbacks and depth sit
 * in the shared face record for the length of one call, so a callback must not start another
 * sampling or a face tessellation.
 */
#include "faceter/facet_edge_sample.h"

#include <algorithm>
#include <cmath>

#include "faceter/facet_view.h"

int g_fct_cull_behind_eye = 0;
int g_fct_report_transformed = 0;

namespace {

const FacetCurveContext *g_curve = nullptr;

void eval_point(double t, double out[3]) { g_curve->point(g_curve->user, t, out); }

void eval_tangent(double t, double out[3]) {
  if (g_curve->tangent != nullptr) {
    g_curve->tangent(g_curve->user, t, out);
  } else {
    out[0] = out[1] = out[2] = 0.0;
  }
}

void transformed(const double p[3], double out[3]) {
  if (g_fct_face.has_transform)
    fxform_apply_point(out, p, g_fct_face.transform);
  else
    std::copy(p, p + 3, out);
}

bool in_front(const double projected[4]) { return projected[3] > g_fct_face.near_w; }

void report(FctCurveReport cb, double t, const double own[3], const double moved[3]) {
  cb(g_curve->user, t, g_fct_face.report_transformed ? moved : own);
}

struct End {
  double t;
  double moved[3];  // after the transform
  double own[3];
  double tangent[3];
  bool front;
};

// Compares the curve's midpoint with the middle of the chord between the ends. The piece's depth d
// must reach min_depth before the tests decide. Since f.depth is already d + 1 at the check below,
// max_depth 2 allows splits at depths 0 and 1, which makes at most four pieces.
void bisect(const End &a, const End &b) {
  FctFaceState &f = g_fct_face;
  const int d = f.depth;
  f.depth += 1;
  End m;
  m.t = 0.5 * (a.t + b.t);
  eval_point(m.t, m.own);
  transformed(m.own, m.moved);
  double chord[3];
  for (int k = 0; k < 3; ++k) chord[k] = 0.5 * (a.moved[k] + b.moved[k]);
  bool split = d < f.min_depth;
  m.front = true;
  if (f.view_test) {
    double ps[4];
    fct_view_project(m.moved, ps);
    m.front = in_front(ps);
    if (!split) {
      double pm[4];
      fct_view_project(chord, pm);
      // Projected points are divided by w, so a midpoint that is not in front has no usable screen
      // distance and counts as hugely deviating. The next line still leaves a piece unsplit by
      // this test when its ends and middle all lie behind.
      const double e = m.front && in_front(pm) ? fct_view_chord_deviation(pm, ps) : k_fct_huge;
      split = e > f.view_tol_sq && (a.front || m.front || b.front);
    }
  }
  if (!split && f.model_test) {
    double e = 0.0;
    for (int k = 0; k < 3; ++k) e += (chord[k] - m.moved[k]) * (chord[k] - m.moved[k]);
    split = e > f.model_tol_sq;
  }
  // The dot product equals the cosine of the angle only for tangents of unit length, which the
  // curve's callback has to deliver.
  if (f.angle_test) {
    const double dot = a.tangent[0] * b.tangent[0] + a.tangent[1] * b.tangent[1] + a.tangent[2] * b.tangent[2];
    split = split || std::fabs(dot - 1.0) >= f.angle_term;
  }
  // The middle tangent is evaluated only for a split, because only the two halves read it.
  if (split && f.angle_test) eval_tangent(m.t, m.tangent);
  if (split && f.max_depth >= f.depth) {
    bisect(a, m);
    bisect(m, b);
  } else if (!g_fct_cull_behind_eye) {
    // The near end was reported by the piece before or by the core, so each accepted piece adds
    // just its far end: one split of 0..1 gives 0, 0.5, 1.
    report(f.point_cb, b.t, b.own, b.moved);
  } else if (m.front) {
    if (a.front) {
      report(f.point_cb, m.t, m.own, m.moved);
    } else {
      // The curve comes into view inside this piece, so the run before is closed and a new one
      // starts at the middle. The end callback can therefore arrive with no start before it.
      if (f.end_cb != nullptr) f.end_cb(g_curve->user);
      report(f.start_cb != nullptr ? f.start_cb : f.point_cb, m.t, m.own, m.moved);
    }
    if (b.front) report(f.point_cb, b.t, b.own, b.moved);
  }
  f.depth -= 1;
}

}  // namespace

// Maps both points to viewport coordinates, with depth scaled as a third axis. Inside the viewport
// kx and ky are both 1 and the divisor is 2: points 3 and 4 units apart in x and y at equal depth
// give 25 / 2 = 12.5. At 2.5 viewport widths kx becomes 3. Neither w may be zero.
double fct_view_chord_deviation(const double a[4], const double b[4]) {
  const FctFaceState &f = g_fct_face;
  const double xa = (a[0] / a[3] + 1.0) * f.half_w, ya = (1.0 - a[1] / a[3]) * f.half_h;
  const double xb = (b[0] / b[3] + 1.0) * f.half_w, yb = (1.0 - b[1] / b[3]) * f.half_h;
  const double za = a[2] / a[3] * f.depth_scale, zb = b[2] / b[3] * f.depth_scale;
  const double w = std::max(f.viewport_w, 1), h = std::max(f.viewport_h, 1);
  // Far outside the viewport the chord is measured more coarsely; the factor stays finite.
  const double kx = std::floor(std::min(std::max(std::fabs(xa), std::fabs(xb)) / w, 1e6)) + 1.0;
  const double ky = std::floor(std::min(std::max(std::fabs(ya), std::fabs(yb)) / h, 1e6)) + 1.0;
  return ((xa - xb) * (xa - xb) + (za - zb) * (za - zb) + (ya - yb) * (ya - yb)) / (kx * kx + ky * ky);
}

void fct_edge_sample_core(const FacetCurveContext *curve, FacetTransform *transform, FctCurveReport start_cb,
                          FctCurveReport point_cb, FctCurveEnd end_cb, double t0, double t1, int min_depth,
                          int max_depth, double view_deviation, double model_deviation, double tangent_angle) {
  if (point_cb == nullptr || curve == nullptr || curve->point == nullptr) return;
  FctFaceState &f = g_fct_face;
  if (g_facet_view.changed) fct_view_update();
  f.param_coincidence_tol = fct_param_coincidence_tol();
  f.start_cb = start_cb;
  f.point_cb = point_cb;
  f.end_cb = end_cb;
  f.min_depth = std::clamp(min_depth, 0, k_fct_max_edge_depth);
  f.max_depth = max_depth > 0 ? max_depth : k_fct_default_max_depth;
  // The minimum wins over a smaller maximum: 5 and 3 give a maximum of 5.
  f.max_depth = std::min(std::max(f.max_depth, f.min_depth), k_fct_max_edge_depth);
  f.view_test = std::fabs(view_deviation) >= k_fct_given;
  f.model_test = std::fabs(model_deviation) >= k_fct_given;
  f.angle_test = std::fabs(tangent_angle) >= k_fct_given && tangent_angle < k_fct_angle_cap;
  if (f.view_test || f.model_test || f.angle_test) {
    f.view_tol_sq = view_deviation * view_deviation;
    f.model_tol_sq = model_deviation * model_deviation;
    if (f.angle_test) f.angle_term = 1.0 - std::cos(tangent_angle * k_fct_deg_to_rad);
  } else {
    f.view_tol_sq = k_fct_default_view_dev_sq;
    f.view_test = 1;
  }
  f.transform = transform;
  f.has_transform = transform != nullptr ? 1 : 0;
  f.report_transformed = transform == nullptr || g_fct_report_transformed ? 1 : 0;
  g_curve = curve;
  End a, b;
  a.t = t0;
  b.t = t1;
  eval_point(t0, a.own);
  eval_point(t1, b.own);
  transformed(a.own, a.moved);
  transformed(b.own, b.moved);
  a.tangent[0] = a.tangent[1] = a.tangent[2] = 0.0;
  b.tangent[0] = b.tangent[1] = b.tangent[2] = 0.0;
  if (f.angle_test) {
    eval_tangent(t0, a.tangent);
    eval_tangent(t1, b.tangent);
  }
  a.front = b.front = true;
  if (f.view_test) {
    double pa[4], pb[4];
    fct_view_project(a.moved, pa);
    fct_view_project(b.moved, pb);
    a.front = in_front(pa);
    b.front = in_front(pb);
  }
  if (a.front || !g_fct_cull_behind_eye) report(start_cb != nullptr ? start_cb : point_cb, t0, a.own, a.moved);
  f.depth = 0;
  bisect(a, b);
  if (end_cb != nullptr) end_cb(curve->user);
  g_facet_view.changed = 0;
  g_curve = nullptr;
}
