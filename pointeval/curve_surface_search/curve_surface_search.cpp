// The search of a spline curve against a spline surface: the split trees of both are descended
// in pairs, pairs whose boxes miss are dropped, pairs whose tangent and normal cones admit only a
// simple crossing file a span, and the spans are searched with the interval search.

#include <cmath>
#include <memory>

#include "pointeval/evaluation/curve_segment.h"
#include "pointeval/evaluation/curve_split_node.h"
#include "pointeval/curve_surface_search/curve_surface_constants.h"
#include "pointeval/curve_surface_search/curve_surface_intersector.h"
#include "pointeval/curve_surface_search/curve_surface_span.h"
#include "pointeval/evaluation/geometry_kind_tests.h"
#include "pointeval/evaluation/split_search_services.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "pointeval/evaluation/surface_split_node.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spline_curve_data.h"

int g_pair_visit_count = 0;
double g_span_tolerance = 0.0;

namespace {

constexpr double QUARTER_TURN = 1.57079632679489661923;

// The cone a node is judged by: the tighter one once it is known.
double current_cone(CurveSplitNode *cn) {
  return cn->fine_cone != g_unset_double ? cn->fine_cone : cn->cone_angle();
}
double current_cone(SurfaceSplitNode *sn) {
  return sn->v_extent != g_unset_double ? sn->v_extent : sn->u_extent_angle();
}

// The angle between the lines of the two cone axes (unit vectors).
double axis_angle(const CurveSplitNode *cn, const SurfaceSplitNode *sn) {
  const double dot = std::fabs(vec3_dot(cn->cone_axis, sn->cone_axis));
  if (dot > CSI_AXIS_DOT_UPPER) return 0.0;
  if (dot < CSI_AXIS_DOT_LOWER) return QUARTER_TURN;
  return std::acos(dot);
}

}  // namespace

int split_pair_is_simple(CurveSplitNode *cn, SurfaceSplitNode *sn) {
  if (current_cone(cn) + current_cone(sn) >= CSI_ANGLE_LIMIT) return 0;
  cn->cone_angle();
  sn->u_extent_angle();
  const double cone_c = current_cone(cn);
  const double cone_s = current_cone(sn);
  if ((cone_c > CSI_NARROW_CONE_ANGLE || cone_s > CSI_NARROW_CONE_ANGLE) &&
      axis_angle(cn, sn) + cone_c + cone_s > CSI_ANGLE_LIMIT)
    return 0;
  // The refined cones are never wider than the first ones: narrow first cones settle it.
  if (cone_c < CSI_NARROW_CONE_ANGLE && cone_s < CSI_NARROW_CONE_ANGLE) return 1;
  const double fine_c = cn->fine_cone_angle();
  const double fine_s = sn->v_extent_angle();
  if (fine_c < CSI_NARROW_CONE_ANGLE && fine_s < CSI_NARROW_CONE_ANGLE) return 1;
  return axis_angle(cn, sn) + fine_c + fine_s < CSI_ANGLE_LIMIT ? 1 : 0;
}

int CurveSurfaceIntersector::intersect_splines() {
  CurveAdaptor *curve = record.point.adaptor;
  SurfaceAdaptor *surface = pair_record.surface_point.adaptor;
  if (curve_is_spline(curve->curve) == 0 || surface_is_spline(surface->surface) == 0) return 0;
  incomplete = 0;
  if (surface->sides_collected == 0) surface->collect_degenerate_sides();
  if (surface->degenerate_sides != nullptr && surface->degenerate_sides->count > 0 &&
      intersect_near_collapsed_side() != 0)
    return 1;
  g_pair_visit_count = 0;
  CurveSplitNode *curve_root = curve->split_tree();
  SurfaceSplitNode *surface_root =
      surface->split_tree != nullptr ? surface->split_tree : surface->build_split_tree(nullptr);
  if (curve_root == nullptr || surface_root == nullptr) return 0;
  // Solutions the collapsed-side route found at a pole before it gave up are in the list
  // already; the search may find them again, and the reconciliation merges the two.
  const bool found_at_pole = solutions != nullptr;
  if (search_pair(curve_root, surface_root) == 0) return 1;
  search_spans();
  if (run_count > 1 || found_at_pole) {
    RelationBusyScope scope(busy);
    finish_solutions();
  }
  classify_solutions();
  return 1;
}

