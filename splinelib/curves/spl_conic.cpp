// Conic sections as rational quadratic Bezier arcs: start and end point at weight 1, the apex
// (where the end tangents meet) in the middle with weight w. Arcs from points, of ellipses by
// angle, of parabolas and hyperbolas by parameter, and the reconstruction of an evaluated curve
// as a chain of conic arcs.

#include <cmath>

#include "splinelib/core/spl_internal.h"

using spl_detail::CurveGuard;
using spl_detail::end_knot;
using spl_detail::start_knot;

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double FULL_TURN = 2.0 * PI;
// Sweep thresholds: every ellipse piece spans at most a quarter turn.
constexpr double SWEEP_ONE = 0.5 * PI;
constexpr double SWEEP_TWO = PI;
constexpr double SWEEP_THREE = 1.5 * PI;
// Below this sweep the apex of a piece is ill-conditioned: a wider arc is trimmed instead.
constexpr double SMALL_ARC_ANGLE = 1.0e-4;
// Widening of a small arc on both sides, in radians.
constexpr double SMALL_ARC_WIDENING = 0.5;
// The weight formula is trusted only when each triangle holds this fraction of the area sum.
constexpr double AREA_FRACTION = 1.0e-10;
// A fitted piece with a smaller middle weight is too flat to be a conic: it is halved.
constexpr double MIN_WEIGHT = 1.0e-6;
// The weight at which w + 1 vanishes in the shape factor.
constexpr double EXCLUDED_WEIGHT = -1.0;
// y = x^2 / (4 f) for a parabola of focal parameter f.
constexpr double PARABOLA_FACTOR = 4.0;
// Halvings of a conic fit before it gives up: pieces 2^-40 of the range are below any use.
constexpr int MAX_FIT_DEPTH = 40;

// Reported by the conic fit when it halves too deep, when a sample is not finite, and when start,
// middle and end of a piece all coincide.
constexpr int SPL_ERR_FIT_COINCIDE = 1487;

// Intersection of the lines p + s u and q + r v (unit directions) in n dimensions: the middle of
// the closest points, when the lines are not parallel and pass within the point tolerance.
int tangent_lines_meet(const double *p, const double *u, const double *q, const double *v,
                       double *out, int n) {
  // b is the cosine of the angle between the lines, but only for unit directions: callers must
  // normalise u and v first. det is then the squared sine of that angle, hence the comparison with
  // a squared angle tolerance. Parallel and opposite directions both give det near 0.
  double b = spl_vec_dot(u, v, n);
  double det = 1.0 - b * b;
  if (det <= g_spl_tol_angle_sq) return 0;
  spl_detail::Scratch<8> w(n);
  spl_vec_sub(p, q, w.get(), n);
  double d = spl_vec_dot(u, w.get(), n);
  double e = spl_vec_dot(v, w.get(), n);
  // s and r make the connecting vector p + s u - q - r v perpendicular to both directions. They
  // may be negative, since these are lines and not rays: p = (1,0), u = (0,1), q = (0,1), v =
  // (-1,0) gives b = 0, d = e = -1, s = 1, r = -1, and both points are (1,1).
  double s = (b * e - d) / det;
  double r = (e - b * d) / det;
  spl_detail::Scratch<8> a(n), c(n);
  spl_vec_add_scaled(p, s, u, a.get(), n);
  spl_vec_add_scaled(q, r, v, c.get(), n);
  // Matters in three or more dimensions, where lines that are not parallel can still miss each
  // other.
  if (spl_vec_distance(a.get(), c.get(), n) > g_spl_tol_point) return 0;
  spl_vec_midpoint(a.get(), c.get(), out, n);
  return 1;
}

// Middle weight of the conic through P0, A, P1 that passes through Q, from the three triangle
// areas seen from Q; 1 when one of them is too small to trust.
double weight_from_areas(double a0, double a1, double am) {
  // Only the ratios of the areas count, so barycentric coordinates serve as well as true areas.
  // With a0 = a1 = 0.25 and am = 0.5 the result is 0.5 / (2 * 0.25) = 1, a parabola.
  double sum = a0 + a1 + am;
  double least = AREA_FRACTION * sum;
  // The tests against zero are needed besides the fraction: when all areas are 0, least is 0 too,
  // and the division would be 0 / 0. A NaN area fails the comparisons and also ends in weight 1.
  if (a0 >= least && a1 >= least && am >= least && a0 > 0.0 && a1 > 0.0)
    return am / (2.0 * std::sqrt(a0 * a1));
  return 1.0;
}

