#include "faceter/model/facet_param_periodic.h"

#include <cmath>

int g_fct_seam_end_set = 0;
double g_fct_seam_end_value = 0.0;

namespace {

// Relative tolerance and offset of the range-end test.
constexpr double k_fct_range_end_tol = 1.0e-9;
constexpr double k_fct_range_end_offset = 1.0;
// A segment whose parameter step reaches this share of the scale crosses the seam.
constexpr double k_fct_seam_jump_factor = 0.5;
// How far outside the range a parameter may lie before it is wrapped.
constexpr double k_fct_wrap_margin = 1.0e-9;

bool same_param(double a, double b) {
  return std::fabs(a - b) < (std::fabs(a) + std::fabs(b) + k_fct_range_end_offset) * k_fct_range_end_tol;
}

// Moves an end at a range end to the other end when the segment jumps, and records it.
bool seam_end_of(double *u, const Interval &range, bool jumps) {
  int end = 0;
  if (!fct_param_at_range_end(*u, range, &end)) return false;
  if (jumps) *u = end == 0 ? range.high : range.low;
  g_fct_seam_end_set = 1;
  g_fct_seam_end_value = *u;
  return true;
}

}  // namespace

int fct_param_at_range_end(double u, const Interval &range, int *end) {
  if (same_param(u, range.low)) {
    *end = 0;
    return 1;
  }
  if (same_param(u, range.high)) {
    *end = 1;
    return 1;
  }
  return 0;
}

int fct_param_seam_end(double *a_u, double *b_u, double scale, const Interval &range) {
  g_fct_seam_end_set = 0;
  const bool jumps = !(std::fabs(*b_u - *a_u) < scale * k_fct_seam_jump_factor);
  if (seam_end_of(a_u, range, jumps)) return 0;
  if (seam_end_of(b_u, range, jumps)) return 0;
  return jumps ? 1 : 0;
}

double fct_param_wrap(double t, double period, const Interval &range) {
  // One step by whole periods: a parameter far outside the range costs no more than a near one.
  if (period > 0.0 && std::isfinite(t)) {
    if (t > range.high + k_fct_wrap_margin)
      t -= period * std::ceil((t - range.high - k_fct_wrap_margin) / period);
    if (t < range.low - k_fct_wrap_margin)
      t += period * std::ceil((range.low - k_fct_wrap_margin - t) / period);
  }
  if (t > range.high) t = range.high;
  if (t < range.low) t = range.low;
  int end = 0;
  if (g_fct_seam_end_set && fct_param_at_range_end(t, range, &end)) t = g_fct_seam_end_value;
  return t;
}
