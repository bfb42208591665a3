#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <random>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/trace_option.h"
#include "surfint/point_lists/ssi_cone_sections.h"
#include "surfint/records/ssi_intersect.h"
#include "surfint/records/ssi_pair_routines.h"
#include "tests/support/raised_code.h"
#include "tests/surfint/ssi_record_checks.h"

namespace {

using ssi_test::records;

constexpr double PI = 3.14159265358979323846;

PlaneDef plane(Point3 root, Vector3 normal) {
  UnitVector3 n(normal);
  const Vector3 unit = n;
  return PlaneDef(&root, &unit);
}

// A circular cone about axis through base centre with base radius r and half angle (radians);
// reversed negates both shape values.
ConeDef circular_cone(Point3 centre, Vector3 axis, double r, double half_angle, bool reversed = false) {
  const UnitVector3 a(axis);
  Vector3 seed = std::fabs(a.z) < 0.9 ? Vector3(0, 0, 1) : Vector3(1, 0, 0), across;
  UnitVector3 m;
  vec3_normalise(m, vec3_cross(across, seed, a));
  Vector3 major;
  vec3_scale(major, r, m);
  const double sign = reversed ? -1.0 : 1.0;
  return ConeDef(&centre, &a, &major, 1.0, ELLIPSE_DEF_DEFAULT_RESERVED_SCALE, sign * std::sin(half_angle),
                 sign * std::cos(half_angle));
}

Vector3 diff(const Point3 &p, const Point3 &q) {
  Vector3 d;
  return point3_diff(d, p, q);
}

// The implicit function of a cone in its base frame, u^2 + v^2 / k^2 - R(h)^2, positive outside,
// and its gradient.
double quadric(const ConeDef &cone, const Point3 &x, Vector3 *gradient = nullptr) {
  const EllipseDef &base = cone.base;
  const Vector3 q = diff(x, base.centre);
  const double r = vec3_length(base.major_axis);
  const Vector3 minor = base.minor_axis();
  const double k = base.ratio, slope = cone.sin_half_angle / cone.cos_half_angle;
  const Vector3 uu(base.major_axis.x / r, base.major_axis.y / r, base.major_axis.z / r);
  const Vector3 vv(minor.x / (k * r), minor.y / (k * r), minor.z / (k * r));
  const double u = vec3_dot(q, uu), v = vec3_dot(q, vv), h = vec3_dot(q, base.normal);
  const double radius = r + h * slope;
  if (gradient != nullptr) {
    Vector3 part;
    vec3_scale(*gradient, 2 * u, uu);
    vec3_add_in_place(*gradient, vec3_scale(part, 2 * v / (k * k), vv));
    vec3_sub_in_place(*gradient, vec3_scale(part, 2 * radius * slope, base.normal));
  }
  return u * u + v * v / (k * k) - radius * radius;
}

// Signed distance and normal of a plane or a cone, from their definitions alone: a cone's outside
// is away from its axis when its cosine is positive. A circular cone's distance is exact, an
// elliptic cone's the first-order one of its implicit function.
double signed_distance(const SurfaceDef &s, const Point3 &x) {
  if (s.kind() == SURF_PLANE) {
    const auto &p = static_cast<const PlaneDef &>(s);
    return vec3_dot(diff(x, p.root), p.normal);
  }
  const auto &cone = static_cast<const ConeDef &>(s);
  if (cone.base.ratio != 1.0) {
    Vector3 g;
    const double f = quadric(cone, x, &g);
    return (cone.cos_half_angle < 0 ? -f : f) / vec3_length(g);
  }
  const Vector3 q = diff(x, cone.base.centre);
  const double h = vec3_dot(q, cone.base.normal);
  const double rho = std::sqrt(std::fmax(vec3_dot(q, q) - h * h, 0.0));
  const double r = vec3_length(cone.base.major_axis);
  return cone.cos_half_angle * (rho - r) - cone.sin_half_angle * h;
}

Vector3 normal_at(const SurfaceDef &s, const Point3 &x) {
  if (s.kind() == SURF_PLANE) return static_cast<const PlaneDef &>(s).normal;
  const auto &cone = static_cast<const ConeDef &>(s);
  Vector3 g;
  quadric(cone, x, &g);
  return vec3_scale_in_place(g, (cone.cos_half_angle < 0 ? -1.0 : 1.0) / vec3_length(g));
}

// The stretch of a record's curve to sample: its range, or, for a line, a stretch that ends at an
// apex end point.
Interval sample_range(const SurfaceIntersection *r) {
  Interval range;
  r->curve->param_range(&range, nullptr);
  if (range.length() > 0) return range;
  if (r->start != nullptr) return Interval(r->start_param + 1e-3, r->start_param + 4);
  if (r->end != nullptr) return Interval(r->end_param - 4, r->end_param - 1e-3);
  return Interval(-4, 4);
}

// Every curve record: samples on both surfaces within tol, the tangent along nA x nB and the codes
// of a crossing from the other surface's side at points offset across the curve.
void check_curve_record(const SurfaceIntersection *r, const SurfaceDef &a, const SurfaceDef &b, double tol) {
  ASSERT_NE(r->curve, nullptr);
  const Interval range = sample_range(r);
  constexpr double EPS = 1e-4;
  constexpr int SAMPLES = 200;
  for (int i = 0; i < SAMPLES; ++i) {
    SCOPED_TRACE(i);
    const double t = range.low + range.length() * (i + 0.5) / SAMPLES;
    Point3 x;
    Vector3 d1, d2;
    r->curve->evaluate(t, &x, &d1, &d2, 0, 0);
    ASSERT_LT(std::fabs(signed_distance(a, x)), tol);
    ASSERT_LT(std::fabs(signed_distance(b, x)), tol);
    if (r->kind != SSI_ORDINARY) continue;
    ssi_test::expect_tangent_and_side_codes(r, a, b, x, d1, EPS, signed_distance, normal_at);
  }
}

// Both orders through the dispatcher: the same curves, each record checked for its caller.
std::vector<int> check_both_orders(PlaneDef &p, ConeDef &cone, const Box3 *box, double tol = 1e-10) {
  std::vector<int> kinds;
  for (int order = 0; order < 2; ++order) {
    SCOPED_TRACE(order == 0 ? "plane first" : "cone first");
    SurfaceDef *a = order == 0 ? static_cast<SurfaceDef *>(&p) : &cone;
    SurfaceDef *b = order == 0 ? static_cast<SurfaceDef *>(&cone) : &p;
    SurfaceIntersection *list = ssi_intersect(a, nullptr, nullptr, b, nullptr, nullptr, const_cast<Box3 *>(box));
    std::vector<int> these;
    for (SurfaceIntersection *r : records(list)) {
      these.push_back(r->curve != nullptr ? r->curve->kind() : -1);
      if (r->curve != nullptr) check_curve_record(r, *a, *b, tol);
    }
    if (order == 0)
      kinds = these;
    else
      EXPECT_EQ(these, kinds);
    lib_free_surface_intersections(&list);
  }
  return kinds;
}

// The trace of one call at the cases level.
std::string traced(const std::function<void()> &call) {
  char *text = nullptr;
  size_t size = 0;
  FILE *saved = g_debug_file;
  g_debug_file = open_memstream(&text, &size);
  trace_surface_intersection.level = 30;
  call();
  trace_surface_intersection.level = 0;
  std::fclose(g_debug_file);
  g_debug_file = saved;
  const std::string trace(text, size);
  std::free(text);
  return trace;
}

// --- closed sections -----------------------------------------------------------------------------

TEST(SsiConeSectionEllipse, CrossSectionsOfACircularCone) {
  const double half_angle = 0.4;
  ConeDef cone = circular_cone({1, 2, 3}, {0, 0, 1}, 2.0, half_angle);
  for (double h : {0.0, 0.5 * g_resolution, 1.5, -2.0}) {
    for (double side : {1.0, -1.0}) {
      SCOPED_TRACE(testing::Message() << "height " << h << " normal " << side);
      PlaneDef p = plane({5, -1, 3 + h}, {0, 0, side});
      EllipseDef *e = ssi_cone_section_ellipse(&cone, &p);
      ASSERT_NE(e, nullptr);
      const double expected = std::fabs(h) < g_resolution ? 2.0 : 2.0 + h * std::tan(half_angle);
      EXPECT_NEAR(vec3_length(e->major_axis), expected, 1e-14);
      EXPECT_EQ(e->ratio, 1.0);
      EXPECT_NEAR(e->centre.x, 1.0, 1e-15);
      EXPECT_NEAR(e->centre.y, 2.0, 1e-15);
      EXPECT_NEAR(e->centre.z, 3.0 + h, 1e-15);
      EXPECT_EQ(e->normal.z, side);
      delete e;
    }
  }
}

TEST(SsiConeSectionEllipse, CylinderAtFortyFiveDegrees) {
  ConeDef cylinder = circular_cone({0, 0, 0}, {0, 0, 1}, 1.0, 0.0);
  for (const Vector3 &n : {Vector3(1, 0, 1), Vector3(0, -1, 1), Vector3(0.6, 0.6, -0.848528137423857)}) {
    PlaneDef p = plane({0, 0, 0.3}, n);
    EllipseDef *e = ssi_cone_section_ellipse(&cylinder, &p);
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(e->ratio, std::cos(PI / 4), 1e-12);
    EXPECT_NEAR(vec3_length(e->major_axis), std::sqrt(2.0), 1e-12);
    // The major axis lies in the plane of the axis and n.
    Vector3 axis_cross_n;
    vec3_cross(axis_cross_n, Vector3(0, 0, 1), p.normal);
    EXPECT_NEAR(vec3_dot(e->major_axis, axis_cross_n), 0.0, 1e-12);
    EXPECT_NEAR(e->centre.z, 0.3, 1e-14);
    EXPECT_EQ(e->normal.x, p.normal.x);
    EXPECT_EQ(e->normal.z, p.normal.z);
    delete e;
  }
  // Nearly along the axis the ellipse would be longer than the numbers can hold.
  PlaneDef along = plane({0, 0, 0}, {1, 0, 1e-17});
  EXPECT_EQ(ssi_cylinder_section_ellipse(&cylinder.base, &along), nullptr);
}

// The section conic of an elliptic cone in the plane's own frame, by substitution into the cone's
// quadric: its centre and principal directions in closed form.
TEST(SsiConeSectionEllipse, ObliqueSectionsOfRandomEllipticCones) {
  std::mt19937 rng(7121);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), positive(0.0, 1.0);
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    const Point3 centre(unit(rng), unit(rng), unit(rng));
    const UnitVector3 a(unit(rng), unit(rng), unit(rng) + 2.0);
    Vector3 seed(unit(rng), unit(rng), unit(rng)), across, major;
    UnitVector3 m;
    vec3_normalise(m, vec3_cross(across, seed, a));
    const double r = 0.5 + positive(rng), ratio = 0.3 + 0.7 * positive(rng);
    const double half_angle = 0.1 + 0.8 * positive(rng);
    const double sign = trial % 4 == 3 ? -1.0 : 1.0;
    vec3_scale(major, r, m);
    ConeDef cone(&centre, &a, &major, ratio, 1.0, sign * std::sin(half_angle),
                 sign * std::cos(half_angle));
    // A tilt well inside the closed range; the plane above the apex, through the axis.
    const double tilt = (0.5 * PI - half_angle) * 0.6 * positive(rng);
    Vector3 side, tilted, offset;
    const UnitVector3 w(vec3_cross(side, a, Vector3(unit(rng), unit(rng), unit(rng))));
    vec3_add(tilted, vec3_scale(tilted, std::cos(tilt), a), vec3_scale(side, std::sin(tilt), w));
    Point3 root;
    point3_add_vec(root, centre, vec3_scale(offset, 2.0 * unit(rng), a));
    PlaneDef p = plane(root, tilted);
    EllipseDef *e = ssi_cone_section_ellipse(&cone, &p);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->normal.x, p.normal.x);
    EXPECT_EQ(e->normal.y, p.normal.y);
    EXPECT_EQ(e->normal.z, p.normal.z);
    const double scale = vec3_dot(e->major_axis, e->major_axis);
    for (int i = 0; i < 500; ++i) {
      Point3 x;
      e->point_at(&x, 2 * PI * i / 500, 0, 0);
      ASSERT_LT(std::fabs(quadric(cone, x)) / scale, 1e-10) << i;
      ASSERT_LT(std::fabs(signed_distance(p, x)), 1e-10) << i;
    }
    // The conic in the plane frame (root; U, V), from six values of the quadric.
    Vector3 U, V;
    p.default_u_direction(&U);
    vec3_scale_in_place(U, 1.0 / vec3_length(U));
    vec3_cross(V, p.normal, U);
    auto at = [&](double x, double y) {
      Point3 q;
      Vector3 du, dv;
      point3_add_vec(q, root, vec3_scale(du, x, U));
      point3_add_vec_in_place(q, vec3_scale(dv, y, V));
      return quadric(cone, q);
    };
    const double F = at(0, 0);
    const double D = (at(1, 0) - at(-1, 0)) / 2, A = (at(1, 0) + at(-1, 0)) / 2 - F;
    const double E = (at(0, 1) - at(0, -1)) / 2, C = (at(0, 1) + at(0, -1)) / 2 - F;
    const double B = at(1, 1) - A - C - D - E - F;
    const double det = 4 * A * C - B * B;
    const double cx = (B * E - 2 * C * D) / det, cy = (B * D - 2 * A * E) / det;
    Point3 expected_centre;
    Vector3 du, dv;
    point3_add_vec(expected_centre, root, vec3_scale(du, cx, U));
    point3_add_vec_in_place(expected_centre, vec3_scale(dv, cy, V));
    EXPECT_LT(vec3_length(diff(e->centre, expected_centre)), 1e-9 * (1 + std::sqrt(scale)));
    // The major axis is the eigenvector of the smaller eigenvalue of [[A, B/2], [B/2, C]].
    const double mean = (A + C) / 2, half_gap = std::hypot((A - C) / 2, B / 2);
    const double low = mean - half_gap, high = mean + half_gap;
    const double angle = 0.5 * std::atan2(B, A - C) + PI / 2;
    Vector3 expected_major;
    vec3_add(expected_major, vec3_scale(du, std::cos(angle), U), vec3_scale(dv, std::sin(angle), V));
    const double fc = at(cx, cy);
    const Vector3 found = e->major_axis;
    Vector3 cross;
    if (high - low > 1e-6 * high) {
      EXPECT_LT(vec3_length(vec3_cross(cross, found, expected_major)) / vec3_length(found), 1e-7);
    }
    EXPECT_NEAR(vec3_length(found), std::sqrt(-fc / low), 1e-8 * std::sqrt(scale));
    EXPECT_NEAR(vec3_length(found) * e->ratio, std::sqrt(-fc / high), 1e-8 * std::sqrt(scale));
    delete e;
  }
}

