// The boundary walk of the general surface-pair intersector.

#include "pointeval/surface_pair_boundary.h"

#include "runtime/tolerance.h"

double periodic_param_into_range(double t, double period, double low, double high) {
  // A non-positive period cannot move t: only the clamping applies.
  if (period > 0.0) {
    while (t < low - g_direction_tolerance) t += period;
    while (t > high + g_direction_tolerance) t -= period;
  }
  if (t < low) t = low;
  if (t > high) t = high;
  return t;
}
