#pragma once
// The breaks along the knot lines of a spline surface: where a knot reaches the degree the
// surface is only continuous and may crease (the tangent turns) or change speed (the tangent
// stays, its length jumps); beyond the degree it may tear.

#include <vector>

#include "runtime/values/param2.h"
#include "runtime/values/vector_types.h"

struct SplineSurfaceData;

class SurfaceKinkReport {
 public:
  // Inspects the surface's net at every interior knot of full or higher multiplicity; an empty
  // report for a null surface.
  explicit SurfaceKinkReport(SplineSurfaceData *surface);

  // The entries on lines of constant u (v) whose two vectors are not opposite and of one length:
  // their parameters and vectors; returns their number.
  int u_line_breaks(std::vector<Param2> &params, std::vector<Vector3> &first, std::vector<Vector3> &second) const;
  int v_line_breaks(std::vector<Param2> &params, std::vector<Vector3> &first, std::vector<Vector3> &second) const;
  // The entries on lines of constant u (v) at knots beyond the degree.
  int u_lines_over_degree(std::vector<Param2> &params) const;
  int v_lines_over_degree(std::vector<Param2> &params) const;

  // One entry: where on the knot line, the vectors pointing away from it to its two sides
  // (control legs, or minus the derivative before and the derivative after), the multiplicity.
  struct Entry {
    Param2 uv;
    Vector3 first;
    Vector3 second;
    int multiplicity;
  };
  const std::vector<Entry> &u_line_entries() const { return u_entries; }
  const std::vector<Entry> &v_line_entries() const { return v_entries; }

 private:
  std::vector<Entry> u_entries;
  std::vector<Entry> v_entries;
  int degree_u = 0;
  int degree_v = 0;
};
