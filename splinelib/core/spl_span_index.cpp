// The span index of long curves: flat views of the node chain for bisection and for gathering a
// span's knots and points without walking.

#include <cstdint>

#include "splinelib/core/spl_internal.h"

namespace spl_detail {

namespace {

CurveAux *aux_of(SplCurve *c) {
  if (c->aux == nullptr) {
    auto *a = static_cast<CurveAux *>(spl_alloc(sizeof(CurveAux)));
    *a = CurveAux{};
    c->aux = a;
  }
  return static_cast<CurveAux *>(c->aux);
}

// Degrees and stored widths up to these keep per-span polynomials (the evaluator's fast shapes).
constexpr int CACHE_MAX_DEGREE = 5;
constexpr int CACHE_MAX_WIDTH = 4;

// Carves the arrays out of one block: doubles and pointers first, ints last (alignment).
SpanIndex *index_alloc(int entries, int flat, int stride) {
  int bytes = static_cast<int>(sizeof(SpanIndex)) + 8 * entries +
              3 * static_cast<int>(sizeof(void *)) * flat + 8 * flat * stride + 16 + 4 * entries;
  auto *block = static_cast<char *>(spl_alloc(bytes));
  auto *x = reinterpret_cast<SpanIndex *>(block);
  *x = SpanIndex{};
  x->bytes = bytes;
  char *p = block + sizeof(SpanIndex);
  x->keys = reinterpret_cast<double *>(p);
  p += 8 * entries;
  x->nodes = reinterpret_cast<SplCurveNode **>(p);
  p += sizeof(void *) * flat;
  x->knots = reinterpret_cast<double **>(p);
  p += sizeof(void *) * flat;
  x->points = reinterpret_cast<double **>(p);
  p += sizeof(void *) * flat;
  x->cache_stride = stride;
  // 16-byte alignment for the coefficient pairs (the block reserves the slack).
  p = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(p) + 15) & ~static_cast<uintptr_t>(15));
  x->span_cache = stride > 0 ? reinterpret_cast<double *>(p) : nullptr;
  for (int i = 0; i < flat * stride; ++i) x->span_cache[i] = __builtin_nan("");
  p += 8 * flat * stride;
  x->entry_pos = reinterpret_cast<int *>(p);
  return x;
}

SpanIndex *index_build(SplCurve *c) {
  CurveAux *a = aux_of(c);
  span_index_release(&a->index);
  int flat = 0;
  SplCurveNode *front = spl_curve_first_node(c);
  for (SplCurveNode *n = front; n != nullptr; n = n->next) ++flat;
  const int p = c->degree;
  const int width = c->dimension + (c->rational != 0 ? 1 : 0);
  const int pairs = (width + 1) / 2;
  // Knots, points, then the coefficients at an even offset (16-byte pairs).
  int coef_offset = 2 * p + (p + 1) * width;
  if (coef_offset % 2 != 0) ++coef_offset;
  const bool cached = p >= 1 && p <= CACHE_MAX_DEGREE && width >= 1 && width <= CACHE_MAX_WIDTH;
  const int stride = cached ? coef_offset + 2 * pairs * (p + 1) : 0;
  SpanIndex *x = index_alloc(c->span_count, flat, stride);
  x->cache_coef_offset = coef_offset;
  x->first = c->first_node;
  x->end = c->end_node;
  x->span_count = c->span_count;
  x->degree = c->degree;
  x->rational = c->rational;
  x->flat_count = flat;
  int pos = 0;
  int node0 = -1;
  for (SplCurveNode *n = front; n != nullptr; n = n->next, ++pos) {
    x->nodes[pos] = n;
    x->knots[pos] = n->knot;
    x->points[pos] = n->point;
    if (n == c->first_node) node0 = pos;
  }
  int used = 0;
  for (int i = 0; i < c->span_count && node0 + i + 1 < flat; ++i) {
    int p = node0 + i;
    if (*x->knots[p] < *x->knots[p + 1]) {
      x->keys[used] = *x->knots[p];
      x->entry_pos[used] = p;
      ++used;
    }
  }
  x->entries = used;
  // Entries per parameter unit over the spans' range, for the first guess of a search.
  double range = c->end_node != nullptr && used > 0 ? *c->end_node->knot - x->keys[0] : 0.0;
  x->spread = range > 0.0 ? used / range : 0.0;
  x->last_pos = node0 >= 0 ? node0 : 0;
  a->index = x;
  return x;
}

}  // namespace

void span_index_release(SpanIndex **index) {
  if (index == nullptr || *index == nullptr) return;
  void *block = *index;
  spl_free(&block, (*index)->bytes);
  *index = nullptr;
}

SpanIndex *span_index_build(SplCurve *c) {
  if (c->span_count < INDEX_MIN_SPANS || c->end_node == nullptr) return nullptr;
  SpanIndex *x = span_index_existing(c);
  return x != nullptr ? x : index_build(c);
}

int span_index_search(SpanIndex *x, const SplCurveNode *node) {
  int hint = x->last_pos;
  if (x->nodes[hint] == node) return hint;
  // Evaluation in order moves the cursor by a span or two: look near the last position first.
  const int near = x->degree + 2;
  for (int d = 1; d <= near; ++d) {
    if (hint + d < x->flat_count && x->nodes[hint + d] == node) return x->last_pos = hint + d;
    if (hint - d >= 0 && x->nodes[hint - d] == node) return x->last_pos = hint - d;
  }
  for (int p = 0; p < x->flat_count; ++p)
    if (x->nodes[p] == node) return x->last_pos = p;
  return -1;
}

SplCurveNode *span_index_find(SplCurve *c, double t) {
  SpanIndex *x = span_index_existing(c);
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The first attempt takes the index found valid above; the second one built afresh.
    if (attempt > 0) x = span_index(c);
    if (x == nullptr || x->entries == 0) return nullptr;
    // The last entry whose key is at most t: first a guess from the knots' spread (exact for
    // evenly spaced knots, close for most), a few steps from there, else a bisection.
    const double *keys = x->keys;
    const int entries = x->entries;
    int entry = -1;
    double g = (t - keys[0]) * x->spread;
    if (g >= 0.0 && g < entries) {
      int e = static_cast<int>(g);
      constexpr int GUESS_STEPS = 3;
      for (int i = 0; i < GUESS_STEPS && e > 0 && keys[e] > t; ++i) --e;
      for (int i = 0; i < GUESS_STEPS && e + 1 < entries && keys[e + 1] <= t; ++i) ++e;
      if (keys[e] <= t && (e + 1 == entries || keys[e + 1] > t)) entry = e;
    }
    if (entry < 0) {
      // Branches on the data are avoided: the bisection's steps do not wait on predictions.
      const double *base = keys;
      int count = entries;
      while (count > 1) {
        int half = count >> 1;
        base = base[half] <= t ? base + half : base;
        count -= half;
      }
      entry = static_cast<int>(base - keys);
    }
    int pos = x->entry_pos[entry];
    // Before the start the first span serves, beyond the end the last.
    if ((entry == 0 || *x->knots[pos] <= t) &&
        (entry == x->entries - 1 || t < *x->knots[pos + 1])) {
      x->last_pos = pos;
      return x->nodes[pos];
    }
    // Knot values changed under the copies: build again once.
    x->span_count = -1;
  }
  return nullptr;
}

}  // namespace spl_detail