TEST(SsiConeSectionEllipse, ParabolicAndHyperbolicSectionsGiveNoEllipse) {
  const double half_angle = 0.5;
  ConeDef cone = circular_cone({0, 0, 0}, {0, 0, 1}, 1.0, half_angle);
  // Parallel to a ruling: a parabola. (At azimuth 0 the base corner's ruling runs along the
  // plane: its weight is zero.)
  const double azimuth = 2.0;
  PlaneDef parabolic = plane({0.3, 0, 0}, {std::cos(half_angle) * std::cos(azimuth),
                                           std::cos(half_angle) * std::sin(azimuth), -std::sin(half_angle)});
  const EllipseDef &base = cone.base;
  Point3 PM, PN, PC, q;
  point3_add_vec(PM, base.centre, base.major_axis);
  point3_add_vec(PN, base.centre, base.minor_axis());
  point3_add_vec(PC, PN, base.major_axis);
  double wM, wN, wC;
  ssi_cone_project_along_generator(&q, &PM, &cone, &parabolic, &wM);
  ssi_cone_project_along_generator(&q, &PN, &cone, &parabolic, &wN);
  ssi_cone_project_along_generator(&q, &PC, &cone, &parabolic, &wC);
  EXPECT_NEAR(0.5 * wM * wN / (wC * wC), 0.25, 1e-14);
  EXPECT_EQ(ssi_cone_section_ellipse(&cone, &parabolic), nullptr);
  PlaneDef hyperbolic = plane({0.3, 0, 0}, {1, 0, 0.1});
  EXPECT_EQ(ssi_cone_section_ellipse(&cone, &hyperbolic), nullptr);
  // Without a cone the point stays and takes the fixed weight.
  double w = 0;
  ssi_cone_project_along_generator(&q, &PM, nullptr, &hyperbolic, &w);
  EXPECT_EQ(w, SSI_PROJECT_NO_CONE_WEIGHT);
  EXPECT_EQ(q.x, PM.x);
}

