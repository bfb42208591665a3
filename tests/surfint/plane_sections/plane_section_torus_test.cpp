// Outlines of tori: circles in closed form for views along the axis and across it, marched
// outlines for every other view, all against the outline condition, and the marched outlines
// against dense sampling of where N . V changes sign.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "geometry/curves/ellipse_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/values/param2.h"
#include "runtime/settings/tolerance.h"
#include "surfint/plane_sections/plane_section.h"
#include "tests/support/sanitized_build.h"
#include "tests/surfint/plane_sections/outline_checks.h"

using outline_checks::distance;
using outline_checks::expect_outline;
using outline_checks::expect_outline_covers_sign_changes;
using outline_checks::Outline;

namespace {

TorusDef torus(double major, double minor) {
  const Point3 centre(1.0, -1.0, 2.0);
  const Vector3 axis(0.0, 0.6, 0.8);
  return TorusDef(&centre, &axis, major, minor);
}

int distinct_end_points(const Outline &o) {
  std::set<const IntersectionEndPoint *> ends;
  for (const SurfaceIntersection *r = o.records; r != nullptr; r = r->next) {
    if (r->start != nullptr) ends.insert(r->start);
    if (r->end != nullptr) ends.insert(r->end);
  }
  return static_cast<int>(ends.size());
}

TEST(PlaneSectionTorus, AlongTheAxisTheOuterAndInnerEquators) {
  const TorusDef ring = torus(3.0, 1.0);
  const SectionPlane view(Vector3(0.0, 0.6, 0.8));
  Outline o;
  o.records = plane_section(&ring, &view, nullptr, &o.plane);
  ASSERT_EQ(o.count(), 2);
  std::vector<double> radii;
  for (const SurfaceIntersection *r = o.records; r != nullptr; r = r->next) {
    ASSERT_EQ(r->curve->kind(), CURVE_ELLIPSE);
    const auto *circle = static_cast<const EllipseDef *>(r->curve);
    radii.push_back(vec3_length(circle->major_axis));
    EXPECT_LT(distance(circle->centre, ring.centre), 1e-12);
  }
  EXPECT_NEAR(std::fmin(radii[0], radii[1]), 2.0, 1e-12);
  EXPECT_NEAR(std::fmax(radii[0], radii[1]), 4.0, 1e-12);
  ASSERT_NE(o.plane, nullptr);
  EXPECT_NEAR(std::fabs(vec3_dot(o.plane->normal, ring.axis)), 1.0, 1e-12);
  expect_outline(o, ring, view);
}

// From the centre the view is about the axis: the circles where the lines from the centre touch
// the tube. A view without a direction sees nothing.
TEST(PlaneSectionTorus, AnEyeAtTheCentreAndAViewWithoutDirection) {
  const TorusDef ring = torus(3.0, 1.0);
  const SectionPlane from_centre(ring.centre);
  Outline o;
  o.records = plane_section(&ring, &from_centre, nullptr, &o.plane);
  ASSERT_EQ(o.count(), 2);
  expect_outline(o, ring, from_centre);
  const SectionPlane nowhere(UnitVector3(), 0.0, Point3(0.0, 0.0, 0.0));
  PlaneDef sentinel;
  PlaneDef *plane = &sentinel;
  EXPECT_EQ(plane_section(&ring, &nowhere, nullptr, &plane), nullptr);
  EXPECT_EQ(plane, nullptr);
}

TEST(PlaneSectionTorus, FromAPointOnTheAxisTwoCirclesWithoutAPlane) {
  for (const double minor : {1.0, -1.0}) {
    SCOPED_TRACE(minor);
    const TorusDef ring = torus(3.0, minor);
    const SectionPlane view(Point3(1.0, -1.0 + 6.0, 2.0 + 8.0));  // the centre plus 10 along the axis
    Outline o;
    o.records = plane_section(&ring, &view, nullptr, &o.plane);
    ASSERT_EQ(o.count(), 2);
    EXPECT_EQ(o.plane, nullptr);
    expect_outline(o, ring, view);
  }
}

TEST(PlaneSectionTorus, AcrossTheAxisArcsBetweenSharedEndPoints) {
  struct Case {
    const char *name;
    double major, minor;
    int arcs, ends;
  };
  const Case cases[] = {
      {"ring torus", 3.0, 1.0, 8, 4},
      {"ring torus of reversed sense", 3.0, -1.0, 8, 4},
      {"spindle torus", 1.0, 2.0, 10, 6},
  };
  // Across the axis (0, 0.6, 0.8).
  const SectionPlane view(Vector3(1.0, 0.8, -0.6));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const TorusDef t = torus(c.major, c.minor);
    Outline o;
    o.records = plane_section(&t, &view, nullptr, &o.plane);
    EXPECT_EQ(o.count(), c.arcs);
    EXPECT_EQ(distinct_end_points(o), c.ends);
    EXPECT_EQ(o.plane, nullptr);
    for (const SurfaceIntersection *r = o.records; r != nullptr; r = r->next) {
      ASSERT_NE(r->start, nullptr);
      ASSERT_NE(r->end, nullptr);
      EXPECT_GT(r->end_param, r->start_param);
      Point3 at;
      r->curve->point_at(&at, r->start_param, 0, 0);
      EXPECT_LT(distance(at, r->start->position), 1e-12);
      r->curve->point_at(&at, r->end_param, 0, 0);
      EXPECT_LT(distance(at, r->end->position), 1e-12);
    }
    expect_outline(o, t, view);
  }
}

