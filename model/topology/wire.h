/*
 * Declares the wire's stored fields apart from the class that works on them. The links to the next
 * wire, half-edge and body are plain pointers, while the box belongs to the wire and is deleted
 * with it.
 */
#pragma once
// Wire: an entry of a body's wire list holding one chain of half-edges.

#include "model/objects/class_type_codes.h"
#include "model/objects/model_class.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

struct Box3;
class Body;
class HalfEdge;

class Wire;

struct WireFields {
  Wire *next;
  HalfEdge *first_half_edge;
  Body *body;
  Box3 *box;
  // Clears the box pointer, so that fields prepared for a backup do not share a box that the wire
  // will delete.
  void prepare_backup() { box = nullptr; }
};

class Wire final : public ModelClass<Wire, ModelObject, WireFields> {
  MODEL_CLASS_STATICS(Wire, "Wire", g_type_code_wire);

 public:
  Wire();
  // Unlike a loop, sets no half-edge's owner.
  Wire(HalfEdge *first, Wire *next_wire);
  ~Wire() override;

  void set_next(Wire *wire);
  void set_first_half_edge(HalfEdge *half_edge);
  void set_body(Body *owner);
  void set_box(Box3 *new_box);

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void lose() override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const Wire &source);
  void fix_pointers_data(ModelObject **table);
};

KERNEL_EXPORT_END
