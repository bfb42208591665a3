#pragma once

#include <ostream>

#include "runtime/containers/generic_array.h"
#include "runtime/containers/homogeneous_point.h"
#include "runtime/containers/knot_array.h"

struct SplineSurfaceData;
class LoftSection;

// Control net record from which a reference builds its surface: count u rows of count v
// HomogeneousPoints, knots in the flat convention of loft sections (the clamped vector without
// its first and last knot).
struct SplineNetInit {
  int degree_u;
  int degree_v;
  int rational;
  GenericArray rows;
  KnotArray u_knots;
  KnotArray v_knots;
  int periodic_u;
  int periodic_v;
};

// Shared handle on a spline surface for the lofting code. Copies share one surface; the last
// release destroys it unless it was borrowed (wrap) or handed out (take_data).
class SplineSurfaceRef {
 public:
  SplineSurfaceRef() = default;
  SplineSurfaceRef(const SplineSurfaceRef &src) { share(src); }
  SplineSurfaceRef &operator=(const SplineSurfaceRef &src) { return share(src); }
  ~SplineSurfaceRef() { release(); }

  bool is_filled() const { return use_cell != nullptr; }
  void release();
  SplineSurfaceRef &share(const SplineSurfaceRef &src);
  // False (and an empty reference) when the net does not make a surface.
  bool from_net(SplineNetInit &record);
  SplineSurfaceRef &wrap(SplineSurfaceData *surface);
  SplineSurfaceRef &deep_copy(SplineSurfaceRef &out) const;
  SplineSurfaceData *take_data();
  SplineSurfaceData *data() const { return data_; }

  int count_u() const { return count_u_; }
  int count_v() const { return count_v_; }
  int degree_u() const { return degree_u_; }
  int degree_v() const { return degree_v_; }
  int is_rational() const { return rational_; }
  int periodic_u() const { return 0; }
  int periodic_v() const { return 0; }
  int use_count() const { return use_cell != nullptr ? *use_cell : 0; }

  double knot_u(int i) const;
  double knot_v(int j) const;
  KnotArray &knots_u(KnotArray &out) const;
  KnotArray &knots_v(KnotArray &out) const;
  HomogeneousPoint control_point(int i, int j) const;
  GenericArray &control_net(GenericArray &out) const;
  GenericArray &corner_params(GenericArray &out) const;
  HomogeneousPoint point_at(const HomogeneousPoint &uv) const;

  // The boundary flags of the four sides: a flagged side is collapsed to a point.
  int side_flag_u_start() const;
  int side_flag_u_end() const;
  int side_flag_v_start() const;
  int side_flag_v_end() const;
  // The flag of side 0 (v start), 1 (u end), 2 (v end) or 3 (u start); 0 for any other side.
  int side_is_degenerate(int side) const;
  // Mean length of the control polygons along v (across_v set: the lines of constant u index)
  // or along u.
  double mean_polygon_length(int across_v) const;
  // The boundary section of a side: position row its control points in increasing parameter,
  // derivative row (index -1) the net's steps from the side into the surface, scaled by the
  // cross degree over the relative length of the span at the side and divided by the mean
  // control polygon length across.
  LoftSection &side_section(LoftSection &out, int side) const;
  // Control points row by row, then the u and v knots.
  std::ostream &print(std::ostream &out) const;

  // Strips between consecutive breaks; a break that is no knot of full multiplicity is first
  // inserted to that multiplicity in a copy, so every strip boundary is a row of the net.
  GenericArray &split_u(GenericArray &out, KnotArray *breaks) const;
  GenericArray &split_v(GenericArray &out, KnotArray *breaks) const;

 private:
  GenericArray &split(GenericArray &out, KnotArray *breaks, int in_v) const;

  SplineSurfaceData *data_ = nullptr;
  int *use_cell = nullptr;
  int *handed_out_cell = nullptr;
  int count_u_ = 0;
  int count_v_ = 0;
  int degree_u_ = 0;
  int degree_v_ = 0;
  int rational_ = 0;
};

extern ElementType g_spline_surface_ref_type;

// Every reference of an array (elements of g_spline_surface_ref_type), and every array of a
// grid of such arrays.
std::ostream &spline_surface_refs_print(std::ostream &out, GenericArray &refs);
std::ostream &spline_surface_ref_grid_print(std::ostream &out, GenericArray &grid);
// The k-th reference of every inner array of the grid, shared into out.
GenericArray &spline_surface_ref_grid_column(GenericArray &grid, GenericArray &out, int k);
// column[i] shared into grid[i][k]; returns the number of inner arrays.
int spline_surface_ref_grid_set_column(GenericArray &grid, GenericArray &column, int k);
