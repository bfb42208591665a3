// Cone and torus on one axis in closed form. In a meridian plane the cone is a half line from its
// apex and the tube a circle: the circles of the answer are where they meet, found here from that
// quadratic, and every record must lie on both surfaces, cross along nA x nB, and carry the side
// codes that points offset across it show. Reversing either surface or swapping the pair changes
// only orientations and codes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/messages/debug_print.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "tests/runtime/output_capture.h"
#include "surfint/torus_pairs/ssi_cone_torus.h"
#include "surfint/records/ssi_pair_routines.h"
#include "tests/support/cone_shapes.h"
#include "tests/support/raised_code.h"
#include "tests/support/sanitized_build.h"
#include "tests/surfint/side_offsets.h"
#include "tests/surfint/ssi_pair_fixtures.h"

namespace {

using ssi_test::Owned;
using ssi_test::torus_gap;

using cone_shapes::ConeShape;
using cone_shapes::make_cone;
using cone_shapes::PI;

const int SAMPLES = sanitized_sample_count(64);
const Vector3 Z(0, 0, 1), DOWN(0, 0, -1);

// The cone's radial value at p in its base frame, the minor axis stretched to the major: the
// distance from the axis on a circular cone. With the radius at p's height.
double stretched_radial(const ConeDef &c, const Point3 &p, double *radius_here) {
  Vector3 off, cross;
  point3_diff(off, p, c.base.centre);
  const double h = vec3_dot(off, c.base.normal);
  UnitVector3 u, w;
  vec3_normalise(u, c.base.major_axis);
  vec3_normalise(w, vec3_cross(cross, c.base.normal, u));
  *radius_here = vec3_length(c.base.major_axis) + c.sin_half_angle / c.cos_half_angle * h;
  return std::hypot(vec3_dot(off, u), vec3_dot(off, w) / c.base.ratio);
}

// Distance from the cone's nappe measured across the generator (on an elliptic cone a lower
// bound of it within the ratio).
double cone_gap(const ConeDef &c, const Point3 &p) {
  double radius_here;
  const double radial = stretched_radial(c, p, &radius_here);
  return std::fabs((radial - radius_here) * c.cos_half_angle) * std::fmin(1.0, c.base.ratio);
}

// The circles about the z axis (radius, height) where the half line of the cone's generator in
// the meridian half plane x >= 0 meets the tube circle of the torus about the z axis through the
// origin, with whether the line only touches it there. A radius of 0 is a point on the axis.
struct Circle {
  double radius, height;
  bool touching;
};

std::vector<Circle> meridian_circles(const ConeShape &cone, double big_r, double rho) {
  const double alpha = cone.half_angle_deg * PI / 180.0;
  const double sign = cone.axis.z > 0 ? 1.0 : -1.0;
  // The generator: from (x0, z0) along (gx, gz), t >= 0 (a cylinder: a whole vertical line).
  const bool cylinder = cone.half_angle_deg == 0.0;
  const double x0 = cylinder ? cone.radius : 0.0, z0 = cone.apex.z;
  const double gx = cylinder ? 0.0 : std::sin(alpha), gz = cylinder ? 1.0 : sign * std::cos(alpha);
  // |(x0 + t gx - R, z0 + t gz)|^2 = rho^2.
  const double b = (x0 - big_r) * gx + z0 * gz;
  const double c = (x0 - big_r) * (x0 - big_r) + z0 * z0 - rho * rho;
  const double disc = b * b - c;
  std::vector<Circle> out;
  if (disc < -1e-12) return out;
  const bool touching = std::fabs(disc) <= 1e-12;
  const double root = std::sqrt(std::fmax(disc, 0.0));
  for (const double t : touching ? std::vector<double>{-b} : std::vector<double>{-b - root, -b + root}) {
    if (!cylinder && t < -1e-12) continue;
    const double x = x0 + t * gx;
    // The tube's arc beyond the axis belongs to the other side, which a torus reaching its axis
    // does not have.
    if (x < -1e-12) continue;
    out.push_back({std::fmax(x, 0.0), z0 + t * gz, touching});
  }
  return out;
}

// Checks every record against the expected circles; surfaces in the caller's order.
void expect_records(const SurfaceIntersection *list, const SurfaceDef &a, const SurfaceDef &b, const ConeDef &cone,
                    const TorusDef &torus, const std::vector<Circle> &expected) {
  std::vector<bool> found(expected.size(), false);
  int records = 0;
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next, ++records) {
    Point3 centre;
    double radius = 0.0;
    if (r->curve == nullptr) {
      ASSERT_NE(r->start, nullptr) << "a record neither curve nor point";
      centre = r->start->position;
    } else {
      ASSERT_EQ(r->curve->kind(), CURVE_ELLIPSE);
      const auto *e = static_cast<const EllipseDef *>(r->curve);
      EXPECT_EQ(e->ratio, 1.0);
      EXPECT_NEAR(std::fabs(vec3_dot(e->normal, Z)), 1.0, 1e-12);
      centre = e->centre;
      radius = vec3_length(e->major_axis);
    }
    EXPECT_NEAR(std::hypot(centre.x, centre.y), 0.0, 1e-12);
    bool matched = false;
    for (size_t i = 0; i < expected.size(); ++i) {
      if (found[i] || std::fabs(expected[i].radius - radius) > 1e-9 || std::fabs(expected[i].height - centre.z) > 1e-9)
        continue;
      found[i] = matched = true;
      const bool contact = r->kind != SSI_ORDINARY;
      EXPECT_EQ(contact, expected[i].touching) << "radius " << radius;
      break;
    }
    EXPECT_TRUE(matched) << "unexpected record: radius " << radius << " at height " << centre.z;
    if (r->curve == nullptr) continue;
    Interval range;
    r->curve->param_range(&range, nullptr);
    for (int i = 0; i < SAMPLES; ++i) {
      Point3 p;
      Vector3 d1, d2;
      r->curve->evaluate(range.low + (range.high - range.low) * i / SAMPLES, &p, &d1, &d2, 0, 1);
      EXPECT_LT(torus_gap(torus, p), 1e-9);
      EXPECT_LT(cone_gap(cone, p), 1e-9);
      const Vector3 na = ssi_test::normal_by_foot(a, p), nb = ssi_test::normal_by_foot(b, p);
      Vector3 along;
      vec3_cross(along, na, nb);
      if (r->kind == SSI_ORDINARY) {
        EXPECT_GT(vec3_dot(along, d1), 0.5 * vec3_length(along) * vec3_length(d1)) << "against nA x nB";
      } else {
        EXPECT_LT(vec3_length(along), 1e-6);
        EXPECT_EQ(r->kind, vec3_dot(na, nb) > 0.0 ? SSI_SAME_NORMALS : SSI_OPPOSITE_NORMALS);
      }
      if (i % 16 == 0) ssi_test::expect_projected_side_codes(r, a, b, p, d1, 1e-3);
    }
    if (r->kind != SSI_ORDINARY) {
      ASSERT_NE(r->contact_surface, nullptr);
      ASSERT_EQ(r->contact_surface->kind(), SURF_PLANE);
      const auto *plane = static_cast<const PlaneDef *>(r->contact_surface);
      EXPECT_NEAR(std::fabs(plane->normal.z), 1.0, 1e-12);
      EXPECT_NEAR(plane->root.z, centre.z, 1e-12);
      for (const int code : r->contact_codes) EXPECT_TRUE(code == 1 || code == 2);
    }
  }
  EXPECT_EQ(records, static_cast<int>(expected.size()));
}

struct CoaxialCase {
  const char *name;
  ConeShape cone;
  double big_r, rho;
  int circles;  // expected from the closed form, as a guard on the table
};

const double ROOT2 = std::sqrt(2.0);

