#include "geometry/spline/iso_param_curve_impl.h"

#include <memory>

#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "runtime/error.h"
#include "runtime/message_codes.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spline_curve_data.h"

const char *const ISO_PARAM_CURVE_CLASS_NAME = "DefIsoParamCurve";

namespace {

SharedDef *iso_param_restore() {
  std::unique_ptr<IsoParamCurveImpl> impl(new IsoParamCurveImpl);
  impl->restore_fields();
  impl->side = g_restore_version < MODEL_FILE_VERSION_ROOT_COUNT ? 1 : ms_read_int();
  return impl.release();
}

SharedDef *iso_param_make(TextReader *reader) {
  std::unique_ptr<IsoParamCurveImpl> impl(new IsoParamCurveImpl);
  impl->journal_read_fields(reader);
  text_read_int(reader, &impl->side);
  if (!reader->ok()) raise_error(MSG_REPLAY_BAD_INPUT);
  return impl.release();
}

DefClassNode g_iso_param_curve_node(ISO_PARAM_CURVE_CLASS_NAME, &iso_param_make,
                                    &iso_param_restore);

}  // namespace

IsoParamCurveImpl::IsoParamCurveImpl(const SplineSurfaceDef *surface, int direction, double value,
                                     int side_) {
  // The curve is cut from the surface's approximation, so it follows the surface as closely.
  fit_tolerance = surface->fit_tolerance();
  side = side_;
  ParamCurveData *line = nullptr;
  if (direction == ISO_PARAM_CONSTANT_V) {
    spline = SplineCurveData::from_surface_at_v(surface->spline(), value);
    line = ParamCurveData::iso_line_at_v(surface->spline(), value);
  } else if (direction == ISO_PARAM_CONSTANT_U) {
    spline = SplineCurveData::from_surface_at_u(surface->spline(), value);
    line = ParamCurveData::iso_line_at_u(surface->spline(), value);
  }
  if (side == 1) {
    param_curve1 = line;
    surface1 = surface_def_clone(surface);
  } else {
    param_curve2 = line;
    surface2 = surface_def_clone(surface);
  }
}

IsoParamCurveImpl::IsoParamCurveImpl(SplineCurveData *spline_, double fit_tolerance_,
                                     const SurfaceDef *surface_, ParamCurveData *param_curve_,
                                     int side_) {
  spline = spline_;
  fit_tolerance = fit_tolerance_;
  side = side_;
  if (side == 1) {
    param_curve1 = param_curve_;
    surface1 = surface_def_clone(surface_);
  } else {
    param_curve2 = param_curve_;
    surface2 = surface_def_clone(surface_);
  }
}

int IsoParamCurveImpl::equals(const SharedDef *other) const {
  return SplineCurveImpl::equals(other) != 0 &&
                 static_cast<const IsoParamCurveImpl *>(other)->side == side
             ? 1
             : 0;
}

void IsoParamCurveImpl::save() const {
  if (g_save_version >= MODEL_FILE_VERSION_ROOT_COUNT) {
    save_fields();
    ms_write_int(side);
    return;
  }
  const SurfaceDef *first = surface1, *second = surface2;
  const ParamCurveData *first_curve = param_curve1, *second_curve = param_curve2;
  if (g_save_version >= MODEL_FILE_VERSION_NAMED_DEFS) {
    if (side == 1) {
      save_fields();
      return;
    }
    // A reader of these versions takes side 1: the curve's own pair goes first.
    raise_warning(MSG_PROC_CURVE_ISO_SIDES_EXCHANGED);
    first = surface2;
    second = surface1;
    first_curve = param_curve2;
    second_curve = param_curve1;
  } else {
    raise_warning(MSG_PROC_CURVE_ISO_REDUCED_OLD);
    first = side == 1 ? surface1 : nullptr;
    second = side == 0 ? surface2 : nullptr;
    first_curve = side == 1 ? param_curve1 : nullptr;
    second_curve = side == 0 ? param_curve2 : nullptr;
  }
  // The base fields' layout, with the pairs chosen above.
  SplineCurveData::save(spline);
  ms_line_break();
  ms_write_double(fit_tolerance);
  ms_line_break();
  surface_def_save(first);
  ms_line_break();
  surface_def_save(second);
  ms_line_break();
  ParamCurveData::save(first_curve);
  ms_line_break();
  ParamCurveData::save(second_curve);
  ms_line_break();
}

