// The sides of a surface reference: their boundary flags, their sections with the derivative
// across them, and the prints of references and their arrays.

#include "operations/loft/loft_section.h"
#include "operations/loft/spline_surface_ref.h"
#include "runtime/containers/homogeneous_array.h"
#include "runtime/values/interval.h"
#include "spline/surfaces/spline_surface_data.h"

namespace {

// Relative to the whole knot range, the tolerance under which clamping finds the side's knot
// already present: the tolerance under which knots merge anywhere.
constexpr double SIDE_CLAMP_TOLERANCE_FACTOR = KNOT_MERGE_TOLERANCE;

GenericArray *inner_at(GenericArray &grid, int i) { return static_cast<GenericArray *>(grid.get(i)); }

}  // namespace

// The library is asked at a parameter value, not by side, so each of the four flag methods first
// fetches the range and passes its low or high end.
int SplineSurfaceRef::side_flag_u_start() const {
  Interval range;
  return SplineSurfaceData::u_end_flag(SplineSurfaceData::u_range(range, data_).low, data_);
}

int SplineSurfaceRef::side_flag_u_end() const {
  Interval range;
  return SplineSurfaceData::u_end_flag(SplineSurfaceData::u_range(range, data_).high, data_);
}

int SplineSurfaceRef::side_flag_v_start() const {
  Interval range;
  return SplineSurfaceData::v_end_flag(SplineSurfaceData::v_range(range, data_).low, data_);
}

int SplineSurfaceRef::side_flag_v_end() const {
  Interval range;
  return SplineSurfaceData::v_end_flag(SplineSurfaceData::v_range(range, data_).high, data_);
}

int SplineSurfaceRef::side_is_degenerate(int side) const {
  switch (side) {
    case 0: return side_flag_v_start();
    case 1: return side_flag_u_end();
    case 2: return side_flag_v_end();
    case 3: return side_flag_u_start();
    default: return 0;
  }
}

// Sums every leg of the chosen polygons and divides by the number of polygons, not of legs: two
// lines with legs 1, 1 and 2, 2 give 6 / 2 = 3. Without lines, or with a single point along each,
// the result is 0.
double SplineSurfaceRef::mean_polygon_length(int across_v) const {
  const int lines = across_v ? count_u_ : count_v_;
  const int along = across_v ? count_v_ : count_u_;
  if (lines <= 0) return 0.0;
  double total = 0.0;
  for (int line = 0; line < lines; ++line)
    for (int k = 1; k < along; ++k)
      total += across_v ? homogeneous_point_distance(control_point(line, k - 1), control_point(line, k))
                        : homogeneous_point_distance(control_point(k - 1, line), control_point(k, line));
  return total / lines;
}