const CoaxialCase COAXIAL_CASES[] = {
    {"45 degree cone crossing the tube twice", {{0, 0, -3}, Z, 45, 0}, 3, 1, 2},
    {"cone opening downwards crossing the tube", {{0, 0, 4}, DOWN, 30, 0}, 3, 1, 2},
    {"cone touching the tube from outside", {{0, 0, -3 + ROOT2}, Z, 45, 0}, 3, 1, 1},
    {"cone touching the tube from inside", {{0, 0, -3 - ROOT2}, Z, 45, 0}, 3, 1, 1},
    {"cone missing the tube", {{0, 0, 5}, Z, 45, 0}, 3, 1, 0},
    {"wide cone holding the torus", {{0, 0, -10}, Z, 45, 0}, 3, 1, 0},
    {"cylinder through the tube", {{0, 0, 0}, Z, 0, 3.5}, 3, 1, 2},
    {"cylinder touching the tube from outside", {{0, 0, 0}, Z, 0, 2}, 3, 1, 1},
    {"cylinder touching the tube from inside", {{0, 0, 0}, Z, 0, 4}, 3, 1, 1},
    {"thin cylinder through the hole", {{0, 0, 0}, Z, 0, 1}, 3, 1, 0},
    {"cone crossing a spindle torus", {{0, 0, -4}, Z, 30, 0}, 1, 2, 2},
};

void PrintTo(const CoaxialCase &c, std::ostream *os) { *os << c.name; }

class ConeTorusCoaxial : public testing::TestWithParam<CoaxialCase> {};