// Barycentric coordinates of q in the triangle p0, apex, p1 (least squares in the triangle's
// plane, any dimension): q = l0 p0 + l1 apex + l2 p1 with l0 + l1 + l2 = 1. They are the
// triangle areas seen from q, each over the whole area. False for a degenerate triangle.
bool barycentric(const double *p0, const double *apex, const double *p1, const double *q, int n,
                 double *l0, double *l1, double *l2) {
  // With the apex as origin, q - apex = l0 e0 + l2 e2. Taking the dot product with e0 and with e2
  // gives two linear equations, solved below by Cramer's rule; l1 is what remains to 1. A point
  // off the triangle's plane gets the coordinates of its projection onto it.
  spl_detail::Scratch<8> e0(n), e2(n), r(n);
  spl_vec_sub(p0, apex, e0.get(), n);
  spl_vec_sub(p1, apex, e2.get(), n);
  spl_vec_sub(q, apex, r.get(), n);
  double a = spl_vec_dot(e0.get(), e0.get(), n);
  double b = spl_vec_dot(e0.get(), e2.get(), n);
  double c = spl_vec_dot(e2.get(), e2.get(), n);
  double det = a * c - b * b;
  // det is a * c times the squared sine of the angle at the apex, so the test is relative and does
  // not depend on the size of the triangle. Written as negated comparisons, it also refuses NaN.
  // On refusal the three outputs are left as the caller set them.
  if (!(det > g_spl_tol_numeric_scaled * a * c) || !(det > 0.0)) return false;
  double f = spl_vec_dot(e0.get(), r.get(), n);
  double g = spl_vec_dot(e2.get(), r.get(), n);
  *l0 = (c * f - b * g) / det;
  *l2 = (a * g - b * f) / det;
  *l1 = 1.0 - *l0 - *l2;
  return true;
}

// Chooses the form from the middle weight and, within the tolerance of 1, also sets the weight to
// exactly 1, so that the stored weight agrees with the parabola tag.
int classify(double *w) {
  if (*w < 1.0 - g_spl_tol_numeric_scaled) return SPL_FORM_ELLIPTIC;
  if (*w > 1.0 + g_spl_tol_numeric_scaled) return SPL_FORM_HYPERBOLIC;
  *w = 1.0;
  return SPL_FORM_PARABOLA;
}

// Point and unit tangent of an ellipse C + cos(a) u + sin(a) v.
void ellipse_point(const double *c, const double *u, const double *v, double a, double *out,
                   int n) {
  // u and v carry the lengths of the half axes; they are not unit vectors here.
  spl_vec_add_lincomb2(c, std::cos(a), u, std::sin(a), v, out, n);
}
// The direction is that of growing angle, whichever way the arc runs; that is enough for
// intersecting tangent lines. Returns 0 when the derivative cannot be normalised, and callers then
// give up the piece.
int ellipse_tangent(const double *u, const double *v, double a, double *out, int n) {
  spl_vec_lincomb2(-std::sin(a), u, std::cos(a), v, out, n);
  return spl_vec_normalise(out, n);
}

}  // namespace

// Default parameter length of an arc: the two chords from P0 to the curve point at the middle
// parameter and on to P1. That point lies at fraction rho = w / (w + 1) of the way from the
// chord's midpoint to the apex. For (0,0), (1,1), (2,0) and w = 1 it is (1,0.5), and the length is
// 2 * sqrt(1.25), about 2.236.
double spl_conic_param_length(const double *p0, const double *apex, const double *p1, double w,
                              int dimension) {
  // The exact comparison only keeps the division from a zero denominator; rho = 0 then puts the
  // point on the chord, and the result is the chord length.
  double rho = w == EXCLUDED_WEIGHT ? 0.0 : w / (w + 1.0);
  spl_detail::Scratch<8> m(dimension), s(dimension);
  spl_vec_midpoint(p0, p1, m.get(), dimension);
  spl_vec_lincomb2(1.0 - rho, m.get(), rho, apex, s.get(), dimension);
  return spl_vec_distance(s.get(), p0, dimension) + spl_vec_distance(p1, s.get(), dimension);
}

// The other builders in this file end here. A negative form asks for classification by weight, any
// other value is stored as given. Missing knots default to a start of 0 and an end one parameter
// length after the start. The caller owns the returned curve.
SplCurve *spl_conic_arc(const double *p0, const double *apex, const double *p1, double w,
                        const double *k0, const double *k1, int dimension, int form) {
  // An infinite or undefined weight (a shape factor of one) has no points and no parameter
  // length.
  if (!std::isfinite(w)) return nullptr;
  // Has to come before the weight is stored and the parameter length computed, because it may
  // change w to exactly 1.
  if (form < 0) form = classify(&w);
  SplCurve *c = spl_curve_create_span(dimension, form, 2, 1, SPL_OPEN);
  SplCurveNode *n0 = c->first_node;
  SplCurveNode *n1 = n0->next;
  SplCurveNode *n2 = n1->next;
  spl_vec_copy(p0, n0->point, dimension);
  n0->point[dimension] = 1.0;
  spl_vec_copy(apex, n1->point, dimension);
  n1->point[dimension] = w;
  spl_vec_copy(p1, n2->point, dimension);
  n2->point[dimension] = 1.0;
  double start = k0 != nullptr ? *k0 : 0.0;
  double end = k1 != nullptr ? *k1 : start + spl_conic_param_length(p0, apex, p1, w, dimension);
  *n0->knot = start;
  *n1->knot = end;
  c->cursor = n0;
  // The box depends on the control points, so it is computed only after they are filled in.
  spl_curve_box(c);
  return c;
}

