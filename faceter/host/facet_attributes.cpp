/*
 * Keeps faceting results as attributes on half-edges, edges and faces, and finds those attributes
 * again by class. The constructors store an owned pointer and link the attribute to its owner; a
 * split, merge or transform of the owner ends in drop(), which frees the pointer, nulls it and
 * then has the discard functions clear what was built along with it. Those functions come back to
 * these attributes through the lookups, so the pointer has to be null before the discard starts.
 * Replacing a pointer through set_points or set_mesh takes a backup first, while drop, the
 * destructors and a roll-back change it directly.
 */
#include "faceter/host/facet_attributes.h"

#include "faceter/host/facet_discard.h"
#include "faceter/model/mesh_handle.h"
#include "faceter/model/ptr_ring.h"
#include "model/files/model_stream_facade.h"
#include "model/objects/object_backup_checked.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/topology_refs.h"

// The lookups at the end of the file hand these codes to find_attribute_of_class, so a search is
// only meaningful once registration has replaced the starting value.
int g_type_facet_attribute = TYPE_CODE_UNREGISTERED;
int g_type_facet_half_edge_attribute = TYPE_CODE_UNREGISTERED;
int g_type_facet_edge_attribute = TYPE_CODE_UNREGISTERED;
int g_type_facet_face_attribute = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(FacetAttribute);
MODEL_CLASS_DEFINE(FacetHalfEdgeAttribute);
MODEL_CLASS_DEFINE(FacetEdgeAttribute);
MODEL_CLASS_DEFINE(FacetFaceAttribute);

namespace {

void print_pointer_line(FILE *stream, const char *label, const void *pointer) {
  if (stream == nullptr) return;
  // What %p prints for a null pointer is left to the C library, so null is written as "none"
  // instead.
  if (pointer == nullptr)
    std::fprintf(stream, "  %s: none\n", label);
  else
    std::fprintf(stream, "  %s: %p\n", label, pointer);
}

Face *face_of(const HalfEdge *half_edge) {
  // The cast to Loop is made only after topology_is has confirmed the owner's class. Any other
  // owner gives null, which facet_discard_face takes as nothing to do.
  if (half_edge == nullptr || !topology_is<Loop>(half_edge->owner)) return nullptr;
  return static_cast<const Loop *>(half_edge->owner)->face;
}

}  // namespace

FacetPointRingHolder *facet_point_ring_hold(PtrRing *ring) {
  return ring != nullptr ? new FacetPointRingHolder{ring} : nullptr;
}

void facet_point_ring_release(FacetPointRingHolder *holder) {
  if (holder == nullptr) return;
  if (holder->ring != nullptr) {
    // The points go while the ring still lists them, then the ring, then the cell. A holder with a
    // null ring loses only the cell.
    holder->ring->delete_all();
    delete holder->ring;
  }
  delete holder;
}

void FacetAttribute::save_data(ObjectList *saved) const {
  // Each level writes its own class name before its base does, so a half-edge attribute writes
  // FacetHalfEdgeAttribute, then FacetAttribute, then what Attribute adds.
  ms_write_name_more(s_class_name);
  Attribute::save_data(saved);
}

// ---- half-edge

FacetHalfEdgeAttribute::FacetHalfEdgeAttribute(HalfEdge *owner_half_edge, FacetPointRingHolder *holder) {
  // The points are stored before linking, so whoever finds the attribute through the half-edge
  // also finds its points.
  points = holder;
  link_at_head(owner_half_edge);
}

FacetHalfEdgeAttribute::~FacetHalfEdgeAttribute() {
  facet_point_ring_release(points);
  points = nullptr;
}

void FacetHalfEdgeAttribute::set_points(FacetHalfEdgeAttribute *attribute, FacetPointRingHolder *holder) {
  // The backup must precede the write, or a roll-back would have no earlier state to return to.
  // The old holder is overwritten without being freed.
  object_backup_checked(attribute);
  attribute->points = holder;
}

void FacetHalfEdgeAttribute::drop() {
  facet_point_ring_release(points);
  points = nullptr;
  // With points already null, the discard can reach this same attribute through the face's loops
  // without releasing the ring twice. If the face has a mesh, that walk also loses this attribute,
  // so nothing here touches a member afterwards.
  if (auto *half_edge = dynamic_cast<HalfEdge *>(owner)) facet_discard_face(face_of(half_edge));
}

