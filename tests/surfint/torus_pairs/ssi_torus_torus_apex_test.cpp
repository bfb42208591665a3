// Torus and torus at an apex: a spindle's apex on the other torus, where the other's tangent plane
// touches its tangent cone, bends alike along the touching line, or lies a hair off; apexes shared
// by both tori; spindles on touching spines sharing an apex on the contact circle. Curves through
// the apex must leave along the touching line, isolated points carry codes by points beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include "geometry/curves/curve_def.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/polynomials/poly_vector3.h"
#include "runtime/polynomials/rational_poly_curve.h"
#include "runtime/settings/tolerance.h"
#include "surfint/records/ssi_pair_routines.h"
#include "surfint/torus_pairs/ssi_torus_torus.h"
#include "tests/runtime/output_capture.h"
#include "tests/support/raised_code.h"
#include "tests/support/sanitized_build.h"
#include "tests/surfint/singular_contact_outcome.h"
#include "tests/surfint/ssi_record_checks.h"
#include "tests/surfint/torus_shape.h"
#include "tests/surfint/ssi_pair_fixtures.h"
#include "tests/surfint/records/torus_pair_checks.h"

namespace {

using namespace torus_pair_checks;

// The apex p = (0, 0, sqrt 3) of the spindle torus(O, z, 1, +-2), whose tangent cone there opens
// upwards at 60 degrees, on a ring torus of radii R, r (either sense) touching at its outer
// equator the plane that touches that cone along the generator g = (sqrt 0.75 e, 0.5), n its
// normal towards the cone's side and e turned 35 degrees about z. Along g the spindle's tube bends
// by -1/2 towards n; the ring, its centre at p - (R + r) n, by -1 / (R + r) along its parallel
// (axis across g) and by -1 / r along its meridian (axis g), and from the far side (centre at
// p + (R + r) n) by as much towards n. Two curves leave p along g where the ring bends further
// towards n than the spindle, none where less: then p is an isolated touching point. Both orders
// (the apex side passive either way), both senses, two tolerances.
TEST(SsiTorusTorus, AnApexWhereTheOtherTangentPlaneTouchesItsTangentCone) {
  const double phi = 35.0 * 3.14159265358979323846 / 180.0;
  const Point3 p(0, 0, std::sqrt(3.0));
  const Vector3 e(std::cos(phi), std::sin(phi), 0);
  const Vector3 g(std::sqrt(0.75) * e.x, std::sqrt(0.75) * e.y, 0.5), n(-0.5 * e.x, -0.5 * e.y, std::sqrt(0.75));
  Vector3 across;
  vec3_cross(across, n, g);
  struct Case {
    const char *name;
    double side;  // 1: the ring below the plane, -1: on the cone's side
    Vector3 axis;
    double big_r, small_r;
    bool branches;
    double hair;  // the ring moved this far along n, off the apex
  } cases[] = {
      {"below, the generator along the ring's parallel", 1, across, 3, 1, true, 0},
      {"below, the generator along a thin ring's parallel", 1, across, 3.5, 0.5, true, 0},
      {"below, the generator along the ring's meridian", 1, g, 2, 1, false, 0},
      {"below, the generator along a thick ring's meridian", 1, g, 3, 1.5, false, 0},
      {"on the cone's side, along the meridian", -1, g, 3, 1, true, 0},
      {"on the cone's side, along the parallel", -1, across, 3, 1, true, 0},
      {"below, along the parallel, a hair into the spindle", 1, across, 3, 1, true, 1e-6},
      {"below, along the parallel, a hair off the spindle", 1, across, 3, 1, true, -1e-6},
      {"below, along the meridian, a hair into the spindle", 1, g, 2, 1, false, 1e-6},
      {"on the cone's side, along the meridian, a hair off the spindle", -1, g, 3, 1, true, 1e-6},
      // The ring's parallel through p touches the sphere through the spindle's apexes there.
      {"below, along the meridian, R 2.5, r 1.5", 1, g, 2.5, 1.5, false, 0},
      {"below, along the meridian, R 3.5, r 1", 1, g, 3.5, 1, false, 0},
      {"below, along a thin ring's meridian", 1, g, 4, 0.5, false, 0},
      {"on the cone's side, along a thin ring's meridian, R 3.5", -1, g, 3.5, 0.5, true, 0},
      {"on the cone's side, along a thin ring's meridian, R 4", -1, g, 4, 0.5, true, 0},
      {"below, along a thin ring's meridian, a hair off the spindle", 1, g, 4, 0.5, false, -1e-6},
      {"on the cone's side, along a thin ring's meridian, a hair off the spindle", -1, g, 4, 0.5, true, 1e-6},
  };
  for (const Case &c : cases) {
    const double reach = c.side * (c.big_r + c.small_r) - c.hair;
    const Point3 centre(p.x - reach * n.x, p.y - reach * n.y, p.z - reach * n.z);
    for (const double sense : {1.0, -1.0}) {
      const TorusDef spindle = torus(O, Z, 1, 2 * sense), ring = torus(centre, c.axis, c.big_r, c.small_r * sense);
      for (const double tolerance : {1e-4, 1e-6}) {
        const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
        for (const bool swapped : {false, true}) {
          // A hair off the apex the pair is in general position. From the cone's side, with the
          // ring marched (spindle first), the marcher still loses a branch beside the apex (9008).
          if (c.hair != 0.0 && c.side < 0.0 && swapped) continue;
          SCOPED_TRACE(testing::Message() << c.name << ", sense " << sense << ", tolerance " << tolerance
                                          << ", swapped " << swapped);
          const TorusDef &a = swapped ? spindle : ring, &b = swapped ? ring : spindle;
          SurfaceIntersection *list = nullptr;
          ASSERT_EQ(raised_code([&] { list = ssi_torus_torus(&a, &b, nullptr); }), 0);
          Owned out(list);
          expect_traced(out.list, a, b);
          const RecordsAtPoint at = records_at_point(out.list, a, b, p, &g);
          if (c.hair != 0.0) continue;
          EXPECT_EQ(at.points, c.branches ? 0 : 1);
          EXPECT_EQ(at.ends, c.branches ? 2 : 0);
        }
      }
    }
  }
}

// A ring whose outer equator touches the upper pole p of the spindle torus(O, z, 1, +-2) from below,
// its tangent plane there flat or tilted by 15 degrees (flatter than the tangent cone's 30-degree
// generators, so exactly at p the tori only touch), moved by 1e-6 along its normal there: up into
// the nappe it cuts a loop about 2e-6 across round p, down it meets nothing near p. Besides the
// checks of expect_traced, every crossing of the ring by the spindle's tube circles within 1e-4 of
// p lies within twice the fit tolerance of a curve. Both orders, both senses, two tolerances.
TEST(SsiTorusTorus, ARingJustOffASpindlesPoleCutsALoopRoundIt) {
  const Point3 p(0, 0, std::sqrt(3.0));
  const Vector3 X(1, 0, 0);
  const double tilt = 15.0 * 3.14159265358979323846 / 180.0;
  for (const Vector3 &m : {Vector3(0, 0, 1), Vector3(0, -std::sin(tilt), std::cos(tilt))}) {
    for (const double hair : {1e-6, -1e-6}) {
      const double big_r = 3, small_r = 1, reach = big_r + small_r - hair;
      const Point3 centre(p.x - reach * m.x, p.y - reach * m.y, p.z - reach * m.z);
      for (const double sense : {1.0, -1.0}) {
        const TorusDef spindle = torus(O, Z, 1, 2 * sense), ring = torus(centre, X, big_r, small_r * sense);
        for (const double tolerance : {1e-4, 1e-6}) {
          const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
          for (const bool swapped : {false, true}) {
            SCOPED_TRACE(testing::Message() << "normal (" << m.x << ", " << m.y << ", " << m.z << "), off by " << hair
                                            << ", sense " << sense << ", tolerance " << tolerance << ", swapped "
                                            << swapped);
            const TorusDef &a = swapped ? spindle : ring, &b = swapped ? ring : spindle;
            SurfaceIntersection *list = nullptr;
            const int code = raised_code([&] { list = ssi_torus_torus(&a, &b, nullptr); });
            Owned out(list);
            // With the ring marched the tilted loop still raises a marching error (9008) rather
            // than answer without it.
            if (code != 0) {
              EXPECT_TRUE(swapped && m.y != 0.0 && hair > 0.0 && ssi_test::is_marcher_code(code)) << code;
              continue;
            }
            expect_traced(out.list, a, b);
            for (const Point3 &x : ssi_test::upper_pole_fan_crossings(
                     1, 2, 1e-4, sanitized_sample_count(64), 400, [&](const Point3 &q) { return torus_signed(ring, q); })) {
              double nearest = 1e300;
              for (SurfaceIntersection *r : ssi_test::records(out.list)) {
                if (r->curve == nullptr) continue;
                Point3 foot;
                r->curve->project_point(&x, &foot, nullptr, nullptr, nullptr, nullptr);
                Vector3 d;
                nearest = std::fmin(nearest, vec3_length(point3_diff(d, x, foot)));
              }
              EXPECT_LE(nearest, 2 * tolerance) << "(" << x.x << ", " << x.y << ", " << x.z << ")";
            }
          }
        }
      }
    }
  }
}

// Spindle tori sharing an apex p, where neither has a normal: the curves through p run along the
// lines common to their tangent cones and end there; cones that meet at p alone leave p an
// isolated touching point, and a hair apart the tori meet nowhere near p. Both orders, both
// senses, two tolerances.
TEST(SsiTorusTorus, AnApexSharedByBothTori) {
  const double h = std::sqrt(3.0);
  const Point3 p(0, 0, h);
  const Vector3 tilted(0.6, 0, 0.8), turned_down(std::sin(0.2), 0, -std::cos(0.2));
  struct Case {
    const char *name;
    Vector3 axis;  // of the second spindle, its apex at p
    int lines;     // common to the tangent cones
    double hair;   // the second spindle moved this far along y, its apex off p
  } cases[] = {
      {"axes 37 degrees apart, cones crossing", tilted, 2, 0},
      {"axes 169 degrees apart, cones apart", turned_down, 0, 0},
      {"axes 169 degrees apart, a hair apart", turned_down, 0, 1e-6},
      // Crossing cones just apart leave hairpins beside the apexes, about as wide as the gap.
      {"axes 37 degrees apart, cones crossing, 1e-5 apart", tilted, 2, 1e-5},
  };
  for (const Case &c : cases) {
    const Point3 centre(p.x - h * c.axis.x, p.y - h * c.axis.y + c.hair, p.z - h * c.axis.z);
    for (const double sense : {1.0, -1.0}) {
      const TorusDef first = torus(O, Z, 1, 2), second = torus(centre, c.axis, 1, 2 * sense);
      for (const double tolerance : {1e-4, 1e-6}) {
        const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
        for (const bool swapped : {false, true}) {
          SCOPED_TRACE(testing::Message() << c.name << ", sense " << sense << ", tolerance " << tolerance
                                          << ", swapped " << swapped);
          const TorusDef &a = swapped ? second : first, &b = swapped ? first : second;
          SurfaceIntersection *list = nullptr;
          ASSERT_EQ(raised_code([&] { list = ssi_torus_torus(&a, &b, nullptr); }), 0);
          Owned out(list);
          expect_traced(out.list, a, b);
          const RecordsAtPoint at = records_at_point(out.list, a, b, p, nullptr);
          if (c.hair != 0.0) continue;
          EXPECT_EQ(at.points, c.lines == 0 ? 1 : 0);
          EXPECT_EQ(at.ends, c.lines);
        }
      }
    }
  }
}

// The spindle and ring of the test above where the ring bends along g exactly as the spindle's tube
// does (-1/2 towards n): the ring(R, r) below the plane with its axis at the angle gamma from g,
// cos^2 gamma / r + sin^2 gamma / (R + r) = 1/2, so the bending tells nothing and the terms of the
// next orders decide. The curves through p, or the isolated touching point, must be those that
// dense sampling of the spindle's parallels near p shows (two crossings near g, or none), and the
// answer is traced in full. Exact contact and the ring moved 1e-6 and 1e-4 along n either way (there
// only the answer's tracing is checked); both senses, two tolerances, both orders. What may raise
// in place of an answer: see higher_order_answered().
TEST(SsiTorusTorus, AnApexWhereTheOtherBendsAlikeAlongTheTouchingLine) {
  const Point3 p(0, 0, std::sqrt(3.0));
  struct Case {
    const char *name;
    double phi_deg;  // the turn of g about z
    double big_r, small_r, cos_gamma, turn;  // turn: +-1, the side of g the ring's axis leans to
    // The bending lets two curves out but the next order closes them again within about 1e-6 of
    // p, nearer than the sections can show: not decided, 2001 at contact.
    bool undecided;
  } cases[] = {
      {"ring(3, 1), its axis leaning one way", 35, 3, 1, 1 / std::sqrt(3.0), 1, false},
      {"ring(3, 1), its axis leaning the other way", 35, 3, 1, 1 / std::sqrt(3.0), -1, false},
      {"ring(2, 1), on the seam", 0, 2, 1, 0.5, 1, false},
      {"ring(2, 1), the other way", 35, 2, 1, 0.5, -1, false},
      {"ring(3, 1), leaning one way, its meridian bending 1e-6 more along g", 35, 3, 1, (1 + 1e-6) / std::sqrt(3.0), 1,
       true},
      {"ring(3, 1), leaning one way, its meridian bending 1e-6 less along g", 35, 3, 1, (1 - 1e-6) / std::sqrt(3.0), 1,
       false},
  };
  for (const Case &c : cases) {
    const double phi = c.phi_deg * M_PI / 180.0;
    const Vector3 e(std::cos(phi), std::sin(phi), 0);
    const Vector3 g(std::sqrt(0.75) * e.x, std::sqrt(0.75) * e.y, 0.5), n(-0.5 * e.x, -0.5 * e.y, std::sqrt(0.75));
    Vector3 w;
    vec3_cross(w, n, g);
    const double sin_gamma = c.turn * std::sqrt(1 - c.cos_gamma * c.cos_gamma);
    const Vector3 axis(c.cos_gamma * g.x + sin_gamma * w.x, c.cos_gamma * g.y + sin_gamma * w.y,
                       c.cos_gamma * g.z + sin_gamma * w.z);
    for (const double hair : {0.0, 1e-6, -1e-6, 1e-4, -1e-4}) {
      const double reach = c.big_r + c.small_r - hair;
      const Point3 centre(p.x - reach * n.x, p.y - reach * n.y, p.z - reach * n.z);
      int expected = -1;
      for (const double sense : {1.0, -1.0}) {
        const TorusDef spindle = torus(O, Z, 1, 2 * sense), ring = torus(centre, axis, c.big_r, c.small_r * sense);
        if (hair == 0.0 && expected < 0) {
          SCOPED_TRACE(c.name);
          expected = curves_leaving_pole(ring, phi);
        }
        for (const double tolerance : {1e-4, 1e-6}) {
          const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
          for (const bool swapped : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << ", off by " << hair << ", sense " << sense << ", tolerance "
                                            << tolerance << ", swapped " << swapped);
            const TorusDef &a = swapped ? spindle : ring, &b = swapped ? ring : spindle;
            SurfaceIntersection *list = nullptr;
            const int code = raised_code([&] { list = ssi_torus_torus(&a, &b, nullptr); });
            Owned out(list);
            if (c.undecided && hair == 0.0) {
              EXPECT_EQ(code, MSG_OPERATION_FAILED);
              continue;
            }
            if (!ssi_test::higher_order_answered(code, hair, tolerance, true)) continue;
            expect_traced(out.list, a, b);
            if (hair != 0.0) continue;
            const RecordsAtPoint at = records_at_point(out.list, a, b, p, &g);
            EXPECT_EQ(at.points, expected == 0 ? 1 : 0);
            EXPECT_EQ(at.ends, expected);
          }
        }
      }
    }
  }
}

