#pragma once
// The skinning core that the skinned and swept surfaces share; not part of the interface.

#include "splinelib/spline_library.h"

namespace spl_detail {

// The surface through count sections linked by next from first (one dimension, degree, span
// count, rational form and knot vector; the weights may differ): each column of homogeneous
// control points is interpolated across the sections, cubic (count - 1 below four), so that
// section k is exactly the iso-curve v = params[k]. u runs along the sections. params: count
// increasing values, or null for chord-length parameters on [0, 1] by the mean distance of
// corresponding control points, consecutive sections closer than min_gap refused. Null with
// *status set when the sections do not fit.
SplSurface *skin_sections(SplCurve *first, int count, const double *params, double min_gap,
                          int *status);

}  // namespace spl_detail
