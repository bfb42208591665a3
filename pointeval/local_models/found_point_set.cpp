/*
 * Keeps lists of points found in the normalised parameter square and decides whether a candidate
 * is new. The point-filing methods test a candidate against the lists and push a clone at the
 * front, so the caller keeps its own object; start and isolated points are first wrapped by
 * prepare_point, while boundary starts are taken as they come. Distance and radius functions
 * further down supply those tests. Cell lookups try a remembered current cell before scanning the
 * list.
 */
#include "pointeval/local_models/found_point_set.h"

#include <cmath>
#include <new>

#include "geometry/surfaces/surface_intersection_record.h"
#include "pointeval/local_models/conic_arc.h"
#include "pointeval/local_models/domain_cell.h"
#include "pointeval/local_models/local_search_constants.h"
#include "pointeval/local_models/marched_chain.h"
#include "pointeval/evaluation/unset_value.h"

FoundPointNode::FoundPointNode(Conic2 *point_, double merge_radius_)
    : point(point_), merge_radius(merge_radius_) {}

FoundPointNode::~FoundPointNode() {
  intersection_end_point_release(end_point);
  delete point;
}

FoundPointSet::FoundPointSet() = default;

// Lists and cells start empty rather than shared: each set's destructor deletes what it lists, so
// shared nodes would be freed twice.
FoundPointSet::FoundPointSet(const FoundPointSet &other) : periodicity(other.periodicity) {}

FoundPointSet::~FoundPointSet() { clear(); }

// --- base forms ------------------------------------------------------------------------------

int FoundPointSet::next_start_point() { return 0; }

namespace {

// Whole periods off t, so that it lies in [0, 1 - g_direction_tolerance]. Counted rather than
// stepped, so that a wild coordinate cannot keep the loop going.
void wrap_into_square(double &t) {
  // With t = 2.3, ceil(1.3) = 2 periods come off and leave 0.3; in the next line -0.25 gains
  // ceil(0.25) = 1 and becomes 0.75.
  if (t > 1.0) t -= std::ceil(t - 1.0);
  if (t < 0.0) t += std::ceil(-t);
  // Folds the high side of the seam onto 0. This also catches t = 1.0, which the first test leaves
  // alone, and a tiny negative t just raised to nearly 1.
  if (t > 1.0 - g_direction_tolerance) t = 0.0;
}

}  // namespace

void FoundPointSet::prepare_point(Conic2 *p) {
  if (periodic_in_u()) wrap_into_square(p->origin.u);
  if (periodic_in_v()) wrap_into_square(p->origin.v);
}

void FoundPointSet::save_state() {}
void FoundPointSet::restore_state() {}
void FoundPointSet::reseat_at(Conic2 *) {}

double FoundPointSet::step_length(TraceStep *, int *limited) {
  *limited = 0;
  return 0.0;
}

double FoundPointSet::step_ratio(TraceStep *) { return g_unset_double; }

int FoundPointSet::both_strictly_inside(const Conic2 *p) {
  const double tol = g_direction_tolerance;
  const Param2 &o = p->origin;
  return (tol < o.u && o.u < 1.0 - tol && tol < o.v && o.v < 1.0 - tol) ? 1 : 0;
}

int FoundPointSet::either_outside(const Conic2 *p) {
  const double tol = g_direction_tolerance;
  const Param2 &o = p->origin;
  if (-tol <= o.u && o.u <= 1.0 + tol && -tol <= o.v && o.v <= 1.0 + tol) return 0;
  // Even beyond the widened square the answer is 0 while a merge radius in one of these five lists
  // covers the point.
  return (outside_merge_radii(p, start_points) && outside_merge_radii(p, isolated_points) &&
          outside_merge_radii(p, forward_starts) && outside_merge_radii(p, backward_starts) &&
          outside_merge_radii(p, arcs))
             ? 1
             : 0;
}

MarchedPoint *FoundPointSet::make_marched_point(const Conic2 *p, const ParamDir2 *direction,
                                                MarchedPoint *) {
  MarchedPoint *point = new (std::nothrow) MarchedPoint;
  if (point == nullptr) return nullptr;
  point->param = p->origin;
  point->direction = *direction;
  point->next = nullptr;
  return point;
}

void FoundPointSet::begin_trace() { push_chain(); }

// --- filing ----------------------------------------------------------------------------------