TEST_P(ConeTorusCoaxial, CirclesOfTheMeridianSectionOnBothSurfaces) {
  const CoaxialCase &c = GetParam();
  const std::vector<Circle> expected = meridian_circles(c.cone, c.big_r, c.rho);
  ASSERT_EQ(static_cast<int>(expected.size()), c.circles);
  const Point3 origin(0, 0, 0);
  for (const bool reverse_cone : {false, true}) {
    for (const double sense : {1.0, -1.0}) {
      for (const int swapped : {0, 1}) {
        SCOPED_TRACE(testing::Message() << (reverse_cone ? "reversed cone, " : "") << "minor radius " << sense * c.rho
                                        << ", swapped " << swapped);
        ConeDef cone = make_cone(c.cone);
        if (reverse_cone) cone.reverse();
        const TorusDef torus(&origin, &Z, c.big_r, sense * c.rho);
        SurfaceIntersection *list = nullptr;
        ASSERT_EQ(raised_code([&] { list = ssi_cone_torus(&cone, &torus, swapped, nullptr); }), 0);
        Owned result(list);
        if (swapped) {
          expect_records(result.list, torus, cone, cone, torus, expected);
        } else {
          expect_records(result.list, cone, torus, cone, torus, expected);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Positions, ConeTorusCoaxial, testing::ValuesIn(COAXIAL_CASES),
                         [](const testing::TestParamInfo<CoaxialCase> &info) {
                           std::string name = info.param.name;
                           for (char &ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// The touching circle's contact codes go with the surfaces: swapping the pair exchanges them.
TEST(ConeTorusCoaxialContact, SwappingExchangesTheContactCodes) {
  const Point3 origin(0, 0, 0);
  const TorusDef torus(&origin, &Z, 3.0, 1.0);
  for (const double apex : {-3 + ROOT2, -3 - ROOT2}) {
    SCOPED_TRACE(apex);
    const ConeDef cone = make_cone({{0, 0, apex}, Z, 45, 0});
    Owned ab(ssi_cone_torus(&cone, &torus, 0, nullptr)), ba(ssi_cone_torus(&cone, &torus, 1, nullptr));
    ASSERT_NE(ab.list, nullptr);
    ASSERT_NE(ba.list, nullptr);
    EXPECT_EQ(ab.list->contact_codes[0], ba.list->contact_codes[1]);
    EXPECT_EQ(ab.list->contact_codes[1], ba.list->contact_codes[0]);
    EXPECT_EQ(ab.list->kind, ba.list->kind);
  }
}

// A cone whose apex sits at a pole of a spindle torus (R = 1, rho = 2, poles at z = +-sqrt 3,
// where the tube leaves the axis at 60 degrees): the circle through the pole is the pole itself,
// found against the tangent cone there, and a cone wider than the tangent cone crosses the tube
// once more, at the top of the tube (radius 1, height 2) for a half angle of 75 degrees.
TEST(ConeTorusCoaxialPole, ApexAtAPoleGivesThePoleAndTheOtherCircle) {
  const Point3 origin(0, 0, 0);
  const double pole = std::sqrt(3.0);
  struct Case {
    const char *name;
    ConeShape cone;
  } cases[] = {
      {"cone narrower than the tangent cone", {{0, 0, pole}, Z, 30, 0}},
      {"cone wider than the tangent cone", {{0, 0, pole}, Z, 75, 0}},
      {"cone into the spindle at the lower pole", {{0, 0, -pole}, Z, 45, 0}},
  };
  for (const Case &c : cases) {
    for (const double sense : {1.0, -1.0}) {
      for (const int swapped : {0, 1}) {
        SCOPED_TRACE(testing::Message() << c.name << ", minor radius " << sense * 2 << ", swapped " << swapped);
        const TorusDef torus(&origin, &Z, 1.0, 2.0 * sense);
        const ConeDef cone = make_cone(c.cone);
        SurfaceIntersection *list = nullptr;
        ASSERT_EQ(raised_code([&] { list = ssi_cone_torus(&cone, &torus, swapped, nullptr); }), 0);
        Owned result(list);
        std::vector<Circle> expected = meridian_circles(c.cone, 1.0, 2.0);
        int points = 0, curves = 0;
        for (const SurfaceIntersection *r = result.list; r != nullptr; r = r->next) {
          if (r->curve == nullptr) {
            ++points;
            ASSERT_NE(r->start, nullptr);
            EXPECT_NEAR(r->start->position.z, c.cone.apex.z, 1e-12);
            EXPECT_NEAR(std::hypot(r->start->position.x, r->start->position.y), 0.0, 1e-12);
          } else {
            ++curves;
          }
        }
        EXPECT_EQ(points, 1);
        EXPECT_EQ(curves, static_cast<int>(expected.size()) - 1);
        if (swapped) {
          expect_records(result.list, torus, cone, cone, torus, expected);
        } else {
          expect_records(result.list, cone, torus, cone, torus, expected);
        }
      }
    }
  }
}

// The local surfaces: the tangent plane away from the axis; at a pole the tangent cone, whose
// generators leave the pole along the tube circle (at the angle atan(sqrt 3) for R = 1, rho = 2)
// and whose normal is the torus's normal near the pole.
TEST(ConeTorusLocalSurface, TangentPlaneOrTangentConeAtAPole) {
  const Point3 origin(0, 0, 0);
  for (const double sense : {1.0, -1.0}) {
    SCOPED_TRACE(sense);
    const TorusDef spindle(&origin, &Z, 1.0, 2.0 * sense);
    const Point3 on_side(3, 0, 0);
    SurfaceDef *plane = ssi_torus_local_surface(&spindle, on_side);
    ASSERT_EQ(plane->kind(), SURF_PLANE);
    EXPECT_NEAR(static_cast<PlaneDef *>(plane)->normal.x, sense, 1e-12);
    delete plane;
    for (const double z : {std::sqrt(3.0), -std::sqrt(3.0)}) {
      const Point3 pole(0, 0, z);
      SurfaceDef *local = ssi_torus_local_surface(&spindle, pole);
      ASSERT_EQ(local->kind(), SURF_CONE);
      const auto *cone = static_cast<const ConeDef *>(local);
      Point3 apex;
      cone->apex(&apex);
      EXPECT_NEAR(apex.z, z, 1e-12);
      // Near the pole on the tube circle, the torus and its tangent cone nearly agree, normals included.
      const double t = 1e-4, zsign = z > 0 ? 1.0 : -1.0;
      // The pole lies at 120 degrees about the tube centre (1, 0); the outer arc below that angle.
      const double phi = 2 * PI / 3 - t;
      const Point3 q(1 + 2 * std::cos(phi), 0, zsign * 2 * std::sin(phi));
      EXPECT_LT(torus_gap(spindle, q), 1e-12);
      Point3 foot;
      UnitVector3 n_cone, n_torus;
      cone->project_point(&q, &foot, &n_cone, nullptr, nullptr, nullptr);
      spindle.normal_at_point(&n_torus, &q, nullptr);
      Vector3 gap;
      EXPECT_LT(vec3_length(point3_diff(gap, foot, q)), 1e-7);
      EXPECT_GT(vec3_dot(n_cone, n_torus), 1.0 - 1e-6);
      delete local;
    }
  }
}

// The spine points against the tangency function sampled densely round the spine circle: the
// spine point S(theta) of R = 3 about z, its tangent S', X = S - C0 and X' its part across the cone's
// axis a; c^2 (X'.S')^2 - s^2 |X'|^2 (a.S')^2 (X'.S' for a cylinder) changes sign once at each.
TEST(ConeTorusSpinePoints, OnePointAtEverySignChangeOfTheTangencyFunction) {
  const Point3 origin(0, 0, 0);
  const TorusDef torus(&origin, &Z, 3.0, 1.0);
  struct Case {
    const char *name;
    ConeShape cone;
  } cases[] = {
      {"cylinder parallel to the axis, off it", {{1, 0.5, 0}, Z, 0, 0.8}},
      {"cylinder across the axis", {{0.5, 0, 0.3}, {0.2, 1, 0.1}, 0, 0.8}},
      {"tilted cone beside the tube", {{4, 1, -3}, {-0.3, 0.1, 1}, 25, 0}},
      {"wide cone from below", {{0.7, -0.4, -2}, {0.1, 0.2, 1}, 50, 0}},
  };
  const int samples = 20000;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const ConeDef cone = make_cone(c.cone);
    const UnitVector3 &a = cone.base.normal;
    const double s = cone.sin_half_angle, co = cone.cos_half_angle;
    const auto tangency = [&](double theta, Point3 *at) {
      const Point3 p(3 * std::cos(theta), 3 * std::sin(theta), 0);
      const Vector3 d(-std::sin(theta), std::cos(theta), 0);
      Vector3 x, along, across;
      point3_diff(x, p, cone.base.centre);
      vec3_sub(across, x, vec3_scale(along, vec3_dot(x, a), a));
      if (at != nullptr) *at = p;
      if (cone.is_cylinder()) return vec3_dot(across, d);
      const double g = vec3_dot(across, d), h = vec3_dot(a, d);
      return co * co * g * g - s * s * vec3_dot(across, across) * h * h;
    };
    std::vector<double> changes;
    double previous = tangency(0.0, nullptr);
    for (int i = 1; i <= samples; ++i) {
      const double theta = 2 * PI * i / samples, value = tangency(theta, nullptr);
      if ((value > 0) != (previous > 0)) changes.push_back(theta);
      previous = value;
    }
    std::vector<Point3> found;
    for (const bool other : {false, true}) {
      for (const Point3 &k : ssi_cone_torus_spine_points(ssi_torus_spine_half(&torus, other), -1.0, 1.0, &cone)) {
        bool again = false;
        for (const Point3 &f : found) again = again || std::hypot(f.x - k.x, f.y - k.y) < 1e-9;
        if (!again) found.push_back(k);
      }
    }
    ASSERT_EQ(found.size(), changes.size());
    for (const Point3 &k : found) {
      EXPECT_NEAR(std::hypot(k.x, k.y), 3.0, 1e-12);
      EXPECT_NEAR(k.z, 0.0, 1e-12);
      double nearest = 1e9;
      for (const double theta : changes) {
        Point3 at;
        tangency(theta, &at);
        nearest = std::fmin(nearest, std::hypot(at.x - k.x, at.y - k.y));
      }
      EXPECT_LT(nearest, 3.0 * 2 * PI / samples * 2);
    }
  }
}

// A signed implicit value of the cone (both nappes): positive outside, with whether the point lies
// on the nappe's side of the apex.
double cone_value(const ConeDef &c, const Point3 &p, bool *on_nappe) {
  double radius_here;
  const double radial = stretched_radial(c, p, &radius_here);
  *on_nappe = radius_here > 0.0;
  return radial - radius_here;
}

// Every curve of the answer sampled over its range: each sample on the cone and the torus within
// twice the tolerance and, where the normals part, running along nA x nB (A the cone unless
// swapped). The answer holds curves only.
void expect_curves_on_both(const SurfaceIntersection *list, const ConeDef &cone, const TorusDef &torus, int swapped,
                           double tolerance) {
  const SurfaceDef &a = swapped ? static_cast<const SurfaceDef &>(torus) : cone;
  const SurfaceDef &b = swapped ? static_cast<const SurfaceDef &>(cone) : torus;
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve == nullptr) {
      ADD_FAILURE() << "a point record";
      continue;
    }
    const Interval range = ssi_test::record_range(r);
    for (int k = 0; k <= SAMPLES; ++k) {
      Point3 p;
      Vector3 d1, d2;
      r->curve->evaluate(range.low + (range.high - range.low) * k / SAMPLES, &p, &d1, &d2, 0, 1);
      EXPECT_LT(torus_gap(torus, p), 2 * tolerance);
      EXPECT_LT(cone_gap(cone, p), 2 * tolerance);
      const Vector3 na = ssi_test::normal_by_foot(a, p), nb = ssi_test::normal_by_foot(b, p);
      Vector3 along;
      vec3_cross(along, na, nb);
      if (vec3_length(along) > 0.1 && vec3_length(d1) > 0.0) {
        EXPECT_GT(vec3_dot(along, d1), 0.0);
      }
    }
  }
}

// How many curve ends of the answer lie at x.
int ends_at(const SurfaceIntersection *list, const Point3 &x) {
  int ends = 0;
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next)
    for (const IntersectionEndPoint *e : {r->start, r->end})
      if (e != nullptr && distance(e->position, x) < 1e-9) ++ends;
  return ends;
}

double nearest_curve(const SurfaceIntersection *list, const Point3 &x) {
  double nearest = 1e300;
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve == nullptr) continue;
    Point3 foot;
    r->curve->project_point(&x, &foot, nullptr, nullptr, nullptr, nullptr);
    Vector3 d;
    nearest = std::fmin(nearest, vec3_length(point3_diff(d, x, foot)));
  }
  return nearest;
}

// The crossings of a grid over the torus with the cone that no curve or point record lies near: where the
// cone's value changes sign between neighbours on the nappe's side, the crossing (by bisection
// along the torus's parameter line, so on both surfaces) must lie on a curve.
int grid_misses(const TorusDef &torus, const ConeDef &cone, const SurfaceIntersection *list, int grid) {
  int misses = 0;
  const auto at = [&](double u, double v) {
    const Param2 uv(u, v);
    Point3 p;
    torus.evaluate(&uv, &p, nullptr, nullptr);
    return p;
  };
  // u between the poles on a spindle torus.
  Interval u_range;
  torus.u_range(&u_range, nullptr);
  const double u_cell = (u_range.high - u_range.low) / grid, cell = 2 * PI / grid;
  for (int iu = 0; iu < grid; ++iu) {
    for (int iv = 0; iv < grid; ++iv) {
      for (const int step : {0, 1}) {
        double lo = 0.0, hi = 1.0;
        const auto point = [&](double f) {
          return step == 0 ? at(u_range.low + (iu + f) * u_cell, iv * cell)
                           : at(u_range.low + iu * u_cell, (iv + f) * cell);
        };
        bool nappe_p, nappe_q;
        const double fp = cone_value(cone, point(lo), &nappe_p), fq = cone_value(cone, point(hi), &nappe_q);
        if (!nappe_p || !nappe_q || (fp > 0) == (fq > 0)) continue;
        for (int n = 0; n < 50; ++n) {
          const double mid = 0.5 * (lo + hi);
          bool nappe_m;
          if ((cone_value(cone, point(mid), &nappe_m) > 0) == (fp > 0)) {
            lo = mid;
          } else {
            hi = mid;
          }
        }
        const Point3 q = point(lo);
        double nearest = nearest_curve(list, q);
        for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
          Vector3 d;
          if (r->curve == nullptr && r->start != nullptr)
            nearest = std::fmin(nearest, vec3_length(point3_diff(d, q, r->start->position)));
        }
        if (nearest > 1e-4) ++misses;
      }
    }
  }
  return misses;
}

