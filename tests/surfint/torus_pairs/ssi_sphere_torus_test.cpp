// Sphere and torus in closed form: spheres centred on the torus axis (crossing circles, touching
// circles from inside and outside, a circle shrunk to a point) and spheres centred on the spine
// circle (the meridian circle, nothing inside the tube). Every curve must lie on both surfaces and
// crossing curves run along nA x nB; swapping the pair changes only orientations and codes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "surfint/records/ssi_pair_routines.h"
#include "tests/support/point_distance.h"
#include "tests/support/raised_code.h"
#include "tests/support/sanitized_build.h"
#include "tests/surfint/side_offsets.h"
#include "tests/surfint/ssi_pair_fixtures.h"
#include "tests/surfint/ssi_record_checks.h"

namespace {

using ssi_test::nearest;
using ssi_test::normal_by_foot;
using ssi_test::Owned;
using ssi_test::record_points;
using ssi_test::record_range;
using ssi_test::signed_distance_by_foot;
using ssi_test::sphere_gap;
using ssi_test::torus_gap;

constexpr double CODE_OFFSET = 1e-3;

// An expected circle by centre and radius (radius 0: a point record), and whether it is a contact.
struct Expected {
  Point3 centre;
  double radius;
  bool contact;
};

// Each record matches one expected circle or point, lies on both surfaces and, when it crosses,
// runs along nA x nB.
void expect_records(const SurfaceIntersection *list, const SphereDef &s, const TorusDef &t, int swapped,
                    const std::vector<Expected> &expected) {
  std::vector<bool> used(expected.size(), false);
  int n = 0;
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next, ++n) {
    if (r->curve == nullptr) {
      ASSERT_NE(r->start, nullptr);
      const Point3 &p = r->start->position;
      EXPECT_LE(sphere_gap(s, p), 1e-9);
      EXPECT_LE(torus_gap(t, p), 1e-9);
      bool found = false;
      for (size_t k = 0; k < expected.size() && !found; ++k) {
        Vector3 w;
        if (!used[k] && expected[k].radius == 0.0 && vec3_length(point3_diff(w, p, expected[k].centre)) < 1e-9) {
          used[k] = found = true;
        }
      }
      EXPECT_TRUE(found) << "unexpected point";
      continue;
    }
    const Interval range = record_range(r);
    const int samples = sanitized_sample_count(100);
    std::vector<Point3> points;
    for (int k = 0; k <= samples; ++k) {
      const double u = range.low + (range.high - range.low) * k / samples;
      Point3 p;
      r->curve->point_at(&p, u, 0, 1);
      points.push_back(p);
      ASSERT_LE(sphere_gap(s, p), 1e-9) << "u " << u;
      ASSERT_LE(torus_gap(t, p), 1e-9) << "u " << u;
      if (r->kind != SSI_ORDINARY) continue;
      Vector3 d, cross;
      r->curve->derivative_at(&d, u, 0, 1);
      UnitVector3 ns, nt;
      s.normal_at_point(&ns, &p, nullptr);
      t.normal_at_point(&nt, &p, nullptr);
      if (swapped) {
        vec3_cross(cross, nt, ns);
      } else {
        vec3_cross(cross, ns, nt);
      }
      if (vec3_length(cross) > 1e-2) {
        ASSERT_GT(vec3_dot(cross, d), 0.0) << "u " << u;
      }
    }
    bool found = false;
    for (size_t k = 0; k < expected.size() && !found; ++k) {
      if (used[k] || expected[k].radius == 0.0 || expected[k].contact != (r->kind != SSI_ORDINARY)) continue;
      bool all = true;
      for (const Point3 &p : points) {
        Vector3 w;
        if (std::fabs(vec3_length(point3_diff(w, p, expected[k].centre)) - expected[k].radius) > 1e-9) all = false;
      }
      if (all) used[k] = found = true;
    }
    EXPECT_TRUE(found) << "unexpected curve";
  }
  EXPECT_EQ(n, static_cast<int>(expected.size()));
}

// With the pair in the other order the geometry is the same, crossing curves run the other way
// and each record's codes swap places.
void expect_swap_symmetric(const SphereDef &s, const TorusDef &t) {
  Owned first(ssi_sphere_torus(&s, &t, 0, nullptr));
  Owned second(ssi_sphere_torus(&s, &t, 1, nullptr));
  const SurfaceIntersection *a = first.list, *b = second.list;
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    EXPECT_EQ(a->kind, b->kind);
    // Crossing curves keep the default codes, which go with their orientation.
    if (a->curve != nullptr && a->kind == SSI_ORDINARY) continue;
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(a->relation[k][0], b->relation[k][1]);
      EXPECT_EQ(a->relation[k][1], b->relation[k][0]);
    }
    EXPECT_EQ(a->contact_codes[0], b->contact_codes[1]);
    EXPECT_EQ(a->contact_codes[1], b->contact_codes[0]);
  }
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
}

