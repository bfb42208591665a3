/*
 * Gives the kinds of spline curve their shared behaviour: ownership, comparison,
 * re-parameterising, closest points, splitting, and the saved, journal and debug forms. Points and
 * derivatives at a parameter go through the kind's own evaluate, while the parameter search, the
 * box and the tangent cone work on the fitted spline. The spline and the parameter curves share
 * one parameter, so shifts, mappings, joins and splits are applied to them together. Each object
 * owns its spline, surfaces and parameter curves, which is why moves and joins clear the source's
 * pointers and a split clones the surfaces.
 */
#include "geometry/spline/spline_curve_impl.h"

#include <cmath>
#include <cstring>

#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "model/files/model_stream_facade.h"
#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/spline_library.h"

TraceOption trace_spline_curves("spline_curves");
NamedOption opt_spline_curve_brief_print("spline_curve_brief_print", 1);
const char *const SPLINE_CURVE_CLASS_SUFFIX = "Curve";

namespace {

constexpr unsigned TRACE_CLOSEST = 30;

void destroy_surface(SurfaceDef **surface) {
  delete *surface;
  *surface = nullptr;
}

}  // namespace

// The double cross product keeps the part of d2 square to d1, so uneven speed along the curve does
// not count. For a circle of radius 2 with d1 = (0, 2, 0) and d2 = (-2, 0, 0), the binormal is (0,
// 0, 4), the normal (-8, 0, 0) and the divisor 4 * 4 = 16, giving (-0.5, 0, 0): length 1/2,
// pointing at the centre.
Vector3 &spline_curve_curvature_vector(Vector3 &out, const Vector3 &d1, const Vector3 &d2) {
  const double speed_sq = vec3_dot(d1, d1);
  // Written as a negated test so that a NaN speed also yields the zero vector.
  if (!(speed_sq > 0.0)) return out = g_zero_vector;
  Vector3 binormal, normal;
  vec3_cross(binormal, d1, d2);
  vec3_cross(normal, binormal, d1);
  return vec3_div(out, normal, speed_sq * speed_sq);
}

SplineCurveImpl::SplineCurveImpl(SplineCurveData *spline_, double fit_tolerance_,
                                 const SurfaceDef *surface1_, const SurfaceDef *surface2_,
                                 ParamCurveData *param_curve1_, ParamCurveData *param_curve2_)
    : spline(spline_),
      fit_tolerance(fit_tolerance_),
      param_curve1(param_curve1_),
      param_curve2(param_curve2_) {
  // The taken-over records are held before the clones are made, so a failing clone leaks nothing.
  surface1 = surface_def_clone(surface1_);
  surface2 = surface_def_clone(surface2_);
}

SplineCurveImpl::~SplineCurveImpl() {
  spl_host_curve_holder_destroy(&spline);
  destroy_surface(&surface1);
  destroy_surface(&surface2);
  ParamCurveData::destroy(&param_curve1);
  ParamCurveData::destroy(&param_curve2);
}

// The two objects must differ, since the target's fields are destroyed before the source's are
// read. Clearing the source afterwards keeps its destructor from freeing what the target now owns.
// The fit tolerance is not touched on either side.
void spline_curve_impl_move_fields(SplineCurveImpl *from, SplineCurveImpl *to) {
  spl_host_curve_holder_destroy(&to->spline);
  destroy_surface(&to->surface1);
  destroy_surface(&to->surface2);
  ParamCurveData::destroy(&to->param_curve1);
  ParamCurveData::destroy(&to->param_curve2);
  to->spline = from->spline;
  to->surface1 = from->surface1;
  to->surface2 = from->surface2;
  to->param_curve1 = from->param_curve1;
  to->param_curve2 = from->param_curve2;
  from->spline = nullptr;
  from->surface1 = from->surface2 = nullptr;
  from->param_curve1 = from->param_curve2 = nullptr;
}

namespace {

// A missing surface equals only another missing one; equals is called with both present.
int surfaces_equal(const SurfaceDef *a, const SurfaceDef *b) {
  if (a == nullptr || b == nullptr) return a == b ? 1 : 0;
  return a->equals(b);
}

}  // namespace

