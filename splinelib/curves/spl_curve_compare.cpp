// Comparisons of curves and composites: compatibility, equality by records in either direction,
// sameness of geometry, overlap, and the comparisons that report the first difference between
// two records through the diagnostic reporters.

#include <cmath>
#include <initializer_list>

#include "splinelib/core/spl_span_work.h"

using spl_detail::curve_width;
using spl_detail::end_knot;
using spl_detail::Scratch;
using spl_detail::start_knot;

// Both hooks start out null, and the reporters below test for that first, so a comparison asked to
// report without an installed hook still returns its code and merely reports nothing.
SplDiagValueHook g_spl_diag_value_hook = nullptr;
SplDiagArrayHook g_spl_diag_array_hook = nullptr;

namespace {

constexpr int DIAG_COMPOSITE = 1746;
constexpr int DIAG_CURVE = 1747;
constexpr int DIAG_NODE = 1748;
constexpr int DIAG_POINT_LIST = 9342;
constexpr int DIAG_GRID = 9343;
constexpr int DIAG_BOX = 9346;
// Relative slack of the weight cross-ratio test of rational spans.
constexpr double K_W = 10.0;
// Samples per degree and span when two curves are compared by their geometry.
constexpr int GEOMETRY_SAMPLES_PER_DEGREE = 4;

// The hook receives the negated result, so a result of 3 arrives as -3. A zero is passed on too,
// so callers that report unconditionally also announce agreement.
void report_value(int report, int code, int value) {
  if (report != 0 && g_spl_diag_value_hook != nullptr) g_spl_diag_value_hook(code, -value);
}

// The hook is called twice with the same label, a's values first and then b's, so a receiver has
// to pair consecutive calls to see both sides.
void report_arrays(int report, const char *label, const double *a, const double *b, int n) {
  if (report == 0 || g_spl_diag_array_hook == nullptr) return;
  g_spl_diag_array_hook(label, a, n);
  g_spl_diag_array_hook(label, b, n);
}

// A difference of exactly tol still counts as agreement, and with n of 0 nothing differs.
bool values_differ(const double *a, const double *b, int n, double tol) {
  for (int i = 0; i < n; ++i)
    if (std::fabs(a[i] - b[i]) > tol) return true;
  return false;
}

// The first member's prev link is taken as the link to the last member. A first member without
// that link stands for the whole composite and is its own last member.
SplCurve *last_member(const SplComposite *x) {
  return x->first->prev != nullptr ? x->first->prev : x->first;
}

// 1 when a's ends meet b's ends in the same direction (compared over forward_width values), -1
// when they meet reversed (over backward_width values), else 0.
int ends_orientation(const double *a_start, const double *a_end, const double *b_start,
                     const double *b_end, double tol, int forward_width, int backward_width) {
  // Forward is tried first, so when all four ends coincide, as with two closed curves sharing
  // their seam, the answer is 1 whichever way the curves run.
  if (spl_vec_equal(a_start, b_start, tol, forward_width) != 0 &&
      spl_vec_equal(a_end, b_end, tol, forward_width) != 0)
    return 1;
  if (spl_vec_equal(a_start, b_end, tol, backward_width) != 0 &&
      spl_vec_equal(a_end, b_start, tol, backward_width) != 0)
    return -1;
  return 0;
}

// The comparisons below report the first field in which two records differ: first_code for the
// first field listed, one more for each later one; 0 when all agree.
int first_field_difference(int first_code, std::initializer_list<bool> differs) {
  // Codes follow list order: with first_code 3 and the third flag set, the result is 5. The flags
  // are all computed before the call, so both records must already be known to exist. Reordering a
  // caller's list changes the codes it returns.
  int code = first_code;
  for (bool d : differs) {
    if (d) return code;
    ++code;
  }
  return 0;
}

// A box comparison that closes a record comparison: code when the boxes differ, else result.
int with_box_compare(int result, const SplBox *a, const SplBox *b, double tol, int n, int report,
                     int code) {
  // The box is examined only when everything before it agreed, so an earlier code is not
  // overwritten. The box comparison's own codes 1 to 4 are folded into the single code given here.
  if (result == 0 && spl_box_compare(a, b, tol, n, report) != 0) return code;
  return result;
}

}  // namespace

