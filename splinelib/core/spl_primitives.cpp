// Composite primitives: the polygon skeleton, regular polygons, the arrow glyph, and the full
// revolution of a composite profile.

#include <cmath>

#include "splinelib/spline_library.h"

namespace {

// Barbs of the arrow: they run back from the tip by a fifth of the length and spread sideways
// by half of that.
constexpr double ARROW_BARB_BACK = -0.2;
constexpr double ARROW_BARB_SPREAD = 0.5;
constexpr int ARROW_BARBS = 4;

// Destroys a composite under construction when an allocation unwinds.
struct CompositeGuard {
  SplComposite *x;
  ~CompositeGuard() {
    if (x != nullptr) spl_ccurve_destroy(&x);
  }
  // Hands the composite to the caller; clearing x keeps the destructor from destroying it on the
  // way out.
  SplComposite *release() {
    SplComposite *r = x;
    x = nullptr;
    return r;
  }
};

struct CurveGuard {
  SplCurve *c;
  ~CurveGuard() {
    if (c != nullptr) spl_curve_destroy(&c);
  }
};

}  // namespace

// Member i is a line over the knots i to i + 1 whose two ends both sit at unit circle point i, so
// the lines have no length yet. spl_ccurve_regular_polygon relies on this order and count when it
// writes the real corners.
SplComposite *spl_ccurve_polygon_skeleton(int n) {
  if (n < 3) return nullptr;
  CompositeGuard guard{spl_ccurve_create(3)};
  for (int i = 0; i < n; ++i) {
    double p[3] = {0.0, 0.0, 0.0};
    spl_unit_circle_point(i, n, &p[0], &p[1]);
    SplCurve *member = spl_curve_make_line_knots(i, i + 1.0, p, p, 3);
    spl_ccurve_append(guard.x, member);
  }
  guard.x->state = SPL_CLOSED;
  return guard.release();
}

SplComposite *spl_ccurve_regular_polygon(int n, const double *centre, const double *radius,
                                         const double *normal) {
  if (n < 3 || centre == nullptr || radius == nullptr || normal == nullptr) return nullptr;
  double len = spl_vec_length(normal, 3);
  if (len <= g_spl_tol_point) return nullptr;
  double axis[3], w[3];
  spl_vec_scale(1.0 / len, normal, axis, 3);
  // w is perpendicular to the axis and, when radius is too, as long as radius, so c * radius + s *
  // w runs round a circle. With the axis along z and radius (2, 0, 0), w is (0, 2, 0).
  spl_vec_cross3(axis, radius, w);
  SplComposite *x = spl_ccurve_polygon_skeleton(n);
  if (x == nullptr) return nullptr;
  SplCurve *m = x->first;
  for (int i = 0; i < n && m != nullptr; ++i, m = m->next) {
    double c0, s0, c1, s1;
    spl_unit_circle_point(i, n, &c0, &s0);
    // The modulo gives the last member point 0 as its end, so it closes on the same coordinates
    // the first one starts from.
    spl_unit_circle_point((i + 1) % n, n, &c1, &s1);
    for (int k = 0; k < 3; ++k) {
      m->first_node->point[k] = centre[k] + c0 * radius[k] + s0 * w[k];
      m->end_node->point[k] = centre[k] + c1 * radius[k] + s1 * w[k];
    }
    spl_curve_box(m);
  }
  spl_ccurve_box(x);
  return x;
}

SplComposite *spl_ccurve_arrow(const double *base, const double *dir, const double *side1,
                               const double *side2, double length) {
  if (base == nullptr || dir == nullptr) return nullptr;
  double d[3], a[3], b[3];
  spl_vec_copy(dir, d, 3);
  if (spl_vec_normalise(d, 3) == 0) return nullptr;
  if (side1 != nullptr && side2 != nullptr) {
    spl_vec_copy(side1, a, 3);
    spl_vec_copy(side2, b, 3);
  } else if (side1 != nullptr) {
    spl_vec_copy(side1, a, 3);
    // The cross products keep a, b, d right-handed whichever side is given: d = z with side1 = x
    // gives b = y, and side2 = y gives a = x.
    spl_vec_cross3(d, side1, b);
  } else if (side2 != nullptr) {
    spl_vec_copy(side2, b, 3);
    spl_vec_cross3(side2, d, a);
  } else {
    double r[3];
    spl_vec_perpendicular_pair(d, r, a, b);
  }
  // A side parallel to d gives a zero cross product, which has no direction to normalise.
  if (spl_vec_normalise(a, 3) == 0 || spl_vec_normalise(b, 3) == 0) return nullptr;
  CompositeGuard guard{spl_ccurve_create(3)};
  guard.x->state = -1;
  double tip[3];
  if (length >= 0.0) {
    for (int k = 0; k < 3; ++k) tip[k] = base[k] + length * d[k];
    spl_ccurve_append(guard.x, spl_curve_make_line(base, tip, 3));
  } else {
    // A negative length asks for the barbs alone: the tip is the base itself and the magnitude
    // sizes the barbs.
    spl_vec_copy(base, tip, 3);
    length = -length;
  }
  const double back = length * ARROW_BARB_BACK;
  // For length 10, back is -2 and spread -1. The minus sign of spread does not matter, as each
  // side vector is used with both signs.
  const double spread = back * ARROW_BARB_SPREAD;
  const double *sides[ARROW_BARBS] = {a, a, b, b};
  for (int j = 0; j < ARROW_BARBS; ++j) {
    const double sign = j % 2 == 0 ? 1.0 : -1.0;
    double end[3];
    for (int k = 0; k < 3; ++k) end[k] = tip[k] + back * d[k] + sign * spread * sides[j][k];
    spl_ccurve_append(guard.x, spl_curve_make_line(tip, end, 3));
  }
  guard.x->state = -1;
  spl_ccurve_box(guard.x);
  return guard.release();
}

SplSurface *spl_ccurve_make_full_revolution(SplComposite *profile, const double *axis_point,
                                            const double *axis_dir, int reverse,
                                            double tolerance, int *status) {
  if (profile == nullptr) return nullptr;
  // The joined curve is needed only while the surface is made. If joining fails, status is left
  // unwritten.
  CurveGuard joined{spl_ccurve_to_curve(profile)};
  if (joined.c == nullptr) return nullptr;
  return spl_surf_make_full_revolution(joined.c, axis_point, axis_dir, reverse, tolerance, status);
}
