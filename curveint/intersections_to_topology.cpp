// New vertices and edges for the meetings of an edge with another curve.

#include <memory>

#include "curveint/edge_intersect_edge.h"
#include "geometry/curves/curve_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "model/objects/object_list.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"

// Returns 1 for a null edge or output list and 0 otherwise; a null record list adds nothing.
// Records are taken singly as vertices or in pairs as edges: with records A, B, C where only A is
// coincident after it, out receives an edge from A to B and then a vertex at C.
int intersections_to_topology(Edge *edge, const CurvePairPoint *list, ObjectList *out) {
  if (edge == nullptr || out == nullptr) return 1;
  if (list == nullptr) return 0;
  const CurveDef *curve = edge->curve != nullptr ? edge->curve->definition() : nullptr;
  std::unique_ptr<CurveDef> copy(curve != nullptr ? curve->clone() : nullptr);
  for (const CurvePairPoint *r = list; r != nullptr; r = r->next) {
    // A stretch needs a second record to end it and a curve to lie on, so a last record or a
    // curveless edge yields a vertex instead.
    if (r->relation_after == PAIR_COINCIDENT && r->next != nullptr && copy != nullptr) {
      const CurvePairPoint *end = r->next;
      // The records run along the curve; an edge of sense 1 runs against it.
      const Point3 &from = edge->sense != 0 ? end->position : r->position;
      const Point3 &to = edge->sense != 0 ? r->position : end->position;
      auto *piece = new Edge(new Vertex(new PointEntity(from)), new Vertex(new PointEntity(to)),
                             curve_def_make_entity(copy.get()), edge->sense);
      out->add(piece);
      r = end;
    } else {
      out->add(new Vertex(new PointEntity(r->position)));
    }
  }
  return 0;
}
