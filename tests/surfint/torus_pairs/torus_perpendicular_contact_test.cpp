// Perpendicular tori whose tubes touch along the carrier's tube circle at the second torus's
// centre, where the touching reverses at two points of that circle: the circle's arcs with their
// codes, and the curves crossing the circle there, against the tori's own closed forms. Also the
// neighbours that are no contact: a tube a little off the touching radius, and a second axis
// across the spine, where the tubes touch at isolated points only.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "surfint/records/ssi_pair_routines.h"
#include "surfint/torus_pairs/ssi_torus_torus.h"
#include "tests/runtime/output_capture.h"
#include "tests/support/raised_code.h"
#include "tests/support/sanitized_build.h"
#include "tests/surfint/ssi_record_checks.h"
#include "tests/surfint/torus_shape.h"
#include "tests/surfint/ssi_pair_fixtures.h"

namespace {

using ssi_test::Owned;
using ssi_test::record_range;
using ssi_test::onto_torus;
using ssi_test::torus;
using ssi_test::spine_point;
using ssi_test::torus_normal;
using ssi_test::torus_signed;

Point3 add(const Point3 &p, const Vector3 &v) {
  Point3 out;
  return point3_add_vec(out, p, v);
}

Vector3 scaled(double s, const Vector3 &v) {
  Vector3 out;
  return vec3_scale(out, s, v);
}

double distance_to_curves(const SurfaceIntersection *list, const Point3 &x) {
  double nearest = 1e300;
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve == nullptr) continue;
    Point3 foot;
    r->curve->project_point(&x, &foot, nullptr, nullptr, nullptr, nullptr);
    nearest = std::fmin(nearest, distance(x, foot));
  }
  return nearest;
}

// The crossings of the tube circles of t with other.
std::vector<Point3> tube_circle_crossings(const TorusDef &t, const TorusDef &other, int circles, int steps) {
  return ssi_test::tube_circle_crossings(t, [&](const Point3 &p) { return torus_signed(other, p); }, circles, steps,
                                         0.37);
}

