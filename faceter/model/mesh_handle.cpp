/*
 * Builds, joins, copies, exports and frees the mesh that a handle owns, and lets a host step
 * through its polygons and vertices with small heap records. A mesh comes in through create or
 * from_export, merge gathers others into it, and export_polygons copies it out; discard ends a
 * handle by way of release. Code that copies polygon by polygon marks the source vertices, so the
 * marks have to be cleared once the last copy is made. Vertex fields other than the position are
 * found by their offset in a layout, so the layout object passed in must match the vertex.
 */
#include "faceter/model/mesh_handle.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "faceter/facet_context.h"
#include "faceter/facet_field.h"
#include "faceter/facet_mesh_print.h"
#include "faceter/facet_output_builder.h"
#include "faceter/facet_pool.h"
#include "faceter/host/vertex_layout_object.h"
#include "faceter/model/export_lists.h"
#include "faceter/model/mesh_registry.h"
#include "runtime/values/vector_types.h"

// The sizes the header gives.
static_assert(sizeof(MeshHandle) == 48 && sizeof(PolygonRef) == 8 && sizeof(VertexRef) == 8);

namespace {

void release_sample(void *sample) { fct_sample_free(static_cast<FacetSample *>(sample)); }

// The runtime's heap for the records handed to the host, which frees them through the library.
template <class Record, class... Args>
Record *heap_new(Args... args) {
  // Discard and lib_free_faceter_record return this memory with std::free and run no destructor,
  // so a Record must not need one.
  void *memory = std::malloc(sizeof(Record));
  return memory != nullptr ? new (memory) Record(args...) : nullptr;
}

// Copies of the other mesh's polygons in the target mesh's layout, fields by id, appended to it.
// Vertices are copied once each, so those shared in the source stay shared in the target.
void append_polygons_in_layout(FacetMesh *target, FacetMesh *source) {
  fct_list_for_each<FacetPolygon>(source->polygons, [&](FacetPolygon *polygon) {
    // A polygon whose copy fails is left out and the loop goes on, so the target can end up with
    // fewer polygons than the source holds.
    FacetPolygon *copy = fct_polygon_copy(polygon, source->layout, target->layout, 0);
    if (copy != nullptr) fct_list_push_back(&target->polygons, copy);
  });
  // Every copy is made, so every mark goes, whatever the merge mode.
  const int share_on_merge = g_fct_share_on_merge;
  // The flag is 1 here when the call came through merge_shared, so it is set to 0 for the
  // unmarking and then put back.
  g_fct_share_on_merge = 0;
  fct_mesh_unmark_copies(source);
  g_fct_share_on_merge = share_on_merge;
}

// Hands the handle's mesh over to another holder, and then discards the handle: its loops go
// under the layout their samples were made in.
FacetMesh *give_up_mesh(MeshHandle *handle) {
  FacetMesh *mesh = handle->mesh;
  // The layout has to be noted while the mesh is still at hand, since release falls back on
  // loops_layout once mesh is null. Clearing mesh before discard is what keeps release from
  // destroying the mesh being handed over.
  handle->loops_layout = mesh->layout;
  handle->mesh = nullptr;
  MeshHandle::discard(handle);
  return mesh;
}

// A new node of the polygon's vertices in the layout object's layout, holding a reference to it;
// null when a pool or the heap refuses.
ExportPolygon *export_polygon_of(FacetPolygon *polygon, VertexLayoutObject *layout_object) {
  if (layout_object == nullptr) return nullptr;
  // The copying leaves marks on the polygon's vertices, and clearing them is left to the caller.
  // This lets export_polygons share vertices between nodes by unmarking only after the last one.
  return ExportPolygon::adopt(
      fct_mesh_handle_copy_polygons(polygon, layout_object->layout, layout_object->layout, layout_object));
}

}  // namespace

MeshHandle *MeshHandle::create(FacetMesh *mesh) { return heap_new<MeshHandle>(mesh); }

