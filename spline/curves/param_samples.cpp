// Parameter-plane curves through sampled points: quadratic pieces joined end to end.

#include "spline/curves/param_samples.h"

#include <cmath>
#include <cstdio>

#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "spline/curves/param_curve_data.h"
#include "splinelib/spline_library.h"

extern TraceOption trace_param_curve_data;

namespace {

constexpr int DIMENSION = 2;
constexpr int TRACE_PIECE_COUNT = 20;
constexpr int TRACE_PIECE_ENDS = 30;
// The end tangents of a periodic curve agree: their unit vectors' dot product is this.
constexpr double EQUAL_UNIT_TANGENTS_DOT = 1.0;

// The sine of the angle below which two tangent lines count as parallel. Between nearly parallel
// tangents the meeting point slides along the chord with the least turn of either direction, and
// a piece through it would run ahead of the samples' parameter; the straight piece of the mean
// then keeps closer to both the path and the parameter.
constexpr double PARALLEL_SINE = 1.0e-3;

// Where a + s da meets b + t db, with da and db unit; false for (nearly) parallel lines.
bool lines_meet_2d(const Param2 &a, const ParamDir2 &da, const Param2 &b, const ParamDir2 &db,
                   Param2 &out) {
  const double det = param_vec2_cross(da, db);
  if (std::fabs(det) < PARALLEL_SINE) return false;
  ParamVec2 ab;
  param2_diff(ab, b, a);
  const double s = param_vec2_cross(ab, db) / det;
  ParamVec2 step;
  param2_add_vec(out, a, param_vec2_scale(step, da, s));
  return true;
}

}  // namespace

ParamSamples::ParamSamples(int spare_, int count_, std::unique_ptr<Point3[]> points_,
                           std::unique_ptr<Vector3[]> tangents_)
    : spare(spare_), count(count_), points(std::move(points_)), tangents(std::move(tangents_)) {}

ParamSample ParamSamples::sample(int i) const {
  const Param2 unset_point(PARAM_SAMPLE_UNSET, PARAM_SAMPLE_UNSET);
  const ParamVec2 unset_vector(PARAM_SAMPLE_UNSET, PARAM_SAMPLE_UNSET);
  ParamSample s;
  s.point = points[i];
  s.tangent = tangents[i];
  s.parameter = PARAM_SAMPLE_UNSET;
  s.param_point = param_points != nullptr ? param_points[i] : unset_point;
  s.param_tangent = param_points != nullptr && param_tangents != nullptr ? param_tangents[i]
                                                                          : unset_vector;
  s.second_param_point = second_param_points != nullptr ? second_param_points[i] : unset_point;
  s.second_param_tangent = second_param_points != nullptr && second_param_tangents != nullptr
                               ? second_param_tangents[i]
                               : unset_vector;
  return s;
}

Param2 &param_tangent_lines_meet(Param2 &out, const Param2 &a, const ParamVec2 &ta, const Param2 &b,
                                 const ParamVec2 &tb) {
  const ParamDir2 da(ta);
  const ParamDir2 db(tb);
  Param2 x;
  if (lines_meet_2d(a, da, b, db, x)) {
    ParamVec2 ax, xb;
    param2_diff(ax, x, a);
    param2_diff(xb, b, x);
    if (param_vec2_dot(ax, da) >= g_resolution && param_vec2_dot(xb, db) >= g_resolution)
      return out = x;
  }
  const double la = param_vec2_length(ta);
  const double lb = param_vec2_length(tb);
  // Both tangents null leave no weights: the midpoint keeps the piece straight.
  if (!(la + lb > 0.0)) return out = Param2(0.5 * (a.u + b.u), 0.5 * (a.v + b.v));
  return out = Param2((la * b.u + lb * a.u) / (la + lb), (la * b.v + lb * a.v) / (la + lb));
}

ParamCurveData *param_quadratic_segment(const Param2 &a, const ParamVec2 &ta, const Param2 &b,
                                        const ParamVec2 &tb) {
  Param2 x;
  param_tangent_lines_meet(x, a, ta, b, tb);
  const double points[3 * DIMENSION] = {a.u, a.v, x.u, x.v, b.u, b.v};
  const double span_ends[2] = {0.0, 1.0};
  // General form, not parabola: the pieces are joined into a curve that is no single arc.
  SplCurve *curve =
      spl_curve_from_arrays(DIMENSION, SPL_FORM_GENERAL, 2, 1, 1, 0, points, span_ends);
  if (curve == nullptr) return nullptr;
  curve->cursor = curve->first_node;
  spl_curve_box(curve);
  return ParamCurveData::make(curve, CLOSURE_UNKNOWN);
}

ParamCurveData *param_segment_between_samples(const ParamSample &a, const ParamSample &b) {
  ParamCurveData *piece =
      param_quadratic_segment(a.param_point, a.param_tangent, b.param_point, b.param_tangent);
  if (piece == nullptr) return nullptr;
  *piece->curve->first_node->knot = a.parameter;
  *piece->curve->end_node->knot = b.parameter;
  spl_curve_box(piece->curve);
  return piece;
}

ParamCurveData *param_curve_through_samples(const ParamSamples &samples) {
  const int n = samples.count < 0 ? -samples.count : samples.count;
  const bool periodic = samples.count < 0;
  if (n < 2 || samples.param_points == nullptr) raise_error(MSG_FIT_TOO_FEW_POINTS);
  if (trace_param_curve_data.at(TRACE_PIECE_COUNT) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "param_curve_through_samples: %d pieces\n", n - 1);
  ParamCurveData *result = nullptr;
  ParamSample previous = samples.sample(0);
  previous.parameter = 0.0;
  for (int i = 1; i < n; ++i) {
    ParamSample next = samples.sample(i);
    next.parameter = i;
    ParamCurveData *piece = param_segment_between_samples(previous, next);
    if (piece == nullptr) {
      ParamCurveData::destroy(&result);
      raise_error(MSG_FIT_SINGULAR_SYSTEM);
    }
    if (trace_param_curve_data.at(TRACE_PIECE_ENDS) && g_debug_file != nullptr) {
      std::fprintf(g_debug_file, "piece %d:", i);
      param2_debug_print(previous.param_point, g_debug_file);
      param2_debug_print(next.param_point, g_debug_file);
      debug_newline(g_debug_file);
    }
    result = ParamCurveData::append(result, piece);
    previous = next;
  }
  spl_curve_update_closure(result->curve);
  result->closure = spl_closure_from_library(result->curve->closure);
  if (periodic) {
    spl_curve_clamp_ends(result->curve, -1);
    ParamCurveData::mark_periodic(result);
  }
  Vector3 gap;
  point3_diff(gap, samples.points[n - 1], samples.points[0]);
  if (vec3_length(gap) < g_resolution) {
    const UnitVector3 first(samples.tangents[0]);
    const UnitVector3 last(samples.tangents[n - 1]);
    if (std::fabs(vec3_dot(first, last) - EQUAL_UNIT_TANGENTS_DOT) < g_resolution)
      ParamCurveData::mark_periodic(result);
    else
      ParamCurveData::mark_closed(result);
  }
  return result;
}
