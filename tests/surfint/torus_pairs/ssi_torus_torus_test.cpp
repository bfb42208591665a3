// Torus and torus in closed form: identical tori, coaxial tori (crossing tubes, touching tubes with
// their contact surfaces and codes, tubes that miss), perpendicular tori with one centre on the
// other's spine circle whose tubes touch, and the tangent surface of a torus at a point of its
// axis; and marched, in general position, seeded, and with equal tubes whose spines just miss
// touching. Every curve must lie on both tori, crossing curves run along nA x nB, every code is
// checked against points offset from the curve, and swapping the pair changes only orientations and
// codes. The spine contacts and the apexes have their own files.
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

TEST(SsiTorusTorus, IdenticalToriGiveOneCoincidenceRecord) {
  const Vector3 down(0, 0, -1);
  struct Case {
    const char *name;
    TorusDef a, b;
    int kind;
  } cases[] = {
      {"the same torus", torus(O, Z, 3, 1), torus(O, Z, 3, 1), SSI_SAME_NORMALS},
      {"axis reversed", torus(O, Z, 3, 1), torus(O, down, 3, 1), SSI_SAME_NORMALS},
      {"one reversed sense", torus(O, Z, 3, 1), torus(O, Z, 3, -1), SSI_OPPOSITE_NORMALS},
      {"both reversed", torus({1, 2, 3}, Z, 0.5, -2), torus({1, 2, 3}, down, 0.5, -2), SSI_SAME_NORMALS},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (int swapped = 0; swapped < 2; ++swapped) {
      Owned out(swapped ? ssi_torus_torus(&c.b, &c.a, nullptr) : ssi_torus_torus(&c.a, &c.b, nullptr));
      ASSERT_NE(out.list, nullptr);
      EXPECT_EQ(out.list->next, nullptr);
      EXPECT_EQ(out.list->curve, nullptr);
      EXPECT_EQ(out.list->kind, c.kind);
      for (const auto &half : out.list->relation) {
        EXPECT_EQ(half[0], REL_ON);
        EXPECT_EQ(half[1], REL_ON);
      }
    }
  }
}

