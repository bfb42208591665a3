// Evaluation of composites and of single curves through the static one-member composite: point
// and derivatives, unit tangent and curvature, the Frenet frame, one-sided evaluation at knots
// and the discontinuity test.

#include <cmath>

#include "splinelib/core/spl_internal.h"

using spl_detail::end_knot;
using spl_detail::Scratch;
using spl_detail::start_knot;

namespace {

// Sizes the fixed pointer and list item arrays below, which hold MAX_LIST_ORDER + 1 entries: the
// point and the derivatives 1 to 15. Code that fills them has to clamp the order first.
constexpr int MAX_LIST_ORDER = 15;
// Work vectors of the frame routines on the stack up to this many coordinates.
constexpr int FRAME_STACK_COORDS = 20;

}  // namespace

// Evaluates the located member by its form.
int spl_detail::member_eval(double t, int n, SplCurve *m, double **out) {
  // These three forms are evaluated through routines that write into a list, so the caller's
  // output pointers are wrapped in list items on the stack. Results land directly in out[i] and
  // nothing is copied back.
  if (m->form == SPL_FORM_POWER || m->form == SPL_FORM_POWER_UNIT ||
      m->form == SPL_FORM_BEZIER_UNIT) {
    // With n above 15 in these forms, the entries of out past index 15 are not written.
    if (n > MAX_LIST_ORDER) n = MAX_LIST_ORDER;
    SplListItem items[MAX_LIST_ORDER + 1];
    // Item i links to item i + 1 and the last one ends the chain with null, so for n = 2 the list
    // is items 0, 1, 2 carrying out[0], out[1], out[2].
    for (int i = 0; i <= n; ++i) items[i] = SplListItem{i < n ? &items[i + 1] : nullptr, nullptr,
                                                        out[i]};
    SplList list{n + 1, &items[0], &items[n]};
    int r = m->form == SPL_FORM_BEZIER_UNIT ? spl_curve_eval_bezier(t, n, m, &list)
                                            : spl_curve_eval_mapped(t, n, m, &list);
    // Positive codes of the list evaluators are folded to 0; negative ones pass through.
    return r < 0 ? r : 0;
  }
  return spl_curve_eval(t, n, m, out);
}

namespace {

// Common path of the point and derivative calls: locate t, then evaluate the member that the
// locate left in x->cursor. The locate gets the address of the local t and may adjust it, so the
// evaluation has to use t afterwards. Returns -1 when t is not located, the evaluator's code when
// that is negative, else the non-negative locate result.
int ccurve_derivs(double t, int n, SplComposite *x, double **out) {
  int r = spl_ccurve_locate(x, &t);
  if (r < 0) return -1;
  int e = spl_detail::member_eval(t, n, x->cursor, out);
  return e < 0 ? e : r;
}

// Smallest first derivative length that still counts as motion. The box diagonal times the numeric
// tolerance is a distance; dividing by the parameter length turns it into a speed. A diagonal of
// 10 over a knot range of 2 gives 5 times the tolerance. Without a box the diagonal counts as 1,
// and an empty knot range leaves the distance undivided.
double member_eps(const SplCurve *m) {
  double diagonal = 1.0;
  if (m->box != nullptr && m->box->min != nullptr)
    diagonal = spl_vec_distance(m->box->min, m->box->max, m->dimension);
  double length = end_knot(m) - start_knot(m);
  double eps = diagonal * g_spl_tol_numeric;
  return length > 0.0 ? eps / length : eps;
}

}  // namespace

int spl_ccurve_derivs(double t, int n, SplComposite *x, double **out) {
  return ccurve_derivs(t, n, x, out);
}


