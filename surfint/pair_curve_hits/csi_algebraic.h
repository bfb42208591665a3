#pragma once
// Algebraic intersection of a rational polynomial curve (a line, an ellipse piece) with a plane,
// cone, sphere or torus: the curve is substituted into the surface's implicit equation, scaled so
// that the function is positive on the normal side and close to a fixed multiple of the distance
// near the surface, and its zeros in the parameter interval become IntersectionPoint records
// whose states come from the function's signs on either side. Lists are in ascending parameter
// order and belong to the caller.

#include "runtime/values/intersection_point.h"
#include "runtime/polynomials/poly_roots.h"
#include "runtime/polynomials/rational_poly_curve.h"

class ConeDef;
class PlaneDef;
class SphereDef;
class SurfaceDef;
class TorusDef;
class TraceOption;

extern TraceOption trace_csi_algebraic;

// The meetings of curve over [lo, hi] with surface, within tol; empty for a null surface or a kind
// other than plane, cone, sphere and torus.
IntersectionPoint *csi_algebraic(const RationalPolyCurve &curve, double lo, double hi, const SurfaceDef *surface,
                                 double tol);
IntersectionPoint *csi_algebraic_plane(const RationalPolyCurve &curve, double lo, double hi, const PlaneDef *plane,
                                       double tol);
// Points on the cone's other nappe are left out; a nearly flat cone's points are corrected onto
// the surface and their crossings checked against its normal.
IntersectionPoint *csi_algebraic_cone(const RationalPolyCurve &curve, double lo, double hi, const ConeDef *cone,
                                      double tol);
IntersectionPoint *csi_algebraic_sphere(const RationalPolyCurve &curve, double lo, double hi,
                                        const SphereDef *sphere, double tol);
// For a tube that reaches the axis only the points on the surface itself are kept.
IntersectionPoint *csi_algebraic_torus(const RationalPolyCurve &curve, double lo, double hi, const TorusDef *torus,
                                       double tol);

// The records of the zeros in roots (count of them) on curve over [lo, hi]; the array is deleted.
// A run along the surface that starts at lo or ends at hi and is shorter than g_resolution is no
// run: that side becomes undecided.
IntersectionPoint *csi_roots_to_hits(PolyRoot *roots, int count, const RationalPolyCurve &curve, double lo, double hi);

// The containment state of a RootSign: negative inside, positive outside, zero on; CS_UNDECIDED
// for ROOT_OPEN and any other value.
int root_sign_to_state(int code);
