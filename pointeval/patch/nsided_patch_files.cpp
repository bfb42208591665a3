/*
 * Writes an n-sided patch to the model file and to the journal text, and rebuilds it from either
 * form. Both forms run in the same order: the side count, each side as a kind, a factor and the
 * fields of that kind, then the grid size and tolerance of the approximating spline. The spline's
 * own data is not written in these forms; reading makes each side through its kind's factory and
 * then fits the spline again. Neither form marks its fields in a way the reader checks, so each
 * write sequence and its read sequence must change together.
 */
#include "pointeval/patch/nsided_patch_files.h"

#include <cmath>
#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "model/objects/value_journal.h"
#include "pointeval/patch/nsided_patch.h"
#include "pointeval/patch/patch_side_kinds.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "spline/curves/param_curve_data.h"

// The journal text writes a label word before every value it reads back and a blank after it.
// The reader skips one word before each value, and the four words of the head before the side
// count.
namespace {

// After trimming the blanks this is four words, n-sided, patch, with and sides, which is the count
// below. Rewording the head means changing that count too, or the side count is read from the
// wrong word.
constexpr const char *PATCH_TEXT_HEAD = " n-sided patch with sides ";
constexpr int PATCH_TEXT_HEAD_WORDS = 4;
constexpr const char *TEXT_CLOSE = " ";
// The side count a patch without approximating spline writes in place of the grid size, and the
// fit tolerance its journal text writes.
constexpr int NO_FIT_OPTION = 0;
constexpr int NO_FIT_TEXT_TOLERANCE = -1;
// Room for one skipped word. The words are thrown away, so the buffer is reused for each.
constexpr int LABEL_BUFFER = 64;

// Holds a spline that has been read but not yet handed to a curve, and destroys it if reading
// stops in between. Pass it by reference: a copy would hold the same pointer and destroy the data
// a second time.
struct ParamCurveDataOwner {
  ParamCurveData *data = nullptr;
  ~ParamCurveDataOwner() { ParamCurveData::destroy(&data); }
};

// Both ends are allowed: 2 is refused, 3 and NSIDED_PATCH_SIDE_LIMIT pass. Both readers call this
// before the count is used to size the patch.
void require_side_count(int n) {
  if (n < 3) raise_error(MSG_PATCH_TOO_FEW_SIDES);
  if (n > NSIDED_PATCH_SIDE_LIMIT) raise_error(MSG_PATCH_TOO_MANY_SIDES);
}

// Refuses infinities and values that are not numbers in the model file. The text readers make the
// same test inside get_double and read_double, with the replay code instead.
void require_stream_finite(double value) {
  if (!std::isfinite(value)) raise_error(MSG_STREAM_BAD_REAL);
}

// A side that its kind's factory refused (a kind-0 curve without surface, a kind-2 curve that is
// not an ellipse) is a malformed record of the form it came from (reader, or null for the stream).
PatchSide *require_side(PatchSide *side, const TextReader *reader) {
  if (side == nullptr) raise_error(surface_def_bad_record_code(reader));
  return side;
}

// Finds the kind from the side's dynamic type, since the saved number is not taken from a field of
// the side. A null side fails all three casts and ends in the error, as does a class not listed
// here.
int side_kind(const PatchSide *side) {
  if (dynamic_cast<const PatchSideKind0 *>(side) != nullptr) return PATCH_SIDE_KIND_PARAM_CURVE;
  if (dynamic_cast<const PatchSideKind1 *>(side) != nullptr) return PATCH_SIDE_KIND_CURVE;
  if (dynamic_cast<const PatchSideKind2 *>(side) != nullptr) return PATCH_SIDE_KIND_ARC;
  raise_error(MSG_PATCH_SIDE_KIND_UNKNOWN);
}

// --- journal text helpers: a label word, the value, a blank ------------------------------------
void put_int(TextWriter *writer, const char *label, int value) {
  text_write_string(writer, label);
  text_write_string(writer, TEXT_CLOSE);
  text_write_int(writer, value);
  text_write_string(writer, TEXT_CLOSE);
}

void put_double(TextWriter *writer, const char *label, double value) {
  text_write_string(writer, label);
  text_write_string(writer, TEXT_CLOSE);
  text_write_double(writer, value);
  text_write_string(writer, TEXT_CLOSE);
}

// For a label shared by several numbers. The reader matches it with one skip_words call followed
// by read_double for each number.
void put_label(TextWriter *writer, const char *label) {
  text_write_string(writer, label);
  text_write_string(writer, TEXT_CLOSE);
}

// Takes the reader that each text_read call returns, so the test runs straight after every word
// and a bad one stops the replay before its value is used.
void require_ok(TextReader *reader) {
  if (reader->ok() == 0) raise_error(MSG_REPLAY_BAD_INPUT);
}

// The skipped words are not compared with the expected labels, so only their number matters to the
// reader.
void skip_words(TextReader *reader, int count) {
  char word[LABEL_BUFFER];
  for (int i = 0; i < count; ++i) require_ok(text_read_word(reader, word, LABEL_BUFFER));
}

int get_int(TextReader *reader) {
  skip_words(reader, 1);
  int value = 0;
  require_ok(text_read_int(reader, &value));
  return value;
}

double get_double(TextReader *reader) {
  skip_words(reader, 1);
  double value = 0.0;
  require_ok(text_read_double(reader, &value));
  if (!std::isfinite(value)) raise_error(MSG_REPLAY_BAD_INPUT);
  return value;
}

// The form without a label, for numbers that follow a shared label, such as the normal's
// components, or no label at all, such as the apex coordinates.
double read_double(TextReader *reader) {
  double value = 0.0;
  require_ok(text_read_double(reader, &value));
  if (!std::isfinite(value)) raise_error(MSG_REPLAY_BAD_INPUT);
  return value;
}

// A new kind-0 side from its surface, spline, reversed flag and tolerance (the curve is limited to
// [0, 1] by the side's set-up, which keeps copies of both).
PatchSide *make_param_curve_side(SurfaceDef *surface_read, ParamCurveDataOwner &spline,
                                 int reversed, double tolerance, int has_axis, double factor,
                                 const TextReader *reader) {
  // Takes ownership of the surface at once, so it is released on the error path as well. It is
  // declared before the curve, which refers to it, and is therefore destroyed after the curve.
  std::unique_ptr<SurfaceDef> surface(surface_read);
  if (surface == nullptr || spline.data == nullptr) raise_error(surface_def_bad_record_code(reader));
  ParamCurveDef curve(spline.data, tolerance, surface.get());
  // The curve now answers for the spline. Without clearing the pointer the caller's owner would
  // destroy the same data again.
  spline.data = nullptr;
  // Must come before the factory call: the side keeps a copy, so a later reversal would not reach
  // it.
  if (reversed != 0) curve.reverse();
  return require_side(make_patch_side_kind0(&curve, has_axis, nullptr, factor), reader);
}

// The approximating spline of a restored patch: on the saved grid with the saved deviation taken
// as measured, or with the defaults when the saved patch had none. Beyond its n-gon a patch
// evaluates nothing but that spline, so a patch whose fit fails is refused (24005) rather than
// restored without one. A grid beyond NSIDED_PATCH_GRID_LIMIT is a damaged record (the reader's
// malformed-record code), refused before its b^2 samples are allocated; so is a negative
// deviation beside a grid, which no fit saves and which would start a search for a grid afresh.
void refit(NSidedPatch *patch, int option, double tolerance, const TextReader *reader) {
  // A negative tolerance counts only beside a grid: option 0 with tolerance -1, as the journal
  // text writes it, passes, while option 12 with -1 is refused.
  if (option > NSIDED_PATCH_GRID_LIMIT || (option != NO_FIT_OPTION && tolerance < 0.0))
    raise_error(surface_def_bad_record_code(reader));
  SplineSurfaceData *fit = nullptr;
  if (option != NO_FIT_OPTION) {
    // fit_spline takes the grid size by pointer, so it gets a local copy and option keeps the
    // value that was read.
    int count = option;
    fit = patch->fit_spline(tolerance, &count, 0, tolerance);
  } else {
    fit = patch->fit_spline(NSIDED_PATCH_DEFAULT_FIT_TOLERANCE, nullptr, 0, 0.0);
  }
  if (fit == nullptr) raise_error(MSG_PATCH_APPROXIMATION_FAILED);
}

// These wrappers are needed because a pointer to a function returning NSidedPatch * does not
// convert to one returning SharedDef *, although the objects' pointers do.
SharedDef *restore_patch() { return nsided_patch_restore_new(); }
SharedDef *make_patch(TextReader *reader) { return nsided_patch_make_from_text(reader); }

}  // namespace

