#pragma once
// The faceter's output records: a FacetMesh is a list of planar FacetPolygons, each an ordered
// list of FacetVertexUses pointing at shared, use-counted FacetVertex records whose layout
// fields the mesh's FacetLayout places. Also the core's start-up.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "faceter/facet_layout.h"
#include "faceter/facet_list.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

struct FacetPool;

// Vertex record; the layout's fields follow from byte 64 at the offsets the layout gives.
struct FacetVertex {
  // Magnitude: the number of holders. Not above zero: the output fields are not yet filled.
  // Raising and lowering keep the sign (fct_vertex_count_raise, fct_vertex_count_lower).
  int32_t count;
  // Work marks of whole-mesh walks (FACET_MARK_*), kept apart from the count so that a copy in
  // progress is never confused with a vertex whose data are not yet filled.
  uint32_t marks;
  double position[3];  // byte 8
  // Homogeneous position under the view transform, a refinement work value. While a vertex is
  // marked (copy or merge), the bytes of its first double hold the other vertex's address (the
  // mark word).
  double projected[4];  // byte 32
};
static_assert(offsetof(FacetVertex, position) == 8, "position at byte 8");
static_assert(offsetof(FacetVertex, projected) == 32, "projected point at byte 32");
static_assert(sizeof(FacetVertex) == 64, "layout fields from byte 64");

// Bits of FacetVertex::marks.
constexpr uint32_t FACET_MARK_COPIED = 1u;   // the mark word holds this vertex's copy
constexpr uint32_t FACET_MARK_COUNTED = 2u;  // already summed by fct_mesh_byte_size
constexpr uint32_t FACET_MARK_MERGE = 4u;    // the mark word holds the vertex this one merges into
constexpr int FACET_MARK_NUMBER_SHIFT = 8;   // the mesh print's vertex numbers, above the flags

struct FacetVertexUse {
  FacetVertexUse *next;
  FacetVertex *vertex;
};

struct FacetPolygon {
  FacetPolygon *next;     // link in the mesh's polygon list
  const void *tag;        // the producer's polygon tag, or null
  FacetList uses;         // FacetVertexUse, in boundary order
  FacetList second_uses;  // kept empty by the core; released with the polygon
  double normal[3];       // unit normal of the plane
  double offset;          // normal . p + offset = 0 on the plane
};

struct FacetMesh {
  FacetLayout *layout;  // the layout of all its vertices
  FacetList polygons;   // FacetPolygon
};

// The exported form of a polygon that the host receives and may edit: vertex nodes over
// FacetVertex records (each node one holder of its vertex's count) of the layout that the node's
// layout object stands for. The layout object is the holder's counted reference; the core only
// carries it. Nodes come from the runtime's heap (the host frees them through the library).
struct FacetExportVertex {
  FacetExportVertex *next;
  FacetVertex *vertex;
};
struct FacetExportPolygon {
  FacetExportPolygon *next;
  FacetList vertices;  // FacetExportVertex
  void *layout_object;
};

extern FacetPool *g_fct_polygon_pool;
extern FacetPool *g_fct_mesh_pool;
extern FacetPool *g_fct_vertex_use_pool;
// Newell normals not longer than this give no plane; g_resolution squared (the Newell normal is
// twice the polygon's area), taken when the core starts.
extern double g_fct_plane_min_normal;
// Set only while a mesh handle merges with vertex sharing.
extern int g_fct_share_on_merge;

// Once only: the record pools, the field registry and the layout list.
void fct_core_init();
void fct_core_term();

// Bytes of a vertex field at a byte offset of the record.
inline unsigned char *fct_vertex_bytes(FacetVertex *vertex, int offset) {
  return reinterpret_cast<unsigned char *>(vertex) + offset;
}
inline double *fct_vertex_doubles(FacetVertex *vertex, int offset) {
  return reinterpret_cast<double *>(fct_vertex_bytes(vertex, offset));
}
// The count one holder more / less, keeping the sign; lowering moves towards zero.
inline void fct_vertex_count_raise(FacetVertex *vertex) { vertex->count += vertex->count < 0 ? -1 : 1; }
inline int32_t fct_vertex_count_lower(FacetVertex *vertex) {
  if (vertex->count > 0)
    vertex->count -= 1;
  else if (vertex->count < 0)
    vertex->count += 1;
  return vertex->count;
}
// The copy a marked vertex points at through its mark word.
inline FacetVertex *fct_vertex_mark_word(const FacetVertex *vertex) {
  FacetVertex *copy = nullptr;
  std::memcpy(&copy, &vertex->projected[0], sizeof copy);
  return copy;
}
void fct_vertex_clear_mark_word(FacetVertex *vertex);
void fct_vertex_set_mark_word(FacetVertex *vertex, FacetVertex *other);

