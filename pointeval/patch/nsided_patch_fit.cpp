// The patch's approximation by one bicubic spline: sample on a square grid, interpolate, estimate
// the deviation, and refine the grid until the deviation is within the tolerance. The estimate
// stops as soon as it exceeds the tolerance, so a failed attempt costs little beyond its grid.

#include <algorithm>
#include <cmath>
#include <vector>

#include "pointeval/patch/nsided_patch.h"
#include "pointeval/patch/patch_grid_extension.h"
#include "pointeval/patch/patch_grid_interpolation.h"
#include "pointeval/evaluation/unset_value.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"

namespace {

// The first grid count and its growth per failed attempt.
constexpr int FIRST_GRID_COUNT = 9;
constexpr int GRID_GROWTH = 4;
// Attempts before the fit gives up. Away from corners where the patch is not smooth the
// deviation falls about with the cube of the grid spacing, and a grid grown by 4 from 9 must reach
// 60 to 120 for tolerances of 1e-5 to 1e-6 on patches of five to twelve sides. The last attempt's
// grid is 9 + 19 x 12 = 237 at most.
constexpr int FIT_ATTEMPT_LIMIT = 20;
// A deviation not measured yet.
constexpr double DEVIATION_UNKNOWN = -1.0;
// A deviation this many times the tolerance grows the grid twice as fast.
constexpr double FAR_ABOVE_TOLERANCE = 10.0;
// Patches with this many sides or more grow their grid faster still.
constexpr int MANY_SIDES = 10;
// The band width outside the n-gon per unit of deviation (times the side count's shape factor):
// a wider band hands over to the spline more gradually.
constexpr double BAND_PER_DEVIATION = 10.0;
// The deviation at a cell midpoint or along the boundary is a sample of a smooth error that
// peaks between samples: both estimates are raised by these safety factors.
constexpr double MIDPOINT_SAFETY = 1.5;
constexpr double BOUNDARY_SAFETY = 1.25;
// Boundary steps shorter than this share of a grid cell's diagonal (squared) are not probed.
constexpr double SHORT_STEP_SHARE = 1e-4;
// The probes of one boundary step: at a third and at this fraction of it.
constexpr double SECOND_PROBE = 2.0 / 3.0;

double max4_scaled(double a, double b, double c, double d) {
  return std::max(std::max(a, b), std::max(c, d)) * BOUNDARY_SAFETY;
}

// A parameter array of count entries from low to high, padded twice at each end; entry 0 is
// at index 2.
std::vector<double> grid_params(const Interval &range, int count) {
  std::vector<double> values(count + 4);
  const double step = range.length() / (count - 1);
  for (int i = 0; i < count; ++i) values[i + 2] = range.low + i * step;
  values[count + 1] = range.high;  // no rounding at the far end
  values[0] = values[1] = values[2];
  values[count + 2] = values[count + 3] = values[count + 1];
  return values;
}

}  // namespace

SplineSurfaceData *NSidedPatch::fit_spline(double tol, int *count, int mode, double deviation) {
  SplineSurfaceData::destroy(&spline);
  side_params();
  tol = std::max(tol, g_resolution);
  int b = FIRST_GRID_COUNT;
  if (count != nullptr && *count >= 2) b = *count;
  else deviation = DEVIATION_UNKNOWN;
  for (int attempt = 0; attempt < FIT_ATTEMPT_LIMIT; ++attempt) {
    spline = fit_on_grid(tol, b, mode, &deviation);
    if (deviation < tol + g_resolution) break;
    SplineSurfaceData::destroy(&spline);
    b += GRID_GROWTH;
    if (deviation > tol * FAR_ABOVE_TOLERANCE) b += GRID_GROWTH;
    if (n_sides >= MANY_SIDES) b += GRID_GROWTH;
    deviation = DEVIATION_UNKNOWN;
  }
  fit_tolerance = deviation;
  fit_option = b;
  if (count != nullptr) *count = b;
  // Side 1's outward normal is (cos 2 alpha, sin 2 alpha); for n = 4 it is vertical and the band
  // keeps its width. A failed fit has no spline to blend with and leaves the band alone too.
  const double cos_two_alpha = std::cos(2.0 * alpha);
  if (n_sides != 4 && spline != nullptr)
    band = std::pow(0.5 / cos_two_alpha, 4) * deviation * BAND_PER_DEVIATION;
  return spline;
}

