#include "geometry/curves/ellipse_def.h"

#include <cmath>
#include <limits>
#include <numbers>

#include <memory>

#include "geometry/curves/definition_fields.h"
#include "model/files/model_stream_facade.h"
#include "model/files/model_stream_values.h"
#include "model/objects/value_journal.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"

const char *const ELLIPSE_DEF_KIND_NAME = "ellipse";

Vector3 g_ellipse_minor_axis{0.0, 0.0, 0.0};
double g_ellipse_half_length = 0.0;
// Not a number until the first full run, so that the first inversion always fills the cache.
double g_ellipse_half_length_ratio = std::numeric_limits<double>::quiet_NaN();
int g_ellipse_force_full_length = 0;

namespace {

constexpr double PI = std::numbers::pi;
constexpr double TWO_PI = 2.0 * std::numbers::pi;
constexpr double HALF_PI = 0.5 * std::numbers::pi;

// Foot-point iteration: converged when the residual's tangential part is below this fraction of
// g_resolution; a Newton step longer than the step limit (radians) is replaced by a fixed step of
// that length, which keeps the iteration from jumping across the ellipse near its centre.
constexpr double PROJECT_TOLERANCE_FACTOR = 0.01;
constexpr double PROJECT_STEP_LIMIT = 0.5;
constexpr int PROJECT_MAX_PASSES = 1000;

// Parameter steps of the chord table over the quarter arc from 0 to pi/2.
constexpr int LENGTH_TABLE_STEPS = 500;

void require_finite(double t) {
  if (!std::isfinite(t)) raise_error(MSG_CURVE_PARAM_OUT_OF_RANGE);
}

// A ratio of 0 or a zero major axis leaves no ellipse to evaluate or invert: refused on restore.
void require_radii(const EllipseDef &e) {
  const double a = vec3_length(e.major_axis);
  if (e.ratio == 0.0 || !std::isfinite(e.ratio) || !(a > 0.0) || !std::isfinite(a)) {
    raise_error(MSG_CURVE_ELLIPSE_RADIUS);
  }
}

CurveDef *ellipse_def_restore_from_text(TextReader *reader) {
  std::unique_ptr<EllipseDef> e(new EllipseDef);
  ellipse_def_journal_read_fields(reader, e.get());
  const double values[7] = {e->centre.x,     e->centre.y,     e->centre.z, e->major_axis.x,
                            e->major_axis.y, e->major_axis.z, e->ratio};
  curve_def_require_read(reader, values, 7);
  require_radii(*e);
  return e.release();
}

CurveDef *ellipse_def_restore_from_stream() {
  std::unique_ptr<EllipseDef> e(new EllipseDef);
  e->restore_record();
  return e.release();
}

CurveDefNode g_ellipse_def_node(CURVE_ELLIPSE, ELLIPSE_DEF_KIND_NAME, &ellipse_def_restore_from_text,
                                &ellipse_def_restore_from_stream);

// q = p - centre without its component along the normal.
Vector3 in_plane_offset(const EllipseDef &e, const Point3 &p) {
  Vector3 q, along;
  point3_diff(q, p, e.centre);
  vec3_scale(along, vec3_dot(q, e.normal), e.normal);
  return vec3_sub_in_place(q, along);
}

// The ellipse frame: U = M / a, V = N x U, and the coordinates of p - centre in it.
struct PlaneCoordinates {
  double a;  // |M|
  Vector3 u, v;
  double x, y;
};

PlaneCoordinates plane_coordinates(const EllipseDef &e, const Point3 &p) {
  PlaneCoordinates c;
  c.a = vec3_length(e.major_axis);
  vec3_div(c.u, e.major_axis, c.a);
  unit3_cross_vec(c.v, e.normal, c.u);
  Vector3 q;
  point3_diff(q, p, e.centre);
  c.x = vec3_dot(q, c.u);
  c.y = vec3_dot(q, c.v);
  return c;
}

// Point of the chord table's ellipse (first radius 1) at step i.
inline void table_point(int i, double ratio, double &x, double &y) {
  const double theta = HALF_PI * i / LENGTH_TABLE_STEPS;
  x = std::cos(theta);
  y = ratio * std::sin(theta);
}

// Shifts v by k whole half turns into (-pi/2, pi/2] and answers k (v = shifted + k pi).
double shift_into_half_turn(double &v) {
  double k = std::ceil((v - HALF_PI) / PI);
  double shifted = v - k * PI;
  // One correction for rounding at the ends of the window.
  if (shifted > HALF_PI) shifted -= PI, k += 1.0;
  if (shifted <= -HALF_PI) shifted += PI, k -= 1.0;
  v = shifted;
  return k;
}

}  // namespace

