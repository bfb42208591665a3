/*
 * Decides whether a surface collapses to a point at a parameter, and records a cone apex in a
 * face's domain. The point tests first turn a stored boundary parameter back into the surface's
 * own by adding the domain's offset; the surface tests then snap it onto a range end it nearly
 * touches, so that the surface is asked about the exact end value.
 */
#include "faceter/model/facet_domain_tests.h"

#include <cmath>

#include "faceter/model/facet_face_records.h"
#include "geometry/surfaces/surface_def.h"
#include "runtime/values/interval.h"

const double k_facet_domain_tol = 1.0e-9;
const double k_facet_domain_abs = 1.0;

namespace {

// The parameter snapped to the end of the range it lies within tol of.
double snapped_to_range(const Interval &range, double t, double tol) {
  if (!(range.length() > 0.0)) return t;
  // The tolerance grows with the values compared: for low = 0 and tol = 1e-9, t = 5e-10 lies
  // within (0 + 5e-10 + 1) * 1e-9 and becomes exactly 0.
  if (std::fabs(range.low - t) < (std::fabs(range.low) + std::fabs(t) + k_facet_domain_abs) * tol) return range.low;
  if (std::fabs(range.high - t) < (std::fabs(range.high) + std::fabs(t) + k_facet_domain_abs) * tol)
    return range.high;
  return t;
}

}  // namespace

void facet_domain_set_apex(const SurfaceDef *, FacetFaceDomain *domain, const FacetBoundaryPoint *point) {
  domain->state = FACET_DOMAIN_CONE_APEX;
  domain->u_offset = point->u;
}

int facet_surface_degenerate_u(const SurfaceDef *surface, double u, double tol) {
  Interval range;
  surface->u_range(&range, nullptr);
  return surface->is_degenerate_at_u(snapped_to_range(range, u, tol));
}

int facet_surface_degenerate_v(const SurfaceDef *surface, double v, double tol) {
  Interval range;
  surface->v_range(&range, nullptr);
  return surface->is_degenerate_at_v(snapped_to_range(range, v, tol));
}

int facet_point_degenerate_u(const SurfaceDef *surface, const FacetFaceDomain *domain,
                             const FacetBoundaryPoint *point) {
  const double u = point->u + (domain->u_shifted ? domain->u_offset : 0.0);
  return facet_surface_degenerate_u(surface, u, k_facet_domain_tol);
}

int facet_point_degenerate_v(const SurfaceDef *surface, const FacetFaceDomain *domain,
                             const FacetBoundaryPoint *point) {
  const double v = point->v + (domain->v_shifted ? domain->v_offset : 0.0);
  return facet_surface_degenerate_v(surface, v, k_facet_domain_tol);
}
