#pragma once
// Small tests on a face's parameter domain that the faceting of its loops shares: where the
// surface collapses to a point, and the cone apex kept in the domain.

class SurfaceDef;
struct FacetFaceDomain;
struct FacetBoundaryPoint;

// Relative tolerance and offset with which a parameter is taken to be at its range's end.
extern const double k_facet_domain_tol;
extern const double k_facet_domain_abs;

// The domain remembers the cone's apex parameter: state 1, u_offset the point's stored u.
void facet_domain_set_apex(const SurfaceDef *surface, FacetFaceDomain *domain, const FacetBoundaryPoint *point);
// 1 when the line of constant u (v) collapses to a point at u, snapped to the range's end when
// within tol of it.
int facet_surface_degenerate_u(const SurfaceDef *surface, double u, double tol);
int facet_surface_degenerate_v(const SurfaceDef *surface, double v, double tol);
// The same at the point's surface parameter (its stored one plus the domain's offset).
int facet_point_degenerate_u(const SurfaceDef *surface, const FacetFaceDomain *domain,
                             const FacetBoundaryPoint *point);
int facet_point_degenerate_v(const SurfaceDef *surface, const FacetFaceDomain *domain,
                             const FacetBoundaryPoint *point);
