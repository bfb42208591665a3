// The patch's approximation by one bicubic spline: sample on a square grid, interpolate, estimate
// the deviation, and refine the grid until the deviation is within the tolerance. The next grid
// is predicted from how far the last one missed, so that few grids are sampled; the estimate
// along the boundary costs little beside its grid.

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

// The first grid count and its least growth per failed attempt.
constexpr int FIRST_GRID_COUNT = 9;
constexpr int GRID_GROWTH = 4;
// Attempts before the fit gives up: the least predicted growth below, by the square root of two
// in cells, reaches the largest grid from the first in 14.
constexpr int FIT_ATTEMPT_LIMIT = 16;
// The grid of the next attempt is predicted from the deviation, which falls at least with the
// square of the grid spacing (more slowly only at corners where the patch is not smooth, which
// the next prediction catches up with), aiming at this share of the tolerance: adding a fixed
// number of lines per attempt would need a number of attempts growing with the grid to close a
// given factor, and every attempt resamples the whole grid.
constexpr double DEVIATION_ORDER = 2.0;
constexpr double PREDICTION_TARGET = 0.5;
// No bicubic interpolant's deviation falls faster than with the fourth power of the spacing
// once the grid resolves the patch (from this count on): a grid that would miss the tolerance
// on the largest grid even at that rate gives up at once instead of sampling the largest grid.
constexpr double FASTEST_DEVIATION_ORDER = 4.0;
constexpr int RESOLVING_GRID_COUNT = 65;
// How far past the tolerance the boundary estimate of an attempt is carried on.
constexpr double MEASURED_BEYOND_TOLERANCE = 1e4;
// A deviation not measured yet.
constexpr double DEVIATION_UNKNOWN = -1.0;
// A deviation this many times the tolerance grows the grid twice as fast (the least growth;
// the prediction above usually asks for more).
constexpr double FAR_ABOVE_TOLERANCE = 10.0;
// Patches with this many sides or more grow their grid faster still.
constexpr int MANY_SIDES = 10;
// The band width outside the n-gon per unit of deviation (times the side count's shape factor):
// a wider band hands over to the spline more gradually.
constexpr double BAND_PER_DEVIATION = 10.0;
// The deviation at a cell midpoint or along the boundary is a sample of a smooth error that
// peaks between samples: both estimates are raised by these safety factors.
constexpr double MIDPOINT_SAFETY = 1.5;
constexpr double BOUNDARY_SAFETY = 1.5;
// Boundary steps shorter than this share of a grid cell's diagonal (squared) are not probed.
constexpr double SHORT_STEP_SHARE = 1e-4;
// The probes of one boundary step: at a third and at this fraction of it.
constexpr double SECOND_PROBE = 2.0 / 3.0;

// The grid count of the attempt after one on b lines that missed tol by deviation: at least
// the fixed growth, at most twice the cells, on the counts 9 + 4 k; 0 when the largest grid
// has failed or cannot succeed.
int next_grid_count(int b, double deviation, double tol, int n_sides) {
  if (b >= NSIDED_PATCH_LARGEST_FIT_GRID) return 0;
  const double fastest_cells = (b - 1) * std::pow(deviation / tol, 1.0 / FASTEST_DEVIATION_ORDER);
  if (b >= RESOLVING_GRID_COUNT && fastest_cells > NSIDED_PATCH_LARGEST_FIT_GRID - 1) return 0;
  int least = b + GRID_GROWTH;
  if (deviation > tol * FAR_ABOVE_TOLERANCE) least += GRID_GROWTH;
  if (n_sides >= MANY_SIDES) least += GRID_GROWTH;
  const double cells =
      (b - 1) * std::pow(deviation / (tol * PREDICTION_TARGET), 1.0 / DEVIATION_ORDER);
  const double predicted = std::min(1.0 + cells, 2.0 * b - 1.0);
  int next = least;
  if (predicted > least)
    next = FIRST_GRID_COUNT +
           GRID_GROWTH * static_cast<int>(std::ceil((predicted - FIRST_GRID_COUNT) / GRID_GROWTH));
  return std::min(next, NSIDED_PATCH_LARGEST_FIT_GRID);
}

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
    const int next = next_grid_count(b, deviation, tol, n_sides);
    deviation = DEVIATION_UNKNOWN;
    if (next == 0) break;
    b = next;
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
    // Along the boundary the estimate costs a few points per grid line against the b^2 of the
    // grid: carried on well past the tolerance, it tells the next attempt how far off it is
    // (stopped at the tolerance it would tell only that it is).
    fit_error(b, b, u, v, fit, n_sides == 4 ? tol : tol * MEASURED_BEYOND_TOLERANCE, deviation);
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
  Point3 on_patch;
  evaluate(&uv, &on_patch, nullptr, nullptr);
  return distance_to_fit(fit, on_patch, uv);
}