const Vector3 Z(0, 0, 1);

}  // namespace

TEST(SsiSphereTorus, SpheresCentredOnTheAxis) {
  const Point3 origin(0, 0, 0);
  const TorusDef ring(&origin, &Z, 3.0, 1.0);
  const TorusDef inward(&origin, &Z, 3.0, -1.0);
  const TorusDef spindle(&origin, &Z, 1.0, 2.0);
  const double root3 = std::sqrt(3.0);
  struct Case {
    const char *name;
    const TorusDef *torus;
    Point3 centre;
    double radius;
    std::vector<Expected> expected;
  };
  const std::vector<Case> cases = {
      {"crossing at the centre", &ring, {0, 0, 0}, 3.0,
       {{{0, 0, std::sqrt(35.0) / 6}, 17.0 / 6, false}, {{0, 0, -std::sqrt(35.0) / 6}, 17.0 / 6, false}}},
      {"crossing above the centre", &ring, {0, 0, 2}, std::sqrt(10.0),
       {{{0, 0, 1}, 3.0, false}, {{0, 0, -5.0 / 13}, 27.0 / 13, false}}},
      {"inward sphere and tube", &inward, {0, 0, 2}, -std::sqrt(10.0),
       {{{0, 0, 1}, 3.0, false}, {{0, 0, -5.0 / 13}, 27.0 / 13, false}}},
      {"touching the outer equator from inside", &ring, {0, 0, 0}, 4.0, {{{0, 0, 0}, 4.0, true}}},
      {"touching the inner equator from outside", &ring, {0, 0, 0}, 2.0, {{{0, 0, 0}, 2.0, true}}},
      {"touching from outside above", &ring, {0, 0, 4}, std::sqrt(25.0) - 1.0, {{{0, 0, 0.8}, 2.4, true}}},
      {"through the apex of a spindle", &spindle, {0, 0, -1}, 1.0 + root3,
       {{{0, 0, root3}, 0.0, false}, {{0, 0, -1}, 1.0 + root3, false}}},
      {"about a spindle's centre through both apexes", &spindle, {0, 0, 0}, root3,
       {{{0, 0, root3}, 0.0, false}, {{0, 0, -root3}, 0.0, false}}},
      {"far above", &ring, {0, 0, 10}, 1.0, {}},
      {"enclosing the torus", &ring, {0, 0, 0}, 5.0, {}},
      {"inside the hole", &ring, {0, 0, 0}, 1.5, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const SphereDef s(&c.centre, c.radius);
    for (int swapped = 0; swapped < 2; ++swapped) {
      SCOPED_TRACE(swapped);
      Owned result(ssi_sphere_torus(&s, c.torus, swapped, nullptr));
      expect_records(result.list, s, *c.torus, swapped, c.expected);
    }
    expect_swap_symmetric(s, *c.torus);
  }
}

// Touching circles carry their plane as contact surface, equal codes on each surface, and a kind
// saying whether the normals agree there.
TEST(SsiSphereTorus, TouchingCirclesHaveTheirPlaneAndNormalRelation) {
  const Point3 origin(0, 0, 0);
  struct Case {
    const char *name;
    double sphere_radius, tube_radius;
    int kind;
  };
  // Inside touch at the outer equator: both outward normals point away from the axis there.
  // Outside touch at the inner equator: the sphere's points away from the axis, the tube's towards it.
  const Case cases[] = {
      {"inside, both outward", 4.0, 1.0, SSI_SAME_NORMALS},
      {"inside, inward sphere", -4.0, 1.0, SSI_OPPOSITE_NORMALS},
      {"outside, both outward", 2.0, 1.0, SSI_OPPOSITE_NORMALS},
      {"outside, inward tube", 2.0, -1.0, SSI_SAME_NORMALS},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const TorusDef t(&origin, &Z, 3.0, c.tube_radius);
    const SphereDef s(&origin, c.sphere_radius);
    Owned result(ssi_sphere_torus(&s, &t, 0, nullptr));
    ASSERT_NE(result.list, nullptr);
    ASSERT_EQ(result.list->next, nullptr);
    EXPECT_EQ(result.list->kind, c.kind);
    EXPECT_EQ(result.list->relation[0][0], result.list->relation[1][0]);
    EXPECT_EQ(result.list->relation[0][1], result.list->relation[1][1]);
    ASSERT_NE(result.list->contact_surface, nullptr);
    const auto *plane = dynamic_cast<const PlaneDef *>(result.list->contact_surface);
    ASSERT_NE(plane, nullptr);
    EXPECT_NEAR(std::fabs(plane->normal.z), 1.0, 1e-12);
    EXPECT_NEAR(plane->root.z, 0.0, 1e-12);
  }
}

TEST(SsiSphereTorus, SpheresCentredOnTheSpine) {
  const Point3 origin(0, 0, 0);
  const TorusDef ring(&origin, &Z, 3.0, 1.0);
  const TorusDef spindle(&origin, &Z, 1.0, 2.0);
  {
    SCOPED_TRACE("the tube's radius on a ring torus: the closed meridian circle");
    const Point3 c(0, 3, 0);
    const SphereDef s(&c, 1.0);
    for (int swapped = 0; swapped < 2; ++swapped) {
      Owned result(ssi_sphere_torus(&s, &ring, swapped, nullptr));
      expect_records(result.list, s, ring, swapped, {{c, 1.0, true}});
      ASSERT_NE(result.list, nullptr);
      EXPECT_EQ(result.list->start, nullptr);
      EXPECT_EQ(result.list->kind, SSI_SAME_NORMALS);
    }
    expect_swap_symmetric(s, ring);
  }
  {
    SCOPED_TRACE("the tube's radius on a spindle torus: the outer arc between the apexes");
    const Point3 c(1, 0, 0);
    const SphereDef s(&c, 2.0);
    Owned result(ssi_sphere_torus(&s, &spindle, 0, nullptr));
    expect_records(result.list, s, spindle, 0, {{c, 2.0, true}});
    ASSERT_NE(result.list, nullptr);
    ASSERT_NE(result.list->start, nullptr);
    ASSERT_NE(result.list->end, nullptr);
    EXPECT_NEAR(std::fabs(result.list->start->position.z), std::sqrt(3.0), 1e-12);
    EXPECT_NEAR(result.list->start->position.z, -result.list->end->position.z, 1e-12);
    Point3 p;
    const Interval range = record_range(result.list);
    result.list->curve->point_at(&p, 0.5 * (range.low + range.high), 0, 1);
    EXPECT_NEAR(p.x, 3.0, 1e-9);  // the arc runs through the outer side
  }
  {
    SCOPED_TRACE("a small sphere inside the tube");
    const Point3 c(3, 0, 0);
    const SphereDef s(&c, 0.5);
    Owned result(ssi_sphere_torus(&s, &ring, 0, nullptr));
    EXPECT_EQ(result.list, nullptr);
  }
}

namespace {

// Spheres off the axis and the spine: every crossing count of the meridian great circle.
struct GeneralCase {
  const char *name;
  double major, minor;
  Point3 centre;
  double radius;
  int records;       // expected number of records (-1: not checked)
  bool point_record; // the result is a single touching point
};

// Every curve sample on both surfaces within tol, crossing curves along nA x nB away from the
// touching points, and a returned curve between every two neighbours of a dense grid on the
// torus that lie on opposite sides of the sphere: no branch is missing.
void expect_general_records(const SurfaceIntersection *list, const SphereDef &s, const TorusDef &t, int swapped,
                            double tol) {
  const int samples = sanitized_sample_count(200);
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve == nullptr) continue;
    const Interval range = record_range(r);
    for (int k = 0; k <= samples; ++k) {
      const double u = range.low + (range.high - range.low) * k / samples;
      Point3 p;
      r->curve->point_at(&p, u, 0, 1);
      ASSERT_LE(sphere_gap(s, p), tol) << "u " << u;
      ASSERT_LE(torus_gap(t, p), tol) << "u " << u;
      Vector3 d, cross;
      r->curve->derivative_at(&d, u, 0, 1);
      UnitVector3 ns, nt;
      s.normal_at_point(&ns, &p, nullptr);
      t.normal_at_point(&nt, &p, nullptr);
      if (swapped) {
        vec3_cross(cross, nt, ns);
      } else {
        vec3_cross(cross, ns, nt);
      }
      if (vec3_length(cross) > 1e-2) {
        ASSERT_GT(vec3_dot(cross, d), 0.0) << "u " << u;
      }
      // Away from touching points the side codes of a crossing curve match points offset well
      // beyond the tolerance.
      if (r->kind == SSI_ORDINARY && vec3_length(cross) > 0.3 && k % 20 == 10 && 10 * tol <= CODE_OFFSET) {
        const SurfaceDef &a = swapped ? static_cast<const SurfaceDef &>(t) : s;
        const SurfaceDef &b = swapped ? static_cast<const SurfaceDef &>(s) : t;
        ssi_test::expect_tangent_and_side_codes(r, a, b, p, d, CODE_OFFSET, signed_distance_by_foot, normal_by_foot);
      }
    }
    Point3 p;
    if (r->start != nullptr) {
      r->curve->point_at(&p, range.low, 0, 1);
      EXPECT_LE(distance(p, r->start->position), 10 * tol) << "curve start away from its end point";
    }
    if (r->end != nullptr) {
      r->curve->point_at(&p, range.high, 0, 1);
      EXPECT_LE(distance(p, r->end->position), 10 * tol) << "curve end away from its end point";
    }
  }
  const std::vector<Point3> on_curves = record_points(list, 400);
  Interval u_range, v_range;
  t.u_range(&u_range, nullptr);
  t.v_range(&v_range, nullptr);
  const int n = sanitized_sample_count(150);
  std::vector<Point3> grid((n + 1) * (n + 1));
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      const Param2 uv(u_range.low + (u_range.high - u_range.low) * i / n,
                      v_range.low + (v_range.high - v_range.low) * j / n);
      t.evaluate(&uv, &grid[i * (n + 1) + j], nullptr, nullptr);
    }
  }
  // Where the sphere's side changes between neighbours of the grid a curve passes between them.
  const auto side = [&](const Point3 &p) {
    Vector3 w;
    return vec3_length(point3_diff(w, p, s.centre)) > std::fabs(s.radius);
  };
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      const Point3 &p = grid[i * (n + 1) + j];
      for (const int next : {i < n ? (i + 1) * (n + 1) + j : -1, j < n ? i * (n + 1) + j + 1 : -1}) {
        if (next < 0 || side(p) == side(grid[next])) continue;
        const Point3 &q = grid[next];
        const Point3 mid((p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2);
        ASSERT_LT(nearest(on_curves, mid), distance(p, q) + 0.02)
            << "torus point (" << p.x << ", " << p.y << ", " << p.z << ")";
      }
    }
  }
}

