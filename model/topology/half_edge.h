#pragma once
// HalfEdge: one oriented use of an edge. Two rings run through half-edges: the ring of a loop or
// wire (next, previous) and the ring of all half-edges of one edge (partner), which starts at the
// edge's half_edge; an edge's only half-edge has a null partner.

#include "model/objects/class_type_codes.h"
#include "model/objects/model_class.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

class Edge;
class Loop;
class ParamCurveEntity;
class Shell;
class Vertex;
class Wire;

class HalfEdge;

struct HalfEdgeFields {
  HalfEdge *next;
  HalfEdge *previous;
  HalfEdge *partner;  // next half-edge of the same edge
  Edge *edge;
  int sense;                     // 0: from the edge's start vertex to its end vertex; 1: the other way
  ModelObject *owner;            // a Loop, a Wire or a Shell
  ParamCurveEntity *param_curve;  // one use, or null
};

class HalfEdge final : public ModelClass<HalfEdge, ModelObject, HalfEdgeFields> {
  MODEL_CLASS_STATICS(HalfEdge, "HalfEdge", g_type_code_half_edge);

 public:
  HalfEdge();
  // Joins the edge's partner ring right after its first half-edge; becomes previous's next and
  // next's previous.
  HalfEdge(Edge *used_edge, int use_sense, HalfEdge *previous_half_edge, HalfEdge *next_half_edge);

  Vertex *start_vertex() const;
  Vertex *end_vertex() const;
  // With flag set, the vertex the half-edge would start (end) at if it ran the other way.
  Vertex *start_vertex_as(int flag) const;
  Vertex *end_vertex_as(int flag) const;
  // The owner as a loop, wire or shell; null when it is of another class or unset.
  Loop *loop() const;
  Wire *wire() const;
  Shell *shell() const;

  void set_next(HalfEdge *half_edge);
  void set_previous(HalfEdge *half_edge);
  // Sets previous when flag is set, else next.
  void set_next_or_previous(HalfEdge *other, int flag);
  // Sets next when flag is set, else previous.
  void set_previous_or_next(HalfEdge *other, int flag);
  void set_partner(HalfEdge *half_edge);
  void set_edge(Edge *used_edge);
  void set_sense(int use_sense);
  void set_loop(Loop *owner_loop);
  void set_wire(Wire *owner_wire);
  void set_shell(Shell *owner_shell);
  // Nothing for the entity held; else the old one is released and the new one gains a use.
  void set_param_curve(ParamCurveEntity *curve);
  // A curve of its own when the parameter curve is shared.
  void unshare_param_curve();
  // Flips the sense and reverses an own copy of the parameter curve; the ring is not relinked.
  void reverse();

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  // Releases the parameter curve, then the base lose.
  void lose() override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const HalfEdge &source);
  void fix_pointers_data(ModelObject **table);

 private:
  void set_owner(ModelObject *new_owner);
};

KERNEL_EXPORT_END
