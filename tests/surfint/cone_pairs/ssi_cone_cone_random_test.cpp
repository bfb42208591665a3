// Cone-cone pairs in general position, seeded: cones and cylinders of random apexes, axes, angles
// and radii crossing a cone about z, in both orders, within a box and without one. Every sample of
// every curve lies on both nappes by their implicit equations (and inside the box when there is
// one), crossing curves run along nA x nB with side codes that offset points confirm, and wherever
// dense sampling of the first cone finds it crossing the second, a returned curve passes within
// the tolerance. Without a box, a pair whose intersection runs off to infinity raises 20005.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "runtime/values/box3.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "surfint/records/ssi_pair_routines.h"
#include "tests/runtime/output_capture.h"
#include "tests/support/cone_shapes.h"
#include "tests/support/raised_code.h"
#include "tests/support/sanitized_build.h"
#include "tests/support/sign_change_points.h"
#include "tests/surfint/side_offsets.h"
#include "tests/surfint/ssi_pair_fixtures.h"
#include "tests/surfint/ssi_record_checks.h"

namespace {

using cone_shapes::ConeShape;
using cone_shapes::make_cone;
using cone_shapes::PI;
using ssi_test::record_range;

constexpr double BOX_HALF = 6.0;

// The implicit distance of p from the circular cone's nappe: (distance from the axis - radius at
// that height) times the cosine of the half angle. Continuous, zero on the nappe and at the apex
// only, positive beyond the apex.
double nappe_distance(const ConeDef &cone, const Point3 &p) {
  Vector3 off, radial, along;
  point3_diff(off, p, cone.base.centre);
  const double h = vec3_dot(off, cone.base.normal);
  vec3_sub(radial, off, vec3_scale(along, h, cone.base.normal));
  const double radius_here = vec3_length(cone.base.major_axis) + cone.sin_half_angle / cone.cos_half_angle * h;
  return (vec3_length(radial) - radius_here) * std::fabs(cone.cos_half_angle);
}

bool inside_box(const Point3 &p, double margin) {
  const double limit = BOX_HALF - margin;
  return std::fabs(p.x) <= limit && std::fabs(p.y) <= limit && std::fabs(p.z) <= limit;
}

// The points of the cone about z (apex height z0, half angle alpha, or a cylinder of radius r)
// where its generators and its circles cross b, by sign changes of b's implicit distance between
// dense samples, refined by bisection.
std::vector<Point3> crossings_of_z_cone(const ConeShape &shape, const ConeDef &b) {
  const double slope = shape.half_angle_deg == 0.0 ? 0.0 : std::tan(shape.half_angle_deg * PI / 180.0);
  const double z0 = shape.apex.z;
  auto at = [&](double angle, double z) {
    const double r = shape.half_angle_deg == 0.0 ? shape.radius : slope * (z - z0);
    return Point3(r * std::cos(angle), r * std::sin(angle), z);
  };
  const double z_low = shape.half_angle_deg == 0.0 ? -BOX_HALF : z0, z_high = BOX_HALF;
  const int lines = sanitized_sample_count(120), steps = sanitized_sample_count(240);
  std::vector<Point3> out;
  const auto distance_to_b = [&](const Point3 &p) { return nappe_distance(b, p); };
  auto scan = [&](auto point_of) { test_support::sign_change_points(point_of, distance_to_b, 0.0, 1.0, steps, 60, &out); };
  for (int i = 0; i < lines; ++i) {
    const double angle = 2.0 * PI * (i + 0.5) / lines;
    scan([&](double s) { return at(angle, z_low + (z_high - z_low) * s); });
    const double z = z_low + (z_high - z_low) * (i + 0.5) / lines;
    scan([&](double s) { return at(2.0 * PI * s, z); });
  }
  return out;
}

// Whether the intersection runs off to infinity, by dense sampling far out: the circles of the
// cone about z (both far ends of a cylinder) at a height no bounded curve of these sizes reaches
// cross b where a branch runs along a ruling shared by both cones.
bool runs_off_to_infinity(const ConeShape &shape, const ConeDef &b) {
  constexpr double FAR = 1e4;
  const int samples = sanitized_sample_count(3600);
  const bool cylinder = shape.half_angle_deg == 0.0;
  const double radius = cylinder ? shape.radius : FAR * std::tan(shape.half_angle_deg * PI / 180.0);
  for (const double z : cylinder ? std::vector<double>{-FAR, FAR} : std::vector<double>{shape.apex.z + FAR}) {
    const double first = nappe_distance(b, Point3(radius, 0.0, z));
    for (int k = 1; k < samples; ++k) {
      const double angle = 2.0 * PI * k / samples;
      if ((nappe_distance(b, Point3(radius * std::cos(angle), radius * std::sin(angle), z)) < 0.0) != (first < 0.0)) {
        return true;
      }
    }
  }
  return false;
}

struct RandomPair {
  ConeShape a, b;
};

// A: a cone or cylinder about z with its apex below the middle; B: any axis, its apex (or a point
// of its axis) near the middle, a cone's apex moved back along its axis so that it opens towards A.
RandomPair random_pair(std::mt19937 &rng) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  RandomPair p;
  const bool cylinder_a = u(rng) < 0.25, cylinder_b = u(rng) < 0.25;
  p.a.apex = Point3(0, 0, -4 + 2 * u(rng));
  p.a.axis = Vector3(0, 0, 1);
  p.a.half_angle_deg = cylinder_a ? 0.0 : 10 + 40 * u(rng);
  p.a.radius = 0.3 + u(rng);
  Vector3 axis;
  do {
    axis = Vector3(2 * u(rng) - 1, 2 * u(rng) - 1, 2 * u(rng) - 1);
  } while (vec3_length(axis) < 0.1 || vec3_length(axis) > 1.0);
  vec3_scale_in_place(axis, 1.0 / vec3_length(axis));
  Point3 root(-2 + 4 * u(rng), -2 + 4 * u(rng), -2 + 4 * u(rng));
  if (!cylinder_b) point3_sub_vec(root, root, vec3_scale(axis, 3.0, axis));
  p.b.apex = root;
  p.b.axis = axis;
  p.b.half_angle_deg = cylinder_b ? 0.0 : 10 + 40 * u(rng);
  p.b.radius = 0.3 + u(rng);
  return p;
}

