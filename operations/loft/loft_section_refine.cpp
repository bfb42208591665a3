// Knot insertion and degree raising of loft sections: every row changes alike, so derivative
// rows stay on the position row's knots, and no curve moves.

#include <cmath>
#include <vector>

#include "operations/loft/loft_section.h"
#include "operations/loft/loft_trace.h"
#include "runtime/containers/homogeneous_array.h"
#include "runtime/settings/numeric.h"
#include "runtime/settings/tolerance.h"
#include "splinelib/spline_library.h"

namespace {

GenericArray *row_at(GenericArray &rows, int i) { return static_cast<GenericArray *>(rows.get(i)); }

std::vector<double> flat_knots(KnotArray &k) {
  std::vector<double> flat;
  const int entries = k.count();
  for (int i = 0; i < entries; ++i)
    for (int m = 0; m < *k.multiplicity(i); ++m) flat.push_back(*k.value(i));
  return flat;
}

// Sum of the multiplicities of distinct knots 0 .. d.
int running_count(KnotArray &k, int d) {
  int sum = 0;
  for (int i = 0; i <= d; ++i) sum += *k.multiplicity(i);
  return sum;
}

HomogeneousPoint blend(double a, const HomogeneousPoint &p, const HomogeneousPoint &q) {
  HomogeneousPoint ap, bq, out;
  homogeneous_point_scaled(ap, p, a);
  homogeneous_point_scaled(bq, q, 1.0 - a);
  homogeneous_point_sum(out, ap, bq);
  return out;
}

// One more copy of t (flat[s] <= t <= flat[s + 1], flat the section's knots) in every row by
// Boehm's rule on the section's knot convention.
void insert_one_copy(GenericArray &rows, const std::vector<double> &flat, int s, int p, double t) {
  const int count = rows.count();
  for (int r = 0; r < count; ++r) {
    GenericArray &row = *row_at(rows, r);
    std::vector<HomogeneousPoint> q(p);
    for (int k = 0; k < p; ++k) {
      const double h = flat[s + 1 + k], l = flat[s + k - p + 1];
      const double a = (h - t) / (h - l);
      q[k] = blend(a, *homogeneous_array_point(row, s - p + 1 + k), *homogeneous_array_point(row, s - p + 2 + k));
    }
    homogeneous_array_insert_copy(row, q[0], s - p + 2);
    for (int k = 0; k < p; ++k) *homogeneous_array_point(row, s - p + 2 + k) = q[k];
  }
}

// Gaussian elimination with partial pivoting of the n by n system a (row-major) for width
// right-hand sides; false when a pivot vanishes.
bool dense_solve(std::vector<double> &a, std::vector<double> &rhs, int n, int width) {
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r)
      if (std::fabs(a[r * n + col]) > std::fabs(a[pivot * n + col])) pivot = r;
    if (a[pivot * n + col] == 0.0) return false;
    if (pivot != col) {
      for (int k = 0; k < n; ++k) std::swap(a[col * n + k], a[pivot * n + k]);
      for (int k = 0; k < width; ++k) std::swap(rhs[col * width + k], rhs[pivot * width + k]);
    }
    for (int r = col + 1; r < n; ++r) {
      const double f = a[r * n + col] / a[col * n + col];
      if (f == 0.0) continue;
      for (int k = col; k < n; ++k) a[r * n + k] -= f * a[col * n + k];
      for (int k = 0; k < width; ++k) rhs[r * width + k] -= f * rhs[col * width + k];
    }
  }
  for (int r = n - 1; r >= 0; --r)
    for (int k = 0; k < width; ++k) {
      double v = rhs[r * width + k];
      for (int c = r + 1; c < n; ++c) v -= a[r * n + c] * rhs[c * width + k];
      rhs[r * width + k] = v / a[r * n + r];
    }
  return true;
}

// The clamped full vector of a section's flat knots: one more copy of each end.
std::vector<double> full_vector(const std::vector<double> &flat) {
  std::vector<double> u;
  u.reserve(flat.size() + 2);
  u.push_back(flat.front());
  u.insert(u.end(), flat.begin(), flat.end());
  u.push_back(flat.back());
  return u;
}

// The span l of the full vector u (degree p, n points) with u[l] <= x < u[l + 1], the last
// non-empty one at the end.
int find_span(const std::vector<double> &u, int p, int n, double x) {
  int l = p;
  while (l < n - 1 && x >= u[l + 1]) ++l;
  return l;
}

}  // namespace

