// Curves derived from a 3-D spline curve holder: planar offsets (by a distance to a side, and
// toward a vector), the orientation curve of a moving-frame sweep, and the control points
// carried onto a sweep step's end plane.

#include <cmath>

#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "runtime/values/sweep_map_point.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"
#include "spline/curves/spl_curve_holder_ops.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/spline_library.h"

extern TraceOption trace_spline_curve_data;

namespace {

// The offset distance below which an offset is the curve itself. The drafted sweep sets its
// tolerance option around the profile offsets it runs, so its setting governs them.
constexpr const char *OFFSET_MINIMUM_OPTION = "sweep_tolerance";
constexpr int MAX_OFFSET_DEGREE = 3;
// Orientation curves are built by the library's only vector operation.
constexpr int VECTOR_OP_ORIENTATION = 1;
constexpr int TRACE_OFFSET = 20;

double offset_minimum() {
  const NamedOption *option = option_find(OFFSET_MINIMUM_OPTION);
  if (option == nullptr) return g_resolution;
  return option->kind == OPTION_DOUBLE ? option->double_value : 0.0;
}

void trace_refusal(const char *what) {
  if (trace_spline_curve_data.at(TRACE_OFFSET) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "offset: %s\n", what);
}

// The plane of the source's control polygon: polygon_plane's code, with the refusals (not planar,
// first points coincident) traced; -1 is a straight polygon, whose plane the caller supplies.
int offset_plane(SplineCurveData *source, UnitVector3 *normal) {
  const int rc = SplineCurveData::polygon_plane(&source, normal);
  if (rc == 0 || rc == -2)
    trace_refusal(rc == 0 ? "the control polygon is not planar" : "the first points coincide");
  return rc;
}

// Library closure 0 open, 1 closed, anything else periodic (stored as library closure 1).
// The closure is read before the clamping, which turns a periodic record into a closed one.
int offset_closure(SplCurve *curve) {
  const int library_closure = curve->closure;
  spl_curve_clamp_ends(curve, 0);
  if (library_closure == 0) return CLOSURE_OPEN;
  if (library_closure == 1) return CLOSURE_CLOSED;
  curve->closure = 1;
  return CLOSURE_PERIODIC;
}

// The library's planar offset continued from the source's start: the curve of its composite,
// ends clamped, or null (status or no curve).
SplineCurveData *planar_offset(SplineCurveData *source, const UnitVector3 &normal, int side,
                               double distance) {
  SplOffsetBlock block{{normal.x, normal.y, normal.z}, side, distance, g_fit_tolerance, 0};
  int status = 0;
  SplComposite *composite = spl_curve_offset_planar(source->curve, &block, &status);
  SplCurve *curve = nullptr;
  if (composite != nullptr) {
    Interval range;
    SplineCurveData::param_range(range, source);
    // The composite's start is its first stored knot, which lies before the range start of an
    // unclamped (periodic) member: the range itself is to start where the source's does.
    const SplCurve *member = composite->first;
    const double lead = *member->first_node->knot - *spl_curve_first_node(member)->knot;
    spl_ccurve_set_start(range.low - lead, composite);
    spl_ccurve_update_closure(composite);
    // A composite of several members is joined into one curve; a single member is taken out.
    if (composite->count == 1) {
      curve = composite->first;
      composite->first = nullptr;
      composite->cursor = nullptr;
      composite->count = 0;
    } else {
      curve = spl_ccurve_to_curve(composite);
    }
    spl_ccurve_destroy(&composite);
  }
  spl_offset_release(&block.work);
  if (status != 0 || curve == nullptr) {
    spl_curve_destroy(&curve);
    trace_refusal("the library found no offset");
    return nullptr;
  }
  return SplineCurveData::make(curve, CLOSURE_OPEN);
}

}  // namespace