// Two curves are compatible when degree, span count, rational flag, knots and weights agree. Point
// coordinates are not compared, and the dimensions may differ.
int spl_curve_compatible(const SplCurve *a, const SplCurve *b) {
  if (a == nullptr || b == nullptr) return 0;
  if (a->degree != b->degree || a->span_count != b->span_count || a->rational != b->rational)
    return 0;
  const int d = a->dimension;
  const SplCurveNode *x = a->first_node;
  const SplCurveNode *y = b->first_node;
  for (; x != nullptr && y != nullptr; x = x->next, y = y->next) {
    if (std::fabs(*x->knot - *y->knot) > g_spl_tol_param) return 0;
    // The weight sits right after the coordinates, so each side is indexed by its own dimension.
    // Nodes without a point have no weight to read and are compared by knot alone.
    if (a->rational != 0 && x->point != nullptr && y->point != nullptr &&
        std::fabs(x->point[d] - y->point[b->dimension]) > g_spl_tol_angle)
      return 0;
  }
  return 1;
}

// Each member is compared with the first one rather than with its neighbour, so small differences
// within tolerance cannot add up along the chain. A composite of fewer than two members gives 0.
int spl_ccurve_all_compatible(const SplComposite *x) {
  if (x == nullptr || x->count < 2 || x->first == nullptr) return 0;
  const SplCurve *m = x->first;
  for (int i = 0; i < x->count && m != nullptr; ++i, m = m->next)
    if (spl_curve_compatible(x->first, m) == 0) return 0;
  return 1;
}

// Returns 1 for equal records in the same direction, -1 for equal records with b reversed, and 0
// otherwise. The end points choose the one direction that is then checked in full. The result also
// goes to out when given, including the 0 of null or mismatched input.
int spl_curve_equal(const SplCurve *a, const SplCurve *b, double tol, int *out) {
  int result = 0;
  if (a != nullptr && b != nullptr && a->first_node != nullptr && b->first_node != nullptr &&
      a->dimension == b->dimension && a->span_count == b->span_count && a->degree == b->degree &&
      a->rational == b->rational) {
    const int w = curve_width(a);
    const int d = a->dimension;
    const SplCurveNode *a0 = a->first_node;
    const SplCurveNode *a1 = spl_curve_last_node(a);
    const SplCurveNode *b0 = b->first_node;
    const SplCurveNode *b1 = spl_curve_last_node(b);
    // Forward the stored points (weights too) agree; backward only the coordinates are asked.
    const int orientation = ends_orientation(a0->point, a1->point, b0->point, b1->point, tol, w, d);
    if (orientation != 0) {
      bool same = true;
      const SplCurveNode *x = a0;
      // A reversed match pairs a's first point with b's last and then follows prev links in b
      // while a moves forward.
      const SplCurveNode *y = orientation == 1 ? b0 : b1;
      while (same && x != nullptr && y != nullptr) {
        if (spl_vec_equal(x->point, y->point, tol, orientation == 1 ? w : d) == 0) same = false;
        x = x->next;
        y = orientation == 1 ? y->next : y->prev;
        if (y == b0->prev && orientation == -1) break;
      }
      // Knot spacings, forward against forward or against backward from b's end.
      const SplCurveNode *ka = a0;
      const SplCurveNode *kb = orientation == 1 ? b0 : b->end_node;
      // Spacings are compared instead of knot values, so a shifted parameter range does not
      // matter: knots 0, 1, 3 match 5, 6, 8, both giving 1 and 2. Reversed, they match 0, 2, 3,
      // whose spacings read from the end are also 1 and 2.
      for (int j = 1; same && j <= a->span_count; ++j) {
        const SplCurveNode *na = ka->next;
        const SplCurveNode *nb = orientation == 1 ? kb->next : kb->prev;
        if (na == nullptr || nb == nullptr) break;
        double da = *na->knot - *ka->knot;
        double db = orientation == 1 ? *nb->knot - *kb->knot : *kb->knot - *nb->knot;
        if (std::fabs(da - db) > g_spl_tol_param) same = false;
        ka = na;
        kb = nb;
      }
      if (same) result = orientation;
    }
  }
  if (out != nullptr) *out = result;
  return result;
}

