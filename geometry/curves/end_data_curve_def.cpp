/*
 * Implements a curve that stores only a point, a unit tangent and a curvature vector for each end,
 * and answers queries from those six values. Point queries look for an end within g_resolution and
 * parameter queries compare with exactly 0 or 1; where neither end matches, they raise an error.
 * Projection, containment and the length functions answer without raising one themselves. Text
 * restore, stream restore, save and journal share one field order, start data before end data, so
 * a change to one has to be made in the others as well.
 */
#include "geometry/curves/end_data_curve_def.h"

#include <cmath>

#include <memory>

#include "geometry/curves/definition_fields.h"
#include "model/files/model_stream_facade.h"
#include "model/files/model_stream_values.h"
#include "model/objects/value_journal.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

// Initialised by a constant, so it is already set when the kind node below is constructed during
// static initialisation.
const char *const END_DATA_CURVE_DEF_KIND_NAME = "end_data_curve";

namespace {

// Reads the six fields in the order journal_write puts them out. The kind name that journal_write
// writes first is not read here, so the reader must already stand behind it.
CurveDef *end_data_curve_def_restore_from_text(TextReader *reader) {
  std::unique_ptr<EndDataCurveDef> c(new EndDataCurveDef);
  text_read_point3(reader, &c->start_point);
  text_read_unit3(reader, &c->start_tangent);
  text_read_vec3(reader, &c->start_curvature);
  text_read_point3(reader, &c->end_point);
  text_read_unit3(reader, &c->end_tangent);
  text_read_vec3(reader, &c->end_curvature);
  // The points and curvatures are gathered so that one call can check all twelve numbers once
  // reading is done. The object stays in the unique_ptr until then, so an exception frees it.
  const double values[12] = {c->start_point.x,     c->start_point.y,     c->start_point.z,
                             c->start_curvature.x, c->start_curvature.y, c->start_curvature.z,
                             c->end_point.x,       c->end_point.y,       c->end_point.z,
                             c->end_curvature.x,   c->end_curvature.y,   c->end_curvature.z};
  curve_def_require_read(reader, values, 12);
  return c.release();
}

CurveDef *end_data_curve_def_restore_from_stream() {
  std::unique_ptr<EndDataCurveDef> c(new EndDataCurveDef);
  c->restore_record();
  return c.release();
}

CurveDefNode g_end_data_curve_def_node(CURVE_END_DATA, END_DATA_CURVE_DEF_KIND_NAME,
                                       &end_data_curve_def_restore_from_text,
                                       &end_data_curve_def_restore_from_stream);

// d only provides storage for the difference; the order of a and b does not matter, since only the
// length is used.
double distance(const Point3 &a, const Point3 &b) {
  Vector3 d;
  return vec3_length(point3_diff(d, a, b));
}

}  // namespace

// The comparison is strict: a point exactly g_resolution away no longer counts as the start.
bool EndDataCurveDef::near_start(const Point3 &p) const {
  return distance(p, start_point) < g_resolution;
}
bool EndDataCurveDef::near_end(const Point3 &p) const { return distance(p, end_point) < g_resolution; }

// The copy is made before the transform, so if the transform is refused, out is left holding
// source unchanged. A null t gives a plain copy.
EndDataCurveDef *EndDataCurveDef::transformed_copy(EndDataCurveDef *out,
                                                   const EndDataCurveDef *source,
                                                   const Transform *t) {
  *out = *source;
  out->transform(t);
  return out;
}

EndDataCurveDef *EndDataCurveDef::reversed_copy(EndDataCurveDef *out) const {
  *out = *this;
  out->reverse();
  return out;
}

CurveDef *EndDataCurveDef::clone() const { return new EndDataCurveDef(*this); }

void EndDataCurveDef::transform(const Transform *t) {
  if (t == nullptr) return;
  // The tangents first: a shearing transform is refused before any field has changed.
  UnitVector3 moved_start_tangent, moved_end_tangent;
  unit3_transform(moved_start_tangent, start_tangent, t);
  // With scale 2, a curvature vector of length 0.5 becomes 1.0 after matrix and scale, and 0.25
  // after the division by 4: the radius has grown from 2 to 4.
  unit3_transform(moved_end_tangent, end_tangent, t);
  // Curvature scales as 1 / s: the vector goes through matrix and scale, then over s^2.
  const double scale_squared = t->scale * t->scale;
  point3_transform_in_place(start_point, t);
  start_tangent = moved_start_tangent;
  vec3_div_in_place(vec3_transform_in_place(start_curvature, t), scale_squared);
  point3_transform_in_place(end_point, t);
  end_tangent = moved_end_tangent;
  vec3_div_in_place(vec3_transform_in_place(end_curvature, t), scale_squared);
}

