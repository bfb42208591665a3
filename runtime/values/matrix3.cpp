/*
 * Builds rotation and reflection matrices from a direction that is normalised first, and prints
 * matrices. Both builders start from the products u[i] u[k] and suit row vectors multiplied from
 * the left; both printers share print_row and differ in how they lead the rows.
 */
#include "runtime/values/matrix3.h"

#include <cmath>
#include <cstring>

#include "runtime/messages/debug_print.h"

Matrix3 matrix3_rotation(double angle, const Vector3 &axis) {
  const UnitVector3 unit(axis);
  const double u[3] = {unit.x, unit.y, unit.z};
  const double s = std::sin(angle);
  const double c = std::cos(angle);
  const double t = 1.0 - c;
  const double w[3] = {s * u[0], s * u[1], s * u[2]};
  Matrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) r.m[3 * i + k] = t * u[i] * u[k];
  r.m[0] += c;
  r.m[4] += c;
  r.m[8] += c;
  // The signs suit row vectors: a quarter turn about z has w = (0, 0, 1), so row 0 becomes (0, 1,
  // 0) up to rounding and x turns to y.
  r.at(1, 2) += w[0];
  r.at(2, 1) -= w[0];
  r.at(2, 0) += w[1];
  r.at(0, 2) -= w[1];
  r.at(0, 1) += w[2];
  r.at(1, 0) -= w[2];
  return r;
}

Matrix3 matrix3_reflection(const Vector3 &normal) {
  const UnitVector3 unit(normal);
  const double u[3] = {unit.x, unit.y, unit.z};
  Matrix3 r;
  // Identity minus twice the outer product: normal (0, 0, 2) gives the diagonal (1, 1, -1).
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) r.m[3 * i + k] = (i == k ? 1.0 : 0.0) - 2.0 * u[i] * u[k];
  return r;
}

namespace {

void print_row(const Matrix3 &a, int row, FILE *stream) {
  for (int c = 0; c < 3; ++c) {
    if (c > 0) std::fputs(" ", stream);
    debug_print_double(a.at(row, c), stream);
  }
}

}  // namespace

void matrix3_print(const Matrix3 &a, const char *label, FILE *stream) {
  if (stream == nullptr) return;
  print_row(a, 0, stream);
  for (int row = 1; row < 3; ++row) {
    std::fprintf(stream, "\n%s", label);
    print_row(a, row, stream);
  }
}

void matrix3_debug_print(const Matrix3 &a, const char *label, FILE *stream) {
  if (stream == nullptr) return;
  const int width = static_cast<int>(std::strlen(label));
  std::fputs(label, stream);
  print_row(a, 0, stream);
  for (int row = 1; row < 3; ++row) {
    // An empty string padded to width yields the blanks.
    std::fprintf(stream, "\n%*s", width, "");
    print_row(a, row, stream);
  }
  std::fputs("\n", stream);
}