// Within tol of the box's extent along the unit axis.
bool inside_slab(const Point3 &p, const UnitVector3 &axis, double tol) {
  const double half = BOX_HALF * (std::fabs(axis.x) + std::fabs(axis.y) + std::fabs(axis.z));
  return std::fabs(p.x * axis.x + p.y * axis.y + p.z * axis.z) <= half + tol;
}

// Fitted curves are clipped to the box; exact conic sections (of cones touching twice) only to the
// box's extent along the axis of the cone they were cut from.
enum class BoxLimit { NONE, BOX, AXIS_SLAB };

void expect_records_on_both(SurfaceIntersection *list, const ConeDef &first, const ConeDef &second,
                            BoxLimit limit) {
  const double tol = g_fit_tolerance;
  const int samples = sanitized_sample_count(100);
  for (SurfaceIntersection *r : ssi_test::records(list)) {
    if (r->curve == nullptr) {
      ASSERT_NE(r->start, nullptr) << "a coincidence record for crossing cones";
      EXPECT_LE(std::fabs(nappe_distance(first, r->start->position)), tol);
      EXPECT_LE(std::fabs(nappe_distance(second, r->start->position)), tol);
      continue;
    }
    const Interval range = record_range(r);
    for (int k = 0; k <= samples; ++k) {
      const double t = range.low + (range.high - range.low) * k / samples;
      Point3 p;
      Vector3 d1, d2;
      r->curve->evaluate(t, &p, &d1, &d2, 0, 1);
      ASSERT_LE(std::fabs(nappe_distance(first, p)), tol) << "t " << t;
      ASSERT_LE(std::fabs(nappe_distance(second, p)), tol) << "t " << t;
      if (limit == BoxLimit::BOX) {
        EXPECT_TRUE(inside_box(p, -tol)) << p.x << " " << p.y << " " << p.z;
      } else if (limit == BoxLimit::AXIS_SLAB) {
        EXPECT_TRUE(inside_slab(p, first.base.normal, tol) || inside_slab(p, second.base.normal, tol))
            << p.x << " " << p.y << " " << p.z;
      }
      if (r->kind != SSI_ORDINARY || k == 0 || k == samples || k % 10 != 5) continue;
      UnitVector3 na, nb;
      first.normal_at_point(&na, &p, nullptr);
      second.normal_at_point(&nb, &p, nullptr);
      Vector3 across;
      if (vec3_length(vec3_cross(across, na, nb)) < 0.3) continue;
      ssi_test::expect_tangent_and_side_codes(r, first, second, p, d1, 1e-3, ssi_test::signed_distance_by_foot,
                                              ssi_test::normal_by_foot);
    }
  }
}

