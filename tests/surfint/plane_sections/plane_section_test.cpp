// Outlines of planes, spheres and cones for parallel and central views, against closed forms and
// against the outline condition itself: every sampled point lies on the surface with its normal
// perpendicular to the view vector.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/normal_ruled_surface_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "surfint/plane_sections/plane_section.h"
#include "tests/support/raised_code.h"
#include "tests/surfint/plane_sections/outline_checks.h"

using outline_checks::distance;
using outline_checks::expect_outline;
using outline_checks::Outline;

namespace {

// The closed form comes from the tangent lines through an eye at distance D from the centre. They
// touch the sphere on a circle of radius r * sqrt(1 - r^2 / D^2), whose centre lies r^2 / D from C
// towards the eye. As D grows this tends to the great circle of a parallel view, at D = r it
// shrinks to a point, and for D < r there is no tangent line.
TEST(PlaneSectionSphere, CirclesPointsAndNothingByWhereTheEyeIs) {
  const Point3 C(1.0, 2.0, 3.0);
  const double r = 2.0;
  const SphereDef sphere(&C, r);
  const SphereDef reversed(&C, -r);
  const UnitVector3 d(2.0, -1.0, 2.0);
  // Since d has unit length, D is the true distance from C. The same helper places the eyes and,
  // below, the expected centres of the circles.
  const auto eye_at = [&](double D) {
    return Point3(C.x + D * d.x, C.y + D * d.y, C.z + D * d.z);
  };
  struct Case {
    const char *name;
    SectionPlane view;
    const SphereDef *surface;
    int kind;  // 0 none, 1 a point, 2 a circle
    double radius;
    double centre_offset;  // along d (the view direction for parallel views)
  };
  // With r = 2, an eye at distance 5 gives a centre offset of 4 / 5 = 0.8 and a radius of 2 *
  // sqrt(0.84), about 1.833. At 2.1 the eye almost touches the sphere, so the circle is small,
  // with radius about 0.61 and offset about 1.905.
  const Case cases[] = {
      {"parallel view: the great circle", SectionPlane(Vector3(d.x, d.y, d.z)), &sphere, 2, r, 0.0},
      {"parallel view of the reversed sphere", SectionPlane(Vector3(d.x, d.y, d.z)), &reversed, 2, r, 0.0},
      {"eye at distance 5", SectionPlane(eye_at(5.0)), &sphere, 2, r * std::sqrt(1.0 - r * r / 25.0), r * r / 5.0},
      {"eye at distance 2.1", SectionPlane(eye_at(2.1)), &sphere, 2, r * std::sqrt(1.0 - r * r / 4.41), r * r / 2.1},
      {"eye at distance 40", SectionPlane(eye_at(40.0)), &sphere, 2, r * std::sqrt(1.0 - r * r / 1600.0),
       r * r / 40.0},
      {"eye on the sphere", SectionPlane(eye_at(r)), &sphere, 1, 0.0, r},
      {"eye on the sphere within the resolution", SectionPlane(eye_at(r + 0.5 * g_resolution)), &sphere, 1, 0.0, r},
      {"eye inside", SectionPlane(eye_at(1.5)), &sphere, 0, 0.0, 0.0},
      {"eye at the centre", SectionPlane(C), &sphere, 0, 0.0, 0.0},
      // n = -x and k = -1 put the eye at R + n / k = R + x.
      {"negative curvature: the same central view",
       SectionPlane(UnitVector3(-1, 0, 0), -1.0, Point3(eye_at(5.0).x - 1.0, eye_at(5.0).y, eye_at(5.0).z)), &sphere,
       2, r * std::sqrt(1.0 - r * r / 25.0), r * r / 5.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Outline o;
    o.records = plane_section(c.surface, &c.view, nullptr, &o.plane);
    const Point3 expected_centre = eye_at(c.centre_offset);
    if (c.kind == 0) {
      // No outline means a null list and also a null plane, so a caller can test either.
      EXPECT_EQ(o.records, nullptr);
      EXPECT_EQ(o.plane, nullptr);
      continue;
    }
    // This must be an ASSERT, because the lines below dereference the first record.
    ASSERT_EQ(o.count(), 1);
    if (c.kind == 1) {
      // A point outline is a record without a curve whose two ends are the same object, not two
      // equal points. For the eye half a resolution off the sphere, the point is still expected at
      // offset r, on the sphere itself.
      EXPECT_EQ(o.records->curve, nullptr);
      ASSERT_NE(o.records->start, nullptr);
      EXPECT_EQ(o.records->start, o.records->end);
      EXPECT_LT(distance(o.records->start->position, expected_centre), 1e-12);
      continue;
    }
    ASSERT_NE(o.records->curve, nullptr);
    ASSERT_EQ(o.records->curve->kind(), CURVE_ELLIPSE);
    const auto *circle = static_cast<const EllipseDef *>(o.records->curve);
    // A full circle is closed and has no end points.
    EXPECT_EQ(o.records->start, nullptr);
    EXPECT_EQ(circle->ratio, 1.0);
    EXPECT_NEAR(vec3_length(circle->major_axis), c.radius, 1e-12);
    EXPECT_LT(distance(circle->centre, expected_centre), 1e-12);
    // The circle's normal points to the eye (away from it on a reversed sphere).
    const double sense = c.surface->radius < 0.0 ? -1.0 : 1.0;
    EXPECT_NEAR(vec3_dot(circle->normal, d), sense, 1e-12);
    ASSERT_NE(o.plane, nullptr);
    // The plane's normal points away from the eye for both senses of the sphere, unlike the
    // circle's normal, which flips with the sign of the radius.
    EXPECT_NEAR(vec3_dot(o.plane->normal, d), -1.0, 1e-12);
    expect_outline(o, *c.surface, c.view);
  }
}

// The cone of half angle 30 degrees with its apex at the origin and axis z, its base circle at
// height 1; and the cylinder of radius 1 about the z axis.
ConeDef unit_cone(double sense = 1.0) {
  const Point3 centre(0.0, 0.0, 1.0);
  const UnitVector3 axis(0.0, 0.0, 1.0);
  const Vector3 major(std::tan(M_PI / 6.0), 0.0, 0.0);
  // The sense multiplies sine and cosine together, so their ratio, tan 30, and with it the shape
  // stay the same while the surface normal is reversed.
  return ConeDef(&centre, &axis, &major, 1.0, 1.0, sense * 0.5, sense * std::sqrt(0.75));
}

// The major radius at height 1 is 0.6 instead of tan 30 = 0.577 with the same half angle, so the
// apex is not at the origin. The test therefore has to ask the cone for its apex.
ConeDef elliptic_cone() {
  const Point3 centre(0.0, 0.0, 1.0);
  const UnitVector3 axis(0.0, 0.0, 1.0);
  const Vector3 major(0.6, 0.0, 0.0);
  return ConeDef(&centre, &axis, &major, 0.5, 1.0, 0.5, std::sqrt(0.75));
}

// A sine of 0 and a cosine of 1 mean no taper, which makes this cone a cylinder without an apex.
ConeDef unit_cylinder() {
  const Point3 centre(0.0, 0.0, 0.0);
  const UnitVector3 axis(0.0, 0.0, 1.0);
  const Vector3 major(1.0, 0.0, 0.0);
  return ConeDef(&centre, &axis, &major, 1.0, 1.0, 0.0, 1.0);
}

// The number of generators depends on where the view lies relative to the cone: two from outside,
// one from on the surface, none from inside. Cones and cylinders share the table but differ in how
// their lines must end.
TEST(PlaneSectionCone, GeneratorsShareTheApexAndMeetTheOutlineCondition) {
  const ConeDef cone = unit_cone();
  const ConeDef reversed = unit_cone(-1.0);
  const ConeDef ellipse = elliptic_cone();
  const ConeDef cylinder = unit_cylinder();
  // An eye on the cone, on the generator through (tan 30, 0, 1), lies on the one tangent plane
  // through its line to the apex: it sees that generator alone, and so does a parallel view along
  // the generator.
  const Point3 on_the_cone(2.0 * 0.5, 0.0, 2.0 * std::sqrt(0.75));
  struct Case {
    const char *name;
    const ConeDef *cone;
    SectionPlane view;
    int generators;
  };
  // For an eye, compare its distance from the axis with the radius at its height: (0.1, 0, 2) is
  // 0.1 from the axis where the radius is 1.155, so it is inside and sees nothing. For a parallel
  // view, compare its angle to the axis with 30 degrees: (1, 0, 1) makes 45 and sees two
  // generators, while (0.1, 0, 1) makes about 5.7 and sees none.
  const Case cases[] = {
      {"eye beside the cone", &cone, SectionPlane(Point3(3.0, 0.5, 1.0)), 2},
      {"eye beside the reversed cone", &reversed, SectionPlane(Point3(3.0, 0.5, 1.0)), 2},
      {"eye below the apex, outside", &cone, SectionPlane(Point3(2.0, 1.0, -1.0)), 2},
      {"parallel view across the axis", &cone, SectionPlane(Vector3(1.0, 0.2, 0.0)), 2},
      {"parallel view at 45 degrees to the axis", &cone, SectionPlane(Vector3(1.0, 0.0, 1.0)), 2},
      {"elliptic cone, eye beside it", &ellipse, SectionPlane(Point3(3.0, 1.0, 2.0)), 2},
      {"eye on the cone", &cone, SectionPlane(on_the_cone), 1},
      {"parallel view along a generator", &cone, SectionPlane(Vector3(0.5, 0.0, std::sqrt(0.75))), 1},
      {"eye inside the cone", &cone, SectionPlane(Point3(0.1, 0.0, 2.0)), 0},
      {"parallel view inside the cone's angle", &cone, SectionPlane(Vector3(0.1, 0.0, 1.0)), 0},
      {"view along the axis", &cone, SectionPlane(Vector3(0.0, 0.0, 1.0)), 0},
      {"cylinder seen across", &cylinder, SectionPlane(Vector3(1.0, 0.0, 0.3)), 2},
      {"cylinder from an eye outside", &cylinder, SectionPlane(Point3(4.0, 0.0, 0.5)), 2},
      {"cylinder from an eye inside", &cylinder, SectionPlane(Point3(0.5, 0.0, 0.5)), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Outline o;
    o.records = plane_section(c.cone, &c.view, nullptr, &o.plane);
    ASSERT_EQ(o.count(), c.generators);
    if (c.generators == 0) {
      EXPECT_EQ(o.plane, nullptr);
      continue;
    }
    ASSERT_NE(o.plane, nullptr);
    expect_outline(o, *c.cone, c.view);
    const bool cylinder_case = c.cone->is_cylinder() != 0;
    Point3 apex(0.0, 0.0, 0.0);
    // A cylinder has no apex to ask for, and its branch below never reads this point.
    if (!cylinder_case) c.cone->apex(&apex);
    for (const SurfaceIntersection *r = o.records; r != nullptr; r = r->next) {
      ASSERT_EQ(r->curve->kind(), CURVE_LINE);
      if (cylinder_case) {
        // A cylinder's generators are unbounded at both ends. Their direction may run either way
        // along z, hence the absolute value.
        EXPECT_EQ(r->start, nullptr);
        EXPECT_EQ(r->end, nullptr);
        EXPECT_NEAR(std::fabs(static_cast<const LineDef *>(r->curve)->direction.z), 1.0, 1e-12);
        continue;
      }
      // Exactly one end is the apex, shared by every generator.
      EXPECT_NE(r->start == nullptr, r->end == nullptr);
      const IntersectionEndPoint *at = r->start != nullptr ? r->start : r->end;
      // Pointers are compared here, not positions: every record must refer to the one apex object
      // of the first record. Its use count then equals the number of generators, 2 for a pair and
      // 1 for a single line.
      EXPECT_EQ(at, o.records->start != nullptr ? o.records->start : o.records->end);
      EXPECT_EQ(at->use_count, c.generators);
      EXPECT_LT(distance(at->position, apex), 1e-12);
      Point3 on_line;
      // The parameter stored for the apex end must lead back to the apex on the line, so it is
      // read from the same side as the end point.
      r->curve->point_at(&on_line, r->start != nullptr ? r->start_param : r->end_param, 0, 0);
      EXPECT_LT(distance(on_line, apex), 1e-12);
    }
  }
}

// A plane's normal is constant. Seen from (1, 2, 3), the vector to the eye from any point of z = 0
// has a z component of 3, so it is nowhere perpendicular to the normal and there is no outline.
TEST(PlaneSection, PlanesHaveNoneAndOtherKindsAreRefused) {
  const Point3 origin(0.0, 0.0, 0.0);
  const Vector3 up(0.0, 0.0, 1.0);
  const PlaneDef plane(&origin, &up);
  const SectionPlane view(Point3(1.0, 2.0, 3.0));
  PlaneDef sentinel;
  // Starting from a non-null pointer shows that the call itself clears the output when it finds
  // nothing.
  PlaneDef *out = &sentinel;  // not null before the call
  EXPECT_EQ(plane_section(&plane, &view, nullptr, &out), nullptr);
  EXPECT_EQ(out, nullptr);
  const UnitVector3 x(1.0, 0.0, 0.0);
  const LineDef line(&origin, &x, 1.0);
  const NormalRuledSurfaceDef ruled(&line, &plane, nullptr);
  // A surface kind that is not handled must raise an error, so that it cannot be mistaken for the
  // null result that means an empty outline.
  EXPECT_EQ(raised_code([&] { plane_section(&ruled, &view, nullptr, nullptr); }),
            MSG_SECTION_SURFACE_KIND_UNSUPPORTED);
}

// The eye, the normal with curvature and root, and the direction are three ways to state a view.
// The first two describe the same eye at (0, 0, 4) and must give the same circle.
TEST(PlaneSection, TheEntriesBuildTheirViews) {
  const Point3 C(0.0, 0.0, 0.0);
  const SphereDef sphere(&C, 1.0);
  const Point3 eye(0.0, 0.0, 4.0);
  // The length of 3 is deliberate input: only the direction may matter, and the circle still has
  // radius 1.
  const Vector3 along(0.0, 0.0, 3.0);
  const UnitVector3 down(0.0, 0.0, -1.0);
  Outline from_eye, by, parallel;
  from_eye.records = plane_section_from_eye(&sphere, &eye, nullptr, nullptr);
  // The same eye as n = -z, k = -1 about the root R = eye - z: E = R + n / k.
  const Point3 root(0.0, 0.0, 3.0);
  by.records = plane_section_by(&sphere, &down, -1.0, &root, nullptr, nullptr);
  parallel.records = plane_section_along_direction(&sphere, &along, nullptr, nullptr);
  for (const Outline *o : {&from_eye, &by}) {
    ASSERT_EQ(o->count(), 1);
    const auto *circle = static_cast<const EllipseDef *>(o->records->curve);
    // With r = 1 and D = 4 the centre is at 1 / 4 and the radius is sqrt(15 / 16), about 0.968.
    EXPECT_NEAR(circle->centre.z, 0.25, 1e-12);
    EXPECT_NEAR(vec3_length(circle->major_axis), std::sqrt(1.0 - 1.0 / 16.0), 1e-12);
  }
  ASSERT_EQ(parallel.count(), 1);
  EXPECT_NEAR(vec3_length(static_cast<const EllipseDef *>(parallel.records->curve)->major_axis), 1.0, 1e-12);
}

}  // namespace
