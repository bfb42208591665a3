#pragma once
// PolyVector3: a point or vector whose three coordinates are polynomials in one parameter; the
// numerator of a rational point curve. A plain value over shared polynomial storage.

#include <cstdio>

#include "runtime/polynomials/polynomial.h"
#include "runtime/values/vector_types.h"

class PolyVector3 {
 public:
  PolyVector3() = default;  // three zero polynomials
  // Constant polynomials; a zero coordinate is the zero polynomial.
  explicit PolyVector3(const Point3 &p) : x(p.x), y(p.y), z(p.z) {}
  explicit PolyVector3(const Vector3 &v) : x(v.x), y(v.y), z(v.z) {}
  PolyVector3(const Polynomial &x_, const Polynomial &y_, const Polynomial &z_) : x(x_), y(y_), z(z_) {}

  PolyVector3 &assign(const PolyVector3 &source) { return *this = source; }
  PolyVector3 &add_assign(const PolyVector3 &b);
  PolyVector3 &subtract_assign(const PolyVector3 &b);
  PolyVector3 &multiply_assign(const Polynomial &p);
  PolyVector3 &divide_assign(double s);
  // Component-wise into out (which may be this vector).
  PolyVector3 &derivative(PolyVector3 &out) const;
  PolyVector3 &integral(PolyVector3 &out) const;
  Point3 evaluate(double t) const { return Point3(x.evaluate(t), y.evaluate(t), z.evaluate(t)); }
  // x, POLY_PRINT_COMPONENT, y, POLY_PRINT_COMPONENT, z. Nothing for a null stream.
  void print(FILE *stream) const;

  Polynomial x, y, z;
};

PolyVector3 polyvec_add(const PolyVector3 &a, const PolyVector3 &b);
PolyVector3 polyvec_subtract(const PolyVector3 &a, const PolyVector3 &b);
PolyVector3 polyvec_negate(const PolyVector3 &a);
PolyVector3 polyvec_scale(const PolyVector3 &a, const Polynomial &p);
PolyVector3 polyvec_scale(const Polynomial &p, const PolyVector3 &a);
PolyVector3 polyvec_divide_scalar(const PolyVector3 &a, double s);
PolyVector3 polyvec_cross(const PolyVector3 &a, const PolyVector3 &b);
// (ax bx + ay by) + az bz.
Polynomial polyvec_dot(const PolyVector3 &a, const PolyVector3 &b);
