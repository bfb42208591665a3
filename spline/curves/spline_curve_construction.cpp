// Construction of spline curve holders: conic arcs, interpolation, plain arrays in both
// dimensions, conversions between the holders, refitting and the thin library edits.

#include <cmath>
#include <cstdlib>
#include <new>

#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/vector_types.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spl_curve_holder_ops.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spl_param_tolerance_scope.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/spline_library.h"

// Builds spline curve holders, converts between the 3-D and 2-D kinds, and passes edits on to the
// library. Two shared helpers translate between library curves and plain arrays for both kinds,
// and from_param_curve alone copies node by node instead. A holder has its own closure beside the
// library curve's, and the two can differ: refit and the 2-D from_arrays pair a periodic holder
// with a clamped curve marked 1. The library's parameter tolerance is shared state, so it is
// changed only inside an SplParamToleranceScope.
extern TraceOption trace_spline_curve_data;

namespace {

// A span of an arc whose end speeds (or weights) differ by a smaller ratio is split, so that
// parameter steps map to comparable arc steps along the whole arc.
constexpr double ARC_UNIFORMITY_RATIO = 0.5;
// Bound on the knots the arc splitting inserts (a quarter of an ellipse needs very few).
constexpr int ARC_MAX_SPLITS = 64;
// At or below this tolerance a refit samples densely.
constexpr double REFIT_DENSE_THRESHOLD = 1.0e-3;
// Sample counts are one more than the steps between them: 1025 samples make 1024 equal steps, 17
// make 16.
constexpr int REFIT_DENSE_SAMPLES = 1025;
constexpr int REFIT_MIN_SAMPLES = 17;
constexpr double REFIT_SAMPLE_FACTOR = 0.5;
// The library's end conditions: a given tangent, a free end.
constexpr int END_TANGENT_GIVEN = 2;
constexpr int END_FREE = 3;
constexpr int TRACE_ARC = 35;
constexpr int TRACE_ARRAYS = 30;
constexpr int TRACE_REFIT = 20;

// Destroys the point list on every way out, including an error raised for too few points.
struct PointListOwner {
  SplPointList *list = nullptr;
  ~PointListOwner() { spl_plist_destroy(&list); }
};

// Keeps a library curve until a holder takes it over; release clears the field so that the
// destructor leaves the curve alone.
struct CurveOwner {
  SplCurve *curve = nullptr;
  ~CurveOwner() { spl_curve_destroy(&curve); }
  SplCurve *release() {
    SplCurve *c = curve;
    curve = nullptr;
    return c;
  }
};

// The array constructors' common part: packed points, clamped test, the library curve.
SplCurve *curve_from_arrays(int dimension, int degree, int rational, int point_count,
                            const Point3 points[], const double weights[], int knot_count,
                            const double knots[], double knot_tolerance) {
  // A cubic with 5 points has 2 spans.
  const int span_count = point_count - degree;
  // Two knot layouts are accepted. For degree 3 and 5 points the full vector has 9 knots and the
  // stored one 7, without the outermost knot at each end.
  const bool full = knot_count == point_count + degree + 1;
  const bool stored = knot_count == point_count + degree - 1;
  if (degree < 1 || span_count < 1 || points == nullptr || knots == nullptr ||
      (rational != 0 && weights == nullptr) || (!full && !stored))
    raise_error(MSG_SPLINE_CURVE_BAD_KNOTS);
  // Equal neighbours are allowed as multiple knots. The negated test also refuses a NaN, for which
  // every comparison is false.
  for (int i = 1; i < knot_count; ++i)
    if (!(knots[i] >= knots[i - 1])) raise_error(MSG_SPLINE_CURVE_BAD_KNOTS);
  // Clamped means that the first degree + 1 knots agree within the tolerance, and likewise the
  // last degree + 1.
  bool clamped = knot_count > 2 * degree;
  for (int i = 1; i <= degree && clamped; ++i)
    clamped = std::fabs(knots[i] - knots[0]) < knot_tolerance &&
              std::fabs(knots[knot_count - 1 - i] - knots[knot_count - 1]) < knot_tolerance;
  // A clamped vector with both outermost values stored is read from the domain start.
  clamped = clamped && full;
  // Points are packed one after another, each with its weight last, so point i starts at i *
  // width.
  const int width = dimension + (rational != 0 ? 1 : 0);
  // The local owner below keeps the count beside the pointer because spl_free_doubles takes both,
  // and it frees the buffer even if the library call unwinds.
  double *packed = spl_alloc_doubles(width * point_count);
  struct PackedOwner {
    double *p;
    int n;
    ~PackedOwner() { spl_free_doubles(&p, n); }
  } packed_owner{packed, width * point_count};
  for (int i = 0; i < point_count; ++i) {
    double *p = packed + i * width;
    // Three slots are enough because the callers pass a dimension from 1 to 3.
    const double c[3] = {points[i].x, points[i].y, points[i].z};
    for (int k = 0; k < dimension; ++k) p[k] = c[k];
    if (rational != 0) p[dimension] = weights[i];
  }
  SplParamToleranceScope scope(knot_tolerance);
  // For the clamped cubic vector 0 0 0 0 1 2 2 2 2 the pointer skips three knots and starts at the
  // last 0, so the library reads 0 1 2 from there. Other vectors are passed from their first knot.
  return spl_curve_from_arrays(dimension, SPL_FORM_GENERAL, degree, span_count, clamped ? 1 : 0,
                               rational != 0 ? 1 : 0, packed, clamped ? knots + degree : knots);
}

// Fills the outputs with arrays from malloc that belong to the caller; the weights stay null for a
// polynomial curve. The curve must have its first and end nodes, which the callers partly check
// through end_node.
void curve_to_arrays(const SplCurve *curve, int *dimension, int *degree, int *rational,
                     int *point_count, Point3 **points, double **weights, int *knot_count,
                     double **knots) {
  const int n = curve->dimension;
  const int count = curve->degree + curve->span_count;
  *dimension = n;
  *degree = curve->degree;
  *rational = curve->rational != 0 ? 1 : 0;
  *point_count = count;
  *points = static_cast<Point3 *>(std::malloc(sizeof(Point3) * static_cast<size_t>(count)));
  *weights = curve->rational != 0
                 ? static_cast<double *>(std::malloc(sizeof(double) * static_cast<size_t>(count)))
                 : nullptr;
  int i = 0;
  // The bound on i keeps the writes inside the allocation, whatever the length of the node chain.
  for (const SplCurveNode *node = curve->first_node; node != nullptr && i < count;
       node = node->next, ++i) {
    const double w = curve->rational != 0 ? node->point[n] : 1.0;
    // Homogeneous storage hands out the plain coordinates with the weight apart.
    const double divisor = curve->rational < 0 ? w : 1.0;
    (*points)[i] = Point3(node->point[0] / divisor, node->point[1] / divisor,
                          n > 2 ? node->point[2] / divisor : 0.0);
    if (*weights != nullptr) (*weights)[i] = w;
  }
  const bool clamped = spl_curve_is_clamped(curve) == 1;
  // A clamped curve is handed out with the full knot vector, any other with the stored one: 9 or 7
  // knots for a cubic with 5 points.
  const int total = clamped ? count + curve->degree + 1 : count + curve->degree - 1;
  *knot_count = total;
  *knots = static_cast<double *>(std::malloc(sizeof(double) * static_cast<size_t>(total)));
  int k = 0;
  if (clamped) {
    const double t0 = *curve->first_node->knot;
    const double t1 = *curve->end_node->knot;
    // Together with first_node's own knot this makes degree + 1 copies of the start. A cubic with
    // the span knots 0 1 2 gives 0 0 0, then 0 1 2, then 2 2 2.
    for (int j = 0; j < curve->degree; ++j) (*knots)[k++] = t0;
    for (const SplCurveNode *node = curve->first_node; node != nullptr; node = node->next) {
      (*knots)[k++] = *node->knot;
      // Nodes after end_node are left out, as the loop below supplies the repeated end knots
      // itself.
      if (node == curve->end_node) break;
    }
    for (int j = 0; j < curve->degree && k < total; ++j) (*knots)[k++] = t1;
  } else {
    // Starts at spl_curve_first_node rather than first_node, so that the knots ahead of the first
    // control point are included.
    for (const SplCurveNode *node = spl_curve_first_node(curve); node != nullptr && k < total;
         node = node->next)
      (*knots)[k++] = *node->knot;
  }
  if (trace_spline_curve_data.at(TRACE_ARRAYS) && g_debug_file != nullptr) {
    std::fprintf(g_debug_file, "curve arrays: degree %d, %d points, clamped %c, rational %c\n",
                 curve->degree, count, clamped ? 'T' : 'F', curve->rational != 0 ? 'T' : 'F');
    // Three knots to a line, with a line end after the last one too.
    for (int j = 0; j < total; ++j)
      std::fprintf(g_debug_file, "%.14g%s", (*knots)[j],
                   (j % 3 == 2 || j == total - 1) ? "\n" : " ");
  }
}

// The speed is the length of the first derivative with respect to the parameter.
double speed_at(const SplineCurveData *holder, double t) {
  Vector3 d;
  SplineCurveData::derivative_at(d, t, holder);
  return vec3_length(d);
}

// The last node of the run of nodes sharing the knot of the span that starts at ka.
SplCurveNode *span_start_node(SplCurve *curve, double ka) {
  for (SplCurveNode *n = spl_curve_first_node(curve); n != nullptr; n = n->next) {
    // Nodes of a multiple knot share one double, so equal addresses mean the run goes on. Stopping
    // at its last node makes the next node's knot the other end of a real span.
    if (n->next != nullptr && n->next->knot == n->knot) continue;
    if (*n->knot >= ka) return n;
  }
  return nullptr;
}

// Splits the spans of a new arc until their end speeds agree within the uniformity ratio.
void even_out_arc(SplineCurveData *holder) {
  SplCurve *curve = holder->curve;
  double ka = *curve->first_node->knot;
  const double t1 = *curve->end_node->knot;
  // A span that passes moves ka on to its end; a split leaves ka alone, so the left part is tested
  // again. The count rises only with an insertion. Once it reaches the limit, spans are still
  // checked until one would need another split.
  for (int splits = 0; splits <= ARC_MAX_SPLITS;) {
    SplCurveNode *n = span_start_node(curve, ka);
    // Ends the walk when no span is left before the curve's end knot.
    if (n == nullptr || n->next == nullptr || !(*n->knot < t1)) return;
    ka = *n->knot;
    const double kb = *n->next->knot;
    double La = speed_at(holder, ka);
    double Lb = speed_at(holder, kb);
    const double high = La > Lb ? La : Lb;
    // Speeds 1 and 3 have the ratio 0.33 and cause a split; 2 and 3 have 0.67 and do not. Testing
    // high first avoids dividing by zero when both speeds vanish.
    bool split = high > 0.0 && (La < Lb ? La : Lb) / high < ARC_UNIFORMITY_RATIO;
    // Steps degree nodes on from n, to the last of the degree + 1 control points that shape this
    // span.
    const SplCurveNode *far = n;
    for (int i = 0; i < curve->degree && far->next != nullptr; ++i) far = far->next;
    // Even speeds can hide uneven weights, so a rational span that passed the first test is also
    // judged by the smallest and largest weight among its control points.
    if (!split && curve->rational != 0) {
      double w_min = 0.0;
      double w_max = 0.0;
      const SplCurveNode *m = n;
      for (int i = 0; i <= curve->degree && m != nullptr; ++i, m = m->next) {
        if (m->point == nullptr) continue;
        const double w = m->point[curve->dimension];
        // Zero serves as the mark for not set yet, so the first weight met fills both limits.
        if (w_max == 0.0 || w > w_max) w_max = w;
        if (w_min == 0.0 || w < w_min) w_min = w;
      }
      split = w_max > 0.0 && w_min / w_max < ARC_UNIFORMITY_RATIO;
    }
    if (trace_spline_curve_data.at(TRACE_ARC) && g_debug_file != nullptr)
      std::fprintf(g_debug_file, "arc span [%.14g, %.14g]: speeds %.14g %.14g%s\n", ka, kb, La, Lb,
                   split ? ", split" : "");
    // A span that still needs splitting at the limit stops the whole walk; one that passes only
    // moves it on.
    if (!split || splits == ARC_MAX_SPLITS) {
      ka = kb;
      if (!(ka < t1)) return;
      if (!split) continue;
      return;
    }
    La = std::sqrt(La);
    Lb = std::sqrt(Lb);
    // For a rational arc each root is scaled by the weight at its end of the span.
    if (curve->rational != 0) {
      if (n->point != nullptr) La *= n->point[curve->dimension];
      if (far->point != nullptr) Lb *= far->point[curve->dimension];
    }
    if (!(La + Lb > 0.0)) return;
    // The new knot is a weighted mean that lies nearer the faster end. On the span 0 to 1 of a
    // polynomial curve with speeds 1 and 4 the roots are 1 and 2, so k is 2/3.
    const double k = (La * ka + Lb * kb) / (La + Lb);
    // Knot insertion does not alter the arc's shape, only how it is divided into spans.
    spl_curve_insert_knot_default(k, 1, curve);
    ++splits;
  }
}

// Closure of a curve made from arrays, from its library closure and its end derivatives.
int closure_from_ends(const SplineCurveData *holder) {
  // The library has already decided whether the ends meet; what follows only separates closed from
  // periodic.
  if (holder->curve->closure == 0) return CLOSURE_OPEN;
  Interval range;
  SplineCurveData::param_range(range, holder);
  Vector3 d0;
  Vector3 d1;
  SplineCurveData::derivative_at(d0, range.low, holder);
  SplineCurveData::derivative_at(d1, range.high, holder);
  // Periodic needs end derivatives of equal length as well as equal direction, because a
  // difference in speed is a break in the parametrisation.
  if (std::fabs(vec3_length(d0) - vec3_length(d1)) > g_resolution) return CLOSURE_CLOSED;
  const UnitVector3 u0(d0);
  const UnitVector3 u1(d1);
  Vector3 c;
  vec3_cross(c, u0, u1);
  // A small cross product means parallel, which includes opposite directions; the positive dot
  // product rules those out, so a curve that turns back at its seam counts as closed only.
  return vec3_length(c) <= g_resolution && vec3_dot(u0, u1) > 0.0 ? CLOSURE_PERIODIC
                                                                  : CLOSURE_CLOSED;
}

}  // namespace

