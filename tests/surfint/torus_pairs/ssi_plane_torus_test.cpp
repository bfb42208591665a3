// Plane and torus: the closed-form sections (parallel circles, the touching circle, tube circles,
// the Villarceau circles, the horn torus's point), misses, and planes in general position whose
// traced curves must lie on both surfaces and run along nA x nB.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "surfint/records/ssi_intersect.h"
#include "surfint/records/ssi_pair_routines.h"
#include "tests/runtime/output_capture.h"
#include "tests/support/point_distance.h"
#include "tests/support/raised_code.h"
#include "tests/support/sanitized_build.h"
#include "tests/surfint/ssi_pair_fixtures.h"
#include "tests/surfint/ssi_record_checks.h"
#include "tests/surfint/torus_shape.h"

namespace {

using ssi_test::Owned;
using ssi_test::record_range;
using ssi_test::torus_gap;

const Point3 ORIGIN(0, 0, 0);

TorusDef make_torus(const Point3 &centre, const Vector3 &axis, double major, double minor) {
  const UnitVector3 unit(axis);
  const Vector3 a = unit;
  return TorusDef(&centre, &a, major, minor);
}

PlaneDef make_plane(const Point3 &root, const Vector3 &normal) {
  const UnitVector3 unit(normal);
  const Vector3 n = unit;
  return PlaneDef(&root, &n);
}

double plane_gap(const PlaneDef &plane, const Point3 &p) {
  Vector3 v;
  return std::fabs(vec3_dot(point3_diff(v, p, plane.root), plane.normal));
}

int count(const SurfaceIntersection *list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

// Every sample of every curve lies on both surfaces within tol, and the curve runs along
// nA x nB wherever that is well defined.
void expect_on_both_and_oriented(const SurfaceIntersection *list, const PlaneDef &plane, const TorusDef &torus,
                                 int swapped, double tol) {
  const int samples = sanitized_sample_count(200);
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve == nullptr) continue;
    const Interval range = record_range(r);
    for (int k = 0; k <= samples; ++k) {
      const double t = range.low + (range.high - range.low) * k / samples;
      Point3 p;
      r->curve->point_at(&p, t, 0, 1);
      ASSERT_LE(plane_gap(plane, p), tol) << "t " << t;
      ASSERT_LE(torus_gap(torus, p), tol) << "t " << t;
      Vector3 d;
      r->curve->derivative_at(&d, t, 0, 1);
      UnitVector3 nt;
      torus.normal_at_point(&nt, &p, nullptr);
      Vector3 cross;
      if (swapped) {
        vec3_cross(cross, nt, plane.normal);
      } else {
        vec3_cross(cross, plane.normal, nt);
      }
      // Near a tangency nA x nB vanishes and says nothing.
      if (vec3_length(cross) < 1e-2) continue;
      ASSERT_GT(vec3_dot(cross, d), 0.0) << "t " << t;
    }
  }
}

// Every point of a grid on the torus that lies close to the plane lies near a returned curve:
// no branch is missing.
void expect_no_branch_missing(const SurfaceIntersection *list, const PlaneDef &plane, const TorusDef &torus) {
  std::vector<Point3> on_curves;
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve == nullptr) {
      if (r->start != nullptr) on_curves.push_back(r->start->position);
      continue;
    }
    const Interval range = record_range(r);
    for (int k = 0; k <= 400; ++k) {
      Point3 p;
      r->curve->point_at(&p, range.low + (range.high - range.low) * k / 400, 0, 1);
      on_curves.push_back(p);
    }
  }
  Interval u_range, v_range;
  torus.u_range(&u_range, nullptr);
  torus.v_range(&v_range, nullptr);
  const int n = sanitized_sample_count(150);
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      const Param2 uv(u_range.low + (u_range.high - u_range.low) * i / n,
                      v_range.low + (v_range.high - v_range.low) * j / n);
      Point3 p;
      torus.evaluate(&uv, &p, nullptr, nullptr);
      if (plane_gap(plane, p) > 2e-3) continue;
      double nearest = 1e300;
      for (const Point3 &q : on_curves) nearest = std::fmin(nearest, distance(p, q));
      ASSERT_LT(nearest, 0.1) << "torus point (" << p.x << ", " << p.y << ", " << p.z << ")";
    }
  }
}

