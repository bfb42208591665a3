#pragma once
// A test-only spline surface of the supported class: built along a spline curve that lies on two
// surfaces. Only the class name, the defining curve and the defining value matter; the surface
// itself is the plain spline it is given.

#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_impl.h"
#include "model/files/text_writer.h"
#include "spline/surfaces/spline_surface_data.h"
#include "surfint/general/ssi_second_intersector.h"

namespace supported_fixture {

class SupportedSurfaceImpl final : public SplineSurfaceImpl {
 public:
  SupportedSurfaceImpl(SplineSurfaceData *spline, const SplineCurveDef &curve_, double value_ = 1.0)
      : SplineSurfaceImpl(spline, 0.0), curve(curve_), value(value_) {}
  const char *class_name() const override { return SUPPORTED_SURFACE_TYPE_NAME; }
  void save() const override {}
  SupportedSurfaceImpl *clone() const override {
    return new SupportedSurfaceImpl(SplineSurfaceData::copy(spline), curve, value);
  }
  // The defining curve, and with it its supports, moves with the surface.
  void transform(const Transform *t) override {
    curve.transform(t);
    SplineSurfaceImpl::transform(t);
  }
  double defining_value() const override { return value; }
  int split_u(double, SplineSurfaceImplPair *) override { return 0; }
  int split_v(double, SplineSurfaceImplPair *) override { return 0; }
  Param2 *param_of_point(Param2 *out, const Point3 *p, const Param2 *guess) const override {
    return &SplineSurfaceData::param_of_point(*out, *p, spline, guess);
  }
  void evaluate(const Param2 *uv, Point3 *point, Vector3 *d1, Vector3 *d2) const override {
    SplineSurfaceData::evaluate(*uv, spline, point, d1, d2);
  }
  TextWriter *journal_write(TextWriter *writer) const override { return writer; }
  const CurveDef *defining_curve() const override { return &curve; }

  SplineCurveDef curve;
  double value;
};

}  // namespace supported_fixture
