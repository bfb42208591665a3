/*
 * Manages the life of polygon meshes: pooled records, counted vertices, copies, planes, and
 * conversion to and from malloc'ed nodes that a host may edit. A mesh lists polygons, a polygon
 * lists uses, and several uses may point at one vertex. A copy keeps that sharing by marking the
 * source vertex and storing the address of its copy in projected[0]. A copying pass must therefore
 * be followed by an unmarking pass while the copies are still alive. The pools exist only after
 * fct_core_init, which has to run before records are drawn from them.
 */
#include "faceter/facet_mesh.h"

#include <cmath>
#include <cstdlib>

#include "faceter/facet_pool.h"
#include "faceter/facet_vector.h"
#include "runtime/settings/tolerance.h"

FacetPool *g_fct_polygon_pool = nullptr;
FacetPool *g_fct_mesh_pool = nullptr;
FacetPool *g_fct_vertex_use_pool = nullptr;
// Compared with the length of Newell's normal, which is twice the polygon's area.
double g_fct_plane_min_normal = 0.0;
// While this is set, fct_vertex_unmark_copy leaves a mark in place until the copy has as many uses
// as the source.
int g_fct_share_on_merge = 0;

namespace {

constexpr uint32_t k_polygon_pool_tag = 0x46504f4c;     // "FPOL"
constexpr uint32_t k_mesh_pool_tag = 0x464d5348;        // "FMSH"
constexpr uint32_t k_vertex_use_pool_tag = 0x46555345;  // "FUSE"

bool g_fct_core_started = false;

// Bound of a walk along a chain of export polygon nodes, which the host may have edited.
constexpr int32_t k_max_export_polygons = 1 << 26;

// Newell's plane of the positions of a next-linked chain of vertex holders (uses or export
// nodes), count of them, the last closing back to the first; false (nothing written) when the
// normal is not longer than g_fct_plane_min_normal.
template <typename Holder>
bool newell_plane(Holder *first, int32_t count, double normal_out[3], double *offset_out) {
  if (first == nullptr) return false;
  const double *p0 = first->vertex->position;
  double nx = 0.0, ny = 0.0, nz = 0.0;
  Holder *holder = first;
  for (int32_t i = 0; i < count && holder != nullptr; ++i) {
    const double *pi = holder->vertex->position;
    Holder *next = holder->next;
    // The last pair closes the polygon back to its first position.
    const double *pj = (next == nullptr || i + 1 == count) ? p0 : next->vertex->position;
    // The sums build twice the area seen along each axis. For the unit square (0,0), (1,0), (1,1),
    // (0,1) at z = 0, only the third edge adds to nz, with (1 - 0) * (1 + 1) = 2, so
    // counter-clockwise order gives a normal along +z.
    nx += (pi[1] - pj[1]) * (pi[2] + pj[2]);
    ny += (pi[2] - pj[2]) * (pi[0] + pj[0]);
    nz += (pi[0] - pj[0]) * (pi[1] + pj[1]);
    holder = next;
  }
  const Vector3 area_normal(nx, ny, nz);
  const double length = vec3_length(area_normal);
  // Written as a negated comparison so that a NaN length from bad positions is refused as well.
  if (!(length > g_fct_plane_min_normal)) return false;
  Vector3 normal;
  // The plane satisfies normal . p + offset = 0 and passes through the first position.
  fct_store3(normal_out, vec3_div(normal, area_normal, length));
  *offset_out = -vec3_dot(normal, fct_vec3(p0));
  return true;
}

// Copies the layout fields of one vertex into a record of another layout, matching the k-th
// entry of an id in the target with the k-th entry of that id in the source.
void copy_fields_by_id(const FacetVertex *source, const FacetLayout *source_layout, FacetVertex *target,
                       const FacetLayout *target_layout) {
  auto *target_bytes = reinterpret_cast<unsigned char *>(target);
  const auto *source_bytes = reinterpret_cast<const unsigned char *>(source);
  for (int32_t t = 0; t < target_layout->count; ++t) {
    const FacetLayoutEntry &want = target_layout->table[t];
    const int want_bytes = fct_field_size(want.field);
    // Counts the earlier target entries with this id. For the second such entry it is 1, so the
    // source search below passes over one match and takes the next.
    int occurrence = 0;
    for (int32_t k = 0; k < t; ++k) occurrence += target_layout->table[k].field->id == want.field->id;
    const FacetLayoutEntry *have = nullptr;
    if (source_layout != nullptr) {
      for (int32_t s = 0; s < source_layout->count && have == nullptr; ++s) {
        if (source_layout->table[s].field->id != want.field->id) continue;
        if (occurrence-- == 0) have = &source_layout->table[s];
      }
    }
    int copied = 0;
    if (have != nullptr) {
      int have_bytes = fct_field_size(have->field);
      // Sizes may differ: a field of 24 bytes fed from one of 16 takes 16 and has its last 8
      // zeroed. With no matching source entry the whole field becomes zero.
      copied = have_bytes < want_bytes ? have_bytes : want_bytes;
      std::memcpy(target_bytes + want.offset, source_bytes + have->offset, static_cast<size_t>(copied));
    }
    std::memset(target_bytes + want.offset + copied, 0, static_cast<size_t>(want_bytes - copied));
  }
}

// Appends to `copy` one use per use of `polygon`; false when a pool gives nothing (the uses made
// so far stay in copy).
bool copy_uses(FacetPolygon *polygon, const FacetLayout *source_layout, FacetLayout *target_layout, int share,
               FacetPolygon *copy) {
  bool ok = true;
  fct_list_for_each<FacetVertexUse>(polygon->uses, [&](FacetVertexUse *use) {
    // A return leaves only this one call, so the flag turns the calls for the remaining uses into
    // no-ops.
    if (!ok) return;
    FacetVertexUse *fresh = fct_vertex_use_alloc();
    if (fresh == nullptr) {
      ok = false;
      return;
    }
    FacetVertex *vertex = use->vertex;
    if (share) {
      // The new use takes its own hold on the vertex, so either mesh can be destroyed first.
      fct_vertex_count_raise(vertex);
    } else {
      vertex = fct_vertex_copy_once(vertex, source_layout, target_layout);
      if (vertex == nullptr) {
        // The fresh use is not yet in the list of the copy, so destroying that polygon would not
        // reach it.
        fct_vertex_use_free(fresh);
        ok = false;
        return;
      }
    }
    // Without sharing, this clears the word of the copy. The source's own word must go on leading
    // to the copy until the source is unmarked.
    fct_vertex_clear_mark_word(vertex);
    fresh->vertex = vertex;
    fct_list_push_back(&copy->uses, fresh);
  });
  return ok;
}

// Undoes every mark of the polygon whatever the merge mode, before an aborted copy frees the
// copies the mark words point at.
void unmark_before_abort(FacetPolygon *polygon) {
  int share_on_merge = g_fct_share_on_merge;
  // An aborted pass leaves copies with fewer uses than their sources. With the flag set, the marks
  // would stay and point at freed records.
  g_fct_share_on_merge = 0;
  fct_polygon_unmark_copies(polygon);
  g_fct_share_on_merge = share_on_merge;
}

// Undoes the copy marks of one export node's vertices, whatever the merge mode: the nodes are
// not the source's only holders, so the sharing test does not apply.
void unmark_export_node(FacetExportPolygon *node) {
  const int share_on_merge = g_fct_share_on_merge;
  g_fct_share_on_merge = 0;
  fct_list_for_each<FacetExportVertex>(node->vertices, [](FacetExportVertex *vertex_node) {
    if (vertex_node->vertex != nullptr) fct_vertex_unmark_copy(vertex_node->vertex);
  });
  g_fct_share_on_merge = share_on_merge;
}

}  // namespace