TEST(SsiPlaneCone, ClosedSectionsAreEllipsesAlongTheCallersDirection) {
  struct Case {
    const char *name;
    double half_angle;
    bool reversed;
    Vector3 normal;
  };
  const Case cases[] = {
      {"cone, perpendicular plane", 0.4, false, {0, 0, 1}},
      {"reversed cone, perpendicular plane", 0.4, true, {0, 0, 1}},
      {"cone, oblique plane", 0.4, false, {0.3, -0.2, 1}},
      {"cone, plane facing down", 0.4, false, {0.2, 0.1, -1}},
      {"cylinder, perpendicular plane", 0.0, false, {0, 0, 1}},
      {"reversed cylinder, oblique plane", 0.0, true, {1, 0, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ConeDef cone = circular_cone({0, 0, 0}, {0, 0, 1}, 1.0, c.half_angle, c.reversed);
    PlaneDef p = plane({0.1, 0.2, 0.5}, c.normal);
    EXPECT_EQ(check_both_orders(p, cone, nullptr), std::vector<int>{CURVE_ELLIPSE});
  }
  // The circle's normal follows the plane's and flips with the cone's sense and the pair's order.
  ConeDef cone = circular_cone({0, 0, 0}, {0, 0, 1}, 1.0, 0.0), reversed = circular_cone({0, 0, 0}, {0, 0, 1}, 1.0, 0.0, true);
  PlaneDef p = plane({0, 0, 2}, {0, 0, 1});
  for (int variant = 0; variant < 3; ++variant) {
    SurfaceIntersection *list = ssi_plane_cone(&p, variant == 1 ? &reversed : &cone, variant == 2, nullptr);
    ASSERT_EQ(records(list).size(), 1u);
    EXPECT_EQ(static_cast<const EllipseDef *>(list->curve)->normal.z, variant == 0 ? 1.0 : -1.0);
    lib_free_surface_intersections(&list);
  }
}

// --- through the apex ------------------------------------------------------------------------

TEST(SsiPlaneCone, PlaneThroughTheApexCutsTwoRulings) {
  ConeDef cone = circular_cone({0, 0, 0}, {0, 0, 1}, 1.0, PI / 6);  // apex at z = -sqrt(3)
  Point3 apex;
  cone.apex(&apex);
  struct Case {
    Vector3 normal;
    double offset;  // of the plane from the apex, along its normal
    double tol;
  };
  const Case cases[] = {{{1, 0, 0}, 0.0, 1e-10},
                        {{0.3, 1, 0.2}, 0.0, 1e-10},
                        {{0.3, 1, 0.2}, 0.4 * g_resolution, g_resolution},
                        {{1, 0, 0}, -0.4 * g_resolution, g_resolution}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.offset);
    PlaneDef p = plane(apex, c.normal);
    Vector3 shift;
    point3_add_vec_in_place(p.root, vec3_scale(shift, c.offset, p.normal));
    for (int swapped = 0; swapped < 2; ++swapped) {
      SurfaceIntersection *list = ssi_plane_cone(&p, &cone, swapped, nullptr);
      const auto rs = records(list);
      ASSERT_EQ(rs.size(), 2u);
      IntersectionEndPoint *shared = rs[0]->start != nullptr ? rs[0]->start : rs[0]->end;
      ASSERT_NE(shared, nullptr);
      EXPECT_EQ(shared->use_count, 2);
      EXPECT_LT(vec3_length(diff(shared->position, apex)), 1e-14);
      for (SurfaceIntersection *r : rs) {
        EXPECT_TRUE((r->start == shared) != (r->end == shared));
        EXPECT_EQ(r->curve->kind(), CURVE_LINE);
        if (swapped)
          check_curve_record(r, cone, p, c.tol);
        else
          check_curve_record(r, p, cone, c.tol);
      }
      lib_free_surface_intersections(&list);
    }
  }
}

TEST(SsiPlaneCone, PlaneMeetingTheConeOnlyAtTheApex) {
  ConeDef cone = circular_cone({0, 0, 0}, {0, 0, 1}, 1.0, PI / 6);
  Point3 apex;
  cone.apex(&apex);
  PlaneDef p = plane(apex, {0.1, 0, 1});
  SurfaceIntersection *list = ssi_plane_cone(&p, &cone, 0, nullptr);
  ASSERT_EQ(records(list).size(), 1u);
  EXPECT_EQ(list->curve, nullptr);
  EXPECT_EQ(list->kind, SSI_ORDINARY);
  EXPECT_LT(vec3_length(diff(list->start->position, apex)), 1e-14);
  // The plane is outside the cone; the cone lies on the plane's front.
  EXPECT_EQ(list->relation[0][0], REL_IN_FRONT);
  EXPECT_EQ(list->relation[0][1], REL_IN_FRONT);
  lib_free_surface_intersections(&list);
  list = ssi_plane_cone(&p, &cone, 1, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->relation[1][0], REL_IN_FRONT);
  lib_free_surface_intersections(&list);
  const Box3 away(Point3(1, 1, 1), Point3(2, 2, 2));
  EXPECT_EQ(ssi_plane_cone(&p, &cone, 0, &away), nullptr);
}

TEST(SsiPlaneCone, PlaneTangentAlongARuling) {
  const double half_angle = PI / 6;
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    ConeDef cone = circular_cone({0, 0, 0}, {0, 0, 1}, 1.0, half_angle, reversed);
    Point3 apex;
    cone.apex(&apex);
    // Normal perpendicular to the ruling in the x-z plane, pointing away from the axis.
    PlaneDef p = plane(apex, {std::cos(half_angle), 0, -std::sin(half_angle)});
    SurfaceIntersection *list = ssi_plane_cone(&p, &cone, 0, nullptr);
    ASSERT_EQ(records(list).size(), 1u);
    EXPECT_EQ(list->kind, reversed ? SSI_OPPOSITE_NORMALS : SSI_SAME_NORMALS);
    check_curve_record(list, p, cone, 1e-10);
    ASSERT_NE(list->contact_surface, nullptr);
    ASSERT_EQ(list->contact_surface->kind(), SURF_PLANE);
    const auto *contact = static_cast<const PlaneDef *>(list->contact_surface);
    const auto *line = static_cast<const LineDef *>(list->curve);
    EXPECT_NEAR(vec3_dot(line->direction, contact->normal), 0.0, 1e-14);
    EXPECT_NEAR(signed_distance(*contact, line->root), 0.0, 1e-14);
    EXPECT_EQ(list->contact_codes[0], 1);
    EXPECT_EQ(list->contact_codes[1], reversed ? 2 : 1);
    lib_free_surface_intersections(&list);
  }
}

