#pragma once
// Edge sampling: every edge of a face's loops becomes a polyline of model points kept on the edge
// (FacetEdgeAttribute), and every half-edge turns those points into points of its face's
// parameter plane kept on the half-edge (FacetHalfEdgeAttribute). The faces on both sides of an
// edge so share one set of model points, and a face faceted again reuses them. Without limits in
// the settings a curve gets a fixed number of uniform steps by kind; with limits it is bisected
// adaptively by the core's curve sampler. The end points of every edge ring are exactly the
// model vertices.

class CurveDef;
class CurveEntity;
class Edge;
class FacetSettings;
class HalfEdge;
class PtrRing;
class SurfaceDef;
struct FacetBoundaryPoint;
struct FacetFaceDomain;
struct FacetUVBox;
struct Transform;

// Steps and tolerances of the sampling; see the source for their roles.
extern const double k_facet_domain_factor;
extern const double k_facet_ellipse_scale;
extern const double k_facet_ellipse_factor;
extern const double k_facet_ellipse_min_density;
extern const double k_facet_straight_abs;
extern const double k_facet_straight_tol;

// The number of boundary points of the half-edge, its ring (owned by its attribute) in *out_ring
// and box grown by their parameters; -1 for a null half-edge; a count below 1 from the edge is
// returned unchanged with no ring made. The surface type does not change the result.
int facet_half_edge_points(FacetFaceDomain *domain, HalfEdge *half_edge, const Transform *transform,
                           int surface_type, const SurfaceDef *surface, const FacetSettings *settings,
                           PtrRing **out_ring, FacetUVBox *box);
// The number of edge points of the edge, kept by its attribute (ring in *out_ring); -1 for null,
// 0 when its curve interval is empty.
int facet_edge_points(Edge *edge, const Transform *transform, const FacetSettings *settings, PtrRing **out_ring);
// A new edge point ring of the curve between the parameters (a period added when t1 <= t0);
// null when the interval stays empty.
void facet_curve_points(const CurveEntity *curve, double t0, double t1, const Transform *transform,
                        const FacetSettings *settings, PtrRing **out_ring);
// Adaptive sampling of the definition through the core's curve sampler (levels clamped to 2..16):
// a new ring in *out_ring, null without a definition or settings.
void fct_edge_sample(const CurveDef *definition, const Transform *transform, double t0, double t1,
                     const FacetSettings *settings, PtrRing **out_ring);
// Uniform step counts without limits, at least 4.
int facet_ellipse_steps(const CurveDef *definition, double t0, double t1);
int facet_spline_steps(const CurveDef *definition, double t0, double t1);

// The ring held by the edge's (half-edge's) attribute, or null; the half-edge form first stamps
// the edge's end vertices into the edge's ring.
PtrRing *facet_edge_ring(const Edge *edge);
PtrRing *facet_half_edge_ring(HalfEdge *half_edge);
// Keeps the ring in the edge's (half-edge's) attribute, logged, making the attribute when there is
// none; a ring it held before is released.
void facet_edge_ring_store(Edge *edge, PtrRing *ring);
void facet_half_edge_ring_store(HalfEdge *half_edge, PtrRing *ring);
// The ring's first point gets the vertex at the edge's low-parameter end and its last point the
// other (an edge without a curve gives its start vertex to both): flag 4, the vertex and its exact
// position. The ring defaults to the edge's own. 0 when edge or ring is missing, else 1.
int facet_edge_stamp_vertices(Edge *edge, PtrRing *ring);
// box := the parameters of the ring's boundary points; left clear for an empty ring.
void facet_ring_uvbox(PtrRing *points, FacetUVBox *box);
// The i-th boundary point gets the i-th edge point (and flag 8), for every edge point.
void facet_ring_link_edge_points(PtrRing *edge_points, PtrRing *points);

// Diagnostic lines on standard output: one mark per boundary point, 'e' for a point made from an
// edge point and '.' for one made in the parameter plane; and, only while
// g_facet_print_loop_nodes is set (the print clears it, so it prints once), 'n' for a point with
// a loop node and '.' without.
extern int g_facet_print_loop_nodes;
void facet_ring_print_edge_points(PtrRing *points);
void facet_ring_print_loop_nodes(PtrRing *points);

// A new boundary point ring of the edge points in the surface's parameters (a periodic direction
// brought into [0, period] of the domain's range after its offset), box grown by them; the ends
// of a ring of more than two points corrected at the seam.
void facet_edge_to_uv(const FacetFaceDomain *domain, const HalfEdge *half_edge, const SurfaceDef *surface,
                      PtrRing *edge_points, PtrRing **out_ring, FacetUVBox *box);
// An end point at an apex or pole (a degenerate value of one parameter) takes its neighbour's
// value of the other, periodic one.
void facet_degenerate_end_fix(const SurfaceDef *surface, const FacetFaceDomain *domain, FacetBoundaryPoint *point,
                              const FacetBoundaryPoint *neighbour);
// Puts an end point that lies on the far side of the seam from its neighbour onto the neighbour's
// side (0 or the period), in each periodic direction; box gets the point.
void facet_seam_end_fix(const SurfaceDef *surface, double u_period, double v_period, FacetBoundaryPoint *point,
                        const FacetBoundaryPoint *neighbour, FacetUVBox *box);
