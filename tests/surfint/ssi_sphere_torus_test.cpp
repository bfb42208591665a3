// Sphere and torus in closed form: spheres centred on the torus axis (crossing circles, touching
// circles from inside and outside, a circle shrunk to a point) and spheres centred on the spine
// circle (the meridian circle, nothing inside the tube). Every curve must lie on both surfaces and
// crossing curves run along nA x nB; swapping the pair changes only orientations and codes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/error.h"
#include "runtime/interval.h"
#include "runtime/message_codes.h"
#include "runtime/tolerance.h"
#include "surfint/ssi_pair_routines.h"
#include "tests/support/raised_code.h"
#include "tests/support/sanitized_build.h"

namespace {

struct Owned {
  SurfaceIntersection *list;
  explicit Owned(SurfaceIntersection *l) : list(l) {}
  ~Owned() { lib_free_surface_intersections(&list); }
  Owned(const Owned &) = delete;
  Owned &operator=(const Owned &) = delete;
};

double torus_gap(const TorusDef &t, const Point3 &p) {
  Vector3 v;
  point3_diff(v, p, t.centre);
  const double h = vec3_dot(v, t.axis);
  const double radial = std::sqrt(std::fmax(vec3_dot(v, v) - h * h, 0.0));
  return std::fabs(std::hypot(radial - t.major_radius, h) - std::fabs(t.minor_radius));
}

double sphere_gap(const SphereDef &s, const Point3 &p) {
  Vector3 v;
  return std::fabs(vec3_length(point3_diff(v, p, s.centre)) - std::fabs(s.radius));
}

Interval record_range(const SurfaceIntersection *r) {
  if (r->start == nullptr) {
    Interval range;
    r->curve->param_range(&range, nullptr);
    return range;
  }
  double end = r->end_param;
  if (r->curve->period() > 0.0 && end <= r->start_param) end += r->curve->period();
  return Interval(r->start_param, end);
}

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

// Off the axis and the spine only plain misses are answered; a sphere that may cut the torus must
// not be answered as a miss.
TEST(SsiSphereTorus, OffTheAxisPlainMissesAreNullAndTheRestRaise2001) {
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
      {"inside a spindle's tube but reaching its lemon", &spindle, {1.2, 0, 0}, 1.5, false},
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
      EXPECT_EQ(raised_code([&] { ssi_sphere_torus(&s, c.torus, 0, nullptr); }), MSG_OPERATION_FAILED);
    }
  }
}
