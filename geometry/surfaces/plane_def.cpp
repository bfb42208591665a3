/*
 * Answers position, derivative, projection, range and box queries for an unbounded plane, and
 * moves, compares, saves and restores it. The parametric queries start from axes(), which works U
 * and V out afresh from normal, u_axis and mirrored, so a change to those fields takes effect at
 * the next query with nothing cached to refresh. U and V are perpendicular and equally long, and
 * the inverse mappings and box ranges depend on that. transform() and reverse() change the fields
 * together so that the flag keeps agreeing with the normal. Both restore forms fill the fields
 * first and then pass one shared check.
 */
#include "geometry/surfaces/plane_def.h"

#include <cmath>
#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/definition_fields.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/model_stream_values.h"
#include "model/files/text_reader.h"
#include "model/objects/value_journal.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

namespace {

// Below this length y x normal is too short to give an accurate direction, and the x axis is
// used instead (the normal then lies near the y axis, so x x normal is long).
constexpr double PLANE_AXIS_FALLBACK_LENGTH = 1.0e-3;

}  // namespace

PlaneDef::PlaneDef(const Point3 *root_, const Vector3 *normal_)
    : root(*root_),
      normal(UnitVector3::from_unit_components(normal_->x, normal_->y, normal_->z)),
      u_axis(0.0, 0.0, 0.0) {
  // u_axis is still zero here, so the call falls through to the fixed axes and stores a unit
  // vector. A zero normal would be refused there, so it is skipped and the plane can still be
  // built without axes.
  if (vec3_length(*normal_) != 0.0) default_u_direction(&u_axis);
}

PlaneDef *PlaneDef::reversed_copy(PlaneDef *out) const {
  *out = *this;
  out->reverse();
  return out;
}

// A shear is refused after out has been filled, so out is then left as an unmoved copy of src.
PlaneDef *PlaneDef::transformed_copy(PlaneDef *out, const PlaneDef *src, const Transform *t) {
  *out = *src;
  out->transform(t);
  return out;
}

// out may be u_axis itself, as in the constructor: the field is read into w first and out is
// written last.
Vector3 *PlaneDef::default_u_direction(Vector3 *out) const {
  Vector3 along;
  Vector3 w;
  // The normal part must go, or V would come out shorter than U and the two would no longer span
  // the plane. For normal (0,0,1) and u_axis (2,0,5) this leaves (2,0,0).
  vec3_sub(w, u_axis, vec3_scale(along, vec3_dot(u_axis, normal), normal));
  if (vec3_length(w) >= g_resolution) {
    *out = w;
    return out;
  }
  // Normal (0,0,1) gives y x normal = (1,0,0). Normal (0,1,0) gives a zero vector here and falls
  // to x x normal = (0,0,1).
  vec3_cross(w, g_y_axis, normal);
  if (vec3_length(w) < PLANE_AXIS_FALLBACK_LENGTH) vec3_cross(w, g_x_axis, normal);
  const double length = vec3_length(w);
  // Written so that a normal of undefined components is refused as well as a zero one.
  if (!(length > 0.0) || !std::isfinite(length)) raise_error(MSG_SURFACE_PLANE_ZERO_NORMAL);
  vec3_div(*out, w, length);
  return out;
}

// u must be perpendicular to the normal, as default_u_direction leaves it; the unit normal then
// makes V exactly as long as U.
Vector3 *PlaneDef::v_direction(Vector3 *out, const Vector3 *u) const {
  unit3_cross_vec(*out, normal, *u);
  if (mirrored) vec3_neg(*out, *out);
  return out;
}

void PlaneDef::axes(Vector3 &u, Vector3 &v) const {
  default_u_direction(&u);
  v_direction(&v, &u);
}

// Compares the stored fields and not the derived axes, so a zero u_axis differs from one that
// holds the default direction, although both planes evaluate alike.
int PlaneDef::equals(const SurfaceDef *other) const {
  if (other == nullptr || other->kind() != SURF_PLANE) return 0;
  const PlaneDef &o = *static_cast<const PlaneDef *>(other);
  Vector3 d;
  if (vec3_length(point3_diff(d, root, o.root)) > g_resolution) return 0;
  if (vec3_length(vec3_sub(d, normal, o.normal)) > g_direction_tolerance) return 0;
  if (vec3_length(vec3_sub(d, u_axis, o.u_axis)) > g_direction_tolerance) return 0;
  return mirrored == o.mirrored ? 1 : 0;
}