void MeshHandle::discard(MeshHandle *handle) {
  if (handle == nullptr) return;
  // Release must run before the free, because it reads the mesh, the loops and the registry link
  // out of the handle.
  release(handle);
  std::free(handle);
}

FacetLayout *MeshHandle::release(MeshHandle *handle) {
  if (handle == nullptr) return nullptr;
  // With a mesh the loops' samples follow the mesh's layout, which is read before the mesh is
  // destroyed; loops_layout counts only for a handle without one.
  FacetLayout *layout = handle->loops_layout;
  if (handle->mesh != nullptr) {
    layout = handle->mesh->layout;
    fct_mesh_destroy(handle->mesh);
    handle->mesh = nullptr;
  }
  // Whatever the handle holds, its entry goes: a face listed without facets would be discarded
  // again at shut-down through a freed handle.
  mesh_registry_detach(handle);
  if (handle->loops == nullptr) return nullptr;
  // The samples hold vertices of this layout, so it is made the current one while release_sample
  // frees them. The pop ends that and supplies the return value.
  fct_layout_push(layout);
  fct_loop_nodes_release(&handle->loops, 1, release_sample);
  handle->loops = nullptr;
  return fct_layout_pop();
}

MeshHandle *MeshHandle::from_export(ExportPolygonList *list) {
  MeshHandle *handle = create(nullptr);
  if (handle == nullptr || list == nullptr) return handle;
  ExportPolygon *first = list->first_polygon();
  // The first node decides the layout of the whole mesh. When the list is empty or that node has
  // no layout, the caller still gets a handle, but one without a mesh.
  FacetLayout *layout = first != nullptr && first->layout() != nullptr ? first->layout()->layout : nullptr;
  if (layout == nullptr) return handle;
  FacetMesh *mesh = fct_mesh_new();
  if (mesh == nullptr) return handle;
  mesh->layout = layout;
  // The walk ends at the list's count or at a null link, whichever comes first.
  int32_t left = list->polygons.count;
  for (ExportPolygon *node = first; node != nullptr && left-- > 0; node = node->next_node()) {
    // Each node's vertices are read in its own layout and copied into the mesh's, fields by id.
    const FacetLayout *source = node->layout() != nullptr ? node->layout()->layout : nullptr;
    // A node without a layout of its own is read in the first node's layout. A node that can't be
    // converted is skipped.
    FacetPolygon *polygon = fct_polygon_from_export(node, source != nullptr ? source : layout, mesh->layout);
    if (polygon != nullptr) fct_list_push_back(&mesh->polygons, polygon);
  }
  // The marks go only after the last node, so that a vertex used by several nodes becomes one
  // vertex in the mesh.
  fct_mesh_list_unmark_copies(first);
  handle->mesh = mesh;
  return handle;
}

MeshHandle *MeshHandle::copy(const MeshHandle *handle, int share) {
  if (handle == nullptr) return nullptr;
  MeshHandle *copy = create(nullptr);
  if (copy == nullptr) return nullptr;
  // The loops and the registry link keep their null defaults: both handles would otherwise release
  // the same loops, and an entry names just one handle.
  copy->mesh = fct_mesh_copy(handle->mesh, share);
  copy->kind = handle->kind;
  copy->loops_layout = handle->loops_layout;
  copy->flags = handle->flags;
  return copy;
}