// Ties the class name to its two makers, the journal text one first and the model file one second.
DefClassNode g_nsided_patch_class_node(NSIDED_PATCH_CLASS_NAME, &make_patch, &restore_patch);

// --- model file ---------------------------------------------------------------------------------
void patch_side_save(const PatchSide *side) {
  // The kind goes first because it decides which fields follow; the factor is common to all kinds
  // and comes before they part.
  const int kind = side_kind(side);
  ms_write_int(kind);
  ms_write_double(side->factor);
  if (kind == PATCH_SIDE_KIND_PARAM_CURVE) {
    const auto *s = static_cast<const PatchSideKind0 *>(side);
    ms_write_int(s->axis_flag);
    ms_line_break();
    surface_def_save(s->curve->surface());
    ms_line_break();
    ParamCurveData::save(s->curve->spline());
    ms_line_break();
    // The direction is kept as a flag beside the spline, and make_param_curve_side applies it
    // again by reversing the new curve.
    ms_write_int(s->curve->is_reversed() ? 1 : 0);
    ms_write_double(s->curve->fit_tolerance());
    ms_line_break();
  } else if (kind == PATCH_SIDE_KIND_CURVE) {
    const auto *s = static_cast<const PatchSideKind1 *>(side);
    // Here the normal and range come before the curve, while the arc kind below writes its curve
    // first. Restoring follows each order separately.
    ms_write_vector(&s->ribbon_normal);
    ms_write_double(s->range_low);
    ms_write_double(s->range_high);
    ms_line_break();
    curve_def_save(s->curve);
    ms_line_break();
  } else {
    const auto *s = static_cast<const PatchSideKind2 *>(side);
    ms_line_break();
    curve_def_save(s->curve);
    ms_line_break();
    ms_write_int(s->has_apex);
    if (s->has_apex != 0) ms_write_point(&s->apex);
    ms_write_double(s->range_low);
    ms_write_double(s->range_high);
    // Only the sign of the radius is saved, not its size: a radius of -2.5 writes 1, a radius of
    // 2.5 writes 0. The factory gets the flag together with the curve.
    ms_write_int(s->radius < 0.0 ? 1 : 0);
    ms_line_break();
  }
}