SplineSurfaceData *NSidedPatch::fit_on_grid(double tol, int b, int mode, double *deviation) {
  Interval u_box, v_box;
  u_range(&u_box);
  v_range(&v_box);
  std::vector<double> u_values = grid_params(u_box, b), v_values = grid_params(v_box, b);
  double *u = u_values.data() + 2, *v = v_values.data() + 2;
  std::vector<Interval> row_spans(b), column_spans(b);
  for (int i = 0; i < b; ++i) {
    u_span_at(&row_spans[i], v[i]);
    v_span_at(&column_spans[i], u[i]);
  }
  std::vector<Point3> row_grid(static_cast<size_t>(b) * b), column_grid(row_grid.size());
  std::vector<Vector3> row_ends(2 * b), column_ends(2 * b);
  double half_tol = 0.5 * tol, tol_out = 0.0;
  sample_pass(b, b, mode, u, v, row_spans.data(), half_tol, nullptr, row_grid.data(),
              row_ends.data(), &tol_out);
  sample_pass(b, b, mode, v, u, column_spans.data(), half_tol, row_grid.data(),
              column_grid.data(), column_ends.data(), &tol_out);
  Vector3 twists[4];
  corner_twists(b, b, u, v, column_spans.data(), twists);
  patch_blend_outside(b, b, mode, row_grid.data(), column_grid.data(), u, v, row_spans.data(),
                      column_spans.data(), tol, &tol_out);
  SplineSurfaceData *fit = patch_grid_surface(b, b, row_grid.data(), u, v, row_ends.data(),
                                              column_ends.data(), twists);
  if (*deviation < 0.0) {
    // The surface is not in the patch yet: held here so that an error strands nothing.
    struct Holder {
      SplineSurfaceData *held;
      ~Holder() { SplineSurfaceData::destroy(&held); }
    } holder{fit};
    fit_error(b, b, u, v, fit, tol, deviation);
    holder.held = nullptr;
  }
  return fit;
}

void NSidedPatch::fit_evaluate(const SplineSurfaceData *fit, const Param2 &uv, Point3 *point,
                               Vector3 *d1, Vector3 *d2) {
  double p[3], du[3], dv[3], duu[3], duv[3], dvv[3];
  int evaluated = 0;
  if (d2 != nullptr) evaluated = spl_surf_eval_d2(uv.u, uv.v, fit->surface, p, du, dv, duu, duv, dvv);
  else if (d1 != nullptr) evaluated = spl_surf_eval_d1(uv.u, uv.v, fit->surface, p, du, dv);
  else evaluated = spl_surf_eval_point(uv.u, uv.v, fit->surface, p);
  // 0 also stands for a parameter beyond the ranges, evaluated on the nearest span all the same;
  // only a surface without spline is a failure.
  if (evaluated == 0 && fit->surface == nullptr) raise_error(MSG_SPLINE_SURFACE_EVALUATION_FAILED);
  const auto vec = [](const double *x) { return Vector3(x[0], x[1], x[2]); };
  if (point != nullptr) *point = Point3(p[0], p[1], p[2]);
  if (d1 != nullptr) d1[0] = vec(du), d1[1] = vec(dv);
  if (d2 != nullptr) d2[0] = vec(duu), d2[1] = vec(duv), d2[2] = vec(dvv);
}

double NSidedPatch::fit_deviation(SplineSurfaceData *fit, const Param2 &uv) const {
  Point3 on_patch, on_fit;
  evaluate(&uv, &on_patch, nullptr, nullptr);
  Param2 foot = uv;
  if (project_to_surface(on_patch, uv, &foot, fit) == 0) foot = uv;
  fit_evaluate(fit, foot, &on_fit, nullptr, nullptr);
  Vector3 gap;
  return vec3_length(point3_diff(gap, on_patch, on_fit));
}

double NSidedPatch::bounded_deviation(SplineSurfaceData *fit, const Param2 &uv,
                                     double floor) const {
  Point3 on_patch, on_fit;
  evaluate(&uv, &on_patch, nullptr, nullptr);
  fit_evaluate(fit, uv, &on_fit, nullptr, nullptr);
  Vector3 gap;
  const double at_equal_params = vec3_length(point3_diff(gap, on_patch, on_fit));
  return at_equal_params <= floor ? at_equal_params : fit_deviation(fit, uv);
}

