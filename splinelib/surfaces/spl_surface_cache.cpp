// The evaluation cache of a surface: flat knot arrays for a search by bisection, the span nodes
// and control boxes, and each span's power-basis coefficients, so that repeated evaluation and
// projection cost a Horner scheme per point without walking the net.

#include <cmath>
#include <cstring>

#include "splinelib/surfaces/spl_surface_internal.h"

using namespace spl_detail;

namespace {

// Keeps a block of precomputed span data in the surface's aux slot and evaluates points and
// derivatives from it. surf_cache returns, rebuilds or refuses the cache, surf_cache_find turns
// (u, v) into span indices, and surf_cache_eval runs Horner schemes on that span's coefficients.
// Power coefficients and hull boxes are filled on first use, with NaN in the first entry marking
// what is not computed yet. Spans are numbered i * spans_v + j throughout. The block copies values
// out of the net, so it must be released when control points or knots change.
constexpr int CACHE_MAX_DEGREE = 7;
// Together with the degree limit this sizes the stack arrays of surf_cache_eval; surf_cache turns
// away surfaces beyond either limit.
constexpr int CACHE_MAX_WIDTH = 4;
constexpr int CACHE_MAX_SPANS = 1 << 20;

// Releases the cache block (the release slot of the shared aux record).
void cache_release(void **block) {
  if (block == nullptr || *block == nullptr) return;
  auto *c = static_cast<SurfCache *>(*block);
  // The size comes from the header of the block being freed, so bytes must stay exactly what
  // cache_build allocated.
  spl_free(block, c->bytes);
}

// Compares corner addresses, degrees, width and range ends only. Moved control points or changed
// interior knots leave all of these equal, so code that edits them has to release the aux record
// itself.
bool cache_valid(const SurfCache *c, const SplSurface *s) {
  return c->first == s->first_corner && c->last == s->last_corner &&
         c->degree_u == s->degree_u && c->degree_v == s->degree_v && c->width == surf_width(s) &&
         c->start_u == u_start(s) && c->end_u == u_end(s) && c->start_v == v_start(s) &&
         c->end_v == v_end(s);
}

SurfCache *cache_build(SplSurface *s) {
  // Distinct span nodes along the first row and the first column.
  int su = 0, sv = 0;
  // Knots are compared by address, so the nodes of a multiple knot count as one where they share a
  // stored value. For knots 0, 1, 1, 2 the steps 0 to 1 and 1 to 2 are counted, giving su = 2.
  for (SplNetNode *n = s->first_corner; n->next_u != nullptr && n->u_knot != s->last_corner->u_knot; n = n->next_u)
    if (n->next_u->u_knot != n->u_knot) ++su;
  for (SplNetNode *n = s->first_corner; n->next_v != nullptr && n->v_knot != s->last_corner->v_knot; n = n->next_v)
    if (n->next_v->v_knot != n->v_knot) ++sv;
  // The product is formed in long before the test, so the int span count below cannot overflow.
  if (su < 1 || sv < 1 || static_cast<long>(su) * sv > CACHE_MAX_SPANS) return nullptr;
  const int d = s->degree_u, e = s->degree_v, w = surf_width(s), dim = s->dimension;
  const int spans = su * sv;
  const int stride = (d + 1) * (e + 1) * w;
  // Rounded up, so a partly filled block at the end of a direction still gets its box.
  const int bu = (su + CACHE_BLOCK - 1) / CACHE_BLOCK, bv = (sv + CACHE_BLOCK - 1) / CACHE_BLOCK;
  // One allocation holds everything. A non-rational bicubic span in 3D has stride 4 * 4 * 3 = 48
  // and takes 12 doubles for its two boxes and 96 for its two tables. The terms must match the
  // pointer layout below.
  long bytes = static_cast<long>(sizeof(SurfCache)) + sizeof(double) * (su + 1 + sv + 1) +
               sizeof(SplNetNode *) * spans +
               sizeof(double) * (4L * dim * spans + 2L * dim * bu * bv + 2L * stride * spans);
  // Besides limiting memory, this keeps the casts of bytes to int from overflowing.
  if (bytes > (1L << 30)) return nullptr;
  auto *block = static_cast<char *>(spl_alloc(static_cast<int>(bytes)));
  auto *c = reinterpret_cast<SurfCache *>(block);
  char *at = block + sizeof(SurfCache);
  c->nodes = reinterpret_cast<SplNetNode **>(at);
  at += sizeof(SplNetNode *) * spans;
  c->knots_u = reinterpret_cast<double *>(at);
  c->knots_v = c->knots_u + su + 1;
  c->boxes = c->knots_v + sv + 1;
  c->hulls = c->boxes + 2L * dim * spans;
  // Marks the hull boxes as not computed; surf_cache_hulls tests this entry.
  c->hulls[0] = NAN;
  c->block_hulls = c->hulls + 2L * dim * spans;
  c->coef = c->block_hulls + 2L * dim * bu * bv;
  c->bezier = c->coef + static_cast<long>(stride) * spans;
  c->first = s->first_corner;
  c->last = s->last_corner;
  c->spans_u = su;
  c->spans_v = sv;
  c->blocks_u = bu;
  c->blocks_v = bv;
  c->degree_u = d;
  c->degree_v = e;
  c->width = w;
  c->start_u = u_start(s);
  c->end_u = u_end(s);
  c->start_v = v_start(s);
  c->end_v = v_end(s);
  c->coef_stride = stride;
  c->bytes = static_cast<int>(bytes);
  int i = 0;
  SplNetNode *col = s->first_corner;
  for (; col->next_u != nullptr && col->u_knot != s->last_corner->u_knot; col = col->next_u) {
    // Skips to the last node of a multiple knot, where the non-empty span begins. That node is
    // also the first of the span's (d + 1) by (e + 1) control points.
    if (col->next_u->u_knot == col->u_knot) continue;
    c->knots_u[i] = *col->u_knot;
    int j = 0;
    for (SplNetNode *k = col; k->next_v != nullptr && k->v_knot != s->last_corner->v_knot; k = k->next_v) {
      if (k->next_v->v_knot == k->v_knot) continue;
      if (i == 0) c->knots_v[j] = *k->v_knot;
      c->nodes[i * sv + j] = k;
      // Marks this span's coefficients as not computed, for surf_cache_coef.
      c->coef[static_cast<long>(i * sv + j) * stride] = NAN;
      // The span's control box (plain coordinates).
      double *lo = c->boxes + 2L * dim * (i * sv + j), *hi = lo + dim;
      bool first = true;
      const bool h = surf_homogeneous(s);
      SplNetNode *cc = k;
      for (int a = 0; a <= d; ++a, cc = cc->next_u) {
        SplNetNode *n = cc;
        for (int b = 0; b <= e; ++b, n = n->next_v) {
          // Homogeneous points are divided by their weight; a zero weight leaves the coordinates
          // as stored.
          double inv = h && n->point[dim] != 0.0 ? 1.0 / n->point[dim] : 1.0;
          for (int q = 0; q < dim; ++q) {
            double x = n->point[q] * inv;
            if (first || x < lo[q]) lo[q] = x;
            if (first || x > hi[q]) hi[q] = x;
          }
          first = false;
        }
      }
      ++j;
    }
    ++i;
  }
  c->knots_u[su] = u_end(s);
  c->knots_v[sv] = v_end(s);
  return c;
}

// Index of the span holding x among n spans with n + 1 ascending knots. Spans are half-open, so an
// interior knot belongs to the span on its right. Values below the range give span 0, and the end
// value or beyond gives span n - 1.
int find_interval(const double *k, int n, double x) {
  if (x < k[1]) return 0;
  if (x >= k[n - 1]) return n - 1;
  // The last of k[1] .. k[n - 2] not above x, halving the candidates with a select rather than a
  // branch: the points asked for fall anywhere, so a branch here would mispredict half the time.
  const double *base = k + 1;
  int candidates = n - 2;
  // base[0] <= x holds throughout, and the answer stays among the first candidates entries. With
  // knots 0..6, n = 6 and x = 3.5, base goes from k + 1 to k + 3, then stays because k[4] > 3.5,
  // and the result is 3.
  while (candidates > 1) {
    const int half = candidates >> 1;
    base = base[half] <= x ? base + half : base;
    candidates -= half;
  }
  return static_cast<int>(base - k);
}

// The point and first derivatives of a non-rational span of fixed degrees and width, with the
// loops unrolled: the common bicubic case of the innermost loops.
template <int D, int E, int W>
void eval_fixed_d1(const double *coef, double sig, double tau, double fu, double fv, double **out) {
  double c0[D + 1][W], c1[D + 1][W];
  for (int a = 0; a <= D; ++a) {
    const double *ca = coef + a * (E + 1) * W;
    for (int k = 0; k < W; ++k) {
      double p0 = ca[E * W + k], p1 = 0.0;
      for (int b = E - 1; b >= 0; --b) {
        // p1 has to be updated first because it needs the previous p0. For 1 + 2t + 3t^2 at t = 2,
        // p0 runs 3, 8, 17 and p1 runs 0, 3, 14: value and derivative.
        p1 = p1 * tau + p0;
        p0 = p0 * tau + ca[b * W + k];
      }
      c0[a][k] = p0;
      c1[a][k] = p1;
    }
  }
  double P[W], Pu[W], Pv[W];
  for (int k = 0; k < W; ++k) {
    double h0 = c0[D][k], h1 = 0.0, g0 = c1[D][k];
    for (int a = D - 1; a >= 0; --a) {
      h1 = h1 * sig + h0;
      h0 = h0 * sig + c0[a][k];
      g0 = g0 * sig + c1[a][k];
    }
    P[k] = h0;
    // sig and tau run over 0..1 in the span, so the chain rule brings in the inverse span lengths
    // fu and fv.
    Pu[k] = h1 * fu;
    Pv[k] = g0 * fv;
  }
  if (out[0] != nullptr) std::memcpy(out[0], P, sizeof(P));
  if (out[1] != nullptr) std::memcpy(out[1], Pu, sizeof(Pu));
  if (out[2] != nullptr) std::memcpy(out[2], Pv, sizeof(Pv));
}

// Derivatives to orders (2, 2) of a non-rational span of fixed degrees and width, in the list
// order D00, D10, D20, D01, D11, D02; with order 0 only the point.
template <int D, int E, int W>
void eval_fixed_d2(const double *coef, double sig, double tau, double fu, double fv, int order,
                   double **out) {
  if (order == 0) {
    double P[W];
    for (int k = 0; k < W; ++k) {
      double h = 0.0;
      for (int a = D; a >= 0; --a) {
        const double *ca = coef + a * (E + 1) * W + k;
        double c = ca[E * W];
        for (int b = E - 1; b >= 0; --b) c = c * tau + ca[b * W];
        h = h * sig + c;
      }
      P[k] = h;
    }
    std::memcpy(out[0], P, sizeof(P));
    return;
  }
  double c0[D + 1][W], c1[D + 1][W], c2[D + 1][W];
  for (int a = 0; a <= D; ++a) {
    const double *ca = coef + a * (E + 1) * W;
    for (int k = 0; k < W; ++k) {
      double p0 = ca[E * W + k], p1 = 0.0, p2 = 0.0;
      for (int b = E - 1; b >= 0; --b) {
        // The factor 2 makes p2 the true second derivative rather than half of it. The updates run
        // from highest order down, since each uses the previous value of the one below.
        p2 = p2 * tau + 2.0 * p1;
        p1 = p1 * tau + p0;
        p0 = p0 * tau + ca[b * W + k];
      }
      c0[a][k] = p0;
      c1[a][k] = p1;
      c2[a][k] = p2;
    }
  }
  double r[6][W];
  for (int k = 0; k < W; ++k) {
    double h0 = c0[D][k], h1 = 0.0, h2 = 0.0, g0 = c1[D][k], g1 = 0.0, q0 = c2[D][k];
    for (int a = D - 1; a >= 0; --a) {
      h2 = h2 * sig + 2.0 * h1;
      h1 = h1 * sig + h0;
      h0 = h0 * sig + c0[a][k];
      // g1 differentiates the tau-derivative columns along sigma, which gives the mixed
      // derivative.
      g1 = g1 * sig + g0;
      g0 = g0 * sig + c1[a][k];
      q0 = q0 * sig + c2[a][k];
    }
    r[0][k] = h0;
    r[1][k] = h1 * fu;
    r[2][k] = h2 * fu * fu;
    r[3][k] = g0 * fv;
    r[4][k] = g1 * fu * fv;
    r[5][k] = q0 * fv * fv;
  }
  for (int i = 0; i < 6; ++i)
    if (out[i] != nullptr) std::memcpy(out[i], r[i], sizeof(r[i]));
}

}  // namespace

