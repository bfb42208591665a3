#pragma once
// The local second-order model of an intersection in a parameter plane: the zero set of
// c0 + c1 x + c2 y + (1/2) c3 x^2 + c4 x y + (1/2) c5 y^2 in x = u - ou, y = v - ov about an
// origin (ou, ov), with its principal frame computed on first use. Unset results are
// g_unset_double or g_unset_param2.

#include "runtime/values/param2.h"

// g_direction_tolerance to a fixed power, made at load: the extent of a conic without a
// second-order part.
extern const double g_conic_tolerance;

// The conic A x'^2 + C y'^2 + D x' + E y' + F = 0 in its principal frame, where
// (x, y) = (x' cos - y' sin, x' sin + y' cos). All points are in frame coordinates.
struct DiagonalConic2 {
  double A, C, D, E, F;

  // (-D / 2A, -E / 2C), a coordinate 0 whose coefficient is within g_direction_tolerance;
  // unset when both are.
  Param2 centre() const;
  // The point t (dx, dy) of the conic with the root t nearest 0; the closest approach when the
  // line misses the conic.
  Param2 ray_point(double dx, double dy) const;
  // A point of the conic near the frame origin; unset for a conic without any term.
  Param2 near_point() const;
  // The second intersection with the conic of the line through the origin along (D, E).
  Param2 gradient_point() const;
  // The axis points (-D / 2A, 0) and (0, -E / 2C), unset when the coefficient is within
  // g_direction_tolerance; vertex takes the axis of the larger coefficient.
  Param2 vertex_u() const;
  Param2 vertex_v() const;
  Param2 vertex() const;
  // The two asymptote directions (branch directions of a point of crossing), not normalised.
  ParamVec2 asymptote_a() const;
  ParamVec2 asymptote_b() const;
  // How far the conic reaches along its stronger axis from the frame origin.
  double axis_extent() const;
};

// Values of Conic2::kind.
enum ConicKind {
  CONIC_KIND_CURVE_POINT = 0,     // a regular point of the curve; its curvature is always asked
  CONIC_KIND_SINGULAR_POINT = 1,  // the gradient vanishes
  CONIC_KIND_TURNING_POINT = 2,   // a turning point with respect to a direction
  CONIC_KIND_UNCLASSIFIED = 3,    // the default; curvature only when the origin is on the conic
};

class Conic2 {
 public:
  Conic2();
  Conic2(double c0, double c1, double c2, double c3, double c4, double c5, const Param2 &origin,
         int kind);
  // Coefficients, origin and kind; the frame is left to be recomputed.
  Conic2(const Conic2 &other);
  Conic2 &operator=(const Conic2 &other);
  virtual ~Conic2() = default;

  // New coefficients and origin; kind 3, frame unset.
  virtual void set(double c0, double c1, double c2, double c3, double c4, double c5,
                   const Param2 &origin);
  // A heap copy of the most derived kind, owned by the caller.
  virtual Conic2 *clone() const;
  Conic2 *clone_at(const Param2 &origin) const;

  // The conic in its principal frame, computed on first use.
  const DiagonalConic2 &principal() const;
  void principal_frame() const;
  // A relative point into and out of the principal frame; an unset point passes unchanged.
  Param2 from_frame(const Param2 &q) const;
  Param2 to_frame(const Param2 &q) const;

  ParamDir2 asymptote_a() const;
  ParamDir2 asymptote_b() const;
  // The principal axis nearer d, oriented along d.
  ParamDir2 principal_axis_point(const ParamVec2 &d) const;
  // The axis point of the principal axis across d (relative to the origin); the vertex for d = 0.
  Param2 branch_point_towards(const ParamVec2 &d) const;
  // The centre's offset along the principal axis chosen by d; unset without a usable coefficient.
  double centre_offset_along(const ParamVec2 &d) const;
  // The signed curvature of the curve at the origin, as the kind allows; unset for a vanishing
  // gradient.
  double curvature_at_origin() const;

  // c3^2 + c4^2 + c5^2 and c1^2 + c2^2.
  double second_order_sum() const { return c3 * c3 + c4 * c4 + c5 * c5; }
  double gradient_squared() const { return c1 * c1 + c2 * c2; }
  // A^2 + C^2 of the principal frame below g_resolution^2: no usable second-order part.
  bool is_point_like() const;

  mutable DiagonalConic2 frame;
  mutable double cos_angle = 1.0, sin_angle = 0.0;
  Param2 origin;
  double c0, c1, c2, c3, c4, c5;
  int kind;

 private:
  void drop_frame();
};

// 1 when p lies on the conic: within half a period of the origin, and both the linear part and
// the linear part plus the doubled quadratic part within g_resolution.
int points_match(const Conic2 *conic, const Param2 &p);
