#pragma once
// VertexEdgeListAttribute: the edges of a vertex with more than one edge, in the first slots of a
// heap array; the empty slots, all at the end, hold null.

#include "model/attributes/system_attribute.h"

class Edge;
class Vertex;

extern int g_type_vertex_edge_list;

// Slots added when the array is full; also the spare room that makes a removal shrink it.
constexpr int VERTEX_EDGE_LIST_STEP = 4;

struct VertexEdgeListAttributeFields {
  Edge **edges;  // capacity slots; owned (a backup holds its own copy)
  int capacity;
  // A backup owns its own copy of the array; a copy that cannot be made raises before the
  // backup holds anything.
  void prepare_backup();
};

class VertexEdgeListAttribute final
    : public ModelClass<VertexEdgeListAttribute, SystemAttribute, VertexEdgeListAttributeFields> {
  MODEL_CLASS_STATICS(VertexEdgeListAttribute, "VertexEdgeListAttribute", g_type_vertex_edge_list);

 public:
  // Restore and copy: no array.
  VertexEdgeListAttribute();
  // On the vertex; with a first edge, both edges in four slots.
  VertexEdgeListAttribute(Vertex *vertex, Edge *first, Edge *second);
  ~VertexEdgeListAttribute() override;

  // edges[i], or null outside the array.
  Edge *get(int i) const;
  // Slots up to the last non-null one.
  int count() const;
  int index_of(const Edge *edge) const;
  // Nothing when present; grows by VERTEX_EDGE_LIST_STEP slots when full.
  void add(Edge *edge);
  // Null when absent. When one edge is left the attribute is lost and that edge returned.
  Edge *remove(Edge *edge);

  int debug_index(int add) override { return attribute_debug_index(add); }
  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const VertexEdgeListAttribute &source);
  void fix_pointers_data(ModelObject **table);
};
