/*
 * Holds a surface of revolution in two forms: the exact definition (profile curve, axis, two
 * ranges) and a spline surface fitted to it. The u parameter is the profile's own and v is the
 * angle about the axis. The constructor and both restore functions set the definition first and
 * then obtain the spline through build_spline. Evaluation, curvatures and iso curves go back to
 * the profile and turn its values about the axis, so they do not carry the fitting error. Edits
 * such as transform and the shifts must change definition and spline together, or the two drift
 * apart.
 */
#include "geometry/spline/revolved_spline_surface_impl.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/curve_def_field.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/spline/curve_def_approximate.h"
#include "geometry/spline/revolved_surface_geometry.h"
#include "geometry/spline/swept_surface_ranges.h"
#include "geometry/spline/translational_spline_surface_impl.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/model_stream_values.h"
#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "model/objects/value_journal.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"

const char *const REVOLVED_SPLINE_SURFACE_CLASS_NAME = "DefRevolvedSurface";

namespace {

// The order of ends is profile low, profile high, angle low, angle high. save and journal_write
// write the same order, so a change here must be made there too.
void set_ranges(RevolvedSplineSurfaceImpl *impl, const double ends[4]) {
  impl->profile_range = Interval(ends[0], ends[1]);
  impl->angle_range = Interval(ends[2], ends[3]);
}

// Reads the fields in the order in which save writes them. The unique_ptr owns the half-filled
// object, so an exception on the way destroys it together with the profile already read.
SharedDef *revolved_restore() {
  std::unique_ptr<RevolvedSplineSurfaceImpl> impl(new RevolvedSplineSurfaceImpl);
  impl->profile = curve_def_restore();
  ms_read_point(&impl->axis_point);
  ms_read_unit_vector(&impl->axis_direction);
  double ends[4];
  for (double &end : ends) end = ms_read_double();
  const double axis_point[3] = {impl->axis_point.x, impl->axis_point.y, impl->axis_point.z};
  // The checks stand before set_ranges and rebuild_spline, so that the spline is built from
  // checked numbers.
  surface_def_require_finite(axis_point, 3);
  surface_def_require_finite(ends, 4);
  set_ranges(impl.get(), ends);
  impl->rebuild_spline();
  return impl.release();
}

// The text counterpart of revolved_restore, with the same field order. Here the checks also take
// the reader.
SharedDef *revolved_make(TextReader *reader) {
  std::unique_ptr<RevolvedSplineSurfaceImpl> impl(new RevolvedSplineSurfaceImpl);
  curve_def_restore_named(reader, &impl->profile);
  text_read_point3(reader, &impl->axis_point);
  text_read_unit3(reader, &impl->axis_direction);
  // The zeros keep an end defined even if a read leaves it untouched.
  double ends[4] = {0.0, 0.0, 0.0, 0.0};
  for (double &end : ends) text_read_double(reader, &end);
  const double axis_point[3] = {impl->axis_point.x, impl->axis_point.y, impl->axis_point.z};
  surface_def_require_read(reader, axis_point, 3);
  surface_def_require_read(reader, ends, 4);
  set_ranges(impl.get(), ends);
  impl->rebuild_spline();
  return impl.release();
}

// The text factory comes first, the model stream factory second. The class name is a constant
// initialised before this object's constructor runs.
DefClassNode g_revolved_surface_node(REVOLVED_SPLINE_SURFACE_CLASS_NAME, &revolved_make,
                                     &revolved_restore);

// The rotation by angle about the axis line through a along d.
Transform &rotation_about(Transform &out, const Point3 &a, const UnitVector3 &d, double angle) {
  // The composition applies its first argument first: axis to origin, turn, back again. With the
  // axis through (1, 0, 0) along z and a quarter turn, (2, 0, 0) goes to (1, 0, 0), then (0, 1,
  // 0), then (1, 1, 0).
  Transform to_origin, turn, back, first;
  transform_make_translation(to_origin, Vector3(-a.x, -a.y, -a.z));
  transform_make_rotation(turn, angle, d);
  transform_make_translation(back, Vector3(a.x, a.y, a.z));
  transform_compose(first, &to_origin, &turn);
  return transform_compose(out, &first, &back);
}

}  // namespace