TEST(SsiPlaneCone, CylinderAndPlanesAlongItsAxis) {
  ConeDef cylinder = circular_cone({0, 0, 0}, {0, 0, 1}, 1.0, 0.0);
  PlaneDef near = plane({0.5, 0, 0}, {1, 0, 0});
  SurfaceIntersection *list = ssi_plane_cone(&near, &cylinder, 0, nullptr);
  const auto rs = records(list);
  ASSERT_EQ(rs.size(), 2u);
  const auto *l0 = static_cast<const LineDef *>(rs[0]->curve), *l1 = static_cast<const LineDef *>(rs[1]->curve);
  EXPECT_NEAR(vec3_dot(l0->direction, l1->direction), -1.0, 1e-14);
  EXPECT_NEAR(std::fabs(l0->direction.z), 1.0, 1e-14);
  lib_free_surface_intersections(&list);
  check_both_orders(near, cylinder, nullptr);
  PlaneDef far = plane({2, 0, 0}, {1, 0, 0});
  EXPECT_EQ(ssi_plane_cone(&far, &cylinder, 0, nullptr), nullptr);
}

// --- open branches ---------------------------------------------------------------------------

// The arcs stay inside the box's extent along the axis and end on its end sections.
void check_within_slab(const SurfaceIntersection *list, const ConeDef &cone, const Box3 &box) {
  Interval slab;
  box3_range_along(slab, cone.base.normal, box);
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve->kind() == CURVE_ELLIPSE) continue;  // closed: trimmed by split parameters
    Interval range;
    r->curve->param_range(&range, nullptr);
    ASSERT_GT(range.length(), 0.0);
    for (int i = 0; i <= 100; ++i) {
      Point3 x;
      r->curve->point_at(&x, std::fmin(range.low + range.length() * i / 100, range.high), 0, 0);
      const double h = point3_dot_unit(x, cone.base.normal);
      EXPECT_GT(h, slab.low - 1e-10);
      EXPECT_LT(h, slab.high + 1e-10);
    }
    Point3 ends[2];
    r->curve->point_at(&ends[0], range.low, 0, 0);
    r->curve->point_at(&ends[1], range.high, 0, 0);
    for (const Point3 &e : ends) {
      const double h = point3_dot_unit(e, cone.base.normal);
      EXPECT_LT(std::fmin(std::fabs(h - slab.low), std::fabs(h - slab.high)), 1e-9);
    }
  }
}

