// The pool of single-span work curves that evaluation, subdivision and projection borrow.

#include "splinelib/core/spl_internal.h"

// A slot is degree * 5 + width, so slots stay distinct for widths 0 to 4: degree 3 with width 4
// gives 19, degree 4 with width 0 gives 20.
constexpr int CURVE_POOL_SLOTS = (SPL_POOL_MAX_DEGREE + 1) * 5;

SplCurve *g_spl_curve_pool_heads[CURVE_POOL_SLOTS];
int g_spl_curve_pool_counts[CURVE_POOL_SLOTS];
// Starts at 1, so the first get, put or flush empties the tables before it reads them.
int g_spl_curve_pool_uncleared = 1;
int g_spl_curve_pool_registered = 0;

void spl_box_pool_clear_tables();

void spl_curve_pool_clear_tables() {
  for (int i = 0; i < CURVE_POOL_SLOTS; ++i) {
    g_spl_curve_pool_heads[i] = nullptr;
    g_spl_curve_pool_counts[i] = 0;
  }
  spl_box_pool_clear_tables();
  g_spl_curve_pool_uncleared = 0;
}

namespace {

int pool_slot(int degree, int width) {
  if (degree < 0 || degree > SPL_POOL_MAX_DEGREE || width < 0 || width > SPL_POOL_MAX_WIDTH)
    return -1;
  return degree * 5 + width;
}

}  // namespace

// Curves are filed by stored width, not by kind: a rational plane cubic and a polynomial space
// cubic both have width 3 and share slot 18. A reused curve keeps its old control points, so the
// caller has to fill them.
SplCurve *spl_curve_pool_get(int degree, int rational, int form, int dimension) {
  if (g_spl_curve_pool_uncleared != 0) spl_curve_pool_clear_tables();
  int width = dimension + (rational != 0 ? 1 : 0);
  int slot = pool_slot(degree, width);
  SplCurve *c;
  if (slot >= 0 && g_spl_curve_pool_heads[slot] != nullptr) {
    c = g_spl_curve_pool_heads[slot];
    g_spl_curve_pool_heads[slot] = c->next;
    if (c->next != nullptr) c->next->prev = nullptr;
    --g_spl_curve_pool_counts[slot];
    c->next = c;
    c->prev = c;
    c->rational = rational;
    c->dimension = dimension;
    c->form = form;
    // Both pointers are null while the guard owns the curve, so an exception from the box request
    // finds no stale ones.
    c->aux = nullptr;
    c->box = nullptr;
    spl_detail::CurveGuard guard(c);
    c->box = spl_box_pool_get(dimension);
    guard.release();
  } else {
    c = spl_curve_create_span(dimension, form, degree, rational, 0);
  }
  *c->first_node->knot = SPL_SPAN_START;
  if (degree > 0 && c->end_node != nullptr) *c->end_node->knot = SPL_SPAN_END;
  c->cursor = c->first_node;
  return c;
}

int spl_curve_pool_put(SplCurve **p) {
  if (p == nullptr || *p == nullptr) return 0;
  if (g_spl_curve_pool_uncleared != 0) spl_curve_pool_clear_tables();
  if (g_spl_curve_pool_registered == 0) {
    spl_at_exit(spl_curve_pool_at_exit);
    g_spl_curve_pool_registered = 1;
  }
  SplCurve *c = *p;
  int width = spl_detail::curve_width(c);
  int slot = pool_slot(c->degree, width);
  if (slot < 0 || g_spl_curve_pool_counts[slot] >= SPL_POOL_PER_SHAPE) {
    spl_curve_destroy(p);
    return 0;
  }
  // The box goes back first because it is filed by the real dimension, which the lines below
  // replace by the stored width. With rational at 0 that width still describes the control points.
  spl_box_pool_put(&c->box, c->dimension);
  c->rational = 0;
  c->form = 0;
  c->dimension = width;
  spl_aux_release(&c->aux);
  c->next = g_spl_curve_pool_heads[slot];
  c->prev = nullptr;
  if (c->next != nullptr) c->next->prev = c;
  g_spl_curve_pool_heads[slot] = c;
  ++g_spl_curve_pool_counts[slot];
  *p = nullptr;
  return 0;
}

int spl_curve_pool_flush() {
  if (g_spl_curve_pool_uncleared != 0) {
    spl_curve_pool_clear_tables();
    return spl_box_pool_flush();
  }
  for (int slot = 0; slot < CURVE_POOL_SLOTS; ++slot) {
    SplCurve *c = g_spl_curve_pool_heads[slot];
    for (int i = 0; c != nullptr && i < SPL_POOL_PER_SHAPE; ++i) {
      // The successor is read before the curve is destroyed.
      SplCurve *next = c->next;
      c->next = nullptr;
      c->prev = nullptr;
      spl_curve_destroy(&c);
      c = next;
    }
    g_spl_curve_pool_heads[slot] = nullptr;
    g_spl_curve_pool_counts[slot] = 0;
  }
  return spl_box_pool_flush();
}

int spl_curve_pool_at_exit() {
  spl_curve_pool_flush();
  // Clearing the flag lets a later put register the handler again.
  g_spl_curve_pool_registered = 0;
  return 0;
}
