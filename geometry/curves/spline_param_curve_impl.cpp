/*
 * Holds a parameter curve as an owned 2-D spline, a tolerance and an owned copy of its surface.
 * Geometry queries and edits go straight to the spline, while a transform touches the tolerance
 * and the surface. Splitting and joining move spline ownership between objects, so each spline
 * must have one owner at the end of every step. Two factories build an empty object and fill it
 * from a model file or a journal, and the fields are read in the order in which they are written.
 */
#include "geometry/curves/spline_param_curve_impl.h"

#include <cstring>
#include <memory>
#include <string>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "model/files/model_stream_facade.h"
#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "spline/curves/param_curve_data.h"

// Constant-initialised, so it is ready when the node below is constructed at start-up. Journal
// records begin with it, so a changed name would no longer match the records already written.
const char *const SPLINE_PARAM_CURVE_CLASS_NAME = "DefSplineParamCurve";

namespace {

SharedDef *spline_param_curve_restore() {
  // The unique_ptr destroys the partly filled object if reading throws; release hands it over only
  // when every field is in.
  std::unique_ptr<SplineParamCurveImpl> impl(new SplineParamCurveImpl);
  impl->restore_fields();
  return impl.release();
}

SharedDef *spline_param_curve_make(TextReader *reader) {
  std::unique_ptr<SplineParamCurveImpl> impl(new SplineParamCurveImpl);
  impl->journal_read_fields(reader);
  return impl.release();
}

// Ties the class name to its two readers, the journal one first and the model-file one second.
DefClassNode g_spline_param_curve_node(SPLINE_PARAM_CURVE_CLASS_NAME, &spline_param_curve_make,
                                       &spline_param_curve_restore);

// Two missing surfaces count as equal, one missing surface as different; the member call needs
// both.
int surfaces_equal(const SurfaceDef *a, const SurfaceDef *b) {
  if (a == nullptr || b == nullptr) return a == b ? 1 : 0;
  return a->equals(b);
}

int splines_equal(const ParamCurveData *a, const ParamCurveData *b) {
  if (a == nullptr || b == nullptr) return a == b ? 1 : 0;
  return ParamCurveData::equals(a, b, PARAM_CURVE_DEFAULT_TOLERANCE);
}

}  // namespace

SplineParamCurveImpl::SplineParamCurveImpl(ParamCurveData *spline, double fit_tolerance,
                                           const SurfaceDef *surface)
    : spline_(spline), fit_tolerance_(fit_tolerance), surface_(surface_def_clone(surface)) {}

// Both pointers are owned, which is why append and split must clear or replace a spline pointer
// they have given away.
SplineParamCurveImpl::~SplineParamCurveImpl() {
  ParamCurveData::destroy(&spline_);
  delete surface_;
}

int SplineParamCurveImpl::equals(const SharedDef *other_def) const {
  if (other_def == nullptr || other_def->is_generic() != 0) return 0;
  // The class names must match before the cast below, which checks nothing itself.
  if (std::strcmp(class_name(), other_def->class_name()) != 0) return 0;
  const SplineParamCurveImpl *other = static_cast<const SplineParamCurveImpl *>(other_def);
  return fit_tolerance_ == other->fit_tolerance_ && splines_equal(spline_, other->spline_) != 0 &&
                 surfaces_equal(surface_, other->surface_) != 0
             ? 1
             : 0;
}

// The order spline, tolerance, surface is the file format: restore_fields reads it back in the
// same sequence, so a change here needs the same change there.
void spline_param_curve_save_fields(const ParamCurveData *spline, double fit_tolerance,
                                    const SurfaceDef *surface) {
  ParamCurveData::save(spline);
  ms_write_double(fit_tolerance);
  ms_line_break();
  surface_def_save(surface);
  ms_line_break();
}

void SplineParamCurveImpl::save() const {
  spline_param_curve_save_fields(spline_, fit_tolerance_, surface_);
}

// Overwrites the pointers without freeing what they held, so it must run only on an empty object.
void SplineParamCurveImpl::restore_fields() {
  spline_ = ParamCurveData::restore();
  fit_tolerance_ = ms_read_double();
  surface_def_require_finite(&fit_tolerance_, 1);
  surface_ = surface_def_restore();
}