void fct_core_init() {
  if (g_fct_core_started) return;
  g_fct_core_started = true;
  g_fct_polygon_pool = fct_pool_create(k_polygon_pool_tag, sizeof(FacetPolygon));
  g_fct_mesh_pool = fct_pool_create(k_mesh_pool_tag, sizeof(FacetMesh));
  g_fct_vertex_use_pool = fct_pool_create(k_vertex_use_pool_tag, sizeof(FacetVertexUse));
  fct_fields_init();
  fct_layouts_init();
  // The normal's length is an area, so the limit is a squared length: a resolution of 0.001 would
  // give 0.000001. The value is taken here once and does not follow later changes of g_resolution.
  g_fct_plane_min_normal = g_resolution * g_resolution;
}

// Only lets a later fct_core_init run again; the pools are not touched.
void fct_core_term() { g_fct_core_started = false; }

void fct_vertex_clear_mark_word(FacetVertex *vertex) { vertex->projected[0] = 0.0; }

// Stores the address bit for bit in the space of projected[0]; memcpy avoids reading a double
// through a pointer type. The value overwritten here is the one fct_vertex_unmark_copy takes back
// from the copy.
void fct_vertex_set_mark_word(FacetVertex *vertex, FacetVertex *other) {
  std::memcpy(&vertex->projected[0], &other, sizeof other);
}

