/*
 * Exercises mesh handles through their static calls: merging, copying, releasing, exporting to a
 * polygon list and back, walking by references, printing and registry removal. The meshes are
 * small squares of two triangles, read back through helper functions that list polygons, corner
 * positions and distinct vertices. Ownership is judged by pool counters: once the handles, exports
 * and filler records a test made are given back, the vertex pool of its layout has to stand at
 * zero, so cleanup order is part of what is tested. Two tests also fill a vertex pool and refuse
 * further heap blocks, so that an export or its reversal fails halfway and must undo its marks.
 */
#include "faceter/model/mesh_handle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "faceter/facet_mesh_print.h"
#include "faceter/host/vertex_layout_object.h"
#include "faceter/model/export_lists.h"
#include "faceter/model/faceter_record_release.h"
#include "faceter/model/mesh_registry.h"
#include "runtime/values/vector_types.h"
#include "tests/faceter/model/mesh_model_fixture.h"

namespace {

using MeshHandleTest = MeshModelTest;

// The limit of 100 polygons ends the walk even if a faulty merge has tied the list into a ring;
// the test then fails on a count instead of hanging.
std::vector<FacetPolygon *> polygons_of(const FacetMesh *mesh) {
  std::vector<FacetPolygon *> polygons;
  for (void *at = mesh->polygons.head; at != nullptr && polygons.size() < 100; at = fct_link_get(at))
    polygons.push_back(static_cast<FacetPolygon *>(at));
  return polygons;
}

// Every polygon's positions in order.
std::vector<std::vector<double>> positions_of(const FacetMesh *mesh) {
  std::vector<std::vector<double>> result;
  for (FacetPolygon *polygon : polygons_of(mesh)) {
    // Corners are flattened to three doubles each, so a triangle gives nine numbers and index 3 is
    // the x of its second corner.
    std::vector<double> corners;
    for (void *at = polygon->uses.head; at != nullptr; at = fct_link_get(at)) {
      const double *p = static_cast<FacetVertexUse *>(at)->vertex->position;
      corners.insert(corners.end(), p, p + 3);
    }
    result.push_back(corners);
  }
  return result;
}

// Collects by address, so a vertex used by several polygons counts once: a square has six corner
// uses but four vertices. Comparing two such sets therefore tells shared vertices from equal
// copies.
std::set<FacetVertex *> vertices_of(const FacetMesh *mesh) {
  std::set<FacetVertex *> vertices;
  for (FacetPolygon *polygon : polygons_of(mesh))
    for (void *at = polygon->uses.head; at != nullptr; at = fct_link_get(at))
      vertices.insert(static_cast<FacetVertexUse *>(at)->vertex);
  return vertices;
}

// Runs merge over the combinations of missing, shared and differing meshes, with and without take,
// and checks who still owns what afterwards. Each row builds its own handles and must leave the
// pools empty, so a leak is reported under the row that caused it.
TEST_F(MeshHandleTest, MergeByCase) {
  FacetLayout *layout = layout_of({0, 1});
  FacetLayout *other_layout = layout_of({0, 2, 1});
  enum Other { NO_MESH, SAME_MESH, SAME_LAYOUT, OTHER_LAYOUT };
  struct Case {
    const char *name;
    bool this_mesh;
    Other other;
    // Nonzero hands the other handle over to merge: in the rows with take it is gone afterwards
    // and the caller's pointer is null.
    int take;
    // A square counts two, so 4 means both meshes ended up here, while the rows with one common
    // mesh stay at 2 because its polygons must not be doubled.
    int polygons;       // this handle's polygons afterwards
    bool other_nulled;  // the caller's pointer
    bool other_alive;   // the other handle is not discarded
  };
  const Case cases[] = {
      {"other without mesh, take", true, NO_MESH, 1, 2, true, false},
      {"other without mesh, no take", true, NO_MESH, 0, 2, true, true},
      {"this without mesh, take", false, SAME_LAYOUT, 1, 2, true, false},
      {"this without mesh, no take", false, SAME_LAYOUT, 0, 2, false, true},
      {"same mesh, take", true, SAME_MESH, 1, 2, true, false},
      {"same mesh, no take", true, SAME_MESH, 0, 2, false, true},
      {"different meshes, take", true, SAME_LAYOUT, 1, 4, true, false},
      {"different meshes, no take", true, SAME_LAYOUT, 0, 4, false, true},
      {"different layouts, take", true, OTHER_LAYOUT, 1, 4, true, false},
      {"different layouts, no take", true, OTHER_LAYOUT, 0, 4, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MeshHandle *handle = MeshHandle::create(c.this_mesh ? square(layout) : nullptr);
    // Kind and flags are set to values the other handle does not have, so that a merge which
    // copied them over would be noticed.
    handle->kind = FACET_MESH_KIND_CURVED;
    handle->flags = FACET_HANDLE_REVERSED;
    MeshHandle *other = nullptr;
    switch (c.other) {
      case NO_MESH: other = MeshHandle::create(nullptr); break;
      // Two handles now point at one mesh, which may be released only once; the cleanup below
      // depends on this.
      case SAME_MESH: other = MeshHandle::create(handle->mesh); break;
      case SAME_LAYOUT: other = MeshHandle::create(square(layout, 5.0)); break;
      case OTHER_LAYOUT: other = MeshHandle::create(square(other_layout, 5.0)); break;
    }
    other->flags = FACET_HANDLE_DEGENERATE_BOX;
    const int other_polygons = MeshHandle::polygon_count(other);
    // Merge gets the address of a second pointer because it may null it. In the row "other without
    // mesh, no take" the pointer is nulled although the handle lives on, and only the first
    // pointer can still discard it.
    MeshHandle *holder = other;
    MeshHandle::merge(handle, &holder, c.take);

    EXPECT_EQ(MeshHandle::polygon_count(handle), c.polygons);
    EXPECT_EQ(holder == nullptr, c.other_nulled);
    EXPECT_EQ(handle->kind, FACET_MESH_KIND_CURVED) << "this handle's kind and flags stay";
    EXPECT_EQ(handle->flags, FACET_HANDLE_REVERSED);
    ASSERT_NE(handle->mesh, nullptr);
    EXPECT_EQ(handle->mesh->layout, layout) << "merged polygons take this mesh's layout";
    // A count of zero on a vertex that a polygon still uses would mean that the merge gave back
    // one use too many.
    for (FacetVertex *vertex : vertices_of(handle->mesh)) EXPECT_GT(vertex->count, 0);
    if (c.other == OTHER_LAYOUT) {
      // The moved corners keep their positions and normals, field by field.
      const std::vector<std::vector<double>> positions = positions_of(handle->mesh);
      // Polygons 0 and 1 are this handle's own, so index 2 is the first one moved over. Its first
      // corner has x = 5, and the second corner of polygon 3 has x = 6, as the other square was
      // built from 5.
      EXPECT_EQ(positions[2][0], 5.0);
      EXPECT_EQ(positions[3][3], 6.0);
      // Four vertices from each square. Copying once per corner use would give six for the moved
      // square and ten in all.
      EXPECT_EQ(vertices_of(handle->mesh).size(), 8u) << "shared vertices stay shared once copied";
    }
    if (c.other_alive) {
      EXPECT_EQ(MeshHandle::polygon_count(other), other_polygons) << "the other handle is untouched";
      // The mesh belongs to the first handle as well; detaching it here keeps the two discards
      // from releasing it twice.
      if (c.other == SAME_MESH) other->mesh = nullptr;
      MeshHandle::discard(other);
    }
    MeshHandle::discard(handle);
    // Both layouts are checked since moved corners leave the other layout's pool for this one; a
    // vertex returned to the wrong pool would upset the counters.
    EXPECT_EQ(layout->vertex_pool->in_use, 0);
    EXPECT_EQ(other_layout->vertex_pool->in_use, 0);
    EXPECT_EQ(g_fct_polygon_pool->in_use, 0);
    EXPECT_EQ(g_fct_mesh_pool->in_use, 0);
  }

  // Self and null merges change nothing.
  MeshHandle *handle = MeshHandle::create(square(layout));
  MeshHandle *self = handle;
  // Merging a handle into itself must neither double its polygons nor consume it, even with take
  // set: the pointer keeps its value and the count stays 2.
  MeshHandle::merge(handle, &self, 1);
  EXPECT_EQ(self, handle);
  EXPECT_EQ(MeshHandle::polygon_count(handle), 2);
  MeshHandle *none = nullptr;
  MeshHandle::merge(handle, &none, 1);
  MeshHandle::merge(nullptr, &self, 1);
  EXPECT_EQ(self, handle);
  MeshHandle::discard(handle);
}

// Unlike the plain merge, the polygons added here refer to the other mesh's own vertex records, so
// both meshes hold them by use count.
TEST_F(MeshHandleTest, MergeSharedSharesTheOtherMeshsVertices) {
  FacetLayout *layout = layout_of({0, 1});
  MeshHandle *handle = MeshHandle::create(square(layout));
  MeshHandle *other = MeshHandle::create(square(layout, 5.0));
  MeshHandle *holder = other;
  MeshHandle::merge_shared(handle, &holder, 0);
  EXPECT_EQ(g_fct_share_on_merge, 0);
  EXPECT_EQ(MeshHandle::polygon_count(handle), 4);
  EXPECT_EQ(layout->vertex_pool->in_use, 8) << "no new vertices";
  // In a square a vertex has one use or, on the diagonal, two. The merged polygons add as many
  // again, which gives 2 or 4.
  for (FacetVertex *vertex : vertices_of(other->mesh)) EXPECT_TRUE(vertex->count == 2 || vertex->count == 4);
  // The other handle goes first on purpose: the shared vertices must outlive it, held by the uses
  // of the remaining mesh, and reach the pool only with the second discard.
  MeshHandle::discard(other);
  MeshHandle::discard(handle);
  EXPECT_EQ(layout->vertex_pool->in_use, 0);
}

TEST_F(MeshHandleTest, CopySizeAndNullHandles) {
  FacetLayout *layout = layout_of({0, 1});
  MeshHandle *handle = MeshHandle::create(square(layout));
  handle->kind = FACET_MESH_KIND_CURVED;
  handle->flags = FACET_HANDLE_SHARED_BOUNDARY;
  // The mesh record is new in both rounds; share only decides whether its corners point at the
  // original vertices (1) or at copies with equal positions (0).
  for (int share : {0, 1}) {
    SCOPED_TRACE(share);
    MeshHandle *copy = MeshHandle::copy(handle, share);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->mesh, handle->mesh);
    EXPECT_EQ(copy->kind, FACET_MESH_KIND_CURVED);
    EXPECT_EQ(copy->flags, FACET_HANDLE_SHARED_BOUNDARY);
    // A copy takes over kind and flags but starts outside the registry and without loops.
    EXPECT_EQ(copy->registry_link, nullptr);
    EXPECT_EQ(copy->loops, nullptr);
    EXPECT_EQ(positions_of(copy->mesh), positions_of(handle->mesh));
    EXPECT_EQ(vertices_of(copy->mesh) == vertices_of(handle->mesh), share == 1);
    MeshHandle::discard(copy);
  }
  EXPECT_EQ(MeshHandle::copy(nullptr, 0), nullptr);

  const long long own = static_cast<long long>(sizeof(MeshHandle));
  MeshHandle empty;
  // A nonzero second argument asks for the handle record alone, so a missing mesh makes no
  // difference.
  EXPECT_EQ(MeshHandle::byte_size(handle, 1), own);
  EXPECT_EQ(MeshHandle::byte_size(&empty, 1), own);
  EXPECT_EQ(MeshHandle::byte_size(handle, 0), own + fct_mesh_byte_size(handle->mesh));
  // With 0 the mesh is included, but a handle without one reports 0 and not its own size. Callers
  // adding up sizes must not expect the record to be counted here.
  EXPECT_EQ(MeshHandle::byte_size(&empty, 0), 0);
  EXPECT_EQ(MeshHandle::byte_size(nullptr, 1), 0);
  EXPECT_EQ(MeshHandle::polygon_count(nullptr), 0);
  EXPECT_EQ(MeshHandle::polygon_count(&empty), 0);
  EXPECT_EQ(MeshHandle::first_polygon(&empty), nullptr);
  EXPECT_EQ(MeshHandle::layout_object(&empty), nullptr);
  EXPECT_EQ(MeshHandle::export_polygons(&empty), nullptr);
  EXPECT_EQ(MeshHandle::release(nullptr), nullptr);

  VertexLayoutObject *object = MeshHandle::layout_object(handle);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->layout, layout);
  MeshHandle::discard(handle);
}