// The composites' outer ends fix the direction, and then each pair of members must be equal in
// that same direction. For a reversed match the members of b are taken from last to first, and
// each must itself come out as -1.
int spl_ccurve_equal(const SplComposite *a, const SplComposite *b, double tol, int *out) {
  int result = 0;
  if (a != nullptr && b != nullptr && a->first != nullptr && b->first != nullptr &&
      a->count == b->count && a->dimension == b->dimension) {
    const int d = a->dimension;
    Scratch<8> as(d), ae(d), bs(d), be(d);
    spl_curve_end_point(a->first, 0, as.get());
    spl_curve_end_point(last_member(a), 1, ae.get());
    spl_curve_end_point(b->first, 0, bs.get());
    spl_curve_end_point(last_member(b), 1, be.get());
    // Only coordinates are available from the evaluated end points, so both widths are d. Weights
    // are left to the comparison of the members.
    const int orientation = ends_orientation(as.get(), ae.get(), bs.get(), be.get(), tol, d, d);
    if (orientation != 0) {
      const SplCurve *x = a->first;
      const SplCurve *y = orientation == 1 ? b->first : last_member(b);
      bool same = true;
      for (int i = 0; i < a->count && same; ++i) {
        if (spl_curve_equal(x, y, tol, nullptr) != orientation) same = false;
        x = x->next;
        y = orientation == 1 ? y->next : y->prev;
      }
      if (same) result = orientation;
    }
  }
  if (out != nullptr) *out = result;
  return result;
}

// Compares the stored points of the chosen ends without evaluating the curves. A nonzero a_last or
// b_last selects the last point. The width comes from a, so b must have at least as many
// coordinates.
int spl_curve_end_points_coincide(const SplCurve *a, const SplCurve *b, double tol, int a_last,
                                  int b_last) {
  if (a == nullptr || b == nullptr || a->first_node == nullptr || b->first_node == nullptr)
    return 0;
  const SplCurveNode *x = a_last != 0 ? spl_curve_last_node(a) : a->first_node;
  const SplCurveNode *y = b_last != 0 ? spl_curve_last_node(b) : b->first_node;
  return spl_points_coincide(x->point, y->point, tol, a->dimension);
}

namespace {

// Every sample of a (per span, including the ends) lies within tol of b, and the parameters of
// the nearest points run monotonically in the given direction.
bool samples_on(SplCurve *a, SplCurve *b, double tol, int orientation, int *status) {
  const int d = a->dimension;
  Scratch<8> p(d), q(d);
  // The sample density grows with the degree: a cubic gets 12 intervals and thus 13 samples per
  // span. Degree 0 is treated as 1 to keep the divisor below from being zero.
  const int per_span = GEOMETRY_SAMPLES_PER_DEGREE * (a->degree > 0 ? a->degree : 1);
  // The infinite starting value lets the first sample pass the direction test wherever it
  // projects.
  double last_param = orientation == 1 ? -INFINITY : INFINITY;
  const double slack = g_spl_tol_param + tol;
  SplCurveNode *n = a->first_node;
  for (int i = 0; i < a->span_count && n != nullptr && n->next != nullptr; ++i, n = n->next) {
    const double t0 = *n->knot;
    const double t1 = *n->next->knot;
    // Repeated knots give spans of zero length, which hold nothing to sample.
    if (!(t0 < t1)) continue;
    for (int k = 0; k <= per_span; ++k) {
      double t = t0 + (t1 - t0) * k / per_span;
      spl_curve_point_checked(t, a, p.get());
      double u = 0.0;
      int st = 0;
      // Failure to find a nearest point ends the test either way, but status is written only for a
      // nonzero error code. It therefore has to be 0 on entry if the caller wants to tell an error
      // from a plain mismatch.
      if (spl_curve_project_point(b, p.get(), &u, &st) == 0 || st != 0) {
        if (st != 0 && status != nullptr) *status = st;
        return false;
      }
      spl_curve_point_checked(u, b, q.get());
      if (spl_vec_distance(p.get(), q.get(), d) > tol) return false;
      // Going forward, u may fall behind the previous parameter by up to the slack. This absorbs
      // projection noise and the knots sampled twice, once as the end of a span and once as the
      // start of the next.
      if (orientation == 1 ? u < last_param - slack : u > last_param + slack) return false;
      last_param = u;
    }
  }
  return true;
}

// Sameness of two curves' geometry in the given direction, by sampling both ways.
int geometry_matches(SplCurve *a, SplCurve *b, double tol, int orientation, int *status) {
  // One direction is not enough: a short curve lying along part of a longer one has all its
  // samples on it, while the longer one's samples do not all lie on the short one.
  if (!samples_on(a, b, tol, orientation, status)) return 0;
  if (status != nullptr && *status != 0) return 0;
  if (!samples_on(b, a, tol, orientation, status)) return 0;
  return status != nullptr && *status != 0 ? 0 : 1;
}

// Ends are compared in three coordinates, with missing ones left at zero, and coordinates past the
// third are ignored. Both callers have already made sure that the dimensions agree.
bool ends_match(SplCurve *a, SplCurve *b, double tol, int orientation) {
  double as[3] = {0, 0, 0}, ae[3] = {0, 0, 0}, bs[3] = {0, 0, 0}, be[3] = {0, 0, 0};
  Scratch<8> w(a->dimension > b->dimension ? a->dimension : b->dimension);
  const int n = a->dimension < 3 ? a->dimension : 3;
  spl_curve_end_point(a, 0, w.get());
  spl_vec_copy(w.get(), as, n);
  spl_curve_end_point(a, 1, w.get());
  spl_vec_copy(w.get(), ae, n);
  spl_curve_end_point(b, 0, w.get());
  spl_vec_copy(w.get(), bs, n);
  spl_curve_end_point(b, 1, w.get());
  spl_vec_copy(w.get(), be, n);
  if (orientation == 1)
    return spl_points_coincide(as, bs, tol, 3) != 0 && spl_points_coincide(ae, be, tol, 3) != 0;
  return spl_points_coincide(as, be, tol, 3) != 0 && spl_points_coincide(ae, bs, tol, 3) != 0;
}

}  // namespace

