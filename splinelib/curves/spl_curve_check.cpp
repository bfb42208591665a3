// Consistency checks of curve and composite records, and the self-intersection count of a
// composite.
//
// Self-intersections are found by recursive subdivision. Every non-empty span of every member
// becomes a Bezier piece (homogeneous control points). Pairs of pieces whose boxes, grown by the
// tolerance, overlap are halved (the larger piece first) until both boxes are below the tolerance
// or a depth bound is reached; each surviving pair gives a start for a Gauss-Newton refinement of
// |A(s) - B(u)| on the member curves, accepted when the distance falls below the tolerance.
// A single piece is tested against itself by splitting it in halves, unless its control legs
// all advance along its chord (then it cannot cross itself). Neighbouring pieces (consecutive
// spans of the chain, and the two halves of a split piece) always touch at their joint: a
// solution at that joint is not a crossing. The closing point of a closed chain is found as a
// crossing like any other; the count removes it. Solutions closer than a parameter tolerance on
// both curves are one crossing. The work is bounded: a pair of pieces that coincide over a stretch
// (infinitely many solutions) exhausts the candidate bound and is reported.

#include <cmath>

#include "splinelib/core/spl_span_work.h"

using spl_detail::curve_width;
using spl_detail::end_knot;
using spl_detail::node_step;
using spl_detail::Scratch;
using spl_detail::start_knot;

namespace {

constexpr int DIAG_COMPOSITE_CHECK = 1600;
// Evaluation buffer of the weight checks on the stack up to this many coordinates.
constexpr int CHECK_STACK_DIM = 9;

// Subdivision limits of the self-intersection analysis.
constexpr int MAX_SUBDIVISION_DEPTH = 26;
constexpr int MAX_CANDIDATE_PAIRS = 20000;
constexpr int MAX_NEWTON_STEPS = 30;
constexpr int MAX_PIECE_WIDTH = 8;  // coordinates plus weight of a piece's control points
constexpr int MAX_PIECE_POINTS = SPL_POOL_MAX_DEGREE + 1;
// Parameters closer than this fraction of the composite's range are one crossing.
constexpr double SAME_CROSSING = 1.0e-7;

constexpr int SPL_ERR_OVERLAP = 1361;

int count_before(const SplCurveNode *n, int bound) {
  int count = 0;
  for (n = n->prev; n != nullptr && count <= bound; n = n->prev) ++count;
  return count;
}

int count_after(const SplCurveNode *n, int bound) {
  int count = 0;
  for (n = n->next; n != nullptr && count <= bound; n = n->next) ++count;
  return count;
}

// Weight of the homogeneous curve point at an end of a curve stored with rational -1.
double end_weight(SplCurve *c, bool at_end) {
  const int d = c->dimension;
  Scratch<CHECK_STACK_DIM + 1> h(d + 1);
  SplListItem item{nullptr, nullptr, h.get()};
  SplList list{1, &item, &item};
  SplCurveNode *saved = c->cursor;
  c->cursor = at_end ? spl_detail::last_span_node(c) : c->first_node;
  spl_curve_eval_homogeneous(at_end ? end_knot(c) : start_knot(c), 0, c, &list);
  c->cursor = saved;
  return h[d];
}

}  // namespace