FacetMesh *fct_mesh_alloc() { return static_cast<FacetMesh *>(fct_pool_alloc(g_fct_mesh_pool)); }
FacetPolygon *fct_polygon_alloc() { return static_cast<FacetPolygon *>(fct_pool_alloc(g_fct_polygon_pool)); }
FacetVertexUse *fct_vertex_use_alloc() {
  return static_cast<FacetVertexUse *>(fct_pool_alloc(g_fct_vertex_use_pool));
}
void fct_mesh_free(FacetMesh *mesh) { fct_pool_free(g_fct_mesh_pool, mesh); }
void fct_polygon_free(FacetPolygon *polygon) { fct_pool_free(g_fct_polygon_pool, polygon); }
void fct_vertex_use_free(FacetVertexUse *use) { fct_pool_free(g_fct_vertex_use_pool, use); }

// The layout is left for the caller to set, and fct_polygon_destroy later finds the vertex pool
// through it.
FacetMesh *fct_mesh_new() {
  FacetMesh *mesh = fct_mesh_alloc();
  if (mesh != nullptr) fct_list_clear(&mesh->polygons);
  return mesh;
}

FacetPolygon *fct_polygon_new(const void *tag) {
  FacetPolygon *polygon = fct_polygon_alloc();
  if (polygon == nullptr) return nullptr;
  polygon->next = nullptr;
  polygon->tag = tag;
  fct_list_clear(&polygon->uses);
  fct_list_clear(&polygon->second_uses);
  return polygon;
}

// The count starts at 0, so the caller has to record the first use itself, as fct_vertex_use_new
// does. Beyond count and marks nothing is filled in here.
FacetVertex *fct_vertex_alloc(FacetLayout *layout) {
  if (layout == nullptr) return nullptr;
  auto *vertex = static_cast<FacetVertex *>(fct_pool_alloc(layout->vertex_pool));
  if (vertex == nullptr) return nullptr;
  vertex->count = 0;
  vertex->marks = 0;
  return vertex;
}

FacetVertexUse *fct_vertex_use_new(FacetLayout *layout) {
  FacetVertexUse *use = fct_vertex_use_alloc();
  if (use == nullptr) return nullptr;
  FacetVertex *vertex = fct_vertex_alloc(layout);
  if (vertex == nullptr) {
    fct_vertex_use_free(use);
    return nullptr;
  }
  vertex->count = 1;
  use->next = nullptr;
  use->vertex = vertex;
  return use;
}

void fct_vertex_uses_release(FacetList *uses, FacetPool *vertex_pool) {
  // Bounded by the count the list started with.
  for (int32_t n = uses->count; n > 0; --n) {
    auto *use = static_cast<FacetVertexUse *>(fct_list_pop_front(uses));
    if (use == nullptr) break;
    FacetVertex *vertex = use->vertex;
    // A vertex returns to its pool only with its last use; until then other polygons may still
    // hold it. The pool passed in must be the one of the layout the vertex was made with.
    if (vertex != nullptr && fct_vertex_count_lower(vertex) == 0) fct_pool_free(vertex_pool, vertex);
    fct_vertex_use_free(use);
  }
  fct_list_clear(uses);
}

void fct_polygon_destroy(FacetPolygon *polygon, FacetMesh *mesh) {
  if (polygon == nullptr) return;
  // Both use lists hold vertices of the mesh's layout, so one pool serves them.
  FacetPool *vertex_pool = mesh != nullptr && mesh->layout != nullptr ? mesh->layout->vertex_pool : nullptr;
  fct_vertex_uses_release(&polygon->second_uses, vertex_pool);
  fct_vertex_uses_release(&polygon->uses, vertex_pool);
  fct_polygon_free(polygon);
}