// Seeded general positions of ring tori and cones or cylinders (circular, then elliptic), then of
// spindle tori and circular cones, through them: every sample of every curve lies on both
// surfaces within the fit tolerance and crosses along nA x nB, swapping the pair gives the same
// curves, and a grid over the torus finds no crossing of the cone that no curve passes near.
TEST(ConeTorusGeneral, SeededPositionsOnBothSurfacesAndComplete) {
  for (const int pass : {0, 1, 2}) {
  const bool elliptic = pass == 1, spindle = pass == 2;
  SCOPED_TRACE(elliptic ? "elliptic cones" : spindle ? "spindle tori" : "circular cones");
  std::mt19937 rng(pass == 0 ? 5021 : pass == 1 ? 7043 : 9151);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), share(0.0, 1.0);
  const auto direction = [&] {
    for (;;) {
      const Vector3 v(unit(rng), unit(rng), unit(rng));
      if (vec3_length(v) > 0.2 && vec3_length(v) < 1.0) return v;
    }
  };
  const int pairs = sanitized_sample_count(12);
  const int grid = sanitized_sample_count(120);
  int marched = 0, curves = 0;
  for (int i = 0; i < pairs; ++i) {
    double big_r = 2.0 + 2.0 * share(rng), rho = 0.5 + share(rng);
    if (spindle) big_r = rho * (0.3 + 0.6 * share(rng));
    const Point3 origin(0, 0, 0);
    const Vector3 torus_axis = UnitVector3(direction());
    const TorusDef torus(&origin, &torus_axis, big_r, share(rng) < 0.5 ? rho : -rho);
    // The cone's axis through a point near the tube, the apex some way back along it.
    const UnitVector3 axis(direction());
    const double angle = share(rng) < 0.3 ? 0.0 : 10.0 + 40.0 * share(rng);
    const Vector3 toward(big_r * unit(rng), big_r * unit(rng), rho * unit(rng));
    const double back = 2.0 * big_r + 2.0 * share(rng);
    const Point3 apex(toward.x - back * axis.x, toward.y - back * axis.y, toward.z - back * axis.z);
    const ConeShape shape{apex, axis, angle, 0.3 + 2.0 * share(rng)};
    ConeDef cone = make_cone(shape);
    if (share(rng) < 0.5) cone.reverse();
    if (elliptic) cone.base.ratio = 0.4 + 0.5 * share(rng);
    for (const double tolerance : {1e-4, 1e-6}) {
      const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
      // The first order's samples, which the other order's curves must pass through.
      std::vector<Point3> first_samples;
      int first_curves = -1;
      for (const int swapped : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "pair " << i << ", fit tolerance " << tolerance << ", swapped " << swapped);
        SurfaceIntersection *list = nullptr;
        const int code = raised_code([&] { list = ssi_cone_torus(&cone, &torus, swapped, nullptr); });
        Owned result(list);
        ASSERT_EQ(code, 0);
        ++marched;
        int own_curves = 0;
        for (const SurfaceIntersection *r = result.list; r != nullptr; r = r->next) own_curves += r->curve != nullptr;
        if (swapped == 0) {
          first_curves = own_curves;
        } else {
          // Swapping the pair changes orientations and codes only: the same curves.
          EXPECT_EQ(own_curves, first_curves);
          double worst = 0.0;
          for (const Point3 &q : first_samples) worst = std::fmax(worst, nearest_curve(result.list, q));
          EXPECT_LT(worst, 4 * tolerance);
        }
        const SurfaceDef &a = swapped ? static_cast<const SurfaceDef &>(torus) : cone;
        const SurfaceDef &b = swapped ? static_cast<const SurfaceDef &>(cone) : torus;
        for (const SurfaceIntersection *r = result.list; r != nullptr; r = r->next) {
          if (r->curve == nullptr) continue;
          ++curves;
          Interval range;
          r->curve->param_range(&range, nullptr);
          double low = r->start != nullptr ? r->start_param : range.low;
          double high = r->end != nullptr ? r->end_param : range.high;
          if (r->start != nullptr && r->start == r->end && r->curve->period() > 0.0 && high <= low)
            high += r->curve->period();
          for (int k = 0; k <= SAMPLES; ++k) {
            Point3 p;
            Vector3 d1, d2;
            r->curve->evaluate(low + (high - low) * k / SAMPLES, &p, &d1, &d2, 0, 1);
            if (swapped == 0 && k % 8 == 4) first_samples.push_back(p);
            EXPECT_LT(torus_gap(torus, p), 2 * tolerance);
            EXPECT_LT(cone_gap(cone, p), 2 * tolerance);
            const Vector3 na = ssi_test::normal_by_foot(a, p), nb = ssi_test::normal_by_foot(b, p);
            Vector3 along;
            vec3_cross(along, na, nb);
            if (r->kind == SSI_ORDINARY && vec3_length(along) > 0.1 && vec3_length(d1) > 0.0) {
              EXPECT_GT(vec3_dot(along, d1), 0.0) << "against nA x nB";
              if (k % 16 == 8) ssi_test::expect_projected_side_codes(r, a, b, p, d1, 1e-3);
            }
          }
        }
        if (swapped || tolerance != 1e-6) continue;
        EXPECT_EQ(grid_misses(torus, cone, result.list, grid), 0);
      }
    }
  }
  // Guards against a table of positions that all miss or all stay unbuilt.
  EXPECT_GT(marched, 0);
  EXPECT_GT(curves, 0);
  }
}

