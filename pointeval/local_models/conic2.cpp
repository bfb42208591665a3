/*
 * Reads geometry off a conic given by coefficients about an origin: its centre, points near the
 * origin, branch directions, extent and curvature. Conic2 rotates its coefficients into a
 * principal frame without a cross term, DiagonalConic2 answers there with plain formulas, and
 * Conic2 rotates the answer back, still relative to the origin. The frame is built on first use
 * and cached; construction, copying and assignment drop it. Code that writes a coefficient
 * directly once the frame exists goes on reading the old frame. Answers that do not exist travel
 * as the unset marker, which the rotations pass through.
 */
#include "pointeval/local_models/conic2.h"

#include <cmath>

#include "pointeval/local_models/local_search_constants.h"
#include "pointeval/evaluation/unset_value.h"

// g_direction_tolerance is constant-initialised, so it holds its value before this runs.
const double g_conic_tolerance = std::pow(g_direction_tolerance, CONIC_TOLERANCE_POWER);

namespace {

// Testing u alone is enough, since an unset point carries the marker in both coordinates; exact
// comparison works because the marker is only ever copied.
bool is_unset(const Param2 &q) { return q.u == g_unset_double; }

}  // namespace

// --- principal frame -------------------------------------------------------------------------

Param2 DiagonalConic2::centre() const {
  const double tol = g_direction_tolerance;
  const bool has_a = std::fabs(A) > tol, has_c = std::fabs(C) > tol;
  if (!has_a && !has_c) return g_unset_param2;
  // With a single usable coefficient the other coordinate stays 0, which avoids dividing by a
  // value near 0 and still gives a step along the usable axis.
  return Param2(has_a ? -D / (2.0 * A) : 0.0, has_c ? -E / (2.0 * C) : 0.0);
}

Param2 DiagonalConic2::ray_point(double dx, double dy) const {
  // The origin lies on the conic: t = 0 is the root nearest 0 (and e = 0 would divide 0 by 0).
  if (F == 0.0) return Param2(0.0, 0.0);
  // Along t (dx, dy) the conic reads g t^2 + 2 e t + F = 0, so h is a quarter of the usual
  // discriminant.
  const double g = A * dx * dx + C * dy * dy;
  const double e = (D * dx + E * dy) / 2.0;
  const double h = e * e - F * g;
  double t;
  if (h >= 0.0) {
    // The root nearest 0 is written as F over the denominator of larger magnitude, so no close
    // numbers are subtracted and g = 0 needs no case of its own. For g = 1, e = -2, F = 3 the
    // roots are 1 and 3: h = 1, r = 1 and t = 3 / (1 + 2) = 1.
    const double r = std::sqrt(h);
    // r - e vanishes only when g = e = 0: the conic's value is F all along the line, and the
    // origin is as close as any point of it.
    if (e <= 0.0)
      t = r - e == 0.0 ? 0.0 : F / (r - e);
    else
      t = -F / (e + r);
  } else {
    // Without a real root, t goes to the extremum of the quadratic, where the conic's value along
    // the line is closest to 0.
    t = -e / g;  // h < 0 needs F g > 0, so g is not 0
  }
  return Param2(t * dx, t * dy);
}

Param2 DiagonalConic2::near_point() const {
  const double tol = g_direction_tolerance;
  if (std::fabs(A) < tol && std::fabs(C) < tol) {
    if (std::fabs(D) < tol && std::fabs(E) < tol) return g_unset_param2;
    // Only the line D x' + E y' + F = 0 is left, and the result is the foot of the perpendicular
    // from the origin. D = 3, E = 4, F = -25 gives s = -1 and the point (3, 4).
    const double s = F / (D * D + E * E);
    return Param2(-s * D, -s * E);
  }
  const bool x_term = std::fabs(A) >= tol || std::fabs(D) >= tol;
  const bool y_term = std::fabs(C) >= tol || std::fabs(E) >= tol;
  if (x_term && y_term) {
    const double dy_disc = E * E + CONIC_DISCRIMINANT_FACTOR * C * F;
    const double dx_disc = D * D + CONIC_DISCRIMINANT_FACTOR * A * F;
    if (dy_disc < 0.0 || dx_disc < 0.0) {
      // The negative discriminant is the smaller one, so its axis coefficient is not 0. A zero
      // s + D (or s + E) leaves no direction: the centre is the nearest point then too.
      if (dy_disc < dx_disc) {
        const double h = dy_disc / C;
        const double g = h * A + D * D;
        if (g < 0.0) return centre();
        // Giving the root D's sign means s + D adds magnitudes instead of cancelling, so it is 0
        // only when both are 0.
        const double s = std::copysign(std::sqrt(g), D);
        if (s + D == 0.0) return centre();
        return ray_point(h / (s + D) - s / C, -E / C);
      }
      const double h = dx_disc / A;
      const double g = h * C + E * E;
      if (g < 0.0) return centre();
      const double s = std::copysign(std::sqrt(g), E);
      if (s + E == 0.0) return centre();
      return ray_point(-D / A, h / (s + E) - s / A);
    }
  }
  if (D != 0.0 || E != 0.0) return ray_point(D, E);
  // Here D = E = 0, so x2 and y2 are the squared distances at which the conic cuts the two axes,
  // with -1 for an axis that has no coefficient. The nearer real cut wins: A = 1, C = 4, F = -4
  // gives x2 = 4, y2 = 1 and the point (0, 1). When both are negative no axis is cut, and the
  // origin stands in.
  const double x2 = std::fabs(A) >= tol ? -F / A : -1.0;
  const double y2 = std::fabs(C) >= tol ? -F / C : -1.0;
  if (x2 < 0.0 && y2 < 0.0) return Param2(0.0, 0.0);
  if (y2 >= 0.0 && (x2 <= 0.0 || x2 >= y2)) return Param2(0.0, std::sqrt(y2));
  return Param2(std::sqrt(x2), 0.0);
}