SplComposite *spl_ccurve_conic_arc(const double *p0, const double *apex, const double *p1, double w,
                                   const double *k0, const double *k1, int dimension, int form) {
  return spl_ccurve_from_curve(spl_conic_arc(p0, apex, p1, w, k0, k1, dimension, form));
}

// Arc by shape factor rho instead of weight: 0.5 is a parabola, less is elliptic, more is
// hyperbolic. The form is decided on rho and handed on, so the arc builder does not classify
// again.
SplCurve *spl_curve_make_arc(const double *p0, const double *apex, const double *p1, double rho,
                             int dimension) {
  // Not a number would pass for a half below; a shape factor of one is refused by the arc.
  if (std::isnan(rho)) return nullptr;
  int form = SPL_FORM_PARABOLA;
  if (rho < 0.5 - g_spl_tol_numeric_scaled) {
    form = SPL_FORM_ELLIPTIC;
  } else if (rho > 0.5 + g_spl_tol_numeric_scaled) {
    form = SPL_FORM_HYPERBOLIC;
  } else {
    // Makes the weight below exactly 0.5 / 0.5 = 1, in agreement with the parabola form.
    rho = 0.5;
  }
  // Inverse of rho = w / (w + 1). For example rho = 0.75 gives w = 3, and rho = 0.41421 gives
  // about 0.7071, the weight of a quarter circle.
  double w = rho / (1.0 - rho);
  return spl_conic_arc(p0, apex, p1, w, nullptr, nullptr, dimension, form);
}

SplComposite *spl_ccurve_make_arc(const double *p0, const double *apex, const double *p1,
                                  double rho, int dimension) {
  return spl_ccurve_from_curve(spl_curve_make_arc(p0, apex, p1, rho, dimension));
}

SplCurve *spl_conic_from_points(const double *p0, const double *apex, const double *p1,
                                const double *q, int dimension) {
  double l0 = 0.0, l1 = 0.0, l2 = 0.0;
  double w = 1.0;
  // The areas of the triangles Q-A-P1, Q-P0-A and Q-P1-P0 are |l0|, |l2| and |l1| times the whole.
  if (barycentric(p0, apex, p1, q, dimension, &l0, &l1, &l2))
    w = weight_from_areas(std::fabs(l0), std::fabs(l2), std::fabs(l1));
  return spl_conic_arc(p0, apex, p1, w, nullptr, nullptr, dimension, -1);
}

SplComposite *spl_ccurve_conic_from_points(const double *p0, const double *apex, const double *p1,
                                           const double *q, int dimension) {
  return spl_ccurve_from_curve(spl_conic_from_points(p0, apex, p1, q, dimension));
}

