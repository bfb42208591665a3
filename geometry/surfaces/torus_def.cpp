/*
 * Represents a torus as a circular spine of major_radius about an axis with a tube of
 * |minor_radius| around it; u runs round the tube and v round the axis. The sign of minor_radius
 * holds only the orientation: points and parameters ignore it, normals and curvatures follow it.
 * Evaluation and inversion share one frame, made from reference_direction and the mirrored flag.
 * Where the tube reaches the axis, u stops at the apexes, and the normal and v are undefined
 * there. The journal and model file forms are reached through the surface kind registry.
 */
#include "geometry/surfaces/torus_def.h"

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

// Below this length y x axis (x x axis) is too short to give an accurate direction, and the other
// fixed axis is used.
constexpr double TORUS_AXIS_FALLBACK_LENGTH = 1.0e-3;
// A horn torus's apexes are taken this many resolutions (times the major radius) apart, so that
// its u range stops just short of the point where the tube touches the axis.
constexpr double TORUS_HORN_APEX_FACTOR = 2.0;

// x x axis, or y x axis where that is too short; refuses an axis without direction.
Vector3 &perpendicular_from_fixed_axes(Vector3 &out, const UnitVector3 &first,
                                       const UnitVector3 &second, const UnitVector3 &axis) {
  // The callers choose the order. reference_direction tries y first: axis (0,0,1) gives (1,0,0),
  // while axis (0,1,0) gives zero and falls back to x x axis, (0,0,1).
  vec3_cross(out, first, axis);
  if (vec3_length(out) < TORUS_AXIS_FALLBACK_LENGTH) vec3_cross(out, second, axis);
  const double length = vec3_length(out);
  if (!(length > 0.0) || !std::isfinite(length)) raise_error(MSG_SURFACE_TORUS_ZERO_AXIS);
  return out;
}

}  // namespace

TorusDef::TorusDef(const Point3 *centre_, const Vector3 *axis_, double major, double minor)
    : centre(*centre_),
      axis(UnitVector3::from_unit_components(axis_->x, axis_->y, axis_->z)),
      major_radius(major),
      minor_radius(minor) {
  // A zero axis is let through without a reference direction, since deriving one would raise.
  if (vec3_length(*axis_) != 0.0) reference_direction(&ref_direction);
}

TorusDef *TorusDef::reversed_copy(TorusDef *out) const {
  *out = *this;
  out->reverse();
  return out;
}

TorusDef *TorusDef::transformed_copy(TorusDef *out, const TorusDef *src, const Transform *t) {
  *out = *src;
  out->transform(t);
  return out;
}

// Removes the part of ref_direction along the axis and normalises the rest, so the stored
// direction need not be exactly perpendicular. out is written last, which lets the constructor
// pass ref_direction itself.
UnitVector3 *TorusDef::reference_direction(UnitVector3 *out) const {
  surface_eval_count_step("TorusDef::reference_direction");
  Vector3 w, along;
  vec3_sub(w, ref_direction, vec3_scale(along, vec3_dot(ref_direction, axis), axis));
  // Written so that a reference direction of undefined components falls back too.
  if (!(vec3_length(w) >= g_resolution)) perpendicular_from_fixed_axes(w, g_y_axis, g_x_axis, axis);
  vec3_normalise(*out, w);
  return out;
}

// Half the distance between the two points where the tube meets the axis, or 0 where it does not.
// A major radius of 3 and a tube of 5 give the root of 25 - 9, which is 4. Radii equal within
// g_resolution give a small positive height instead of 0.
double TorusDef::apex_height() const {
  const double a = std::fabs(minor_radius), r0 = major_radius;
  if (a - g_resolution >= r0) {
    // A spindle; a major radius more negative than the tube is wide leaves no surface, and no
    // apex height to take a root of.
    const double square = minor_radius * minor_radius - r0 * r0;
    return square > 0.0 ? std::sqrt(square) : 0.0;
  }
  if (a + g_resolution > r0)
    return std::sqrt(std::fabs(r0) * g_resolution * TORUS_HORN_APEX_FACTOR);
  return 0.0;
}

