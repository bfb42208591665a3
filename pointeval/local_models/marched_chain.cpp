/*
 * Builds chains of marched points as singly linked lists and uses a chain to strike found points
 * off a list. push_chain puts a new chain at the front of the set's list, and extend_chain grows
 * that front chain at either end, so a push_chain must have succeeded first. drop_points_on_chain
 * walks the pieces between neighbouring points and removes the found points that
 * chain_piece_passes_point accepts. Points are released with delete, so each must come from new
 * and belong to one chain.
 */
#include "pointeval/local_models/marched_chain.h"

#include <cmath>
#include <new>

#include "pointeval/local_models/found_point_set.h"
#include "pointeval/local_models/local_search_constants.h"

namespace {

MarchedChain boundary_mark, closed_mark;

// Whole periods, counted: t ends in [high - 1, high] when it started above it.
double shift_into_window(double t, double low, double high) {
  if (t > high) t -= std::ceil(t - high);
  if (t < low) t += std::ceil(low - t);
  return t;
}

}  // namespace

MarchedChain *const g_arc_slot_boundary = &boundary_mark;
MarchedChain *const g_arc_slot_closed = &closed_mark;

MarchedChain::~MarchedChain() {
  while (first != nullptr) {
    MarchedPoint *next_point = first->next;
    delete first;
    first = next_point;
  }
}

MarchedPoint *MarchedChain::push_front(MarchedPoint *p) {
  p->next = first;
  first = p;
  if (last == nullptr) last = p;
  return p;
}

MarchedPoint *MarchedChain::push_back(MarchedPoint *p) {
  p->next = nullptr;
  if (last == nullptr)
    first = p;
  else
    last->next = p;
  last = p;
  return p;
}

void MarchedChain::replace_head(MarchedPoint *p) {
  MarchedPoint *old = first;
  p->next = old->next;
  // In a one-point chain the old head is also the tail, so last must move before the point is
  // freed.
  if (last == old) last = p;
  first = p;
  delete old;
}

void MarchedChain::replace_tail(MarchedPoint *p) {
  // The links run forward only, so finding the tail's predecessor takes a walk over the whole
  // chain.
  MarchedPoint *before = first;
  while (before->next != last) before = before->next;
  before->next = p;
  p->next = nullptr;
  delete last;
  last = p;
}

MarchedPoint *MarchedChain::insert_after(MarchedPoint *a, MarchedPoint *p) {
  p->next = a->next;
  a->next = p;
  return a;
}

int chain_piece_passes_point(const MarchedPoint *p0, const MarchedPoint *p1, double reach2, double c,
                             const Param2 &q) {
  ParamVec2 d;
  param2_diff(d, q, p0->param);
  const double e = param_vec2_dot(d, d);
  if (e > reach2) return 0;
  if (e < g_resolution * g_resolution) return 1;
  const double t0 = param_vec2_dot(d, p0->direction) / c;
  const double t1 = param_vec2_dot(d, p1->direction) / c;
  // Each t is |d| cos(angle) / c, so for positive c, t * t >= e means the angle's cosine is at
  // least c. With c = 0.8, |d| = 0.1 and a dot product of 0.09, t = 0.1125 passes. The sign is
  // tested separately because squaring loses it.
  return (t0 >= CHAIN_FORWARD_MINIMUM && t0 * t0 >= e && t1 >= CHAIN_FORWARD_MINIMUM && t1 * t1 >= e) ? 1 : 0;
}

// --- the set's chain list --------------------------------------------------------------------

MarchedChain *FoundPointSet::push_chain() {
  MarchedChain *chain = new (std::nothrow) MarchedChain;
  if (chain == nullptr) return nullptr;
  chain->next = chains;
  chains = chain;
  return chain;
}

MarchedPoint *FoundPointSet::extend_chain(MarchedPoint *p, int at_end) {
  return at_end ? chains->push_back(p) : chains->push_front(p);
}

void FoundPointSet::drop_points_on_chain(MarchedChain *chain, FoundPointNode *&list) {
  if (chain->first == nullptr || chain->first == chain->last) return;
  for (const MarchedPoint *q = chain->first; q->next != nullptr && list != nullptr; q = q->next) {
    const MarchedPoint *n = q->next;
    ParamVec2 piece;
    param2_diff(piece, n->param, q->param);
    const double reach2 = param_vec2_dot(piece, piece);
    FoundPointNode *before = nullptr;
    for (FoundPointNode *x = list; x != nullptr;) {
      const Param2 &origin = x->point->origin;
      // A point one period away from the piece is the same point of the domain.
      Param2 candidate = origin;
      // With q at u = 0.9 the window is [0.4, 1.4], so a candidate at 0.1 becomes 1.1, a distance
      // of 0.2 instead of 0.8.
      const double top_u = q->param.u + CHAIN_PERIOD_WINDOW_OFFSET;
      const double top_v = q->param.v + CHAIN_PERIOD_WINDOW_OFFSET;
      if (periodic_in_u()) candidate.u = shift_into_window(candidate.u, top_u - 1.0, top_u);
      if (periodic_in_v()) candidate.v = shift_into_window(candidate.v, top_v - 1.0, top_v);
      bool drop = chain_piece_passes_point(q, n, reach2, cos_max_turn, candidate) != 0;
      // A piece tests coincidence only with its start point, so the chain's final point needs its
      // own test.
      if (!drop && n == chain->last) {
        ParamVec2 off;
        param2_diff(off, origin, n->param);
        drop = param_vec2_dot(off, off) < g_resolution * g_resolution;
      }
      FoundPointNode *following = x->next;
      if (drop)
        delete_after(list, before);
      else
        before = x;
      x = following;
    }
  }
}
