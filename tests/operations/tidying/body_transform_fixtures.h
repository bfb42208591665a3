#pragma once
// Bodies for the tests of body transforms: a wire edge whose half-edge a shell owns, and three
// plane faces about one edge.

#include <vector>

#include "geometry/entities/line_curve.h"
#include "geometry/entities/plane_surface.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/vertex.h"

namespace body_transform_fixture {

// An edge from the vertex to the tip along a line, whose one half-edge the shell owns.
inline Edge *shell_wire_edge(Shell *shell, Vertex *from, const Point3 &tip) {
  Vertex *tip_vertex = new Vertex(new PointEntity(tip));
  const Point3 &start = from->point->position;
  const UnitVector3 direction(Vector3(tip.x - start.x, tip.y - start.y, tip.z - start.z));
  Edge *wire_edge = new Edge(from, tip_vertex, new LineCurve(&start, &direction), 0);
  from->add_edge(wire_edge);
  HalfEdge *half_edge = new HalfEdge(wire_edge, 0, nullptr, nullptr);
  half_edge->set_shell(shell);
  return wire_edge;
}

// Three faces on planes through the x axis with normals z, y - z and y + z, in one shell of a
// body; each holds one use of the edge from the origin to (1, 0, 0), sense 0, in a loop of its own.
// The faces leave the edge at 0, 225 and 315 degrees about it, so the partner ring is in radial
// order.
struct ThreePlanes {
  Body *body = nullptr;
  Edge *edge = nullptr;
  std::vector<HalfEdge *> uses;  // in partner ring order
};

inline ThreePlanes three_planes_about_an_edge() {
  ThreePlanes result;
  const Point3 start(0, 0, 0), end(1, 0, 0);
  const UnitVector3 along(1, 0, 0);
  result.edge = new Edge(new Vertex(new PointEntity(start)), new Vertex(new PointEntity(end)),
                         new LineCurve(&start, &along), 0);
  Face *faces = nullptr;
  for (const UnitVector3 normal : {UnitVector3(0, 0, 1), UnitVector3(0, 1, -1), UnitVector3(0, 1, 1)}) {
    HalfEdge *use = new HalfEdge(result.edge, 0, nullptr, nullptr);
    use->set_next(use);
    use->set_previous(use);
    faces = new Face(new Loop(use, nullptr), faces, new PlaneSurface(&start, &normal), 0);
    result.uses.push_back(use);
  }
  result.edge->set_half_edge(result.uses[0]);
  for (int i = 0; i < 3; ++i) result.uses[i]->set_partner(result.uses[(i + 1) % 3]);
  result.body = new Body();
  Region *region = new Region(new Shell(faces, nullptr, nullptr), nullptr);
  result.body->set_first_region(region);
  region->set_body(result.body);
  return result;
}

}  // namespace body_transform_fixture
