// Surfaces through sections: skinning compatible curves by interpolating their control points
// across, and the surface from a curve to a point.

#include <cmath>

#include "splinelib/core/spl_internal.h"
#include "splinelib/fitting/spl_skin_internal.h"
#include "splinelib/core/spl_span_work.h"

namespace {

using spl_detail::Scratch;

// Largest degree across the sections.
constexpr int SKIN_MAX_DEGREE_ACROSS = 3;

// A block of doubles from the library's allocator, released on scope exit.
class Block {
 public:
  explicit Block(int n) : n_(n > 0 ? n : 1), data_(spl_alloc_doubles(n_)) {}
  ~Block() { spl_free_doubles(&data_, n_); }
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;
  double *get() { return data_; }
  double &operator[](int i) { return data_[i]; }

 private:
  int n_;
  double *data_;
};

void report(int *status) { spl_report_error(SPL_ERR_SKIN_INPUT, 1, SPL_CAT_DEGENERATE, 1, status); }

bool same_shape(const SplCurve *a, const SplCurve *b) {
  if (a->dimension != b->dimension || a->degree != b->degree || a->span_count != b->span_count ||
      (a->rational != 0) != (b->rational != 0))
    return false;
  const SplCurveNode *x = spl_curve_first_node(a);
  const SplCurveNode *y = spl_curve_first_node(b);
  for (; x != nullptr && y != nullptr; x = x->next, y = y->next)
    if (std::fabs(*x->knot - *y->knot) > g_spl_tol_param) return false;
  return x == nullptr && y == nullptr;
}

}  // namespace

namespace spl_detail {

SplSurface *skin_sections(SplCurve *first, int count, const double *params, double min_gap,
                          int *status) {
  if (first == nullptr || count < 2 || first->degree < 1 || first->first_node == nullptr) {
    report(status);
    return nullptr;
  }
  const int dim = first->dimension;
  const int rational = first->rational != 0 ? 1 : 0;
  const int hw = dim + rational;  // homogeneous width
  const int points_per_section = first->degree + first->span_count;
  SplCurve *m = first;
  for (int k = 0; k < count; ++k, m = m->next) {
    if (m == nullptr || m->first_node == nullptr || !same_shape(first, m)) {
      report(status);
      return nullptr;
    }
  }
  // Row k: the homogeneous control points of section k, one after another.
  const int row = points_per_section * hw;
  Block rows(count * row);
  m = first;
  for (int k = 0; k < count; ++k, m = m->next) {
    const SplCurveNode *n = m->first_node;
    for (int i = 0; i < points_per_section; ++i, n = n->next) {
      if (n == nullptr || !all_finite(n->point, hw)) {
        report(status);
        return nullptr;
      }
      point_to_homogeneous(m, n->point, &rows[k * row + i * hw]);
    }
  }
  Block v(count);
  if (params != nullptr) {
    for (int k = 0; k < count; ++k) v[k] = params[k];
  } else {
    // Mean distance of corresponding control points, on the plain coordinates.
    v[0] = 0.0;
    Scratch<8> p(hw), q(hw);
    m = first;
    for (int k = 1; k < count; ++k, m = m->next) {
      double sum = 0.0;
      for (int i = 0; i < points_per_section; ++i) {
        point_from_homogeneous(m, &rows[(k - 1) * row + i * hw], p.get());
        point_from_homogeneous(m->next, &rows[k * row + i * hw], q.get());
        sum += spl_vec_distance(p.get(), q.get(), dim);
      }
      const double gap = sum / points_per_section;
      if (!(gap > min_gap)) {
        report(status);
        return nullptr;
      }
      v[k] = v[k - 1] + gap;
    }
    for (int k = 1; k < count; ++k) v[k] /= v[count - 1];
  }
  for (int k = 1; k < count; ++k)
    if (!(v[k] > v[k - 1])) {
      report(status);
      return nullptr;
    }
  // Clamped knots across by averaging the parameters, so that the collocation matrix is
  // well conditioned (every parameter inside the support of its basis function).
  const int q = count - 1 < SKIN_MAX_DEGREE_ACROSS ? count - 1 : SKIN_MAX_DEGREE_ACROSS;
  const int spans_across = count - q;
  const int knot_count = 2 * q + spans_across - 1;
  Block knots(knot_count);
  for (int j = 0; j < q; ++j) {
    knots[j] = v[0];
    knots[knot_count - 1 - j] = v[count - 1];
  }
  for (int j = 1; j < spans_across; ++j) {
    double sum = 0.0;
    for (int i = j; i < j + q; ++i) sum += v[i];
    knots[q - 1 + j] = sum / q;
  }
  Block t(count);
  for (int k = 0; k < count; ++k) t[k] = v[k];
  Scratch<64> codes_store(count);
  int *codes = reinterpret_cast<int *>(codes_store.get());
  for (int k = 0; k < count; ++k) codes[k] = 0;
  int result = 0;
  if (spl_collocation_solve(t.get(), rows.get(), row, codes, count, knots.get(), q, &result) == 0) {
    report(status);
    return nullptr;
  }
  // The net, v fastest: control point (i, k) from row k's point i, divided by its weight.
  Block net(points_per_section * count * hw);
  for (int i = 0; i < points_per_section; ++i) {
    for (int k = 0; k < count; ++k) {
      const double *h = &rows[k * row + i * hw];
      double *out = &net[(i * count + k) * hw];
      if (rational != 0) {
        // Interpolated weight columns may dip below zero between positive members; only a weight
        // that cannot be divided out is refused.
        if (!(std::fabs(h[dim]) > 0.0) || !std::isfinite(h[dim])) {
          report(status);
          return nullptr;
        }
        for (int c = 0; c < dim; ++c) out[c] = h[c] / h[dim];
        out[dim] = h[dim];
      } else {
        for (int c = 0; c < dim; ++c) out[c] = h[c];
      }
    }
  }
  const int u_knot_count = 2 * first->degree + first->span_count - 1;
  Block u_knots(u_knot_count);
  spl_curve_get_knots(first, &u_knots[first->degree - 1]);
  SplSurface *s = spl_surf_from_arrays(dim, SPL_FORM_GENERAL, first->degree, q, first->span_count,
                                       spans_across, 0, 0, rational, rational, net.get(),
                                       u_knots.get(), knots.get());
  if (s == nullptr) {
    report(status);
    return nullptr;
  }
  spl_surf_update_closure(s);
  spl_surf_mark_boundaries(s);
  return s;
}

}  // namespace spl_detail

