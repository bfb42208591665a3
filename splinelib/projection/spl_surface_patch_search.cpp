// The nearest point of one span of a surface, global within the span: the span's Bezier net is
// halved until each piece either lies farther than the best point found (its control box is the
// bound), or is shown to hold no minimum of the span, or to hold at most one, which Newton's
// method then finds. The proofs bound the gradient and the Hessian of half the squared distance
// over the piece by interval arithmetic on the hodographs of its net. A piece whose weights are
// not all of one sign is bounded through its homogeneous net instead and halved until they are.

#include <algorithm>
#include <cmath>
#include <vector>

#include "splinelib/surfaces/spl_surface_internal.h"

using namespace spl_detail;

namespace {

// The certified search holds the nets of its levels on the stack for degrees up to 5 and up to
// four coordinates besides the weight, the common surfaces; larger shapes, up to every degree
// and dimension the library takes, hold them in one work area per span.
constexpr int STACK_MAX_DEGREE = 5;
constexpr int STACK_MAX_WIDTH = 5;
constexpr int MAX_NET = (STACK_MAX_DEGREE + 1) * (STACK_MAX_DEGREE + 1) * STACK_MAX_WIDTH;
// Coordinates and the weight of a point of any surface the projection takes.
constexpr int SEARCH_MAX_WIDTH = PROJECT_MAX_DIM + 1;
// Nets a level of the search holds: its two halves and four quarters.
constexpr int NETS_PER_LEVEL = 6;
// Halvings of a span before a piece is handed to Newton's method without a proof: at a
// degenerate point (a pole, a query exactly at a centre of curvature, a zero of both the weight
// and the homogeneous distance) the bounds never close.
constexpr int MAX_DEPTH = 14;
// Samples per direction of the sampled start.
constexpr int SAMPLES_MIN = 3;
// Steps of the alternating refinement where Newton's method does not converge from the iso-curve
// start.
constexpr int ALTERNATING_STEPS = 10;

struct Iv {
  double lo, hi;
};
Iv operator+(Iv a, Iv b) { return {a.lo + b.lo, a.hi + b.hi}; }
Iv operator-(Iv a, Iv b) { return {a.lo - b.hi, a.hi - b.lo}; }
Iv operator*(Iv a, Iv b) {
  double x = a.lo * b.lo, y = a.lo * b.hi, z = a.hi * b.lo, w = a.hi * b.hi;
  return {std::min(std::min(x, y), std::min(z, w)), std::max(std::max(x, y), std::max(z, w))};
}
Iv operator*(double k, Iv a) { return k >= 0 ? Iv{k * a.lo, k * a.hi} : Iv{k * a.hi, k * a.lo}; }
// Division by an interval of positive numbers.
Iv over(Iv a, Iv w) {
  double x = a.lo / w.lo, y = a.lo / w.hi, z = a.hi / w.lo, t = a.hi / w.hi;
  return {std::min(std::min(x, y), std::min(z, t)), std::max(std::max(x, y), std::max(z, t))};
}
Iv square(Iv a) {
  if (a.lo >= 0) return {a.lo * a.lo, a.hi * a.hi};
  if (a.hi <= 0) return {a.hi * a.hi, a.lo * a.lo};
  return {0.0, std::max(a.lo * a.lo, a.hi * a.hi)};
}

template <int DU, int DV, int DIM>
class SpanSearch {
 public:
  SpanSearch(SplSurface *s, const double *p, double bound)
      : s_(s), p_(p), dim_rt_(s->dimension), du_rt_(s->degree_u), dv_rt_(s->degree_v),
        rational_(surf_rational(s)), best_(bound), found_(false) {
    SplNetNode *k = s->cursor;
    lo_[0] = *k->u_knot;
    lo_[1] = *k->v_knot;
    hi_[0] = *k->next_u->u_knot;
    hi_[1] = *k->next_v->v_knot;
  }