Param2 DiagonalConic2::gradient_point() const {
  const double tol = g_direction_tolerance;
  if (std::fabs(D) <= tol && std::fabs(E) <= tol) return Param2(0.0, 0.0);
  const double n = D * D + E * E;
  // F is left out, so the frame origin is taken to lie on the conic. Along t (D, E) the equation
  // is then q t^2 + n t = 0, whose root other than 0 is -n / q. D = 2, E = 0, A = 1 gives n = q =
  // 4 and the point (-2, 0).
  const double q = A * D * D + C * E * E;
  // Both q and n grow with the square of the gradient, so comparing q with tol * n makes the test
  // independent of the gradient's length.
  if (std::fabs(q) <= tol * n) return g_unset_param2;
  return Param2(-(n / q) * D, -(n / q) * E);
}

Param2 DiagonalConic2::vertex_u() const {
  if (std::fabs(A) <= g_direction_tolerance) return g_unset_param2;
  return Param2(-D / (2.0 * A), 0.0);
}

Param2 DiagonalConic2::vertex_v() const {
  if (std::fabs(C) <= g_direction_tolerance) return g_unset_param2;
  return Param2(0.0, -E / (2.0 * C));
}

Param2 DiagonalConic2::vertex() const { return std::fabs(A) >= std::fabs(C) ? vertex_u() : vertex_v(); }

namespace {

// The branch directions of the frame's conic: a and b are the two asymptotes of a hyperbola, the
// two senses of the open axis otherwise.
void diagonal_asymptotes(const DiagonalConic2 &f, ParamVec2 &a, ParamVec2 &b) {
  const double tol = g_direction_tolerance;
  const double sa = f.A < 0.0 ? -1.0 : 1.0, sc = f.C < 0.0 ? -1.0 : 1.0;
  if (std::fabs(f.A) > tol && std::fabs(f.C) <= tol) {
    a = b = ParamVec2(0.0, 1.0);
  } else if (f.A > tol && f.C < -tol) {
    // These directions solve A x'^2 + C y'^2 = 0: A = 4, C = -9 gives (3, 2) and (-3, 2), and 4 *
    // 9 - 9 * 4 = 0. Negating both coefficients swaps a and b, so the sign of the conic's value
    // decides which branch is first.
    a = ParamVec2(std::sqrt(-f.C), std::sqrt(f.A));
    b = ParamVec2(-std::sqrt(-f.C), std::sqrt(f.A));
  } else if (f.A < -tol && f.C > tol) {
    a = ParamVec2(-std::sqrt(f.C), std::sqrt(-f.A));
    b = ParamVec2(std::sqrt(f.C), std::sqrt(-f.A));
  } else if (std::fabs(f.A) > tol) {  // both beyond tol with one sign
    // Coefficients of one sign have no real asymptotes, so the direction follows the axis of the
    // smaller coefficient, along which the value changes more slowly.
    if (std::fabs(f.C) >= std::fabs(f.A)) {
      a = ParamVec2(-sc, 0.0);
      b = ParamVec2(sc, 0.0);
    } else {
      a = b = ParamVec2(0.0, sa);
    }
  } else {
    a = ParamVec2(-sc, 0.0);
    b = ParamVec2(sc, 0.0);
  }
}

}  // namespace

ParamVec2 DiagonalConic2::asymptote_a() const {
  ParamVec2 a, b;
  diagonal_asymptotes(*this, a, b);
  return a;
}

ParamVec2 DiagonalConic2::asymptote_b() const {
  ParamVec2 a, b;
  diagonal_asymptotes(*this, a, b);
  return b;
}