int SplineCurveImpl::equals(const SharedDef *other_def) const {
  if (other_def == nullptr || other_def->is_generic() != 0) return 0;
  // The cast below relies on this match of class names, so it must come first.
  if (std::strcmp(class_name(), other_def->class_name()) != 0) return 0;
  const SplineCurveImpl *other = static_cast<const SplineCurveImpl *>(other_def);
  if (fit_tolerance != other->fit_tolerance) return 0;
  if (SplineCurveData::equals(spline, other->spline, SPLINE_CURVE_DEFAULT_TOLERANCE) == 0) return 0;
  return surfaces_equal(surface1, other->surface1) != 0 &&
                 surfaces_equal(surface2, other->surface2) != 0
             ? 1
             : 0;
}

void SplineCurveImpl::debug_print(const char *label, int brief, FILE *stream) const {
  if (stream == nullptr) return;
  std::fprintf(stream, "%s%s\n", label, class_name());
  debug_print_body(label, brief, stream);
}

void SplineCurveImpl::debug_print_body(const char *label, int brief, FILE *stream) const {
  debug_print_fields(label, brief, stream);
}

void SplineCurveImpl::transform(const Transform *t) {
  SplineCurveData::transform(spline, t);
  // The tolerance is a distance in model space and grows with the curve: 0.01 under a scale of 2
  // becomes 0.02. The parameter curves stay as they are, because they live in the surfaces'
  // parameter planes.
  if (t != nullptr) fit_tolerance *= t->scale;
  if (surface1 != nullptr) surface1->transform(t);
  if (surface2 != nullptr) surface2->transform(t);
}

// All three must move by the same delta: split_into and surface_hint evaluate the parameter curves
// at the spline's own t.
void SplineCurveImpl::shift_params(double delta) {
  SplineCurveData::shift_params(delta, spline);
  ParamCurveData::shift_params(delta, param_curve1);
  ParamCurveData::shift_params(delta, param_curve2);
}

void SplineCurveImpl::map_range(double a, double b) {
  SplineCurveData::map_range(a, b, spline);
  ParamCurveData::map_range(a, b, param_curve1);
  ParamCurveData::map_range(a, b, param_curve2);
}

// Each pointer in other is cleared once its record is joined, so other's destructor cannot free
// it. The surfaces of both objects stay where they are.
void SplineCurveImpl::append(SplineCurveImpl *other) {
  spline = SplineCurveData::append(spline, other->spline);
  other->spline = nullptr;
  param_curve1 = ParamCurveData::append(param_curve1, other->param_curve1);
  other->param_curve1 = nullptr;
  param_curve2 = ParamCurveData::append(param_curve2, other->param_curve2);
  other->param_curve2 = nullptr;
}

const Param2 *SplineCurveImpl::surface_hint(int which, const double *t, Param2 *out) const {
  const ParamCurveData *curve = which == 1 ? param_curve1 : param_curve2;
  if (curve == nullptr || t == nullptr) return nullptr;
  return &ParamCurveData::point_at(*out, *t, curve);
}

// The parameter comes from the fitted spline, but the derivative is taken from the exact
// evaluation there.
UnitVector3 *SplineCurveImpl::tangent_at_point(UnitVector3 *out, const Point3 *p,
                                               const double *hint) const {
  const double t = param_of_point(p, hint);
  Vector3 d;
  return &vec3_normalise(*out, *derivative_at(&d, t, 0));
}

Vector3 *SplineCurveImpl::curvature_at_point(Vector3 *out, const Point3 *p,
                                             const double *hint) const {
  return curvature_at(out, param_of_point(p, hint), 0);
}

double SplineCurveImpl::param_of_point(const Point3 *p, const double *hint) const {
  return SplineCurveData::closest_param(p, 0.0, spline, hint);
}

