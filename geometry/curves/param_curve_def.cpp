/*
 * Implements a handle on a curve in a surface's parameter plane: a shared implementation, a
 * reversed flag and an offset that belong to the handle alone. Evaluation negates the parameter if
 * reversed, asks the implementation, then adds the offset; so copies, reversals and shifts touch
 * only the handle and leave the implementation shared. Edits need more care: point_at builds a new
 * implementation from a copied spline, and split_at makes its own unique first. Saving and
 * restoring branch on the file version, since older records have no place for the offset.
 */
#include "geometry/curves/param_curve_def.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/spline_param_curve_impl.h"
#include "geometry/spline/handle_param_curve_impl.h"
#include "geometry/spline/shared_impl.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/shared_def_io.h"
#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/vector_types.h"
#include "spline/curves/param_curve_data.h"
#include "splinelib/spline_library.h"

const char *const PARAM_CURVE_DEF_CLASS_NAME = "param_curve";
// Read in param_curve_ref_debug_print, which passes it to the implementation as a flag of 0 or 1.
NamedOption opt_param_curve_brief_print("param_curve_brief_print", 1);

namespace {

// Files from this version hold the implementation shared and the offset; older ones the spline
// fields in the record itself.
constexpr int PARAM_CURVE_SHARED_VERSION = MODEL_FILE_VERSION_ROOT_COUNT;

// Converts between handle and implementation parameters. Negation undoes itself, so the same
// function serves both ways: with the flag set, 3 becomes -3 and -3 becomes 3.
double flip(double value, int reversed) { return reversed != 0 ? -value : value; }

}  // namespace

ParamCurveDef::ParamCurveDef(ParamCurveData *spline_, double tolerance, const SurfaceDef *surface_) {
  set_impl(new SplineParamCurveImpl(spline_, tolerance, surface_));
}

// The sign of n sets the reversed flag, and a magnitude of 1 is passed on as 1, any other as 0: n
// = -1 gives reversed 1 and argument 1, n = -2 gives reversed 1 and argument 0, n = 2 gives 0 and
// 0.
ParamCurveDef::ParamCurveDef(const SplineCurveDef *curve, int n) : reversed(n < 0 ? 1 : 0) {
  set_impl(new HandleParamCurveImpl(curve, n == 1 || n == -1 ? 1 : 0));
}

ParamCurveDef::ParamCurveDef(ParamCurveImpl *impl_) { set_impl(impl_); }

ParamCurveDef::ParamCurveDef(const ParamCurveDef &other)
    : reversed(other.reversed), offset_(other.offset_) {
  set_impl(other.impl);
}

// Shares other's implementation instead of copying it; flag and offset are copied by value.
ParamCurveDef &ParamCurveDef::assign(const ParamCurveDef &other) {
  set_impl(other.impl);
  reversed = other.reversed;
  offset_ = other.offset_;
  return *this;
}

ParamCurveDef::~ParamCurveDef() { shared_def_release(impl); }

// The one place where the handle's implementation is replaced directly. Assigning impl without it
// would bypass the sharing that the destructor's release counts on.
void ParamCurveDef::set_impl(ParamCurveImpl *new_impl) { shared_impl_assign(&impl, new_impl); }

const ParamCurveData *ParamCurveDef::spline() const {
  return impl != nullptr ? impl->spline() : nullptr;
}

const SurfaceDef *ParamCurveDef::surface() const {
  return impl != nullptr ? impl->surface() : nullptr;
}

// Without an implementation the accessors answer with a fixed default or null, while evaluate
// raises an error.
double ParamCurveDef::fit_tolerance() const {
  return impl != nullptr ? impl->fit_tolerance() : PARAM_CURVE_DEFAULT_TOLERANCE;
}

