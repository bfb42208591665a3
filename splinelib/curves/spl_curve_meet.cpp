// Where two composite curves meet, and where one meets itself: Bezier spans of the curves are
// halved in pairs while their control-polygon boxes overlap, flat pairs are settled by Newton's
// method on the distance of the two points, and pairs that lie along each other are followed as
// coincident stretches.

#include <cmath>

#include "splinelib/core/spl_span_work.h"

namespace {

using spl_detail::curve_width;

// Coordinates of a meeting point and of the homogeneous control points the search works on
// (coordinates times weight, then the weight).
constexpr int DIM = SPL_MEETING_MAX_DIMENSION;
constexpr int HW = DIM + 1;
// Halvings of a span pair after which it is settled as if it were flat.
constexpr int MAX_DEPTH = 52;
// Pairs that may wait on the stack; the search reports SPL_ERR_MEETING_LIMIT beyond.
constexpr int MAX_LIVE_PAIRS = 4096;
// Steps of the Newton iterations, and the halvings that place the end of a stretch.
constexpr int NEWTON_STEPS = 100;
constexpr int FOOT_STEPS = 60;
constexpr int END_BISECTIONS = 60;
// The ends of a flat piece that starts a coincident stretch lie within this share of the
// resolution from the other curve: a tangential touch, whose gap grows with the square of the
// distance from the touching point, does not pass for a stretch.
constexpr double STRETCH_START_SHARE = 0.1;
// Damping of the Newton step where the two tangents are parallel, relative to the squared speeds.
constexpr double DAMPING = 1.0e-12;
// Near a crossing at angle theta the curves part at |ds| |A'| sin(theta) and more: a settled
// point farther from it than this many resolutions so measured is another meeting.
constexpr double CROSSING_REACH = 4.0;

// The curve as a table of its non-empty Bezier spans in homogeneous form, padded to DIM
// coordinates.
class SpanTable {
 public:
  SpanTable() = default;
  SpanTable(const SpanTable &) = delete;
  SpanTable &operator=(const SpanTable &) = delete;
  ~SpanTable() {
    void *block = spans_;
    if (block != nullptr) spl_free(&block, static_cast<int>(sizeof(Span)) * capacity_);
    if (points_ != nullptr) spl_free_doubles(&points_, capacity_ * stride);
  }

  // 0, or a library error number for a curve the search cannot take.
  int build(SplComposite *composite) {
    this->composite = composite;
    if (composite == nullptr || composite->first == nullptr || composite->count < 1 ||
        composite->dimension < 2 || composite->dimension > DIM)
      return SPL_ERR_MEETING_INPUT;
    int count = 0;
    int max_degree = 0;
    SplCurve *m = composite->first;
    for (int i = 0; i < composite->count && m != nullptr; ++i, m = m->next) {
      if (m->degree < 1 || m->degree > SPL_POOL_MAX_DEGREE || m->first_node == nullptr)
        return SPL_ERR_MEETING_INPUT;
      count += spl_detail::nonempty_span_count(m);
      if (m->degree > max_degree) max_degree = m->degree;
    }
    if (count < 1 || spl_ccurve_param_range(composite, range) != 0) return SPL_ERR_MEETING_INPUT;
    stride = (max_degree + 1) * HW;
    capacity_ = count;
    spans_ = static_cast<Span *>(spl_alloc(static_cast<int>(sizeof(Span)) * count));
    points_ = spl_alloc_doubles(count * stride);
    double args[SPL_POOL_MAX_DEGREE];
    double h[HW];
    m = composite->first;
    for (int i = 0; i < composite->count && m != nullptr; ++i, m = m->next) {
      const int p = m->degree;
      const int w = curve_width(m);
      SplCurveNode *n = m->first_node;
      for (int k = 0; k < m->span_count && n != nullptr && n->next != nullptr; ++k, n = n->next) {
        const double t0 = *n->knot;
        const double t1 = *n->next->knot;
        if (!(t0 < t1)) continue;
        Span &s = spans_[span_count];
        s.degree = p;
        s.t0 = t0;
        s.t1 = t1;
        s.points = points_ + span_count * stride;
        for (int j = 0; j <= p; ++j) {
          for (int a = 0; a < p; ++a) args[a] = a < p - j ? t0 : t1;
          spl_detail::span_blossom(m, n, args, h);
          double *q = s.points + j * HW;
          const double weight = m->rational != 0 ? h[w - 1] : 1.0;
          // The box of the control points holds the span only while every weight is positive.
          if (!(weight > 0.0) || !spl_detail::all_finite(h, w)) return SPL_ERR_MEETING_INPUT;
          for (int c = 0; c < DIM; ++c) q[c] = c < composite->dimension ? h[c] : 0.0;
          q[DIM] = weight;
        }
        ++span_count;
      }
    }
    closed = composite->state == 1 || composite->state == 2;
    return 0;
  }

  struct Span {
    int degree;
    double t0;
    double t1;
    double *points;
  };

  const Span &span(int i) const { return spans_[i]; }