namespace {

// The node starting the non-empty span that ends at t (the span before t's own span).
SplCurveNode *span_ending_at(SplCurve *c, double t) {
  // Locating moves the curve's cursor. If the located node sits below t, its span already reaches
  // t, as at the end of the curve. If it sits at t, the walk goes back over all nodes with that
  // knot: with knots 0, 1, 2 and t at 1, it goes from the node at 1 to the one at 0. At the
  // curve's start the result can be null, which the caller checks.
  spl_detail::curve_locate_span(c, t);
  SplCurveNode *n = c->cursor;
  if (*n->knot < t) return n;
  for (int i = 0; n != nullptr && *n->knot >= t && i <= c->span_count + c->degree; ++i) n = n->prev;
  return n;
}

// Span of a single-span work curve in plain coordinates (weights last).
SplCurve *plain_span(SplCurve *c, SplCurve *work) {
  // The work curve is null on the first call and passed in again later, so the caller must store
  // the returned pointer. Homogeneous points, marked by rational -1, are converted because the
  // comparisons that follow use plain coordinates.
  work = spl_detail::span_to_bezier(c, work);
  if (work->rational == -1) spl_curve_from_homogeneous(work);
  return work;
}

// Where the point lies on the single span strictly inside its range: its curve parameter.
bool located_inside(SplCurve *span, const double *point, double tol, double *t, int *status) {
  double u = 0.0;
  int st = 0;
  if (spl_curve_project_single_span(span, point, &u, &st) == 0 || st != 0) {
    if (st != 0 && status != nullptr) *status = st;
    return false;
  }
  Scratch<8> q(span->dimension);
  spl_curve_point_checked(u, span, q.get());
  if (!(spl_vec_distance(q.get(), point, span->dimension) < tol)) return false;
  // A hit within the parameter tolerance of either end is refused, because splitting there would
  // leave a sliver span and bring the walk no further. The output t is written only on success.
  if (!(u > start_knot(span) + g_spl_tol_param && u < end_knot(span) - g_spl_tol_param))
    return false;
  *t = u;
  return true;
}

// Walks a forward and b in the given direction, one pair of spans at a time, and returns 1 once
// a's end is reached. Both curves may gain knots and their cursors move, even when the answer is
// 0.
int same_spans(SplCurve *a, SplCurve *b, double tol, int orientation, int *status) {
  const int p = a->degree;
  const int d = a->dimension;
  double a_lo = start_knot(a);
  const double a_end = end_knot(a);
  double b_pos = orientation == 1 ? start_knot(b) : end_knot(b);
  SplCurve *wa = nullptr;
  SplCurve *wb = nullptr;
  // Gives the work curves back to the pool on every return path. It holds the addresses of wa and
  // wb, not their values, since both are reassigned during the walk.
  struct Pool {
    SplCurve **a;
    SplCurve **b;
    ~Pool() {
      if (*a != nullptr) spl_curve_pool_put(a);
      if (*b != nullptr) spl_curve_pool_put(b);
    }
  } pool{&wa, &wb};
  Scratch<8> pa(d), pb(d);
  // Every step either advances both curves by a span or splits one span in two: bounded by the
  // spans of both curves, each split at most once per span of the other.
  const int bound = 4 * (a->span_count + b->span_count) + 8;
  for (int step = 0; step < bound; ++step) {
    // Reaching a's end means that each span before it has matched, since a_lo advances only after
    // a successful span comparison.
    if (a_lo >= a_end - g_spl_tol_param) return 1;
    spl_detail::curve_locate_span(a, a_lo);
    SplCurveNode *ka = a->cursor;
    SplCurveNode *kb;
    if (orientation == 1) {
      spl_detail::curve_locate_span(b, b_pos);
      kb = b->cursor;
    } else {
      kb = span_ending_at(b, b_pos);
    }
    if (kb == nullptr || ka->next == nullptr || kb->next == nullptr) return 0;
    const double a_hi = *ka->next->knot;
    const double b_lo = *kb->knot;
    const double b_hi = *kb->next->knot;
    if (a_lo < start_knot(a) - g_spl_tol_param || a_hi > a_end + g_spl_tol_param ||
        b_lo < start_knot(b) - g_spl_tol_param || b_hi > end_knot(b) + g_spl_tol_param)
      return 0;
    // The cursors are set again because the search for a span may have walked back from where
    // locating left them, and the extraction must work on the spans chosen here.
    a->cursor = ka;
    b->cursor = kb;
    wa = plain_span(a, wa);
    wb = plain_span(b, wb);
    spl_curve_point_checked(a_hi, wa, pa.get());
    spl_curve_point_checked(orientation == 1 ? b_hi : b_lo, wb, pb.get());
    // The far ends in walking direction disagree, so one span may stop inside the other. Suppose a
    // has one span 0 to 2 and b has spans 0 to 1 and 1 to 2 on the same line. Point 2 is not
    // inside b's first span, but b's point at 1 is inside a's, so a gets a knot at 1 and the step
    // is repeated from the same position with spans of equal extent.
    if (spl_points_coincide(pa.get(), pb.get(), tol, d) == 0) {
      double t = 0.0;
      int st = 0;
      if (located_inside(wb, pa.get(), tol, &t, &st)) {
        // The parameter found on the work span is used directly on b, which relies on the
        // extracted span keeping b's own parameter range.
        spl_curve_insert_knot(t, p, b, g_spl_tol_param);
        continue;
      }
      if (st == 0 && located_inside(wa, pb.get(), tol, &t, &st)) {
        spl_curve_insert_knot(t, p, a, g_spl_tol_param);
        continue;
      }
      // Both an error and a true mismatch return 0. Only the error sets status.
      if (st != 0 && status != nullptr) *status = st;
      return 0;
    }
    if (spl_span_equal(wa, wb, tol, orientation) == 0) return 0;
    a_lo = a_hi;
    b_pos = orientation == 1 ? b_hi : b_lo;
  }
  return 0;
}

}  // namespace