namespace {

// The code of the first failed check, 0 when all pass.
int first_failed_check(SplCurve *c) {
  if (c == nullptr) return 1;
  if (c->first_node == nullptr) return 2;
  if (c->end_node == nullptr) return 3;
  if (c->dimension < 1) return 4;
  if (c->degree < 1) return 5;
  if (c->span_count < 1) return 6;
  if (c->rational < -1 || c->rational > 1) return 7;
  if (c->closure < 0 || c->closure > 2) return 8;
  if (c->form < 0 || c->form > 255) return 9;
  const int p = c->degree;
  const int n = c->span_count;
  int before = count_before(c->first_node, p);
  if (before < p - 1) return 10;
  if (before > p - 1) return 11;
  if (c->first_node->next == nullptr) return 12;
  int after_first = count_after(c->first_node, n);
  if (after_first < n) return 13;
  if (node_step(c->first_node, n) != c->end_node) return 14;
  int after_end = count_after(c->end_node, p);
  if (after_end < p - 1) return 15;
  if (after_end > p - 1) return 16;
  const int total = 2 * p + n - 1;
  SplCurveNode *head = spl_curve_first_node(c);
  if (c->cursor != nullptr) {
    bool found = false;
    int i = 0;
    for (SplCurveNode *x = head; x != nullptr && i < total; x = x->next, ++i)
      if (x == c->cursor) found = true;
    if (!found) return 17;
  }
  int i = 0;
  for (SplCurveNode *x = head; x != nullptr && i < total; x = x->next, ++i)
    if (x->knot == nullptr) return 18;
  const double s = *c->first_node->knot;
  const double e = *c->end_node->knot;
  if (!(e > s)) return 19;
  int run = 1;
  i = 0;
  for (SplCurveNode *x = head; x != nullptr && x->next != nullptr && i < total; x = x->next, ++i) {
    double a = *x->knot;
    double b = *x->next->knot;
    if (b == a) {
      if (++run > p) return 20;
    } else {
      run = 1;
      if (!(b - a > (e - s) * g_spl_tol_param)) return 21;
    }
  }
  i = 0;
  for (SplCurveNode *x = c->first_node; x != nullptr && i < total; x = x->next, ++i)
    if (x->point == nullptr) return 22;
  const int d = c->dimension;
  if (c->rational == 1) {
    i = 0;
    for (SplCurveNode *x = c->first_node; x != nullptr && i < total; x = x->next, ++i)
      if (!(x->point[d] > 0.0)) return 23;
  }
  if (c->rational == -1) {
    // The control point at the end of a run of degree equal knots lies on the curve: its
    // weight is the curve's weight there.
    i = 0;
    int equal = 1;
    for (SplCurveNode *x = head; x != nullptr && i < total; x = x->next, ++i) {
      equal = x->prev != nullptr && *x->prev->knot == *x->knot ? equal + 1 : 1;
      bool run_ends = x->next == nullptr || *x->next->knot != *x->knot;
      if (equal >= p && run_ends && x->point != nullptr && !(x->point[d] > 0.0)) return 26;
    }
    if (spl_curve_end_clamped(c, 0) == 0 && !(end_weight(c, false) > 0.0)) return 24;
    if (spl_curve_end_clamped(c, 1) == 0 && !(end_weight(c, true) > 0.0)) return 25;
  }
  if (c->closure != 0 && spl_curve_closure(c, g_spl_tol_param, g_spl_tol_point) != c->closure)
    return 27;
  return 0;
}

}  // namespace

int spl_curve_check(SplCurve *c, int report) {
  // Curve checks have no diagnostic code of their own: the composite check reports.
  (void)report;
  return first_failed_check(c);
}

int spl_ccurve_check(SplComposite *x, int report) {
  int code = 0;
  if (x == nullptr) {
    code = 1;
  } else if (x->cursor == nullptr) {
    code = 2;
  } else {
    SplCurve *m = x->cursor;
    int seen = 0;
    for (; m != nullptr && seen <= x->count; m = m->next) {
      ++seen;
      int r = spl_curve_check(m, 0);
      if (r != 0) {
        code = r;
        break;
      }
      if (m->next == x->cursor) break;
    }
    if (code == 0 && seen > x->count) code = 3;
  }
  if (report != 0 && g_spl_diag_value_hook != nullptr)
    g_spl_diag_value_hook(DIAG_COMPOSITE_CHECK, -code);
  return code;
}

