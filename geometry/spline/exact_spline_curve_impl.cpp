/*
 * Implements the curve kind whose spline is the exact curve: evaluation reads the spline directly,
 * and the registered node ties the class name to the functions that rebuild such a curve from a
 * journal or a restore.
 */
#include "geometry/spline/exact_spline_curve_impl.h"

#include <memory>

#include "model/files/text_writer.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spline_curve_data.h"

const char *const EXACT_SPLINE_CURVE_CLASS_NAME = "DefExactSplineCurve";

namespace {

SharedDef *exact_restore() {
  // The unique_ptr frees the half-filled object if reading its fields throws; release then passes
  // ownership to the caller.
  std::unique_ptr<ExactSplineCurveImpl> impl(new ExactSplineCurveImpl);
  impl->restore_fields();
  return impl.release();
}

SharedDef *exact_make(TextReader *reader) {
  std::unique_ptr<ExactSplineCurveImpl> impl(new ExactSplineCurveImpl);
  impl->journal_read_fields(reader);
  return impl.release();
}

DefClassNode g_exact_spline_curve_node(EXACT_SPLINE_CURVE_CLASS_NAME, &exact_make, &exact_restore);

}  // namespace

ExactSplineCurveImpl *ExactSplineCurveImpl::clone() const {
  // The constructor takes over the spline and parameter curves, so they are copied here, but
  // clones the surfaces itself, so those are passed as they are.
  return new ExactSplineCurveImpl(SplineCurveData::copy(spline), surface1, surface2,
                                  ParamCurveData::copy(param_curve1),
                                  ParamCurveData::copy(param_curve2));
}

void ExactSplineCurveImpl::split(double t, const Point3 *point, SplineCurveImplPair *pair) {
  std::unique_ptr<ExactSplineCurveImpl> other(new ExactSplineCurveImpl);
  // On zero the unique_ptr still owns the new piece and deletes it; otherwise it must let go, or
  // the piece would be destroyed on return.
  if (split_into(t, point, other.get(), pair) != 0) other.release();
}

void ExactSplineCurveImpl::evaluate(double t, Point3 *pos, Vector3 *d1, Vector3 *d2, int) const {
  count_evaluation();
  SplineCurveData::evaluate(t, spline, pos, d1, d2);
}

TextWriter *ExactSplineCurveImpl::journal_write(TextWriter *writer) const {
  text_write_string(writer, class_name());
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  return journal_write_fields(writer);
}
