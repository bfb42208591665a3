// Loft sections to and from the kernel's spline curve records and curve definitions.

#include <cmath>
#include <cstdlib>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/spline/curve_def_approximate.h"
#include "operations/loft/loft_section.h"
#include "operations/loft/loft_trace.h"
#include "runtime/messages/debug_print.h"
#include "runtime/containers/homogeneous_array.h"
#include "runtime/values/interval.h"
#include "runtime/settings/numeric.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"

namespace {

// The dot product of the unit tangents at the two ends of a closed curve that is smooth across
// its seam.
constexpr double LOFT_TANGENT_AGREEMENT = 1.0;

// The arrays SplineCurveData::to_arrays hands out, freed on every way out.
struct CurveArrays {
  // The null defaults let the destructor run even if nothing was handed out, since free accepts
  // null. The arrays are released with free, so they must not come from new.
  Point3 *points = nullptr;
  double *weights = nullptr;
  double *knots = nullptr;
  ~CurveArrays() {
    std::free(points);
    std::free(weights);
    std::free(knots);
  }
};

// A spline curve record destroyed on every way out unless released.
struct CurveHolder {
  SplineCurveData *curve = nullptr;
  ~CurveHolder() { spl_host_curve_holder_destroy(&curve); }
  // Clearing the member passes ownership to the caller; otherwise the destructor would destroy the
  // record being returned.
  SplineCurveData *release() {
    SplineCurveData *out = curve;
    curve = nullptr;
    return out;
  }
};

}  // namespace

LoftSection &LoftSection::from_curve_data(const SplineCurveData *curve) {
  // Runs before any test, so a null or unusable curve leaves the section empty and not with its
  // former contents.
  release();
  if (curve == nullptr) return *this;
  if (trace_spline_definitions.at(LOFT_TRACE_DETAIL)) SplineCurveData::debug_print(curve, "loft section from", g_debug_file);
  int dimension = 0, degree = 0, rational = 0, count = 0, knot_count = 0;
  CurveArrays a;
  SplineCurveData::to_arrays(curve, &dimension, &degree, &rational, &count, &a.points, &a.weights, &knot_count, &a.knots);
  // Arrays that were handed out before this return are still freed by the destructor of a.
  if (a.points == nullptr || a.knots == nullptr || count < 1) return *this;
  // The section's knots leave out the clamped vector's outer knots.
  const double *flat = a.knots;
  // A clamped cubic with 4 points has 8 knots; skipping the first and dropping two from the count
  // leaves the 6 that 4 + 3 - 1 asks for. Only the local pointer moves, because a.knots must keep
  // the address to be freed.
  if (SplineCurveData::is_clamped(curve) != 0) {
    ++flat;
    knot_count -= 2;
  }
  const int coordinates = dimension < 3 ? dimension : 3;
  GenericArray row;
  homogeneous_point_array(row, count, count);
  for (int i = 0; i < count; ++i) {
    // A rational curve without a weight array gets weight 1 for each point, which keeps the stored
    // form uniform.
    const double w = rational != 0 && a.weights != nullptr ? a.weights[i] : 1.0;
    const double cartesian[3] = {a.points[i].x, a.points[i].y, a.points[i].z};
    double stored[4];
    // Rational points are stored already multiplied by their weight, which follows the last
    // coordinate. A plane point (4, 6) of weight 0.5 is stored as 2, 3, 0.5.
    for (int k = 0; k < coordinates; ++k) stored[k] = rational != 0 ? cartesian[k] * w : cartesian[k];
    if (rational != 0) stored[coordinates] = w;
    // The number of stored values, weight included, is combined with the weighted mark: 3 for a
    // plain space point, 4 with the mark for a rational one.
    const unsigned char flags = static_cast<unsigned char>(coordinates + (rational != 0 ? 1 : 0)) | (rational != 0 ? HP_WEIGHTED : 0);
    *homogeneous_array_point(row, i) = HomogeneousPoint(flags, stored);
  }
  KnotArray knots;
  knot_array_from_vector(knots, knot_count, flat);
  // The row is copied into the section here, so the local row and the arrays may go when the
  // function returns.
  return make_single_row(degree, row, knots, SplineCurveData::is_periodic(curve));
}

LoftSection &LoftSection::from_param_curve_data(const ParamCurveData *curve) {
  if (trace_spline_definitions.at(LOFT_TRACE_DETAIL)) ParamCurveData::debug_print(curve, "loft section from", g_debug_file);
  CurveHolder lifted;
  // The holder owns the lifted curve only for the length of this call; from_curve_data copies its
  // numbers into the section, so nothing refers to it afterwards.
  lifted.curve = SplineCurveData::from_param_curve_arrays(curve);
  if (trace_spline_definitions.at(LOFT_TRACE_DETAIL))
    SplineCurveData::debug_print(lifted.curve, "lifted to", g_debug_file);
  return from_curve_data(lifted.curve);
}

