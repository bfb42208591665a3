#pragma once
// BivariatePolyVector3: a point or vector whose three coordinates are bivariate polynomials; the
// numerator of a rational polynomial surface. A plain value over shared polynomial storage.

#include <cstdio>

#include "pointeval/polynomials/bivariate_polynomial.h"
#include "runtime/polynomials/poly_vector3.h"
#include "runtime/values/vector_types.h"

class BivariatePolyVector3 {
 public:
  BivariatePolyVector3() = default;  // three zero polynomials
  // Constant polynomials; a zero coordinate is the zero polynomial.
  explicit BivariatePolyVector3(const Point3 &p) : x(p.x), y(p.y), z(p.z) {}
  explicit BivariatePolyVector3(const Vector3 &v) : x(v.x), y(v.y), z(v.z) {}
  BivariatePolyVector3(const BivariatePolynomial &x_, const BivariatePolynomial &y_, const BivariatePolynomial &z_)
      : x(x_), y(y_), z(z_) {}

  // New vectors component-wise; the operands are unchanged.
  static BivariatePolyVector3 add(const BivariatePolyVector3 &a, const BivariatePolyVector3 &b);
  static BivariatePolyVector3 subtract(const BivariatePolyVector3 &a, const BivariatePolyVector3 &b);
  static BivariatePolyVector3 negate(const BivariatePolyVector3 &a);
  static BivariatePolyVector3 scale(const BivariatePolyVector3 &a, const BivariatePolynomial &p);
  static BivariatePolyVector3 scale(const BivariatePolynomial &p, const BivariatePolyVector3 &a) { return scale(a, p); }
  static BivariatePolyVector3 divide_scalar(const BivariatePolyVector3 &a, double d);
  static BivariatePolyVector3 cross(const BivariatePolyVector3 &a, const BivariatePolyVector3 &b);
  // (ax bx + ay by) + az bz.
  static BivariatePolynomial dot(const BivariatePolyVector3 &a, const BivariatePolyVector3 &b);

  BivariatePolyVector3 &assign(const BivariatePolyVector3 &source) { return *this = source; }
  BivariatePolyVector3 &add_assign(const BivariatePolyVector3 &b);
  BivariatePolyVector3 &subtract_assign(const BivariatePolyVector3 &b);
  BivariatePolyVector3 &multiply_assign(const BivariatePolynomial &p);
  BivariatePolyVector3 &divide_assign(double d);
  // Component-wise into out (which may be this vector).
  BivariatePolyVector3 &derivative_s(BivariatePolyVector3 &out) const;
  BivariatePolyVector3 &derivative_t(BivariatePolyVector3 &out) const;
  BivariatePolyVector3 &integral_s(BivariatePolyVector3 &out) const;
  BivariatePolyVector3 &integral_t(BivariatePolyVector3 &out) const;
  Point3 evaluate(double s, double t) const { return Point3(x.evaluate(s, t), y.evaluate(s, t), z.evaluate(s, t)); }
  // The vector in t with s fixed / in s with t fixed.
  PolyVector3 substitute_s(double s) const;
  PolyVector3 substitute_t(double t) const;
  // x, y and z in order. Nothing for a null stream.
  void print(int indent, FILE *stream) const;

  BivariatePolynomial x, y, z;
};