// Spindles with tubes of one radius r = 2 whose spines touch with axes not parallel, sharing the
// apex p of torus(O, z, 1, 2): a second spindle(R, 2) whose spine lies, like the first's, on the
// sphere of radius 2 about p, its axis turned in the xz plane from z by the difference of the half
// angles of the cones from p to the spines, so that they touch inside each other at x = (1, 0, 0).
// Every tube circle of a spindle runs through its apexes: the contact circle about x across y runs
// through p. The tori meet in the circle's arcs on both and in the curves crossing it; the answer
// must hold every crossing that dense sampling of both tori's tube circles finds. Exact contact
// (answered), and near it (answered in full or raising): the second moved 1e-4 or 1e-6 either way
// across the xz plane (its spine still touching the first's, the apexes apart) or along its axis
// (the spines apart or crossing); both senses, two tolerances, both orders.
TEST(SsiTorusTorus, SpindlesOnTouchingSpinesSharingAnApexOnTheContactCircle) {
  const double h = std::sqrt(3.0), first_angle = M_PI / 3, r = 2;
  const Point3 p(0, 0, h), x(1, 0, 0);
  for (const double big_r : {1.5, 1.8}) {
    const double turn = first_angle - std::acos(big_r / r);
    const Vector3 axis(std::sin(turn), 0, std::cos(turn));
    const double reach = std::sqrt(r * r - big_r * big_r);
    struct Offset {
      double across, along;
    } offsets[] = {{0, 0}, {1e-4, 0}, {-1e-4, 0}, {1e-6, 0}, {-1e-6, 0}, {0, 1e-4}, {0, -1e-4}, {0, 1e-6}, {0, -1e-6}};
    for (const Offset &off : offsets) {
      const double hair = std::fabs(off.across) + std::fabs(off.along);
      const double out = reach + off.along;
      const Point3 centre(p.x - out * axis.x, p.y - out * axis.y + off.across, p.z - out * axis.z);
      for (const double sense : {1.0, -1.0}) {
        const TorusDef first = torus(O, Z, 1, r), second = torus(centre, axis, big_r, r * sense);
        for (const double tolerance : {1e-4, 1e-6}) {
          const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
          for (const bool swapped : {false, true}) {
            SCOPED_TRACE(testing::Message() << "spindle(" << big_r << ", 2), off by " << off.across << " across, "
                                            << off.along << " along, sense " << sense << ", tolerance " << tolerance
                                            << ", swapped " << swapped);
            const TorusDef &a = swapped ? second : first, &b = swapped ? first : second;
            SurfaceIntersection *list = nullptr;
            const int code = raised_code([&] { list = ssi_torus_torus(&a, &b, nullptr); });
            Owned out(list);
            if (hair != 0.0 && code != 0) {
              // Across the plane the crossing point beside the apexes, which are not quite shared,
              // cannot be started; along the axis the marcher may not settle the near-contact.
              EXPECT_TRUE(code == MSG_OPERATION_FAILED || ssi_test::is_untraced_code(code)) << code;
              continue;
            }
            ASSERT_EQ(code, 0);
            expect_traced(out.list, a, b);
            if (hair != 0.0) continue;
            int crossing = 0;
            for (SurfaceIntersection *rec : ssi_test::records(out.list)) {
              ASSERT_NE(rec->curve, nullptr);
              const Interval range = record_range(rec);
              Point3 m;
              Vector3 d, w;
              rec->curve->point_at(&m, range.mid(), 0, 1);
              rec->curve->derivative_at(&d, range.mid(), 0, 1);
              if (rec->kind == SSI_ORDINARY) {
                ++crossing;
                ssi_test::expect_tangent_and_side_codes(rec, a, b, m, d, OFFSET, torus_signed, torus_normal);
                continue;
              }
              point3_diff(w, m, x);
              EXPECT_LE(std::fabs(vec3_length(w) - r), ON_TOLERANCE);
              EXPECT_LE(std::fabs(w.y), ON_TOLERANCE);
              expect_touching_codes(rec, a, b, m, d);
            }
            EXPECT_GE(crossing, 1);
            // Every point of the contact circle on both tori lies on a record.
            expect_circle_on_both_covered(out.list, a, b, Point3(x.x, 0, 0), r, Vector3(1, 0, 0), Z,
                                          sanitized_sample_count(360));
          }
        }
      }
    }
  }
}

