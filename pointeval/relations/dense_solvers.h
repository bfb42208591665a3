#pragma once
// Small dense linear solvers for the Newton steps of the point layer: 3x3 and 4x4 Gaussian
// elimination with partial pivoting, and the least-squares solution of a 3x2 system through its
// normal equations. Matrices are row-major; the square solvers overwrite the matrix with its
// factors and the right-hand side with the solution. A pivot or determinant within
// g_direction_tolerance of zero (bound inclusive, not scaled by the entries) is singular: the
// result is 0 and the outputs must not be used. Nothing is allocated.

// 1 solved (b holds x with A x = b), 0 singular.
int solve3_pivot(double a[9], double b[3]);
int solve4_pivot(double a[16], double b[4]);
// Columns A = (a[0], a[2], a[4]) and B = (a[1], a[3], a[5]): r[0], r[1] become the x, y that make
// x A + y B closest to r; r[2] is kept. 0 (r unchanged) for parallel columns.
int solve2_normal(const double a[6], double r[3]);