// The u at which the distance from the axis, major + |minor| cos u, falls to 0. Radii 3 and 5 give
// atan2(4, -3) = 2.214, whose cosine is -0.6; radii -3 and 5 give 0.927; a ring has height 0 and
// gets pi.
double TorusDef::u_limit() const { return std::atan2(apex_height(), -major_radius); }

int TorusDef::equals(const SurfaceDef *other) const {
  if (other == nullptr || other->kind() != SURF_TORUS) return 0;
  const TorusDef &o = *static_cast<const TorusDef *>(other);
  Vector3 d;
  if (vec3_length(point3_diff(d, centre, o.centre)) > g_resolution) return 0;
  if (vec3_length(vec3_sub(d, axis, o.axis)) > g_direction_tolerance) return 0;
  // Radii are compared exactly and with their sign, so a torus does not equal its reverse.
  if (major_radius != o.major_radius || minor_radius != o.minor_radius) return 0;
  if (vec3_length(vec3_sub(d, ref_direction, o.ref_direction)) > g_direction_tolerance) return 0;
  return mirrored == o.mirrored ? 1 : 0;
}

SurfaceDef *TorusDef::transform(const Transform *t) {
  if (t == nullptr) return this;
  // Raised before a member changes, so a refused transform leaves the torus as it was.
  if (t->shear != 0) raise_error(MSG_SURFACE_TORUS_SHEAR);
  point3_transform_in_place(centre, t);
  unit3_transform_in_place(axis, t);
  major_radius *= t->scale;
  minor_radius *= t->scale;
  unit3_transform_in_place(ref_direction, t);
  // A x R' is the negated image of S under a mirror; the flag turns it back.
  if (t->reflection != 0) mirrored ^= 1;
  return this;
}

SurfaceDef *TorusDef::reverse() {
  // Flips the normals and the signs of both curvatures; evaluate takes the absolute value, so the
  // points and their parameters stay the same.
  minor_radius = -minor_radius;
  return this;
}

Box3 *TorusDef::box_within(Box3 *out, const Box3 *limit, const Transform *t) const {
  TorusDef moved;
  transformed_copy(&moved, this, t);
  return surface_box_within_moved(out, moved, nullptr, limit);
}

// The point at u = 0 is the outermost one and gives the direction e away from the axis. With e x
// axis as normal, a turn from e goes first along the axis, the way u grows. The caller owns the
// new circle.
EllipseDef *TorusDef::tube_circle(double v) const {
  Point3 p;
  const Param2 uv(0.0, v);
  Vector3 q;
  UnitVector3 e;
  vec3_normalise(e, point3_diff(q, *point_at_param(&p, &uv), centre));
  Point3 tube_centre;
  Vector3 offset, c;
  point3_add_vec(tube_centre, centre, vec3_scale(offset, major_radius, e));
  UnitVector3 normal;
  vec3_normalise(normal, vec3_cross_unit(c, e, axis));
  Vector3 major;
  vec3_scale(major, std::fabs(minor_radius), e);
  return new EllipseDef(&tube_centre, &normal, &major, 1.0);
}

EllipseDef *TorusDef::parallel_circle(double u) const {
  Point3 p;
  const Param2 uv(u, 0.0);
  return surface_axis_parallel(centre, axis, mirrored, *point_at_param(&p, &uv));
}

CurveDef *TorusDef::iso_curve_at_v(double v) const { return tube_circle(v); }

CurveDef *TorusDef::iso_curve_at_u(double u) const { return parallel_circle(u); }

// param_of_point answers angles from -pi to pi, while a region may lie elsewhere: for v from 3 to
// 5, a point at -2 is moved to 4.28 and found inside. The high end of a periodic direction is
// excluded, which costs box_over nothing, as it has already added the boundary curves.
int TorusDef::region_holds(const ParamBox &region, const Point3 &q) const {
  Param2 uv;
  param_of_point(&uv, &q, nullptr);
  if (is_periodic_u()) {
    if (!(surface_wrap_param(uv.u, region.u, period_u()) < region.u.high)) return 0;
  } else if (!region.u.contains_value(uv.u)) {
    return 0;
  }
  return surface_wrap_param(uv.v, region.v, period_v()) < region.v.high ? 1 : 0;
}