void EllipseDef::save_record() const {
  ms_write_point(&centre);
  const Vector3 n = normal;
  ms_write_vector(&n);
  ms_write_vector(&major_axis);
  ms_write_double(ratio);
}

void EllipseDef::restore_record() {
  ms_read_point(&centre);
  ms_read_unit_vector(&normal);
  ms_read_vector(&major_axis);
  ratio = ms_read_double();
  require_radii(*this);
}

void EllipseDef::save() const {
  curve_def_save_kind(*this);
  save_record();
}

double ellipse_wrap_param(double t) {
  require_finite(t);
  if (t >= -PI && t < PI) return t;
  // fmod is exact, so even a huge parameter lands on its true residue.
  double r = std::fmod(t + PI, TWO_PI);
  if (r < 0.0) r += TWO_PI;
  double wrapped = r - PI;
  if (wrapped >= PI) wrapped -= TWO_PI;
  if (wrapped < -PI) wrapped = -PI;
  return wrapped;
}

double ellipse_param_near(double a, double step, double c) {
  require_finite(a);
  require_finite(c);
  if (!(step > 0.0) || !std::isfinite(step)) raise_error(MSG_CURVE_PARAM_OUT_OF_RANGE);
  const double half = 0.5 * step;
  // d = a - c reduced by whole steps; a + k step = c + d.
  double d = std::fmod(a - c, step);
  if (c > a) {
    // Into [-half, half).
    if (d < -half) d += step;
    if (d >= half) d -= step;
  } else {
    // Into (-half, half].
    if (d <= -half) d += step;
    if (d > half) d -= step;
  }
  return c + d;
}

Vector3 EllipseDef::minor_axis() const {
  Vector3 m;
  unit3_cross_vec(m, normal, major_axis);
  return vec3_scale_in_place(m, ratio);
}

EllipseDef *EllipseDef::reversed(EllipseDef *out) const {
  *out = *this;
  out->reverse();
  return out;
}

EllipseDef *ellipse_def_transformed(EllipseDef *out, const EllipseDef *in, const Transform *t) {
  *out = *in;
  out->transform(t);
  return out;
}

CurveDef *EllipseDef::clone() const { return new EllipseDef(*this); }

int EllipseDef::equals(const CurveDef *other) const {
  if (other == nullptr || other->kind() != CURVE_ELLIPSE) return 0;
  const EllipseDef &e = static_cast<const EllipseDef &>(*other);
  Vector3 d;
  if (vec3_length(point3_diff(d, centre, e.centre)) > g_resolution) return 0;
  if (vec3_length(vec3_sub(d, normal, e.normal)) > g_direction_tolerance) return 0;
  if (vec3_length(vec3_sub(d, major_axis, e.major_axis)) > g_resolution) return 0;
  return ratio == e.ratio ? 1 : 0;
}

void EllipseDef::transform(const Transform *t) {
  if (t == nullptr) return;
  // Every field is computed before any is stored, so a refused shear leaves the curve as it was.
  UnitVector3 moved_normal;
  unit3_transform(moved_normal, normal, t);
  // A mirror turns N x M against the mirrored M; the negated normal keeps P(t) the image of P(t).
  if (t->reflection != 0) unit3_neg(moved_normal, moved_normal);
  point3_transform_in_place(centre, t);
  vec3_transform_in_place(major_axis, t);
  normal = moved_normal;
}

void EllipseDef::reverse() { unit3_neg(normal, normal); }

Box3 *EllipseDef::box_within(Box3 *out, const Box3 *limit, const Transform *t) const {
  Box3 whole;
  box_over(&whole, nullptr, t);
  box3_intersect(*out, &whole, limit);
  return out;
}