int spl_ccurve_eval_list(double t, int n, SplComposite *x, SplList *list) {
  // The order is forced into 0 to 15 before the pointer array is filled, since the array has room
  // for exactly that many entries.
  if (n < 0) n = 0;
  if (n > MAX_LIST_ORDER) n = MAX_LIST_ORDER;
  double *out[MAX_LIST_ORDER + 1];
  spl_detail::list_data_arrays(list, n, out);
  int r = ccurve_derivs(t, n, x, out);
  // Evaluator codes below -1 are folded to -1, so a caller sees either -1 or the non-negative
  // locate result.
  return r < -1 ? -1 : r;
}

int spl_curve_derivs_checked(double t, int n, SplCurve *curve, SplList *list) {
  return spl_ccurve_eval_list(t, n, spl_ccurve_wrap_static(curve), list);
}

int spl_ccurve_point(double t, SplComposite *x, double *point) {
  double *out[1] = {point};
  return ccurve_derivs(t, 0, x, out);
}
int spl_ccurve_point_d1(double t, SplComposite *x, double *point, double *d1) {
  double *out[2] = {point, d1};
  return ccurve_derivs(t, 1, x, out);
}
int spl_ccurve_eval(double t, SplComposite *x, double *point, double *d1, double *d2) {
  // The array keeps null entries in place, so slot i stands for derivative i even when d1 is left
  // out.
  double *out[3] = {point, d1, d2};
  return ccurve_derivs(t, spl_detail::eval_order(d1, d2), x, out);
}

// Splits d2 into a part along the unit tangent T and a part normal to it; the normal part over the
// squared speed is the curvature vector. For d1 = (2, 0) and d2 = (3, 4): T = (1, 0), along = 3,
// and the curvature is (0, 4) / 4 = (0, 1). Returns 0 on success, 1 with zeroed outputs when d1 is
// too short, and -1 on bad arguments with the outputs untouched.
int spl_vec_tangent_curvature(const double *d1, const double *d2, double eps, int n,
                              double *tangent, double *curvature) {
  if (d1 == nullptr || (curvature != nullptr && d2 == nullptr) || n <= 0 || eps < 0.0) return -1;
  double len_sq = spl_vec_length_sq(d1, n);
  // Equality counts as too short, so a zero d1 is caught even with eps = 0 and the divisions below
  // never see a zero length.
  if (eps * eps >= len_sq) {
    if (tangent != nullptr) spl_vec_zero(tangent, n);
    if (curvature != nullptr) spl_vec_zero(curvature, n);
    return 1;
  }
  double len = std::sqrt(len_sq);
  Scratch<FRAME_STACK_COORDS> work(n);
  // The curvature needs T even when the caller does not ask for the tangent, so it then goes to
  // scratch memory.
  double *T = tangent != nullptr ? tangent : work.get();
  spl_vec_scale(1.0 / len, d1, T, n);
  if (curvature != nullptr) {
    double along = spl_vec_dot(d2, T, n);
    // Each d2[i] is read before curvature[i] is written and the dot product is already taken, so
    // curvature may be the same array as d2.
    for (int i = 0; i < n; ++i) curvature[i] = (d2[i] - along * T[i]) / len_sq;
    double k_len = spl_vec_length(curvature, n);
    // A curvature vector not normal to the tangent is numerical noise.
    if (spl_vec_dot(d1, curvature, n) / len > k_len * g_spl_tol_angle)
      spl_vec_zero(curvature, n);
  }
  return 0;
}

