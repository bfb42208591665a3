/*
 * Answers geometric queries for a sphere parametrised by latitude u and longitude v, and moves,
 * compares, saves and restores it. The sign of radius carries the orientation: position and
 * parameters use its absolute value, while normals and curvatures follow the sign, so reversing
 * leaves the parametrisation alone. ref_direction marks longitude 0, pole the axis, and
 * second_direction() derives the third axis with the mirrored flag. The queries by parameter for
 * normals and principal curvatures evaluate a point and pass it to the queries by point. Points at
 * the centre or on the polar axis have no unique parameters and are settled by a guess or a fixed
 * choice.
 */
#include "geometry/surfaces/sphere_def.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <numbers>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/definition_fields.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/surfaces/surface_axis_frame.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/model_stream_values.h"
#include "model/files/text_reader.h"
#include "model/objects/value_journal.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

namespace {

constexpr double PI = std::numbers::pi;
// u_range and is_degenerate_at_u must share this exact value, since the pole test compares for
// equality.
constexpr double HALF_PI = std::numbers::pi / 2.0;

}  // namespace

SphereDef *SphereDef::reversed_copy(SphereDef *out) const {
  *out = *this;
  out->reverse();
  return out;
}

SphereDef *SphereDef::transformed_copy(SphereDef *out, const SphereDef *src, const Transform *t) {
  *out = *src;
  out->transform(t);
  return out;
}

// The direction of longitude a quarter turn from ref_direction. It is derived on each call, so it
// follows changes to the axes and the flag.
Vector3 *SphereDef::second_direction(Vector3 *out) const {
  return &surface_axis_second_direction(*out, pole, ref_direction, mirrored);
}

// The radius is compared exactly and with its sign, so a sphere and its reversed copy are unequal
// although they cover the same points.
int SphereDef::equals(const SurfaceDef *other) const {
  if (other == nullptr || other->kind() != SURF_SPHERE) return 0;
  const SphereDef &o = *static_cast<const SphereDef *>(other);
  Vector3 d;
  if (vec3_length(point3_diff(d, centre, o.centre)) > g_resolution) return 0;
  if (radius != o.radius) return 0;
  if (vec3_length(vec3_sub(d, ref_direction, o.ref_direction)) > g_direction_tolerance) return 0;
  if (vec3_length(vec3_sub(d, pole, o.pole)) > g_direction_tolerance) return 0;
  return mirrored == o.mirrored ? 1 : 0;
}

SurfaceDef *SphereDef::transform(const Transform *t) {
  if (t == nullptr) return this;
  // Refused before any field changes; a sheared sphere would no longer be a sphere.
  if (t->shear != 0) raise_error(MSG_SURFACE_SPHERE_SHEAR);
  point3_transform_in_place(centre, t);
  radius *= t->scale;
  unit3_transform_in_place(ref_direction, t);
  unit3_transform_in_place(pole, t);
  // Z' x R' is the negated image of S under a mirror; the flag turns it back.
  if (t->reflection != 0) mirrored ^= 1;
  return this;
}

SurfaceDef *SphereDef::reverse() {
  radius = -radius;
  return this;
}

// The sphere is bounded, so a missing limit needs no early return as it does for the plane.
Box3 *SphereDef::box_within(Box3 *out, const Box3 *limit, const Transform *t) const {
  SphereDef moved;
  transformed_copy(&moved, this, t);
  return surface_box_within_moved(out, moved, nullptr, limit);
}

// A null region means the whole sphere, while an empty one gives the empty box. Over a patch a
// coordinate is extreme either on the boundary or where the normal lies along that axis, so the
// two steps together cover it.
Box3 *SphereDef::box_over(Box3 *out, const ParamBox *region, const Transform *t) const {
  SphereDef moved;
  transformed_copy(&moved, this, t);
  *out = Box3();
  if (region != nullptr) {
    if (region->u.is_empty() || region->v.is_empty()) return out;
    // Called on the moved copy, so the boundary curves are already in place and need no transform
    // of their own.
    moved.unite_boundary_boxes(*out, *region);
  }
  // The six axis extremes of the whole sphere, kept where the region holds them.
  const double r = std::fabs(moved.radius);
  const UnitVector3 *axes[3] = {&g_x_axis, &g_y_axis, &g_z_axis};
  for (const UnitVector3 *axis : axes) {
    for (double sign : {-1.0, 1.0}) {
      Vector3 offset;
      Point3 q;
      point3_add_vec(q, moved.centre, vec3_scale(offset, sign * r, *axis));
      if (region != nullptr) {
        Param2 uv;
        moved.param_of_point(&uv, &q, nullptr);
        // For pole z and a region from latitude 0 up to the pole, the lowest point has u = -pi/2
        // and is dropped, so the box stops at the equator plane.
        if (!region->u.contains_value(uv.u)) continue;
        // param_of_point answers between -pi and pi, but a region may lie elsewhere: longitude -3
        // is 3.28 in a region from 2 to 4. The high end can be left out because its meridian is
        // already in the box. So can an extreme at a pole, which gets v = 0 here, since the
        // boundary meridians reach that pole.
        if (!(surface_wrap_param(uv.v, region->v, 2.0 * PI) < region->v.high)) continue;
      }
      out->unite(Box3(q));
    }
  }
  return out;
}

