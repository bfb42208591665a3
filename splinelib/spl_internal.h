#pragma once
// Helpers shared by the spline library's source files; not part of its interface.

#include <cstddef>

#include "splinelib/spline_library.h"

namespace spl_detail {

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

// Auxiliary data of a curve: a special representation slot (none is built by these routines)
// and the span index that lets the locate step find a span of a long curve by bisection.
struct CurveAux {
  void *special;
  // Span index: the knot value at the start of every non-empty span and its node, built for the
  // chain it names; any change of the chain releases the whole aux record.
  int index_count;
  SplCurveNode *index_first;
  SplCurveNode *index_end;
  int index_spans;
  double *index_knots;
  SplCurveNode **index_nodes;
  // Arc-length cache of the curve and the routine that frees it (set by whoever fills it).
  void *arc_length;
  void (*arc_length_release)(void **block);
};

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

// The library's internal eval cursor walk with the span index (defined with the locate step).
void curve_locate_span(SplCurve *curve, double t);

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