// The pair in the other order gives the same geometry, the same kinds, and codes that swap
// places on the records that are not crossing curves.
void expect_general_swap(const SphereDef &s, const TorusDef &t) {
  Owned first(ssi_sphere_torus(&s, &t, 0, nullptr));
  Owned second(ssi_sphere_torus(&s, &t, 1, nullptr));
  const std::vector<Point3> p0 = record_points(first.list, 50), p1 = record_points(second.list, 50);
  for (const Point3 &p : p0) ASSERT_LT(nearest(p1, p), 0.05);
  for (const Point3 &p : p1) ASSERT_LT(nearest(p0, p), 0.05);
  int kinds[3][2] = {};
  int swapped_codes = 0, codes = 0;
  for (int k = 0; k < 2; ++k) {
    for (const SurfaceIntersection *r = k == 0 ? first.list : second.list; r != nullptr; r = r->next) {
      ++kinds[r->kind][k];
      if (r->curve != nullptr && r->kind == SSI_ORDINARY) continue;
      const int code = r->relation[0][0] * 10 + r->relation[0][1];
      const int other = r->relation[0][1] * 10 + r->relation[0][0];
      if (k == 0) codes += code;
      else swapped_codes += other;
    }
  }
  for (const auto &kind : kinds) EXPECT_EQ(kind[0], kind[1]);
  EXPECT_EQ(codes, swapped_codes);
}