// Parallels are parametrised by v and meridians by u, so the region's ranges serve directly as
// curve ranges. The curves are new heap objects and are deleted here.
void SphereDef::unite_boundary_boxes(Box3 &out, const ParamBox &region) const {
  for (double u : {region.u.low, region.u.high}) {
    CurveDef *parallel = iso_curve_at_u(u);
    // Next to a pole the parallel shrinks to a point and may have no curve. The meridian arcs end
    // at that point, so nothing is lost from the box.
    if (parallel == nullptr) continue;
    Box3 box;
    out.unite(*parallel->box_over(&box, &region.v, nullptr));
    delete parallel;
  }
  for (double v : {region.v.low, region.v.high}) {
    CurveDef *meridian = iso_curve_at_v(v);
    Box3 box;
    out.unite(*meridian->box_over(&box, &region.u, nullptr));
    delete meridian;
  }
}

CurveDef *SphereDef::iso_curve_at_v(double v) const {
  Point3 p;
  const Param2 uv(0.0, v);
  Vector3 q, c;
  // q runs from the centre to the equator at longitude v and has length |radius|, which makes it
  // the major axis of a circle, an ellipse of ratio 1.
  point3_diff(q, *point_at_param(&p, &uv), centre);
  UnitVector3 normal;
  // The order q x pole makes normal x q point to the pole, so the curve parameter grows with
  // latitude. For q along x and pole z the normal is -y, and -y x x = z.
  vec3_normalise(normal, vec3_cross_unit(c, q, pole));
  return new EllipseDef(&centre, &normal, &q, 1.0);
}

// The point of longitude 0 at this latitude fixes the circle, and the mirrored flag is passed on
// so that it turns the same way as v. The result may be null, which unite_boundary_boxes checks
// for.
CurveDef *SphereDef::iso_curve_at_u(double u) const {
  Point3 p;
  const Param2 uv(u, 0.0);
  return surface_axis_parallel(centre, pole, mirrored, *point_at_param(&p, &uv));
}

NormalCone *SphereDef::normal_cone(NormalCone *out, const ParamBox *region, int,
                                   const Transform *t) const {
  if (region == nullptr) return SurfaceDef::normal_cone(out, region, 0, t);
  surface_eval_count_step("SphereDef::normal_cone");
  UnitVector3 centre_normal, corner_normal;
  const Param2 mid(region->u.mid(), region->v.mid());
  normal_at_param(&centre_normal, &mid);
  double half_angle = 0.0;
  for (double u : {region->u.low, region->u.high}) {
    // The corners at v.high mirror these about the middle meridian and make the same angle with
    // the middle normal, so testing v.low is enough for the pair.
    const Param2 corner(u, region->v.low);
    normal_at_param(&corner_normal, &corner);
    const double angle = surface_angle_between(centre_normal, corner_normal);
    if (angle > half_angle) half_angle = angle;
  }
  return surface_normal_cone_fill(out, centre_normal, half_angle,
                                  region->u.length() > region->v.length() ? 1 : 2, t);
}

// p need not lie on the sphere, but it must differ from the centre, where there is no direction to
// normalise.
UnitVector3 *SphereDef::normal_at_point(UnitVector3 *out, const Point3 *p, const Param2 *) const {
  surface_eval_count_step("SphereDef::normal_at_point");
  Vector3 q;
  vec3_normalise(*out, point3_diff(q, *p, centre));
  if (radius < 0.0) unit3_neg(*out, *out);
  return out;
}