// Makes the library arc, reports a fit error of zero if asked, and then evens out its spans. The
// fifth argument is not used.
SplineCurveData *SplineCurveData::make_arc(const Point3 *start, const Point3 *apex,
                                           const Point3 *end, double shape, double,
                                           double *fit_error) {
  if (fit_error != nullptr) *fit_error = 0.0;
  const double p0[3] = {start->x, start->y, start->z};
  const double pa[3] = {apex->x, apex->y, apex->z};
  const double p1[3] = {end->x, end->y, end->z};
  SplineCurveData *holder = make(spl_curve_make_arc(p0, pa, p1, shape, 3), CLOSURE_OPEN);
  // even_out_arc reads the curve at once, so a missing holder or curve has to end the call here
  // with null.
  if (holder == nullptr || holder->curve == nullptr) {
    spl_host_curve_holder_destroy(&holder);
    return nullptr;
  }
  even_out_arc(holder);
  return holder;
}

SplineCurveData *SplineCurveData::interpolate(int count, const Point3 points[],
                                              const Vector3 *start_tangent,
                                              const Vector3 *end_tangent, double tolerance,
                                              double *fit_error) {
  // Reports the tolerance asked for, not a measured deviation.
  if (fit_error != nullptr) *fit_error = tolerance;
  PointListOwner owner;
  owner.list = spl_plist_create(nullptr, nullptr, 0, 3);
  for (int i = 0; i < count; ++i) {
    // Against the input's previous point, dropped or not, so that a slow creep is kept.
    if (i > 0) {
      const Vector3 step(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y,
                         points[i].z - points[i - 1].z);
      if (!(vec3_length(step) > g_resolution)) continue;
    }
    const double p[3] = {points[i].x, points[i].y, points[i].z};
    spl_plist_append_point(owner.list, p, 3);
  }
  // Counted after near-duplicates are dropped, so many input points in one place still raise the
  // error.
  if (owner.list->count < 2) raise_error(MSG_SPLINE_CURVE_TOO_FEW_POINTS);
  // A tangent of length zero counts as not given and leaves that end free.
  const bool use_start = start_tangent != nullptr && vec3_length(*start_tangent) != 0.0;
  const bool use_end = end_tangent != nullptr && vec3_length(*end_tangent) != 0.0;
  const double ts[3] = {use_start ? start_tangent->x : 0.0, use_start ? start_tangent->y : 0.0,
                        use_start ? start_tangent->z : 0.0};
  const double te[3] = {use_end ? end_tangent->x : 0.0, use_end ? end_tangent->y : 0.0,
                        use_end ? end_tangent->z : 0.0};
  const int start_type = use_start ? END_TANGENT_GIVEN : END_FREE;
  const int end_type = use_end ? END_TANGENT_GIVEN : END_FREE;
  int status = 0;
  // A tolerance of exactly zero selects the library call that takes none; any other value is
  // passed on.
  SplCurve *curve =
      tolerance != 0.0
          ? spl_curve_interpolate(owner.list, tolerance, use_start ? ts : nullptr, start_type,
                                  use_end ? te : nullptr, end_type, 0, &status)
          : spl_curve_interpolate_tangents(owner.list, use_start ? ts : nullptr, start_type,
                                           use_end ? te : nullptr, end_type, &status);
  if (curve == nullptr) return nullptr;
  SplineCurveData *holder = make(curve, CLOSURE_OPEN);
  // An open curve keeps the CLOSURE_OPEN given above, so tangents are compared only when the
  // library found the ends to meet.
  if (holder == nullptr || curve->closure <= 0) return holder;
  Interval range;
  param_range(range, holder);
  UnitVector3 u0;
  UnitVector3 u1;
  // An end without a given tangent uses the finished curve's own unit tangent there.
  Vector3 T0 = use_start ? *start_tangent : Vector3(unit_tangent_at(u0, range.low, holder));
  Vector3 T1 = use_end ? *end_tangent : Vector3(unit_tangent_at(u1, range.high, holder));
  const Vector3 d(T0.x - T1.x, T0.y - T1.y, T0.z - T1.z);
  // Periodic when start and end tangents agree within the direction tolerance, otherwise merely
  // closed.
  holder->closure = vec3_length(d) > g_direction_tolerance ? CLOSURE_CLOSED : CLOSURE_PERIODIC;
  return holder;
}