SplSurface *spl_surf_skin_curves(int count, SplCurve *first, double min_gap, int start_tangents,
                                 int end_tangents, int open_start, int open_end, int *status) {
  if (start_tangents != 0 || end_tangents != 0 || open_start != 1 || open_end != 1) {
    report(status);
    return nullptr;
  }
  return spl_detail::skin_sections(first, count, nullptr, min_gap, status);
}

SplSurface *spl_surf_skin_ring(int count, SplCurve *first) {
  int status = 0;
  return spl_detail::skin_sections(first, count, nullptr, 0.0, &status);
}

SplSurface *spl_surf_from_curve_and_point(SplCurve *curve, const double *point, double a,
                                          double b, double f0, double f1) {
  if (curve == nullptr || point == nullptr || curve->first_node == nullptr || curve->degree < 1 ||
      !(b > a) || !std::isfinite(f0) || !std::isfinite(f1) || !spl_detail::all_finite(point, curve->dimension))
    return nullptr;
  const int dim = curve->dimension;
  const int rational = curve->rational != 0 ? 1 : 0;
  const int hw = dim + rational;
  const int count = curve->degree + curve->span_count;
  // S = (1 - f) C + f P is affine in the point, so each control point moves that way with its
  // weight kept; degree 1 in v puts the rows at f0 and f1.
  Block net(count * 2 * hw);
  Scratch<8> h(hw), plain(hw);
  const SplCurveNode *n = curve->first_node;
  for (int i = 0; i < count; ++i, n = n->next) {
    if (n == nullptr) return nullptr;
    spl_detail::point_to_homogeneous(curve, n->point, h.get());
    const double w = rational != 0 ? h[dim] : 1.0;
    for (int c = 0; c < dim; ++c) plain[c] = h[c] / w;
    for (int r = 0; r < 2; ++r) {
      const double f = r == 0 ? f0 : f1;
      double *out = &net[(i * 2 + r) * hw];
      for (int c = 0; c < dim; ++c) out[c] = (1.0 - f) * plain[c] + f * point[c];
      if (rational != 0) out[dim] = w;
    }
  }
  const int u_knot_count = 2 * curve->degree + curve->span_count - 1;
  Block u_knots(u_knot_count);
  spl_curve_get_knots(curve, &u_knots[curve->degree - 1]);
  const double v_knots[2] = {a, b};
  SplSurface *s = spl_surf_from_arrays(dim, SPL_FORM_GENERAL, curve->degree, 1, curve->span_count,
                                       1, 0, 0, rational, rational, net.get(), u_knots.get(), v_knots);
  if (s == nullptr) return nullptr;
  s->closure_u = curve->closure == SPL_OPEN ? SPL_OPEN : SPL_CLOSED;
  // With f1 = 1 the side v = b is the point itself and is flagged as collapsed.
  spl_surf_mark_boundaries(s);
  return s;
}