// The pair within the box lies on both cones, and every crossing dense sampling finds well inside
// the box lies within 10 fit tolerances of a record.
void expect_traced_in_box(const ConeDef &first, const ConeDef &second, const Box3 &box, const std::vector<Point3> &truth,
                          double tolerance) {
  SurfaceIntersection *list = nullptr;
  ASSERT_EQ(raised_code([&] { list = ssi_cone_cone(&first, &second, &box); }), 0);
  expect_records_on_both(list, first, second, BoxLimit::BOX);
  for (const Point3 &x : truth) {
    if (!inside_box(x, 0.05)) continue;
    EXPECT_LE(ssi_test::distance_to_records(list, x), 10 * tolerance) << "(" << x.x << ", " << x.y << ", " << x.z << ")";
  }
  lib_free_surface_intersections(&list);
}

TEST(ConeConeRandom, SeededPairsInABoxAreTracedOnBothCones) {
  std::mt19937 rng(77);
  const Box3 box(Interval(-BOX_HALF, BOX_HALF), Interval(-BOX_HALF, BOX_HALF), Interval(-BOX_HALF, BOX_HALF));
  const int pairs = sanitized_sample_count(200);
  int crossing_pairs = 0;
  for (int i = 0; i < pairs; ++i) {
    const RandomPair pair = random_pair(rng);
    const ConeDef a = make_cone(pair.a), b = make_cone(pair.b);
    const std::vector<Point3> truth = crossings_of_z_cone(pair.a, b);
    if (!truth.empty()) ++crossing_pairs;
    for (const double tolerance : {1e-4, 1e-6}) {
      const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
      for (const bool exchange : {false, true}) {
        SCOPED_TRACE(testing::Message() << "pair " << i << ", fit tolerance " << tolerance
                                        << (exchange ? ", B first" : ", A first"));
        expect_traced_in_box(exchange ? b : a, exchange ? a : b, box, truth, tolerance);
      }
    }
  }
  // The seeds give mostly crossing pairs: the checks above are not vacuous.
  EXPECT_GT(crossing_pairs, pairs / 2);
}