void NSidedPatch::fit_error(int a, int b, const double *u, const double *v,
                            SplineSurfaceData *fit, double tol, double *deviation) const {
  // The cell midpoints inside the domain, column by column, a column left once the tolerance
  // is exceeded. For n != 4 they catch the interpolation error inside the n-gon, which the
  // walk along its boundary does not see.
  double largest = 0.0;
  for (int i = 0; i + 1 < a; ++i)
    for (int j = 0; j + 1 < b; ++j) {
      const Param2 mid(0.5 * (u[i] + u[i + 1]), 0.5 * (v[j] + v[j + 1]));
      if (n_sides != 4 && domain_contains(mid) == 0) continue;
      const double d = bounded_deviation(fit, mid, largest / MIDPOINT_SAFETY) * MIDPOINT_SAFETY;
      if (d <= largest) continue;
      largest = d;
      if (largest > tol) break;
    }
  if (n_sides == 4 || largest > tol) {
    *deviation = largest;
    return;
  }
  // Once round the n-gon from corner 1, probing between the grid-line crossings.
  const Param2 start = side_end_point(0);
  int start_row = b - 2;
  for (int j = 0; j + 1 < b; ++j)
    if (v[j + 1] > start.v + g_direction_tolerance) {
      start_row = j;
      break;
    }
  const int start_column = a - 2, start_side = 1;
  const double du = u[1] - u[0], dv = v[1] - v[0];
  const double short_step = (du * du + dv * dv) * SHORT_STEP_SHARE;
  const double start_deviation = fit_deviation(fit, start);
  Param2 point = start;
  double point_deviation = start_deviation;
  int side = start_side, column = start_column, row = start_row;
  // Each step crosses a grid line or ends a side: the walk round is bounded by both counts.
  const int step_limit = n_sides * (2 * (a + b) + 4);
  for (int step = 0; step < step_limit && largest <= tol; ++step) {
    const Param2 previous = point;
    const double previous_deviation = point_deviation;
    int next_side = side, next_column = column, next_row = row;
    boundary_step(a, b, u, v, side, column, row, &next_side, &point, &next_column, &next_row);
    side = next_side;
    column = next_column;
    row = next_row;
    const bool back = side == start_side && column == start_column && row == start_row;
    const double floor = largest / BOUNDARY_SAFETY;
    point_deviation = back ? start_deviation : bounded_deviation(fit, point, floor);
    const Param2 d(point.u - previous.u, point.v - previous.v);
    if (d.u * d.u + d.v * d.v >= short_step) {
      const double third =
          bounded_deviation(fit, Param2(previous.u + d.u / 3.0, previous.v + d.v / 3.0), floor);
      const double later = bounded_deviation(
          fit, Param2(previous.u + d.u * SECOND_PROBE, previous.v + d.v * SECOND_PROBE), floor);
      largest = std::max(largest, max4_scaled(previous_deviation, third, later, point_deviation));
    }
    if (back) break;
  }
  *deviation = largest;
}

void NSidedPatch::boundary_step(int a, int b, const double *u, const double *v, int side,
                                int column, int row, int *side_out, Param2 *point,
                                int *column_out, int *row_out) const {
  const double tol = g_direction_tolerance;
  const Param2 from = side == 0 ? side_end_point(n_sides - 1) : side_end_point(side - 1);
  const Param2 to = side_end_point(side);
  const Param2 e(to.u - from.u, to.v - from.v);
  bool vertical = false, horizontal = false;
  Param2 vertical_at, horizontal_at;
  if (std::fabs(e.u) > tol) {
    const double line = e.u > 0.0 ? u[column + 1] : u[column];
    double crossing_v = 0.0;
    if (side_fraction(side, line, &crossing_v, nullptr) != 0 && crossing_v != g_unset_double) {
      vertical = true;
      vertical_at = Param2(line, crossing_v);
    }
  }
  if (std::fabs(e.v) > tol) {
    const double line = e.v > 0.0 ? v[row + 1] : v[row];
    double crossing_u = 0.0;
    if (side_fraction_at_v(side, line, &crossing_u, nullptr) != 0 && crossing_u != g_unset_double) {
      horizontal = true;
      horizontal_at = Param2(crossing_u, line);
    }
  }
  if (vertical && horizontal && std::fabs(vertical_at.u - horizontal_at.u) > tol) {
    // Only the crossing reached first along the side counts.
    const bool vertical_first = e.u < 0.0 ? vertical_at.u > horizontal_at.u
                                          : vertical_at.u < horizontal_at.u;
    (vertical_first ? horizontal : vertical) = false;
  }
  *side_out = side;
  *column_out = column;
  *row_out = row;
  if (!vertical && !horizontal) {
    *point = to;
    *side_out = (side + 1) % n_sides;
    return;
  }
  *point = horizontal ? horizontal_at : vertical_at;
  if (std::fabs(point->u - to.u) <= tol && std::fabs(point->v - to.v) <= tol)
    *side_out = (side + 1) % n_sides;
  const Param2 next_from = *side_out == 0 ? side_end_point(n_sides - 1) : side_end_point(*side_out - 1);
  const Param2 next_to = side_end_point(*side_out);
  const Param2 e_next(next_to.u - next_from.u, next_to.v - next_from.v);
  // The walk stays in the cells of the grid, whatever the rounding at its edges.
  if (vertical && e.u * e_next.u > 0.0)
    *column_out = std::clamp(column + (e.u > 0.0 ? 1 : -1), 0, a - 2);
  if (horizontal && e.v * e_next.v > 0.0)
    *row_out = std::clamp(row + (e.v > 0.0 ? 1 : -1), 0, b - 2);
}
