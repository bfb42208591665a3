#pragma once
// Skinning: the spline surface through an ordered list of loft sections, cubic across them (u)
// and of the sections' common degree and knots along them (v). A section's derivative row (row
// +1 for the first section, row -1 for the others) gives the surface's u-derivative there.

#include "operations/loft/loft_section.h"
#include "operations/loft/spline_surface_ref.h"
#include "runtime/containers/generic_array.h"
#include "runtime/containers/knot_array.h"

// out (released first) receives the surface through the sections, an array of at least two
// LoftSections of one degree; the sections are refined, made rational and given their end rows
// on the way. Empty for fewer than two sections. 302001 when two consecutive sections coincide,
// or when the sections are empty or of other degrees.
SplineSurfaceRef &loft_skin(SplineSurfaceRef &out, GenericArray &sections);

// The across-section knots: one value per section at the running sum of the mean distances
// between consecutive sections (from 0), of multiplicity the section's row count, the end values
// of multiplicity 3. 302001 when two consecutive sections are closer than g_resolution.
KnotArray &loft_section_params(KnotArray &out, GenericArray &sections);

// Mean distance between corresponding Cartesian position points of two sections of one point
// count.
double loft_section_distance(LoftSection &a, LoftSection &b);

// Turns every derivative row into the cubic's control row beside its section and gives the
// first and last section an end row from their neighbours when they have none. params: the
// knots of loft_section_params.
void loft_derivatives_to_rows(GenericArray &sections, KnotArray &params);

// The end row R beside section a of a two-section loft towards b: where a and b are both smooth
// (at a closed seam, or at an interior knot of full multiplicity) and R is not, R's control point
// moves along the line from a towards b to where it lines up with its neighbours. Only R changes.
void loft_end_row_repair(GenericArray &row, LoftSection &a, LoftSection &b);

// At trace level 20: where the surface creases or changes speed across its knot lines, and where
// a knot line goes beyond the degree.
void loft_skin_report(SplineSurfaceRef &surface);
