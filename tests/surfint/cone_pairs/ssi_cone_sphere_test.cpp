// Cone and sphere: the coaxial circles (one, two, a touching circle with its contact plane or
// cylinder), the apex on the sphere (a touching point, the point and a circle, a curve through the
// apex), cylinders, and seeded general positions whose curves must lie on both surfaces, run along
// nA x nB and miss no branch; swapping the pair changes only orientations and codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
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

constexpr double CODE_OFFSET = 1e-3;

// A circular cone with its apex, the unit axis it opens along, its half angle (0: a cylinder of
// the given radius about the axis through apex) and sense.
struct ConeShape {
  Point3 apex;
  Vector3 axis;
  double half_angle;
  double radius;  // of a cylinder
  bool reversed;
};

ConeDef make_cone(const ConeShape &k) {
  const UnitVector3 n(k.axis);
  Vector3 across;
  vec3_cross(across, std::fabs(n.x) < 0.9 ? Vector3(1, 0, 0) : Vector3(0, 1, 0), n);
  const UnitVector3 m(across);
  const double sign = k.reversed ? -1.0 : 1.0;
  if (k.half_angle == 0.0) {
    Vector3 major;
    vec3_scale(major, k.radius, m);
    return ConeDef(&k.apex, &n, &major, 1.0, 0.0, 0.0, sign);
  }
  // The base ring one unit along the axis from the apex.
  Point3 centre;
  Vector3 shift, major;
  point3_add_vec(centre, k.apex, vec3_scale(shift, 1.0, n));
  vec3_scale(major, std::tan(k.half_angle), m);
  return ConeDef(&centre, &n, &major, 1.0, 0.0, sign * std::sin(k.half_angle), sign * std::cos(k.half_angle));
}

// Distance from the cone (the nappe it opens into) or cylinder, worked out from its shape.
double cone_gap(const ConeShape &k, const Point3 &p) {
  const UnitVector3 n(k.axis);
  Vector3 v;
  point3_diff(v, p, k.apex);
  const double h = vec3_dot(v, n);
  const double rho = std::sqrt(std::fmax(vec3_dot(v, v) - h * h, 0.0));
  if (k.half_angle == 0.0) return std::fabs(rho - k.radius);
  if (h < 0.0 && rho * std::sin(k.half_angle) < -h * std::cos(k.half_angle)) return distance(p, k.apex);
  return std::fabs(rho * std::cos(k.half_angle) - h * std::sin(k.half_angle));
}