  bool supported() const {
    return du() >= 1 && dv() >= 1 && du() <= SPL_POOL_MAX_DEGREE && dv() <= SPL_POOL_MAX_DEGREE &&
           W() <= SEARCH_MAX_WIDTH;
  }
  // Doubles of one net of a piece.
  int net_size() const { return (du() + 1) * (dv() + 1) * W(); }
  bool on_stack() const { return du() <= STACK_MAX_DEGREE && dv() <= STACK_MAX_DEGREE && W() <= STACK_MAX_WIDTH; }
  // The span's net, then the scratch line of the halving steps, then the nets of every level:
  // null for a shape that keeps them on the stack.
  double *work_area() {
    if (on_stack()) return nullptr;
    if (work_.empty()) {
      const std::size_t line = static_cast<std::size_t>(std::max(du(), dv()) + 1) * W();
      work_.assign(static_cast<std::size_t>(net_size()) * (1 + NETS_PER_LEVEL * (MAX_DEPTH + 1)) + line, 0.0);
    }
    return work_.data();
  }
  double *scratch_line() { return work_area() + net_size(); }
  double *level_nets(int depth) {
    const std::size_t line = static_cast<std::size_t>(std::max(du(), dv()) + 1) * W();
    return work_area() + net_size() + line + static_cast<std::size_t>(depth) * NETS_PER_LEVEL * net_size();
  }

  // The span's Bezier net with a weight on every point (1 for a plain surface), from the
  // surface's cache when it has one.
  void span_net(double *net) {
    const int w = surf_width(s_);
    double table[MAX_NET];
    std::vector<double> wide;
    double *own = table;
    if (!on_stack()) {
      wide.resize(static_cast<std::size_t>(net_size()));
      own = wide.data();
    }
    const double *source = own;
    SurfCache *cache = surf_cache(s_);
    SplNetNode *k = s_->cursor;
    int i = 0, j = 0;
    if (cache != nullptr)
      surf_cache_find(cache, 0.5 * (*k->u_knot + *k->next_u->u_knot),
                      0.5 * (*k->v_knot + *k->next_v->v_knot), &i, &j);
    if (cache != nullptr && cache->nodes[i * cache->spans_v + j] == k) {
      surf_cache_hulls(s_, cache);
      source = cache->bezier + static_cast<long>(i * cache->spans_v + j) * cache->coef_stride;
    } else {
      span_bezier_table(s_, k, own);
    }
    const int count = (du() + 1) * (dv() + 1);
    for (int i = count - 1; i >= 0; --i) {
      for (int c = 0; c < w; ++c) net[i * W() + c] = source[i * w + c];
      if (w == dim()) net[i * W() + dim()] = 1.0;
    }
  }

  // The bounds of a piece: the squared distance to its hull box, the box, the weights and the
  // nearest control point; without a hull (weights not all positive) only the distance, from
  // the homogeneous net.
  struct Bounds {
    double lower = 0.0;
    Iv box[SEARCH_MAX_WIDTH];
    Iv weight{1.0, 1.0};
    int nearest = 0;
    bool valid = false;
  };
  void visit(const double *net, const Bounds &b, double u0, double u1, double v0, double v1,
             int depth);
  void halve(const double *net, double u0, double u1, double v0, double v1, int depth);
  // Bounds of a net; not valid when a weight is not positive (the box then bounds nothing).
  // A net whose weights are all negative is negated first: the same points, a hull again.
  Bounds bounds(double *net) const {
    Bounds b;
    if (rational_) orient(net);
    b.valid = bound(net, &b.lower, b.box, &b.weight, &b.nearest);
    if (!b.valid) b.lower = homogeneous_lower(net);
    return b;
  }
  // The sampled start and Newton's method over the span, without a proof.
  void sampled();
  // The iso-curve start over the span, then Newton's method, or the alternating refinement
  // where that does not converge.
  void iso_start();

  bool found() const { return found_; }
  // False when a piece reached the depth limit still able to hold a point nearer than the one
  // found: the answer is then the best one found, not one proved nearest.
  bool proved() const { return proved_; }
  double best() const { return best_; }
  const double *uv() const { return uv_; }