void ParamCurveDef::evaluate(double s, Param2 *uv, ParamVec2 *d1, ParamVec2 *d2) const {
  // Without implementation: the spline records' error for a curve that cannot be evaluated.
  if (impl == nullptr) raise_error(MSG_PCURVE_EVALUATION_FAILED);
  impl->evaluate(flip(s, reversed), uv, d1, d2);
  if (uv != nullptr) param2_add_vec_in_place(*uv, offset_);
  // For the curve I(-s) plus offset, the first derivative picks up a minus sign by the chain rule.
  // The second picks it up twice and so keeps its sign, and neither derivative sees the offset.
  if (d1 != nullptr && reversed != 0) param_vec2_neg(*d1, *d1);
}

Param2 *ParamCurveDef::uv_at(Param2 *out, double s) const {
  evaluate(s, out, nullptr, nullptr);
  return out;
}

ParamVec2 *ParamCurveDef::derivative_at(ParamVec2 *out, double s) const {
  evaluate(s, nullptr, out, nullptr);
  return out;
}

Interval *ParamCurveDef::param_range(Interval *out) const {
  ParamCurveData::param_range(*out, spline());
  // Negating an interval also swaps its ends: an implementation range of 2 to 5 becomes -5 to -2
  // for the reversed handle.
  if (reversed != 0) interval_neg(*out, *out);
  return out;
}

double ParamCurveDef::period() const {
  return impl != nullptr ? impl->period() : PARAM_CURVE_NO_PERIOD;
}

ParamBox *ParamCurveDef::box(ParamBox *out) const {
  if (impl == nullptr) return &(*out = ParamBox());
  ParamBox own;
  impl->box(&own);
  // The reversed flag plays no part here, as running direction does not change the points covered;
  // only the offset moves the box.
  return &param_box_add_vec(*out, own, offset_);
}

ParamCurveDef *ParamCurveDef::reversed_copy(ParamCurveDef *out) const {
  out->assign(*this);
  out->reverse();
  return out;
}

ParamCurveDef *ParamCurveDef::shifted(ParamCurveDef *out, const ParamVec2 *d) const {
  out->assign(*this);
  // Only the copy's offset moves; its implementation is still the one shared with this handle.
  param_vec2_add_in_place(out->offset_, *d);
  return out;
}

ParamCurveDef *ParamCurveDef::shifted_back(ParamCurveDef *out, const ParamVec2 *d) const {
  out->assign(*this);
  param_vec2_sub_in_place(out->offset_, *d);
  return out;
}

void ParamCurveDef::transform(const Transform *t) {
  // The helper gets the address of the handle's pointer, not just the implementation. The reversed
  // flag and the offset are not passed and stay as they are.
  shared_impl_transform_handle(&impl, t);
}

ParamCurveDef *param_curve_def_transformed(ParamCurveDef *out, const ParamCurveDef *in,
                                           const Transform *t) {
  out->assign(*in);
  out->transform(t);
  return out;
}

void ParamCurveDef::make_unique() { shared_impl_make_unique(&impl); }

void ParamCurveDef::map_range(double a, double b) { shared_impl_map_range(&impl, reversed, a, b); }

