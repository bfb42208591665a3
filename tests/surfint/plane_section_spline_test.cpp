// Outlines of spline surfaces: a one-patch bicubic bump and a 16 x 16-span wavy sheet for
// parallel and central views, against the outline condition, against dense sampling of where
// N . V changes sign, and with end points on every open curve.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/tolerance.h"
#include "surfint/plane_section.h"
#include "tests/pointeval/curve_surface_fixtures.h"
#include "tests/support/sanitized_build.h"
#include "tests/surfint/outline_checks.h"

using outline_checks::distance;
using outline_checks::expect_outline;
using outline_checks::expect_outline_covers_sign_changes;
using outline_checks::Outline;

namespace {

// The bump z = 0.8 (Bernstein bump of the centre net points) over [0, 1]^2: one bicubic span.
SplineSurfaceData *bump() {
  return csi_fixture::height_patch(1, 1, [](int i, int j) { return (i == 1 || i == 2) && (j == 1 || j == 2) ? 0.8 : 0.0; });
}

// 16 x 16 spans of z = 0.15 sin(3 x + 1) cos(2 y) at the Greville points.
SplineSurfaceData *wavy_sheet() {
  const std::vector<double> g = csi_fixture::greville(3, 16);
  return csi_fixture::height_patch(16, 16, [g](int i, int j) { return 0.15 * std::sin(3.0 * g[i] + 1.0) * std::cos(2.0 * g[j]); });
}

void expect_open_curves_carry_end_points(const Outline &o) {
  for (const SurfaceIntersection *r = o.records; r != nullptr; r = r->next) {
    ASSERT_NE(r->curve, nullptr);
    if (r->curve->is_closed() != 0) {
      EXPECT_EQ(r->start, nullptr);
      continue;
    }
    ASSERT_NE(r->start, nullptr);
    ASSERT_NE(r->end, nullptr);
    Point3 at;
    r->curve->point_at(&at, r->start_param, 0, 0);
    EXPECT_LT(distance(at, r->start->position), 1e-9);
    r->curve->point_at(&at, r->end_param, 0, 0);
    EXPECT_LT(distance(at, r->end->position), 1e-9);
  }
}

TEST(PlaneSectionSpline, OutlinesOfABumpAndAWavySheet) {
  struct Case {
    const char *name;
    SplineSurfaceData *(*make)();
    SectionPlane view;
  };
  const Case cases[] = {
      {"bump seen from the side", bump, SectionPlane(Vector3(1.0, 0.3, -0.2))},
      {"bump from an eye beside it", bump, SectionPlane(Point3(3.0, 0.4, 0.3))},
      {"wavy sheet seen obliquely", wavy_sheet, SectionPlane(Vector3(1.0, 0.2, -0.25))},
      {"wavy sheet from an eye", wavy_sheet, SectionPlane(Point3(-1.5, 0.3, 0.2))},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const SplineSurfaceDef surface(c.make());
    Outline o;
    o.records = plane_section(&surface, &c.view, nullptr, &o.plane);
    ASSERT_GT(o.count(), 0);
    EXPECT_EQ(o.plane, nullptr);
    // Between the relaxed points the fitted curve keeps within the fit tolerance of the
    // outline; where the surface bends sharply that leaves N . V a few times 1e-6.
    expect_outline(o, surface, c.view, g_fit_tolerance, 1e-5, g_fit_tolerance);
    expect_open_curves_carry_end_points(o);
    expect_outline_covers_sign_changes(o, surface, c.view, sanitized_sample_count(40), 1e-4);
  }
}

TEST(PlaneSectionSpline, AViewFromAboveSeesNoOutline) {
  const SplineSurfaceDef surface(bump());
  // Every normal of the bump has a positive z component above 0.1; a view straight down along z
  // meets none of them at right angles.
  const SectionPlane view(Vector3(0.0, 0.0, 1.0));
  Outline o;
  o.records = plane_section(&surface, &view, nullptr, &o.plane);
  EXPECT_EQ(o.records, nullptr);
}

}  // namespace