 private:
  bool has_bound() const { return found_ || best_ >= 0.0; }
  void consider(double u, double v, double d, bool stationary) {
    if (!has_bound() || d < best_) {
      best_ = d;
      uv_[0] = u;
      uv_[1] = v;
      found_ = true;
      stationary_ = stationary;
    }
  }
  void newton(double u, double v, const double *lo, const double *hi) {
    double d = 0.0;
    const bool converged = surf_newton_box(s_, p_, &u, &v, lo, hi, true, nullptr, &d);
    consider(u, v, d, converged && lo[0] == lo_[0] && lo[1] == lo_[1] && hi[0] == hi_[0] &&
                          hi[1] == hi_[1]);
  }
  // The minimum of a piece where the distance is convex: a stationary point of the span found
  // inside it is that minimum already; else Newton's method within the piece finds it.
  void convex_piece(double u, double v, const double *lo, const double *hi) {
    if (stationary_ && uv_[0] >= lo[0] && uv_[0] <= hi[0] && uv_[1] >= lo[1] && uv_[1] <= hi[1])
      return;
    newton(u, v, lo, hi);
  }
  // Squared distance from the point to the box of the dehomogenised points; false when a
  // weight is not positive (the box then bounds nothing).
  bool bound(const double *net, double *lower, Iv *box, Iv *weight, int *nearest) const;
  void orient(double *net) const;
  double homogeneous_lower(const double *net) const;
  // A leaf of the search, handed to Newton's method within it; unproved when its lower bound
  // still lies below the best distance by more than the point tolerance.
  void leaf(double lower, double su, double sv, const double *lo, const double *hi) {
    newton(su, sv, lo, hi);
    if (std::sqrt(std::max(lower, 0.0)) < std::sqrt(best_) - g_spl_tol_point) proved_ = false;
  }
  void split_u(const double *net, double *left, double *right);
  void split_v(const double *net, double *left, double *right);

  // The shape, fixed at compile time for the common ones (a template value above 0) so that
  // the loops over the net unroll.
  int dim() const { return DIM > 0 ? DIM : dim_rt_; }
  int W() const { return dim() + 1; }
  int du() const { return DU > 0 ? DU : du_rt_; }
  int dv() const { return DV > 0 ? DV : dv_rt_; }

