/*
 * Checks when a line of constant surface parameter counts as collapsed to a point, and how an apex
 * is recorded in a face domain. Spheres supply the collapsing lines, at u of plus and minus pi/2.
 * The same question is asked with a bare parameter and with a boundary point, whose parameter is
 * first moved by the domain's offset if the domain is shifted.
 */
#include "faceter/model/facet_domain_tests.h"

#include <gtest/gtest.h>

#include <cmath>

#include "faceter/model/facet_face_records.h"
#include "geometry/surfaces/sphere_def.h"

namespace {

TEST(FacetDomainTests, SphereCollapsesAtItsPolesWithinTheTolerance) {
  const Point3 centre(0, 0, 0);
  const SphereDef sphere(&centre, 2.0);
  const double pole = M_PI / 2.0;
  struct Case {
    double u, tol;
    int expected;
  };
  const Case cases[] = {
      {pole, 0.0, 1},
      {-pole, 0.0, 1},
      {pole - 1e-12, 1e-9, 1},
      {-pole + 1e-12, 1e-9, 1},
      {pole - 1e-6, 1e-9, 0},
      {pole - 1e-6, 1e-3, 1},
      {0.0, 1e-3, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.u << " tol " << c.tol);
    EXPECT_EQ(facet_surface_degenerate_u(&sphere, c.u, c.tol), c.expected);
  }
  EXPECT_EQ(facet_surface_degenerate_v(&sphere, 0.0, 1e-3), 0) << "no line of constant v collapses";
}

TEST(FacetDomainTests, PointsAreTestedAtTheirSurfaceParameter) {
  const Point3 centre(0, 0, 0);
  const SphereDef sphere(&centre, 1.0);
  FacetFaceDomain domain;
  FacetBoundaryPoint point;
  // Stored one short of the pole: only with the offset of 1 added does u come to pi/2.
  point.u = M_PI / 2.0 - 1.0;
  domain.u_offset = 1.0;
  EXPECT_EQ(facet_point_degenerate_u(&sphere, &domain, &point), 0) << "the offset counts only when shifted";
  domain.u_shifted = 1;
  EXPECT_EQ(facet_point_degenerate_u(&sphere, &domain, &point), 1);
  EXPECT_EQ(facet_point_degenerate_v(&sphere, &domain, &point), 0);
}

TEST(FacetDomainTests, ApexIsKeptAsTheStoredParameter) {
  FacetFaceDomain domain;
  domain.u_shifted = 1;
  domain.u_offset = 5.0;
  FacetBoundaryPoint apex;
  apex.u = 0.75;
  // The apex's u replaces the offset as it stands, so 5.0 gives way to 0.75 although the domain is
  // still marked as shifted.
  facet_domain_set_apex(nullptr, &domain, &apex);
  EXPECT_EQ(domain.state, FACET_DOMAIN_CONE_APEX);
  EXPECT_EQ(domain.u_offset, 0.75);
}

}  // namespace
