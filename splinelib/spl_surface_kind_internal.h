#pragma once
// Helpers shared by the files of the surface classifier and its kind routines.

#include "splinelib/spl_surface_internal.h"
#include "splinelib/spl_surface_kind.h"

namespace spl_detail {

// Plain coordinates (three) and weight of a net node's control point.
void kind_node_point(const SplSurface *s, const SplNetNode *n, double *xyz, double *weight);
// Relative tolerance of the classifier for shapes of the given coordinate scale.
double kind_tolerance(double scale);

// The kind routine of record's kind: 1 when the point lies within tolerance of the surface at a
// foot inside the range, with (u, v) of that foot.
int kind_project(SplSurface *s, const SplSurfKind &record, const double *p, double *u,
                 double *v, double tolerance);

// Kinds 3 to 5: recognised from the net (false leaves the record unspecified), and projected.
bool classify_revolved(const SplSurface *s, SplSurfKind *k);
int project_revolved_kind(SplSurface *s, const SplSurfKind &k, const double *p, double *u,
                          double *v, double tolerance);

}  // namespace spl_detail