void fct_mesh_destroy(FacetMesh *mesh) {
  if (mesh == nullptr) return;
  for (int32_t n = mesh->polygons.count; n > 0; --n) {
    auto *polygon = static_cast<FacetPolygon *>(fct_list_pop_front(&mesh->polygons));
    if (polygon == nullptr) break;
    fct_polygon_destroy(polygon, mesh);
  }
  fct_mesh_free(mesh);
}

FacetVertex *fct_vertex_copy_once(FacetVertex *vertex, const FacetLayout *source_layout,
                                  FacetLayout *target_layout) {
  if (vertex == nullptr || target_layout == nullptr) return nullptr;
  // Already copied in this pass: the same copy is handed out with one more use, which keeps a
  // vertex shared by several polygons shared in the target.
  if (vertex->marks & FACET_MARK_COPIED) {
    FacetVertex *copy = fct_vertex_mark_word(vertex);
    fct_vertex_count_raise(copy);
    return copy;
  }
  auto *copy = static_cast<FacetVertex *>(fct_pool_alloc(target_layout->vertex_pool));
  if (copy == nullptr) return nullptr;
  if (source_layout == target_layout) {
    std::memcpy(copy, vertex, static_cast<size_t>(fct_layout_record_size(target_layout)));
  } else {
    // Across layouts only the common head of the record can be copied whole. The fields behind it
    // are matched by id, since their offsets may differ.
    std::memcpy(copy, vertex, sizeof(FacetVertex));
    copy_fields_by_id(vertex, source_layout, copy, target_layout);
  }
  // The copied bytes include the source's marks, which say nothing about the new record.
  copy->marks = 0;
  // A count of 1 or -1 means that no other use will ask for this vertex, so no mark is needed and
  // the copied count is already right.
  if (vertex->count > 1 || vertex->count < -1) {
    // Met again later in this pass: the copy starts with this use and gains one per later use.
    vertex->marks |= FACET_MARK_COPIED;
    fct_vertex_set_mark_word(vertex, copy);
    // The sign is kept: a source count of -3 starts the copy at -1, a count of 3 starts it at 1.
    copy->count = vertex->count < 0 ? -1 : 1;
  }
  return copy;
}

// Only uses are copied; second_uses starts empty. Without share the source stays marked on
// success, and the caller unmarks it once all polygons of the pass are done.
FacetPolygon *fct_polygon_copy(FacetPolygon *polygon, const FacetLayout *source_layout,
                               FacetLayout *target_layout, int share) {
  if (polygon == nullptr) return nullptr;
  FacetPolygon *copy = fct_polygon_new(polygon->tag);
  if (copy == nullptr) return nullptr;
  if (!copy_uses(polygon, source_layout, target_layout, share, copy)) {
    // Unmark while the copies are still alive: the mark words point at them.
    if (!share) unmark_before_abort(polygon);
    FacetMesh holder{target_layout, {}};
    fct_polygon_destroy(copy, &holder);
    return nullptr;
  }
  // The source plane goes in first because fct_polygon_plane writes nothing for a degenerate
  // polygon, which then keeps these values.
  copy->normal[0] = polygon->normal[0];
  copy->normal[1] = polygon->normal[1];
  copy->normal[2] = polygon->normal[2];
  copy->offset = polygon->offset;
  fct_polygon_plane(copy);
  return copy;
}

FacetMesh *fct_mesh_copy(FacetMesh *mesh, int share) {
  if (mesh == nullptr) return nullptr;
  FacetMesh *copy = fct_mesh_new();
  if (copy == nullptr) return nullptr;
  copy->layout = mesh->layout;
  bool ok = true;
  fct_list_for_each<FacetPolygon>(mesh->polygons, [&](FacetPolygon *polygon) {
    if (!ok) return;
    FacetPolygon *fresh = fct_polygon_copy(polygon, mesh->layout, mesh->layout, share);
    if (fresh == nullptr) {
      ok = false;
      return;
    }
    fct_list_push_back(&copy->polygons, fresh);
  });
  if (!ok) {
    // The failed polygon has already unmarked itself, but the ones copied before it have not. They
    // must be unmarked before their copies are destroyed on the next line.
    if (!share) fct_list_for_each<FacetPolygon>(mesh->polygons, unmark_before_abort);
    fct_mesh_destroy(copy);
    return nullptr;
  }
  // Done only after the last polygon. Unmarking after each one would give a vertex shared by two
  // polygons two separate copies.
  if (!share) fct_mesh_unmark_copies(mesh);
  return copy;
}

