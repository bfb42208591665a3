// The refinement of the intersector's coincident pieces at the sides of the surface's domain:
// the search judged a piece by the signed distance alone, so it may run past a side or leave the
// domain and come back; each piece is followed against each side and cut where it crosses.

#include <cmath>
#include <memory>

#include "pointeval/curve_surface_search/boundary_curve_surface_relation.h"
#include "pointeval/curve_surface_search/curve_surface_intersector.h"
#include "pointeval/evaluation/spline_surface_adaptor.h"
#include "pointeval/evaluation/surface_adaptor.h"

namespace {

// side_rel's sample at a record of the intersector (its points copied), kept on the heap; null
// where the side relation cannot evaluate.
PointRecord *side_sample(BoundaryCurveSurfaceRelation *side_rel, const PointRecord *r) {
  const auto *pair = static_cast<const CurveSurfacePointRecord *>(r);
  CurvePoint cp = pair->point;
  SurfacePoint sp = pair->surface_point;
  return side_rel->keep_record(side_rel->evaluate_pair(&cp, &sp));
}

}  // namespace

void CurveSurfaceIntersector::refine_at_boundaries() {
  SurfaceAdaptor *surface = pair_record.surface_point.adaptor;
  CurveAdaptor *curve = record.point.adaptor;
  bool changed = false;
  const int count = surface->boundary_count();
  for (int i = 0; i < count; ++i) {
    LinearParamMap *side = surface->boundary(i);
    if (side == nullptr) continue;
    RelationSolution *next = nullptr;
    for (RelationSolution *n = solutions; n != nullptr; n = next) {
      // Taken first: n may go, and pieces split off it are not revisited for this side.
      next = n->next;
      if (!n->is_piece() || static_cast<IntersectorSolution *>(n)->boundary == i) continue;
      BoundaryCurveSurfaceRelation side_rel(side, curve);
      if (refine_piece_at_side(n, &side_rel) != 0) changed = true;
    }
  }
  if (changed && period() != g_unset_double) {
    RelationBusyScope scope(busy);
    finish_solutions();
  }
}

int CurveSurfaceIntersector::refine_piece_at_side(RelationSolution *n,
                                                  BoundaryCurveSurfaceRelation *side_rel) {
  // The kind code of the outer side of the side's line.
  const int out_kind = side_rel->side->forward != 0 ? SIDE_POSITIVE : SIDE_NOT_POSITIVE;
  auto *piece = static_cast<IntersectorSolution *>(n);
  std::unique_ptr<PointRecord> start_bracket;
  std::unique_ptr<PointRecord> finish_bracket;
  const PointRecord *start = n->record;
  const PointRecord *finish = n->end;
  if (piece->last_before != g_unset_double && piece->first_after != g_unset_double) {
    // A tangential piece is followed over its whole bracket, where the curve is still near.
    prepare_interval(n->record, n->end, 1);
    PointRecord *r = evaluate(piece->last_before);
    if (r != nullptr && abort_code == RELATION_ABORT_NONE) start_bracket.reset(keep_record(r));
    abort_code = RELATION_ABORT_NONE;
    prepare_interval(n->record, n->end, 1);
    r = evaluate(piece->first_after);
    if (r != nullptr && abort_code == RELATION_ABORT_NONE) finish_bracket.reset(keep_record(r));
    abort_code = RELATION_ABORT_NONE;
    if (start_bracket) start = start_bracket.get();
    if (finish_bracket) finish = finish_bracket.get();
  }
  std::unique_ptr<PointRecord> a(side_sample(side_rel, start));
  std::unique_ptr<PointRecord> b(side_sample(side_rel, finish));
  if (!a || !b) return 0;
  side_rel->solve_between(a.get(), b.get());
  if (side_rel->solutions == nullptr) {
    const bool outside = (a->value < 0.0 && out_kind == SIDE_NOT_POSITIVE) ||
                         (a->value > 0.0 && out_kind == SIDE_POSITIVE);
    if (!outside) return 0;
    remove_solution(n);
    return 1;
  }
  // The end the piece had before it left the domain, waiting for the piece to come back.
  std::unique_ptr<PointRecord> pending;
  int pending_kind_after = SIDE_UNDETERMINED;
  for (RelationSolution *c = side_rel->solutions; c != nullptr && piece->end != nullptr;
       c = c->next) {
    const auto *crossing = static_cast<const CurveSurfacePointRecord *>(c->record);
    CurvePoint cp = crossing->point;
    SurfacePoint sp = crossing->surface_point;
    PointRecord *x = evaluate_pair(&cp, &sp);
    if (x == nullptr || !in_band(x)) continue;
    if (c->kind_before == out_kind) {
      if (pending) {
        auto *back = static_cast<IntersectorSolution *>(new_solution(keep_record(x)));
        insert_solution_after(piece, back);
        back->end = pending.release();
        back->kind_before = SIDE_IN_BAND_TO_END;
        back->kind_after = pending_kind_after;
        back->boundary = piece->boundary;
        piece = back;
      } else {
        piece->record->assign(*x);
        piece->kind_before = SIDE_IN_BAND_TO_END;
        piece->last_before = g_unset_double;
      }
    }
    if (c->kind_after == out_kind) {
      pending.reset(keep_record(piece->end));
      pending_kind_after = piece->kind_after;
      piece->end->assign(*x);
      piece->kind_after = SIDE_IN_BAND_TO_END;
      piece->first_after = g_unset_double;
    }
    if (is_coincident_interval(piece->record, piece->end) == 0) {
      if (std::fabs(piece->end->value) < std::fabs(piece->record->value))
        piece->record->assign(*piece->end);
      delete piece->end;
      piece->end = nullptr;
    }
  }
  return 1;
}