// Swaps the two ends. The tangents change sign because the curve is now run through the other way;
// the curvature vectors do not, since a second derivative by arc length is the same in both
// directions. The old start values are saved first because each assignment overwrites one of them.
void EndDataCurveDef::reverse() {
  const Point3 old_start = start_point;
  start_point = end_point;
  end_point = old_start;
  const UnitVector3 old_start_tangent = start_tangent;
  unit3_neg(start_tangent, end_tangent);
  unit3_neg(end_tangent, old_start_tangent);
  const Vector3 old_start_curvature = start_curvature;
  start_curvature = end_curvature;
  end_curvature = old_start_curvature;
}

// The ends are boxed after the transform, so limit is taken in the transformed space.
Box3 *EndDataCurveDef::box_within(Box3 *out, const Box3 *limit, const Transform *t) const {
  Box3 ends;
  box_over(&ends, nullptr, t);
  box3_intersect(*out, &ends, limit);
  return out;
}

// The range is ignored: the box spans the two end points whatever part is asked for, as nothing is
// known of the curve between them.
Box3 *EndDataCurveDef::box_over(Box3 *out, const Interval *, const Transform *t) const {
  return box_between(out, &start_point, &end_point, t);
}

Box3 *EndDataCurveDef::box_between(Box3 *out, const Point3 *a, const Point3 *b,
                                   const Transform *t) const {
  // A missing point gives a default-constructed box rather than a failure.
  if (a == nullptr || b == nullptr) return &(*out = Box3());
  Point3 moved_a, moved_b;
  *out = Box3(point3_transform(moved_a, *a, t), point3_transform(moved_b, *b, t));
  return out;
}

// With a half angle of pi the cone takes in every direction, so the choice of axis is arbitrary
// and the transform can be ignored.
TangentCone *EndDataCurveDef::tangent_cone(TangentCone *out, const Interval *, int,
                                           const Transform *) const {
  out->axis = g_x_axis;
  out->half_angle = END_DATA_CURVE_CONE_HALF_ANGLE;
  out->tag = 0;
  out->reserved = 0;
  return out;
}

UnitVector3 *EndDataCurveDef::tangent_at_point(UnitVector3 *out, const Point3 *p,
                                               const double *) const {
  // The start is tested first, so on a closed curve, where both ends match, the start's tangent is
  // returned. The curvature and parameter queries below use the same order and therefore agree
  // with it.
  if (near_start(*p)) return &(*out = start_tangent);
  if (near_end(*p)) return &(*out = end_tangent);
  raise_error(MSG_CURVE_END_DATA_ONLY);
}

Vector3 *EndDataCurveDef::curvature_at_point(Vector3 *out, const Point3 *p, const double *) const {
  if (near_start(*p)) return &(*out = start_curvature);
  if (near_end(*p)) return &(*out = end_curvature);
  raise_error(MSG_CURVE_END_DATA_ONLY);
}

// Chooses one end and fills whichever outputs are not null. Unlike tangent_at_point it accepts
// points far from both ends; the foot is then still an end point, but tangent and curvature are
// null vectors unless the point lies in the normal plane of the chosen end.
void EndDataCurveDef::project_point(const Point3 *p, Point3 *foot, UnitVector3 *tangent,
                                    Vector3 *curvature, const double *, double *param) const {
  Vector3 d0, d1;
  point3_diff(d0, *p, start_point);
  point3_diff(d1, *p, end_point);
  // A point in the normal plane of an end projects onto that end with the end's data.
  const bool in_start_plane = std::fabs(vec3_dot(d0, start_tangent)) < g_resolution;
  const bool in_end_plane = std::fabs(vec3_dot(d1, end_tangent)) < g_resolution;
  bool choose_start;
  // Lying in just one normal plane outweighs distance. With the start at (0,0,0), the end at
  // (1,5,0) and both tangents along x, the point (0,5,0) lies in the start plane only, so the
  // start is chosen at distance 5 although the end is at distance 1.
  if (in_start_plane != in_end_plane) {
    choose_start = in_start_plane;
  } else {
    // In both planes or in neither, the nearer end wins, and a tie goes to the start.
    choose_start = vec3_length(d0) <= vec3_length(d1);
  }
  const bool in_plane = choose_start ? in_start_plane : in_end_plane;
  if (foot != nullptr) *foot = choose_start ? start_point : end_point;
  if (tangent != nullptr) {
    *tangent = in_plane ? (choose_start ? start_tangent : end_tangent) : g_null_unit_vector;
  }
  if (curvature != nullptr) {
    *curvature = in_plane ? (choose_start ? start_curvature : end_curvature) : g_zero_vector;
  }
  if (param != nullptr) *param = choose_start ? 0.0 : 1.0;
}

// Returns exactly 0.0 or 1.0, the two values that evaluate and curvature_at accept.
double EndDataCurveDef::param_of_point(const Point3 *p, const double *) const {
  if (near_start(*p)) return 0.0;
  if (near_end(*p)) return 1.0;
  raise_error(MSG_CURVE_END_DATA_ONLY);
}