PatchSide *patch_side_restore() {
  const int kind = ms_read_int();
  // Checked before anything more is read, since an unknown kind gives no way to tell which fields
  // follow.
  if (kind != PATCH_SIDE_KIND_PARAM_CURVE && kind != PATCH_SIDE_KIND_CURVE &&
      kind != PATCH_SIDE_KIND_ARC)
    raise_error(MSG_PATCH_SIDE_KIND_UNKNOWN);
  const double factor = ms_read_double();
  require_stream_finite(factor);
  if (kind == PATCH_SIDE_KIND_PARAM_CURVE) {
    const int has_axis = ms_read_int();
    std::unique_ptr<SurfaceDef> surface(surface_def_restore());
    ParamCurveDataOwner spline;
    spline.data = ParamCurveData::restore();
    const int reversed = ms_read_int();
    const double tolerance = ms_read_double();
    require_stream_finite(tolerance);
    return make_param_curve_side(surface.release(), spline, reversed, tolerance, has_axis, factor,
                                 nullptr);
  }
  if (kind == PATCH_SIDE_KIND_CURVE) {
    Vector3 normal;
    ms_read_vector(&normal);
    // Declarators in one declaration are initialised from left to right, so low is read before
    // high, as saved. Moving the two reads into a call's argument list would lose that order.
    const double low = ms_read_double(), high = ms_read_double();
    for (double value : {normal.x, normal.y, normal.z, low, high}) require_stream_finite(value);
    std::unique_ptr<CurveDef> curve(curve_def_restore());
    // A normal of length zero gives no direction, so it is refused here along with a missing
    // curve.
    if (curve == nullptr || vec3_length(normal) == 0.0) raise_error(MSG_STREAM_BAD_REAL);
    return require_side(make_patch_side_kind1(curve.get(), &normal, low, high, factor), nullptr);
  }
  std::unique_ptr<CurveDef> curve(curve_def_restore());
  const int has_apex = ms_read_int();
  // Without a saved apex this stays at the origin, which passes the finite test below; has_apex
  // tells the factory that no apex was stored.
  Point3 apex(0.0, 0.0, 0.0);
  if (has_apex != 0) ms_read_point(&apex);
  const double low = ms_read_double(), high = ms_read_double();
  const int negate = ms_read_int();
  for (double value : {apex.x, apex.y, apex.z, low, high}) require_stream_finite(value);
  return require_side(
      make_patch_side_kind2(curve.get(), low, high, negate, has_apex, &apex, factor), nullptr);
}

