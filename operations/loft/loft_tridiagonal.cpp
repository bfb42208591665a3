/*
 * Builds the coefficient rows for cubic spline interpolation and solves tridiagonal systems whose
 * unknowns are points. Both public solvers go through solve, which flattens the right-hand side
 * points into one block of doubles, works on that block in place and turns it back into points.
 * Cyclic systems of one or two rows are solved here, while the others go to the spline library. A
 * solve leaves the matrix as it was, so one matrix can serve several right-hand sides.
 */
#include "operations/loft/loft_tridiagonal.h"

#include <cmath>
#include <vector>

#include "runtime/containers/homogeneous_array.h"
#include "runtime/containers/homogeneous_point.h"
#include "runtime/settings/numeric.h"
#include "runtime/settings/tolerance.h"
#include "splinelib/fitting/spl_interpolate_internal.h"

namespace {

// A clamped cubic's end knots repeat at least this often, so no row reads a span outside.
constexpr int CLAMPED_END_MULTIPLICITY = 3;

GenericArray zero_doubles(int n) {
  GenericArray a(n, static_cast<int>(sizeof(double)), n, nullptr, nullptr, nullptr);
  for (int i = 0; i < n; ++i) *static_cast<double *>(a.get(i)) = 0.0;
  return a;
}

// Every right-hand side point's stored coordinates, rows of one common width.
struct PackedRows {
  std::vector<double> values;
  int width = 0;
  unsigned char flags = 0;
};

// Two passes: the first finds the widest point and whether some point carries a weight, the second
// brings a copy of each point to that form. The width can therefore be taken from the first point
// alone. One weighted point among plain ones makes the whole block weighted, but HP_VECTOR
// survives only when every point has it.
PackedRows pack_rows(GenericArray &rhs) {
  PackedRows packed;
  const int n = rhs.count();
  int widest = 0;
  bool weighted = false;
  bool all_vectors = true;
  for (int i = 0; i < n; ++i) {
    const HomogeneousPoint *p = homogeneous_array_point(rhs, i);
    widest = max_int(widest, p->unweighted_count());
    weighted = weighted || p->is_weighted();
    all_vectors = all_vectors && p->is_vector();
  }
  for (int i = 0; i < n; ++i) {
    HomogeneousPoint p;
    homogeneous_array_point(rhs, i)->unshare(p);
    homogeneous_point_extend(p, weighted ? 1 : 0, widest);
    if (i == 0) {
      packed.width = p.stored_count();
      packed.flags = static_cast<unsigned char>((p.flags & ~HP_VECTOR) | (all_vectors ? HP_VECTOR : 0));
      packed.values.resize(static_cast<size_t>(n) * packed.width);
    }
    for (int k = 0; k < packed.width; ++k) packed.values[static_cast<size_t>(i) * packed.width + k] = p.stored(k);
  }
  return packed;
}

void unpack_rows(const PackedRows &packed, int n, GenericArray &out) {
  GenericArray solution;
  homogeneous_point_array(solution, n, n);
  for (int i = 0; i < n; ++i)
    *homogeneous_array_point(solution, i) =
        HomogeneousPoint(packed.flags, &packed.values[static_cast<size_t>(i) * packed.width]);
  out = solution;
}

// Catches the infinities and NaNs that a tiny but nonzero divisor can produce, which the exact
// zero tests in small_cyclic_solve let through.
bool all_finite(const std::vector<double> &values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// One or two unknowns: the corner terms fold onto the diagonal or the other entry, which the
// bordered elimination cannot express.
bool small_cyclic_solve(TridiagonalMatrix &m, PackedRows &packed) {
  const int w = packed.width;
  double *x = packed.values.data();
  if (m.rows() == 1) {
    // All three coefficients multiply the same unknown: 1, 4 and 1 give a divisor of 6.
    const double d = m.sub_at(0) + m.diagonal_at(0) + m.super_at(0);
    if (d == 0.0) return false;
    for (int k = 0; k < w; ++k) x[k] /= d;
    return all_finite(packed.values);
  }
  // Row 0's sub and super both reach x[1], and row 1's both reach x[0]. With diagonals of 4 and
  // all other entries 1 the determinant is 16 - 4 = 12, and right-hand sides 6 and 6 give 1 and 1.
  const double a00 = m.diagonal_at(0), a01 = m.sub_at(0) + m.super_at(0);
  const double a10 = m.sub_at(1) + m.super_at(1), a11 = m.diagonal_at(1);
  const double det = a00 * a11 - a01 * a10;
  if (det == 0.0) return false;
  for (int k = 0; k < w; ++k) {
    const double r0 = x[k], r1 = x[w + k];
    x[k] = (a11 * r0 - a01 * r1) / det;
    x[w + k] = (a00 * r1 - a10 * r0) / det;
  }
  return all_finite(packed.values);
}

bool solve(TridiagonalMatrix &m, GenericArray &out, GenericArray &rhs, bool cyclic) {
  const int n = m.rows();
  if (n < 1 || rhs.count() != n) {
    out.clear();
    return false;
  }
  PackedRows packed = pack_rows(rhs);
  // The outer entries are zeroed below for an open system, so that happens on copies and the
  // matrix keeps its corner terms.
  std::vector<double> sub(n), diagonal(n), super(n);
  for (int i = 0; i < n; ++i) {
    sub[i] = m.sub_at(i);
    diagonal[i] = m.diagonal_at(i);
    super[i] = m.super_at(i);
  }
  bool solved;
  if (cyclic && n < 3) {
    solved = small_cyclic_solve(m, packed);
  } else if (cyclic) {
    solved = spl_detail::cyclic_tridiagonal_solve(sub.data(), diagonal.data(), super.data(),
                                                  packed.values.data(), n, packed.width) != 0;
  } else {
    // An open system has no corner terms, whatever the outer entries hold.
    sub[0] = 0.0;
    super[n - 1] = 0.0;
    solved = spl_detail::tridiagonal_solve(sub.data(), diagonal.data(), super.data(),
                                           packed.values.data(), n, packed.width) != 0;
  }
  if (!solved) {
    out.clear();
    return false;
  }
  unpack_rows(packed, n, out);
  return true;
}

}  // namespace

TridiagonalMatrix::TridiagonalMatrix(int rows)
    : super(zero_doubles(rows)), diagonal(zero_doubles(rows)), sub(zero_doubles(rows)) {}

bool cubic_interpolation_matrix(TridiagonalMatrix &matrix, KnotArray &knots) {
  const int entries = knots.count();
  if (entries < 2 || *knots.multiplicity(0) < CLAMPED_END_MULTIPLICITY ||
      *knots.multiplicity(entries - 1) < CLAMPED_END_MULTIPLICITY)
    return false;
  const int total = knots.total_count();
  GenericArray span_array;
  knots.differences(span_array);
  const int span_count = span_array.count();
  std::vector<double> h(span_count);
  for (int k = 0; k < span_count; ++k) {
    const double span = *static_cast<double *>(span_array.get(k));
    // The branches below test for exactly zero, so spans within tolerance are snapped to it; a
    // nearly repeated knot then counts as repeated instead of leaving a tiny divisor.
    h[k] = approx_equal(span, 0.0, g_resolution) ? 0.0 : span;
  }
  // The rows run two past the knots at each end; the surplus is trimmed below.
  const int rows = total + 4;
  std::vector<double> a(rows, 0.0), b(rows, 0.0), c(rows, 0.0);
  // Span j runs from -1; the clamped start takes the first branch, which reads only h[j + 1]
  // and h[j + 2], so no branch reads h[-1].
  int i = 0;
  int j = -1;
  // The bound on j keeps the furthest read, h[j + 3], within the spans.
  while (i < total && j < span_count - 3) {
    const double h1 = h[j + 1], h2 = h[j + 2];
    if (h1 == 0.0 && h2 == 0.0) {
      b[i] = b[i + 1] = b[i + 2] = 1.0;
      i += 3;
      j += 3;
    } else if (h2 == 0.0) {
      // h1 is nonzero here, which keeps the divisor from vanishing; h1 = 1 and h3 = 3 give a
      // diagonal of 0.25 and a sub entry of 0.75.
      const double h3 = h[j + 3];
      b[i] = 1.0;
      b[i + 1] = h1 / (h1 + h3);
      a[i + 1] = h3 / (h1 + h3);
      i += 2;
      j += 2;
    } else if (h1 == 0.0) {
      const double h0 = h[j];
      b[i] = h2 / (h0 + h2);
      c[i] = h0 / (h0 + h2);
      b[i + 1] = 1.0;
      i += 2;
      j += 2;
    } else {
      const double h0 = h[j], h3 = h[j + 3];
      // The three weights of the row add up to 1. Equal spans of 1 give s0 = s1 = 3 and d = 2,
      // hence 1/6, 2/3 and 1/6.
      const double s0 = h0 + h1 + h2, s1 = h1 + h2 + h3, d = h1 + h2;
      a[i] = h2 * h2 / (s0 * d);
      b[i] = ((h0 + h1) * h2 / s0 + h1 * (h2 + h3) / s1) / d;
      c[i] = h1 * h1 / (s1 * d);
      i += 1;
      j += 1;
    }
  }
  // Five surplus rows at the end and one at the start.
  const int kept = total - 2;
  TridiagonalMatrix result(kept);
  for (int r = 0; r < kept; ++r) {
    result.sub_at(r) = a[r + 1];
    result.diagonal_at(r) = b[r + 1];
    result.super_at(r) = c[r + 1];
  }
  matrix = result;
  return true;
}

bool tridiagonal_solve(TridiagonalMatrix &matrix, GenericArray &out, GenericArray &rhs, int periodic) {
  return solve(matrix, out, rhs, periodic != 0);
}

bool cyclic_tridiagonal_solve(TridiagonalMatrix &matrix, GenericArray &out, GenericArray &rhs) {
  return solve(matrix, out, rhs, true);
}