// How often the plane's line across a circular cone's axis at height h meets the cone's nappe: 2
// when it passes closer to the axis than the section's radius, by plane geometry alone.
int end_crossings(const PlaneDef &p, const ConeDef &cone, double h) {
  const UnitVector3 &n = p.normal;
  const double radius = vec3_length(cone.base.major_axis) + h * cone.sin_half_angle / cone.cos_half_angle;
  const double distance = std::fabs(vec3_dot(p.normal, diff(p.root, cone.base.centre)) - n.z * h) /
                          std::hypot(n.x, n.y);
  return radius > 0 && distance < radius ? 2 : 0;
}

TEST(SsiPlaneCone, OpenBranchesWithinTheBox) {
  const double half_angle = PI / 6;
  ConeDef cone = circular_cone({0, 0, 0}, {0, 0, 1}, 1.0, half_angle);  // apex at z = -sqrt(3)
  const Vector3 parabolic_normal(std::cos(half_angle), 0, -std::sin(half_angle));
  struct Case {
    const char *name;
    Point3 root;
    Vector3 normal;
    double low, high;  // the box's extent in z
    int records;
  };
  const Case cases[] = {
      {"parabola across both sections", {0.5, 0, 0}, parabolic_normal, -0.5, 3, 2},
      {"parabola through the upper section", {0.5, 0, 0}, parabolic_normal, -1.5, 3, 1},
      {"hyperbola across both sections", {0.3, 0, 0}, {1, 0, 0.1}, -0.5, 3, 2},
      {"hyperbola through the upper section", {0.3, 0, 0}, {1, 0, 0.1}, -1.5, 3, 1},
      {"oblique hyperbola", {0.6, 0.2, 0}, {1, 0.3, 0.2}, -1.0, 4, 1},
      {"hyperbola below the box", {0.6, 0.2, 0}, {1, 0.3, 0.2}, 5.0, 6, 2},
      {"a box past the hyperbola's reach", {3, 0, 0}, {1, 0, 0.1}, -1.5, 0.5, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PlaneDef p = plane(c.root, c.normal);
    EXPECT_EQ(ssi_plane_cone(&p, &cone, 0, nullptr), nullptr);
    const int low = end_crossings(p, cone, c.low), high = end_crossings(p, cone, c.high);
    EXPECT_EQ(c.records, low > 0 && high > 0 ? 2 : (low + high) / 2);
    const Box3 box(Point3(-10, -10, c.low), Point3(10, 10, c.high));
    const std::vector<int> kinds = check_both_orders(p, cone, &box);
    EXPECT_EQ(kinds.size(), static_cast<size_t>(c.records));
    for (int kind : kinds) EXPECT_EQ(kind, CURVE_SPLINE);
    SurfaceIntersection *list = ssi_plane_cone(&p, &cone, 0, &box);
    check_within_slab(list, cone, box);
    lib_free_surface_intersections(&list);
  }
}

// The parabola's vertex on the lower end section: one record of two arcs joined there.
TEST(SsiPlaneCone, BranchTouchingTheLowerSection) {
  const double half_angle = PI / 6, slope = std::tan(half_angle);
  ConeDef cone = circular_cone({0, 0, 0}, {0, 0, 1}, 1.0, half_angle);
  PlaneDef p = plane({0.5, 0, 0}, {std::cos(half_angle), 0, -std::sin(half_angle)});
  // The vertex lies on the far ruling x = -(z + sqrt 3) tan a, where the plane has x = 0.5 + z tan a.
  const double vertex = -(0.5 + std::sqrt(3.0) * slope) / (2 * slope);
  const Box3 box(Point3(-10, -10, vertex), Point3(10, 10, 3));
  EXPECT_EQ(check_both_orders(p, cone, &box), std::vector<int>{CURVE_SPLINE});
  SurfaceIntersection *list = nullptr;
  const std::string trace = traced([&] { list = ssi_plane_cone(&p, &cone, 0, &box); });
  EXPECT_NE(trace.find("across both end sections"), std::string::npos) << trace;
  check_within_slab(list, cone, box);
  // The curve passes through the vertex.
  Point3 foot;
  const Point3 at(-(vertex + std::sqrt(3.0)) * slope, 0, vertex);
  list->curve->project_point(&at, &foot, nullptr, nullptr, nullptr, nullptr);
  EXPECT_LT(vec3_length(diff(foot, at)), 1e-9);
  lib_free_surface_intersections(&list);
}

// Elliptic cones cut in open sections, turning branches among them: every record on both surfaces,
// along nA x nB and coded by the offset test, inside the slab and ending on its end sections.
TEST(SsiPlaneCone, OpenSectionsOfRandomEllipticCones) {
  std::mt19937 rng(7213);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), positive(0.0, 1.0);
  int curves = 0;
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE(trial);
    const Point3 centre(0, 0, 0);
    const UnitVector3 a(0, 0, 1);
    const double azimuth = PI * unit(rng);
    const Vector3 major(std::cos(azimuth), std::sin(azimuth), 0);
    const double ratio = 0.15 + 0.8 * positive(rng), half_angle = 0.2 + 0.9 * positive(rng);
    const double sign = trial % 3 == 2 ? -1.0 : 1.0;
    ConeDef cone(&centre, &a, &major, ratio, 1.0, sign * std::sin(half_angle), sign * std::cos(half_angle));
    // Tilted past the rulings: an open section.
    const double tilt = 0.5 * PI - half_angle * (1.0 - 0.9 * positive(rng));
    const double turn = PI * unit(rng);
    PlaneDef p = plane({0.3 * unit(rng), 0.3 * unit(rng), 0.5 * unit(rng)},
                       {std::sin(tilt) * std::cos(turn), std::sin(tilt) * std::sin(turn), std::cos(tilt)});
    const double low = -0.5 + unit(rng), high = low + 0.5 + 3 * positive(rng);
    const Box3 box(Point3(-20, -20, low), Point3(20, 20, high));
    curves += static_cast<int>(check_both_orders(p, cone, &box, 1e-9).size());
    SurfaceIntersection *list = ssi_plane_cone(&p, &cone, 0, &box);
    check_within_slab(list, cone, box);
    lib_free_surface_intersections(&list);
  }
  EXPECT_GT(curves, 30);
}