void SphereDef::curvatures_at_point(const Point3 *p, UnitVector3 *dir1, double *k1,
                                    UnitVector3 *dir2, double *k2, const Param2 *) const {
  surface_eval_count_step("SphereDef::curvatures_at_point");
  Vector3 q, w, c;
  point3_diff(q, *p, centre);
  // Pole x q points along the parallel through p and shrinks to zero on the polar axis, which the
  // next test catches.
  vec3_cross(w, pole, q);
  if (vec3_length(w) < g_resolution) {
    // On the polar axis: any meridian will do; take the one of longitude 0.
    vec3_cross(w, pole, ref_direction);
    q = pole;
  }
  // q x w points along the meridian towards the pole. It must be taken before w is negated for a
  // mirrored sphere, or it would point away from it.
  if (dir1 != nullptr) vec3_normalise(*dir1, vec3_cross(c, q, w));
  if (mirrored) vec3_neg(w, w);
  if (dir2 != nullptr) vec3_normalise(*dir2, w);
  // Both curvatures keep the sign of the radius: radius -2 gives -0.5 twice.
  if (k1 != nullptr) *k1 = 1.0 / radius;
  if (k2 != nullptr) *k2 = 1.0 / radius;
}

double SphereDef::curvature_across_at_point(const Point3 *, const UnitVector3 *,
                                            const Param2 *) const {
  surface_eval_count_step("SphereDef::curvature_across_at_point");
  return 1.0 / radius;
}

void SphereDef::project_point(const Point3 *p, Point3 *foot, UnitVector3 *normal,
                              CurvatureRecord *curvature, const Param2 *guess,
                              Param2 *param) const {
  surface_eval_count_step("SphereDef::project_point");
  Vector3 q;
  point3_diff(q, *p, centre);
  if (vec3_length(q) < g_resolution) {
    // Every point of the sphere is nearest the centre: the guess chooses one.
    if (guess != nullptr) {
      Point3 at;
      // The guessed point lies |radius| from the centre, so q gets a usable length for the
      // normalisation below.
      point3_diff(q, *point_at_param(&at, guess), centre);
    } else {
      q = g_x_axis;
    }
  }
  UnitVector3 n;
  vec3_normalise(n, q);
  // The normal is flipped for a negative radius and then multiplied by that radius, so the signs
  // cancel and the foot stays on the side of p. With radius -2 and p (5,0,0) from the centre, n is
  // (-1,0,0) and the foot (2,0,0).
  if (radius < 0.0) unit3_neg(n, n);
  Point3 x;
  Vector3 offset;
  point3_add_vec(x, centre, vec3_scale(offset, radius, n));
  if (foot != nullptr) *foot = x;
  if (normal != nullptr) *normal = n;
  if (curvature != nullptr) curvature_record_at_point(curvature, &x, nullptr);
  if (param != nullptr) param_of_point(param, &x, nullptr);
}

// Splits the offset from the centre into a height along the pole and a part in the equator plane.
// Only ratios enter the angles, so p may lie off the sphere. With ref_direction x, pole z and
// offset (0,3,3), h and rho are both 3, giving u = pi/4 and v = pi/2.
Param2 *SphereDef::param_of_point(Param2 *out, const Point3 *p, const Param2 *guess) const {
  surface_eval_count_step("SphereDef::param_of_point");
  Vector3 q;
  point3_diff(q, *p, centre);
  if (vec3_length(q) < g_resolution) {
    *out = guess != nullptr ? *guess : Param2(0.0, 0.0);
    return out;
  }
  const double h = vec3_dot(q, pole);
  Vector3 w, along;
  vec3_sub(w, q, vec3_scale(along, h, pole));
  const double rho = vec3_length(w);
  double v;
  if (rho >= g_resolution) {
    Vector3 s;
    v = std::atan2(vec3_dot(w, *second_direction(&s)), vec3_dot(w, ref_direction));
  } else {
    // On the polar axis the longitude is undefined; keeping that of the guess lets a caller stay
    // on its meridian.
    v = guess != nullptr ? guess->v : 0.0;
  }
  *out = Param2(std::atan2(h, rho), v);
  return out;
}

