// Bringing an edge's curve and its half-edges' parameter curves into line with its vertices.
#include <cmath>
#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/surfaces/surface_def.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "operations/faces/face_surface_assignment.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"

namespace {

// The piece of the curve between the two parameters (curve parameters, low first), split at the
// given end points; null for a kind that does not split (an unbounded line or a whole ellipse).
CurveDef *curve_piece(const CurveDef *curve, double low, const Point3 &at_low, double high, const Point3 &at_high) {
  std::unique_ptr<CurveDef> rest(curve->clone());
  std::unique_ptr<CurveDef> before(rest->split_at(low, &at_low));
  if (before == nullptr) return nullptr;
  return rest->split_at(high, &at_high);
}

// The half-edge's own parameter curve moved so that its points at s0 and s1 are the surface
// parameters of p0 and p1, and cut to [s0, s1]; null when it has none of its own or its surface
// cannot be searched.
ParamCurveEntity *aligned_param_curve(const HalfEdge *half_edge, double s0, const Point3 &p0, double s1,
                                      const Point3 &p1) {
  const ParamCurveEntity *entity = half_edge->param_curve;
  if (entity == nullptr || entity->reference_index() != 0) return nullptr;
  ParamCurveDef copy;
  entity->definition(&copy);
  const SurfaceDef *surface = copy.surface();
  if (surface == nullptr || surface->is_parametric() == 0) return nullptr;
  Param2 uv0, uv1;
  copy.surface_param_of_point(&uv0, &p0, s0);
  copy.surface_param_of_point(&uv1, &p1, s1);
  if (copy.point_at(s0, &uv0) == nullptr || copy.point_at(s1, &uv1) == nullptr) return nullptr;
  std::unique_ptr<ParamCurveDef> before(copy.split_at(s0, &uv0));
  std::unique_ptr<ParamCurveDef> piece(copy.split_at(s1, &uv1));
  if (piece == nullptr || piece->spline() == nullptr) return nullptr;
  return new ParamCurveEntity(piece.get());
}

void redirect(HalfEdge *half_edge, CurveEntity *old_curve, CurveEntity *new_curve) {
  ParamCurveEntity *entity = half_edge != nullptr ? half_edge->param_curve : nullptr;
  if (entity == nullptr || entity->reference_index() == 0 || entity->referenced_curve() != old_curve) return;
  const int index = entity->reference_index();
  entity->set_reference(new_curve, std::abs(index), index < 0 ? 1 : 0, &entity->offset());
}

}  // namespace

void edge_align_param_curves(Edge *edge) {
  if (edge->curve == nullptr) return;
  edge->set_start_vertex(edge->start_vertex);
  edge->set_end_vertex(edge->end_vertex);
  double t0 = 0.0, t1 = 0.0;
  edge->start_param(&t0);
  edge->end_param(&t1);
  const Point3 *start = edge->start_position();
  const Point3 *end = edge->end_position();
  if (start == nullptr || end == nullptr) return;
  const Point3 p0 = *start;
  const Point3 p1 = *end;

  HalfEdge *along = edge->half_edge;
  if (along != nullptr && along->sense != 0 && along->partner != nullptr) along = along->partner;
  HalfEdge *against = along != nullptr && along->partner != along ? along->partner : nullptr;

  const CurveDef *curve = edge->curve->definition();
  const double flip = edge->sense != 0 ? -1.0 : 1.0;
  const double speed = curve->speed_at(flip * t0, 0, 0);
  const double tolerance = speed > 0.0 ? g_resolution / speed : g_resolution;
  if (curve->is_closed() != 0 && t0 + tolerance > t1) {
    if (curve->is_periodic() != 0) {
      t1 += curve->period();
    } else {
      Interval range;
      curve->param_range(&range, nullptr);
      t1 = edge->sense != 0 ? -range.low : range.high;
    }
  }

  if (edge->start_vertex->point != edge->end_vertex->point) {
    // In the curve's own parameter, low end first.
    const double low = edge->sense != 0 ? -t1 : t0;
    const double high = edge->sense != 0 ? -t0 : t1;
    const Point3 &at_low = edge->sense != 0 ? p1 : p0;
    const Point3 &at_high = edge->sense != 0 ? p0 : p1;
    std::unique_ptr<CurveDef> piece(curve_piece(curve, low, at_low, high, at_high));
    if (piece != nullptr) {
      CurveEntity *old_curve = edge->curve;
      CurveEntity *new_curve = curve_def_make_entity(piece.get());
      // The new curve gains its uses before the old one may lose its last.
      redirect(along, old_curve, new_curve);
      redirect(against, old_curve, new_curve);
      edge->set_curve(new_curve);
    }
  }

  if (along != nullptr)
    if (ParamCurveEntity *aligned = aligned_param_curve(along, t0, p0, t1, p1)) along->set_param_curve(aligned);
  if (against != nullptr)
    if (ParamCurveEntity *aligned = aligned_param_curve(against, -t1, p1, -t0, p0)) against->set_param_curve(aligned);
}