// Changes its arguments: a polynomial curve is made rational if the other one is, and the lower
// degree is raised to the higher. Callers that need the original records must pass copies.
int spl_curve_same_geometry(SplCurve *a, SplCurve *b, double tol, int orientation, int *status) {
  if (a == nullptr || b == nullptr || a->dimension != b->dimension) return 0;
  if (orientation != 1 && orientation != -1) return 0;
  // Tested before any conversion, so curves with different ends are rejected while their records
  // are still untouched.
  if (!ends_match(a, b, tol, orientation)) return 0;
  if (a->rational != 0 && b->rational == 0) spl_curve_make_rational(b);
  if (b->rational != 0 && a->rational == 0) spl_curve_make_rational(a);
  if (a->degree < b->degree) spl_curve_raise_to_degree(a, b->degree);
  if (b->degree < a->degree) spl_curve_raise_to_degree(b, a->degree);
  // With form and degree now shared, equal records settle the question without the span walk. A
  // match in the opposite direction counts as no match.
  int eq = spl_curve_equal(a, b, tol, nullptr);
  if (eq == orientation) return 1;
  if (eq == -orientation) return 0;
  // Records differ: compare span by span, splitting a span where the other curve's span ends
  // inside it.
  return same_spans(a, b, tol, orientation, status);
}