// out is emptied first, so every early return hands back an empty section. Sides 0 and 2 run along
// u and are crossed in v; sides 1 and 3 the other way round. The work happens on a handle that
// shares this surface until a knot has to be inserted.
LoftSection &SplineSurfaceRef::side_section(LoftSection &out, int side) const {
  out.release();
  if (data_ == nullptr || side < 0 || side > 3) return out;
  const int across_v = side == 0 || side == 2 ? 1 : 0;
  const int cross_degree = across_v ? degree_v_ : degree_u_;
  const int cross_count = across_v ? count_v_ : count_u_;
  const double u_start = knot_u(degree_u_ - 1), u_end = knot_u(count_u_ - 1);
  const double v_start = knot_v(degree_v_ - 1), v_end = knot_v(count_v_ - 1);
  // The scale comes from this surface's own spans, whatever clamping does to a copy.
  double span = 0.0, range = 0.0;
  switch (side) {
    // span is the knot span touching the side: flat index degree - 1 starts the range and count -
    // 1 ends it, so their inner neighbours are degree and count - 2.
    case 0: span = knot_v(degree_v_) - v_start; range = v_end - v_start; break;
    case 1: span = u_end - knot_u(count_u_ - 2); range = u_end - u_start; break;
    case 2: span = v_end - knot_v(count_v_ - 2); range = v_end - v_start; break;
    default: span = knot_u(degree_u_) - u_start; range = u_end - u_start; break;
  }
  const double polygon = mean_polygon_length(across_v);
  // Each of the three becomes a divisor below; a zero span means a repeated knot next to the side.
  if (span <= 0.0 || range <= 0.0 || polygon <= 0.0) return out;
  // Degree 3, a side span of 1 in a range of 2 and a mean polygon of 6 give 3 / 0.5 / 6 = 1.
  const double scale = (cross_degree / (span / range)) / polygon;

  SplineSurfaceRef work(*this);
  const int clamped = across_v ? SplineSurfaceData::v_clamped(data_) : SplineSurfaceData::u_clamped(data_);
  if (!clamped) {
    // Replaces the shared handle with a separate copy, so the insertion does not reach this
    // surface or other handles on it. Without clamping, the outer net row need not lie on the
    // side.
    deep_copy(work);
    const double side_value = side == 0 ? v_start : side == 1 ? u_end : side == 2 ? v_end : u_start;
    const double whole = across_v ? knot_v(degree_v_ + count_v_ - 2) - knot_v(0)
                                  : knot_u(degree_u_ + count_u_ - 2) - knot_u(0);
    SplineSurfaceData::insert_knot(side_value, cross_degree, work.data_, across_v, whole * SIDE_CLAMP_TOLERANCE_FACTOR);
    // The copied counts predate the insertion and would pick the wrong outer row on a far side.
    work.count_u_ = SplineSurfaceData::u_point_count(work.data_);
    work.count_v_ = SplineSurfaceData::v_point_count(work.data_);
  }
  const int far_side = side == 1 || side == 2;
  const int work_cross_count = across_v ? work.count_v_ : work.count_u_;
  const int edge = far_side ? work_cross_count - 1 : 0;
  // inner is the net row next to the edge, so the step points into the surface at both ends; on
  // far sides this runs against the parameter.
  const int inner = far_side ? work_cross_count - 2 : 1;
  if (cross_count < 2 || work_cross_count < 2) return out;
  const int n = across_v ? work.count_u_ : work.count_v_;
  KnotArray knots;
  across_v ? work.knots_u(knots) : work.knots_v(knots);
  GenericArray derivatives, edges;
  homogeneous_point_array(derivatives, n, n);
  homogeneous_point_array(edges, n, n);
  for (int k = 0; k < n; ++k) {
    const HomogeneousPoint e = across_v ? work.control_point(k, edge) : work.control_point(edge, k);
    const HomogeneousPoint i = across_v ? work.control_point(k, inner) : work.control_point(inner, k);
    HomogeneousPoint step, scaled;
    homogeneous_point_difference(step, i, e);
    homogeneous_point_scaled(scaled, step, scale);
    scaled.flags |= HP_VECTOR;
    *homogeneous_array_point(derivatives, k) = scaled;
    *homogeneous_array_point(edges, k) = e;
  }
  GenericArray rows(2, &g_generic_array_type, 0);
  // The derivative row comes first because its index in the section is -1, just below the position
  // row.
  rows.append(&derivatives);
  rows.append(&edges);
  out.init(LoftSectionInit{across_v ? degree_u_ : degree_v_, rows, 1, knots, 0});
  return out;
}

std::ostream &SplineSurfaceRef::print(std::ostream &out) const {
  if (data_ == nullptr) return out;
  for (int i = 0; i < count_u_; ++i) {
    for (int j = 0; j < count_v_; ++j) homogeneous_point_print(out, control_point(i, j)) << ' ';
    out << "| ";
  }
  KnotArray knots;
  knots_u(knots).print(out) << "| ";
  knots_v(knots).print(out) << "| " << '\n';
  return out;
}

std::ostream &spline_surface_refs_print(std::ostream &out, GenericArray &refs) {
  for (int i = 0; i < refs.count(); ++i) static_cast<SplineSurfaceRef *>(refs.get(i))->print(out);
  return out;
}

std::ostream &spline_surface_ref_grid_print(std::ostream &out, GenericArray &grid) {
  for (int i = 0; i < grid.count(); ++i) spline_surface_refs_print(out, *inner_at(grid, i));
  return out;
}

// An inner array with no element k is skipped, so the result can be shorter than the grid: counts
// 3, 1 and 3 with k = 2 give two handles. Position i then no longer matches grid[i], the pairing
// that spline_surface_ref_grid_set_column uses.
GenericArray &spline_surface_ref_grid_column(GenericArray &grid, GenericArray &out, int k) {
  out = GenericArray(grid.count(), &g_spline_surface_ref_type, 0);
  for (int i = 0; i < grid.count(); ++i)
    if (k >= 0 && k < inner_at(grid, i)->count()) out.append(inner_at(grid, i)->get(k));
  return out;
}

// Stops at the shorter of the two arrays and passes over inner arrays without element k, yet the
// return value is the full grid count. share releases whatever each cell held before.
int spline_surface_ref_grid_set_column(GenericArray &grid, GenericArray &column, int k) {
  const int count = grid.count();
  for (int i = 0; i < count && i < column.count(); ++i)
    if (k >= 0 && k < inner_at(grid, i)->count())
      static_cast<SplineSurfaceRef *>(inner_at(grid, i)->get(k))->share(*static_cast<SplineSurfaceRef *>(column.get(i)));
  return count;
}
