#include "geometry/spline/surface_curve_impl.h"

#include <memory>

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

const char *const SURFACE_CURVE_CLASS_NAME = "DefSurfaceCurve";

namespace {

SharedDef *surface_curve_restore() {
  std::unique_ptr<SurfaceCurveImpl> impl(new SurfaceCurveImpl);
  impl->restore_fields();
  impl->side = g_restore_version < MODEL_FILE_VERSION_ROOT_COUNT ? 1 : ms_read_int();
  return impl.release();
}

SharedDef *surface_curve_make(TextReader *reader) {
  std::unique_ptr<SurfaceCurveImpl> impl(new SurfaceCurveImpl);
  impl->journal_read_fields(reader);
  text_read_int(reader, &impl->side);
  if (!reader->ok()) raise_error(MSG_REPLAY_BAD_INPUT);
  return impl.release();
}

DefClassNode g_surface_curve_node(SURFACE_CURVE_CLASS_NAME, &surface_curve_make,
                                  &surface_curve_restore);

}  // namespace

SurfaceCurveImpl::SurfaceCurveImpl(SplineCurveData *spline_, double fit_tolerance_,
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

int SurfaceCurveImpl::equals(const SharedDef *other) const {
  return SplineCurveImpl::equals(other) != 0 &&
                 static_cast<const SurfaceCurveImpl *>(other)->side == side
             ? 1
             : 0;
}

void SurfaceCurveImpl::save() const {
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
    // A reader of these versions takes side 1: the pairs change places.
    raise_warning(MSG_PROC_CURVE_SECOND_SURFACE_OLD);
    first = surface2;
    second = surface1;
    first_curve = param_curve2;
    second_curve = param_curve1;
  } else {
    if (surface1 != nullptr && surface2 != nullptr) raise_warning(MSG_PROC_CURVE_BOTH_SURFACES_OLD);
    first = side == 1 ? surface1 : nullptr;
    second = side == 0 ? surface2 : nullptr;
    first_curve = side == 1 ? param_curve1 : nullptr;
    second_curve = side == 0 ? param_curve2 : nullptr;
  }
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
}

void SurfaceCurveImpl::debug_print_body(const char *label, int brief, FILE *stream) const {
  if (stream == nullptr) return;
  debug_print_fields(label, brief, stream);
  std::fprintf(stream, "%sside %c\n", label, side == 1 ? '1' : '2');
}

SurfaceCurveImpl *SurfaceCurveImpl::clone() const {
  return new SurfaceCurveImpl(SplineCurveData::copy(spline), fit_tolerance, surface1, surface2,
                              ParamCurveData::copy(param_curve1),
                              ParamCurveData::copy(param_curve2), side);
}

void SurfaceCurveImpl::split(double t, const Point3 *point, SplineCurveImplPair *pair) {
  std::unique_ptr<SurfaceCurveImpl> other(new SurfaceCurveImpl);
  other->side = side;
  if (split_into(t, point, other.get(), pair) != 0) other.release();
}

UnitVector3 *SurfaceCurveImpl::tangent_at_point(UnitVector3 *out, const Point3 *p,
                                                const double *hint) const {
  count_evaluation();
  const double t = param_of_point(p, hint);
  Vector3 d;
  derivative_at(&d, t, 1);
  if (surface() != nullptr) {
    Param2 uv;
    UnitVector3 n;
    surface()->normal_at_point(&n, p, hint_at(hint, &uv));
    Vector3 normal_part;
    vec3_sub_in_place(d, vec3_scale(normal_part, vec3_dot(d, n), n));
  }
  return &vec3_normalise(*out, d);
}

Vector3 *SurfaceCurveImpl::curvature_at_point(Vector3 *out, const Point3 *p,
                                              const double *hint) const {
  count_evaluation();
  return curvature_at(out, param_of_point(p, hint), 1);
}

void SurfaceCurveImpl::evaluate(double t, Point3 *pos, Vector3 *d1, Vector3 *d2,
                                int approximate) const {
  count_evaluation();
  // Without a surface there is nothing to push onto: the spline is the curve.
  if (approximate != 0 || surface() == nullptr) {
    SplineCurveData::evaluate(t, spline, pos, d1, d2);
    return;
  }
  Point3 p0;
  Vector3 first;
  SplineCurveData::evaluate(t, spline, &p0, &first, d2);
  Param2 uv;
  Point3 foot;
  UnitVector3 n;
  surface()->project_point(&p0, &foot, &n, nullptr, hint_at(&t, &uv), nullptr);
  if (pos != nullptr) *pos = foot;
  if (d1 == nullptr) return;
  Vector3 tangent_part, normal_part;
  vec3_sub(tangent_part, first, vec3_scale(normal_part, vec3_dot(first, n), n));
  const double along = vec3_dot(first, tangent_part);
  // A spline tangent along the normal has no part in the tangent plane to stretch.
  if (!(along > 0.0)) {
    *d1 = first;
    return;
  }
  vec3_scale(*d1, vec3_dot(first, first) / along, tangent_part);
}

TextWriter *SurfaceCurveImpl::journal_write(TextWriter *writer) const {
  text_write_string(writer, class_name());
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  journal_write_fields(writer);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  return text_write_int(writer, side);
}
