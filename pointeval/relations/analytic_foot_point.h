#pragma once
// The foot of the perpendicular from a point onto an analytic surface: the surface's own
// projection, and for a cone or cylinder over an elliptic base the stationary points of the
// distance to the ellipse found by the root search of a relation in the ellipse angle.

#include "pointeval/evaluation/point_relation.h"

class SurfaceDef;

// f(t) = A sin t cos t - B sin t + C cos t: minus the derivative of half the squared distance
// from the point (X, Y) to the ellipse (a cos t, b sin t) when A = a^2 - b^2, B = a X, C = b Y.
class FixedPointRelation final : public PointRelation {
 public:
  FixedPointRelation(double A_, double B_, double C_) : A(A_), B(B_), C(C_) {}

  PointRecord *evaluate(double t) override;
  // Only an exactly flat f is tangential: its roots are the stationary points looked for.
  int is_tangential(const PointRecord *r) override { return r->first == 0.0 ? 1 : 0; }
  // Searches the quarter turn of the signs of (x, y), then that of (B, C) when it differs.
  void solve_quadrants(double x, double y);

  PointRecord record;
  double A, B, C;
};

// The foot point of p on the non-parametric surface; among several stationary points on an
// elliptic cone or cylinder the one nearest hint.
Point3 *analytic_foot_point(Point3 *out, const SurfaceDef *surface, const Point3 *p,
                            const Point3 *hint);