double circle_radius(const SurfaceIntersection *r) {
  const EllipseDef *e = static_cast<const EllipseDef *>(r->curve);
  return vec3_length(e->major_axis);
}

const Point3 &circle_centre(const SurfaceIntersection *r) { return static_cast<const EllipseDef *>(r->curve)->centre; }

TEST(SsiPlaneTorus, PerpendicularPlanesGiveParallelCircles) {
  const TorusDef torus = make_torus(ORIGIN, {0, 0, 1}, 3.0, 1.0);
  struct Row {
    double height;
    std::vector<double> radii;  // outer first
  };
  const Row rows[] = {{0.5, {3 + std::sqrt(0.75), 3 - std::sqrt(0.75)}},
                      {-0.5, {3 + std::sqrt(0.75), 3 - std::sqrt(0.75)}},
                      {0.0, {4.0, 2.0}},
                      {1.5, {}},
                      {-1.0 - 1e-3, {}}};
  for (const Row &row : rows) {
    for (const int swapped : {0, 1}) {
      for (const double normal_sign : {1.0, -1.0}) {
        SCOPED_TRACE(testing::Message() << "height " << row.height << " swapped " << swapped << " normal "
                                        << normal_sign);
        const PlaneDef plane = make_plane({0, 0, row.height}, {0, 0, normal_sign});
        Owned result(ssi_plane_torus(&plane, &torus, swapped, nullptr));
        ASSERT_EQ(count(result.list), static_cast<int>(row.radii.size()));
        int k = 0;
        for (const SurfaceIntersection *r = result.list; r != nullptr; r = r->next, ++k) {
          ASSERT_NE(r->curve, nullptr);
          EXPECT_NEAR(circle_radius(r), row.radii[k], 1e-12);
          EXPECT_LT(distance(circle_centre(r), Point3(0, 0, row.height)), 1e-12);
        }
        expect_on_both_and_oriented(result.list, plane, torus, swapped, 1e-9);
      }
    }
  }
}

TEST(SsiPlaneTorus, PlaneOnTheTubeTopTouchesAlongACircleWithAContactCylinder) {
  struct Row {
    double minor;
    double normal_sign;
    int kind;
  };
  // The top plane's normal up: an outward torus there points up too.
  const Row rows[] = {{1.0, 1.0, SSI_SAME_NORMALS},
                      {1.0, -1.0, SSI_OPPOSITE_NORMALS},
                      {-1.0, 1.0, SSI_OPPOSITE_NORMALS},
                      {-1.0, -1.0, SSI_SAME_NORMALS}};
  for (const Row &row : rows) {
    for (const int swapped : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "minor " << row.minor << " normal " << row.normal_sign << " swapped "
                                      << swapped);
      const TorusDef torus = make_torus(ORIGIN, {0, 0, 1}, 3.0, row.minor);
      const PlaneDef plane = make_plane({0, 0, 1.0}, {0, 0, row.normal_sign});
      Owned result(ssi_plane_torus(&plane, &torus, swapped, nullptr));
      ASSERT_EQ(count(result.list), 1);
      const SurfaceIntersection *r = result.list;
      ASSERT_NE(r->curve, nullptr);
      EXPECT_NEAR(circle_radius(r), 3.0, 1e-12);
      EXPECT_LT(distance(circle_centre(r), Point3(0, 0, 1)), 1e-12);
      EXPECT_EQ(r->kind, row.kind);
      ASSERT_NE(r->contact_surface, nullptr);
      const ConeDef *cylinder = static_cast<const ConeDef *>(r->contact_surface);
      EXPECT_EQ(cylinder->sin_half_angle, 0.0);
      EXPECT_NEAR(vec3_length(cylinder->base.major_axis), 3.0, 1e-12);
      // The plane's code: where the torus lies against it; the torus's: where the plane lies.
      const int plane_code = row.minor > 0 ? REL_IN_FRONT : REL_BEHIND;
      EXPECT_EQ(r->relation[0][swapped], plane_code);
      EXPECT_EQ(r->relation[1][swapped], plane_code);
    }
  }
}

