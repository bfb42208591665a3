/*
 * Files singular points as arcs in a sorted list and merges those that describe the same
 * singularity. add_conic compares a conic with each filed arc, folds it into those that coincide,
 * and only otherwise inserts a new arc; merge_arcs joins two filed arcs, searching between them
 * for a better point when neither has a merge radius. Both rely on move_attachments to carry
 * chains from the losing arc to the surviving one. Slot parity must survive every move, since it
 * separates chains that leave from chains that end.
 */
#include "pointeval/local_models/conic_arc.h"

#include <cmath>
#include <new>

#include "pointeval/local_models/conic_search.h"
#include "pointeval/local_models/local_search_constants.h"
#include "pointeval/local_models/marched_chain.h"
#include "pointeval/evaluation/unset_value.h"

namespace {

constexpr int ARC_INITIAL_SLOTS = 4;

// The coordinates are compared one by one and as stored, so the test needs no distance and passes
// for points with zero extent.
bool origins_agree(const Conic2 *a, const Conic2 *b) {
  return std::fabs(b->origin.u - a->origin.u) < g_direction_tolerance &&
         std::fabs(b->origin.v - a->origin.v) < g_direction_tolerance;
}

// Slots also hold two marks that are not chains, so anything that moves or follows an attachment
// has to pass this test first.
bool is_chain(const MarchedChain *value) {
  return value != nullptr && value != g_arc_slot_boundary && value != g_arc_slot_closed;
}

ParamVec2 oriented_like(const ParamVec2 &fresh, const ParamVec2 &old) {
  ParamVec2 out = fresh;
  // An asymptote has no preferred sense, so a recomputed one may come out reversed. Turning it
  // back keeps slots 0 and 2, or 1 and 3, from trading meaning under chains already attached.
  if (param_vec2_dot(fresh, old) <= ARC_ORIENTATION_THRESHOLD) param_vec2_neg(out, fresh);
  return out;
}

}  // namespace

ConicArc::ConicArc(Conic2 *point_, double merge_radius_)
    : FoundPointNode(point_, merge_radius_), slots(ARC_INITIAL_SLOTS, nullptr) {
  if (point->is_point_like()) {
    kind = ARC_KIND_POINT_LIKE;
    // Zero directions go with the point-like kind, whose chains attach by parity, so no slot
    // depends on a direction.
    first_direction = second_direction = ParamVec2(0.0, 0.0);
  } else {
    kind = ARC_KIND_CROSSING;
    first_direction = point->asymptote_a();
    second_direction = point->asymptote_b();
  }
}

ParamVec2 ConicArc::branch_direction(int i) const {
  ParamVec2 out;
  switch (i) {
    case 0:
      return first_direction;
    case 1:
      return second_direction;
    case 2:
      return param_vec2_neg(out, first_direction);
    default:
      return param_vec2_neg(out, second_direction);
  }
}

int ConicArc::set_slot(int i, MarchedChain *value) {
  // Slots grow in pairs, so that parity keeps meaning even and odd.
  while (static_cast<int>(slots.size()) <= i) slots.resize(slots.size() + 2, nullptr);
  slots[i] = value;
  return i;
}

void ConicArc::attach(int parity, MarchedChain *value) {
  for (std::size_t i = parity; i < slots.size(); i += 2) {
    if (slots[i] == nullptr) {
      slots[i] = value;
      return;
    }
  }
  slots.resize(slots.size() + 2, nullptr);
  // The last pair is new, so its slot of this parity is free: growing from 4 to 6 slots with
  // parity 1 fills slot 5 and leaves slot 4 empty.
  slots[slots.size() - 2 + parity] = value;
}

void ConicArc::reset_from(const Conic2 *p, double r) {
  *point = *p;
  // The kind stays as it was, and attached chains keep their slots.
  merge_radius = r;
  if (kind == ARC_KIND_POINT_LIKE) return;
  first_direction = oriented_like(p->asymptote_a(), first_direction);
  second_direction = oriented_like(p->asymptote_b(), second_direction);
}

double ConicArc::sort_key() const {
  const double s = point->second_order_sum();
  if (s < ARC_FLAT_SECOND_ORDER) return ARC_FLAT_KEY_BASE - s;
  // The absolute value makes the key independent of the sense of either direction.
  return -std::fabs(param_vec2_dot(first_direction, second_direction));
}