SurfaceDef *PlaneDef::transform(const Transform *t) {
  if (t == nullptr) return this;
  // Refused before anything moves, so that a failed transform leaves the plane as it was.
  if (t->shear != 0) raise_error(MSG_TRANSFORM_SHEAR_UNIT_VECTOR);
  point3_transform_in_place(root, t);
  unit3_transform_in_place(normal, t);
  vec3_transform_in_place(u_axis, t);
  // Mirroring turns normal x U against the image of V; the flag turns it back.
  if (t->reflection != 0) mirrored ^= 1;
  return this;
}

// With normal z, U = x and V = y, the new normal -z gives -z x x = -y, which the toggled flag
// turns back to y.
SurfaceDef *PlaneDef::reverse() {
  unit3_neg(normal, normal);
  mirrored ^= 1;
  return this;
}

Box3 *PlaneDef::box_within(Box3 *out, const Box3 *limit, const Transform *t) const {
  // An unbounded plane has no finite box without a limit.
  if (limit == nullptr) {
    *out = Box3();
    return out;
  }
  // The query is const, so the transform goes into a local copy. A shearing transform raises its
  // error here.
  PlaneDef moved;
  transformed_copy(&moved, this, t);
  return surface_box_within_moved(out, moved, limit, limit);
}

Box3 *PlaneDef::box_over(Box3 *out, const ParamBox *region, const Transform *t) const {
  *out = Box3();
  if (region == nullptr || region->u.is_empty() || region->v.is_empty()) return out;
  // The mapping is affine, so the region is a parallelogram and its four corners fix the box
  // exactly; no interior point can reach further.
  const Param2 corners[4] = {
      Param2(region->u.low, region->v.low), Param2(region->u.high, region->v.high),
      Param2(region->u.low, region->v.high), Param2(region->u.high, region->v.low)};
  for (const Param2 &c : corners) {
    Point3 p;
    point_at_param(&p, &c);
    // The corner points are moved one by one instead of moving the plane, so the shear refusal in
    // transform() does not come into play.
    out->unite(Box3(point3_transform_in_place(p, t)));
  }
  return out;
}

NormalCone *PlaneDef::normal_cone(NormalCone *out, const ParamBox *, int,
                                  const Transform *t) const {
  // The normal is the same over any region, hence the half angle 0 and the unused region.
  return surface_normal_cone_fill(out, normal, 0.0, 0, t);
}

UnitVector3 *PlaneDef::normal_at_point(UnitVector3 *out, const Point3 *, const Param2 *) const {
  *out = normal;
  return out;
}

// Every tangent direction is principal on a plane, so the parameter axes are handed out,
// normalised because U may have any length.
void PlaneDef::curvatures_at_point(const Point3 *, UnitVector3 *dir1, double *k1, UnitVector3 *dir2,
                                   double *k2, const Param2 *) const {
  Vector3 u, v;
  axes(u, v);
  if (dir1 != nullptr) vec3_normalise(*dir1, u);
  if (k1 != nullptr) *k1 = 0.0;
  if (dir2 != nullptr) vec3_normalise(*dir2, v);
  if (k2 != nullptr) *k2 = 0.0;
}

double PlaneDef::curvature_across_at_point(const Point3 *, const UnitVector3 *,
                                           const Param2 *) const {
  surface_eval_count_step("PlaneDef::curvature_across_at_point");
  return 0.0;
}

void PlaneDef::project_point(const Point3 *p, Point3 *foot, UnitVector3 *normal_out,
                             CurvatureRecord *curvature, const Param2 *guess, Param2 *param) const {
  surface_eval_count_step("PlaneDef::project_point");
  if (foot != nullptr) {
    Vector3 d, along;
    // Steps from p along the normal by the signed distance to the plane. With root at the origin,
    // normal z and p (1,2,5) the distance is -5 and the foot (1,2,0).
    point3_add_vec(*foot, *p,
                   vec3_scale(along, vec3_dot(point3_diff(d, root, *p), normal), normal));
  }
  if (normal_out != nullptr) *normal_out = normal;
  if (curvature != nullptr)
    curvatures_at_point(p, &curvature->dir1, &curvature->k1, &curvature->dir2, &curvature->k2,
                        guess);
  // Using p instead of the foot gives the same parameters, since the two differ along the normal
  // only and U and V have no part in that direction.
  if (param != nullptr) param_of_point(param, p, guess);
}

Param2 *PlaneDef::param_of_point(Param2 *out, const Point3 *p, const Param2 *) const {
  surface_eval_count_step("PlaneDef::param_of_point");
  Vector3 u, v, d;
  axes(u, v);
  point3_diff(d, *p, root);
  // One divisor serves both parameters because V is as long as U. With U = (2,0,0), V = (0,2,0)
  // and d = (4,6,9) the result is u = 8/4 = 2 and v = 12/4 = 3; the 9 off the plane drops out.
  const double uu = vec3_dot(u, u);
  *out = Param2(vec3_dot(d, u) / uu, vec3_dot(d, v) / uu);
  return out;
}