TEST(SsiPlaneTorus, MeridianPlaneGivesTheTwoTubeCircles) {
  struct Row {
    double major, minor;
  };
  for (const Row &row : {Row{3.0, 1.0}, Row{3.0, -1.0}, Row{1.0, 1.5}}) {
    for (const int swapped : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "R " << row.major << " rho " << row.minor << " swapped " << swapped);
      const TorusDef torus = make_torus({1, 2, 3}, {0, 0, 1}, row.major, row.minor);
      const PlaneDef plane = make_plane({1, 2, 3}, {1, 1, 0});
      Owned result(ssi_plane_torus(&plane, &torus, swapped, nullptr));
      ASSERT_EQ(count(result.list), 2);
      const double s = row.major / std::sqrt(2.0);
      const Point3 centres[] = {{1 + s, 2 - s, 3}, {1 - s, 2 + s, 3}};
      std::vector<bool> found(2, false);
      for (const SurfaceIntersection *r = result.list; r != nullptr; r = r->next) {
        ASSERT_NE(r->curve, nullptr);
        EXPECT_NEAR(circle_radius(r), std::fabs(row.minor), 1e-12);
        for (int k = 0; k < 2; ++k) found[k] = found[k] || distance(circle_centre(r), centres[k]) < 1e-12;
        const bool spindle = std::fabs(row.minor) > row.major;
        EXPECT_EQ(r->start != nullptr, spindle);
        if (spindle) {
          const double h = torus.apex_height();
          EXPECT_NEAR(std::fabs(r->start->position.z - 3), h, 1e-12);
          EXPECT_NEAR(std::fabs(r->end->position.z - 3), h, 1e-12);
        }
      }
      EXPECT_TRUE(found[0] && found[1]);
      expect_on_both_and_oriented(result.list, plane, torus, swapped, 1e-9);
    }
  }
}

TEST(SsiPlaneTorus, BitangentPlaneGivesTheVillarceauCircles) {
  const double major = 3.0, minor = 1.0;
  const double sine = minor / major;
  const double cosine = std::sqrt(1 - sine * sine);
  const TorusDef torus = make_torus(ORIGIN, {0, 0, 1}, major, minor);
  // Through the centre, tilted about y by the angle whose sine is rho / R: it touches the tube twice.
  const PlaneDef plane = make_plane(ORIGIN, {-sine, 0, cosine});
  for (const int swapped : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "swapped " << swapped);
    Owned result(ssi_plane_torus(&plane, &torus, swapped, nullptr));
    ASSERT_EQ(count(result.list), 4);
    for (const SurfaceIntersection *r = result.list; r != nullptr; r = r->next) {
      ASSERT_NE(r->curve, nullptr);
      EXPECT_NEAR(circle_radius(r), major, 1e-12);
      EXPECT_NEAR(std::fabs(circle_centre(r).y), minor, 1e-12);
      EXPECT_NEAR(circle_centre(r).x, 0.0, 1e-12);
      ASSERT_NE(r->start, nullptr);
      ASSERT_NE(r->end, nullptr);
      // Both ends are points where the plane touches the torus: the normals there are parallel.
      for (const IntersectionEndPoint *e : {r->start, r->end}) {
        EXPECT_LT(torus_gap(torus, e->position), 1e-9);
        UnitVector3 nt;
        torus.normal_at_point(&nt, &e->position, nullptr);
        EXPECT_NEAR(std::fabs(vec3_dot(nt, plane.normal)), 1.0, 1e-9);
      }
    }
    expect_on_both_and_oriented(result.list, plane, torus, swapped, 1e-9);
  }
}

TEST(SsiPlaneTorus, HornTorusCutAtItsCentreGivesAPointAndACircle) {
  const TorusDef torus = make_torus(ORIGIN, {0, 0, 1}, 1.0, 1.0);
  const PlaneDef plane = make_plane(ORIGIN, {0, 0, 1});
  Owned result(ssi_plane_torus(&plane, &torus, 0, nullptr));
  ASSERT_EQ(count(result.list), 2);
  const SurfaceIntersection *circle = result.list;
  const SurfaceIntersection *point = circle->next;
  ASSERT_NE(circle->curve, nullptr);
  EXPECT_NEAR(circle_radius(circle), 2.0, 1e-12);
  EXPECT_EQ(point->curve, nullptr);
  ASSERT_NE(point->start, nullptr);
  EXPECT_LT(distance(point->start->position, ORIGIN), 1e-12);
}

