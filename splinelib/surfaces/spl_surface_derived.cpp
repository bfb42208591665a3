// The offset of a surface, S(u, v) + distance N(u, v) with N the unit normal of Su x Sv,
// approximated within a tolerance by a bicubic B-spline over the same parameter ranges.
//
// Each direction starts from the span boundaries of the given surface. A cubic has to be able to
// bend where the offset does: at a knot of multiplicity m of a degree-p surface the normal, and
// so the offset, is C(p - m - 1), so the cubic takes multiplicity min(3, max(1, 4 - p + m)) there
// (a quadratic circle's double knots give triple knots). The offset is interpolated at the
// Greville abscissae of both knot vectors (the collocation matrices are then well posed) by two
// passes of one-dimensional solves. The error is measured at the midpoints between neighbouring
// sites (across u, across v and diagonally); every span holding a point beyond the tolerance is
// halved, and the fit is repeated until it holds or a direction would need more than max_spans
// spans for each span of the given surface there. The library closures of the given surface are kept: a closed direction's offset
// closes too, since its first and last rows of sites carry the same data.

#include <algorithm>
#include <cmath>
#include <vector>

#include "splinelib/surfaces/spl_surface_internal.h"

using namespace spl_detail;

namespace {

constexpr int SPL_ERR_OFFSET = 4053;
constexpr int FIT_DEGREE = 3;
// Pivot below which a collocation matrix counts as singular (its rows sum to one).
constexpr double PIVOT_LIMIT = 1.0e-14;
// Entries of a collocation row lie within BAND_HALF columns of the diagonal.
constexpr int BAND_HALF = FIT_DEGREE;
constexpr int BAND_WIDTH = 2 * BAND_HALF + 1;

// One direction of the fit: span boundaries with the multiplicity of each interior boundary.
struct Axis {
  std::vector<double> breaks;
  std::vector<int> mult;  // per break; the ends are unused
  std::vector<double> stored;  // stored knots of the cubic (2 p + spans - 1)
  std::vector<double> full;    // the full vector: stored with one more end value each side
  std::vector<double> sites;   // Greville abscissae, one per control point
  std::vector<double> lu;      // collocation matrix in band form, factored in place
  int count() const { return static_cast<int>(sites.size()); }
};

// Span boundaries and cubic multiplicities of one direction of the surface.
void axis_from_surface(const SplSurface *s, bool along_u, Axis &axis) {
  const int p = along_u ? s->degree_u : s->degree_v;
  SplNetNode *n = net_origin(s);
  std::vector<double> knots;
  for (; n != nullptr; n = along_u ? n->next_u : n->next_v)
    knots.push_back(along_u ? *n->u_knot : *n->v_knot);
  const double start = knots[p - 1];
  const double end = knots[knots.size() - p];
  axis.breaks.assign(1, start);
  axis.mult.assign(1, 0);
  for (size_t i = p; i + p < knots.size(); ++i) {
    const double k = knots[i];
    if (!(k > start && k < end)) continue;
    if (k == axis.breaks.back()) {
      ++axis.mult.back();
      continue;
    }
    axis.breaks.push_back(k);
    axis.mult.push_back(1);
  }
  for (size_t i = 1; i < axis.breaks.size(); ++i)
    axis.mult[i] = std::min(FIT_DEGREE, std::max(1, FIT_DEGREE + 1 - p + axis.mult[i]));
  axis.breaks.push_back(end);
  axis.mult.push_back(0);
}

int axis_spans(const Axis &a) { return static_cast<int>(a.breaks.size()) - 1; }

// Index of the span of breaks holding x (the last span for its end).
int break_span(const Axis &a, double x) {
  const auto it = std::upper_bound(a.breaks.begin(), a.breaks.end(), x);
  int k = static_cast<int>(it - a.breaks.begin()) - 1;
  return std::max(0, std::min(k, axis_spans(a) - 1));
}

// Full-vector span index k of x (full[k] <= x < full[k + 1], the last non-empty span at the end).
int full_span(const Axis &a, double x) {
  const int last = static_cast<int>(a.full.size()) - FIT_DEGREE - 2;
  const auto it = std::upper_bound(a.full.begin(), a.full.end(), x);
  int k = static_cast<int>(it - a.full.begin()) - 1;
  return std::max(FIT_DEGREE, std::min(k, last));
}

// The basis functions N(k - 3 .. k) at x over the full vector.
void basis_at(const Axis &a, int k, double x, double *values) {
  basis_derivs(&a.full[k - FIT_DEGREE + 1], FIT_DEGREE, x, 0, values);
}

double &band(Axis &a, int row, int column) {
  return a.lu[static_cast<size_t>(row) * BAND_WIDTH + (column - row + BAND_HALF)];
}

// Builds knots, sites and the factored collocation matrix; false when it is singular.
bool prepare_axis(Axis &a) {
  const double start = a.breaks.front();
  const double end = a.breaks.back();
  a.stored.assign(FIT_DEGREE, start);
  for (int i = 1; i < axis_spans(a); ++i)
    for (int r = 0; r < a.mult[i]; ++r) a.stored.push_back(a.breaks[i]);
  for (int r = 0; r < FIT_DEGREE; ++r) a.stored.push_back(end);
  a.full.assign(1, start);
  a.full.insert(a.full.end(), a.stored.begin(), a.stored.end());
  a.full.push_back(end);
  const int n = static_cast<int>(a.stored.size()) - FIT_DEGREE + 1;
  a.sites.resize(n);
  for (int i = 0; i < n; ++i)
    a.sites[i] = (a.full[i + 1] + a.full[i + 2] + a.full[i + 3]) / FIT_DEGREE;
  a.sites.front() = start;
  a.sites.back() = end;
  // Row i holds N(k - 3 .. k)(site i) with site i in span k; a Greville site lies in the support
  // of its own function, so every entry sits within BAND_HALF of the diagonal. The matrix is
  // totally positive, so elimination needs no pivoting and keeps to the band.
  a.lu.assign(static_cast<size_t>(n) * BAND_WIDTH, 0.0);
  for (int i = 0; i < n; ++i) {
    const int k = full_span(a, a.sites[i]);
    double values[FIT_DEGREE + 1];
    basis_at(a, k, a.sites[i], values);
    for (int r = 0; r <= FIT_DEGREE; ++r) {
      const int column = k - FIT_DEGREE + r;
      if (values[r] == 0.0) continue;
      if (column < i - BAND_HALF || column > i + BAND_HALF) return false;
      band(a, i, column) = values[r];
    }
  }
  for (int c = 0; c < n; ++c) {
    const double d = band(a, c, c);
    if (!(std::fabs(d) > PIVOT_LIMIT)) return false;
    for (int r = c + 1; r <= std::min(n - 1, c + BAND_HALF); ++r) {
      double &f = band(a, r, c);
      if (f == 0.0) continue;
      f /= d;
      for (int j = c + 1; j <= std::min(n - 1, c + BAND_HALF); ++j) band(a, r, j) -= f * band(a, c, j);
    }
  }
  return true;
}

// Solves the factored system in place for a right-hand side of n 3-vectors, stride apart.
void solve_axis(Axis &a, double *x, int stride) {
  const int n = a.count();
  auto at = [&](int i) { return x + static_cast<size_t>(i) * stride; };
  for (int c = 0; c < n; ++c)
    for (int r = c + 1; r <= std::min(n - 1, c + BAND_HALF); ++r) {
      const double f = band(a, r, c);
      if (f != 0.0) spl_vec_sub_scaled_into(f, at(c), at(r), 3);
    }
  for (int c = n - 1; c >= 0; --c) {
    for (int j = c + 1; j <= std::min(n - 1, c + BAND_HALF); ++j)
      spl_vec_sub_scaled_into(band(a, c, j), at(j), at(c), 3);
    spl_vec_scale(1.0 / band(a, c, c), at(c), at(c), 3);
  }
}

// The offset point at (u, v); false where the surface has no normal.
bool offset_point(SplSurface *s, double u, double v, double distance, double *out) {
  double p[3], n[3];
  if (spl_surf_point_normal(u, v, s, p, n) < 0) return false;
  spl_vec_add_scaled(p, distance, n, out, 3);
  return true;
}

// The bicubic through the offset at the sites of au x av; null where the offset has no value.
SplSurface *fit(SplSurface *s, Axis &au, Axis &av, double distance) {
  const int cu = au.count();
  const int cv = av.count();
  std::vector<double> net(static_cast<size_t>(cu) * cv * 3);
  for (int i = 0; i < cu; ++i)
    for (int j = 0; j < cv; ++j)
      if (!offset_point(s, au.sites[i], av.sites[j], distance, &net[(static_cast<size_t>(i) * cv + j) * 3]))
        return nullptr;
  // Along u for every column of sites, then along v for every row (v fastest in the net).
  for (int j = 0; j < cv; ++j) solve_axis(au, &net[static_cast<size_t>(j) * 3], cv * 3);
  for (int i = 0; i < cu; ++i) solve_axis(av, &net[static_cast<size_t>(i) * cv * 3], 3);
  return spl_surf_from_arrays(3, SPL_FORM_GENERAL, FIT_DEGREE, FIT_DEGREE, cu - FIT_DEGREE,
                              cv - FIT_DEGREE, 0, 0, 0, 0, net.data(), au.stored.data(),
                              av.stored.data());
}

// Test parameters: the sites and the midpoints between neighbouring sites.
void test_params(const Axis &a, std::vector<double> &out, std::vector<bool> &is_mid) {
  out.clear();
  is_mid.clear();
  for (int i = 0; i < a.count(); ++i) {
    if (i > 0 && a.sites[i] > a.sites[i - 1]) {
      out.push_back(0.5 * (a.sites[i - 1] + a.sites[i]));
      is_mid.push_back(true);
    }
    out.push_back(a.sites[i]);
    is_mid.push_back(false);
  }
}

// Halves every span marked; false when the axis would exceed limit spans.
bool refine(Axis &a, const std::vector<bool> &marked, int limit) {
  std::vector<double> breaks(1, a.breaks.front());
  std::vector<int> mult(1, 0);
  for (int k = 0; k < axis_spans(a); ++k) {
    if (marked[k]) {
      breaks.push_back(0.5 * (a.breaks[k] + a.breaks[k + 1]));
      mult.push_back(1);
    }
    breaks.push_back(a.breaks[k + 1]);
    mult.push_back(a.mult[k + 1]);
  }
  if (static_cast<int>(breaks.size()) - 1 > limit) return false;
  a.breaks.swap(breaks);
  a.mult.swap(mult);
  return true;
}

}  // namespace