void SplineParamCurveImpl::journal_read_fields(TextReader *reader) {
  ParamCurveData::journal_read(reader, &spline_);
  text_read_double(reader, &fit_tolerance_);
  curve_def_require_read(reader, &fit_tolerance_, 1);
  surface_def_restore_text(reader, &surface_);
  // The reader's state is tested once, after the last field, so a failure in the spline or surface
  // text is also reported here.
  if (!reader->ok()) raise_error(MSG_REPLAY_BAD_INPUT);
}

SplineParamCurveImpl *SplineParamCurveImpl::clone() const {
  // The spline is copied here because the constructor takes it over; the surface is passed as it
  // is because the constructor clones it.
  return new SplineParamCurveImpl(ParamCurveData::copy(spline_), fit_tolerance_, surface_);
}

void SplineParamCurveImpl::transform(const Transform *t) {
  if (t == nullptr) return;
  // The tolerance is a distance in space, so it follows the scale: 0.01 under a scale of 3 becomes
  // 0.03. The spline lives in the parameter plane and is left alone.
  fit_tolerance_ *= t->scale;
  if (surface_ != nullptr) surface_->transform(t);
}

void SplineParamCurveImpl::shift_params(double delta) { ParamCurveData::shift_params(delta, spline_); }

void SplineParamCurveImpl::map_range(double a, double b) { ParamCurveData::map_range(a, b, spline_); }

void SplineParamCurveImpl::split(double t, const Param2 *uv, ParamCurveImplPair *pair) {
  // The call returns the part before t and leaves the part after t in spline_. Either may be null,
  // which gives the two early exits.
  ParamCurveData *before = ParamCurveData::split(&spline_, t, uv, 0);
  // Nothing lies before t: this object keeps the whole curve and is handed out as the after piece.
  if (before == nullptr) {
    *pair = ParamCurveImplPair{nullptr, this};
    return;
  }
  // Nothing lies after t: the spline returned is put back and this object becomes the before
  // piece.
  if (spline_ == nullptr) {
    spline_ = before;
    *pair = ParamCurveImplPair{this, nullptr};
    return;
  }
  // The part after t moves to a new implementation, held until it is handed out.
  std::unique_ptr<SplineParamCurveImpl> after(new SplineParamCurveImpl(spline_, fit_tolerance_, nullptr));
  // Until this line both objects point at the same spline. The surface is cloned only afterwards,
  // so that a throw there destroys just the after part and leaves this object valid.
  spline_ = before;
  after->surface_ = surface_def_clone(surface_);
  *pair = ParamCurveImplPair{this, after.release()};
}

void SplineParamCurveImpl::append(ParamCurveImpl *other_impl) {
  // The cast is unchecked, so other must be of this same kind. This curve keeps its own tolerance
  // and surface.
  SplineParamCurveImpl *other = static_cast<SplineParamCurveImpl *>(other_impl);
  spline_ = ParamCurveData::append(spline_, other->spline_);
  // The joined spline now belongs to this object; without the reset, other's destructor would
  // destroy it as well.
  other->spline_ = nullptr;
}

void SplineParamCurveImpl::evaluate(double t, Param2 *uv, ParamVec2 *d1, ParamVec2 *d2) const {
  ParamCurveData::evaluate(t, spline_, uv, d1, d2);
}

TextWriter *SplineParamCurveImpl::journal_write(TextWriter *writer) const {
  // The class name goes first to select the reader; journal_read_fields starts at the spline,
  // after the name has been consumed.
  text_write_string(writer, class_name());
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  ParamCurveData::journal_write(writer, spline_);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  text_write_double(writer, fit_tolerance_);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  return surface_def_journal_write(writer, surface_);
}

void SplineParamCurveImpl::debug_print_body(const char *label, int brief, FILE *stream) const {
  if (stream == nullptr) return;
  // Nested parts print under the label with a dot added, so "pc" gives "pc." for the spline and
  // the surface.
  const std::string label2 = std::string(label) + ".";
  ParamCurveData::debug_print(spline_, label2.c_str(), stream);
  std::fprintf(stream, "%sfit tolerance %.14g\n", label, fit_tolerance_);
  std::fprintf(stream, "%ssurface %s\n", label, label2.c_str());
  if (surface_ == nullptr) {
    std::fprintf(stream, "%snone\n", label2.c_str());
  } else if (brief != 0) {
    std::fprintf(stream, "%s%s\n", label2.c_str(), surface_->kind_name());
  } else {
    surface_->debug_print(label2.c_str(), stream);
  }
}