void MeshHandle::merge(MeshHandle *handle, MeshHandle **other_holder, int take) {
  // A handle can't be merged into itself, since with take it would be discarded while it is still
  // the target.
  if (handle == nullptr || other_holder == nullptr || *other_holder == nullptr || *other_holder == handle) return;
  MeshHandle *other = *other_holder;
  if (other->mesh == nullptr) {
    if (take) discard(other);
    *other_holder = nullptr;
    return;
  }
  if (handle->mesh == nullptr) {
    if (take) {
      // The target had no mesh, so other's mesh moves over whole and no polygon is copied.
      handle->mesh = give_up_mesh(other);
      *other_holder = nullptr;
    } else {
      handle->mesh = fct_mesh_copy(other->mesh, 0);
    }
    return;
  }
  // Both handles point at one mesh, so its polygons are already in place. Other must give the mesh
  // up before it is discarded, or the target would be left with a destroyed mesh.
  if (handle->mesh == other->mesh) {
    if (take) {
      give_up_mesh(other);
      *other_holder = nullptr;
    }
    return;
  }
  if (handle->mesh->layout != other->mesh->layout) {
    // Every vertex of a mesh has the mesh's record size: the other's polygons come over as copies
    // in this mesh's layout.
    append_polygons_in_layout(handle->mesh, other->mesh);
    if (take) {
      // The target received copies, so other's original polygons are destroyed along with its
      // mesh.
      discard(other);
      *other_holder = nullptr;
    }
    return;
  }
  if (take) {
    // With equal layouts the polygons move from list to list without copying. Discard then
    // destroys other's mesh without them.
    fct_list_append_list(&handle->mesh->polygons, &other->mesh->polygons);
    discard(other);
    *other_holder = nullptr;
    return;
  }
  // Other stays whole because a temporary mesh is copied from it; the polygons of that mesh move
  // over and its remains are destroyed. If the copy fails, the target is unchanged.
  FacetMesh *copy = fct_mesh_copy(other->mesh, g_fct_share_on_merge);
  if (copy == nullptr) return;
  fct_list_append_list(&handle->mesh->polygons, &copy->polygons);
  fct_mesh_destroy(copy);
}

void MeshHandle::merge_shared(MeshHandle *handle, MeshHandle **other, int take) {
  // The caller's setting is saved and restored, so the shared mode lasts for this merge alone. In
  // merge the flag sets how a mesh of the same layout is copied when it isn't taken.
  const int share_on_merge = g_fct_share_on_merge;
  g_fct_share_on_merge = 1;
  merge(handle, other, take);
  g_fct_share_on_merge = share_on_merge;
}

int MeshHandle::polygon_count(const MeshHandle *handle) {
  return handle != nullptr && handle->mesh != nullptr ? handle->mesh->polygons.count : 0;
}

PolygonRef *MeshHandle::first_polygon(const MeshHandle *handle) {
  // Null can mean an empty mesh as well as a refused allocation; polygon_count tells the two
  // apart.
  if (handle == nullptr || handle->mesh == nullptr || handle->mesh->polygons.head == nullptr) return nullptr;
  return PolygonRef::create(static_cast<FacetPolygon *>(handle->mesh->polygons.head));
}

long long MeshHandle::byte_size(const MeshHandle *handle, int handle_only) {
  if (handle == nullptr) return 0;
  const long long own = static_cast<long long>(sizeof(MeshHandle));
  if (handle_only) return own;
  // The loops are not counted. A mesh of 1000 bytes gives 48 + 1000 = 1048, while a handle without
  // a mesh gives 0 and not 48.
  return handle->mesh != nullptr ? own + fct_mesh_byte_size(handle->mesh) : 0;
}

VertexLayoutObject *MeshHandle::layout_object(const MeshHandle *handle) {
  if (handle == nullptr || handle->mesh == nullptr) return nullptr;
  // The caller owns a reference to the new object and gives it up with lose, as export_polygons
  // does.
  return new VertexLayoutObject(handle->mesh->layout);
}

void MeshHandle::print(const MeshHandle *handle, FILE *stream) {
  if (handle != nullptr && handle->mesh != nullptr) fct_print_mesh(stream, handle->mesh);
}

