// Cones and tori meeting at a singular point whose tangent plane touches the other's tangent cone:
// a cone's apex on the torus with one generator in the torus's tangent plane, and a pole of a
// spindle torus on a cone or cylinder whose tangent plane meets the torus's tangent cone only at
// the pole or touches it along one generator. Where the surfaces only touch there the answer holds
// a point record whose codes points beside it show; where curves pass, two of them end there,
// tangent to the touching generator. Every curve lies on both surfaces and runs along nA x nB, and
// a grid over the torus finds no crossing off the records. Both orders, both senses, two fit
// tolerances, and the singular point moved off the other surface by a hair.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "surfint/point_lists/near_singular_starts.h"
#include "surfint/torus_pairs/ssi_cone_torus.h"
#include "surfint/records/ssi_pair_routines.h"
#include "tests/runtime/output_capture.h"
#include "tests/support/cone_shapes.h"
#include "tests/support/raised_code.h"
#include "tests/support/sanitized_build.h"
#include "tests/surfint/side_offsets.h"
#include "tests/surfint/singular_contact_outcome.h"
#include "tests/surfint/ssi_pair_fixtures.h"
#include "tests/surfint/torus_shape.h"

namespace {

using ssi_test::Owned;
using ssi_test::torus_gap;

using cone_shapes::ConeShape;
using cone_shapes::make_cone;
using cone_shapes::PI;

const Vector3 Z(0, 0, 1);

Vector3 add(const Vector3 &a, double s, const Vector3 &b) { return Vector3(a.x + s * b.x, a.y + s * b.y, a.z + s * b.z); }
Point3 add(const Point3 &a, double s, const Vector3 &b) { return Point3(a.x + s * b.x, a.y + s * b.y, a.z + s * b.z); }
Vector3 cross(const Vector3 &a, const Vector3 &b) {
  Vector3 c;
  return vec3_cross(c, a, b);
}
Vector3 unit(const Vector3 &v) { return Vector3(v.x / vec3_length(v), v.y / vec3_length(v), v.z / vec3_length(v)); }
// The distance of p from a circular cone's nappe (or a cylinder) in its meridian plane.
double cone_gap(const ConeShape &c, const Point3 &p) {
  const Vector3 a = unit(c.axis);
  Vector3 d;
  point3_diff(d, p, c.apex);
  const double along = vec3_dot(d, a);
  const double radial = std::sqrt(std::fmax(vec3_dot(d, d) - along * along, 0.0));
  if (c.half_angle_deg == 0.0) return std::fabs(radial - c.radius);
  const double alpha = c.half_angle_deg * PI / 180.0;
  // Beyond the apex the nearest point of the nappe is the apex itself.
  if (along * std::sin(alpha) + radial * std::cos(alpha) < 0.0) return vec3_length(d);
  return std::fabs(radial * std::cos(alpha) - along * std::sin(alpha));
}

// The value whose sign tells the sides of the cone (or cylinder), on the nappe's side of the apex.
double cone_value(const ConeShape &c, const Point3 &p, bool *on_nappe) {
  const Vector3 a = unit(c.axis);
  Vector3 d;
  point3_diff(d, p, c.apex);
  const double along = vec3_dot(d, a);
  const double radial = std::sqrt(std::fmax(vec3_dot(d, d) - along * along, 0.0));
  if (c.half_angle_deg == 0.0) {
    *on_nappe = true;
    return radial - c.radius;
  }
  *on_nappe = along > 0.0;
  return radial - along * std::tan(c.half_angle_deg * PI / 180.0);
}

// The crossings of the cone by the torus's parameter lines on a grid (bisected, so on both
// surfaces) that lie farther than 1e-4 from every record.
int grid_misses(const TorusDef &torus, const ConeShape &cone, const SurfaceIntersection *list, int grid) {
  Interval u_range;
  torus.u_range(&u_range, nullptr);
  const auto at = [&](double u, double v) {
    const Param2 uv(u, v);
    Point3 p;
    torus.evaluate(&uv, &p, nullptr, nullptr);
    return p;
  };
  const double u_cell = (u_range.high - u_range.low) / grid, v_cell = 2 * PI / grid;
  int misses = 0;
  for (int iu = 0; iu < grid; ++iu) {
    for (int iv = 0; iv < grid; ++iv) {
      for (const int step : {0, 1}) {
        const auto point = [&](double f) {
          return step == 0 ? at(u_range.low + (iu + f) * u_cell, iv * v_cell)
                           : at(u_range.low + iu * u_cell, (iv + f) * v_cell);
        };
        bool nappe_p, nappe_q;
        const double fp = cone_value(cone, point(0.0), &nappe_p), fq = cone_value(cone, point(1.0), &nappe_q);
        if (!nappe_p || !nappe_q || (fp > 0) == (fq > 0)) continue;
        double lo = 0.0, hi = 1.0;
        for (int n = 0; n < 50; ++n) {
          const double mid = 0.5 * (lo + hi);
          bool nappe_m;
          ((cone_value(cone, point(mid), &nappe_m) > 0) == (fp > 0) ? lo : hi) = mid;
        }
        if (ssi_test::distance_to_records(list, point(lo)) > 1e-4) ++misses;
      }
    }
  }
  return misses;
}

// The crossings of the cone by the upper pole's tube circles of torus(O, z, 1, +-2) (closed form)
// within reach of the pole that lie farther than 2 tolerance from every curve of the list: the
// curves near the pole, which a point record cannot stand for.
int pole_fan_misses(const ConeShape &cone, const SurfaceIntersection *list, double tolerance) {
  int misses = 0;
  for (const Point3 &x : ssi_test::upper_pole_fan_crossings(1, 2, 1e-4, sanitized_sample_count(64), 400, [&](const Point3 &p) {
         bool on_nappe;
         return cone_value(cone, p, &on_nappe);
       })) {
    double nearest = 1e300;
    for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
      if (r->curve == nullptr) continue;
      Point3 foot;
      r->curve->project_point(&x, &foot, nullptr, nullptr, nullptr, nullptr);
      nearest = std::fmin(nearest, distance(x, foot));
    }
    if (nearest > 2 * tolerance) ++misses;
  }
  return misses;
}

