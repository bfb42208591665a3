// The general intersection of two surfaces: the boundary walk of both, the removal of points the
// walk already explains, the start-point search, the tracing, the records and the marking of
// coincident surfaces.

#include <algorithm>
#include <cmath>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "pointeval/local_models/conic_arc.h"
#include "pointeval/local_models/marched_chain.h"
#include "pointeval/surface_pairs/marched_curve_assembly.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "pointeval/surface_pairs/surface_pair_boundary.h"
#include "pointeval/surface_pairs/surface_pair_problem.h"
#include "runtime/settings/tolerance.h"

namespace {

// The largest turning angle (radians) of one tracing step.
constexpr double TRACE_TURNING_ANGLE = 0.3;

// The cast is unchecked, so the node's point must be a SurfacePairConic. Arcs are passed here as
// well as start points.
SurfacePointPair &pair_of(const FoundPointNode *node) {
  return static_cast<SurfacePairConic *>(node->point)->pair;
}

// An unset u marks parameters not found yet; they are derived from the position, which needs a
// level of at least 0.
void ensure_located(SurfacePoint &p) {
  if (p.uv.u == g_unset_double && p.level >= 0) p.locate(p.position);
}

// The parameters are compared as they stand, with no shift by whole periods, so both points must
// already lie in the same period to match.
bool params_agree(const SurfacePoint &a, const SurfacePoint &b) {
  return std::fabs(a.uv.u - b.uv.u) <= g_direction_tolerance && std::fabs(a.uv.v - b.uv.v) <= g_direction_tolerance;
}

double vec_length(const Vector3 &v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// 1 when the curve of a record (of at least the kind filter) passes within tol of m.
bool covered_by_record(const SurfaceIntersection *list, const Point3 &m, double tol, bool curves_only_coincident) {
  // Records without a curve cannot cover anything. With curves_only_coincident set, ordinary
  // curves are passed over too.
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve == nullptr || (curves_only_coincident && r->kind == SSI_ORDINARY)) continue;
    if (r->curve->contains_point(&m, tol, nullptr, nullptr) != 0) return true;
  }
  return false;
}

int record_count(const SurfaceIntersection *list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

}  // namespace

// Two pairs count as one point when their parameters agree on both surfaces; positions are not
// compared, so a place that one surface passes through twice can give two points. Parameters found
// here stay stored in the pairs.
int pairs_coincide(SurfacePairConic *a, SurfacePairConic *b) {
  ensure_located(a->pair.first);
  ensure_located(a->pair.second);
  ensure_located(b->pair.first);
  ensure_located(b->pair.second);
  return params_agree(a->pair.first, b->pair.first) && params_agree(a->pair.second, b->pair.second) ? 1 : 0;
}

// Removes start points that the curve of an existing record already passes through. The tolerance
// grows as the two normals close up, because a small offset between the surfaces then moves their
// intersection further: a cross product of length 0.5 gives twice g_resolution.
void SurfacePairProblem::drop_covered_points(FoundPointNode *&list) {
  FoundPointNode *prev = nullptr;
  for (FoundPointNode *n = list; n != nullptr;) {
    SurfacePointPair &pair = pair_of(n);
    const Point3 m = pair.midpoint();
    Vector3 n1, n2, cross;
    pair.first.normal(n1);
    pair.second.normal(n2);
    // Bounded below, so that a tangent contact is not explained by every curve that passes.
    const double s = std::max(vec_length(vec3_cross(cross, n1, n2)), std::sqrt(g_direction_tolerance));
    // The successor is read before the node can be deleted. After a removal prev stays put, since
    // it is still the predecessor of the next node.
    FoundPointNode *next = n->next;
    if (covered_by_record(results, m, g_resolution / s, false)) {
      delete unlink_after(list, prev);
    } else {
      prev = n;
    }
    n = next;
  }
}

void SurfacePairProblem::drop_covered_arcs() {
  ConicArc *prev = nullptr;
  for (ConicArc *arc = arcs; arc != nullptr;) {
    ConicArc *next = arc->next_arc();
    bool covered = false;
    // Point-like arcs stay whatever the records hold. The others are tested against coincident
    // curves alone, with the arc's own axis extent as the tolerance.
    if (arc->kind != ARC_KIND_POINT_LIKE) {
      const Point3 m = pair_of(arc).midpoint();
      covered = covered_by_record(results, m, arc->point->principal().axis_extent(), true);
    }
    if (covered) {
      delete_arc_after(prev);
    } else {
      prev = arc;
    }
    arc = next;
  }
}

// Drops start points that are already filed as isolated points, so that no trace is begun from
// them.
void SurfacePairProblem::drop_matched_points(FoundPointNode *&list) {
  FoundPointNode *prev = nullptr;
  for (FoundPointNode *n = list; n != nullptr;) {
    FoundPointNode *next = n->next;
    bool matched = false;
    for (FoundPointNode *i = isolated_points; i != nullptr && !matched; i = i->next)
      matched = pairs_coincide(static_cast<SurfacePairConic *>(n->point), static_cast<SurfacePairConic *>(i->point)) != 0;
    if (matched) {
      delete unlink_after(list, prev);
    } else {
      prev = n;
    }
    n = next;
  }
}