  // Point, first and second derivative (DIM coordinates each; d1, d2 may be null); false when
  // the composite cannot be evaluated there.
  bool eval(double t, double *point, double *d1, double *d2) const {
    double p[DIM] = {0.0, 0.0, 0.0}, a[DIM] = {0.0, 0.0, 0.0}, b[DIM] = {0.0, 0.0, 0.0};
    if (spl_ccurve_eval(t, composite, p, d1 != nullptr ? a : nullptr, d2 != nullptr ? b : nullptr) < 0)
      return false;
    for (int c = 0; c < DIM; ++c) {
      point[c] = p[c];
      if (d1 != nullptr) d1[c] = a[c];
      if (d2 != nullptr) d2[c] = b[c];
    }
    return true;
  }

  double clamp(double t) const { return t < range[0] ? range[0] : (t > range[1] ? range[1] : t); }

  SplComposite *composite = nullptr;
  int span_count = 0;
  int stride = 0;
  double range[2] = {0.0, 0.0};
  bool closed = false;

 private:
  Span *spans_ = nullptr;
  double *points_ = nullptr;
  int capacity_ = 0;
};

// Part of one span: its parameters on the composite and its homogeneous control points.
struct Piece {
  int degree;
  double t0;
  double t1;
  double *points;
};

void projected(const double *h, double *x) {
  for (int c = 0; c < DIM; ++c) x[c] = h[c] / h[DIM];
}

void piece_box(const Piece &p, double *lo, double *hi) {
  for (int c = 0; c < DIM; ++c) {
    lo[c] = SPL_BOX_EMPTY_MIN;
    hi[c] = SPL_BOX_EMPTY_MAX;
  }
  double x[DIM];
  for (int j = 0; j <= p.degree; ++j) {
    projected(p.points + j * HW, x);
    for (int c = 0; c < DIM; ++c) {
      if (x[c] < lo[c]) lo[c] = x[c];
      if (x[c] > hi[c]) hi[c] = x[c];
    }
  }
}

// The squared length of the diagonal of a box.
double box_size_sq(const double *lo, const double *hi) {
  double size = 0.0;
  for (int c = 0; c < DIM; ++c) size += (hi[c] - lo[c]) * (hi[c] - lo[c]);
  return size;
}

// The largest distance of a projected control point from the chord: the piece stays this close
// to its chord.
double piece_bulge(const Piece &p) {
  double a[DIM], b[DIM], x[DIM], d[DIM], v[DIM];
  projected(p.points, a);
  projected(p.points + p.degree * HW, b);
  spl_vec_sub(b, a, d, DIM);
  const double len_sq = spl_vec_length_sq(d, DIM);
  double bulge = 0.0;
  for (int j = 1; j < p.degree; ++j) {
    projected(p.points + j * HW, x);
    spl_vec_sub(x, a, v, DIM);
    double f = len_sq > 0.0 ? spl_vec_dot(v, d, DIM) / len_sq : 0.0;
    f = f < 0.0 ? 0.0 : (f > 1.0 ? 1.0 : f);
    spl_vec_sub_scaled(v, f, d, v, DIM);
    const double g = spl_vec_length(v, DIM);
    if (g > bulge) bulge = g;
  }
  return bulge;
}

// De Casteljau halving in homogeneous coordinates: left receives the first half, p keeps the
// second.
void piece_halve(Piece &p, Piece &left) {
  const int n = p.degree;
  left.degree = n;
  const double mid = 0.5 * (p.t0 + p.t1);
  left.t0 = p.t0;
  left.t1 = mid;
  p.t0 = mid;
  double *q = p.points;
  for (int c = 0; c < HW; ++c) left.points[c] = q[c];
  for (int r = 1; r <= n; ++r) {
    for (int j = 0; j <= n - r; ++j)
      for (int c = 0; c < HW; ++c) q[j * HW + c] = 0.5 * (q[j * HW + c] + q[(j + 1) * HW + c]);
    for (int c = 0; c < HW; ++c) left.points[r * HW + c] = q[c];
  }
}

// A pair of pieces waiting to be examined, with storage for both control polygons.
struct PairStack {
  PairStack(int stride_a, int stride_b) : sa(stride_a), sb(stride_b), width(stride_a + stride_b) {
    store = spl_alloc_doubles(MAX_LIVE_PAIRS * width);
    entries = static_cast<Entry *>(spl_alloc(static_cast<int>(sizeof(Entry)) * MAX_LIVE_PAIRS));
  }
  ~PairStack() {
    spl_free_doubles(&store, MAX_LIVE_PAIRS * width);
    void *block = entries;
    spl_free(&block, static_cast<int>(sizeof(Entry)) * MAX_LIVE_PAIRS);
  }
  PairStack(const PairStack &) = delete;
  PairStack &operator=(const PairStack &) = delete;

  struct Entry {
    Piece a;
    Piece b;
    int depth;
  };
  // The next free entry with its point storage, or null when the stack is full.
  Entry *push() {
    if (count >= MAX_LIVE_PAIRS) return nullptr;
    Entry &e = entries[count];
    e.a.points = store + count * width;
    e.b.points = e.a.points + sa;
    ++count;
    return &e;
  }
  void copy_piece(const Piece &from, Piece &to) {
    to.degree = from.degree;
    to.t0 = from.t0;
    to.t1 = from.t1;
    for (int i = 0; i < (from.degree + 1) * HW; ++i) to.points[i] = from.points[i];
  }

