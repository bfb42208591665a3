#pragma once
// Helpers shared by the surface files of the spline library; not part of its interface.

#include "splinelib/core/spl_internal.h"

namespace spl_detail {

// A block of T from the library's allocator, released with its size when the holder goes.
template <typename T>
class Block {
 public:
  explicit Block(int n) : count_(n > 0 ? n : 1) {
    data_ = static_cast<T *>(spl_alloc(static_cast<int>(sizeof(T)) * count_));
  }
  ~Block() {
    void *p = data_;
    spl_free(&p, static_cast<int>(sizeof(T)) * count_);
  }
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;
  T *get() { return data_; }
  T &operator[](int i) { return data_[i]; }

 private:
  T *data_;
  int count_;
};

// Swaps the surface's u and v for the scope, so that a u-direction routine serves v; the swap is
// undone also when an error unwinds. An inactive scope swaps nothing, for routines that serve
// either direction.
class SwappedUv {
 public:
  explicit SwappedUv(SplSurface *s, bool active = true) : held_(active ? s : nullptr), surface_(&held_) {
    spl_surf_swap_uv(held_);
  }
  // Through a handle the work may consume the surface and clear the handle; nothing is then
  // swapped back.
  explicit SwappedUv(SplSurface **handle) : held_(nullptr), surface_(handle) { spl_surf_swap_uv(*handle); }
  ~SwappedUv() { spl_surf_swap_uv(*surface_); }
  SwappedUv(const SwappedUv &) = delete;
  SwappedUv &operator=(const SwappedUv &) = delete;

 private:
  SplSurface *held_;
  SplSurface **surface_;
};

// Destroys a surface under construction when an error unwinds before it is handed out.
class SurfaceGuard {
 public:
  explicit SurfaceGuard(SplSurface *s) : surface_(s) {}
  ~SurfaceGuard() {
    if (surface_ != nullptr) spl_surf_destroy(&surface_);
  }
  SurfaceGuard(const SurfaceGuard &) = delete;
  SurfaceGuard &operator=(const SurfaceGuard &) = delete;
  SplSurface *release() {
    SplSurface *s = surface_;
    surface_ = nullptr;
    return s;
  }
  SplSurface *get() const { return surface_; }