void fct_vertex_unmark_copy(FacetVertex *vertex) {
  // Vertices are reached once per use, so repeated calls are normal; after the first has cleared
  // the mark the others do nothing.
  if (!(vertex->marks & FACET_MARK_COPIED)) return;
  FacetVertex *copy = fct_vertex_mark_word(vertex);
  // With 6 uses on the source and 4 on the copy the mark stays, so a later pass into the same
  // target still finds the copy. Absolute values are compared because either count may be
  // negative.
  if (g_fct_share_on_merge && std::abs(copy->count) != std::abs(vertex->count)) return;
  // The copy took over the original value before the address was stored, so it is read back from
  // there; where copy_uses cleared the word, that is 0.
  vertex->projected[0] = copy->projected[0];
  vertex->marks &= ~FACET_MARK_COPIED;
}

void fct_polygon_unmark_copies(FacetPolygon *polygon) {
  if (polygon == nullptr) return;
  fct_list_for_each<FacetVertexUse>(polygon->uses,
                                    [](FacetVertexUse *use) { fct_vertex_unmark_copy(use->vertex); });
}

void fct_mesh_unmark_copies(FacetMesh *mesh) {
  if (mesh == nullptr) return;
  fct_list_for_each<FacetPolygon>(mesh->polygons,
                                  [](FacetPolygon *polygon) { fct_polygon_unmark_copies(polygon); });
}

// Returns 0 for a null or degenerate polygon and leaves the stored plane as it was.
int fct_polygon_plane(FacetPolygon *polygon) {
  if (polygon == nullptr) return 0;
  return newell_plane(static_cast<FacetVertexUse *>(polygon->uses.head), polygon->uses.count, polygon->normal,
                      &polygon->offset)
             ? 1
             : 0;
}

int fct_mesh_vertex_bytes(const FacetLayout *layout) {
  int bytes = static_cast<int>(sizeof(FacetVertex));
  if (layout == nullptr) return bytes;
  for (int32_t i = 0; i < layout->count; ++i) bytes += fct_field_size(layout->table[i].field);
  return bytes;
}

// Measures by marking, so it writes to the vertices and expects FACET_MARK_COUNTED to be clear on
// entry. The uses in second_uses are not part of the total.
long long fct_mesh_byte_size(FacetMesh *mesh) {
  if (mesh == nullptr) return 0;
  const long long vertex_bytes = fct_mesh_vertex_bytes(mesh->layout);
  long long total = sizeof(FacetMesh);
  fct_list_for_each<FacetPolygon>(mesh->polygons, [&](FacetPolygon *polygon) {
    total += static_cast<long long>(sizeof(FacetPolygon)) +
             static_cast<long long>(sizeof(FacetVertexUse)) * polygon->uses.count;
    fct_list_for_each<FacetVertexUse>(polygon->uses, [&](FacetVertexUse *use) {
      if (use->vertex->marks & FACET_MARK_COUNTED) return;
      use->vertex->marks |= FACET_MARK_COUNTED;
      total += vertex_bytes;
    });
  });
  // The marks are cleared in a second walk, since a vertex may be shared between polygons and
  // would be counted again if its mark went earlier.
  fct_list_for_each<FacetPolygon>(mesh->polygons, [](FacetPolygon *polygon) {
    fct_list_for_each<FacetVertexUse>(polygon->uses,
                                      [](FacetVertexUse *use) { use->vertex->marks &= ~FACET_MARK_COUNTED; });
  });
  return total;
}

// Export nodes come from malloc rather than a pool and are given back with free. The vertex's
// count is not raised here, so the caller must bring a use of its own.
FacetExportVertex *fct_export_vertex_new(FacetVertex *vertex) {
  auto *node = static_cast<FacetExportVertex *>(std::malloc(sizeof(FacetExportVertex)));
  if (node == nullptr) return nullptr;
  node->next = nullptr;
  node->vertex = vertex;
  return node;
}

FacetExportPolygon *fct_export_polygon_new(void *layout_object) {
  auto *node = static_cast<FacetExportPolygon *>(std::malloc(sizeof(FacetExportPolygon)));
  if (node == nullptr) return nullptr;
  node->next = nullptr;
  fct_list_clear(&node->vertices);
  node->layout_object = layout_object;
  return node;
}