class FitToleranceScope {
 public:
  explicit FitToleranceScope(double tolerance) : saved_(g_fit_tolerance) { g_fit_tolerance = tolerance; }
  ~FitToleranceScope() { g_fit_tolerance = saved_; }
  FitToleranceScope(const FitToleranceScope &) = delete;
  FitToleranceScope &operator=(const FitToleranceScope &) = delete;

 private:
  double saved_;
};

}  // namespace

// One case per crossing count of the great circle in the meridian plane through the sphere's
// centre, on ring and spindle tori.
TEST(SsiSphereTorus, GeneralPositionsByCrossingCount) {
  const GeneralCase cases[] = {
      {"none: the sphere holds one tube circle", 3.0, 1.0, {3, 0, 0.2}, 1.5, 2, false},
      {"one: touching the inner equator from the hole", 3.0, 1.0, {0.5, 0, 0}, 1.5, 1, true},
      {"one: touching the outer equator from outside", 3.0, 1.0, {5.5, 0, 0}, 1.5, 1, true},
      {"one: holding the tube, touching the inner equator", 3.0, 1.0, {3.5, 0, 0}, 1.5, 2, false},
      {"two on one side: one loop", 3.0, 1.0, {3, 0, 0.5}, 1.2, 1, false},
      {"two on one side, inward tube", 3.0, -1.0, {3.4, 0, -0.3}, 0.9, 1, false},
      {"three: touching the inner equator, crossing the far tube", 3.0, 1.0, {-0.5, 0, 0}, 2.5, 2, false},
      {"four: two loops round the axis", 3.0, 1.0, {0.5, 0, 0.3}, 3.0, 2, false},
      {"four, inward sphere", 3.0, 1.0, {0.4, 0.2, -0.3}, -3.2, 2, false},
      {"spindle: crossing beside the axis", 1.0, 2.0, {1.5, 0, 0.3}, 1.0, -1, false},
      {"spindle: opposite sides", 1.0, 2.0, {0.3, 0, 1.0}, 2.5, -1, false},
      {"spindle: through an apex", 1.0, 2.0, {1.5, 0, std::sqrt(3.0)}, 1.5, -1, false},
  };
  for (const GeneralCase &c : cases) {
    SCOPED_TRACE(c.name);
    const Point3 origin(0, 0, 0);
    const TorusDef t(&origin, &Z, c.major, c.minor);
    const SphereDef s(&c.centre, c.radius);
    for (int swapped = 0; swapped < 2; ++swapped) {
      SCOPED_TRACE(swapped);
      Owned result(ssi_sphere_torus(&s, &t, swapped, nullptr));
      const std::vector<SurfaceIntersection *> list = ssi_test::records(result.list);
      if (c.records >= 0) {
        EXPECT_EQ(static_cast<int>(list.size()), c.records);
      }
      if (c.point_record) {
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0]->curve, nullptr);
      }
      expect_general_records(result.list, s, t, swapped, 10 * g_fit_tolerance);
    }
    expect_general_swap(s, t);
  }
}

