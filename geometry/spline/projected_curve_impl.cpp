/*
 * Represents the projection of a driving curve onto the surface of one side, approximated by a
 * spline and computed exactly on demand. An exact point at t lies in the plane through the
 * spline's point at right angles to the spline's tangent: driving_param_at_plane finds where the
 * driving curve crosses that plane, and projected_foot_in_plane then moves along the driving curve
 * until the projected foot lies in it. split uses the first of these searches to divide the
 * driving range along with the spline. Saved and journalled records hold the base fields, driving
 * curve, range ends and side, in that order.
 */
#include "geometry/spline/projected_curve_impl.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "geometry/curves/curve_def_field.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spline_curve_data.h"

const char *const PROJECTED_CURVE_CLASS_NAME = "DefProjectedCurve";

namespace {

// Accepts range ends in either order: 3 and 1 give the interval from 1 to 3.
Interval ordered_range(double a, double b) { return a <= b ? Interval(a, b) : Interval(b, a); }

SharedDef *projected_restore() {
  std::unique_ptr<ProjectedCurveImpl> impl(new ProjectedCurveImpl);
  impl->restore_fields();
  impl->driving_curve = curve_def_restore();
  double ends[2];
  ends[0] = ms_read_double();
  ends[1] = ms_read_double();
  // Tested before ordering, because a comparison with NaN is false and would put the ends in an
  // arbitrary order.
  surface_def_require_finite(ends, 2);
  impl->driving_range = ordered_range(ends[0], ends[1]);
  impl->side = ms_read_int();
  return impl.release();
}

SharedDef *projected_make(TextReader *reader) {
  std::unique_ptr<ProjectedCurveImpl> impl(new ProjectedCurveImpl);
  impl->journal_read_fields(reader);
  curve_def_restore_named(reader, &impl->driving_curve);
  double ends[2] = {0.0, 0.0};
  text_read_double(reader, &ends[0]);
  text_read_double(reader, &ends[1]);
  curve_def_require_read(reader, ends, 2);
  impl->driving_range = ordered_range(ends[0], ends[1]);
  text_read_int(reader, &impl->side);
  if (!reader->ok()) raise_error(MSG_REPLAY_BAD_INPUT);
  return impl.release();
}

DefClassNode g_projected_curve_node(PROJECTED_CURVE_CLASS_NAME, &projected_make,
                                    &projected_restore);

// Leaves the part of v tangential to a surface with normal n. n must have unit length: v = (1, 2,
// 3) with n = (0, 0, 1) gives (1, 2, 0).
Vector3 &without_normal_part(Vector3 &out, const Vector3 &v, const UnitVector3 &n) {
  Vector3 normal_part;
  return vec3_sub(out, v, vec3_scale(normal_part, vec3_dot(v, n), n));
}

}  // namespace

Vector3 &projected_foot_direction(Vector3 &out, const Point3 &c, const Vector3 &a,
                                  const SurfaceDef *surface, const Point3 &g,
                                  const UnitVector3 &h, const Param2 *uv) {
  UnitVector3 e1, e2;
  double k1 = 0.0, k2 = 0.0;
  surface->curvatures_at_point(&g, &e1, &k1, &e2, &k2, uv);
  Vector3 offset;
  // Signed, from the driving point to the foot along h: negative when the driving point is on the
  // side h points to.
  const double height = vec3_dot(point3_diff(offset, g, c), h);
  // Along each principal direction the foot moves by the driving point's move over
  // (1 - height k); both scaled by the product of the two divisors, which is positive.
  Vector3 along1, along2;
  // Multiplying out both divisors pairs e1 with k2 and e2 with k1. With height -2, k1 = 0.1 and k2
  // = 0, the e1 part keeps factor 1 and the e2 part gets 1.2. The result has the right direction,
  // but its length is not the foot's speed.
  vec3_scale(along1, (PROJECTED_CURVE_UNIT - height * k2) * vec3_dot(a, e1), e1);
  vec3_scale(along2, (PROJECTED_CURVE_UNIT - height * k1) * vec3_dot(a, e2), e2);
  return vec3_add(out, along1, along2);
}

