#pragma once
// The faceter's results kept on the model: FacetFaceAttribute on a face holds its MeshHandle,
// FacetEdgeAttribute on an edge its sample points, FacetHalfEdgeAttribute on a half-edge its
// points in the face's parameter plane. The results are a cache: a model file, a copy and a
// backup never carry them, and splitting, merging or transforming the owner throws them away
// together with the facets of every face they concern, so that the next faceting makes them
// afresh. A roll-back that undoes an attribute's creation or change releases what it held.

#include <cstdio>

#include "model/attributes/attribute.h"

class Edge;
class Face;
class HalfEdge;
class MeshHandle;
class PtrRing;

extern int g_type_facet_attribute;
extern int g_type_facet_half_edge_attribute;
extern int g_type_facet_edge_attribute;
extern int g_type_facet_face_attribute;

// The heap cell through which an edge or half-edge attribute owns its point ring (edge points
// of an edge, boundary points of a half-edge) and every point in it.
struct FacetPointRingHolder {
  PtrRing *ring;
};

// A new holder of the ring (owned from then on); null for a null ring.
FacetPointRingHolder *facet_point_ring_hold(PtrRing *ring);
// Deletes the ring's points, its nodes, the ring and the holder; nothing for null.
void facet_point_ring_release(FacetPointRingHolder *holder);

struct FacetAttributeFields {};

// The family of every faceter attribute; find_attribute names it at level 2.
class FacetAttribute : public ModelClass<FacetAttribute, Attribute, FacetAttributeFields> {
  MODEL_CLASS_STATICS(FacetAttribute, "FacetAttribute", g_type_facet_attribute);

 public:
  FacetAttribute() = default;
  explicit FacetAttribute(ModelObject *owner) { link_at_head(owner); }

  int debug_index(int add) override { return attribute_debug_index(add); }
  void save_data(ObjectList *saved) const;
};

struct FacetHalfEdgeAttributeFields {
  FacetPointRingHolder *points;  // owned; null when none
  void prepare_backup() { points = nullptr; }
};

class FacetHalfEdgeAttribute final
    : public ModelClass<FacetHalfEdgeAttribute, FacetAttribute, FacetHalfEdgeAttributeFields> {
  MODEL_CLASS_STATICS(FacetHalfEdgeAttribute, "FacetHalfEdgeAttribute", g_type_facet_half_edge_attribute);

 public:
  FacetHalfEdgeAttribute() = default;
  FacetHalfEdgeAttribute(HalfEdge *owner, FacetPointRingHolder *holder);
  ~FacetHalfEdgeAttribute() override;

  // Logged (8010 for null). The holder held before is the caller's to release first.
  static void set_points(FacetHalfEdgeAttribute *attribute, FacetPointRingHolder *holder);

  void owner_split(ModelObject *new_part) override;
  void owner_merged(ModelObject *other, int side) override;
  void owner_transformed(const Transform *t) override;
  void notify_rollback(int kind, ModelObject *other) override;
  int debug_index(int add) override { return attribute_debug_index(add); }
  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const FacetHalfEdgeAttribute &source);
  void fix_pointers_data(ModelObject **table);

 private:
  // Releases the ring (unlogged) and discards the facets of the half-edge's face.
  void drop();
};

struct FacetEdgeAttributeFields {
  FacetPointRingHolder *edge_points;  // owned; null when none
  void prepare_backup() { edge_points = nullptr; }
};

class FacetEdgeAttribute final : public ModelClass<FacetEdgeAttribute, FacetAttribute, FacetEdgeAttributeFields> {
  MODEL_CLASS_STATICS(FacetEdgeAttribute, "FacetEdgeAttribute", g_type_facet_edge_attribute);

 public:
  FacetEdgeAttribute() = default;
  FacetEdgeAttribute(Edge *owner, FacetPointRingHolder *holder);
  ~FacetEdgeAttribute() override;

  static void set_points(FacetEdgeAttribute *attribute, FacetPointRingHolder *holder);

  void owner_split(ModelObject *new_part) override;
  void owner_merged(ModelObject *other, int side) override;
  void owner_transformed(const Transform *t) override;
  void notify_rollback(int kind, ModelObject *other) override;
  int debug_index(int add) override { return attribute_debug_index(add); }
  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const FacetEdgeAttribute &source);
  void fix_pointers_data(ModelObject **table);

 private:
  void drop();
};

struct FacetFaceAttributeFields {
  MeshHandle *mesh;  // owned, with its mesh; null when none
  void prepare_backup() { mesh = nullptr; }
};

class FacetFaceAttribute final : public ModelClass<FacetFaceAttribute, FacetAttribute, FacetFaceAttributeFields> {
  MODEL_CLASS_STATICS(FacetFaceAttribute, "FacetFaceAttribute", g_type_facet_face_attribute);

 public:
  FacetFaceAttribute() = default;
  FacetFaceAttribute(Face *owner, MeshHandle *handle);
  ~FacetFaceAttribute() override;

  static void set_mesh(FacetFaceAttribute *attribute, MeshHandle *handle);

  void owner_split(ModelObject *new_part) override;
  void owner_merged(ModelObject *other, int side) override;
  void owner_transformed(const Transform *t) override;
  void notify_rollback(int kind, ModelObject *other) override;
  int debug_index(int add) override { return attribute_debug_index(add); }
  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const FacetFaceAttribute &source);
  void fix_pointers_data(ModelObject **table);

 private:
  // Releases the handle (unlogged) and discards the facet attributes of the face's loops.
  void drop();
};

// The owner's facet attribute of the class; null when it has none.
FacetHalfEdgeAttribute *facet_half_edge_attribute(const HalfEdge *half_edge);
FacetEdgeAttribute *facet_edge_attribute(const Edge *edge);
FacetFaceAttribute *facet_face_attribute(const Face *face);
