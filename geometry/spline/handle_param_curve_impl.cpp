/*
 * Answers parameter curve queries from one side of a spline curve held through an owned
 * SplineCurveDef handle. A side of 1 selects the first parameter curve and surface, 0 the second,
 * and both readers reduce the stored number to one of these. A null curve is a legal state: the
 * queries then give null or a default, and the writers put out an empty handle in its place.
 * Reading takes the curve first and the side second, the order in which save and journal_write
 * emit them.
 */
#include "geometry/spline/handle_param_curve_impl.h"

#include <cstring>
#include <memory>
#include <string>

#include "geometry/spline/spline_curve_def.h"
#include "model/files/model_stream_facade.h"
#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "spline/curves/param_curve_data.h"

const char *const HANDLE_PARAM_CURVE_CLASS_NAME = "DefHandleParamCurve";

namespace {

SharedDef *handle_param_curve_restore() {
  std::unique_ptr<HandleParamCurveImpl> impl(new HandleParamCurveImpl);
  impl->restore_fields();
  return impl.release();
}

SharedDef *handle_param_curve_make(TextReader *reader) {
  std::unique_ptr<HandleParamCurveImpl> impl(new HandleParamCurveImpl);
  impl->journal_read_fields(reader);
  return impl.release();
}

DefClassNode g_handle_param_curve_node(HANDLE_PARAM_CURVE_CLASS_NAME, &handle_param_curve_make,
                                       &handle_param_curve_restore);

}  // namespace

// curve_ is dereferenced, so it must not be null. The caller keeps its own handle, and the copy
// made here is the one the destructor deletes.
HandleParamCurveImpl::HandleParamCurveImpl(const SplineCurveDef *curve_, int side_)
    : curve(new SplineCurveDef(*curve_)), side(side_) {}

HandleParamCurveImpl::~HandleParamCurveImpl() { delete curve; }

int HandleParamCurveImpl::equals(const SharedDef *other_def) const {
  if (other_def == nullptr || other_def->is_generic() != 0) return 0;
  // Matching class names are what make the static_cast below valid, so this test has to come
  // first.
  if (std::strcmp(class_name(), other_def->class_name()) != 0) return 0;
  const HandleParamCurveImpl *other = static_cast<const HandleParamCurveImpl *>(other_def);
  if (side != other->side) return 0;
  // Two empty objects are equal, an empty and a filled one are not, and the contents are compared
  // only when both exist.
  if (curve == nullptr || other->curve == nullptr) return curve == other->curve ? 1 : 0;
  return curve->equals(other->curve);
}

void HandleParamCurveImpl::save() const {
  // The empty handle keeps the record's shape, because restore_fields reads a curve before the
  // side whether or not there was one.
  SplineCurveDef empty;
  (curve != nullptr ? curve : &empty)->save_fields();
  ms_write_int(side);
}

void HandleParamCurveImpl::restore_fields() {
  // The new handle is read completely before the old one is deleted, so an exception while reading
  // leaves the present curve in place.
  std::unique_ptr<SplineCurveDef> restored(new SplineCurveDef);
  restored->restore_fields();
  delete curve;
  curve = restored.release();
  // Any number but 1 becomes 0, so a stored 2 selects the second side.
  side = ms_read_int() == 1 ? 1 : 0;
}

void HandleParamCurveImpl::journal_read_fields(TextReader *reader) {
  std::unique_ptr<SplineCurveDef> restored(new SplineCurveDef);
  restored->journal_read_fields(reader);
  delete curve;
  curve = restored.release();
  int read_side = 1;
  text_read_int(reader, &read_side);
  if (!reader->ok()) raise_error(MSG_REPLAY_BAD_INPUT);
  side = read_side == 1 ? 1 : 0;
}

HandleParamCurveImpl *HandleParamCurveImpl::clone() const {
  // The two-argument constructor dereferences its curve, so the copy starts empty and gets a
  // handle only when there is one to duplicate.
  std::unique_ptr<HandleParamCurveImpl> copy(new HandleParamCurveImpl);
  copy->side = side;
  if (curve != nullptr) copy->curve = new SplineCurveDef(*curve);
  return copy.release();
}

void HandleParamCurveImpl::transform(const Transform *t) {
  if (curve != nullptr) curve->transform(t);
}

const ParamCurveData *HandleParamCurveImpl::spline() const {
  if (curve == nullptr) return nullptr;
  return side == 1 ? curve->param_spline1() : curve->param_spline2();
}

double HandleParamCurveImpl::fit_tolerance() const {
  return curve != nullptr ? curve->fit_tolerance() : PARAM_CURVE_DEFAULT_TOLERANCE;
}

const SurfaceDef *HandleParamCurveImpl::surface() const {
  if (curve == nullptr) return nullptr;
  return side == 1 ? curve->surface1() : curve->surface2();
}

void HandleParamCurveImpl::map_range(double a, double b) {
  if (curve != nullptr) curve->map_range(a, b);
}

void HandleParamCurveImpl::split(double t, const Param2 *, ParamCurveImplPair *pair) {
  if (curve == nullptr) {
    *pair = ParamCurveImplPair{nullptr, this};
    return;
  }
  // The cast relies on a spline curve splitting into spline curves. A missing piece, or one with
  // no implementation, means there is no part before t, and this object stays whole as the second
  // of the pair.
  std::unique_ptr<SplineCurveDef> piece(static_cast<SplineCurveDef *>(curve->split_at(t, nullptr)));
  if (piece == nullptr || piece->implementation() == nullptr) {
    *pair = ParamCurveImplPair{nullptr, this};
    return;
  }
  // An implementation still present in curve means that something remains after t. The piece then
  // goes into a new object with the same side, so that both parts answer from the same surface.
  if (curve->implementation() != nullptr) {
    std::unique_ptr<HandleParamCurveImpl> before(new HandleParamCurveImpl);
    before->side = side;
    before->curve = piece.release();
    *pair = ParamCurveImplPair{before.release(), this};
    return;
  }
  // The whole curve went into the piece.
  delete curve;
  curve = piece.release();
  *pair = ParamCurveImplPair{this, nullptr};
}

void HandleParamCurveImpl::evaluate(double t, Param2 *uv, ParamVec2 *d1, ParamVec2 *d2) const {
  ParamCurveData::evaluate(t, spline(), uv, d1, d2);
}

TextWriter *HandleParamCurveImpl::journal_write(TextWriter *writer) const {
  text_write_string(writer, class_name());
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  SplineCurveDef empty;
  (curve != nullptr ? curve : &empty)->journal_write_fields(writer);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  return text_write_int(writer, side);
}

void HandleParamCurveImpl::debug_print_body(const char *label, int, FILE *stream) const {
  if (stream == nullptr) return;
  // With the label "pc" the curve is printed under "pc." and an absent one as "pc.none".
  const std::string label2 = std::string(label) + ".";
  std::fprintf(stream, "%s\n", label2.c_str());
  if (curve != nullptr)
    curve->debug_print(label2.c_str(), stream);
  else
    std::fprintf(stream, "%snone\n", label2.c_str());
  std::fprintf(stream, "%ssurface %c\n", label, side == 1 ? '1' : '2');
}