  int sa;
  int sb;
  int width;
  int count = 0;
  double *store;
  Entry *entries;
};

// A candidate meeting point.
struct Hit {
  double s;
  double t;
  double gap;
};

// A coincident stretch: from (s_lo, t_at_lo) to (s_hi, t_at_hi), s_lo <= s_hi.
struct Stretch {
  double s_lo;
  double t_at_lo;
  double s_hi;
  double t_at_hi;
  double t_min() const { return t_at_lo < t_at_hi ? t_at_lo : t_at_hi; }
  double t_max() const { return t_at_lo < t_at_hi ? t_at_hi : t_at_lo; }
};

// A growing array of plain records from the library's allocator.
template <typename T>
class Grow {
 public:
  Grow() = default;
  Grow(const Grow &) = delete;
  Grow &operator=(const Grow &) = delete;
  ~Grow() {
    void *block = data_;
    if (block != nullptr) spl_free(&block, static_cast<int>(sizeof(T)) * capacity_);
  }
  void add(const T &value) {
    if (count == capacity_) {
      int grown = capacity_ > 0 ? 2 * capacity_ : 16;
      T *bigger = static_cast<T *>(spl_alloc(static_cast<int>(sizeof(T)) * grown));
      for (int i = 0; i < count; ++i) bigger[i] = data_[i];
      void *block = data_;
      if (block != nullptr) spl_free(&block, static_cast<int>(sizeof(T)) * capacity_);
      data_ = bigger;
      capacity_ = grown;
    }
    data_[count++] = value;
  }
  void remove(int i) {
    for (int j = i + 1; j < count; ++j) data_[j - 1] = data_[j];
    --count;
  }
  T &operator[](int i) { return data_[i]; }
  int count = 0;

 private:
  T *data_ = nullptr;
  int capacity_ = 0;
};

// The search over one pair of curves (the same table twice for a curve against itself).
class Meeting {
 public:
  Meeting(const SpanTable &a, const SpanTable &b, double resolution, bool self)
      : a_(a), b_(b), res_(resolution), self_(self) {}

  // 0, or the error number of a search that ran out of room.
  int run(int *pairs_examined);

  Grow<Hit> hits;
  Grow<Stretch> stretches;

 private:
  bool adjacent(int i, int j) const;
  int examine(PairStack &stack, int *pairs_examined);
  void settle_flat(const Piece &pa, const Piece &pb);
  bool newton(double *s, double *t, double *gap) const;
  bool foot_on_b(double s, double *t, double *gap) const;
  bool end_on_other(const SpanTable &on, const SpanTable &off, double at, double *foot, double from,
                    double chord, double length) const;
  bool on_b(double s, double *t, double step) const;
  bool coincident_start(const Piece &pa, const Piece &pb, double *s, double *t) const;
  void follow(double s, double t, double step);
  bool inside_stretch(double s0, double s1, double t0, double t1, double margin) const;
  bool beyond_crossing(double hit_s, double hit_t, double s, double t) const;
  void add_hit(double s, double t, double gap);
  void add_stretch(Stretch st);