// On success the source vertices stay marked, so further polygons copied to the same target share
// their copies; the source has to be unmarked afterwards.
FacetExportPolygon *fct_mesh_handle_copy_polygons(FacetPolygon *polygon, const FacetLayout *source_layout,
                                                  FacetLayout *target_layout, void *layout_object) {
  if (polygon == nullptr || target_layout == nullptr) return nullptr;
  FacetExportPolygon *node = fct_export_polygon_new(layout_object);
  if (node == nullptr) return nullptr;
  bool ok = true;
  fct_list_for_each<FacetVertexUse>(polygon->uses, [&](FacetVertexUse *use) {
    if (!ok) return;
    FacetExportVertex *vertex_node = fct_export_vertex_new(nullptr);
    FacetVertex *copy = vertex_node != nullptr ? fct_vertex_copy_once(use->vertex, source_layout, target_layout)
                                               : nullptr;
    if (copy == nullptr) {
      std::free(vertex_node);
      ok = false;
      return;
    }
    vertex_node->vertex = copy;
    fct_list_push_back(&node->vertices, vertex_node);
  });
  if (ok) return node;
  // Unmark while the copies are still alive (the mark words point at them), then give them back.
  unmark_before_abort(polygon);
  fct_list_for_each<FacetExportVertex>(node->vertices, [&](FacetExportVertex *vertex_node) {
    FacetVertex *copy = vertex_node->vertex;
    // A copy that polygons exported earlier still use keeps a count above zero and survives.
    if (fct_vertex_count_lower(copy) == 0) fct_pool_free(target_layout->vertex_pool, copy);
    std::free(vertex_node);
  });
  std::free(node);
  return nullptr;
}

void fct_mesh_list_unmark_copies(FacetExportPolygon *first) {
  // The bound ends the walk even if the host closed the chain into a ring; visiting a node twice
  // changes nothing.
  int32_t bound = k_max_export_polygons;
  for (FacetExportPolygon *node = first; node != nullptr && bound-- > 0; node = node->next)
    unmark_export_node(node);
}

FacetPolygon *fct_polygon_from_export(FacetExportPolygon *node, const FacetLayout *source_layout,
                                      FacetLayout *target_layout) {
  if (node == nullptr || target_layout == nullptr) return nullptr;
  // A node the host left with an empty vertex node makes no polygon.
  bool whole = true;
  // This test has to come first, because newell_plane reads the positions without checking for a
  // null vertex.
  fct_list_for_each<FacetExportVertex>(node->vertices,
                                       [&](FacetExportVertex *vertex_node) { whole &= vertex_node->vertex != nullptr; });
  if (!whole) return nullptr;
  // The plane is judged on the node's own positions first: a polygon given up after its vertices
  // were copied could free a copy that a later node's marked vertex still points at.
  double normal[3];
  double offset = 0.0;
  // A node with no vertices is refused here as well.
  if (!newell_plane(static_cast<FacetExportVertex *>(node->vertices.head), node->vertices.count, normal, &offset))
    return nullptr;
  FacetPolygon *polygon = fct_polygon_new(nullptr);
  if (polygon == nullptr) return nullptr;
  bool ok = true;
  fct_list_for_each<FacetExportVertex>(node->vertices, [&](FacetExportVertex *vertex_node) {
    if (!ok) return;
    // The use is obtained before the vertex, so a failure here cannot leave a copy with a raised
    // count and no holder.
    FacetVertexUse *use = fct_vertex_use_alloc();
    FacetVertex *copy = use != nullptr ? fct_vertex_copy_once(vertex_node->vertex, source_layout, target_layout)
                                       : nullptr;
    if (copy == nullptr) {
      if (use != nullptr) fct_vertex_use_free(use);
      ok = false;
      return;
    }
    use->vertex = copy;
    fct_list_push_back(&polygon->uses, use);
  });
  if (!ok) {
    // Unmarked while the copies are alive, as for an aborted mesh copy.
    unmark_export_node(node);
    FacetMesh holder{target_layout, {}};
    fct_polygon_destroy(polygon, &holder);
    return nullptr;
  }
  // The plane computed from the node is reused, so it need not be worked out again from the copied
  // vertices.
  fct_store3(polygon->normal, fct_vec3(normal));
  polygon->offset = offset;
  return polygon;
}