// Points of the torus about p from its parameters, 1e-3 along them (at a pole, where every turn
// angle gives p, 1e-3 in from it at six turn angles): its tube continued past a pole would also
// pass near p but is no part of the surface.
std::vector<Point3> torus_points_beside(const TorusDef &torus, const Point3 &p) {
  Param2 uv;
  torus.param_of_point(&uv, &p, nullptr);
  Interval u_range;
  torus.u_range(&u_range, nullptr);
  const double d = 1e-3;
  const auto at = [&](double u, double v) {
    const Param2 q(std::fmin(std::fmax(u, u_range.low), u_range.high), v);
    Point3 x;
    torus.evaluate(&q, &x, nullptr, nullptr);
    return x;
  };
  std::vector<Point3> out;
  if (distance(at(uv.u, uv.v + PI / 3), p) < 1e-9) {
    const double inwards = uv.u - u_range.low < u_range.high - uv.u ? d : -d;
    for (int k = 0; k < 6; ++k) out.push_back(at(uv.u + inwards, uv.v + k * PI / 3));
  } else {
    for (const double s : {-d, d}) {
      out.push_back(at(uv.u + s, uv.v));
      out.push_back(at(uv.u, uv.v + s));
    }
  }
  return out;
}

// Points of the cone about p: offsets of p pulled back onto it.
std::vector<Point3> cone_points_beside(const ConeDef &cone, const Point3 &p) {
  std::vector<Point3> out;
  for (const Vector3 &e : {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(-1, 0, 0), Vector3(0, -1, 0),
                           Vector3(0, 0, -1), Vector3(0.6, 0.8, 0), Vector3(0, -0.6, 0.8)}) {
    Point3 on;
    const Point3 off = add(p, 1e-3, e);
    cone.project_point(&off, &on, nullptr, nullptr, nullptr, nullptr);
    out.push_back(on);
  }
  return out;
}

// The codes of a touching point record against points of each surface just beside p: every
// point of a surface near p lies on the one side of the other that both halves' codes name.
void expect_touch_codes(const SurfaceIntersection *r, const ConeDef &cone, const TorusDef &torus, int swapped,
                        const Point3 &p) {
  for (const bool on_cone : {true, false}) {
    const int s = on_cone == (swapped == 0) ? 0 : 1;
    const SurfaceDef &other = on_cone ? static_cast<const SurfaceDef &>(torus) : cone;
    for (const Point3 &on : on_cone ? cone_points_beside(cone, p) : torus_points_beside(torus, p)) {
      Point3 foot;
      UnitVector3 n;
      other.project_point(&on, &foot, &n, nullptr, nullptr, nullptr);
      // Points whose nearest point of the other is p itself (without a normal there) show nothing.
      if (distance(on, p) < 1e-4 || distance(foot, p) < 1e-4) continue;
      Vector3 d;
      const int code = vec3_dot(point3_diff(d, on, foot), n) > 0.0 ? REL_IN_FRONT : REL_BEHIND;
      EXPECT_EQ(r->relation[0][s], code) << (on_cone ? "cone" : "torus");
      EXPECT_EQ(r->relation[1][s], code) << (on_cone ? "cone" : "torus");
    }
  }
}

