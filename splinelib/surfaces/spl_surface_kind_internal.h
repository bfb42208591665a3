#pragma once
// Helpers shared by the files of the surface classifier and its kind routines.

#include "splinelib/surfaces/spl_surface_internal.h"
#include "splinelib/surfaces/spl_surface_kind.h"

namespace spl_detail {

// Plain coordinates (three) and weight of a net node's control point.
void kind_node_point(const SplSurface *s, const SplNetNode *n, double *xyz, double *weight);
// Relative tolerance of the classifier for shapes of the given coordinate scale.
double kind_tolerance(double scale);

// The kind routine of record's kind: 1 when the point lies within tolerance of the surface at a
// foot inside the range, with (u, v) of that foot.
int kind_project(SplSurface *s, const SplSurfKind &record, const double *p, double *u,
                 double *v, double tolerance);

// The pieces of a direction whose stored knots each appear exactly twice, so that its spans are
// Bezier pieces of degree 2: the piece count (0 when the test fails, or above
// SPL_CONIC_MAX_PIECES) with the piece boundaries written to bounds.
int kind_bezier_pieces(const SplSurface *s, bool along_u, double *bounds);
// A conic piece from its plane control triangle a, b, e, weights w and parameter range [r, s].
void kind_set_piece(SplConicPiece *c, const double a[2], const double b[2], const double e[2],
                    const double w[3], double r, double s);
// Snaps x to lo or hi within g_spl_tol_param times the range; true when it then lies in it.
bool kind_snap_into_range(double *x, double lo, double hi);

// Kinds 3 to 6: recognised from the net (false leaves the record unspecified), and projected
// (kind 6 on a converted record).
bool classify_revolved(const SplSurface *s, SplSurfKind *k);
int project_revolved_kind(SplSurface *s, const SplSurfKind &k, const double *p, double *u,
                          double *v, double tolerance);

// Kind 6: the profile parameter of a point (radius, height) of the profile's half-plane from
// the converted record; false when the record has no profile curve or the point lies farther
// than the tolerance from it.
bool kind_profile_param(const SplSurfKind &k, const double plane[2], double tolerance,
                        double *t);

// Kind 2: recognised from the net, and projected.
bool classify_extruded(const SplSurface *s, SplSurfKind *k);
int project_extruded_kind(SplSurface *s, const SplSurfKind &k, const double *p, double *u,
                          double *v);

}  // namespace spl_detail