// Shared core of the tangent and curvature calls below; each output may be null. Evaluates the
// derivatives first and then derives the frame from them. A first derivative that is too short
// gives -1 with tangent and curvature zeroed, though point, d1 and d2 have been filled by then. A
// positive locate result is reported as 0.
int spl_ccurve_frame_eval(double t, SplComposite *x, double *point, double *d1, double *d2,
                          double *tangent, double *curvature) {
  if (x == nullptr) return -1;
  int n = x->dimension;
  Scratch<FRAME_STACK_COORDS> w1(n);
  Scratch<FRAME_STACK_COORDS> w2(n);
  // A derivative goes to the caller's array when there is one, to scratch memory when only the
  // frame needs it, and stays null when nobody does, which keeps the evaluation order as low as
  // possible.
  double *D1 = d1 != nullptr ? d1 : ((tangent != nullptr || curvature != nullptr) ? w1.get()
                                                                                   : nullptr);
  double *D2 = d2 != nullptr ? d2 : (curvature != nullptr ? w2.get() : nullptr);
  int r = spl_ccurve_eval(t, x, point, D1, D2);
  if (r < 0) return r;
  if (tangent == nullptr && curvature == nullptr) return 0;
  // Has to follow the evaluation, because the locate inside it sets x->cursor to the member whose
  // size and knot range fix the tolerance.
  double eps = member_eps(x->cursor);
  int f = spl_vec_tangent_curvature(D1, D2, eps, n, tangent, curvature);
  return f == 0 ? 0 : -1;
}

int spl_curve_frame_eval(double t, SplCurve *curve, double *point, double *d1, double *d2,
                         double *tangent, double *curvature) {
  return spl_ccurve_frame_eval(t, spl_ccurve_wrap_static(curve), point, d1, d2, tangent,
                               curvature);
}
int spl_ccurve_tangent(double t, SplComposite *x, double *tangent) {
  return spl_ccurve_frame_eval(t, x, nullptr, nullptr, nullptr, tangent, nullptr);
}
int spl_curve_tangent(double t, SplCurve *curve, double *tangent) {
  return spl_ccurve_tangent(t, spl_ccurve_wrap_static(curve), tangent);
}
int spl_ccurve_point_tangent(double t, SplComposite *x, double *point, double *tangent) {
  return spl_ccurve_frame_eval(t, x, point, nullptr, nullptr, tangent, nullptr);
}
int spl_curve_point_tangent(double t, SplCurve *curve, double *point, double *tangent) {
  return spl_ccurve_point_tangent(t, spl_ccurve_wrap_static(curve), point, tangent);
}
int spl_ccurve_point_d1_tangent(double t, SplComposite *x, double *point, double *d1,
                                double *tangent) {
  return spl_ccurve_frame_eval(t, x, point, d1, nullptr, tangent, nullptr);
}
int spl_curve_point_d1_tangent(double t, SplCurve *curve, double *point, double *d1,
                               double *tangent) {
  return spl_ccurve_point_d1_tangent(t, spl_ccurve_wrap_static(curve), point, d1, tangent);
}
int spl_ccurve_point_d2_tangent(double t, SplComposite *x, double *point, double *d1,
                                double *d2, double *tangent) {
  return spl_ccurve_frame_eval(t, x, point, d1, d2, tangent, nullptr);
}
int spl_curve_point_d2_tangent(double t, SplCurve *curve, double *point, double *d1, double *d2,
                               double *tangent) {
  return spl_ccurve_point_d2_tangent(t, spl_ccurve_wrap_static(curve), point, d1, d2, tangent);
}
int spl_ccurve_point_tangent_curvature(double t, SplComposite *x, double *point,
                                       double *tangent, double *curvature) {
  // With d1 and d2 null, the frame routine keeps both derivatives in its own scratch vectors.
  return spl_ccurve_frame_eval(t, x, point, nullptr, nullptr, tangent, curvature);
}
int spl_curve_point_tangent_curvature(double t, SplCurve *curve, double *point, double *tangent,
                                      double *curvature) {
  return spl_ccurve_point_tangent_curvature(t, spl_ccurve_wrap_static(curve), point, tangent,
                                            curvature);
}
int spl_ccurve_point_d1_tangent_curvature(double t, SplComposite *x, double *point,
                                          double *d1, double *tangent, double *curvature) {
  return spl_ccurve_frame_eval(t, x, point, d1, nullptr, tangent, curvature);
}
int spl_curve_point_d1_tangent_curvature(double t, SplCurve *curve, double *point, double *d1,
                                         double *tangent, double *curvature) {
  return spl_ccurve_point_d1_tangent_curvature(t, spl_ccurve_wrap_static(curve), point, d1,
                                               tangent, curvature);
}

