// Holder wrappers of the library's point and curve constructions from pairs and triples of
// curves: the common point of three curves, the blend between two, the closest points of two
// and the points of a curve between two points.

#include <vector>

#include "runtime/values/vector_types.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/spline_library.h"

namespace {

constexpr int DIMENSION = 3;

void to_array(const Point3 &p, double *out) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

Point3 from_array(const double *p) { return Point3(p[0], p[1], p[2]); }

}  // namespace

// start is read without a test and serves as the seed of the search. *out is written only when the
// result is 0; any other result goes back to the caller unchanged and leaves *out as it was.
int SplineCurveData::point_from_three_curves(const SplineCurveData *a, int ia,
                                             const SplineCurveData *b, int ib,
                                             const SplineCurveData *c, int ic,
                                             const Point3 *start, int flag, Point3 *out) {
  double seed[DIMENSION];
  to_array(*start, seed);
  double found[DIMENSION] = {0.0, 0.0, 0.0};
  const int result =
      spl_curves_point_from_three(a->curve, ia, b->curve, ib, c->curve, ic, seed, flag, found);
  if (result == 0) *out = from_array(found);
  return result;
}

SplineCurveData *SplineCurveData::curve_from_two_curves(const SplineCurveData *p, double a, int i,
                                                        const SplineCurveData *q, double b, int j,
                                                        const Point3 *point) {
  double through[DIMENSION];
  to_array(*point, through);
  // Starts at 0, so the construction counts as failed unless the library reports success.
  int ok = 0;
  SplCurve *curve = spl_curves_curve_from_two(a, p->curve, i, b, q->curve, j, through, &ok);
  // Success needs both the flag and a curve. A curve delivered with the flag at 0 is destroyed
  // here and not handed on.
  if (ok == 0 || curve == nullptr) {
    spl_curve_destroy(&curve);
    return nullptr;
  }
  // Nothing here establishes how the new curve closes, so the holder is marked unknown and not
  // open.
  return make(curve, CLOSURE_UNKNOWN);
}

// The parameters ta and tb go in by address, so the library can replace the caller's values. The
// result is turned round: the library's 0 for success becomes 1 here, and the two output points
// are written only in that case.
int SplineCurveData::points_on_two_curves(SplineCurvePairRequest *request) {
  double near[DIMENSION];
  to_array(*request->near, near);
  double pa[DIMENSION];
  double pb[DIMENSION];
  if (spl_curves_points_on_two(request->a->curve, &request->ta, request->b->curve, &request->tb,
                               near, pa, pb) != 0)
    return 0;
  *request->out_a = from_array(pa);
  *request->out_b = from_array(pb);
  return 1;
}

// Returns 1 on success and 0 on failure. The count is cleared first, so a failing call reports no
// points.
int SplineCurveData::points_between(const Point3 *a, SplCurve **curve, const Point3 *b,
                                    int max_count, int *count, Point3 points_out[]) {
  *count = 0;
  // No room for points is a valid request with an empty answer, not a failure.
  if (max_count <= 0) return 1;
  double pa[DIMENSION];
  double pb[DIMENSION];
  to_array(*a, pa);
  to_array(*b, pb);
  // The composite only borrows the caller's curve: it is taken back before the composite goes,
  // also when an error unwinds.
  struct BorrowedComposite {
    SplComposite *composite;
    ~BorrowedComposite() {
      if (composite == nullptr) return;
      composite->first = nullptr;
      composite->cursor = nullptr;
      // With the links cleared as well, the composite no longer refers to the caller's curve when
      // it is destroyed.
      composite->count = 0;
      spl_ccurve_destroy(&composite);
    }
  } borrowed{spl_ccurve_from_curve(*curve)};
  if (borrowed.composite == nullptr) return 0;
  // Both buffers have exactly the size that is passed to the library as its limit.
  std::vector<double> params(static_cast<size_t>(max_count));
  std::vector<int> flags(static_cast<size_t>(max_count));
  // The knots of the first and the end node bound the search to the curve's whole range.
  const double t0 = *(*curve)->first_node->knot;
  const double t1 = *(*curve)->end_node->knot;
  int found = 0;
  int status = 0;
  spl_curve_points_between(borrowed.composite, pa, pb, t0, t1, max_count, params.data(),
                           flags.data(), &found, &status);
  if (status != 0) return 0;
  double p[DIMENSION];
  for (int k = 0; k < found && k < max_count; ++k) {
    // The library delivers parameters; the points come from evaluating the caller's own curve,
    // whose parameters the composite shares. The loop bound keeps the writes inside the caller's
    // array.
    spl_curve_point_checked(params[static_cast<size_t>(k)], *curve, p);
    points_out[k] = from_array(p);
  }
  *count = found;
  return 1;
}
