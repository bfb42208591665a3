/*
 * Keeps a spline curve's surface and parameter curve in the slots that side picks, and carries
 * side through comparison, printing, saving and journalling. The base class's field routines do
 * the bulk of a record and side follows them, so the readers and writers here must change
 * together. For save versions whose records have no room for side, the slots are rearranged
 * instead.
 */
#include "geometry/spline/one_surface_curve_impl.h"

#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spline_curve_data.h"

OneSurfaceCurveImpl::OneSurfaceCurveImpl(SplineCurveData *spline_, double fit_tolerance_,
                                         const SurfaceDef *surface_, ParamCurveData *param_curve_,
                                         int side_) {
  spline = spline_;
  fit_tolerance = fit_tolerance_;
  side = side_;
  // place_on_side reads side, so side is assigned first; with its default of 1 a side-0 curve
  // would land in the first slots.
  place_on_side(surface_, param_curve_);
}

// Overwrites the slots without releasing what they held, so it is meant for an implementation
// whose slots are still empty.
void OneSurfaceCurveImpl::place_on_side(const SurfaceDef *surface_, ParamCurveData *param_curve_) {
  if (side == 1) {
    param_curve1 = param_curve_;
    surface1 = surface_def_clone(surface_);
  } else {
    param_curve2 = param_curve_;
    surface2 = surface_def_clone(surface_);
  }
}

int OneSurfaceCurveImpl::equals(const SharedDef *other) const {
  return SplineCurveImpl::equals(other) != 0 &&
                 static_cast<const OneSurfaceCurveImpl *>(other)->side == side
             ? 1
             : 0;
}

int OneSurfaceCurveImpl::save_on_side(int exchanged_warning) const {
  if (g_save_version >= MODEL_FILE_VERSION_ROOT_COUNT) {
    save_fields();
    ms_write_int(side);
    return 0;
  }
  const SurfaceDef *first = surface1, *second = surface2;
  const ParamCurveData *first_curve = param_curve1, *second_curve = param_curve2;
  if (g_save_version >= MODEL_FILE_VERSION_NAMED_DEFS) {
    if (side == 1) {
      save_fields();
      return 0;
    }
    // A reader of these versions takes side 1: the curve's own pair goes first.
    raise_warning(exchanged_warning);
    first = surface2;
    second = surface1;
    first_curve = param_curve2;
    second_curve = param_curve1;
  } else {
    // Nothing is exchanged here: a side-0 pair stays in the second slots behind nulls, and no
    // warning is raised on this path.
    first = side == 1 ? surface1 : nullptr;
    second = side == 0 ? surface2 : nullptr;
    first_curve = side == 1 ? param_curve1 : nullptr;
    second_curve = side == 0 ? param_curve2 : nullptr;
  }
  save_fields_with(first, second, first_curve, second_curve);
  return 1;
}

void OneSurfaceCurveImpl::restore_side_fields() {
  restore_fields();
  // A side-0 curve saved at 103 or 104 had its pair moved to the first slots, so 1 matches its
  // record too.
  side = g_restore_version < MODEL_FILE_VERSION_ROOT_COUNT ? 1 : ms_read_int();
}

void OneSurfaceCurveImpl::journal_read_side_fields(TextReader *reader) {
  journal_read_fields(reader);
  text_read_int(reader, &side);
  if (!reader->ok()) raise_error(MSG_REPLAY_BAD_INPUT);
}

void OneSurfaceCurveImpl::debug_print_body(const char *label, int brief, FILE *stream) const {
  if (stream == nullptr) return;
  debug_print_fields(label, brief, stream);
  // The digit names the slot pair, so a stored side of 0 prints as 2.
  std::fprintf(stream, "%sside %c\n", label, side == 1 ? '1' : '2');
}

TextWriter *OneSurfaceCurveImpl::journal_write(TextWriter *writer) const {
  text_write_string(writer, class_name());
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  journal_write_fields(writer);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  return text_write_int(writer, side);
}
