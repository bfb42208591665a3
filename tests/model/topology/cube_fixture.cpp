/*
 * Builds a unit cube out of topology objects and offers ways to walk, print and copy any object
 * graph. The builder goes from points and vertices up to the body, creating each edge when a face
 * first needs it and sharing it with the second face. The walk gathers objects into a list, and an
 * object's position in that list serves as its identity: the dump prints references as such
 * positions, and the copy uses them to reconnect the new objects.
 */
#include "tests/model/topology/cube_fixture.h"

#include <cstdio>
#include <map>
#include <utility>

#include "geometry/entities/line_curve.h"
#include "geometry/entities/plane_surface.h"
#include "model/attributes/attribute.h"
#include "model/attributes/vertex_edge_list_attribute.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/face_group.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_refs.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"

// Neighbouring corners differ in a single bit, so every step along a row is a cube edge. The two
// faces that share an edge run along it in opposite directions: face 0 goes from 3 to 1, face 5
// from 1 to 3. A changed row must keep both properties.
const int CUBE_FACE_CORNERS[CubeModel::FACE_COUNT][CubeModel::CORNERS_PER_FACE] = {
    {0, 2, 3, 1},  // z = 0
    {4, 5, 7, 6},  // z = 1
    {0, 1, 5, 4},  // y = 0
    {2, 6, 7, 3},  // y = 1
    {0, 4, 6, 2},  // x = 0
    {1, 3, 7, 5},  // x = 1
};

CubeModel cube_build(bool with_geometry) {
  CubeModel cube;
  for (int i = 0; i < CubeModel::VERTEX_COUNT; ++i) {
    // The bits of the index are the coordinates: vertex 6 (binary 110) lies at (0, 1, 1).
    cube.points[i] = new PointEntity(i & 1, (i >> 1) & 1, (i >> 2) & 1);
    cube.vertices[i] = new Vertex(cube.points[i]);
  }
  // Finds an edge by its two vertex indices, lower first, so that both faces arrive at the same
  // key. The 24 face sides thus yield 12 edges.
  std::map<std::pair<int, int>, Edge *> edge_of;
  int edge_count = 0;
  for (int f = 0; f < CubeModel::FACE_COUNT; ++f) {
    HalfEdge *first = nullptr;
    HalfEdge *last = nullptr;
    for (int k = 0; k < CubeModel::CORNERS_PER_FACE; ++k) {
      const int a = CUBE_FACE_CORNERS[f][k];
      const int b = CUBE_FACE_CORNERS[f][(k + 1) % CubeModel::CORNERS_PER_FACE];
      const std::pair<int, int> key(a < b ? a : b, a < b ? b : a);
      // A reference into the map: looking up a new key inserts a null entry, and the assignment
      // further down fills it for the second face to find.
      Edge *&edge = edge_of[key];
      if (edge == nullptr) {
        CurveEntity *line = nullptr;
        if (with_geometry) {
          const Point3 &from = cube.points[key.first]->position;
          const Point3 &to = cube.points[key.second]->position;
          // The ends lie exactly 1 apart, so the unit direction spans the whole edge and the
          // line's parameter runs from 0 to 1.
          const UnitVector3 direction(Vector3(to.x - from.x, to.y - from.y, to.z - from.z));
          line = new LineCurve(&from, &direction);
        }
        edge = new Edge(cube.vertices[key.first], cube.vertices[key.second], line, 0);
        cube.vertices[key.first]->add_edge(edge);
        cube.vertices[key.second]->add_edge(edge);
        cube.edges[edge_count++] = edge;
      }
      // Sense 0 means the face runs from the lower to the higher index. Face 0 going from 3 to 1
      // has key (1, 3) and gets sense 1. The previous half-edge is passed in, null for the first,
      // so the chain grows as the corners are visited.
      last = new HalfEdge(edge, a == key.first ? 0 : 1, last, nullptr);
      if (first == nullptr) first = last;
      cube.half_edges[f * CubeModel::CORNERS_PER_FACE + k] = last;
    }
    // Joins the two open ends, turning the chain of four into a ring.
    last->set_next(first);
    first->set_previous(last);
    cube.loops[f] = new Loop(first, nullptr);
    SurfaceEntity *plane = nullptr;
    if (with_geometry) {
      // The faces come in pairs across z, y and x, the lower side of each pair first.
      const Point3 &corner = cube.points[CUBE_FACE_CORNERS[f][0]]->position;
      // Face 3 gives pair 1 and an odd index, hence side 1.0 and normal (0, 1, 0), pointing out of
      // the cube at y = 1. Reordering the corner table would break this arithmetic.
      const int pair = f / 2;
      const double side = f % 2 == 0 ? -1.0 : 1.0;
      const UnitVector3 normal(pair == 2 ? side : 0.0, pair == 1 ? side : 0.0, pair == 0 ? side : 0.0);
      plane = new PlaneSurface(&corner, &normal);
    }
    cube.faces[f] = new Face(cube.loops[f], nullptr, plane, 0);
  }
  // Stops one short of the end, so the last face keeps no successor. The chain is complete before
  // the shell is given its first face.
  for (int f = 0; f + 1 < CubeModel::FACE_COUNT; ++f) cube.faces[f]->set_next(cube.faces[f + 1]);
  cube.shell = new Shell(cube.faces[0], nullptr, nullptr);
  cube.region = new Region(cube.shell, nullptr);
  cube.body = new Body(cube.region);
  return cube;
}

