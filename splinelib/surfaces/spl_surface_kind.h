#pragma once
// Surfaces of a recognised analytic shape and their closed-form projections. The classifier
// reads a surface's net and answers a kind number with a record of the shape's frame; the kind
// routines then place a point on the surface without a search.

#include "splinelib/spline_library.h"

// Kind numbers of the classifier.
enum SplSurfKindCode {
  SPL_KIND_GENERAL = 0,        // no closed form: the subdivision search serves
  SPL_KIND_PLANAR = 1,         // parallelogram, parameters affine in the plane
  SPL_KIND_EXTRUDED = 2,       // conic chain in a plane swept along a straight line
  SPL_KIND_CONICAL = 3,        // line segment revolved about the axis (cone or cylinder)
  SPL_KIND_REVOLVED_FULL = 4,  // conic chain revolved a full turn
  SPL_KIND_REVOLVED = 5,       // conic chain revolved less than a full turn
  SPL_KIND_REVOLVED_CONVERTED = 6,  // any other profile revolved: projected on a converted record
  SPL_KIND_BILINEAR = 21,      // one bilinear patch
};

constexpr int SPL_CONIC_MAX_PIECES = 16;
// Control points along a direction of a recognised surface of revolution.
constexpr int SPL_KIND_MAX_POINTS = 2 * SPL_CONIC_MAX_PIECES + 1;

// A rational quadratic arc in a plane: control triangle start a, apex b, end c with weights w,
// implicit shape constant k = w0 w2 / (4 w1^2), the tolerance of its implicit residual, and the
// parameter range [r, s] it covers.
struct SplConicPiece {
  double a[2], b[2], c[2];
  double w[3];
  double k;
  double tol;
  double r, s;
};

struct SplConicChain {
  int count;
  SplConicPiece piece[SPL_CONIC_MAX_PIECES];
};

// Frame and data of a recognised shape. direction names the parameter of the straight or
// profile direction: 1 u, 2 v (the other one is the conic chain's or the circle's).
struct SplSurfKind {
  int kind;
  int direction;
  double origin[3];
  // Kind 1: the u axis, the v axis (the whole ranges) and the unit normal. Kind 2: two unit
  // vectors of the base plane and its unit normal. Kinds 3 to 6: two unit vectors of the circle
  // plane (the first towards the seam) and the unit axis.
  double axis[3][3];
  double gram[3];       // kind 1: a.a, a.b, b.b of the two axes
  double extrusion[3];  // kind 2: the whole straight direction, from the base row to the other
  double radius[2];     // kind 3: radii at the two ends of the line
  double height[2];     // kind 3: axial coordinates of the two ends
  double seam;          // kinds 3 to 6: the angular parameter at the start of the circle
  int full_turn;        // kind 6: 1 when the circle direction makes a full turn
  SplConicChain chain;  // kind 2: the base row in (axis[0], axis[1]); kinds 4, 5: the profile
                        // as (radius, height)
  SplConicChain circle; // kinds 3 to 6: the circle direction at unit radius in (axis[0], axis[1])
  // Kind 6: the profile's control points as (radius, height, weight), and the converted record:
  // the profile as a plane curve (radius, height) over the profile range, owned by the record
  // once spl_surf_kind_convert made it, released by spl_surf_kind_free.
  int profile_count;
  double profile_points[SPL_KIND_MAX_POINTS][3];
  SplCurve *profile;
};

// The kind of a three-dimensional surface; record receives the shape (may be null).
int spl_surf_kind(const SplSurface *surface, SplSurfKind *record);

// Kind routines: 1 when the point lies within tolerance of the surface at a foot inside the
// parameter range, with (u, v) of that foot; 0 otherwise or for a surface of another kind.
int spl_surf_project_planar(SplSurface *surface, const double *point, double *u, double *v,
                            double tolerance, int *status);
int spl_surf_project_extruded(SplSurface *surface, const double *point, double *u, double *v,
                              double tolerance, int *status);
int spl_surf_project_conical(SplSurface *surface, const double *point, double *u, double *v,
                             double tolerance, int *status);
// Kinds 4 and 5.
int spl_surf_project_revolved(SplSurface *surface, const double *point, double *u, double *v,
                              double tolerance, int *status);
int spl_surf_project_bilinear(SplSurface *surface, const double *point, double *u, double *v,
                              double tolerance, int *status);

// Kind 6. spl_surf_kind_convert makes the record's profile curve from a kind-6 record of the
// surface (1 when made; a record of another kind, or one already converted, is left alone and
// answers 0); spl_surf_project_revolved_c projects on a converted record, and
// spl_surf_kind_free releases what the conversion made (a null record or none made is a no-op).
int spl_surf_kind_convert(SplSurface *surface, SplSurfKind *record, int *status);
int spl_surf_project_revolved_c(SplSurface *surface, const double *point, double *u, double *v,
                                double tolerance, int *status, const SplSurfKind *record);
void spl_surf_kind_free(SplSurfKind *record);

// Parameter of a plane point on the chain (the first piece that accepts it); 1 when found.
int spl_conic_chain_project(const SplConicChain *chain, const double *point, double *t);
// Parameter in [r, s] of a plane point lying on the piece within its tolerance; 1 when found.
int spl_conic_piece_project(const SplConicPiece *piece, const double *point, double *t);
// Refines the local parameter t in [0, 1] of the piece's foot nearest to the point; 1 when the
// foot lies at an end (t is then 0 or 1).
int spl_conic_piece_solve(const SplConicPiece *piece, const double *point, double *t);
// De Casteljau on a quadratic of n coordinates: (1 - t)((1 - t)a + tb) + t((1 - t)b + tc).
void spl_quad_bezier_eval(const double *a, const double *b, const double *c, double t,
                          double *out, int n);