Box3 *EllipseDef::box_over(Box3 *out, const Interval *range, const Transform *t) const {
  EllipseDef moved;
  ellipse_def_transformed(&moved, this, t);
  Box3 box;
  Point3 p;
  if (range != nullptr) {
    box.unite(Box3(*moved.point_at(&p, range->low, 0, 0)));
    box.unite(Box3(*moved.point_at(&p, range->high, 0, 0)));
  }
  const UnitVector3 *axes[3] = {&g_x_axis, &g_y_axis, &g_z_axis};
  for (const UnitVector3 *axis : axes) {
    const Vector3 direction = *axis;
    ParamNode *extremes = moved.extreme_params(&direction);
    for (ParamNode *node = extremes; node != nullptr; node = node->next) {
      double t_extreme = node->parameter;
      if (range != nullptr) {
        // Into (range.low - period, range.high] by whole periods in one step.
        if (t_extreme > range->high) t_extreme -= std::ceil((t_extreme - range->high) / TWO_PI) * TWO_PI;
        if (t_extreme < range->low) t_extreme += std::ceil((range->low - t_extreme) / TWO_PI) * TWO_PI;
        if (!(t_extreme < range->high)) continue;
      }
      box.unite(Box3(*moved.point_at(&p, t_extreme, 0, 0)));
    }
    param_node_list_free(extremes);
  }
  *out = box;
  return out;
}

Box3 *EllipseDef::box_between(Box3 *out, const Point3 *a, const Point3 *b, const Transform *t) const {
  Interval range;
  if (a != nullptr && b != nullptr) {
    const double t0 = param_of_point(a, nullptr);
    double t1 = param_of_point(b, nullptr);
    if (t1 <= t0) t1 += TWO_PI;
    range = Interval(t0, t1);
  } else {
    param_range(&range, nullptr);
  }
  return box_over(out, &range, t);
}

TangentCone *EllipseDef::tangent_cone(TangentCone *out, const Interval *range, int,
                                      const Transform *t) const {
  curve_evaluation_count_step();
  out->tag = 0;
  out->reserved = 0;
  if (range == nullptr || range->length() >= TWO_PI) {
    out->axis = g_x_axis;
    out->half_angle = PI;
    return out;
  }
  UnitVector3 t1, t2;
  unit_tangent_at(&t1, range->low);
  unit_tangent_at(&t2, range->high);
  Vector3 cross;
  double theta = std::atan2(vec3_dot(vec3_cross(cross, t1, t2), normal), vec3_dot(t1, t2));
  if (theta < 0.0) theta += TWO_PI;
  if (theta < g_direction_tolerance && range->length() > PI) theta = TWO_PI;
  if (theta > TWO_PI - g_direction_tolerance && range->length() < PI) theta = 0.0;
  const double half = 0.5 * theta;
  // T1 turned by half about N: the bisector of the turn from T1 to T2.
  Vector3 sum, difference, turned, axis_vector;
  vec3_add(sum, t1, t2);
  vec3_sub(difference, t1, t2);
  unit3_cross_vec(turned, normal, difference);
  vec3_scale_in_place(sum, std::cos(half));
  vec3_add(axis_vector, sum, vec3_scale_in_place(turned, std::sin(half)));
  UnitVector3 axis;
  vec3_normalise(axis, axis_vector);
  unit3_transform(out->axis, axis, t);
  out->half_angle = half;
  return out;
}

UnitVector3 *EllipseDef::tangent_at_point(UnitVector3 *out, const Point3 *p, const double *) const {
  curve_evaluation_count_step();
  const PlaneCoordinates c = plane_coordinates(*this, *p);
  if (!(c.x * c.x + c.y * c.y >= g_resolution * g_resolution)) return &(*out = g_null_unit_vector);
  // (x ratio) V - (y / ratio) U scaled by |ratio|, which keeps the direction and stays finite for
  // a ratio of 0.
  const double sign = ratio < 0.0 ? -1.0 : 1.0;
  Vector3 along_v, along_u, tangent;
  vec3_scale(along_v, c.x * ratio * std::fabs(ratio), c.v);
  vec3_scale(along_u, c.y * sign, c.u);
  vec3_normalise(*out, vec3_sub(tangent, along_v, along_u));
  return out;
}