double DiagonalConic2::axis_extent() const {
  // Without a usable second-order part the division by x below would blow up, so a fixed small
  // extent is returned.
  if (A * A + C * C < g_resolution * g_resolution) return g_conic_tolerance;
  const double x = std::fabs(C) > std::fabs(A) ? C : A;
  // A conic that does not reach along its axis (the radicand's sign disagrees) has no extent.
  const double radicand = (x > 0.0 ? F + g_resolution : F - g_resolution) / x;
  // The resolution added to F's magnitude side keeps the extent positive for a conic through its
  // origin: with F = 0 it is sqrt(g_resolution / |x|).
  return radicand > 0.0 ? std::sqrt(radicand) : 0.0;
}

// --- Conic2 ----------------------------------------------------------------------------------

Conic2::Conic2() : Conic2(0.0, 0.0, 0.0, 0.0, 0.0, 0.0, Param2(0.0, 0.0), CONIC_KIND_UNCLASSIFIED) {}

Conic2::Conic2(double c0_, double c1_, double c2_, double c3_, double c4_, double c5_,
               const Param2 &origin_, int kind_)
    : origin(origin_), c0(c0_), c1(c1_), c2(c2_), c3(c3_), c4(c4_), c5(c5_), kind(kind_) {
  drop_frame();
}

Conic2::Conic2(const Conic2 &other)
    : origin(other.origin), c0(other.c0), c1(other.c1), c2(other.c2), c3(other.c3), c4(other.c4),
      c5(other.c5), kind(other.kind) {
  drop_frame();
}

Conic2 &Conic2::operator=(const Conic2 &other) {
  origin = other.origin;
  c0 = other.c0, c1 = other.c1, c2 = other.c2, c3 = other.c3, c4 = other.c4, c5 = other.c5;
  kind = other.kind;
  drop_frame();
  return *this;
}

void Conic2::set(double c0_, double c1_, double c2_, double c3_, double c4_, double c5_,
                 const Param2 &origin_) {
  *this = Conic2(c0_, c1_, c2_, c3_, c4_, c5_, origin_, CONIC_KIND_UNCLASSIFIED);
}

Conic2 *Conic2::clone() const { return new Conic2(*this); }

Conic2 *Conic2::clone_at(const Param2 &at) const {
  // The coefficients are relative to the origin, so moving the origin shifts the whole conic
  // without changing them. The caller owns the result, as with clone.
  Conic2 *copy = clone();
  copy->origin = at;
  return copy;
}

void Conic2::drop_frame() {
  // The marker in A is the only sign that the frame is missing; principal() tests nothing else.
  frame = DiagonalConic2{g_unset_double, 0.0, 0.0, 0.0, 0.0};
  cos_angle = 1.0;
  sin_angle = 0.0;
}

void Conic2::principal_frame() const {
  if (c4 == 0.0) {
    // Already diagonal: no angle to find, and atan2 would only add rounding.
    cos_angle = 1.0;
    sin_angle = 0.0;
    frame = DiagonalConic2{c3 / 2.0, c5 / 2.0, c1, c2, c0};
    return;
  }
  // This angle makes the x' y' coefficient vanish and leaves A above C. For c3 = c5 = 0, c4 = 1 it
  // is a quarter of pi, giving A = 0.5 and C = -0.5. The shortcut above keeps the axes as they are
  // and does not order A and C.
  const double angle = 0.5 * std::atan2(2.0 * c4, c3 - c5);
  const double co = std::cos(angle), si = std::sin(angle);
  cos_angle = co;
  sin_angle = si;
  frame.A = 0.5 * (c3 * co * co + c5 * si * si) + c4 * co * si;
  frame.C = 0.5 * (c3 * si * si + c5 * co * co) - c4 * co * si;
  frame.D = c1 * co + c2 * si;
  frame.E = c2 * co - c1 * si;
  frame.F = c0;
}

const DiagonalConic2 &Conic2::principal() const {
  // The cached frame and angle are mutable, so even const methods write to the conic on first use.
  if (frame.A == g_unset_double) principal_frame();
  return frame;
}

bool Conic2::is_point_like() const {
  const DiagonalConic2 &f = principal();
  return f.A * f.A + f.C * f.C < g_resolution * g_resolution;
}

Param2 Conic2::from_frame(const Param2 &q) const {
  if (is_unset(q)) return q;
  // Called for its side effect: cos_angle and sin_angle hold the rotation only once the frame has
  // been built.
  principal();
  return Param2(q.u * cos_angle - q.v * sin_angle, q.u * sin_angle + q.v * cos_angle);
}