// A point found both as a forward and as a backward start has no curve to trace between the two,
// so the twins leave their lists and one isolated point takes their place.
void SurfacePairProblem::merge_twin_points() {
  FoundPointNode *prev_a = nullptr;
  for (FoundPointNode *a = forward_starts; a != nullptr;) {
    // prev_b trails b so that, when the inner loop breaks on a match, the backward node can be
    // unlinked without a second search. A null b afterwards means no match.
    FoundPointNode *prev_b = nullptr, *b = backward_starts;
    for (; b != nullptr; prev_b = b, b = b->next)
      if (pairs_coincide(static_cast<SurfacePairConic *>(a->point), static_cast<SurfacePairConic *>(b->point)) != 0)
        break;
    FoundPointNode *next = a->next;
    if (b != nullptr) {
      unlink_after(forward_starts, prev_a);
      unlink_after(backward_starts, prev_b);
      add_isolated_point(a->point, g_unset_double);
      delete a;
      delete b;
    } else {
      prev_a = a;
    }
    a = next;
  }
}

void SurfacePairProblem::release_free_arcs() {
  ConicArc *prev = nullptr;
  for (ConicArc *arc = arcs; arc != nullptr;) {
    ConicArc *next = arc->next_arc();
    // One slot with any other value keeps the arc. This depends on tracing having run, since a
    // slot holding a chain marks the arc as an end of that chain.
    bool closed = true;
    for (int i = 0; i < 4; ++i) closed = closed && arc->slots[i] == g_arc_slot_closed;
    if (closed) {
      add_isolated_point(arc->point, g_unset_double);
      delete_arc_after(prev);
    } else {
      prev = arc;
    }
    arc = next;
  }
}

void SurfacePairProblem::emit_traced_branches() {
  for (MarchedChain *chain = chains; chain != nullptr; chain = chain->next) {
    // Chains with a tangency mark get no curve here.
    if (chain->tangency != 0) continue;
    ConicArc *start = nullptr, *end = nullptr;
    for (ConicArc *arc = arcs; arc != nullptr; arc = arc->next_arc())
      for (std::size_t i = 0; i < arc->slots.size(); ++i) {
        // Even slots hold chains that start at the arc and odd slots chains that end there: a
        // chain in slot 2 of one arc and slot 1 of another runs from the first to the second. An
        // end no arc holds stays null.
        if (arc->slots[i] != chain) continue;
        (i % 2 == 0 ? start : end) = arc;
      }
    build_intersection_curve(this, chain, start, end);
  }
}

SurfaceIntersection *intersect_surface_pair(SurfacePairProblem *problem) {
  problem->coincidence_count = 0;
  // The marks must be cleared before the first surface's sides are walked, because that walk sets
  // them and the second loop reads them. Sides from index 4 on have no mark and are walked
  // regardless.
  std::fill(std::begin(problem->second_boundary_done), std::end(problem->second_boundary_done), 0);
  SurfaceAdaptor *first = problem->pair_conic.pair.first.adaptor;
  SurfaceAdaptor *second = problem->pair_conic.pair.second.adaptor;
  for (int i = 0; i < first->boundary_count(); ++i) intersect_boundary_curve(problem, first->boundary(i));
  for (int i = 0; i < second->boundary_count(); ++i)
    if (i >= 4 || problem->second_boundary_done[i] == 0) intersect_boundary_curve(problem, second->boundary(i));
  // Every boundary record lies in the other surface: the surfaces may be one.
  int n = record_count(problem->results);
  // n keeps the number of boundary records only if each one is a coincident curve; a single point
  // or ordinary curve makes it -1 and rules out marking the surfaces as coincident below.
  for (const SurfaceIntersection *r = problem->results; r != nullptr; r = r->next)
    if (r->curve == nullptr || r->kind == SSI_ORDINARY) n = -1;
  // The lists are thinned before the search and the tracing, so that known curves are not traced
  // again. Twins are merged last, from the points that remain.
  problem->drop_covered_points(problem->forward_starts);
  problem->drop_covered_points(problem->backward_starts);
  problem->drop_covered_arcs();
  problem->drop_matched_points(problem->forward_starts);
  problem->drop_matched_points(problem->backward_starts);
  problem->merge_twin_points();
  problem->search_tree_pairs();
  problem->trace_start_points(TRACE_TURNING_ANGLE);
  problem->release_free_arcs();
  problem->emit_traced_branches();
  problem->emit_isolated_points();
  // An unchanged count means that neither the tracing nor the isolated points added a record to
  // the n coincident ones. With a coincidence counted as well, all relations are set to REL_ON.
  if (n >= 0 && problem->coincidence_count > 0 && record_count(problem->results) == n) {
    for (SurfaceIntersection *r = problem->results; r != nullptr; r = r->next)
      for (auto &side : r->relation) side[0] = side[1] = REL_ON;
    // Coincident surfaces without any boundary record still need a result, so one record without a
    // curve carries the relation. The problem owns it like the others and deletes it in its
    // destructor.
    if (problem->results == nullptr) {
      auto *coincident = new SurfaceIntersection(nullptr, nullptr, nullptr, nullptr);
      for (auto &side : coincident->relation) side[0] = side[1] = REL_ON;
      problem->results = coincident;
    }
  }
  return problem->results;
}