// Compares by samples instead of records, so curves of different degree or knots need not be
// brought to a common form first. Returns 1 for the same direction, -1 for reversed, 0 for
// neither. An error in one direction ends the search, so the other is not tried.
int spl_curve_overlap(SplCurve *a, SplCurve *b, double tol, int *status) {
  if (a == nullptr || b == nullptr || a->dimension != b->dimension) return 0;
  for (int orientation : {1, -1}) {
    if (!ends_match(a, b, tol, orientation)) continue;
    int st = 0;
    int r = geometry_matches(a, b, tol, orientation, &st);
    if (st != 0) {
      if (status != nullptr) *status = st;
      return 0;
    }
    if (r != 0) return orientation;
  }
  return 0;
}

// Codes are 1 for the minimum, 2 for the maximum, 3 when a is missing and 4 when b is missing. The
// maximum is not looked at once the minimum differs. Missing boxes and agreement are not reported.
int spl_box_compare(const SplBox *a, const SplBox *b, double tol, int n, int report) {
  if (a == nullptr && b == nullptr) return 0;
  if (a == nullptr) return 3;
  if (b == nullptr) return 4;
  int result = 0;
  if (values_differ(a->min, b->min, n, tol)) {
    report_arrays(report, "box min", a->min, b->min, n);
    result = 1;
  } else if (values_differ(a->max, b->max, n, tol)) {
    report_arrays(report, "box max", a->max, b->max, n);
    result = 2;
  }
  if (result != 0) report_value(report, DIAG_BOX, result);
  return result;
}

// Code 1 stands for a missing node or differing points, 2 for differing knots. The caller chooses
// n, so passing the curve's full width includes the weight. The same tol serves for points and
// knots.
int spl_curve_node_compare(const SplCurveNode *a, const SplCurveNode *b, double tol, int n,
                           int report) {
  if (a == nullptr && b == nullptr) return 0;
  int result = 0;
  if (a == nullptr || b == nullptr) {
    result = 1;
  } else if (a->point != nullptr && b->point != nullptr &&
             values_differ(a->point, b->point, n, tol)) {
    report_arrays(report, "node point", a->point, b->point, n);
    result = 1;
  } else if ((a->knot == nullptr) != (b->knot == nullptr) ||
             (a->knot != nullptr && std::fabs(*a->knot - *b->knot) > tol)) {
    // When just one node has a knot there is no pair of values to show, but the result is still 2.
    if (a->knot != nullptr && b->knot != nullptr)
      report_arrays(report, "node knot", a->knot, b->knot, 1);
    result = 2;
  }
  if (report != 0) report_value(report, DIAG_NODE, result);
  return result;
}

// Codes are 1 for a missing curve, 2 for one without nodes, 3 to 8 for the fields in listed order,
// 9 for the box, 10 for a node and 11 for node lists of unequal length. Reports nest: a differing
// knot is announced as -2 by the node and then as -10 by the curve.
int spl_curve_compare(const SplCurve *a, const SplCurve *b, double tol, int report) {
  if (a == nullptr && b == nullptr) return 0;
  int result = 0;
  if (a == nullptr || b == nullptr) {
    result = 1;
  } else if (a->first_node == nullptr || b->first_node == nullptr) {
    result = 2;
  } else if ((result = first_field_difference(
                  3, {a->form != b->form, a->dimension != b->dimension, a->degree != b->degree,
                      a->span_count != b->span_count, a->rational != b->rational,
                      a->closure != b->closure})) == 0) {
    const int w = curve_width(a);
    const SplCurveNode *x = spl_curve_first_node(a);
    const SplCurveNode *y = spl_curve_first_node(b);
    for (; result == 0 && x != nullptr && y != nullptr; x = x->next, y = y->next)
      if (spl_curve_node_compare(x, y, tol, w, report) != 0) result = 10;
    if (result == 0 && (x != nullptr || y != nullptr)) result = 11;
    // The box comes last although its code 9 is lower than the node codes, so a node difference
    // takes precedence.
    result = with_box_compare(result, a->box, b->box, tol, a->dimension, report, 9);
  }
  if (report != 0) report_value(report, DIAG_CURVE, result);
  return result;
}