// Solves for the driving parameter u whose foot lies in the plane through point across normal, by
// damped Newton steps. u is the start on entry and the last parameter tried on return; uv, when
// given, is the projection's guess and follows the foot. foot and direction are filled on every
// outcome, including HELD and FAILED.
ProjectedFoot projected_foot_in_plane(const CurveDef *driving_curve, const SurfaceDef *surface,
                                      const Point3 &point, const UnitVector3 &normal, double *u,
                                      Param2 *uv, Point3 *foot, Vector3 *direction) {
  const double settle = g_resolution * PROJECTED_CURVE_CONVERGENCE_FACTOR;
  double previous_step = 0.0;
  for (int steps = 0;;) {
    Point3 c, g;
    Vector3 f;
    driving_curve->evaluate(*u, &c, &f, nullptr, 0, 0);
    UnitVector3 h, a;
    Param2 refined;
    // The result goes to a separate variable because uv is passed as the guess in the same call;
    // the next step then starts from this foot.
    surface->project_point(&c, &g, &h, nullptr, uv, uv != nullptr ? &refined : nullptr);
    if (uv != nullptr) *uv = refined;
    vec3_normalise(a, f);
    Vector3 moving;
    projected_foot_direction(moving, c, a, surface, g, h, uv);
    UnitVector3 j;
    vec3_normalise(j, moving);
    *foot = g;
    *direction = moving;
    Vector3 to_plane;
    // Signed distance from the foot to the plane, positive when the foot must move the way normal
    // points.
    const double m = vec3_dot(point3_diff(to_plane, point, g), normal);
    if (std::fabs(m) < settle) return ProjectedFoot::SETTLED;
    Vector3 lift, q;
    // A true foot has the driving point straight along h, so q vanishes. A larger q that points to
    // the plane's side, such as m = 0.3 with q . normal = 0.1, means the plane lies further out
    // than the boundary. With opposite signs the iteration goes on.
    without_normal_part(q, point3_diff(lift, c, g), h);
    // The foot is held at the surface's boundary and cannot reach the plane.
    if (vec3_length(q) > g_resolution && (m < 0.0) != (vec3_dot(q, normal) >= 0.0))
      return ProjectedFoot::HELD;
    // The foot moves along j by m / (j . normal); the driving point moves (1 + height k) times as
    // far along its tangential direction x.
    const double ratio = m / vec3_dot(j, normal);
    Vector3 tangential;
    UnitVector3 x;
    vec3_normalise(x, without_normal_part(tangential, f, h));
    double travel = vec3_dot(j, x) * ratio;
    Vector3 across_raw;
    UnitVector3 across;
    vec3_normalise(across, vec3_cross(across_raw, h, x));
    const double k = surface->curvature_across_at_point(&g, &across, uv);
    // lift runs from the foot to the driving point, opposite to the offset in
    // projected_foot_direction, hence the plus sign here. With lift . h = 2 and k = 0.1 the travel
    // grows by a factor of 1.2.
    travel *= vec3_dot(lift, h) * k + PROJECTED_CURVE_UNIT;
    // f . x is the driving curve's speed along the surface, which turns a length into a parameter
    // step: a travel of 0.6 at speed 3 is a step of 0.2.
    double step = travel / vec3_dot(f, x);
    // A step that turns back and is too large against the last one is replaced by a fixed multiple
    // of that last step, so the search does not swing to and fro across the plane. A previous_step
    // of 0 marks the first pass, which has nothing to compare with.
    if (previous_step != 0.0 && (step < 0.0) != (previous_step < 0.0) &&
        std::fabs(step) > std::fabs(previous_step) * PROJECTED_CURVE_DAMPING_LIMIT)
      step = previous_step * PROJECTED_CURVE_DAMPING_FACTOR;
    // The loop has no other bound. The negated comparison also rejects the infinities and NaN that
    // arise when j . normal or f . x is zero.
    if (++steps > PROJECTED_CURVE_MAX_STEPS || !(std::fabs(step) <= 1.0 / g_resolution))
      return ProjectedFoot::FAILED;
    previous_step = step;
    *u += step;
  }
}

ProjectedCurveImpl::ProjectedCurveImpl(const CurveDef *driving_curve_,
                                       const Interval *driving_range_, SplineCurveData *spline_,
                                       double fit_tolerance_, const SurfaceDef *surface1_,
                                       const SurfaceDef *surface2_, int side_,
                                       ParamCurveData *param_curve1_,
                                       ParamCurveData *param_curve2_)
    : SplineCurveImpl(spline_, fit_tolerance_, surface1_, surface2_, param_curve1_, param_curve2_),
      driving_range(*driving_range_),
      side(side_) {
  driving_curve = driving_curve_ != nullptr ? driving_curve_->clone() : nullptr;
}

ProjectedCurveImpl::~ProjectedCurveImpl() { delete driving_curve; }

// The cast relies on the base comparison having accepted other first. The range ends are compared
// within a tolerance, side exactly.
int ProjectedCurveImpl::equals(const SharedDef *other_def) const {
  if (SplineCurveImpl::equals(other_def) == 0) return 0;
  const auto *other = static_cast<const ProjectedCurveImpl *>(other_def);
  return curve_def_fields_equal(driving_curve, other->driving_curve) &&
                 std::fabs(driving_range.low - other->driving_range.low) <= g_direction_tolerance &&
                 std::fabs(driving_range.high - other->driving_range.high) <= g_direction_tolerance &&
                 side == other->side
             ? 1
             : 0;
}

