#pragma once
// What the loft section tests check sections against: their flat knots and a de Boor evaluation
// written apart from the kernel's evaluators.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "operations/loft/loft_section.h"
#include "runtime/containers/homogeneous_array.h"
#include "tests/support/sanitized_build.h"

namespace loft_checks {

inline GenericArray *row_at(GenericArray &rows, int i) { return static_cast<GenericArray *>(rows.get(i)); }

inline std::vector<double> flat_knots(LoftSection &s) {
  std::vector<double> flat;
  KnotArray &k = s.knots();
  for (int i = 0; i < k.count(); ++i)
    for (int m = 0; m < *k.multiplicity(i); ++m) flat.push_back(*k.value(i));
  return flat;
}

// The curve at t in homogeneous coordinates (x, y, z, w) by de Boor on the section's full clamped
// vector (one more copy of each end knot); control(i) gives control point i in that form.
template <typename Control>
std::array<double, 4> de_boor(LoftSection &s, double t, Control control) {
  std::vector<double> u = flat_knots(s);
  u.insert(u.begin(), u.front());
  u.push_back(u.back());
  const int p = s.degree();
  const int n = s.point_count();
  int span = p;
  // The range end u[n] is reached from the last span that is not empty.
  while (span < n - 1 && t >= u[span + 1] && u[span + 1] < u[n]) ++span;
  std::vector<std::array<double, 4>> d(p + 1);
  for (int j = 0; j <= p; ++j) d[j] = control(span - p + j);
  for (int level = 1; level <= p; ++level)
    for (int j = p; j >= level; --j) {
      const int i = span - p + j;
      const double a = (t - u[i]) / (u[i + p + 1 - level] - u[i]);
      for (int k = 0; k < 4; ++k) d[j][k] = (1 - a) * d[j - 1][k] + a * d[j][k];
    }
  return d[p];
}

// Control point c in homogeneous form, an unweighted point taking the weight given.
inline std::array<double, 4> homogeneous(const HomogeneousPoint &c, double unweighted) {
  return {c.stored(0), c.stored(1), c.stored(2), c.is_weighted() ? c.weight() : unweighted};
}

// The section's position curve at t.
inline Point3 evaluate(LoftSection &s, double t) {
  const std::array<double, 4> h = de_boor(s, t, [&](int i) { return homogeneous(s.position(i), 1.0); });
  return Point3(h[0] / h[3], h[1] / h[3], h[2] / h[3]);
}

// Row r's curve at t in homogeneous coordinates, an unweighted row with weight 0.
inline std::vector<double> evaluate_row(LoftSection &s, int r, double t) {
  GenericArray &row = *row_at(s.rows_array(), r);
  const std::array<double, 4> h = de_boor(s, t, [&](int i) { return homogeneous(*homogeneous_array_point(row, i), 0.0); });
  return std::vector<double>(h.begin(), h.end());
}

// Every row of after traces the same homogeneous curve as before's at dense parameters.
inline void expect_same_curves(LoftSection &before, LoftSection &after) {
  ASSERT_EQ(before.row_count(), after.row_count());
  const double a = before.range_start(), b = before.range_end();
  EXPECT_NEAR(after.range_start(), a, 1e-15);
  EXPECT_NEAR(after.range_end(), b, 1e-15);
  const int samples = sanitized_sample_count(1000);
  for (int r = 0; r < before.row_count(); ++r)
    for (int i = 0; i <= samples; ++i) {
      const double t = a + (b - a) * i / samples;
      const std::vector<double> x = evaluate_row(before, r, t), y = evaluate_row(after, r, t);
      for (int k = 0; k < 4; ++k) ASSERT_NEAR(x[k], y[k], 1e-12) << "row " << r << " t " << t;
    }
}

}  // namespace loft_checks