TEST_F(MeshHandleTest, ReleaseWithoutMeshReleasesTheLoopsUnderTheirLayout) {
  FacetLayout *layout = layout_of({0, 1});
  FacetLayout *current = layout_of({0, 2});
  // The samples take their vertices from the layout current at their creation, which is why the
  // push has to come before them; the pool count of 2 below confirms it.
  fct_layout_push(layout);
  FacetSample *samples[2] = {fct_sample_new(0.0, 0.0), fct_sample_new(1.0, 0.0)};
  fct_layout_pop();
  for (FacetSample *sample : samples) fct_sample_unlist_newest(sample);
  ASSERT_EQ(layout->vertex_pool->in_use, 2);
  // The second node is made first because the first one links to it. The ring is then closed by
  // hand, as the loop is declared closed.
  FacetLoopNode *second = fct_loop_node_new(1.0, 0.0, samples[1], nullptr);
  FacetLoopNode *first = fct_loop_node_new(0.0, 0.0, samples[0], second);
  second->next = first;

  MeshHandle handle;
  handle.loops = fct_loop_new(FACET_LOOP_CLOSED, first, nullptr);
  // With no mesh to name the layout, the handle has to remember the one its loop vertices came
  // from.
  handle.loops_layout = layout;
  // A different layout is current during the release, so the vertices reach their pool only if the
  // handle's stored layout is used. The call must also report the layout it found.
  fct_layout_push(current);
  EXPECT_EQ(MeshHandle::release(&handle), current) << "the layout current before the release";
  fct_layout_pop();
  EXPECT_EQ(handle.loops, nullptr);
  EXPECT_EQ(layout->vertex_pool->in_use, 0);
  EXPECT_EQ(g_fct_sample_pool->in_use, 0);
}

