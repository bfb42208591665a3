/*
 * Builds, edits and tears down the polygon and vertex lists exchanged with the host. A list owns
 * polygon nodes, a polygon owns vertex nodes and one reference to its layout object, and a vertex
 * node is one counted holder of a pooled vertex. Teardown runs in that order: each vertex node
 * lets go of its vertex, then the polygon gives up its layout object. Vertex memory returns to the
 * pool of the layout named by g_export_layout_object, which has to be set before a release and is
 * global state shared by all lists.
 */
#include "faceter/model/export_lists.h"

#include <cstdlib>
#include <cstring>

#include "faceter/facet_pool.h"
#include "faceter/host/vertex_layout_object.h"
#include "runtime/values/vector_types.h"

// ExportVertex::release reads this to find the pool. While it is null, a release still lowers the
// count and detaches the vertex but returns no memory to a pool.
VertexLayoutObject *g_export_layout_object = nullptr;

// The sizes the header gives.
static_assert(sizeof(ExportPolygonList) == 24 && sizeof(ExportPolygon) == 40 && sizeof(ExportVertex) == 16);

namespace {

// Bound of the membership walks of a checked insertion, over lists the host may have edited.
constexpr int32_t k_max_export_nodes = 1 << 26;

// The list operations both holders share, over their FacetList.
void list_push_front(FacetList *list, void *node) {
  if (node != nullptr) fct_list_push_front(list, node);
}

void *list_push_back(FacetList *list, void *node) {
  if (node != nullptr) fct_list_push_back(list, node);
  return node;
}

void *list_pop_front(FacetList *list) {
  void *node = fct_list_pop_front(list);
  // Clearing the link cuts the popped node off from its old neighbours, so the caller can hold it
  // alone or put it in another list.
  if (node != nullptr) fct_link_set(node, nullptr);
  return node;
}

// The walk ends at the list's count, the fixed bound or a null link, whichever comes first, so a
// wrong count or a looped chain cannot keep it running forever.
bool list_holds(const FacetList *list, const void *node) {
  void *at = list->head;
  for (int32_t i = 0; i < list->count && i < k_max_export_nodes && at != nullptr; ++i, at = fct_link_get(at))
    if (at == node) return true;
  return false;
}

void list_insert_after(FacetList *list, void *node, void *after, int check) {
  if (node == nullptr || after == nullptr) return;
  // The check costs up to two walks of the list. Without it the caller must know that node is in
  // no list and that after is in this one.
  if (check && (list_holds(list, node) || !list_holds(list, after))) return;
  fct_list_insert_after(list, after, node);
}

// Raises the layout object's count for a new holder, logged like its lowering.
void layout_object_hold(VertexLayoutObject *layout_object) {
  if (layout_object == nullptr) return;
  // Backed up before the change, so that the record holds the count without the new holder.
  layout_object->backup();
  layout_object->ref_count += 1;
}

const FacetLayout *layout_of(const VertexLayoutObject *layout_object) {
  return layout_object != nullptr ? layout_object->layout : nullptr;
}

}  // namespace

ExportVertex *ExportVertex::share(const ExportVertex *other) {
  if (other == nullptr) return nullptr;
  auto *node = static_cast<ExportVertex *>(fct_export_vertex_new(other->vertex));
  // The count rises only once the node exists, so a refused node leaves the shared vertex's count
  // unchanged.
  if (node != nullptr && node->vertex != nullptr) fct_vertex_count_raise(node->vertex);
  return node;
}

ExportVertex *ExportVertex::create(VertexLayoutObject *layout_object) {
  FacetVertex *vertex = VertexLayoutObject::new_vertex(layout_object);
  if (vertex == nullptr) return nullptr;
  auto *node = static_cast<ExportVertex *>(fct_export_vertex_new(vertex));
  if (node == nullptr) {
    // The vertex has no holder yet, so it goes straight back to the pool it came from. The layout
    // cannot be null here, because new_vertex would have returned null.
    fct_pool_free(layout_object->layout->vertex_pool, vertex);
    return nullptr;
  }
  // Set rather than raised: the record comes from the pool uninitialised, so its old count means
  // nothing.
  vertex->count = 1;
  return node;
}

// The node itself is not freed, and its vertex pointer is cleared, so a second release of the same
// node does nothing.
void ExportVertex::release(ExportVertex *node) {
  if (node == nullptr || node->vertex == nullptr) return;
  const int32_t count = fct_vertex_count_lower(node->vertex);
  const FacetLayout *layout = layout_of(g_export_layout_object);
  // The current layout must be the one the vertex was allocated from, as its pool receives the
  // record. A vertex shared by two nodes goes from 2 to 1 at the first release and stays, then
  // from 1 to 0 at the second and is returned.
  if (layout != nullptr && count <= 0) fct_pool_free(layout->vertex_pool, node->vertex);
  node->vertex = nullptr;
}

