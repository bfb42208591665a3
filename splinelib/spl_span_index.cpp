// The span index of long curves: flat views of the node chain for bisection and for gathering a
// span's knots and points without walking.

#include "splinelib/spl_internal.h"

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

bool index_valid(const SpanIndex *x, const SplCurve *c) {
  return x != nullptr && x->first == c->first_node && x->end == c->end_node &&
         x->span_count == c->span_count && x->degree == c->degree;
}

// Degrees up to this keep the per-span reciprocals (the evaluator's fast shapes).
constexpr int CACHE_MAX_DEGREE = 7;

// Carves the arrays out of one block: doubles and pointers first, ints last (alignment).
SpanIndex *index_alloc(int entries, int flat, int stride) {
  int bytes = static_cast<int>(sizeof(SpanIndex)) + 8 * entries +
              3 * static_cast<int>(sizeof(void *)) * flat + 8 * flat * stride + 4 * entries;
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
  const int stride = p >= 1 && p <= CACHE_MAX_DEGREE ? 2 * p + 2 * (p + 1) * (p + 1) : 0;
  SpanIndex *x = index_alloc(c->span_count, flat, stride);
  x->first = c->first_node;
  x->end = c->end_node;
  x->span_count = c->span_count;
  x->degree = c->degree;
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
  auto *a = static_cast<CurveAux *>(c->aux);
  if (a != nullptr && index_valid(a->index, c)) return a->index;
  return index_build(c);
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
  for (int attempt = 0; attempt < 2; ++attempt) {
    SpanIndex *x = span_index(c);
    if (x == nullptr || x->entries == 0) return nullptr;
    // The last entry whose key is at most t, by a bisection without branches on the data.
    const double *base = x->keys;
    int count = x->entries;
    while (count > 1) {
      int half = count >> 1;
      base = base[half] <= t ? base + half : base;
      count -= half;
    }
    int entry = static_cast<int>(base - x->keys);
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