  const SpanTable &a_;
  const SpanTable &b_;
  double res_;
  bool self_;
};

bool Meeting::adjacent(int i, int j) const {
  if (!self_) return false;
  if (j - i <= 1 && i - j <= 1) return true;
  const int last = a_.span_count - 1;
  if (!((i == 0 && j == last) || (j == 0 && i == last))) return false;
  if (a_.closed) return true;
  double p[DIM], q[DIM];
  return a_.eval(a_.range[0], p, nullptr, nullptr) && a_.eval(a_.range[1], q, nullptr, nullptr) &&
         spl_vec_distance(p, q, DIM) <= res_;
}

int Meeting::run(int *pairs_examined) {
  PairStack stack(a_.stride, b_.stride);
  for (int i = 0; i < a_.span_count; ++i) {
    for (int j = self_ ? i + 2 : 0; j < b_.span_count; ++j) {
      if (adjacent(i, j)) continue;
      PairStack::Entry *e = stack.push();
      if (e == nullptr) return SPL_ERR_MEETING_LIMIT;
      const auto &sa = a_.span(i);
      const auto &sb = b_.span(j);
      stack.copy_piece(Piece{sa.degree, sa.t0, sa.t1, sa.points}, e->a);
      stack.copy_piece(Piece{sb.degree, sb.t0, sb.t1, sb.points}, e->b);
      e->depth = 0;
      // Examined at once, so that the stack holds the pairs of one span pair at a time.
      int code = examine(stack, pairs_examined);
      if (code != 0) return code;
    }
  }
  return 0;
}

int Meeting::examine(PairStack &stack, int *pairs_examined) {
  double lo_a[DIM], hi_a[DIM], lo_b[DIM], hi_b[DIM];
  while (stack.count > 0) {
    PairStack::Entry &e = stack.entries[stack.count - 1];
    ++*pairs_examined;
    if (inside_stretch(e.a.t0, e.a.t1, e.b.t0, e.b.t1, g_spl_tol_param)) {
      --stack.count;
      continue;
    }
    piece_box(e.a, lo_a, hi_a);
    piece_box(e.b, lo_b, hi_b);
    bool overlap = true;
    for (int c = 0; c < DIM && overlap; ++c)
      overlap = lo_a[c] <= hi_b[c] + res_ && lo_b[c] <= hi_a[c] + res_;
    if (!overlap) {
      --stack.count;
      continue;
    }
    const bool flat_a = e.depth >= MAX_DEPTH || piece_bulge(e.a) <= res_;
    const bool flat_b = e.depth >= MAX_DEPTH || piece_bulge(e.b) <= res_;
    if (flat_a && flat_b) {
      Piece pa = e.a, pb = e.b;
      --stack.count;
      settle_flat(pa, pb);
      continue;
    }
    // A flat piece whose box is larger than its partner's is halved as well: its box would
    // never shrink, so it would overlap every small piece of the other curve around it and
    // each of those would be settled by Newton's method.
    const bool halve_a = !flat_a || box_size_sq(lo_a, hi_a) > box_size_sq(lo_b, hi_b);
    const bool halve_b = !flat_b || box_size_sq(lo_b, hi_b) > box_size_sq(lo_a, hi_a);
    // The entry is halved in place: it keeps the second halves, new entries take the others.
    const int depth = e.depth + 1;
    const int base = stack.count - 1;
    Piece left_a{}, left_b{};
    double left_points_a[(SPL_POOL_MAX_DEGREE + 1) * HW];
    double left_points_b[(SPL_POOL_MAX_DEGREE + 1) * HW];
    left_a.points = left_points_a;
    left_b.points = left_points_b;
    if (halve_a) piece_halve(stack.entries[base].a, left_a);
    if (halve_b) piece_halve(stack.entries[base].b, left_b);
    stack.entries[base].depth = depth;
    const Piece keep_a = stack.entries[base].a;
    const Piece keep_b = stack.entries[base].b;
    auto push = [&](const Piece &pa, const Piece &pb) {
      PairStack::Entry *n = stack.push();
      if (n == nullptr) return false;
      stack.copy_piece(pa, n->a);
      stack.copy_piece(pb, n->b);
      n->depth = depth;
      return true;
    };
    if (halve_a && !push(left_a, keep_b)) return SPL_ERR_MEETING_LIMIT;
    if (halve_b && !push(keep_a, left_b)) return SPL_ERR_MEETING_LIMIT;
    if (halve_a && halve_b && !push(left_a, left_b)) return SPL_ERR_MEETING_LIMIT;
  }
  return 0;
}

// Damped Newton steps on D(s, t) = A(s) - B(t) (Levenberg-Marquardt): quadratic at a crossing,
// still convergent where the tangents are parallel (a touch). True when the points settle
// within the resolution; *gap receives their distance.
bool Meeting::newton(double *s, double *t, double *gap) const {
  double p[DIM], a1[DIM], q[DIM], b1[DIM], d[DIM];
  if (!a_.eval(*s, p, a1, nullptr) || !b_.eval(*t, q, b1, nullptr)) return false;
  spl_vec_sub(p, q, d, DIM);
  double f = spl_vec_length_sq(d, DIM);
  double lambda = DAMPING;
  for (int it = 0; it < NEWTON_STEPS && f > 0.0; ++it) {
    const double h00 = spl_vec_dot(a1, a1, DIM);
    const double h11 = spl_vec_dot(b1, b1, DIM);
    const double h01 = -spl_vec_dot(a1, b1, DIM);
    const double g0 = spl_vec_dot(d, a1, DIM);
    const double g1 = -spl_vec_dot(d, b1, DIM);
    const double scale = h00 + h11;
    if (!(scale > 0.0)) break;
    bool improved = false;
    for (int tries = 0; tries < 30 && !improved; ++tries) {
      const double m00 = h00 + lambda * scale;
      const double m11 = h11 + lambda * scale;
      const double det = m00 * m11 - h01 * h01;
      if (!(det > 0.0)) {
        lambda *= 10.0;
        continue;
      }
      const double ns = a_.clamp(*s - (m11 * g0 - h01 * g1) / det);
      const double nt = b_.clamp(*t - (m00 * g1 - h01 * g0) / det);
      double np[DIM], na1[DIM], nq[DIM], nb1[DIM], nd[DIM];
      if (!a_.eval(ns, np, na1, nullptr) || !b_.eval(nt, nq, nb1, nullptr)) return false;
      spl_vec_sub(np, nq, nd, DIM);
      const double nf = spl_vec_length_sq(nd, DIM);
      if (nf < f) {
        const bool settled = std::fabs(ns - *s) + std::fabs(nt - *t) <=
                             1.0e-15 * (1.0 + std::fabs(*s) + std::fabs(*t));
        *s = ns;
        *t = nt;
        f = nf;
        spl_vec_copy(na1, a1, DIM);
        spl_vec_copy(nb1, b1, DIM);
        spl_vec_copy(nd, d, DIM);
        lambda = lambda > DAMPING ? 0.1 * lambda : DAMPING;
        improved = true;
        if (settled) it = NEWTON_STEPS;
      } else {
        lambda *= 10.0;
      }
    }
    if (!improved) break;
  }
  *gap = std::sqrt(f);
  return *gap <= res_;
}

// The foot of p on the curve c by Newton's method from *t, held in c's range; *gap receives
// the distance.
bool foot_on(const SpanTable &c, const double *p, double *t, double *gap) {
  double q[DIM], c1[DIM], c2[DIM], d[DIM];
  for (int it = 0; it < FOOT_STEPS; ++it) {
    if (!c.eval(*t, q, c1, c2)) return false;
    spl_vec_sub(q, p, d, DIM);
    const double g = spl_vec_dot(d, c1, DIM);
    double h = spl_vec_dot(c1, c1, DIM) + spl_vec_dot(d, c2, DIM);
    if (!(h > 0.0)) h = spl_vec_dot(c1, c1, DIM);
    if (!(h > 0.0)) break;
    const double next = c.clamp(*t - g / h);
    const bool settled = std::fabs(next - *t) <= 1.0e-15 * (1.0 + std::fabs(*t));
    *t = next;
    if (settled) break;
  }
  if (!c.eval(*t, q, nullptr, nullptr)) return false;
  *gap = spl_vec_distance(p, q, DIM);
  return true;
}

// The curvature vector of c at t; false where c cannot be evaluated or stands still.
bool curvature(const SpanTable &c, double t, double *k) {
  double p[DIM], d1[DIM], d2[DIM];
  if (!c.eval(t, p, d1, d2)) return false;
  const double speed_sq = spl_vec_length_sq(d1, DIM);
  if (!(speed_sq > 0.0)) return false;
  spl_vec_sub_scaled(d2, spl_vec_dot(d2, d1, DIM) / speed_sq, d1, k, DIM);
  for (int i = 0; i < DIM; ++i) k[i] /= speed_sq;
  return true;
}

// The foot of A(s) on B from *t.
bool Meeting::foot_on_b(double s, double *t, double *gap) const {
  double p[DIM];
  return a_.eval(s, p, nullptr, nullptr) && foot_on(b_, p, t, gap);
}

// A(s) lies within the resolution of B near *t (updated to the foot); for a curve against
// itself the foot must stay clear of s by the step.
bool Meeting::on_b(double s, double *t, double step) const {
  double gap = 0.0;
  if (!foot_on_b(s, t, &gap) || gap > res_) return false;
  return !self_ || std::fabs(*t - s) > step;
}

// True when the point of off at parameter at lies on the other curve, on, well within the
// resolution, along a parallel tangent (the tangents turn the curves apart by about their angle
// times the chord of the piece); *foot receives its parameter there, sought from from. For a
// curve against itself the foot must lie clear of the piece, whose length is given.
bool Meeting::end_on_other(const SpanTable &on, const SpanTable &off, double at, double *foot, double from,
                           double chord, double length) const {
  double p[DIM], d_off[DIM], q[DIM], d_on[DIM], u_off[DIM], u_on[DIM], cr[DIM];
  double gap = 0.0;
  if (!off.eval(at, p, d_off, nullptr) || !foot_on(on, p, &from, &gap) || gap > STRETCH_START_SHARE * res_)
    return false;
  if (self_ && std::fabs(from - at) <= length) return false;
  if (!on.eval(from, q, d_on, nullptr)) return false;
  if (spl_vec_unit_min(d_off, u_off, DIM, 0.0) == 0 || spl_vec_unit_min(d_on, u_on, DIM, 0.0) == 0)
    return false;
  spl_vec_cross3(u_off, u_on, cr);
  if (spl_vec_length(cr, DIM) * chord > STRETCH_START_SHARE * res_ && spl_vec_length(cr, DIM) > g_spl_tol_angle)
    return false;
  *foot = from;
  return true;
}

// True when the flat pair starts a coincident stretch: two ends of the pieces, apart by more
// than the resolution, lie on the other curve. The common part of two pieces along each other
// is bounded by an end of either: both of one piece where it lies within the other, one of each
// where they overlap in part. *s and *t receive a point of it.
bool Meeting::coincident_start(const Piece &pa, const Piece &pb, double *s, double *t) const {
  double chord_a = 0.0, chord_b = 0.0;
  {
    double x0[DIM], x1[DIM];
    projected(pa.points, x0);
    projected(pa.points + pa.degree * HW, x1);
    chord_a = spl_vec_distance(x0, x1, DIM);
    projected(pb.points, x0);
    projected(pb.points + pb.degree * HW, x1);
    chord_b = spl_vec_distance(x0, x1, DIM);
  }
  // The ends found on the other curve, as parameter pairs on A and B.
  double found_s[4], found_t[4];
  int found = 0;
  const double ends_a[2] = {pa.t0, pa.t1};
  for (double e : ends_a) {
    double foot = 0.0;
    if (end_on_other(b_, a_, e, &foot, 0.5 * (pb.t0 + pb.t1), chord_a, pa.t1 - pa.t0)) {
      found_s[found] = e;
      found_t[found++] = foot;
    }
  }
  const bool both_of_a = found == 2;
  const double ends_b[2] = {pb.t0, pb.t1};
  for (double e : ends_b) {
    double foot = 0.0;
    if (end_on_other(a_, b_, e, &foot, 0.5 * (pa.t0 + pa.t1), chord_b, pb.t1 - pb.t0)) {
      found_s[found] = foot;
      found_t[found++] = e;
    }
  }
  // The two found ends farthest apart on A bound the common part.
  int lo = -1, hi = -1;
  for (int i = 0; i < found; ++i) {
    if (lo < 0 || found_s[i] < found_s[lo]) lo = i;
    if (hi < 0 || found_s[i] > found_s[hi]) hi = i;
  }
  if (lo < 0) return false;
  double p[DIM], q[DIM];
  if (!a_.eval(found_s[lo], p, nullptr, nullptr) || !a_.eval(found_s[hi], q, nullptr, nullptr) ||
      !(spl_vec_distance(p, q, DIM) > res_))
    return false;
  *s = 0.5 * (found_s[lo] + found_s[hi]);
  *t = 0.5 * (found_t[lo] + found_t[hi]);
  double gap = 0.0;
  if (!foot_on_b(*s, t, &gap) || gap > res_) return false;
  if (both_of_a) return true;
  // Ends of both pieces may also lie near the other curve at a touch, close either side of it:
  // there the curvatures must agree, so that over the pieces the curves part by less than that
  // share of the resolution.
  const double length = chord_a + chord_b;
  double k_a[DIM], k_b[DIM], d[DIM];
  if (!curvature(a_, *s, k_a) || !curvature(b_, *t, k_b)) return false;
  spl_vec_sub(k_a, k_b, d, DIM);
  return spl_vec_length(d, DIM) * length * length <= 8.0 * STRETCH_START_SHARE * res_;
}

// Walks along A from (s, t) in both directions while A stays on B, in steps of step, and
// places each end of the stretch by halving.
void Meeting::follow(double s, double t, double step) {
  double s_end[2], t_end[2];
  double ratio = 1.0;
  {
    double p[DIM], a1[DIM], q[DIM], b1[DIM];
    if (a_.eval(s, p, a1, nullptr) && b_.eval(t, q, b1, nullptr)) {
      const double vb = spl_vec_length_sq(b1, DIM);
      if (vb > 0.0) ratio = spl_vec_dot(a1, b1, DIM) / vb;
    }
  }
  const int steps_cap = static_cast<int>((a_.range[1] - a_.range[0]) / step) + 4;
  for (int k = 0; k < 2; ++k) {
    const double dir = k == 0 ? -1.0 : 1.0;
    const double limit = k == 0 ? a_.range[0] : a_.range[1];
    double sg = s, tg = t;
    for (int n = 0; n < steps_cap && sg != limit; ++n) {
      double st = sg + dir * step;
      if (dir * (st - limit) > 0.0) st = limit;
      double tt = b_.clamp(tg + ratio * (st - sg));
      double sm = 0.5 * (sg + st);
      double tm = b_.clamp(tg + ratio * (sm - sg));
      if (on_b(sm, &tm, step) && on_b(st, &tt, step)) {
        sg = st;
        tg = tt;
        continue;
      }
      // The stretch ends between sg and st.
      double sb = st;
      for (int h = 0; h < END_BISECTIONS && std::fabs(sb - sg) > g_spl_tol_param; ++h) {
        double sx = 0.5 * (sg + sb);
        double tx = b_.clamp(tg + ratio * (sx - sg));
        if (on_b(sx, &tx, step)) {
          sg = sx;
          tg = tx;
        } else {
          sb = sx;
        }
      }
      break;
    }
    s_end[k] = sg;
    t_end[k] = tg;
  }
  add_stretch(Stretch{s_end[0], t_end[0], s_end[1], t_end[1]});
}

bool Meeting::inside_stretch(double s0, double s1, double t0, double t1, double margin) const {
  for (int i = 0; i < stretches.count; ++i) {
    const Stretch &st = const_cast<Grow<Stretch> &>(stretches)[i];
    if (s0 >= st.s_lo - margin && s1 <= st.s_hi + margin && t0 >= st.t_min() - margin &&
        t1 <= st.t_max() + margin)
      return true;
  }
  return false;
}

void Meeting::add_stretch(Stretch st) {
  if (!(st.s_hi - st.s_lo > g_spl_tol_param)) return;
  for (int i = 0; i < stretches.count; ++i) {
    Stretch &o = stretches[i];
    const bool overlap_s = st.s_lo <= o.s_hi + g_spl_tol_param && o.s_lo <= st.s_hi + g_spl_tol_param;
    const bool overlap_t =
        st.t_min() <= o.t_max() + g_spl_tol_param && o.t_min() <= st.t_max() + g_spl_tol_param;
    if (overlap_s && overlap_t) {
      if (st.s_lo < o.s_lo) {
        o.s_lo = st.s_lo;
        o.t_at_lo = st.t_at_lo;
      }
      if (st.s_hi > o.s_hi) {
        o.s_hi = st.s_hi;
        o.t_at_hi = st.t_at_hi;
      }
      return;
    }
  }
  stretches.add(st);
}

// Whether (s, t) lies beyond the reach of the meeting at (hit_s, hit_t) where that is a crossing:
// the curves at s and t cannot both be within the resolution of it. False at a touch, whose
// parallel tangents give no reach.
bool Meeting::beyond_crossing(double hit_s, double hit_t, double s, double t) const {
  double p[DIM], q[DIM], da[DIM], db[DIM], normal[3];
  if (!a_.eval(hit_s, p, da, nullptr) || !b_.eval(hit_t, q, db, nullptr)) return false;
  const double speed_a = spl_vec_length(da, DIM), speed_b = spl_vec_length(db, DIM);
  if (!(speed_a > 0.0 && speed_b > 0.0)) return false;
  spl_vec_cross3(da, db, normal);
  const double sine = spl_vec_length(normal, 3) / (speed_a * speed_b);
  return (std::fabs(s - hit_s) * speed_a + std::fabs(t - hit_t) * speed_b) * sine > CROSSING_REACH * res_;
}

void Meeting::add_hit(double s, double t, double gap) {
  if (self_) {
    // A crossing of a curve with itself has two distinct places on it; the smaller comes first.
    if (s > t) {
      double x = s;
      s = t;
      t = x;
    }
    double p[DIM], q[DIM], m[DIM];
    if (!a_.eval(s, p, nullptr, nullptr) || !a_.eval(t, q, nullptr, nullptr) ||
        !a_.eval(0.5 * (s + t), m, nullptr, nullptr))
      return;
    if (t - s <= g_spl_tol_param || spl_vec_distance(p, m, DIM) <= res_) return;
  }
  for (int i = 0; i < hits.count; ++i) {
    Hit &h = hits[i];
    bool same = std::fabs(h.s - s) <= g_spl_tol_param && std::fabs(h.t - t) <= g_spl_tol_param;
    // Crossings at equal steps along both curves put crossings at the points tried between two
    // of them, so those points alone do not make them one place.
    if (!same && beyond_crossing(h.s, h.t, s, t)) continue;
    if (!same) {
      // Seeds from neighbouring pairs settle a touch at slightly different parameters: the same
      // place when the curves stay within the resolution of each other between the two. Three
      // points between are tried, not only the middle: two meetings with a third one half-way
      // between them (a touch between two crossings) are not one place.
      constexpr double BETWEEN[] = {0.25, 0.5, 0.75};
      same = true;
      for (double f : BETWEEN) {
        double ma[DIM], mb[DIM];
        same = same && a_.eval(h.s + f * (s - h.s), ma, nullptr, nullptr) &&
               b_.eval(h.t + f * (t - h.t), mb, nullptr, nullptr) && spl_vec_distance(ma, mb, DIM) <= res_;
      }
    }
    if (same) {
      if (gap < h.gap) h = Hit{s, t, gap};
      return;
    }
  }
  hits.add(Hit{s, t, gap});
}

void Meeting::settle_flat(const Piece &pa, const Piece &pb) {
  double s = 0.0, t = 0.0;
  if (coincident_start(pa, pb, &s, &t)) {
    if (!inside_stretch(pa.t0, pa.t1, pb.t0, pb.t1, g_spl_tol_param))
      follow(s, t, pa.t1 - pa.t0);
    return;
  }
  // Seed: the closest points of the two chords.
  double a0[DIM], a1[DIM], b0[DIM], b1[DIM], u[DIM], v[DIM], w[DIM];
  projected(pa.points, a0);
  projected(pa.points + pa.degree * HW, a1);
  projected(pb.points, b0);
  projected(pb.points + pb.degree * HW, b1);
  spl_vec_sub(a1, a0, u, DIM);
  spl_vec_sub(b1, b0, v, DIM);
  spl_vec_sub(a0, b0, w, DIM);
  const double uu = spl_vec_dot(u, u, DIM), uv = spl_vec_dot(u, v, DIM), vv = spl_vec_dot(v, v, DIM);
  const double uw = spl_vec_dot(u, w, DIM), vw = spl_vec_dot(v, w, DIM);
  const double det = uu * vv - uv * uv;
  double fa = 0.5, fb = 0.5;
  if (det > 1.0e-14 * uu * vv && uu > 0.0 && vv > 0.0) {
    fa = (uv * vw - vv * uw) / det;
    fb = (uu * vw - uv * uw) / det;
    fa = fa < 0.0 ? 0.0 : (fa > 1.0 ? 1.0 : fa);
    fb = fb < 0.0 ? 0.0 : (fb > 1.0 ? 1.0 : fb);
  }
  s = pa.t0 + fa * (pa.t1 - pa.t0);
  t = pb.t0 + fb * (pb.t1 - pb.t0);
  double gap = 0.0;
  if (newton(&s, &t, &gap)) add_hit(s, t, gap);
}

// Sorting of the hits by their first parameter (insertion: the lists are short).
void sort_hits(Grow<Hit> &hits) {
  for (int i = 1; i < hits.count; ++i)
    for (int j = i; j > 0 && hits[j].s < hits[j - 1].s; --j) {
      Hit x = hits[j];
      hits[j] = hits[j - 1];
      hits[j - 1] = x;
    }
}

// Hits that lie on a stretch (its ends included) are part of it.
void drop_hits_on_stretches(Meeting &m) {
  for (int i = m.hits.count - 1; i >= 0; --i) {
    const Hit &h = m.hits[i];
    for (int k = 0; k < m.stretches.count; ++k) {
      const Stretch &st = m.stretches[k];
      const double margin = 2.0 * g_spl_tol_param;
      if (h.s >= st.s_lo - margin && h.s <= st.s_hi + margin && h.t >= st.t_min() - margin &&
          h.t <= st.t_max() + margin) {
        m.hits.remove(i);
        break;
      }
    }
  }
}

template <typename Record>
Record *ring_append(Record **head, Record *tail, Record *record) {
  if (*head == nullptr) *head = record;
  if (tail != nullptr) tail->next = record;
  record->next = *head;
  return record;
}

SplMeeting *meeting_record(const SpanTable &a, const SpanTable &b, double s, double t, int start,
                           int point) {
  auto *r = static_cast<SplMeeting *>(spl_alloc(static_cast<int>(sizeof(SplMeeting))));
  r->next = nullptr;
  r->param_a = s;
  r->param_b = t;
  a.eval(s, r->point_a, nullptr, nullptr);
  b.eval(t, r->point_b, nullptr, nullptr);
  r->start_flag = start;
  r->point_flag = point;
  return r;
}

SplSelfMeeting *self_record(const SpanTable &a, double s, double t, int kind) {
  auto *r = static_cast<SplSelfMeeting *>(spl_alloc(static_cast<int>(sizeof(SplSelfMeeting))));
  r->next = nullptr;
  r->param_first = s;
  r->param_second = t;
  a.eval(s, r->point, nullptr, nullptr);
  r->kind = kind;
  return r;
}

void report(int code, int *status) { spl_report_error(code, 1, SPL_CAT_DEGENERATE, 1, status); }

}  // namespace