ExportPolygonList *MeshHandle::export_polygons(const MeshHandle *handle) {
  if (handle == nullptr || handle->mesh == nullptr) return nullptr;
  ExportPolygonList *list = ExportPolygonList::create();
  if (list == nullptr) return nullptr;
  VertexLayoutObject *layout_object = MeshHandle::layout_object(handle);
  bool ok = true;
  fct_list_for_each<FacetPolygon>(handle->mesh->polygons, [&](FacetPolygon *polygon) {
    // The list walk has no early exit, so after the first failure the remaining polygons are
    // passed over here.
    if (!ok) return;
    ExportPolygon *node = export_polygon_of(polygon, layout_object);
    ok = node != nullptr;
    ExportPolygonList::push_back(list, node);
  });
  // Unmarking once, after all polygons, is what keeps a mesh vertex shared between its nodes. It
  // also runs after a failure, so no mark stays on the mesh.
  fct_mesh_unmark_copies(handle->mesh);
  // The nodes hold the layout object; the list's maker lets go of its own reference.
  layout_object->lose();
  if (ok) return list;
  // A partly filled list is thrown away, so the caller gets either all the polygons or null.
  ExportPolygonList::destroy(list);
  std::free(list);
  return nullptr;
}

PolygonRef *PolygonRef::create(FacetPolygon *polygon) { return heap_new<PolygonRef>(polygon); }

PolygonRef *PolygonRef::next(const PolygonRef *ref) {
  if (ref == nullptr || ref->polygon == nullptr || ref->polygon->next == nullptr) return nullptr;
  // The old reference is neither moved nor freed: each step makes another record that the host has
  // to free.
  return create(ref->polygon->next);
}

VertexRef *PolygonRef::first_vertex(const PolygonRef *ref) {
  if (ref == nullptr || ref->polygon == nullptr || ref->polygon->uses.head == nullptr) return nullptr;
  return VertexRef::create(static_cast<FacetVertexUse *>(ref->polygon->uses.head));
}

int PolygonRef::vertex_count(const PolygonRef *ref) {
  // This counts vertex uses, so a vertex used twice by the polygon counts twice.
  return ref != nullptr && ref->polygon != nullptr ? ref->polygon->uses.count : 0;
}

const double *PolygonRef::plane(const PolygonRef *ref) {
  static_assert(offsetof(FacetPolygon, offset) == offsetof(FacetPolygon, normal) + 3 * sizeof(double),
                "the offset follows the normal");
  // The pointer leads into the polygon itself, so it is good only as long as the polygon lives.
  // The assertion above makes element 3 the offset.
  return ref != nullptr && ref->polygon != nullptr ? ref->polygon->normal : nullptr;
}

void PolygonRef::print(const PolygonRef *ref, const VertexLayoutObject *layout_object, FILE *stream) {
  if (ref == nullptr || ref->polygon == nullptr) return;
  fct_print_polygon(stream, ref->polygon, layout_object != nullptr ? layout_object->layout : nullptr);
}

ExportPolygon *PolygonRef::export_polygon(const PolygonRef *ref, VertexLayoutObject *layout_object) {
  if (ref == nullptr) return nullptr;
  ExportPolygon *node = export_polygon_of(ref->polygon, layout_object);
  // The marks go after this one polygon, so two polygons exported by separate calls share no
  // vertices, unlike those from export_polygons.
  fct_polygon_unmark_copies(ref->polygon);
  return node;
}

int PolygonRef::ref_size() { return static_cast<int>(sizeof(PolygonRef)); }

VertexRef *VertexRef::create(FacetVertexUse *use) { return heap_new<VertexRef>(use); }

void VertexRef::clear(VertexRef *ref) {
  if (ref != nullptr) ref->use = nullptr;
}

VertexRef *VertexRef::next(const VertexRef *ref) {
  if (ref == nullptr || ref->use == nullptr || ref->use->next == nullptr) return nullptr;
  return create(ref->use->next);
}

int VertexRef::use_count(const VertexRef *ref) {
  return ref != nullptr && ref->use != nullptr && ref->use->vertex != nullptr ? ref->use->vertex->count : -1;
}

int VertexRef::position(const VertexRef *ref, Point3 *out) {
  if (ref == nullptr || ref->use == nullptr || ref->use->vertex == nullptr || out == nullptr) return 0;
  // The position is a member of the vertex, so no layout is needed to find it.
  const double *p = ref->use->vertex->position;
  *out = Point3(p[0], p[1], p[2]);
  return 1;
}