namespace {

// Moves the cursor onto the chosen side of a knot at t; t is snapped onto the knot when it moved.
// Returns the locate result, or -1.
int locate_side(SplComposite *x, double *t, int side) {
  // Clearing the cursor makes the locate start afresh, so the span found does not depend on
  // earlier calls.
  x->cursor = nullptr;
  int r = spl_ccurve_locate(x, t);
  if (r < 0) return -1;
  SplCurveNode *k = x->cursor->cursor;
  // A negative side selects the span before the knot, any other value the one after it. With knots
  // 0, 1, 2, t = 1 and side -1, a cursor on [1, 2] moves back to [0, 1]. Away from a knot, or with
  // no neighbouring span, the cursor and t stay as located.
  if (side < 0) {
    double knot = *k->knot;
    if (*t <= knot + g_spl_tol_param && spl_ccurve_prev_span(x) != 0) *t = knot;
  } else {
    double knot = *k->next->knot;
    if (*t >= knot - g_spl_tol_param && spl_ccurve_next_span(x) != 0) *t = knot;
  }
  return r;
}

}  // namespace

int spl_ccurve_eval_side(double t, int n, SplComposite *x, SplList *list, int side) {
  if (x == nullptr || x->first == nullptr) return -1;
  if (locate_side(x, &t, side) < 0) return -1;
  // The evaluation locates t once more and counts on the cursor left by locate_side to stay on the
  // chosen side, so nothing may reset the cursor in between.
  return spl_ccurve_eval_list(t, n, x, list);
}

int spl_curve_eval_side(double t, int n, SplCurve *curve, SplList *list, int side) {
  return spl_ccurve_eval_side(t, n, spl_ccurve_wrap_static(curve), list, side);
}

double spl_ccurve_curvature_along(double t, SplComposite *x, const double *direction,
                                  int negate) {
  if (x == nullptr || direction == nullptr) return SPL_NO_CURVATURE;
  Scratch<FRAME_STACK_COORDS> k(x->dimension);
  // A result other than 0, including the one for a vanishing first derivative, becomes
  // SPL_NO_CURVATURE, so callers must test for that value before using the number.
  if (spl_ccurve_point_tangent_curvature(t, x, nullptr, nullptr, k.get()) != 0)
    return SPL_NO_CURVATURE;
  double value = spl_vec_dot(k.get(), direction, x->dimension);
  // Only a positive negate flips the sign here, while spl_vec_signed_curvature flips it for any
  // non-zero value.
  return negate > 0 ? -value : value;
}

double spl_curve_curvature_along(double t, SplCurve *curve, const double *direction,
                                 int negate) {
  return spl_ccurve_curvature_along(t, spl_ccurve_wrap_static(curve), direction, negate);
}

// One-sided curvature vector and its length. Null arguments leave the outputs untouched; each
// later failure zeroes both, so they can then be read whatever the result code.
int spl_ccurve_curvature_side(double t, SplComposite *x, int prev_side, double *curvature,
                              double *k_vector) {
  if (x == nullptr || x->first == nullptr || curvature == nullptr || k_vector == nullptr)
    return -1;
  int n = x->dimension;
  if (locate_side(x, &t, prev_side != 0 ? -1 : 1) < 0) {
    spl_vec_zero(k_vector, n);
    *curvature = 0.0;
    return -1;
  }
  int r = spl_ccurve_point_tangent_curvature(t, x, nullptr, nullptr, k_vector);
  if (r != 0) spl_vec_zero(k_vector, n);
  *curvature = spl_vec_length(k_vector, n);
  return r;
}

int spl_curve_curvature_side(double t, SplCurve *curve, int prev_side, double *curvature,
                             double *k_vector) {
  return spl_ccurve_curvature_side(t, spl_ccurve_wrap_static(curve), prev_side, curvature,
                                   k_vector);
}