SplSurface *spl_surf_derived(SplSurface *surface, double distance, double tolerance, int max_spans,
                             int *status) {
  if (surface == nullptr || surface->dimension != 3 || surface->first_corner == nullptr ||
      !std::isfinite(distance) || !(tolerance >= 0.0) || max_spans < 1) {
    spl_report_error(SPL_ERR_OFFSET, 1, SPL_CAT_DEGENERATE, 1, status);
    return nullptr;
  }
  const double tol = std::max(tolerance, g_spl_tol_point);
  Axis au, av;
  axis_from_surface(surface, true, au);
  axis_from_surface(surface, false, av);
  // The fit may spend max_spans spans on every span of the surface, in each direction.
  const int limit_u = max_spans * axis_spans(au);
  const int limit_v = max_spans * axis_spans(av);
  std::vector<double> tu, tv;
  std::vector<bool> mid_u, mid_v;
  // Each pass adds at least one span or ends, so limit_u + limit_v passes bound the loop.
  for (int pass = 0; pass < limit_u + limit_v; ++pass) {
    if (!prepare_axis(au) || !prepare_axis(av)) break;
    SplSurface *s = fit(surface, au, av, distance);
    if (s == nullptr) break;
    SurfaceGuard guard(s);
    test_params(au, tu, mid_u);
    test_params(av, tv, mid_v);
    std::vector<bool> bad_u(axis_spans(au), false), bad_v(axis_spans(av), false);
    bool any = false;
    for (size_t i = 0; i < tu.size(); ++i)
      for (size_t j = 0; j < tv.size(); ++j) {
        if (!mid_u[i] && !mid_v[j]) continue;  // a site: interpolated
        double exact[3], approx[3];
        if (!offset_point(surface, tu[i], tv[j], distance, exact)) continue;
        spl_surf_eval_point(tu[i], tv[j], s, approx);
        if (spl_vec_distance(exact, approx, 3) <= tol) continue;
        any = true;
        if (mid_u[i]) bad_u[break_span(au, tu[i])] = true;
        if (mid_v[j]) bad_v[break_span(av, tv[j])] = true;
      }
    if (!any) {
      s->closure_u = surface->closure_u;
      s->closure_v = surface->closure_v;
      spl_surf_set_boundary_flags(s);
      spl_surf_box(s);
      return guard.release();
    }
    if (!refine(au, bad_u, limit_u) || !refine(av, bad_v, limit_v)) break;
  }
  spl_report_error(SPL_ERR_OFFSET, 1, SPL_CAT_DEGENERATE, 1, status);
  return nullptr;
}