namespace {

// Two end points, the meeting point of their tangents and the point at the middle angle fix the
// piece. For an ellipse the weight comes out as the cosine of half the sweep, 0.7071 for a quarter
// turn. A half turn has parallel tangents and returns null, which is why the caller splits wide
// sweeps.
SplCurve *ellipse_piece_direct(const double *c, const double *u, const double *v, double a,
                               double b, int n) {
  spl_detail::Scratch<8> pa(n), pb(n), ta(n), tb(n), apex(n), q(n);
  ellipse_point(c, u, v, a, pa.get(), n);
  ellipse_point(c, u, v, b, pb.get(), n);
  if (ellipse_tangent(u, v, a, ta.get(), n) == 0) return nullptr;
  if (ellipse_tangent(u, v, b, tb.get(), n) == 0) return nullptr;
  if (tangent_lines_meet(pa.get(), ta.get(), pb.get(), tb.get(), apex.get(), n) == 0)
    return nullptr;
  ellipse_point(c, u, v, 0.5 * (a + b), q.get(), n);
  return spl_conic_from_points(pa.get(), apex.get(), pb.get(), q.get(), n);
}

// Handles a sweep too narrow for a well-defined apex: it builds a wider arc of the same ellipse,
// finds the two wanted points on it by projection and cuts away the rest.
SplCurve *ellipse_piece_small(const double *c, const double *u, const double *v, double a, double b,
                              int n, int *status) {
  spl_detail::Scratch<8> pa(n), pb(n);
  ellipse_point(c, u, v, a, pa.get(), n);
  ellipse_point(c, u, v, b, pb.get(), n);
  // Projection could not separate two points this close, so the piece becomes a straight one, with
  // the chord's midpoint as apex and weight 1.
  if (spl_points_coincide(pa.get(), pb.get(), g_spl_tol_point, n) != 0) {
    spl_detail::Scratch<8> mid(n);
    spl_vec_midpoint(pa.get(), pb.get(), mid.get(), n);
    return spl_conic_arc(pa.get(), mid.get(), pb.get(), 1.0, nullptr, nullptr, n, -1);
  }
  // With 0.5 added on both sides the sweep is about 1 radian, where the tangents cross at a clear
  // angle.
  SplCurve *wide = ellipse_piece_direct(c, u, v, a - SMALL_ARC_WIDENING, b + SMALL_ARC_WIDENING, n);
  if (wide == nullptr) return nullptr;
  // Frees the wide arc on the failure returns below; release at the end hands it to the caller.
  CurveGuard guard(wide);
  double ta = 0.0;
  double tb = 0.0;
  int st = 0;
  if (spl_curve_project_single_span(wide, pa.get(), &ta, &st) == 0 || st != 0) {
    if (st != 0 && status != nullptr) *status = st;
    return nullptr;
  }
  if (spl_curve_project_single_span(wide, pb.get(), &tb, &st) == 0 || st != 0) {
    if (st != 0 && status != nullptr) *status = st;
    return nullptr;
  }
  // The projected parameters may come in either order, while trimming needs the lower one as start
  // and the higher one as end.
  if (ta > tb) std::swap(ta, tb);
  spl_bezier_trim_end(wide, tb);
  spl_bezier_trim_start(wide, ta);
  // Cutting a rational arc generally leaves end weights other than 1; this restores the convention
  // that the ends have weight 1 before the middle weight is looked at.
  spl_conic_unit_end_weights(wide);
  // The form still describes the wide arc and is changed only if the middle weight has become
  // exactly 1.
  if (wide->first_node->next->point[n] == 1.0) wide->form = SPL_FORM_PARABOLA;
  return guard.release();
}

SplCurve *ellipse_piece(const double *c, const double *u, const double *v, double a, double b,
                        int n, int *status) {
  if (std::fabs(a - b) <= SMALL_ARC_ANGLE) return ellipse_piece_small(c, u, v, a, b, n, status);
  return ellipse_piece_direct(c, u, v, a, b, n);
}

}  // namespace

// Builds the arc from a0 to a1 as one to four joined pieces; a1 below a0 is allowed. Sweeps beyond
// a full turn are cut to one turn. Null with status untouched means a degenerate sweep or piece;
// an error code from a piece is passed on through status.
SplCurve *spl_ellipse_arc(const double *c, const double *u, const double *v, double a0, double a1,
                          int dimension, int *status) {
  double sweep = std::fabs(a0 - a1);
  if (!(sweep > g_spl_tol_param)) return nullptr;  // also refuses NaN angles
  int pieces = 4;
  // The tolerance keeps a quarter turn that is slightly too large by rounding in one piece; the
  // two tests below do the same for two and three quarters.
  if (sweep <= SWEEP_ONE + g_spl_tol_param) {
    pieces = 1;
  } else if (sweep <= SWEEP_TWO + g_spl_tol_param) {
    pieces = 2;
  } else if (sweep <= SWEEP_THREE + g_spl_tol_param) {
    pieces = 3;
  } else if (sweep > FULL_TURN) {
    // Keeps the direction of travel: a0 = 0 and a1 = 7 become 0 to 2 pi, a1 = -7 becomes -2 pi.
    a1 = a1 > a0 ? a0 + FULL_TURN : a0 - FULL_TURN;
  }
  SplCurve *first = nullptr;
  CurveGuard guard(nullptr);
  for (int i = 0; i < pieces; ++i) {
    // Each boundary is computed from a0 and a1 by the same formula as the end of the piece before
    // it, so neighbours meet without accumulated error, and the last piece ends exactly at a1. A
    // sweep from 0 to 3 gives two pieces, 0 to 1.5 and 1.5 to 3.
    double from = a0 + (a1 - a0) * i / pieces;
    double to = i + 1 == pieces ? a1 : a0 + (a1 - a0) * (i + 1) / pieces;
    int st = 0;
    SplCurve *piece = ellipse_piece(c, u, v, from, to, dimension, &st);
    if (st != 0) {
      if (status != nullptr) *status = st;
      if (piece != nullptr) spl_curve_destroy(&piece);
      if (first != nullptr) spl_curve_destroy(&first);
      return nullptr;
    }
    if (piece == nullptr) {
      if (first != nullptr) spl_curve_destroy(&first);
      return nullptr;
    }
    if (first == nullptr) {
      first = piece;
    } else {
      spl_curve_append(first, &piece);
    }
  }
  if (first != nullptr) {
    spl_curve_box(first);
    // An ellipse that closes also runs smoothly through its seam, so a closed chain is marked
    // periodic.
    if (first->closure == SPL_CLOSED) first->closure = SPL_PERIODIC;
    // A chain of several conics is no longer a single conic and loses the specific form; a single
    // piece keeps its own.
    first->form = pieces == 1 ? first->form : SPL_FORM_GENERAL;
  }
  return first;
}

