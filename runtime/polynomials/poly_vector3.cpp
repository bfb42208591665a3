/*
 * Carries polynomial arithmetic over to three coordinates by handing each one to the matching
 * Polynomial operation. The in-place methods change x, y and z one after another and return the
 * vector for chaining, while the free functions build a new vector and leave their operands alone.
 * Only the cross and dot products combine different coordinates.
 */
#include "runtime/polynomials/poly_vector3.h"

#include "runtime/polynomials/poly_constants.h"

PolyVector3 &PolyVector3::add_assign(const PolyVector3 &b) {
  x.add_assign(b.x);
  y.add_assign(b.y);
  z.add_assign(b.z);
  return *this;
}

PolyVector3 &PolyVector3::subtract_assign(const PolyVector3 &b) {
  x.subtract_assign(b.x);
  y.subtract_assign(b.y);
  z.subtract_assign(b.z);
  return *this;
}

PolyVector3 &PolyVector3::multiply_assign(const Polynomial &p) {
  // p is held first: it may be one of this vector's components.
  const Polynomial factor(p);
  // If p is x, factor shares x's old storage, so writing x moves it to storage of its own. With x
  // = 2 and y = 3 the results are 4 and 6; reading p again after the first line would give y = 12.
  x.multiply_assign(factor);
  y.multiply_assign(factor);
  z.multiply_assign(factor);
  return *this;
}

PolyVector3 &PolyVector3::divide_assign(double s) {
  x.divide_assign(s);
  y.divide_assign(s);
  z.divide_assign(s);
  return *this;
}

// No coordinate reads another one, so overwriting out.x cannot disturb the two that follow when
// out is this vector.
PolyVector3 &PolyVector3::derivative(PolyVector3 &out) const {
  x.derivative(out.x);
  y.derivative(out.y);
  z.derivative(out.z);
  return out;
}

PolyVector3 &PolyVector3::integral(PolyVector3 &out) const {
  x.integral(out.x);
  y.integral(out.y);
  z.integral(out.z);
  return out;
}

void PolyVector3::print(FILE *stream) const {
  if (stream == nullptr) return;
  x.print(stream);
  std::fputs(POLY_PRINT_COMPONENT, stream);
  y.print(stream);
  std::fputs(POLY_PRINT_COMPONENT, stream);
  z.print(stream);
}

PolyVector3 polyvec_add(const PolyVector3 &a, const PolyVector3 &b) {
  return PolyVector3(poly_add(a.x, b.x), poly_add(a.y, b.y), poly_add(a.z, b.z));
}

PolyVector3 polyvec_subtract(const PolyVector3 &a, const PolyVector3 &b) {
  return PolyVector3(poly_subtract(a.x, b.x), poly_subtract(a.y, b.y), poly_subtract(a.z, b.z));
}

PolyVector3 polyvec_negate(const PolyVector3 &a) {
  return PolyVector3(poly_negate(a.x), poly_negate(a.y), poly_negate(a.z));
}

PolyVector3 polyvec_scale(const PolyVector3 &a, const Polynomial &p) {
  return PolyVector3(poly_multiply(a.x, p), poly_multiply(a.y, p), poly_multiply(a.z, p));
}

PolyVector3 polyvec_scale(const Polynomial &p, const PolyVector3 &a) { return polyvec_scale(a, p); }

PolyVector3 polyvec_divide_scalar(const PolyVector3 &a, double s) {
  return PolyVector3(poly_divide_scalar(a.x, s), poly_divide_scalar(a.y, s), poly_divide_scalar(a.z, s));
}

// For a = (1, 0, 0) and b = (0, t, 0) the result is (0, 0, t). poly_subtract trims leading terms
// that cancel exactly.
PolyVector3 polyvec_cross(const PolyVector3 &a, const PolyVector3 &b) {
  return PolyVector3(poly_subtract(poly_multiply(a.y, b.z), poly_multiply(a.z, b.y)),
                     poly_subtract(poly_multiply(a.z, b.x), poly_multiply(a.x, b.z)),
                     poly_subtract(poly_multiply(a.x, b.y), poly_multiply(a.y, b.x)));
}

Polynomial polyvec_dot(const PolyVector3 &a, const PolyVector3 &b) {
  return poly_add(poly_add(poly_multiply(a.x, b.x), poly_multiply(a.y, b.y)), poly_multiply(a.z, b.z));
}