TEST(SsiPlaneTorus, MissingPlanesGiveNothing) {
  const TorusDef torus = make_torus(ORIGIN, {0, 0, 1}, 3.0, 1.0);
  struct Row {
    Point3 root;
    Vector3 normal;
  };
  const Row rows[] = {{{0, 0, 1.2}, {0, 0, 1}}, {{0, 0, 5}, {0.3, 0.1, 1}}, {{4.5, 0, 0}, {1, 0.2, 0.1}}};
  for (const Row &row : rows) {
    for (const int swapped : {0, 1}) {
      const PlaneDef plane = make_plane(row.root, row.normal);
      Owned result(ssi_plane_torus(&plane, &torus, swapped, nullptr));
      EXPECT_EQ(result.list, nullptr);
    }
  }
}

// Planes along the axis touching the outer equator (an isolated point) and the inner one (the
// lemniscate of Bernoulli: two loops that start and end where the plane touches the saddle).
TEST(SsiPlaneTorus, PlanesTouchingTheEquatorsGiveAPointOrAFigureOfEight) {
  const TorusDef torus = make_torus(ORIGIN, {0, 0, 1}, 3.0, 1.0);
  for (const int swapped : {0, 1}) {
    for (const double sign : {1.0, -1.0}) {
      SCOPED_TRACE(testing::Message() << "swapped " << swapped << " normal " << sign);
      const PlaneDef outer = make_plane({4, 0, 0}, {sign, 0, 0});
      Owned point(ssi_plane_torus(&outer, &torus, swapped, nullptr));
      ASSERT_EQ(count(point.list), 1);
      EXPECT_EQ(point.list->curve, nullptr);
      EXPECT_LT(distance(point.list->start->position, Point3(4, 0, 0)), 1e-9);

      const PlaneDef inner = make_plane({2, 0, 0}, {sign, 0, 0});
      Owned eight(ssi_plane_torus(&inner, &torus, swapped, nullptr));
      ASSERT_EQ(count(eight.list), 2);
      for (const SurfaceIntersection *r = eight.list; r != nullptr; r = r->next) {
        ASSERT_NE(r->curve, nullptr);
        ASSERT_NE(r->start, nullptr);
        EXPECT_EQ(r->start, r->end);
        EXPECT_LT(distance(r->start->position, Point3(2, 0, 0)), 1e-9);
      }
      // The loops reach the outer equator, where y^2 = (R + rho)^2 - (R - rho)^2 = 4 R rho.
      double reach = 0;
      for (const SurfaceIntersection *r = eight.list; r != nullptr; r = r->next) {
        const Interval range = record_range(r);
        for (int k = 0; k <= 200; ++k) {
          Point3 p;
          r->curve->point_at(&p, range.low + (range.high - range.low) * k / 200, 0, 1);
          reach = std::fmax(reach, std::fabs(p.y));
        }
      }
      EXPECT_NEAR(reach, std::sqrt(12.0), 1e-3);
      expect_on_both_and_oriented(eight.list, inner, torus, swapped, g_fit_tolerance);
    }
  }
}

// Planes tangent to the saddle side away from the equator: the section crosses itself where the
// plane touches, in two loops that start and end there.
TEST(SsiPlaneTorus, PlanesTangentOnTheSaddleGiveTwoLoopsThroughTheTouchingPoint) {
  const TorusDef torus = make_torus(ORIGIN, {0, 0, 1}, 3.0, 1.0);
  for (const double degrees : {125.0, 150.0, 215.0}) {
    for (const int swapped : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "tube angle " << degrees << " swapped " << swapped);
      const double u = degrees * M_PI / 180.0;
      const Point3 at(3 + std::cos(u), 0, std::sin(u));
      const PlaneDef plane = make_plane(at, {std::cos(u), 0, std::sin(u)});
      Owned result(ssi_plane_torus(&plane, &torus, swapped, nullptr));
      ASSERT_EQ(count(result.list), 2);
      for (const SurfaceIntersection *r = result.list; r != nullptr; r = r->next) {
        ASSERT_NE(r->curve, nullptr);
        ASSERT_NE(r->start, nullptr);
        EXPECT_EQ(r->start, r->end);
        EXPECT_LT(distance(r->start->position, at), 1e-9);
        // The fitted curve itself reaches the touching point at both ends.
        const Interval range = record_range(r);
        Point3 first, last;
        r->curve->point_at(&first, range.low, 0, 1);
        r->curve->point_at(&last, range.high, 0, 1);
        EXPECT_LT(distance(first, at), 1e-6);
        EXPECT_LT(distance(last, at), 1e-6);
      }
      expect_on_both_and_oriented(result.list, plane, torus, swapped, g_fit_tolerance);
      expect_no_branch_missing(result.list, plane, torus);
    }
  }
}