// Records; each is one pool call. The alloc forms leave the record uninitialised.
FacetMesh *fct_mesh_alloc();
FacetPolygon *fct_polygon_alloc();
FacetVertexUse *fct_vertex_use_alloc();
void fct_mesh_free(FacetMesh *mesh);
void fct_polygon_free(FacetPolygon *polygon);
void fct_vertex_use_free(FacetVertexUse *use);
FacetMesh *fct_mesh_new();  // empty polygon list; the layout is the caller's
FacetPolygon *fct_polygon_new(const void *tag);
// A use of a new vertex of the layout with count 1; null when a pool gives nothing.
FacetVertexUse *fct_vertex_use_new(FacetLayout *layout);
// A vertex of the layout's pool with count 0 and no marks, its other bytes as the pool left
// them; null for a null layout or when the pool gives nothing.
FacetVertex *fct_vertex_alloc(FacetLayout *layout);

// Pops every use, lowering its vertex's count towards zero and returning the vertex to the pool
// when the count reaches zero.
void fct_vertex_uses_release(FacetList *uses, FacetPool *vertex_pool);
// Releases both use lists and frees the record; unlinking it from the mesh is the caller's.
void fct_polygon_destroy(FacetPolygon *polygon, FacetMesh *mesh);
void fct_mesh_destroy(FacetMesh *mesh);

// The vertex's copy in the target layout: made once per copy pass and shared by every later use
// (a vertex with more than one holder is marked until fct_*_unmark_copies). The fields both
// layouts hold are copied by id; fields only the target holds are zero. Null when the pool
// gives nothing.
FacetVertex *fct_vertex_copy_once(FacetVertex *vertex, const FacetLayout *source_layout,
                                  FacetLayout *target_layout);
// A copy of the polygon whose uses share (share set) or copy once its vertices; null for a null
// polygon or when a pool gives nothing (the source is then unmarked). Without sharing the source
// polygon's vertices stay marked until they are unmarked.
FacetPolygon *fct_polygon_copy(FacetPolygon *polygon, const FacetLayout *source_layout,
                               FacetLayout *target_layout, int share);
// A copy of the mesh; null for a null mesh or when a pool gives nothing.
FacetMesh *fct_mesh_copy(FacetMesh *mesh, int share);
void fct_mesh_unmark_copies(FacetMesh *mesh);
void fct_polygon_unmark_copies(FacetPolygon *polygon);
// Undoes one vertex's copy mark (with g_fct_share_on_merge only once its copy has every use).
void fct_vertex_unmark_copy(FacetVertex *vertex);

// Export nodes from the runtime's heap, unlinked; null when the heap refuses.
FacetExportVertex *fct_export_vertex_new(FacetVertex *vertex);
FacetExportPolygon *fct_export_polygon_new(void *layout_object);
// The exported form of the polygon: a node carrying layout_object (the caller takes the counted
// reference) and one vertex node per use, in order, holding the vertex copied once into the
// target layout. The source vertices stay marked until fct_mesh_unmark_copies. Null for a null
// polygon or when the heap or a pool refuses (the node's vertices are then given back).
FacetExportPolygon *fct_mesh_handle_copy_polygons(FacetPolygon *polygon, const FacetLayout *source_layout,
                                                  FacetLayout *target_layout, void *layout_object);
// Undoes the copy marks on the vertices that the nodes of the chain from first point at.
void fct_mesh_list_unmark_copies(FacetExportPolygon *first);
// A polygon with a null tag whose uses hold the node's vertices copied once into the target
// layout, in order; null when it has no plane, for a null node, or when a pool refuses.
FacetPolygon *fct_polygon_from_export(FacetExportPolygon *node, const FacetLayout *source_layout,
                                      FacetLayout *target_layout);

// 1 with the polygon's plane set by Newell's method, or 0 (nothing written).
int fct_polygon_plane(FacetPolygon *polygon);
// Bytes held by the mesh: its record, each polygon with its uses, each vertex once.
long long fct_mesh_byte_size(FacetMesh *mesh);
// Bytes of one vertex record of the layout.
int fct_mesh_vertex_bytes(const FacetLayout *layout);

KERNEL_EXPORT_END
