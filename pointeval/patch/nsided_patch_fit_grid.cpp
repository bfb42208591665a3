// The sampling grid of the patch's spline approximation. The grid covers the patch's parameter
// box, the patch only its n-gon: every row (and, in the second pass, every column) is sampled on
// the patch inside the domain, interpolated through its boundary points, and extended beyond
// them by a cubic whose second derivative dies out at the box edge. Grid lines next to the
// boundary are moved onto it for the interpolation and restored afterwards, so the parameter
// arrays leave every pass as they came.

#include <cmath>

#include "pointeval/patch/nsided_patch.h"
#include "pointeval/patch/patch_grid_extension.h"
#include "pointeval/patch/patch_grid_interpolation.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/spline_library.h"

namespace {

// The row curve at s, its end span continued beyond its range.
void row_curve_eval(const SplineCurveData *curve, double s, Point3 *point, Vector3 *d1,
                    Vector3 *d2) {
  double p[3], first[3], second[3];
  if (spl_curve_eval_checked(s, curve->curve, p, first, second) < 0)
    raise_error(MSG_SPLINE_CURVE_EVALUATION_FAILED);
  if (point != nullptr) *point = Point3(p[0], p[1], p[2]);
  if (d1 != nullptr) *d1 = Vector3(first[0], first[1], first[2]);
  if (d2 != nullptr) *d2 = Vector3(second[0], second[1], second[2]);
}

// The quadratic through x with derivatives d1 and d2 at s0, as an extension cubic without
// cubic term.
void quadratic_at(double s0, const Point3 &x, const Vector3 &d1, const Vector3 &d2, Point3 *c0,
                  Vector3 c[3]) {
  Vector3 scaled, sum;
  vec3_scale(c[1], 0.5, d2);
  vec3_sub(c[0], d1, vec3_scale(scaled, s0, d2));
  vec3_add(sum, vec3_scale(scaled, s0, c[0]), vec3_scale(c[2], s0 * s0, c[1]));
  point3_sub_vec(*c0, x, sum);
  c[2] = Vector3(0.0, 0.0, 0.0);
}

}  // namespace

void patch_extension_cubic(double s_ref, double s_b, const Point3 &x, const Vector3 d[2],
                           Point3 *c0, Vector3 c[3]) {
  Vector3 a, b, t;
  vec3_scale(c[2], 1.0 / (6.0 * (s_b - s_ref)), d[1]);  // c3 in c[2]
  const Vector3 c3 = c[2];
  Vector3 c2;
  vec3_scale(c2, -3.0 * s_ref, c3);
  vec3_sub(c[0], d[0], vec3_add(t, vec3_scale(a, 2.0 * s_b, c2), vec3_scale(b, 3.0 * s_b * s_b, c3)));
  c[1] = c2;
  c[2] = c3;
  Vector3 sum;
  vec3_add(sum, vec3_scale(a, s_b, c[0]), vec3_scale(b, s_b * s_b, c[1]));
  vec3_add_in_place(sum, vec3_scale(t, s_b * s_b * s_b, c[2]));
  point3_sub_vec(*c0, x, sum);
}

void patch_extension_eval(const Point3 &c0, const Vector3 c[3], double s, Point3 *out,
                          Vector3 *derivative) {
  if (out != nullptr)
    *out = Point3(c0.x + s * (c[0].x + s * (c[1].x + s * c[2].x)),
                  c0.y + s * (c[0].y + s * (c[1].y + s * c[2].y)),
                  c0.z + s * (c[0].z + s * (c[1].z + s * c[2].z)));
  if (derivative != nullptr)
    *derivative = Vector3(c[0].x + s * (2.0 * c[1].x + 3.0 * s * c[2].x),
                          c[0].y + s * (2.0 * c[1].y + 3.0 * s * c[2].y),
                          c[0].z + s * (2.0 * c[1].z + 3.0 * s * c[2].z));
}

