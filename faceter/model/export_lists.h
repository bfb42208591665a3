#pragma once
// The exported form of a mesh that the host receives from a MeshHandle, may edit and hands back:
// a counted list of polygon nodes, each a counted list of vertex nodes over FacetVertex records of
// one VertexLayoutObject's layout. A vertex node is one holder of its vertex's count, so a vertex
// shared by polygons (or by a mesh) lives until its last holder lets go.
//
// Every node and list holder comes from the runtime's heap: the host frees a single record with
// lib_free_faceter_record, whole lists with ExportPolygonList::destroy. Null holders, nodes and
// arguments make every operation do nothing (or give 0 or null). The record sizes reported are
// the real ones on x86-64: a list holder 24 bytes, a polygon node 40, a vertex node 16.

#include <cstdint>

#include "faceter/facet_mesh.h"

class VertexLayoutObject;
struct Point3;
struct Vector3;

class ExportVertex : public FacetExportVertex {
 public:
  // A node sharing other's vertex (its count raised by one); null for null.
  static ExportVertex *share(const ExportVertex *other);
  // A node over a new vertex of the layout object's pool with count 1; null without a layout
  // object or layout, or when a pool or the heap refuses.
  static ExportVertex *create(VertexLayoutObject *layout_object);

  // The count one lower; the vertex goes back to the current export layout's pool when the
  // count is no longer above zero.
  static void release(ExportVertex *node);
  // release with layout_object as the current export layout object, then the node is freed.
  static void release_with(ExportVertex *node, VertexLayoutObject *layout_object);
  // The old vertex loses this holder (it is not freed); the new one gains it.
  static void set_vertex(ExportVertex *node, FacetVertex *vertex);
  static int set_position(ExportVertex *node, const Point3 *position);
  static int get_position(const ExportVertex *node, Point3 *out);
  // Written only when the layout carries the normal field.
  static void set_normal(ExportVertex *node, const VertexLayoutObject *layout_object, const Vector3 *normal);
  static int get_normal(const ExportVertex *node, const VertexLayoutObject *layout_object, Vector3 *out);
  // The field's bytes (size by type) in or out when the layout holds it; id 0 is the position.
  static void set_field(ExportVertex *node, const VertexLayoutObject *layout_object, int32_t id, const void *data);
  static int get_field(const ExportVertex *node, const VertexLayoutObject *layout_object, int32_t id,
                       void **data);

  ExportVertex *next_node() const { return static_cast<ExportVertex *>(next); }
};

class ExportPolygon : public FacetExportPolygon {
 public:
  // An empty node holding a counted reference to the layout object; null when the heap refuses.
  static ExportPolygon *create(VertexLayoutObject *layout_object);
  // A node that the mesh conversion made, its layout object gaining this holder; null for null.
  static ExportPolygon *adopt(FacetExportPolygon *node);

  static void push_front(ExportPolygon *polygon, ExportVertex *node);
  static ExportVertex *push_back(ExportPolygon *polygon, ExportVertex *node);
  static ExportVertex *pop_front(ExportPolygon *polygon);
  // With check set, nothing when node is in the list already or after is not in it.
  static void insert_after(ExportPolygon *polygon, ExportVertex *node, ExportVertex *after, int check);
  // The real flat size of the holder record (a polygon node).
  static int record_size();
  // Releases and frees every vertex node (only vertices whose count reaches zero go back to their
  // pool) and drops the layout object reference; the node itself stays for its holder to free.
  static void destroy(ExportPolygon *polygon);

  VertexLayoutObject *layout() const { return static_cast<VertexLayoutObject *>(layout_object); }
  ExportPolygon *next_node() const { return static_cast<ExportPolygon *>(next); }
  ExportVertex *first_vertex() const { return static_cast<ExportVertex *>(vertices.head); }
  int32_t vertex_count() const { return vertices.count; }
};

class ExportPolygonList {
 public:
  FacetList polygons;  // ExportPolygon

  ExportPolygon *first_polygon() const { return static_cast<ExportPolygon *>(polygons.head); }

  // An empty list; null when the heap refuses.
  static ExportPolygonList *create();

  static void push_front(ExportPolygonList *list, ExportPolygon *node);
  static ExportPolygon *push_back(ExportPolygonList *list, ExportPolygon *node);
  static ExportPolygon *pop_front(ExportPolygonList *list);
  static void insert_after(ExportPolygonList *list, ExportPolygon *node, ExportPolygon *after, int check);
  static int record_size();
  // Destroys and frees every polygon node; the holder stays for its owner to free.
  static void destroy(ExportPolygonList *list);
};

// The layout object whose layout released vertices go back to; set only while vertex nodes are
// being released.
extern VertexLayoutObject *g_export_layout_object;