void ExportVertex::release_with(ExportVertex *node, VertexLayoutObject *layout_object) {
  if (node == nullptr) return;
  // The previous value is put back after the release, so this call leaves the global as it found
  // it.
  VertexLayoutObject *current = g_export_layout_object;
  g_export_layout_object = layout_object;
  release(node);
  g_export_layout_object = current;
  std::free(node);
}

void ExportVertex::set_vertex(ExportVertex *node, FacetVertex *vertex) {
  if (node == nullptr) return;
  // Lowering never frees here, so setting the vertex the node already has is harmless: a count of
  // 1 goes to 0 and back to 1.
  if (node->vertex != nullptr) fct_vertex_count_lower(node->vertex);
  // The node is one holder of its new vertex, which its release will let go.
  if (vertex != nullptr) fct_vertex_count_raise(vertex);
  node->vertex = vertex;
}

int ExportVertex::set_position(ExportVertex *node, const Point3 *position) {
  if (node == nullptr || node->vertex == nullptr || position == nullptr) return 0;
  node->vertex->position[0] = position->x;
  node->vertex->position[1] = position->y;
  node->vertex->position[2] = position->z;
  return 1;
}

int ExportVertex::get_position(const ExportVertex *node, Point3 *out) {
  if (node == nullptr || node->vertex == nullptr || out == nullptr) return 0;
  *out = Point3(node->vertex->position[0], node->vertex->position[1], node->vertex->position[2]);
  return 1;
}

void ExportVertex::set_normal(ExportVertex *node, const VertexLayoutObject *layout_object, const Vector3 *normal) {
  if (node == nullptr || node->vertex == nullptr || normal == nullptr) return;
  const FacetLayoutEntry *entry = VertexLayoutObject::find_field(layout_object, FACET_FIELD_NORMAL);
  if (entry == nullptr) return;
  // The offset comes from the layout object passed in, so it must describe the layout the vertex
  // was allocated with; nothing here compares the two.
  double *field = fct_vertex_doubles(node->vertex, entry->offset);
  field[0] = normal->x;
  field[1] = normal->y;
  field[2] = normal->z;
}

int ExportVertex::get_normal(const ExportVertex *node, const VertexLayoutObject *layout_object, Vector3 *out) {
  if (node == nullptr || node->vertex == nullptr || out == nullptr) return 0;
  const FacetLayoutEntry *entry = VertexLayoutObject::find_field(layout_object, FACET_FIELD_NORMAL);
  if (entry == nullptr) return 0;
  const double *field = fct_vertex_doubles(node->vertex, entry->offset);
  *out = Vector3(field[0], field[1], field[2]);
  return 1;
}

void ExportVertex::set_field(ExportVertex *node, const VertexLayoutObject *layout_object, int32_t id,
                             const void *data) {
  if (node == nullptr || node->vertex == nullptr || data == nullptr) return;
  // Handled before the lookup because find_field gives null for the position. This path needs no
  // layout object.
  if (id == FACET_FIELD_POSITION) {
    std::memcpy(node->vertex->position, data, sizeof node->vertex->position);
    return;
  }
  const FacetLayoutEntry *entry = VertexLayoutObject::find_field(layout_object, id);
  if (entry == nullptr) return;
  // The number of bytes comes from the field, not the caller, so data must point to at least
  // fct_field_size bytes.
  std::memcpy(fct_vertex_bytes(node->vertex, entry->offset), data,
              static_cast<size_t>(fct_field_size(entry->field)));
}

// The caller passes the address of a pointer to its own buffer. The buffer is filled and the
// pointer is left as it was; a null buffer gives 0 and none is allocated.
int ExportVertex::get_field(const ExportVertex *node, const VertexLayoutObject *layout_object, int32_t id,
                            void **data) {
  if (node == nullptr || node->vertex == nullptr || data == nullptr || *data == nullptr) return 0;
  if (id == FACET_FIELD_POSITION) {
    std::memcpy(*data, node->vertex->position, sizeof node->vertex->position);
    return 1;
  }
  const FacetLayoutEntry *entry = VertexLayoutObject::find_field(layout_object, id);
  if (entry == nullptr) return 0;
  std::memcpy(*data, fct_vertex_bytes(node->vertex, entry->offset),
              static_cast<size_t>(fct_field_size(entry->field)));
  return 1;
}

