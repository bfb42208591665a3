/*
 * Implements an unbounded straight line held as root, unit direction and scale, where scale is the
 * distance covered by one unit of parameter. Saved, text and journal forms carry root and velocity
 * instead, so restoring goes through set_from_velocity, which splits the velocity into direction
 * and scale, and then through the check for a usable scale. Inverse queries project onto the
 * direction and turn the distance into a parameter with param_of_length. These projections give
 * true distances only while direction has unit length.
 */
#include "geometry/curves/line_def.h"

#include <cmath>

#include <memory>

#include "geometry/curves/definition_fields.h"
#include "model/files/model_stream_facade.h"
#include "model/objects/value_journal.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

const char *const LINE_DEF_KIND_NAME = "line";

namespace {

// A line whose velocity is zero (or not finite) has no direction and no parameter scale: refused
// rather than handed on to divide by.
void require_usable_velocity(double scale) {
  // Written as a negated comparison so that NaN, for which every ordering test is false, is
  // refused as well; the second test catches infinity.
  if (!(scale > 0.0) || !std::isfinite(scale)) raise_error(MSG_CURVE_ZERO_DIRECTION);
}

CurveDef *line_def_restore_from_text(TextReader *reader) {
  std::unique_ptr<LineDef> line(new LineDef);
  Point3 root;
  Vector3 velocity;
  text_read_point3(reader, &root);
  text_read_vec3(reader, &velocity);
  const double values[6] = {root.x, root.y, root.z, velocity.x, velocity.y, velocity.z};
  curve_def_require_read(reader, values, 6);
  // The scale exists only after the velocity has been split, so the check has to come after this
  // call. If it refuses, the half-built line goes with its unique_ptr.
  line->set_from_velocity(root, velocity);
  require_usable_velocity(line->scale);
  return line.release();
}

CurveDef *line_def_restore_from_stream() {
  std::unique_ptr<LineDef> line(new LineDef);
  line->restore_record();
  return line.release();
}

CurveDefNode g_line_def_node(CURVE_LINE, LINE_DEF_KIND_NAME, &line_def_restore_from_text,
                             &line_def_restore_from_stream);

}  // namespace

// A velocity of (0,3,4) gives the direction (0,0.6,0.8) and the scale 5. The velocity is not
// checked here; the restore functions do that afterwards.
void LineDef::set_from_velocity(const Point3 &root_, const Vector3 &velocity_) {
  root = root_;
  vec3_normalise(direction, velocity_);
  scale = vec3_length(velocity_);
}

LineDef *LineDef::reversed(LineDef *out) const {
  *out = *this;
  out->reverse();
  return out;
}

LineDef *line_def_transformed(LineDef *out, const LineDef *in, const Transform *t) {
  *out = *in;
  out->transform(t);
  return out;
}

CurveDef *LineDef::clone() const { return new LineDef(*this); }

// Compares the parametrisation and not just the set of points: two lines lying on each other but
// with roots further apart than g_resolution are unequal, and so are lines with opposite
// directions.
int LineDef::equals(const CurveDef *other) const {
  if (other == nullptr || other->kind() != CURVE_LINE) return 0;
  const LineDef &line = static_cast<const LineDef &>(*other);
  Vector3 d;
  if (vec3_length(point3_diff(d, root, line.root)) > g_resolution) return 0;
  if (vec3_length(vec3_sub(d, direction, line.direction)) > g_direction_tolerance) return 0;
  return std::fabs(scale - line.scale) <= g_numeric_tolerance ? 1 : 0;
}

// Transforms the velocity rather than the direction, so that the transform's scale ends up in the
// line's own. A line of scale 3 under a pure scaling by 2 gets scale 6, and each parameter still
// belongs to the image of its old point.
void LineDef::transform(const Transform *t) {
  if (t == nullptr) return;
  Point3 moved_root;
  point3_transform(moved_root, root, t);
  Vector3 moved_velocity;
  vec3_transform(moved_velocity, velocity(), t);
  set_from_velocity(moved_root, moved_velocity);
}

// Root and scale stay, so the point formerly at parameter t is now found at -t.
void LineDef::reverse() { unit3_neg(direction, direction); }

Box3 *LineDef::box_within(Box3 *out, const Box3 *limit, const Transform *t) const {
  // A line has no finite box of its own: without a limit the unbounded stand-in box bounds it.
  const Box3 unbounded = box3_unbounded();
  const Box3 &bound = limit != nullptr ? *limit : unbounded;
  LineDef moved;
  line_def_transformed(&moved, this, t);
  // Positions along the direction are measured from the origin, for the root as for the box, so
  // their difference is a distance from the root. With the root at x = 2, direction x and a limit
  // from 0 to 10, the ends lie at -2 and 8 from the root, which is x = 0 and x = 10.
  const double root_along = point3_dot_unit(moved.root, moved.direction);
  Interval along;
  box3_range_along(along, moved.direction, bound);
  if (along.is_empty()) return &(*out = Box3());
  Point3 from, to;
  Vector3 offset;
  point3_add_vec(from, moved.root, vec3_scale(offset, along.low - root_along, moved.direction));
  point3_add_vec(to, moved.root, vec3_scale(offset, along.high - root_along, moved.direction));
  const Box3 segment(from, to);
  // The segment spans the limit's extent along the direction but may run beside the box or stick
  // out of it sideways; intersecting cuts that away.
  box3_intersect(*out, &segment, &bound);
  return out;
}

Box3 *LineDef::box_over(Box3 *out, const Interval *range, const Transform *t) const {
  if (range == nullptr) return &(*out = Box3());
  Point3 a, b;
  // The end points are taken in the line's own space; box_between then applies the transform, so
  // it must not be applied here as well.
  point_at(&a, range->low, 0, 0);
  point_at(&b, range->high, 0, 0);
  return box_between(out, &a, &b, t);
}