// The two unnamed flags are ignored: the closure is worked out from the finished curve. A null
// dimension means 3.
SplineCurveData *SplineCurveData::from_arrays(int degree, int rational, int, int, int point_count,
                                              const Point3 points[], const double weights[], double,
                                              int knot_count, const double knots[],
                                              double knot_tolerance, const int *dimension) {
  const int n = dimension != nullptr ? *dimension : 3;
  // Checked before use because curve_from_arrays copies from a three-element array.
  if (n < 1 || n > 3) raise_error(MSG_SPLINE_CURVE_DIMENSION);
  CurveOwner owner;
  owner.curve = curve_from_arrays(n, degree, rational, point_count, points, weights, knot_count,
                                  knots, knot_tolerance);
  {
    // The caller's tolerance applies to clamping and to the closure test after it, and ends with
    // this block, so the holder and its derivatives are handled under the former value.
    SplParamToleranceScope scope(knot_tolerance);
    spl_curve_clamp_ends(owner.curve, 0);
    spl_curve_update_closure(owner.curve);
  }
  SplineCurveData *holder = make(owner.release(), CLOSURE_OPEN);
  if (holder == nullptr) return nullptr;
  // Only a 3-D curve has its end derivatives compared; in lower dimensions a curve whose ends meet
  // is called closed, never periodic.
  if (n == 3)
    holder->closure = closure_from_ends(holder);
  else
    holder->closure = holder->curve->closure != 0 ? CLOSURE_CLOSED : CLOSURE_OPEN;
  return holder;
}

