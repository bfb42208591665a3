#pragma once
// Axis-aligned blocks built by hand as one shell, laid out as the unit cube of the cube fixture
// (vertex i at the low or high coordinate by the bits of i, loops counter-clockwise seen from
// outside), with lines on the edges.
#include "geometry/entities/line_curve.h"
#include "geometry/entities/plane_surface.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/shell.h"
#include "model/topology/vertex.h"
#include "tests/model/topology/cube_fixture.h"

class Body;
class Region;

namespace block_fixture {

struct Block {
  Body *body = nullptr;  // null unless the caller gives the shell a region and a body
  Region *region = nullptr;
  Shell *shell = nullptr;
  Vertex *vertices[CubeModel::VERTEX_COUNT] = {};
  Edge *edges[CubeModel::EDGE_COUNT] = {};
  Face *faces[CubeModel::FACE_COUNT] = {};
};

// The block [lo, hi] as a shell of its own; a change step must be open. With planes, each face
// carries its outward plane, else no surface; a shared vertex stands for corner 0 when given.
inline Block block_shell(const Point3 &lo, const Point3 &hi, bool with_planes, Vertex *shared_corner0 = nullptr) {
  Block block;
  for (int i = 0; i < CubeModel::VERTEX_COUNT; ++i) {
    const Point3 p((i & 1) != 0 ? hi.x : lo.x, (i & 2) != 0 ? hi.y : lo.y, (i & 4) != 0 ? hi.z : lo.z);
    block.vertices[i] = i == 0 && shared_corner0 != nullptr ? shared_corner0 : new Vertex(new PointEntity(p));
  }
  Edge *edge_of[CubeModel::VERTEX_COUNT][CubeModel::VERTEX_COUNT] = {};
  int edge_count = 0;
  for (int f = 0; f < CubeModel::FACE_COUNT; ++f) {
    const int *corners = CUBE_FACE_CORNERS[f];
    HalfEdge *first = nullptr, *last = nullptr;
    for (int k = 0; k < CubeModel::CORNERS_PER_FACE; ++k) {
      const int a = corners[k], b = corners[(k + 1) % CubeModel::CORNERS_PER_FACE];
      const int low = a < b ? a : b, high = a < b ? b : a;
      Edge *&edge = edge_of[low][high];
      if (edge == nullptr) {
        const Point3 &from = block.vertices[low]->point->position, &to = block.vertices[high]->point->position;
        const UnitVector3 direction(Vector3(to.x - from.x, to.y - from.y, to.z - from.z));
        edge = new Edge(block.vertices[low], block.vertices[high], new LineCurve(&from, &direction), 0);
        for (Vertex *v : {block.vertices[low], block.vertices[high]})
          if (v->has_edge(edge) == 0) v->add_edge(edge);
        block.edges[edge_count++] = edge;
      }
      last = new HalfEdge(edge, a == low ? 0 : 1, last, nullptr);
      if (first == nullptr) first = last;
    }
    last->set_next(first);
    first->set_previous(last);
    PlaneSurface *plane = nullptr;
    if (with_planes) {
      // The corners of a face share one coordinate bit: the face's normal is that axis, outwards.
      const int common_high = corners[0] & corners[1] & corners[2] & corners[3];
      const int common_low = ~(corners[0] | corners[1] | corners[2] | corners[3]) & 7;
      const int bit = common_high != 0 ? common_high : common_low;
      const double sign = common_high != 0 ? 1.0 : -1.0;
      const UnitVector3 normal(Vector3(bit == 1 ? sign : 0.0, bit == 2 ? sign : 0.0, bit == 4 ? sign : 0.0));
      const Point3 root = block.vertices[corners[0]]->point->position;
      plane = new PlaneSurface(&root, &normal);
    }
    block.faces[f] = new Face(new Loop(first, nullptr), nullptr, plane, 0);
  }
  for (int f = 0; f + 1 < CubeModel::FACE_COUNT; ++f) block.faces[f]->set_next(block.faces[f + 1]);
  block.shell = new Shell(block.faces[0], nullptr, nullptr);
  return block;
}

// The block's edge between two corners, or null.
inline Edge *block_edge(const Block &block, int a, int b) {
  for (Edge *edge : block.edges)
    if ((edge->start_vertex == block.vertices[a] && edge->end_vertex == block.vertices[b]) ||
        (edge->start_vertex == block.vertices[b] && edge->end_vertex == block.vertices[a]))
      return edge;
  return nullptr;
}

}  // namespace block_fixture