// Every sample of every curve on both tori, crossing curves along nA x nB with their side codes
// by offset points, and, when complete, every crossing of a tube circle of either torus with the
// other on a curve. (Tori off exact contact by less than the resolution are answered as touching,
// and cross each other near the circle where they part slowest, beside the reversal points.)
void expect_traced(SurfaceIntersection *list, const TorusDef &a, const TorusDef &b, bool complete = true) {
  const double tol = g_fit_tolerance;
  for (SurfaceIntersection *r : ssi_test::records(list)) {
    if (r->curve == nullptr) {
      ASSERT_NE(r->start, nullptr);
      EXPECT_LE(std::fabs(torus_signed(a, r->start->position)), tol);
      EXPECT_LE(std::fabs(torus_signed(b, r->start->position)), tol);
      continue;
    }
    const Interval range = record_range(r);
    const int samples = sanitized_sample_count(200);
    for (int k = 0; k <= samples; ++k) {
      const double u = range.low + (range.high - range.low) * k / samples;
      Point3 p;
      Vector3 d, n;
      r->curve->point_at(&p, u, 0, 0);
      ASSERT_LE(std::fabs(torus_signed(a, p)), tol) << "u " << u;
      ASSERT_LE(std::fabs(torus_signed(b, p)), tol) << "u " << u;
      if (r->kind != SSI_ORDINARY || k % 10 != 5) continue;
      r->curve->derivative_at(&d, u, 0, 0);
      const Vector3 na = torus_normal(a, p), nb = torus_normal(b, p);
      if (vec3_length(vec3_cross(n, na, nb)) < 0.05) continue;
      ssi_test::expect_tangent_and_side_codes(r, a, b, p, d, 1e-4, torus_signed, torus_normal);
    }
  }
  if (!complete) return;
  const int circles = sanitized_sample_count(60), steps = sanitized_sample_count(120);
  for (const auto &[t, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
    for (const Point3 &x : tube_circle_crossings(*t, *other, circles, steps)) {
      EXPECT_LE(distance_to_curves(list, x), 10 * tol) << "(" << x.x << ", " << x.y << ", " << x.z << ")";
    }
  }
}

// A perpendicular contact: the carrier T1 = (centre, axis n1, R1, r1) and T2 centred on T1's spine
// in the direction e from T1's centre, its axis along the spine there, with tube r2 and the
// touching major radius: |r1| + |r2| from outside, |r1| - |r2| from inside.
struct Contact {
  const char *name;
  Point3 c1;
  Vector3 n1, e;
  double big_r1, r1, r2;
  bool outside;
  bool t2_reversed_axis = false;
};

struct Pair {
  TorusDef t1, t2;
  Point3 c2;
  UnitVector3 x, y, z;  // x: from T2's centre away from T1's tube circle's far side (C2 = C1 + R1 x)
};

Pair make_pair(const Contact &c, double r2_offset = 0.0) {
  UnitVector3 n1, e, along;
  vec3_normalise(n1, c.n1);
  vec3_normalise(e, c.e);
  Vector3 v;
  vec3_normalise(along, vec3_cross(v, n1, e));
  const Point3 c2 = add(c.c1, scaled(std::fabs(c.big_r1), e));
  const double big_r2 = (c.outside ? std::fabs(c.r1) + std::fabs(c.r2) : std::fabs(c.r1) - std::fabs(c.r2)) + r2_offset;
  const Vector3 axis2 = scaled(c.t2_reversed_axis ? -1.0 : 1.0, along);
  Pair p{torus(c.c1, n1, c.big_r1, c.r1), torus(c2, axis2, big_r2, c.r2), c2, UnitVector3(), n1, UnitVector3()};
  vec3_normalise(p.x, scaled(c.big_r1 < 0.0 ? -1.0 : 1.0, e));
  vec3_normalise(p.z, vec3_cross(v, p.x, p.y));
  return p;
}

// The points of T1's tube circle at C2 where the curvatures across it (along z) agree: T1's
// parallel curvature cos w / (R1 + r1 cos w) equals T2's meridian curvature, -1/r2 from outside
// (T2's tube centre beyond the circle) and 1/r2 from inside.
double reversal_angle(const Contact &c) {
  const double r1 = std::fabs(c.r1), r2 = std::fabs(c.r2), k2 = c.outside ? -1.0 / r2 : 1.0 / r2;
  // cos w = k2 (R1 + r1 cos w)  =>  cos w = k2 R1 / (1 - k2 r1)
  return std::acos(k2 * c.big_r1 / (1.0 - k2 * r1));
}

const Contact CONTACTS[] = {
    {"ring, a big tube through its hole from outside", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 3, 1, 2.5, true},
    {"ring, a bigger tube from outside, tilted", {1, -2, 0.5}, {0, 0.6, 0.8}, {1, 0, 0}, 3, 1, 4, true},
    {"ring reversed, the second reversed with its axis", {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 3, -1, -2.5, true, true},
    {"ring, the second reversed", {0, 0, 0}, {0, 0, 1}, {0, -1, 0}, 2, 0.5, -1.8, true},
    {"apple from outside", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1, 2, 1, true},
    {"apple reversed from outside, tilted", {0.5, 0.5, 0}, {1, 1, 1}, {1, -1, 0}, 1, -2, 1.5, true},
    {"ring holding a lemon", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 3, 1, 5, false},
    {"apple holding a lemon, reversed", {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0.5, 1, -2, false},
    {"lemon holding a ring", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, -0.5, 2, 0.8, false},
    {"lemon reversed holding an apple, tilted", {0, 1, 0}, {0.6, 0.8, 0}, {0, 0, 1}, -0.5, -2, 1.2, false},
    {"horn from outside", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1, 1, 1, true},
    {"lemon holding a horn", {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, -0.5, 2, 1, false},
    // Just past the closed forms where the reversal points meet: at the inner equator (the second
    // tube exactly R1 - r1), and at T1's outer equator with the lemon's apexes on T1 (exactly
    // R1 + r1).
    {"ring, reversal points about to meet at the inner equator", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 3, 1, 2 + 1e-5, true},
    {"apple holding a lemon, its apexes nearly on the apple", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 0.5, 1, 1.5 + 1e-5,
     false},
};

// The records meet at G and H, where the touching reverses: two arcs of the tube circle (and the
// arcs out to a spindle's apexes) touch there, each with its codes by offset points and the
// circle's plane as contact surface, and the curves crossing it end there.
void expect_contact(SurfaceIntersection *list, const TorusDef &a, const TorusDef &b, const Contact &c, const Pair &p) {
  const double r1 = std::fabs(c.r1), alpha = reversal_angle(c);
  const Point3 g = add(add(p.c2, scaled(r1 * std::cos(alpha), p.x)), scaled(r1 * std::sin(alpha), p.y));
  const Point3 h = add(add(p.c2, scaled(r1 * std::cos(alpha), p.x)), scaled(-r1 * std::sin(alpha), p.y));
  int at_g = 0, at_h = 0, arcs = 0;
  for (SurfaceIntersection *r : ssi_test::records(list)) {
    for (const IntersectionEndPoint *e : {r->start, r->end}) {
      if (e == nullptr) continue;
      if (distance(e->position, g) < 1e-9) ++at_g;
      if (distance(e->position, h) < 1e-9) ++at_h;
    }
    if (r->kind == SSI_ORDINARY) continue;
    ++arcs;
    ASSERT_NE(r->curve, nullptr);
    const Interval range = record_range(r);
    const double mid = 0.5 * (range.low + range.high);
    Point3 x;
    r->curve->point_at(&x, mid, 0, 0);
    // On the tube circle, which lies on both tori.
    EXPECT_NEAR(distance(x, p.c2), r1, 1e-9);
    Vector3 w;
    EXPECT_NEAR(vec3_dot(point3_diff(w, x, p.c2), p.z), 0.0, 1e-9);
    const Vector3 na = torus_normal(a, x), nb = torus_normal(b, x);
    EXPECT_EQ(r->kind, vec3_dot(na, nb) > 0.0 ? SSI_SAME_NORMALS : SSI_OPPOSITE_NORMALS);
    // Offsets across the circle on each torus (along z), put back onto it, lie on the side of the
    // other that both halves' codes give; where they part from it by less than a few resolutions
    // (next to a reversal point, on tori not exactly touching) the side is not determined.
    const TorusDef *tori[] = {&a, &b};
    for (int s = 0; s < 2; ++s) {
      for (const double sign : {1.0, -1.0}) {
        const Point3 q = onto_torus(*tori[s], add(x, scaled(sign * 1e-3, p.z)));
        const double apart = torus_signed(*tori[1 - s], q);
        if (std::fabs(apart) < 10 * g_resolution) continue;
        const int code = apart > 0.0 ? REL_IN_FRONT : REL_BEHIND;
        EXPECT_EQ(r->relation[0][s], code) << "surface " << s;
        EXPECT_EQ(r->relation[1][s], code) << "surface " << s;
      }
      EXPECT_EQ(r->contact_codes[s], tori[s]->minor_radius < 0.0 ? 1 : 2);
    }
    ASSERT_NE(r->contact_surface, nullptr);
  }
  const bool spindle = r1 + g_resolution > c.big_r1;
  EXPECT_EQ(arcs, spindle ? 3 : 2);
  EXPECT_EQ(at_g, 4);
  EXPECT_EQ(at_h, 4);
  // The whole of the tube circle on T1 is answered.
  for (int k = 0; k < 64; ++k) {
    const double w = 2.0 * M_PI * (k + 0.5) / 64;
    const Point3 x = add(add(p.c2, scaled(r1 * std::cos(w), p.x)), scaled(r1 * std::sin(w), p.y));
    if (std::fabs(torus_signed(p.t1, x)) > 1e-9) continue;  // beyond a spindle's apexes
    EXPECT_LE(distance_to_curves(list, x), 1e-9) << "w " << w;
  }
}

// Exactly touching, and off by less than the resolution (each call fits six curves, so the
// sanitizer build keeps to the first).
#ifdef KERNEL_TEST_SANITIZED
constexpr double OFFSETS[] = {0.0};
#else
constexpr double OFFSETS[] = {0.0, 0.4e-8};
#endif

TEST(TorusPerpendicularContact, TheTubeCircleAndTheCurvesCrossingIt) {
  for (const double tolerance : {1e-4, 1e-6}) {
    const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
    for (const Contact &c : CONTACTS) {
      for (const double offset : OFFSETS) {
        const Pair p = make_pair(c, offset);
        for (const bool swapped : {false, true}) {
          SCOPED_TRACE(std::string(c.name) + (swapped ? ", exchanged" : "") + ", tolerance " + std::to_string(tolerance) +
                       ", offset " + std::to_string(offset / g_resolution) + " resolutions");
          const TorusDef &a = swapped ? p.t2 : p.t1, &b = swapped ? p.t1 : p.t2;
          SurfaceIntersection *list = nullptr;
          ASSERT_EQ(raised_code([&] { list = ssi_torus_torus(&a, &b, nullptr); }), 0);
          Owned out(list);
          expect_traced(out.list, a, b, offset == 0.0);
          expect_contact(out.list, a, b, c, p);
        }
      }
    }
  }
}

// A tube a little off the touching radius is no contact: the marcher traces what the tori then
// share, in both orders.
TEST(TorusPerpendicularContact, ATubeOffTheTouchingRadiusIsTraced) {
  for (const Contact &c : {CONTACTS[0], CONTACTS[6], CONTACTS[8]}) {
    for (const double offset : {1e-3, -1e-3}) {
      const Pair p = make_pair(c, offset);
      for (const bool swapped : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (swapped ? ", exchanged" : "") + ", offset " + std::to_string(offset));
        const TorusDef &a = swapped ? p.t2 : p.t1, &b = swapped ? p.t1 : p.t2;
        SurfaceIntersection *list = nullptr;
        ASSERT_EQ(raised_code([&] { list = ssi_torus_torus(&a, &b, nullptr); }), 0);
        Owned out(list);
        expect_traced(out.list, a, b);
        for (SurfaceIntersection *r : ssi_test::records(out.list)) EXPECT_EQ(r->kind, SSI_ORDINARY);
      }
    }
  }
}

// One isolated touching point record at x: its kind by the normals, and both halves' codes of each
// torus by points around x on it, put back onto it, which lie on that side of the other.
void expect_touching_point(SurfaceIntersection *list, const TorusDef &a, const TorusDef &b, const Point3 &x) {
  const SurfaceIntersection *found = nullptr;
  int count = 0;
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve == nullptr && r->start != nullptr && distance(r->start->position, x) < 1e-9) found = r, ++count;
  }
  ASSERT_EQ(count, 1);
  EXPECT_EQ(found->kind, vec3_dot(torus_normal(a, x), torus_normal(b, x)) > 0.0 ? SSI_SAME_NORMALS : SSI_OPPOSITE_NORMALS);
  const TorusDef *tori[] = {&a, &b};
  for (int s = 0; s < 2; ++s) {
    for (int k = 0; k < 8; ++k) {
      const double w = M_PI * k / 4;
      const Point3 q = onto_torus(*tori[s], add(x, Vector3(1e-3 * std::cos(w), 1e-3 * std::sin(w), 0)));
      const int code = torus_signed(*tori[1 - s], q) > 0.0 ? REL_IN_FRONT : REL_BEHIND;
      EXPECT_EQ(found->relation[0][s], code) << "surface " << s << " w " << w;
      EXPECT_EQ(found->relation[1][s], code) << "surface " << s << " w " << w;
    }
  }
}

// The second axis across the carrier's spine rather than along it: with the touching major radius
// the tubes touch at the two points above and below the centre, C2 +- r1 n1: from outside two curves
// cross each other there, from inside the points are isolated unless the second tube is the wider
// (a lemon); turned part of the way to the spine's direction it is still so.
TEST(TorusPerpendicularContact, ASecondAxisAcrossTheSpineTouchesAtPoints) {
  struct Case {
    const char *name;
    double turn;  // from the radial direction towards the spine's
    double r2;
    bool outside;
  } cases[] = {
      {"radial, from outside", 0.0, 1.0, true},
      {"half way to the spine, from outside", 0.25 * M_PI, 1.0, true},
      {"nearly along the spine, from outside", 0.4 * M_PI, 1.5, true},
      {"radial, from inside", 0.0, 0.4, false},
      {"a third of the way, from inside", M_PI / 6, 0.4, false},
      // A lemon's tube curves less than the ring's across its axis: the curves cross again.
      {"radial, a lemon from inside", 0.0, 1.5, false},
      {"a third of the way, a lemon from inside", M_PI / 6, 1.5, false},
  };
  const TorusDef first = torus({0, 0, 0}, {0, 0, 1}, 5, 1);
  for (const Case &c : cases) {
    const TorusDef second = torus({5, 0, 0}, {std::cos(c.turn), std::sin(c.turn), 0}, c.outside ? 1 + c.r2 : 1 - c.r2, c.r2);
    for (const double tolerance : {1e-4, 1e-6}) {
      const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
      for (const bool swapped : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (swapped ? ", exchanged" : "") + ", tolerance " + std::to_string(tolerance));
        const TorusDef &a = swapped ? second : first, &b = swapped ? first : second;
        SurfaceIntersection *list = nullptr;
        ASSERT_EQ(raised_code([&] { list = ssi_torus_torus(&a, &b, nullptr); }), 0);
        Owned out(list);
        expect_traced(out.list, a, b);
        for (const Point3 &touch : {Point3(5, 0, 1), Point3(5, 0, -1)}) {
          if (c.outside || c.r2 > 1.0) {
            EXPECT_LE(distance_to_curves(out.list, touch), 10 * tolerance);
            continue;
          }
          expect_touching_point(out.list, a, b, touch);
        }
      }
    }
  }
}

}  // namespace