void SplineCurveData::to_arrays(const SplineCurveData *holder, int *dimension, int *degree,
                                int *rational, int *point_count, Point3 **points, double **weights,
                                int *knot_count, double **knots) {
  // Returns without touching the outputs, so a caller has to set them beforehand to recognise this
  // case.
  if (holder == nullptr || holder->curve == nullptr || holder->curve->end_node == nullptr) return;
  curve_to_arrays(holder->curve, dimension, degree, rational, point_count, points, weights,
                  knot_count, knots);
}

void ParamCurveData::to_arrays(const ParamCurveData *holder, int *dimension, int *degree,
                               int *rational, int *point_count, Point3 **points, double **weights,
                               int *knot_count, double **knots) {
  if (holder == nullptr || holder->curve == nullptr || holder->curve->end_node == nullptr) return;
  curve_to_arrays(holder->curve, dimension, degree, rational, point_count, points, weights,
                  knot_count, knots);
}

// Unlike the 3-D version, takes the closure from the caller's flags, and periodic wins over closed
// when both are set.
ParamCurveData *ParamCurveData::from_arrays(int degree, int rational, int closed, int periodic,
                                            int point_count, const Point3 points[],
                                            const double weights[], double, int knot_count,
                                            const double knots[], double knot_tolerance) {
  CurveOwner owner;
  owner.curve = curve_from_arrays(2, degree, rational, point_count, points, weights, knot_count,
                                  knots, knot_tolerance);
  int closure = closed != 0 ? CLOSURE_CLOSED : CLOSURE_OPEN;
  // The curve has to be marked periodic while its ends are clamped. Afterwards the library field
  // becomes 1, and only the holder still records that the curve is periodic.
  owner.curve->closure = periodic != 0 ? 2 : (closed != 0 ? 1 : 0);
  if (periodic != 0) {
    SplParamToleranceScope scope(knot_tolerance);
    spl_curve_clamp_ends(owner.curve, 0);
    owner.curve->closure = 1;
    closure = CLOSURE_PERIODIC;
  }
  return make(owner.release(), closure);
}

