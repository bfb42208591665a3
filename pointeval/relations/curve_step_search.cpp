// The root search of a relation along its curve: steps bounded by the turning of the tangent and
// by a spline's knots, with the interval search between consecutive samples.

#include <cmath>
#include <memory>

#include "geometry/spline/spline_curve_def.h"
#include "pointeval/evaluation/geometry_kind_tests.h"
#include "pointeval/evaluation/point_relation.h"
#include "pointeval/evaluation/spline_third_derivatives.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

namespace {

// The angle (radians) the unit tangent may turn through over one step, by the first-order
// estimate from the turning rate at the step's start.
constexpr double STEP_ANGLE = 0.2;
// A step is accepted once the tangents at its ends make a cosine at least this: a turn of half
// again the step angle, so that the estimate's error alone never rejects a step.
const double STEP_COSINE_LIMIT = std::cos(1.5 * STEP_ANGLE);
// A step whose end the relation refuses is shortened by this factor.
constexpr double REFUSAL_FACTOR = 0.5;
// Below this cosine arccos loses its accuracy: the tangent has reversed (a cusp), and the step
// is scaled as for a half turn.
constexpr double REVERSAL_COSINE = -0.999999;
constexpr double REVERSAL_ANGLE = 3.14159265358979323846;
// A rejected step is cut to a little less than the length the measured turn says would turn
// by the step angle.
constexpr double RESCALE_FACTOR = 0.9;
// The shortest step by turning, as a fraction of the search's length: near a cusp the turning
// rate grows without bound and the steps would never pass it, and where the tangent reverses
// the turning test would shrink the step for ever. At the floor the step is taken as it is.
constexpr double TURNING_FLOOR_FRACTION = 1e-6;
// Trials of one step end, and steps of one search: only a relation or curve that lies reaches
// them, since each refusal halves the step and each step advances by at least the floor or
// until the end coincides with its start.
constexpr int STEP_TRIALS = 200;
constexpr long SEARCH_STEPS = 10000000;

CurvePoint &curve_point_of(PointRecord *r) { return static_cast<CurvePointRecord *>(r)->point; }

Vector3 unit_tangent(CurvePoint &p) {
  if (p.level < 1) p.evaluate(1);
  const double length = vec3_length(p.first);
  if (!(length > 0.0)) return g_zero_vector;
  Vector3 out;
  return vec3_scale(out, 1.0 / length, p.first);
}

}  // namespace

void CurveRelation::solve_between(PointRecord *a, PointRecord *b) {
  CurveAdaptor *adaptor = record.point.adaptor;
  const CurveDef *curve = adaptor->curve;
  const bool spline = curve_is_spline(curve) != 0;
  const double floor = TURNING_FLOOR_FRACTION * (b->t - a->t);
  PointRecord *prev = a;
  std::unique_ptr<PointRecord> owned_prev;  // prev once it is a record of this search
  double t = a->t;
  for (long pass = 0; t < b->t; ++pass) {
    if (pass >= SEARCH_STEPS) raise_error(MSG_SSI_STEP_SEARCH_FAILED);
    CurvePoint &start = curve_point_of(prev);
    double step = b->t - t;
    Vector3 turning;
    const double rate = vec3_length(start.tangent_derivative(turning));
    if (rate > g_direction_tolerance) step = std::fmax(STEP_ANGLE / rate, floor);
    double t_next = std::fmin(t + step, b->t);
    if (spline) t_next = spline_curve_next_knot(static_cast<const SplineCurveDef *>(curve), t, t_next);
    prepare_interval(prev, t_next >= b->t ? b : nullptr, 0);
    const Vector3 start_tangent = unit_tangent(start);
    std::unique_ptr<PointRecord> kept;
    for (int trial = 0; trial < STEP_TRIALS; ++trial) {
      record.point.t = t_next;
      record.point.level = -1;
      record.point.evaluate(1);
      const double cs = vec3_dot(unit_tangent(record.point), start_tangent);
      if (cs >= STEP_COSINE_LIMIT || t_next - t <= floor) {
        abort_code = RELATION_ABORT_NONE;
        PointRecord *r = evaluate_at(&record.point);
        if (abort_code == RELATION_ABORT_NONE) kept.reset(keep_record(r));
        if (kept != nullptr) break;
        if (coincident_record_param(prev, t_next) != 0) break;
        t_next = t + (t_next - t) * REFUSAL_FACTOR;
      } else {
        const double angle = cs < REVERSAL_COSINE ? REVERSAL_ANGLE : std::acos(cs);
        t_next = t + std::fmax((t_next - t) / angle * STEP_ANGLE * RESCALE_FACTOR, floor);
      }
    }
    if (kept == nullptr) raise_error(MSG_SSI_STEP_SEARCH_FAILED);
    search_interval(prev, kept.get());
    owned_prev = std::move(kept);
    prev = owned_prev.get();
    t = t_next;
  }
  finish_solutions();
}