void NSidedPatch::save() const {
  // Files before named definitions know spline surfaces only: the approximating spline goes.
  if (g_save_version < MODEL_FILE_VERSION_NAMED_DEFS) {
    save_fields();
    return;
  }
  // Mirrored by nsided_patch_restore_new. The line breaks have no matching call on the reading
  // side.
  ms_write_int(n_sides);
  for (int i = 0; i < n_sides; ++i) {
    if (sides[i] == nullptr) raise_error(MSG_PATCH_EVALUATION_FAILED);
    patch_side_save(sides[i]);
  }
  ms_line_break();
  // Grid size 0 says there was no spline. A tolerance is still written beside it, because the
  // reader takes both values in every case.
  ms_write_int(spline != nullptr ? fit_option : NO_FIT_OPTION);
  ms_write_double(spline != nullptr ? fit_tolerance : NSIDED_PATCH_DEFAULT_FIT_TOLERANCE);
  ms_line_break();
}

NSidedPatch *nsided_patch_restore_new() {
  const int n = ms_read_int();
  require_side_count(n);
  // Holds the unfinished patch until the last step has succeeded, and release then hands it to the
  // caller.
  std::unique_ptr<NSidedPatch> patch(new NSidedPatch);
  if (patch->resize(n) == 0) raise_error(MSG_PATCH_TOO_MANY_SIDES);
  for (int i = 0; i < n; ++i) patch->sides[i] = patch_side_restore();
  const int option = ms_read_int();
  const double tolerance = ms_read_double();
  require_stream_finite(tolerance);
  // Runs last, since the fit is made from the sides. A patch saved without a spline also gets one
  // here, from the default settings.
  refit(patch.get(), option, tolerance, nullptr);
  return patch.release();
}

// --- journal text -------------------------------------------------------------------------------
TextWriter *patch_side_write_text(TextWriter *writer, const PatchSide *side) {
  const int kind = side_kind(side);
  // Each put_int or put_double here is matched by one get_int or get_double in
  // patch_side_read_text, in the same order.
  put_int(writer, "kind", kind);
  put_double(writer, "factor", side->factor);
  if (kind == PATCH_SIDE_KIND_PARAM_CURVE) {
    const auto *s = static_cast<const PatchSideKind0 *>(side);
    put_int(writer, "axis", s->axis_flag);
    surface_def_journal_write(writer, s->curve->surface());
    text_write_string(writer, TEXT_CLOSE);
    ParamCurveData::journal_write(writer, s->curve->spline());
    text_write_string(writer, TEXT_CLOSE);
    put_int(writer, "reversed", s->curve->is_reversed() ? 1 : 0);
    put_double(writer, "tolerance", s->curve->fit_tolerance());
  } else if (kind == PATCH_SIDE_KIND_CURVE) {
    const auto *s = static_cast<const PatchSideKind1 *>(side);
    put_label(writer, "normal");
    text_write_vec3(writer, s->ribbon_normal);
    text_write_string(writer, TEXT_CLOSE);
    // One label covers both ends of the range, whereas the arc kind gives low and high a label
    // each. The reader differs in the same way.
    put_label(writer, "range");
    text_write_double(writer, s->range_low);
    text_write_string(writer, TEXT_CLOSE);
    text_write_double(writer, s->range_high);
    text_write_string(writer, TEXT_CLOSE);
    curve_def_journal_write(writer, s->curve);
    text_write_string(writer, TEXT_CLOSE);
  } else {
    const auto *s = static_cast<const PatchSideKind2 *>(side);
    curve_def_journal_write(writer, s->curve);
    text_write_string(writer, TEXT_CLOSE);
    put_int(writer, "apex", s->has_apex);
    // The coordinates follow the flag without a label of their own, and are left out entirely when
    // the flag is 0.
    if (s->has_apex != 0) {
      text_write_point3(writer, s->apex);
      text_write_string(writer, TEXT_CLOSE);
    }
    put_double(writer, "low", s->range_low);
    put_double(writer, "high", s->range_high);
    put_int(writer, "negate", s->radius < 0.0 ? 1 : 0);
  }
  return writer;
}