// Goes through plain arrays and keeps x and y alone, since the 2-D from_arrays copies two
// coordinates of each point. The closure flags come from the source holder.
ParamCurveData *ParamCurveData::from_spline_curve(const SplineCurveData *source) {
  if (source == nullptr || source->curve == nullptr) return nullptr;
  SplHolderArrays a;
  int dimension = 0, degree = 0, rational = 0, count = 0, knot_count = 0;
  SplineCurveData::to_arrays(source, &dimension, &degree, &rational, &count, &a.points, &a.weights,
                             &knot_count, &a.knots);
  return from_arrays(degree, rational, SplineCurveData::is_closed(source),
                     SplineCurveData::is_periodic(source), count, a.points, a.weights, 0.0,
                     knot_count, a.knots, g_direction_tolerance);
}

SplineCurveData *SplineCurveData::from_param_curve_arrays(const ParamCurveData *source) {
  if (source == nullptr || source->curve == nullptr) return nullptr;
  SplHolderArrays a;
  int dimension = 0, degree = 0, rational = 0, count = 0, knot_count = 0;
  ParamCurveData::to_arrays(source, &dimension, &degree, &rational, &count, &a.points, &a.weights,
                            &knot_count, &a.knots);
  const int three = 3;
  // The zero flags have no effect, as the 3-D from_arrays finds the closure itself; z is already 0
  // from curve_to_arrays.
  return from_arrays(degree, rational, 0, 0, count, a.points, a.weights, 0.0, knot_count, a.knots,
                     g_direction_tolerance, &three);
}