// The same division as in param_of_point, but without the root, since a vector has no position. A
// part along the normal is dropped.
ParamVec2 *PlaneDef::param_vector(ParamVec2 *out, const Vector3 *w, const Param2 *) const {
  surface_eval_count_step("PlaneDef::param_vector");
  Vector3 u, v;
  axes(u, v);
  const double uu = vec3_dot(u, u);
  *out = ParamVec2(vec3_dot(*w, u) / uu, vec3_dot(*w, v) / uu);
  return out;
}

// Each output may be null and is then skipped. d1 needs room for two vectors and d2 for three, the
// latter zero because the mapping is linear.
void PlaneDef::evaluate(const Param2 *uv, Point3 *point, Vector3 *d1, Vector3 *d2) const {
  surface_eval_count_step("PlaneDef::evaluate");
  Vector3 u, v;
  axes(u, v);
  if (point != nullptr)
    *point = Point3(root.x + uv->u * u.x + uv->v * v.x, root.y + uv->u * u.y + uv->v * v.y,
                    root.z + uv->u * u.z + uv->v * v.z);
  if (d1 != nullptr) {
    d1[0] = u;
    d1[1] = v;
  }
  if (d2 != nullptr) d2[0] = d2[1] = d2[2] = g_zero_vector;
}

UnitVector3 *PlaneDef::normal_at_param(UnitVector3 *out, const Param2 *) const {
  surface_eval_count_step("PlaneDef::normal_at_param");
  *out = normal;
  return out;
}

void PlaneDef::curvatures_at_param(const Param2 *, UnitVector3 *dir1, double *k1, UnitVector3 *dir2,
                                   double *k2) const {
  surface_eval_count_step("PlaneDef::curvatures_at_param");
  // The point is not looked at by curvatures_at_point, so the root stands in for the one at the
  // parameters.
  curvatures_at_point(&root, dir1, k1, dir2, k2, nullptr);
}

double PlaneDef::curvature_across_at_param(const Param2 *, const UnitVector3 *) const {
  surface_eval_count_step("PlaneDef::curvature_across_at_param");
  return 0.0;
}

ParamBox *PlaneDef::param_box(ParamBox *out, const Box3 *limit) const {
  if (limit == nullptr) {
    *out = ParamBox();
    return out;
  }
  u_range(&out->u, limit);
  v_range(&out->v, limit);
  return out;
}

// Measures the box along the unit axis, shifts the range to start from root and rescales it to
// parameter units. For root x = 1, axis (2,0,0) and a box from x = 3 to 7: [3,7] becomes [2,6],
// then [1,3].
Interval *PlaneDef::range_along(Interval *out, const Vector3 &axis, const Box3 &limit) const {
  UnitVector3 unit;
  vec3_normalise(unit, axis);
  Interval along;
  box3_range_along(along, unit, limit);
  const double offset = point3_dot_unit(root, unit);
  Interval shifted;
  // Subtracting an interval of zero width shifts both ends equally and leaves the length alone.
  interval_sub(shifted, along, Interval(offset, offset));
  interval_div(*out, shifted, vec3_length(axis));
  return out;
}

Interval *PlaneDef::u_range(Interval *out, const Box3 *limit) const {
  if (limit == nullptr) return SurfaceDef::u_range(out, limit);
  Vector3 u, v;
  axes(u, v);
  // U is perpendicular to V, so the extent along U bounds u whatever v is. The two ranges together
  // may therefore cover more than the part of the plane inside the box.
  return range_along(out, u, *limit);
}

Interval *PlaneDef::v_range(Interval *out, const Box3 *limit) const {
  if (limit == nullptr) return SurfaceDef::v_range(out, limit);
  Vector3 u, v;
  axes(u, v);
  return range_along(out, v, *limit);
}

// The line starts at P(0, v) and takes |U| as its parameter scale, so that its parameter equals u.
// The caller owns the new curve.
CurveDef *PlaneDef::iso_curve_at_v(double v) const {
  Vector3 u, w;
  axes(u, w);
  Point3 p;
  const Param2 uv(0.0, v);
  point_at_param(&p, &uv);
  UnitVector3 direction;
  vec3_normalise(direction, u);
  return new LineDef(&p, &direction, vec3_length(u));
}