// The records of one answer checked as the header says. touching_line: the unit generator along
// which the curves through p leave, or null where p is an isolated touching point; exact: p lies on
// both surfaces (else the records at p are not counted); covered: a grid over the torus finds every
// crossing on a record.
void expect_answer(const SurfaceIntersection *list, const ConeShape &shape, const ConeDef &cone, const TorusDef &torus,
                   int swapped, const Point3 &p, const Vector3 *touching_line, bool exact, bool covered,
                   double tolerance) {
  const SurfaceDef &a = swapped ? static_cast<const SurfaceDef &>(torus) : cone;
  const SurfaceDef &b = swapped ? static_cast<const SurfaceDef &>(cone) : torus;
  const int samples = sanitized_sample_count(64);
  int points = 0, ends = 0;
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve == nullptr) {
      ASSERT_NE(r->start, nullptr);
      EXPECT_LT(distance(r->start->position, p), 1e-9);
      expect_touch_codes(r, cone, torus, swapped, p);
      ++points;
      continue;
    }
    Interval range;
    r->curve->param_range(&range, nullptr);
    const double low = r->start != nullptr ? r->start_param : range.low;
    double high = r->end != nullptr ? r->end_param : range.high;
    if (r->start != nullptr && r->start == r->end && r->curve->period() > 0.0 && high <= low) high += r->curve->period();
    for (const IntersectionEndPoint *e : {r->start, r->end}) {
      if (e == nullptr || distance(e->position, p) >= 1e-9) continue;
      ++ends;
      Point3 at;
      Vector3 d;
      r->curve->evaluate(e == r->start ? low : high, &at, &d, nullptr, 0, 1);
      ASSERT_NE(touching_line, nullptr);
      EXPECT_LT(vec3_length(cross(unit(d), *touching_line)), 1e-2);
    }
    for (int k = 0; k <= samples; ++k) {
      Point3 x;
      Vector3 d1;
      r->curve->evaluate(low + (high - low) * k / samples, &x, &d1, nullptr, 0, 1);
      EXPECT_LT(torus_gap(torus, x), 2 * tolerance);
      EXPECT_LT(cone_gap(shape, x), 2 * tolerance);
      const Vector3 along = cross(ssi_test::normal_by_foot(a, x), ssi_test::normal_by_foot(b, x));
      if (vec3_length(along) > 0.1 && vec3_length(d1) > 0.0) {
        EXPECT_GT(vec3_dot(along, d1), 0.0);
      }
    }
  }
  if (exact) {
    EXPECT_EQ(points, touching_line == nullptr ? 1 : 0);
    EXPECT_EQ(ends, touching_line == nullptr ? 0 : 2);
  }
  if (covered) {
    EXPECT_EQ(grid_misses(torus, shape, list, sanitized_sample_count(120)), 0);
  }
}

// The cone with apex p and half angle alpha touching the plane through p across m along the unit
// generator g, lying on m's side.
ConeShape touching_cone(const Point3 &p, const Vector3 &g, const Vector3 &m, double alpha_deg) {
  const double alpha = alpha_deg * PI / 180.0;
  return ConeShape{p, add(Vector3(std::cos(alpha) * g.x, std::cos(alpha) * g.y, std::cos(alpha) * g.z), std::sin(alpha), m),
                   alpha_deg, 0};
}