Vector3 *EllipseDef::curvature_at_point(Vector3 *out, const Point3 *p, const double *) const {
  curve_evaluation_count_step();
  const PlaneCoordinates c = plane_coordinates(*this, *p);
  const double b = c.a * ratio;
  // A degenerate ellipse (a or b zero) has no finite curvature to answer: the zero vector.
  if (!(c.x * c.x + c.y * c.y >= g_resolution * g_resolution) || c.a == 0.0 || b == 0.0) {
    return &(*out = g_zero_vector);
  }
  const double cy = c.y / b, dx = c.x / c.a;
  const double g = b * dx, h = c.a * cy;
  const double l = h * h + g * g;
  const double f = -c.a * b * (cy * cy + dx * dx) / (l * l);
  Vector3 along_u, along_v;
  vec3_scale(along_u, f * g, c.u);
  vec3_scale(along_v, f * h, c.v);
  vec3_add(*out, along_u, along_v);
  return out;
}

void EllipseDef::project_point(const Point3 *p, Point3 *foot, UnitVector3 *tangent,
                               Vector3 *curvature, const double *guess, double *param) const {
  curve_evaluation_count_step();
  if (trace_curve_defs.at(30) && g_debug_file != nullptr) {
    std::fprintf(g_debug_file, "ellipse projection of ");
    point3_debug_print(*p, g_debug_file);
    debug_newline(g_debug_file);
  }
  if (vec3_length(major_axis) == 0.0) {
    // A zero major axis leaves one point, with no direction and no finite curvature.
    if (foot != nullptr) *foot = centre;
    if (tangent != nullptr) *tangent = g_null_unit_vector;
    if (curvature != nullptr) *curvature = g_zero_vector;
    if (param != nullptr) *param = guess != nullptr ? ellipse_param_near(0.0, TWO_PI, *guess) : 0.0;
    return;
  }
  Vector3 q = in_plane_offset(*this, *p);
  if (vec3_length(q) < g_resolution) {
    // On the axis every point of a circle is a foot; an ellipse's nearest are its axis ends.
    double t;
    if (ratio == 1.0 && guess != nullptr) {
      t = *guess;
    } else if (guess != nullptr) {
      t = ellipse_param_near(0.0, HALF_PI, *guess);
    } else {
      t = ellipse_wrap_param(HALF_PI);
    }
    if (foot != nullptr) point_at(foot, t, 0, 0);
    if (tangent != nullptr) unit_tangent_at(tangent, t);
    if (curvature != nullptr) curvature_at(curvature, t, 0, 0);
    if (param != nullptr) *param = t;
    return;
  }
  if (ratio != 1.0) {
    project_onto_ellipse(*p, foot, tangent, curvature, guess, param);
    return;
  }
  // Circle: the foot is the radial point.
  vec3_scale_in_place(q, vec3_length(major_axis) / vec3_length(q));
  double t = 0.0;
  if (guess != nullptr || param != nullptr) {
    Point3 on_circle;
    point3_add_vec(on_circle, centre, q);
    t = param_of_point(&on_circle, nullptr);
    if (guess != nullptr) {
      // The perpendicular foot whose parameter is nearest the guess, which may be the far one.
      const double near_full = ellipse_param_near(t, TWO_PI, *guess);
      const double near_half = ellipse_param_near(near_full, PI, *guess);
      if (near_half != near_full) vec3_neg(q, q);
      t = near_half;
    }
  }
  if (foot != nullptr) point3_add_vec(*foot, centre, q);
  if (tangent != nullptr) {
    Vector3 along;
    vec3_normalise(*tangent, unit3_cross_vec(along, normal, q));
  }
  if (curvature != nullptr) {
    // A circle of radius 0 has no finite curvature to answer: the zero vector.
    const double q_squared = vec3_dot(q, q);
    if (q_squared > 0.0) {
      vec3_div(*curvature, vec3_neg(*curvature, q), q_squared);
    } else {
      *curvature = g_zero_vector;
    }
  }
  if (param != nullptr) *param = t;
}