CurveDef *PlaneDef::iso_curve_at_u(double u) const {
  Vector3 w, v;
  axes(w, v);
  Point3 p;
  const Param2 uv(u, 0.0);
  point_at_param(&p, &uv);
  UnitVector3 direction;
  vec3_normalise(direction, v);
  return new LineDef(&p, &direction, vec3_length(v));
}

int PlaneDef::contains_point(const Point3 *p, double tol, const Param2 *guess,
                             Param2 *param) const {
  // Written before the distance is tested, so param is filled for a point off the plane too.
  if (param != nullptr) param_of_point(param, p, guess);
  Vector3 d;
  const double distance = std::fabs(vec3_dot(point3_diff(d, *p, root), normal));
  return distance < surface_contains_tolerance(tol) ? 1 : 0;
}

void PlaneDef::debug_print(const char *label, FILE *stream) const {
  if (stream == nullptr) return;
  definition_debug_point(stream, label, "plane root", root);
  definition_debug_vector(stream, label, "plane normal", normal);
  definition_debug_vector(stream, label, "plane u axis", u_axis);
  if (mirrored) definition_debug_flag(stream, label, "plane mirrored");
}

// --- journal form and registration ------------------------------------------------------------

TextWriter *PlaneDef::journal_write(TextWriter *writer) const {
  surface_def_journal_write_name(writer, PLANE_KIND_NAME);
  definition_journal_point(writer, root);
  definition_journal_vector(writer, normal);
  definition_journal_vector(writer, u_axis);
  return definition_journal_int(writer, mirrored);
}

namespace {

// The refusals of both restore forms (reader null for the model stream).
void require_restored_plane(const PlaneDef &plane, TextReader *reader) {
  // The u axis is checked as a value but may be zero, as it is after reading an older file;
  // default_u_direction then supplies an axis.
  const double values[6] = {plane.root.x,   plane.root.y,   plane.root.z,
                            plane.u_axis.x, plane.u_axis.y, plane.u_axis.z};
  surface_def_require_restored(reader, values, 6);
  // A plane without a normal has no axes: refused here rather than at its first use.
  if (plane.normal.is_null()) raise_error(MSG_SURFACE_PLANE_ZERO_NORMAL);
}

SurfaceDef *plane_def_restore_text(TextReader *reader) {
  // The pointer owns the plane until the check has passed, and release() then hands it to the
  // caller.
  std::unique_ptr<PlaneDef> plane(new PlaneDef);
  int mirrored = 0;
  text_read_point3(reader, &plane->root);
  text_read_unit3(reader, &plane->normal);
  text_read_vec3(reader, &plane->u_axis);
  text_read_int(reader, &mirrored);
  require_restored_plane(*plane, reader);
  plane->mirrored = mirrored != 0 ? 1 : 0;
  return plane.release();
}

SurfaceKindNode g_plane_kind_node(SURF_PLANE, PLANE_KIND_NAME, &plane_def_restore_text,
                                  &surface_def_restore_fields_of<PlaneDef>);

}  // namespace

// --- saved record -----------------------------------------------------------------------------

void PlaneDef::save() const {
  surface_def_save_tag(PLANE_KIND_NAME, SURF_PLANE);
  save_fields();
}

void PlaneDef::save_fields() const {
  ms_write_point(&root);
  const Vector3 n = normal;
  ms_write_vector(&n);
  // Older files end after the normal. restore_fields branches on the same version constant, and
  // the two must stay in step or the reads that follow would be shifted.
  if (g_save_version < MODEL_FILE_VERSION_NAMED_DEFS) return;
  // A u axis that gives no direction of its own is written as the axis it stands for, so that the
  // file carries the parametrisation the plane evaluates with.
  Vector3 along, in_plane;
  vec3_sub(in_plane, u_axis, vec3_scale(along, vec3_dot(u_axis, normal), normal));
  Vector3 written = u_axis;
  // (A plane without a normal has no such axis; it is written as it stands, and refused on
  // restore.)
  if (vec3_length(in_plane) < g_resolution && !normal.is_null()) default_u_direction(&written);
  ms_write_vector(&written);
  ms_write_int(mirrored);
}

// The axis and flag are reset first, because an older file carries neither and this object may
// hold earlier values. The first query then takes U from the fixed axes.
void PlaneDef::restore_fields() {
  ms_read_point(&root);
  ms_read_unit_vector(&normal);
  u_axis = g_zero_vector;
  mirrored = 0;
  if (g_restore_version >= MODEL_FILE_VERSION_NAMED_DEFS) {
    ms_read_vector(&u_axis);
    mirrored = ms_read_int() != 0 ? 1 : 0;
  }
  require_restored_plane(*this, nullptr);
}