// The two first derivatives are perpendicular, so each component comes from its own dot product.
// at must not be null, since it is evaluated.
ParamVec2 *SphereDef::param_vector(ParamVec2 *out, const Vector3 *w, const Param2 *at) const {
  surface_eval_count_step("SphereDef::param_vector");
  Vector3 d1[2];
  evaluate(at, nullptr, d1, nullptr);
  // The derivative along v has length |radius| cos u and vanishes at the poles, where dividing by
  // its square would fail. The step used there instead does not depend on w; its size 1/r covers
  // unit length, because the derivative along u has length r.
  if (vec3_length(d1[1]) >= g_resolution) {
    *out = ParamVec2(vec3_dot(*w, d1[0]) / vec3_dot(d1[0], d1[0]),
                     vec3_dot(*w, d1[1]) / vec3_dot(d1[1], d1[1]));
  } else {
    // At a pole every direction leads back towards the equator.
    const double r = std::fabs(radius);
    *out = ParamVec2(at->u < 0.0 ? 1.0 / r : -1.0 / r, 0.0);
  }
  return out;
}

// Computes centre + r (cos u d(v) + sin u pole), where d(v) is the equatorial direction at
// longitude v. r is the absolute radius, so radius 2 and radius -2 give the same point for the
// same parameters.
void SphereDef::evaluate(const Param2 *uv, Point3 *point, Vector3 *d1, Vector3 *d2) const {
  surface_eval_count_step("SphereDef::evaluate");
  const double r = std::fabs(radius);
  const double cu = std::cos(uv->u), su = std::sin(uv->u);
  const double cv = std::cos(uv->v), sv = std::sin(uv->v);
  Vector3 s;
  second_direction(&s);
  const Vector3 &rd = ref_direction;
  const Vector3 &z = pole;
  // d(v) and its derivative d'(v) about the pole.
  Vector3 d, dd;
  surface_axis_longitude(cv, sv, rd, s, d, dd);
  if (point != nullptr)
    *point = Point3(centre.x + r * (cu * d.x + su * z.x), centre.y + r * (cu * d.y + su * z.y),
                    centre.z + r * (cu * d.z + su * z.z));
  if (d1 != nullptr) {
    d1[0] =
        Vector3(r * (-su * d.x + cu * z.x), r * (-su * d.y + cu * z.y), r * (-su * d.z + cu * z.z));
    d1[1] = Vector3(r * cu * dd.x, r * cu * dd.y, r * cu * dd.z);
  }
  // The order is uu, uv, vv. The first is the offset from the centre negated, the second vanishes
  // on the equator, and the third uses that d(v) differentiated twice is -d(v).
  if (d2 != nullptr) {
    d2[0] =
        Vector3(-r * (cu * d.x + su * z.x), -r * (cu * d.y + su * z.y), -r * (cu * d.z + su * z.z));
    d2[1] = Vector3(-r * su * dd.x, -r * su * dd.y, -r * su * dd.z);
    d2[2] = Vector3(-r * cu * d.x, -r * cu * d.y, -r * cu * d.z);
  }
}

// Going through the point leaves the sign rule for a negative radius in normal_at_point alone.
UnitVector3 *SphereDef::normal_at_param(UnitVector3 *out, const Param2 *uv) const {
  surface_eval_count_step("SphereDef::normal_at_param");
  Point3 p;
  return normal_at_point(out, point_at_param(&p, uv), nullptr);
}

void SphereDef::curvatures_at_param(const Param2 *uv, UnitVector3 *dir1, double *k1,
                                    UnitVector3 *dir2, double *k2) const {
  surface_eval_count_step("SphereDef::curvatures_at_param");
  Point3 p;
  curvatures_at_point(point_at_param(&p, uv), dir1, k1, dir2, k2, nullptr);
}

double SphereDef::curvature_across_at_param(const Param2 *, const UnitVector3 *) const {
  surface_eval_count_step("SphereDef::curvature_across_at_param");
  return 1.0 / radius;
}

double SphereDef::period_v() const { return 2.0 * PI; }

ParamBox *SphereDef::param_box(ParamBox *out, const Box3 *limit) const {
  u_range(&out->u, limit);
  v_range(&out->v, limit);
  return out;
}

// The limit is ignored: the full latitude range is finite and holds whatever part lies in the box.
Interval *SphereDef::u_range(Interval *out, const Box3 *) const {
  *out = Interval(-HALF_PI, HALF_PI);
  return out;
}

// These are the bounds of the longitudes that param_of_point computes with atan2.
Interval *SphereDef::v_range(Interval *out, const Box3 *) const {
  *out = Interval(-PI, PI);
  return out;
}

