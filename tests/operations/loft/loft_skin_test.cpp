#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "operations/loft/loft_section.h"
#include "operations/loft/loft_skin.h"
#include "operations/loft/loft_trace.h"
#include "runtime/messages/debug_print.h"
#include "runtime/containers/homogeneous_array.h"
#include "runtime/values/param2.h"
#include "spline/surfaces/spline_surface_data.h"
#include "tests/operations/loft/loft_section_checks.h"
#include "tests/operations/loft/loft_skin_fixtures.h"
#include "tests/runtime/output_capture.h"
#include "tests/support/raised_code.h"
#include "tests/support/sanitized_build.h"

namespace {

using loft_skin_fixture::closed_ring_section;
using loft_skin_fixture::DEGREE;
using loft_skin_fixture::POINTS;
using loft_skin_fixture::ring_section;
using loft_skin_fixture::section_array;

// The surface's u parameter of section i: its distinct u knot i.
double section_u(const SplineSurfaceRef &surface, int i) {
  KnotArray k;
  surface.knots_u(k);
  return *k.value(i);
}

Point3 surface_point(const SplineSurfaceRef &surface, double u, double v) {
  Point3 p;
  return SplineSurfaceData::point_at(p, Param2(u, v), surface.data());
}

Vector3 surface_u_derivative(const SplineSurfaceRef &surface, double u, double v) {
  Point3 p;
  Vector3 d[2];
  SplineSurfaceData::evaluate(Param2(u, v), surface.data(), &p, d, nullptr);
  return d[0];
}

double distance(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }
double distance(const Vector3 &a, const Vector3 &b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// The chord-length parameters the skin is to use: mean distances of corresponding points.
std::vector<double> chord_params(std::vector<LoftSection> &truth) {
  std::vector<double> t = {0.0};
  for (size_t i = 1; i < truth.size(); ++i) {
    double sum = 0.0;
    for (int j = 0; j < POINTS; ++j) {
      Point3 a, b;
      sum += distance(truth[i - 1].position(j).cartesian(a), truth[i].position(j).cartesian(b));
    }
    t.push_back(t.back() + sum / POINTS);
  }
  return t;
}

// The vector curve of a section's row k at v, by de Boor on the section's knots.
Vector3 row_vector(LoftSection &s, int k, double v) {
  const std::array<double, 4> h = loft_checks::de_boor(
      s, v, [&](int i) { return loft_checks::homogeneous(*homogeneous_array_point(s.row(k), i), 0.0); });
  return Vector3(h[0], h[1], h[2]);
}

void set_vector_row(LoftSection &s, int k, const std::vector<Vector3> &vectors) {
  GenericArray &row = s.row(k);
  for (int j = 0; j < POINTS; ++j)
    *homogeneous_array_point(row, j) = HomogeneousPoint(HP_VECTOR | 3, {vectors[j].x, vectors[j].y, vectors[j].z});
}

struct SkinCase {
  const char *name;
  int sections;
  bool rational;
};

TEST(LoftSkin, PassesThroughEverySection) {
  const SkinCase cases[] = {{"two", 2, false}, {"three", 3, false}, {"five", 5, false},
                            {"two rational", 2, true}, {"four rational", 4, true}};
  const int samples = sanitized_sample_count(200);
  for (const SkinCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<LoftSection> input, truth;
    for (int i = 0; i < c.sections; ++i) {
      input.push_back(ring_section(i, c.rational));
      truth.push_back(ring_section(i, c.rational));
    }
    GenericArray sections = section_array(input);
    SplineSurfaceRef surface;
    loft_skin(surface, sections);
    ASSERT_TRUE(surface.is_filled());
    EXPECT_EQ(surface.degree_u(), 3);
    EXPECT_EQ(surface.degree_v(), DEGREE);
    EXPECT_EQ(surface.is_rational(), c.rational ? 1 : 0);
    for (int i = 0; i < c.sections; ++i) {
      const double u = section_u(surface, i);
      for (int k = 0; k <= samples; ++k) {
        const double v = static_cast<double>(k) / samples;
        EXPECT_LT(distance(surface_point(surface, u, v), loft_checks::evaluate(truth[i], v)), 1e-12)
            << "section " << i << " v " << v;
      }
    }
  }
}

TEST(LoftSkin, TwoSectionsWithoutDerivativesAreStraightAcross) {
  std::vector<LoftSection> input = {ring_section(0, false), ring_section(2, false)};
  LoftSection p0 = ring_section(0, false), p1 = ring_section(2, false);
  GenericArray sections = section_array(input);
  SplineSurfaceRef surface;
  loft_skin(surface, sections);
  ASSERT_TRUE(surface.is_filled());
  ASSERT_EQ(surface.count_u(), 4);
  ASSERT_EQ(surface.count_v(), POINTS);
  for (int j = 0; j < POINTS; ++j) {
    SCOPED_TRACE(j);
    Point3 a, b, near, far;
    p0.position(j).cartesian(a);
    p1.position(j).cartesian(b);
    surface.control_point(1, j).cartesian(near);
    surface.control_point(2, j).cartesian(far);
    Point3 expected_near, expected_far;
    EXPECT_LT(distance(near, point3_interpolate(expected_near, 1.0 / 3.0, a, b)), 1e-14);
    EXPECT_LT(distance(far, point3_interpolate(expected_far, 2.0 / 3.0, a, b)), 1e-14);
  }
}

TEST(LoftSkin, DerivativeRowsAreTheSurfaceCrossDerivatives) {
  // The first section's row +1 and the others' row -1, each the derivative in the chord-length
  // parameter, so the mapped surface's u-derivative is that vector times the whole chord length.
  const int counts[] = {2, 3};
  const int samples = sanitized_sample_count(100);
  for (int count : counts) {
    SCOPED_TRACE(count);
    std::vector<LoftSection> input, truth;
    for (int i = 0; i < count; ++i) {
      input.push_back(ring_section(i, false));
      truth.push_back(ring_section(i, false));
      std::vector<Vector3> vectors;
      for (int j = 0; j < POINTS; ++j) vectors.push_back(Vector3(0.2 * j - 0.3 * i, 0.1 * i, 1.0 + 0.05 * j));
      const int k = i == 0 ? 1 : -1;
      set_vector_row(input.back(), k, vectors);
      set_vector_row(truth.back(), k, vectors);
    }
    const double length = chord_params(truth).back();
    GenericArray sections = section_array(input);
    SplineSurfaceRef surface;
    loft_skin(surface, sections);
    ASSERT_TRUE(surface.is_filled());
    for (int i = 0; i < count; ++i) {
      const double u = section_u(surface, i);
      for (int s = 0; s <= samples; ++s) {
        const double v = static_cast<double>(s) / samples;
        Vector3 expected;
        vec3_scale(expected, length, row_vector(truth[i], i == 0 ? 1 : -1, v));
        EXPECT_LT(distance(surface_u_derivative(surface, u, v), expected), 1e-10) << "section " << i << " v " << v;
        EXPECT_LT(distance(surface_point(surface, u, v), loft_checks::evaluate(truth[i], v)), 1e-12);
      }
    }
  }
}

TEST(LoftSkin, ThreeSectionsLeaveTheirEndsAlongTheParabola) {
  std::vector<LoftSection> input, truth;
  for (int i = 0; i < 3; ++i) {
    input.push_back(ring_section(i, false));
    truth.push_back(ring_section(i, false));
  }
  const std::vector<double> t = chord_params(truth);
  GenericArray sections = section_array(input);
  SplineSurfaceRef surface;
  loft_skin(surface, sections);
  ASSERT_TRUE(surface.is_filled());
  const int samples = sanitized_sample_count(100);
  // The Lagrange parabola's derivative at an end, through the three sections at t.
  struct End {
    double u;
    double at;
  } ends[] = {{0.0, t[0]}, {1.0, t[2]}};
  for (const End &end : ends) {
    SCOPED_TRACE(end.u);
    const double w0 = (2 * end.at - t[1] - t[2]) / ((t[0] - t[1]) * (t[0] - t[2]));
    const double w1 = (2 * end.at - t[0] - t[2]) / ((t[1] - t[0]) * (t[1] - t[2]));
    const double w2 = (2 * end.at - t[0] - t[1]) / ((t[2] - t[0]) * (t[2] - t[1]));
    for (int s = 0; s <= samples; ++s) {
      const double v = static_cast<double>(s) / samples;
      const Point3 p0 = loft_checks::evaluate(truth[0], v), p1 = loft_checks::evaluate(truth[1], v),
                   p2 = loft_checks::evaluate(truth[2], v);
      const Vector3 expected(t[2] * (w0 * p0.x + w1 * p1.x + w2 * p2.x), t[2] * (w0 * p0.y + w1 * p1.y + w2 * p2.y),
                             t[2] * (w0 * p0.z + w1 * p1.z + w2 * p2.z));
      EXPECT_LT(distance(surface_u_derivative(surface, end.u, v), expected), 1e-10) << v;
    }
  }
}

TEST(LoftSkin, ClosedAlongTheSectionsOnlyWhenEverySectionIs) {
  struct Case {
    const char *name;
    int first_closed, second_closed;
    int expect_periodic;
  } cases[] = {{"both", 1, 1, 1}, {"first only", 1, 0, 0}, {"second only", 0, 1, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<LoftSection> input = {closed_ring_section(0, c.first_closed), closed_ring_section(1, c.second_closed)};
    GenericArray sections = section_array(input);
    SplineSurfaceRef surface;
    loft_skin(surface, sections);
    ASSERT_TRUE(surface.is_filled());
    // Geometrically every case closes; only sections all marked closed make the seam periodic.
    EXPECT_EQ(SplineSurfaceData::periodic_v(surface.data()) != 0, c.expect_periodic != 0);
    EXPECT_EQ(SplineSurfaceData::periodic_u(surface.data()), 0);
  }
}

TEST(LoftSkin, FewerThanTwoSectionsGiveNothingAndSectionsThatDoNotFitRaise) {
  std::vector<LoftSection> one = {ring_section(0, false)};
  GenericArray single = section_array(one);
  SplineSurfaceRef surface;
  loft_skin(surface, single);
  EXPECT_FALSE(surface.is_filled());

  std::vector<LoftSection> twice = {ring_section(1, false), ring_section(1, false)};
  GenericArray coincident = section_array(twice);
  EXPECT_EQ(raised_code([&] { loft_skin(surface, coincident); }), 302001);
  EXPECT_FALSE(surface.is_filled());

  // A line of degree one beside a cubic, and an empty section.
  LoftSection line;
  line.make_line(HomogeneousPoint(Point3(0, 0, 5), 0.0), HomogeneousPoint(Point3(1, 0, 5), 0.0), 0);
  std::vector<LoftSection> mixed = {ring_section(0, false), line};
  GenericArray degrees = section_array(mixed);
  EXPECT_EQ(raised_code([&] { loft_skin(surface, degrees); }), 302001);
  std::vector<LoftSection> with_empty = {ring_section(0, false), LoftSection()};
  GenericArray empty = section_array(with_empty);
  EXPECT_EQ(raised_code([&] { loft_skin(surface, empty); }), 302001);
}

TEST(LoftSkin, TraceReportsWhereTheSurfaceCreases) {
  // Quadratic sections turning a right angle at their double knot: the surface creases along
  // that knot line by 90 degrees; without the trace nothing is written.
  const double flat[] = {0, 0, 0.5, 0.5, 1, 1};
  auto corner = [&](double z) {
    GenericArray row;
    homogeneous_point_array(row, 5, 5);
    const Point3 points[] = {{0, 0, z}, {0.5, 0, z}, {1, 0, z}, {1, 0.5, z}, {1, 1, z}};
    for (int j = 0; j < 5; ++j) *homogeneous_array_point(row, j) = HomogeneousPoint(points[j], 0.0);
    KnotArray knots;
    knot_array_from_vector(knots, 6, flat);
    LoftSection s;
    s.make_single_row(2, row, knots, 0);
    return s;
  };
  for (int level : {0, 20}) {
    SCOPED_TRACE(level);
    CapturedStream trace;
    ScopedValue<FILE *> debug(g_debug_file, trace.file());
    ScopedValue<int> option(trace_spline_definitions.level, level);
    std::vector<LoftSection> input = {corner(0.0), corner(1.0)};
    GenericArray sections = section_array(input);
    SplineSurfaceRef surface;
    loft_skin(surface, sections);
    ASSERT_TRUE(surface.is_filled());
    const std::string text = trace.text();
    EXPECT_EQ(text.find("turns by 90 degrees") != std::string::npos, level == 20) << text;
  }
}

// Degree-one sections with one interior corner: a, b, target and the expected meeting point.
struct RepairCase {
  const char *name;
  std::vector<Point3> a, b;
  Point3 expected_middle;  // the row's corner point after the repair
};

TEST(LoftEndRowRepair, CornerMovesOntoTheLineOfItsNeighbours) {
  // The straight row 2/3 a + 1/3 b of a polygon that runs in x and one that runs in y, both
  // straight at the corner but dividing their chords differently (1/3 and 2/3), bends at the
  // corner; the repair moves the corner along the line from a's corner to b's point at a's ratio
  // (0, 1, 1) until it lines up again: at (2/3, 1/3, 1/3).
  const RepairCase cases[] = {
      {"different ratios", {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, {{0, 0, 1}, {0, 2, 1}, {0, 3, 1}}, {2.0 / 3, 1.0 / 3, 1.0 / 3}},
      // Equal ratios keep the straight row straight: nothing moves.
      {"equal ratios", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}}, {2.0 / 3, 1.0 / 3, 1.0 / 3}},
      // b bends at its corner: no repair, the row keeps 2/3 a + 1/3 b.
      {"b bent", {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, {{0, 0, 1}, {1, 2, 1}, {0, 3, 1}}, {1.0, 2.0 / 3, 1.0 / 3}},
  };
  const double flat[] = {0, 0.5, 1};
  for (const RepairCase &c : cases) {
    SCOPED_TRACE(c.name);
    auto polygon = [&](const std::vector<Point3> &p) {
      GenericArray row;
      homogeneous_point_array(row, 3, 3);
      for (int j = 0; j < 3; ++j) *homogeneous_array_point(row, j) = HomogeneousPoint(p[j], 0.0);
      KnotArray knots;
      knot_array_from_vector(knots, 3, flat);
      LoftSection s;
      s.make_single_row(1, row, knots, 0);
      return s;
    };
    LoftSection a = polygon(c.a), b = polygon(c.b);
    std::vector<Point3> straight;
    for (int j = 0; j < 3; ++j) {
      Point3 p;
      straight.push_back(point3_interpolate(p, 1.0 / 3.0, c.a[j], c.b[j]));
    }
    LoftSection r = polygon(straight);
    loft_end_row_repair(r.row(0), a, b);
    Point3 ends[2], middle;
    r.position(0).cartesian(ends[0]);
    r.position(2).cartesian(ends[1]);
    r.position(1).cartesian(middle);
    EXPECT_LT(distance(middle, c.expected_middle), 1e-14);
    EXPECT_LT(distance(ends[0], straight[0]), 1e-15);
    EXPECT_LT(distance(ends[1], straight[2]), 1e-15);
  }
}

TEST(LoftEndRowRepair, SeamOfClosedSectionsMovesBothEnds) {
  // Closed degree-one polygons whose seams sit on straight sides: a's at a third of its side, b's
  // at two thirds of a side turned the other way; the straight row 2/3 a + 1/3 b bends at the
  // seam, and both its seam points move to (2/3, 1/3, 1/3), where the line from a's seam towards
  // b's point at a's ratio meets the row's line.
  const std::vector<Point3> a = {{1, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}, {0, 0, 0}, {1, 0, 0}};
  const std::vector<Point3> b = {{0, 2, 1}, {0, 3, 1}, {-3, 3, 1}, {-3, 0, 1}, {0, 0, 1}, {0, 2, 1}};
  const double flat[] = {0, 1, 2, 3, 4, 5};
  auto polygon = [&](const std::vector<Point3> &p) {
    GenericArray row;
    homogeneous_point_array(row, 6, 6);
    for (int j = 0; j < 6; ++j) *homogeneous_array_point(row, j) = HomogeneousPoint(p[j], 0.0);
    KnotArray knots;
    knot_array_from_vector(knots, 6, flat);
    LoftSection s;
    s.make_single_row(1, row, knots, 1);
    return s;
  };
  std::vector<Point3> straight;
  for (int j = 0; j < 6; ++j) {
    Point3 p;
    straight.push_back(point3_interpolate(p, 1.0 / 3.0, a[j], b[j]));
  }
  LoftSection sa = polygon(a), sb = polygon(b), r = polygon(straight);
  loft_end_row_repair(r.row(0), sa, sb);
  const Point3 expected(2.0 / 3, 1.0 / 3, 1.0 / 3);
  for (int j = 0; j < 6; ++j) {
    SCOPED_TRACE(j);
    Point3 p;
    r.position(j).cartesian(p);
    EXPECT_LT(distance(p, j == 0 || j == 5 ? expected : straight[j]), 1e-14);
  }
}

}  // namespace