// Copies knots and points directly, so form, degree, spans and rational storage stay as they are,
// without the clamping that the array route does.
SplineCurveData *SplineCurveData::from_param_curve(const ParamCurveData *source) {
  if (source == nullptr || source->curve == nullptr || source->curve->dimension != 2)
    return nullptr;
  const SplCurve *s = source->curve;
  CurveOwner owner;
  owner.curve = spl_curve_create(3, nullptr, nullptr, s->form, s->degree, s->span_count,
                                 s->rational, s->closure);
  owner.curve->next = owner.curve->prev = owner.curve;
  spl_curve_copy_knots(owner.curve, s);
  const SplCurveNode *from = s->first_node;
  for (SplCurveNode *to = owner.curve->first_node; to != nullptr && from != nullptr;
       to = to->next, from = from->next) {
    to->point[0] = from->point[0];
    to->point[1] = from->point[1];
    to->point[2] = 0.0;
    // The weight moves from slot 2 to slot 3 to make room for z: 5 7 with weight 2 becomes 5 7 0
    // 2. This suits homogeneous storage as well, because zero times the weight is still zero.
    if (s->rational != 0) to->point[3] = from->point[2];
  }
  spl_curve_box(owner.curve);
  // The holder's closure is carried over, with an unknown one becoming open.
  return make(owner.release(), spl_closure_from_library(source->closure));
}