// Works on a transformed copy. The box of a region unites its four boundary curves with those
// extreme points of the torus that fall inside it; without a region only the extremes are used.
Box3 *TorusDef::box_over(Box3 *out, const ParamBox *region, const Transform *t) const {
  TorusDef moved;
  transformed_copy(&moved, this, t);
  *out = Box3();
  if (region != nullptr) {
    if (region->u.is_empty() || region->v.is_empty()) return out;
    for (double u : {region->u.low, region->u.high}) {
      CurveDef *parallel = moved.iso_curve_at_u(u);
      if (parallel == nullptr) continue;
      Box3 box;
      out->unite(*parallel->box_over(&box, &region->v, nullptr));
      delete parallel;
    }
    for (double v : {region->v.low, region->v.high}) {
      CurveDef *tube = moved.iso_curve_at_v(v);
      Box3 box;
      out->unite(*tube->box_over(&box, &region->u, nullptr));
      delete tube;
    }
  }
  // The extremes of the whole torus along each axis: the spine's extremes moved across the tube.
  UnitVector3 r;
  moved.reference_direction(&r);
  Vector3 spine_major;
  vec3_scale(spine_major, moved.major_radius, r);
  const EllipseDef spine(&moved.centre, &moved.axis, &spine_major, 1.0);
  const double a = std::fabs(moved.minor_radius);
  const UnitVector3 *axes[3] = {&g_x_axis, &g_y_axis, &g_z_axis};
  // Each spine extreme is moved outwards by the tube radius: for radii 5 and 2 and a direction
  // across the axis, 5 becomes 7 and -5 becomes -7.
  for (const UnitVector3 *e : axes) {
    Point3 candidates[2];
    int count = 0;
    const Vector3 direction = *e;
    ParamNode *extremes = spine.extreme_params(&direction);
    if (extremes == nullptr) {
      if (moved.major_radius > 0.0) {
        Point3 on_spine;
        Vector3 offset;
        // Without extremes the spine lies at one height in this direction, so one of its points,
        // moved both ways by the tube radius, gives both limits. Should that point miss the
        // region, the tube circles at the v ends reach the same heights.
        point3_add_vec(on_spine, moved.centre, spine_major);
        point3_sub_vec(candidates[count++], on_spine, vec3_scale(offset, a, *e));
        point3_add_vec(candidates[count++], on_spine, offset);
      }
    } else {
      for (ParamNode *node = extremes; node != nullptr && count < 2; node = node->next) {
        // With a negative major radius the surface is the part of the tube beyond the axis, so the
        // move is reversed: radii -3 and 5 take the greatest spine value 3 to -2 and the least to
        // 2.
        double sign = moved.major_radius <= 0.0 ? -1.0 : 1.0;
        if (node->extreme_kind == PARAM_NODE_LEAST) sign = -sign;
        Point3 q;
        Vector3 offset;
        spine.point_at(&q, node->parameter, 0, 0);
        point3_add_vec_in_place(q, vec3_scale(offset, sign * a, *e));
        // Only part of each tube circle belongs to the surface here, so an extreme may fall on the
        // part cut away.
        if (moved.major_radius <= 0.0 && !moved.contains_point(&q, 0.0, nullptr, nullptr)) continue;
        candidates[count++] = q;
      }
      param_node_list_free(extremes);
    }
    for (int i = 0; i < count; ++i)
      if (region == nullptr || moved.region_holds(*region, candidates[i]))
        out->unite(Box3(candidates[i]));
  }
  return out;
}

