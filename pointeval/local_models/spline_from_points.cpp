// The chain's first point starts the curve at the first knot; every later knot opens a run of
// multiplicity nodes that share it, and with double knots a last node closes the final span.

#include "pointeval/local_models/spline_from_points.h"

#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/param2.h"
#include "runtime/values/vector_types.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spline_closure.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/spline_library.h"

namespace {

// Turns a chain of control points into a cubic library curve and wraps it in a space or
// parameter-plane holder. Both entry points check the chain's shape, then hand one shared builder
// a small function that reads their own point type. The builder feeds the nodes in order and makes
// the box, and the holder is made last around the finished curve.
constexpr int CUBIC = 3;

bool chain_shape_valid(int count, int multiplicity) {
  return count >= 2 && (multiplicity == 2 || multiplicity == 3);
}

// Builds the library curve; coords(i, out) writes control point i's coordinates.
template <typename Coords>
SplCurve *curve_from_chain(int dimension, int count, const double knots[], int multiplicity,
                           Coords coords) {
  // A cubic has three more control points than spans. Four knots with multiplicity 3 give 3 * 2 +
  // 1 = 7 spans and 10 points; with multiplicity 2 they give 5 spans and 8 points.
  const int spans = multiplicity * (count - 2) + 1;
  SplCurve *curve = spl_curve_create(dimension, nullptr, nullptr, SPL_FORM_GENERAL, CUBIC, spans,
                                     0, SPL_OPEN);
  double point[3] = {0.0, 0.0, 0.0};
  int next = 0;
  // next counts control points, not knots, and moves on with each node, so the nodes must be added
  // in the order of the array.
  coords(next++, point);
  spl_curve_begin_nodes(curve, knots[0], point, g_spl_tol_param);
  for (int i = 1; i < count; ++i) {
    coords(next++, point);
    spl_curve_add_node(curve, &knots[i], point, g_spl_tol_param);
    for (int k = 1; k < multiplicity; ++k) {
      coords(next++, point);
      spl_curve_add_node(curve, nullptr, point, g_spl_tol_param);
    }
  }
  if (multiplicity == 2) {
    coords(next++, point);
    spl_curve_add_node(curve, nullptr, point, g_spl_tol_param);
  }
  curve->cursor = curve->first_node;
  spl_curve_box(curve);
  return curve;
}

}  // namespace

SplineCurveData *spline_curve_from_points(int count, const Point3 points[], const double knots[],
                                          int multiplicity) {
  // Tested before the arrays are read or a curve is created, so a refused chain leaves nothing to
  // release.
  if (!chain_shape_valid(count, multiplicity)) return nullptr;
  SplCurve *curve = curve_from_chain(3, count, knots, multiplicity, [&](int i, double *out) {
    out[0] = points[i].x;
    out[1] = points[i].y;
    out[2] = points[i].z;
  });
  SplineCurveData *holder = SplineCurveData::make(curve, CLOSURE_UNKNOWN);
  if (holder == nullptr) raise_error(MSG_POOL_NO_MEMORY);
  return holder;
}

ParamCurveData *param_spline_from_points(int count, const Param2 points[], const double knots[],
                                         int multiplicity) {
  if (!chain_shape_valid(count, multiplicity)) return nullptr;
  // Only two coordinates are written here; the third entry of the builder's buffer stays 0.
  SplCurve *curve = curve_from_chain(2, count, knots, multiplicity, [&](int i, double *out) {
    out[0] = points[i].u;
    out[1] = points[i].v;
  });
  ParamCurveData *holder = ParamCurveData::make(curve, CLOSURE_UNKNOWN);
  if (holder == nullptr) raise_error(MSG_POOL_NO_MEMORY);
  return holder;
}
