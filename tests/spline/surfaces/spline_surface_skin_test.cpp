/*
 * Checks surfaces built from curves: skinning a row of sections, blending two curves, joining a
 * curve to a point, sweeping a profile along a path, and projecting a boundary onto a plane. Most
 * tests make curves with the fixtures, call one static builder of SplineSurfaceData, then evaluate
 * the result with at() and compare it with the source curves or a formula. Samples are taken as
 * fractions of the ranges from surface_ranges, because the builders choose their own parameters.
 * The last test redirects the global debug stream and trace level instead, and has to put both
 * back.
 */
#include "spline/surfaces/spline_surface_skin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/messages/debug_print.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/param2.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/transform.h"
#include "tests/spline/curves/spline_test_fixtures.h"
#include "tests/spline/surfaces/spline_surface_test_fixtures.h"

using namespace splgeom;

extern TraceOption trace_spline_surface_data;

namespace {

// Frees the surface at scope exit, also when a failed ASSERT returns from the test early. Copying
// is deleted because two owners would destroy the same holder.
struct OwnedSurface {
  SplineSurfaceData *h;
  explicit OwnedSurface(SplineSurfaceData *holder) : h(holder) {}
  ~OwnedSurface() { SplineSurfaceData::destroy(&h); }
  OwnedSurface(const OwnedSurface &) = delete;
  OwnedSurface &operator=(const OwnedSurface &) = delete;
};

// Changes c in place and returns the same pointer, so a call can wrap a fresh holder and pass its
// ownership on.
SplineCurveData *moved(SplineCurveData *c, double x, double y, double z, double scale) {
  Transform s, t, both;
  transform_make_scaling(s, scale);
  transform_make_translation(t, Vector3(x, y, z));
  transform_compose(both, &s, &t);
  SplineCurveData::transform(c, &both);
  return c;
}

// The v at which the surface passes through p (by inversion), checked to lie on it.
double v_through(SplineSurfaceData *s, const Point3 &p) {
  Param2 uv;
  // The inverted u is dropped. The caller works out u from its own linear fraction, so a skewed u
  // mapping still shows up as a distance.
  SplineSurfaceData::param_of_point(uv, p, s, nullptr);
  return uv.v;
}

// Every member is the iso-curve at its v: compared at samples along its range, which maps
// linearly onto the surface's u range.
void expect_members_are_iso_curves(SplineSurfaceData *s, const std::vector<SplineCurveData *> &members) {
  Interval ru, rv;
  surface_ranges(s, ru, rv);
  for (size_t k = 0; k < members.size(); ++k) {
    Interval rc;
    SplineCurveData::param_range(rc, members[k]);
    // The first and last members must lie on the ends of the v range, so they need no inversion.
    // An inner member is located by its point at 0.4 of its range; that is sample i = 8 below, and
    // the other samples test the v found there.
    const double v = k == 0 ? rv.low : (k + 1 == members.size() ? rv.high : v_through(s, at(members[k], rc.low + 0.4 * rc.length())));
    for (int i = 0; i <= 20; ++i) {
      const double f = i / 20.0;
      EXPECT_LT(distance(at(s, ru.low + f * ru.length(), v), at(members[k], rc.low + f * rc.length())), 1e-12)
          << "member " << k << " at " << f;
    }
  }
}

TEST(SplineSurfaceSkin, SkinnedMembersAreTheIsoCurvesAtTheirParameters) {
  struct Case {
    const char *name;
    // Returns a new holder for section k, which the test body has to destroy.
    SplineCurveData *(*make)(int k);
  } cases[] = {
      {"cubics of one shape", [](int k) { return moved(cubic_holder(0), 0.3 * k, 0.0, 1.0 + k, 1.0 + 0.2 * k); }},
      {"rational circles", [](int k) { return moved(circle_holder(1.0 + 0.5 * k), 0.0, 0.0, 1.5 * k, 1.0); }},
      {"cubics raised to a common shape",
       [](int k) {
         // The middle section is a straight line between two cubics, so the members arrive with
         // different shapes and cannot be used as rows of one surface as they are.
         if (k != 1) return moved(cubic_holder(0), 0.0, 0.0, 1.0 * k, 1.0);
         return line_holder(Point3(0, 0, 1), Point3(5, 1, 3));
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SplineCurveData *> members = {c.make(0), c.make(1), c.make(2)};
    std::vector<std::vector<Point3>> before;
    for (SplineCurveData *m : members) {
      std::vector<Point3> pts;
      for (int i = 0; i <= 8; ++i) pts.push_back(at(m, i / 8.0));
      before.push_back(pts);
    }
    OwnedSurface s(SplineSurfaceData::skin_curves(3, members.data()));
    ASSERT_NE(s.h, nullptr);
    expect_members_are_iso_curves(s.h, members);
    for (size_t k = 0; k < members.size(); ++k) {
      // An exact zero instead of a tolerance: unchanged data evaluated at the same parameter gives
      // the same numbers, so raising the line to the cubics' shape must happen on a copy.
      for (int i = 0; i <= 8; ++i) EXPECT_EQ(distance(at(members[k], i / 8.0), before[k][i]), 0.0);
      // A lone curve is a ring of one, with next pointing to itself. This catches a member left
      // linked to its neighbours after the call.
      EXPECT_EQ(members[k]->curve->next, members[k]->curve);
    }
    // The surface does not take the members over, so they are freed here while it is still alive.
    for (SplineCurveData *m : members) spl_host_curve_holder_destroy(&m);
  }
}

TEST(SplineSurfaceSkin, ChainsTooShortGiveNullAndIncompatibleChainsRaise) {
  Owned one(cubic_holder(0));
  // One curve or none spans no v direction. This is answered with null, not with a raised message,
  // and a count of zero allows a null array.
  EXPECT_EQ(SplineSurfaceData::skin_curves(1, &one.h), nullptr);
  EXPECT_EQ(SplineSurfaceData::skin_curves(0, nullptr), nullptr);
  // Rational members whose weights differ cannot share one weight column.
  Owned a(cubic_holder(1));
  Owned b(moved(cubic_holder(1), 0, 0, 1, 1));
  // Only the fourth coordinate of the second node changes, so degree and knots still agree and the
  // weights alone cause the refusal.
  b.h->curve->first_node->next->point[3] *= 2.0;
  const SplineCurveData *pair[2] = {a.h, b.h};
  EXPECT_EQ(raised_code([&] { SplineSurfaceData::skin_curves(2, pair); }), MSG_SKIN_CURVES_INCOMPATIBLE);
}

TEST(SplineSurfaceSkin, ACompatibleChainIsSkinnedWithoutChangingItsMembers) {
  Owned base(cubic_holder(0));
  // Three moved copies linked as a ring: one shape, one knot vector.
  SplCurve *members[3];
  for (int k = 0; k < 3; ++k) {
    members[k] = spl_curve_copy(base.h->curve, nullptr, nullptr);
    // The offsets are (0, 0, 0), (0, 0.1, 1) and (0, 0.4, 2). The square in y keeps the sections
    // off a straight line, so the surface bends along v.
    const double offset[3] = {0.0, 0.1 * k * k, 1.0 * k};
    spl_curve_translate(members[k], offset);
  }
  for (int k = 0; k < 3; ++k) {
    // The composite below is given members[0] alone and can reach the others only through these
    // links, so the ring must be complete first. For k = 0, next is member 1 and prev is member 2.
    members[k]->next = members[(k + 1) % 3];
    members[k]->prev = members[(k + 2) % 3];
  }
  SplComposite *chain = spl_ccurve_from_curve(members[0]);
  // Knots and points of every member, before and after.
  auto snapshot = [&] {
    std::vector<double> out;
    SplCurve *m = chain->first;
    // A ring has no null end, so the count bounds this walk, while the node list inside a member
    // does end in null.
    for (int k = 0; k < chain->count; ++k, m = m->next)
      for (SplCurveNode *n = spl_curve_first_node(m); n != nullptr; n = n->next) {
        out.push_back(*n->knot);
        // A node may carry a knot without a control point; such a node adds its knot only.
        if (n->point != nullptr) out.insert(out.end(), n->point, n->point + 3);
      }
    return out;
  };
  const std::vector<double> before = snapshot();
  SplSurface *s = spline_chain_skin(chain);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(snapshot(), before);
  spl_surf_destroy(&s);
  spl_ccurve_destroy(&chain);
}

TEST(SplineSurfaceSkin, BlendsUseTwoSectionsWhenTheStartsMeetElseFour) {
  struct Case {
    const char *name;
    Point3 start_b;
    // The number of sections shows in the degree across the blend: two make v linear, four make it
    // cubic.
    int degree_v;
  } cases[] = {{"starts meet", Point3(0, 0, 0), 1}, {"starts apart", Point3(0, 0, 2), 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Owned a(cubic_holder(0));
    Owned b(moved(line_holder(c.start_b, Point3(5, 1, 3)), 0, 0, 0, 1));
    OwnedSurface s(SplineSurfaceData::blend_two_curves(a.h, b.h));
    ASSERT_NE(s.h, nullptr);
    EXPECT_EQ(s.h->surface->degree_v, c.degree_v);
    Interval ru, rv;
    surface_ranges(s.h, ru, rv);
    for (int i = 0; i <= 10; ++i) {
      const double f = i / 10.0;
      Interval ra, rb;
      SplineCurveData::param_range(ra, a.h);
      SplineCurveData::param_range(rb, b.h);
      // Curve a is the low v edge and b the high one. Each is compared at the same fraction of its
      // own range, since the three ranges need not agree.
      EXPECT_LT(distance(at(s.h, ru.low + f * ru.length(), rv.low), at(a.h, ra.low + f * ra.length())), 1e-12);
      EXPECT_LT(distance(at(s.h, ru.low + f * ru.length(), rv.high), at(b.h, rb.low + f * rb.length())), 1e-12);
    }
    EXPECT_EQ(a.h->curve->next, a.h->curve);
    EXPECT_EQ(b.h->curve->next, b.h->curve);
  }
}

TEST(SplineSurfaceSkin, TheCurveAndPointSurfaceHoldsBothAndFlagsItsCollapsedSide) {
  for (int rational : {0, 1}) {
    SCOPED_TRACE(rational);
    Owned c(cubic_holder(rational));
    const Point3 P(2, 1, 5);
    OwnedSurface s(SplineSurfaceData::from_curve_and_point(P, c.h));
    ASSERT_NE(s.h, nullptr);
    Interval ru, rv;
    surface_ranges(s.h, ru, rv);
    EXPECT_EQ(rv.low, 0.0);
    EXPECT_GT(rv.high, 0.0);
    for (int i = 0; i <= 10; ++i) {
      const double u = ru.low + ru.length() * i / 10.0;
      // Here u goes to the curve unscaled, so the surface must keep the curve's own parameters
      // along u.
      EXPECT_LT(distance(at(s.h, u, rv.low), at(c.h, u)), 1e-12);
      EXPECT_LT(distance(at(s.h, u, rv.high), P), 1e-12);
    }
    // The whole row at the high end of v is the single point P, so that end is flagged; the end
    // holding the curve is not.
    EXPECT_EQ(SplineSurfaceData::v_end_flag(rv.high, s.h), 1);
    EXPECT_EQ(SplineSurfaceData::v_end_flag(rv.low, s.h), 0);
  }
}

// The circle of radius r about centre in the plane of the two unit axes.
SplineCurveData *circle_in(const Point3 &centre, const Vector3 &a, const Vector3 &b, double r, double turn) {
  const double c[3] = {centre.x, centre.y, centre.z};
  // The radius is folded into the axis vectors, which serve as the half axes of the ellipse
  // routine.
  const double u[3] = {r * a.x, r * a.y, r * a.z};
  const double v[3] = {r * b.x, r * b.y, r * b.z};
  int status = 0;
  SplCurve *curve = spl_ellipse_arc(c, u, v, 0.0, turn, 3, &status);
  // The callers pass exactly 2.0 * M_PI for a full circle, so the comparison needs no tolerance.
  return SplineCurveData::make(curve, turn >= 2.0 * M_PI ? CLOSURE_PERIODIC : CLOSURE_OPEN);
}

TEST(SplineSurfaceSkin, ACircleSweptAlongACircleLiesOnTheTorus) {
  const double R = 5.0, r = 1.0;
  struct Case {
    const char *name;
    double turn;
    int closure_v;
  } cases[] = {{"full turn", 2.0 * M_PI, CLOSURE_PERIODIC}, {"half turn", M_PI, CLOSURE_OPEN}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Owned path(circle_in(Point3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), R, c.turn));
    // The profile is centred at (5, 0, 0), where the path starts, and lies in the xz plane, square
    // to the path there. That makes the swept tube a torus of radii 5 and 1.
    Owned profile(circle_in(Point3(R, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1), r, 2.0 * M_PI));
    OwnedSurface s(SplineSurfaceData::sweep_along_path(profile.h, path.h));
    ASSERT_NE(s.h, nullptr);
    // A closed profile on any path: closed along u; v follows the path.
    EXPECT_NE(s.h->closure_u, CLOSURE_OPEN);
    EXPECT_EQ(s.h->closure_v, c.closure_v);
    Interval ru, rv;
    surface_ranges(s.h, ru, rv);
    // The sweep tolerance: the profile's reach in the start frame times the fit tolerance and
    // the module's factor of ten.
    const double tolerance = std::sqrt(2.0) * r * g_fit_tolerance * 10.0;
    double worst = 0.0;
    for (int i = 0; i <= 60; ++i)
      for (int j = 0; j <= 60; ++j) {
        Point3 p = at(s.h, ru.low + ru.length() * i / 60.0, rv.low + rv.length() * j / 60.0);
        // Distance from the z axis less R, then distance from the centre circle less r. The point
        // (6, 0, 0) gives ring = 1 and an error of 0.
        const double ring = std::hypot(p.x, p.y) - R;
        worst = std::fmax(worst, std::fabs(std::hypot(ring, p.z) - r));
      }
    EXPECT_LE(worst, tolerance);
  }
}

TEST(SplineSurfaceSkin, StraightPathsTakeTheFramesNormal) {
  // The guide runs beside the path along the normal the start frame should take, so that the
  // swept surface starts with the profile itself exactly when that normal was taken.
  struct Case {
    const char *name;
    Point3 profile_start;
    bool fallback;
    // Normalized before use, so only the direction counts. The first two cases differ only in the
    // fallback, which wins when given. Without it the expected normal is offset cross path, (0, 1,
    // 0) x (1, 0, 0) = (0, 0, -1). A profile starting on the path line has no offset, and its own
    // direction (0, 1, 0.5) is expected.
    Vector3 normal;
  } cases[] = {
      {"fallback normal", Point3(0, 2, 0), true, Vector3(0, 0, 1)},
      {"from the profile's offset", Point3(0, 2, 0), false, Vector3(0, 0, -1)},
      {"profile on the path line", Point3(0, 0, 0), false, Vector3(0, 1, 0.5)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Owned path(line_holder(Point3(0, 0, 0), Point3(4, 0, 0)));
    // The profile leaves its start along +y.
    Owned profile(line_holder(c.profile_start, Point3(c.profile_start.x, c.profile_start.y + 1.0, c.profile_start.z + 0.5)));
    Owned guide(SplineCurveData::copy(path.h));
    Transform t;
    transform_make_translation(t, Vector3(UnitVector3(c.normal)));
    SplineCurveData::transform(guide.h, &t);
    const UnitVector3 fallback(c.normal);
    OwnedSurface s(SplineSurfaceData::sweep_with_guide(profile.h, path.h, guide.h, c.fallback ? &fallback : nullptr));
    ASSERT_NE(s.h, nullptr);
    Interval ru, rv;
    surface_ranges(s.h, ru, rv);
    // The profile is evaluated at i / 4 directly, which relies on line_holder giving a range of 0
    // to 1.
    for (int i = 0; i <= 4; ++i)
      EXPECT_LT(distance(at(s.h, ru.low + ru.length() * i / 4.0, rv.low), at(profile.h, i / 4.0)), 1e-9);
  }
}

TEST(SplineSurfaceSkin, ProjectingTheBoundaryAlongTheNormalLandsOnThePlane) {
  OwnedSurface saddle(saddle_holder());
  const Point3 O(0, 0, 5);
  const Vector3 n(0, 0, 1);
  struct Case {
    const char *name;
    Vector3 d;
    double expected_z;  // -1: the signed distance along d instead
  } cases[] = {{"along n", Vector3(0, 0, 1), 5.0}, {"against n", Vector3(0, 0, -1), 5.0}, {"across n", Vector3(1, 0, 0), -1.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Owned curve(SplineSurfaceData::projected_boundary_curve(saddle.h, c.d, O, n));
    ASSERT_NE(curve.h, nullptr);
    for (int i = 0; i < 4; ++i) {
      Point3 q, p;
      double w = 0.0;
      int rational = 0, dim = 0;
      // The curve is compared control point by control point with the row at v index 0, so it must
      // keep the boundary's four points in order.
      SplineSurfaceData::control_point(saddle.h, i, 0, &p, &w, &rational, &dim);
      const SplCurveNode *node = curve.h->curve->first_node;
      for (int k = 0; k < i; ++k) node = node->next;
      q = Point3(node->point[0], node->point[1], node->point[2]);
      if (c.expected_z > 0.0) {
        EXPECT_NEAR(q.z, c.expected_z, 1e-12);
        EXPECT_NEAR(q.x, p.x, 1e-12);
      } else {
        // A direction lying in the plane never reaches it, so the point moves along d by its
        // signed distance instead: p.z = 1 gives a shift of 4 in x, with z unchanged.
        EXPECT_NEAR(q.x, p.x + (5.0 - p.z), 1e-12);
        EXPECT_NEAR(q.z, p.z, 1e-12);
      }
    }
  }
}

}  // namespace

namespace {

// The sampled frame of a sweep is printed at trace level 30 and below it nothing is written.
TEST(SplineSurfaceSkin, SweepPointsArePrintedAtTheirTraceLevelOnly) {
  const Point3 points[2] = {{1, 2, 3}, {-4, 0.5, 0}};
  const Vector3 vectors[2] = {{0, 0, 1}, {0.25, -1, 2}};
  const double values[2] = {0.0, 0.75};
  FILE *trace = std::tmpfile();
  ASSERT_NE(trace, nullptr);
  FILE *old_debug = g_debug_file;
  const int old_level = trace_spline_surface_data.level;
  g_debug_file = trace;
  trace_spline_surface_data.level = 20;
  EXPECT_EQ(sweep_debug_print_points(2, points, vectors, values), 0);
  // The stream position still being zero shows that nothing was written at level 20.
  EXPECT_EQ(std::ftell(trace), 0L);
  trace_spline_surface_data.level = 30;
  EXPECT_EQ(sweep_debug_print_points(2, points, vectors, values), 0);
  // Both globals are restored before the ASSERT below, which could otherwise leave the test with
  // the debug stream pointing at a closed file.
  trace_spline_surface_data.level = old_level;
  g_debug_file = old_debug;
  // A stream open for update must be repositioned between writing and reading.
  std::rewind(trace);
  char line[256];
  std::vector<std::string> lines;
  while (std::fgets(line, sizeof line, trace) != nullptr) lines.emplace_back(line);
  std::fclose(trace);
  // One header and one line per point. This is an ASSERT because the indexing below would run past
  // a shorter vector. fgets keeps the newline, hence the endings of the expected strings.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "sweep points: 2\n");
  EXPECT_EQ(lines[1], "0 0 (1 2 3) (0 0 1)\n");
  EXPECT_EQ(lines[2], "1 0.75 (-4 0.5 0) (0.25 -1 2)\n");
}

}  // namespace