// Moves the curve so that it passes through uv at s. It works on a copy of the spline and replaces
// the implementation only on success; on failure it returns null with the handle unchanged. Other
// handles sharing the old implementation do not see the move.
ParamCurveDef *ParamCurveDef::point_at(double s, const Param2 *uv) {
  const ParamCurveData *own = spline();
  if (impl == nullptr || own == nullptr) return nullptr;
  const double t = flip(s, reversed);
  // The point in the implementation's own plane, before the handle's offset.
  const Param2 target(uv->u - offset_.du, uv->v - offset_.dv);
  ParamCurveData *edited = ParamCurveData::copy(own);
  if (edited == nullptr) return nullptr;
  Interval range;
  ParamCurveData::param_range(range, edited);
  // Grows with the size of the parameters but never falls below g_numeric_tolerance: a range of 0
  // to 10 gives ten times that value.
  const double tolerance = g_numeric_tolerance * std::fmax(1.0, std::fabs(range.high) + std::fabs(range.low));
  const bool at_end = std::fabs(t - range.low) < tolerance || std::fabs(t - range.high) < tolerance;
  // Raising the knot at t to multiplicity degree makes the curve pass through one control point
  // there, which can then be moved directly. At an end of the range no knot is inserted.
  if (!at_end) spl_curve_insert_knot(t, edited->curve->degree, edited->curve, tolerance);
  int dimension = 0, degree = 0, rational = 0, point_count = 0, knot_count = 0;
  Point3 *points = nullptr;
  double *weights = nullptr;
  double *knots = nullptr;
  ParamCurveData::to_arrays(edited, &dimension, &degree, &rational, &point_count, &points, &weights, &knot_count,
                            &knots);
  // The control point the curve passes through at t: an end one, or the one a full knot pins.
  Param2 on;
  ParamCurveData::point_at(on, t, edited);
  // Stays -1 if there is no control point to compare, and the test below then refuses the move.
  int pinned = -1;
  double nearest = INFINITY;
  for (int i = 0; i < point_count; ++i) {
    const double gap = std::hypot(points[i].x - on.u, points[i].y - on.v);
    if (gap < nearest) {
      nearest = gap;
      pinned = i;
    }
  }
  ParamCurveData *moved = nullptr;
  // The control point must coincide with the curve's own point at t. If even the nearest is
  // farther away than g_resolution, moving it would not bring the curve to the target, so nothing
  // is rebuilt.
  if (pinned >= 0 && nearest <= g_resolution) {
    points[pinned].x = target.u;
    points[pinned].y = target.v;
    moved = ParamCurveData::from_arrays(degree, rational, ParamCurveData::is_closed(edited),
                                        ParamCurveData::is_periodic(edited), point_count, points, weights, 0.0,
                                        knot_count, knots, tolerance);
  }
  // The arrays and the edited copy are temporary and are released whether or not a new spline was
  // built.
  std::free(points);
  std::free(weights);
  std::free(knots);
  ParamCurveData::destroy(&edited);
  if (moved == nullptr) return nullptr;
  // Tolerance and surface are taken from the old implementation while the arguments are evaluated,
  // before set_impl can let go of it.
  set_impl(new SplineParamCurveImpl(moved, fit_tolerance(), surface()));
  return this;
}

// Splits at s: the returned handle gets the part before s and this one keeps the part after. If
// there is nothing before s, or the curve is periodic and is merely reopened at s, the returned
// handle has no implementation. Null is returned only when this handle has none itself.
ParamCurveDef *ParamCurveDef::split_at(double s, const Param2 *uv) {
  if (impl == nullptr) return nullptr;
  // The steps below split and shift the implementation in place, which other handles sharing it
  // must not notice.
  make_unique();
  const double t = flip(s, reversed);
  const double p = impl->period();
  // Opening a reversed periodic curve moves it by one period in the plane: the offset takes
  // the displacement back.
  ParamVec2 shift(PARAM_CURVE_DEFAULT_OFFSET, PARAM_CURVE_DEFAULT_OFFSET);
  // Taken before the split, while the range still spans the whole period: the displacement in the
  // plane from the handle's low end to its high end.
  if (p != PARAM_CURVE_NO_PERIOD && reversed != 0) {
    Interval range;
    param_range(&range);
    Param2 high, low;
    param2_diff(shift, *uv_at(&high, range.high), *uv_at(&low, range.low));
  }
  Param2 hint;
  // The hint is expressed in the implementation's own plane, so the handle's offset is taken off
  // first.
  if (uv != nullptr) param2_sub_vec(hint, *uv, offset_);
  ParamCurveImplPair pair;
  impl->split(t, uv != nullptr ? &hint : nullptr, &pair);
  std::unique_ptr<ParamCurveDef> piece(new ParamCurveDef);
  piece->reversed = reversed;
  // Both parts keep the same flag and offset, so that neither moves in the plane.
  piece->offset_ = offset_;
  // Each new implementation is held by a handle at once, so that nothing strands it.
  ParamCurveDef before_holder(pair.before), after_holder(pair.after);
  if (reversed == 0) {
    if (pair.before == nullptr) return piece.release();
    // Nothing lies after s, so the whole curve goes to the returned handle and this one is left
    // without implementation.
    if (pair.after == nullptr) {
      piece->set_impl(pair.before);
      set_impl(nullptr);
    } else if (p != PARAM_CURVE_NO_PERIOD) {
      // A periodic curve stays in one piece and only starts elsewhere. With range 0 to 10, period
      // 10 and t = 3, the part 0 to 3 is shifted to 10 to 13 and joined behind 3 to 10, giving 3
      // to 13.
      pair.before->shift_params(p);
      pair.after->append(pair.before);
      set_impl(pair.after);
    } else {
      piece->set_impl(pair.before);
      set_impl(pair.after);
    }
    return piece.release();
  }
  // Reversed: the implementation's part after t is the handle's part before s.
  if (pair.before == nullptr) {
    if (p != PARAM_CURVE_NO_PERIOD) {
      impl->shift_params(-p);
      param_vec2_add_in_place(offset_, shift);
    } else {
      // The piece has to take hold of the implementation before this handle lets go; in the
      // opposite order the last reference could vanish in between.
      piece->set_impl(impl);
      set_impl(nullptr);
    }
  } else if (pair.after != nullptr) {
    if (p != PARAM_CURVE_NO_PERIOD) {
      // Here the part after t is moved down instead. With range 0 to 10, period 10 and t = 3, it
      // becomes -7 to 0, and appending 0 to 3 gives -7 to 3. Negated, the handle runs from -3 to 7
      // and so begins at s = -3.
      pair.after->shift_params(-p);
      param_vec2_add_in_place(offset_, shift);
      pair.after->append(pair.before);
      set_impl(pair.after);
    } else {
      piece->set_impl(pair.after);
      set_impl(pair.before);
    }
  }
  return piece.release();
}

