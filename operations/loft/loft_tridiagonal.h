#pragma once
// The tridiagonal systems of cubic B-spline interpolation: the coefficient rows built once from
// a knot vector, solved for rows of HomogeneousPoint right-hand sides (every stored coordinate,
// the weight included, as one scalar system).

#include "runtime/containers/generic_array.h"
#include "runtime/containers/knot_array.h"

// Row i reads sub[i] x[i-1] + diagonal[i] x[i] + super[i] x[i+1]. In a cyclic system sub[0]
// couples row 0 with the last unknown and super[n-1] the last row with x[0].
class TridiagonalMatrix {
 public:
  // rows doubles in each array, all zero.
  explicit TridiagonalMatrix(int rows);

  int rows() const { return diagonal.count(); }
  double &super_at(int i) { return *static_cast<double *>(super.get(i)); }
  double &diagonal_at(int i) { return *static_cast<double *>(diagonal.get(i)); }
  double &sub_at(int i) { return *static_cast<double *>(sub.get(i)); }

  GenericArray super;
  GenericArray diagonal;
  GenericArray sub;
};

// The rows of a clamped cubic's control points from the knots (total count N): N - 2 rows,
// the basis values at each simple interior knot, unit rows at the clamped ends and at the
// extra copies of a multiple knot. False, with matrix untouched, when the vector does not start
// and end with multiplicity at least three (the rows would read spans before the first knot).
bool cubic_interpolation_matrix(TridiagonalMatrix &matrix, KnotArray &knots);

// out receives one point per right-hand side point (every point brought to the widest form
// among them); a periodic system is solved as cyclic. False, with out emptied, when the system
// is singular or the counts do not match.
bool tridiagonal_solve(TridiagonalMatrix &matrix, GenericArray &out, GenericArray &rhs, int periodic);
bool cyclic_tridiagonal_solve(TridiagonalMatrix &matrix, GenericArray &out, GenericArray &rhs);