NormalCone *TorusDef::normal_cone(NormalCone *out, const ParamBox *region, int,
                                  const Transform *t) const {
  if (region == nullptr) return SurfaceDef::normal_cone(out, region, 0, t);
  surface_eval_count_step("TorusDef::normal_cone");
  UnitVector3 centre_normal, corner_normal;
  const double v_mid = region->v.mid();
  const Param2 mid(region->u.mid(), v_mid);
  normal_at_param(&centre_normal, &mid);
  // The corners at v.high need no sample: they mirror those at v.low across the plane of v_mid and
  // make the same angle with centre_normal.
  const Param2 corners[4] = {Param2(region->u.low, region->v.low), Param2(region->u.low, v_mid),
                             Param2(region->u.high, region->v.low), Param2(region->u.high, v_mid)};
  double half_angle = 0.0;
  for (const Param2 &c : corners) {
    normal_at_param(&corner_normal, &c);
    const double angle = surface_angle_between(centre_normal, corner_normal);
    if (angle > half_angle) half_angle = angle;
  }
  return surface_normal_cone_fill(out, centre_normal, half_angle,
                                  region->u.length() > region->v.length() ? 1 : 2, t);
}

UnitVector3 *TorusDef::normal_at_point(UnitVector3 *out, const Point3 *p, const Param2 *) const {
  surface_eval_count_step("TorusDef::normal_at_point");
  Vector3 q, w, along;
  point3_diff(q, *p, centre);
  vec3_sub(w, q, vec3_scale(along, vec3_dot(q, axis), axis));
  const double rho = vec3_length(w);
  // On the axis the whole spine is equally near and no single normal exists; the null vector makes
  // safe_normal_at_point use its own rule. The negated test catches an undefined length too.
  if (!(rho >= g_resolution)) {
    *out = g_null_unit_vector;
    return out;
  }
  // From the nearest spine point to p.
  vec3_normalise(*out, vec3_sub(q, q, vec3_scale(w, major_radius / rho, w)));
  if (minor_radius < 0.0) unit3_neg(*out, *out);
  return out;
}

UnitVector3 *TorusDef::safe_normal_at_point(UnitVector3 *out, const Point3 *p,
                                            const Param2 *guess) const {
  surface_eval_count_step("TorusDef::safe_normal_at_point");
  normal_at_point(out, p, guess);
  if (!out->is_null()) return out;
  // On the axis the apexes face away from the centre.
  Vector3 q;
  vec3_normalise(*out, point3_diff(q, *p, centre));
  if (minor_radius < 0.0) unit3_neg(*out, *out);
  return out;
}

// For radii 5 and 2, k1 round the tube is 1/2, and k2 about the axis is 1/7 on the outer equator
// at distance 7 and -1/3 on the inner one at distance 3. Reversal flips both signs through n and
// minor_radius.
void TorusDef::curvatures_at_point(const Point3 *p, UnitVector3 *dir1, double *k1,
                                   UnitVector3 *dir2, double *k2, const Param2 *) const {
  surface_eval_count_step("TorusDef::curvatures_at_point");
  UnitVector3 n, about, around;
  normal_at_point(&n, p, nullptr);
  Vector3 q, c;
  point3_diff(q, *p, centre);
  vec3_normalise(about, unit3_cross_vec(c, axis, q));
  vec3_normalise(around, vec3_cross(c, about, n));
  if (dir1 != nullptr) *dir1 = around;
  if (k1 != nullptr) *k1 = 1.0 / minor_radius;
  if (dir2 != nullptr) *dir2 = about;
  if (k2 != nullptr) {
    // The circle about the axis seen along the normal (Meusnier); undefined on the axis, where 0
    // is answered rather than a division by zero.
    Vector3 to_axis, along;
    vec3_neg(to_axis, q);
    vec3_sub(to_axis, to_axis, vec3_scale(along, vec3_dot(to_axis, axis), axis));
    const double cc = vec3_dot(to_axis, to_axis);
    *k2 = cc > g_resolution * g_resolution ? -vec3_dot(to_axis, n) / cc : 0.0;
  }
}

