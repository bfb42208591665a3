#pragma once
// The smooth extension of an n-sided patch beyond its n-gon on the sampling grid of its spline
// approximation: the extension cubic of one row or column, and the blend of the row and column
// passes outside the domain.

#include "runtime/values/interval.h"
#include "runtime/values/vector_types.h"

// The ratio of the distance from the boundary to the moved grid line over the cell width below
// which a blended fit takes the moved line back onto the row curve instead of extending.
constexpr double g_patch_near_boundary_ratio = 0.5;

// The cubic p with p(s_b) = x, p'(s_b) = d[0], p''(s_b) = d[1] and p''(s_ref) = 0, in power form.
void patch_extension_cubic(double s_ref, double s_b, const Point3 &x, const Vector3 d[2],
                           Point3 *c0, Vector3 c[3]);
void patch_extension_eval(const Point3 &c0, const Vector3 c[3], double s, Point3 *out,
                          Vector3 *derivative);
// Outside the domain, the row grid's points (b rows of a) become the blend of the row and the
// column pass (column grid: a rows of b), weighted by how far each lies outside along its row
// and its column. Mode 1 keeps the row pass, mode 2 the column pass. tol is copied to tol_out.
int patch_blend_outside(int a, int b, int mode, Point3 *row_grid, const Point3 *column_grid,
                        const double *u, const double *v, const Interval *row_spans,
                        const Interval *column_spans, double tol, double *tol_out);
