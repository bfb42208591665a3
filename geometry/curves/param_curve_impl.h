#pragma once
// ParamCurveImpl: the shared implementation behind a ParamCurveDef, a curve in the parameter plane
// (u, v) of a surface. Its parameter is its own: a reversed handle maps its parameter s to -s
// before it calls in, and adds its offset to the points it is given back. Outputs passed as null
// are not computed.

#include <cstdio>

#include "geometry/spline/shared_impl.h"
#include "runtime/values/param2.h"
#include "runtime/values/param_box.h"

struct Interval;
struct ParamCurveData;
class SurfaceDef;
class TextWriter;

// The default fit tolerance (a handle without implementation, an empty spline implementation).
constexpr double PARAM_CURVE_DEFAULT_TOLERANCE = 0.0;
// The period of a curve that is not periodic; the curve-on-surface kind compares periods with it.
constexpr double PARAM_CURVE_NO_PERIOD = 0.0;
// The box of a curve is widened by this multiple of its fit tolerance turned into parameter units.
constexpr double PARAM_CURVE_BOX_MARGIN_FACTOR = 2.0;

class ParamCurveImpl;

// The two pieces of a split, in the implementation's parameter order; either may be null.
struct ParamCurveImplPair {
  ParamCurveImpl *before = nullptr;
  ParamCurveImpl *after = nullptr;
};

class ParamCurveImpl : public SharedImpl {
 public:
  // A heading line with the label, then the body.
  void debug_print(const char *label, int brief, FILE *stream) const override;
  ParamCurveImpl *clone() const override = 0;

  // The 2-D spline that carries the curve (not handed over); null while being restored.
  virtual const ParamCurveData *spline() const = 0;
  // The distance in space within which the curve follows the true curve.
  virtual double fit_tolerance() const = 0;
  // The surface whose parameter plane the curve lies in (not handed over), or null.
  virtual const SurfaceDef *surface() const = 0;
  virtual void shift_params(double delta) = 0;
  // Re-parameterises the curve linearly onto [a, b].
  virtual void map_range(double a, double b) = 0;
  // Splits at t into the pair; uv, when given, is the point at t.
  virtual void split(double t, const Param2 *uv, ParamCurveImplPair *pair) = 0;
  // Joins other onto the end of this curve (what other keeps is the kind's).
  virtual void append(ParamCurveImpl *other) = 0;
  virtual void evaluate(double t, Param2 *uv, ParamVec2 *d1, ParamVec2 *d2) const = 0;
  // The class name, a separator and the fields.
  virtual TextWriter *journal_write(TextWriter *writer) const = 0;
  // The debug print without its heading line.
  virtual void debug_print_body(const char *label, int brief, FILE *stream) const = 0;

  Interval *param_range(Interval *out) const;
  // The range length for a periodic spline, else PARAM_CURVE_NO_PERIOD.
  double period() const;
  // The spline's box widened by the fit tolerance measured in parameter units at mid-range.
  ParamBox *box(ParamBox *out) const;
};