int spl_ccurve_compare(const SplComposite *a, const SplComposite *b, double tol, int report) {
  if (a == nullptr && b == nullptr) return 0;
  int result = 0;
  if (a == nullptr || b == nullptr) {
    result = 1;
  } else if ((a->first == nullptr) != (b->first == nullptr)) {
    // Two empty composites count as equal without any look at their other fields or boxes.
    result = 2;
  } else if (a->first == nullptr) {
    result = 0;
  } else if ((result = first_field_difference(3, {a->dimension != b->dimension,
                                                    a->count != b->count,
                                                    a->state != b->state})) == 0) {
    const SplCurve *x = a->first;
    const SplCurve *y = b->first;
    // The count bounds the walk, since members linked in a ring offer no null link to stop at.
    for (int i = 0; i < a->count && result == 0; ++i, x = x->next, y = y->next)
      if (spl_curve_compare(x, y, tol, report) != 0) result = 6;
    // After count steps a ring is back at its first member and an open chain is not, so code 7
    // marks two composites that differ in this linkage.
    if (result == 0 && ((x == a->first) != (y == b->first))) result = 7;
    result = with_box_compare(result, a->box, b->box, tol, a->dimension, report, 8);
  }
  if (report != 0) report_value(report, DIAG_COMPOSITE, result);
  return result;
}

int spl_plist_compare(const SplPointList *a, const SplPointList *b, double tol, int report) {
  if (a == nullptr && b == nullptr) return 0;
  int result = 0;
  if (a == nullptr || b == nullptr) {
    result = 1;
  } else if ((result = first_field_difference(
                  2, {a->dimension != b->dimension, a->count != b->count})) == 0) {
    const SplPointNode *x = a->head;
    const SplPointNode *y = b->head;
    int walked = 0;
    for (; x != nullptr && y != nullptr && walked < a->count; x = x->next, y = y->next, ++walked) {
      if (values_differ(x->point, y->point, a->dimension, tol)) {
        report_arrays(report, "point", x->point, y->point, a->dimension);
        result = 4;
        break;
      }
    }
    // Both lists claim the same count, so a short walk means that links ran out. With a count of
    // 5, a list ending after 3 points against a longer one gives 5, while both ending after 3
    // gives 6.
    if (result == 0 && walked < a->count && ((x == nullptr) != (y == nullptr))) result = 5;
    if (result == 0 && walked < a->count) result = 6;
    result = with_box_compare(result, a->box, b->box, tol, a->dimension, report, 7);
  }
  if (report != 0) report_value(report, DIAG_POINT_LIST, result);
  return result;
}

// Rows are reached from the corner by up links and columns by right links. Codes 2 to 4 are the
// fields, 5 the box and 6 a grid vector, and the first differing vector stops both loops.
int spl_grid_compare(const SplPointGrid *a, const SplPointGrid *b, double tol, int report) {
  if (a == nullptr && b == nullptr) return 0;
  int result = 0;
  if (a == nullptr || b == nullptr) {
    result = 1;
  } else if ((result = first_field_difference(2, {a->dimension != b->dimension,
                                                    a->columns != b->columns,
                                                    a->rows != b->rows})) == 0) {
    const SplGridNode *ra = a->corner;
    const SplGridNode *rb = b->corner;
    for (int r = 0; r < a->rows && ra != nullptr && rb != nullptr && result == 0;
         ++r, ra = ra->up, rb = rb->up) {
      const SplGridNode *x = ra;
      const SplGridNode *y = rb;
      for (int c = 0; c < a->columns && x != nullptr && y != nullptr;
           ++c, x = x->right, y = y->right) {
        if (values_differ(x->vector, y->vector, a->dimension, tol)) {
          report_arrays(report, "grid vector", x->vector, y->vector, a->dimension);
          result = 6;
          break;
        }
      }
    }
    result = with_box_compare(result, a->box, b->box, tol, a->dimension, report, 5);
  }
  if (report != 0) report_value(report, DIAG_GRID, result);
  return result;
}

// Returns -1 at the start, 1 at the end and 0 elsewhere. The start is tested first, so on a closed
// composite the shared point yields the start parameter.
int spl_ccurve_end_param_of_point(const double *point, SplComposite *x, double tol, double *param) {
  if (point == nullptr || x == nullptr || x->first == nullptr) return 0;
  const int d = x->dimension;
  Scratch<8> p(d);
  spl_curve_end_point(x->first, 0, p.get());
  if (spl_points_coincide(point, p.get(), tol, d) != 0) {
    if (param != nullptr) *param = start_knot(x->first);
    return -1;
  }
  SplCurve *last = last_member(x);
  spl_curve_end_point(last, 1, p.get());
  if (spl_points_coincide(point, p.get(), tol, d) != 0) {
    if (param != nullptr) *param = end_knot(last);
    return 1;
  }
  return 0;
}