// The first of the same seeded pairs with one cone reversed, A and B in turn: reversing a surface
// changes only orientations and codes, which the checks read from the reversed cone itself, and
// the curves stay those dense sampling finds.
TEST(ConeConeRandom, SeededPairsWithAConeReversedInABox) {
  std::mt19937 rng(77);
  const Box3 box(Interval(-BOX_HALF, BOX_HALF), Interval(-BOX_HALF, BOX_HALF), Interval(-BOX_HALF, BOX_HALF));
  const int pairs = sanitized_sample_count(50);
  for (int i = 0; i < pairs; ++i) {
    const RandomPair pair = random_pair(rng);
    ConeDef a = make_cone(pair.a), b = make_cone(pair.b);
    const std::vector<Point3> truth = crossings_of_z_cone(pair.a, b);
    ConeDef &turned = i % 2 == 0 ? a : b;
    ConeDef reversed;
    turned.reversed(&reversed);
    turned = reversed;
    for (const double tolerance : {1e-4, 1e-6}) {
      const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
      for (const bool exchange : {false, true}) {
        SCOPED_TRACE(testing::Message() << "pair " << i << (i % 2 == 0 ? ", A" : ", B") << " reversed, fit tolerance "
                                        << tolerance << (exchange ? ", B first" : ", A first"));
        expect_traced_in_box(exchange ? b : a, exchange ? a : b, box, truth, tolerance);
      }
    }
  }
}

// The same seeded pairs without a box: a bounded intersection is traced whole, and one that runs
// off to infinity, which no fitted curve can follow, raises 20005 in both orders.
TEST(ConeConeRandom, SeededPairsWithoutABoxAreTracedOrRaise20005) {
  std::mt19937 rng(77);
  const int pairs = sanitized_sample_count(200);
  int unbounded_pairs = 0, crossing_pairs = 0;
  for (int i = 0; i < pairs; ++i) {
    const RandomPair pair = random_pair(rng);
    const ConeDef a = make_cone(pair.a), b = make_cone(pair.b);
    const bool unbounded = runs_off_to_infinity(pair.a, b);
    const std::vector<Point3> truth = unbounded ? std::vector<Point3>{} : crossings_of_z_cone(pair.a, b);
    unbounded_pairs += unbounded ? 1 : 0;
    crossing_pairs += truth.empty() ? 0 : 1;
    for (const double tolerance : {1e-4, 1e-6}) {
      const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
      for (const bool exchange : {false, true}) {
        SCOPED_TRACE(testing::Message() << "pair " << i << ", fit tolerance " << tolerance
                                        << (exchange ? ", B first" : ", A first")
                                        << (unbounded ? ", unbounded" : ", bounded"));
        const ConeDef &first = exchange ? b : a, &second = exchange ? a : b;
        SurfaceIntersection *list = nullptr;
        const int code = raised_code([&] { list = ssi_cone_cone(&first, &second, nullptr); });
        if (unbounded) {
          EXPECT_EQ(code, MSG_SSI_GENERATOR_MISSES);
          EXPECT_EQ(list, nullptr);
          continue;
        }
        ASSERT_EQ(code, 0);
        expect_records_on_both(list, first, second, BoxLimit::NONE);
        for (const Point3 &x : truth) {
          EXPECT_LE(ssi_test::distance_to_records(list, x), 10 * tolerance) << "(" << x.x << ", " << x.y << ", " << x.z << ")";
        }
        lib_free_surface_intersections(&list);
      }
    }
  }
  // The seeds give both kinds, and bounded pairs that cross: the checks above are not vacuous.
  EXPECT_GT(unbounded_pairs, 0);
  EXPECT_GT(crossing_pairs, pairs / 2);
}