void TorusDef::project_point(const Point3 *p, Point3 *foot, UnitVector3 *normal,
                             CurvatureRecord *curvature, const Param2 *, Param2 *param) const {
  surface_eval_count_step("TorusDef::project_point");
  Vector3 q, w, along;
  point3_diff(q, *p, centre);
  vec3_sub(w, q, vec3_scale(along, vec3_dot(q, axis), axis));
  // A point on the axis is equally far from the whole spine, so a fixed perpendicular picks one
  // foot.
  if (vec3_length(w) < g_resolution) perpendicular_from_fixed_axes(w, g_x_axis, g_y_axis, axis);
  // The nearest spine point, then the tube's point towards p.
  vec3_scale_in_place(w, major_radius / vec3_length(w));
  Vector3 d;
  vec3_sub(d, q, w);
  // A point on the spine is equally far from its whole tube circle; the direction of w settles the
  // choice.
  if (vec3_length(d) < g_resolution) d = w;
  UnitVector3 n;
  vec3_normalise(n, d);
  if (minor_radius < 0.0) unit3_neg(n, n);
  Point3 x;
  Vector3 offset;
  // n has already turned with the sign of minor_radius, so the product points out of the tube
  // either way: radii 5 and -2 with p at distance 9 give n = -1 and the foot at 5 + 2 = 7.
  point3_add_vec(x, centre, vec3_add(offset, w, vec3_scale(offset, minor_radius, n)));
  if (foot != nullptr) *foot = x;
  if (normal != nullptr) *normal = n;
  if (curvature != nullptr) curvature_record_at_point(curvature, &x, nullptr);
  if (param != nullptr) param_of_point(param, &x, nullptr);
}

// Inverts evaluate: u is the angle of the height h over the distance e beyond the spine, and v the
// angle of w in the reference frame. With major radius 5, a point 5 out and 2 up has e = 0, h = 2
// and u = pi/2.
Param2 *TorusDef::param_of_point(Param2 *out, const Point3 *p, const Param2 *guess) const {
  surface_eval_count_step("TorusDef::param_of_point");
  UnitVector3 r;
  reference_direction(&r);
  Vector3 q, w, along, s;
  point3_diff(q, *p, centre);
  const double h = vec3_dot(q, axis);
  vec3_sub(w, q, vec3_scale(along, h, axis));
  const double e = vec3_length(w) - major_radius;
  const double x = vec3_dot(w, r);
  const double y = vec3_dot(w, surface_axis_second_direction(s, axis, r, mirrored));
  const double res2 = g_resolution * g_resolution;
  // u is undefined on the spine and v on the axis. The guess counts only there; it does not shift
  // a defined angle by a period.
  const double u = e * e + h * h >= res2 ? std::atan2(h, e) : (guess != nullptr ? guess->u : 0.0);
  const double v = x * x + y * y >= res2 ? std::atan2(y, x) : (guess != nullptr ? guess->v : 0.0);
  *out = Param2(u, v);
  return out;
}

ParamVec2 *TorusDef::param_vector(ParamVec2 *out, const Vector3 *w, const Param2 *at) const {
  surface_eval_count_step("TorusDef::param_vector");
  Vector3 d1[2];
  evaluate(at, nullptr, d1, nullptr);
  const double svsv = vec3_dot(d1[1], d1[1]);
  // Exactly 0 on the axis, because evaluate sets a tiny rho to 0. Elsewhere the two derivatives
  // are perpendicular, so each component is a plain projection. At an apex cos u is negative for a
  // positive major radius, so moving up the axis lowers u; otherwise it raises u.
  if (svsv != 0.0) {
    *out = ParamVec2(vec3_dot(*w, d1[0]) / vec3_dot(d1[0], d1[0]), vec3_dot(*w, d1[1]) / svsv);
  } else {
    // On the axis: along the tube, the way w leaves the apex.
    const double sign = (major_radius <= 0.0) != (vec3_dot(*w, axis) > 0.0) ? -1.0 : 1.0;
    *out = ParamVec2(sign / std::fabs(minor_radius), 0.0);
  }
  return out;
}