double NSidedPatch::distance_to_fit(SplineSurfaceData *fit, const Point3 &on_patch,
                                    const Param2 &uv) const {
  Point3 on_fit;
  Param2 foot = uv;
  if (project_to_surface(on_patch, uv, &foot, fit) == 0) foot = uv;
  fit_evaluate(fit, foot, &on_fit, nullptr, nullptr);
  Vector3 gap;
  return vec3_length(point3_diff(gap, on_patch, on_fit));
}

double NSidedPatch::bounded_deviation(SplineSurfaceData *fit, const Param2 &uv,
                                     double floor) const {
  Point3 on_patch, on_fit;
  Vector3 d1[2];
  evaluate(&uv, &on_patch, nullptr, nullptr);
  fit_evaluate(fit, uv, &on_fit, d1, nullptr);
  Vector3 gap;
  point3_diff(gap, on_patch, on_fit);
  const double at_equal_params = vec3_length(gap);
  if (at_equal_params <= floor) return at_equal_params;
  // The fit's parameterisation drifts from the patch's near the boundary, so the gap at equal
  // parameters is often well above the distance: one Gauss-Newton step along the fit finds a
  // nearer point of it, whose distance bounds the deviation from above just as well.
  const double E = vec3_dot(d1[0], d1[0]), F = vec3_dot(d1[0], d1[1]), G = vec3_dot(d1[1], d1[1]);
  const double det = E * G - F * F;
  if (det > g_direction_tolerance * E * G) {
    const double ru = vec3_dot(gap, d1[0]), rv = vec3_dot(gap, d1[1]);
    // Kept on the fit's box: beyond it the spline's end spans are continued, off the surface.
    Interval u_box, v_box;
    u_range(&u_box);
    v_range(&v_box);
    const Param2 stepped(std::clamp(uv.u + (G * ru - F * rv) / det, u_box.low, u_box.high),
                         std::clamp(uv.v + (E * rv - F * ru) / det, v_box.low, v_box.high));
    fit_evaluate(fit, stepped, &on_fit, nullptr, nullptr);
    const double after_step = vec3_length(point3_diff(gap, on_patch, on_fit));
    if (after_step <= floor) return after_step;
  }
  return distance_to_fit(fit, on_patch, uv);
}

void NSidedPatch::fit_error(int a, int b, const double *u, const double *v,
                            SplineSurfaceData *fit, double tol, double *deviation) const {
  // For n = 4, the cell midpoints, column by column, a column left once the tolerance is
  // exceeded. Otherwise the boundary alone: the fit is worst along it and at the corners, where
  // the extension outside meets the patch, and the interpolation error inside stays well below.
  double largest = 0.0;
  if (n_sides == 4) {
    for (int i = 0; i + 1 < a; ++i)
      for (int j = 0; j + 1 < b; ++j) {
        const Param2 mid(0.5 * (u[i] + u[i + 1]), 0.5 * (v[j] + v[j + 1]));
        const double d = bounded_deviation(fit, mid, largest / MIDPOINT_SAFETY) * MIDPOINT_SAFETY;
        if (d <= largest) continue;
        largest = d;
        if (largest > tol) break;
      }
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
