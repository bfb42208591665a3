// Knot breaks of a spline curve (one-sided derivatives at its knots) and the parameter spacing
// of its control polygon's inflections.

#include "spline/curves/spline_curve_continuity.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/vector_types.h"
#include "spline/curves/spl_curve_holder_ops.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/spline_library.h"

// Finds where a spline curve's first derivative jumps at its knots and measures how closely its
// control polygon changes its turning direction. The break search walks the node list, parks the
// curve's cursor on one node per distinct knot, and compares the derivatives from the left and
// right there; the cursor is thus shared state that is saved and put back. The inflection measure
// works on extracted control points instead and turns their indices into parameters through
// spline_curve_node_param.
extern TraceOption trace_spline_curve_data;

namespace {

constexpr int TRACE_BREAK_LINE = 10;
constexpr int TRACE_BREAK_DETAIL = 20;
// Where in its span the side-1 parameter of a control point lies.
constexpr double SIDE_ONE_FRACTION = 0.5;
// Equal to the side-1 fraction, so side changes a result only through the branch that
// spline_curve_node_param takes.
constexpr double SIDE_ZERO_FRACTION = 0.5;

struct Side {
  double point[3];
  double d1[3];
};

// Evaluates at k from one side, -1 for left and 1 for right. The cursor goes back before the error
// check, so a failed evaluation leaves it where the caller had it.
void side_derivative(SplCurve *curve, double k, int side, Side &out) {
  SplCurveNode *saved = curve->cursor;
  int r = spl_curve_set_side(curve, side);
  if (r == 0) r = spl_curve_point_d1(k, curve, out.point, out.d1);
  curve->cursor = saved;
  if (r != 0) raise_error(MSG_SPLINE_QUERY_SIDE_DERIVATIVE);
}

}  // namespace

void spline_curve_knot_side_derivatives(SplCurve **curve, int *speed_break, int *tangent_break) {
  SplCurve *c = *curve;
  // The knot to test comes from the cursor, so the caller must place it on the wanted node first.
  const double k = *c->cursor->knot;
  Side left;
  Side right;
  side_derivative(c, k, -1, left);
  side_derivative(c, k, 1, right);
  const Vector3 left_d1(left.d1[0], left.d1[1], left.d1[2]);
  const Vector3 right_d1(right.d1[0], right.d1[1], right.d1[2]);
  const double ll = vec3_length(left_d1);
  const double lr = vec3_length(right_d1);
  *speed_break =
      (ll < g_resolution || lr < g_resolution || std::fabs(ll - lr) > g_resolution) ? 1 : 0;
  // Stays 0 when a side has zero speed, since no direction exists there; such a knot shows up as a
  // speed break. Derivatives (2,0,0) and (3,0,0) give a speed break alone, (2,0,0) and (0,2,0) a
  // tangent break alone.
  int turned = 0;
  if (ll > 0.0 && lr > 0.0) {
    Vector3 a, b;
    vec3_div(a, left_d1, ll);
    vec3_div(b, right_d1, lr);
    Vector3 cross;
    vec3_cross(cross, a, b);
    // Opposite directions have a zero cross product, so the sign of the dot product is needed to
    // catch a full reversal.
    turned = vec3_length(cross) > g_resolution || vec3_dot(a, b) < 0.0 ? 1 : 0;
  }
  *tangent_break = turned;
  if (trace_spline_curve_data.at(TRACE_BREAK_LINE) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "knot %.14g: speed break %d, tangent break %d\n", k, *speed_break,
                 *tangent_break);
  if (trace_spline_curve_data.at(TRACE_BREAK_DETAIL) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "  left (%.14g %.14g %.14g), right (%.14g %.14g %.14g)\n",
                 left.d1[0], left.d1[1], left.d1[2], right.d1[0], right.d1[1], right.d1[2]);
}

void spline_curve_knot_breaks(SplCurve **curve, SplineKnotBreak **list, int *count) {
  SplCurve *c = *curve;
  if (c == nullptr || c->first_node == nullptr || c->end_node == nullptr || c->dimension != 3)
    return;
  // New records go behind those already in the list, so *list must be null or a valid chain on
  // entry.
  SplineKnotBreak **tail = list;
  while (*tail != nullptr) tail = &(*tail)->next;
  SplCurveNode *saved = c->cursor;
  for (SplCurveNode *n = c->first_node->next; n != nullptr && n != c->end_node; n = n->next) {
    // Nodes of a multiple knot share one knot pointer. Skipping all but the last of such a run
    // gives one test, and at most one record, per knot.
    if (n->next != nullptr && n->next->knot == n->knot) continue;
    c->cursor = n;
    int speed = 0;
    int tangent = 0;
    spline_curve_knot_side_derivatives(curve, &speed, &tangent);
    if (speed == 0 && tangent == 0) continue;
    auto *record = static_cast<SplineKnotBreak *>(std::malloc(sizeof(SplineKnotBreak)));
    if (record == nullptr) raise_error(MSG_SPLINE_CURVE_EVALUATION_FAILED);
    *record = SplineKnotBreak{*n->knot, tangent != 0 ? SPLINE_BREAK_TANGENT : SPLINE_BREAK_SPEED,
                              nullptr};
    *tail = record;
    // The record is linked with a null next before the tail advances, so the list stays properly
    // ended after each append.
    tail = &record->next;
    ++*count;
  }
  c->cursor = saved;
}

