#pragma once
// Loop: one closed boundary of a face, a ring of half-edges linked by HalfEdge::next.

#include "model/objects/class_type_codes.h"
#include "model/objects/model_class.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

struct Box3;
class Face;
class HalfEdge;

class Loop;

struct LoopFields {
  Loop *next;                 // next loop of the same face
  HalfEdge *first_half_edge;  // any half-edge of the ring: where traversals enter
  Face *face;
  Box3 *box;
  void prepare_backup() { box = nullptr; }
};

class Loop final : public ModelClass<Loop, ModelObject, LoopFields> {
  MODEL_CLASS_STATICS(Loop, "Loop", g_type_code_loop);

 public:
  Loop();
  // Becomes the owner of every half-edge of the ring from first along next.
  Loop(HalfEdge *first, Loop *next_loop);
  ~Loop() override;

  void set_next(Loop *loop);
  void set_first_half_edge(HalfEdge *half_edge);
  void set_face(Face *owner);
  void set_box(Box3 *new_box);

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void lose() override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const Loop &source);
  void fix_pointers_data(ModelObject **table);
};

KERNEL_EXPORT_END