// Planes in seeded general positions across ring and spindle tori: the traced curves lie on both
// surfaces, run along nA x nB, and dense points of the section on the plane all lie near a curve.
TEST(SsiPlaneTorus, GeneralPlanesGiveCurvesOnBothSurfaces) {
  std::mt19937 random(20261227);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const int pairs = sanitized_sample_count(24);
  for (int i = 0; i < pairs; ++i) {
    const bool spindle = i % 3 == 2;
    const double major = 2.0 + 0.5 * unit(random);
    const double minor = (spindle ? 1.3 : 0.6) * major * (1 + 0.1 * unit(random)) * (i % 2 == 0 ? 1 : -1);
    const TorusDef torus = make_torus({unit(random), unit(random), unit(random)},
                                      {0.3 * unit(random), 0.3 * unit(random), 1.0}, major, minor);
    Vector3 tilt(unit(random), unit(random), unit(random));
    Point3 root;
    Vector3 shift;
    point3_add_vec(root, torus.centre, vec3_scale(shift, 0.6 * std::fabs(minor), tilt));
    const PlaneDef plane = make_plane(root, {unit(random), unit(random), unit(random) + 1.5});
    for (const int swapped : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "pair " << i << " swapped " << swapped);
      Owned result(ssi_plane_torus(&plane, &torus, swapped, nullptr));
      ASSERT_NE(result.list, nullptr);
      expect_on_both_and_oriented(result.list, plane, torus, swapped, g_fit_tolerance);
      expect_no_branch_missing(result.list, plane, torus);
    }
  }
}

// The signed distance of x from the plane or the torus (positive in front) and the normal there,
// from their shapes rather than the kernel's projection.
double shape_signed(const SurfaceDef &s, const Point3 &x) {
  if (dynamic_cast<const TorusDef *>(&s) != nullptr) return ssi_test::torus_signed(s, x);
  const PlaneDef &plane = static_cast<const PlaneDef &>(s);
  Vector3 v;
  return vec3_dot(point3_diff(v, x, plane.root), plane.normal);
}

Vector3 shape_normal(const SurfaceDef &s, const Point3 &x) {
  if (dynamic_cast<const TorusDef *>(&s) != nullptr) return ssi_test::torus_normal(s, x);
  return static_cast<const PlaneDef &>(s).normal;
}