Box3 *LineDef::box_between(Box3 *out, const Point3 *a, const Point3 *b, const Transform *t) const {
  if (a == nullptr || b == nullptr) return &(*out = Box3());
  Point3 moved_a, moved_b;
  *out = Box3(point3_transform(moved_a, *a, t), point3_transform(moved_b, *b, t));
  return out;
}

TangentCone *LineDef::tangent_cone(TangentCone *out, const Interval *, int,
                                   const Transform *t) const {
  unit3_transform(out->axis, direction, t);
  // A line has a single direction, so the cone closes to its axis.
  out->half_angle = 0.0;
  out->tag = 0;
  out->reserved = 0;
  return out;
}

UnitVector3 *LineDef::tangent_at_point(UnitVector3 *out, const Point3 *, const double *) const {
  *out = direction;
  return out;
}

Vector3 *LineDef::curvature_at_point(Vector3 *out, const Point3 *, const double *) const {
  *out = g_zero_vector;
  return out;
}

void LineDef::project_point(const Point3 *p, Point3 *foot, UnitVector3 *tangent, Vector3 *curvature,
                            const double *, double *param) const {
  curve_evaluation_count_step();
  // The parameter is found before any output is written, so foot may be the same object as p.
  const double t = param_of_point(p, nullptr);
  if (foot != nullptr) point_at(foot, t, 0, 0);
  if (tangent != nullptr) *tangent = direction;
  if (curvature != nullptr) *curvature = g_zero_vector;
  if (param != nullptr) *param = t;
}

double LineDef::param_of_point(const Point3 *p, const double *) const {
  curve_evaluation_count_step();
  Vector3 offset;
  // The dot product is the signed distance from the root to the foot of the perpendicular. With
  // scale 2 and a distance of 6 the parameter is 3.
  return param_of_length(vec3_dot(point3_diff(offset, *p, root), direction));
}

void LineDef::evaluate(double t, Point3 *position, Vector3 *d1, Vector3 *d2, int, int) const {
  curve_evaluation_count_step();
  if (position != nullptr) {
    Vector3 offset;
    point3_add_vec(*position, root, vec3_scale(offset, scale * t, direction));
  }
  // The first derivative has length scale, not 1, in agreement with speed_at.
  if (d1 != nullptr) vec3_scale(*d1, scale, direction);
  if (d2 != nullptr) *d2 = g_zero_vector;
}

double LineDef::speed_at(double, int, int) const { return scale; }

Vector3 *LineDef::curvature_at(Vector3 *out, double, int, int) const {
  *out = g_zero_vector;
  return out;
}

Interval *LineDef::param_range(Interval *out, const Box3 *limit) const {
  if (limit == nullptr) {
    // Unbounded: an interval whose ends are in the wrong order, so every test sees it empty.
    out->low = LINE_DEF_DEFAULT_SCALE;
    out->high = 0.0;
    return out;
  }
  // Converts the limit's extent along the direction into parameters: root at x = 2, direction x,
  // scale 2 and a limit from 0 to 10 give -1 to 4. Only this extent counts, so a line passing
  // beside the box still gets a range.
  const double root_along = point3_dot_unit(root, direction);
  Interval along;
  box3_range_along(along, direction, *limit);
  if (along.is_empty()) return &(*out = along);
  *out = Interval(param_of_length(along.low - root_along), param_of_length(along.high - root_along));
  return out;
}

double LineDef::length_between(double t0, double t1) const { return (t1 - t0) * scale; }

// With scale 2, length 6 from parameter 1 leads to 4. On a line of scale 0 the result is t0 for
// any length.
double LineDef::param_at_length(double t0, double length) const {
  return param_of_length(length) + t0;
}

ParamNode *LineDef::extreme_params(const Vector3 *) const { return nullptr; }

int LineDef::contains_point(const Point3 *p, double tol, const double *, double *param) const {
  // A tolerance below g_resolution, including zero or a negative one, is raised to it.
  const double tolerance = tol > g_resolution ? tol : g_resolution;
  // The parameter of the foot is written before the distance test, so the caller receives it even
  // when the answer is 0.
  if (param != nullptr) *param = param_of_point(p, nullptr);
  Vector3 offset, normal_part;
  point3_diff(offset, *p, root);
  // As direction has length 1, the cross product is as long as the perpendicular distance from the
  // line.
  return vec3_length(vec3_cross(normal_part, offset, direction)) < tolerance ? 1 : 0;
}

void LineDef::debug_print(const char *label, FILE *stream) const {
  if (stream == nullptr) return;
  definition_debug_point(stream, label, "line root", root);
  definition_debug_vector(stream, label, "line direction * scale", velocity());
}

TextWriter *LineDef::journal_write(TextWriter *writer) const {
  definition_journal_name(writer, LINE_DEF_KIND_NAME);
  definition_journal_point(writer, root);
  return definition_journal_vector(writer, velocity());
}

void LineDef::save_record() const {
  ms_write_point(&root);
  // velocity() returns a temporary; the named copy provides an address to write from.
  const Vector3 v = velocity();
  ms_write_vector(&v);
}

void LineDef::restore_record() {
  Point3 read_root;
  Vector3 read_velocity;
  ms_read_point(&read_root);
  ms_read_vector(&read_velocity);
  // The line's own fields are already replaced when the check below refuses the velocity, so after
  // a refusal the old line is gone.
  set_from_velocity(read_root, read_velocity);
  require_usable_velocity(scale);
}

void LineDef::save() const {
  curve_def_save_kind(*this);
  save_record();
}
