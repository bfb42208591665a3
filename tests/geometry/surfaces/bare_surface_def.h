#pragma once
// BareSurfaceDef: a surface of the normal-ruled kind that answers only what every kind must. No
// entity class carries the kind and no intersection routine takes it, so it stands for a kind a
// caller does not handle; the optional questions get the base's defaults. Its debug print names
// the kind. A test surface that answers one question its own way derives from it.

#include <cstdio>

#include "geometry/surfaces/surface_def.h"

class BareSurfaceDef : public SurfaceDef {
 public:
  SurfaceDef *clone() const override { return new BareSurfaceDef(*this); }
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
  const char *kind_name() const override { return "normal ruled"; }
  TextWriter *journal_write(TextWriter *writer) const override { return writer; }
  void debug_print(const char *label, FILE *stream) const override {
    std::fprintf(stream, "%s: %s\n", label, kind_name());
  }
};