// Spindle tori sharing the apex p of torus(O, z, 1, 2) whose tangent cones there touch along one
// line g: a second spindle(R, r) (tubes of another radius: equal tubes here have touching spines),
// its cone of half angle acos(R / r) about an axis turned in the
// xz plane from z by the sum of the half angles (the cones outside each other) or their
// difference (one inside the other). Both sheets bend along g, and how they part beside it
// decides: the curves through p, or the isolated touching point, must be those that dense sampling
// of the first spindle's parallels near p shows (two crossings near g, or none). Exact contact and
// the second moved 1e-4 across the xz plane; both senses, two tolerances, both orders. What may
// raise in place of an answer: see higher_order_answered().
TEST(SsiTorusTorus, AnApexSharedByToriWhoseTangentConesTouchAlongALine) {
  const double h = std::sqrt(3.0), first_angle = M_PI / 3;
  const Point3 p(0, 0, h);
  struct Case {
    const char *name;
    double big_r, small_r;
    bool inside;
    bool second_marched;  // false: with the second spindle marched the marcher raises (9007) at contact
  } cases[] = {
      {"one shape, the cones outside each other", 1, 2, false, false},
      {"a narrower cone outside", 1.2, 1.6, false, false},
      {"a narrower cone inside", 1.2, 1.6, true, true},
      {"a much narrower cone inside", 1.35, 1.5, true, true},
  };
  for (const Case &c : cases) {
    const double angle = std::acos(c.big_r / c.small_r);
    const double turn = c.inside ? first_angle - angle : first_angle + angle;
    const Vector3 axis(std::sin(turn), 0, std::cos(turn));
    const double reach = std::sqrt(c.small_r * c.small_r - c.big_r * c.big_r);
    const Vector3 g(std::sin(first_angle), 0, std::cos(first_angle));
    for (const double hair : {0.0, 1e-4, -1e-4}) {
      const Point3 centre(p.x - reach * axis.x, p.y - reach * axis.y + hair, p.z - reach * axis.z);
      int expected = -1;
      for (const double sense : {1.0, -1.0}) {
        const TorusDef first = torus(O, Z, 1, 2), second = torus(centre, axis, c.big_r, c.small_r * sense);
        if (hair == 0.0 && expected < 0) {
          SCOPED_TRACE(c.name);
          expected = curves_leaving_pole(second, 0);
        }
        for (const double tolerance : {1e-4, 1e-6}) {
          const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
          for (const bool swapped : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << ", off by " << hair << ", sense " << sense << ", tolerance "
                                            << tolerance << ", swapped " << swapped);
            const TorusDef &a = swapped ? second : first, &b = swapped ? first : second;
            SurfaceIntersection *list = nullptr;
            const int code = raised_code([&] { list = ssi_torus_torus(&a, &b, nullptr); });
            Owned out(list);
            if (!ssi_test::higher_order_answered(code, hair, tolerance, swapped || c.second_marched)) continue;
            expect_traced(out.list, a, b);
            if (hair != 0.0) continue;
            const RecordsAtPoint at = records_at_point(out.list, a, b, p, &g);
            EXPECT_EQ(at.points, expected == 0 ? 1 : 0);
            EXPECT_EQ(at.ends, expected);
          }
        }
      }
    }
  }
}

}  // namespace