SplComposite *spl_ccurve_ellipse_arc(const double *c, const double *u, const double *v, double a0,
                                     double a1, int dimension, int *status) {
  SplCurve *arc = spl_ellipse_arc(c, u, v, a0, a1, dimension, status);
  if (arc == nullptr) return nullptr;
  SplComposite *x = spl_ccurve_from_curve(arc);
  // The composite has a state of its own besides the closure of the curve, so the same change from
  // closed to periodic is made here.
  if (x->state == SPL_CLOSED) x->state = SPL_PERIODIC;
  return x;
}

namespace {

// For a point c + a cos(s) u + b sin(s) v with perpendicular unit axes, the two arguments of atan2
// are a b sin(s) and a b cos(s). With a and b positive this gives s without dividing by either.
void ellipse_angles(const double *c, const double *u, double a, const double *v, double b,
                    const double *start, const double *end, int n, double *alpha0, double *alpha1) {
  spl_detail::Scratch<8> d(n);
  spl_vec_sub(start, c, d.get(), n);
  double x0 = std::atan2(a * spl_vec_dot(d.get(), v, n), b * spl_vec_dot(d.get(), u, n));
  // atan2 yields -pi to pi; negative angles are moved up by one turn.
  if (x0 < 0.0) x0 += FULL_TURN;
  spl_vec_sub(end, c, d.get(), n);
  double x1 = std::atan2(a * spl_vec_dot(d.get(), v, n), b * spl_vec_dot(d.get(), u, n));
  if (x1 < 0.0) x1 += FULL_TURN;
  // The end has to lie after the start, so that the arc runs from u towards v. Start at 1.5 pi and
  // end at 0.5 pi become 1.5 pi to 2.5 pi, a half turn. Coinciding angles become a full turn, not
  // an empty arc.
  if (x1 - x0 < g_spl_tol_point) x1 += FULL_TURN;
  *alpha0 = x0;
  *alpha1 = x1;
}

// The arc of the ellipse c + a cos(s) u + b sin(s) v from start to end, through make (the
// curve or the composite arc builder, which take the scaled axes).
template <class Result>
Result *ellipse_arc_between(Result *(*make)(const double *, const double *, const double *, double,
                                            double, int, int *),
                            const double *c, const double *u, double a, const double *v, double b,
                            const double *start, const double *end, int dimension, int *status) {
  double alpha0 = 0.0;
  double alpha1 = 0.0;
  ellipse_angles(c, u, a, v, b, start, end, dimension, &alpha0, &alpha1);
  spl_detail::Scratch<8> au(dimension), bv(dimension);
  spl_vec_scale(a, u, au.get(), dimension);
  spl_vec_scale(b, v, bv.get(), dimension);
  return make(c, au.get(), bv.get(), alpha0, alpha1, dimension, status);
}

}  // namespace

// start and end serve only to find the two angles: if they are off the ellipse, the arc still ends
// on the ellipse, at those angles.
SplCurve *spl_ellipse_arc_between(const double *c, const double *u, double a, const double *v,
                                  double b, const double *start, const double *end, int dimension,
                                  int *status) {
  return ellipse_arc_between(spl_ellipse_arc, c, u, a, v, b, start, end, dimension, status);
}

SplComposite *spl_ccurve_ellipse_arc_between(const double *c, const double *u, double a,
                                             const double *v, double b, const double *start,
                                             const double *end, int dimension, int *status) {
  return ellipse_arc_between(spl_ccurve_ellipse_arc, c, u, a, v, b, start, end, dimension,
                             status);
}

namespace {

// Arc of a curve X(s) with tangent X'(s) from s0 to s1 through X at the middle parameter.
template <typename Point, typename Tangent>
SplCurve *arc_of(Point point, Tangent tangent, double s0, double s1, int n) {
  // The same construction as for an ellipse piece, for any conic given by point and derivative
  // functions. For y = x^2 from s = 0 to 2 the tangents meet at (1,0) and the middle point is
  // (1,1), with coordinates 0.25, 0.5, 0.25, so w = 1.
  spl_detail::Scratch<8> p0(n), p1(n), t0(n), t1(n), apex(n), q(n);
  point(s0, p0.get());
  point(s1, p1.get());
  tangent(s0, t0.get());
  tangent(s1, t1.get());
  // The intersection needs unit directions, and the derivatives passed in have arbitrary length.
  if (spl_vec_normalise(t0.get(), n) == 0 || spl_vec_normalise(t1.get(), n) == 0) return nullptr;
  if (tangent_lines_meet(p0.get(), t0.get(), p1.get(), t1.get(), apex.get(), n) == 0)
    return nullptr;
  point(0.5 * (s0 + s1), q.get());
  return spl_conic_from_points(p0.get(), apex.get(), p1.get(), q.get(), n);
}

}  // namespace