// Thin elliptic cones cut so that the branch bulges past its end points before it turns back: one
// curve, split where the ray between the end tangents meets the cone.
TEST(SsiPlaneCone, TurningBranchesAreSplitAtTheRayHit) {
  struct Case {
    double ratio, half_angle;
    Point3 root;
    Vector3 normal;
    double low, high;
  };
  const Case cases[] = {
      {0.074856638555476598, 0.80687146500351825, {-0.4541884810585094, 0.31600750542921452, -0.13872528764684244},
       {0.78947220631204518, -0.21876108049701387, -0.57347818190456967}, -1.4486888434710323, 0.4268806917365302},
      {0.14126324774529708, 1.116948734010075, {0.3796559948128958, -0.43156893968922744, -0.30653942886423852},
       {0.22303350326812843, 0.89415628693316285, -0.38825325621022805}, -1.7206043560286659, 0.59283566205478033},
      {0.12671246773193828, 0.71906279243996107, {0.27167109198448081, 0.40679188449278858, 0.26063522854348276},
       {0.77101205583558519, 0.20609853046346463, 0.60254776200479299}, -0.74052956407461545, 0.27378097938576307},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ratio);
    const Point3 centre(0, 0, 0);
    const UnitVector3 a(0, 0, 1);
    const Vector3 major(1, 0, 0);
    ConeDef cone(&centre, &a, &major, c.ratio, 1.0, std::sin(c.half_angle), std::cos(c.half_angle));
    PlaneDef p = plane(c.root, c.normal);
    const Box3 box(Point3(-20, -20, c.low), Point3(20, 20, c.high));
    EXPECT_EQ(check_both_orders(p, cone, &box, 1e-9), std::vector<int>{CURVE_SPLINE});
    SurfaceIntersection *list = nullptr;
    const std::string trace = traced([&] { list = ssi_plane_cone(&p, &cone, 0, &box); });
    EXPECT_NE(trace.find("turns"), std::string::npos) << trace;
    ASSERT_NE(list, nullptr);
    check_within_slab(list, cone, box);
    // The curve leaves one of its end points away from the other.
    Interval range;
    list->curve->param_range(&range, nullptr);
    Point3 p0, p1;
    Vector3 t0, t1, unused;
    list->curve->evaluate(range.low, &p0, &t0, &unused, 0, 0);
    list->curve->evaluate(range.high, &p1, &t1, &unused, 0, 0);
    const Vector3 chord = diff(p1, p0);
    EXPECT_TRUE(vec3_dot(t0, chord) < 0 || vec3_dot(t1, chord) < 0);
    lib_free_surface_intersections(&list);
  }
}