RevolvedSplineSurfaceImpl::RevolvedSplineSurfaceImpl(const CurveDef *profile_,
                                                     const Point3 *axis_point_,
                                                     const UnitVector3 *axis_direction_,
                                                     const Interval *profile_range_,
                                                     const Interval *angle_range_)
    : axis_point(*axis_point_), axis_direction(*axis_direction_) {
  if (profile_ == nullptr) raise_error(MSG_PROC_SURFACE_NO_PROFILE);
  if (axis_direction.is_null()) raise_error(MSG_PROC_SURFACE_ZERO_AXIS);
  // Everything that can fail runs on the given profile before the clone is made, so that an
  // error strands nothing.
  profile_range = profile_range_ != nullptr ? *profile_range_ : swept_surface_curve_range(profile_);
  angle_range = angle_range_ != nullptr ? *angle_range_ : Interval(0.0, REVOLVED_DEFAULT_END_ANGLE);
  // The member profile is still null at this point, so the build works on the caller's curve,
  // while the axis and the ranges are already the members.
  spline = build_spline(profile_, axis_point, axis_direction, profile_range, angle_range,
                        &fit_tolerance);
  profile = profile_->clone();
}

// The profile is owned by this object alone, since the constructor and copy_definition_to clone
// it. It may be null after an unfinished restore, which delete accepts.
RevolvedSplineSurfaceImpl::~RevolvedSplineSurfaceImpl() { delete profile; }

SplineSurfaceData *RevolvedSplineSurfaceImpl::build_spline(
    const CurveDef *profile, const Point3 &axis_point, const UnitVector3 &axis_direction,
    const Interval &profile_range, const Interval &angle_range, double *fit_tolerance) {
  // e1 is the error of approximating the profile, e2 that of revolving the approximation. Their
  // sum bounds neither range; it goes to the caller as the fit tolerance.
  double e1 = 0.0, e2 = 0.0;
  // A curve known only at its ends has no approximation to revolve.
  SplineCurveHolderOwner c(curve_def_approximate(profile, profile_range, g_fit_tolerance, &e1));
  if (c.holder == nullptr) raise_error(MSG_PROC_SURFACE_NO_PROFILE);
  SplineSurfaceData *s = SplineSurfaceData::make_revolved(c.holder, axis_point, axis_direction,
                                                          angle_range.low, angle_range.high, &e2);
  *fit_tolerance = e1 + e2;
  // Errors of 0.0003 and 0.0001 give 0.0004, while 0 and 0 give g_resolution. The test against
  // zero in save relies on this to issue its warning.
  if (*fit_tolerance == 0.0) *fit_tolerance = g_resolution;
  return s;
}

// Meant for an object whose definition has just been read and that has no spline yet. It repeats
// the constructor's two checks because restored fields never passed through that constructor.
void RevolvedSplineSurfaceImpl::rebuild_spline() {
  if (profile == nullptr) raise_error(MSG_PROC_SURFACE_NO_PROFILE);
  if (axis_direction.is_null()) raise_error(MSG_PROC_SURFACE_ZERO_AXIS);
  spline =
      build_spline(profile, axis_point, axis_direction, profile_range, angle_range, &fit_tolerance);
}

int RevolvedSplineSurfaceImpl::equals(const SharedDef *other_def) const {
  // The names are compared by content before the cast, which is valid only for an object of this
  // same class. other_def must not be null.
  if (std::strcmp(class_name(), other_def->class_name()) != 0) return 0;
  const auto *other = static_cast<const RevolvedSplineSurfaceImpl *>(other_def);
  Vector3 gap;
  // The axis is compared by its point, not as a line: two surfaces whose axis points lie apart on
  // the same line are unequal even if their shapes coincide.
  return curve_def_fields_equal(profile, other->profile) &&
                 vec3_length(point3_diff(gap, axis_point, other->axis_point)) <= g_resolution &&
                 vec3_length(vec3_sub(gap, axis_direction, other->axis_direction)) <=
                     g_direction_tolerance &&
                 profile_range.low == other->profile_range.low &&
                 profile_range.high == other->profile_range.high &&
                 angle_range.low == other->angle_range.low &&
                 angle_range.high == other->angle_range.high
             ? 1
             : 0;
}

void RevolvedSplineSurfaceImpl::save() const {
  if (g_save_version < MODEL_FILE_VERSION_NAMED_DEFS) {
    // Older readers know the spline only, which is never the exact surface here.
    if (fit_tolerance != 0.0) raise_warning(MSG_PROC_SURFACE_REVOLVED_EXACT_OLD);
    // For old versions the profile, axis and ranges are dropped and the base fields are written in
    // their place.
    save_fields();
    return;
  }
  // Neither the spline nor fit_tolerance is written in this form; both are computed again by
  // revolved_restore, which must read these values in exactly this order.
  ms_line_break();
  curve_def_save(profile);
  ms_line_break();
  ms_write_point(&axis_point);
  const Vector3 direction = axis_direction;
  ms_write_vector(&direction);
  ms_line_break();
  ms_write_double(profile_range.low);
  ms_write_double(profile_range.high);
  ms_write_double(angle_range.low);
  ms_write_double(angle_range.high);
}

