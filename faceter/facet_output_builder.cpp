/*
 * Collects polygons into one open mesh through process-wide state: a current layout, an output
 * mesh and the polygon being filled. The layout is set before the output begins, since the mesh
 * takes it then; between polygon begin and end, vertex uses are added and their vertices' counts
 * raised. The end either keeps the polygon or undoes its uses, and closing the output hands the
 * mesh over.
 */
#include "faceter/facet_output_builder.h"

FacetLayout *g_fct_current_layout = nullptr;
FacetLayout *g_fct_previous_layout = nullptr;
int g_fct_layout_depth = 0;
FacetMesh *g_fct_output_mesh = nullptr;
FacetPolygon *g_fct_current_polygon = nullptr;
const void *g_fct_polygon_tag = nullptr;
int g_fct_default_tag_mode = 0;

namespace {

constexpr int k_max_layout_depth = 2;
// Any fixed address serves as the default tag; producers compare tags by address only.
const char k_default_polygon_tag_word = 'D';

// Removes every use of the polygon, moving each vertex's count one step towards zero; vertices
// are not freed here: their other holders free them.
void undo_uses(FacetPolygon *polygon) {
  for (int32_t n = polygon->uses.count; n > 0; --n) {
    auto *use = static_cast<FacetVertexUse *>(fct_list_pop_front(&polygon->uses));
    if (use == nullptr) break;
    fct_vertex_count_lower(use->vertex);
    fct_vertex_use_free(use);
  }
  fct_list_clear(&polygon->uses);
}

// Leaves linking the use to the caller. The count is raised only once a use record exists, so a
// failed add changes no vertex.
FacetVertexUse *new_use(FacetVertex *vertex) {
  if (g_fct_current_polygon == nullptr || vertex == nullptr) return nullptr;
  FacetVertexUse *use = fct_vertex_use_alloc();
  if (use == nullptr) return nullptr;
  use->vertex = vertex;
  fct_vertex_count_raise(vertex);
  return use;
}

}  // namespace

const void *const k_fct_default_polygon_tag = &k_default_polygon_tag_word;

// Forgets the pointers without freeing, so an open mesh or polygon has to be ended first to stay
// reachable.
void fct_output_builder_reset() {
  g_fct_current_layout = nullptr;
  g_fct_previous_layout = nullptr;
  g_fct_layout_depth = 0;
  g_fct_output_mesh = nullptr;
  g_fct_current_polygon = nullptr;
  g_fct_polygon_tag = nullptr;
  g_fct_default_tag_mode = 0;
}

// After pushing A, B and C, C is current and B remembered: one pop returns B, the next returns
// null, and the depth goes 2, 1, 0.
void fct_layout_push(FacetLayout *layout) {
  g_fct_previous_layout = g_fct_current_layout;
  g_fct_current_layout = layout;
  if (g_fct_layout_depth < k_max_layout_depth) g_fct_layout_depth += 1;
}

FacetLayout *fct_layout_pop() {
  g_fct_current_layout = g_fct_previous_layout;
  g_fct_previous_layout = nullptr;
  if (g_fct_layout_depth > 0) g_fct_layout_depth -= 1;
  return g_fct_current_layout;
}

FacetVertex *fct_vertex_new() { return fct_vertex_alloc(g_fct_current_layout); }

void fct_set_default_tag_mode(int flag) { g_fct_default_tag_mode = flag; }
void fct_set_polygon_tag(const void *tag) { g_fct_polygon_tag = tag; }

int fct_output_begin() {
  if (g_fct_output_mesh != nullptr) return 0;
  FacetMesh *mesh = fct_mesh_new();
  if (mesh == nullptr) return 0;
  // Default tags are off in a new output, so a producer sets the mode after this call.
  g_fct_default_tag_mode = 0;
  mesh->layout = g_fct_current_layout;
  g_fct_output_mesh = mesh;
  return 1;
}

int fct_polygon_begin() {
  if (g_fct_current_polygon != nullptr) {
    // A polygon emptied by a rejected end is taken up again, but only with a mesh open; one that
    // already has uses is refused.
    return g_fct_output_mesh != nullptr && g_fct_current_polygon->uses.count == 0 ? 1 : 0;
  }
  const void *tag = g_fct_polygon_tag;
  if (tag == nullptr && g_fct_default_tag_mode) tag = k_fct_default_polygon_tag;
  g_fct_current_polygon = fct_polygon_new(tag);
  return g_fct_current_polygon != nullptr ? 1 : 0;
}

int fct_polygon_add_vertex(FacetVertex *vertex) {
  FacetVertexUse *use = new_use(vertex);
  if (use == nullptr) return 0;
  fct_list_push_back(&g_fct_current_polygon->uses, use);
  return 1;
}

int fct_polygon_add_vertex_front(FacetVertex *vertex) {
  FacetVertexUse *use = new_use(vertex);
  if (use == nullptr) return 0;
  fct_list_push_front(&g_fct_current_polygon->uses, use);
  return 1;
}

void fct_polygon_drop_first() {
  if (g_fct_current_polygon == nullptr) return;
  auto *use = static_cast<FacetVertexUse *>(fct_list_pop_front(&g_fct_current_polygon->uses));
  if (use == nullptr) return;
  fct_vertex_count_lower(use->vertex);
  fct_vertex_use_free(use);
}

FacetPolygon *fct_polygon_end() {
  FacetPolygon *polygon = g_fct_current_polygon;
  if (polygon == nullptr || polygon->uses.count == 0) return nullptr;
  // The plane is asked for only with three or more uses. Null comes back both for a polygon put in
  // the mesh and for one undone, so the result does not tell them apart.
  if (polygon->uses.count >= 3 && fct_polygon_plane(polygon)) {
    g_fct_current_polygon = nullptr;
    if (g_fct_output_mesh == nullptr) return polygon;
    fct_list_push_back(&g_fct_output_mesh->polygons, polygon);
    return nullptr;
  }
  undo_uses(polygon);
  // With a mesh open the emptied polygon stays current for the next begin to reuse.
  if (g_fct_output_mesh == nullptr) {
    fct_polygon_free(polygon);
    g_fct_current_polygon = nullptr;
  }
  return nullptr;
}

FacetMesh *fct_output_end() {
  if (g_fct_current_polygon != nullptr) {
    // A producer that stopped mid-polygon leaves uses behind: give them up as an undo would.
    undo_uses(g_fct_current_polygon);
    fct_polygon_free(g_fct_current_polygon);
    g_fct_current_polygon = nullptr;
  }
  FacetMesh *mesh = g_fct_output_mesh;
  if (mesh == nullptr) return nullptr;
  // Cleared before the count is looked at, so a new output can begin whether this one held
  // polygons or not.
  g_fct_output_mesh = nullptr;
  if (mesh->polygons.count > 0) return mesh;
  fct_mesh_free(mesh);
  return nullptr;
}
