#pragma once
// Clamped cubic interpolation with end derivatives, and the bicubic B-spline surface through a
// grid of points with end derivatives along its rows and columns and twists at its corners: the
// last step of approximating an n-sided patch by one spline.
//
// Knot arrays hold n + 4 doubles for n points, addressed from -2: the n point parameters
// (strictly increasing), each end repeated twice more. An end derivative counts as missing when
// it is null or no longer than g_resolution; a missing one asks for zero second derivative there.

#include "runtime/values/vector_types.h"

struct SplCurve;
struct SplineCurveData;
struct SplineSurfaceData;

// The three non-zero cubic B-splines at the m interior parameters t[1] .. t[m] of a clamped
// interpolation (t addressed from t[0], the padding before it included): below, diagonal and
// above, m each.
void cubic_interpolation_system(int m, const double *t, double *below, double *diagonal,
                                double *above);
// The Thomas algorithm without pivoting, for a diagonally dominant system of m rows; diagonal
// and rhs are overwritten.
void tridiagonal_solve_vec3(int m, const double *below, double *diagonal, const double *above,
                            Vector3 *rhs, Vector3 *solution);
// The n + 2 control points of the clamped cubic through the n >= 2 points at the knots t
// (addressed from -2) with the two end derivatives (either may be missing).
void cubic_interpolate_ends(int n, const Point3 *points, const Vector3 *start_derivative,
                            const Vector3 *end_derivative, const double *t, Point3 *control);
// The cubic curve through the n points at parameters[0 .. n-1]; the two entries before and the
// two after are borrowed for the knots and written back. Null when n < 2. The caller owns it.
SplineCurveData *patch_row_curve(int n, const Point3 *points, double *parameters,
                                 const Vector3 *start_derivative, const Vector3 *end_derivative);
// The bicubic surface through the a by b grid (b rows of a points, row j at v_j) with the row
// end derivatives (along u: 2b, first the starts), the column end derivatives (along v: 2a) and
// the twists at the corners (index 2 iv + iu). The knots are addressed from -2. Caller owns it.
SplineSurfaceData *patch_grid_surface(int a, int b, const Point3 *grid, const double *u_knots,
                                      const double *v_knots, const Vector3 *row_ends,
                                      const Vector3 *column_ends, const Vector3 twists[4]);
// The bicubic surface across a + 2 column curves with equal node counts (a of positions, then
// the start and the end derivative across them) at parameters (addressed from -2, padding
// borrowed and written back). tolerance is copied to tolerance_out.
SplineSurfaceData *patch_rows_surface(SplCurve *const *columns, double *parameters,
                                      double tolerance, int a, double *tolerance_out);