// Finds the foot of p, where p minus the foot is square to the tangent. With a zero fit tolerance
// the spline's own closest point is the answer. Otherwise a Newton iteration on the exact curve
// starts from the hint if that is close enough, else from the spline's closest point. Results are
// gathered in locals and copied out at the end, so any output may be null.
void SplineCurveImpl::closest_point(const Point3 *p, Point3 *foot_out, UnitVector3 *tangent_out,
                                    Vector3 *curvature_out, const double *hint,
                                    double *param_out) const {
  const double tol = g_resolution * SPLINE_CURVE_CLOSENESS_FACTOR;
  double guess_error = 0.0;  // set when above zero
  Point3 q;
  Vector3 d1, curvature;
  UnitVector3 tangent;
  double t = 0.0;
  bool iterate = true;
  bool from_hint = false;
  if (hint != nullptr && fit_tolerance != 0.0) {
    t = *hint;
    evaluate(t, &q, &d1, nullptr, 0);
    vec3_normalise(tangent, d1);
    Vector3 d;
    // The error is the distance from q to p measured along the tangent, which is zero at a true
    // foot. With a fit tolerance of 0.01, an error below tol accepts the hint as it is, 0.004
    // starts the iteration from it, and 0.5 turns to the spline's closest point and keeps 0.5 for
    // comparison.
    const double e = std::fabs(vec3_dot(point3_diff(d, *p, q), tangent));
    if (e < tol) {
      curvature_at_point(&curvature, &q, hint);
      iterate = false;
    } else if (fit_tolerance > e) {
      from_hint = true;
    } else {
      guess_error = e;
    }
  }
  if (iterate && !from_hint) {
    SplineCurveData::closest_point(p, spline, &q, &tangent, hint, &t);
    if (fit_tolerance == 0.0) {
      curvature_at(&curvature, t, 0);
      iterate = false;
    }
  }
  if (iterate) {
    Interval range;
    SplineCurveData::param_range(range, spline);
    const bool periodic = SplineCurveData::is_periodic(spline) != 0;
    int step = 0;
    for (; step < SPLINE_CURVE_CLOSEST_ITERATIONS; ++step) {
      evaluate(t, &q, &d1, nullptr, 0);
      Vector3 d;
      point3_diff(d, *p, q);
      vec3_normalise(tangent, d1);
      curvature_at_point(&curvature, &q, &t);
      const double e = std::fabs(vec3_dot(d, tangent));
      if (e < tol) break;
      // Runs on the first step only, as guess_error is cleared at once. If the spline's start has
      // a larger error than the rejected hint had, the iteration begins again from the hint. A
      // positive guess_error implies that hint is not null.
      if (guess_error > 0.0) {
        const bool spline_start_worse = e > guess_error;
        guess_error = 0.0;
        if (spline_start_worse) {
          t = *hint;
          continue;
        }
      }
      const double speed = vec3_length(d1);
      if (!(speed > 0.0)) break;
      double den = 1.0 - vec3_dot(d, curvature);
      // Near a centre of curvature the denominator goes to zero and the step would explode. The
      // clamp keeps the sign: -0.0002 becomes -0.001, and 0 becomes 0.001.
      if (std::fabs(den) < SPLINE_CURVE_MIN_DENOMINATOR)
        den = den < 0.0 ? -SPLINE_CURVE_MIN_DENOMINATOR : SPLINE_CURVE_MIN_DENOMINATOR;
      // The distance along the tangent, corrected for curvature and divided by the speed to become
      // a parameter step. With d . d1 = 0.6, speed 2 and den 0.5, it is 0.6 / 2 / (0.5 * 2) = 0.3.
      double next = t + vec3_dot(d, d1) / speed / (den * speed);
      // An open curve is held to its range. On [0, 1], a step from 0.9 to 1.2 is cut to 1; if the
      // next step again points outwards, the end itself is the answer. The exact comparison works
      // because t was set to the very limit.
      if (!periodic) {
        if (next < range.low) {
          if (t == range.low) break;
          next = range.low;
        } else if (next > range.high) {
          if (t == range.high) break;
          next = range.high;
        }
      }
      t = next;
    }
    if (step == SPLINE_CURVE_CLOSEST_ITERATIONS && trace_spline_curves.at(TRACE_CLOSEST) &&
        g_debug_file != nullptr)
      std::fprintf(g_debug_file, "spline curve closest point: no convergence at %.14g\n", t);
  }
  if (foot_out != nullptr) *foot_out = q;
  if (tangent_out != nullptr) *tangent_out = tangent;
  if (curvature_out != nullptr) *curvature_out = curvature;
  if (param_out != nullptr) *param_out = t;
}