void EllipseDef::project_onto_ellipse(const Point3 &p, Point3 *foot, UnitVector3 *tangent,
                                      Vector3 *curvature, const double *guess, double *param) const {
  const double tolerance = g_resolution * PROJECT_TOLERANCE_FACTOR;
  double t;
  if (guess != nullptr) {
    t = *guess;
  } else {
    // Start between the point's own angle and the angle of its foot on the major axis, weighted
    // by the ratio, which lands near the foot for flat and for round ellipses alike.
    const double t0 = param_of_point(&p, nullptr);
    Vector3 offset;
    point3_diff(offset, p, centre);
    const double c = vec3_dot(offset, major_axis) / vec3_dot(major_axis, major_axis);
    const double flatness = 1.0 - ratio * ratio;
    if (std::fabs(c) >= flatness) {
      t = t0;
    } else {
      Vector3 second;
      unit3_cross_vec(second, normal, major_axis);
      double s = std::sqrt(1.0 - c * c);
      if (vec3_dot(offset, second) < 0.0) s = -s;
      t = flatness * std::atan2(s, c) + ratio * ratio * t0;
    }
  }
  require_finite(t);
  Point3 x;
  Vector3 d1, d2, r;
  UnitVector3 unit_d1;
  for (int pass = 0;; ++pass) {
    if (pass == PROJECT_MAX_PASSES) {
      if (guess != nullptr && *guess != 0.0) {
        project_onto_ellipse(p, foot, tangent, curvature, nullptr, param);
        return;
      }
      raise_error(MSG_PROC_CURVE_NOT_CONVERGED);
    }
    evaluate(t, &x, &d1, &d2, 0, 0);
    if (trace_curve_defs.at(35) && g_debug_file != nullptr) {
      std::fprintf(g_debug_file, "  pass at ");
      debug_print_double(t, g_debug_file);
      std::fprintf(g_debug_file, " point ");
      point3_debug_print(x, g_debug_file);
      debug_newline(g_debug_file);
    }
    point3_diff(r, p, x);
    vec3_normalise(unit_d1, d1);
    if (std::fabs(vec3_dot(r, unit_d1)) < tolerance) break;
    const double numerator = vec3_dot(r, d1);
    const double denominator = vec3_dot(d1, d1) - vec3_dot(r, d2);
    if (std::fabs(numerator) < std::fabs(denominator) * PROJECT_STEP_LIMIT) {
      t += numerator / denominator;
    } else {
      t += ((numerator >= 0.0) == (denominator >= 0.0)) ? PROJECT_STEP_LIMIT : -PROJECT_STEP_LIMIT;
    }
    if (!std::isfinite(t)) raise_error(MSG_PROC_CURVE_NOT_CONVERGED);
  }
  if (trace_curve_defs.at(30) && g_debug_file != nullptr) {
    std::fprintf(g_debug_file, "ellipse foot at ");
    debug_print_double(t, g_debug_file);
    std::fprintf(g_debug_file, " point ");
    point3_debug_print(x, g_debug_file);
    std::fprintf(g_debug_file, " tangent ");
    vec3_debug_print(unit_d1, g_debug_file);
    debug_newline(g_debug_file);
  }
  if (foot != nullptr) *foot = x;
  if (tangent != nullptr) *tangent = unit_d1;
  if (curvature != nullptr) {
    // d1 vanishes only at the ends of an ellipse of ratio 0, which has no finite curvature there.
    const double speed_squared = vec3_dot(d1, d1);
    if (speed_squared > 0.0) {
      Vector3 binormal;
      vec3_cross(binormal, d1, d2);
      vec3_div_in_place(vec3_cross(*curvature, binormal, d1), speed_squared * speed_squared);
    } else {
      *curvature = g_zero_vector;
    }
  }
  if (param != nullptr) *param = guess != nullptr ? t : ellipse_wrap_param(t);
}

double EllipseDef::param_of_point(const Point3 *p, const double *guess) const {
  curve_evaluation_count_step();
  Vector3 q = in_plane_offset(*this, *p);
  Vector3 second;
  unit3_cross_vec(second, normal, major_axis);
  if (vec3_length(q) < g_resolution) q = second;
  // atan2 (y / ratio, x) with both arguments scaled by ratio^2, which keeps the angle for every
  // non-zero ratio and stays finite for a ratio of 0.
  const double t = std::atan2(vec3_dot(q, second) * ratio, vec3_dot(q, major_axis) * ratio * ratio);
  return guess != nullptr ? ellipse_param_near(t, TWO_PI, *guess) : ellipse_wrap_param(t);
}

