#pragma once
// The truth of an intersection found without the kernel: where a signed distance changes sign along
// a parametrised curve of the other surface.
#include <vector>

#include "runtime/values/vector_types.h"

namespace test_support {

// The points point_of(s) where value(point_of(s)) changes sign between steps + 1 evenly spaced s in
// [lo, hi], each refined by bisections halvings of its step, appended to out.
template <class PointOf, class Value>
void sign_change_points(PointOf point_of, Value value, double lo, double hi, int steps, int bisections,
                        std::vector<Point3> *out) {
  double s0 = lo, f0 = value(point_of(lo));
  for (int k = 1; k <= steps; ++k) {
    const double s1 = lo + (hi - lo) * k / steps, f1 = value(point_of(s1));
    if ((f0 < 0.0) != (f1 < 0.0)) {
      double low = s0, high = s1;
      const bool low_negative = f0 < 0.0;
      for (int n = 0; n < bisections; ++n) {
        const double mid = 0.5 * (low + high);
        ((value(point_of(mid)) < 0.0) == low_negative ? low : high) = mid;
      }
      out->push_back(point_of(0.5 * (low + high)));
    }
    s0 = s1, f0 = f1;
  }
}

}  // namespace test_support