// Off the axis, surfaces that touch at isolated points give point records there, of the kind the
// normals show: cylinders beside the outer and inner equators of the torus R = 3, rho = 1, and a
// cylinder across the axis resting on the top of the tube at (+-3, 0, 1).
TEST(ConeTorusGeneral, IsolatedTouchingPoints) {
  const Point3 origin(0, 0, 0);
  struct Case {
    const char *name;
    ConeShape cone;
    std::vector<Point3> points;
  } cases[] = {
      {"cylinder beside the outer equator", {{5, 0, 0}, Z, 0, 1.0}, {{4, 0, 0}}},
      {"cylinder in the hole touching the inner equator", {{1.5, 0, 0}, Z, 0, 0.5}, {{2, 0, 0}}},
      {"cylinder across the axis on top of the tube", {{0, 0, 2.5}, {1, 0, 0}, 0, 1.5}, {{3, 0, 1}, {-3, 0, 1}}},
  };
  for (const Case &c : cases) {
    for (const double sense : {1.0, -1.0}) {
      for (const int swapped : {0, 1}) {
        SCOPED_TRACE(testing::Message() << c.name << ", minor radius " << sense << ", swapped " << swapped);
        const TorusDef torus(&origin, &Z, 3.0, sense);
        const ConeDef cone = make_cone(c.cone);
        SurfaceIntersection *list = nullptr;
        ASSERT_EQ(raised_code([&] { list = ssi_cone_torus(&cone, &torus, swapped, nullptr); }), 0);
        Owned result(list);
        const SurfaceDef &a = swapped ? static_cast<const SurfaceDef &>(torus) : cone;
        const SurfaceDef &b = swapped ? static_cast<const SurfaceDef &>(cone) : torus;
        std::vector<bool> found(c.points.size(), false);
        int records = 0;
        for (const SurfaceIntersection *r = result.list; r != nullptr; r = r->next, ++records) {
          ASSERT_EQ(r->curve, nullptr);
          ASSERT_NE(r->start, nullptr);
          const Point3 &p = r->start->position;
          for (size_t i = 0; i < c.points.size(); ++i) {
            Vector3 d;
            if (vec3_length(point3_diff(d, p, c.points[i])) < 1e-6) found[i] = true;
          }
          const Vector3 na = ssi_test::normal_by_foot(a, p), nb = ssi_test::normal_by_foot(b, p);
          EXPECT_EQ(r->kind, vec3_dot(na, nb) > 0.0 ? SSI_SAME_NORMALS : SSI_OPPOSITE_NORMALS);
        }
        EXPECT_EQ(records, static_cast<int>(c.points.size()));
        for (size_t i = 0; i < found.size(); ++i) EXPECT_TRUE(found[i]) << "point " << i;
      }
    }
  }
}

// A cylinder about z through the tube, its side touching the inner equator (2, 0, 0) of the torus
// R = 3, rho = 1 from within the tube: the surfaces bend apart along z and together along y, so
// two curves cross at the touching point. Every sample lies on both surfaces and runs along
// nA x nB, curves pass through the touching point, and the grid over the torus misses no crossing.
TEST(ConeTorusGeneral, CylindersTouchingTheInnerEquatorFromTheTubeCrossThere) {
  const Point3 origin(0, 0, 0), touch(2, 0, 0);
  for (const double radius : {0.5, 0.8, 1.5}) {
    const ConeDef cone = make_cone({{2 + radius, 0, 0}, Z, 0, radius});
    for (const double sense : {1.0, -1.0}) {
      const TorusDef torus(&origin, &Z, 3.0, sense);
      for (const double tolerance : {1e-4, 1e-6}) {
        const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
        for (const int swapped : {0, 1}) {
          SCOPED_TRACE(testing::Message() << "radius " << radius << ", minor radius " << sense << ", tolerance "
                                          << tolerance << ", swapped " << swapped);
          SurfaceIntersection *list = nullptr;
          ASSERT_EQ(raised_code([&] { list = ssi_cone_torus(&cone, &torus, swapped, nullptr); }), 0);
          Owned result(list);
          expect_curves_on_both(result.list, cone, torus, swapped, tolerance);
          EXPECT_LT(nearest_curve(result.list, touch), 4 * tolerance);
          if (tolerance == 1e-6 && swapped == 0) {
            EXPECT_EQ(grid_misses(torus, cone, result.list, sanitized_sample_count(120)), 0);
          }
        }
      }
    }
  }
}

// A cone whose apex lies on the torus and which meets its tangent plane there alone touches the
// torus at the apex: a point record there, the torus outside the cone and the cone outside the
// tube (inside it for a cone opening into the tube). A cone opening across the hole from the inner
// equator also crosses the far side of the tube, and one opening into the tube leaves it again;
// the grid over the torus finds no crossing off the curves.
TEST(ConeTorusGeneral, ApexTouchingTheTorus) {
  const Point3 origin(0, 0, 0);
  struct Case {
    const char *name;
    ConeShape cone;
    bool curves;
    bool into_tube;
  } cases[] = {
      {"apex on the outer equator, opening outwards", {{4, 0, 0}, {1, 0, 0}, 30, 0}, false, false},
      {"apex on the top of the tube, opening upwards", {{3, 0, 1}, Z, 40, 0}, false, false},
      {"apex on the inner equator, opening across the hole", {{2, 0, 0}, {-1, 0, 0}, 30, 0}, true, false},
      {"apex on the outer equator, opening into the tube", {{4, 0, 0}, {-1, 0, 0}, 30, 0}, true, true},
      {"apex on the top of the tube, opening down into it", {{3, 0, 1}, {0.2, 0, -1}, 20, 0}, true, true},
  };
  for (const Case &c : cases) {
    for (const double sense : {1.0, -1.0}) {
      for (const int swapped : {0, 1}) {
        SCOPED_TRACE(testing::Message() << c.name << ", minor radius " << sense << ", swapped " << swapped);
        const TorusDef torus(&origin, &Z, 3.0, sense);
        const ConeDef cone = make_cone(c.cone);
        SurfaceIntersection *list = nullptr;
        ASSERT_EQ(raised_code([&] { list = ssi_cone_torus(&cone, &torus, swapped, nullptr); }), 0);
        Owned result(list);
        const int cone_code = (sense > 0) != c.into_tube ? REL_IN_FRONT : REL_BEHIND, torus_code = REL_IN_FRONT;
        int points = 0, curves = 0;
        for (const SurfaceIntersection *r = result.list; r != nullptr; r = r->next) {
          if (r->curve == nullptr) {
            ++points;
            ASSERT_NE(r->start, nullptr);
            Vector3 d;
            EXPECT_LT(vec3_length(point3_diff(d, r->start->position, c.cone.apex)), 1e-12);
            for (const auto &half : r->relation) {
              EXPECT_EQ(half[swapped ? 1 : 0], cone_code);
              EXPECT_EQ(half[swapped ? 0 : 1], torus_code);
            }
            continue;
          }
          ++curves;
          Interval range;
          r->curve->param_range(&range, nullptr);
          for (int k = 0; k <= SAMPLES; ++k) {
            Point3 p;
            r->curve->point_at(&p, range.low + (range.high - range.low) * k / SAMPLES, 0, 0);
            EXPECT_LT(torus_gap(torus, p), 2 * g_fit_tolerance);
            EXPECT_LT(cone_gap(cone, p), 2 * g_fit_tolerance);
          }
        }
        EXPECT_EQ(points, 1);
        EXPECT_EQ(curves > 0, c.curves);
        if (swapped == 0) {
          EXPECT_EQ(grid_misses(torus, cone, result.list, sanitized_sample_count(120)), 0);
        }
      }
    }
  }
}