int patch_blend_outside(int a, int b, int mode, Point3 *row_grid, const Point3 *column_grid,
                        const double *u, const double *v, const Interval *row_spans,
                        const Interval *column_spans, double tol, double *tol_out) {
  for (int r = 0; r < b; ++r) {
    const Interval &along_row = row_spans[r];
    for (int c = 0; c < a; ++c) {
      if (along_row.contains_value(u[c])) continue;
      const Interval &along_column = column_spans[c];
      double wu = along_row.low - u[c] > 0.0 ? along_row.low - u[c] : u[c] - along_row.high;
      double wv = along_column.low - v[r] > 0.0 ? along_column.low - v[r] : v[r] - along_column.high;
      if (mode == 1) {
        wu = 0.0;
      } else if (mode == 2) {
        wv = 0.0;
      } else {
        wu = wu * wu * wu;
        wv = wv * wv * wv;
      }
      // A point outside along its row is outside along its column too; within the resolution
      // of the boundary both weights may vanish, and the row pass's point stands.
      if (!(wu + wv > 0.0)) continue;
      Point3 &p = row_grid[r * a + c];
      const Point3 &q = column_grid[c * b + r];
      p = Point3((wv * p.x + wu * q.x) / (wu + wv), (wv * p.y + wu * q.y) / (wu + wv),
                 (wv * p.z + wu * q.z) / (wu + wv));
    }
  }
  *tol_out = tol;
  return 1;
}

void NSidedPatch::eval_along(double s, double t, int along_u, Point3 *out, Vector3 *d1,
                             Vector3 *d2) const {
  const Param2 uv = along_u ? Param2(s, t) : Param2(t, s);
  Vector3 first[2], second[3];
  evaluate(&uv, out, d1 != nullptr || d2 != nullptr ? first : nullptr,
           d2 != nullptr ? second : nullptr);
  if (d1 != nullptr) *d1 = along_u ? first[0] : first[1];
  if (d2 != nullptr) *d2 = along_u ? second[0] : second[2];
}