void ProjectedCurveImpl::save() const {
  if (g_save_version >= MODEL_FILE_VERSION_NAMED_DEFS) {
    save_fields();
    curve_def_save(driving_curve);
    ms_write_double(driving_range.low);
    ms_write_double(driving_range.high);
    ms_write_int(side);
    ms_line_break();
    return;
  }
  // Older readers know no projected kind: the curve goes as a plain curve on its surface.
  raise_warning(MSG_PROC_CURVE_PLANE_AS_SURFACE);
  // The driving curve and its range are not written, so the projection cannot be rebuilt from such
  // a record.
  save_fields_with(side == 1 ? surface1 : nullptr, side == 0 ? surface2 : nullptr,
                   side == 1 ? param_curve1 : nullptr, side == 0 ? param_curve2 : nullptr);
}

void ProjectedCurveImpl::debug_print_body(const char *label, int brief, FILE *stream) const {
  if (stream == nullptr) return;
  debug_print_fields(label, brief, stream);
  char label2[256];
  // A label of more than 254 characters is cut to fit, losing the final dot.
  std::snprintf(label2, sizeof label2, "%s.", label);
  curve_def_debug_print_field(label, label2, "driving curve", driving_curve, brief, stream);
  std::fprintf(stream, "%sdriving range ", label2);
  driving_range.debug_print(stream);
  std::fprintf(stream, "\n%sside %c\n", label, side == 1 ? '1' : '2');
}

ProjectedCurveImpl *ProjectedCurveImpl::clone() const {
  // The constructor clones the driving curve itself but takes over the spline and parameter
  // curves, so those are copied here; passing the members directly would give them two owners.
  return new ProjectedCurveImpl(driving_curve, &driving_range, SplineCurveData::copy(spline),
                                fit_tolerance, surface1, surface2, side,
                                ParamCurveData::copy(param_curve1),
                                ParamCurveData::copy(param_curve2));
}

void ProjectedCurveImpl::transform(const Transform *t) {
  SplineCurveImpl::transform(t);
  // The driving curve must move with the rest, or evaluate would project from its old place.
  if (driving_curve != nullptr) driving_curve->transform(t);
}

void ProjectedCurveImpl::split(double t, const Point3 *point, SplineCurveImplPair *pair) {
  Point3 x;
  if (point != nullptr)
    x = *point;
  else
    point_at(&x, t, 0);
  UnitVector3 u;
  tangent_at_point(&u, &x, &t);
  const Vector3 normal = u;
  // Found before split_into, because the search takes its starting value from the range of the
  // spline that is about to be divided.
  const double at = driving_param_at_plane(&x, &normal, t);
  std::unique_ptr<ProjectedCurveImpl> other(new ProjectedCurveImpl);
  // On refusal the new half is freed and this curve's driving range stays as it was.
  if (split_into(t, point, other.get(), pair) == 0) return;
  other->driving_curve = driving_curve != nullptr ? driving_curve->clone() : nullptr;
  other->side = side;
  // This half keeps the lower part: a range of 0 to 10 cut at 4 leaves 0 to 4 here and gives 4 to
  // 10 to the other. The old upper end must be read before the next statement replaces it.
  other->driving_range = Interval(at, driving_range.high);
  driving_range = Interval(driving_range.low, at);
  other.release();
}

void ProjectedCurveImpl::append(SplineCurveImpl *other_impl) {
  const auto *other = static_cast<const ProjectedCurveImpl *>(other_impl);
  // Adds the other range's length, so its low end need not equal this high end: 0 to 4 extended by
  // 1 to 7 becomes 0 to 10. It is read before the base append gets hold of other.
  driving_range.high += other->driving_range.high - other->driving_range.low;
  SplineCurveImpl::append(other_impl);
}

double ProjectedCurveImpl::driving_param_at_plane(const Point3 *point, const Vector3 *normal,
                                                  double t) const {
  count_evaluation();
  Interval range;
  SplineCurveData::param_range(range, spline);
  // The start is the same fraction of the driving range as t is of the spline's: t = 0.25 in 0 to
  // 1 maps to 3 in 2 to 6. Without a driving curve this estimate is the answer.
  double u = driving_range.interpolate((t - range.low) / (range.high - range.low));
  if (driving_curve == nullptr) return u;
  // An approximate driving curve is followed on its spline first, which is cheaper, then exactly.
  int approximate = driving_curve->fit_tolerance() != 0.0 ? 1 : 0;
  // The step count runs on through both passes, so the limit covers the approximate and the exact
  // search together.
  for (int step = 0;;) {
    Point3 c;
    Vector3 c1, offset;
    driving_curve->evaluate(u, &c, &c1, nullptr, 0, approximate);
    const double r = vec3_dot(point3_diff(offset, *point, c), *normal);
    if (std::fabs(r) >= g_resolution) {
      // A Newton step: a distance of 0.2 to the plane, closed at 2 per unit of u, moves u by 0.1.
      // A driving curve running parallel to the plane makes u non-finite, which the next test
      // catches.
      u += r / vec3_dot(c1, *normal);
      if (++step > PROJECTED_CURVE_PLANE_STEPS || !std::isfinite(u))
        raise_error(MSG_PROC_CURVE_NOT_CONVERGED);
      continue;
    }
    if (approximate == 0) return u;
    approximate = 0;
  }
}