namespace {

template <typename Node>
void delete_list(Node *&head) {
  while (head != nullptr) {
    // Read before the delete frees the node; the cast is needed because an arc's next is stored as
    // a FoundPointNode pointer.
    Node *next = static_cast<Node *>(head->next);
    delete head;
    head = next;
  }
}

// A node holding a clone of p pushed on the front of the list; null when it cannot be made.
FoundPointNode *push_clone(FoundPointNode *&head, const Conic2 *p, double r) {
  Conic2 *copy = p->clone();
  FoundPointNode *node = new (std::nothrow) FoundPointNode(copy, r);
  if (node == nullptr) {
    delete copy;
    return nullptr;
  }
  node->next = head;
  head = node;
  return node;
}

bool known_in(const FoundPointNode *list, const Conic2 *p) {
  for (const FoundPointNode *n = list; n != nullptr; n = n->next)
    if (points_coincide(n->point, p)) return true;
  return false;
}

// A boundary start is known when it lies within the combined merge radius of a listed one.
FoundPointNode *add_start_to(FoundPointNode *&head, const Conic2 *p, double r) {
  // The larger radius counts, not the sum: with 0.01 and 0.03, a start 0.02 away is refused. The
  // test is strict, so a distance equal to the radius is still filed.
  for (const FoundPointNode *n = head; n != nullptr; n = n->next)
    if (combined_merge_radius(r, n->merge_radius) > origin_distance(n->point, p)) return nullptr;
  return push_clone(head, p, r);
}

}  // namespace

void FoundPointSet::clear() {
  delete_list(start_points);
  delete_list(forward_starts);
  delete_list(backward_starts);
  delete_list(isolated_points);
  delete_list(arcs);
  while (chains != nullptr) {
    MarchedChain *next = chains->next;
    delete chains;
    chains = next;
  }
  delete_list(cells);
  // It may point at a cell just deleted, on which cell_of_point would otherwise call contains.
  current_cell = nullptr;
  trouble_count = 0;
}

FoundPointNode *FoundPointSet::add_point(Conic2 *p, double r) {
  // Wrapping must come before the tests, since origin_distance does not measure across the seam; p
  // stays wrapped even when the point is refused.
  prepare_point(p);
  if (known_in(start_points, p) || known_in(isolated_points, p)) return nullptr;
  for (const ConicArc *arc = arcs; arc != nullptr; arc = arc->next_arc()) {
    // A point-like arc only blocks points near it: its conic says little about points far off.
    if (arc->kind == ARC_KIND_POINT_LIKE && origin_distance(arc->point, p) > FOUND_POINT_LIKE_ARC_REACH)
      continue;
    if (points_coincide(arc->point, p)) return nullptr;
  }
  return push_clone(start_points, p, r);
}

FoundPointNode *FoundPointSet::add_forward_start(const Conic2 *p, double r) {
  return add_start_to(forward_starts, p, r);
}

FoundPointNode *FoundPointSet::add_backward_start(const Conic2 *p, double r) {
  return add_start_to(backward_starts, p, r);
}

FoundPointNode *FoundPointSet::add_isolated_point(Conic2 *p, double r) {
  prepare_point(p);
  // Start points are not consulted, so a point already filed as a start can be filed here as well.
  if (known_in(isolated_points, p)) return nullptr;
  return push_clone(isolated_points, p, r);
}

// --- list editing and tests ------------------------------------------------------------------

FoundPointNode *FoundPointSet::unlink_after(FoundPointNode *&head, FoundPointNode *n) {
  FoundPointNode *&link = n == nullptr ? head : n->next;
  FoundPointNode *taken = link;
  link = taken->next;
  taken->next = nullptr;
  return taken;
}

void FoundPointSet::delete_after(FoundPointNode *&head, FoundPointNode *n) {
  delete unlink_after(head, n);
}

void FoundPointSet::delete_arc_after(ConicArc *n) {
  // A ConicArc pointer cannot bind to the FoundPointNode reference, so a local copy is edited and
  // written back; otherwise removing the first arc would leave arcs pointing at deleted memory.
  FoundPointNode *head = arcs;
  delete unlink_after(head, n);
  arcs = static_cast<ConicArc *>(head);
}

int FoundPointSet::same_point(const Conic2 *a, const Conic2 *b) const {
  return (std::fabs(b->origin.u - a->origin.u) < g_direction_tolerance &&
          std::fabs(b->origin.v - a->origin.v) < g_direction_tolerance)
             ? 1
             : 0;
}