// Arc of vertex + s u + s^2 v. The computed weight is 1 up to rounding, and the classification in
// the arc builder then sets it to exactly 1.
SplCurve *spl_parabola_arc(const double *vertex, const double *u, const double *v, double s0,
                           double s1, int dimension) {
  // The negated comparison refuses NaN parameters as well as an empty range.
  if (!(std::fabs(s0 - s1) > g_spl_tol_param)) return nullptr;
  const int n = dimension;
  return arc_of(
      [&](double s, double *out) { spl_vec_add_lincomb2(vertex, s, u, s * s, v, out, n); },
      [&](double s, double *out) { spl_vec_lincomb2(1.0, u, 2.0 * s, v, out, n); }, s0, s1, n);
}

SplComposite *spl_ccurve_parabola_arc(const double *vertex, const double *u, const double *v,
                                      double s0, double s1, int dimension) {
  return spl_ccurve_from_curve(spl_parabola_arc(vertex, u, v, s0, s1, dimension));
}

// Turns end points into parameters by projecting them on the unit axis u; their position along v
// is not used. With f = 1, the vertex at the origin and an end at (2,1), s1 is 2, and the curve
// there has height 4 / 4 = 1.
SplCurve *spl_parabola_arc_between_curve(const double *vertex, const double *u, const double *v,
                                         double f, const double *start, const double *end,
                                         int dimension) {
  const int n = dimension;
  spl_detail::Scratch<8> uu(n), vv(n), d(n);
  spl_vec_copy(u, uu.get(), n);
  spl_vec_copy(v, vv.get(), n);
  if (spl_vec_normalise(uu.get(), n) == 0 || spl_vec_normalise(vv.get(), n) == 0) return nullptr;
  if (f == 0.0) return nullptr;
  // Scales v so that the s^2 term carries the factor 1 / (4 f); a negative f therefore opens the
  // parabola against v.
  spl_vec_scale(1.0 / (PARABOLA_FACTOR * f), vv.get(), vv.get(), n);
  spl_vec_sub(start, vertex, d.get(), n);
  double s0 = spl_vec_dot(uu.get(), d.get(), n);
  spl_vec_sub(end, vertex, d.get(), n);
  double s1 = spl_vec_dot(uu.get(), d.get(), n);
  return spl_parabola_arc(vertex, uu.get(), vv.get(), s0, s1, n);
}

SplComposite *spl_parabola_arc_between(const double *vertex, const double *u, const double *v,
                                       double f, const double *start, const double *end,
                                       int dimension) {
  return spl_ccurve_from_curve(
      spl_parabola_arc_between_curve(vertex, u, v, f, start, end, dimension));
}

// Arc of c + s u + sqrt(s^2 + 1) v, which is the branch on the side of v, with its vertex c + v at
// s = 0. The opposite branch needs v negated.
SplCurve *spl_hyperbola_arc(const double *c, const double *u, const double *v, double s0, double s1,
                            int dimension) {
  if (!(std::fabs(s0 - s1) > g_spl_tol_param)) return nullptr;
  const int n = dimension;
  return arc_of(
      [&](double s, double *out) {
        spl_vec_add_lincomb2(c, s, u, std::sqrt(s * s + 1.0), v, out, n);
      },
      [&](double s, double *out) {
        spl_vec_lincomb2(1.0, u, s / std::sqrt(s * s + 1.0), v, out, n);
      },
      s0, s1, n);
}

SplComposite *spl_ccurve_hyperbola_arc(const double *c, const double *u, const double *v, double s0,
                                       double s1, int dimension) {
  return spl_ccurve_from_curve(spl_hyperbola_arc(c, u, v, s0, s1, dimension));
}

// The parameter is the offset from c along the unit vector u, divided by a. With a = 3, b = 2 and
// an offset of 4, s = 4/3 and sqrt(s^2 + 1) = 5/3, so the arc's point lies 10/3 along v, whatever
// the given point has there.
SplCurve *spl_hyperbola_arc_between_curve(const double *c, const double *u, double a,
                                          const double *v, double b, const double *start,
                                          const double *end, int dimension) {
  const int n = dimension;
  if (a == 0.0) return nullptr;
  spl_detail::Scratch<8> au(n), bv(n), d(n);
  spl_vec_scale(a, u, au.get(), n);
  spl_vec_scale(b, v, bv.get(), n);
  spl_vec_sub(start, c, d.get(), n);
  double s0 = spl_vec_dot(u, d.get(), n) / a;
  spl_vec_sub(end, c, d.get(), n);
  double s1 = spl_vec_dot(u, d.get(), n) / a;
  return spl_hyperbola_arc(c, au.get(), bv.get(), s0, s1, n);
}