// Every curve sample on both surfaces within tol and along nA x nB where that is defined; every
// point record on both; and a curve between every two neighbours of a dense grid on the cone
// (out to reach from the apex) that lie on opposite sides of the sphere.
void expect_on_both(const SurfaceIntersection *list, const ConeShape &k, const ConeDef &cone, const SphereDef &s,
                    int swapped, double tol, double reach) {
  const int samples = sanitized_sample_count(200);
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve == nullptr) {
      ASSERT_NE(r->start, nullptr);
      EXPECT_LE(cone_gap(k, r->start->position), tol);
      EXPECT_LE(sphere_gap(s, r->start->position), tol);
      continue;
    }
    const Interval range = record_range(r);
    for (int i = 0; i <= samples; ++i) {
      const double u = range.low + (range.high - range.low) * i / samples;
      Point3 p;
      r->curve->point_at(&p, u, 0, 1);
      ASSERT_LE(cone_gap(k, p), tol) << "u " << u;
      ASSERT_LE(sphere_gap(s, p), tol) << "u " << u;
      if (r->kind != SSI_ORDINARY) continue;
      Vector3 d, cross;
      r->curve->derivative_at(&d, u, 0, 1);
      UnitVector3 nc, ns;
      cone.normal_at_point(&nc, &p, nullptr);
      s.normal_at_point(&ns, &p, nullptr);
      if (swapped) {
        vec3_cross(cross, ns, nc);
      } else {
        vec3_cross(cross, nc, ns);
      }
      if (vec3_length(cross) > 1e-2) {
        ASSERT_GT(vec3_dot(cross, d), 0.0) << "u " << u;
      }
      // Away from touching points the side codes of a crossing curve match points offset well
      // beyond the tolerance.
      if (vec3_length(cross) > 0.3 && i % 20 == 10 && 10 * tol <= CODE_OFFSET) {
        const SurfaceDef &a = swapped ? static_cast<const SurfaceDef &>(s) : cone;
        const SurfaceDef &b = swapped ? static_cast<const SurfaceDef &>(cone) : s;
        ssi_test::expect_tangent_and_side_codes(r, a, b, p, d, CODE_OFFSET, signed_distance_by_foot, normal_by_foot);
      }
    }
  }
  const std::vector<Point3> on_curves = record_points(list, 400);
  const UnitVector3 n(k.axis);
  Vector3 across;
  vec3_cross(across, std::fabs(n.x) < 0.9 ? Vector3(1, 0, 0) : Vector3(0, 1, 0), n);
  const UnitVector3 e1(across);
  Vector3 e2;
  vec3_cross(e2, n, e1);
  const int m = sanitized_sample_count(150);
  std::vector<Point3> grid((m + 1) * (m + 1));
  for (int i = 0; i <= m; ++i) {
    for (int j = 0; j <= m; ++j) {
      const double phi = 2.0 * M_PI * j / m;
      // Along a generator: from the apex on a cone, both ways along the axis on a cylinder.
      const double t = k.half_angle == 0.0 ? reach * (2.0 * i / m - 1.0) : reach * i / m;
      const double rho = k.half_angle == 0.0 ? k.radius : t * std::sin(k.half_angle);
      const double h = k.half_angle == 0.0 ? t : t * std::cos(k.half_angle);
      grid[i * (m + 1) + j] = Point3(k.apex.x + rho * (std::cos(phi) * e1.x + std::sin(phi) * e2.x) + h * n.x,
                                     k.apex.y + rho * (std::cos(phi) * e1.y + std::sin(phi) * e2.y) + h * n.y,
                                     k.apex.z + rho * (std::cos(phi) * e1.z + std::sin(phi) * e2.z) + h * n.z);
    }
  }
  const auto side = [&](const Point3 &p) { return distance(p, s.centre) > std::fabs(s.radius); };
  for (int i = 0; i <= m; ++i) {
    for (int j = 0; j <= m; ++j) {
      const Point3 &p = grid[i * (m + 1) + j];
      for (const int next : {i < m ? (i + 1) * (m + 1) + j : -1, j < m ? i * (m + 1) + j + 1 : -1}) {
        if (next < 0 || side(p) == side(grid[next])) continue;
        const Point3 &q = grid[next];
        const Point3 mid((p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2);
        ASSERT_LT(nearest(on_curves, mid), distance(p, q) + 0.02) << "cone point (" << p.x << ", " << p.y << ", " << p.z << ")";
      }
    }
  }
}

// The pair in the other order: the same geometry and kinds, codes in swapped places.
void expect_swap_symmetric(const ConeDef &cone, const SphereDef &s) {
  Owned first(ssi_cone_sphere(&cone, &s, 0, nullptr));
  Owned second(ssi_cone_sphere(&cone, &s, 1, nullptr));
  const std::vector<Point3> p0 = record_points(first.list, 400), p1 = record_points(second.list, 400);
  for (const Point3 &p : p0) ASSERT_LT(nearest(p1, p), 0.05);
  for (const Point3 &p : p1) ASSERT_LT(nearest(p0, p), 0.05);
  std::vector<int> kinds[2], codes[2];
  for (int k = 0; k < 2; ++k) {
    for (const SurfaceIntersection *r = k == 0 ? first.list : second.list; r != nullptr; r = r->next) {
      kinds[k].push_back(r->kind);
      if (r->curve != nullptr && r->kind == SSI_ORDINARY) continue;
      codes[k].push_back(k == 0 ? r->relation[0][0] * 10 + r->relation[0][1] : r->relation[0][1] * 10 + r->relation[0][0]);
    }
  }
  std::sort(kinds[0].begin(), kinds[0].end());
  std::sort(kinds[1].begin(), kinds[1].end());
  std::sort(codes[0].begin(), codes[0].end());
  std::sort(codes[1].begin(), codes[1].end());
  EXPECT_EQ(kinds[0], kinds[1]);
  EXPECT_EQ(codes[0], codes[1]);
}