void EllipseDef::evaluate(double t, Point3 *position, Vector3 *d1, Vector3 *d2, int reserved,
                          int) const {
  curve_evaluation_count_step();
  if (reserved == 0) g_ellipse_minor_axis = minor_axis();
  const Vector3 &m = g_ellipse_minor_axis;
  const double c = std::cos(t), s = std::sin(t);
  const Vector3 &big = major_axis;
  if (position != nullptr) {
    *position = Point3(centre.x + c * big.x + s * m.x, centre.y + c * big.y + s * m.y,
                       centre.z + c * big.z + s * m.z);
  }
  if (d1 != nullptr) *d1 = Vector3(c * m.x - s * big.x, c * m.y - s * big.y, c * m.z - s * big.z);
  if (d2 != nullptr) *d2 = Vector3(-c * big.x - s * m.x, -c * big.y - s * m.y, -c * big.z - s * m.z);
}

double EllipseDef::period() const { return TWO_PI; }

Interval *EllipseDef::param_range(Interval *out, const Box3 *) const {
  *out = Interval(-PI, PI);
  return out;
}

double EllipseDef::length_between(double t0, double t1) const {
  const double a = vec3_length(major_axis);
  if (ratio == 1.0) return (t1 - t0) * a;
  require_finite(t0);
  require_finite(t1);
  double shifted_a = t0, shifted_b = t1;
  const double half_turns = shift_into_half_turn(shifted_b) - shift_into_half_turn(shifted_a);
  const double sign_a = shifted_a < 0.0 ? -1.0 : 1.0, sign_b = shifted_b < 0.0 ? -1.0 : 1.0;
  shifted_a = std::fabs(shifted_a);
  shifted_b = std::fabs(shifted_b);

  const double step = HALF_PI / LENGTH_TABLE_STEPS;
  const bool stop_early = half_turns == 0.0 && g_ellipse_force_full_length == 0;
  double length_a = -1.0, length_b = -1.0;
  double running = 0.0;
  double x0, y0;
  table_point(0, ratio, x0, y0);
  int i = 1;
  for (; i <= LENGTH_TABLE_STEPS; ++i) {
    double x1, y1;
    table_point(i, ratio, x1, y1);
    const double chord = std::hypot(x1 - x0, y1 - y0);
    const double theta_low = step * (i - 1), theta_high = step * i;
    // A value in (theta_low, theta_high] is placed linearly within this chord (0 in the first).
    if (length_a < 0.0 && shifted_a <= theta_high) {
      length_a = running + chord * (shifted_a - theta_low) / step;
    }
    if (length_b < 0.0 && shifted_b <= theta_high) {
      length_b = running + chord * (shifted_b - theta_low) / step;
    }
    running += chord;
    x0 = x1, y0 = y1;
    if (stop_early && length_a >= 0.0 && length_b >= 0.0) break;
  }
  if (length_a < 0.0) length_a = running;
  if (length_b < 0.0) length_b = running;
  double length = sign_b * length_b - sign_a * length_a;
  if (i > LENGTH_TABLE_STEPS) {
    const double half = 2.0 * running;
    g_ellipse_half_length = half;
    g_ellipse_half_length_ratio = ratio;
    length += half_turns * half;
  }
  g_ellipse_force_full_length = 0;
  return a * length;
}

double EllipseDef::param_at_length(double t0, double length) const {
  const double a = vec3_length(major_axis);
  // A zero major axis has no length to travel: every length leaves the parameter where it is.
  if (a == 0.0) return t0;
  if (ratio == 1.0) return length / a + t0;
  g_ellipse_force_full_length = ratio != g_ellipse_half_length_ratio ? 1 : 0;
  double l = (length_between(0.0, t0) + length) / a;
  require_finite(l);
  const double half = g_ellipse_half_length;
  double half_turns = 0.0;
  if (l > 0.5 * half) {
    half_turns = std::ceil((l - 0.5 * half) / half);
  } else if (l < -0.5 * half) {
    half_turns = -std::ceil((-0.5 * half - l) / half);
  }
  l -= half_turns * half;

  const double target = std::fabs(l);
  const double step = HALF_PI / LENGTH_TABLE_STEPS;
  double theta = HALF_PI;
  double running = 0.0;
  double x0, y0;
  table_point(0, ratio, x0, y0);
  for (int i = 1; i <= LENGTH_TABLE_STEPS; ++i) {
    double x1, y1;
    table_point(i, ratio, x1, y1);
    const double chord = std::hypot(x1 - x0, y1 - y0);
    if (running + chord >= target) {
      theta = step * (i - 1) + (chord > 0.0 ? step * (target - running) / chord : 0.0);
      break;
    }
    running += chord;
    x0 = x1, y0 = y1;
  }
  return half_turns * PI + (l < 0.0 ? -theta : theta);
}