// A cylinder of the tube's radius whose axis touches the spine at K lies in the tube along the
// meridian circle through K, and leaves it along the two branches u^2 = -4 R |rho| cos(theta)
// (u along the axis from K, theta about it from the outward radial direction) that cross the
// inner side from K + rho A to K - rho A. The circle comes in two halves from those points, the
// outer where the cylinder lies outside the tube, the inner where it lies inside (on a torus
// reaching its axis the inner half ends at the poles, beyond which it is off the torus); every
// other curve crosses along nA x nB and lies on both surfaces, and every point of the closed
// form lies on a curve. Both senses of each surface, both orders, ring, spindle and horn tori,
// two tangent points.
TEST(ConeTorusGeneral, CylinderLyingInTheTube) {
  struct Case {
    double big_r, rho;
    double angle;  // of K about the torus axis
    bool reversed;
  };
  const Case cases[] = {{3.0, 1.0, 0.5 * PI, false}, {3.0, -1.0, 0.5 * PI, false}, {3.0, 1.0, 0.5 * PI, true},
                        {2.0, 0.5, 1.1, false},      {2.0, -0.5, 4.0, true},       {1.0, 1.5, 0.3, false},
                        {1.0, -1.5, 2.0, true},      {1.0, 1.0, 0.5 * PI, false}};
  const Point3 origin(0, 0, 0);
  for (const Case &c : cases) {
    const double tube = std::fabs(c.rho);
    const TorusDef torus(&origin, &Z, c.big_r, c.rho);
    const Vector3 h(std::cos(c.angle), std::sin(c.angle), 0.0), t(-std::sin(c.angle), std::cos(c.angle), 0.0);
    const Point3 k(c.big_r * h.x, c.big_r * h.y, 0.0);
    const Point3 base(k.x - 2.0 * t.x, k.y - 2.0 * t.y, 0.0);
    ConeDef cylinder = make_cone({base, t, 0, tube});
    if (c.reversed) cylinder.reverse();
    const auto closed_form = [&](double theta, double sign) {
      const double w = tube * std::cos(theta), u = sign * 2.0 * std::sqrt(std::fmax(-c.big_r * w, 0.0));
      return Point3(k.x + u * t.x + w * h.x, k.y + u * t.y + w * h.y, tube * std::sin(theta));
    };
    for (const double tolerance : {1e-4, 1e-6}) {
      const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
      for (const int swapped : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "R " << c.big_r << ", rho " << c.rho << ", at " << c.angle
                                        << ", reversed " << c.reversed << ", swapped " << swapped
                                        << ", fit tolerance " << tolerance);
        SurfaceIntersection *got = nullptr;
        ASSERT_EQ(raised_code([&] { got = ssi_cone_torus(&cylinder, &torus, swapped, nullptr); }), 0);
        Owned result(got);
        const SurfaceDef &a = swapped ? static_cast<const SurfaceDef &>(torus) : cylinder;
        const SurfaceDef &b = swapped ? static_cast<const SurfaceDef &>(cylinder) : torus;
        int arcs = 0, poles = 0, branches = 0;
        for (const SurfaceIntersection *r = result.list; r != nullptr; r = r->next) {
          ASSERT_NE(r->curve, nullptr);
          ASSERT_NE(r->start, nullptr);
          ASSERT_NE(r->end, nullptr);
          const double low = r->start_param;
          double high = r->end_param;
          if (high <= low && r->curve->period() > 0.0) high += r->curve->period();
          // Every record runs between K + rho A and K - rho A, or from one of them to a pole.
          const Point3 ends[] = {r->start->position, r->end->position};
          int at_poles = 0;
          for (const Point3 &e : ends) {
            Vector3 d;
            point3_diff(d, e, k);
            if (std::hypot(e.x, e.y) < g_resolution) {
              ++at_poles;
              EXPECT_NEAR(std::fabs(e.z), std::sqrt(tube * tube - c.big_r * c.big_r), g_resolution);
              continue;
            }
            EXPECT_NEAR(std::fabs(d.z), tube, g_resolution);
            EXPECT_NEAR(vec3_length(d), tube, g_resolution);
          }
          const bool circle = r->kind != SSI_ORDINARY;
          if (at_poles == 0) {
            EXPECT_NEAR(ends[0].z, -ends[1].z, g_resolution);
          }
          EXPECT_LE(at_poles, circle ? 1 : 0);
          if (circle) {
            ++arcs;
            poles += at_poles;
            EXPECT_NE(r->contact_surface, nullptr);
          } else {
            ++branches;
          }
          for (int i = 0; i <= SAMPLES; ++i) {
            Point3 p;
            Vector3 d1, d2;
            r->curve->evaluate(low + (high - low) * i / SAMPLES, &p, &d1, &d2, 0, 1);
            EXPECT_LT(torus_gap(torus, p), 2 * tolerance);
            EXPECT_LT(cone_gap(cylinder, p), 2 * tolerance);
            if (circle) {
              Vector3 d;
              EXPECT_NEAR(vec3_dot(point3_diff(d, p, k), t), 0.0, 1e-9) << "off the meridian plane";
              EXPECT_NEAR(vec3_length(d), tube, 1e-9) << "off the meridian circle";
              EXPECT_GT(vec3_dot(d, h), -c.big_r - 1e-9) << "beyond the axis";
              if (i == SAMPLES / 2) ssi_test::expect_projected_side_codes(r, a, b, p, d1, 1e-3);
              continue;
            }
            const Vector3 na = ssi_test::normal_by_foot(a, p), nb = ssi_test::normal_by_foot(b, p);
            Vector3 along;
            vec3_cross(along, na, nb);
            if (vec3_length(along) > 0.1) {
              EXPECT_GT(vec3_dot(along, d1), 0.0) << "against nA x nB";
              if (i == SAMPLES / 2) ssi_test::expect_projected_side_codes(r, a, b, p, d1, 1e-3);
            }
          }
        }
        const bool ring = c.big_r > tube;
        EXPECT_EQ(arcs, ring ? 2 : 3);
        EXPECT_EQ(poles, ring ? 0 : 2);
        EXPECT_EQ(branches, 2);
        // The closed form, both branches, away from the touching points where the curves meet.
        double worst = 0.0;
        for (int i = 1; i < SAMPLES; ++i) {
          const double theta = 0.5 * PI + PI * i / SAMPLES;
          for (const double sign : {1.0, -1.0})
            worst = std::fmax(worst, nearest_curve(result.list, closed_form(theta, sign)));
        }
        EXPECT_LT(worst, 4 * tolerance);
      }
    }
  }
}

// The positions not marched yet say so rather than answering that the surfaces miss: cones whose
// apex on the torus starts branches or opens into the tube, and a cylinder of the tube's radius
// through the centre of a torus without spine.
// A torus without a spine is the sphere of its tube: a cylinder of the tube's radius through its
// centre touches it along the great circle across the cylinder's axis, one touching record with
// the kind the normals give and side codes that points offset across it confirm.
TEST(ConeTorusGeneral, CylinderThroughTheCentreOfATorusWithoutSpine) {
  const Point3 origin(0, 0, 0);
  for (const Vector3 &axis : {Vector3(1, 0, 0), Vector3(0.6, 0.8, 0)}) {
    for (const double minor : {1.5, -1.5}) {
      for (const bool reversed : {false, true}) {
        const TorusDef ball(&origin, &Z, 0.0, minor);
        ConeDef cylinder = make_cone({origin, axis, 0, 1.5});
        if (reversed) cylinder.reverse();
        for (const int swapped : {0, 1}) {
          SCOPED_TRACE(testing::Message() << "axis " << axis.x << " " << axis.y << ", minor radius " << minor
                                          << (reversed ? ", cylinder reversed" : "") << ", swapped " << swapped);
          SurfaceIntersection *list = nullptr;
          ASSERT_EQ(raised_code([&] { list = ssi_cone_torus(&cylinder, &ball, swapped, nullptr); }), 0);
          Owned result(list);
          ASSERT_NE(result.list, nullptr);
          ASSERT_EQ(result.list->next, nullptr);
          const SurfaceIntersection *r = result.list;
          ASSERT_NE(r->curve, nullptr);
          const SurfaceDef &a = swapped ? static_cast<const SurfaceDef &>(ball) : cylinder;
          const SurfaceDef &b = swapped ? static_cast<const SurfaceDef &>(cylinder) : ball;
          Interval range;
          r->curve->param_range(&range, nullptr);
          for (int k = 0; k < 8; ++k) {
            Point3 p;
            Vector3 d1, d2;
            r->curve->evaluate(range.low + (range.high - range.low) * k / 8, &p, &d1, &d2, 0, 1);
            // On the great circle across the axis: distance 1.5 from the centre, in the plane x . axis = 0.
            EXPECT_NEAR(vec3_length(Vector3(p.x, p.y, p.z)), 1.5, 1e-12);
            EXPECT_NEAR(p.x * axis.x + p.y * axis.y, 0.0, 1e-12);
            EXPECT_LT(torus_gap(ball, p), 1e-12);
            EXPECT_LT(cone_gap(cylinder, p), 1e-12);
            const Vector3 na = ssi_test::normal_by_foot(a, p), nb = ssi_test::normal_by_foot(b, p);
            // On the torus's axis (its poles) it has no normal.
            if (vec3_length(na) == 0.0 || vec3_length(nb) == 0.0) continue;
            EXPECT_EQ(r->kind, vec3_dot(na, nb) > 0.0 ? SSI_SAME_NORMALS : SSI_OPPOSITE_NORMALS);
            ssi_test::expect_projected_side_codes(r, a, b, p, d1, 1e-3);
          }
        }
      }
    }
  }
}

