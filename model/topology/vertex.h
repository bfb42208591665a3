#pragma once
// Vertex: a point of the model where edges meet. A vertex with one edge keeps it in its own field;
// one with two or more keeps them in a VertexEdgeListAttribute and its field is null. Adding and
// removing edges moves between the forms.

#include <vector>

#include "model/objects/class_type_codes.h"
#include "model/objects/model_class.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

class Edge;
class PointEntity;

class Vertex;

struct VertexFields {
  Edge *single_edge;   // the only edge; null without edges or with a list attribute
  PointEntity *point;  // one use
};

class Vertex final : public ModelClass<Vertex, ModelObject, VertexFields> {
  MODEL_CLASS_STATICS(Vertex, "Vertex", g_type_code_vertex);

 public:
  Vertex();
  // One use of the point.
  explicit Vertex(PointEntity *position);

  // The i-th edge, or null.
  Edge *edge(int i) const;
  int edge_count() const;
  // Every edge in order into out, which is cleared first: the list is looked up once.
  void edges(std::vector<Edge *> &out) const;
  int has_edge(const Edge *e) const;
  // Makes e the vertex's only edge (null: no edges); a list attribute is lost first.
  void set_edge(Edge *e);
  void add_edge(Edge *e);
  void remove_edge(Edge *e);
  // Nothing for the point held; else releases the old and adds a use of the new one.
  void set_point(PointEntity *position);

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  // Releases the point, then the base lose (which loses the edge list with the attributes).
  void lose() override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const Vertex &source);
  void fix_pointers_data(ModelObject **table);
};

KERNEL_EXPORT_END