void spline_knot_breaks_free(SplineKnotBreak **list) {
  while (*list != nullptr) {
    SplineKnotBreak *next = (*list)->next;
    std::free(*list);
    *list = next;
  }
}

double spline_curve_node_param(const SplineCurveData *curve, int index, int side) {
  const SplCurveNode *node = curve->curve->first_node;
  // An index beyond the end stops at the last node.
  for (int i = 0; i < index && node->next != nullptr; ++i) node = node->next;
  const double b = *node->knot;
  const double f = side == 0 ? SIDE_ZERO_FRACTION : SIDE_ONE_FRACTION;
  // The node lies in a multiple knot and is not its last node. The span before the knot is cut
  // into as many equal parts as the knot has nodes, and k nodes precede this one. With the
  // previous knot at 1, this one at 2 and triple, the middle node has k = 1 and n = 3, giving 1 +
  // 1.5 / 3 = 1.5. With no earlier knot, c equals b and the result is b.
  if (node->next != nullptr && node->next->knot == node->knot) {
    int k = 0;
    const SplCurveNode *m = node;
    while (m->prev != nullptr && m->prev->knot == m->knot) {
      m = m->prev;
      ++k;
    }
    const SplCurveNode *before = m->prev != nullptr ? m->prev : m;
    const double c = *before->knot;
    int n = k;
    for (const SplCurveNode *q = node; q != nullptr && q->knot == node->knot; q = q->next) ++n;
    return c + (k + f) * (b - c) / n;
  }
  if (side == 1 && node->prev != nullptr) {
    int k = 1;
    const SplCurveNode *m = node->prev;
    while (m->prev != nullptr && m->prev->knot == m->knot) {
      m = m->prev;
      ++k;
    }
    const double c = *m->knot;
    return c + (k + f) * (b - c) / k;
  }
  const SplCurveNode *successor = node->next;
  if (successor == nullptr) return b;
  // n is the multiplicity of the next knot. From 1 to a double knot at 2 the result is 1 + 0.5 / 2
  // = 1.25.
  int n = 0;
  for (const SplCurveNode *q = successor; q != nullptr && q->knot == successor->knot; q = q->next)
    ++n;
  return b + f * (*successor->knot - b) / n;
}

double spline_curve_min_inflection_spacing(const SplineCurveData *curve) {
  // Without a curve there is no range: the empty interval's bounds would give a huge negative.
  if (curve == nullptr || curve->curve == nullptr || curve->curve->end_node == nullptr) return 0.0;
  Interval range;
  SplineCurveData::param_range(range, curve);
  double result = range.high - range.low;
  int dimension = 0, degree = 0, rational = 0, count = 0, knot_count = 0;
  SplHolderArrays arrays;
  SplineCurveData::to_arrays(curve, &dimension, &degree, &rational, &count, &arrays.points,
                             &arrays.weights, &knot_count, &arrays.knots);
  const Point3 *points = arrays.points;
  // Cross product of the two polygon legs meeting at point i; its length is near zero where they
  // are parallel. It reads both neighbours, so i must run from 1 to count - 2.
  auto turn = [&](int i) {
    const Vector3 a(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y,
                    points[i].z - points[i - 1].z);
    const Vector3 b(points[i + 1].x - points[i].x, points[i + 1].y - points[i].y,
                    points[i + 1].z - points[i].z);
    Vector3 c;
    return vec3_cross(c, a, b);
  };
  int start = 1;
  while (start < count - 1 && vec3_length(turn(start)) <= g_direction_tolerance) ++start;
  if (start < count - 1) {
    Vector3 N = turn(start);
    // start is the first turning point of the current run and last_turning the latest one. For
    // turns +, +, -, - at points 1 to 4, the sign change is seen at j = 3 and the run from 1 to 2
    // is measured.
    int last_turning = start;
    for (int j = start + 1; j < count - 1; ++j) {
      const Vector3 Nj = turn(j);
      // Straight points have no usable direction; they neither end a run nor extend it.
      if (vec3_length(Nj) <= g_direction_tolerance) continue;
      if (vec3_dot(N, Nj) < 0.0) {
        const double spacing = spline_curve_node_param(curve, last_turning, 0) -
                               spline_curve_node_param(curve, start, 1);
        if (spacing < result) result = spacing;
        N = Nj;
        start = j;
      }
      last_turning = j;
    }
  }
  return result;
}
