#pragma once
// A unit cube built by hand from the topology classes, for tests of the topology and of everything
// that walks it: 8 vertices at the corners of [0,1]^3 (vertex i at (i & 1, (i >> 1) & 1, (i >> 2) & 1)),
// 12 edges from the lower to the higher vertex index, 6 faces whose loops run counter-clockwise seen
// from outside, one shell, one region, one body. No geometry but the points.

#include <string>
#include <vector>

class Body;
class Edge;
class Face;
class HalfEdge;
class Loop;
class ModelObject;
class ObjectList;
class PointEntity;
class Region;
class Shell;
class Vertex;

struct CubeModel {
  static constexpr int VERTEX_COUNT = 8;
  static constexpr int EDGE_COUNT = 12;
  static constexpr int FACE_COUNT = 6;
  static constexpr int CORNERS_PER_FACE = 4;

  Body *body = nullptr;
  Region *region = nullptr;
  Shell *shell = nullptr;
  PointEntity *points[VERTEX_COUNT] = {};
  Vertex *vertices[VERTEX_COUNT] = {};
  Edge *edges[EDGE_COUNT] = {};
  Face *faces[FACE_COUNT] = {};
  Loop *loops[FACE_COUNT] = {};
  HalfEdge *half_edges[FACE_COUNT * CORNERS_PER_FACE] = {};
};

// The corners of each face, in loop order.
extern const int CUBE_FACE_CORNERS[CubeModel::FACE_COUNT][CubeModel::CORNERS_PER_FACE];

// Builds the cube; a change-log step must be open. With geometry, every edge carries a line from
// its start to its end vertex (parameters 0 to 1) and every face a plane whose normal points out.
CubeModel cube_build(bool with_geometry = false);

// Every object reachable from root through collect_references, root first, in a fixed order.
void topology_collect_graph(ModelObject *root, ObjectList *list);

// The graph reachable from root, one line per object in collect order, references written as
// indices in that order and values as numbers: equal dumps mean isomorphic graphs.
std::vector<std::string> topology_dump(ModelObject *root);

// A copy of the graph reachable from root through copy and fix_pointers, as the copy driver makes
// it; returns the copy of root. A step must be open.
ModelObject *topology_copy_graph(ModelObject *root);