// Apexes on torus(O, z, 3, +-1) whose tangent plane holds one generator g, the cone on the side m
// of it: curves leave along g where the torus bends towards m along g more than the cone (not at
// all), and the apex is an isolated touch where it bends away. On the outer equator the torus
// bends towards the axis by 1 along the meridian and by 1/4 along the parallel; on the inner
// equator by 1/2 towards the axis along the parallel and by 1 away from it along the meridian.
TEST(ConeTorusTangent, AnApexWhoseTangentPlaneHoldsOneGenerator) {
  const Point3 origin(0, 0, 0);
  const Vector3 X(1, 0, 0), Y(0, 1, 0);
  const Vector3 minus_x(-1, 0, 0), minus_z(0, 0, -1);
  struct Case {
    const char *name;
    Point3 apex;
    Vector3 g, m;
    double alpha_deg;
    bool branches;
    double hair;  // the apex moved this far along m, off the torus
  } cases[] = {
      {"outer equator, along the meridian, into the tube", {4, 0, 0}, Z, minus_x, 25, true, 0},
      {"outer equator, along the parallel, into the tube", {4, 0, 0}, Y, minus_x, 30, true, 0},
      {"outer equator, along the meridian, outwards", {4, 0, 0}, Z, X, 25, false, 0},
      {"inner equator, along the parallel, into the hole", {2, 0, 0}, Y, minus_x, 20, true, 0},
      {"inner equator, along the meridian, into the hole", {2, 0, 0}, Z, minus_x, 20, false, 0},
      {"top of the tube, slanting, into the tube", {3, 0, 1}, Vector3(0.6, 0.8, 0), minus_z, 35, true, 0},
      {"outer equator, along the meridian, a hair into the tube", {4, 0, 0}, Z, minus_x, 25, true, 1e-6},
      {"outer equator, along the meridian, a hair out of the tube", {4, 0, 0}, Z, minus_x, 25, true, -1e-6},
      {"outer equator, along the parallel, a hair out of the tube", {4, 0, 0}, Y, minus_x, 30, true, -1e-6},
      {"outer equator, outwards, a hair off the tube", {4, 0, 0}, Z, X, 25, false, 1e-6},
      {"inner equator, along the parallel, a hair into the hole", {2, 0, 0}, Y, minus_x, 20, true, 1e-6},
      {"inner equator, along the meridian, a hair into the tube", {2, 0, 0}, Z, minus_x, 20, false, -1e-6},
      // Just off the top of the tube the curves make hairpins beside the apex, narrower the nearer
      // it lies, slanting across both of the torus's parameter lines.
      {"top of the tube, slanting, 1e-4 into the tube", {3, 0, 1}, Vector3(0.6, 0.8, 0), minus_z, 35, true, 1e-4},
      {"top of the tube, slanting, 1e-5 into the tube", {3, 0, 1}, Vector3(0.6, 0.8, 0), minus_z, 35, true, 1e-5},
      {"top of the tube, slanting, 1e-5 above the tube", {3, 0, 1}, Vector3(0.6, 0.8, 0), minus_z, 35, true, -1e-5},
      {"top of the tube, slanting, a hair above the tube", {3, 0, 1}, Vector3(0.6, 0.8, 0), minus_z, 35, true, -1e-6},
  };
  for (const Case &c : cases) {
    // Moved off the torus along its normal there the apex is no singular point of the answer.
    const double hair = c.hair;
    const ConeShape shape = touching_cone(add(c.apex, hair, c.m), c.g, c.m, c.alpha_deg);
    for (const double sense : {1.0, -1.0}) {
      const TorusDef torus(&origin, &Z, 3.0, sense);
      ConeDef cone = make_cone(shape);
      for (const bool reversed : {false, true}) {
        if (reversed) cone.reverse();
        for (const double tolerance : {1e-4, 1e-6}) {
          const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
          for (const int swapped : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.name << ", off by " << hair << ", minor radius " << sense
                                            << (reversed ? ", cone reversed" : "") << ", tolerance " << tolerance
                                            << ", swapped " << swapped);
            SurfaceIntersection *list = nullptr;
            const int code = raised_code([&] { list = ssi_cone_torus(&cone, &torus, swapped, nullptr); });
            EXPECT_EQ(code, 0);
            if (code != 0) continue;
            Owned result(list);
            expect_answer(result.list, shape, cone, torus, swapped, c.apex, c.branches ? &c.g : nullptr, hair == 0.0,
                          true, tolerance);
          }
        }
      }
    }
  }
}