// Direction cones near contact: a cone A about z (half angle 30 degrees, apex at the origin) and a
// cone B tilted in the xz plane by the angle at which the two cones of ruling directions touch
// (from outside: 30 + 20 degrees, from inside: 30 - 10), then a little either way; B the mirror
// image of A in a plane, so that the cones touch twice and meet in two conics, one of them a
// hyperbola when the plane lies closer to A's axis than its half angle; and B a moved copy of A,
// meeting it in a plane section. Where the direction cones overlap, or the section is a hyperbola,
// a branch runs off to infinity: 20005 without a box, traced within one. Otherwise the curve
// closes (or there is none) and is traced without a box as well (just apart, the loop reaches far
// out, 4e5 to 8e5 for the rows 1e-4 degrees apart; FarReachingLoopsComeBackWholeOrRaise checks
// such loops whole).
TEST(ConeConeRandom, DirectionConesNearContactRunOffToInfinityOnlyWhenTheyOverlap) {
  const ConeShape shape_a{{0, 0, 0}, {0, 0, 1}, 30.0, 0.0};
  struct Row {
    ConeShape b;
    bool unbounded;
    bool conics = false;
  };
  // B's apex lies inside A for the touch from outside, beside A for the touch from inside: either
  // way the curve crosses the box. The direction cones overlap when the tilt lies strictly
  // between the difference and the sum of the half angles.
  const auto tilted = [](Point3 apex, double half_angle, double tilt_deg) {
    const double tilt = tilt_deg * PI / 180.0;
    const bool overlap = tilt_deg < 30.0 + half_angle && tilt_deg > 30.0 - half_angle;
    return Row{{apex, {std::sin(tilt), 0, std::cos(tilt)}, half_angle, 0.0}, overlap};
  };
  // The mirror plane through (1, 0, 0) at the given angle to A's axis: the axes then lie twice
  // that angle apart.
  const auto mirrored = [](double plane_angle_deg) {
    const double c = std::cos(plane_angle_deg * PI / 180.0), s = std::sin(plane_angle_deg * PI / 180.0);
    return Row{{{2 * c * c, 0, 2 * c * s}, {-2 * s * c, 0, 1 - 2 * s * s}, 30.0, 0.0}, plane_angle_deg < 30.0, true};
  };
  const Row rows[] = {
      tilted({0.3, 0, 2}, 20.0, 50.0 - 1.0), tilted({0.3, 0, 2}, 20.0, 50.0 - 1e-4),
      tilted({0.3, 0, 2}, 20.0, 50.0 + 1e-4), tilted({0.3, 0, 2}, 20.0, 50.0 + 1.0),
      tilted({2, 0, 0.5}, 10.0, 20.0 + 1.0), tilted({2, 0, 0.5}, 10.0, 20.0 + 1e-4),
      tilted({2, 0, 0.5}, 10.0, 20.0 - 1e-4), tilted({2, 0, 0.5}, 10.0, 20.0 - 1.0),
      mirrored(20.0), mirrored(60.0),
      // Copies of A moved aside (the hyperbola in the plane halfway) and up inside it (nothing),
      // and the copy aside turned a little either way about y, which makes the direction cones cross
      // (turned towards A, the cones touch twice far out and meet in conic sections).
      {{{2, 0, 0}, {0, 0, 1}, 30.0, 0.0}, true}, {{{1, 0, 4}, {0, 0, 1}, 30.0, 0.0}, false},
      {{{2, 0, 0}, {1e-6, 0, 1}, 30.0, 0.0}, true}, {{{2, 0, 0}, {-1e-6, 0, 1}, 30.0, 0.0}, true, true},
      {{{2, 0, 0}, {1e-4, 0, 1}, 30.0, 0.0}, true}, {{{2, 0, 0}, {-1e-4, 0, 1}, 30.0, 0.0}, true, true},
  };
  const Box3 box(Interval(-BOX_HALF, BOX_HALF), Interval(-BOX_HALF, BOX_HALF), Interval(-BOX_HALF, BOX_HALF));
  for (const Row &row : rows) {
    const ConeDef a = make_cone(shape_a), b = make_cone(row.b);
    const bool unbounded = row.unbounded;
    const std::vector<Point3> truth = crossings_of_z_cone(shape_a, b);
    for (const double tolerance : {1e-4, 1e-6}) {
      const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
      for (const bool exchange : {false, true}) {
        for (const Box3 *limit : {&box, static_cast<const Box3 *>(nullptr)}) {
          SCOPED_TRACE(testing::Message() << "B's axis (" << row.b.axis.x << ", " << row.b.axis.z << "), half angle "
                                          << row.b.half_angle_deg << ", fit tolerance " << tolerance
                                          << (exchange ? ", B first" : ", A first")
                                          << (limit != nullptr ? ", in a box" : ", no box"));
          const ConeDef &first = exchange ? b : a, &second = exchange ? a : b;
          SurfaceIntersection *list = nullptr;
          const int code = raised_code([&] { list = ssi_cone_cone(&first, &second, limit); });
          if (unbounded && limit == nullptr) {
            EXPECT_EQ(code, MSG_SSI_GENERATOR_MISSES);
            continue;
          }
          ASSERT_EQ(code, 0);
          expect_records_on_both(list, first, second,
                                 limit == nullptr ? BoxLimit::NONE : row.conics ? BoxLimit::AXIS_SLAB : BoxLimit::BOX);
          for (const Point3 &x : truth) {
            if (limit != nullptr && !inside_box(x, 0.05)) continue;
            EXPECT_LE(ssi_test::distance_to_records(list, x), 10 * tolerance)
                << "(" << x.x << ", " << x.y << ", " << x.z << ")";
          }
          lib_free_surface_intersections(&list);
        }
      }
    }
  }
}

}  // namespace

