// The periodic treatment of closed sections: a closed section is unwrapped into a periodic
// extension, so a knot inserted near the seam has room for its images at the other end, and
// wrapped back onto its range afterwards. Degree raising leaves the control points repeating
// with the period, so the seam stays closed in every row.

#include <vector>

#include "operations/loft/loft_section.h"
#include "runtime/containers/homogeneous_array.h"
#include "runtime/settings/numeric.h"
#include "runtime/settings/tolerance.h"

namespace {

// Carries the forward image t + period of a knot to its image before t, t - period.
constexpr double LOFT_BACKWARD_FACTOR = -2.0;

GenericArray *row_at(GenericArray &rows, int i) { return static_cast<GenericArray *>(rows.get(i)); }

// Every row replaced by count points, point k taken from the old row's point source(k).
template <class Source>
void rebuild_rows(GenericArray &rows, int count, Source source) {
  GenericArray own_rows;
  rows.unshare(own_rows);
  const int row_total = own_rows.count();
  for (int r = 0; r < row_total; ++r) {
    GenericArray &row = *row_at(own_rows, r);
    GenericArray rebuilt;
    homogeneous_point_array(rebuilt, count, count);
    for (int k = 0; k < count; ++k) *homogeneous_array_point(rebuilt, k) = *homogeneous_array_point(row, source(k));
    row = rebuilt;
  }
  rows = own_rows;
}

// Sum of the multiplicities of distinct knots lo .. hi - 1.
int multiplicity_sum(KnotArray &k, int lo, int hi) {
  int sum = 0;
  for (int i = lo; i < hi; ++i) sum += *k.multiplicity(i);
  return sum;
}

}  // namespace

void LoftSection::unwrap() {
  if (!is_filled() || degree_ < 1) return;
  const int p = degree_;
  const int n = point_count();
  const double start = range_start(), end = range_end();
  const int d0 = knots_.index_at_count(p);
  // A row shorter than the degree has no seam to carry across.
  if (n <= p || d0 < 0 || d0 >= knots_.count()) return;
  const int a = n + *knots_.multiplicity(d0) - p - 1;
  // p points before the seam's images in front, then the row, then the images of the p after it.
  rebuild_rows(rows, n + 2 * p, [&](int k) {
    if (k < p) return a + k - p;
    if (k < n + p) return k - p;
    return k - n - p + (n - a);
  });
  KnotArray own_knots;
  knots_.clone(own_knots);
  const int s0 = own_knots.index_of_knot(p - 1, nullptr);
  const int e0 = own_knots.index_of_knot(p + a - 1, nullptr);
  const int after_e0 = multiplicity_sum(own_knots, e0 + 1, own_knots.count());
  const int through_s0 = multiplicity_sum(own_knots, 0, s0 + 1);
  std::vector<double> images;
  for (int j = 0; j < p; ++j) {
    images.push_back(own_knots.value_at_offset(s0, after_e0 + j + 1) - start + end);
    images.push_back(own_knots.value_at_offset(e0, -through_s0 - j) - end + start);
  }
  for (double value : images) own_knots.add_knot(value);
  knots_ = own_knots;
  closed_ = 0;
}

void LoftSection::rewrap(double a, double b) {
  if (!is_filled() || degree_ < 1) return;
  const int p = degree_;
  KnotArray own_knots;
  knots_.clone(own_knots);
  int da = 0, db = 0;
  // Only a section's own range ends can be wrapped onto.
  if (own_knots.find(a, &da) == 0 || own_knots.find(b, &db) == 0 || db <= da) return;
  // Walking out from each range end, the knot where p copies are reached keeps only what is
  // needed; everything beyond it goes.
  int front = 0, sum = 0, i = da;
  for (; i > 0; --i) {
    sum += *own_knots.multiplicity(i);
    if (sum >= p) break;
  }
  if (i == 0) sum += *own_knots.multiplicity(0);
  front = multiplicity_sum(own_knots, 0, i) + (sum > p ? sum - p : 0);
  if (sum > p) *own_knots.multiplicity(i) -= sum - p;
  own_knots.remove_at(i, i);
  db -= i;
  const int last = own_knots.count() - 1;
  int back = 0, j = db;
  sum = 0;
  for (; j < last; ++j) {
    sum += *own_knots.multiplicity(j);
    if (sum >= p) break;
  }
  if (j == last) sum += *own_knots.multiplicity(last);
  back = multiplicity_sum(own_knots, j + 1, own_knots.count()) + (sum > p ? sum - p : 0);
  if (sum > p) *own_knots.multiplicity(j) -= sum - p;
  own_knots.remove_at(last - j, last + 1);
  const int n = point_count() - front - back;
  rebuild_rows(rows, n, [&](int k) { return k + front; });
  knots_ = own_knots;
  closed_ = 1;
}

int LoftSection::insert_knot_closed(double t, int m) {
  if (!is_filled() || degree_ < 1) return KNOT_OUTSIDE;
  const double a = range_start(), b = range_end();
  if (!approx_le(a, t, g_resolution) || !approx_le(t, b, g_resolution)) return KNOT_OUTSIDE;
  const double first = *knots_.value(0), last = *knots_.value(knots_.count() - 1);
  const double period = b - a;
  unwrap();
  if (closed_ != 0) return KNOT_OUTSIDE;  // no seam to unwrap: nothing is inserted
  int d = 0;
  int code = KNOT_ALREADY;
  if (knots_.find(t, &d) != 0) {
    const int have = *knots_.multiplicity(d);
    if (have >= degree_) code = KNOT_AT_DEGREE;
    m -= have;
  }
  for (int k = 0; k < m; ++k) {
    const int have = knots_.find(t, &d) != 0 ? *knots_.multiplicity(d) : 0;
    code = insert_knot(t, have + 1);
    if (code != KNOT_INSERTED) break;
    knots_.find(t, &d);
    const int now = *knots_.multiplicity(d);
    // The control points near the seam exist twice; the images keep both copies alike.
    const double forward = t - a + b;
    if (approx_le(forward, last, g_resolution)) insert_knot(forward, now);
    const double backward = forward + period * LOFT_BACKWARD_FACTOR;
    if (approx_le(first, backward, g_resolution)) insert_knot(backward, now);
  }
  rewrap(a, b);
  return code;
}
