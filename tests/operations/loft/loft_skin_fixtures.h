#pragma once
// Cubic sections built in code for the skinning and sheet body tests: five points on the flat
// knots 0 0 0 0.4 1 1 1, and arrays of them.

#include <cmath>
#include <vector>

#include "operations/loft/loft_section.h"
#include "runtime/containers/homogeneous_array.h"

namespace loft_skin_fixture {

constexpr int DEGREE = 3;
constexpr int POINTS = 5;
inline const double FLAT_KNOTS[] = {0, 0, 0, 0.4, 1, 1, 1};

// A one-row section through the points (unweighted when weights is empty).
inline LoftSection section_of(const std::vector<Point3> &points, const std::vector<double> &weights, int closed) {
  GenericArray row;
  const int n = static_cast<int>(points.size());
  homogeneous_point_array(row, n, n);
  for (int j = 0; j < n; ++j)
    *homogeneous_array_point(row, j) = HomogeneousPoint(points[j], weights.empty() ? 0.0 : weights[j]);
  KnotArray knots;
  knot_array_from_vector(knots, n + DEGREE - 1, FLAT_KNOTS);
  LoftSection s;
  s.make_single_row(DEGREE, row, knots, closed);
  return s;
}

// Point j of section i: wavy rings rising along z, so the sections differ in shape and spacing.
inline Point3 ring_point(int i, int j) {
  const double a = 1.3 * j, r = 1.0 + 0.4 * i + 0.1 * std::sin(2.0 * i + j);
  return Point3(r * std::cos(a), r * std::sin(a), 1.5 * i + 0.2 * i * i + 0.1 * j);
}

// Section i of the wavy rings, open; closed rings repeat their first point last.
inline LoftSection ring_section(int i, bool rational) {
  std::vector<Point3> points;
  std::vector<double> weights;
  for (int j = 0; j < POINTS; ++j) {
    points.push_back(ring_point(i, j));
    if (rational) weights.push_back(1.0 + 0.3 * ((i + j) % 3));
  }
  return section_of(points, weights, 0);
}

inline LoftSection closed_ring_section(int i, int closed) {
  std::vector<Point3> points;
  for (int j = 0; j < POINTS - 1; ++j) points.push_back(ring_point(i, j));
  points.push_back(points.front());
  return section_of(points, {}, closed);
}

// An array of the sections (shared).
inline GenericArray section_array(std::vector<LoftSection> &sections) {
  GenericArray array(static_cast<int>(sections.size()), &g_loft_section_type, 0);
  for (LoftSection &s : sections) array.append(&s);
  return array;
}

}  // namespace loft_skin_fixture