// A cone whose apex lies on the torus and whose two generators in the tangent plane there run
// along the torus: the curves leave and reach the apex along them and end there. Every sample lies
// on both surfaces and runs along nA x nB, two curve ends sit at the apex, and the grid over the
// torus misses no crossing.
TEST(ConeTorusGeneral, BranchesThroughAnApexOnTheTorus) {
  const Point3 origin(0, 0, 0);
  struct Case {
    const char *name;
    ConeShape cone;
  } cases[] = {
      {"apex on the outer equator, axis in the tangent plane", {{4, 0, 0}, {0, 0.6, 0.8}, 20, 0}},
      {"apex on the outer equator, axis leaning out of the tube", {{4, 0, 0}, {0.2, 0.6, 0.8}, 35, 0}},
      {"apex on the inner equator", {{2, 0, 0}, {0, 0.8, -0.6}, 25, 0}},
      {"apex on the top of the tube", {{3, 0, 1}, {0.6, 0.8, 0.1}, 30, 0}},
  };
  for (const Case &c : cases) {
    const Point3 apex = c.cone.apex;
    for (const double sense : {1.0, -1.0}) {
      const TorusDef torus(&origin, &Z, 3.0, sense);
      ConeDef cone = make_cone(c.cone);
      for (const bool reversed : {false, true}) {
        if (reversed) cone.reverse();
        for (const double tolerance : {1e-4, 1e-6}) {
          const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
          for (const int swapped : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.name << ", minor radius " << sense << (reversed ? ", cone reversed" : "")
                                            << ", tolerance " << tolerance << ", swapped " << swapped);
            SurfaceIntersection *list = nullptr;
            ASSERT_EQ(raised_code([&] { list = ssi_cone_torus(&cone, &torus, swapped, nullptr); }), 0);
            Owned result(list);
            expect_curves_on_both(result.list, cone, torus, swapped, tolerance);
            EXPECT_EQ(ends_at(result.list, apex), 2);
            if (tolerance == 1e-6 && swapped == 0) {
              EXPECT_EQ(grid_misses(torus, cone, result.list, sanitized_sample_count(120)), 0);
            }
          }
        }
      }
    }
  }
}

// At trace level 40 the marched records and the point records made beside the marcher are listed:
// a cone touching the torus at its apex alone has no traced record and one point record; one
// through the tube has traced records and no point record.
TEST(ConeTorusGeneral, TraceListsTheTracedAndSeededRecords) {
  const Point3 origin(0, 0, 0);
  const TorusDef torus(&origin, &Z, 3.0, 1.0);
  const ConeDef touching = make_cone({{4, 0, 0}, {1, 0, 0}, 30, 0});
  const ConeDef through = make_cone({{3, -3, 0}, {0, 1, 0}, 0, 0.5});
  FILE *const previous_file = g_debug_file;
  const ScopedValue<int> level(trace_surface_intersection.level, 40);
  for (const bool apex_alone : {true, false}) {
    SCOPED_TRACE(apex_alone ? "apex alone" : "through the tube");
    CapturedStream stream;
    g_debug_file = stream.file();
    SurfaceIntersection *list = nullptr;
    const int code = raised_code([&] { list = ssi_cone_torus(apex_alone ? &touching : &through, &torus, 0, nullptr); });
    g_debug_file = previous_file;
    Owned result(list);
    ASSERT_EQ(code, 0);
    const std::string text = stream.text();
    EXPECT_EQ(text.find("cone-torus: traced records: none") != std::string::npos, apex_alone) << text;
    EXPECT_EQ(text.find("cone-torus: seed point records: none") != std::string::npos, !apex_alone) << text;
    EXPECT_NE(text.find("cone-torus: traced records"), std::string::npos);
    EXPECT_NE(text.find("cone-torus: seed point records"), std::string::npos);
  }
}

// A cone or cylinder through a pole of a spindle torus (R 1, rho 2, poles at (0, 0, +-sqrt 3)),
// its tangent plane there cutting the torus's tangent cone: the curves reach the pole along those
// lines and end there. Every sample lies on both surfaces and runs along nA x nB, two curve ends
// sit at the pole, and the grid over the torus misses no crossing.
TEST(ConeTorusGeneral, BranchesThroughAPoleOfASpindleTorus) {
  const Point3 origin(0, 0, 0), pole(0, 0, std::sqrt(3.0));
  // A cone (or cylinder, angle 0) about the unit axis a whose nappe passes through the pole along
  // the unit direction n across a, at distance 1.5 from the apex (which is off the torus), turned
  // about the torus's axis: 35 degrees off the torus's parameter seam, or 0 and 180 degrees, where
  // a branch leaves the pole along the seam.
  const auto through_pole = [&](Vector3 a, Vector3 n, double angle_deg, double radius, double turn_deg) {
    const double turn_c = std::cos(turn_deg * PI / 180.0), turn_s = std::sin(turn_deg * PI / 180.0);
    a = Vector3(turn_c * a.x - turn_s * a.y, turn_s * a.x + turn_c * a.y, a.z);
    n = Vector3(turn_c * n.x - turn_s * n.y, turn_s * n.x + turn_c * n.y, n.z);
    if (angle_deg == 0.0) return ConeShape{{pole.x - radius * n.x, pole.y - radius * n.y, pole.z - radius * n.z}, a, 0, radius};
    const double c = std::cos(angle_deg * PI / 180.0), s = std::sin(angle_deg * PI / 180.0);
    const Vector3 g(c * a.x + s * n.x, c * a.y + s * n.y, c * a.z + s * n.z);
    return ConeShape{{pole.x - 1.5 * g.x, pole.y - 1.5 * g.y, pole.z - 1.5 * g.z}, a, angle_deg, 0};
  };
  struct Case {
    const char *name;
    ConeShape cone;
  };
  std::vector<Case> cases;
  for (const double turn : {35.0, 0.0, 180.0}) {
    cases.push_back({"cylinder across the axis, beside the pole", through_pole({1, 0, 0}, {0, -1, 0}, 0, 0.5, turn)});
    cases.push_back({"cylinder leaning across the axis", through_pole({0.8, 0, 0.6}, {0, -1, 0}, 0, 0.7, turn)});
    cases.push_back({"cone across the axis", through_pole({1, 0, 0}, {0, -1, 0}, 25, 0, turn)});
  }
  for (const Case &c : cases) {
    for (const double sense : {1.0, -1.0}) {
      const TorusDef spindle(&origin, &Z, 1.0, 2.0 * sense);
      const ConeDef cone = make_cone(c.cone);
      for (const double tolerance : {1e-4, 1e-6}) {
        const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
        for (const int swapped : {0, 1}) {
          SCOPED_TRACE(testing::Message() << c.name << ", axis (" << c.cone.axis.x << ", " << c.cone.axis.y
                                          << "), minor radius " << 2.0 * sense << ", tolerance " << tolerance
                                          << ", swapped " << swapped);
          SurfaceIntersection *list = nullptr;
          ASSERT_EQ(raised_code([&] { list = ssi_cone_torus(&cone, &spindle, swapped, nullptr); }), 0);
          Owned result(list);
          expect_curves_on_both(result.list, cone, spindle, swapped, tolerance);
          EXPECT_EQ(ends_at(result.list, pole), 2);
          if (tolerance == 1e-6 && swapped == 0) {
            EXPECT_EQ(grid_misses(spindle, cone, result.list, sanitized_sample_count(120)), 0);
          }
        }
      }
    }
  }
}