ExportPolygon *ExportPolygon::create(VertexLayoutObject *layout_object) {
  // The reference to the layout object is counted in adopt, so a node from here must not be
  // adopted again.
  return adopt(fct_export_polygon_new(layout_object));
}

ExportPolygon *ExportPolygon::adopt(FacetExportPolygon *node) {
  if (node == nullptr) return nullptr;
  // The cast relies on ExportPolygon adding no data to its base, so a node made as the base record
  // can be used as the derived one.
  auto *polygon = static_cast<ExportPolygon *>(node);
  // Each adoption adds one reference and destroy drops one, so a node is to be adopted exactly
  // once.
  layout_object_hold(polygon->layout());
  return polygon;
}

void ExportPolygon::push_front(ExportPolygon *polygon, ExportVertex *node) {
  if (polygon != nullptr) list_push_front(&polygon->vertices, node);
}

ExportVertex *ExportPolygon::push_back(ExportPolygon *polygon, ExportVertex *node) {
  if (polygon == nullptr) return nullptr;
  return static_cast<ExportVertex *>(list_push_back(&polygon->vertices, node));
}

ExportVertex *ExportPolygon::pop_front(ExportPolygon *polygon) {
  if (polygon == nullptr) return nullptr;
  return static_cast<ExportVertex *>(list_pop_front(&polygon->vertices));
}

void ExportPolygon::insert_after(ExportPolygon *polygon, ExportVertex *node, ExportVertex *after, int check) {
  if (polygon != nullptr) list_insert_after(&polygon->vertices, node, after, check);
}

int ExportPolygon::record_size() { return static_cast<int>(sizeof(ExportPolygon)); }

void ExportPolygon::destroy(ExportPolygon *polygon) {
  if (polygon == nullptr) return;
  // ExportVertex::release takes no layout argument, so the polygon's own layout object is
  // published for the length of the loop.
  g_export_layout_object = polygon->layout();
  // The count is copied first because pop_front changes the list as the loop runs; a null pop ends
  // the loop early if the count was too high.
  for (int32_t n = polygon->vertices.count; n > 0 && n <= k_max_export_nodes; --n) {
    ExportVertex *node = pop_front(polygon);
    if (node == nullptr) break;
    ExportVertex::release(node);
    std::free(node);
  }
  fct_list_clear(&polygon->vertices);
  // Reset to null rather than to its earlier value, unlike in release_with, so a caller that had
  // set the global must set it again.
  g_export_layout_object = nullptr;
  VertexLayoutObject *layout_object = polygon->layout();
  // Cleared before the reference is dropped, so a second destroy of the same node finds no layout
  // object to lower. The drop comes after the loop because the releases still need the layout's
  // pool, and it may be the last reference.
  polygon->layout_object = nullptr;
  if (layout_object != nullptr) layout_object->lose();
}

ExportPolygonList *ExportPolygonList::create() {
  auto *list = static_cast<ExportPolygonList *>(std::malloc(sizeof(ExportPolygonList)));
  // Raw heap memory runs no constructor, so clearing the list is what makes the holder usable.
  if (list != nullptr) fct_list_clear(&list->polygons);
  return list;
}

void ExportPolygonList::push_front(ExportPolygonList *list, ExportPolygon *node) {
  if (list != nullptr) list_push_front(&list->polygons, node);
}

ExportPolygon *ExportPolygonList::push_back(ExportPolygonList *list, ExportPolygon *node) {
  if (list == nullptr) return nullptr;
  return static_cast<ExportPolygon *>(list_push_back(&list->polygons, node));
}

ExportPolygon *ExportPolygonList::pop_front(ExportPolygonList *list) {
  if (list == nullptr) return nullptr;
  return static_cast<ExportPolygon *>(list_pop_front(&list->polygons));
}

void ExportPolygonList::insert_after(ExportPolygonList *list, ExportPolygon *node, ExportPolygon *after,
                                     int check) {
  if (list != nullptr) list_insert_after(&list->polygons, node, after, check);
}

int ExportPolygonList::record_size() { return static_cast<int>(sizeof(ExportPolygonList)); }

void ExportPolygonList::destroy(ExportPolygonList *list) {
  if (list == nullptr) return;
  for (int32_t n = list->polygons.count; n > 0 && n <= k_max_export_nodes; --n) {
    ExportPolygon *node = pop_front(list);
    if (node == nullptr) break;
    // ExportPolygon::destroy empties the node but leaves its memory, which is why the free follows
    // here. Each polygon sets and resets the export layout itself, so polygons of different layout
    // objects can share one list.
    ExportPolygon::destroy(node);
    std::free(node);
  }
  // Leaves the holder as a valid empty list, which can be filled again or freed.
  fct_list_clear(&list->polygons);
}