int spl_ccurve_point_param(const double *point, SplComposite *x, double tol, double *param,
                           int *status) {
  // The ends are settled without a projection, and their sign is dropped: either end gives 1. The
  // call does its own null checks, so it can precede the one below.
  if (spl_ccurve_end_param_of_point(point, x, tol, param) != 0) return 1;
  if (x == nullptr || point == nullptr) return 0;
  // The bound admits only points of the composite within tol of the point.
  double best = tol * tol;
  double t = 0.0;
  int st = 0;
  int r =
      spl_ccurve_project_driver(x, spl_candidates_default_callback, nullptr, point, &best, &t, &st);
  // A result of 0 with status untouched means that the point is not on the composite. An error
  // also gives 0 but sets status.
  if (st != 0) {
    if (status != nullptr) *status = st;
    return 0;
  }
  if (r != 0 && param != nullptr) *param = t;
  return r;
}

// Steps the cursor to the next different knot value, skipping nodes that repeat the current one.
// When no such knot is left in either direction, it returns 0 and puts the cursor back on the
// first node, not where it was.
int spl_curve_cursor_next_knot(SplCurve *curve, int direction) {
  if (curve == nullptr || curve->cursor == nullptr || (direction != 1 && direction != -1)) return 0;
  SplCurveNode *n = curve->cursor;
  const double k = *n->knot;
  n = direction == 1 ? n->next : n->prev;
  while (n != nullptr && *n->knot == k) n = direction == 1 ? n->next : n->prev;
  if (n == nullptr) {
    curve->cursor = curve->first_node;
    return 0;
  }
  // Going forward lands on the first node of a repeated knot, so the cursor moves on to the last
  // node sharing that knot, where the following span starts. Going backward arrives at that last
  // node by itself.
  if (direction == 1)
    while (n->next != nullptr && n->next->knot == n->knot) n = n->next;
  curve->cursor = n;
  return 1;
}

int spl_span_equal(const SplCurve *a, const SplCurve *b, double tol, int orientation) {
  if (a == nullptr || b == nullptr || a->span_count != 1 || b->span_count != 1) return 0;
  if (a->dimension != b->dimension || a->degree != b->degree || a->rational != b->rational)
    return 0;
  const int p = a->degree;
  const int d = a->dimension;
  const SplCurveNode *pa[SPL_POOL_MAX_DEGREE + 1];
  const SplCurveNode *pb[SPL_POOL_MAX_DEGREE + 1];
  // The node arrays have a fixed size, so a higher degree must be turned away before they are
  // filled.
  if (p > SPL_POOL_MAX_DEGREE) return 0;
  const SplCurveNode *x = a->first_node;
  const SplCurveNode *y = b->first_node;
  for (int i = 0; i <= p; ++i, x = x->next, y = y->next) {
    if (x == nullptr || y == nullptr) return 0;
    pa[i] = x;
    pb[i] = y;
  }
  for (int i = 0; i <= p; ++i) {
    // In a reversed match, point i pairs with point p - i, so for a cubic 0 goes with 3 and 1 with
    // 2.
    const SplCurveNode *q = orientation == 1 ? pb[i] : pb[p - i];
    if (spl_points_coincide(pa[i]->point, q->point, tol, d) == 0) return 0;
  }
  if (a->rational == 0) return 1;
  auto wa = [&](int i) { return pa[i]->point[d]; };
  auto wb = [&](int i) { return (orientation == 1 ? pb[i] : pb[p - i])->point[d]; };
  // Weights may differ and still describe the same curve, as long as w(i-1) * w(i+1) / w(i)^2
  // agrees at each interior index. Weights 1, 2, 4 against 1, 1, 1 give l = 1*4*1*1 = 4 and r =
  // 1*1*2*2 = 4, so they match. Degree 1 has no interior index, so its weights do not matter.
  for (int i = 1; i < p; ++i) {
    bool equal = std::fabs(wa(i - 1) - wb(i - 1)) <= g_spl_tol_angle &&
                 std::fabs(wa(i) - wb(i)) <= g_spl_tol_angle &&
                 std::fabs(wa(i + 1) - wb(i + 1)) <= g_spl_tol_angle;
    if (equal) continue;
    // The ratios are multiplied out to avoid dividing by a weight, and their difference is judged
    // relative to their size, so a common factor on the weights does not affect the outcome.
    double l = wa(i - 1) * wa(i + 1) * wb(i) * wb(i);
    double r = wb(i - 1) * wb(i + 1) * wa(i) * wa(i);
    if (!(std::fabs(l - r) < (std::fabs(l) + std::fabs(r)) * g_spl_tol_angle * K_W)) return 0;
  }
  return 1;
}