void FacetHalfEdgeAttribute::owner_split(ModelObject *) { drop(); }

void FacetHalfEdgeAttribute::owner_merged(ModelObject *other, int) {
  drop();
  // Looked up after the first drop, because that drop can lose attributes all round a shared face
  // and a pointer fetched earlier could be out of date.
  if (auto *other_half_edge = dynamic_cast<HalfEdge *>(other))
    if (FacetHalfEdgeAttribute *attribute = facet_half_edge_attribute(other_half_edge)) attribute->drop();
}

// The transform is not examined: even one that moves nothing drops the points.
void FacetHalfEdgeAttribute::owner_transformed(const Transform *) { drop(); }

void FacetHalfEdgeAttribute::notify_rollback(int kind, ModelObject *other) {
  // Undoing the creation or a change leaves the attribute without points (backups hold none):
  // what it holds now would otherwise be stranded.
  if (kind == ROLLBACK_CREATED || kind == ROLLBACK_CHANGED) {
    facet_point_ring_release(points);
    points = nullptr;
  }
  FacetAttribute::notify_rollback(kind, other);
}

void FacetHalfEdgeAttribute::debug_print(FILE *stream) const {
  FacetAttribute::debug_print(stream);
  print_pointer_line(stream, "points", points);
}

void FacetHalfEdgeAttribute::collect_references(ObjectList *list) const { FacetAttribute::collect_references(list); }

void FacetHalfEdgeAttribute::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  FacetAttribute::save_data(saved);
}

// Reads no points because save_data writes none; the two must stay in step.
void FacetHalfEdgeAttribute::restore_data() { FacetAttribute::restore_data(); }

void FacetHalfEdgeAttribute::copy_data(ObjectList *index, const FacetHalfEdgeAttribute &source) {
  // The source's points are not taken over. Were the pointer copied, two attributes would own one
  // holder and both destructors would release it.
  FacetAttribute::copy_data(index, source);
}

void FacetHalfEdgeAttribute::fix_pointers_data(ModelObject **table) { FacetAttribute::fix_pointers_data(table); }

// ---- edge

FacetEdgeAttribute::FacetEdgeAttribute(Edge *owner_edge, FacetPointRingHolder *holder) {
  edge_points = holder;
  link_at_head(owner_edge);
}

FacetEdgeAttribute::~FacetEdgeAttribute() {
  facet_point_ring_release(edge_points);
  edge_points = nullptr;
}

void FacetEdgeAttribute::set_points(FacetEdgeAttribute *attribute, FacetPointRingHolder *holder) {
  object_backup_checked(attribute);
  attribute->edge_points = holder;
}

void FacetEdgeAttribute::drop() {
  facet_point_ring_release(edge_points);
  edge_points = nullptr;
  // Goes on to the faces round the edge, whose facets used the points just released. Their loops
  // may lead back to this attribute, which then shows null edge_points and is not released again.
  if (auto *edge = dynamic_cast<Edge *>(owner)) facet_discard_edge(edge);
}

void FacetEdgeAttribute::owner_split(ModelObject *) { drop(); }

void FacetEdgeAttribute::owner_merged(ModelObject *other, int) {
  drop();
  if (auto *other_edge = dynamic_cast<Edge *>(other))
    if (FacetEdgeAttribute *attribute = facet_edge_attribute(other_edge)) attribute->drop();
}

void FacetEdgeAttribute::owner_transformed(const Transform *) { drop(); }

void FacetEdgeAttribute::notify_rollback(int kind, ModelObject *other) {
  // Other kinds of notice leave the edge points in place and only go on to the base.
  if (kind == ROLLBACK_CREATED || kind == ROLLBACK_CHANGED) {
    facet_point_ring_release(edge_points);
    edge_points = nullptr;
  }
  FacetAttribute::notify_rollback(kind, other);
}

void FacetEdgeAttribute::debug_print(FILE *stream) const {
  FacetAttribute::debug_print(stream);
  print_pointer_line(stream, "edge points", edge_points);
}

void FacetEdgeAttribute::collect_references(ObjectList *list) const { FacetAttribute::collect_references(list); }