TEST_F(MeshHandleTest, ExportThenFromExportGivesTheSamePolygonsEachSharedVertexOnce) {
  FacetLayout *layout = layout_of({0, 1});
  // This handle is on the stack, so it is emptied with release at the end; discard is for handles
  // that came from create.
  MeshHandle handle(square(layout));
  // A third polygon sharing a corner with both triangles, its normals set so fields can be traced.
  FacetVertex *e = FaceterCoreTest::vertex_at(layout, 2, 1, 0);
  // The new triangle takes the second and third corners of the first one plus the vertex at (2, 1,
  // 0). The mesh then has three polygons, nine corner uses and five vertices.
  FacetMesh *extra = FaceterCoreTest::build_mesh(layout, {{static_cast<FacetVertexUse *>(
      static_cast<FacetPolygon *>(handle.mesh->polygons.head)->uses.head)->next->vertex, e,
      static_cast<FacetVertexUse *>(static_cast<FacetPolygon *>(handle.mesh->polygons.head)->uses.head)->next->next
          ->vertex}});
  // The polygons move into the handle's mesh before the extra mesh is freed, so that freeing it
  // does not take them along.
  fct_list_append_list(&handle.mesh->polygons, &extra->polygons);
  fct_mesh_free(extra);
  int index = 0;
  for (FacetVertex *vertex : vertices_of(handle.mesh)) {
    double *normal = fct_vertex_doubles(vertex, fct_layout_field_offset(layout, FACET_FIELD_NORMAL));
    normal[0] = 0.0;
    normal[1] = 0.0;
    // Each vertex gets its own z from 1 to 5. The set is ordered by address, so which vertex gets
    // which number is not fixed, and the later check compares only the set of values.
    normal[2] = 1.0 + index++;
  }

  ExportPolygonList *list = MeshHandle::export_polygons(&handle);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->polygons.count, 3);
  std::set<FacetVertex *> exported;
  for (ExportPolygon *node = list->first_polygon(); node != nullptr; node = node->next_node())
    for (ExportVertex *v = node->first_vertex(); v != nullptr; v = v->next_node()) exported.insert(v->vertex);
  EXPECT_EQ(exported.size(), 5u) << "each mesh vertex once in the export";
  // The export marks mesh vertices while it copies, to recognise those already done. Both the mark
  // bit and the coordinate it borrows must be as before, or the next copy would take old marks for
  // its own.
  for (FacetVertex *vertex : vertices_of(handle.mesh)) {
    EXPECT_EQ(vertex->marks & FACET_MARK_COPIED, 0u);
    EXPECT_EQ(vertex->projected[0], 0.0);
  }

  MeshHandle *back = MeshHandle::from_export(list);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->mesh, nullptr);
  EXPECT_EQ(back->mesh->layout, layout);
  // Equality of the nested lists also shows that polygon order and corner order survive the round
  // trip.
  EXPECT_EQ(positions_of(back->mesh), positions_of(handle.mesh));
  const std::set<FacetVertex *> rebuilt = vertices_of(back->mesh);
  EXPECT_EQ(rebuilt.size(), 5u) << "one vertex per shared vertex";
  int uses = 0;
  std::set<double> normals;
  for (FacetVertex *vertex : rebuilt) {
    // Summed over five vertices, the counts must give three triangles times three corners. A
    // higher sum would mean that the export's own uses had been carried over.
    uses += vertex->count;
    EXPECT_EQ(vertex->marks & FACET_MARK_COPIED, 0u);
    normals.insert(fct_vertex_doubles(vertex, fct_layout_field_offset(layout, FACET_FIELD_NORMAL))[2]);
  }
  EXPECT_EQ(uses, 9) << "the counts are the rebuilt mesh's uses";
  EXPECT_EQ(normals, (std::set<double>{1.0, 2.0, 3.0, 4.0, 5.0}));
  // The way back marks the exported vertices in the same manner, so they too must be clean, and
  // the list can be read again, as happens below.
  for (FacetVertex *vertex : exported) EXPECT_EQ(vertex->marks & FACET_MARK_COPIED, 0u);
  for (FacetPolygon *polygon : polygons_of(back->mesh)) {
    EXPECT_EQ(polygon->tag, nullptr);
    // The polygon normal is the unit normal of its plane, unlike the vertex normals, which run up
    // to 5.
    EXPECT_EQ(polygon->normal[2], 1.0);
  }
  MeshHandle::discard(back);

  // A node whose corners are collinear makes no polygon.
  ExportPolygon *flat = list->first_polygon();
  double *moved = flat->first_vertex()->next_node()->next_node()->vertex->position;
  const double kept[3] = {moved[0], moved[1], moved[2]};
  // Moving the third corner to (2, 0) flattens the first triangle. The added triangle uses the
  // same exported vertex and changes shape, but still makes a polygon, so two of three remain.
  moved[0] = 2.0;
  moved[1] = 0.0;
  back = MeshHandle::from_export(list);
  EXPECT_EQ(MeshHandle::polygon_count(back), 2);
  MeshHandle::discard(back);
  std::copy(kept, kept + 3, moved);

  // Destroy releases what the list holds; the list record itself needs its own free.
  ExportPolygonList::destroy(list);
  std::free(list);
  MeshHandle *none = MeshHandle::from_export(nullptr);
  // A null list gives a handle without a mesh, not a null handle, so the result still has to be
  // discarded.
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->mesh, nullptr);
  MeshHandle::discard(none);
  MeshHandle::release(&handle);
  EXPECT_EQ(layout->vertex_pool->in_use, 0);
}