void RevolvedSplineSurfaceImpl::debug_print_body(const char *label, int brief, FILE *stream) const {
  if (stream == nullptr) return;
  debug_print_fields(label, brief, stream);
  char label2[256];
  // The longer prefix marks the lines of the nested profile. It is cut at 255 characters.
  std::snprintf(label2, sizeof label2, "%s.", label);
  curve_def_debug_print_field(label, label2, "profile", profile, brief, stream);
  std::fprintf(stream, "%saxis point ", label);
  point3_debug_print(axis_point, stream);
  std::fprintf(stream, "\n%saxis direction ", label);
  vec3_debug_print(axis_direction, stream);
  std::fprintf(stream, "\n%sprofile range ", label);
  profile_range.debug_print(stream);
  std::fprintf(stream, "\n%sangle range ", label);
  angle_range.debug_print(stream);
  std::fprintf(stream, "\n");
}

// The profile pointer in copy is overwritten without being deleted, so copy must be a fresh
// object. The spline and its tolerance are left to the caller, as clone shows.
void RevolvedSplineSurfaceImpl::copy_definition_to(RevolvedSplineSurfaceImpl *copy) const {
  copy->profile = profile != nullptr ? profile->clone() : nullptr;
  copy->axis_point = axis_point;
  copy->axis_direction = axis_direction;
  copy->profile_range = profile_range;
  copy->angle_range = angle_range;
}

RevolvedSplineSurfaceImpl *RevolvedSplineSurfaceImpl::clone() const {
  std::unique_ptr<RevolvedSplineSurfaceImpl> copy(new RevolvedSplineSurfaceImpl);
  // The spline is copied and not fitted again, so the clone keeps the same approximation and the
  // fit_tolerance that belongs to it.
  copy->spline = SplineSurfaceData::copy(spline);
  copy->fit_tolerance = fit_tolerance;
  copy_definition_to(copy.get());
  return copy.release();
}

void RevolvedSplineSurfaceImpl::transform(const Transform *t) {
  if (profile != nullptr) profile->transform(t);
  point3_transform_in_place(axis_point, t);
  unit3_transform_in_place(axis_direction, t);
  // A mirror reverses cross products, so without this v would run backwards. Mirroring x with the
  // axis along z and r = (1, 0, 0), the quarter-turn direction (0, 1, 0) stays as it is and r
  // becomes (-1, 0, 0). D x r would now be (0, -1, 0); with D negated it is (0, 1, 0) again, and
  // angle_range remains valid.
  if (t != nullptr && t->reflection != 0) unit3_neg(axis_direction, axis_direction);
  SplineSurfaceImpl::transform(t);
}

// The profile is not reparametrised and evaluate hands it u unchanged, so the exact points match
// the shifted spline only when delta is a whole number of the profile's periods.
void RevolvedSplineSurfaceImpl::shift_u(double delta) {
  swept_range_shift(profile_range, delta);
  SplineSurfaceImpl::shift_u(delta);
}

// Here v is the angle itself, so the same condition asks for a delta of whole turns.
void RevolvedSplineSurfaceImpl::shift_v(double delta) {
  swept_range_shift(angle_range, delta);
  SplineSurfaceImpl::shift_v(delta);
}

// The flag selects the direction, true for u, and the member pointer names the range that belongs
// to it. The two must agree, here and in the other three calls of this kind below.
int RevolvedSplineSurfaceImpl::split_u(double u, SplineSurfaceImplPair *pair) {
  return swept_split(this, u, true, &RevolvedSplineSurfaceImpl::profile_range, pair);
}

int RevolvedSplineSurfaceImpl::split_v(double v, SplineSurfaceImplPair *pair) {
  return swept_split(this, v, false, &RevolvedSplineSurfaceImpl::angle_range, pair);
}

void RevolvedSplineSurfaceImpl::append_u(SplineSurfaceImpl *other) { swept_append(this, other, true, &RevolvedSplineSurfaceImpl::profile_range); }

void RevolvedSplineSurfaceImpl::append_v(SplineSurfaceImpl *other) { swept_append(this, other, false, &RevolvedSplineSurfaceImpl::angle_range); }

Param2 *RevolvedSplineSurfaceImpl::param_of_point(Param2 *out, const Point3 *p,
                                                  const Param2 *guess) const {
  count_evaluation("RevolvedSplineSurfaceImpl::param_of_point");
  // guess is passed on to the projection, which puts the parameters into the caller's out.
  project_point(p, nullptr, nullptr, nullptr, guess, out);
  return out;
}