int FoundPointSet::box_contains(Param2 *q, const ParamBox *box) const {
  const double tol = g_direction_tolerance;
  const double u_lo = box->u.low - tol, u_hi = box->u.high + tol;
  const double v_lo = box->v.low - tol, v_hi = box->v.high + tol;
  const bool u_in = periodic_in_u() ? wrap_normalised_param(&q->u, u_lo, u_hi) != 0
                                    : (u_lo <= q->u && q->u <= u_hi);
  // Evaluated even when u has failed, so q may come back with shifted coordinates although the
  // answer is 0.
  const bool v_in = periodic_in_v() ? wrap_normalised_param(&q->v, v_lo, v_hi) != 0
                                    : (v_lo <= q->v && q->v <= v_hi);
  return (u_in && v_in) ? 1 : 0;
}

int FoundPointSet::trouble_limit_reached() const {
  return trouble_count >= FOUND_POINT_TROUBLE_LIMIT ? 1 : 0;
}

// --- free functions --------------------------------------------------------------------------

bool points_coincide(const Conic2 *a, const Conic2 *b) {
  return points_match(a, b->origin) && points_match(b, a->origin);
}

int wrap_normalised_param(double *t, double low, double high) {
  // Whole periods counted rather than stepped: a wild coordinate cannot keep a loop going.
  if (*t > high) {
    *t -= std::ceil(*t - high);
    // t is now at most high and above high - 1, so only low is left to test. For [0.2, 0.5], 2.3
    // loses 2 and lands on 0.3, a hit; 0.9 loses 1 and lands on -0.1, a miss that leaves t
    // shifted.
    return *t >= low ? 1 : 0;
  }
  if (*t < low) *t += std::ceil(low - *t);
  return *t <= high ? 1 : 0;
}

int outside_merge_radii(const Conic2 *p, const FoundPointNode *first) {
  for (const FoundPointNode *n = first; n != nullptr; n = n->next) {
    const double r = n->merge_radius;
    if (r == g_unset_double || r == 0.0) continue;
    if (origin_distance(p, n->point) <= r) return 0;
  }
  return 1;
}

double combined_merge_radius(double a, double b) {
  double r = 0.0;
  if (a != g_unset_double && a > 0.0) r = a;
  if (b != g_unset_double && b > 0.0 && b > r) r = b;
  // Reached with 0 when neither radius is set and positive; with a radius of 0, the strict test in
  // add_start_to could never refuse a duplicate.
  if (r == 0.0) r = g_direction_tolerance * FOUND_POINT_DEFAULT_RADIUS_FACTOR;
  return r;
}

double origin_distance(const Conic2 *a, const Conic2 *b) {
  return std::hypot(a->origin.u - b->origin.u, a->origin.v - b->origin.v);
}

// --- cells -----------------------------------------------------------------------------------

void DomainCell::box(ParamBox *out) const { *out = ParamBox(Param2(0.0, 0.0), Param2(1.0, 1.0)); }

int DomainCell::contains(Conic2 *p) const {
  ParamBox b;
  // The call is virtual, so a derived cell that overrides box gets a matching test.
  box(&b);
  return b.contains_param(p->origin) ? 1 : 0;
}

DomainCell *FoundPointSet::cell_of_point(Conic2 *p) {
  if (current_cell != nullptr && current_cell->contains(p) != 0) return current_cell;
  // Cleared first so that a failed scan leaves no stale cell behind.
  current_cell = nullptr;
  for (DomainCell *c = cells; c != nullptr; c = c->next)
    if (c->contains(p) != 0) return current_cell = c;
  return nullptr;
}

DomainCell *FoundPointSet::claim_cell(Conic2 *p) {
  DomainCell *claimed = nullptr;
  if (current_cell != nullptr && current_cell->processed == 0 && current_cell->contains(p) != 0) {
    claimed = current_cell;
  } else {
    for (DomainCell *c = cells; c != nullptr && claimed == nullptr; c = c->next)
      if (c->processed == 0 && c->contains(p) != 0) claimed = c;
  }
  // The mark makes a repeated call with the same point move on to another cell or null;
  // current_cell is left unchanged, unlike in cell_of_point.
  if (claimed != nullptr) claimed->processed = 1;
  return claimed;
}