SplComposite *spl_hyperbola_arc_between(const double *c, const double *u, double a, const double *v,
                                        double b, const double *start, const double *end,
                                        int dimension) {
  return spl_ccurve_from_curve(
      spl_hyperbola_arc_between_curve(c, u, a, v, b, start, end, dimension));
}

// Returns 0 without touching the curve if it is null, not rational, not quadratic or already has
// end weights of 1. The third node is taken as the end of the arc, so the curve should be a single
// span.
int spl_conic_unit_end_weights(SplCurve *curve) {
  if (curve == nullptr || curve->rational == 0 || curve->degree != 2) return 0;
  const int d = curve->dimension;
  SplCurveNode *n0 = curve->first_node;
  SplCurveNode *n2 = n0->next->next;
  if (n0->point[d] == 1.0 && n2->point[d] == 1.0) return 0;
  return spl_bezier_unit_end_weights(curve);
}

// Finds where the end tangents meet. For a single span the second control point is returned
// directly, which is the apex of a conic arc. For longer curves the first and last legs of the
// control polygon are intersected. Returns 0 when there is no such point.
int spl_curve_tangent_apex(const SplCurve *curve, double *out) {
  if (curve == nullptr || curve->first_node == nullptr) return 0;
  const int n = curve->dimension;
  if (curve->span_count == 1 && curve->first_node->next != nullptr) {
    spl_vec_convert_rational(curve->first_node->next->point, curve->rational, out, 0, n);
    return 1;
  }
  SplCurveNode *first = curve->first_node;
  SplCurveNode *last = spl_curve_last_node(curve);
  if (first->next == nullptr || last->prev == nullptr) return 0;
  spl_detail::Scratch<8> p0(n), p1(n), q0(n), q1(n), d0(n), d1(n);
  spl_vec_convert_rational(first->point, curve->rational, p0.get(), 0, n);
  spl_vec_convert_rational(first->next->point, curve->rational, p1.get(), 0, n);
  spl_vec_convert_rational(last->prev->point, curve->rational, q0.get(), 0, n);
  spl_vec_convert_rational(last->point, curve->rational, q1.get(), 0, n);
  spl_vec_sub(p1.get(), p0.get(), d0.get(), n);
  spl_vec_sub(q1.get(), q0.get(), d1.get(), n);
  // A leg of zero length, from coinciding control points, has no direction to intersect.
  if (spl_vec_normalise(d0.get(), n) == 0 || spl_vec_normalise(d1.get(), n) == 0) return 0;
  return tangent_lines_meet(p0.get(), d0.get(), q1.get(), d1.get(), out, n);
}

// d must be a unit vector. For p = (0,0), q = (3,4), d = (1,0) the foot is (3,0) and perp is
// (0,4). Either output may be null. The foot is worked out in scratch space and copied last, so it
// may share its array with p or q.
void spl_vec_project_to_line(const double *p, const double *q, double *foot, double *perp,
                             const double *d, int n) {
  spl_detail::Scratch<8> diff(n), f(n);
  spl_vec_sub(q, p, diff.get(), n);
  spl_vec_add_scaled(p, spl_vec_dot(diff.get(), d, n), d, f.get(), n);
  // perp = q + (p - foot): p plus the part of q - p across the line.
  if (perp != nullptr)
    for (int i = 0; i < n; ++i) perp[i] = q[i] + (p[i] - f[i]);
  if (foot != nullptr) spl_vec_copy(f.get(), foot, n);
}