// An exact test, meant for the ends that u_range hands out. A latitude just short of a pole counts
// as regular.
int SphereDef::is_degenerate_at_u(double u) const {
  return (u == -HALF_PI || u == HALF_PI) ? 1 : 0;
}

int SphereDef::contains_point(const Point3 *p, double tol, const Param2 *guess,
                              Param2 *param) const {
  Vector3 q;
  const double distance = std::fabs(vec3_length(point3_diff(q, *p, centre)) - std::fabs(radius));
  // Written so that an undefined distance counts as outside. Unlike the plane, param is left
  // untouched when the point is refused.
  if (!(distance < surface_contains_tolerance(tol))) return 0;
  if (param != nullptr) param_of_point(param, p, guess);
  return 1;
}

void SphereDef::debug_print(const char *label, FILE *stream) const {
  if (stream == nullptr) return;
  definition_debug_point(stream, label, "sphere centre", centre);
  definition_debug_double(stream, label, "sphere radius", radius);
  definition_debug_vector(stream, label, "sphere reference direction", ref_direction);
  definition_debug_vector(stream, label, "sphere pole", pole);
  if (mirrored) definition_debug_flag(stream, label, "sphere mirrored");
}

// --- journal form and registration ------------------------------------------------------------

TextWriter *SphereDef::journal_write(TextWriter *writer) const {
  surface_def_journal_write_name(writer, SPHERE_KIND_NAME);
  definition_journal_point(writer, centre);
  definition_journal_double(writer, radius);
  definition_journal_vector(writer, ref_direction);
  definition_journal_vector(writer, pole);
  return definition_journal_int(writer, mirrored);
}

namespace {

// The refusals of both restore forms (reader null for the model stream).
void require_restored_sphere(const SphereDef &sphere, TextReader *reader) {
  // The radius may be negative, since that is how a reversed sphere is stored; only exactly 0 is
  // refused below.
  const double values[4] = {sphere.centre.x, sphere.centre.y, sphere.centre.z, sphere.radius};
  surface_def_require_restored(reader, values, 4);
  // A sphere of radius 0 has no curvature to answer, and one without axes no parameters.
  if (sphere.radius == 0.0) raise_error(MSG_SURFACE_RADIUS);
  if (sphere.ref_direction.is_null() || sphere.pole.is_null())
    raise_error(surface_def_bad_record_code(reader));
}

SurfaceDef *sphere_def_restore_text(TextReader *reader) {
  // Held by the pointer until the check has passed, then released to the caller.
  std::unique_ptr<SphereDef> sphere(new SphereDef);
  int mirrored = 0;
  text_read_point3(reader, &sphere->centre);
  text_read_double(reader, &sphere->radius);
  text_read_unit3(reader, &sphere->ref_direction);
  text_read_unit3(reader, &sphere->pole);
  text_read_int(reader, &mirrored);
  require_restored_sphere(*sphere, reader);
  sphere->mirrored = mirrored != 0 ? 1 : 0;
  return sphere.release();
}

SurfaceKindNode g_sphere_kind_node(SURF_SPHERE, SPHERE_KIND_NAME, &sphere_def_restore_text,
                                   &surface_def_restore_fields_of<SphereDef>);

}  // namespace

// --- saved record -----------------------------------------------------------------------------

void SphereDef::save() const {
  surface_def_save_tag(SPHERE_KIND_NAME, SURF_SPHERE);
  save_fields();
}

void SphereDef::save_fields() const {
  ms_write_point(&centre);
  ms_write_double(radius);
  // Older files hold just the centre and the signed radius, so the orientation survives but the
  // axes and the mirrored flag do not.
  if (g_save_version < MODEL_FILE_VERSION_NAMED_DEFS) return;
  const Vector3 r = ref_direction, z = pole;
  ms_write_vector(&r);
  ms_write_vector(&z);
  ms_write_int(mirrored);
}

void SphereDef::restore_fields() {
  ms_read_point(&centre);
  radius = ms_read_double();
  // Defaults for an older file, whose sphere then has longitude 0 along x and its pole along z.
  // They are set before the version test so that earlier values in this object cannot remain.
  ref_direction = g_x_axis;
  pole = g_z_axis;
  mirrored = 0;
  if (g_restore_version >= MODEL_FILE_VERSION_NAMED_DEFS) {
    ms_read_unit_vector(&ref_direction);
    ms_read_unit_vector(&pole);
    mirrored = ms_read_int() != 0 ? 1 : 0;
  }
  require_restored_sphere(*this, nullptr);
}
