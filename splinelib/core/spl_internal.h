#pragma once
// Helpers shared by the spline library's source files; not part of its interface.

#include <cstddef>

#include "splinelib/spline_library.h"

namespace spl_detail {

// End condition types of the interpolation routines: below END_FREE an end has a tangent
// condition.
constexpr int END_TANGENT_GIVEN = 2;
constexpr int END_FREE = 3;

// Doubles of scratch space on the stack up to Capacity, from the library's allocator above it;
// released when the holder goes out of scope, also when an error unwinds through the caller.
template <int Capacity>
class Scratch {
 public:
  explicit Scratch(int n) : count_(n) {
    data_ = n <= Capacity ? local_ : spl_alloc_doubles(n);
  }
  ~Scratch() {
    if (data_ != local_) spl_free_doubles(&data_, count_);
  }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  double *get() { return data_; }
  double &operator[](int i) { return data_[i]; }

 private:
  double local_[Capacity];
  double *data_;
  int count_;
};

// Heap array of point addresses (at least one) from the library's allocator, released on scope
// exit; the routines that solve for control points read their data through it.
class PointerBlock {
 public:
  explicit PointerBlock(int n) : count_(n > 0 ? n : 1) {
    data_ = static_cast<const double **>(spl_alloc(static_cast<int>(sizeof(double *)) * count_));
  }
  ~PointerBlock() {
    void *block = data_;
    spl_free(&block, static_cast<int>(sizeof(double *)) * count_);
  }
  PointerBlock(const PointerBlock &) = delete;
  PointerBlock &operator=(const PointerBlock &) = delete;
  const double **get() { return data_; }
  const double *&operator[](int i) { return data_[i]; }
  // The points of count list nodes from first, by index (one pass over the list).
  void take_points(const SplPointNode *first, int count) {
    for (int i = 0; i < count; ++i, first = first->next) data_[i] = first->point;
  }

 private:
  const double **data_;
  int count_;
};

// Destroys a curve under construction when an error unwinds before the builder hands it out.
class CurveGuard {
 public:
  explicit CurveGuard(SplCurve *curve) : curve_(curve) {}
  ~CurveGuard() {
    if (curve_ != nullptr) spl_curve_destroy(&curve_);
  }
  CurveGuard(const CurveGuard &) = delete;
  CurveGuard &operator=(const CurveGuard &) = delete;
  SplCurve *release() {
    SplCurve *c = curve_;
    curve_ = nullptr;
    return c;
  }
  SplCurve *get() const { return curve_; }