PatchSide *patch_side_read_text(TextReader *reader) {
  // get_int skips the word kind and then reads the number.
  const int kind = get_int(reader);
  if (kind != PATCH_SIDE_KIND_PARAM_CURVE && kind != PATCH_SIDE_KIND_CURVE &&
      kind != PATCH_SIDE_KIND_ARC)
    raise_error(MSG_PATCH_SIDE_KIND_UNKNOWN);
  const double factor = get_double(reader);
  if (kind == PATCH_SIDE_KIND_PARAM_CURVE) {
    const int has_axis = get_int(reader);
    SurfaceDef *read = nullptr;
    surface_def_restore_text(reader, &read);
    std::unique_ptr<SurfaceDef> surface(read);
    ParamCurveDataOwner spline;
    ParamCurveData::journal_read(reader, &spline.data);
    const int reversed = get_int(reader);
    const double tolerance = get_double(reader);
    return make_param_curve_side(surface.release(), spline, reversed, tolerance, has_axis, factor,
                                 reader);
  }
  if (kind == PATCH_SIDE_KIND_CURVE) {
    // Skips the word normal; the three components after it are read without further skips.
    skip_words(reader, 1);
    Vector3 normal(0.0, 0.0, 0.0);
    normal.x = read_double(reader);
    normal.y = read_double(reader);
    normal.z = read_double(reader);
    skip_words(reader, 1);
    const double low = read_double(reader), high = read_double(reader);
    CurveDef *read = nullptr;
    curve_def_restore_named(reader, &read);
    std::unique_ptr<CurveDef> curve(read);
    if (curve == nullptr || vec3_length(normal) == 0.0) raise_error(MSG_REPLAY_BAD_INPUT);
    return require_side(make_patch_side_kind1(curve.get(), &normal, low, high, factor), reader);
  }
  CurveDef *read = nullptr;
  curve_def_restore_named(reader, &read);
  std::unique_ptr<CurveDef> curve(read);
  const int has_apex = get_int(reader);
  Point3 apex(0.0, 0.0, 0.0);
  if (has_apex != 0) {
    apex.x = read_double(reader);
    apex.y = read_double(reader);
    apex.z = read_double(reader);
  }
  // Each of these has its own label, so get_double is used instead of the read_double of the curve
  // kind's range.
  const double low = get_double(reader), high = get_double(reader);
  const int negate = get_int(reader);
  return require_side(
      make_patch_side_kind2(curve.get(), low, high, negate, has_apex, &apex, factor), reader);
}

TextWriter *NSidedPatch::journal_write(TextWriter *writer) const {
  // The class name comes before the head and is not among the four words that
  // nsided_patch_make_from_text skips, so that function expects a reader already past it.
  text_write_string(writer, class_name());
  text_write_string(writer, PATCH_TEXT_HEAD);
  text_write_int(writer, n_sides);
  text_write_string(writer, TEXT_CLOSE);
  for (int i = 0; i < n_sides; ++i) {
    if (sides[i] == nullptr) raise_error(MSG_PATCH_EVALUATION_FAILED);
    patch_side_write_text(writer, sides[i]);
  }
  if (spline != nullptr) {
    put_int(writer, "grid", fit_option);
    put_double(writer, "tolerance", fit_tolerance);
  } else {
    put_int(writer, "grid", NO_FIT_OPTION);
    // Written as an integer but read with get_double. The value is only a placeholder, as a grid
    // of 0 makes refit use its defaults.
    put_int(writer, "tolerance", NO_FIT_TEXT_TOLERANCE);
  }
  return writer;
}

NSidedPatch *nsided_patch_make_from_text(TextReader *reader) {
  skip_words(reader, PATCH_TEXT_HEAD_WORDS);
  int n = 0;
  require_ok(text_read_int(reader, &n));
  require_side_count(n);
  std::unique_ptr<NSidedPatch> patch(new NSidedPatch);
  if (patch->resize(n) == 0) raise_error(MSG_PATCH_TOO_MANY_SIDES);
  for (int i = 0; i < n; ++i) patch->sides[i] = patch_side_read_text(reader);
  const int option = get_int(reader);
  // Read even when the grid is 0, so that the reader is left just past the patch's last value.
  const double tolerance = get_double(reader);
  refit(patch.get(), option, option != NO_FIT_OPTION ? tolerance : NSIDED_PATCH_DEFAULT_FIT_TOLERANCE,
        reader);
  return patch.release();
}