void topology_collect_graph(ModelObject *root, ObjectList *list) {
  list->add(root);
  // The list is both result and work queue: count() is read again on each pass because the call
  // appends to it. The graph contains cycles, so the loop ends only because an object already
  // listed is not added again.
  for (int i = 0; i < list->count(); ++i) list->get(i)->collect_references(list);
}

namespace {

struct Dumper {
  ObjectList *list;
  std::string line;
  // Prints the object's position in the list instead of its address, which makes dumps of two
  // separate graphs comparable.
  void ref(const char *label, const ModelObject *object) {
    char text[64];
    std::snprintf(text, sizeof text, " %s=%d", label, object_list_index_of(list, const_cast<ModelObject *>(object)));
    line += text;
  }
  void value(const char *label, double v) {
    char text[64];
    std::snprintf(text, sizeof text, " %s=%g", label, v);
    line += text;
  }
};

}  // namespace

std::vector<std::string> topology_dump(ModelObject *root) {
  ObjectList list;
  topology_collect_graph(root, &list);
  std::vector<std::string> dump;
  for (int i = 0; i < list.count(); ++i) {
    ModelObject *object = list.get(i);
    // The root is at position 0, so a region belonging to a root body prints "body=0".
    Dumper d{&list, object->type_name()};
    d.ref("attribute", object->first_attribute);
    // Classes without a branch here, such as the line and plane of a cube built with geometry,
    // show only their type name and attribute. Two graphs that differ just in those shapes give
    // equal dumps.
    if (topology_is<Body>(object)) {
      auto *o = static_cast<Body *>(object);
      d.ref("region", o->first_region);
      d.ref("wire", o->first_wire);
    } else if (topology_is<Region>(object)) {
      auto *o = static_cast<Region *>(object);
      d.ref("next", o->next);
      d.ref("shell", o->first_shell);
      d.ref("body", o->body);
    } else if (topology_is<Shell>(object)) {
      auto *o = static_cast<Shell *>(object);
      d.ref("next", o->next);
      d.ref("group", o->first_group);
      d.ref("face", o->first_ungrouped_face);
      d.ref("region", o->region);
    } else if (topology_is<FaceGroup>(object)) {
      auto *o = static_cast<FaceGroup *>(object);
      d.ref("parent", o->parent);
      d.ref("next", o->next);
      d.ref("child", o->first_child);
      d.ref("face", o->first_own_face);
    } else if (topology_is<Face>(object)) {
      auto *o = static_cast<Face *>(object);
      d.ref("next", o->next);
      d.ref("loop", o->first_loop);
      d.ref("shell", o->shell);
      d.ref("group", o->face_group);
      d.value("flags", o->flags);
    } else if (topology_is<Loop>(object)) {
      auto *o = static_cast<Loop *>(object);
      d.ref("next", o->next);
      d.ref("half_edge", o->first_half_edge);
      d.ref("face", o->face);
    } else if (topology_is<Wire>(object)) {
      auto *o = static_cast<Wire *>(object);
      d.ref("next", o->next);
      d.ref("half_edge", o->first_half_edge);
      d.ref("body", o->body);
    } else if (topology_is<HalfEdge>(object)) {
      auto *o = static_cast<HalfEdge *>(object);
      d.ref("next", o->next);
      d.ref("previous", o->previous);
      d.ref("partner", o->partner);
      d.ref("edge", o->edge);
      d.value("sense", o->sense);
      d.ref("owner", o->owner);
    } else if (topology_is<Edge>(object)) {
      auto *o = static_cast<Edge *>(object);
      d.ref("start", o->start_vertex);
      d.ref("end", o->end_vertex);
      d.ref("half_edge", o->half_edge);
      d.value("sense", o->sense);
    } else if (topology_is<Vertex>(object)) {
      auto *o = static_cast<Vertex *>(object);
      // One entry per edge in stored order, so the same edges held in another order make the dumps
      // differ.
      for (int k = 0; k < o->edge_count(); ++k) d.ref("edge", o->edge(k));
      d.ref("point", o->point);
    } else if (topology_is<PointEntity>(object)) {
      auto *o = static_cast<PointEntity *>(object);
      d.value("uses", o->use_count);
      d.value("x", o->position.x);
      d.value("y", o->position.y);
      d.value("z", o->position.z);
    } else if (topology_is<Attribute>(object)) {
      auto *o = static_cast<Attribute *>(object);
      d.ref("next", o->next);
      d.ref("previous", o->previous);
      d.ref("owner", o->owner);
      if (topology_is<VertexEdgeListAttribute>(object)) {
        auto *list_attribute = static_cast<VertexEdgeListAttribute *>(object);
        d.value("capacity", list_attribute->capacity);
      }
    }
    dump.push_back(d.line);
  }
  return dump;
}

ModelObject *topology_copy_graph(ModelObject *root) {
  ObjectList list;
  topology_collect_graph(root, &list);
  const int count = list.count();
  std::vector<ModelObject *> table(static_cast<std::size_t>(count));
  // All copies are made before any is fixed. A fresh copy holds list positions in place of
  // pointers, and table[i] is the copy of list object i; fixing earlier would look up slots that
  // are still null.
  for (int i = 0; i < count; ++i) table[static_cast<std::size_t>(i)] = list.get(i)->copy(&list);
  for (ModelObject *copy : table) copy->fix_pointers(table.data());
  // The walk lists the root first, so slot 0 holds its copy.
  return table[0];
}
