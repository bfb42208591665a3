// Outlines of spline surfaces: a one-patch bicubic bump and a 16 x 16-span wavy sheet for
// parallel and central views, against the outline condition, against dense sampling of where
// N . V changes sign, and with end points on every open curve.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/settings/tolerance.h"
#include "surfint/marching/march_point.h"
#include "surfint/plane_sections/plane_section.h"
#include "surfint/plane_sections/plane_section_spline.h"
#include "surfint/marching/surface_marcher.h"
#include "tests/pointeval/evaluation/curve_surface_fixtures.h"
#include "tests/support/sanitized_build.h"
#include "tests/surfint/plane_sections/outline_checks.h"

#if defined(KERNEL_TEST_OCCT_CONTAP) && __has_include(<Contap_Contour.hxx>)
#include <Adaptor3d_TopolTool.hxx>
#include <Contap_Contour.hxx>
#include <GeomAdaptor_Surface.hxx>

#include "tests/support/spline_surface_occt.h"
#define OUTLINE_TEST_WITH_OCCT 1
#endif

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
    expect_outline(o, surface, c.view, g_fit_tolerance, 1e-6, g_fit_tolerance);
    expect_open_curves_carry_end_points(o);
    expect_outline_covers_sign_changes(o, surface, c.view, sanitized_sample_count(40), 1e-4);
  }
}

// The knot cuts on 16 x 16 spans of width 1/16: a box over spans 0 to 3 both ways is cut in v
// only (4 x 3 < 16 <= 8 x 3) through the high end of span 1; one over spans 0 to 4 in both, at
// the high end of span 2; a one-patch surface is never cut.
TEST(PlaneSectionSpline, BoxesOverManySpansAreCutAlongKnotLines) {
  struct Case {
    const char *name;
    SplineSurfaceData *(*make)();
    double reach;  // the box [0, reach]^2
    int kind;      // -1: no start point
    double u, v;
  };
  const Case cases[] = {
      {"spans 0 to 3", wavy_sheet, 4.0 / 16.0, MARCH_POINT_CUT_ONCE_0, 4.0 / 16.0, 2.0 / 16.0},
      {"spans 0 to 4", wavy_sheet, 5.0 / 16.0, MARCH_POINT_START_0, 3.0 / 16.0, 3.0 / 16.0},
      {"spans 0 to 1", wavy_sheet, 2.0 / 16.0, -1, 0.0, 0.0},
      {"one patch", bump, 1.0, -1, 0.0, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const SplineSurfaceDef surface(c.make());
    const SectionPlane view(Vector3(1.0, 0.2, -0.25));
    PlaneSectionMarchProblem problem(&surface, view);
    SurfaceMarcher *marcher = new SurfaceMarcher(&problem);
    marcher->sides[0].box = ParamBox(Interval(0.0, c.reach), Interval(0.0, c.reach));
    MarchPoint *branch = problem.start_point(marcher);
    if (c.kind < 0) {
      EXPECT_EQ(branch, nullptr);
      continue;
    }
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(branch->owner->kind, c.kind);
    EXPECT_NEAR(branch->owner->params[0].u, c.u, 1e-15);
    EXPECT_NEAR(branch->owner->params[0].v, c.v, 1e-15);
  }
}

TEST(PlaneSectionSpline, AViewFromAboveAndAnEmptyHandleSeeNoOutline) {
  const SplineSurfaceDef surface(bump());
  // Every normal of the bump has a positive z component above 0.1; a view straight down along z
  // meets none of them at right angles.
  const SectionPlane view(Vector3(0.0, 0.0, 1.0));
  Outline o;
  o.records = plane_section(&surface, &view, nullptr, &o.plane);
  EXPECT_EQ(o.records, nullptr);
  const SplineSurfaceDef empty;
  EXPECT_EQ(plane_section(&empty, &view, nullptr, nullptr), nullptr);
}

#ifdef OUTLINE_TEST_WITH_OCCT

// Parallel views of the bump and the sheet through Contap_Contour: every point of the peer's
// walked lines lies within 1e-6 of one of our curves, and every one of our curves passes within
// 1e-6 of the peer's points.
TEST(PlaneSectionSpline, TheOutlinesAreThePeersContours) {
  struct Case {
    const char *name;
    SplineSurfaceData *(*make)();
    Vector3 direction;
  };
  const Case cases[] = {
      {"bump", bump, Vector3(1.0, 0.3, -0.2)},
      {"wavy sheet", wavy_sheet, Vector3(1.0, 0.2, -0.25)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const SplineSurfaceDef surface(c.make());
    const SectionPlane view(c.direction);
    Outline o;
    o.records = plane_section(&surface, &view, nullptr, nullptr);
    Handle(GeomAdaptor_Surface) adaptor = new GeomAdaptor_Surface(occt_spline::peer_surface(surface.spline()));
    Handle(Adaptor3d_TopolTool) domain = new Adaptor3d_TopolTool(adaptor);
    Contap_Contour contour(gp_Vec(c.direction.x, c.direction.y, c.direction.z));
    contour.Perform(adaptor, domain);
    ASSERT_TRUE(contour.IsDone());
    std::vector<Point3> peer;
    int walked = 0;
    for (int l = 1; l <= contour.NbLines(); ++l) {
      const Contap_Line &line = contour.Line(l);
      if (line.TypeContour() != Contap_Walking) continue;
      ++walked;
      for (int i = 1; i <= line.NbPnts(); ++i) {
        const gp_Pnt q = line.Point(i).Value();
        peer.emplace_back(q.X(), q.Y(), q.Z());
      }
    }
    ASSERT_GT(walked, 0);
    for (const Point3 &p : peer) {
      double best = 1e300;
      for (const SurfaceIntersection *r = o.records; r != nullptr; r = r->next) {
        Point3 foot;
        r->curve->project_point(&p, &foot, nullptr, nullptr, nullptr, nullptr);
        best = std::fmin(best, distance(p, foot));
      }
      EXPECT_LT(best, 1e-6) << "peer point (" << p.x << ", " << p.y << ", " << p.z << ")";
    }
    for (const SurfaceIntersection *r = o.records; r != nullptr; r = r->next) {
      double best = 1e300;
      for (const Point3 &p : peer) {
        Point3 foot;
        r->curve->project_point(&p, &foot, nullptr, nullptr, nullptr, nullptr);
        best = std::fmin(best, distance(p, foot));
      }
      EXPECT_LT(best, 1e-6) << "a curve the peer does not find";
    }
  }
}

#endif

}  // namespace