// A nearly flat cone is bounded by its cross-section around the box instead of the planes at the
// box's ends.
TEST(SsiPlaneCone, FlatConesAreBoundedByTheirEnclosingSection) {
  std::mt19937 rng(46);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), positive(0.0, 1.0);
  const Box3 box(Point3(-2, -2, -1), Point3(2, 2, 1));
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE(trial);
    const double c = 0.9 * SSI_FLAT_CONE_THRESHOLD * positive(rng) + 1e-5;
    ConeDef cone = circular_cone({0, 0, 0}, {0, 0, 1}, 1.0, std::acos(c), trial % 2 == 1);
    PlaneDef p = plane({0.3 * unit(rng), 0.3 * unit(rng), 0.2 * unit(rng)}, {unit(rng), unit(rng), 0.3 * unit(rng)});
    SurfaceIntersection *list = ssi_plane_cone(&p, &cone, 0, &box);
    for (SurfaceIntersection *r : records(list)) check_curve_record(r, p, cone, 1e-9);
    EXPECT_FALSE(list == nullptr);
    lib_free_surface_intersections(&list);
  }
  // The enclosing section reaches every corner of the box.
  ConeDef cone = circular_cone({0, 0, 0}, {0, 0, 1}, 1.0, std::acos(5e-4));
  EllipseDef circle;
  ssi_flat_cone_box_circle(&circle, &cone, &box, 0.0);
  EXPECT_EQ(circle.normal.z, 1.0);
  EXPECT_GE(vec3_length(circle.major_axis), std::sqrt(8.0) - 1e-9);
  Point3 on;
  circle.point_at(&on, 1.0, 0, 0);
  EXPECT_LT(std::fabs(signed_distance(cone, on)), 1e-12);
}

}  // namespace