double LoftSection::range_start() {
  const int d = knots_.index_at_count(degree_);
  return d >= 0 && d < knots_.count() ? *knots_.value(d) : 0.0;
}

double LoftSection::range_end() {
  const int d = knots_.index_at_count_from_end(degree_);
  return d >= 0 && d < knots_.count() ? *knots_.value(d) : 0.0;
}

int LoftSection::insert_knot(double t, int m) {
  if (!is_filled() || degree_ < 1) return KNOT_OUTSIDE;
  loft_trace(LOFT_TRACE_STEPS, "loft section: insert knot");
  loft_trace(LOFT_TRACE_DETAIL, "  t %.17g, multiplicity %d", t, m);
  if (!approx_le(range_start(), t, g_resolution) || !approx_le(t, range_end(), g_resolution)) {
    loft_trace(LOFT_TRACE_DETAIL, "  outside the range [%.17g, %.17g]", range_start(), range_end());
    return KNOT_OUTSIDE;
  }
  if (closed_ != 0) {
    loft_trace(LOFT_TRACE_DETAIL, "  closed section: inserted with its images across the seam");
    return insert_knot_closed(t, m);
  }
  int d = 0;
  if (knots_.find(t, &d) != 0) return raise_multiplicity(d, m);
  GenericArray own_rows;
  rows.unshare(own_rows);
  KnotArray own_knots;
  knots_.clone(own_knots);
  const std::vector<double> flat = flat_knots(own_knots);
  insert_one_copy(own_rows, flat, running_count(own_knots, d - 1) - 1, degree_, t);
  own_knots.append(t, 1);
  rows = own_rows;
  knots_ = own_knots;
  if (m >= 2) raise_multiplicity(d, m);
  return KNOT_INSERTED;
}

int LoftSection::raise_multiplicity(int d, int m) {
  if (!is_filled() || degree_ < 1) return KNOT_OUTSIDE;
  loft_trace(LOFT_TRACE_STEPS, "loft section: raise a knot's multiplicity");
  loft_trace(LOFT_TRACE_DETAIL, "  knot %d, multiplicity %d", d, m);
  if (d < knots_.index_at_count(degree_) || d > knots_.index_at_count_from_end(degree_)) return KNOT_OUTSIDE;
  if (closed_ != 0) return insert_knot_closed(*knots_.value(d), m);
  const int have = *knots_.multiplicity(d);
  if (have >= degree_) return KNOT_AT_DEGREE;
  if (have >= m) return KNOT_ALREADY;
  // Beyond the degree the curve would tear: the multiplicity stops there.
  const int target = m < degree_ ? m : degree_;
  GenericArray own_rows;
  rows.unshare(own_rows);
  KnotArray own_knots;
  knots_.clone(own_knots);
  const double t = *own_knots.value(d);
  // At the range end of an unclamped section the span after the knot has no points: the copy
  // goes in through the span before it, which gives the same curve.
  const bool at_range_end = d == knots_.index_at_count_from_end(degree_);
  while (*own_knots.multiplicity(d) < target) {
    const std::vector<double> flat = flat_knots(own_knots);
    const int span = at_range_end ? running_count(own_knots, d - 1) - 1 : running_count(own_knots, d) - 1;
    insert_one_copy(own_rows, flat, span, degree_, t);
    ++*own_knots.multiplicity(d);
  }
  rows = own_rows;
  knots_ = own_knots;
  return KNOT_INSERTED;
}

LoftSection &LoftSection::refine(KnotArray &k) {
  const int entries = k.count();
  for (int i = 0; i < entries; ++i) insert_knot(*k.value(i), *k.multiplicity(i));
  return *this;
}

