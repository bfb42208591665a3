#pragma once
// Face loops to trim loops: the closed chains of boundary points that a face's loops were
// collected into become polygons in one flat parameter rectangle. Chains are cut where the
// surface collapses (a cone's apex, a sphere's poles, the axis points of a torus whose tube meets
// its axis, the collapsed borders of a spline surface) and where they cross or run along the seam
// of a periodic direction; every piece then goes through the core's point buffer, which merges
// coincident points into loop nodes. Every boundary point gets its node and loop (flag 0x10).

struct FacetBoundaryPoint;
struct FacetFaceDomain;
struct FacetLoop;
struct FacetUVBox;
class SurfaceDef;

// A jump between neighbours larger than this fraction of a period is a seam crossing.
extern const double k_facet_seam_fraction;
// Two parameter points closer than this in both coordinates are one.
extern const double k_facet_point_tol;
// The relative tolerance with which a parameter is at a seam, an apex or an axis point.
extern const double k_facet_rel_tol;
// The latitude of a sphere's poles and the longitude step over a pole.
extern const double k_facet_pole_u;
extern const double k_facet_half_turn;

// The trim loops of the domain's chains (a list, newest first), or null for a null domain; box is
// grown by every parameter point made here. New points go to the face's work rings. The domain
// keeps its records; those that were cut are left empty (kind 0 or -1) beside their pieces.
FacetLoop *facet_face_trim_loops(const SurfaceDef *surface, FacetFaceDomain *domain, FacetUVBox *box);

// 1 when a chain from first to last closes on itself: both points name one model vertex and, in
// each closed direction, they lie on the same side of the seam.
int facet_loop_closes(const SurfaceDef *surface, const FacetBoundaryPoint *first, const FacetBoundaryPoint *last);

// The seam value on the other side of x in u (u_dir 1) or v: the period when x is 0, else 0.
double facet_other_seam_value(const FacetFaceDomain *domain, int u_dir, double x);