 private:
  SplSurface *surface_;
};

inline int surf_width(const SplSurface *s) {
  return s->dimension + ((s->rational_u != 0 || s->rational_v != 0) ? 1 : 0);
}
inline bool surf_rational(const SplSurface *s) { return s->rational_u != 0 || s->rational_v != 0; }
inline bool surf_homogeneous(const SplSurface *s) { return s->rational_u == -1 || s->rational_v == -1; }
inline int surf_columns(const SplSurface *s) { return s->degree_u + s->span_count_u; }
inline int surf_rows(const SplSurface *s) { return s->degree_v + s->span_count_v; }

inline SplNetNode *net_step_u(SplNetNode *n, int steps) {
  for (; n != nullptr && steps > 0; --steps) n = n->next_u;
  for (; n != nullptr && steps < 0; ++steps) n = n->prev_u;
  return n;
}
inline SplNetNode *net_step_v(SplNetNode *n, int steps) {
  for (; n != nullptr && steps > 0; --steps) n = n->next_v;
  for (; n != nullptr && steps < 0; ++steps) n = n->prev_v;
  return n;
}
// Node (1 - degree_u, 1 - degree_v), the first node of the net.
inline SplNetNode *net_origin(const SplSurface *s) {
  SplNetNode *n = s->first_corner;
  while (n->prev_u != nullptr) n = n->prev_u;
  while (n->prev_v != nullptr) n = n->prev_v;
  return n;
}

inline double u_start(const SplSurface *s) { return *s->first_corner->u_knot; }
inline double u_end(const SplSurface *s) { return *s->last_corner->u_knot; }
inline double v_start(const SplSurface *s) { return *s->first_corner->v_knot; }
inline double v_end(const SplSurface *s) { return *s->last_corner->v_knot; }

// A surface as flat arrays: the stored knots of each direction and the control points with v
// varying fastest (point (i, j) at (i * rows + j) * width), homogeneous when rational. The
// operations that rebuild a net work on this form and make a new net from it.
struct SurfArrays {
  int degree_u = 0, degree_v = 0, spans_u = 0, spans_v = 0, width = 0;
  double *u_knots = nullptr;  // 2 degree_u + spans_u - 1
  double *v_knots = nullptr;
  double *points = nullptr;
  int u_cap = 0, v_cap = 0, p_cap = 0;
  SurfArrays() = default;
  SurfArrays(const SurfArrays &) = delete;
  SurfArrays &operator=(const SurfArrays &) = delete;
  ~SurfArrays() { release(); }
  int columns() const { return degree_u + spans_u; }
  int rows() const { return degree_v + spans_v; }
  int u_count() const { return 2 * degree_u + spans_u - 1; }
  int v_count() const { return 2 * degree_v + spans_v - 1; }
  double *at(int i, int j) { return points + (static_cast<long>(i) * rows() + j) * width; }
  // Sizes the arrays for the shape (contents unset).
  void reserve(int du, int dv, int nu, int nv, int w);
  void release();
};

// Reads the surface into arrays (homogeneous coordinates when rational).
void surf_read_arrays(const SplSurface *s, SurfArrays &a);
// Exchanges the roles of u and v in the arrays.
void surf_arrays_transpose(SurfArrays &a);
// Replaces the net of s by one made from the arrays (points back to the storage the rational
// flags say); consecutive equal knot values share one double. Keeps the record's other fields,
// releases aux, resets the cursor and recomputes the box.
void surf_write_arrays(SplSurface *s, const SurfArrays &a);

// Frees the net of a surface (nodes, points, knot values once each), leaving the fields alone.
void net_release(SplSurface *s);

// Multiplicity of the knot value at node along u (along_u) or v, counted over the whole line.
int knot_multiplicity(SplNetNode *node, bool along_u);

}  // namespace spl_detail

namespace spl_detail {

// The quotient rule of every order for a rational derivative set: homog holds the homogeneous
// derivatives H(i, j) at (i * cap + j) * W (weight at index dim), res receives S(i, j) for
// i <= order_u, j <= order_v, i + j <= max(order_u, order_v).
void surf_rational_quotient(const double *homog, double *res, int order_u, int order_v, int cap,
                            int W, int dim);

// Blossom of the polynomial of one span at the d values args, from the span's d + 1 points
// (stride W, width w doubles each, overwritten) and local knots U[0 .. 2d - 1].
void span_blossom_points(double *pts, int d, const double *U, const double *args, int w, int W,
                         double *out);

}  // namespace spl_detail

namespace spl_detail {

// One direction of a net as a full knot vector: U[0 .. m] with U[i] = stored knot i - 1 and the
// outermost knots repeating their neighbours (they never take part).
// Builds the full vector of a direction from the stored knots (count values).
void full_knots(const double *stored, int count, double *U);

// Knot insertion of t, r times, into the u direction of a (Boehm's rule on every row), writing
// the refined arrays into out. span is the full-vector span index (U[span] <= t < U[span + 1],
// the last index of t's run when t is a knot) and s the multiplicity t has already.
void arrays_insert_u(SurfArrays &a, double t, int r, int span, int s, SurfArrays &out);

// Full-vector span index of t (the last index of t's run when t equals a knot) and the
// multiplicity t has, for the u direction of a; t is snapped to a knot within tol.
int arrays_find_span_u(const SurfArrays &a, double *t, double tol, int *mult);

}  // namespace spl_detail

namespace spl_detail {
// Basis functions of degree p and derivatives to order n at x over local knots U[0 .. 2p - 1];
// ders[k * (p + 1) + a]. p at most 25.
void basis_derivs(const double *U, int p, double x, int n, double *ders);
// Derivatives D(i, j), i <= order_u, j <= order_v, i + j <= max(order_u, order_v), at the span
// of the cursor into out in the order of a derivative set (null entries skipped); orders and
// degrees at most 25. The fixed shapes answer false when they do not serve the surface.
void surf_eval_derivs_general(double u, double v, int order_u, int order_v, SplSurface *s,
                              double **out);
bool surf_eval_derivs_fixed(double u, double v, int order_u, int order_v, const SplSurface *s,
                            double **out);
// The local knots t(k - p + 1) .. t(k + p) of the span at node k along u or v.
void span_knots(SplNetNode *k, int p, bool along_u, double *U);
}  // namespace spl_detail

