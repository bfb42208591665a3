#pragma once
// HandleParamCurveImpl: a parameter-space curve that is one of the two parameter curves a spline
// curve carries. It holds its own handle on the spline curve (sharing the spline curve's
// implementation) and answers through it; shifting and joining are left to the spline curve.

#include "geometry/curves/param_curve_impl.h"

class SplineCurveDef;
class TextReader;

extern const char *const HANDLE_PARAM_CURVE_CLASS_NAME;

class HandleParamCurveImpl final : public ParamCurveImpl {
 public:
  // Empty: no curve, side 1 (for the restore).
  HandleParamCurveImpl() = default;
  // A copy of the curve; side 1: its first surface and parameter curve, 0: its second.
  HandleParamCurveImpl(const SplineCurveDef *curve, int side);
  ~HandleParamCurveImpl() override;

  const char *class_name() const override { return HANDLE_PARAM_CURVE_CLASS_NAME; }
  // Class names, sides and curves equal.
  int equals(const SharedDef *other) const override;
  void save() const override;
  HandleParamCurveImpl *clone() const override;
  void transform(const Transform *t) override;
  const ParamCurveData *spline() const override;
  double fit_tolerance() const override;
  const SurfaceDef *surface() const override;
  // Nothing: the spline curve's parameters are its own.
  void shift_params(double) override {}
  void map_range(double a, double b) override;
  // Through the spline curve's split: the new implementation holds the part before t.
  void split(double t, const Param2 *uv, ParamCurveImplPair *pair) override;
  // Nothing: a spline curve is joined as a spline curve.
  void append(ParamCurveImpl *) override {}
  void evaluate(double t, Param2 *uv, ParamVec2 *d1, ParamVec2 *d2) const override;
  TextWriter *journal_write(TextWriter *writer) const override;
  void debug_print_body(const char *label, int brief, FILE *stream) const override;

  // The fields in the order written (the curve's handle fields, the side), read into an empty
  // implementation.
  void restore_fields();
  void journal_read_fields(TextReader *reader);

 private:
  SplineCurveDef *curve = nullptr;  // owned
  int side = 1;
};
