/*
 * Duplicates edges and half-edges onto fresh topology, so the copy can be moved without touching
 * the source. The end points are transformed and swapped first, then the vertices, the curve and
 * the edge are built on them; the half-edge copy wraps one such edge.
 */
#include "sweep/sweep_edge_copy.h"

#include <memory>
#include <utility>

#include "geometry/curves/curve_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/spline/curve_def_approximate.h"
#include "geometry/spline/spline_curve_def.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "runtime/values/transform.h"
#include "spline/curves/spline_curve_data.h"

namespace {

Point3 moved(const Point3 *p, const Transform *transform) {
  Point3 out;
  return point3_transform(out, *p, transform);
}

// The curve's copy under the transform, reversed with flip set.
CurveDef *curve_copy(const CurveDef *curve, const Transform *transform, bool flip, int remake_spline) {
  // A spline is rebuilt from data transformed and reversed in place; if no data comes back, the
  // plain clone below takes over.
  if (remake_spline != 0 && curve->kind() == CURVE_SPLINE) {
    Interval range;
    curve->param_range(&range, nullptr);
    SplineCurveData *data = curve_def_approximate(curve, range, 0.0, nullptr);
    if (data != nullptr) {
      SplineCurveData::transform(data, transform);
      if (flip) SplineCurveData::reverse(data);
      return new SplineCurveDef(data, 0.0, nullptr, nullptr, nullptr, nullptr);
    }
  }
  CurveDef *copy = curve->clone();
  if (transform != nullptr) copy->transform(transform);
  if (flip) copy->reverse();
  return copy;
}

}  // namespace

void sweep_edge_copy(Edge **out, const Edge *edge, const Transform *transform, int reverse, int remake_spline) {
  Point3 start = moved(edge->start_position(), transform);
  Point3 end = moved(edge->end_position(), transform);
  if (reverse != 0) std::swap(start, end);
  auto *first = new Vertex(new PointEntity(start));
  // Closedness is judged by vertex identity, not by position, so a closed source stays closed on
  // one vertex.
  Vertex *last = edge->start_vertex == edge->end_vertex ? first : new Vertex(new PointEntity(end));
  CurveEntity *curve = nullptr;
  if (const CurveDef *definition = edge->curve != nullptr ? edge->curve->definition() : nullptr) {
    // Sense and reverse cancel: with both 1 the curve already runs the copy's way and is not
    // flipped. The temporary definition is deleted at the end of this block.
    const std::unique_ptr<CurveDef> copy(curve_copy(definition, transform, edge->sense != reverse, remake_spline));
    curve = curve_def_make_entity(copy.get());
  }
  *out = new Edge(first, last, curve, 0);
}

void sweep_half_edge_copy(HalfEdge **out, const HalfEdge *half_edge, const Transform *transform, int along_use) {
  Edge *edge = nullptr;
  sweep_edge_copy(&edge, half_edge->edge, transform, along_use != 0 ? half_edge->sense : 0, 0);
  auto *copy = new HalfEdge(edge, along_use != 0 ? 0 : half_edge->sense, nullptr, nullptr);
  // Linked to itself, the half-edge forms a ring of one.
  copy->set_next(copy);
  copy->set_previous(copy);
  *out = copy;
}