void ProjectedCurveImpl::evaluate(double t, Point3 *pos, Vector3 *d1, Vector3 *d2,
                                  int approximate) const {
  count_evaluation();
  Interval range;
  SplineCurveData::param_range(range, spline);
  const bool outside = SplineCurveData::is_periodic(spline) == 0 && range.contains_value(t) == 0;
  // Without a surface or a driving curve (a damaged record) the spline is the curve.
  if (approximate != 0 || fit_tolerance == 0.0 || outside || surface() == nullptr ||
      driving_curve == nullptr) {
    SplineCurveData::evaluate(t, spline, pos, d1, d2);
    return;
  }
  Point3 p0;
  Vector3 first, second;
  SplineCurveData::evaluate(t, spline, &p0, &first, &second);
  // The second derivative is the spline's on the exact path too; only the position and first
  // derivative are corrected below.
  if (d2 != nullptr) *d2 = second;
  const double speed = vec3_length(first);
  // The parameter width of g_resolution at this speed. Within it of either end the spline's own
  // values are returned, so the ends stay exactly where the spline has them.
  const double end_band = g_resolution / speed;
  if (!(speed > 0.0) || std::fabs(t - range.low) < end_band || std::fabs(t - range.high) < end_band) {
    if (pos != nullptr) *pos = p0;
    if (d1 != nullptr) *d1 = first;
    return;
  }
  UnitVector3 u_dir;
  vec3_normalise(u_dir, first);
  const Vector3 plane_normal = u_dir;
  Param2 uv_hint;
  // A null uv makes the projection work without a starting guess; the hint slots count from 1, so
  // side 0 asks for slot 2.
  Param2 *uv = surface_hint(side == 1 ? 1 : 2, &t, &uv_hint) != nullptr ? &uv_hint : nullptr;
  // This puts the driving point in the plane, not yet its foot, so u is only the start for the
  // search that follows.
  double u = driving_param_at_plane(&p0, &plane_normal, t);
  Point3 g;
  Vector3 moving;
  UnitVector3 j;
  switch (projected_foot_in_plane(driving_curve, surface(), p0, u_dir, &u, uv, &g, &moving)) {
    case ProjectedFoot::SETTLED:
      vec3_normalise(j, moving);
      break;
    case ProjectedFoot::HELD:
      // The foot cannot reach the plane: the spline's point stands in.
      g = p0;
      j = u_dir;
      break;
    case ProjectedFoot::FAILED:
      raise_error(MSG_PROC_CURVE_NOT_CONVERGED);
  }
  if (pos != nullptr) *pos = g;
  if (d1 == nullptr) return;
  Vector3 offset;
  point3_diff(offset, g, p0);
  // Keeping the foot in the plane as the plane moves and turns with t fixes its speed along u_dir.
  // With speed 2 and offset . second = 0.4 the rate is 2 * (1 - 0.1) = 1.8; if u_dir . j is 0.9,
  // the derivative along j has length 2. For a held foot the offset is zero and the spline's
  // derivative comes out.
  const double rate = speed * (PROJECTED_CURVE_UNIT - vec3_dot(offset, second) / (speed * speed));
  vec3_scale(*d1, rate / vec3_dot(u_dir, j), j);
}

// projected_make reads the fields back in this order, starting after the class name.
TextWriter *ProjectedCurveImpl::journal_write(TextWriter *writer) const {
  text_write_string(writer, class_name());
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  journal_write_fields(writer);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  curve_def_journal_write(writer, driving_curve);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  text_write_double(writer, driving_range.low);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  text_write_double(writer, driving_range.high);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  return text_write_int(writer, side);
}

void ProjectedCurveImpl::set_other_surface(const SurfaceDef *surface_, ParamCurveData *param_curve) {
  SurfaceDef *&slot = side == 1 ? surface2 : surface1;
  ParamCurveData *&curve_slot = side == 1 ? param_curve2 : param_curve1;
  // Cloned before the old surface is deleted, so passing the surface already in the slot works.
  // param_curve is taken over and must not be the curve already held, which is destroyed below.
  SurfaceDef *clone = surface_def_clone(surface_);
  delete slot;
  slot = clone;
  ParamCurveData::destroy(&curve_slot);
  curve_slot = param_curve;
}