// The tolerance only sets how densely the curve is sampled; the fit itself works to
// g_fit_tolerance.
SplineCurveData *SplineCurveData::refit(const SplineCurveData *holder, double tolerance) {
  if (holder == nullptr || holder->curve == nullptr) return nullptr;
  Interval range;
  param_range(range, holder);
  UnitVector3 u0;
  UnitVector3 u1;
  unit_tangent_at(u0, range.low, holder);
  unit_tangent_at(u1, range.high, holder);
  // Written as a negation so that a NaN is turned away together with zero and negative values.
  if (!(tolerance > 0.0)) return nullptr;
  int samples = REFIT_DENSE_SAMPLES;
  if (tolerance > REFIT_DENSE_THRESHOLD) {
    // A tolerance of 0.01 gives 50 samples; 0.1 would give 5 and is raised to 17. At 0.001 or
    // below the dense count stays.
    const double wanted = REFIT_SAMPLE_FACTOR / tolerance;
    samples = wanted < REFIT_MIN_SAMPLES ? REFIT_MIN_SAMPLES : static_cast<int>(wanted);
  }
  SplCurve *source = holder->curve;
  const int n = source->dimension;
  PointListOwner owner;
  owner.list = spl_plist_create(nullptr, nullptr, 0, n);
  double p[4] = {0.0, 0.0, 0.0, 0.0};
  const int saved_closure = source->closure;
  for (int i = 0; i < samples; ++i) {
    // The last sample takes range.high itself, so rounding cannot put it beside the end.
    const double t =
        i == samples - 1 ? range.high : range.low + (range.high - range.low) * i / (samples - 1);
    // The curve is evaluated as if open and gets its closure back straight after. The holder is
    // const, but the curve it points to is written to for that moment.
    source->closure = 0;
    spl_curve_point_checked(t, source, p);
    source->closure = saved_closure;
    spl_plist_append_point(owner.list, p, n);
  }
  spl_plist_box(owner.list);
  int status = 0;
  SplCurve *fitted = nullptr;
  // An open curve keeps its end directions through the two unit tangents; a closed one is
  // approximated from the points alone.
  if (saved_closure <= 0) {
    const double t0[3] = {u0.x, u0.y, u0.z};
    const double t1[3] = {u1.x, u1.y, u1.z};
    fitted = spl_curve_interpolate(owner.list, g_fit_tolerance, t0, END_TANGENT_GIVEN, t1,
                                   END_TANGENT_GIVEN, 0, &status);
  } else {
    fitted = spl_curve_approximate(owner.list, g_fit_tolerance, 0, &status);
  }
  // A nonzero status counts as failure even if a curve came back, and that curve is destroyed
  // here.
  if (status != 0 || fitted == nullptr) {
    spl_curve_destroy(&fitted);
    return nullptr;
  }
  // As in the 2-D from_arrays, the library curve is clamped and marked closed, while the holder
  // made below stays periodic.
  if (holder->closure == CLOSURE_PERIODIC) {
    spl_curve_clamp_ends(fitted, 0);
    fitted->closure = 1;
  }
  const int closure = holder->closure == CLOSURE_PERIODIC || holder->closure == CLOSURE_CLOSED
                          ? holder->closure
                          : CLOSURE_OPEN;
  if (trace_spline_curve_data.at(TRACE_REFIT) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "refit: %d samples, %d spans\n", samples, fitted->span_count);
  return make(fitted, closure);
}