void RevolvedSplineSurfaceImpl::evaluate(const Param2 *uv, Point3 *point, Vector3 *d1,
                                         Vector3 *d2) const {
  count_evaluation("RevolvedSplineSurfaceImpl::evaluate");
  const bool trace = trace_spline_surfaces.at(SPLINE_SURFACE_TRACE_FOOT) && g_debug_file != nullptr;
  if (trace)
    std::fprintf(g_debug_file, "revolved surface evaluation at (%.17g, %.17g)\n", uv->u, uv->v);
  Point3 p, s;
  Vector3 p1(0.0, 0.0, 0.0), p2(0.0, 0.0, 0.0);
  const bool derivatives = d1 != nullptr || d2 != nullptr;
  // The profile is evaluated only as far as needed. p1 is requested even when the caller wants d2
  // alone, because the mixed derivative is made from it; vectors not requested stay zero.
  profile->evaluate(uv->u, &p, derivatives ? &p1 : nullptr, d2 != nullptr ? &p2 : nullptr, 0, 0);
  revolved_evaluate(axis_point, axis_direction, uv->v, p, p1, p2, &s, d1, d2);
  // The point is computed into the local s first, so that the trace can print it even when the
  // caller passes no point.
  if (point != nullptr) *point = s;
  if (!trace) return;
  std::fprintf(g_debug_file, "point ");
  point3_debug_print(s, g_debug_file);
  // d1 must have room for two vectors (by u, by v) and d2 for three (uu, uv, vv).
  for (int i = 0; d1 != nullptr && i < 2; ++i) {
    std::fprintf(g_debug_file, "\nd1[%d] ", i);
    vec3_debug_print(d1[i], g_debug_file);
  }
  for (int i = 0; d2 != nullptr && i < 3; ++i) {
    std::fprintf(g_debug_file, "\nd2[%d] ", i);
    vec3_debug_print(d2[i], g_debug_file);
  }
  std::fprintf(g_debug_file, "\n");
}

void RevolvedSplineSurfaceImpl::curvatures_at_param(const Param2 *uv, UnitVector3 *dir1, double *k1,
                                                    UnitVector3 *dir2, double *k2) const {
  count_evaluation("RevolvedSplineSurfaceImpl::curvatures_at_param");
  Point3 p;
  Vector3 p1, k;
  profile->evaluate(uv->u, &p, &p1, nullptr, 0, 0);
  // k is the profile's curvature vector, not yet turned by v; revolved_principal_curvatures works
  // at v = 0 and turns the directions afterwards.
  profile->curvature_at(&k, uv->u, 0, 0);
  revolved_principal_curvatures(axis_point, axis_direction, uv->v, p, p1, k, dir1, k1, dir2, k2);
}

// The turn is applied to a clone, so the profile stays as it was and the result keeps u as its
// parameter. The caller owns the new curve.
CurveDef *RevolvedSplineSurfaceImpl::iso_curve_at_v(double v, const SplineSurfaceDef *) const {
  CurveDef *turned = profile->clone();
  Transform t;
  turned->transform(&rotation_about(t, axis_point, axis_direction, v));
  return turned;
}

CurveDef *RevolvedSplineSurfaceImpl::iso_curve_at_u(double u, const SplineSurfaceDef *) const {
  Point3 p;
  profile->point_at(&p, u, 0, 0);
  Vector3 r, offset, axial;
  revolved_radius_vector(r, axis_point, axis_direction, p);
  // The exact comparison with zero works because revolved_radius_vector returns the zero vector
  // for lengths below g_resolution.
  if (vec3_length(r) == 0.0) return nullptr;
  Point3 centre;
  // The centre is the profile point dropped onto the axis. For the z axis through the origin and p
  // = (3, 0, 5), r is (3, 0, 0) and the centre (0, 0, 5). Taking r as the major axis starts the
  // circle at the profile point, where v = 0.
  vec3_scale(axial, vec3_dot(point3_diff(offset, p, axis_point), axis_direction), axis_direction);
  point3_add_vec(centre, axis_point, axial);
  return new EllipseDef(&centre, &axis_direction, &r, REVOLVED_CIRCLE_RATIO,
                        REVOLVED_CIRCLE_RESERVED_SCALE);
}

TextWriter *RevolvedSplineSurfaceImpl::journal_write(TextWriter *writer) const {
  text_write_string(writer, class_name());
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  curve_def_journal_write(writer, profile);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  text_write_point3(writer, axis_point);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  text_write_vec3(writer, axis_direction);
  // The same order of ends as set_ranges takes, since revolved_make reads them back into its
  // array.
  for (double end : {profile_range.low, profile_range.high, angle_range.low, angle_range.high}) {
    text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
    text_write_double(writer, end);
  }
  return writer;
}