LoftSection &LoftSection::elevate_degree(int k) {
  if (k <= 0 || !is_filled() || degree_ < 1) return *this;
  // A point section has no knots: it is the same point at any degree.
  if (point_count() == 1) {
    degree_ += k;
    return *this;
  }
  if (closed_ == 0) {
    elevate_open_degree(k);
    return *this;
  }
  const double a = range_start(), b = range_end();
  unwrap();
  if (closed_ != 0) {
    elevate_open_degree(k);  // too short to unwrap: no seam to keep
    return *this;
  }
  // The extension is unclamped at its ends, where the collocation has no sound sites: clamping
  // it first changes nothing the rewrap keeps, since the raised points over [a, b] and the
  // degree's worth beyond are fixed by the curve there. The end is clamped at the knot before
  // the extension's last span, where knot insertion has the points it reads.
  int d = 0;
  const double outer_start = range_start();
  knots_.find(outer_start, &d);
  raise_multiplicity(d, degree_);
  knots_.find(range_end(), &d);
  const double outer_end = *knots_.value(d - 1);
  raise_multiplicity(d - 1, degree_);
  rewrap(outer_start, outer_end);
  const bool raised = elevate_open_degree(k);
  rewrap(a, b);
  if (!raised) return *this;
  // Rounding leaves the repeated points apart by a little; copying them makes the rows exactly
  // periodic again.
  int da = 0, db = 0;
  knots_.find(a, &da);
  knots_.find(b, &db);
  int period = 0;
  for (int i = da; i < db; ++i) period += *knots_.multiplicity(i);
  GenericArray own_rows;
  rows.unshare(own_rows);
  const int n = point_count();
  for (int r = 0; r < own_rows.count(); ++r) {
    GenericArray &row = *row_at(own_rows, r);
    GenericArray repeated;
    row.unshare(repeated);
    for (int i = n - 1; i >= period; --i) *homogeneous_array_point(repeated, i) = *homogeneous_array_point(repeated, i - period);
    row = repeated;
  }
  rows = own_rows;
  return *this;
}

bool LoftSection::elevate_open_degree(int k) {
  // The raised curve is the one curve of degree p + k on the raised knots that agrees with the
  // old one; collocation at the raised knots' Greville abscissae (sites that satisfy the
  // Schoenberg-Whitney condition) finds it exactly, up to rounding.
  const int p = degree_;
  const int q = p + k;
  const int n = point_count();
  if (static_cast<int>(flat_knots(knots_).size()) != n + p - 1) return false;
  const std::vector<double> old_full = full_vector(flat_knots(knots_));
  KnotArray raised;
  knots_.clone(raised);
  for (int i = 0; i < raised.count(); ++i) *raised.multiplicity(i) += k;
  const std::vector<double> new_full = full_vector(flat_knots(raised));
  const int m = static_cast<int>(new_full.size()) - q - 1;
  std::vector<double> collocation(static_cast<size_t>(m) * m, 0.0);
  std::vector<double> sites(m);
  std::vector<double> basis(q + 1);
  for (int i = 0; i < m; ++i) {
    double sum = 0.0;
    for (int j = 1; j <= q; ++j) sum += new_full[i + j];
    sites[i] = sum / q;
    const int l = find_span(new_full, q, m, sites[i]);
    spl_basis_funs_deriv(&new_full[l], q, sites[i], basis.data(), 0);
    for (int j = 0; j <= q; ++j) collocation[static_cast<size_t>(i) * m + (l - q + j)] = basis[j];
  }
  GenericArray own_rows;
  rows.unshare(own_rows);
  const int row_total = own_rows.count();
  std::vector<double> old_basis(p + 1);
  for (int r = 0; r < row_total; ++r) {
    GenericArray &row = *row_at(own_rows, r);
    const HomogeneousPoint &first = *homogeneous_array_point(row, 0);
    const int width = first.stored_count();
    const unsigned char flags = first.flags;
    std::vector<double> rhs(static_cast<size_t>(m) * width, 0.0);
    for (int i = 0; i < m; ++i) {
      const int l = find_span(old_full, p, n, sites[i]);
      spl_basis_funs_deriv(&old_full[l], p, sites[i], old_basis.data(), 0);
      for (int j = 0; j <= p; ++j) {
        const HomogeneousPoint &c = *homogeneous_array_point(row, l - p + j);
        for (int w = 0; w < width; ++w) rhs[static_cast<size_t>(i) * width + w] += old_basis[j] * c.stored(w);
      }
    }
    std::vector<double> a = collocation;
    if (!dense_solve(a, rhs, m, width)) return false;
    GenericArray raised_row;
    homogeneous_point_array(raised_row, m, m);
    for (int i = 0; i < m; ++i)
      *homogeneous_array_point(raised_row, i) = HomogeneousPoint(flags, &rhs[static_cast<size_t>(i) * width]);
    row = raised_row;
  }
  rows = own_rows;
  knots_ = raised;
  degree_ = q;
  return true;
}
