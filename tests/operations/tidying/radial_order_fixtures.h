#pragma once
// An edge along the x axis used by several faces, for the tests of the radial order: each face on
// a plane or another surface through the edge, holding one half-edge of it in a loop of its own.

#include <cmath>
#include <vector>

#include "geometry/entities/line_curve.h"
#include "geometry/entities/plane_surface.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"

namespace radial_order_fixture {

// An edge along the x axis from -1 to 1, so that its middle is the origin.
inline Edge *x_axis_edge() {
  const Point3 start(-1.0, 0.0, 0.0), end(1.0, 0.0, 0.0);
  const UnitVector3 along(1.0, 0.0, 0.0);
  return new Edge(new Vertex(new PointEntity(start)), new Vertex(new PointEntity(end)), new LineCurve(&start, &along),
                  0);
}

// A face on the surface holding one half-edge of the edge, in a loop of its own.
inline HalfEdge *face_use(Edge *edge, int sense, SurfaceEntity *surface, int face_sense) {
  HalfEdge *half_edge = new HalfEdge(edge, sense, nullptr, nullptr);
  half_edge->set_next(half_edge);
  half_edge->set_previous(half_edge);
  new Face(new Loop(half_edge, nullptr), nullptr, surface, face_sense);
  return half_edge;
}

// A plane through the x axis whose face leaves the edge towards (0, cos a, sin a) for a use with
// these senses: the side direction is the sign-corrected normal cross the x axis.
inline HalfEdge *plane_use_at(Edge *edge, double angle, int sense, int face_sense) {
  const double sign = (sense == 1) != (face_sense == 1) ? -1.0 : 1.0;
  const Point3 origin(0.0, 0.0, 0.0);
  const UnitVector3 normal(0.0, -sign * std::sin(angle), sign * std::cos(angle));
  return face_use(edge, sense, new PlaneSurface(&origin, &normal), face_sense);
}

// Links the uses into the edge's partner ring in the order given, the first as the edge's own.
inline void link_ring(Edge *edge, const std::vector<HalfEdge *> &uses) {
  edge->set_half_edge(uses[0]);
  for (std::size_t i = 0; i < uses.size(); ++i) uses[i]->set_partner(uses.size() > 1 ? uses[(i + 1) % uses.size()] : nullptr);
}

// The edge's partner ring from its first half-edge, at most 16 of them.
inline std::vector<HalfEdge *> ring_from_edge(const Edge *edge) {
  std::vector<HalfEdge *> ring;
  HalfEdge *member = edge->half_edge;
  while (member != nullptr && ring.size() < 16) {
    ring.push_back(member);
    member = member->partner;
    if (member == edge->half_edge) break;
  }
  return ring;
}

}  // namespace radial_order_fixture
