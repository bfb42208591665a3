// Whether a surface's knot vector in one direction is clamped at both ends.

#include "splinelib/spline_library.h"

namespace {

// Walks the row (u) or column (v) of the first corner with its phantoms.
int direction_clamped(const SplSurface *s, bool along_u) {
  if (s == nullptr || s->first_corner == nullptr) return 0;
  const SplNetNode *node = s->first_corner;
  auto prev = [&](const SplNetNode *n) { return along_u ? n->prev_u : n->prev_v; };
  auto next = [&](const SplNetNode *n) { return along_u ? n->next_u : n->next_v; };
  auto knot = [&](const SplNetNode *n) { return along_u ? n->u_knot : n->v_knot; };
  const int degree = along_u ? s->degree_u : s->degree_v;
  const int spans = along_u ? s->span_count_u : s->span_count_v;
  const double *start = knot(node);
  // The degree - 1 phantoms and node 0 share the start value when clamped.
  int before = 0;
  for (const SplNetNode *n = prev(node); n != nullptr; n = prev(n), ++before)
    if (*knot(n) != *start) return 0;
  if (before != degree - 1) return 0;
  const SplNetNode *end = node;
  for (int i = 0; i < spans && end != nullptr; ++i) end = next(end);
  if (end == nullptr) return 0;
  int after = 0;
  for (const SplNetNode *n = next(end); n != nullptr; n = next(n), ++after)
    if (*knot(n) != *knot(end)) return 0;
  return after == degree - 1 ? 1 : 0;
}

}  // namespace

int spl_surf_u_clamped(const SplSurface *surface) { return direction_clamped(surface, true); }
int spl_surf_v_clamped(const SplSurface *surface) { return direction_clamped(surface, false); }
