#pragma once
// BareSurface: a surface of the normal-ruled kind that supplies only what every kind must, for
// the tests of the base class's defaults and of code that meets a kind it does not carry.

#include <cstdio>

#include "geometry/surfaces/surface_def.h"

namespace surface_test {

class BareSurface final : public SurfaceDef {
 public:
  SurfaceDef *clone() const override { return new BareSurface(*this); }
  SurfaceDef *transform(const Transform *) override { return this; }
  SurfaceDef *reverse() override { return this; }
  UnitVector3 *normal_at_point(UnitVector3 *out, const Point3 *, const Param2 *) const override {
    *out = g_z_axis;
    return out;
  }
  void curvatures_at_point(const Point3 *, UnitVector3 *, double *, UnitVector3 *, double *,
                           const Param2 *) const override {}
  void project_point(const Point3 *, Point3 *, UnitVector3 *, CurvatureRecord *, const Param2 *,
                     Param2 *) const override {}
  int contains_point(const Point3 *, double, const Param2 *, Param2 *) const override { return 0; }
  SurfaceKind kind() const override { return SURF_NORMAL_RULED; }
  const char *kind_name() const override { return "bare"; }
  TextWriter *journal_write(TextWriter *writer) const override { return writer; }
  void debug_print(const char *, FILE *) const override {}
};

}  // namespace surface_test
