// The distance Hessian of a surface at a space point, and the small matrix operations on it.

#include "pointeval/relations/distance_hessian.h"

#include <cmath>

#include "geometry/surfaces/surface_def.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "pointeval/evaluation/surface_point.h"
#include "pointeval/evaluation/vector_values.h"
#include "runtime/settings/tolerance.h"

using vector_values::difference;
using vector_values::scaled;
using vector_values::sum;

namespace {

Vector3 unit(const Vector3 &v) { return scaled(1.0 / vec3_length(v), v); }

Vector3 cross(const Vector3 &a, const Vector3 &b) {
  Vector3 out;
  return vec3_cross(out, a, b);
}

// Adds the diagonal and the upper entries of a b^T into h (M is symmetric: its lower entries
// are the upper ones).
void add_outer(DistanceHessian &h, const Vector3 &a, const Vector3 &b) {
  h.xx += a.x * b.x;
  h.yy += a.y * b.y;
  h.zz += a.z * b.z;
  h.xy += a.x * b.y;
  h.yz += a.y * b.z;
  h.xz += a.x * b.z;
}

}  // namespace

double DistanceHessian::quadratic_form(const Vector3 &v) const {
  return xx * v.x * v.x + yy * v.y * v.y + zz * v.z * v.z +
         2.0 * (xy * v.x * v.y + yz * v.y * v.z + xz * v.x * v.z);
}

Vector3 &DistanceHessian::apply(Vector3 &out, const Vector3 &v) const {
  return out = Vector3(xx * v.x + xy * v.y + xz * v.z, xy * v.x + yy * v.y + yz * v.z,
                       xz * v.x + yz * v.y + zz * v.z);
}

Vector3 &DistanceHessian::cross_row_x(Vector3 &out, const Vector3 &v) const {
  return vec3_cross(out, Vector3(xx, xy, xz), v);
}

Vector3 &DistanceHessian::cross_row_y(Vector3 &out, const Vector3 &v) const {
  return vec3_cross(out, Vector3(xy, yy, yz), v);
}

Vector3 &DistanceHessian::cross_row_z(Vector3 &out, const Vector3 &v) const {
  return vec3_cross(out, Vector3(xz, yz, zz), v);
}

void DistanceHessian::negate() {
  xx = -xx, yy = -yy, zz = -zz;
  xy = -xy, yz = -yz, xz = -xz;
  unit3_neg(normal, normal);
}

void DistanceHessian::principal_directions(Vector3 &first, Vector3 &second) const {
  const Vector3 n = normal;
  const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  // The pivot coordinate is the largest of N, so that eliminating it with v . N = 0 divides by
  // the largest component; p and q are the other two in cyclic order.
  Vector3 p, q;
  if (ay < ax && az < ax) {
    p = Vector3(-n.y / n.x, 1, 0);
    q = Vector3(-n.z / n.x, 0, 1);
  } else if (ay <= az) {
    p = Vector3(1, 0, -n.x / n.z);
    q = Vector3(0, 1, -n.y / n.z);
  } else {
    p = Vector3(0, -n.z / n.y, 1);
    q = Vector3(1, -n.x / n.y, 0);
  }
  // N . (v x M v) = 0 for v = y p + z q is a homogeneous quadratic in (y, z).
  Vector3 mp, mq;
  apply(mp, p);
  apply(mq, q);
  const double A = vec3_dot(n, cross(p, mp));
  const double B = 0.5 * (vec3_dot(n, cross(p, mq)) + vec3_dot(n, cross(q, mp)));
  const double C = vec3_dot(n, cross(q, mq));
  double y1, z1, y2, z2;
  if (solve_homogeneous_quadratic(&y1, &z1, &y2, &z2, A, B, C) != 0) {
    first = unit(sum(scaled(y1, p), scaled(z1, q)));
    second = unit(sum(scaled(y2, p), scaled(z2, q)));
    return;
  }
  // Umbilic: every direction is principal; take one across the axis N is least along.
  Vector3 axis(1, 0, 0);
  if (az < ax && az < ay) {
    axis = Vector3(0, 0, 1);
  } else if (ay < ax) {
    axis = Vector3(0, 1, 0);
  }
  first = unit(cross(axis, n));
  second = unit(cross(n, first));
}

int solve_homogeneous_quadratic(double *y1, double *z1, double *y2, double *z2, double A,
                                double B, double C) {
  const double disc = B * B - A * C;
  if (disc <= g_direction_tolerance * A * A) return 0;
  // The root of larger magnitude first, so that neither direction comes from a cancellation.
  const double q = B > 0.0 ? -(B + std::sqrt(disc)) : std::sqrt(disc) - B;
  *y1 = q;
  *z1 = A;
  *y2 = C;
  *z2 = q;
  return 1;
}

int SurfacePoint::distance_hessian(double *d, DistanceHessian *h, const Point3 *x) {
  const SurfaceDef *surface = adaptor->surface;
  if (!is_parametric()) {
    ensure(0);
    UnitVector3 n;
    surface->normal_at_point(&n, &position, nullptr);
    if (n.x == 0.0 && n.y == 0.0 && n.z == 0.0) return DISTANCE_HESSIAN_NO_NORMAL;
    UnitVector3 e1, e2;
    double k1 = 0.0, k2 = 0.0;
    surface->curvatures_at_point(&position, &e1, &k1, &e2, &k2, nullptr);
    Vector3 r;
    *d = vec3_dot(point3_diff(r, *x, position), n);
    h->normal = n;
    const double l1 = 1.0 + *d * k1, l2 = 1.0 + *d * k2;
    if (std::fabs(l1) <= g_direction_tolerance || std::fabs(l2) <= g_direction_tolerance)
      return DISTANCE_HESSIAN_SINGULAR;
    h->xx = h->yy = h->zz = h->xy = h->yz = h->xz = 0.0;
    add_outer(*h, scaled(k1 / l1, e1), e1);
    add_outer(*h, scaled(k2 / l2, e2), e2);
    return DISTANCE_HESSIAN_SET;
  }
  ensure(2);
  Vector3 r;
  point3_diff(r, *x, position);
  Vector3 n, dn_du, dn_dv;
  if (normal_derivatives(n, dn_du, dn_dv) == 0) return DISTANCE_HESSIAN_NO_NORMAL;
  *d = vec3_dot(r, n);
  h->normal = UnitVector3(n);
  if (status != SURFACE_POINT_REGULAR) return DISTANCE_HESSIAN_SINGULAR;
  // The Hessian of half the squared distance in (u, v).
  const double E = vec3_dot(Su, Su) - vec3_dot(r, Suu);
  const double F = vec3_dot(Su, Sv) - vec3_dot(r, Suv);
  const double G = vec3_dot(Sv, Sv) - vec3_dot(r, Svv);
  const double D = E * G - F * F;
  // Singular relative to the larger diagonal entry: at a centre of curvature one entry tends to
  // zero, and a bound on the smaller one would shrink with it faster than D does.
  if (std::fabs(D) <= g_direction_tolerance * std::fmax(E * E, G * G))
    return DISTANCE_HESSIAN_SINGULAR;
  // The gradients of the foot's u and v with respect to X.
  const Vector3 a = scaled(1.0 / D, difference(scaled(G, Su), scaled(F, Sv)));
  const Vector3 b = scaled(1.0 / D, difference(scaled(E, Sv), scaled(F, Su)));
  h->xx = h->yy = h->zz = h->xy = h->yz = h->xz = 0.0;
  add_outer(*h, dn_du, a);
  add_outer(*h, dn_dv, b);
  return DISTANCE_HESSIAN_SET;
}