TEST(SsiTorusTorus, CoaxialToriMeetInParallelCircles) {
  const double s = std::sqrt(0.75);
  struct Case {
    const char *name;
    TorusDef a, b;
    std::vector<Circle> circles;
  } cases[] = {
      {"equal major radii, different tubes", torus(O, Z, 3, 1), torus(O, Z, 3, 0.5), {}},
      {"tubes far apart", torus(O, Z, 3, 1), torus(O, Z, 6, 1), {}},
      {"equal tori shifted along the axis", torus(O, Z, 3, 1), torus({0, 0, 1}, Z, 3, 1),
       {{{0, 0, 0.5}, 3 + s}, {{0, 0, 0.5}, 3 - s}}},
      {"crossing tubes", torus(O, Z, 3, 1), torus(O, Z, 4, 1), {{{0, 0, s}, 3.5}, {{0, 0, -s}, 3.5}}},
      {"crossing tubes, A reversed", torus(O, Z, 3, -1), torus(O, Z, 4, 1), {{{0, 0, s}, 3.5}, {{0, 0, -s}, 3.5}}},
      {"crossing tubes, B reversed", torus(O, Z, 3, 1), torus(O, Z, 4, -1), {{{0, 0, s}, 3.5}, {{0, 0, -s}, 3.5}}},
      {"crossing tubes, axes opposed", torus(O, Z, 3, 1), torus(O, {0, 0, -1}, 4, 1),
       {{{0, 0, s}, 3.5}, {{0, 0, -s}, 3.5}}},
      {"tubes touching side by side", torus(O, Z, 3, 1), torus(O, Z, 5, 1),
       {{{0, 0, 0}, 4, SSI_OPPOSITE_NORMALS, REL_IN_FRONT, REL_IN_FRONT, true, 2, 1}}},
      {"side by side, both reversed", torus(O, Z, 3, -1), torus(O, Z, 5, -1),
       {{{0, 0, 0}, 4, SSI_OPPOSITE_NORMALS, REL_BEHIND, REL_BEHIND, true, 1, 2}}},
      {"a tube touching inside the other", torus(O, Z, 3, 2), torus(O, Z, 4.5, 0.5),
       {{{0, 0, 0}, 5, SSI_SAME_NORMALS, REL_IN_FRONT, REL_BEHIND, true, 2, 2}}},
      {"tubes stacked along the axis", torus(O, Z, 3, 1), torus({0, 0, 2}, Z, 3, 1),
       {{{0, 0, 1}, 3, SSI_OPPOSITE_NORMALS, REL_IN_FRONT, REL_IN_FRONT, false, 1, 2}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    {
      Owned out(ssi_torus_torus(&c.a, &c.b, nullptr));
      expect_circles(out.list, c.a, c.b, c.circles);
    }
    std::vector<Circle> swapped;
    for (const Circle &circle : c.circles) swapped.push_back(exchanged(circle));
    Owned out(ssi_torus_torus(&c.b, &c.a, nullptr));
    expect_circles(out.list, c.b, c.a, swapped);
  }
}

// A spindle torus and a torus without hole (a sphere) through both its apexes, centred with it: the
// meridian meets the sphere only at the apexes, where the tangent cone of the spindle and the
// tangent plane of the sphere meet in the apex alone. Each apex is a point record whose codes
// the points around it give: the spindle outside the sphere, the sphere inside the spindle.
TEST(SsiTorusTorus, ApexesOnACoaxialSphereArePointRecords) {
  const TorusDef spindle = torus(O, Z, 1, 2), sphere = torus(O, Z, 0, std::sqrt(3.0));
  for (int swapped = 0; swapped < 2; ++swapped) {
    SCOPED_TRACE(swapped);
    const TorusDef &a = swapped ? sphere : spindle, &b = swapped ? spindle : sphere;
    Owned out(ssi_torus_torus(&a, &b, nullptr));
    const auto records = ssi_test::records(out.list);
    ASSERT_EQ(records.size(), 2u);
    for (const SurfaceIntersection *r : records) {
      ASSERT_EQ(r->curve, nullptr);
      const Point3 &p = r->start->position;
      EXPECT_NEAR(std::fabs(p.z), std::sqrt(3.0), 1e-12);
      EXPECT_NEAR(std::hypot(p.x, p.y), 0.0, 1e-12);
      // A point of the spindle near the apex, and one of the sphere.
      const double side = p.z > 0 ? 1.0 : -1.0, e = 1e-3;
      const Point3 near_spindle = onto_torus(spindle, Point3(e * std::sqrt(0.75), 0, p.z + side * e * 0.5));
      const Point3 near_sphere = onto_torus(sphere, Point3(e, 0, p.z));
      const int spindle_code = torus_signed(sphere, near_spindle) > 0 ? REL_IN_FRONT : REL_BEHIND;
      const int sphere_code = torus_signed(spindle, near_sphere) > 0 ? REL_IN_FRONT : REL_BEHIND;
      EXPECT_EQ(spindle_code, REL_IN_FRONT);
      EXPECT_EQ(sphere_code, REL_BEHIND);
      for (const auto &half : r->relation) {
        EXPECT_EQ(half[0], swapped ? sphere_code : spindle_code);
        EXPECT_EQ(half[1], swapped ? spindle_code : sphere_code);
      }
    }
  }
}

// Perpendicular tori whose second centre lies on the carrier's spine, its axis along the spine.
TEST(SsiTorusTorus, PerpendicularToriTouchAlongTubeCircles) {
  const Point3 on_spine(5, 0, 0);
  struct Case {
    const char *name;
    TorusDef carrier, other;
    std::vector<Circle> circles;
  } cases[] = {
      {"touching from outside", torus(O, Z, 5, 1), torus(on_spine, Y, 2, 1),
       {{on_spine, 1, SSI_OPPOSITE_NORMALS, REL_IN_FRONT, REL_IN_FRONT, true, 2, 2}}},
      {"touching from outside, carrier reversed", torus(O, Z, 5, -1), torus(on_spine, Y, 2, 1),
       {{on_spine, 1, SSI_SAME_NORMALS, REL_IN_FRONT, REL_BEHIND, true, 2, 2}}},
      {"touching from inside", torus(O, Z, 5, 2), torus(on_spine, Y, 1.5, 0.5),
       {{on_spine, 2, SSI_SAME_NORMALS, REL_IN_FRONT, REL_BEHIND, true, 2, 2}}},
      {"touching from inside, inner reversed", torus(O, Z, 5, 2), torus(on_spine, Y, 1.5, -0.5),
       {{on_spine, 2, SSI_OPPOSITE_NORMALS, REL_BEHIND, REL_BEHIND, true, 2, 2}}},
      {"a lemon carrier touched from inside between its apexes", torus(O, Z, -0.5, 2), torus({0.5, 0, 0}, Y, 0.2, 1.8),
       {{{0.5, 0, 0}, 2, SSI_SAME_NORMALS, REL_BEHIND, REL_IN_FRONT, true, 2, 2}}},
      {"touching the tube circle and the inner equator", torus(O, Z, 3, 1), torus({3, 0, 0}, Y, 3, 2),
       {{{3, 0, 0}, 1, SSI_OPPOSITE_NORMALS, REL_IN_FRONT, REL_IN_FRONT, true, 2, 2},
        {O, 2, SSI_OPPOSITE_NORMALS, REL_IN_FRONT, REL_IN_FRONT, true, 2, 2}}},
      // A lemon whose equator is the carrier's tube circle and whose tube circle is the carrier's
      // outer equator: each circle comes in two arcs meeting at one point (one closed arc for a
      // ring carrier, which has no apexes).
      {"an apple and a lemon", torus(O, Z, 1, 2), torus({1, 0, 0}, Y, -1, 3),
       {{{1, 0, 0}, 2, SSI_SAME_NORMALS, REL_IN_FRONT, REL_BEHIND, true, 2, 2},
        {{1, 0, 0}, 2, SSI_SAME_NORMALS, REL_IN_FRONT, REL_BEHIND, true, 2, 2},
        {O, 3, SSI_SAME_NORMALS, REL_IN_FRONT, REL_BEHIND, true, 2, 2},
        {O, 3, SSI_SAME_NORMALS, REL_IN_FRONT, REL_BEHIND, true, 2, 2}}},
      {"an apple and a lemon, apple reversed", torus(O, Z, 1, -2), torus({1, 0, 0}, Y, -1, 3),
       {{{1, 0, 0}, 2, SSI_OPPOSITE_NORMALS, REL_IN_FRONT, REL_IN_FRONT, true, 2, 2},
        {{1, 0, 0}, 2, SSI_OPPOSITE_NORMALS, REL_IN_FRONT, REL_IN_FRONT, true, 2, 2},
        {O, 3, SSI_OPPOSITE_NORMALS, REL_IN_FRONT, REL_IN_FRONT, true, 2, 2},
        {O, 3, SSI_OPPOSITE_NORMALS, REL_IN_FRONT, REL_IN_FRONT, true, 2, 2}}},
      {"a ring and a lemon, lemon reversed", torus(O, Z, 2, 1), torus({2, 0, 0}, Y, -2, -3),
       {{{2, 0, 0}, 1, SSI_OPPOSITE_NORMALS, REL_BEHIND, REL_BEHIND, true, 2, 2},
        {O, 3, SSI_OPPOSITE_NORMALS, REL_BEHIND, REL_BEHIND, true, 2, 2},
        {O, 3, SSI_OPPOSITE_NORMALS, REL_BEHIND, REL_BEHIND, true, 2, 2}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (double scale : {1.0, 100.0, 1e4}) {
      SCOPED_TRACE(scale);
      const double saved = g_resolution;
      g_resolution = saved * scale;
      {
        Owned out(ssi_torus_torus(&c.carrier, &c.other, nullptr));
        expect_circles(out.list, c.carrier, c.other, c.circles);
      }
      std::vector<Circle> swapped;
      for (const Circle &circle : c.circles) swapped.push_back(exchanged(circle));
      {
        Owned out(ssi_torus_torus(&c.other, &c.carrier, nullptr));
        expect_circles(out.list, c.other, c.carrier, swapped);
      }
      g_resolution = saved;
    }
  }
}

// The two circles of a tube touching both the tube circle and the inner equator share their end
// point where they meet.
TEST(SsiTorusTorus, CirclesThroughTheInnerEquatorShareTheirEndPoint) {
  const TorusDef carrier = torus(O, Z, 3, 1), other = torus({3, 0, 0}, Y, 3, 2);
  Owned out(ssi_torus_torus(&carrier, &other, nullptr));
  const auto records = ssi_test::records(out.list);
  ASSERT_EQ(records.size(), 2u);
  ASSERT_NE(records[0]->start, nullptr);
  EXPECT_EQ(records[0]->start, records[0]->end);
  EXPECT_EQ(records[1]->start, records[0]->start);
  EXPECT_EQ(records[1]->end, records[0]->start);
  const Point3 &p = records[0]->start->position;
  EXPECT_NEAR(p.x, 2, 1e-12);
  EXPECT_NEAR(p.y, 0, 1e-12);
  EXPECT_NEAR(p.z, 0, 1e-12);
}

// The apple's tube circle and outer equator, where a lemon touches it, are split where they meet:
// every arc has that one shared end point, and its other end at an apex of the apple (the tube
// circle) or of the lemon (the equator). In both orders, the lemon carrying either role.
TEST(SsiTorusTorus, ArcsOfAnAppleAndALemonMeetAtOnePoint) {
  const TorusDef apple = torus(O, Z, 1, 2), lemon = torus({1, 0, 0}, Y, -1, 3);
  const double t1 = std::sqrt(3.0), t2 = std::sqrt(8.0);
  const std::vector<Point3> apexes = {{0, 0, t1}, {0, 0, -t1}, {1, t2, 0}, {1, -t2, 0}};
  for (int swapped = 0; swapped < 2; ++swapped) {
    SCOPED_TRACE(swapped);
    Owned out(swapped ? ssi_torus_torus(&lemon, &apple, nullptr) : ssi_torus_torus(&apple, &lemon, nullptr));
    const auto records = ssi_test::records(out.list);
    ASSERT_EQ(records.size(), 4u);
    const IntersectionEndPoint *meet = records[0]->start;
    ASSERT_NE(meet, nullptr);
    if (records[0]->end == records[1]->start || records[0]->end == records[1]->end) meet = records[0]->end;
    EXPECT_NEAR(meet->position.x, 3, 1e-12);
    EXPECT_NEAR(meet->position.y, 0, 1e-12);
    EXPECT_NEAR(meet->position.z, 0, 1e-12);
    std::vector<bool> reached(apexes.size(), false);
    for (const SurfaceIntersection *r : records) {
      ASSERT_TRUE(r->start == meet || r->end == meet);
      const IntersectionEndPoint *other = r->start == meet ? r->end : r->start;
      ASSERT_NE(other, nullptr);
      for (size_t k = 0; k < apexes.size(); ++k) {
        Vector3 w;
        if (vec3_length(point3_diff(w, other->position, apexes[k])) < 1e-12) reached[k] = true;
      }
    }
    for (size_t k = 0; k < apexes.size(); ++k) EXPECT_TRUE(reached[k]) << "apex " << k;
  }
}

// Pairs the closed forms do not take: perpendicular tori whose tubes cross rather than touch, a
// second axis not along the spine, parallel axes off each other, and skew axes.
TEST(SsiTorusTorus, PairsInGeneralPositionAreNotSpecial) {
  struct Case {
    const char *name;
    TorusDef a, b;
  } cases[] = {
      {"perpendicular, tubes crossing", torus(O, Z, 5, 1), torus({5, 0, 0}, Y, 1.5, 1)},
      {"second axis across the spine", torus(O, Z, 5, 1), torus({5, 0, 0}, {1, 0, 0}, 2, 1)},
      {"parallel axes apart", torus(O, Z, 3, 1), torus({1, 0, 0}, Z, 3, 1)},
      {"skew axes", torus(O, Z, 3, 1), torus({1, 0, 0}, {0, 0.6, 0.8}, 3, 1)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SurfaceIntersection *out = nullptr;
    EXPECT_EQ(ssi_torus_torus_special(&c.a, &c.b, nullptr, &out), 0);
    EXPECT_EQ(out, nullptr);
  }
}

TEST(SsiTorusTorus, GeneralPositionsAreTracedOnBothTori) {
  const Point3 apex(0, 0, std::sqrt(3.0));
  const Point3 skew_apex(2.7 + 0.6 * std::sqrt(3.0), -0.2, 0.1 + 0.8 * std::sqrt(3.0));
  // A spindle like torus(O, Z, 1, 2) about a tilted axis, its upper apex on that torus at
  // (0, 1 + 2 cos w, 2 sin w), with w found by bisection so that it passes through the other's
  // upper apex (0, 0, sqrt 3).
  const TorusDef each_apex = [&] {
    const UnitVector3 tilt(Vector3(std::sin(0.5), 0.3, std::cos(0.5)));
    const double h = std::sqrt(3.0);
    const auto spindle_at = [&](double w) {
      const Point3 top(0, 1 + 2 * std::cos(w), 2 * std::sin(w));
      return torus({top.x - h * tilt.x, top.y - h * tilt.y, top.z - h * tilt.z}, tilt, 1, 2);
    };
    double lo = 0.7, hi = 0.8;
    const bool lo_sign = torus_signed(spindle_at(lo), apex) > 0.0;
    for (int i = 0; i < 60; ++i) {
      const double mid = 0.5 * (lo + hi);
      if ((torus_signed(spindle_at(mid), apex) > 0.0) == lo_sign) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    return spindle_at(0.5 * (lo + hi));
  }();
  struct Case {
    const char *name;
    TorusDef a, b;
  } cases[] = {
      {"perpendicular, tubes crossing", torus(O, Z, 5, 1), torus({5, 0, 0}, Y, 1.5, 1)},
      {"perpendicular equal tori touching at two points", torus(O, Z, 3, 1), torus({2, 0, 0}, Y, 3, 1)},
      {"perpendicular equal tori, crossing", torus(O, Z, 3, 1), torus({3, 0, 0}, Y, 3, 1)},
      {"second axis across the spine", torus(O, Z, 5, 1), torus({5, 0, 0}, {1, 0, 0}, 1.5, 1)},
      {"parallel axes apart", torus(O, Z, 3, 1), torus({1, 0, 0}, Z, 3, 0.7)},
      {"parallel axes, spines apart in projection", torus(O, Z, 3, 1), torus({7.5, 0, 0.5}, Z, 3, 1)},
      // Equal tubes in one plane whose spines are apart: overlapping tubes, and tori that miss.
      {"equal tubes, coplanar spines apart, tubes overlapping", torus(O, Z, 3, 1), torus({7, 0, 0}, Z, 3, 1)},
      {"equal tubes, coplanar spines apart, tubes apart", torus(O, Z, 3, 1), torus({9, 0, 0}, Z, 3, 1)},
      {"skew axes", torus(O, Z, 3, 1), torus({1, 0, 0}, {0, 0.6, 0.8}, 3, 1)},
      // Equal tubes a little away from spines touching, where the marcher traces the curves.
      {"equal tubes, spines a little apart outside", torus(O, Z, 3, 1), torus({6.05, 0, 0}, Z, 3, 1)},
      {"equal tubes, spines just off one plane", torus(O, Z, 3, 1), torus({6, 0, 0.001}, Z, 3, 1)},
      {"a spindle, spines just apart outside", torus(O, Z, 0.8, 1), torus({2.601, 0, 0}, Z, 1.8, 1)},
      {"tubes a little unequal, spines touching", torus(O, Z, 3, 1), torus({1.5, 0, 0}, Z, 1.5, 1.0001)},
      {"unequal tubes, spines touching", torus(O, Z, 3, 1), torus({6, 0, 0}, Z, 3, 0.6)},
      // Equal tubes with tilted axes a little away from spines touching.
      {"tilted axes, spines just apart", torus(O, Z, 3, 1), torus({5.4 + 0.8e-4, 0, -1.8 - 0.6e-4}, {0.6, 0, 0.8}, 3, 1)},
      {"tilted axes, spines just crossing", torus(O, Z, 3, 1),
       torus({5.4 - 0.8e-4, 0, -1.8 + 0.6e-4}, {0.6, 0, 0.8}, 3, 1)},
      {"a horn, tilted axes, spines just apart", torus(O, Z, 1, 1),
       torus({2.6 + 0.8e-3, 0, -1.2 - 0.6e-3}, {0.6, 0, 0.8}, 2, 1)},
      {"a horn, tilted axes, spines just apart, exchanged",
       torus({2.6 + 0.8e-3, 0, -1.2 - 0.6e-3}, {0.6, 0, 0.8}, 2, 1),
       torus(O, Z, 1, 1)},
      {"a horn, tilted axes, spines just crossing", torus(O, Z, 1, 1),
       torus({2.6 - 0.8e-4, 0, -1.2 + 0.6e-4}, {0.6, 0, 0.8}, 2, 1)},
      {"a horn, tilted axes, spines just crossing, exchanged",
       torus({2.6 - 0.8e-4, 0, -1.2 + 0.6e-4}, {0.6, 0, 0.8}, 2, 1),
       torus(O, Z, 1, 1)},
      {"a lemon, tilted axes, spines just apart", torus(O, Z, -0.5, 1),
       torus({0.5 + 2.0001 * 0.8, 0, -2.0001 * 0.6}, {0.6, 0, 0.8}, 2, 1)},
      {"a lemon, tilted axes, spines just apart, exchanged",
       torus({0.5 + 2.0001 * 0.8, 0, -2.0001 * 0.6}, {0.6, 0, 0.8}, 2, 1),
       torus(O, Z, -0.5, 1)},
      // Equal tubes whose spines cross touch above and below each crossing, where two curves cross.
      {"equal tubes, coplanar spines crossing", torus(O, Z, 3, 1), torus({1, 0, 0}, Z, 3, 1)},
      {"equal tubes, skew spines crossing", torus(O, Z, 3, 1), torus({3, 0, 2}, {0.6, 0.8, 0}, 2, 1)},
      {"equal tubes, coplanar spines crossing, exchanged", torus({1, 0, 0}, Z, 3, 1), torus(O, Z, 3, 1)},
      {"equal tubes, skew spines crossing, exchanged", torus({3, 0, 2}, {0.6, 0.8, 0}, 2, 1), torus(O, Z, 3, 1)},
      // A curve through the apex of a skew spindle, where the spindle has no normal, in both orders.
      {"a tilted ring through a skew spindle's apex", torus({2.7, -0.2, 0.1}, {0.6, 0, 0.8}, 1, 2),
       torus_through({0.9, -0.4, 0.3}, {0, 0.6, 0.8}, 2.5, skew_apex)},
      {"a skew spindle's apex on a tilted ring", torus_through({0.9, -0.4, 0.3}, {0, 0.6, 0.8}, 2.5, skew_apex),
       torus({2.7, -0.2, 0.1}, {0.6, 0, 0.8}, 1, 2)},
      {"a spindle's apex on the inner equator of a ring", torus(O, Z, 1, 2), torus({2, 0, std::sqrt(3.0)}, Z, 3, 1)},
      {"a spindle's apex touching a tilted ring alone", torus(O, Z, 1, 2),
       torus_through({2.4, 0, std::sqrt(3.0) + 0.3}, {0.6, 0, 0.8}, 2.5, apex)},
      // An apex of each spindle on the other, in both orders.
      {"an apex of each spindle on the other", torus(O, Z, 1, 2), each_apex},
      {"an apex of each spindle on the other, exchanged", each_apex, torus(O, Z, 1, 2)},
      // The same with the spindle second: A is marched in its place.
      {"a ring with a spindle's apex on its inner equator", torus({2, 0, std::sqrt(3.0)}, Z, 3, 1), torus(O, Z, 1, 2)},
      {"a tilted ring touched by a spindle's apex alone",
       torus_through({2.4, 0, std::sqrt(3.0) + 0.3}, {0.6, 0, 0.8}, 2.5, apex), torus(O, Z, 1, 2)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SurfaceIntersection *list = nullptr;
    EXPECT_EQ(raised_code([&] { list = ssi_torus_torus(&c.a, &c.b, nullptr); }), 0);
    Owned out(list);
    expect_traced(out.list, c.a, c.b);
  }
}

// Where the tubes nearly touch, the fitter may break a marched curve into pieces shorter than the
// splitting tolerance, which split off as handles without curve: no record may carry one.
TEST(SsiTorusTorus, NoMarchedRecordIsWithoutCurve) {
  const Vector3 axis(std::sin(1.0), 0, std::cos(1.0));
  const TorusDef ring = torus(O, Z, 3, 1);
  const TorusDef spindle = torus({3 - 0.700001 * std::cos(1.0), 0, 0.700001 * std::sin(1.0)}, axis, 0.7, -1);
  for (const bool swapped : {false, true}) {
    SCOPED_TRACE(testing::Message() << "swapped " << swapped);
    const TorusDef &a = swapped ? spindle : ring, &b = swapped ? ring : spindle;
    SurfaceIntersection *list = nullptr;
    const int code = raised_code([&] { list = ssi_torus_torus(&a, &b, nullptr); });
    Owned out(list);
    if (code != 0) continue;
    ASSERT_NE(out.list, nullptr);
    for (SurfaceIntersection *r : ssi_test::records(out.list)) {
      if (r->curve == nullptr || r->curve->kind() != CURVE_SPLINE) continue;
      EXPECT_NE(static_cast<const SplineCurveDef *>(r->curve)->implementation(), nullptr);
    }
  }
}

// Equal tubes whose spines just miss touching a little off one plane, to either side: where the
// tubes nearly touch, the marched torus's cut lines at the tube's equators pass within the
// resolution of the curves without meeting them, the curves cross the tube circles of the seam
// and of the cuts beside the lines' ends, inside or just beyond them, and each curve turns back
// on itself about the near-contact within about the square root of the offset.
TEST(SsiTorusTorus, EqualTubesOnSpinesJustOffOnePlaneAreTraced) {
  struct Case {
    const char *name;
    TorusDef a, b;
  } cases[] = {
      {"1e-4 above", torus(O, Z, 3, 1), torus({6, 0, 1e-4}, Z, 3, 1)},
      {"3e-5 above", torus(O, Z, 3, 1), torus({6, 0, 3e-5}, Z, 3, 1)},
      {"1e-5 above", torus(O, Z, 3, 1), torus({6, 0, 1e-5}, Z, 3, 1)},
      {"1e-5 above, reversed", torus(O, Z, 3, -1), torus({6, 0, 1e-5}, Z, 3, 1)},
      {"1e-5 below", torus(O, Z, 3, 1), torus({6, 0, -1e-5}, Z, 3, 1)},
      {"3e-5 below", torus(O, Z, 3, 1), torus({6, 0, -3e-5}, Z, 3, 1)},
      {"1e-4 below", torus(O, Z, 3, 1), torus({6, 0, -1e-4}, Z, 3, 1)},
      {"1e-5 below, reversed", torus(O, Z, 3, -1), torus({6, 0, -1e-5}, Z, 3, 1)},
  };
  for (const double tolerance : {1e-4, 1e-6}) {
    const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
    for (const Case &c : cases) {
      for (const bool swapped : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.name << ", fit tolerance " << tolerance << ", swapped " << swapped);
        const TorusDef &a = swapped ? c.b : c.a, &b = swapped ? c.a : c.b;
        SurfaceIntersection *list = nullptr;
        ASSERT_EQ(raised_code([&] { list = ssi_torus_torus(&a, &b, nullptr); }), 0);
        Owned out(list);
        ASSERT_NE(out.list, nullptr);
        expect_traced(out.list, a, b);
        expect_near_touching_covered(out.list, a, b, Point3(3, 0, 0));
      }
    }
  }
}

// Equal tubes on tilted axes whose spines just miss touching, or just cross, at the spine point x
// of the first: rings, and a horn with a ring, the horn marched in either order. The curves turn
// about x as sharply as in one plane, and the cut lines of the marched torus dip across the other
// torus and back beside the seams.
TEST(SsiTorusTorus, EqualTubesOnTiltedSpinesJustMissingTouchingAreTraced) {
  struct Case {
    const char *name;
    double major_a, major_b, offset;
  } cases[] = {
      {"rings, 1e-4 apart", 3, 3, 1e-4},  {"rings, 1e-4 crossing", 3, 3, -1e-4}, {"rings, 3e-5 apart", 3, 3, 3e-5},
      {"rings, 3e-5 crossing", 3, 3, -3e-5}, {"rings, 1e-5 apart", 3, 3, 1e-5},
      {"a horn, 1e-4 apart", 1, 2, 1e-4}, {"a horn, 1e-4 crossing", 1, 2, -1e-4},
  };
  for (const double tolerance : {1e-4, 1e-6}) {
    const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
    for (const Case &c : cases) {
      const Point3 x(c.major_a, 0, 0);
      const TorusDef first = torus(O, Z, c.major_a, 1), second = tilted_beside(c.major_a, c.major_b, c.offset);
      for (const bool swapped : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.name << ", fit tolerance " << tolerance << ", swapped " << swapped);
        const TorusDef &a = swapped ? second : first, &b = swapped ? first : second;
        SurfaceIntersection *list = nullptr;
        ASSERT_EQ(raised_code([&] { list = ssi_torus_torus(&a, &b, nullptr); }), 0);
        Owned out(list);
        ASSERT_NE(out.list, nullptr);
        expect_traced(out.list, a, b);
        expect_near_touching_covered(out.list, a, b, x);
      }
    }
  }
}

// Equal tubes whose spines miss touching by a hair: off one plane by more than the resolution
// that makes them one plane's closed forms, or a horn on tilted axes. The curves turn about the
// tubes' near-contact within radii of about the offset, finer than the marcher resolves yet; with
// tilted spines just crossing, the fit of the traced curves does not settle beside the near-contact
// or a horn's centre. Each call answers completely or raises a marcher error or 20012; it never
// answers part of the intersection.
TEST(SsiTorusTorus, EqualTubesOnSpinesAHairOffTouchingAreCompleteOrRaise) {
  struct Case {
    std::string name;
    TorusDef a, b;
    Point3 near;  // where the tubes nearly touch
  };
  std::vector<Case> cases;
  for (const double h : {3e-6, 1e-6, 1e-7, -1e-7, -1e-6, -3e-6}) {
    cases.push_back({"off one plane by " + std::to_string(h), torus(O, Z, 3, 1), torus({6, 0, h}, Z, 3, 1), {3, 0, 0}});
  }
  for (const double offset : {3e-5, 1e-5, -1e-5, -3e-5}) {
    cases.push_back({"a horn, tilted axes, spines off touching by " + std::to_string(offset), torus(O, Z, 1, 1),
                     tilted_beside(1, 2, offset), {1, 0, 0}});
  }
  cases.push_back({"rings, tilted axes, spines crossing by 1e-5", torus(O, Z, 3, 1), tilted_beside(3, 3, -1e-5), {3, 0, 0}});
  for (const double tolerance : {1e-4, 1e-6}) {
    const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
    for (const Case &c : cases) {
      for (const bool swapped : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.name << ", fit tolerance " << tolerance << ", swapped " << swapped);
        const TorusDef &a = swapped ? c.b : c.a, &b = swapped ? c.a : c.b;
        SurfaceIntersection *list = nullptr;
        const int code = raised_code([&] { list = ssi_torus_torus(&a, &b, nullptr); });
        Owned out(list);
        if (code != 0) {
          EXPECT_TRUE(ssi_test::is_untraced_code(code)) << code;
          continue;
        }
        ASSERT_NE(out.list, nullptr);
        expect_traced(out.list, a, b);
        expect_near_touching_covered(out.list, a, b, c.near);
      }
    }
  }
}

// Equal tubes on tilted axes whose spines miss touching, or cross, by a hair, for every kind of
// torus beside a horn and for rings and spindles: each call answers completely (the tube circles of
// both tori, closing in on the near-contact, all crossed on a record) or raises; none may answer
// part of the intersection.
TEST(SsiTorusTorus, TiltedEqualTubesAHairOffTouchingAreCompleteOrRaise) {
  struct Kind {
    const char *name;
    double ra, rb, sense_b;
    bool inside;
    bool near_crossings = true;  // false: the tubes do not cross beside the near-contact
  } kinds[] = {
      {"a horn beside a ring", 1, 2, 1, false},     {"a horn beside a spindle", 1, 0.7, 1, false},
      {"a horn beside a lemon", 1, -0.5, 1, false, false}, {"two horns", 1, 1, -1, false},
      {"a ring beside a spindle", 2, 0.7, 1, false}, {"two rings", 2, 2.5, 1, false},
      {"a ring inside a ring", 3, 1.5, 1, true},
  };
  const double beta = 0.5;
  const Vector3 axis_b(std::sin(beta), 0, std::cos(beta)), out_b(std::cos(beta), 0, -std::sin(beta));
  for (const Kind &k : kinds) {
    for (const double off : {1e-4, -1e-4, 1e-6, -1e-6}) {
      const double side = (k.inside ? -k.rb : k.rb) + off;
      const TorusDef ta = torus(O, Z, k.ra, 1);
      const TorusDef tb = torus({k.ra + side * out_b.x, 0, side * out_b.z}, axis_b, k.rb, k.sense_b);
      for (const bool swapped : {false, true}) {
        SCOPED_TRACE(testing::Message() << k.name << ", off " << off << ", swapped " << swapped);
        const TorusDef &a = swapped ? tb : ta, &b = swapped ? ta : tb;
        SurfaceIntersection *list = nullptr;
        const int code = raised_code([&] { list = ssi_torus_torus(&a, &b, nullptr); });
        Owned out(list);
        if (code != 0) {
          EXPECT_TRUE(ssi_test::is_untraced_code(code)) << code;
          continue;
        }
        expect_traced(out.list, a, b);
        if (k.near_crossings) expect_near_touching_covered(out.list, a, b, Point3(k.ra, 0, 0));
      }
    }
  }
}

// The critical points of the distance from A's spine, half by half, to B's spine, against the
// distance sampled densely along each half: every local extremum of the sampled distance has a
// returned point next to it, and the whole closed spine has at least a nearest and a farthest.
TEST(TorusSpineCriticalPoints, TheExtremaOfTheDistanceBetweenSpines) {
  const TorusDef b = torus({1, 0.5, 0.3}, {0, 0.6, 0.8}, 2.5, 0.5);
  const Vector3 major(3, 0, 0);
  const UnitVector3 axis(0, 0, 1);
  Vector3 k;
  vec3_cross(k, axis, major);
  auto spine_distance = [&](const Point3 &x) {
    Vector3 d;
    return vec3_length(point3_diff(d, x, spine_point(b, x)));
  };
  int extrema = 0;
  for (double s : {1.0, -1.0}) {
    SCOPED_TRACE(s);
    // The half from -sM through -s(n x M) to sM: s (M 2t - (n x M)(1 - t^2)) / (1 + t^2).
    const PolyVector3 numerator(Polynomial(-s * k.x, 2 * s * major.x, s * k.x),
                                Polynomial(-s * k.y, 2 * s * major.y, s * k.y),
                                Polynomial(-s * k.z, 2 * s * major.z, s * k.z));
    const RationalPolyCurve half(numerator, Polynomial(1.0, 0.0, 1.0));
    Point3 *points = nullptr;
    const int count = torus_spine_critical_points(&half, -1.0, 1.0, &b, &points);
    std::unique_ptr<Point3[]> held(points);
    const int samples = sanitized_sample_count(4000);
    std::vector<double> f(samples + 1);
    for (int i = 0; i <= samples; ++i) f[i] = spine_distance(half.evaluate(-1.0 + 2.0 * i / samples));
    for (int i = 1; i < samples; ++i) {
      if ((f[i] - f[i - 1]) * (f[i + 1] - f[i]) >= 0.0) continue;
      ++extrema;
      const Point3 x = half.evaluate(-1.0 + 2.0 * i / samples);
      double nearest = 1e300;
      for (int j = 0; j < count; ++j) {
        Vector3 d;
        nearest = std::fmin(nearest, vec3_length(point3_diff(d, points[j], x)));
      }
      // The half runs at most 2 |M| per unit of t: a sampled extremum lies within one step of
      // the true one.
      EXPECT_LT(nearest, 2 * vec3_length(major) * 2.0 / samples) << "extremum at sample " << i;
    }
  }
  EXPECT_GE(extrema, 2);
}

// Seeded random tori (ring tori, and spindle tori on either side) about a torus at the origin:
// centres within two units, any axis, tubes of several widths, at two resolutions and in both orders (the order changes which torus is
// marched, so the same curves come from different start points).
TEST(SsiTorusTorus, SeededGeneralPositionsAreTracedOnBothTori) {
  std::mt19937 random(20261227);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const int pairs = sanitized_sample_count(24);
  for (int k = 0; k < pairs; ++k) {
    const Point3 centre(2 * unit(random), 2 * unit(random), unit(random));
    Vector3 axis(unit(random), unit(random), unit(random));
    vec3_scale_in_place(axis, 1.0 / vec3_length(axis));
    // Every third pair has a spindle torus, A or B in turn.
    const bool spindle_a = k % 3 == 1, spindle_b = k % 3 == 2;
    const double ra = spindle_a ? 1.6 + 0.2 * unit(random) : 1 + 0.5 * unit(random);
    const double big_rb = spindle_b ? 1 + 0.3 * unit(random) : 2.5 + unit(random);
    const double rb = spindle_b ? 1.5 : 0.8 + 0.3 * unit(random);
    const TorusDef a = torus(O, Z, spindle_a ? 1.2 : 3, ra);
    const TorusDef b = torus(centre, axis, big_rb, rb);
    for (double scale : {1.0, 100.0}) {
      SCOPED_TRACE(testing::Message() << "pair " << k << ", resolution x " << scale);
      const double saved = g_resolution;
      g_resolution = saved * scale;
      {
        Owned out(ssi_torus_torus(&a, &b, nullptr));
        expect_traced(out.list, a, b);
      }
      {
        Owned out(ssi_torus_torus(&b, &a, nullptr));
        expect_traced(out.list, b, a);
      }
      g_resolution = saved;
    }
  }
}

// Seeded ring and spindle tori of either sense, in both orders at fit tolerances 1e-4 and 1e-6: the
// answer traced on both tori and complete, the side codes of crossing curves confirmed by points
// offset across them, and the answers of the two orders and of B reversed the same curves.
TEST(SsiTorusTorus, SeededPairsInBothOrdersAndSensesAtTwoTolerances) {
  std::mt19937 random(3371);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const int pairs = sanitized_sample_count(10);
  int crossing_pairs = 0;
  for (int k = 0; k < pairs; ++k) {
    const Point3 centre(2 * unit(random), 2 * unit(random), unit(random));
    Vector3 axis(unit(random), unit(random), unit(random));
    vec3_scale_in_place(axis, 1.0 / vec3_length(axis));
    const bool spindle_b = k % 3 == 2;
    const double sense_a = k % 2 == 0 ? 1.0 : -1.0, sense_b = k % 4 < 2 ? 1.0 : -1.0;
    const TorusDef a = torus(O, Z, 3, sense_a * (1 + 0.4 * unit(random)));
    const double big_rb = spindle_b ? 1 + 0.3 * unit(random) : 2.5 + unit(random);
    const double rb = spindle_b ? 1.5 : 0.8 + 0.3 * unit(random);
    for (const double tolerance : {1e-4, 1e-6}) {
      const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
      std::vector<Point3> first;
      for (const int variant : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "pair " << k << ", fit tolerance " << tolerance
                                        << (variant == 1 ? ", B first" : variant == 2 ? ", B reversed" : ""));
        const TorusDef b = torus(centre, axis, big_rb, (variant == 2 ? -sense_b : sense_b) * rb);
        const TorusDef &x = variant == 1 ? b : a, &y = variant == 1 ? a : b;
        SurfaceIntersection *list = nullptr;
        ASSERT_EQ(raised_code([&] { list = ssi_torus_torus(&x, &y, nullptr); }), 0);
        Owned out(list);
        expect_traced(out.list, x, y);
        std::vector<Point3> samples;
        for (const SurfaceIntersection *r = out.list; r != nullptr; r = r->next) {
          if (r->curve == nullptr) continue;
          const Interval range = record_range(r);
          for (int i = 0; i <= 32; ++i) {
            Point3 p;
            Vector3 d, n;
            r->curve->point_at(&p, range.low + (range.high - range.low) * i / 32, 0, 1);
            r->curve->derivative_at(&d, range.low + (range.high - range.low) * i / 32, 0, 1);
            samples.push_back(p);
            vec3_cross(n, torus_normal(x, p), torus_normal(y, p));
            if (r->kind != SSI_ORDINARY || i % 8 != 4 || vec3_length(n) < 0.3 || on_axis(x, p) || on_axis(y, p)) continue;
            ssi_test::expect_tangent_and_side_codes(r, x, y, p, d, OFFSET, torus_signed, torus_normal);
          }
        }
        if (variant == 0) {
          first = samples;
          if (tolerance == 1e-4 && !samples.empty()) ++crossing_pairs;
          continue;
        }
        // The first answer's curves lie on this one's (each is complete by the crossings above).
        double worst = 0.0;
        for (const Point3 &q : first) worst = std::fmax(worst, ssi_test::distance_to_records(out.list, q));
        EXPECT_LT(worst, 10 * tolerance) << "the answers differ";
      }
    }
  }
  // The seeds give mostly crossing pairs: the checks above are not vacuous.
  EXPECT_GT(crossing_pairs, pairs / 2);
}

// On the axis away from the tube the tangent surface is a plane; at an apex, the cone of the tube
// circles' tangents: it holds their tangent lines, and near the apex its normal is the torus's.
TEST(TorusAxisTangentSurface, ConeOfTheTubeTangentsAtAnApex) {
  struct Case {
    const char *name;
    double major, minor;
    double side;  // which apex
  } cases[] = {
      {"spindle, upper apex", 1, 2, 1},  {"spindle, lower apex", 1, 2, -1},
      {"spindle reversed", 1, -2, 1},    {"no hole, lemon", -1, 2, 1},
      {"lemon reversed", -1, -2, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const TorusDef t = torus({1, 2, 3}, {0, 0.6, 0.8}, c.major, c.minor);
    const double height = t.apex_height();
    const Point3 apex(1, 2 + 0.6 * c.side * height, 3 + 0.8 * c.side * height);
    std::unique_ptr<SurfaceDef> tangent(torus_axis_tangent_surface(&t, &apex));
    ASSERT_EQ(tangent->kind(), SURF_CONE);
    EXPECT_TRUE(tangent->contains_point(&apex, 1e-12, nullptr, nullptr));
    // The tube circle in the plane of the axis and e ends at the apex; along its tangent there
    // the cone runs, and a little way along, both normals agree.
    for (const Vector3 &e : {Vector3(1, 0, 0), Vector3(0, 0.8, -0.6), Vector3(-1, 0, 0)}) {
      Point3 spine;
      point3_add_vec(spine, t.centre, Vector3(c.major * e.x, c.major * e.y, c.major * e.z));
      Vector3 radius, tube_tangent, cross;
      point3_diff(radius, apex, spine);
      vec3_cross(tube_tangent, vec3_cross(cross, e, t.axis), radius);  // perpendicular to the radius
      vec3_scale_in_place(tube_tangent, 1.0 / vec3_length(tube_tangent));
      if (vec3_dot(tube_tangent, e) < 0.0) vec3_scale_in_place(tube_tangent, -1.0);  // into the surface
      Point3 along;
      point3_add_vec(along, apex, Vector3(0.5 * tube_tangent.x, 0.5 * tube_tangent.y, 0.5 * tube_tangent.z));
      EXPECT_TRUE(tangent->contains_point(&along, 1e-9, nullptr, nullptr));
      const double step = 1e-5;
      Point3 near_apex, on_torus;
      point3_add_vec(near_apex, apex, Vector3(step * tube_tangent.x, step * tube_tangent.y, step * tube_tangent.z));
      on_torus = onto_torus(t, near_apex);
      UnitVector3 n_cone;
      tangent->normal_at_point(&n_cone, &near_apex, nullptr);
      const Vector3 n_torus = torus_normal(t, on_torus);
      EXPECT_GT(vec3_dot(n_cone, n_torus), 1.0 - 1e-6);
    }
  }
  const TorusDef sphere_like = torus(O, Z, 0, 2);
  const Point3 top(0, 0, 2);
  std::unique_ptr<SurfaceDef> plane(torus_axis_tangent_surface(&sphere_like, &top));
  ASSERT_EQ(plane->kind(), SURF_PLANE);
  const PlaneDef &p = static_cast<const PlaneDef &>(*plane);
  EXPECT_NEAR(p.normal.z, 1.0, 1e-12);
  EXPECT_TRUE(plane->contains_point(&top, 1e-12, nullptr, nullptr));
}

}  // namespace