namespace {

struct Piece {
  SplCurve *member;
  int p;  // degree
  double t0;
  double t1;
  int index;  // position along the chain
  double pts[MAX_PIECE_POINTS * MAX_PIECE_WIDTH];
};

struct Crossing {
  int member_a;
  double s;
  int member_b;
  double u;
};

struct Analysis {
  int w;  // stored width (homogeneous)
  int dim;
  bool rational;
  double tol;
  double same_a;  // parameter closeness for one crossing
  Piece *pieces;
  int piece_count;
  Crossing *crossings;
  int crossing_count;
  int crossing_capacity;
  int candidates;
  bool overflow;
  SplCurve **members;
  int member_count;
};

// A control polygon in homogeneous form with its parameter range on the member.
struct Poly {
  const double *pts;
  double t0;
  double t1;
  int p;
};

void poly_box(const Analysis &an, const Poly &poly, double *lo, double *hi) {
  const double *pts = poly.pts;
  for (int c = 0; c < an.dim; ++c) {
    lo[c] = SPL_BOX_EMPTY_MIN;
    hi[c] = SPL_BOX_EMPTY_MAX;
  }
  for (int i = 0; i <= poly.p; ++i) {
    const double *q = pts + i * an.w;
    double inv = an.rational ? 1.0 / q[an.dim] : 1.0;
    for (int c = 0; c < an.dim; ++c) {
      double v = q[c] * inv;
      if (v < lo[c]) lo[c] = v;
      if (v > hi[c]) hi[c] = v;
    }
  }
}

double box_size(const Analysis &an, const double *lo, const double *hi) {
  double s = 0.0;
  for (int c = 0; c < an.dim; ++c) s += (hi[c] - lo[c]) * (hi[c] - lo[c]);
  return std::sqrt(s);
}

bool boxes_overlap(const Analysis &an, const double *la, const double *ha, const double *lb,
                   const double *hb) {
  for (int c = 0; c < an.dim; ++c)
    if (la[c] > hb[c] + an.tol || lb[c] > ha[c] + an.tol) return false;
  return true;
}

// de Casteljau halves of a homogeneous control polygon.
void halve(const Analysis &an, int p, const double *src, double *left, double *right) {
  double work[MAX_PIECE_POINTS * MAX_PIECE_WIDTH];
  const int n = (p + 1) * an.w;
  for (int i = 0; i < n; ++i) work[i] = src[i];
  for (int c = 0; c < an.w; ++c) {
    left[c] = work[c];
    right[p * an.w + c] = work[p * an.w + c];
  }
  for (int r = 1; r <= p; ++r) {
    for (int i = 0; i <= p - r; ++i)
      for (int c = 0; c < an.w; ++c)
        work[i * an.w + c] = 0.5 * (work[i * an.w + c] + work[(i + 1) * an.w + c]);
    for (int c = 0; c < an.w; ++c) {
      left[r * an.w + c] = work[c];
      right[(p - r) * an.w + c] = work[(p - r) * an.w + c];
    }
  }
}

// Every control leg advances along the chord: the piece cannot cross itself.
bool monotone(const Analysis &an, int p, const double *pts) {
  double chord[MAX_PIECE_WIDTH];
  double a[MAX_PIECE_WIDTH];
  double b[MAX_PIECE_WIDTH];
  auto plain = [&](int i, double *out) {
    const double *q = pts + i * an.w;
    double inv = an.rational ? 1.0 / q[an.dim] : 1.0;
    for (int c = 0; c < an.dim; ++c) out[c] = q[c] * inv;
  };
  plain(0, a);
  plain(p, b);
  spl_vec_sub(b, a, chord, an.dim);
  for (int i = 0; i < p; ++i) {
    plain(i, a);
    plain(i + 1, b);
    double leg[MAX_PIECE_WIDTH];
    spl_vec_sub(b, a, leg, an.dim);
    if (!(spl_vec_dot(leg, chord, an.dim) > 0.0)) return false;
  }
  return true;
}

// The parameter ranges a search started with: refinement stays inside them, so that the two
// halves of one piece cannot slide onto the trivial solution s = u.
struct Ranges {
  double a0, a1, b0, b1;
};

void refine(Analysis &an, const Piece &pa, double s, const Piece &pb, double u, bool neighbours,
            bool a_before_b, const Ranges &range) {
  const int d = an.dim;
  Scratch<8> ca(d), da(d), cb(d), db(d), r(d);
  for (int k = 0; k < MAX_NEWTON_STEPS; ++k) {
    spl_curve_point_d1_checked(s, pa.member, ca.get(), da.get());
    spl_curve_point_d1_checked(u, pb.member, cb.get(), db.get());
    spl_vec_sub(ca.get(), cb.get(), r.get(), d);
    // Gauss-Newton on r(s, u) = A(s) - B(u): J = [A', -B'].
    double a11 = spl_vec_dot(da.get(), da.get(), d);
    double a12 = -spl_vec_dot(da.get(), db.get(), d);
    double a22 = spl_vec_dot(db.get(), db.get(), d);
    double g1 = spl_vec_dot(da.get(), r.get(), d);
    double g2 = -spl_vec_dot(db.get(), r.get(), d);
    double det = a11 * a22 - a12 * a12;
    if (!(std::fabs(det) > g_spl_tol_numeric * (a11 * a22 + 1e-300))) break;
    double ds = -(a22 * g1 - a12 * g2) / det;
    double du = -(a11 * g2 - a12 * g1) / det;
    s = std::fmin(range.a1, std::fmax(range.a0, s + ds));
    u = std::fmin(range.b1, std::fmax(range.b0, u + du));
    if (std::fabs(ds) < g_spl_tol_numeric && std::fabs(du) < g_spl_tol_numeric) break;
  }
  spl_curve_point_checked(s, pa.member, ca.get());
  spl_curve_point_checked(u, pb.member, cb.get());
  if (!(spl_vec_distance(ca.get(), cb.get(), d) < an.tol)) return;
  if (neighbours) {
    // The joint the two pieces share is no crossing.
    double joint_a = a_before_b ? range.a1 : range.a0;
    double joint_b = a_before_b ? range.b0 : range.b1;
    if (std::fabs(s - joint_a) <= an.same_a && std::fabs(u - joint_b) <= an.same_a) return;
  }
  if (pa.member == pb.member && std::fabs(s - u) <= an.same_a) return;
  int ma = 0;
  int mb = 0;
  for (int i = 0; i < an.member_count; ++i) {
    if (an.members[i] == pa.member) ma = i;
    if (an.members[i] == pb.member) mb = i;
  }
  // Order the pair along the chain so that (a, b) and (b, a) compare equal.
  if (mb < ma || (mb == ma && u < s)) {
    std::swap(ma, mb);
    std::swap(s, u);
  }
  for (int i = 0; i < an.crossing_count; ++i) {
    const Crossing &c = an.crossings[i];
    if (c.member_a == ma && c.member_b == mb && std::fabs(c.s - s) <= an.same_a &&
        std::fabs(c.u - u) <= an.same_a)
      return;
  }
  if (an.crossing_count >= an.crossing_capacity) {
    an.overflow = true;
    return;
  }
  an.crossings[an.crossing_count++] = Crossing{ma, s, mb, u};
}

void pair_search(Analysis &an, const Piece &pa, Poly a, const Piece &pb, Poly b, int depth,
                 bool neighbours, bool a_before_b, const Ranges &range) {
  if (an.overflow) return;
  double la[MAX_PIECE_WIDTH], ha[MAX_PIECE_WIDTH], lb[MAX_PIECE_WIDTH], hb[MAX_PIECE_WIDTH];
  poly_box(an, a, la, ha);
  poly_box(an, b, lb, hb);
  if (!boxes_overlap(an, la, ha, lb, hb)) return;
  double size_a = box_size(an, la, ha);
  double size_b = box_size(an, lb, hb);
  if ((size_a < an.tol && size_b < an.tol) || depth >= MAX_SUBDIVISION_DEPTH) {
    if (++an.candidates > MAX_CANDIDATE_PAIRS) {
      an.overflow = true;
      return;
    }
    refine(an, pa, 0.5 * (a.t0 + a.t1), pb, 0.5 * (b.t0 + b.t1), neighbours, a_before_b, range);
    return;
  }
  double left[MAX_PIECE_POINTS * MAX_PIECE_WIDTH];
  double right[MAX_PIECE_POINTS * MAX_PIECE_WIDTH];
  if (size_a >= size_b) {
    halve(an, a.p, a.pts, left, right);
    double m = 0.5 * (a.t0 + a.t1);
    pair_search(an, pa, Poly{left, a.t0, m, a.p}, pb, b, depth + 1, neighbours, a_before_b, range);
    pair_search(an, pa, Poly{right, m, a.t1, a.p}, pb, b, depth + 1, neighbours, a_before_b, range);
  } else {
    halve(an, b.p, b.pts, left, right);
    double m = 0.5 * (b.t0 + b.t1);
    pair_search(an, pa, a, pb, Poly{left, b.t0, m, b.p}, depth + 1, neighbours, a_before_b, range);
    pair_search(an, pa, a, pb, Poly{right, m, b.t1, b.p}, depth + 1, neighbours, a_before_b, range);
  }
}

void self_search(Analysis &an, const Piece &piece, Poly a, int depth) {
  if (an.overflow || depth >= MAX_SUBDIVISION_DEPTH || monotone(an, a.p, a.pts)) return;
  double left[MAX_PIECE_POINTS * MAX_PIECE_WIDTH];
  double right[MAX_PIECE_POINTS * MAX_PIECE_WIDTH];
  halve(an, a.p, a.pts, left, right);
  double m = 0.5 * (a.t0 + a.t1);
  Poly l{left, a.t0, m, a.p};
  Poly r{right, m, a.t1, a.p};
  pair_search(an, piece, l, piece, r, depth + 1, true, true, Ranges{a.t0, m, m, a.t1});
  self_search(an, piece, l, depth + 1);
  self_search(an, piece, r, depth + 1);
}

template <typename T>
class Block {
 public:
  explicit Block(int n) : n_(n > 0 ? n : 1) {
    p_ = static_cast<T *>(spl_alloc(static_cast<int>(sizeof(T)) * n_));
  }
  ~Block() {
    void *b = p_;
    spl_free(&b, static_cast<int>(sizeof(T)) * n_);
  }
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;
  T *get() { return p_; }

