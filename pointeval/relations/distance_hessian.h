#pragma once
// DistanceHessian: at a space point X with its foot point on a surface, the derivative M of the
// foot point's unit normal N with respect to X (a symmetric 3x3 matrix, also the Hessian of the
// signed distance at X) and N itself. Along a path C(t) through X the signed distance d has
// d' = N . C' and d'' = N . C'' + C'^T M C'. Filled by SurfacePoint::distance_hessian.

#include "runtime/values/vector_types.h"

// SurfacePoint::distance_hessian results.
constexpr int DISTANCE_HESSIAN_SET = 0;
constexpr int DISTANCE_HESSIAN_SINGULAR = 1;   // d and N set, M not
constexpr int DISTANCE_HESSIAN_NO_NORMAL = 2;  // neither

struct DistanceHessian {
  // v^T M v.
  double quadratic_form(const Vector3 &v) const;
  // out = M v.
  Vector3 &apply(Vector3 &out, const Vector3 &v) const;
  // out = (row 1, 2 or 3 of M) x v.
  Vector3 &cross_row_x(Vector3 &out, const Vector3 &v) const;
  Vector3 &cross_row_y(Vector3 &out, const Vector3 &v) const;
  Vector3 &cross_row_z(Vector3 &out, const Vector3 &v) const;
  // Negates M and N: the same surface with its normal reversed.
  void negate();
  // The two principal directions of M restricted to the plane perpendicular to N (unit
  // vectors); where the restriction is umbilic, a pair across N chosen from the coordinate
  // axes.
  void principal_directions(Vector3 &first, Vector3 &second) const;

  double xx = 0.0, yy = 0.0, zz = 0.0, xy = 0.0, yz = 0.0, xz = 0.0;
  UnitVector3 normal;
};

// The two root directions (y1 : z1) and (y2 : z2) of A y^2 + 2 B y z + C z^2 = 0; 0 when the
// roots are not two distinct real directions (the discriminant within g_direction_tolerance
// times A^2 of zero, or below it).
int solve_homogeneous_quadratic(double *y1, double *z1, double *y2, double *z2, double A,
                                double B, double C);