// Frenet frame from three derivatives in space. Returns 0 for a full frame, 1 when d1 is too short
// (all outputs zero), 2 on a straight spot (only the tangent is set), and -1 when the tangent step
// fails. Curvature and torsion may be null; tangent, normal and binormal are written without a
// test and must not be.
int spl_vec_frenet3(const double *d1, const double *d2, const double *d3, double eps,
                    double *tangent, double *normal, double *binormal, double *curvature,
                    double *torsion) {
  double kappa_cell = 0.0;
  double tau_cell = 0.0;
  // Null scalar outputs are pointed at local cells, so the code below can write and read them
  // without further tests.
  if (curvature == nullptr) curvature = &kappa_cell;
  if (torsion == nullptr) torsion = &tau_cell;
  double len_sq = spl_vec_length_sq(d1, 3);
  auto zero_all = [&]() {
    *curvature = 0.0;
    *torsion = 0.0;
    spl_vec_zero(tangent, 3);
    spl_vec_zero(normal, 3);
    spl_vec_zero(binormal, 3);
  };
  if (eps * eps >= len_sq) {
    zero_all();
    return 1;
  }
  // d1, d2 may alias the outputs: keep copies.
  double a[3], b[3], c[3];
  spl_vec_copy(d1, a, 3);
  spl_vec_copy(d2, b, 3);
  spl_vec_copy(d3, c, 3);
  double K[3];
  if (spl_vec_tangent_curvature(a, b, eps, 3, tangent, K) != 0) {
    zero_all();
    return -1;
  }
  double kappa = spl_vec_length(K, 3);
  *curvature = kappa;
  // Without curvature there is no normal direction, and 1 / kappa below would divide by zero. The
  // noise step of spl_vec_tangent_curvature can produce this exact zero.
  if (kappa <= 0.0) {
    spl_vec_zero(binormal, 3);
    spl_vec_zero(normal, 3);
    *torsion = 0.0;
    return 2;
  }
  // The normal comes first because both the torsion and the binormal are computed from it. For d1
  // = (1, 0, 0), d2 = (0, 2, 0), d3 = (0, 0, 6): kappa = 2, normal = (0, 1, 0), the triple product
  // is 6 and the torsion 6 / (2 * 1) = 3.
  spl_vec_scale(1.0 / kappa, K, normal, 3);
  double len = std::sqrt(len_sq);
  *torsion = spl_vec_triple3(tangent, normal, c) / (kappa * len * len * len);
  spl_vec_cross3(tangent, normal, binormal);
  return 0;
}

int spl_ccurve_frenet(double t, SplComposite *x, double *tangent, double *curvature,
                      double *normal, double *binormal, double *torsion) {
  if (x == nullptr || x->dimension != 3) return -1;
  double wt[3], wn[3], wb[3];
  double *T = tangent != nullptr ? tangent : wt;
  double *N = normal != nullptr ? normal : wn;
  double *B = binormal != nullptr ? binormal : wb;
  // The frame arrays first serve as buffers for the three derivatives and are then overwritten
  // with the frame, which works because spl_vec_frenet3 copies its inputs before writing.
  double *out[4] = {nullptr, T, N, B};
  if (ccurve_derivs(t, 3, x, out) < 0) return -1;
  int r = spl_vec_frenet3(T, N, B, g_spl_tol_numeric_scaled, T, N, B, curvature, torsion);
  if (r == 0) return 0;
  // The codes shift meaning here: a straight spot, 2 in spl_vec_frenet3, is reported as 1, and a
  // vanishing first derivative, 1 there, becomes -1.
  if (r == 2) return 1;
  return -1;
}