int VertexRef::normal(const VertexRef *ref, const VertexLayoutObject *layout_object, UnitVector3 *out) {
  if (ref == nullptr || ref->use == nullptr || ref->use->vertex == nullptr || out == nullptr) return 0;
  const FacetLayoutEntry *entry = VertexLayoutObject::find_field(layout_object, FACET_FIELD_NORMAL);
  if (entry == nullptr) return 0;
  const double *n = fct_vertex_doubles(ref->use->vertex, entry->offset);
  // Only the result is scaled: a stored (0, 0, 2) comes out as (0, 0, 1) and stays as it is in the
  // vertex. When 0 is returned, out is untouched.
  out->assign_normalised(Vector3(n[0], n[1], n[2]));
  return 1;
}

void VertexRef::set_field(VertexRef *ref, const VertexLayoutObject *layout_object, int32_t id, const void *data) {
  if (ref == nullptr || ref->use == nullptr || ref->use->vertex == nullptr || data == nullptr) return;
  // The faceter's own fields (position, normal, parameters, partials, face tag) are not the host's
  // to write.
  const bool writable = id == FACET_FIELD_TRIPLE_A || id == FACET_FIELD_TRIPLE_B || id == FACET_FIELD_PAIR ||
                        id > FACET_FIELD_FACE_TAG;
  // An id that isn't writable is treated like one the layout lacks: the call does nothing and
  // reports nothing.
  const FacetLayoutEntry *entry = writable ? VertexLayoutObject::find_field(layout_object, id) : nullptr;
  if (entry == nullptr) return;
  // The field's size decides how much is read, so data must supply that many bytes. The write
  // shows in every polygon that uses this vertex.
  std::memcpy(fct_vertex_bytes(ref->use->vertex, entry->offset), data,
              static_cast<size_t>(fct_field_size(entry->field)));
}

int VertexRef::get_field(const VertexRef *ref, const VertexLayoutObject *layout_object, int32_t id, void **data) {
  // The caller supplies the buffer: *data must already point at enough room for the field, since
  // nothing is allocated here.
  if (ref == nullptr || ref->use == nullptr || ref->use->vertex == nullptr || data == nullptr || *data == nullptr)
    return 0;
  FacetVertex *vertex = ref->use->vertex;
  // The position is answered before the layout lookup, so it can be read without a layout object.
  if (id == FACET_FIELD_POSITION) {
    std::memcpy(*data, vertex->position, sizeof vertex->position);
    return 1;
  }
  const FacetLayoutEntry *entry = VertexLayoutObject::find_field(layout_object, id);
  if (entry == nullptr) return 0;
  std::memcpy(*data, fct_vertex_bytes(vertex, entry->offset), static_cast<size_t>(fct_field_size(entry->field)));
  return 1;
}

ExportVertex *VertexRef::export_vertex(const VertexRef *ref, VertexLayoutObject *layout_object) {
  if (ref == nullptr || ref->use == nullptr || layout_object == nullptr || layout_object->layout == nullptr)
    return nullptr;
  FacetVertex *copy = fct_vertex_copy_once(ref->use->vertex, layout_object->layout, layout_object->layout);
  if (copy == nullptr) return nullptr;
  // A single copy owned by the node alone: the source keeps no mark.
  fct_vertex_unmark_copy(ref->use->vertex);
  copy->count = 1;
  auto *node = static_cast<ExportVertex *>(fct_export_vertex_new(copy));
  // The copy came from the layout's vertex pool, so it goes back there and not to the heap.
  if (node == nullptr) fct_pool_free(layout_object->layout->vertex_pool, copy);
  return node;
}

int VertexRef::print(const VertexRef *ref, const VertexLayoutObject *layout_object, FILE *stream) {
  return fct_print_vertex(stream, layout_object != nullptr ? layout_object->layout : nullptr,
                          ref != nullptr && ref->use != nullptr ? ref->use->vertex : nullptr);
}