ParamNode *EllipseDef::extreme_params(const Vector3 *dir) const {
  Vector3 w;
  unit3_cross_vec(w, normal, *dir);
  vec3_neg(w, w);  // D x N
  if (vec3_length(w) < g_direction_tolerance) return nullptr;
  Vector3 second;
  unit3_cross_vec(second, normal, major_axis);
  const double y = -ratio * vec3_dot(major_axis, w);
  const double x = vec3_dot(second, w);
  const double rho = std::sqrt(x * x + y * y);
  // A degenerate ellipse (zero major axis) has no extremes.
  if (!(rho > 0.0)) return nullptr;
  double t0 = ellipse_wrap_param(std::atan2(y, x));
  Vector3 along_major, along_second, offset;
  vec3_scale(along_major, x / rho, major_axis);
  vec3_scale(along_second, ratio * y / rho, second);
  vec3_add(offset, along_major, along_second);
  if (t0 > 0.0) {
    t0 -= PI;
    vec3_neg(offset, offset);
  }
  const double h = vec3_dot(offset, *dir);
  ParamNode *second_node = new ParamNode;
  second_node->init(nullptr, t0 + PI, h >= 0.0 ? PARAM_NODE_LEAST : PARAM_NODE_GREATEST);
  ParamNode *head = new ParamNode;
  head->init(second_node, t0, h >= 0.0 ? PARAM_NODE_GREATEST : PARAM_NODE_LEAST);
  return head;
}

int EllipseDef::contains_point(const Point3 *p, double tol, const double *guess,
                               double *param) const {
  const double tolerance = tol > g_resolution ? tol : g_resolution;
  Vector3 offset;
  point3_diff(offset, *p, centre);
  if (!(std::fabs(vec3_dot(offset, normal)) < tolerance)) return 0;
  const PlaneCoordinates c = plane_coordinates(*this, *p);
  // Measured in the plane stretched so that the ellipse becomes the circle of radius a; written
  // as "not within" so that a degenerate ellipse (NaN) contains nothing.
  const double stretched_y = c.y / ratio;
  if (!(std::fabs(std::sqrt(stretched_y * stretched_y + c.x * c.x) - c.a) < tolerance)) return 0;
  if (param != nullptr) *param = param_of_point(p, guess);
  return 1;
}

void EllipseDef::debug_print(const char *label, FILE *stream) const {
  if (stream == nullptr) return;
  definition_debug_point(stream, label, "ellipse centre", centre);
  definition_debug_vector(stream, label, "ellipse normal", normal);
  definition_debug_vector(stream, label, "ellipse major axis", major_axis);
  definition_debug_double(stream, label, "ellipse ratio", ratio);
}

TextWriter *EllipseDef::journal_write(TextWriter *writer) const {
  return ellipse_def_journal_fields(definition_journal_name(writer, ELLIPSE_DEF_KIND_NAME), *this);
}

TextReader *ellipse_def_journal_read_fields(TextReader *reader, EllipseDef *e) {
  text_read_point3(reader, &e->centre);
  text_read_unit3(reader, &e->normal);
  text_read_vec3(reader, &e->major_axis);
  return text_read_double(reader, &e->ratio);
}

TextWriter *ellipse_def_journal_fields(TextWriter *writer, const EllipseDef &e) {
  definition_journal_point(writer, e.centre);
  definition_journal_vector(writer, e.normal);
  definition_journal_vector(writer, e.major_axis);
  return definition_journal_double(writer, e.ratio);
}