namespace spl_detail {

// Power-basis coefficients of the span at node k over its unit square (local parameters
// sigma, tau in [0, 1]), homogeneous for rational surfaces: entry (a, b) at (a * (e + 1) + b) * w.
void span_power_coefficients(const SplSurface *s, SplNetNode *k, double *coef);
// Bezier points to power-basis coefficients in place.
void table_bezier_to_power(double *t, int d, int e, int w);
void span_bezier_table(const SplSurface *s, SplNetNode *k, double *out);

// Spans per side of the blocks into which the evaluation cache groups its spans.
constexpr int CACHE_BLOCK = 4;

// Evaluation cache of a surface with several spans: the distinct knots of each direction, the
// node of every non-empty span, the control boxes of the spans and, filled on first use, each
// span's power-basis coefficients. It lives in the surface's aux (released with it by every
// change of the net or the knots, and by spl_surf_box).
struct SurfCache {
  SplNetNode *first, *last;     // the net it was built for
  int spans_u, spans_v;         // non-empty spans
  int degree_u, degree_v, width;
  double start_u, end_u, start_v, end_v;
  double *knots_u, *knots_v;    // spans + 1 distinct values each
  SplNetNode **nodes;           // spans_u * spans_v, u-major
  double *boxes;                // 2 * dimension per span: min then max
  double *hulls;                // the same for the Bezier nets; first value NaN until computed
  // Blocks of CACHE_BLOCK x CACHE_BLOCK spans (fewer at the far ends), u-major, and the boxes of
  // their hulls, filled with the hulls: a search drops a whole block by one box.
  int blocks_u, blocks_v;
  double *block_hulls;
  double *coef;                 // coef_stride per span; first value NaN until computed
  double *bezier;               // each span's Bezier points, filled with the hulls
  int coef_stride;
  int bytes;                    // size of the whole block
};

// The surface's valid cache, built when missing; null when the surface does not take one
// (a single span, special forms, high degrees or widths).
SurfCache *surf_cache(SplSurface *s);
// Span indices of (u, v) in the cache (nearest span outside the ranges).
void surf_cache_find(const SurfCache *c, double u, double v, int *i, int *j);
// The boxes of the spans' Bezier nets (unbounded for a span whose weights are not all of one sign),
// computed with every span's Bezier points and coefficients when missing.
const double *surf_cache_hulls(SplSurface *s, SurfCache *c);
// The span's coefficients, computed when missing.
const double *surf_cache_coef(SplSurface *s, SurfCache *c, int i, int j);
// Derivatives up to orders (ou, ov) <= (2, 2) of span (i, j) at (u, v) from the cache, in the
// list order of a derivative set.
void surf_cache_eval(SplSurface *s, SurfCache *c, int i, int j, double u, double v, int ou,
                     int ov, double **out);

}  // namespace spl_detail

namespace spl_detail {

// Largest dimension the surface projection works in.
constexpr int PROJECT_MAX_DIM = 8;

// Newton's method with exact second derivatives on |S(u, v) - p|^2 over the parameter box
// [lo, hi] (u then v; a box that is flat in one or both directions makes it a curve or a point
// problem). A parameter on its bound whose gradient points outward stays there; the other one
// takes the one-dimensional step. fixed_span evaluates the span at the surface's cursor (the
// box lies within it), else every step locates its span. True when the steps converged; (u, v)
// are moved, foot (dimension doubles) and dist (squared distance) filled where given.
bool surf_newton_box(SplSurface *s, const double *p, double *u, double *v, const double *lo,
                     const double *hi, bool fixed_span, double *foot, double *dist);

}  // namespace spl_detail
