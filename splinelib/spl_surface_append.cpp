// Joining two surfaces end to end along one direction, through their plain arrays.

#include <cmath>
#include <vector>

#include "splinelib/spline_library.h"

namespace {

// Joins two surfaces along u by unpacking both into plain arrays, merging their columns and knots,
// and building a new net that replaces the first's. The v direction reuses the same path by
// exchanging u and v before and after it. Both operands are clamped in u before unpacking, because
// the merge relies on full knot multiplicity at the ends. A result of -1 means no join, with the
// second surface still the caller's; otherwise the second is destroyed and the result is the
// joined u closure.
struct Arrays {
  int columns = 0;
  int rows = 0;
  std::vector<double> points;
  std::vector<double> weights;
  std::vector<double> u_knots;
  std::vector<double> v_knots;
};

// The buffers are sized here because spl_surf_to_arrays is given no lengths. Degree 3 with 2 spans
// needs 5 columns and 2 * 3 + 2 + 1 = 9 knots.
void read_arrays(SplSurface *s, Arrays &a) {
  a.columns = s->degree_u + s->span_count_u;
  a.rows = s->degree_v + s->span_count_v;
  a.points.resize(static_cast<size_t>(a.columns) * a.rows * 3);
  a.weights.resize(static_cast<size_t>(a.columns) * a.rows);
  a.u_knots.resize(static_cast<size_t>(2 * s->degree_u + s->span_count_u + 1));
  a.v_knots.resize(static_cast<size_t>(2 * s->degree_v + s->span_count_v + 1));
  spl_surf_to_arrays(s, a.points.data(), a.weights.data(), a.u_knots.data(), a.v_knots.data());
}

int append_u(SplSurface *a, SplSurface **second) {
  if (a == nullptr || second == nullptr || *second == nullptr) return -1;
  SplSurface *b = *second;
  const int rational_a = a->rational_u != 0 || a->rational_v != 0;
  const int rational_b = b->rational_u != 0 || b->rational_v != 0;
  if (a->dimension != 3 || b->dimension != 3 || a->degree_u != b->degree_u ||
      a->degree_v != b->degree_v || a->span_count_v != b->span_count_v ||
      a->rational_u < 0 || a->rational_v < 0 || b->rational_u < 0 || b->rational_v < 0)
    return -1;
  // Clamped ends make the end columns the boundary curves.
  double ua[2], va[2], ub[2], vb[2];
  spl_surf_ranges(a, ua, va);
  spl_surf_ranges(b, ub, vb);
  spl_surf_trim_u(ua[0], ua[1], a);
  spl_surf_trim_u(ub[0], ub[1], b);
  Arrays A;
  Arrays B;
  read_arrays(a, A);
  read_arrays(b, B);
  // Rows are paired by index, which only makes sense over equal v knots. A mismatch returns after
  // both surfaces have been trimmed in u.
  for (size_t i = 0; i < A.v_knots.size(); ++i)
    if (std::fabs(A.v_knots[i] - B.v_knots[i]) > g_spl_tol_param) return -1;
  const int p = a->degree_u;
  const double shift = A.u_knots.back() - B.u_knots.front();
  // Uniform weight scale of the second so that the shared column's first weights agree.
  const double scale = rational_b != 0 && B.weights[0] != 0.0
                           ? A.weights[static_cast<size_t>(A.columns - 1)] / B.weights[0]
                           : 1.0;
  const int columns = A.columns + B.columns - 1;
  const int rows = A.rows;
  std::vector<double> points(static_cast<size_t>(columns) * rows * 3);
  std::vector<double> weights(static_cast<size_t>(columns) * rows, 1.0);
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) {
      // The shared column is taken from A and B's column 0 is dropped: with 4 columns in A, i = 4
      // reads B's column 1. The two are not compared here, so a common boundary is the caller's
      // precondition.
      const bool from_a = i < A.columns;
      const Arrays &src = from_a ? A : B;
      const int si = from_a ? i : i - A.columns + 1;
      const size_t from = static_cast<size_t>(j) * src.columns + si;
      const size_t to = static_cast<size_t>(j) * columns + i;
      for (int k = 0; k < 3; ++k) points[to * 3 + k] = src.points[from * 3 + k];
      double w = src.weights[from];
      // One factor on every weight of B leaves its shape unchanged, since the points are plain
      // coordinates.
      if (!from_a) w *= scale;
      weights[to] = (rational_a != 0 || rational_b != 0) ? w : 1.0;
    }
  // Joined vector: the first's without its last value, the second's after its p + 1 start
  // values, moved to continue from the first's end.
  std::vector<double> knots(A.u_knots.begin(), A.u_knots.end() - 1);
  // For degree 2 and two single spans over [0, 1], 0 0 0 1 1 is followed by 2 2 2. The joint keeps
  // multiplicity 2, equal to the degree, so the net passes through the shared column.
  for (size_t i = static_cast<size_t>(p + 1); i < B.u_knots.size(); ++i)
    knots.push_back(B.u_knots[i] + shift);
  const int rational_u = (a->rational_u != 0 || b->rational_u != 0 || rational_a != rational_b) ? 1 : 0;
  const int rational_v = (a->rational_v != 0 || b->rational_v != 0) ? 1 : 0;
  const int spans_u = columns - p;
  // The builder takes only the 2p + n - 1 stored knots, so both vectors are passed from their
  // second value.
  SplSurface *joined = spl_surf_from_arrays_weighted(
      3, 0, p, a->degree_v, spans_u, a->span_count_v, 0, 0, rational_u, rational_v,
      points.data(), weights.data(), 0, a->closure_v, knots.data() + 1, A.v_knots.data() + 1);
  if (joined == nullptr) return -1;
  // The start bit comes from the first surface and the end bit from the second; the flags at the
  // joint are dropped.
  const int flags_u = (a->boundary_flags_u & 1) | (b->boundary_flags_u & 2);
  const int flags_v = a->boundary_flags_v;
  const int closure_v = a->closure_v;
  // The joined record takes the first's place.
  SplSurface saved = *a;
  *a = *joined;
  *joined = saved;
  // After the exchange this frees the first's old net, while the caller's pointer to the first
  // stays valid.
  spl_surf_destroy(&joined);
  a->boundary_flags_u = flags_u;
  a->boundary_flags_v = flags_v;
  a->closure_v = closure_v;
  spl_surf_update_closure(a);
  // The update recomputes both closures, so the v closure is put back.
  a->closure_v = closure_v;
  spl_surf_destroy(second);
  return a->closure_u;
}

}  // namespace

int spl_surf_append_u(SplSurface *first, SplSurface **second) { return append_u(first, second); }

int spl_surf_append_v(SplSurface *first, SplSurface **second) {
  if (first == nullptr || second == nullptr || *second == nullptr) return -1;
  spl_surf_swap_uv(first);
  spl_surf_swap_uv(*second);
  const int r = append_u(first, second);
  spl_surf_swap_uv(first);
  // A second surface that was not consumed must get its own orientation back.
  if (*second != nullptr) spl_surf_swap_uv(*second);
  return r;
}
