// Ellipses in planes along a circular cylinder's axis (a torus's meridians against the cylinders
// of its parallels), against dense sampling of the signed distance from the cylinder: every
// crossing where the distance changes sign, in order along the ellipse, with the sides the
// cylinder's sense gives; and a touch from the side the ellipse stays on where its plane, or the
// ellipse, is tangent to the cylinder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "curveint/csi_intersect.h"
#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/surfaces/cone_def.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/intersection_point.h"

namespace {

constexpr double PI_ = 3.14159265358979323846;
constexpr int SAMPLES = 40000;

// The cylinder of radius r about the line through (1, -2, 0.5) along (0, 0.6, 0.8); reversed: its
// normal points at the axis.
struct Cylinder {
  Point3 root{1, -2, 0.5};
  UnitVector3 axis{Vector3(0, 0.6, 0.8)};
  double r = 1.5;
  bool reversed = false;
  ConeDef def() const {
    const Vector3 major(r, 0, 0);
    const double s = reversed ? -1.0 : 1.0;
    return ConeDef(&root, &axis, &major, 1.0, 1.0, 0.0, s);
  }
  double distance(const Point3 &p) const {
    Vector3 d;
    point3_diff(d, p, root);
    const double along = vec3_dot(d, axis);
    return std::sqrt(std::fmax(0.0, vec3_dot(d, d) - along * along)) - r;
  }
};

// The ellipse in the plane along the axis at the given offset from it, centred at height h along
// the axis and a distance c across it (in the plane), its major axis turned by angle from the axis.
EllipseDef ellipse_along(const Cylinder &cyl, double offset, double h, double c, double a, double ratio, double angle) {
  const UnitVector3 normal(Vector3(1, 0, 0));  // square to the axis (0, 0.6, 0.8)
  Vector3 side;
  vec3_cross(side, normal, cyl.axis);
  const Point3 centre(cyl.root.x + offset * normal.x + h * cyl.axis.x + c * side.x,
                      cyl.root.y + offset * normal.y + h * cyl.axis.y + c * side.y,
                      cyl.root.z + offset * normal.z + h * cyl.axis.z + c * side.z);
  const Vector3 major(a * (std::cos(angle) * cyl.axis.x + std::sin(angle) * side.x),
                      a * (std::cos(angle) * cyl.axis.y + std::sin(angle) * side.y),
                      a * (std::cos(angle) * cyl.axis.z + std::sin(angle) * side.z));
  return EllipseDef(&centre, &normal, &major, ratio);
}

struct Crossing {
  double t;
  bool entering;  // from outside the cylinder's solid to inside
};

// The sign changes of the distance over one period from parameter 0, by bisection.
std::vector<Crossing> sampled_crossings(const EllipseDef &e, const Cylinder &cyl) {
  const auto f = [&](double t) {
    Point3 p;
    e.position_at(&p, t);
    return cyl.distance(p);
  };
  std::vector<Crossing> out;
  const double step = 2 * PI_ / SAMPLES;
  double t0 = 0.0, f0 = f(0.0);
  for (int i = 1; i <= SAMPLES; ++i) {
    const double t1 = i * step, f1 = f(t1);
    if ((f0 < 0) != (f1 < 0)) {
      double lo = t0, hi = t1;
      for (int k = 0; k < 60; ++k) {
        const double mid = 0.5 * (lo + hi);
        ((f(mid) < 0) == (f0 < 0) ? lo : hi) = mid;
      }
      out.push_back({0.5 * (lo + hi), f1 < 0});
    }
    t0 = t1, f0 = f1;
  }
  return out;
}

// The parameter of a record in [0, 2 pi).
double in_period(double t) {
  t = std::fmod(t, 2 * PI_);
  return t < 0 ? t + 2 * PI_ : t;
}

TEST(CsiEllipseCylinder, EllipsesInPlanesAlongTheAxisCrossWhereTheDistanceChangesSign) {
  const struct {
    const char *name;
    double offset, h, c, a, ratio, angle;
  } cases[] = {
      {"meridian circle through the axis plane, crossing one line", 0.0, 0.3, 1.5, 1.0, 1.0, 0.0},
      {"circle across both lines", 0.0, -0.4, 0.2, 2.0, 1.0, 0.0},
      {"circle inside, between the lines", 0.0, 0.0, 0.0, 1.0, 1.0, 0.0},
      {"circle outside, beyond one line", 0.0, 0.0, 4.0, 1.0, 1.0, 0.0},
      {"ellipse turned in an offset plane", 0.9, 1.0, 0.5, 2.5, 0.4, 0.7},
      {"ellipse along the axis, across both lines", -1.2, 0.0, 0.0, 3.0, 0.25, 0.0},
      {"circle in a plane a micron inside the tangent plane", 1.5 - 1e-6, 0.0, 0.0, 0.5, 1.0, 0.0},
      {"circle in a plane beyond the cylinder", 1.5 + 1e-6, 0.0, 0.0, 0.5, 1.0, 0.0},
  };
  for (const bool reversed : {false, true}) {
    Cylinder cyl;
    cyl.reversed = reversed;
    const ConeDef def = cyl.def();
    for (const auto &c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (reversed ? ", reversed" : ""));
      const EllipseDef e = ellipse_along(cyl, c.offset, c.h, c.c, c.a, c.ratio, c.angle);
      const std::vector<Crossing> truth = sampled_crossings(e, cyl);
      CurveBounds bounds(&e, nullptr, nullptr);
      IntersectionPoint *list = csi_intersect(&e, &def, &bounds, nullptr);
      std::vector<const IntersectionPoint *> records;
      for (const IntersectionPoint *r = list; r != nullptr; r = r->next) records.push_back(r);
      ASSERT_EQ(records.size(), truth.size());
      // The sampling starts at parameter 0; the records run in parameter order from the seam.
      std::vector<const IntersectionPoint *> ordered(records);
      std::sort(ordered.begin(), ordered.end(), [](const IntersectionPoint *x, const IntersectionPoint *y) {
        return in_period(x->parameter) < in_period(y->parameter);
      });
      for (size_t i = 0; i + 1 < records.size(); ++i) EXPECT_LE(records[i]->parameter, records[i + 1]->parameter);
      for (size_t i = 0; i < truth.size(); ++i) {
        SCOPED_TRACE(i);
        Point3 expected;
        e.position_at(&expected, truth[i].t);
        Vector3 off;
        EXPECT_LT(vec3_length(point3_diff(off, ordered[i]->position, expected)), 1e-9);
        // Inside the solid is inside the cylinder unless it is reversed.
        const bool into_inside = truth[i].entering != reversed;
        EXPECT_EQ(ordered[i]->relation_before, into_inside ? CS_OUTSIDE : CS_INSIDE);
        EXPECT_EQ(ordered[i]->relation_after, into_inside ? CS_INSIDE : CS_OUTSIDE);
      }
      lib_free_intersection_points(list);
    }
  }
}