 private:
  int n_;
  T *p_;
};

}  // namespace

int spl_ccurve_self_intersection_count(SplComposite **handle, int replace, int *status) {
  if (handle == nullptr || *handle == nullptr || (*handle)->first == nullptr) return 0;
  SplComposite *x = *handle;
  const int count = x->count;
  Block<SplCurve *> members(count);
  int pieces_total = 0;
  bool fits = true;
  int rational = 0;
  SplCurve *m = x->first;
  for (int i = 0; i < count && m != nullptr; ++i, m = m->next) {
    members.get()[i] = m;
    if (m->degree < 1 || m->degree >= MAX_PIECE_POINTS || spl_curve_is_special(m) != 0)
      fits = false;
    if (m->rational != 0) rational = 1;
    pieces_total += spl_detail::nonempty_span_count(m);
  }
  const int dim = x->dimension;
  if (!fits || dim + 1 > MAX_PIECE_WIDTH) {
    // Members of too high a degree, or too many coordinates, exceed the fixed work areas.
    spl_report_error(SPL_ERR_WORK_AREA, 1, SPL_CAT_BUFFER_FULL, 2, status);
    return 0;
  }
  Block<Piece> pieces(pieces_total);
  const int capacity = 4 * pieces_total + 16;
  Block<Crossing> crossings(capacity);
  Analysis an{};
  an.dim = dim;
  an.rational = rational != 0;
  an.w = dim + rational;
  an.tol = g_spl_tol_point;
  an.pieces = pieces.get();
  an.crossings = crossings.get();
  an.crossing_capacity = capacity;
  an.members = members.get();
  an.member_count = count;
  double range_lo = INFINITY;
  double range_hi = -INFINITY;
  int k = 0;
  for (int i = 0; i < count; ++i) {
    SplCurve *c = members.get()[i];
    SplCurveNode *saved = c->cursor;
    SplCurve *work = nullptr;
    SplCurveNode *n = c->first_node;
    for (int j = 0; j < c->span_count && n != nullptr && n->next != nullptr; ++j, n = n->next) {
      if (!(*n->knot < *n->next->knot)) continue;
      c->cursor = n;
      work = spl_detail::span_to_bezier(c, work);
      Piece &pc = pieces.get()[k];
      pc.member = c;
      pc.p = c->degree;
      pc.t0 = *n->knot;
      pc.t1 = *n->next->knot;
      pc.index = k;
      SplCurveNode *q = work->first_node;
      for (int r = 0; r <= c->degree; ++r, q = q->next)
        for (int cc = 0; cc < an.w; ++cc)
          pc.pts[r * an.w + cc] =
              rational != 0 && c->rational == 0 && cc == dim ? 1.0 : q->point[cc];
      if (!spl_detail::all_finite(pc.pts, (c->degree + 1) * an.w)) {
        c->cursor = saved;
        if (work != nullptr) spl_curve_pool_put(&work);
        spl_report_error(SPL_ERR_ZERO_VECTOR, 1, SPL_CAT_DEGENERATE, 2, status);
        return 0;
      }
      range_lo = std::fmin(range_lo, pc.t0);
      range_hi = std::fmax(range_hi, pc.t1);
      ++k;
    }
    c->cursor = saved;
    if (work != nullptr) spl_curve_pool_put(&work);
  }
  an.piece_count = k;
  an.same_a = SAME_CROSSING * (range_hi - range_lo > 0.0 ? range_hi - range_lo : 1.0);
  for (int i = 0; i < k; ++i) {
    const Piece &a = pieces.get()[i];
    self_search(an, a, Poly{a.pts, a.t0, a.t1, a.p}, 0);
    for (int j = i + 1; j < k; ++j) {
      const Piece &b = pieces.get()[j];
      bool neighbours = j == i + 1;
      pair_search(an, a, Poly{a.pts, a.t0, a.t1, a.p}, b, Poly{b.pts, b.t0, b.t1, b.p}, 0,
                  neighbours, true, Ranges{a.t0, a.t1, b.t0, b.t1});
    }
  }
  if (an.overflow) {
    spl_report_error(SPL_ERR_OVERLAP, 1, SPL_CAT_DEGENERATE, 2, status);
    return 0;
  }
  int result = an.crossing_count;
  if (x->state > 0 && result > 0) --result;
  if (result > 0 && replace != 0) {
    // Processing: a copy of the composite whose members are cut at every crossing parameter
    // (the closing point of a closed chain is a joint already and is not cut).
    SplComposite *copy = spl_ccurve_copy(x, nullptr);
    struct Guard {
      SplComposite *c;
      ~Guard() { spl_ccurve_destroy(&c); }
    } guard{copy};
    for (int i = 0; i < an.crossing_count; ++i) {
      const Crossing &c = an.crossings[i];
      double params[2] = {c.s, c.u};
      for (double t : params) {
        double tt = t;
        if (spl_ccurve_locate(copy, &tt) < 0) continue;
        SplCurve *member = copy->cursor;
        SplCurve *front = spl_curve_split(member, tt);
        if (front != nullptr && front != member && member == copy->first) copy->first = front;
        spl_ccurve_recount(copy);
      }
    }
    spl_ccurve_recount(copy);
    spl_ccurve_box(copy);
    spl_ccurve_destroy(handle);
    *handle = guard.c;
    guard.c = nullptr;
  }
  return result;
}
