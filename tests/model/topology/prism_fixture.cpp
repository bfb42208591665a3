/*
 * Builds a closed solid from a polygon outline: a bottom and a top copy of its corners, a face
 * over each, and a side face per outline segment. The builder lays out the vertices first because
 * faces name corners by index. A map shared by all face calls makes two faces that meet use one
 * edge. The faces are then chained and hung under shell, region and body.
 */
#include "tests/model/topology/prism_fixture.h"

#include <map>
#include <utility>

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

namespace {

// One planar face over the corners (indices into the prism's vertices, counter-clockwise seen
// from outside), sharing edges through edge_of.
Face *prism_face(PrismModel &prism, const std::vector<int> &corners, std::map<std::pair<int, int>, Edge *> &edge_of) {
  // The corner list must not be empty, because the ring is closed through last after the loop.
  HalfEdge *first = nullptr;
  HalfEdge *last = nullptr;
  const int n = static_cast<int>(corners.size());
  // Newell's sum gives a vector along the normal, twice the area long. For the unit square (0,0),
  // (1,0), (1,1), (0,1) at z = 0 only the third side adds to z, (1 - 0) * (1 + 1) = 2, so the
  // normal is +z.
  Vector3 newell(0, 0, 0);
  for (int k = 0; k < n; ++k) {
    const int a = corners[k];
    const int b = corners[(k + 1) % n];
    const Point3 &pa = prism.vertices[a]->point->position;
    const Point3 &pb = prism.vertices[b]->point->position;
    newell.x += (pa.y - pb.y) * (pa.z + pb.z);
    newell.y += (pa.z - pb.z) * (pa.x + pb.x);
    newell.z += (pa.x - pb.x) * (pa.y + pb.y);
    // The smaller index goes first, so both faces at an edge, which run along it in opposite
    // directions, find the same entry.
    const std::pair<int, int> key(a < b ? a : b, a < b ? b : a);
    Edge *&edge = edge_of[key];
    if (edge == nullptr) {
      const Point3 &from = prism.vertices[key.first]->point->position;
      const Point3 &to = prism.vertices[key.second]->point->position;
      const UnitVector3 direction(Vector3(to.x - from.x, to.y - from.y, to.z - from.z));
      edge = new Edge(prism.vertices[key.first], prism.vertices[key.second], new LineCurve(&from, &direction), 0);
      prism.vertices[key.first]->add_edge(edge);
      prism.vertices[key.second]->add_edge(edge);
      prism.edges.push_back(edge);
    }
    // Sense 0 runs from the lower to the higher vertex index, as the edge does; 1 runs against it.
    last = new HalfEdge(edge, a == key.first ? 0 : 1, last, nullptr);
    if (first == nullptr) first = last;
  }
  last->set_next(first);
  first->set_previous(last);
  const UnitVector3 normal(newell);
  const Point3 root = prism.vertices[corners[0]]->point->position;
  return new Face(new Loop(first, nullptr), nullptr, new PlaneSurface(&root, &normal), 0);
}

}  // namespace

// The outline must be counter-clockwise and the height positive for normals to point out. A
// triangle gives 6 vertices, 9 edges and 5 faces.
PrismModel prism_build(const std::vector<PrismCorner> &outline, double height) {
  PrismModel prism;
  const int n = static_cast<int>(outline.size());
  for (double z : {0.0, height})
    for (const PrismCorner &c : outline) prism.vertices.push_back(new Vertex(new PointEntity(c.x, c.y, z)));
  std::map<std::pair<int, int>, Edge *> edge_of;
  std::vector<Face *> faces;
  std::vector<int> bottom, top;
  // The bottom is seen from below, so its corners run backwards; this turns its normal to -z.
  for (int i = n - 1; i >= 0; --i) bottom.push_back(i);
  for (int i = 0; i < n; ++i) top.push_back(n + i);
  faces.push_back(prism_face(prism, bottom, edge_of));
  faces.push_back(prism_face(prism, top, edge_of));
  for (int i = 0; i < n; ++i) {
    // The last side wraps round: with n = 4 and i = 3 its corners are 3, 0, 4, 7.
    const int j = (i + 1) % n;
    faces.push_back(prism_face(prism, {i, j, n + j, n + i}, edge_of));
  }
  for (size_t f = 0; f + 1 < faces.size(); ++f) faces[f]->set_next(faces[f + 1]);
  prism.shell = new Shell(faces[0], nullptr, nullptr);
  prism.region = new Region(prism.shell, nullptr);
  prism.body = new Body(prism.region);
  return prism;
}
