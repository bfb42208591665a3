// Turning a curve with weights multiplied into its coordinates back into plain coordinates.

#include <cmath>

#include "splinelib/spline_library.h"

int spl_curve_dehomogenise(SplCurve *curve) {
  if (curve == nullptr || curve->rational != -1) return 0;
  const int d = curve->dimension;
  // A weight that cannot be divided out leaves the whole curve as it is: a half-converted
  // chain would mix the two coordinate forms under one flag.
  for (const SplCurveNode *n = curve->first_node; n != nullptr; n = n->next)
    if (n->point != nullptr && !(std::isfinite(n->point[d]) && n->point[d] != 0.0)) return -1;
  spl_curve_from_homogeneous(curve);
  return 0;
}