int NSidedPatch::sample_pass(int a, int b, int mode, double *P, const double *Q,
                             const Interval *S, double tol, const Point3 *previous, Point3 *grid,
                             Vector3 *ends, double *tol_out) const {
  const int along_u = previous == nullptr ? 1 : 0;
  const double ratio = mode == 1 || mode == 2 ? 2.0 : g_patch_near_boundary_ratio;
  const Vector3 zero(0.0, 0.0, 0.0);
  for (int r = 0; r < b; ++r) {
    const Interval &span = S[r];
    const double q = Q[r];
    Point3 *row = grid + static_cast<long>(r) * a;
    // 1. The inside columns h .. j, their points from the first pass or the patch.
    int h = -1, j = -1;
    for (int c = 0; c < a; ++c) {
      if (span.contains_value(P[c])) {
        j = c;
        if (h < 0) h = c;
        if (previous != nullptr) row[c] = previous[static_cast<long>(c) * b + r];
        else eval_along(P[c], q, along_u, &row[c], nullptr, nullptr);
      } else if (h < 0 && span.high < P[c]) {
        h = c;  // the span falls between columns c - 1 and c
        j = c - 1;
        break;
      }
    }
    if (h < 0) h = j = a - 1;  // a span beyond the last column: only its end can be reached
    const bool degenerate = span.length() < g_resolution;
    // 3., 4. Columns just outside the span move onto its ends.
    bool low_moved = false, high_moved = false;
    double old_h = P[h];
    if (h > 0 && P[h] - span.low > g_resolution) {
      --h;
      old_h = P[h];
      P[h] = span.low;
      eval_along(P[h], q, along_u, &row[h], nullptr, nullptr);
      low_moved = true;
    }
    double old_j = P[j];
    if (j < a - 1 && span.high - P[j] > g_resolution) {
      ++j;
      old_j = P[j];
      P[j] = span.high;
      eval_along(P[j], q, along_u, &row[j], nullptr, nullptr);
      high_moved = true;
    }
    // A span that holds a single column without being degenerate gives no row curve: it is
    // treated like a degenerate one.
    const bool single = degenerate || j == h;
    // 5. End derivatives at the first and last inside samples.
    eval_along(P[h], q, along_u, &row[h], &ends[r], nullptr);
    if (single) {
      row[j] = row[h];
      ends[b + r] = ends[r];
    } else {
      eval_along(P[j], q, along_u, &row[j], &ends[b + r], nullptr);
    }
    // 6. A complete row needs nothing more.
    if (!low_moved && !high_moved && h == 0 && j == a - 1) continue;
    // 7. A moved end near its grid line is taken back onto the row curve.
    const double next_h = j == h + 1 ? old_j : P[h + 1 < a ? h + 1 : h];
    const double prev_j = j == h + 1 ? old_h : P[j - 1 >= 0 ? j - 1 : j];
    const bool low_near = low_moved && P[h] - old_h < (next_h - old_h) * ratio;
    const bool high_near = high_moved && old_j - P[j] < (old_j - prev_j) * ratio;
    Vector3 low_d2, high_d2;
    if (single) {
      // 8. One point: the quadratic of its derivatives serves both ends.
      eval_along(P[h], q, along_u, nullptr, nullptr, &low_d2);
      high_d2 = low_d2;
      if (j != h) {
        Point3 c0;
        Vector3 c[3];
        quadratic_at(span.low, row[h], ends[r], low_d2, &c0, c);
        if (low_near) {
          P[h] = old_h;
          patch_extension_eval(c0, c, old_h, &row[h], &ends[r]);
        }
        if (high_near) {
          P[j] = old_j;
          patch_extension_eval(c0, c, old_j, &row[j], &ends[b + r]);
        }
      }
    } else {
      // 9. The row curve through the inside samples.
      const SplineCurveHolderOwner curve(
          patch_row_curve(j - h + 1, row + h, P + h, &ends[r], &ends[b + r]));
      if (low_near) {
        P[h] = old_h;
        row_curve_eval(curve.holder, P[h], &row[h], &ends[r], &low_d2);
      } else {
        row_curve_eval(curve.holder, P[h], nullptr, nullptr, &low_d2);
      }
      if (high_near) {
        P[j] = old_j;
        row_curve_eval(curve.holder, P[j], &row[j], &ends[b + r], &high_d2);
      } else {
        row_curve_eval(curve.holder, P[j], nullptr, nullptr, &high_d2);
      }
    }
    // 10. The low extension, its second derivative falling to zero at the farthest grid line.
    if (h != 0 || (low_moved && !low_near)) {
      const Vector3 d[2] = {ends[r], low_d2};
      Point3 c0;
      Vector3 c[3];
      patch_extension_cubic(h == 0 ? old_h : P[0], P[h], row[h], d, &c0, c);
      P[h] = old_h;
      for (int c_index = 0; c_index <= h; ++c_index)
        patch_extension_eval(c0, c, P[c_index], &row[c_index], nullptr);
      ends[r] = zero;
    }
    // 11. The high extension, in the reversed parameter.
    if (a - j != 1 || (high_moved && !high_near)) {
      Vector3 reversed;
      const Vector3 d[2] = {vec3_neg(reversed, ends[b + r]), high_d2};
      Point3 c0;
      Vector3 c[3];
      patch_extension_cubic(a - j == 1 ? -old_j : -P[a - 1], -P[j], row[j], d, &c0, c);
      P[j] = old_j;
      for (int c_index = j; c_index < a; ++c_index)
        patch_extension_eval(c0, c, -P[c_index], &row[c_index], nullptr);
      ends[b + r] = zero;
    }
    // 12. Every moved line is back on the grid (the steps above restored the ones they used).
    if (low_moved) P[h] = old_h;
    if (high_moved) P[j] = old_j;
  }
  *tol_out = tol;
  return 1;
}

void NSidedPatch::corner_twists(int a, int b, const double *u, const double *v,
                                const Interval *column_spans, Vector3 twists[4]) const {
  for (int iv = 0; iv < 2; ++iv)
    for (int iu = 0; iu < 2; ++iu) {
      const int column = iu == 0 ? 0 : a - 1;
      const double at_v = iv == 0 ? v[0] : v[b - 1];
      Vector3 &twist = twists[2 * iv + iu];
      twist = Vector3(0.0, 0.0, 0.0);
      if (!column_spans[column].contains_value(at_v)) continue;
      const Param2 uv(u[column], at_v);
      Vector3 first[2], second[3];
      evaluate(&uv, nullptr, first, second);
      twist = second[1];
    }
}