 private:
  SplCurve *curve_;
};

// The span index of a long curve: flat views of its node chain, so that the locate step finds a
// span by bisection and evaluation gathers a span's knots and points without walking the chain.
// It names nodes, knot values and point arrays: any change of the chain releases it (with the
// whole aux record); knot values are read through their pointers, so edits of values are seen.
struct SpanIndex {
  SplCurveNode *first;  // the chain it was built for
  SplCurveNode *end;
  int span_count;
  int degree;
  int rational;         // the form the span polynomials were made for (homogeneous evaluation
                        // takes a rational curve as a non-rational one for a moment)
  int entries;          // non-empty spans
  int flat_count;       // nodes from the first phantom to the last node
  int last_pos;         // flat position of the node resolved last
  int bytes;            // size of this block
  double spread;        // entries per parameter unit, for the search's first guess
  double *keys;         // start knot of each non-empty span (copies, checked against the chain)
  int *entry_pos;       // flat position of each non-empty span's node
  SplCurveNode **nodes; // flat_count nodes; position p - 1 is node 0
  double **knots;       // their knot pointers
  double **points;      // their point arrays (null on phantoms)
  // Per flat position, cache_stride doubles: the span's 2p knots (NaN until computed) and
  // stored points as they were when its polynomial was made, then from cache_coef_offset its
  // Taylor coefficients (homogeneous, pairs of doubles); null for high degrees and widths.
  double *span_cache;
  int cache_stride;
  int cache_coef_offset;
};

// Auxiliary data of a curve or surface: a special representation slot (none is built by these
// routines) and the span index.
struct CurveAux {
  void *special;
  SpanIndex *index;
  // Arc-length cache of the curve and the routine that frees it (set by whoever fills it).
  void *arc_length;
  void (*arc_length_release)(void **block);
};

// Curves with fewer spans walk their chain; the index does not pay for itself below this.
constexpr int INDEX_MIN_SPANS = 8;

// The curve's valid span index, built when missing or stale; null for short curves.
SpanIndex *span_index_build(SplCurve *curve);
// True when the index was built for the curve as it stands.
inline bool span_index_fits(const SpanIndex *x, const SplCurve *c) {
  return x != nullptr && x->first == c->first_node && x->end == c->end_node &&
         x->span_count == c->span_count && x->degree == c->degree && x->rational == c->rational;
}
// The valid index when one exists, without building one.
inline SpanIndex *span_index_existing(SplCurve *c) {
  auto *a = static_cast<CurveAux *>(c->aux);
  SpanIndex *x = a != nullptr ? a->index : nullptr;
  return span_index_fits(x, c) ? x : nullptr;
}
inline SpanIndex *span_index(SplCurve *c) {
  if (c->span_count < INDEX_MIN_SPANS || c->end_node == nullptr) return nullptr;
  SpanIndex *x = span_index_existing(c);
  return x != nullptr ? x : span_index_build(c);
}
// Flat position of node in the index, from the last position resolved; -1 when not found.
int span_index_search(SpanIndex *index, const SplCurveNode *node);
inline int span_index_position(SpanIndex *x, const SplCurveNode *node) {
  return x->nodes[x->last_pos] == node ? x->last_pos : span_index_search(x, node);
}
// The node of the non-empty span holding t (t(k) <= t < t(k + 1)) by bisection, or null when
// the curve has no index (evaluation builds it; editing walks and leaves none behind).
SplCurveNode *span_index_find(SplCurve *curve, double t);
void span_index_release(SpanIndex **index);

// The node `steps` places after node (negative: before); null when the chain ends first.
inline SplCurveNode *node_step(SplCurveNode *node, int steps) {
  while (node != nullptr && steps > 0) {
    node = node->next;
    --steps;
  }
  while (node != nullptr && steps < 0) {
    node = node->prev;
    ++steps;
  }
  return node;
}

inline int curve_width(const SplCurve *c) { return c->dimension + (c->rational != 0 ? 1 : 0); }

inline double start_knot(const SplCurve *c) { return *c->first_node->knot; }
inline double end_knot(const SplCurve *c) {
  return c->end_node != nullptr ? *c->end_node->knot : *c->first_node->knot;
}

// The node that starts the last span (the one before end_node), or first_node.
inline SplCurveNode *last_span_node(const SplCurve *c) {
  if (c->end_node == nullptr || c->end_node->prev == nullptr) return c->first_node;
  return c->end_node->prev;
}

// Clears a knot-pointer run so the chain release frees the value once.
double *knot_new(double value);

// The data arrays of the first n + 1 items of list into out; null past the list's end.
void list_data_arrays(SplList *list, int n, double **out);
// The derivative order the given outputs ask for: 2 with d2, 1 with d1 only, else 0.
inline int eval_order(const double *d1, const double *d2) {
  return d2 != nullptr ? 2 : (d1 != nullptr ? 1 : 0);
}

// Evaluates a located member by its form (power basis, normalised Bezier, or de Boor).
int member_eval(double t, int n, SplCurve *member, double **out);

// The library's internal eval cursor walk with the span index (defined with the locate step).
void curve_locate_span(SplCurve *curve, double t);

// Newton's method for the foot of q on a curve (dimension at most 4) from the parameter *s,
// held in [s0, s1]: *s receives the parameter reached and the distance from q to its point is
// returned. Any curve point bounds the true distance from above, so a poor start errs on the
// safe side of a distance test.
double curve_foot_near(SplCurve *curve, const double *q, double *s, double s0, double s1);
// Bound on the steps of curve_foot_near.
constexpr int FOOT_STEPS = 30;

// The exact point of a curve derived from a source curve, at the source parameter t: point out
// (dimension of the source) and the unit direction in which it moves as t grows; 0 on success,
// else a library error number (the derived curve does not exist there).
using DerivedPointFn = int (*)(void *context, SplCurve *source, double t, double *point,
                               double *direction);

// A cubic within tolerance of the curve that derived traces over the source's range: the exact
// points sampled at the source's knots and between them, interpolated (chord-length knots, end
// tangents from derived) or, periodic set, approximated periodically, then checked against fresh
// exact points between the samples; intervals that miss are halved and the fit repeated, within
// a fixed sample budget. Null with *status set when derived fails, two samples coincide or the
// budget runs out.
SplCurve *curve_fit_derived(SplCurve *source, DerivedPointFn derived, void *context,
                            double tolerance, int periodic, int *status);

}  // namespace spl_detail

namespace spl_detail {

// Blossom (polar form) of the polynomial piece of the span starting at node k, at the p values
// args[0 .. p - 1], from the span's control points in homogeneous form (coordinates multiplied
// by the weight for rational 1, as stored otherwise). out receives width doubles.
void span_blossom(const SplCurve *curve, const SplCurveNode *k, const double *args, double *out);

// A control point in homogeneous form, and back (rational 1: (w x, w); otherwise as stored).
void point_to_homogeneous(const SplCurve *curve, const double *point, double *out);
void point_from_homogeneous(const SplCurve *curve, const double *h, double *point);

// The chain changed: cached data that names nodes goes.
inline void chain_changed(SplCurve *curve) { spl_aux_release(&curve->aux); }

// Trims the curve's start (end) to a (b), which lies in its first (last) span, and clamps it
// there: the start knot gets full multiplicity at a without changing the curve on [a, ...].
void clamp_start_at(SplCurve *curve, double a);
void clamp_end_at(SplCurve *curve, double b);

// Number of nodes from first_node to node (node index); -1 when node is not after it.
int node_index(const SplCurve *curve, const SplCurveNode *node);

}  // namespace spl_detail