// The curve's own uv at s serves as the guess for the surface's inversion. Without an
// implementation uv_at raises first; with one, its surface must be present.
Param2 *ParamCurveDef::surface_param_of_point(Param2 *out, const Point3 *p, double s) const {
  Param2 guess;
  uv_at(&guess, s);
  return surface()->param_of_point(out, p, &guess);
}

const char *ParamCurveDef::type_name() const {
  // One buffer serves all handles, so a returned name should be used or copied before the next
  // call.
  static char buffer[PARAM_CURVE_TYPE_NAME_BUFFER];
  return shared_impl_kind_name(buffer, sizeof buffer, sizeof buffer, impl,
                               PARAM_CURVE_TYPE_NAME_SEPARATOR, PARAM_CURVE_DEF_CLASS_NAME);
}

// --- saved form --------------------------------------------------------------------------------

void param_curve_def_save(const ParamCurveDef *def) {
  if (def == nullptr) {
    ms_write_name(DEF_NULL_NAME);
    return;
  }
  ms_write_name(PARAM_CURVE_DEF_CLASS_NAME);
  def->save_fields();
}

void ParamCurveDef::save_fields() const {
  ms_write_int(reversed);
  // Decided by the version being written; restore_fields makes the same decision from the version
  // being read, and the two layouts must stay in step.
  if (g_save_version >= PARAM_CURVE_SHARED_VERSION) {
    def_write_shared(impl);
    ms_write_double(offset_.du);
    ms_write_double(offset_.dv);
    return;
  }
  // These records have no offset: the spline is written where the offset puts it.
  std::unique_ptr<ParamCurveData, void (*)(ParamCurveData *)> moved(
      nullptr, [](ParamCurveData *holder) { ParamCurveData::destroy(&holder); });
  const ParamCurveData *written = spline();
  if (written != nullptr && written->curve != nullptr &&
      (offset_.du != PARAM_CURVE_DEFAULT_OFFSET || offset_.dv != PARAM_CURVE_DEFAULT_OFFSET)) {
    // The shared spline must not move, so a copy is translated: with offset (0.5, 0) a control
    // point at u = 2 is written at u = 2.5. moved keeps the copy alive until the fields have been
    // written.
    moved.reset(ParamCurveData::copy(written));
    const double by[2] = {offset_.du, offset_.dv};
    spl_curve_translate(moved->curve, by);
    written = moved.get();
  }
  spline_param_curve_save_fields(written, fit_tolerance(), surface());
}