int spl_curve_frenet(double t, SplCurve *curve, double *tangent, double *curvature,
                     double *normal, double *binormal, double *torsion) {
  return spl_ccurve_frenet(t, spl_ccurve_wrap_static(curve), tangent, curvature, normal,
                           binormal, torsion);
}

// Tests continuity up to order k at the knot near t: 0 position, 1 tangent direction, 2 curvature.
// The result counts the orders lost: for k = 2 a position jump gives 3, a tangent break 2, a
// curvature break 1; for k = 1 they are 2 and 1. Returns 0 if nothing breaks or t is not at a knot
// with two sides, -1 on failure.
int spl_ccurve_knot_discontinuity(int k, double t, SplComposite *x) {
  if (k < 0 || k > 2 || x == nullptr || x->first == nullptr) return -1;
  x->cursor = nullptr;
  if (spl_ccurve_locate(x, &t) < 0) return -1;
  SplCurve *m = x->cursor;
  SplCurve *last = x->first->prev != nullptr ? x->first->prev : x->first;
  const double tol = g_spl_tol_param;
  // The outer start has no span before it to compare with, and the test after the next one does
  // the same for the outer end. A closed composite is not compared across its seam.
  if (m == x->first && t <= start_knot(m) + tol) return 0;
  SplCurveNode *last_span = spl_detail::last_span_node(m);
  if ((x->count <= 1 || m == last) && t > *last_span->knot + tol) return 0;
  SplCurveNode *span = m->cursor;
  bool start_side;
  if (t <= *span->knot + tol) {
    t = *span->knot;
    start_side = true;
  } else if (t >= *span->next->knot - tol) {
    t = *span->next->knot;
    start_side = false;
  } else {
    return 0;
  }
  if (span != m->first_node && span != last_span) {
    SplCurveNode *knot_node = start_side ? span : span->next;
    int mult = spl_knot_multiplicity(knot_node);
    // A knot of multiplicity mult leaves degree - mult continuous derivatives. A cubic with a
    // simple knot has 3 - 1 = 2 and passes for k = 2 unevaluated; a double knot leaves 1, so the
    // two sides are compared.
    if (m->degree - mult >= k) return 0;
  }
  int n = x->dimension;
  Scratch<FRAME_STACK_COORDS> p1(n), t1(n), k1(n), p2(n), t2(n), k2(n);
  double *T1 = k >= 1 ? t1.get() : nullptr;
  double *K1 = k == 2 ? k1.get() : nullptr;
  double *T2 = k >= 1 ? t2.get() : nullptr;
  double *K2 = k == 2 ? k2.get() : nullptr;
  // Stepping to the neighbouring span can change both the composite's current member and a
  // member's current span. Both are saved here and put back before the second side is evaluated.
  SplCurve *saved_member = x->cursor;
  SplCurveNode *saved_node = saved_member->cursor;
  int moved = start_side ? spl_ccurve_prev_span(x) : spl_ccurve_next_span(x);
  if (moved == 0) return 0;
  // The code -1 does not stop the test, because a vanishing first derivative gives it too, with
  // zeroed tangent and curvature that can still be compared.
  if (spl_ccurve_frame_eval(t, x, p1.get(), nullptr, nullptr, T1, K1) < -1) return -1;
  x->cursor = saved_member;
  saved_member->cursor = saved_node;
  if (spl_ccurve_frame_eval(t, x, p2.get(), nullptr, nullptr, T2, K2) < -1) return -1;
  double box_tol = g_spl_tol_numeric_scaled;
  if (x->box != nullptr && x->box->min != nullptr) {
    double diagonal = spl_vec_distance(x->box->min, x->box->max, n);
    // The negated comparison also catches a diagonal that is not a number; that case, a
    // point-sized box and an empty box all fall back to 1.
    if (!(diagonal > 0.0) || diagonal >= SPL_BOX_EMPTY_MIN) diagonal = 1.0;
    box_tol = diagonal * g_spl_tol_numeric_scaled;
  }
  if (spl_vec_distance(p1.get(), p2.get(), n) > box_tol) return k + 1;
  if (k == 0) return 0;
  if (spl_vec_equal(T1, T2, g_spl_tol_angle, n) == 0) return k;
  if (k == 1) return 0;
  double l1 = spl_vec_length(K1, n);
  double l2 = spl_vec_length(K2, n);
  // The allowed difference grows with the larger curvature but never drops below the plain angle
  // tolerance: lengths 5 and 4 allow 5 times it, lengths 0.2 and 0.1 allow it once.
  double scale = l1 > l2 ? l1 : l2;
  if (spl_vec_equal(K1, K2, g_spl_tol_angle * (scale > 1.0 ? scale : 1.0), n) == 0)
    return k - 1;
  // Compares the lengths relative to their sum: 3 against 1 gives 2 / 4 = 0.5. The first condition
  // avoids dividing by zero on two straight sides.
  if (l1 + l2 > 0.0 && std::fabs(l1 - l2) / (l1 + l2) > g_spl_tol_numeric_scaled) return k - 1;
  return 0;
}