// Cylinders and a cone through the upper pole p = (0, 0, sqrt 3) of the spindle torus(O, z, 1, 2):
// its tangent cone there opens upwards at 60 degrees, and a generator g leaves p at 30 degrees
// above the horizontal, turned by phi = 35 degrees (off the torus's parameter seam) about z. The
// sheet bends along g by -1/2 towards the cone's side (the tube circle about (cos phi, sin phi, 0)).
// Tangent planes flatter than 30 degrees meet the tangent cone at p alone (an isolated touch); the
// plane tangent to it along g lets two curves out along g where the surface bends towards the
// cone's side by more than -1/2 along g (a cylinder of radius r about an axis across g by -1/r
// below the plane, +1/r above it; about g itself by 0), and none where it bends less. Each
// surface also moved 1e-6 up and down: a flat plane moved up into the nappe cuts a loop about 2e-6
// across round the pole, which the grid and the pole's own tube circles must find on the curves.
TEST(ConeTorusTangent, APoleWhereTheTangentPlaneMeetsTheTangentConeAtMostAlongALine) {
  const Point3 origin(0, 0, 0), pole(0, 0, std::sqrt(3.0));
  const double phi = 35.0 * PI / 180.0;
  const Vector3 radial(std::cos(phi), std::sin(phi), 0), across(-std::sin(phi), std::cos(phi), 0);
  const Vector3 gen(std::sqrt(0.75) * radial.x, std::sqrt(0.75) * radial.y, 0.5);
  // The normal of the plane tangent to the tangent cone along gen, towards the cone's side.
  const Vector3 n_t(-0.5 * radial.x, -0.5 * radial.y, std::sqrt(0.75));
  const Vector3 tilted = add(Vector3(0, 0, std::cos(15.0 * PI / 180.0)), std::sin(15.0 * PI / 180.0), across);
  // A cylinder of the given radius about the given axis with its outward normal n at p.
  const auto cylinder = [&](const Vector3 &axis, const Vector3 &n, double radius) {
    return ConeShape{add(pole, -radius, n), axis, 0, radius};
  };
  struct Case {
    const char *name;
    ConeShape shape;
    bool branches;
    // Moved off the other way, the curves beside the pole make a hairpin along g; at the fit
    // tolerance 1e-4 the fitted curve cuts its tip by up to 8e-4, staying on both surfaces within
    // the tolerance where they meet at a small angle, so the grid is read at 1e-6 only.
    bool tip_cut_at_coarse_fit = false;
  } cases[] = {
      {"a cylinder resting under the pole", cylinder(across, Z, 0.5), false},
      {"a cylinder resting on the pole from above", cylinder(radial, Vector3(0, 0, -1), 0.5), false},
      {"a cylinder under the pole, its tangent plane tilted by 15 degrees", cylinder(radial, tilted, 0.7), false},
      {"a cylinder along the touching generator, below it", cylinder(gen, n_t, 0.5), true},
      {"a thin cylinder across the touching generator, below it", cylinder(cross(n_t, gen), n_t, 0.5), false},
      {"a thick cylinder across the touching generator, below it", cylinder(cross(n_t, gen), n_t, 4.0), true},
      {"a cylinder across the touching generator, on the cone's side", cylinder(cross(n_t, gen), Vector3(-n_t.x, -n_t.y, -n_t.z), 0.5),
       true, true},
  };
  for (const Case &c : cases) {
    for (const double hair : {0.0, 1e-6, -1e-6}) {
      ConeShape shape = c.shape;
      shape.apex = add(shape.apex, hair, Z);
      for (const double sense : {1.0, -1.0}) {
        const TorusDef spindle(&origin, &Z, 1.0, 2.0 * sense);
        const ConeDef cone = make_cone(shape);
        for (const double tolerance : {1e-4, 1e-6}) {
          const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
          for (const int swapped : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.name << ", off by " << hair << ", minor radius " << 2.0 * sense
                                            << ", tolerance " << tolerance << ", swapped " << swapped);
            SurfaceIntersection *list = nullptr;
            const int code = raised_code([&] { list = ssi_cone_torus(&cone, &spindle, swapped, nullptr); });
            EXPECT_EQ(code, 0);
            if (code != 0) continue;
            Owned result(list);
            expect_answer(result.list, shape, cone, spindle, swapped, pole, c.branches ? &gen : nullptr, hair == 0.0,
                          !(c.tip_cut_at_coarse_fit && hair < 0.0 && tolerance == 1e-4), tolerance);
            EXPECT_EQ(pole_fan_misses(shape, result.list, tolerance), 0);
          }
        }
      }
    }
  }
}

