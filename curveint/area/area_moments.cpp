/*
 * Does entry-by-entry arithmetic on the moments: add_assign and scale_by change an object in
 * place, and the operators copy an operand and call them.
 */
#include "curveint/area/area_moments.h"

AreaMoments &AreaMoments::add_assign(const AreaMoments &other) {
  for (int i = 0; i < COUNT; ++i) m[i] += other.m[i];
  return *this;
}

// Multiplies all six entries alike. This is not a change of length unit, which would scale area by
// s squared and first moments by s cubed.
AreaMoments &AreaMoments::scale_by(double s) {
  for (double &value : m) value *= s;
  return *this;
}

void AreaMoments::print(const char *label, FILE *stream) const {
  if (stream == nullptr) return;
  std::fprintf(stream, "%s\n", label != nullptr ? label : "");
  std::fprintf(stream, "  area %.15g\n", m[0]);
  std::fprintf(stream, "  integral of y %.15g\n", m[1]);
  std::fprintf(stream, "  integral of x %.15g\n", m[2]);
  std::fprintf(stream, "  second moments yy %.15g xx %.15g xy %.15g\n", m[3], m[4], m[5]);
}

AreaMoments operator-(const AreaMoments &a) { return a * -1.0; }

AreaMoments operator+(const AreaMoments &a, const AreaMoments &b) {
  AreaMoments sum = a;
  return sum.add_assign(b);
}

AreaMoments operator-(const AreaMoments &a, const AreaMoments &b) { return a + (-b); }

AreaMoments operator*(const AreaMoments &a, double s) {
  AreaMoments product = a;
  return product.scale_by(s);
}