int spl_curve_knot_discontinuity(int k, double t, SplCurve *curve) {
  return spl_ccurve_knot_discontinuity(k, t, spl_ccurve_wrap_static(curve));
}

// Walks the members by knot length and leaves x->cursor on the member hit. With lengths 2 and 3
// and f = 0.5 the target is 2.5, so the result lies 0.5 past the second member's own start knot.
// Using each member's own start keeps this valid when the knots do not run on between members.
double spl_ccurve_param_at_fraction(SplComposite *x, double f) {
  if (x == nullptr || x->first == nullptr) return 0.0;
  if (f < 0.0) f = 0.0;
  if (f > 1.0) f = 1.0;
  double total = 0.0;
  SplCurve *m = x->first;
  for (int i = 0; i < x->count && m != nullptr; ++i, m = m->next) total += end_knot(m) - start_knot(m);
  double target = f * total;
  double acc = 0.0;
  m = x->first;
  for (int i = 0; i < x->count && m != nullptr; ++i) {
    double length = end_knot(m) - start_knot(m);
    // A target exactly on a joint goes to the earlier member. The last member takes whatever is
    // left, so rounding in the sums cannot run past the end.
    if (acc + length >= target || i == x->count - 1) {
      x->cursor = m;
      return start_knot(m) + (target - acc);
    }
    acc += length;
    m = m->next;
  }
  return start_knot(x->first);
}

double spl_vec_signed_curvature(const double *d1, const double *d2, const double *axis,
                                int negate) {
  int n = axis != nullptr ? 3 : 2;
  double len = spl_vec_length(d1, n);
  if (len < g_spl_tol_numeric) return SPL_NO_CURVATURE;
  double det = axis != nullptr ? spl_vec_triple3(axis, d1, d2) : spl_vec_cross2(d1, d2);
  // The determinant grows with the cube of the parameter speed, hence the cube of the length: a
  // determinant of 8 at speed 2 gives 1. With an axis the value also scales with the axis length,
  // so a unit axis is expected.
  double value = det / (len * len * len);
  return negate != 0 ? -value : value;
}

double spl_curve_signed_curvature(double t, SplCurve *curve, const double *axis, int negate) {
  // A curvature with a sign needs a plane: two coordinates at least.
  if (curve == nullptr || curve->dimension < 2) return SPL_NO_CURVATURE;
  int n = curve->dimension;
  Scratch<FRAME_STACK_COORDS> p(n), d1(n), d2(n);
  if (spl_curve_point_d2(t, curve, p.get(), d1.get(), d2.get()) != 0) return SPL_NO_CURVATURE;
  // In the plane the axis is ignored. In higher dimensions a null axis means only the first two
  // coordinates count, otherwise the first three.
  return spl_vec_signed_curvature(d1.get(), d2.get(), n == 2 ? nullptr : axis, negate);
}