// The point is centre + (major + a cos u) g(v) + a sin u axis, with a = |minor_radius|. Radii 5
// and 2 at u = pi/2 give distance 5 from the axis and height 2. The second derivatives come in the
// order uu, uv, vv.
void TorusDef::evaluate(const Param2 *uv, Point3 *point, Vector3 *d1, Vector3 *d2) const {
  surface_eval_count_step("TorusDef::evaluate");
  UnitVector3 rd;
  reference_direction(&rd);
  Vector3 s;
  surface_axis_second_direction(s, axis, rd, mirrored);
  const double a = std::fabs(minor_radius);
  const double cu = std::cos(uv->u), su = std::sin(uv->u);
  const double cv = std::cos(uv->v), sv = std::sin(uv->v);
  double rho = major_radius + a * cu;
  // Without this, rounding at an apex would leave a tiny d1[1], and param_vector's test for
  // exactly 0 would miss the axis.
  if (std::fabs(rho) < g_resolution) rho = 0.0;
  const Vector3 &ax = axis;
  // g(v) towards the spine point and its derivative g'(v).
  Vector3 g, gp;
  surface_axis_longitude(cv, sv, rd, s, g, gp);
  if (point != nullptr)
    *point = Point3(centre.x + rho * g.x + a * su * ax.x, centre.y + rho * g.y + a * su * ax.y,
                    centre.z + rho * g.z + a * su * ax.z);
  if (d1 != nullptr) {
    d1[0] = Vector3(a * (-su * g.x + cu * ax.x), a * (-su * g.y + cu * ax.y),
                    a * (-su * g.z + cu * ax.z));
    d1[1] = Vector3(rho * gp.x, rho * gp.y, rho * gp.z);
  }
  if (d2 != nullptr) {
    d2[0] = Vector3(-a * (cu * g.x + su * ax.x), -a * (cu * g.y + su * ax.y),
                    -a * (cu * g.z + su * ax.z));
    d2[1] = Vector3(-a * su * gp.x, -a * su * gp.y, -a * su * gp.z);
    d2[2] = Vector3(-rho * g.x, -rho * g.y, -rho * g.z);
  }
}

UnitVector3 *TorusDef::normal_at_param(UnitVector3 *out, const Param2 *uv) const {
  Point3 p;
  return normal_at_point(out, point_at_param(&p, uv), nullptr);
}

void TorusDef::curvatures_at_param(const Param2 *uv, UnitVector3 *dir1, double *k1,
                                   UnitVector3 *dir2, double *k2) const {
  Point3 p;
  curvatures_at_point(point_at_param(&p, uv), dir1, k1, dir2, k2, nullptr);
}

double TorusDef::period_u() const { return is_ring() ? 2.0 * PI : 0.0; }
double TorusDef::period_v() const { return 2.0 * PI; }

ParamBox *TorusDef::param_box(ParamBox *out, const Box3 *limit) const {
  u_range(&out->u, limit);
  v_range(&out->v, limit);
  return out;
}

Interval *TorusDef::u_range(Interval *out, const Box3 *) const {
  const double b = u_limit();
  *out = Interval(-b, b);
  return out;
}

Interval *TorusDef::v_range(Interval *out, const Box3 *) const {
  *out = Interval(-PI, PI);
  return out;
}

int TorusDef::is_degenerate_at_u(double u) const {
  if (is_ring()) return 0;
  const double b = u_limit();
  // Exact comparison works for the ends that u_range answers, since they come from the same
  // u_limit; a u merely close to an end does not count.
  return (u == b || u == -b) ? 1 : 0;
}

int TorusDef::contains_point(const Point3 *p, double tol, const Param2 *guess,
                             Param2 *param) const {
  Point3 foot;
  project_point(p, &foot, nullptr, nullptr, nullptr, nullptr);
  Vector3 d;
  if (!(vec3_length(point3_diff(d, *p, foot)) < surface_contains_tolerance(tol)))
    return 0;
  if (param != nullptr) param_of_point(param, p, guess);
  return 1;
}

