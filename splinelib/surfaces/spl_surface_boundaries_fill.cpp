// Coons surfaces bounded by four boundary curves, or by three with the fourth side collapsed to
// a point.
//
// The curves come in loop order, each starting where the one before it ends (a curve that runs
// the other way is turned round; the chain must close within the point tolerance). With the
// loop L1 L2 L3 L4 the surface is
//   S(u, v0) = L1(u),  S(u1, v) = L2(v),  S(u, v1) = L3 reversed,  S(u0, v) = L4 reversed,
// and u keeps the parameter range of the first curve, v that of the second. Three curves L1 L2 L3
// give L4 as the point where L3 ends and L1 starts: the side u = u0 collapses there and is
// marked in the boundary flags.
//
// The bilinearly blended Coons patch is ruled(u) + ruled(v) - bilinear(corners), worked in
// homogeneous coordinates. Opposite boundaries are first made compatible (degree raising and
// knot merging); the u pair then fixes the degree and knots of u, the v pair those of v. Each of
// the three terms is linear in one direction at least, and a linear function has in any B-spline
// basis the coefficients of its values at the Greville abscissae, so raising the ruled and
// bilinear terms to the common degrees and knots gives their nets in closed form:
//   P(i, j) = (1 - g_j) A_i + g_j B_i + (1 - h_i) D_j + h_i C_j
//             - [(1 - h_i)(1 - g_j) K00 + h_i (1 - g_j) K10 + (1 - h_i) g_j K01 + h_i g_j K11]
// with A = L1, C = L2, B = L3 and D = L4 reversed, h and g the Greville abscissae of u and v
// scaled to [0, 1] and K the corners. Where two curves meet, their end control points are moved
// onto the mean of their ends, so the surface meets every curve exactly.
//
// Rational boundaries: each curve's homogeneous coordinates are scaled by a constant (which
// leaves the curve unchanged) so that the two curves at each corner carry one weight there; the
// terms then cancel along every side. Around four curves this needs the product of the end-weight
// ratios to be one; other rational loops give null, as does a net weight that is not positive.

#include <cmath>
#include <vector>

#include "splinelib/surfaces/spl_surface_internal.h"

using namespace spl_detail;