void spl_ccurve_intersect(SplIntersectRequest *request, int *status) {
  if (request == nullptr || !(request->resolution > 0.0)) {
    report(SPL_ERR_MEETING_INPUT, status);
    return;
  }
  request->result = nullptr;
  request->work[0] = 0;
  request->work[1] = 0;
  SpanTable a, b;
  int code = a.build(request->a);
  if (code == 0) code = b.build(request->b);
  if (code != 0) {
    report(code, status);
    return;
  }
  Meeting m(a, b, request->resolution, false);
  code = m.run(&request->work[0]);
  if (code != 0) {
    report(code, status);
    return;
  }
  drop_hits_on_stretches(m);
  sort_hits(m.hits);
  // Isolated points first, then each stretch as its start record followed by its end record.
  SplMeeting *tail = nullptr;
  for (int i = 0; i < m.hits.count; ++i)
    tail = ring_append(&request->result, tail, meeting_record(a, b, m.hits[i].s, m.hits[i].t, 0, 1));
  for (int i = 0; i < m.stretches.count; ++i) {
    const Stretch &st = m.stretches[i];
    tail = ring_append(&request->result, tail, meeting_record(a, b, st.s_lo, st.t_at_lo, 1, 0));
    tail = ring_append(&request->result, tail, meeting_record(a, b, st.s_hi, st.t_at_hi, 0, 0));
  }
  request->work[1] = m.hits.count + 2 * m.stretches.count;
}