void ParamCurveDef::restore_fields() {
  reversed = ms_read_int() != 0 ? 1 : 0;
  // Drops the old implementation before anything else is read, so a failing read cannot leave it
  // paired with the new flag.
  set_impl(nullptr);
  if (g_restore_version >= PARAM_CURVE_SHARED_VERSION) {
    // A class of another family, or kept unread, is no parameter curve: the handle stays without.
    set_impl(dynamic_cast<ParamCurveImpl *>(def_restore_shared(nullptr, nullptr, 0)));
    // Initialisers in braces are evaluated from left to right, so du is read before dv, as
    // save_fields writes them.
    double read[2] = {ms_read_double(), ms_read_double()};
    surface_def_require_finite(read, 2);
    offset_ = ParamVec2(read[0], read[1]);
    return;
  }
  std::unique_ptr<SplineParamCurveImpl> restored(new SplineParamCurveImpl);
  restored->restore_fields();
  set_impl(restored.release());
  // The older spline already lies where its offset had put it, so an offset left over from earlier
  // use of this handle must be cleared.
  offset_ = ParamVec2(PARAM_CURVE_DEFAULT_OFFSET, PARAM_CURVE_DEFAULT_OFFSET);
}

ParamCurveDef *param_curve_def_restore() {
  std::unique_ptr<ParamCurveDef> def(new ParamCurveDef);
  def->restore_fields();
  return def.release();
}

// --- journal form ------------------------------------------------------------------------------

TextWriter *param_curve_def_journal_write(TextWriter *writer, const ParamCurveDef *def) {
  if (def == nullptr) return text_write_string(writer, DEF_NULL_NAME);
  text_write_string(writer, PARAM_CURVE_DEF_CLASS_NAME);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  return def->journal_write_fields(writer);
}

// Flag and implementation come first, then the two offset components, in the order
// journal_read_fields takes them back.
TextWriter *ParamCurveDef::journal_write_fields(TextWriter *writer) const {
  shared_impl_journal_write(writer, reversed, impl);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  text_write_double(writer, offset_.du);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  return text_write_double(writer, offset_.dv);
}

ParamCurveDef *param_curve_def_journal_read(TextReader *reader) {
  // One character more than the longest name, for the terminating zero.
  char name[DEF_NAME_MAX + 1];
  if (!text_read_word(reader, name, sizeof name)->ok()) raise_error(MSG_REPLAY_BAD_INPUT);
  if (std::strcmp(name, DEF_NULL_NAME) == 0) return nullptr;
  std::unique_ptr<ParamCurveDef> def(new ParamCurveDef);
  def->journal_read_fields(reader);
  return def.release();
}

void ParamCurveDef::journal_read_fields(TextReader *reader) {
  set_impl(shared_impl_journal_read<ParamCurveImpl>(reader, &reversed));
  // Starting from zero keeps both values defined for the check even if a read does not deliver
  // one.
  double read[2] = {0.0, 0.0};
  text_read_double(reader, &read[0]);
  text_read_double(reader, &read[1]);
  // Checked before the offset is set, but the implementation and the flag have already been
  // replaced by then.
  curve_def_require_read(reader, read, 2);
  offset_ = ParamVec2(read[0], read[1]);
}

// --- debug form --------------------------------------------------------------------------------

void param_curve_ref_debug_print(const ParamCurveDef *def, const char *label, FILE *stream) {
  if (stream == nullptr) return;
  std::fprintf(stream, "%sparameter curve\n", label);
  if (def->is_reversed()) std::fprintf(stream, "%sreversed\n", label);
  if (def->implementation() == nullptr) {
    std::fprintf(stream, "%sno implementation\n", label);
  } else {
    std::fprintf(stream, "%s\n", label);
    def->implementation()->debug_print(label, opt_param_curve_brief_print.is_on() ? 1 : 0, stream);
  }
  std::fprintf(stream, "%soffset ", label);
  param_vec2_debug_print(def->offset(), stream);
  std::fprintf(stream, "\n%send of parameter curve\n", label);
}
