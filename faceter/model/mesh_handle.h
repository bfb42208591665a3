#pragma once
// MeshHandle: how the faceter hands one face's facets to the model and to the host. It owns a
// FacetMesh and the face's trim loops (whose samples hold vertices of the mesh's layout) and says
// how the mesh is to be read. PolygonRef and VertexRef let the host walk a handle's polygons and
// vertices and read or write vertex fields.
//
// Handles and references come from the runtime's heap: the host frees a handle with
// lib_free_mesh_handle and a reference with lib_free_faceter_record. Operations take the handle
// or reference as a pointer, since a null one is a valid argument (giving 0, -1 or null).
//
// Sizes are the real records' on x86-64: a handle is 48 bytes (its kind and, without a mesh, the
// layout its loops were made in are two fields), a reference 8.

#include <cstdint>
#include <cstdio>

#include "faceter/facet_layout.h"
#include "faceter/facet_loop.h"
#include "faceter/facet_mesh.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

class ExportPolygon;
class ExportPolygonList;
class ExportVertex;
class PolygonRef;
class VertexLayoutObject;
struct MeshRegistryEntry;
struct Point3;
struct UnitVector3;

// Values of MeshHandle::kind for a handle with a mesh.
constexpr int32_t FACET_MESH_KIND_FLAT = 0;
// Made with output mode 1 or 2, or with output mode 0 on a curved face.
constexpr int32_t FACET_MESH_KIND_CURVED = 1;

// Bits of MeshHandle::flags.
constexpr int32_t FACET_HANDLE_REVERSED = 1;        // turn the polygons over when reading them
// Two boundary points of the face share one vertex, or its parameter box was degenerate.
constexpr int32_t FACET_HANDLE_SHARED_BOUNDARY = 2;
constexpr int32_t FACET_HANDLE_DEGENERATE_BOX = 4;  // the face's parameter box was degenerate

class MeshHandle {
 public:
  FacetMesh *mesh = nullptr;
  FacetLoop *loops = nullptr;  // the face's trim loops, or null
  int32_t kind = 0;            // FACET_MESH_KIND_*, read only with a mesh
  // Without a mesh, the layout under which the loops' samples were made.
  FacetLayout *loops_layout = nullptr;
  int32_t flags = 0;
  MeshRegistryEntry *registry_link = nullptr;  // set only while a face holds the handle

  MeshHandle() = default;
  explicit MeshHandle(FacetMesh *mesh_) : mesh(mesh_) {}

  // A handle on the runtime's heap over the mesh (may be null); null when the heap refuses.
  static MeshHandle *create(FacetMesh *mesh = nullptr);
  // release, then the handle's memory is freed; nothing for null.
  static void discard(MeshHandle *handle);

  // Destroys the mesh and the loops with their samples, and unlinks and frees the registry
  // entry. Returns the layout that was current before the loops' release, or null when there
  // were no loops. The handle stays allocated and empty.
  static FacetLayout *release(MeshHandle *handle);
  // A handle whose mesh is rebuilt from the exported list in the first node's layout; without a
  // list, a handle without a mesh. Null when the heap refuses.
  static MeshHandle *from_export(ExportPolygonList *list);
  // A new handle over a copy of the mesh (vertices shared when share is set), with the kind and
  // flags; no loops, no registry entry. Null for null.
  static MeshHandle *copy(const MeshHandle *handle, int share);
  // Gathers other's polygons into handle; with take, *other is released and freed and *other
  // becomes null. Meshes of different layouts are joined in handle's layout, fields by id.
  // Handle's kind and flags stay.
  static void merge(MeshHandle *handle, MeshHandle **other, int take);
  // merge with vertex sharing for its duration.
  static void merge_shared(MeshHandle *handle, MeshHandle **other, int take);

  static int polygon_count(const MeshHandle *handle);
  // A new reference on the first polygon; null without a mesh or polygon.
  static PolygonRef *first_polygon(const MeshHandle *handle);
  // The handle's own record size with handle_only; else that plus the mesh's bytes, or 0
  // without a mesh.
  static long long byte_size(const MeshHandle *handle, int handle_only);
  // A new layout object of the mesh's layout; null without a mesh.
  static VertexLayoutObject *layout_object(const MeshHandle *handle);
  static void print(const MeshHandle *handle, FILE *stream);
  // A new exported list of every polygon in order, each mesh vertex present once and shared by
  // its polygon nodes; null without a mesh.
  static ExportPolygonList *export_polygons(const MeshHandle *handle);
};

// A reference to one polygon of a mesh; null when its word is null.
class PolygonRef {
 public:
  FacetPolygon *polygon = nullptr;

  explicit PolygonRef(FacetPolygon *polygon_) : polygon(polygon_) {}
  // A reference on the runtime's heap; null when the heap refuses.
  static PolygonRef *create(FacetPolygon *polygon);

  static PolygonRef *next(const PolygonRef *ref);
  static class VertexRef *first_vertex(const PolygonRef *ref);
  static int vertex_count(const PolygonRef *ref);
  // The plane: three normal components followed by the offset; null for a null reference.
  static const double *plane(const PolygonRef *ref);
  static void print(const PolygonRef *ref, const VertexLayoutObject *layout_object, FILE *stream);
  // A new exported polygon node of the polygon's vertices in the layout object's layout.
  static ExportPolygon *export_polygon(const PolygonRef *ref, VertexLayoutObject *layout_object);
  // The real flat size of a reference.
  static int ref_size();
};

// A reference to one vertex use of a polygon; null when its word is null.
class VertexRef {
 public:
  FacetVertexUse *use = nullptr;

  explicit VertexRef(FacetVertexUse *use_) : use(use_) {}
  static VertexRef *create(FacetVertexUse *use);
  static void clear(VertexRef *ref);

  static VertexRef *next(const VertexRef *ref);
  // The vertex's signed count; -1 for a null reference.
  static int use_count(const VertexRef *ref);
  static int position(const VertexRef *ref, Point3 *out);
  // The normal field, normalised; 0 for a null reference or a layout without normals.
  static int normal(const VertexRef *ref, const VertexLayoutObject *layout_object, UnitVector3 *out);
  // Only the fields the host may write: ids 2, 3, 4 and the user fields.
  static void set_field(VertexRef *ref, const VertexLayoutObject *layout_object, int32_t id, const void *data);
  static int get_field(const VertexRef *ref, const VertexLayoutObject *layout_object, int32_t id, void **data);
  // A new exported vertex node holding the vertex copied once into the layout object's layout.
  static ExportVertex *export_vertex(const VertexRef *ref, VertexLayoutObject *layout_object);
  static int print(const VertexRef *ref, const VertexLayoutObject *layout_object, FILE *stream);
};

KERNEL_EXPORT_END