// Off the axis and the spine plain misses are null; a sphere just reaching the torus must not be
// answered as a miss.
TEST(SsiSphereTorus, OffTheAxisMissesAreNullAndNearMissesAreAnswered) {
  const Point3 origin(0, 0, 0);
  const TorusDef ring(&origin, &Z, 3.0, 1.0);
  const TorusDef spindle(&origin, &Z, 1.0, 2.0);
  struct Case {
    const char *name;
    const TorusDef *torus;
    Point3 centre;
    double radius;
    bool miss;
  };
  const Case cases[] = {
      {"beside the torus", &ring, {5.5, 0, 0}, 1.4, true},
      {"just reaching the outer equator", &ring, {5.5, 0, 0}, 1.5, false},
      {"inside the tube", &ring, {3.2, 0, 0.1}, 0.5, true},
      {"cutting the tube from inside", &ring, {3.2, 0, 0.1}, 1.0, false},
      // The tube stops at the axis: the part of its circle beyond it is no part of the surface.
      {"inside a spindle's tube, across its lemon", &spindle, {1.2, 0, 0}, 1.5, true},
      {"holding the torus", &ring, {0.5, 0, 0}, 4.6, true},
      {"just holding the outer equator", &ring, {0.5, 0, 0}, 4.5, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const SphereDef s(&c.centre, c.radius);
    if (c.miss) {
      Owned result(ssi_sphere_torus(&s, c.torus, 0, nullptr));
      EXPECT_EQ(result.list, nullptr);
    } else {
      Owned result(ssi_sphere_torus(&s, c.torus, 0, nullptr));
      EXPECT_NE(result.list, nullptr);
      expect_general_records(result.list, s, *c.torus, 0, 10 * g_fit_tolerance);
    }
  }
}

// A sphere touching a ring torus at two points on opposite sides of the axis, centred at -rho E
// with radius R, holds the two Villarceau circles through those points: four arcs of radius R
// about its centre, in the two bitangent planes through E, sharing the touching points.
TEST(SsiSphereTorus, BitangentSphereGivesTwoVillarceauCircles) {
  const Point3 origin(0, 0, 0), centre(-1, 0, 0), near(2, 0, 0), far(-4, 0, 0);
  const TorusDef t(&origin, &Z, 3.0, 1.0);
  const SphereDef s(&centre, 3.0);
  for (int swapped = 0; swapped < 2; ++swapped) {
    SCOPED_TRACE(swapped);
    Owned result(ssi_sphere_torus(&s, &t, swapped, nullptr));
    const std::vector<SurfaceIntersection *> list = ssi_test::records(result.list);
    ASSERT_EQ(list.size(), 4u);
    int tilts[2] = {0, 0};
    for (const SurfaceIntersection *r : list) {
      const auto *circle = dynamic_cast<const EllipseDef *>(r->curve);
      ASSERT_NE(circle, nullptr);
      EXPECT_LT(distance(circle->centre, centre), 1e-9);
      EXPECT_NEAR(vec3_length(circle->major_axis), 3.0, 1e-9);
      // The bitangent planes contain E = x and lean by asin(rho / R) from the equator.
      EXPECT_NEAR(circle->normal.x, 0.0, 1e-9);
      EXPECT_NEAR(std::fabs(circle->normal.y), 1.0 / 3.0, 1e-9);
      ++tilts[circle->normal.y * circle->normal.z > 0.0 ? 0 : 1];
      ASSERT_NE(r->start, nullptr);
      ASSERT_NE(r->end, nullptr);
      const bool forward = distance(r->start->position, near) < 1e-9 && distance(r->end->position, far) < 1e-9;
      const bool backward = distance(r->start->position, far) < 1e-9 && distance(r->end->position, near) < 1e-9;
      EXPECT_TRUE(forward || backward);
    }
    EXPECT_EQ(tilts[0], 2);
    EXPECT_EQ(tilts[1], 2);
    // Both arcs of one circle together make it whole, and all four share the two end points.
    EXPECT_EQ(list[0]->start == list[1]->start || list[0]->start == list[1]->end, true);
    expect_general_records(result.list, s, t, swapped, 1e-9);
  }
  expect_general_swap(s, t);
}

// Seeded spheres about ring and spindle tori of either sense, at several fit tolerances: the
// curves lie on both surfaces within the tolerance, run along nA x nB, miss no branch, and the
// swapped pair gives the same geometry.
TEST(SsiSphereTorus, SeededGeneralPositionsAtSeveralTolerances) {
  std::mt19937 random(20261227);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const int pairs = sanitized_sample_count(30);
  for (int i = 0; i < pairs; ++i) {
    const bool spindle = i % 3 == 2;
    const double major = 2.0 + 0.5 * unit(random);
    const double minor = (spindle ? 1.3 : 0.45) * major * (1 + 0.2 * unit(random)) * (i % 2 == 0 ? 1 : -1);
    const UnitVector3 axis_unit(Vector3(0.3 * unit(random), 0.3 * unit(random), 1.0));
    const Vector3 axis = axis_unit;
    const Point3 torus_centre(unit(random), unit(random), unit(random));
    const TorusDef t(&torus_centre, &axis, major, minor);
    const double reach = major + std::fabs(minor);
    const Point3 centre(torus_centre.x + reach * unit(random), torus_centre.y + reach * unit(random),
                        torus_centre.z + std::fabs(minor) * unit(random));
    const double radius = (0.3 * std::fabs(minor) + 0.8 * reach * (1 + unit(random))) * (i % 4 < 2 ? 1 : -1);
    const SphereDef s(&centre, radius);
    for (const double tolerance : {1e-3, 1e-5, 1e-7}) {
      const FitToleranceScope scope(tolerance);
      for (int swapped = 0; swapped < 2; ++swapped) {
        SCOPED_TRACE(testing::Message() << "pair " << i << " tolerance " << tolerance << " swapped " << swapped
                                        << " torus " << torus_centre.x << " " << torus_centre.y << " "
                                        << torus_centre.z << " axis " << axis.x << " " << axis.y << " " << axis.z
                                        << " R " << major << " r " << minor << " sphere " << centre.x << " "
                                        << centre.y << " " << centre.z << " radius " << radius);
        Owned result(ssi_sphere_torus(&s, &t, swapped, nullptr));
        expect_general_records(result.list, s, t, swapped, tolerance);
      }
    }
    SCOPED_TRACE(testing::Message() << "pair " << i);
    expect_general_swap(s, t);
    // The sphere reversed: the same curves, as many records.
    const SphereDef reversed(&centre, -radius);
    Owned forward(ssi_sphere_torus(&s, &t, 0, nullptr)), backward(ssi_sphere_torus(&reversed, &t, 0, nullptr));
    EXPECT_EQ(ssi_test::records(forward.list).size(), ssi_test::records(backward.list).size());
    const std::vector<Point3> p0 = record_points(forward.list, 400), p1 = record_points(backward.list, 400);
    for (const Point3 &p : p0) ASSERT_LT(nearest(p1, p), 0.05);
    for (const Point3 &p : p1) ASSERT_LT(nearest(p0, p), 0.05);
  }
}

// Tori whose spine radius is not positive: lemons (R < 0, the tube's arc across the axis) and a
// torus without spine (R = 0, the sphere of its tube), met by spheres off and on the axis: the
// answer follows the same formulas, every sample a number on both surfaces, and complete.
TEST(SsiSphereTorus, ToriWithoutAPositiveSpineRadius) {
  struct Case {
    const char *name;
    double major, minor;
    Point3 centre;
    double radius;
  };
  const Case cases[] = {
      {"lemon, sphere off the axis", -0.5, 1.0, {0.6, 0.1, 0.2}, 0.5},
      {"lemon, sphere on the axis", -0.5, 1.0, {0, 0, 0.3}, 0.5},
      {"lemon, sphere round an apex", -0.5, 1.0, {0.1, 0, 0.8}, 0.3},
      {"inward lemon, sphere across it", -0.4, -1.0, {0.2, -0.3, 0.1}, 0.8},
      {"no spine, sphere off the centre", 0.0, 1.0, {0.5, 0.2, 0.1}, 0.9},
      {"no spine, inward, sphere crossing", 0.0, -1.2, {1.0, 0, 0.4}, 0.7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Point3 origin(0, 0, 0);
    const TorusDef t(&origin, &Z, c.major, c.minor);
    const SphereDef s(&c.centre, c.radius);
    for (const double tolerance : {1e-4, 1e-6}) {
      const FitToleranceScope scope(tolerance);
      for (int swapped = 0; swapped < 2; ++swapped) {
        SCOPED_TRACE(testing::Message() << "tolerance " << tolerance << " swapped " << swapped);
        SurfaceIntersection *list = nullptr;
        ASSERT_EQ(raised_code([&] { list = ssi_sphere_torus(&s, &t, swapped, nullptr); }), 0);
        Owned result(list);
        EXPECT_NE(result.list, nullptr);
        expect_general_records(result.list, s, t, swapped, tolerance);
      }
    }
    expect_general_swap(s, t);
  }
}

// Spheres within a hair of touching: the great circle's double hit at the near-tangency counts
// once, and the answer stays on both surfaces.
TEST(SsiSphereTorus, NearTangentSpheresMergeDoubleHits) {
  const Point3 origin(0, 0, 0);
  const TorusDef t(&origin, &Z, 3.0, 1.0);
  struct Case {
    const char *name;
    Point3 centre;
    double radius;
  };
  for (const double gap : {-3e-9, 0.0, 3e-9}) {
    const Case cases[] = {
        {"the hole's sphere at the inner equator", {0.5, 0, 0}, 1.5 + gap},
        {"holding the tube at the inner equator", {3.5, 0, 0}, 1.5 + gap},
        {"outside the outer equator", {5.5, 0, 0}, 1.5 + gap},
        {"touching inner equator, crossing the far tube", {-0.5, 0, 0}, 2.5 + gap},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " gap " << gap);
      const SphereDef s(&c.centre, c.radius);
      for (int swapped = 0; swapped < 2; ++swapped) {
        Owned result(ssi_sphere_torus(&s, &t, swapped, nullptr));
        EXPECT_NE(result.list, nullptr);
        expect_general_records(result.list, s, t, swapped, 10 * g_fit_tolerance);
      }
    }
  }
}

// A sphere of the tube's radius centred the resolution off the spine, up and across at once: the
// meridian circle meets the torus three times with a touching crossing whose branch test finds the
// surfaces curving alike there, which the routine cannot resolve; it raises 20002 in either order
// and leaves nothing behind.
TEST(SsiSphereTorus, ADegenerateTouchingCrossingRaises20002) {
  const Point3 origin(0, 0, 0);
  const TorusDef t(&origin, &Z, 3.0, 1.0);
  const Point3 centre(3, g_resolution, g_resolution);
  const SphereDef s(&centre, 1.0);
  for (int swapped = 0; swapped < 2; ++swapped) {
    SCOPED_TRACE(swapped);
    SurfaceIntersection *list = nullptr;
    EXPECT_EQ(raised_code([&] { list = ssi_sphere_torus(&s, &t, swapped, nullptr); }), MSG_SSI_DEGENERATE_BRANCHES);
    EXPECT_EQ(list, nullptr);
  }
}

// Spheres centred just off the axis (by 1e-7 to 1e-5) touching an equator or through the top
// circle: the answer is complete and on both surfaces in either order at fit tolerances 1e-4 and
// 1e-6.
TEST(SsiSphereTorus, SpheresJustOffTheClosedFormsAreAnsweredWhole) {
  const Point3 origin(0, 0, 0);
  const TorusDef t(&origin, &Z, 3.0, 1.0);
  for (const double d : {1e-7, 1e-6, 1e-5}) {
    struct Case {
      const char *name;
      Point3 centre;
      double radius;
    };
    const Case cases[] = {
        {"off the axis, at the inner equator", {d, 0, 0}, 2.0},
        {"off the axis, at the outer equator", {d, 0, 0}, 4.0},
        {"off the axis, through the top circle", {0, d, 0}, std::sqrt(10.0)},
    };
    for (const Case &c : cases) {
      const SphereDef s(&c.centre, c.radius);
      for (const double tolerance : {1e-4, 1e-6}) {
        const FitToleranceScope scope(tolerance);
        for (int swapped = 0; swapped < 2; ++swapped) {
          SCOPED_TRACE(testing::Message() << c.name << ", offset " << d << ", tolerance " << tolerance << ", swapped "
                                          << swapped);
          SurfaceIntersection *list = nullptr;
          ASSERT_EQ(raised_code([&] { list = ssi_sphere_torus(&s, &t, swapped, nullptr); }), 0);
          Owned result(list);
          EXPECT_NE(result.list, nullptr);
          expect_general_records(result.list, s, t, swapped, tolerance);
        }
      }
    }
  }
}

// A sphere of the tube's radius centred on the spine touches the torus along the meridian circle;
// moved a hair off it (by d across the meridian plane and d up) it meets the torus in a thin loop
// about half that circle, whose turning ends lie in the meridian plane where sin v = d. The loop
// comes back whole: its pieces join end to end, and both turning ends lie on it.
TEST(SsiSphereTorus, ASphereOfTheTubesRadiusJustOffTheSpineMeetsItInOneThinLoop) {
  const Point3 origin(0, 0, 0);
  const TorusDef t(&origin, &Z, 3.0, 1.0);
  for (const double d : {1e-7, 1e-6, 1e-5}) {
    const Point3 centre(3, d, d);
    const double c = std::sqrt(1 - d * d);
    const Point3 turning_ends[] = {{3 + c, 0, d}, {3 - c, 0, d}};
    for (const double radius : {1.0, -1.0}) {
      const SphereDef s(&centre, radius);
      for (const double tolerance : {1e-4, 1e-6}) {
        const FitToleranceScope scope(tolerance);
        for (int swapped = 0; swapped < 2; ++swapped) {
          SCOPED_TRACE(testing::Message() << "offset " << d << ", radius " << radius << ", tolerance " << tolerance
                                          << ", swapped " << swapped);
          SurfaceIntersection *list = nullptr;
          ASSERT_EQ(raised_code([&] { list = ssi_sphere_torus(&s, &t, swapped, nullptr); }), 0);
          Owned result(list);
          ASSERT_NE(result.list, nullptr);
          expect_general_records(result.list, s, t, swapped, tolerance);
          std::vector<Point3> ends;
          for (const SurfaceIntersection *r = result.list; r != nullptr; r = r->next) {
            for (const IntersectionEndPoint *end : {r->start, r->end})
              if (end != nullptr) ends.push_back(end->position);
          }
          for (size_t i = 0; i < ends.size(); ++i) {
            int partners = 0;
            for (size_t j = 0; j < ends.size(); ++j) partners += j != i && distance(ends[i], ends[j]) < 10 * tolerance;
            EXPECT_GE(partners, 1) << "a loose end at (" << ends[i].x << ", " << ends[i].y << ", " << ends[i].z << ")";
          }
          for (const Point3 &p : turning_ends) EXPECT_LT(ssi_test::distance_to_records(result.list, p), 10 * tolerance);
        }
      }
    }
  }
}