SplineCurveData *SplineCurveData::offset(SplineOffsetRecord request) {
  SplineCurveData *source = request.curve;
  if (source == nullptr || source->curve == nullptr) return nullptr;
  double distance = request.distance;
  int side = request.side;
  // A negative distance is the same offset on the other side.
  if (distance < 0.0) {
    distance = -distance;
    side = side == 1 ? 0 : 1;
  }
  if (distance < offset_minimum()) return copy(source);
  UnitVector3 normal;
  const int rc = offset_plane(source, &normal);
  if (rc == 0 || rc == -2) return nullptr;
  if (rc == -1) {
    if (request.normal == nullptr) {
      trace_refusal("a straight polygon needs a normal");
      return nullptr;
    }
    normal = UnitVector3(*request.normal);
  }
  if (source->curve->degree > MAX_OFFSET_DEGREE) raise_error(MSG_SPLINE_QUERY_OFFSET_DEGREE);
  SplineCurveData *result = planar_offset(source, normal, side, distance);
  if (result != nullptr) result->closure = offset_closure(result->curve);
  return result;
}

SplineCurveData *SplineCurveData::offset_toward(SplineOffsetTowardRecord request) {
  SplineCurveData *source = request.curve;
  if (source == nullptr || source->curve == nullptr || request.offset == nullptr) return nullptr;
  const Vector3 &v = *request.offset;
  if (vec3_length(v) < g_resolution) return copy(source);
  UnitVector3 n;
  const int rc = offset_plane(source, &n);
  if (rc == 0 || rc == -2) return nullptr;
  UnitVector3 t0;
  start_tangent(t0, source);
  if (rc == -1) {
    Vector3 across;
    vec3_cross(across, UnitVector3(v), t0);
    n = UnitVector3(across);
  }
  Vector3 c_raw;
  vec3_cross(c_raw, t0, n);
  const UnitVector3 c(c_raw);
  const double along_c = vec3_dot(v, c);
  const double along_n = vec3_dot(v, n);
  const Vector3 h(along_n * n.x, along_n * n.y, along_n * n.z);
  const int side = along_c > 0.0 ? 1 : 0;
  SplineCurveData *result = planar_offset(source, n, side, std::fabs(along_c));
  if (result == nullptr) return nullptr;
  Transform move;
  transform_make_translation(move, h);
  transform(result, &move);
  result->closure = offset_closure(result->curve);
  return result;
}

SplineCurveData *SplineCurveData::apply_vector_op(const SplineCurveData *holder, double x,
                                                  double y, double z, double a) {
  if (holder == nullptr || holder->curve == nullptr) return nullptr;
  const double vector[3] = {-x, -y, -z};
  int status = 0;
  SplCurve *curve = spl_curve_vector_op(holder->curve, vector, a, VECTOR_OP_ORIENTATION, &status);
  if (status != 0 || curve == nullptr) {
    spl_curve_destroy(&curve);
    return nullptr;
  }
  SplineCurveData *result = make(curve, CLOSURE_OPEN);
  if (result != nullptr) result->closure = offset_closure(result->curve);
  return result;
}

SplineCurveData *SplineCurveData::map_points(const SplineCurveData *holder,
                                             const SweepSurfaceRecord *surface,
                                             const SweepDirectionRecord *direction) {
  if (holder == nullptr || holder->curve == nullptr || surface == nullptr ||
      direction == nullptr)
    return nullptr;
  SplHolderArrays a;
  int dimension = 0, degree = 0, rational = 0, count = 0, knot_count = 0;
  to_arrays(holder, &dimension, &degree, &rational, &count, &a.points, &a.weights, &knot_count,
            &a.knots);
  if (a.points == nullptr || a.knots == nullptr) return nullptr;
  for (int i = 0; i < count; ++i) sweep_map_point(a.points[i], a.points[i], *surface, *direction);
  return from_arrays(degree, rational, 0, 0, count, a.points, a.weights, 0.0, knot_count, a.knots,
                     g_direction_tolerance, &dimension);
}