// The answer of the entry for a, b: every point record and curve sample on both surfaces within
// the fit tolerance, crossing curves along nA x nB with side codes that points offset across them
// confirm, and every crossing of a tube circle with the plane within ten tolerances of a record.
// Returns the curve samples.
std::vector<Point3> expect_entry_answer(PlaneDef &plane, TorusDef &torus, bool torus_first) {
  SurfaceDef &a = torus_first ? static_cast<SurfaceDef &>(torus) : plane;
  SurfaceDef &b = torus_first ? static_cast<SurfaceDef &>(plane) : torus;
  const double tol = g_fit_tolerance;
  SurfaceIntersection *list = nullptr;
  EXPECT_EQ(raised_code([&] { list = ssi_intersect(&a, nullptr, nullptr, &b, nullptr, nullptr, nullptr); }), 0);
  Owned result(list);
  std::vector<Point3> samples;
  const int n = sanitized_sample_count(128);
  for (const SurfaceIntersection *r = result.list; r != nullptr; r = r->next) {
    if (r->curve == nullptr) {
      if (r->start == nullptr) continue;
      EXPECT_LE(std::fabs(shape_signed(plane, r->start->position)), tol);
      EXPECT_LE(std::fabs(shape_signed(torus, r->start->position)), tol);
      continue;
    }
    const Interval range = record_range(r);
    for (int k = 0; k <= n; ++k) {
      const double t = range.low + (range.high - range.low) * k / n;
      Point3 p;
      Vector3 d;
      r->curve->point_at(&p, t, 0, 1);
      r->curve->derivative_at(&d, t, 0, 1);
      samples.push_back(p);
      EXPECT_LE(std::fabs(shape_signed(plane, p)), tol) << "t " << t;
      EXPECT_LE(std::fabs(shape_signed(torus, p)), tol) << "t " << t;
      Vector3 along;
      vec3_cross(along, shape_normal(a, p), shape_normal(b, p));
      if (r->kind != SSI_ORDINARY || vec3_length(along) < 0.1) continue;
      EXPECT_GT(vec3_dot(along, d), 0.0) << "against nA x nB at t " << t;
      if (k % 16 == 8 && vec3_length(along) > 0.3) {
        ssi_test::expect_tangent_and_side_codes(r, a, b, p, d, 1e-3, shape_signed, shape_normal);
      }
    }
  }
  const int circles = sanitized_sample_count(64), steps = sanitized_sample_count(96);
  const auto truth = ssi_test::tube_circle_crossings(
      torus, [&](const Point3 &p) { return shape_signed(plane, p); }, circles, steps);
  for (const Point3 &x : truth) {
    EXPECT_LE(ssi_test::distance_to_records(result.list, x), 10 * tol) << "(" << x.x << ", " << x.y << ", " << x.z << ")";
  }
  return samples;
}

// Both orders and the plane or the torus reversed, at fit tolerances 1e-4 and 1e-6: each answer
// checked on its own, and all of them the same curves.
void expect_orders_and_senses_agree(const PlaneDef &plane, const TorusDef &torus) {
  for (const double tolerance : {1e-4, 1e-6}) {
    const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
    std::vector<Point3> first;
    for (const int variant : {0, 1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << "fit tolerance " << tolerance << (variant % 2 ? ", torus first" : ", plane first")
                                      << (variant == 2 ? ", plane reversed" : variant == 3 ? ", torus reversed" : ""));
      Vector3 normal = plane.normal;
      if (variant == 2) vec3_scale_in_place(normal, -1.0);
      PlaneDef p(&plane.root, &normal);
      TorusDef t = ssi_test::torus(torus.centre, torus.axis, torus.major_radius,
                                   variant == 3 ? -torus.minor_radius : torus.minor_radius);
      const std::vector<Point3> samples = expect_entry_answer(p, t, variant % 2 == 1);
      if (variant == 0) {
        first = samples;
        continue;
      }
      // Every sample of one answer lies near a sample of the other, both ways.
      double worst = 0.0;
      for (const Point3 &q : samples) worst = std::fmax(worst, ssi_test::nearest(first, q));
      for (const Point3 &q : first) worst = std::fmax(worst, ssi_test::nearest(samples, q));
      EXPECT_LT(worst, 0.1) << "the answers differ";
    }
  }
}

// Seeded planes across ring and spindle tori of either sense about tilted axes, through the entry.
TEST(SsiPlaneTorus, SeededPlanesInBothOrdersAndSensesAtTwoTolerances) {
  std::mt19937 random(4217);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const int pairs = sanitized_sample_count(18);
  for (int i = 0; i < pairs; ++i) {
    const bool spindle = i % 3 == 2;
    const double major = 2.0 + 0.5 * unit(random);
    const double minor = (spindle ? 1.4 : 0.5) * major * (1 + 0.15 * unit(random)) * (i % 2 == 0 ? 1 : -1);
    const TorusDef torus = make_torus({unit(random), unit(random), unit(random)},
                                      {unit(random), unit(random), unit(random) + 1.2}, major, minor);
    const double reach = 0.9 * (major + std::fabs(minor));
    const Point3 root(torus.centre.x + reach * unit(random), torus.centre.y + reach * unit(random),
                      torus.centre.z + std::fabs(minor) * unit(random));
    const PlaneDef plane = make_plane(root, {unit(random), unit(random), unit(random)});
    SCOPED_TRACE(testing::Message() << "pair " << i << ": torus R " << major << " r " << minor << " centre ("
                                    << torus.centre.x << ", " << torus.centre.y << ", " << torus.centre.z
                                    << ") axis (" << torus.axis.x << ", " << torus.axis.y << ", " << torus.axis.z
                                    << "); plane root (" << root.x << ", " << root.y << ", " << root.z
                                    << ") normal (" << plane.normal.x << ", " << plane.normal.y << ", "
                                    << plane.normal.z << ")");
    expect_orders_and_senses_agree(plane, torus);
  }
}

