#pragma once
// SplineParamCurveImpl: a parameter-space curve held as its own 2-D spline, with the surface it
// lies on and the space distance within which it follows the true curve.

#include "geometry/curves/param_curve_impl.h"

class TextReader;

extern const char *const SPLINE_PARAM_CURVE_CLASS_NAME;

// The saved fields of a spline parameter curve: the record of the kind, and the whole
// parameter-curve record of files before the implementations were shared.
void spline_param_curve_save_fields(const ParamCurveData *spline, double fit_tolerance,
                                    const SurfaceDef *surface);

class SplineParamCurveImpl : public ParamCurveImpl {
 public:
  // Empty: no spline, the default tolerance, no surface (for the restore).
  SplineParamCurveImpl() = default;
  // Takes over the spline and clones the surface (null stays null).
  SplineParamCurveImpl(ParamCurveData *spline, double fit_tolerance, const SurfaceDef *surface);
  ~SplineParamCurveImpl() override;

  const char *class_name() const override { return SPLINE_PARAM_CURVE_CLASS_NAME; }
  // Class names, tolerances (exactly), splines and surfaces equal.
  int equals(const SharedDef *other) const override;
  void save() const override;
  SplineParamCurveImpl *clone() const override;
  // The spline stays; the tolerance scales and the surface moves.
  void transform(const Transform *t) override;
  const ParamCurveData *spline() const override { return spline_; }
  double fit_tolerance() const override { return fit_tolerance_; }
  const SurfaceDef *surface() const override { return surface_; }
  void shift_params(double delta) override;
  void map_range(double a, double b) override;
  // This object keeps the part before t.
  void split(double t, const Param2 *uv, ParamCurveImplPair *pair) override;
  // other's spline is joined on and taken from it.
  void append(ParamCurveImpl *other) override;
  void evaluate(double t, Param2 *uv, ParamVec2 *d1, ParamVec2 *d2) const override;
  TextWriter *journal_write(TextWriter *writer) const override;
  void debug_print_body(const char *label, int brief, FILE *stream) const override;

  // The fields in the order written (spline, tolerance, surface), read into an empty
  // implementation; the older parameter-curve records are read so too.
  void restore_fields();
  void journal_read_fields(TextReader *reader);

 private:
  ParamCurveData *spline_ = nullptr;
  double fit_tolerance_ = PARAM_CURVE_DEFAULT_TOLERANCE;
  SurfaceDef *surface_ = nullptr;
};
