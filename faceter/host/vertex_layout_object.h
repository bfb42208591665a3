#pragma once
// VertexLayoutObject: the shared, persistent model object through which the host chooses the data
// every output vertex carries. It names one FacetLayout of the core, which is shared through the
// core's list of layouts and never freed by the object. Counted by references like FacetSettings;
// saved by field ids, with fields registered at run time written out in full.

#include <cstdint>
#include <cstdio>

#include "faceter/facet_layout.h"
#include "model/objects/model_class.h"

struct FacetVertex;

extern int g_type_code_vertex_layout_object;

// Longest name of a user field that a model file may carry.
constexpr unsigned k_vlo_max_field_name = 255;

struct VertexLayoutObjectFields {
  FacetLayout *layout;  // may be null
  int ref_count;
};

class VertexLayoutObject final
    : public ModelClass<VertexLayoutObject, ModelObject, VertexLayoutObjectFields> {
  MODEL_CLASS_STATICS(VertexLayoutObject, "VertexLayoutObject", g_type_code_vertex_layout_object);

 public:
  VertexLayoutObject();  // no layout (the restore's start)
  explicit VertexLayoutObject(FacetLayout *layout_);
  // The layout of the ids (position id 0 among them), or none when they make no layout.
  VertexLayoutObject(int count, const int32_t *ids);
  ~VertexLayoutObject() override;

  // The layout of the ids; left as it was when they make none. Backed up first.
  void set_fields(int count, const int32_t *ids);
  // An uninitialised record from the layout's vertex pool; null without a layout.
  static FacetVertex *new_vertex(const VertexLayoutObject *object);
  static int has_normal(const VertexLayoutObject *object);
  // The first table entry whose field has this id; null for id 0, no layout or a missing id.
  static const FacetLayoutEntry *find_field(const VertexLayoutObject *object, int32_t id);
  // 1 for id 0 (every layout holds the position) or a field the layout holds.
  static int has_field(const VertexLayoutObject *object, int32_t id);
  // 1 for the same object or the same fields in the same order; 0 when either is null.
  static int equal(const VertexLayoutObject *a, const VertexLayoutObject *b);
  // The layout becomes the union of both; backed up first. Nothing for a null object or other.
  static void merge(VertexLayoutObject *object, const VertexLayoutObject *other);
  // A new object with the same layout and links, one reference; null for null.
  static VertexLayoutObject *clone(const VertexLayoutObject *object);
  static void print(const VertexLayoutObject *object, FILE *stream);

  // Drops one reference; the last one loses the object with change recording.
  void lose() override;
  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const VertexLayoutObject &source);
  void fix_pointers_data(ModelObject **table);
};

// 1 for the same layout or the same fields in every table position (offsets not compared).
int fct_layout_same_fields(const FacetLayout *a, const FacetLayout *b);
int fct_layout_contains(const FacetLayout *layout, const FacetField *field);
// The layout of the base's fields (the one with more) followed by the other's fields it lacks; the
// base when nothing is added; null when either is null or the union makes no layout.
FacetLayout *fct_layout_union(FacetLayout *a, FacetLayout *b);