SplineCurveData *loft_section_to_curve_data(LoftSection &section, int *dimension) {
  // A filled section may still have no points, and front() and back() below need at least one.
  if (!section.is_filled() || section.point_count() < 1) return nullptr;
  GenericArray &rows = section.rows_array();
  const int n = section.point_count();
  // The whole net is examined, so a weight in a derivative row also makes the curve rational.
  const int rational = homogeneous_net_is_weighted(rows) != 0 ? 1 : 0;
  // The count of stored values includes the weight, so it is taken off: four values per rational
  // point mean dimension 3, three mean dimension 2.
  const int dim = homogeneous_net_max_count(rows) - rational;
  std::vector<Point3> points(n);
  std::vector<double> weights(rational ? n : 0);
  for (int i = 0; i < n; ++i) {
    const HomogeneousPoint &p = section.position(i);
    p.cartesian(points[i]);
    if (rational) weights[i] = p.weight();
  }
  std::vector<double> knots;
  KnotArray &k = section.knots();
  // Spells each distinct knot out as often as its multiplicity: values 0 and 1 with multiplicity 3
  // become 0, 0, 0, 1, 1, 1.
  for (int i = 0; i < k.count(); ++i)
    for (int m = 0; m < *k.multiplicity(i); ++m) knots.push_back(*k.value(i));
  Vector3 gap;
  // Closure is measured from the first and last control points; the section's own closed mark is
  // not consulted.
  const int closed = vec3_length(point3_diff(gap, points.front(), points.back())) < g_resolution ? 1 : 0;
  CurveHolder curve;
  curve.curve = SplineCurveData::from_arrays(section.degree(), rational, closed, 0, n, points.data(),
                                             rational ? weights.data() : nullptr, g_resolution,
                                             static_cast<int>(knots.size()), knots.data(), g_direction_tolerance, nullptr);
  if (curve.curve == nullptr) return nullptr;
  if (closed != 0) {
    // Ends that meet with one tangent make a smooth loop.
    Interval range;
    // The tangents are taken at the ends of the range the new curve reports, not at the section's
    // first and last knots.
    SplineCurveData::param_range(range, curve.curve);
    UnitVector3 start, end;
    SplineCurveData::unit_tangent_at(start, range.low, curve.curve);
    SplineCurveData::unit_tangent_at(end, range.high, curve.curve);
    // Both tangents have unit length, so their dot product is 1 only when they point the same way.
    // Ends that meet in a corner, or run back in opposite directions with -1, stay closed without
    // being periodic.
    if (std::fabs(vec3_dot(start, end) - LOFT_TANGENT_AGREEMENT) < g_resolution) SplineCurveData::mark_periodic(curve.curve);
  }
  if (dimension != nullptr) *dimension = dim;
  return curve.release();
}

SplineCurveData *LoftSection::to_curve_data() {
  int dimension = 0;
  CurveHolder curve;
  curve.curve = loft_section_to_curve_data(*this, &dimension);
  if (trace_spline_definitions.at(LOFT_TRACE_DETAIL)) {
    SplineCurveData::debug_print(curve.curve, "loft section as a curve", g_debug_file);
    loft_trace(LOFT_TRACE_DETAIL, "  dimension %d", dimension);
  }
  // The dimension remains 0 when no curve was made, so that case also gives null; a curve of
  // another dimension is destroyed by the holder.
  return dimension == 3 ? curve.release() : nullptr;
}

ParamCurveData *LoftSection::to_param_curve_data() {
  int dimension = 0;
  CurveHolder curve;
  curve.curve = loft_section_to_curve_data(*this, &dimension);
  if (curve.curve == nullptr) return nullptr;
  // The plane curve is made before the dimension is tested, so that the trace can show it, and has
  // to be destroyed below if it is not returned.
  ParamCurveData *flat = ParamCurveData::from_spline_curve(curve.curve);
  if (trace_spline_definitions.at(LOFT_TRACE_DETAIL)) {
    SplineCurveData::debug_print(curve.curve, "loft section as a curve", g_debug_file);
    ParamCurveData::debug_print(flat, "and in the plane", g_debug_file);
    loft_trace(LOFT_TRACE_DETAIL, "  dimension %d", dimension);
  }
  if (dimension == 2) return flat;
  ParamCurveData::destroy(&flat);
  return nullptr;
}

LoftSection &LoftSection::from_curve_def(const CurveDef *definition, double t0, double t1) {
  release();
  if (definition == nullptr) return *this;
  switch (definition->kind()) {
    case CURVE_LINE: {
      Point3 a, b;
      definition->point_at(&a, t0, 0, 0);
      definition->point_at(&b, t1, 0, 0);
      make_line(HomogeneousPoint(a, 0.0), HomogeneousPoint(b, 0.0), 0);
      break;
    }
    case CURVE_ELLIPSE:
    case CURVE_SPLINE: {
      CurveHolder piece;
      // The approximation covers just the piece from t0 to t1, and when none can be made the
      // section stays empty.
      piece.curve = curve_def_approximate(definition, Interval(t0, t1), 0.0, nullptr);
      if (piece.curve == nullptr) return *this;
      // Clamping gives the curve the end knots that from_curve_data expects to strip, so the
      // section follows the header's knot convention.
      if (SplineCurveData::is_periodic(piece.curve) != 0 && SplineCurveData::is_clamped(piece.curve) == 0)
        SplineCurveData::clamp_ends(piece.curve);
      from_curve_data(piece.curve);
      break;
    }
    default:
      return *this;
  }
  // The conversion above may have produced nothing, and then there are no knots to map.
  if (!is_filled()) return *this;
  KnotArray own_knots;
  knots_.clone(own_knots);
  // Replaces the definition's own parameter by length: a line piece 5 long, made over [0, 1], ends
  // up with knots 0 and 5. The control points are untouched, so the shape stays the same.
  own_knots.map_range(degree_, 0.0, definition->length_between(t0, t1));
  knots_ = own_knots;
  return *this;
}