// The circles about the axis that a record list holds: (height along the axis from the apex,
// radius), and the number of point records.
struct CircleSet {
  std::vector<std::pair<double, double>> circles;
  int points = 0;
};

CircleSet circles_of(const SurfaceIntersection *list, const ConeShape &k) {
  CircleSet out;
  const UnitVector3 n(k.axis);
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve == nullptr) {
      ++out.points;
      continue;
    }
    const auto *e = dynamic_cast<const EllipseDef *>(r->curve);
    if (e == nullptr) {
      out.circles.emplace_back(NAN, NAN);
      continue;
    }
    Vector3 v;
    out.circles.emplace_back(vec3_dot(point3_diff(v, e->centre, k.apex), n), vec3_length(e->major_axis));
  }
  std::sort(out.circles.begin(), out.circles.end());
  return out;
}

const double QUARTER = M_PI / 4.0;

}  // namespace

// Circular cones and cylinders whose axis runs through the sphere's centre.
TEST(SsiConeSphere, CoaxialCasesGiveCircles) {
  const double c45 = std::sqrt(0.5);
  struct Case {
    const char *name;
    ConeShape cone;
    Point3 centre;
    double radius;
    std::vector<std::pair<double, double>> circles;  // (height, radius), sorted
    bool contact;
  };
  const double t_in = (c45 + std::sqrt(0.5 + 15.0)) / 2.0;  // apex inside: |t d - (0, 0, 0.5)| = 2
  const double t_near = (6 * c45 - std::sqrt(7.0)) / 2.0, t_far = (6 * c45 + std::sqrt(7.0)) / 2.0;
  const Case cases[] = {
      {"apex inside: one circle", {{0, 0, 0}, {0, 0, 1}, QUARTER, 0, false}, {0, 0, 0.5}, 2.0,
       {{t_in * c45, t_in * c45}}, false},
      {"apex inside, reversed cone and inward sphere", {{0, 0, 0}, {0, 0, 1}, QUARTER, 0, true}, {0, 0, 0.5}, -2.0,
       {{t_in * c45, t_in * c45}}, false},
      {"apex outside: two circles", {{0, 0, 0}, {0, 0, 1}, QUARTER, 0, false}, {0, 0, 3}, 2.5,
       {{t_near * c45, t_near * c45}, {t_far * c45, t_far * c45}}, false},
      {"inscribed sphere: a touching circle", {{0, 0, 0}, {0, 0, 1}, QUARTER, 0, false}, {0, 0, 3}, 3 * c45,
       {{1.5, 1.5}}, true},
      {"inscribed in a wide cone", {{0, 0, 0}, {0, 0, 1}, M_PI / 3, 0, false}, {0, 0, 2}, 2 * std::sin(M_PI / 3),
       {{2 * std::cos(M_PI / 3) * std::cos(M_PI / 3), 2 * std::cos(M_PI / 3) * std::sin(M_PI / 3)}}, true},
      {"clear of the cone", {{0, 0, 0}, {0, 0, 1}, QUARTER, 0, false}, {0, 0, 3}, 1.0, {}, false},
      {"cylinder across a sphere: two circles", {{0, 0, 0}, {0, 0, 1}, 0, 1.0, false}, {0, 0, 0}, 2.0,
       {{-std::sqrt(3.0), 1.0}, {std::sqrt(3.0), 1.0}}, false},
      {"cylinder round its equator", {{0, 0, 0}, {0, 0, 1}, 0, 1.0, false}, {0, 0, 0.5}, 1.0, {{0.5, 1.0}}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const ConeDef cone = make_cone(c.cone);
    const SphereDef s(&c.centre, c.radius);
    for (int swapped = 0; swapped < 2; ++swapped) {
      SCOPED_TRACE(swapped);
      Owned result(ssi_cone_sphere(&cone, &s, swapped, nullptr));
      const CircleSet found = circles_of(result.list, c.cone);
      EXPECT_EQ(found.points, 0);
      ASSERT_EQ(found.circles.size(), c.circles.size());
      for (size_t i = 0; i < c.circles.size(); ++i) {
        EXPECT_NEAR(found.circles[i].first, c.circles[i].first, 1e-9);
        EXPECT_NEAR(found.circles[i].second, c.circles[i].second, 1e-9);
      }
      for (const SurfaceIntersection *r = result.list; r != nullptr; r = r->next) {
        EXPECT_EQ(r->kind != SSI_ORDINARY, c.contact);
        EXPECT_EQ(r->contact_surface != nullptr, c.contact);
      }
      expect_on_both(result.list, c.cone, cone, s, swapped, 1e-9, 6.0);
    }
    expect_swap_symmetric(cone, s);
  }
}

// A touching circle's contact surface: the plane of the circle where the cone is at most 45
// degrees wide, else the cylinder through it; codes and kind agree with the side each surface lies
// on and with the normals.
TEST(SsiConeSphere, TouchingCircleContactSurfaceAndCodes) {
  struct Case {
    const char *name;
    double half_angle;
    bool reversed;
    double sign;  // of the sphere's radius
    bool plane;
    int kind;
  };
  const Case cases[] = {
      // Both outward normals point away from the axis where the sphere touches from inside.
      {"30 degrees", M_PI / 6, false, 1.0, true, SSI_SAME_NORMALS},
      {"30 degrees, inward sphere", M_PI / 6, false, -1.0, true, SSI_OPPOSITE_NORMALS},
      {"30 degrees, reversed cone", M_PI / 6, true, 1.0, true, SSI_OPPOSITE_NORMALS},
      {"60 degrees", M_PI / 3, false, 1.0, false, SSI_SAME_NORMALS},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const ConeShape shape{{0, 0, 0}, {0, 0, 1}, c.half_angle, 0, c.reversed};
    const ConeDef cone = make_cone(shape);
    const Point3 centre(0, 0, 2);
    const SphereDef s(&centre, c.sign * 2 * std::sin(c.half_angle));
    Owned result(ssi_cone_sphere(&cone, &s, 0, nullptr));
    ASSERT_NE(result.list, nullptr);
    ASSERT_EQ(result.list->next, nullptr);
    const SurfaceIntersection *r = result.list;
    EXPECT_EQ(r->kind, c.kind);
    ASSERT_NE(r->contact_surface, nullptr);
    EXPECT_EQ(dynamic_cast<const PlaneDef *>(r->contact_surface) != nullptr, c.plane);
    EXPECT_EQ(dynamic_cast<const ConeDef *>(r->contact_surface) != nullptr, !c.plane);
    // The cone lies outside the sphere, the sphere on the cone's axis side.
    EXPECT_EQ(r->relation[0][0], c.sign > 0 ? REL_IN_FRONT : REL_BEHIND);
    EXPECT_EQ(r->relation[0][0], r->relation[1][0]);
    EXPECT_EQ(r->relation[0][1], c.reversed ? REL_IN_FRONT : REL_BEHIND);
    EXPECT_EQ(r->relation[0][1], r->relation[1][1]);
  }
}

// The apex on the sphere: a touching point where the cone leaves the sphere, the point and the
// circle of the apex-inside case where it enters, a curve through the apex otherwise.
TEST(SsiConeSphere, ApexOnTheSphere) {
  const ConeShape shape{{0, 0, 0}, {0, 0, 1}, QUARTER, 0, false};
  const ConeDef cone = make_cone(shape);
  struct Case {
    const char *name;
    Point3 centre;
    int points, curves;
  };
  const Case cases[] = {
      {"cone opening away from the sphere", {0, 0, -1}, 1, 0},
      {"cone opening into the sphere", {0, 0, 1}, 1, 1},
      {"sphere beside the apex", {1, 0, 0}, 0, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const SphereDef s(&c.centre, 1.0);
    for (int swapped = 0; swapped < 2; ++swapped) {
      SCOPED_TRACE(swapped);
      Owned result(ssi_cone_sphere(&cone, &s, swapped, nullptr));
      int points = 0, curves = 0;
      for (const SurfaceIntersection *r = result.list; r != nullptr; r = r->next) {
        if (r->curve == nullptr) {
          ++points;
          EXPECT_LT(distance(r->start->position, shape.apex), 1e-12);
        } else {
          ++curves;
        }
      }
      EXPECT_EQ(points, c.points);
      if (c.curves >= 0) {
        EXPECT_EQ(curves, c.curves);
      } else {
        EXPECT_GE(curves, 1);
        // The curve runs through the apex.
        EXPECT_LT(nearest(record_points(result.list, 400), shape.apex), 1e-6);
      }
      expect_on_both(result.list, shape, cone, s, swapped, 10 * g_fit_tolerance, 4.0);
    }
    expect_swap_symmetric(cone, s);
  }
}

// Seeded cones, cylinders and spheres of either sense in general position, at several fit
// tolerances.
TEST(SsiConeSphere, SeededGeneralPositionsAtSeveralTolerances) {
  std::mt19937 random(20261227);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const int pairs = sanitized_sample_count(30);
  for (int i = 0; i < pairs; ++i) {
    const bool cylinder = i % 4 == 3;
    const ConeShape shape{{unit(random), unit(random), unit(random)},
                          {0.3 * unit(random), 0.3 * unit(random), 1.0},
                          cylinder ? 0.0 : 0.5 + 0.35 * unit(random),
                          cylinder ? 1.0 + 0.5 * unit(random) : 0.0,
                          i % 2 == 1};
    const ConeDef cone = make_cone(shape);
    const UnitVector3 n(shape.axis);
    const double h = 1.5 + unit(random);
    const Point3 centre(shape.apex.x + h * n.x + 1.2 * unit(random), shape.apex.y + h * n.y + 1.2 * unit(random),
                        shape.apex.z + h * n.z + 0.5 * unit(random));
    const double radius = (0.6 + 0.8 * (1 + unit(random))) * (i % 4 < 2 ? 1 : -1);
    const SphereDef s(&centre, radius);
    for (const double tolerance : {1e-3, 1e-5, 1e-7}) {
      const double saved = g_fit_tolerance;
      g_fit_tolerance = tolerance;
      for (int swapped = 0; swapped < 2; ++swapped) {
        SCOPED_TRACE(testing::Message() << "pair " << i << " tolerance " << tolerance << " swapped " << swapped
                                        << " apex " << shape.apex.x << " " << shape.apex.y << " " << shape.apex.z
                                        << " axis " << shape.axis.x << " " << shape.axis.y << " " << shape.axis.z
                                        << " angle " << shape.half_angle << " radius " << shape.radius
                                        << " reversed " << shape.reversed << " sphere " << centre.x << " "
                                        << centre.y << " " << centre.z << " " << radius);
        Owned result(ssi_cone_sphere(&cone, &s, swapped, nullptr));
        expect_on_both(result.list, shape, cone, s, swapped, tolerance, 2 * h + 3.0);
      }
      g_fit_tolerance = saved;
    }
    SCOPED_TRACE(testing::Message() << "pair " << i);
    expect_swap_symmetric(cone, s);
    // The sphere reversed: the same curves, as many records.
    const SphereDef reversed(&centre, -radius);
    Owned forward(ssi_cone_sphere(&cone, &s, 0, nullptr)), backward(ssi_cone_sphere(&cone, &reversed, 0, nullptr));
    EXPECT_EQ(ssi_test::records(forward.list).size(), ssi_test::records(backward.list).size());
    const std::vector<Point3> p0 = record_points(forward.list, 400), p1 = record_points(backward.list, 400);
    for (const Point3 &p : p0) ASSERT_LT(nearest(p1, p), 0.05);
    for (const Point3 &p : p1) ASSERT_LT(nearest(p0, p), 0.05);
  }
}

// Spheres touching a cylinder at one point of its outline circle: an isolated point from inside or
// outside the cylinder, with kind and codes from the sides the surfaces lie on, or two loops
// crossing there when the sphere is less curved than the cylinder round it.
TEST(SsiConeSphere, SpheresTouchingACylinderAtOnePoint) {
  const ConeShape shape{{0, 0, 0}, {0, 0, 1}, 0, 1.0, false};
  const ConeDef cylinder = make_cone(shape);
  const Point3 touch(1, 0, 0);
  struct Case {
    const char *name;
    Point3 centre;
    double radius;
    bool loops;
    int kind, cylinder_code, sphere_code;
  };
  const Case cases[] = {
      {"outside the cylinder", {2.5, 0, 0}, 1.5, false, SSI_OPPOSITE_NORMALS, REL_IN_FRONT, REL_IN_FRONT},
      {"inside the cylinder", {0.5, 0, 0}, 0.5, false, SSI_SAME_NORMALS, REL_IN_FRONT, REL_BEHIND},
      {"holding its section, less curved", {-0.5, 0, 0}, 1.5, true, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const SphereDef s(&c.centre, c.radius);
    for (int swapped = 0; swapped < 2; ++swapped) {
      SCOPED_TRACE(swapped);
      Owned result(ssi_cone_sphere(&cylinder, &s, swapped, nullptr));
      const std::vector<SurfaceIntersection *> list = ssi_test::records(result.list);
      if (!c.loops) {
        ASSERT_EQ(list.size(), 1u);
        ASSERT_EQ(list[0]->curve, nullptr);
        EXPECT_LT(distance(list[0]->start->position, touch), 1e-9);
        EXPECT_EQ(list[0]->kind, c.kind);
        EXPECT_EQ(list[0]->relation[0][swapped], c.cylinder_code);
        EXPECT_EQ(list[0]->relation[0][1 - swapped], c.sphere_code);
        continue;
      }
      ASSERT_EQ(list.size(), 2u);
      for (const SurfaceIntersection *r : list) {
        ASSERT_NE(r->curve, nullptr);
        ASSERT_NE(r->start, nullptr);
        EXPECT_EQ(r->start, r->end);
        EXPECT_LT(distance(r->start->position, touch), 1e-9);
        const Interval range = record_range(r);
        Point3 first, last;
        r->curve->point_at(&first, range.low, 0, 1);
        r->curve->point_at(&last, range.high, 0, 1);
        EXPECT_LT(distance(first, touch), 1e-6);
        EXPECT_LT(distance(last, touch), 1e-6);
      }
      expect_on_both(result.list, shape, cylinder, s, swapped, 10 * g_fit_tolerance, 3.0);
    }
    expect_swap_symmetric(cylinder, s);
    // Within a hair of touching the answer is still the touch, on both surfaces.
    for (const double gap : {-3e-9, 3e-9}) {
      SCOPED_TRACE(gap);
      const SphereDef near(&c.centre, c.radius + gap);
      Owned result(ssi_cone_sphere(&cylinder, &near, 0, nullptr));
      EXPECT_NE(result.list, nullptr);
      expect_on_both(result.list, shape, cylinder, near, 0, 10 * g_fit_tolerance, 3.0);
    }
  }
}

// An elliptic cylinder x^2/4 + y^2 = 1 and the unit sphere about (1, 0, 0), which touches it at
// (2, 0, 0), less curved than it round the axis, and crosses its outline at (2/3, +-sqrt(8)/3, 0):
// the curve crosses itself at the touching point in two loops, one through each crossing.
TEST(SsiConeSphere, EllipticCylinderTouchedBesideTwoCrossings) {
  const Point3 origin(0, 0, 0), centre(1, 0, 0), touch(2, 0, 0);
  const UnitVector3 z(Vector3(0, 0, 1));
  const Vector3 major(2, 0, 0);
  const ConeDef cylinder(&origin, &z, &major, 0.5, 0.0, 0.0, 1.0);
  const SphereDef s(&centre, 1.0);
  const double root8 = std::sqrt(8.0) / 3.0;
  const Point3 crossings[] = {{2.0 / 3.0, root8, 0}, {2.0 / 3.0, -root8, 0}};
  // Distance from the cylinder to first order: the implicit value over its gradient's length.
  const auto cylinder_gap = [](const Point3 &p) {
    return std::fabs(p.x * p.x / 4 + p.y * p.y - 1) / std::hypot(p.x / 2, 2 * p.y);
  };
  for (int swapped = 0; swapped < 2; ++swapped) {
    SCOPED_TRACE(swapped);
    Owned result(ssi_cone_sphere(&cylinder, &s, swapped, nullptr));
    const std::vector<SurfaceIntersection *> list = ssi_test::records(result.list);
    ASSERT_EQ(list.size(), 2u);
    bool through[2] = {false, false};
    for (const SurfaceIntersection *r : list) {
      ASSERT_NE(r->curve, nullptr);
      ASSERT_NE(r->start, nullptr);
      EXPECT_EQ(r->start, r->end);
      EXPECT_LT(distance(r->start->position, touch), 1e-9);
      const Interval range = record_range(r);
      for (int i = 0; i <= 200; ++i) {
        Point3 p;
        r->curve->point_at(&p, range.low + (range.high - range.low) * i / 200, 0, 1);
        ASSERT_LE(sphere_gap(s, p), 1e-5);
        ASSERT_LE(cylinder_gap(p), 1e-5);
        for (int k = 0; k < 2; ++k) through[k] = through[k] || distance(p, crossings[k]) < 0.02;
        Vector3 d, cross;
        r->curve->derivative_at(&d, range.low + (range.high - range.low) * i / 200, 0, 1);
        const Vector3 nc = normal_by_foot(cylinder, p), ns = normal_by_foot(s, p);
        if (swapped) {
          vec3_cross(cross, ns, nc);
        } else {
          vec3_cross(cross, nc, ns);
        }
        if (vec3_length(cross) > 1e-2) {
          ASSERT_GT(vec3_dot(cross, d), 0.0);
        }
      }
    }
    EXPECT_TRUE(through[0]);
    EXPECT_TRUE(through[1]);
  }
}

// Spheres about the axis of the elliptic cylinder x^2/4 + y^2 = 1 touch it at two points: the
// unit sphere at (0, +-1, 0) from inside, in isolated points; the sphere of radius 2 at (+-2, 0, 0),
// less curved than the cylinder there, in the two circles of the planes z = +-sqrt(3) y, each of
// two arcs between the touching points.
TEST(SsiConeSphere, EllipticCylinderTouchedAtTwoPoints) {
  const Point3 origin(0, 0, 0);
  const UnitVector3 z(Vector3(0, 0, 1));
  const Vector3 major(2, 0, 0);
  const ConeDef cylinder(&origin, &z, &major, 0.5, 0.0, 0.0, 1.0);
  for (int swapped = 0; swapped < 2; ++swapped) {
    SCOPED_TRACE(swapped);
    {
      const SphereDef unit(&origin, 1.0);
      Owned result(ssi_cone_sphere(&cylinder, &unit, swapped, nullptr));
      const std::vector<SurfaceIntersection *> list = ssi_test::records(result.list);
      ASSERT_EQ(list.size(), 2u);
      for (const SurfaceIntersection *r : list) {
        ASSERT_EQ(r->curve, nullptr);
        EXPECT_NEAR(std::fabs(r->start->position.y), 1.0, 1e-9);
        EXPECT_NEAR(r->start->position.x, 0.0, 1e-9);
        // The sphere lies inside the cylinder, the cylinder outside the sphere; both normals out.
        EXPECT_EQ(r->kind, SSI_SAME_NORMALS);
        EXPECT_EQ(r->relation[0][swapped], REL_IN_FRONT);
        EXPECT_EQ(r->relation[0][1 - swapped], REL_BEHIND);
      }
    }
    const SphereDef big(&origin, 2.0);
    Owned result(ssi_cone_sphere(&cylinder, &big, swapped, nullptr));
    const std::vector<SurfaceIntersection *> list = ssi_test::records(result.list);
    ASSERT_EQ(list.size(), 4u);
    int planes[2] = {0, 0};
    for (const SurfaceIntersection *r : list) {
      const auto *circle = dynamic_cast<const EllipseDef *>(r->curve);
      ASSERT_NE(circle, nullptr);
      EXPECT_LT(distance(circle->centre, origin), 1e-9);
      EXPECT_NEAR(vec3_length(circle->major_axis), 2.0, 1e-9);
      // The normal of z = +-sqrt(3) y is (0, -+sqrt(3), 1) / 2.
      EXPECT_NEAR(circle->normal.x, 0.0, 1e-9);
      EXPECT_NEAR(std::fabs(circle->normal.z), 0.5, 1e-9);
      ++planes[circle->normal.y * circle->normal.z < 0.0 ? 0 : 1];
      ASSERT_NE(r->start, nullptr);
      ASSERT_NE(r->end, nullptr);
      EXPECT_NEAR(std::fabs(r->start->position.x), 2.0, 1e-9);
      EXPECT_NEAR(r->start->position.x, -r->end->position.x, 1e-9);
      const Interval range = record_range(r);
      for (int i = 0; i <= 50; ++i) {
        Point3 p;
        Vector3 d, cross;
        const double t = range.low + (range.high - range.low) * i / 50;
        r->curve->point_at(&p, t, 0, 1);
        r->curve->derivative_at(&d, t, 0, 1);
        EXPECT_NEAR(p.x * p.x / 4 + p.y * p.y, 1.0, 1e-9);
        const Vector3 nc = normal_by_foot(cylinder, p), ns = normal_by_foot(big, p);
        if (swapped) {
          vec3_cross(cross, ns, nc);
        } else {
          vec3_cross(cross, nc, ns);
        }
        if (vec3_length(cross) > 1e-2) {
          EXPECT_GT(vec3_dot(cross, d), 0.0);
        }
      }
    }
    EXPECT_EQ(planes[0], 2);
    EXPECT_EQ(planes[1], 2);
  }
}

// Positions the routine cannot resolve raise their codes in either order and leave nothing
// behind: a sphere touching a 45 degree cone along a circle with its centre the resolution off the
// axis (the touching circle's crossings fall apart unpaired); the apex the resolution outside a
// sphere off the axis (the generator through the touching circle misses, or meets the sphere once
// where two hits are needed); and a sphere about the centre of curvature of an elliptic cylinder's
// flattest generator, touching it there and curving alike across it (no two branch directions).
TEST(SsiConeSphere, UnresolvablePositionsRaiseTheirCodes) {
  const ConeShape cone_shape{{0, 0, 0}, {0, 0, 1}, QUARTER, 0.0, false};
  const ConeDef cone = make_cone(cone_shape);
  const double res = g_resolution;
  struct Case {
    const char *name;
    Point3 centre;
    double radius;
    int code;
    bool both_orders;
  };
  const Case cases[] = {
      {"touching circle, centre off the axis", {res, 0, 2}, std::sqrt(2.0), MSG_SSI_UNPAIRED_CROSSING, true},
      {"touching circle near the apex", {res * std::cos(1.0), res * std::sin(1.0), 0.5}, 0.5 / std::sqrt(2.0),
       MSG_SSI_UNPAIRED_CROSSING, true},
      {"apex just outside, one generator hit", {0.6, 0, 0.8}, 1.0 - res, MSG_SSI_GENERATOR_HIT_COUNT, true},
      {"apex just outside beside the side, no hit", {1, 0, 0}, 1.0 - res, MSG_SSI_GENERATOR_MISSES, true},
  };
  for (const Case &c : cases) {
    const SphereDef s(&c.centre, c.radius);
    for (const int swapped : {0, 1}) {
      if (swapped && !c.both_orders) continue;
      SCOPED_TRACE(testing::Message() << c.name << ", swapped " << swapped);
      SurfaceIntersection *list = nullptr;
      EXPECT_EQ(raised_code([&] { list = ssi_cone_sphere(&cone, &s, swapped, nullptr); }), c.code);
      EXPECT_EQ(list, nullptr);
    }
  }
  // The ellipse x^2 / 4 + y^2 = 1 has its radius of curvature a^2 / b = 4 at (0, 1).
  const Point3 origin(0, 0, 0), centre(0, -3, 0);
  const UnitVector3 z(Vector3(0, 0, 1));
  const Vector3 major(2, 0, 0);
  const ConeDef cylinder(&origin, &z, &major, 0.5, 0.0, 0.0, 1.0);
  const SphereDef s(&centre, 4.0);
  for (const int swapped : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "elliptic cylinder, swapped " << swapped);
    SurfaceIntersection *list = nullptr;
    EXPECT_EQ(raised_code([&] { list = ssi_cone_sphere(&cylinder, &s, swapped, nullptr); }),
              MSG_SSI_DEGENERATE_BRANCHES);
    EXPECT_EQ(list, nullptr);
  }
}
