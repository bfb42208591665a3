#include "pointeval/surface_pairs/param_curve_on_surface.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/pointeval/evaluation/curve_surface_fixtures.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spline_closure.h"

namespace {

struct LineCase {
  const char *name;
  SplineSurfaceData *(*surface)();
  Point3 from, to;
  // The parameters of the surface point at (x, y): both surfaces are graphs over the plane.
};

SplineSurfaceData *flat() { return csi_fixture::plane_patch(2, 1); }
// z = y (x - 1/2): the line y = 1/2, z = (x - 1/2) / 2 lies on it.
SplineSurfaceData *twisted() {
  return csi_fixture::height_patch(1, 1, [](int i, int j) { return (i / 3.0 - 0.5) * (j / 3.0); });
}

}  // namespace

// Lines lying on graph surfaces S(u, v) = (u, v, h(u, v)): the image is (x(t), y(t)) at every
// parameter, within the fit's accuracy, over the whole range and over a part of it.
TEST(FitParamCurveOnSurface, ImageOfALineOnAGraph) {
  const LineCase cases[] = {
      {"plane", flat, Point3(0.1, 0.2, 0.0), Point3(0.9, 0.7, 0.0)},
      {"twisted", twisted, Point3(0.05, 0.5, -0.225), Point3(0.95, 0.5, 0.225)},
  };
  for (const LineCase &c : cases) {
    SCOPED_TRACE(c.name);
    csi_fixture::CurveSurfacePair pair(csi_fixture::spline_line(c.from, c.to, 2), c.surface());
    for (const Interval part : {Interval(0.0, 1.0), Interval(0.25, 0.6)}) {
      SCOPED_TRACE(part.low);
      ParamCurveData *image =
          fit_param_curve_on_surface(&pair.curve, part.low, part.high, pair.surface_adaptor.get());
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->closure, CLOSURE_OPEN);
      Interval range;
      ParamCurveData::param_range(range, image);
      EXPECT_NEAR(range.low, part.low, 1e-12);
      EXPECT_NEAR(range.high, part.high, 1e-12);
      for (int k = 0; k <= 40; ++k) {
        const double t = part.low + (part.high - part.low) * k / 40.0;
        Point3 p;
        pair.curve.point_at(&p, t, 0, 0);
        Param2 uv;
        ParamCurveData::point_at(uv, t, image);
        EXPECT_NEAR(uv.u, p.x, 1e-9);
        EXPECT_NEAR(uv.v, p.y, 1e-9);
      }
      ParamCurveData::destroy(&image);
    }
  }
}
