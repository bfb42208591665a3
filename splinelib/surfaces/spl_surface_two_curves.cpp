// The surface blending two compatible curves linearly across v.

#include <cmath>
#include <vector>

#include "splinelib/spline_library.h"

// Builds the net of a ruled surface: a lies along v0, b along v1, and each pair of matching
// control points is spread over degree_v + 1 rows. The result is null unless both curves are
// three-dimensional and agree in degree, span count and in being rational. Their knots are not
// compared, so the caller must pass curves that already share them.
SplSurface *spl_surf_from_two_curves(SplCurve *a, SplCurve *b, double v0, double v1, int degree_v) {
  if (a == nullptr || b == nullptr || a->first_node == nullptr || b->first_node == nullptr ||
      a->dimension != 3 || b->dimension != 3 || a->degree != b->degree ||
      a->span_count != b->span_count || (a->rational != 0) != (b->rational != 0) || degree_v < 1 ||
      !(v1 > v0))
    return nullptr;
  const int p = a->degree;
  const int n = a->span_count;
  const int columns = p + n;
  const int rows = degree_v + 1;
  const bool rational = a->rational != 0;
  std::vector<double> points(static_cast<size_t>(columns) * rows * 3);
  std::vector<double> weights(static_cast<size_t>(columns) * rows, 1.0);
  const SplCurveNode *na = a->first_node;
  const SplCurveNode *nb = b->first_node;
  for (int i = 0; i < columns && na != nullptr && nb != nullptr;
       ++i, na = na->next, nb = nb->next) {
    const double wa = rational ? na->point[3] : 1.0;
    const double wb = rational ? nb->point[3] : 1.0;
    // A negative rational flag marks coordinates stored multiplied by their weight, which are
    // divided back here. The flags of a and b may differ in sign, hence one divisor each.
    const double sa = a->rational < 0 ? wa : 1.0;
    const double sb = b->rational < 0 ? wb : 1.0;
    // The rows of a degree-raised line: evenly spaced between the two control points.
    for (int j = 0; j < rows; ++j) {
      // With degree_v = 2 the rows get f = 0, 0.5 and 1.
      const double f = static_cast<double>(j) / degree_v;
      const size_t at = static_cast<size_t>(j) * columns + i;
      for (int k = 0; k < 3; ++k)
        points[at * 3 + k] = (1.0 - f) * na->point[k] / sa + f * nb->point[k] / sb;
      weights[at] = (1.0 - f) * wa + f * wb;
    }
  }
  std::vector<double> u_knots(static_cast<size_t>(2 * p + n - 1));
  spl_curve_get_knots(a, u_knots.data() + (p - 1));
  std::vector<double> v_knots;
  // One span needs degree_v equal knots at each end, the same 2 * degree + spans - 1 count as in
  // u.
  for (int k = 0; k < degree_v; ++k) v_knots.push_back(v0);
  for (int k = 0; k < degree_v; ++k) v_knots.push_back(v1);
  SplSurface *s = spl_surf_from_arrays_weighted(3, 0, p, degree_v, n, 1, 0, 0, rational ? 1 : 0,
                                                rational ? 1 : 0, points.data(), weights.data(), 0,
                                                0, u_knots.data(), v_knots.data());
  if (s != nullptr) spl_surf_update_closure(s);
  return s;
}