// Seeded cones whose apex lies on a ring or spindle torus, of any axis and angle (an isolated touch,
// a cone opening into the tube, or branches through the apex), and seeded cones and cylinders
// through a pole of the spindle torus. Every sample lies on both surfaces, and the grid over the
// torus finds no crossing off the records.
TEST(ConeTorusGeneral, SeededApexesOnTheTorusAndConesThroughAPole) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> share(0.0, 1.0);
  const Point3 origin(0, 0, 0);
  const int pairs = sanitized_sample_count(30);
  for (int i = 0; i < pairs; ++i) {
    const bool spindle = i % 3 == 2;
    const TorusDef torus(&origin, &Z, spindle ? 1.0 : 3.0, spindle ? 2.0 : 1.0);
    Interval u_range;
    torus.u_range(&u_range, nullptr);
    const Param2 uv(u_range.low + (u_range.high - u_range.low) * (0.05 + 0.9 * share(rng)), PI * (2 * share(rng) - 1));
    Point3 apex;
    torus.evaluate(&uv, &apex, nullptr, nullptr);
    const UnitVector3 axis(Vector3(2 * share(rng) - 1, 2 * share(rng) - 1, 2 * share(rng) - 1));
    const double angle = 10 + 40 * share(rng);
    ConeShape shape{apex, axis, angle, 0};
    if (spindle && i % 2 == 1) {
      // Through the upper pole instead, at distance 1.5 from the apex along a generator (or at
      // radius 0.3 to 1.3 from a cylinder's axis).
      const Point3 pole(0, 0, std::sqrt(3.0));
      Vector3 across;
      UnitVector3 n;
      vec3_normalise(n, vec3_cross(across, axis, Vector3(share(rng) - 0.5, share(rng) - 0.5, 1.0)));
      if (i % 4 == 1) {
        const double radius = 0.3 + share(rng);
        shape = {{pole.x - radius * n.x, pole.y - radius * n.y, pole.z - radius * n.z}, axis, 0, radius};
      } else {
        const double c = std::cos(angle * PI / 180.0), s = std::sin(angle * PI / 180.0);
        shape = {{pole.x - 1.5 * (c * axis.x + s * n.x), pole.y - 1.5 * (c * axis.y + s * n.y),
                  pole.z - 1.5 * (c * axis.z + s * n.z)},
                 axis, angle, 0};
      }
    }
    const ConeDef cone = make_cone(shape);
    for (const int swapped : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "pair " << i << ", swapped " << swapped);
      SurfaceIntersection *list = nullptr;
      ASSERT_EQ(raised_code([&] { list = ssi_cone_torus(&cone, &torus, swapped, nullptr); }), 0);
      Owned result(list);
      for (const SurfaceIntersection *r = result.list; r != nullptr; r = r->next) {
        if (r->curve == nullptr) {
          ASSERT_NE(r->start, nullptr);
          EXPECT_LT(torus_gap(torus, r->start->position), 1e-9);
          EXPECT_LT(cone_gap(cone, r->start->position), 1e-9);
          continue;
        }
        Interval range;
        r->curve->param_range(&range, nullptr);
        const double low = r->start != nullptr ? r->start_param : range.low;
        double high = r->end != nullptr ? r->end_param : range.high;
        if (r->start != nullptr && r->start == r->end && r->curve->period() > 0.0 && high <= low)
          high += r->curve->period();
        for (int k = 0; k <= SAMPLES; ++k) {
          Point3 p;
          r->curve->point_at(&p, low + (high - low) * k / SAMPLES, 0, 0);
          EXPECT_LT(torus_gap(torus, p), 2 * g_fit_tolerance);
          EXPECT_LT(cone_gap(cone, p), 2 * g_fit_tolerance);
        }
      }
      if (swapped == 0) {
        EXPECT_EQ(grid_misses(torus, cone, result.list, sanitized_sample_count(120)), 0);
      }
    }
  }
}

// An elliptic cylinder whose major radius is the tube's, along the spine's tangent, does not lie
// in the tube: it only touches the tube circle at the ends of its major axis, and every curve
// of the answer lies on both surfaces.
TEST(ConeTorusGeneral, EllipticCylinderAlongTheSpineIsNotInTheTube) {
  const Point3 origin(0, 0, 0);
  const TorusDef torus(&origin, &Z, 3.0, 1.0);
  ConeDef cylinder = make_cone({{0, 3, 0}, {1, 0, 0}, 0, 1.0});
  cylinder.base.ratio = 0.5;
  for (const int swapped : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "swapped " << swapped);
    SurfaceIntersection *got = nullptr;
    ASSERT_EQ(raised_code([&] { got = ssi_cone_torus(&cylinder, &torus, swapped, nullptr); }), 0);
    Owned result(got);
    for (const SurfaceIntersection *r = result.list; r != nullptr; r = r->next) {
      if (r->curve == nullptr) continue;
      Interval range;
      r->curve->param_range(&range, nullptr);
      const double low = r->start != nullptr ? r->start_param : range.low;
      double high = r->end != nullptr ? r->end_param : range.high;
      if (high <= low && r->curve->period() > 0.0) high += r->curve->period();
      for (int i = 0; i <= SAMPLES; ++i) {
        Point3 p;
        r->curve->evaluate(low + (high - low) * i / SAMPLES, &p, nullptr, nullptr, 0, 0);
        EXPECT_LT(torus_gap(torus, p), 2 * g_fit_tolerance);
        EXPECT_LT(cone_gap(cylinder, p), 2 * g_fit_tolerance);
      }
    }
  }
}

}  // namespace

// Lemon tori (R < 0: the tube's arc across the axis, both senses) crossed by cones and cylinders
// off the axis and along it: the answer follows the same formulas, every sample a number on both
// surfaces along nA x nB, in either order at fit tolerances 1e-4 and 1e-6, and the grid over the
// lemon finds no crossing away from the curves.
TEST(ConeTorusGeneral, LemonsFollowTheFormulas) {
  const Point3 origin(0, 0, 0);
  struct Case {
    const char *name;
    ConeShape cone;
  } cases[] = {
      {"cylinder across the lemon", {{0.1, -2, 0.2}, {0, 1, 0.1}, 0, 0.3}},
      {"cylinder along the axis", {{0, 0, -2}, Z, 0, 0.3}},
      {"cone from below off the axis", {{0.2, 0.1, -2}, {0.1, 0, 1}, 15, 0}},
      {"cone through the side", {{-2, 0.1, 0.3}, {1, 0, -0.1}, 12, 0}},
  };
  for (const Case &c : cases) {
    for (const double minor : {1.0, -1.0}) {
      const TorusDef lemon(&origin, &Z, -0.5, minor);
      const ConeDef cone = make_cone(c.cone);
      for (const double tolerance : {1e-4, 1e-6}) {
        const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
        for (const int swapped : {0, 1}) {
          SCOPED_TRACE(testing::Message() << c.name << ", minor radius " << minor << ", fit tolerance " << tolerance
                                          << ", swapped " << swapped);
          SurfaceIntersection *list = nullptr;
          ASSERT_EQ(raised_code([&] { list = ssi_cone_torus(&cone, &lemon, swapped, nullptr); }), 0);
          Owned result(list);
          ASSERT_NE(result.list, nullptr);
          expect_curves_on_both(result.list, cone, lemon, swapped, tolerance);
          EXPECT_EQ(grid_misses(lemon, cone, result.list, sanitized_sample_count(120)), 0);
        }
      }
    }
  }
}