void TorusDef::debug_print(const char *label, FILE *stream) const {
  if (stream == nullptr) return;
  definition_debug_point(stream, label, "torus centre", centre);
  definition_debug_vector(stream, label, "torus axis", axis);
  definition_debug_double(stream, label, "torus major radius", major_radius);
  definition_debug_double(stream, label, "torus minor radius", minor_radius);
  if (mirrored) definition_debug_flag(stream, label, "torus mirrored");
}

// --- journal form and registration ------------------------------------------------------------

TextWriter *TorusDef::journal_write(TextWriter *writer) const {
  // torus_def_restore_text reads the fields in this order, after surface_def_restore_text has
  // consumed the name.
  surface_def_journal_write_name(writer, TORUS_KIND_NAME);
  definition_journal_point(writer, centre);
  definition_journal_vector(writer, axis);
  definition_journal_double(writer, major_radius);
  definition_journal_double(writer, minor_radius);
  definition_journal_vector(writer, ref_direction);
  return definition_journal_int(writer, mirrored);
}

namespace {

// The refusals of both restore forms (reader null for the model stream).
void require_restored_torus(const TorusDef &torus, TextReader *reader) {
  const double values[5] = {torus.centre.x, torus.centre.y, torus.centre.z, torus.major_radius,
                            torus.minor_radius};
  surface_def_require_restored(reader, values, 5);
  // A torus without an axis has no reference direction: refused here rather than at first use;
  // a tube of radius 0 has no curvature to answer.
  if (torus.axis.is_null()) raise_error(MSG_SURFACE_TORUS_ZERO_AXIS);
  if (torus.minor_radius == 0.0) raise_error(MSG_SURFACE_RADIUS);
}

SurfaceDef *torus_def_restore_text(TextReader *reader) {
  // Held by unique_ptr until the checks have passed, so unwinding from a refusal frees it.
  std::unique_ptr<TorusDef> torus(new TorusDef);
  int mirrored = 0;
  text_read_point3(reader, &torus->centre);
  text_read_unit3(reader, &torus->axis);
  text_read_double(reader, &torus->major_radius);
  text_read_double(reader, &torus->minor_radius);
  text_read_unit3(reader, &torus->ref_direction);
  text_read_int(reader, &mirrored);
  require_restored_torus(*torus, reader);
  // Kept to 0 or 1, because transform toggles the lowest bit and equals compares the values.
  torus->mirrored = mirrored != 0 ? 1 : 0;
  return torus.release();
}

SurfaceKindNode g_torus_kind_node(SURF_TORUS, TORUS_KIND_NAME, &torus_def_restore_text,
                                  &surface_def_restore_fields_of<TorusDef>);

}  // namespace

// --- saved record -----------------------------------------------------------------------------

void TorusDef::save() const {
  surface_def_save_tag(TORUS_KIND_NAME, SURF_TORUS);
  save_fields();
}

void TorusDef::save_fields() const {
  ms_write_point(&centre);
  const Vector3 a = axis;
  ms_write_vector(&a);
  ms_write_double(major_radius);
  ms_write_double(minor_radius);
  // Older files end with the radii, so the reference direction and mirror flag are dropped and v
  // may start elsewhere after a restore.
  if (g_save_version < MODEL_FILE_VERSION_NAMED_DEFS) return;
  const Vector3 r = ref_direction;
  ms_write_vector(&r);
  ms_write_int(mirrored);
}

void TorusDef::restore_fields() {
  ms_read_point(&centre);
  ms_read_unit_vector(&axis);
  major_radius = ms_read_double();
  minor_radius = ms_read_double();
  // Defaults for files without these fields; a null direction makes reference_direction derive one
  // from the axis.
  ref_direction = g_null_unit_vector;
  mirrored = 0;
  if (g_restore_version >= MODEL_FILE_VERSION_NAMED_DEFS) {
    ms_read_unit_vector(&ref_direction);
    mirrored = ms_read_int() != 0 ? 1 : 0;
  }
  require_restored_torus(*this, nullptr);
}