TEST(PlaneSectionTorus, ObliqueViewsAreMarched) {
  struct Case {
    const char *name;
    double major, minor;
    SectionPlane view;
    double off_outline;
    int ends;  // distinct end points: the crossings the curves share
  };
  const Case cases[] = {
      {"ring torus, parallel at 45 degrees", 3.0, 1.0, SectionPlane(Vector3(1.0, 0.6, 0.8)), g_fit_tolerance, 0},
      {"ring torus, eye above and aside", 3.0, 1.0, SectionPlane(Point3(9.0, 5.0, 9.0)), g_fit_tolerance, 0},
      {"spindle torus, parallel at 45 degrees", 1.0, 2.0, SectionPlane(Vector3(1.0, 0.6, 0.8)), g_fit_tolerance, 0},
      // Views more than 60 degrees from the axis see the outline through both apexes, where the
      // curves share their end points.
      {"spindle torus, parallel at 70 degrees", 1.0, 2.0, SectionPlane(Vector3(0.940, 0.205, 0.274)),
       g_fit_tolerance, 2},
      {"spindle torus, parallel at 85 degrees", 1.0, 2.0, SectionPlane(Vector3(1.0, 0.3, -0.1)), g_fit_tolerance, 2},
      // The eye sees the lower apex about 59 degrees from the axis: only the upper one is on the
      // outline.
      {"spindle torus, eye aside", 1.0, 2.0, SectionPlane(Point3(9.0, 0.8, 4.4)), g_fit_tolerance, 1},
      // An eye in the plane of the tube's top circle sees the outline cross itself twice there;
      // beside the crossings the fit strays a little further from the outline.
      {"ring torus, eye in the plane of the top circle", 3.0, 1.0, SectionPlane(Point3(7.0, -0.4, 2.8)),
       5.0 * g_fit_tolerance, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const TorusDef t = torus(c.major, c.minor);
    Outline o;
    o.records = plane_section(&t, &c.view, nullptr, &o.plane);
    ASSERT_GT(o.count(), 0);
    EXPECT_EQ(o.plane, nullptr);
    EXPECT_EQ(distinct_end_points(o), c.ends);
    for (const SurfaceIntersection *r = o.records; r != nullptr; r = r->next) {
      Point3 at;
      if (r->start != nullptr) {
        EXPECT_LT(distance(*r->curve->point_at(&at, r->start_param, 0, 0), r->start->position), 1e-9);
      }
      if (r->end != nullptr) {
        EXPECT_LT(distance(*r->curve->point_at(&at, r->end_param, 0, 0), r->end->position), 1e-9);
      }
    }
    expect_outline(o, t, c.view, g_fit_tolerance, 1e-6, c.off_outline);
    expect_outline_covers_sign_changes(o, t, c.view, sanitized_sample_count(72), 1e-4);
  }
}

}  // namespace