void spl_meeting_free(SplMeeting **record) {
  void *block = *record;
  if (block != nullptr) spl_free(&block, static_cast<int>(sizeof(SplMeeting)));
  *record = nullptr;
}

void spl_ccurve_self_intersect(SplSelfIntersectRequest *request, int *status) {
  if (request == nullptr || !(request->resolution > 0.0)) {
    report(SPL_ERR_MEETING_INPUT, status);
    return;
  }
  request->result = nullptr;
  request->work[0] = 0;
  request->work[1] = 0;
  SpanTable a;
  int code = a.build(request->curve);
  if (code != 0) {
    report(code, status);
    return;
  }
  Meeting m(a, a, request->resolution, true);
  code = m.run(&request->work[0]);
  if (code != 0) {
    report(code, status);
    return;
  }
  drop_hits_on_stretches(m);
  sort_hits(m.hits);
  SplSelfMeeting *tail = nullptr;
  for (int i = 0; i < m.hits.count; ++i)
    tail = ring_append(&request->result, tail, self_record(a, m.hits[i].s, m.hits[i].t, SPL_SELF_CROSSING));
  for (int i = 0; i < m.stretches.count; ++i) {
    const Stretch &st = m.stretches[i];
    tail = ring_append(&request->result, tail, self_record(a, st.s_lo, st.t_at_lo, SPL_SELF_STRETCH_START));
    tail = ring_append(&request->result, tail, self_record(a, st.s_hi, st.t_at_hi, SPL_SELF_STRETCH_END));
  }
  request->work[1] = m.hits.count + 2 * m.stretches.count;
}

void spl_self_meeting_free(SplSelfMeeting **record) {
  void *block = *record;
  if (block != nullptr) spl_free(&block, static_cast<int>(sizeof(SplSelfMeeting)));
  *record = nullptr;
}