namespace {

constexpr int HOMOGENEOUS_WIDTH = 4;
// Relative disagreement of the corner weights that a rational loop may show.
constexpr double WEIGHT_RATIO_TOLERANCE = 1.0e-9;

// A boundary curve as arrays: stored knots (2 p + n - 1) and homogeneous control points.
struct Side {
  int degree = 0;
  int spans = 0;
  std::vector<double> knots;
  std::vector<double> points;
  int count() const { return degree + spans; }
  double *at(int i) { return &points[static_cast<size_t>(i) * HOMOGENEOUS_WIDTH]; }
  double weight(int i) const { return points[static_cast<size_t>(i) * HOMOGENEOUS_WIDTH + 3]; }
  double start() const { return knots[degree - 1]; }
  double end() const { return knots[degree - 1 + spans]; }
  // Greville abscissa of control point i scaled to [0, 1] over the range.
  double greville(int i) const {
    // The clamped ends exactly, so that the blend reproduces the sides bit for bit.
    if (i == 0) return 0.0;
    if (i == count() - 1) return 1.0;
    double sum = 0.0;
    for (int k = 0; k < degree; ++k) sum += knots[i + k];
    return (sum / degree - start()) / (end() - start());
  }
  void scale(double f) {
    for (double &x : points) x *= f;
  }
};

void read_side(SplCurve *c, Side &s) {
  s.degree = c->degree;
  s.spans = c->span_count;
  s.knots.assign(static_cast<size_t>(2 * s.degree + s.spans - 1), 0.0);
  spl_curve_get_knots(c, s.knots.data() + (s.degree - 1));
  s.points.assign(static_cast<size_t>(s.count()) * HOMOGENEOUS_WIDTH, 0.0);
  SplCurveNode *n = c->first_node;
  for (int i = 0; i < s.count() && n != nullptr; ++i, n = n->next) {
    double *h = s.at(i);
    if (c->rational != 0) {
      point_to_homogeneous(c, n->point, h);
    } else {
      for (int k = 0; k < 3; ++k) h[k] = n->point[k];
      h[3] = 1.0;
    }
  }
}

// Moves the first (at_end false) or last control point of a side onto the plain point p,
// keeping its weight; a clamped side then starts (ends) at p.
void pin_end(Side &s, bool at_end, const double *p) {
  double *h = s.at(at_end ? s.count() - 1 : 0);
  for (int k = 0; k < 3; ++k) h[k] = p[k] * h[3];
}

// Owns the working copies of the boundary curves.
struct CurveSet {
  SplCurve *curves[4] = {nullptr, nullptr, nullptr, nullptr};
  ~CurveSet() {
    for (SplCurve *&c : curves) spl_curve_destroy(&c);
  }
};

bool usable(const SplCurve *c) {
  return c != nullptr && c->first_node != nullptr && c->dimension == 3 && c->degree >= 1 &&
         c->span_count >= 1 && end_knot(c) > start_knot(c);
}

// Finds for each curve the direction that chains the loop head to tail: reversed[k] set when
// curve k runs against the loop. The first curve keeps its direction when that closes the loop.
bool orient_loop(SplCurve *const *curves, int count, bool *reversed) {
  double ends[4][2][3];
  for (int k = 0; k < count; ++k) {
    spl_curve_end_point(curves[k], 0, ends[k][0]);
    spl_curve_end_point(curves[k], 1, ends[k][1]);
  }
  for (int first = 0; first < 2; ++first) {
    reversed[0] = first != 0;
    const double *head = ends[0][reversed[0] ? 1 : 0];
    const double *tail = ends[0][reversed[0] ? 0 : 1];
    bool chained = true;
    for (int k = 1; k < count && chained; ++k) {
      if (spl_points_coincide(ends[k][0], tail, g_spl_tol_point, 3) != 0) {
        reversed[k] = false;
        tail = ends[k][1];
      } else if (spl_points_coincide(ends[k][1], tail, g_spl_tol_point, 3) != 0) {
        reversed[k] = true;
        tail = ends[k][0];
      } else {
        chained = false;
      }
    }
    if (chained && spl_points_coincide(tail, head, g_spl_tol_point, 3) != 0) return true;
  }
  return false;
}

// Plain end point of a side.
void side_end(Side &s, bool at_end, double *out) {
  const double *h = s.at(at_end ? s.count() - 1 : 0);
  for (int k = 0; k < 3; ++k) out[k] = h[k] / h[3];
}

// The constant side at apex, compatible with like, with weights running linearly (over the
// Greville abscissae) from w0 to w1.
void point_side(const Side &like, const double *apex, double w0, double w1, Side &out) {
  out.degree = like.degree;
  out.spans = like.spans;
  out.knots = like.knots;
  out.points.assign(like.points.size(), 0.0);
  for (int j = 0; j < out.count(); ++j) {
    const double g = like.greville(j);
    const double w = (1.0 - g) * w0 + g * w1;
    double *h = out.at(j);
    for (int k = 0; k < 3; ++k) h[k] = apex[k] * w;
    h[3] = w;
  }
}

// The two sides have one knot vector (values within the parameter tolerance).
bool same_knots(const Side &x, const Side &y) {
  if (x.degree != y.degree || x.knots.size() != y.knots.size()) return false;
  for (size_t i = 0; i < x.knots.size(); ++i)
    if (std::fabs(x.knots[i] - y.knots[i]) > g_spl_tol_param) return false;
  return true;
}

bool weights_agree(double a, double b) {
  return std::fabs(a - b) <= WEIGHT_RATIO_TOLERANCE * (std::fabs(a) + std::fabs(b));
}

// The Coons surface of the loop (count 3 or 4 curves, each non-null).
SplSurface *coons(SplCurve *const *loop, int count) {
  for (int k = 0; k < count; ++k)
    if (!usable(loop[k])) return nullptr;
  CurveSet set;
  for (int k = 0; k < count; ++k) {
    set.curves[k] = spl_curve_copy(loop[k], nullptr, nullptr);
    spl_curve_clamp_ends(set.curves[k], 0);
    if (spl_curve_is_clamped(set.curves[k]) == 0) return nullptr;
  }
  bool reversed[4] = {false, false, false, false};
  if (!orient_loop(set.curves, count, reversed)) return nullptr;
  const double u_range[2] = {start_knot(loop[0]), end_knot(loop[0])};
  const double v_range[2] = {start_knot(loop[1]), end_knot(loop[1])};
  // A runs with u and C with v as the loop does; B and D run against the loop.
  for (int k = 0; k < count; ++k)
    if (reversed[k] != (k >= 2)) spl_curve_reverse(set.curves[k]);
  SplCurve *A = set.curves[0];
  SplCurve *C = set.curves[1];
  SplCurve *B = set.curves[2];
  SplCurve *D = count == 4 ? set.curves[3] : nullptr;
  if (spl_curve_make_compatible(A, B) != 0) return nullptr;
  if (D != nullptr && spl_curve_make_compatible(D, C) != 0) return nullptr;
  Side a, b, c, d;
  read_side(A, a);
  read_side(B, b);
  read_side(C, c);
  if (!same_knots(a, b)) return nullptr;
  // One weight per corner: A is the reference, C meets it at (u1, v0), B meets C at (u1, v1).
  c.scale(a.weight(a.count() - 1) / c.weight(0));
  b.scale(c.weight(c.count() - 1) / b.weight(b.count() - 1));
  double corner[4][3];  // (u0, v0), (u1, v0), (u0, v1), (u1, v1)
  double p[3], q[3];
  side_end(a, false, corner[0]);
  side_end(a, true, p);
  side_end(c, false, q);
  spl_vec_midpoint(p, q, corner[1], 3);
  side_end(c, true, p);
  side_end(b, true, q);
  spl_vec_midpoint(p, q, corner[3], 3);
  side_end(b, false, corner[2]);
  if (D != nullptr) {
    read_side(D, d);
    if (!same_knots(c, d)) return nullptr;
    d.scale(a.weight(0) / d.weight(0));
    if (!weights_agree(d.weight(d.count() - 1), b.weight(0))) return nullptr;
    side_end(d, false, p);
    spl_vec_midpoint(corner[0], p, corner[0], 3);
    side_end(d, true, p);
    spl_vec_midpoint(corner[2], p, corner[2], 3);
  } else {
    // The collapsed side: L3 ends and L1 starts at the apex.
    spl_vec_midpoint(corner[0], corner[2], corner[0], 3);
    spl_vec_copy(corner[0], corner[2], 3);
    point_side(c, corner[0], a.weight(0), b.weight(0), d);
  }
  pin_end(a, false, corner[0]);
  pin_end(a, true, corner[1]);
  pin_end(b, false, corner[2]);
  pin_end(b, true, corner[3]);
  pin_end(c, false, corner[1]);
  pin_end(c, true, corner[3]);
  pin_end(d, false, corner[0]);
  pin_end(d, true, corner[2]);
  // Homogeneous corners, with the weights the sides carry there.
  double K[4][HOMOGENEOUS_WIDTH];
  spl_vec_copy(a.at(0), K[0], HOMOGENEOUS_WIDTH);
  spl_vec_copy(a.at(a.count() - 1), K[1], HOMOGENEOUS_WIDTH);
  spl_vec_copy(b.at(0), K[2], HOMOGENEOUS_WIDTH);
  spl_vec_copy(b.at(b.count() - 1), K[3], HOMOGENEOUS_WIDTH);
  bool rational = false;
  for (const Side *s : {&a, &b, &c, &d})
    for (int i = 0; i < s->count(); ++i)
      if (s->weight(i) != 1.0) rational = true;
  const int columns = a.count();
  const int rows = c.count();
  const int width = rational ? HOMOGENEOUS_WIDTH : 3;
  std::vector<double> net(static_cast<size_t>(columns) * rows * width);
  for (int i = 0; i < columns; ++i) {
    const double h = a.greville(i);
    for (int j = 0; j < rows; ++j) {
      const double g = c.greville(j);
      double x[HOMOGENEOUS_WIDTH];
      for (int k = 0; k < HOMOGENEOUS_WIDTH; ++k)
        x[k] = (1.0 - g) * a.at(i)[k] + g * b.at(i)[k] + (1.0 - h) * d.at(j)[k] + h * c.at(j)[k] -
               ((1.0 - h) * (1.0 - g) * K[0][k] + h * (1.0 - g) * K[1][k] +
                (1.0 - h) * g * K[2][k] + h * g * K[3][k]);
      double *out = &net[(static_cast<size_t>(i) * rows + j) * width];
      if (!rational) {
        for (int k = 0; k < 3; ++k) out[k] = x[k];
        continue;
      }
      if (!(x[3] > 0.0)) return nullptr;
      for (int k = 0; k < 3; ++k) out[k] = x[k] / x[3];
      out[3] = x[3];
    }
  }
  SplSurface *s = spl_surf_from_arrays(3, SPL_FORM_GENERAL, a.degree, c.degree, a.spans, c.spans,
                                       0, 0, rational ? 1 : 0, rational ? 1 : 0, net.data(),
                                       a.knots.data(), c.knots.data());
  if (s == nullptr) return nullptr;
  // The pairs were mapped onto common ranges; u and v go back to those of L1 and L2.
  spl_surf_reparam_u(s, u_range[0], u_range[1]);
  spl_surf_reparam_v(s, v_range[0], v_range[1]);
  spl_surf_set_boundary_flags(s);
  spl_surf_box(s);
  return s;
}

}  // namespace

SplSurface *spl_surf_from_four_boundaries(SplCurve *c1, SplCurve *c2, SplCurve *c3,
                                          SplCurve *c4) {
  SplCurve *const loop[4] = {c1, c2, c3, c4};
  return coons(loop, 4);
}

SplSurface *spl_surf_from_three_boundaries(SplCurve *c1, SplCurve *c2, SplCurve *c3) {
  SplCurve *const loop[3] = {c1, c2, c3};
  return coons(loop, 3);
}