int arcs_coincide(const Conic2 *a, const Conic2 *b) {
  if (origins_agree(a, b)) return 1;
  const double d = origin_distance(a, b);
  if (d > ARC_COINCIDENCE_REACH) return 0;
  // Extents are never negative, so the sum covers a's extent alone.
  return d < a->principal().axis_extent() + b->principal().axis_extent() ? 1 : 0;
}

int origin_within_extent(const Conic2 *a, const Conic2 *b) {
  if (origins_agree(a, b)) return 1;
  return origin_distance(a, b) < b->principal().axis_extent() ? 1 : 0;
}

// --- filing and merging in the set -----------------------------------------------------------

void FoundPointSet::move_attachments(ConicArc *from, ConicArc *to) {
  for (int i = 0; i < static_cast<int>(from->slots.size()); ++i) {
    MarchedChain *chain = from->slots[i];
    if (!is_chain(chain)) continue;
    // One point-like side is enough to give up directions: the receiver turns point-like too, and
    // each chain keeps only its parity.
    if (from->kind == ARC_KIND_POINT_LIKE || to->kind == ARC_KIND_POINT_LIKE) {
      to->kind = ARC_KIND_POINT_LIKE;
      to->attach(i % 2, chain);
      continue;
    }
    const double agreement = i % 2 == 0 ? param_vec2_dot(to->first_direction, from->first_direction)
                                        : param_vec2_dot(to->second_direction, from->second_direction);
    // A reversed direction sends the chain to the slot of the negated branch, two places on. With
    // four slots, 1 goes to 3 and 3 goes to (3 + 2) % 4 = 1, so parity holds.
    const int j = agreement > 0.0 ? i : (i + 2) % static_cast<int>(from->slots.size());
    to->set_slot(j, chain);
  }
  // The emptied arc is not unlinked here; its kind and closed slots mark it as spent while it
  // stays in the list.
  from->kind = ARC_KIND_FINISHED;
  for (int i = 0; i < ARC_INITIAL_SLOTS; ++i) from->slots[i] = g_arc_slot_closed;
}

// Returns the arc that now stands for p, which may be an existing one, or null when the allocation
// fails or a chain already passes through the point. The caller keeps p, since only a clone is
// stored, but p's values may change on the way.
ConicArc *FoundPointSet::add_conic(Conic2 *p, double r) {
  prepare_point(p);
  const bool p_point_like = p->is_point_like();
  ConicArc *target = nullptr;
  // The loop runs on after a match because p can bridge several arcs; target is the survivor so
  // far, and the chains of later matches are gathered on one arc.
  for (ConicArc *n = arcs; n != nullptr; n = n->next_arc()) {
    if (!arcs_coincide(p, n->point)) continue;
    bool like = p_point_like || n->kind == ARC_KIND_POINT_LIKE;
    if (!like && (std::fabs(param_vec2_dot(p->asymptote_a(), n->first_direction)) < ARC_BRANCH_ANGLE_COSINE ||
                  std::fabs(param_vec2_dot(p->asymptote_b(), n->second_direction)) < ARC_BRANCH_ANGLE_COSINE)) {
      // Branches meeting at a large angle: two crossings this close are one point-like
      // singularity between them, or two separate crossings. point_at may overwrite p (it can
      // be the problem's own working point), so p is kept aside.
      Conic2 *kept = p->clone();
      const Conic2 *m = point_at(param2_midpoint(n->point->origin, p->origin));
      if (m != nullptr && m->is_point_like()) {
        *p = *m;
        if (target != nullptr) {
          if (target->merge_radius == g_unset_double)
            target->reset_from(m, g_unset_double);
          else
            target = nullptr;
        }
        like = true;
        delete kept;
      } else {
        *p = *kept;
        delete kept;
        continue;
      }
    }
    if (like) {
      // Between point-like candidates the larger second-order part wins, as it says more about the
      // shape.
      if (p->second_order_sum() >= n->point->second_order_sum()) {
        if (target != nullptr && target->merge_radius == g_unset_double) move_attachments(target, n);
        target = n;
      } else if (r != g_unset_double || n->merge_radius == g_unset_double) {
        if (target != nullptr) {
          move_attachments(n, target);
        } else {
          n->reset_from(p, g_unset_double);
          target = n;
        }
      }
      if (target != nullptr) target->kind = ARC_KIND_POINT_LIKE;
    } else {
      // An arc with its own merge radius is never overwritten here. Without one it yields to a
      // conic that brings a radius or has the smaller gradient, which lies closer to a true
      // singularity.
      const bool replace = n->merge_radius == g_unset_double &&
                           (r != g_unset_double || p->gradient_squared() < n->point->gradient_squared());
      if (replace) {
        if (target != nullptr) {
          move_attachments(n, target);
        } else {
          n->reset_from(p, g_unset_double);
          target = n;
        }
      } else {
        if (target != nullptr) move_attachments(target, n);
        target = n;
      }
    }
  }
  if (target != nullptr) return target;

  // The arc takes over the clone only once it is constructed, so a failed allocation has to delete
  // the clone here.
  Conic2 *copy = p->clone();
  ConicArc *arc = new (std::nothrow) ConicArc(copy, r);
  if (arc == nullptr) {
    delete copy;
    return nullptr;
  }
  // The check comes before linking, so an arc dropped by a tangency chain never enters the list.
  for (MarchedChain *chain = chains; chain != nullptr; chain = chain->next) {
    if (!chain->tangency) continue;
    FoundPointNode *only_arc = arc;
    drop_points_on_chain(chain, only_arc);
    if (only_arc == nullptr) return nullptr;  // the chain passes through it: deleted there
  }
  const double key = arc->sort_key();
  ConicArc *before = nullptr;
  // Keys descend, and equal keys go after the existing ones. A key of -0.5 lands between -0.1 and
  // -0.9.
  for (ConicArc *n = arcs; n != nullptr && n->sort_key() >= key; n = n->next_arc()) before = n;
  if (before == nullptr) {
    arc->next = arcs;
    arcs = arc;
  } else {
    arc->next = before->next;
    before->next = arc;
  }
  return arc;
}