void FacetEdgeAttribute::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  FacetAttribute::save_data(saved);
}

void FacetEdgeAttribute::restore_data() { FacetAttribute::restore_data(); }

void FacetEdgeAttribute::copy_data(ObjectList *index, const FacetEdgeAttribute &source) {
  FacetAttribute::copy_data(index, source);
}

void FacetEdgeAttribute::fix_pointers_data(ModelObject **table) { FacetAttribute::fix_pointers_data(table); }

// ---- face

FacetFaceAttribute::FacetFaceAttribute(Face *owner_face, MeshHandle *handle) {
  mesh = handle;
  link_at_head(owner_face);
}

FacetFaceAttribute::~FacetFaceAttribute() {
  // Reached with a null mesh as well: owner_split creates such attributes and drop leaves one
  // behind.
  MeshHandle::discard(mesh);
  mesh = nullptr;
}

void FacetFaceAttribute::set_mesh(FacetFaceAttribute *attribute, MeshHandle *handle) {
  object_backup_checked(attribute);
  attribute->mesh = handle;
}

void FacetFaceAttribute::drop() {
  MeshHandle::discard(mesh);
  mesh = nullptr;
  // Clears the loops directly instead of calling facet_discard_face, which would lose this very
  // attribute; here it stays on the face with a null mesh.
  if (auto *face = dynamic_cast<Face *>(owner)) facet_discard_loops(face, 1);
}

void FacetFaceAttribute::owner_split(ModelObject *new_part) {
  // The pointer need not be kept, since the constructor links the attribute to the new face.
  // Half-edge and edge attributes give a new part nothing.
  if (auto *new_face = dynamic_cast<Face *>(new_part)) new FacetFaceAttribute(new_face, nullptr);
  drop();
}

void FacetFaceAttribute::owner_merged(ModelObject *other, int) {
  drop();
  if (auto *other_face = dynamic_cast<Face *>(other))
    if (FacetFaceAttribute *attribute = facet_face_attribute(other_face)) attribute->drop();
}

void FacetFaceAttribute::owner_transformed(const Transform *) { drop(); }

void FacetFaceAttribute::notify_rollback(int kind, ModelObject *other) {
  // The handle goes with its registry entry, so the registry never lists a face whose attribute
  // was rolled back to no mesh.
  if (kind == ROLLBACK_CREATED || kind == ROLLBACK_CHANGED) {
    MeshHandle::discard(mesh);
    mesh = nullptr;
  }
  FacetAttribute::notify_rollback(kind, other);
}

void FacetFaceAttribute::debug_print(FILE *stream) const {
  FacetAttribute::debug_print(stream);
  print_pointer_line(stream, "mesh handle", mesh);
}

void FacetFaceAttribute::collect_references(ObjectList *list) const { FacetAttribute::collect_references(list); }

void FacetFaceAttribute::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  FacetAttribute::save_data(saved);
}

void FacetFaceAttribute::restore_data() { FacetAttribute::restore_data(); }

void FacetFaceAttribute::copy_data(ObjectList *index, const FacetFaceAttribute &source) {
  // As with the points, a copied handle would have two owners, so the copy starts without a mesh.
  FacetAttribute::copy_data(index, source);
}

void FacetFaceAttribute::fix_pointers_data(ModelObject **table) { FacetAttribute::fix_pointers_data(table); }

FacetHalfEdgeAttribute *facet_half_edge_attribute(const HalfEdge *half_edge) {
  // The cast relies on the search returning only attributes of the class asked for. A null owner
  // gives null, so callers may pass on an unchecked pointer.
  return half_edge != nullptr ? static_cast<FacetHalfEdgeAttribute *>(
                                    find_attribute_of_class(half_edge, g_type_facet_half_edge_attribute))
                              : nullptr;
}

FacetEdgeAttribute *facet_edge_attribute(const Edge *edge) {
  return edge != nullptr
             ? static_cast<FacetEdgeAttribute *>(find_attribute_of_class(edge, g_type_facet_edge_attribute))
             : nullptr;
}

FacetFaceAttribute *facet_face_attribute(const Face *face) {
  return face != nullptr
             ? static_cast<FacetFaceAttribute *>(find_attribute_of_class(face, g_type_facet_face_attribute))
             : nullptr;
}