TEST_F(MeshHandleTest, AnExportThatRunsOutOfVerticesGivesEverythingBack) {
  FacetLayout *layout = layout_of({0, 1});
  MeshHandle handle(square(layout));
  FacetPool *pool = layout->vertex_pool;
  // The mark word is the first projected coordinate: each vertex gets its own value back.
  double mark = 1.0;
  // Values 1 to 4 make a lost mark word visible: a vertex left with zero or with a leftover mark
  // would change the set compared at the end.
  for (FacetVertex *vertex : vertices_of(handle.mesh)) vertex->projected[0] = mark++;
  struct Case {
    const char *name;
    int room;  // vertex records left in the pool's only block
  };
  // No room fails the first polygon; room for three fails the second, once the first has marked
  // the two corners it shares with it.
  const Case cases[] = {{"first polygon", 0}, {"second polygon", 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FacetVertex *> fillers;
    while (pool->in_use < pool->per_block - c.room) fillers.push_back(fct_vertex_alloc(layout));
    const int in_use = pool->in_use;
    // The gate stops the pool from getting another block, which makes the room exact. It is in
    // force around this one call only, so the checks after it can allocate.
    fct_mem_set_gate(refusing_gate);
    g_refuse_heap = true;
    EXPECT_EQ(MeshHandle::export_polygons(&handle), nullptr);
    g_refuse_heap = false;
    fct_mem_set_gate(nullptr);
    // Fillers and the square's own vertices account for the whole count, so any excess is a copy
    // that the failed export kept.
    EXPECT_EQ(pool->in_use, in_use) << "every copy went back";
    std::set<double> marks;
    for (FacetVertex *vertex : vertices_of(handle.mesh)) {
      EXPECT_EQ(vertex->marks & FACET_MARK_COPIED, 0u);
      marks.insert(vertex->projected[0]);
      EXPECT_GT(vertex->count, 0);
    }
    EXPECT_EQ(marks, (std::set<double>{1.0, 2.0, 3.0, 4.0}));
    // Returning the fillers brings the pool back to the square's vertices, from which the next
    // case fills it again.
    for (FacetVertex *filler : fillers) fct_pool_free(pool, filler);
  }
  MeshHandle::release(&handle);
  EXPECT_EQ(pool->in_use, 0);
}

// Here a shortage does not fail the whole call as it does for the export: the polygon that cannot
// be completed is left out and the rest is kept.
TEST_F(MeshHandleTest, FromExportSkipsAPolygonItRunsOutOfVerticesFor) {
  FacetLayout *layout = layout_of({0, 1});
  MeshHandle handle(square(layout));
  // The export has to be made before the pool is filled, because its copies come from the same
  // pool.
  ExportPolygonList *list = MeshHandle::export_polygons(&handle);
  ASSERT_NE(list, nullptr);
  FacetPool *pool = layout->vertex_pool;
  // Room for the first triangle's three corners only: the second fails at its own corner, after
  // reusing the two the first has marked.
  std::vector<FacetVertex *> fillers;
  while (pool->in_use < pool->per_block - 3) fillers.push_back(fct_vertex_alloc(layout));
  const int in_use = pool->in_use;
  fct_mem_set_gate(refusing_gate);
  g_refuse_heap = true;
  MeshHandle *back = MeshHandle::from_export(list);
  g_refuse_heap = false;
  fct_mem_set_gate(nullptr);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(MeshHandle::polygon_count(back), 1);
  // The failed triangle had already reused two corners of the first. A count of 1 shows that those
  // uses were taken back; otherwise they would stand at 2 and never be released.
  for (FacetVertex *vertex : vertices_of(back->mesh)) EXPECT_EQ(vertex->count, 1);
  // Marks must be cleared on the exported vertices of the skipped polygon as well, not just on
  // those of the one that succeeded.
  for (ExportPolygon *node = list->first_polygon(); node != nullptr; node = node->next_node())
    for (ExportVertex *v = node->first_vertex(); v != nullptr; v = v->next_node())
      EXPECT_EQ(v->vertex->marks & FACET_MARK_COPIED, 0u);
  MeshHandle::discard(back);
  EXPECT_EQ(pool->in_use, in_use);
  for (FacetVertex *filler : fillers) fct_pool_free(pool, filler);
  ExportPolygonList::destroy(list);
  std::free(list);
  MeshHandle::release(&handle);
  EXPECT_EQ(pool->in_use, 0);
}

TEST_F(MeshHandleTest, FromExportReadsEachNodeInItsOwnLayout) {
  FacetLayout *layout = layout_of({0, 1});
  FacetLayout *wider = layout_of({0, 2, 1});
  MeshHandle narrow_handle(square(layout));
  MeshHandle wide_handle(square(wider, 5.0));
  for (FacetVertex *vertex : vertices_of(narrow_handle.mesh))
    fct_vertex_doubles(vertex, fct_layout_field_offset(layout, FACET_FIELD_NORMAL))[2] = 1.0;
  for (FacetVertex *vertex : vertices_of(wide_handle.mesh)) {
    // The normal and the extra field get different values, 3 and 9, so a normal read with the
    // other layout's offset would show up.
    fct_vertex_doubles(vertex, fct_layout_field_offset(wider, FACET_FIELD_NORMAL))[2] = 3.0;
    fct_vertex_doubles(vertex, fct_layout_field_offset(wider, FACET_FIELD_TRIPLE_A))[0] = 9.0;
  }
  ExportPolygonList *list = MeshHandle::export_polygons(&narrow_handle);
  ExportPolygonList *wide_list = MeshHandle::export_polygons(&wide_handle);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(wide_list, nullptr);
  fct_list_append_list(&list->polygons, &wide_list->polygons);
  // The nodes now belong to the first list, so only the emptied record is freed; destroying it as
  // a list is not wanted here.
  std::free(wide_list);

  MeshHandle *back = MeshHandle::from_export(list);
  ASSERT_NE(back->mesh, nullptr);
  EXPECT_EQ(back->mesh->layout, layout) << "the first node's layout";
  EXPECT_EQ(MeshHandle::polygon_count(back), 4);
  const std::vector<std::vector<double>> positions = positions_of(back->mesh);
  // Index 3 is the second triangle of the wide square, whose first corner lies at x = 5.
  EXPECT_EQ(positions[3][0], 5.0);
  EXPECT_EQ(vertices_of(back->mesh).size(), 8u);
  int wide_normals = 0;
  for (FacetVertex *vertex : vertices_of(back->mesh))
    wide_normals += fct_vertex_doubles(vertex, fct_layout_field_offset(layout, FACET_FIELD_NORMAL))[2] == 3.0;
  EXPECT_EQ(wide_normals, 4) << "the wider nodes' normals come across by id";
  MeshHandle::discard(back);

  ExportPolygonList::destroy(list);
  std::free(list);
  MeshHandle::release(&narrow_handle);
  MeshHandle::release(&wide_handle);
  EXPECT_EQ(layout->vertex_pool->in_use, 0);
  EXPECT_EQ(wider->vertex_pool->in_use, 0) << "each node's vertices went back to their own pool";
}

TEST_F(MeshHandleTest, ReferencesWalkTheMeshAndGuardTheFaceterFields) {
  FacetLayout *layout = layout_of({0, 1, 2, 6});
  VertexLayoutObject *object = new VertexLayoutObject(layout);
  MeshHandle handle(square(layout));
  // Length 2 is deliberate: the reference has to return a unit vector, so z must come out as 1.
  const double normal[3] = {0.0, 0.0, 2.0};
  for (FacetVertex *vertex : vertices_of(handle.mesh))
    std::copy(normal, normal + 3, fct_vertex_doubles(vertex, fct_layout_field_offset(layout, FACET_FIELD_NORMAL)));

  // References are separate small heap records that point into the mesh. Each one has to be freed
  // by its holder, and none may be used after the mesh is released.
  PolygonRef *polygon = MeshHandle::first_polygon(&handle);
  ASSERT_NE(polygon, nullptr);
  EXPECT_EQ(PolygonRef::vertex_count(polygon), 3);
  const double *plane = PolygonRef::plane(polygon);
  EXPECT_EQ(plane[2], 1.0);
  EXPECT_EQ(plane[3], 0.0) << "the offset follows the normal";

  VertexRef *vertex = PolygonRef::first_vertex(polygon);
  ASSERT_NE(vertex, nullptr);
  // The first corner lies on the diagonal, so both triangles use it.
  EXPECT_EQ(VertexRef::use_count(vertex), 2);
  UnitVector3 unit;
  EXPECT_EQ(VertexRef::normal(vertex, object, &unit), 1);
  EXPECT_EQ(unit.z, 1.0) << "normalised";

  // The host writes ids 2, 3, 4 and user fields only; the faceter's own fields stay.
  struct Case {
    int32_t id;
    bool written;
  };
  const Case cases[] = {{FACET_FIELD_TRIPLE_A, true}, {FACET_FIELD_NORMAL, false}, {FACET_FIELD_PARTIALS, false},
                        {FACET_FIELD_POSITION, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    // Six doubles hold the largest field read here; shorter fields fill only the front, which is
    // why just the first number is compared.
    double before[6] = {};
    void *out = before;
    ASSERT_EQ(VertexRef::get_field(vertex, object, c.id, &out), 1);
    const double data[6] = {7.0, 7.0, 7.0, 7.0, 7.0, 7.0};
    VertexRef::set_field(vertex, object, c.id, data);
    double after[6] = {};
    out = after;
    ASSERT_EQ(VertexRef::get_field(vertex, object, c.id, &out), 1);
    // The write call reports nothing, so reading the field back is the only sign of a refusal: 7
    // appears only if the data went in.
    EXPECT_EQ(after[0] == 7.0, c.written);
  }
  void *out = nullptr;
  // The caller has to supply the buffer; with a null one the read gives 0 instead of allocating.
  EXPECT_EQ(VertexRef::get_field(vertex, object, FACET_FIELD_TRIPLE_A, &out), 0);

  int walked = 0;
  // The walk begins with a fresh reference to the same corner because it frees each one it passes,
  // and the original is needed further down. The next reference is taken before the current one is
  // freed.
  for (VertexRef *at = VertexRef::create(vertex->use); at != nullptr; ++walked) {
    VertexRef *next = VertexRef::next(at);
    lib_free_faceter_record(reinterpret_cast<void **>(&at));
    at = next;
  }
  EXPECT_EQ(walked, 3);
  PolygonRef *second = PolygonRef::next(polygon);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(PolygonRef::next(second), nullptr);
  EXPECT_EQ(PolygonRef::ref_size(), static_cast<int>(sizeof(void *)));

  // An exported vertex is a copy held by its node alone.
  ExportVertex *node = VertexRef::export_vertex(vertex, object);
  ASSERT_NE(node, nullptr);
  EXPECT_NE(node->vertex, vertex->use->vertex);
  // The mesh vertex has two uses, but its copy starts at 1, for the exported node. Carrying over
  // the 2 would keep the copy from ever being released.
  EXPECT_EQ(node->vertex->count, 1);
  EXPECT_EQ(vertex->use->vertex->marks & FACET_MARK_COPIED, 0u);
  ExportVertex::release_with(node, object);
  ExportPolygon *exported = PolygonRef::export_polygon(second, object);
  ASSERT_NE(exported, nullptr);
  EXPECT_EQ(exported->vertex_count(), 3);
  EXPECT_EQ(exported->layout(), object);
  ExportPolygon::destroy(exported);
  std::free(exported);

  VertexRef::clear(vertex);
  // A cleared reference answers -1, which sets it apart from any real count; the other queries
  // report failure with 0 or null.
  EXPECT_EQ(VertexRef::use_count(vertex), -1);
  EXPECT_EQ(VertexRef::next(vertex), nullptr);
  EXPECT_EQ(VertexRef::normal(vertex, object, &unit), 0);
  Point3 p;
  EXPECT_EQ(VertexRef::position(vertex, &p), 0);
  EXPECT_EQ(PolygonRef::vertex_count(nullptr), 0);
  EXPECT_EQ(PolygonRef::plane(nullptr), nullptr);
  EXPECT_EQ(PolygonRef::next(nullptr), nullptr);

  // The host's releases: the reference's word is cleared before its memory goes.
  for (void *record : {static_cast<void *>(polygon), static_cast<void *>(second), static_cast<void *>(vertex)})
    lib_free_faceter_record(&record);
  void *none = nullptr;
  lib_free_faceter_record(&none);
  lib_free_faceter_record(nullptr);
  MeshHandle::release(&handle);
  EXPECT_EQ(layout->vertex_pool->in_use, 0);
}

// What print writes to a memory stream.
template <class Print>
std::string printed(Print print) {
  char *text = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&text, &size);
  print(stream);
  // The stream sets the text pointer and size when it is closed, so both are read only afterwards.
  // The buffer is then the caller's to free.
  std::fclose(stream);
  std::string result(text, size);
  std::free(text);
  return result;
}

TEST_F(MeshHandleTest, PrintsShowTheMeshAndNothingForNull) {
  FacetLayout *layout = layout_of({0, 1});
  VertexLayoutObject *object = new VertexLayoutObject(layout);
  MeshHandle handle(square(layout));
  MeshHandle empty;
  PolygonRef *polygon = MeshHandle::first_polygon(&handle);
  VertexRef *vertex = PolygonRef::first_vertex(polygon);
  // Past the header line, which numbers every print.
  auto body = [](const std::string &text) { return text.substr(text.find('\n')); };
  // The prints are compared with the direct print functions from the first line break on, since
  // the header number differs from one call to the next.
  EXPECT_EQ(body(printed([&](FILE *f) { MeshHandle::print(&handle, f); })),
            body(printed([&](FILE *f) { fct_print_mesh(f, handle.mesh); })));
  EXPECT_EQ(body(printed([&](FILE *f) { PolygonRef::print(polygon, object, f); })),
            body(printed([&](FILE *f) { fct_print_polygon(f, polygon->polygon, layout); })));
  // A vertex print is compared whole, and its result tells whether there was anything to print: 1
  // here, 0 for null.
  EXPECT_EQ(printed([&](FILE *f) { EXPECT_EQ(VertexRef::print(vertex, object, f), 1); }),
            printed([&](FILE *f) { fct_print_vertex(f, layout, vertex->use->vertex); }));
  // Guards the comparisons above, which two empty outputs could otherwise satisfy.
  EXPECT_NE(printed([&](FILE *f) { MeshHandle::print(&handle, f); }), "");
  EXPECT_EQ(printed([&](FILE *f) { MeshHandle::print(&empty, f); }), "");
  EXPECT_EQ(printed([&](FILE *f) { MeshHandle::print(nullptr, f); }), "");
  EXPECT_EQ(printed([&](FILE *f) { PolygonRef::print(nullptr, object, f); }), "");
  EXPECT_EQ(printed([&](FILE *f) { EXPECT_EQ(VertexRef::print(nullptr, object, f), 0); }), "");
  std::free(vertex);
  std::free(polygon);
  MeshHandle::release(&handle);
}

TEST_F(MeshHandleTest, HostReleaseOfAStoredHandleLeavesTheRegistry) {
  FacetLayout *layout = layout_of({0});
  // Only the address of this char serves as a face, so nothing called here may read through it.
  char face_slot = 0;
  MeshHandle *handle = MeshHandle::create(square(layout));
  mesh_registry_attach(reinterpret_cast<Face *>(&face_slot), handle);
  // As the sole entry the handle's link is the head of the registry, so a null head later proves
  // that it was removed.
  ASSERT_EQ(g_mesh_registry, handle->registry_link);
  lib_free_mesh_handle(&handle);
  EXPECT_EQ(g_mesh_registry, nullptr);
  EXPECT_EQ(layout->vertex_pool->in_use, 0);
  MeshHandle *none = nullptr;
  lib_free_mesh_handle(&none);
  lib_free_mesh_handle(nullptr);

  // A handle with loops and no mesh that a face held leaves the registry as well.
  MeshHandle *loops_only = MeshHandle::create(nullptr);
  mesh_registry_attach(reinterpret_cast<Face *>(&face_slot), loops_only);
  // Removal from the registry must not depend on a mesh being present, or the registry would keep
  // a link to a freed handle.
  MeshHandle::discard(loops_only);
  EXPECT_EQ(g_mesh_registry, nullptr);
}

}  // namespace