void IsoParamCurveImpl::debug_print_body(const char *label, int brief, FILE *stream) const {
  if (stream == nullptr) return;
  debug_print_fields(label, brief, stream);
  std::fprintf(stream, "%sside %c\n", label, side == 1 ? '1' : '2');
}

IsoParamCurveImpl *IsoParamCurveImpl::clone() const {
  return new IsoParamCurveImpl(SplineCurveData::copy(spline), fit_tolerance, surface1, surface2,
                               ParamCurveData::copy(param_curve1),
                               ParamCurveData::copy(param_curve2), side);
}

void IsoParamCurveImpl::split(double t, const Point3 *point, SplineCurveImplPair *pair) {
  std::unique_ptr<IsoParamCurveImpl> other(new IsoParamCurveImpl);
  other->side = side;
  if (split_into(t, point, other.get(), pair) != 0) other.release();
}

double IsoParamCurveImpl::param_of_point(const Point3 *p, const double *hint) const {
  count_evaluation();
  double t = 0.0;
  closest_point(p, nullptr, nullptr, nullptr, hint, &t);
  return t;
}

Vector3 *IsoParamCurveImpl::curvature_at_point(Vector3 *out, const Point3 *p,
                                              const double *hint) const {
  return curvature_at(out, SplineCurveImpl::param_of_point(p, hint), 0);
}

void IsoParamCurveImpl::evaluate(double t, Point3 *pos, Vector3 *d1, Vector3 *d2,
                                 int approximate) const {
  count_evaluation();
  const SurfaceDef *on = surface();
  const ParamCurveData *curve = param_curve();
  if (approximate != 0 || fit_tolerance == 0.0 || on == nullptr || curve == nullptr) {
    SplineCurveData::evaluate(t, spline, pos, d1, d2);
    return;
  }
  Param2 uv;
  ParamVec2 c1, c2;
  const bool derivatives = d1 != nullptr || d2 != nullptr;
  ParamCurveData::evaluate(t, curve, &uv, derivatives ? &c1 : nullptr,
                           d2 != nullptr ? &c2 : nullptr);
  Vector3 s1[2], s2[3];
  on->evaluate(&uv, pos, derivatives ? s1 : nullptr, d2 != nullptr ? s2 : nullptr);
  if (d1 != nullptr)
    *d1 = Vector3(c1.du * s1[0].x + c1.dv * s1[1].x, c1.du * s1[0].y + c1.dv * s1[1].y,
                  c1.du * s1[0].z + c1.dv * s1[1].z);
  if (d2 == nullptr) return;
  const double uu = c1.du * c1.du, uv2 = 2.0 * c1.du * c1.dv, vv = c1.dv * c1.dv;
  *d2 = Vector3(uu * s2[0].x + uv2 * s2[1].x + vv * s2[2].x + c2.du * s1[0].x + c2.dv * s1[1].x,
                uu * s2[0].y + uv2 * s2[1].y + vv * s2[2].y + c2.du * s1[0].y + c2.dv * s1[1].y,
                uu * s2[0].z + uv2 * s2[1].z + vv * s2[2].z + c2.du * s1[0].z + c2.dv * s1[1].z);
}

TextWriter *IsoParamCurveImpl::journal_write(TextWriter *writer) const {
  text_write_string(writer, class_name());
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  journal_write_fields(writer);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  return text_write_int(writer, side);
}