namespace {

// Points whose chord line towards the tangents' meeting point misses the cone: 20007 for a cone
// that is not flat, the parabola's shoulder for a flat one; a straight pair gives no arc.
TEST(SsiConeSectionArc, ChordLineMissingTheCone) {
  ConeDef cone = circular_cone({0, 0, 0}, {0, 0, 1}, 1.0, PI / 6);
  const Point3 p0(10, 0, 1), p1(10, 4, 1);
  const UnitVector3 t0(0, 1, 1), t1(0, 1, -1);
  EXPECT_EQ(raised_code([&] { ssi_cone_section_arc(&p0, &t0, &p1, &t1, &cone); }), MSG_SSI_CHORD_MISSES_CONE);
  ConeDef flat = circular_cone({0, 0, 0}, {0, 0, 1}, 1.0, std::acos(5e-4));
  SplineCurveData *arc = ssi_cone_section_arc(&p0, &t0, &p1, &t1, &flat);
  ASSERT_NE(arc, nullptr);
  Point3 mid;
  SplineCurveData::mid_point(mid, arc);
  EXPECT_NEAR(mid.z, 2.0, 1e-12);  // half way from the chord to the tangents' meeting point
  spl_host_curve_holder_destroy(&arc);
  const UnitVector3 along(0, 1, 0);
  EXPECT_EQ(ssi_cone_section_arc(&p0, &along, &p1, &along, &cone), nullptr);
}

}  // namespace

namespace {

// An elliptic cone's sections parallel to a plane through its apex and its base's major axis,
// tilted so that the cone meets it where a sphere does, are circles: ratio 1, the major axis
// towards the image of the base's major point.
TEST(SsiConeSectionEllipse, CircularSectionsOfAnEllipticCone) {
  const double slope = 0.5, ratio = 0.8;
  const Point3 origin(0, 0, 0);
  const UnitVector3 a(0, 0, 1);
  const Vector3 major(1, 0, 0);
  ConeDef cone(&origin, &a, &major, ratio, 1.0, slope / std::hypot(1.0, slope), 1.0 / std::hypot(1.0, slope));
  const double A = slope, B = ratio * slope;
  for (double sign : {1.0, -1.0}) {
    SCOPED_TRACE(sign);
    PlaneDef p = plane({0, 0, 0.7}, {0, sign * std::sqrt(1 / (B * B) - 1 / (A * A)), -std::sqrt(1 + 1 / (A * A))});
    EllipseDef *e = ssi_cone_section_ellipse(&cone, &p);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ratio, 1.0);
    const double radius = vec3_length(e->major_axis);
    for (int i = 0; i < 100; ++i) {
      Point3 x;
      e->point_at(&x, 2 * PI * i / 100, 0, 0);
      EXPECT_LT(std::fabs(signed_distance(cone, x)), 1e-10) << i;
    }
    Point3 PM, QM;
    point3_add_vec(PM, cone.base.centre, cone.base.major_axis);
    ssi_cone_project_along_generator(&QM, &PM, &cone, &p, nullptr);
    EXPECT_NEAR(vec3_length(diff(QM, e->centre)), radius, 1e-10);
    Vector3 cross;
    EXPECT_LT(vec3_length(vec3_cross(cross, diff(QM, e->centre), e->major_axis)), 1e-10);
    EXPECT_GT(vec3_dot(diff(QM, e->centre), e->major_axis), 0.0);
    delete e;
  }
}

}  // namespace
