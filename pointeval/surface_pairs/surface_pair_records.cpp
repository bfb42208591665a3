// The result records of the surface-pair problem: curves and isolated contact points.

#include "geometry/surfaces/surface_intersection_record.h"
#include "pointeval/surface_pairs/surface_pair_problem.h"
#include "pointeval/evaluation/surface_point.h"
#include "geometry/curves/curve_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "pointeval/surface_pairs/param_curve_on_surface.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spline_curve_data.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"

namespace {

// The fit tolerance the parameter curves of the records carry: they are the images of curves
// lying on their surfaces, not approximations of them.
constexpr double RECORD_PARAM_CURVE_FIT = 0.0;

// The node's shared end point, made at the middle of its pair on first use.
IntersectionEndPoint *node_end_point(FoundPointNode *node) {
  if (node == nullptr) return nullptr;
  if (node->end_point == nullptr) {
    const Point3 at = static_cast<SurfacePairConic *>(node->point)->pair.midpoint();
    node->end_point = new IntersectionEndPoint(at);
    intersection_end_point_hold(node->end_point);
  }
  return node->end_point;
}

}  // namespace

void SurfacePairProblem::record_curve(CurveDef *curve, ParamCurveData *on_a,
                                      ParamCurveData *on_b, int e, FoundPointNode *start,
                                      FoundPointNode *end) {
  // A curve definition that could not be had arrives as null: nothing is recorded for it.
  if (curve == nullptr) raise_error(MSG_POOL_NO_MEMORY);
  IntersectionEndPoint *start_point = node_end_point(start);
  IntersectionEndPoint *end_point = node_end_point(end);
  SurfaceIntersection *record = new SurfaceIntersection(curve, results, start_point, end_point);
  results = record;
  // The record spans the whole curve, whatever the end points project to.
  Interval range;
  curve->param_range(&range, nullptr);
  record->start_param = range.low;
  record->end_param = range.high;
  if (e != 0) {
    record->kind = e == 1 ? SSI_SAME_NORMALS : SSI_OPPOSITE_NORMALS;
    for (auto &half : record->relation) half[0] = half[1] = REL_NONE;
  }
  if (on_a != nullptr)
    record->param_curve_a = new ParamCurveDef(on_a, RECORD_PARAM_CURVE_FIT, adaptor_a->surface);
  if (on_b != nullptr)
    record->param_curve_b = new ParamCurveDef(on_b, RECORD_PARAM_CURVE_FIT, adaptor_b->surface);
}

void SurfacePairProblem::emit_isolated_points() {
  for (FoundPointNode *node = isolated_points; node != nullptr; node = node->next) {
    auto *conic = static_cast<SurfacePairConic *>(node->point);
    SurfacePointPair &pair = conic->pair;
    const Point3 at = pair.midpoint();
    SurfaceIntersection *record = new SurfaceIntersection(&at, results);
    results = record;
    const bool singular = conic->kind == CONIC_KIND_SINGULAR_POINT ||
                          conic->gradient_squared() < g_direction_tolerance * g_direction_tolerance;
    if (!singular || conic->is_point_like()) continue;
    Vector3 n1;
    Vector3 n2;
    pair.first.normal(n1);
    pair.second.normal(n2);
    const bool same_normals = vec3_dot(n1, n2) > 0.0;
    record->kind = same_normals ? SSI_SAME_NORMALS : SSI_OPPOSITE_NORMALS;
    // The conic is the first surface's distance from the second along its normal: A > 0 at a
    // contact puts the first surface in front of the second.
    const int first = pair.first.adaptor == adaptor_a ? 0 : 1;
    const int code = conic->principal().A > 0.0 ? REL_IN_FRONT : REL_BEHIND;
    const int other_code = code == REL_IN_FRONT ? REL_BEHIND : REL_IN_FRONT;
    for (int half = 0; half < 2; ++half) {
      record->relation[half][first] = code;
      record->relation[half][1 - first] = same_normals ? other_code : code;
    }
  }
}

void SurfacePairProblem::add_boundary_piece(CurveDef **curve, double a, double b, int e,
                                            FoundPointNode *start, FoundPointNode *end) {
  const SurfaceDef *surface_a = adaptor_a->surface, *surface_b = adaptor_b->surface;
  ParamCurveData *on_a = nullptr, *on_b = nullptr;
  const ParamCurveData *taken_a = nullptr, *taken_b = nullptr;
  bool changed = false;
  auto *spline = (*curve)->kind() == CURVE_SPLINE ? static_cast<SplineCurveDef *>(*curve) : nullptr;
  if (spline != nullptr) {
    // The curve's own parameter splines, each given to the surface it names.
    const SurfaceDef *named[2] = {spline->surface1(), spline->surface2()};
    const ParamCurveData *own[2] = {spline->param_spline1(), spline->param_spline2()};
    for (int i = 0; i < 2; ++i) {
      if (named[i] == nullptr || own[i] == nullptr) continue;
      if (taken_a == nullptr && named[i]->equals(surface_a) != 0) {
        taken_a = own[i];
        changed = changed || i != 0;
      } else if (taken_b == nullptr && named[i]->equals(surface_b) != 0) {
        taken_b = own[i];
        changed = changed || i != 1;
      }
    }
  }
  if (taken_a == nullptr && surface_a->is_parametric() != 0) {
    on_a = fit_param_curve_on_surface(*curve, a, b, adaptor_a);
    changed = true;
  }
  if (taken_b == nullptr && surface_b->is_parametric() != 0) {
    on_b = fit_param_curve_on_surface(*curve, a, b, adaptor_b);
    changed = true;
  }
  if (spline != nullptr) {
    if (!changed) {
      record_curve(*curve, nullptr, nullptr, e, start, end);
      return;
    }
    // The new definition holds its parameter splines in its implementation's sense: fitted ones
    // follow the handle, which runs against it when reversed.
    if (spline->is_reversed()) {
      if (on_a != nullptr) ParamCurveData::reverse(on_a);
      if (on_b != nullptr) ParamCurveData::reverse(on_b);
    }
    if (taken_a != nullptr) on_a = ParamCurveData::copy(taken_a);
    if (taken_b != nullptr) on_b = ParamCurveData::copy(taken_b);
    auto *joined = new SplineCurveDef(SplineCurveData::copy(spline->spline()),
                                      spline->fit_tolerance(), surface_a, surface_b, on_a, on_b);
    if (spline->is_reversed()) joined->reverse();
    delete *curve;
    *curve = joined;
    record_curve(*curve, nullptr, nullptr, e, start, end);
    return;
  }
  record_curve(*curve, on_a, on_b, e, start, end);
  // A piece of a curve that is not split is bounded by the parameters handed on with it.
  results->start_param = a;
  results->end_param = b;
}