namespace spl_detail {

SurfCache *surf_cache(SplSurface *s) {
  // Surfaces with a single span in both directions get no cache. Callers must expect null and
  // evaluate another way.
  if (s->degree_u > CACHE_MAX_DEGREE || s->degree_v > CACHE_MAX_DEGREE || s->degree_u < 1 ||
      s->degree_v < 1 || surf_width(s) > CACHE_MAX_WIDTH || s->dimension < 1 ||
      spl_surf_is_special(s) != 0 || (s->span_count_u < 2 && s->span_count_v < 2))
    return nullptr;
  auto *a = static_cast<CurveAux *>(s->aux);
  // The release function doubles as a type tag: the slot holds a SurfCache only when it is
  // cache_release.
  if (a != nullptr && a->arc_length_release == cache_release && a->arc_length != nullptr) {
    auto *c = static_cast<SurfCache *>(a->arc_length);
    if (cache_valid(c, s)) return c;
    spl_aux_release(&s->aux);
    a = nullptr;
  }
  if (a != nullptr) return nullptr;  // aux holds data of another kind
  // Built before the record is allocated, so a refusal leaves the surface without an aux record.
  SurfCache *c = cache_build(s);
  if (c == nullptr) return nullptr;
  a = static_cast<CurveAux *>(spl_alloc(sizeof(CurveAux)));
  *a = CurveAux{};
  a->arc_length = c;
  a->arc_length_release = cache_release;
  s->aux = a;
  return c;
}

void surf_cache_find(const SurfCache *c, double u, double v, int *i, int *j) {
  *i = find_interval(c->knots_u, c->spans_u, u);
  *j = find_interval(c->knots_v, c->spans_v, v);
}

// Fills the hull boxes of all spans and blocks on the first call and returns them. It also fills
// every span's coefficients, so later surf_cache_coef calls find them ready.
const double *surf_cache_hulls(SplSurface *s, SurfCache *c) {
  if (!std::isnan(c->hulls[0])) return c->hulls;
  const int spans = c->spans_u * c->spans_v, dim = s->dimension, w = c->width;
  const int count = (c->degree_u + 1) * (c->degree_v + 1);
  // The Bezier table of every span gives its hull box, and its power form on the way.
  for (int k = spans - 1; k >= 0; --k) {
    double *coef = c->coef + static_cast<long>(k) * c->coef_stride;
    double *bezier = c->bezier + static_cast<long>(k) * c->coef_stride;
    span_bezier_table(s, c->nodes[k], bezier);
    // The conversion to power form overwrites coef, so the Bezier table is kept separately.
    std::memcpy(coef, bezier, sizeof(double) * c->coef_stride);
    double *lo = c->hulls + 2L * dim * k, *hi = lo + dim;
    int positive = 0, negative = 0;
    for (int q = 0; q < count; ++q) {
      const double *b = coef + q * w;
      const double inv = w > dim ? 1.0 / b[dim] : 1.0;
      // A zero weight counts in neither sum, so its span also ends up with the unbounded box,
      // replacing whatever the division by zero left there.
      positive += w == dim || b[dim] > 0.0 ? 1 : 0;
      negative += w > dim && b[dim] < 0.0 ? 1 : 0;
      for (int x = 0; x < dim; ++x) {
        const double y = b[x] * inv;
        if (q == 0 || y < lo[x]) lo[x] = y;
        if (q == 0 || y > hi[x]) hi[x] = y;
      }
    }
    // Weights not all of one sign: the span need not lie in the box of its points.
    if (positive != count && negative != count)
      for (int x = 0; x < dim; ++x) lo[x] = -HUGE_VAL, hi[x] = HUGE_VAL;
    table_bezier_to_power(coef, c->degree_u, c->degree_v, w);
  }
  for (int k = 0; k < spans; ++k) {
    // Row block times blocks_v plus column block. If CACHE_BLOCK were 4 with 10 spans along v,
    // span 57 would be i = 5, j = 7, and its block 1 * 3 + 1 = 4.
    const int b = (k / c->spans_v / CACHE_BLOCK) * c->blocks_v + (k % c->spans_v) / CACHE_BLOCK;
    const double *lo = c->hulls + 2L * dim * k, *hi = lo + dim;
    double *blo = c->block_hulls + 2L * dim * b, *bhi = blo + dim;
    // k rises row by row, so a block's corner span is the first one visited and starts the box
    // that the others widen.
    const bool first = k % c->spans_v % CACHE_BLOCK == 0 && k / c->spans_v % CACHE_BLOCK == 0;
    for (int x = 0; x < dim; ++x) {
      if (first || lo[x] < blo[x]) blo[x] = lo[x];
      if (first || hi[x] > bhi[x]) bhi[x] = hi[x];
    }
  }
  return c->hulls;
}

const double *surf_cache_coef(SplSurface *s, SurfCache *c, int i, int j) {
  double *coef = c->coef + static_cast<long>(i * c->spans_v + j) * c->coef_stride;
  if (std::isnan(coef[0])) span_power_coefficients(s, c->nodes[i * c->spans_v + j], coef);
  return coef;
}

// Evaluates span (i, j) at (u, v) with derivatives up to orders ou and ov, neither above 2.
// Entries of out may be null to skip a result when derivatives are asked for.
void surf_cache_eval(SplSurface *s, SurfCache *c, int i, int j, double u, double v, int ou,
                     int ov, double **out) {
  const double *coef = surf_cache_coef(s, c, i, j);
  const int d = c->degree_u, e = c->degree_v, w = c->width, dim = s->dimension;
  const double t0 = c->knots_u[i], t1 = c->knots_u[i + 1], s0 = c->knots_v[j], s1 = c->knots_v[j + 1];
  const double fu = 1.0 / (t1 - t0), fv = 1.0 / (s1 - s0);
  // For a span from 2 to 4, u = 2.5 gives fu = 0.5 and sig = 0.25. Parameters outside the span
  // extrapolate its polynomial.
  const double sig = (u - t0) * fu, tau = (v - s0) * fv;
  if (ou == 1 && ov == 1 && w == dim) {
    if (d == 3 && e == 3 && w == 3) return eval_fixed_d1<3, 3, 3>(coef, sig, tau, fu, fv, out);
    if (d == 2 && e == 2 && w == 3) return eval_fixed_d1<2, 2, 3>(coef, sig, tau, fu, fv, out);
  }
  if (ou == ov && ou != 1 && ou <= 2 && w == dim && d == 3 && e == 3 && w == 3)
    return eval_fixed_d2<3, 3, 3>(coef, sig, tau, fu, fv, ou, out);
  // The larger order also bounds p + q: orders (2, 1) yield D00, D10, D20, D01, D11 in that
  // sequence.
  const int m = ou > ov ? ou : ov;
  // col[a][q][c]: q-th tau-derivative of column polynomial a (Horner in tau).
  double col[CACHE_MAX_DEGREE + 1][3][CACHE_MAX_WIDTH];
  for (int a = 0; a <= d; ++a) {
    const double *ca = coef + a * (e + 1) * w;
    for (int q = 0; q <= ov && q <= 2; ++q)
      for (int k = 0; k < w; ++k) col[a][q][k] = 0.0;
    for (int b = e; b >= 0; --b) {
      const double *cb = ca + b * w;
      if (ov >= 2)
        for (int k = 0; k < w; ++k) col[a][2][k] = col[a][2][k] * tau + 2.0 * col[a][1][k];
      if (ov >= 1)
        for (int k = 0; k < w; ++k) col[a][1][k] = col[a][1][k] * tau + col[a][0][k];
      for (int k = 0; k < w; ++k) col[a][0][k] = col[a][0][k] * tau + cb[k];
    }
  }
  // H[p][q]: homogeneous D(p, q) in the unit parameters, by Horner in sigma.
  double H[3][3][CACHE_MAX_WIDTH];
  for (int q = 0; q <= ov; ++q) {
    double h0[CACHE_MAX_WIDTH] = {0}, h1[CACHE_MAX_WIDTH] = {0}, h2[CACHE_MAX_WIDTH] = {0};
    // Highest u order still needed beside q. For orders (2, 1) and q = 1 it is min(2 - 1, 2) = 1.
    int pmax = m - q < ou ? m - q : ou;
    for (int a = d; a >= 0; --a) {
      if (pmax >= 2)
        for (int k = 0; k < w; ++k) h2[k] = h2[k] * sig + 2.0 * h1[k];
      if (pmax >= 1)
        for (int k = 0; k < w; ++k) h1[k] = h1[k] * sig + h0[k];
      for (int k = 0; k < w; ++k) h0[k] = h0[k] * sig + col[a][q][k];
    }
    double sq = q == 0 ? 1.0 : (q == 1 ? fv : fv * fv);
    for (int k = 0; k < w; ++k) {
      H[0][q][k] = h0[k] * sq;
      if (pmax >= 1) H[1][q][k] = h1[k] * fu * sq;
      if (pmax >= 2) H[2][q][k] = h2[k] * fu * fu * sq;
    }
  }
  const bool rat = w > dim;
  if (!rat) {
    // idx advances past null entries too, so a result's position depends only on the orders.
    int idx = 0;
    for (int q = 0; q <= ov; ++q)
      for (int p = 0; p <= ou && p + q <= m; ++p, ++idx)
        if (out[idx] != nullptr) std::memcpy(out[idx], H[p][q], sizeof(double) * dim);
    return;
  }
  // Rational case: the quotient rule needs the weight's derivatives, so all w components are
  // passed on, and the first dim of each result are copied out.
  double homog[3 * 3 * CACHE_MAX_WIDTH], res[3 * 3 * CACHE_MAX_WIDTH];
  for (int p = 0; p <= ou; ++p)
    for (int q = 0; q <= ov && p + q <= m; ++q) std::memcpy(homog + (p * 3 + q) * w, H[p][q], sizeof(double) * w);
  surf_rational_quotient(homog, res, ou, ov, 3, w, dim);
  int idx = 0;
  for (int q = 0; q <= ov; ++q)
    for (int p = 0; p <= ou && p + q <= m; ++p, ++idx)
      if (out[idx] != nullptr) std::memcpy(out[idx], res + (p * 3 + q) * w, sizeof(double) * dim);
}

}  // namespace spl_detail