Point3 *SplineCurveImpl::point_at(Point3 *out, double t, int approximate) const {
  evaluate(t, out, nullptr, nullptr, approximate);
  return out;
}

Vector3 *SplineCurveImpl::derivative_at(Vector3 *out, double t, int approximate) const {
  evaluate(t, nullptr, out, nullptr, approximate);
  return out;
}

Vector3 *SplineCurveImpl::curvature_at(Vector3 *out, double t, int approximate) const {
  Vector3 d1, d2;
  evaluate(t, nullptr, &d1, &d2, approximate);
  return &spline_curve_curvature_vector(*out, d1, d2);
}

Box3 *SplineCurveImpl::box(Box3 *out) const {
  return &SplineCurveData::box(*out, spline, fit_tolerance);
}

// Without a spline the half angle stays at pi, a cone that holds every direction and so rules
// nothing out.
TangentCone *SplineCurveImpl::tangent_cone(TangentCone *out, int tag) const {
  double axis[3] = {1.0, 0.0, 0.0};
  double half_angle = 3.14159265358979323846;
  if (spline != nullptr) spl_curve_tangent_cone(spline->curve, axis, &half_angle);
  vec3_normalise(out->axis, Vector3(axis[0], axis[1], axis[2]));
  out->half_angle = half_angle;
  out->tag = tag;
  out->reserved = 0;
  return out;
}

void SplineCurveImpl::save_fields() const {
  save_fields_with(surface1, surface2, param_curve1, param_curve2);
  // save_fields_with writes no break after its last field, so it is added here.
  ms_line_break();
}