void EndDataCurveDef::evaluate(double t, Point3 *position, Vector3 *d1, Vector3 *d2, int,
                               int) const {
  // The comparison is exact, without tolerance: 0.999999 is not taken for the end but raises the
  // error. Callers must pass the literal end values, not computed ones that may be off by
  // rounding.
  if (t == 0.0) {
    if (position != nullptr) *position = start_point;
    // The first derivative is the unit tangent itself, which agrees with the constant 1 from
    // speed_at.
    if (d1 != nullptr) *d1 = start_tangent;
    if (d2 != nullptr) *d2 = start_curvature;
    return;
  }
  if (t == 1.0) {
    if (position != nullptr) *position = end_point;
    if (d1 != nullptr) *d1 = end_tangent;
    if (d2 != nullptr) *d2 = end_curvature;
    return;
  }
  raise_error(MSG_CURVE_END_DATA_ONLY);
}

double EndDataCurveDef::speed_at(double, int, int) const { return 1.0; }

Vector3 *EndDataCurveDef::curvature_at(Vector3 *out, double t, int, int) const {
  if (t == 0.0) return &(*out = start_curvature);
  if (t == 1.0) return &(*out = end_curvature);
  raise_error(MSG_CURVE_END_DATA_ONLY);
}

int EndDataCurveDef::is_closed() const {
  return distance(start_point, end_point) < g_resolution ? 1 : 0;
}

Interval *EndDataCurveDef::param_range(Interval *out, const Box3 *) const {
  *out = Interval(0.0, 1.0);
  return out;
}

// Measures along the straight chord between the ends and is signed: with a chord of 4, going from
// 0.25 to 0.75 gives 2, and the way back gives -2.
double EndDataCurveDef::length_between(double t0, double t1) const {
  return distance(start_point, end_point) * (t1 - t0);
}

double EndDataCurveDef::param_at_length(double t0, double length) const {
  // Coincident ends have no chord to travel along: the parameter stays where it is.
  const double chord = distance(start_point, end_point);
  // The inverse of length_between: with a chord of 4, length 2 from 0.25 leads to 0.75. The result
  // is not clamped to the range 0 to 1.
  return chord > 0.0 ? t0 + length / chord : t0;
}

ParamNode *EndDataCurveDef::extreme_params(const Vector3 *) const { return nullptr; }

// Uses the caller's tolerance in place of g_resolution and compares strictly, so a tolerance of 0
// matches nothing. When the answer is 0, param is left untouched.
int EndDataCurveDef::contains_point(const Point3 *p, double tol, const double *,
                                    double *param) const {
  if (distance(*p, start_point) < tol) {
    if (param != nullptr) *param = 0.0;
    return 1;
  }
  if (distance(*p, end_point) < tol) {
    if (param != nullptr) *param = 1.0;
    return 1;
  }
  return 0;
}

void EndDataCurveDef::debug_print(const char *label, FILE *stream) const {
  if (stream == nullptr) return;
  definition_debug_point(stream, label, "start point", start_point);
  definition_debug_vector(stream, label, "start tangent", start_tangent);
  definition_debug_vector(stream, label, "start curvature", start_curvature);
  definition_debug_point(stream, label, "end point", end_point);
  definition_debug_vector(stream, label, "end tangent", end_tangent);
  definition_debug_vector(stream, label, "end curvature", end_curvature);
}

// The field order has to match end_data_curve_def_restore_from_text, which reads by position
// alone.
TextWriter *EndDataCurveDef::journal_write(TextWriter *writer) const {
  definition_journal_name(writer, END_DATA_CURVE_DEF_KIND_NAME);
  definition_journal_point(writer, start_point);
  definition_journal_vector(writer, start_tangent);
  definition_journal_vector(writer, start_curvature);
  definition_journal_point(writer, end_point);
  definition_journal_vector(writer, end_tangent);
  return definition_journal_vector(writer, end_curvature);
}

void EndDataCurveDef::save_record() const {
  // The tangents are copied into plain vectors because ms_write_vector is given the address of a
  // Vector3.
  const Vector3 tangents[2] = {start_tangent, end_tangent};
  ms_write_point(&start_point);
  ms_write_vector(&tangents[0]);
  ms_write_vector(&start_curvature);
  ms_write_point(&end_point);
  ms_write_vector(&tangents[1]);
  ms_write_vector(&end_curvature);
}

// Reads in the order of save_record. The fields are overwritten one by one, so a read that fails
// midway leaves a mixture of old and new values.
void EndDataCurveDef::restore_record() {
  ms_read_point(&start_point);
  ms_read_unit_vector(&start_tangent);
  ms_read_vector(&start_curvature);
  ms_read_point(&end_point);
  ms_read_unit_vector(&end_tangent);
  ms_read_vector(&end_curvature);
}

void EndDataCurveDef::save() const {
  curve_def_save_kind(*this);
  save_record();
}