namespace {

// The free ends of the fitted curves of list: spline ends without an end point record.
std::vector<Point3> free_curve_ends(const SurfaceIntersection *list) {
  std::vector<Point3> ends;
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve == nullptr || r->curve->kind() != CURVE_SPLINE || r->curve->period() != 0.0) continue;
    const Interval range = record_range(r);
    Point3 p;
    if (r->start == nullptr) ends.push_back((r->curve->evaluate(range.low, &p, nullptr, nullptr, 0, 1), p));
    if (r->end == nullptr) ends.push_back((r->curve->evaluate(range.high, &p, nullptr, nullptr, 0, 1), p));
  }
  return ends;
}

// Where the circles of the cone about z (apex at the origin, half angle 30 degrees) at heights
// from the box up to far out cross b, by sign changes over dense angles and bisection: the whole
// circle coarsely and, densely, the narrow band about the xz plane's x > 0 side where the loops
// of the near-contact rows run out.
std::vector<Point3> far_crossings_of_z_cone(const ConeDef &b, double far) {
  const double slope = std::tan(PI / 6.0);
  std::vector<Point3> out;
  // The heights and the band stay dense under the sanitizer too (they cost little beside the
  // intersections): the loops' arms lie a few 1e-4 radians apart.
  const int heights = 60, coarse = sanitized_sample_count(720), dense = 4000;
  constexpr double BAND = 0.05;
  for (int i = 0; i <= heights; ++i) {
    const double z = BOX_HALF * std::pow(far / BOX_HALF, static_cast<double>(i) / heights);
    const auto at = [&](double angle) { return Point3(slope * z * std::cos(angle), slope * z * std::sin(angle), z); };
    const auto distance_to_b = [&](const Point3 &p) { return nappe_distance(b, p); };
    const auto scan = [&](double low, double high, int steps) {
      test_support::sign_change_points(at, distance_to_b, low, high, steps, 80, &out);
    };
    scan(BAND, 2.0 * PI - BAND, coarse);
    scan(-BAND, BAND, dense);
  }
  return out;
}

// Far out the cones meet at angles too shallow for the side-code check by offset points: there
// every sample's direction is checked against nA x nB alone, wherever the normals' cross product
// is long enough (1e-6) that a point a rounding's width off the curve does not turn it.
void expect_directions_along_normals_cross(const SurfaceIntersection *list, const ConeDef &first,
                                           const ConeDef &second) {
  const int samples = sanitized_sample_count(400);
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve == nullptr || r->kind != SSI_ORDINARY) continue;
    const Interval range = record_range(r);
    for (int k = 1; k < samples; ++k) {
      Point3 p;
      Vector3 d1, across;
      r->curve->evaluate(range.low + (range.high - range.low) * k / samples, &p, &d1, nullptr, 0, 0);
      UnitVector3 na, nb;
      first.normal_at_point(&na, &p, nullptr);
      second.normal_at_point(&nb, &p, nullptr);
      vec3_cross(across, na, nb);
      if (vec3_length(across) < 1e-6) continue;
      EXPECT_GT(vec3_dot(d1, across) / (vec3_length(d1) * vec3_length(across)), 0.99)
          << "at (" << p.x << ", " << p.y << ", " << p.z << ")";
    }
  }
}

}  // namespace