  SplSurface *s_;
  const double *p_;
  int dim_rt_, du_rt_, dv_rt_;
  // A plain surface has weight 1 everywhere: its quotient-rule terms vanish.
  bool rational_;
  double lo_[2], hi_[2];
  double best_;
  double uv_[2] = {0.0, 0.0};
  bool found_;
  std::vector<double> work_;
  bool iso_started_ = false;
  bool proved_ = true;
  // The best point is a converged point of Newton's method over the whole span: stationary
  // there, with the gradient pointing out where it lies on the span's boundary.
  bool stationary_ = false;
};

template <int DU, int DV, int DIM>
bool SpanSearch<DU, DV, DIM>::bound(const double *net, double *lower, Iv *box, Iv *weight,
                                    int *nearest) const {
  const int count = (du() + 1) * (dv() + 1);
  // A plain surface's net carries weight 1 throughout, halves included.
  if (rational_) {
    double wlo = net[dim()], whi = wlo;
    for (int i = 0; i < count; ++i) {
      const double w = net[i * W() + dim()];
      if (!(w > 0.0)) return false;
      wlo = std::min(wlo, w);
      whi = std::max(whi, w);
    }
    *weight = Iv{wlo, whi};
  } else {
    *weight = Iv{1.0, 1.0};
  }
  // Without branches on the data: the box by minima and maxima, the nearest point by selects.
  for (int c = 0; c < dim(); ++c) box[c] = Iv{HUGE_VAL, -HUGE_VAL};
  double near = HUGE_VAL;
  int nearest_index = 0;
  for (int i = 0; i < count; ++i) {
    const double *q = net + i * W();
    const double inv = rational_ ? 1.0 / q[dim()] : 1.0;
    double d = 0.0;
    for (int c = 0; c < dim(); ++c) {
      const double x = q[c] * inv;
      box[c].lo = std::min(box[c].lo, x);
      box[c].hi = std::max(box[c].hi, x);
      d += (x - p_[c]) * (x - p_[c]);
    }
    nearest_index = d < near ? i : nearest_index;
    near = std::min(near, d);
  }
  *nearest = nearest_index;
  double d = 0.0;
  for (int c = 0; c < dim(); ++c) {
    const double g = std::max(std::max(box[c].lo - p_[c], p_[c] - box[c].hi), 0.0);
    d += g * g;
  }
  *lower = d;
  return true;
}

template <int DU, int DV, int DIM>
void SpanSearch<DU, DV, DIM>::orient(double *net) const {
  const int count = (du() + 1) * (dv() + 1);
  for (int i = 0; i < count; ++i)
    if (!(net[i * W() + dim()] < 0.0)) return;
  for (int i = 0; i < count * W(); ++i) net[i] = -net[i];
}

// With X the homogeneous points and w the weights, the surface is X / w and its squared
// distance from p is |X - w p|^2 / w^2 wherever w is not zero: the box of the net of X - w p
// bounds the numerator from below, the largest squared weight the denominator from above,
// whatever the signs. Near a zero of w alone the bound grows without limit, so halving prunes
// there.
template <int DU, int DV, int DIM>
double SpanSearch<DU, DV, DIM>::homogeneous_lower(const double *net) const {
  const int count = (du() + 1) * (dv() + 1);
  double lo[SEARCH_MAX_WIDTH], hi[SEARCH_MAX_WIDTH], w2 = 0.0;
  for (int c = 0; c < dim(); ++c) lo[c] = HUGE_VAL, hi[c] = -HUGE_VAL;
  for (int i = 0; i < count; ++i) {
    const double *q = net + i * W();
    const double w = q[dim()];
    w2 = std::max(w2, w * w);
    for (int c = 0; c < dim(); ++c) {
      const double x = q[c] - w * p_[c];
      lo[c] = std::min(lo[c], x);
      hi[c] = std::max(hi[c], x);
    }
  }
  if (!(w2 > 0.0)) return 0.0;
  double d = 0.0;
  for (int c = 0; c < dim(); ++c) {
    const double g = std::max(std::max(lo[c], -hi[c]), 0.0);
    d += g * g;
  }
  return d / w2;
}

// Halves at 1/2 by de Casteljau's steps along u (left: the lower half). Each point is carried
// whole, its coordinates innermost, so that the steps run on all of them at once.
template <int DU, int DV, int DIM>
void SpanSearch<DU, DV, DIM>::split_u(const double *net, double *left, double *right) {
  const int n = dv() + 1, w = W(), stride = n * w;
  double line_on_stack[(STACK_MAX_DEGREE + 1) * STACK_MAX_WIDTH];
  double *const line_work = on_stack() ? line_on_stack : scratch_line();
  const auto tmp = [line_work, w](int a) { return line_work + a * w; };
  for (int b = 0; b <= dv(); ++b) {
    const double *line = net + b * w;
    double *l = left + b * w, *r = right + b * w;
    for (int a = 0; a <= du(); ++a)
      for (int c = 0; c < w; ++c) tmp(a)[c] = line[a * stride + c];
    for (int c = 0; c < w; ++c) {
      l[c] = tmp(0)[c];
      r[du() * stride + c] = tmp(du())[c];
    }
    for (int k = 1; k <= du(); ++k) {
      for (int a = 0; a <= du() - k; ++a)
        for (int c = 0; c < w; ++c) tmp(a)[c] = 0.5 * (tmp(a)[c] + tmp(a + 1)[c]);
      for (int c = 0; c < w; ++c) {
        l[k * stride + c] = tmp(0)[c];
        r[(du() - k) * stride + c] = tmp(du() - k)[c];
      }
    }
  }
}

template <int DU, int DV, int DIM>
void SpanSearch<DU, DV, DIM>::split_v(const double *net, double *left, double *right) {
  const int n = dv() + 1, w = W();
  double line_on_stack[(STACK_MAX_DEGREE + 1) * STACK_MAX_WIDTH];
  double *const line_work = on_stack() ? line_on_stack : scratch_line();
  const auto tmp = [line_work, w](int a) { return line_work + a * w; };
  for (int a = 0; a <= du(); ++a) {
    const double *line = net + a * n * w;
    double *l = left + a * n * w, *r = right + a * n * w;
    for (int b = 0; b <= dv(); ++b)
      for (int c = 0; c < w; ++c) tmp(b)[c] = line[b * w + c];
    for (int c = 0; c < w; ++c) {
      l[c] = tmp(0)[c];
      r[dv() * w + c] = tmp(dv())[c];
    }
    for (int k = 1; k <= dv(); ++k) {
      for (int b = 0; b <= dv() - k; ++b)
        for (int c = 0; c < w; ++c) tmp(b)[c] = 0.5 * (tmp(b)[c] + tmp(b + 1)[c]);
      for (int c = 0; c < w; ++c) {
        l[k * w + c] = tmp(0)[c];
        r[(dv() - k) * w + c] = tmp(dv() - k)[c];
      }
    }
  }
}

template <int DU, int DV, int DIM>
void SpanSearch<DU, DV, DIM>::visit(const double *net, const Bounds &bd, double u0, double u1, double v0,
                       double v1, int depth) {
  const double lower = bd.lower;
  const Iv *box = bd.box;
  const Iv weight = bd.weight;
  const int nearest = bd.nearest;
  if (has_bound() && lower >= best_) return;
  double lo[2] = {u0, v0}, hi[2] = {u1, v1};
  if (!bd.valid) {
    // Weights not all of one sign: no hull, so no proof; the piece is halved until its pieces
    // have one (or lie beyond the best distance). Once per span the projections onto its
    // iso-curves, each global along its curve, give a first bound.
    if (!iso_started_) {
      iso_started_ = true;
      iso_start();
      if (has_bound() && lower >= best_) return;
    }
    if (depth >= MAX_DEPTH) {
      leaf(lower, 0.5 * (u0 + u1), 0.5 * (v0 + v1), lo, hi);
      return;
    }
    halve(net, u0, u1, v0, v1, depth);
    return;
  }
  const int n = dv() + 1;
  const double su = u0 + (u1 - u0) * (nearest / n) / du();
  const double sv = v0 + (v1 - v0) * (nearest % n) / dv();

  // Hodograph bounds over the piece in its own parameters [0, 1]^2 (the proofs below do not
  // depend on the scale of the parameters).
  Iv xu[SEARCH_MAX_WIDTH], xv[SEARCH_MAX_WIDTH], xuu[SEARCH_MAX_WIDTH], xuv[SEARCH_MAX_WIDTH],
      xvv[SEARCH_MAX_WIDTH];
  auto at = [&](int a, int b, int c) { return net[(a * n + b) * W() + c]; };
  // Bounds of k times a difference stencil over the net, kept in registers.
  auto hull = [&](int c, int da, int db, double k, auto stencil) {
    double lo = stencil(0, 0, c), hi = lo;
    for (int a = 0; a + da <= du(); ++a)
      for (int b = 0; b + db <= dv(); ++b) {
        const double x = stencil(a, b, c);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    return k >= 0.0 ? Iv{k * lo, k * hi} : Iv{k * hi, k * lo};
  };
  // A plain surface's weight is 1: its derivatives are zero and are not bounded.
  const int bounded = rational_ ? W() : dim();
  for (int c = bounded; c < W(); ++c) xu[c] = xv[c] = xuu[c] = xuv[c] = xvv[c] = Iv{0.0, 0.0};
  for (int c = 0; c < bounded; ++c) {
    xu[c] = hull(c, 1, 0, du(), [&](int a, int b, int q) { return at(a + 1, b, q) - at(a, b, q); });
    xv[c] = hull(c, 0, 1, dv(), [&](int a, int b, int q) { return at(a, b + 1, q) - at(a, b, q); });
  }
  // Derivatives of the dehomogenised surface R = X / w by the quotient rule, then the gradient
  // of half the squared distance.
  const Iv wu = xu[dim()], wv = xv[dim()];
  Iv ru[SEARCH_MAX_WIDTH], rv[SEARCH_MAX_WIDTH], dist[SEARCH_MAX_WIDTH];
  Iv fu{0, 0}, fv{0, 0};
  for (int c = 0; c < dim(); ++c) {
    ru[c] = rational_ ? over(xu[c] - box[c] * wu, weight) : xu[c];
    rv[c] = rational_ ? over(xv[c] - box[c] * wv, weight) : xv[c];
    dist[c] = box[c] - Iv{p_[c], p_[c]};
    fu = fu + dist[c] * ru[c];
    fv = fv + dist[c] * rv[c];
  }
  // Where the distance grows strictly across the piece in one parameter, the piece's minimum
  // lies on its lower edge in it; unless that edge is the span's, no minimum of the span lies
  // in the piece at all.
  const int side_u = fu.lo > 0.0 ? -1 : (fu.hi < 0.0 ? 1 : 0);
  const int side_v = fv.lo > 0.0 ? -1 : (fv.hi < 0.0 ? 1 : 0);
  if ((side_u < 0 && u0 != lo_[0]) || (side_u > 0 && u1 != hi_[0]) ||
      (side_v < 0 && v0 != lo_[1]) || (side_v > 0 && v1 != hi_[1]))
    return;
  // The second derivatives and the Hessian, needed only now.
  for (int c = 0; c < bounded; ++c) {
    xuu[c] = du() < 2 ? Iv{0.0, 0.0}
                     : hull(c, 2, 0, du() * (du() - 1), [&](int a, int b, int q) {
                         return at(a + 2, b, q) - 2 * at(a + 1, b, q) + at(a, b, q);
                       });
    xuv[c] = hull(c, 1, 1, du() * dv(), [&](int a, int b, int q) {
      return at(a + 1, b + 1, q) - at(a + 1, b, q) - at(a, b + 1, q) + at(a, b, q);
    });
    xvv[c] = dv() < 2 ? Iv{0.0, 0.0}
                     : hull(c, 0, 2, dv() * (dv() - 1), [&](int a, int b, int q) {
                         return at(a, b + 2, q) - 2 * at(a, b + 1, q) + at(a, b, q);
                       });
  }
  const Iv wuu = xuu[dim()], wuv = xuv[dim()], wvv = xvv[dim()];
  Iv huu{0, 0}, huv{0, 0}, hvv{0, 0};
  for (int c = 0; c < dim(); ++c) {
    const Iv r = box[c];
    Iv ruu = xuu[c], ruv = xuv[c], rvv = xvv[c];
    if (rational_) {
      ruu = over(xuu[c] - 2.0 * (ru[c] * wu) - r * wuu, weight);
      ruv = over(xuv[c] - ru[c] * wv - rv[c] * wu - r * wuv, weight);
      rvv = over(xvv[c] - 2.0 * (rv[c] * wv) - r * wvv, weight);
    }
    huu = huu + square(ru[c]) + dist[c] * ruu;
    huv = huv + ru[c] * rv[c] + dist[c] * ruv;
    hvv = hvv + square(rv[c]) + dist[c] * rvv;
  }
  const double eu = side_u < 0 ? u0 : u1, ev = side_v < 0 ? v0 : v1;
  if (side_u != 0 && side_v != 0) {
    const double c[2] = {eu, ev};
    newton(eu, ev, c, c);
    return;
  }
  if (side_u != 0 && hvv.lo > 0.0) {
    // Convex along the edge: one minimum there.
    const double elo[2] = {eu, v0}, ehi[2] = {eu, v1};
    newton(eu, sv, elo, ehi);
    return;
  }
  if (side_v != 0 && huu.lo > 0.0) {
    const double elo[2] = {u0, ev}, ehi[2] = {u1, ev};
    newton(su, ev, elo, ehi);
    return;
  }
  const double cross = std::max(std::fabs(huv.lo), std::fabs(huv.hi));
  if (side_u == 0 && side_v == 0 && huu.lo > 0.0 && hvv.lo > 0.0 &&
      huu.lo * hvv.lo > cross * cross) {
    // Convex over the piece: it holds one minimum.
    convex_piece(su, sv, lo, hi);
    return;
  }
  if (depth >= MAX_DEPTH) {
    leaf(lower, su, sv, lo, hi);
    return;
  }
  // Before the first span is halved, a first point from its nearest control point sets a bound
  // that prunes most of the pieces.
  if (depth == 0 && !has_bound()) {
    newton(su, sv, lo, hi);
    if (lower >= best_) return;
  }
  halve(net, u0, u1, v0, v1, depth);
}

// Halves the piece in both directions and visits the quarters nearest first.
template <int DU, int DV, int DIM>
void SpanSearch<DU, DV, DIM>::halve(const double *net, double u0, double u1, double v0, double v1,
                                    int depth) {
  const int size = net_size();
  double nets_on_stack[NETS_PER_LEVEL * MAX_NET];
  double *const halves = on_stack() ? nets_on_stack : level_nets(depth);
  double *const quarters = halves + 2 * size;
  split_u(net, halves, halves + size);
  split_v(halves, quarters, quarters + size);
  split_v(halves + size, quarters + 2 * size, quarters + 3 * size);
  const double um = 0.5 * (u0 + u1), vm = 0.5 * (v0 + v1);
  const double boxes[4][4] = {{u0, um, v0, vm}, {u0, um, vm, v1}, {um, u1, v0, vm}, {um, u1, vm, v1}};
  Bounds qb[4];
  int order[4] = {0, 1, 2, 3};
  for (int q = 0; q < 4; ++q) {
    qb[q] = bounds(quarters + q * size);
  }
  std::sort(order, order + 4, [&](int a, int b) { return qb[a].lower < qb[b].lower; });
  for (int q : order) {
    if (has_bound() && qb[q].lower >= best_) break;
    visit(quarters + q * size, qb[q], boxes[q][0], boxes[q][1], boxes[q][2], boxes[q][3],
          depth + 1);
  }
}

template <int DU, int DV, int DIM>
void SpanSearch<DU, DV, DIM>::sampled() {
  const int mu = std::max(du(), SAMPLES_MIN), mv = std::max(dv(), SAMPLES_MIN);
  double P[PROJECT_MAX_DIM];
  double *out[1] = {P};
  double near = -1.0, bu = lo_[0], bv = lo_[1];
  for (int i = 0; i < mu; ++i)
    for (int j = 0; j < mv; ++j) {
      const double u = lo_[0] + (hi_[0] - lo_[0]) * i / (mu - 1);
      const double v = lo_[1] + (hi_[1] - lo_[1]) * j / (mv - 1);
      spl_surf_eval_derivs(u, v, 0, 0, s_, out);
      const double d = spl_vec_distance_sq(P, p_, dim());
      if (near < 0.0 || d < near) {
        near = d;
        bu = u;
        bv = v;
      }
    }
  consider(bu, bv, near, false);
  newton(bu, bv, lo_, hi_);
  proved_ = false;
}

template <int DU, int DV, int DIM>
void SpanSearch<DU, DV, DIM>::iso_start() {
  // The iso-curves run across the whole surface, so their points are kept only inside the span
  // (the answer and the cursor left at its span must agree), and the span's cursor comes back
  // before Newton's method evaluates through it.
  const auto inside = [this](const double *uv) {
    return uv[0] >= lo_[0] && uv[0] <= hi_[0] && uv[1] >= lo_[1] && uv[1] <= hi_[1];
  };
  SplNetNode *const cursor = s_->cursor;
  double uv[2], d = 0.0;
  const int started = spl_surf_iso_sample_search(s_, p_, du() + 1, dv() + 1, uv, &d);
  s_->cursor = cursor;
  if (started == 0) return;
  if (inside(uv)) consider(uv[0], uv[1], d, false);
  double u = std::clamp(uv[0], lo_[0], hi_[0]), v = std::clamp(uv[1], lo_[1], hi_[1]);
  double nd = 0.0;
  if (surf_newton_box(s_, p_, &u, &v, lo_, hi_, true, nullptr, &nd)) {
    consider(u, v, nd, false);
    return;
  }
  const int settled = spl_surf_alternating_project(s_, p_, g_spl_tol_point, ALTERNATING_STEPS, uv, &d);
  s_->cursor = cursor;
  if (settled != 0 && inside(uv)) consider(uv[0], uv[1], d, false);
}

}  // namespace

namespace {

template <int DU, int DV, int DIM>
int patch_search(SplSurface *s, const double *p, double *uv, double *dist) {
  SpanSearch<DU, DV, DIM> search(s, p, *dist);
  if (search.supported()) {
    double net_on_stack[MAX_NET];
    double *const net = search.on_stack() ? net_on_stack : search.work_area();
    search.span_net(net);
    SplNetNode *k = s->cursor;
    search.visit(net, search.bounds(net), *k->u_knot, *k->next_u->u_knot, *k->v_knot,
                 *k->next_v->v_knot, 0);
  } else {
    search.sampled();
  }
  if (!search.found()) return search.proved() ? 0 : SPL_SEARCH_UNPROVED;
  uv[0] = search.uv()[0];
  uv[1] = search.uv()[1];
  *dist = search.best();
  return search.proved() ? 1 : SPL_SEARCH_UNPROVED;
}

}  // namespace

int spl_surf_patch_search(SplSurface *s, int, const double *p, double *uv, double *dist) {
  if (s == nullptr || s->cursor == nullptr || p == nullptr || uv == nullptr || dist == nullptr ||
      s->dimension > PROJECT_MAX_DIM)
    return 0;
  // Bicubic patches in space, the common case, with their shape fixed at compile time.
  if (s->degree_u == 3 && s->degree_v == 3 && s->dimension == 3)
    return patch_search<3, 3, 3>(s, p, uv, dist);
  return patch_search<0, 0, 0>(s, p, uv, dist);
}