Param2 Conic2::to_frame(const Param2 &q) const {
  if (is_unset(q)) return q;
  principal();
  return Param2(q.u * cos_angle + q.v * sin_angle, -q.u * sin_angle + q.v * cos_angle);
}

ParamDir2 Conic2::asymptote_a() const {
  const ParamVec2 a = principal().asymptote_a();
  // from_frame rotates without adding the origin, so it turns directions as well as points.
  const Param2 p = from_frame(Param2(a.du, a.dv));
  return ParamDir2(p.u, p.v);
}

ParamDir2 Conic2::asymptote_b() const {
  const ParamVec2 b = principal().asymptote_b();
  const Param2 p = from_frame(Param2(b.du, b.dv));
  return ParamDir2(p.u, p.v);
}

ParamDir2 Conic2::principal_axis_point(const ParamVec2 &d) const {
  const Param2 in_frame = to_frame(Param2(d.du, d.dv));
  // A tie picks the y' axis, as does d = 0.
  const Param2 axis = std::fabs(in_frame.v) >= std::fabs(in_frame.u) ? Param2(0.0, 1.0) : Param2(1.0, 0.0);
  const Param2 p = from_frame(axis);
  const ParamDir2 unit(p.u, p.v);
  ParamDir2 out = unit;
  if (param_vec2_dot(unit, d) < 0.0) param_dir2_neg(out, unit);
  return out;
}

Param2 Conic2::branch_point_towards(const ParamVec2 &d) const {
  const DiagonalConic2 &f = principal();
  if (d.du == 0.0 && d.dv == 0.0) return from_frame(f.vertex());
  const Param2 in_frame = to_frame(Param2(d.du, d.dv));
  // A direction mostly along y' asks for the axis point on x', where the derivative along x' is 0.
  // With A = 1, D = -4 that point is (2, 0).
  return from_frame(std::fabs(in_frame.v) >= std::fabs(in_frame.u) ? f.vertex_u() : f.vertex_v());
}

double Conic2::centre_offset_along(const ParamVec2 &d) const {
  const DiagonalConic2 &f = principal();
  const double tol = g_direction_tolerance;
  if (d.du == 0.0 && d.dv == 0.0) {
    // Unset rather than 0 / 0 for a conic without a second-order part.
    if (std::fabs(f.A) >= std::fabs(f.C))
      return std::fabs(f.A) > tol ? f.D / f.A * CONIC_CENTRE_OFFSET_FACTOR : g_unset_double;
    return std::fabs(f.C) > tol ? f.E / f.C * CONIC_CENTRE_OFFSET_FACTOR : g_unset_double;
  }
  const Param2 in_frame = to_frame(Param2(d.du, d.dv));
  // The axis is chosen by the same comparison, ties included, as in branch_point_towards, so a
  // turning-point search measures the offset its step removes. The sign is opposite to the
  // coordinate of the axis point.
  if (std::fabs(in_frame.v) >= std::fabs(in_frame.u)) {
    if (std::fabs(f.A) > tol) return f.D / (2.0 * f.A);
  } else if (std::fabs(f.C) > tol) {
    return f.E / (2.0 * f.C);
  }
  return g_unset_double;
}

double Conic2::curvature_at_origin() const {
  // An unclassified conic must show that its origin lies on the curve; a curve point is taken at
  // its word, and the other kinds have no curvature here.
  if (kind == CONIC_KIND_UNCLASSIFIED) {
    if (std::fabs(c0) > g_resolution) return g_unset_double;
  } else if (kind != CONIC_KIND_CURVE_POINT) {
    return g_unset_double;
  }
  const double g2 = c1 * c1 + c2 * c2;
  if (g2 <= g_direction_tolerance * g_direction_tolerance) return g_unset_double;
  // Negating the conic flips the sign. A circle of radius 2 through the origin, with c2 = -2, c3 =
  // c5 = 1 and the rest 0, gives -4 / (4 * 2) = -0.5.
  return (2.0 * c1 * c2 * c4 - c1 * c1 * c5 - c2 * c2 * c3) / (g2 * std::sqrt(g2));
}

int points_match(const Conic2 *conic, const Param2 &p) {
  const double a = p.u - conic->origin.u, b = p.v - conic->origin.v;
  if (std::fabs(a) > NORMALISED_HALF_PERIOD || std::fabs(b) > NORMALISED_HALF_PERIOD) return 0;
  const double lin = conic->c0 + conic->c1 * a + conic->c2 * b;
  if (std::fabs(lin) > g_resolution) return 0;
  // The conic's own value is the mean of lin and full, so holding both within g_resolution bounds
  // that value as well.
  const double full = lin + conic->c3 * a * a + 2.0 * conic->c4 * a * b + conic->c5 * b * b;
  return std::fabs(full) <= g_resolution ? 1 : 0;
}