namespace {

// Samples start, middle and end of the range, tries one conic through them and otherwise fits both
// halves recursively. Acceptance rests on these three samples. The tangents go into the line
// intersection as delivered, so eval must return unit vectors.
SplCurve *conic_fit(double t0, double t1, SplPointTangentFn eval, void *context, int n, int depth,
                    int *status) {
  if (depth > MAX_FIT_DEPTH) {
    spl_report_error(SPL_ERR_FIT_COINCIDE, 1, SPL_CAT_DEGENERATE, 2, status);
    return nullptr;
  }
  spl_detail::Scratch<8> p0(n), p1(n), pm(n), tg0(n), tg1(n), tgm(n), apex(n);
  const double m = 0.5 * (t0 + t1);
  int st = 0;
  eval(t0, context, p0.get(), tg0.get(), &st);
  // After a failed evaluation the later ones are skipped, so the first error code is the one
  // reported.
  if (st == 0) eval(t1, context, p1.get(), tg1.get(), &st);
  if (st == 0) eval(m, context, pm.get(), tgm.get(), &st);
  if (st != 0) {
    if (status != nullptr) *status = st;
    return nullptr;
  }
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(p0[i]) || !std::isfinite(p1[i]) || !std::isfinite(pm[i]) ||
        !std::isfinite(tg0[i]) || !std::isfinite(tg1[i])) {
      spl_report_error(SPL_ERR_FIT_COINCIDE, 1, SPL_CAT_DEGENERATE, 2, status);
      return nullptr;
    }
  }
  // For a range running backwards, the tangents are turned to point along the direction of travel.
  if (t0 > t1) {
    spl_vec_negate(tg0.get(), tg0.get(), n);
    spl_vec_negate(tg1.get(), tg1.get(), n);
    spl_vec_negate(tgm.get(), tgm.get(), n);
  }
  // All three must coincide to give up. A closed curve has equal ends but a distinct middle point;
  // its triangle is degenerate, so it is halved instead.
  if (spl_points_coincide(p0.get(), p1.get(), g_spl_tol_point, n) != 0 &&
      spl_points_coincide(p0.get(), pm.get(), g_spl_tol_point, n) != 0 &&
      spl_points_coincide(pm.get(), p1.get(), g_spl_tol_point, n) != 0) {
    spl_report_error(SPL_ERR_FIT_COINCIDE, 1, SPL_CAT_DEGENERATE, 2, status);
    return nullptr;
  }
  double w = 0.0;
  bool conic = false;
  if (tangent_lines_meet(p0.get(), tg0.get(), p1.get(), tg1.get(), apex.get(), n) != 0) {
    double l0 = 0.0, l1 = 0.0, l2 = 0.0;
    // The middle point must lie strictly inside the triangle P0, A, P1: all areas of one sign.
    if (barycentric(p0.get(), apex.get(), p1.get(), pm.get(), n, &l0, &l1, &l2) && l0 > 0.0 &&
        l1 > 0.0 && l2 > 0.0) {
      // The argument order matters: the two outer coordinates come first, the apex coordinate
      // last.
      w = weight_from_areas(l0, l2, l1);
      conic = w > MIN_WEIGHT;
    }
  } else {
    // Tangents that do not meet are accepted only for a straight piece, with the chord's midpoint
    // as apex. A half circle also has parallel tangents, but on different lines, and goes on to be
    // halved.
    if (spl_lines_coincide(p0.get(), tg0.get(), pm.get(), p1.get(), tg1.get(), g_spl_tol_point,
                           n) != 0) {
      spl_vec_midpoint(p0.get(), p1.get(), apex.get(), n);
      w = 1.0;
      conic = true;
    }
  }
  // The range itself becomes the knots, so the fitted chain keeps the parameters of the evaluated
  // curve.
  if (conic) return spl_conic_arc(p0.get(), apex.get(), p1.get(), w, &t0, &t1, n, -1);
  // Both halves evaluate the curve at the same m, so they share their joining point and knot.
  SplCurve *first = conic_fit(t0, m, eval, context, n, depth + 1, status);
  if (first == nullptr) return nullptr;
  // Frees the first half if the second one fails.
  CurveGuard guard(first);
  SplCurve *second = conic_fit(m, t1, eval, context, n, depth + 1, status);
  if (second == nullptr) return nullptr;
  spl_curve_append(first, &second);
  spl_curve_box(first);
  return guard.release();
}

// Carries the composite through the untyped context pointer of the fit. It lives on the caller's
// stack, which suffices because it is used only during the fit.
struct CompositeEval {
  SplComposite *composite;
};

// Writes status only on failure, so the caller has to set it to 0 beforehand, as the fit does.
void composite_point_tangent(double t, void *context, double *point, double *tangent, int *status) {
  auto *c = static_cast<CompositeEval *>(context);
  if (spl_ccurve_point_tangent(t, c->composite, point, tangent) < 0 && status != nullptr)
    *status = SPL_ERR_ZERO_VECTOR;
}

}  // namespace

SplCurve *spl_conic_fit(double t0, double t1, SplPointTangentFn eval, void *context, int dimension,
                        int *status) {
  if (eval == nullptr || dimension < 1) return nullptr;
  return conic_fit(t0, t1, eval, context, dimension, 0, status);
}

SplComposite *spl_ccurve_to_conics(double t0, double t1, SplComposite *composite, int *status) {
  if (composite == nullptr) return nullptr;
  CompositeEval context{composite};
  // A local status lets errors be detected even if the caller passes null; the caller's value is
  // written only on failure.
  int st = 0;
  SplCurve *chain =
      spl_conic_fit(t0, t1, composite_point_tangent, &context, composite->dimension, &st);
  if (st != 0) {
    if (status != nullptr) *status = st;
    if (chain != nullptr) spl_curve_destroy(&chain);
    return nullptr;
  }
  return spl_ccurve_from_curve(chain);
}