// Loops that reach far out beside a near-contact of the direction cones (B tilted just past where
// the cones of ruling directions touch, from outside and from inside, by 1e-2 down to 1e-5
// degrees, and a cylinder whose axis lies 1e-2 to 1e-4 degrees outside A's directions: the loops
// reach about 4e3 to 7e6 out, where the cones run nearly tangent). Without a box the answer is the
// whole loop: every sample on both cones along nA x nB, every free end of a fitted curve meeting
// another, and every crossing of A's far circles with B on a curve (across the band of points
// within the tolerance of both). In a box the same checks hold with ends on the box. At 1e-7 to
// 1e-9 degrees the tips lie 4e8 to 4e10 out, where the coordinates' rounding alone reaches a fit
// tolerance of 1e-6: that raises 18008 rather than coming back astray or with a gap, and 1e-4 is
// met. Overlapping by 1e-5 degrees, the direction cones let a branch run off: 20005.
TEST(ConeConeRandom, FarReachingLoopsComeBackWholeOrRaise) {
  const ConeShape shape_a{{0, 0, 0}, {0, 0, 1}, 30.0, 0.0};
  enum Answer { WHOLE, UNSETTLED, RUNS_OFF };
  struct Row {
    Point3 apex;
    double half_angle, tilt_deg, reach;
    Answer answer;
    double radius = 0.0;  // of a cylinder (half angle 0)
    bool sanitized = false;  // kept in the sanitizer build, where each call costs many times more
  };
  const Row rows[] = {
      {{0.3, 0, 2}, 20.0, 50.0 + 1e-2, 5e3, WHOLE},
      {{0.3, 0, 2}, 20.0, 50.0 + 1e-3, 5e4, WHOLE},
      {{0.3, 0, 2}, 20.0, 50.0 + 1e-4, 5e5, WHOLE, 0.0, true},
      {{0.3, 0, 2}, 20.0, 50.0 + 1e-5, 5e6, WHOLE},
      {{0.3, 0, 2}, 20.0, 50.0 + 1e-7, 0.0, UNSETTLED},
      {{0.3, 0, 2}, 20.0, 50.0 + 1e-9, 0.0, UNSETTLED, 0.0, true},
      {{0.3, 0, 2}, 20.0, 50.0 - 1e-5, 0.0, RUNS_OFF, 0.0, true},
      {{2, 0, 0.5}, 10.0, 20.0 - 1e-2, 9e3, WHOLE},
      {{2, 0, 0.5}, 10.0, 20.0 - 1e-3, 9e4, WHOLE, 0.0, true},
      {{2, 0, 0.5}, 10.0, 20.0 - 1e-4, 9e5, WHOLE},
      {{2, 0, 0.5}, 10.0, 20.0 - 1e-5, 9e6, WHOLE},
      {{2, 0, 0.5}, 10.0, 20.0 - 1e-7, 0.0, UNSETTLED},
      {{2, 0, 0.5}, 10.0, 20.0 - 1e-8, 0.0, UNSETTLED},
      {{2, 0, 0.5}, 10.0, 20.0 + 1e-5, 0.0, RUNS_OFF},
      {{0.3, 0, 2}, 0.0, 30.0 + 1e-2, 6e3, WHOLE, 0.2},
      {{0.3, 0, 2}, 0.0, 30.0 + 1e-3, 6e4, WHOLE, 0.2, true},
      {{0.3, 0, 2}, 0.0, 30.0 + 1e-4, 6e5, WHOLE, 0.2},
  };
  const Box3 box(Interval(-BOX_HALF, BOX_HALF), Interval(-BOX_HALF, BOX_HALF), Interval(-BOX_HALF, BOX_HALF));
  for (const Row &row : rows) {
#ifdef KERNEL_TEST_SANITIZED
    if (!row.sanitized) continue;
#endif
    const double tilt = row.tilt_deg * PI / 180.0;
    const ConeShape shape_b{row.apex, {std::sin(tilt), 0, std::cos(tilt)}, row.half_angle, row.radius};
    const ConeDef a = make_cone(shape_a), b = make_cone(shape_b);
    const std::vector<Point3> near_truth = crossings_of_z_cone(shape_a, b);
    const std::vector<Point3> far_truth =
        row.answer == WHOLE ? far_crossings_of_z_cone(b, row.reach) : std::vector<Point3>{};
    ASSERT_TRUE(row.answer != WHOLE || !far_truth.empty());
    for (const double tolerance : {1e-4, 1e-6}) {
      const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
      for (const bool exchange : {false, true}) {
        for (const Box3 *limit : {&box, static_cast<const Box3 *>(nullptr)}) {
          SCOPED_TRACE(testing::Message() << "tilt " << row.tilt_deg << ", half angle " << row.half_angle
                                          << ", fit tolerance " << tolerance << (exchange ? ", B first" : ", A first")
                                          << (limit != nullptr ? ", in a box" : ", no box"));
          const ConeDef &first = exchange ? b : a, &second = exchange ? a : b;
          SurfaceIntersection *list = nullptr;
          const int code = raised_code([&] { list = ssi_cone_cone(&first, &second, limit); });
          if (row.answer == RUNS_OFF && limit == nullptr) {
            EXPECT_EQ(code, MSG_SSI_GENERATOR_MISSES);
            EXPECT_EQ(list, nullptr);
            continue;
          }
          if (row.answer == UNSETTLED && limit == nullptr && tolerance < 1e-5) {
            EXPECT_EQ(code, MSG_PROC_CURVE_NOT_CONVERGED);
            EXPECT_EQ(list, nullptr);
            continue;
          }
          ASSERT_EQ(code, 0);
          ASSERT_NE(list, nullptr);
          expect_records_on_both(list, first, second, limit == nullptr ? BoxLimit::NONE : BoxLimit::BOX);
          expect_directions_along_normals_cross(list, first, second);
          const std::vector<Point3> ends = free_curve_ends(list);
          for (std::size_t i = 0; i < ends.size(); ++i) {
            if (limit != nullptr && !inside_box(ends[i], 10 * tolerance)) continue;
            double nearest = 1e300;
            for (std::size_t j = 0; j < ends.size(); ++j) {
              Vector3 gap;
              if (j != i) nearest = std::fmin(nearest, vec3_length(point3_diff(gap, ends[i], ends[j])));
            }
            EXPECT_LE(nearest, 10 * tolerance) << "a free end at (" << ends[i].x << ", " << ends[i].y << ", "
                                               << ends[i].z << ")";
          }
          // Where the cones meet at the angle theta, the points within a tolerance of both form a
          // band a tolerance over sin theta wide about the curve: the crossing and the curve may
          // lie that far apart across it.
          for (const std::vector<Point3> *truth : {&near_truth, &far_truth}) {
            for (const Point3 &x : *truth) {
              if (limit != nullptr && !inside_box(x, 0.05)) continue;
              UnitVector3 na, nb;
              a.normal_at_point(&na, &x, nullptr);
              b.normal_at_point(&nb, &x, nullptr);
              Vector3 across;
              const double band = 10 * tolerance / std::fmin(1.0, vec3_length(vec3_cross(across, na, nb)));
              EXPECT_LE(ssi_test::distance_to_records(list, x), band) << "(" << x.x << ", " << x.y << ", " << x.z << ")";
            }
          }
          lib_free_surface_intersections(&list);
        }
      }
    }
  }
}
