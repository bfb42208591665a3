#pragma once
// ParamCurveDef: a curve in the parameter plane (u, v) of a surface, as a small handle over a
// shared ParamCurveImpl. Each handle has its own sense of travel and a constant displacement in
// the parameter plane:
//   uv(s) = impl.uv(t) + offset, with t = -s when reversed;
// the first derivative is impl's, negated when reversed; the second is impl's. A handle without
// implementation answers null for its spline and surface and the default tolerance; the other
// queries need an implementation.

#include <cstdio>

#include "runtime/values/param2.h"
#include "runtime/values/param_box.h"

struct Interval;
struct ParamCurveData;
struct Point3;
struct Transform;
class CurveDef;
class ParamCurveImpl;
class SplineCurveDef;
class SurfaceDef;
class TextReader;
class TextWriter;
class NamedOption;

extern const char *const PARAM_CURVE_DEF_CLASS_NAME;
// The offset of every new handle, in both components.
constexpr double PARAM_CURVE_DEFAULT_OFFSET = 0.0;
// Between the implementation's class name and the handle's in the type name.
constexpr char PARAM_CURVE_TYPE_NAME_SEPARATOR = '/';
// Bytes of the type-name buffer, terminator included.
constexpr int PARAM_CURVE_TYPE_NAME_BUFFER = 40;

// On: a parameter curve's debug print names its surface instead of printing it.
extern NamedOption opt_param_curve_brief_print;

class ParamCurveDef {
 public:
  // Without curve.
  ParamCurveDef() = default;
  // A new spline implementation: takes the spline over and clones the surface.
  ParamCurveDef(ParamCurveData *spline, double fit_tolerance, const SurfaceDef *surface);
  // The parameter curve of a spline curve (a copy of it is held): of its first surface for
  // |n| = 1, else of its second; reversed for n < 0.
  ParamCurveDef(const SplineCurveDef *curve, int n);
  // Shares the implementation (null: without curve).
  explicit ParamCurveDef(ParamCurveImpl *impl);
  ParamCurveDef(const ParamCurveDef &other);
  ParamCurveDef &operator=(const ParamCurveDef &other) { return assign(other); }
  ~ParamCurveDef();

  // Takes a use of the source's implementation first, so assigning a handle to itself is safe.
  ParamCurveDef &assign(const ParamCurveDef &other);

  // Makes this the parameter-space image on surface of curve, which lies on it, fitted within
  // tolerance; the handle's sense and offset are kept. 18008 when no image could be fitted.
  // Defined with the projected-curve fitter it uses (geometry/spline/).
  void from_projection(const CurveDef *curve, const SurfaceDef *surface, double tolerance);

  ParamCurveImpl *implementation() const { return impl; }
  bool is_reversed() const { return reversed != 0; }
  const ParamVec2 &offset() const { return offset_; }
  const ParamCurveData *spline() const;
  const SurfaceDef *surface() const;
  double fit_tolerance() const;

  void evaluate(double s, Param2 *uv, ParamVec2 *d1, ParamVec2 *d2) const;
  Param2 *uv_at(Param2 *out, double s) const;
  ParamVec2 *derivative_at(ParamVec2 *out, double s) const;
  Interval *param_range(Interval *out) const;
  // The length of the range when the spline is periodic, else PARAM_CURVE_NO_PERIOD.
  double period() const;
  // The implementation's box moved by the offset.
  ParamBox *box(ParamBox *out) const;

  void reverse() { reversed ^= 1; }
  ParamCurveDef *reversed_copy(ParamCurveDef *out) const;
  // A copy moved by d in the parameter plane; and one moved by -d.
  ParamCurveDef *shifted(ParamCurveDef *out, const ParamVec2 *d) const;
  ParamCurveDef *shifted_back(ParamCurveDef *out, const ParamVec2 *d) const;
  // Through the implementations' transformed-copy cache: a shared implementation never changes.
  void transform(const Transform *t);
  // Copy on write: a shared implementation is replaced by its clone; a private one drops its
  // cached copies.
  void make_unique();
  // Re-parameterises the curve linearly onto [a, b] of the handle's parameter.
  void map_range(double a, double b);
  // The part before s as a new heap handle (possibly without curve), this one keeping the part
  // after s; a periodic curve is opened instead into one period from s and the piece is empty.
  // uv, when given, is the point at s. Null without implementation.
  ParamCurveDef *split_at(double s, const Param2 *uv);
  // Makes the implementation private and changes the curve so that its point at s is uv: at an
  // end of a clamped spline the end control point moves there; elsewhere a knot of full
  // multiplicity goes in at s and the control point the curve then passes through moves. Null,
  // changing nothing, without a spline or when the spline cannot be changed so.
  ParamCurveDef *point_at(double s, const Param2 *uv);
  // The surface parameter of p, starting from the curve's point at s.
  Param2 *surface_param_of_point(Param2 *out, const Point3 *p, double s) const;
  // The implementation's class name, the separator and the handle's, in a static buffer that
  // the next call overwrites; a name too long for both is cut to the buffer.
  const char *type_name() const;

  // The fields after the class name in a model file, and their reading into this handle.
  void save_fields() const;
  void restore_fields();
  TextWriter *journal_write_fields(TextWriter *writer) const;
  void journal_read_fields(TextReader *reader);

 private:
  // Replaces the implementation (taking a use of the new one first).
  void set_impl(ParamCurveImpl *new_impl);

  ParamCurveImpl *impl = nullptr;
  int reversed = 0;
  ParamVec2 offset_{PARAM_CURVE_DEFAULT_OFFSET, PARAM_CURVE_DEFAULT_OFFSET};
};

ParamCurveDef *param_curve_def_transformed(ParamCurveDef *out, const ParamCurveDef *in,
                                           const Transform *t);

// A parameter-curve field of a model file: the class name and the fields, or the null name.
void param_curve_def_save(const ParamCurveDef *def);
// The fields that follow the class name (read by the caller) as a new heap handle.
ParamCurveDef *param_curve_def_restore();
// In journal form, the null name for null; and its reading (null for the null name).
TextWriter *param_curve_def_journal_write(TextWriter *writer, const ParamCurveDef *def);
ParamCurveDef *param_curve_def_journal_read(TextReader *reader);
void param_curve_ref_debug_print(const ParamCurveDef *def, const char *label, FILE *stream);