// A circle touching a line of the cylinder's section from either side, and a circle in the
// cylinder's tangent plane crossing the line of contact: one touch each, from the side the
// circle stays on, at the closed-form point.
TEST(CsiEllipseCylinder, TangentEllipsesTouchFromTheSideTheyStayOn) {
  Cylinder cyl;
  const ConeDef def = cyl.def();
  Vector3 side;
  vec3_cross(side, Vector3(1, 0, 0), cyl.axis);
  const struct {
    const char *name;
    double offset, c, a;
    double touch_c;                    // where the touches lie across the axis, in the plane
    std::vector<double> touch_heights;  // and along it
    int state;
  } cases[] = {
      {"meridian touching the line from outside", 0.0, 2.5, 1.0, 1.5, {0.0}, CS_TOUCH_OUTSIDE},
      {"circle touching the line from inside", 0.0, 0.5, 1.0, 1.5, {0.0}, CS_TOUCH_INSIDE},
      {"circle in the tangent plane", 1.5, 0.0, 0.8, 0.0, {-0.8, 0.8}, CS_TOUCH_OUTSIDE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const EllipseDef e = ellipse_along(cyl, c.offset, 0.0, c.c, c.a, 1.0, 0.0);
    CurveBounds bounds(&e, nullptr, nullptr);
    IntersectionPoint *list = csi_intersect(&e, &def, &bounds, nullptr);
    for (const double h : c.touch_heights) {
      SCOPED_TRACE(h);
      const Point3 at(cyl.root.x + c.offset + c.touch_c * side.x + h * cyl.axis.x,
                      cyl.root.y + c.touch_c * side.y + h * cyl.axis.y,
                      cyl.root.z + c.touch_c * side.z + h * cyl.axis.z);
      int touches = 0;
      for (const IntersectionPoint *r = list; r != nullptr; r = r->next) {
        Vector3 off;
        if (vec3_length(point3_diff(off, r->position, at)) < 1e-6) {
          ++touches;
          EXPECT_EQ(r->relation_before, c.state);
          EXPECT_EQ(r->relation_after, c.state);
        }
      }
      EXPECT_EQ(touches, 1);
    }
    lib_free_intersection_points(list);
  }
}

}  // namespace