// Works on both library curves in place, so each holder must have one.
int SplineCurveData::make_compatible(SplineCurveData *a, SplineCurveData *b) {
  return spl_curve_make_compatible(a->curve, b->curve);
}

int SplineCurveData::insert_knot(SplineCurveData *holder, double t, int times, double tolerance) {
  return spl_curve_insert_knot(t, times, holder->curve, tolerance);
}

int SplineCurveData::knot_multiplicity_at(const SplineCurveData *holder, double t,
                                          double tolerance) {
  if (holder == nullptr || holder->curve == nullptr) return 0;
  Interval range;
  param_range(range, holder);
  // Only interior knots are counted: a parameter within the tolerance of either end gives 0,
  // although the end knots may be multiple.
  if (t - range.low < tolerance || range.high - t < tolerance) return 0;
  SplCurve *curve = holder->curve;
  // Leaves the result in the curve's cursor, so this query changes the library curve even though
  // the holder is const.
  spl_curve_find_span(t, curve);
  const SplCurveNode *cursor = curve->cursor;
  int count = 0;
  // Here t lies clearly past the cursor's knot, so only the next knot can match and the run is
  // counted forwards. With knots 0 1 1 2, tolerance 0.01, t = 0.995 and the cursor on 0, the next
  // knot is 0.005 away and the result is 2.
  if (t - *cursor->knot >= tolerance) {
    const SplCurveNode *next = cursor->next;
    if (next == nullptr || *next->knot - t >= tolerance) return 0;
    count = 1;
    for (const SplCurveNode *n = next->next; n != nullptr && std::fabs(*n->knot - t) < tolerance;
         n = n->next)
      ++count;
  } else {
    // The cursor's own knot matches, so the rest of its run is looked for backwards. Knots are
    // compared by value, and different ones within the tolerance count together.
    count = 1;
    for (const SplCurveNode *n = cursor->prev; n != nullptr && std::fabs(*n->knot - t) < tolerance;
         n = n->prev)
      ++count;
  }
  if (trace_spline_curve_data.at(TRACE_ARRAYS) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "knot multiplicity at %.14g: %d\n", t, count);
  return count;
}

int SplineCurveData::raise_degree(SplineCurveData **holder) {
  SplCurve *raised = spl_curve_raise_order((*holder)->curve);
  // The holder keeps its curve pointer; the raised curve is passed to the library to replace what
  // that pointer refers to.
  return spl_curve_replace((*holder)->curve, &raised);
}

int SplineCurveData::append_with_status(SplineCurveData **first, SplineCurveData **second) {
  SplCurve *tail = (*second)->curve;
  const int result = spl_curve_append((*first)->curve, &tail);
  // On failure both holders stay in place, and the second still has its curve pointer.
  if (result < 0) return 0;
  (*second)->curve = nullptr;
  // The tail now belongs to the first curve, so its pointer was cleared before the empty holder
  // goes.
  delete *second;
  *second = nullptr;
  // A result of 1 makes the joined holder closed; other successful results leave its closure
  // unchanged.
  if (result == 1) (*first)->closure = CLOSURE_CLOSED;
  return 1;
}