// Cones and cylinders whose bending along the touching generator g equals the other surface's,
// so that the next orders decide. The apex on torus(O, z, 3, +-1): at the top of the tube along
// the parallel the torus bends by nothing, and lies below z = 1 - t^4 / 72 along g; a cone opening
// downwards (into the tube) dips below it beside g (two curves), one opening upwards lies above the
// plane z = 1, which the torus never crosses (an isolated touch). On the inner part at tube angle
// 120 degrees g along an asymptotic direction (angle atan sqrt 5 from the meridian), the cone on
// either side. The pole of torus(O, z, 1, +-2), its tube bending along g by -1/2 towards the cone's
// side: a cylinder of radius 1 below the touching plane, its axis 45 degrees off g, bends as much.
// Each row's curves through the point, or its isolated record, must be those that dense sampling
// of the singular surface's own circles about it shows (two crossings near g, or none); hairs of
// 1e-6 and 1e-4 off the contact are traced and checked on both surfaces. What may raise in place
// of an answer: see higher_order_answered().
TEST(ConeTorusTangent, HigherOrderContactsAlongTheTouchingGenerator) {
  const Point3 origin(0, 0, 0), pole(0, 0, std::sqrt(3.0));
  const Vector3 Y(0, 1, 0), minus_z(0, 0, -1);
  const double v = 2 * PI / 3, beta = std::atan(std::sqrt(5.0));
  const Point3 inner(3 + std::cos(v), 0, std::sin(v));
  const Vector3 normal(std::cos(v), 0, std::sin(v)), meridian(-std::sin(v), 0, std::cos(v));
  const Vector3 asymptotic = add(Vector3(std::cos(beta) * meridian.x, 0, std::cos(beta) * meridian.z), std::sin(beta), Y);
  const double phi = 35.0 * PI / 180.0;
  const Vector3 radial(std::cos(phi), std::sin(phi), 0);
  const Vector3 gen(std::sqrt(0.75) * radial.x, std::sqrt(0.75) * radial.y, 0.5);
  const Vector3 n_t(-0.5 * radial.x, -0.5 * radial.y, std::sqrt(0.75));
  const Vector3 leaning = unit(add(gen, 1.0, cross(n_t, gen)));
  struct Case {
    const char *name;
    bool at_pole;  // the singular point: the spindle's pole on a cylinder, else the cone's apex
    ConeShape shape;
    Point3 p;
    Vector3 g, m;  // the touching generator, the side the point moves to for a hair
    bool traced;   // false: the marcher loses the curves hugging g (they leave it as t^(5/2))
  } cases[] = {
      {"top of the tube, along the parallel, into the tube", false, touching_cone({3, 0, 1}, Y, minus_z, 30), {3, 0, 1},
       Y, minus_z, false},
      {"top of the tube, along the parallel, outwards", false, touching_cone({3, 0, 1}, Y, Z, 30), {3, 0, 1}, Y, Z, true},
      {"inner part, along an asymptotic direction, into the tube", false,
       touching_cone(inner, asymptotic, Vector3(-normal.x, 0, -normal.z), 20), inner, asymptotic,
       Vector3(-normal.x, 0, -normal.z), true},
      {"inner part, along an asymptotic direction, outwards", false, touching_cone(inner, asymptotic, normal, 20), inner,
       asymptotic, normal, true},
      {"a cylinder of radius 1 below the pole, its axis 45 degrees off g", true,
       ConeShape{add(pole, -1.0, n_t), leaning, 0, 1.0}, pole, gen, n_t, true},
  };
  for (const Case &c : cases) {
    // The crossings near g on the singular surface's circle about p at distance d.
    const auto crossings = [&](const TorusDef &torus, double d) {
      if (c.at_pole) {
        return ssi_test::sign_changes(phi - PI / 2, phi + PI / 2, 20000, [&](double turn) {
          bool on_nappe;
          return cone_value(c.shape, ssi_test::upper_pole_arc_point(1, 2, turn, d), &on_nappe);
        });
      }
      const Vector3 a = unit(c.shape.axis);
      const Vector3 e1 = unit(add(c.g, -vec3_dot(c.g, a), a)), e2 = cross(a, e1);
      const double alpha = c.shape.half_angle_deg * PI / 180.0;
      return ssi_test::sign_changes(-PI / 2, PI / 2, 20000, [&](double theta) {
        const Vector3 across = add(Vector3(std::cos(theta) * e1.x, std::cos(theta) * e1.y, std::cos(theta) * e1.z),
                                   std::sin(theta), e2);
        const Vector3 ray = add(Vector3(std::cos(alpha) * a.x, std::cos(alpha) * a.y, std::cos(alpha) * a.z),
                                std::sin(alpha), across);
        return ssi_test::torus_signed(torus, add(c.p, d, ray));
      });
    };
    for (const double hair : {0.0, 1e-6, -1e-6, 1e-4, -1e-4}) {
      ConeShape shape = c.shape;
      shape.apex = add(shape.apex, hair, c.m);
      for (const double sense : {1.0, -1.0}) {
        const TorusDef torus = c.at_pole ? TorusDef(&origin, &Z, 1.0, 2.0 * sense) : TorusDef(&origin, &Z, 3.0, sense);
        const int expected = crossings(torus, 1e-2);
        if (hair == 0.0) {
          EXPECT_EQ(crossings(torus, 3e-3), expected) << c.name;
          EXPECT_TRUE(expected == 0 || expected == 2) << c.name;
        }
        ConeDef cone = make_cone(shape);
        for (const bool reversed : {false, true}) {
          if (reversed) cone.reverse();
          for (const double tolerance : {1e-4, 1e-6}) {
            const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
            for (const int swapped : {0, 1}) {
              SCOPED_TRACE(testing::Message() << c.name << ", off by " << hair << ", minor radius "
                                              << torus.minor_radius << (reversed ? ", cone reversed" : "")
                                              << ", tolerance " << tolerance << ", swapped " << swapped);
              SurfaceIntersection *list = nullptr;
              const int code = raised_code([&] { list = ssi_cone_torus(&cone, &torus, swapped, nullptr); });
              Owned result(list);
              if (!ssi_test::higher_order_answered(code, hair, tolerance, c.traced)) continue;
              expect_answer(result.list, shape, cone, torus, swapped, c.p, expected == 2 ? &c.g : nullptr, hair == 0.0,
                            true, tolerance);
            }
          }
        }
      }
    }
  }
}