int CurveSurfaceIntersector::search_pair(CurveSplitNode *cn, SurfaceSplitNode *sn) {
  if (++g_pair_visit_count > CSI_MAX_PAIR_VISITS) {
    // The cap bounds the work on a pathological pair; the caller learns that roots may be
    // missing instead of taking the list for the whole answer.
    if (incomplete == 0) {
      incomplete = 1;
      raise_warning(MSG_EVAL_PAIR_SEARCH_INCOMPLETE);
    }
    return 1;
  }
  Box3 curve_box;
  Box3 surface_box;
  SplineCurveData::box(curve_box, cn->piece, CSI_CURVE_BOX_MARGIN);
  sn->box(&surface_box);
  if (box3_overlap_within(&curve_box, &surface_box, tolerance) == 0) return 1;
  double turn_u = CSI_DEFAULT_NODE_TURNING;
  double turn_v = CSI_DEFAULT_NODE_TURNING;
  if (sn->piece != nullptr) spline_net_turning(sn->piece, &turn_u, &turn_v);
  bool too_curved = std::fmax(turn_u, turn_v) > CSI_TURNING_MULTIPLE * CSI_NARROW_CONE_ANGLE;
  const bool simple = !too_curved && split_pair_is_simple(cn, sn) != 0;
  if (simple) {
    Interval range;
    SplineCurveData::param_range(range, cn->piece);
    CurveSegment segment(record.point.adaptor, range);
    if (sn->clip_segment(&segment, tolerance) != 0) {
      const int filed = add_span(&segment, sn);
      if (filed == SPAN_WHOLE_CURVE) return 0;
      if (filed == SPAN_REJECTED) too_curved = true;
    }
    if (!too_curved) return 1;
  }
  bool split_surface = too_curved;
  if (!split_surface) {
    const double cone_c = current_cone(cn);
    const double cone_s = current_cone(sn);
    if (cone_c > CSI_ANGLE_LIMIT) {
      split_surface = false;
    } else if (cone_s > CSI_ANGLE_LIMIT) {
      split_surface = true;
    } else if (cn->child_after != nullptr) {
      split_surface = false;
    } else if (sn->child1 != nullptr) {
      split_surface = true;
    } else {
      split_surface = cone_s >= cone_c;
    }
  }
  if (split_surface) {
    if (sn->split() == 0) return 1;
    if (search_pair(cn, sn->child1) == 0) return 0;
    return search_pair(cn, sn->child2);
  }
  if (cn->split() == 0) return 1;
  if (search_pair(cn->child_after, sn) == 0) return 0;
  return search_pair(cn->child_before, sn);
}

int CurveSurfaceIntersector::add_span(CurveSegment *seg, SurfaceSplitNode *sn) {
  g_span_tolerance = tolerance * CSI_SPAN_TOLERANCE_FACTOR;
  auto span = std::make_unique<CurveSurfaceSpan>(*seg, sn, pair_record.surface_point.adaptor);
  if (span->project_end(&span->foot_start, &span->segment.start) == 0 ||
      span->project_end(&span->foot_end, &span->segment.end) == 0)
    return SPAN_REJECTED;
  if (spans == nullptr && whole_curve_on_surface(span.get()) != 0) return SPAN_WHOLE_CURVE;
  CurveSurfaceSpan *before = nullptr;
  for (CurveSurfaceSpan *s = spans; s != nullptr && s->segment.start.t <= span->segment.start.t;
       s = s->next)
    before = s;
  CurveSurfaceSpan *filed = span.release();
  if (before == nullptr) {
    filed->next = spans;
    spans = filed;
  } else {
    filed->next = before->next;
    before->next = filed;
    if (before->merge_next() != 0) filed = before;
  }
  filed->merge_next();
  return SPAN_FILED;
}

int CurveSurfaceIntersector::whole_curve_on_surface(CurveSurfaceSpan *span) {
  const double tol2 = tolerance * tolerance;
  Vector3 gap;
  span->segment.start.evaluate(0);
  span->segment.end.evaluate(0);
  span->foot_start.evaluate(0);
  span->foot_end.evaluate(0);
  point3_diff(gap, span->segment.start.position, span->foot_start.position);
  if (vec3_dot(gap, gap) > tol2) return 0;
  point3_diff(gap, span->segment.end.position, span->foot_end.position);
  if (vec3_dot(gap, gap) > tol2) return 0;
  std::unique_ptr<PointRecord> a(keep_record(evaluate_pair(&span->segment.start, &span->foot_start)));
  std::unique_ptr<PointRecord> b(keep_record(evaluate_pair(&span->segment.end, &span->foot_end)));
  const Interval &range = record.point.adaptor->range;
  // The root walked to at the end t of the range; null when the walk fails or ends outside the band.
  auto root_at = [&](double t) -> const PointRecord * {
    prepare_interval(a.get(), b.get(), 1);
    const PointRecord *root = walk_root_to(a.get(), t);
    if (abort_code != RELATION_ABORT_NONE || root == nullptr) {
      abort_code = RELATION_ABORT_NONE;
      return nullptr;
    }
    return in_band(root) ? root : nullptr;
  };
  const PointRecord *x = root_at(range.low);
  if (x == nullptr) return 0;
  std::unique_ptr<PointRecord> first(keep_record(x));
  const PointRecord *y = root_at(range.high);
  if (y == nullptr) return 0;
  std::unique_ptr<PointRecord> last(keep_record(y));
  clear_solutions();
  auto *piece = static_cast<IntersectorSolution *>(new_solution(first.release()));
  insert_solution_after(nullptr, piece);
  set_solution(piece, SIDE_IN_BAND_TO_END, SIDE_IN_BAND_TO_END, last.release());
  piece->last_before = piece->record->t;
  piece->first_after = piece->end->t;
  return 1;
}

void CurveSurfaceIntersector::search_spans() {
  while (spans != nullptr) {
    std::unique_ptr<CurveSurfaceSpan> span(spans);
    spans = span->next;
    std::unique_ptr<PointRecord> a(keep_record(evaluate_pair(&span->segment.start, &span->foot_start)));
    std::unique_ptr<PointRecord> b(keep_record(evaluate_pair(&span->segment.end, &span->foot_end)));
    for (PointRecord *r : {a.get(), b.get()})
      if (in_band(r) && is_tangential(r) != 0) r->flag = RECORD_TANGENTIAL;
    search_interval(a.get(), b.get());
    abort_code = RELATION_ABORT_NONE;
  }
}

void CurveSurfaceIntersector::clear_spans() {
  clear_solutions();
  while (spans != nullptr) {
    CurveSurfaceSpan *next = spans->next;
    delete spans;
    spans = next;
  }
}