void SplineCurveImpl::save_fields_with(const SurfaceDef *first, const SurfaceDef *second,
                                       const ParamCurveData *first_curve,
                                       const ParamCurveData *second_curve) const {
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

// The reading order must stay that of save_fields_with: spline, tolerance, two surfaces, two
// parameter curves. The tolerance is checked before anything further is read.
void SplineCurveImpl::restore_fields() {
  spline = SplineCurveData::restore();
  fit_tolerance = ms_read_double();
  surface_def_require_finite(&fit_tolerance, 1);
  surface1 = surface_def_restore();
  surface2 = surface_def_restore();
  param_curve1 = ParamCurveData::restore();
  param_curve2 = ParamCurveData::restore();
}

TextWriter *SplineCurveImpl::journal_write_fields(TextWriter *writer) const {
  SplineCurveData::journal_write(writer, spline);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  text_write_double(writer, fit_tolerance);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  surface_def_journal_write(writer, surface1);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  surface_def_journal_write(writer, surface2);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  ParamCurveData::journal_write(writer, param_curve1);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  ParamCurveData::journal_write(writer, param_curve2);
  return writer;
}

void SplineCurveImpl::journal_read_fields(TextReader *reader) {
  SplineCurveData::journal_read(reader, &spline);
  text_read_double(reader, &fit_tolerance);
  curve_def_require_read(reader, &fit_tolerance, 1);
  surface_def_restore_text(reader, &surface1);
  surface_def_restore_text(reader, &surface2);
  ParamCurveData::journal_read(reader, &param_curve1);
  ParamCurveData::journal_read(reader, &param_curve2);
  // One check at the end covers the surfaces and parameter curves read above it.
  if (!reader->ok()) raise_error(MSG_REPLAY_BAD_INPUT);
}

void SplineCurveImpl::debug_print_fields(const char *label, int brief, FILE *stream) const {
  if (stream == nullptr) return;
  char label2[256];
  // Nested prints get the label with a dot added; snprintf cuts a label that does not fit the
  // buffer.
  std::snprintf(label2, sizeof label2, "%s.", label);
  SplineCurveData::debug_print(spline, label2, stream);
  std::fprintf(stream, "%sfit tolerance %.14g\n", label, fit_tolerance);
  const SurfaceDef *surfaces[2] = {surface1, surface2};
  for (const SurfaceDef *surface : surfaces) {
    if (surface == nullptr) {
      std::fprintf(stream, "%ssurface: none\n", label);
    } else if (brief != 0) {
      std::fprintf(stream, "%ssurface: %s\n", label, surface->kind_name());
    } else {
      std::fprintf(stream, "%ssurface:\n", label);
      surface->debug_print(label2, stream);
    }
  }
  const ParamCurveData *curves[2] = {param_curve1, param_curve2};
  for (const ParamCurveData *curve : curves) {
    std::fprintf(stream, "%sparameter curve %p\n", label, static_cast<const void *>(curve));
    if (curve != nullptr && brief == 0) ParamCurveData::debug_print(curve, label2, stream);
  }
}

// Cuts the spline first, then each parameter curve at the same t. When the cut leaves only one
// piece, other is neither filled nor put in the pair, so it remains the caller's to dispose of.
int SplineCurveImpl::split_into(double t, const Point3 *point, SplineCurveImpl *other,
                                SplineCurveImplPair *pair) {
  Point3 x;
  if (point != nullptr)
    x = *point;
  else
    point_at(&x, t, 0);
  UnitVector3 u;
  // The tangent is passed on only for a fitted curve with a given point.
  const bool with_tangent = point != nullptr && fit_tolerance != 0.0;
  if (with_tangent) tangent_at_point(&u, &x, &t);
  Vector3 tangent(u.x, u.y, u.z);
  SplineCurveData *before =
      SplineCurveData::split(&spline, t, &x, with_tangent ? &tangent : nullptr);
  // The cut fell at an end, so one side is empty. This object takes back whichever piece exists,
  // and its place in the pair tells which side of t the curve lies on.
  if (before == nullptr || spline == nullptr) {
    if (spline == nullptr) spline = before;
    *pair = before == nullptr ? SplineCurveImplPair{nullptr, this} : SplineCurveImplPair{this, nullptr};
    ParamCurveData *curves[2] = {param_curve1, param_curve2};
    for (ParamCurveData *curve : curves)
      if (curve != nullptr && ParamCurveData::is_periodic(curve) != 0)
        ParamCurveData::mark_closed(curve);
    return 0;
  }
  ParamCurveData **curves[2] = {&param_curve1, &param_curve2};
  const SurfaceDef *surfaces[2] = {surface1, surface2};
  ParamCurveData *before_curves[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i) {
    if (*curves[i] == nullptr) continue;
    Param2 uv;
    ParamCurveData::point_at(uv, t, *curves[i]);
    if (surfaces[i] != nullptr) {
      // The split point is projected onto the surface so that the parameter curve's new end agrees
      // with the 3-D one. The curve's own value at t serves as the hint, copied because uv is also
      // the output.
      const Param2 hint = uv;
      Point3 foot;
      surfaces[i]->project_point(&x, &foot, nullptr, nullptr, &hint, &uv);
    }
    before_curves[i] = ParamCurveData::split(curves[i], t, &uv, 0);
  }
  // The parts after t go to other; this keeps the parts before.
  other->spline = spline;
  // The split left the part after t in this object's fields, so they are handed to other before
  // being overwritten here.
  spline = before;
  other->param_curve1 = param_curve1;
  other->param_curve2 = param_curve2;
  param_curve1 = before_curves[0];
  param_curve2 = before_curves[1];
  other->fit_tolerance = fit_tolerance;
  // Both pieces lie on the same surfaces, but each destructor deletes its own, so other needs
  // clones.
  other->surface1 = surface_def_clone(surface1);
  other->surface2 = surface_def_clone(surface2);
  *pair = SplineCurveImplPair{this, other};
  return 1;
}