// Tori whose spine radius is not positive, a lemon (R < 0: the tube's arc across the axis) and a
// torus without spine (R = 0: the sphere of its tube), cut by planes off and through the axis:
// the answer follows the same formulas, every sample a number on both surfaces, and complete.
TEST(SsiPlaneTorus, ToriWithoutAPositiveSpineRadius) {
  struct Case {
    const char *name;
    double major, minor;
    Point3 root;
    Vector3 normal;
  } cases[] = {
      {"lemon, oblique plane", -0.5, 1.0, {0.2, 0.1, 0.3}, {0.3, 0.4, 1}},
      {"lemon, plane across the axis", -0.5, 1.0, {0, 0, 0.4}, {0, 0, 1}},
      {"lemon, plane along the axis", -0.5, 1.0, {0.2, 0, 0}, {1, 0, 0}},
      {"inward lemon, plane near an apex", -0.4, -1.0, {0, 0.1, 0.8}, {0.2, 0, 1}},
      {"no spine, oblique plane", 0.0, 1.0, {0.3, 0.2, 0.1}, {1, 0.5, 0.2}},
      {"no spine, plane through the centre", 0.0, -1.5, {0, 0, 0}, {0.1, 1, 0.3}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    expect_orders_and_senses_agree(make_plane(c.root, c.normal), make_torus(ORIGIN, {0, 0, 1}, c.major, c.minor));
  }
}

// Planes a hair either way from each contact with the ring R = 3, rho = 1 (the tube's top, the
// outer and inner equators, the saddle, the bitangent plane) and with a spindle: the answer is the
// nearby crossing or miss, complete and on both surfaces.
TEST(SsiPlaneTorus, PlanesJustOffContactAreAnsweredWhole) {
  const TorusDef ring = make_torus(ORIGIN, {0, 0, 1}, 3.0, 1.0);
  const TorusDef spindle = make_torus(ORIGIN, {0, 0, 1}, 1.0, 2.0);
  const double saddle = 150.0 * M_PI / 180.0;
  const double lean = std::asin(1.0 / 3.0);
  struct Case {
    const char *name;
    const TorusDef *torus;
    Point3 root;
    Vector3 normal;
  } cases[] = {
      {"the tube's top", &ring, {0, 0, 1}, {0, 0, 1}},
      {"the outer equator", &ring, {4, 0, 0}, {1, 0, 0}},
      {"the inner equator", &ring, {2, 0, 0}, {1, 0, 0}},
      {"the saddle", &ring, {3 + std::cos(saddle), 0, std::sin(saddle)}, {std::cos(saddle), 0, std::sin(saddle)}},
      {"the bitangent plane", &ring, {0, 0, 0}, {0, -std::sin(lean), std::cos(lean)}},
      {"the spindle's outer equator", &spindle, {3, 0, 0}, {1, 0, 0}},
      {"the spindle's top", &spindle, {0, 0, 2}, {0, 0, 1}},
  };
  for (const Case &c : cases) {
    for (const double offset : {-1e-5, -1e-7, 1e-7, 1e-5}) {
      SCOPED_TRACE(testing::Message() << c.name << ", offset " << offset);
      const UnitVector3 n(c.normal);
      const Point3 root(c.root.x + offset * n.x, c.root.y + offset * n.y, c.root.z + offset * n.z);
      expect_orders_and_senses_agree(make_plane(root, c.normal), *c.torus);
    }
  }
}

}  // namespace