ConicArc *FoundPointSet::merge_arcs(ConicArc *a, ConicArc *b) {
  // An arc with a merge radius survives as it stands, a before b, without any search.
  if (a->merge_radius != g_unset_double) {
    move_attachments(b, a);
    return a;
  }
  if (b->merge_radius != g_unset_double) {
    move_attachments(a, b);
    return b;
  }
  const Param2 middle = param2_midpoint(a->point->origin, b->point->origin);
  const double w = ARC_MERGE_BOX_FACTOR * origin_distance(a->point, b->point);
  // The search is confined to a box around the midpoint that scales with the separation, so it
  // cannot wander off to an unrelated singularity.
  const ParamBox box(Interval(middle.u - w, middle.u + w), Interval(middle.v - w, middle.v + w));
  Conic2 *centre = point_at(middle);
  const Conic2 *s = centre != nullptr ? find_singular_point(centre, &box) : nullptr;
  ConicArc *target;
  const DiagonalConic2 *f = s != nullptr ? &s->principal() : nullptr;
  // Two usable coefficients of one sign mean no real branches leave the point, so it replaces the
  // pair as an isolated singularity. A = 1, C = 2 qualifies; A = 1, C = -2 is a crossing and takes
  // the other path.
  if (f != nullptr && std::fabs(f->A) >= g_direction_tolerance && std::fabs(f->C) >= g_direction_tolerance &&
      f->A * f->C > 0.0) {
    Conic2 *copy = s->clone();  // add_conic prepares its argument, which is the problem's
    target = add_conic(copy, g_unset_double);
    delete copy;
  } else {
    // The arc with the smaller gradient survives, a on a tie, unless the search found a point that
    // is better still.
    target = b->point->gradient_squared() < a->point->gradient_squared() ? b : a;
    if (s != nullptr && s->gradient_squared() < target->point->gradient_squared()) {
      Conic2 *copy = s->clone();
      target = add_conic(copy, g_unset_double);
      delete copy;
    }
  }
  if (target == nullptr) return nullptr;
  // The common arc may be one of the two: it keeps its own attachments.
  if (a != target) move_attachments(a, target);
  if (b != target) move_attachments(b, target);
  return target;
}