// The starts beside an apex just off the top of torus(O, z, 3, 1), the cone slanting as in the
// apex table: each lies on both surfaces near the apex. Into the tube the hairpin's tip lies well
// away from the apex, and along one of the torus's parameter lines through each start the cone's
// value keeps one sign on both sides (the line touches the curve there); above the tube the curve
// passes within about the gap of the apex, where the starts are the nearest meetings themselves.
// None where the apex lies on the torus or farther off than the reach.
TEST(ConeTorusTangent, StartsBesideAnApexJustOffTheTubeTouchParameterLines) {
  const Point3 origin(0, 0, 0), top(3, 0, 1);
  const Vector3 g(0.6, 0.8, 0), m(0, 0, -1);
  const TorusDef torus(&origin, &Z, 3.0, 1.0);
  for (const double hair : {1e-3, 1e-4, 1e-5, -1e-5, -1e-6, 0.0, 0.2}) {
    SCOPED_TRACE(testing::Message() << "off by " << hair);
    const bool into_tube = hair > 0.0;
    const ConeShape shape = touching_cone(add(top, hair, m), g, m, 35);
    const ConeDef cone = make_cone(shape);
    const std::vector<Point3> starts = near_singular_point_starts(&cone, shape.apex, &torus, &torus, 0.1);
    if (hair == 0.0 || hair == 0.2) {
      EXPECT_TRUE(starts.empty());
      continue;
    }
    EXPECT_FALSE(starts.empty());
    for (const Point3 &q : starts) {
      EXPECT_LT(torus_gap(torus, q), 1e-9);
      EXPECT_LT(cone_gap(shape, q), 1e-9);
      const double reach = distance(q, shape.apex);
      EXPECT_LT(reach, 0.1);
      if (!into_tube) {
        EXPECT_LT(reach, 10.0 * std::fabs(hair));
        continue;
      }
      Param2 uv;
      torus.param_of_point(&uv, &q, nullptr);
      const double step = 1e-4 * reach;
      bool touches = false;
      for (const bool u_line : {true, false}) {
        const auto value = [&](double d) {
          const Param2 at(u_line ? uv.u : uv.u + d, u_line ? uv.v + d : uv.v);
          Point3 x;
          torus.evaluate(&at, &x, nullptr, nullptr);
          bool on_nappe;
          return cone_value(shape, x, &on_nappe);
        };
        touches = touches || (value(-step) > 0.0) == (value(step) > 0.0);
      }
      EXPECT_TRUE(touches) << q.x << " " << q.y << " " << q.z;
    }
  }
}

}  // namespace
