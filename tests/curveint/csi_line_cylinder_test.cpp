// Lines against right circular cylinders through csi_intersect, against the roots of the
// quadratic of the distance from the axis worked in long double: the same number of meetings, each
// on the line and the cylinder at the root's point, with the line's parameter of that point, into
// the solid first and out of it second (the other way for a reversed cylinder); bounds and a box
// keep only the meetings inside them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "curveint/csi_intersect.h"
#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/intersection_point.h"

namespace {

struct LineCylinderCase {
  const char *name;
  Point3 centre;      // a point of the axis
  Vector3 axis;       // normalised by the test
  double radius;
  bool reversed;
  Point3 root;        // of the line
  Vector3 direction;  // normalised by the test
  double scale;       // the line's parameter speed
  double t0, t1;      // bounds; both NAN for the whole line
  double box_half;    // a cube of this half-size about the origin; 0 for no box
};

struct Meeting {
  long double x, y, z, t;
  bool entering;  // the first root: into the solid (of normal sense)
};

// The roots of |w + s p|^2 = r^2, w and p the parts across the axis of the line's root offset and
// direction, ascending in the line parameter.
std::vector<Meeting> quadratic_meetings(const LineCylinderCase &c, const UnitVector3 &axis, const UnitVector3 &d) {
  const long double rel[3] = {(long double)c.root.x - c.centre.x, (long double)c.root.y - c.centre.y,
                              (long double)c.root.z - c.centre.z};
  const long double a3[3] = {axis.x, axis.y, axis.z}, d3[3] = {d.x, d.y, d.z};
  const long double rel_a = rel[0] * a3[0] + rel[1] * a3[1] + rel[2] * a3[2];
  const long double d_a = d3[0] * a3[0] + d3[1] * a3[1] + d3[2] * a3[2];
  long double w[3], p[3];
  for (int k = 0; k < 3; ++k) w[k] = rel[k] - rel_a * a3[k], p[k] = d3[k] - d_a * a3[k];
  const long double qa = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
  const long double qb = w[0] * p[0] + w[1] * p[1] + w[2] * p[2];
  const long double qc = w[0] * w[0] + w[1] * w[1] + w[2] * w[2] - (long double)c.radius * c.radius;
  const long double disc = qb * qb - qa * qc;
  std::vector<Meeting> out;
  if (disc <= 0) return out;
  for (const long double s : {(-qb - std::sqrt(disc)) / qa, (-qb + std::sqrt(disc)) / qa})
    out.push_back({c.root.x + s * d3[0], c.root.y + s * d3[1], c.root.z + s * d3[2], s / c.scale, out.empty()});
  return out;
}

const LineCylinderCase CASES[] = {
    {"across the z axis", {0, 0, 0}, {0, 0, 1}, 1.0, false, {-2, 0.3, 0.1}, {1, 0.1, 0.3}, 1.0, NAN, NAN, 0},
    {"steep, tilted axis", {1, -2, 0.5}, {0, 0.6, 0.8}, 1.5, false, {3, -1, 2}, {-1, 0.2, 2.5}, 1.0, NAN, NAN, 0},
    {"reversed sense", {1, -2, 0.5}, {0, 0.6, 0.8}, 1.5, true, {3, -1, 2}, {-1, 0.2, 2.5}, 1.0, NAN, NAN, 0},
    {"parameter speed 2.5", {0, 0, 0}, {1, 1, 0}, 0.25, false, {0.1, -0.3, -4}, {0.2, 0, 1}, 2.5, NAN, NAN, 0},
    {"nearly along the axis", {0, 0, 0}, {0, 0, 1}, 2.0, false, {0.5, 0.2, -1}, {1e-3, 2e-3, 1}, 1.0, NAN, NAN, 0},
    {"missing the cylinder", {0, 0, 0}, {0, 0, 1}, 1.0, false, {-2, 1.2, 0}, {1, 0, 0.4}, 1.0, NAN, NAN, 0},
    {"bounds holding the first", {0, 0, 0}, {0, 0, 1}, 1.0, false, {-2, 0.3, 0.1}, {1, 0.1, 0.3}, 1.0, 0.0, 2.0, 0},
    {"box holding the second", {0, 0, 0}, {0, 0, 1}, 1.0, false, {-2, 0.3, 0.1}, {1, 0.1, 0.3}, 1.0, NAN, NAN, 0},
    {"box holding both", {0, 0, 0}, {0, 0, 1}, 1.0, false, {-2, 0.3, 0.1}, {1, 0.1, 0.3}, 1.0, NAN, NAN, 3},
};

TEST(CsiLineCylinder, MeetsTheQuadraticsRoots) {
  for (const LineCylinderCase &c : CASES) {
    SCOPED_TRACE(c.name);
    const UnitVector3 axis(c.axis), d(c.direction);
    const Vector3 major = [&] {
      Vector3 side, helper(1, 0, 0);
      if (std::fabs(axis.x) > 0.9) helper = Vector3(0, 1, 0);
      vec3_cross(side, axis, helper);
      const UnitVector3 unit(side);
      return Vector3(c.radius * unit.x, c.radius * unit.y, c.radius * unit.z);
    }();
    const ConeDef cylinder(&c.centre, &axis, &major, 1.0, 1.0, 0.0, c.reversed ? -1.0 : 1.0);
    const LineDef line(&c.root, &d, c.scale);
    std::vector<Meeting> expected = quadratic_meetings(c, axis, d);
    const bool bounded = !std::isnan(c.t0);
    Point3 p0, p1;
    line.point_at(&p0, bounded ? c.t0 : 0.0, 0, 0);
    line.point_at(&p1, bounded ? c.t1 : 0.0, 0, 0);
    CurveBounds bounds = bounded ? CurveBounds(&p0, c.t0, &p1, c.t1) : CurveBounds(nullptr, 0.0, nullptr, 0.0);
    const Box3 cube(Point3(-c.box_half, -c.box_half, -c.box_half), Point3(c.box_half, c.box_half, c.box_half));
    // "box holding the second": a box about the second meeting only.
    Box3 around_second = cube;
    const bool second_only = std::string(c.name) == "box holding the second";
    if (second_only) {
      const Meeting &m = expected.at(1);
      const double h = 0.05;
      around_second = Box3(Point3(double(m.x) - h, double(m.y) - h, double(m.z) - h),
                           Point3(double(m.x) + h, double(m.y) + h, double(m.z) + h));
      expected.erase(expected.begin());
    }
    if (bounded) {
      std::vector<Meeting> inside;
      for (const Meeting &m : expected)
        if (m.t >= c.t0 && m.t <= c.t1) inside.push_back(m);
      expected = inside;
    }
    const Box3 *box = second_only ? &around_second : c.box_half > 0 ? &cube : nullptr;
    IntersectionPoint *list = csi_intersect(&line, &cylinder, &bounds, box);
    std::vector<const IntersectionPoint *> got;
    for (const IntersectionPoint *r = list; r != nullptr; r = r->next) got.push_back(r);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      const IntersectionPoint &r = *got[i];
      const Meeting &m = expected[i];
      // A few units in the last place of the point's distance along the line.
      const double tol = 1e-13 * std::fmax(1.0, std::fabs(double(m.t) * c.scale));
      EXPECT_NEAR(r.position.x, double(m.x), tol);
      EXPECT_NEAR(r.position.y, double(m.y), tol);
      EXPECT_NEAR(r.position.z, double(m.z), tol);
      EXPECT_NEAR(r.parameter, double(m.t), tol);
      EXPECT_DOUBLE_EQ(r.parameter, line.param_of_point(&r.position, nullptr));
      EXPECT_EQ(r.range_flag, 0);
      const bool entering = m.entering;
      const int in = c.reversed ? CS_OUTSIDE : CS_INSIDE, out = c.reversed ? CS_INSIDE : CS_OUTSIDE;
      EXPECT_EQ(r.relation_before, entering ? out : in);
      EXPECT_EQ(r.relation_after, entering ? in : out);
    }
    lib_free_intersection_points(list);
  }
}

}  // namespace
