/*
 * Tests building, copying, measuring and destroying meshes whose polygons share counted vertices.
 * The count of a vertex is its number of holders, and a negative sign marks data not yet filled;
 * copying and destroying have to respect both. Most copy tests start from two triangles with a
 * common edge, whose counts are 1, 2, 2, 1, and compare pointers, counts and the pools' in-use
 * numbers before and after. The pool numbers show leaks and early frees that the mesh contents
 * alone would hide.
 */
#include <cmath>
#include <vector>

#include "faceter_fixture.h"

namespace {

using FacetMeshTest = FaceterCoreTest;

struct Xyz {
  double x, y, z;
};

// A polygon record outside any mesh, over new vertices at the positions.
FacetPolygon *polygon_of(FacetLayout *layout, const std::vector<Xyz> &points) {
  FacetPolygon *polygon = fct_polygon_new(nullptr);
  for (const Xyz &p : points) {
    // A use made from a layout brings a new vertex with it, so equal points still become separate
    // vertices.
    FacetVertexUse *use = fct_vertex_use_new(layout);
    use->vertex->position[0] = p.x;
    use->vertex->position[1] = p.y;
    use->vertex->position[2] = p.z;
    fct_list_push_back(&polygon->uses, use);
  }
  return polygon;
}

// The plane satisfies normal · p + offset = 0. The raised square lies at z = 2 with normal (0, 0,
// 1), hence offset -2; the tilted triangle lies on x + y + z = 1, hence offset -r. Reversing the
// winding flips the normal. Inputs without an area give 0.
TEST_F(FacetMeshTest, NewellPlanesOfSimplePolygons) {
  const double r = 1.0 / std::sqrt(3.0);
  struct Case {
    const char *name;
    std::vector<Xyz> points;
    int result;
    double normal[3];
    double offset;
  };
  const Case cases[] = {
      {"triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1, {0, 0, 1}, 0},
      {"reversed triangle", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, 1, {0, 0, -1}, 0},
      {"raised square", {{0, 0, 2}, {3, 0, 2}, {3, 3, 2}, {0, 3, 2}}, 1, {0, 0, 1}, -2},
      {"tilted triangle", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1, {r, r, r}, -r},
      {"side wall", {{0, 5, 0}, {0, 5, 1}, {1, 5, 1}}, 1, {0, 1, 0}, -5},
      {"collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 0, {}, 0},
      {"two points", {{0, 0, 0}, {1, 1, 1}}, 0, {}, 0},
      {"one point", {{1, 2, 3}}, 0, {}, 0},
      {"repeated point", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 0, {}, 0},
  };
  FacetLayout *layout = layout_of({0});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FacetPolygon *polygon = polygon_of(layout, c.points);
    // A value no case expects, so that a refused plane can be told from one written as zeros.
    polygon->normal[0] = polygon->normal[1] = polygon->normal[2] = polygon->offset = 42.0;
    EXPECT_EQ(fct_polygon_plane(polygon), c.result);
    if (c.result == 1) {
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(polygon->normal[i], c.normal[i], 1e-15);
      EXPECT_NEAR(polygon->offset, c.offset, 1e-15);
    } else {
      EXPECT_EQ(polygon->normal[0], 42.0);  // nothing written
      EXPECT_EQ(polygon->offset, 42.0);
    }
    // Destroying a polygon needs a mesh for its layout, whose pool takes the vertices back. This
    // one on the stack serves just for that and owns no polygons.
    FacetMesh holder{layout, {}};
    fct_polygon_destroy(polygon, &holder);
  }
  EXPECT_EQ(fct_polygon_plane(nullptr), 0);
  // Nothing is left over, so the degenerate polygons gave back their vertices too.
  EXPECT_EQ(layout->vertex_pool->in_use, 0);
}

// Two triangles sharing the edge v1-v2.
struct TwoTriangles {
  FacetVertex *v[4];
  FacetMesh *mesh;
};

TwoTriangles two_triangles(FacetLayout *layout) {
  TwoTriangles t{};
  t.v[0] = FaceterCoreTest::vertex_at(layout, 0, 0, 0);
  t.v[1] = FaceterCoreTest::vertex_at(layout, 1, 0, 0);
  t.v[2] = FaceterCoreTest::vertex_at(layout, 0, 1, 0);
  t.v[3] = FaceterCoreTest::vertex_at(layout, 1, 1, 0);
  // The second triangle runs v2, v1, v3, against the first one's v1, v2 along the common edge, so
  // both wind the same way and face +z.
  t.mesh = FaceterCoreTest::build_mesh(layout, {{t.v[0], t.v[1], t.v[2]}, {t.v[2], t.v[1], t.v[3]}});
  return t;
}

// Lists one entry per use, not per vertex: the two triangles give six entries, with the shared
// vertices at 1 and 4 and at 2 and 3.
std::vector<FacetVertex *> vertices_of(FacetMesh *mesh) {
  std::vector<FacetVertex *> out;
  auto *polygon = static_cast<FacetPolygon *>(mesh->polygons.head);
  for (; polygon != nullptr; polygon = polygon->next) {
    for (auto *use = static_cast<FacetVertexUse *>(polygon->uses.head); use != nullptr; use = use->next) {
      out.push_back(use->vertex);
    }
  }
  return out;
}

TEST_F(FacetMeshTest, CopyWithoutSharingCopiesEachVertexOnce) {
  FacetLayout *layout = layout_of({0, 1});
  TwoTriangles t = two_triangles(layout);
  ASSERT_NE(t.mesh, nullptr);
  const int32_t source_counts[4] = {1, 2, 2, 1};
  // Shows afterwards which source vertices the copy used for its own bookkeeping: those lose the
  // 7.5.
  for (int i = 0; i < 4; ++i) t.v[i]->projected[0] = 7.5;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.v[i]->count, source_counts[i]);

  FacetMesh *copy = fct_mesh_copy(t.mesh, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->layout, layout);
  EXPECT_EQ(copy->polygons.count, 2);
  // Four source vertices and four copies. Copying once per use would give ten.
  EXPECT_EQ(layout->vertex_pool->in_use, 8);
  std::vector<FacetVertex *> used = vertices_of(copy);
  ASSERT_EQ(used.size(), 6u);
  // The shared edge stays shared in the copy: uses 1 and 4, 2 and 3.
  EXPECT_EQ(used[1], used[4]);
  EXPECT_EQ(used[2], used[3]);
  for (int i = 0; i < 6; ++i) {
    for (int k = 0; k < 4; ++k) EXPECT_NE(used[i], t.v[k]);
  }
  // The counts of the copies are built from the uses in the copy, so they repeat 1, 2, 2, 1
  // without including the source's holders.
  EXPECT_EQ(used[0]->count, 1);
  EXPECT_EQ(used[1]->count, 2);
  EXPECT_EQ(used[2]->count, 2);
  EXPECT_EQ(used[5]->count, 1);
  EXPECT_EQ(used[5]->position[0], 1.0);
  EXPECT_EQ(used[5]->position[1], 1.0);
  for (FacetVertex *v : used) {
    // The 7.5 of the source must not travel along, nor a mark left from copying.
    EXPECT_EQ(v->projected[0], 0.0);
    EXPECT_EQ(v->marks, 0u);
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(t.v[i]->count, source_counts[i]);
    EXPECT_EQ(t.v[i]->marks, 0u);
  }
  // Source vertices with more than one use had their mark word cleared; the others kept it.
  EXPECT_EQ(t.v[0]->projected[0], 7.5);
  EXPECT_EQ(t.v[1]->projected[0], 0.0);
  auto *copied_polygon = static_cast<FacetPolygon *>(copy->polygons.head);
  EXPECT_EQ(copied_polygon->normal[2], 1.0);

  fct_mesh_destroy(copy);
  // Destroying the copy first proves that it holds none of the source's vertices.
  EXPECT_EQ(layout->vertex_pool->in_use, 4);
  fct_mesh_destroy(t.mesh);
  EXPECT_EQ(layout->vertex_pool->in_use, 0);
  EXPECT_EQ(g_fct_vertex_use_pool->in_use, 0);
  EXPECT_EQ(g_fct_polygon_pool->in_use, 0);
  EXPECT_EQ(g_fct_mesh_pool->in_use, 0);
}

TEST_F(FacetMeshTest, CopyWithSharingCountsTheNewUses) {
  FacetLayout *layout = layout_of({0});
  TwoTriangles t = two_triangles(layout);
  // With sharing, the new uses point at the source's vertices. No vertex is allocated, and each
  // count doubles, as from 2 to 4 on the common edge.
  FacetMesh *copy = fct_mesh_copy(t.mesh, 1);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(layout->vertex_pool->in_use, 4);
  EXPECT_EQ(vertices_of(copy), vertices_of(t.mesh));
  const int32_t counts[4] = {2, 4, 4, 2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.v[i]->count, counts[i]);
  fct_mesh_destroy(t.mesh);
  // Vertices still held by the copy survive.
  EXPECT_EQ(layout->vertex_pool->in_use, 4);
  // Destroying the source takes its uses off again: 2, 4, 4, 2 become 1, 2, 2, 1.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.v[i]->count, counts[i] / 2);
  fct_mesh_destroy(copy);
  EXPECT_EQ(layout->vertex_pool->in_use, 0);
}

// Vertices whose data are not yet filled (negative counts) are copied like any other: the sign
// stays with the copy and no double is taken for a pointer.
TEST_F(FacetMeshTest, CopyOfUnfilledVerticesKeepsTheirSign) {
  FacetLayout *layout = layout_of({0});
  TwoTriangles t = two_triangles(layout);
  // The magnitudes are still the numbers of uses; just the sign says unfilled.
  const int32_t unfilled[4] = {-1, -2, -2, -1};
  for (int i = 0; i < 4; ++i) {
    t.v[i]->count = unfilled[i];
    t.v[i]->projected[0] = 123.25;  // a projected coordinate, not a copy address
  }
  FacetMesh *copy = fct_mesh_copy(t.mesh, 0);
  ASSERT_NE(copy, nullptr);
  std::vector<FacetVertex *> used = vertices_of(copy);
  EXPECT_EQ(layout->vertex_pool->in_use, 8);
  // Sharing is recognized for negative counts as well, although the source word held a coordinate
  // before the copy began.
  EXPECT_EQ(used[1], used[4]);
  EXPECT_EQ(used[0]->count, -1);
  EXPECT_EQ(used[1]->count, -2);
  EXPECT_EQ(used[2]->count, -2);
  EXPECT_EQ(used[5]->count, -1);
  EXPECT_EQ(used[2]->position[1], 1.0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.v[i]->count, unfilled[i]);
  fct_mesh_destroy(copy);
  EXPECT_EQ(layout->vertex_pool->in_use, 4);
  fct_mesh_destroy(t.mesh);
  // Unfilled vertices are freed when their last use goes.
  EXPECT_EQ(layout->vertex_pool->in_use, 0);
}

TEST_F(FacetMeshTest, CopyAcrossLayoutsMatchesFieldsById) {
  // Partials are in both layouts but at different places, the normal is only in the source, and
  // the partial lengths are only in the target. A copy of raw bytes would therefore put values in
  // the wrong field.
  FacetLayout *source_layout = layout_of({0, 1, 6});
  FacetLayout *target_layout = layout_of({0, 6, 7});
  FacetVertex *v = vertex_at(source_layout, 1, 2, 3, 1);
  // The table has no entry for the position, so a field's entry is its id minus one.
  double *normal = fct_vertex_doubles(v, source_layout->builtin_offsets[FACET_FIELD_NORMAL - 1]);
  double *partials = fct_vertex_doubles(v, source_layout->builtin_offsets[FACET_FIELD_PARTIALS - 1]);
  for (int i = 0; i < 3; ++i) normal[i] = 10 + i;
  for (int i = 0; i < 6; ++i) partials[i] = 20 + i;

  FacetVertex *copy = fct_vertex_copy_once(v, source_layout, target_layout);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->count, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(copy->position[i], i + 1.0);
  const double *copied_partials =
      fct_vertex_doubles(copy, target_layout->builtin_offsets[FACET_FIELD_PARTIALS - 1]);
  const double *lengths =
      fct_vertex_doubles(copy, target_layout->builtin_offsets[FACET_FIELD_PARTIAL_LENGTHS - 1]);
  // The values arrive at the target's own offset, 20 to 25 in order.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(copied_partials[i], 20 + i);
  EXPECT_EQ(lengths[0], 0.0);  // a field the source lacks
  EXPECT_EQ(lengths[1], 0.0);

  // Back into the wider layout: the normal the narrow layout lacks comes back zero.
  FacetVertex *back = fct_vertex_copy_once(copy, target_layout, source_layout);
  ASSERT_NE(back, nullptr);
  const double *back_normal =
      fct_vertex_doubles(back, source_layout->builtin_offsets[FACET_FIELD_NORMAL - 1]);
  const double *back_partials =
      fct_vertex_doubles(back, source_layout->builtin_offsets[FACET_FIELD_PARTIALS - 1]);
  EXPECT_EQ(back_normal[0], 0.0);
  // The last partial survives both copies: 20 + 5.
  EXPECT_EQ(back_partials[5], 25.0);
}

TEST_F(FacetMeshTest, ByteSizeCountsEachVertexOnceAndLeavesCounts) {
  FacetLayout *layout = layout_of({0, 1});
  TwoTriangles t = two_triangles(layout);
  // A negative count must neither hide a vertex from the sum nor be changed by it.
  t.v[3]->count = -1;
  // Mesh record, two polygons with three uses each, four vertices of 64 + 24 bytes.
  const long long expected =
      sizeof(FacetMesh) + 2 * (sizeof(FacetPolygon) + 3 * sizeof(FacetVertexUse)) + 4 * 88;
  // Pins the record sizes in plain numbers: 32 + 288 + 352 = 672 bytes. A sum over uses would take
  // six vertices and reach 848. Changing a record's members breaks this line first.
  EXPECT_EQ(expected, 32 + 2 * (96 + 3 * 16) + 4 * 88);
  EXPECT_EQ(fct_mesh_byte_size(t.mesh), expected);
  const int32_t counts[4] = {1, 2, 2, -1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(t.v[i]->count, counts[i]);
    EXPECT_EQ(t.v[i]->marks, 0u);
  }
  EXPECT_EQ(fct_mesh_byte_size(nullptr), 0);
  fct_mesh_destroy(t.mesh);
}

TEST_F(FacetMeshTest, DestroyKeepsVerticesHeldElsewhere) {
  FacetLayout *layout = layout_of({0});
  TwoTriangles t = two_triangles(layout);
  // The count goes from 1 to 2, so the mesh's release brings it back to 1 and the vertex stays in
  // the pool.
  fct_vertex_count_raise(t.v[0]);  // an outside holder, such as a sample
  fct_mesh_destroy(t.mesh);
  EXPECT_EQ(layout->vertex_pool->in_use, 1);
  EXPECT_EQ(t.v[0]->count, 1);
}

TEST_F(FacetMeshTest, CountsKeepTheirSign) {
  FacetVertex v{};
  struct Case {
    int32_t start, raised, lowered;
  };
  // Raising moves away from zero, with 0 itself going to 1; lowering moves toward zero and stops
  // there. So -2 becomes -3 or -1, and an unfilled vertex does not turn into a filled one by being
  // shared.
  const Case cases[] = {{0, 1, 0}, {1, 2, 0}, {3, 4, 2}, {-1, -2, 0}, {-2, -3, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.start);
    v.count = c.start;
    fct_vertex_count_raise(&v);
    EXPECT_EQ(v.count, c.raised);
    v.count = c.start;
    EXPECT_EQ(fct_vertex_count_lower(&v), c.lowered);
  }
}

TEST_F(FacetMeshTest, ExhaustionDuringCopyLeavesTheSourceIntact) {
  FacetLayout *layout = layout_of({0});
  TwoTriangles t = two_triangles(layout);
  // Fill the vertex block up to two free elements, so that the third vertex copy needs a new
  // block from a refusing heap. The first triangle's second vertex is shared and gets marked.
  std::vector<void *> padding;
  // The four mesh vertices are in use already. With 64-byte vertices and 15 to a block, nine more
  // leave two places, enough for the copies of v[0] and v[1].
  while (layout->vertex_pool->in_use < layout->vertex_pool->per_block - 2) {
    padding.push_back(fct_pool_alloc(layout->vertex_pool));
  }
  // Taken after the padding, so that the numbers below compare the state right before and right
  // after the failed copy.
  const int vertices = layout->vertex_pool->in_use;
  const int uses = g_fct_vertex_use_pool->in_use;
  const int polygons = g_fct_polygon_pool->in_use;
  g_refuse_heap = true;
  // The refusal comes halfway through the first triangle, so the copy has to hand back two
  // vertices and the records made so far, and to clean the marks off the source.
  EXPECT_EQ(fct_mesh_copy(t.mesh, 0), nullptr);
  EXPECT_EQ(layout->vertex_pool->in_use, vertices);
  EXPECT_EQ(g_fct_vertex_use_pool->in_use, uses);
  EXPECT_EQ(g_fct_polygon_pool->in_use, polygons);
  const int32_t counts[4] = {1, 2, 2, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(t.v[i]->count, counts[i]);
    EXPECT_EQ(t.v[i]->marks, 0u);
  }
  g_refuse_heap = false;
  // The same source copies without trouble once memory is back, which a leftover mark from the
  // failed attempt would spoil.
  FacetMesh *copy = fct_mesh_copy(t.mesh, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(layout->vertex_pool->in_use, vertices + 4);
  fct_mesh_destroy(copy);
  fct_mesh_destroy(t.mesh);
  for (void *p : padding) fct_pool_free(layout->vertex_pool, p);
  EXPECT_EQ(layout->vertex_pool->in_use, 0);
}

TEST_F(FacetMeshTest, EveryBlockGoesBackToTheFreeListAfterAFace) {
  FacetLayout *layout = layout_of({0, 1, 6});
  std::vector<FacetMesh *> meshes;
  for (int i = 0; i < 40; ++i) {
    TwoTriangles t = two_triangles(layout);
    meshes.push_back(t.mesh);
    // Alternates between copies with their own vertices and copies that share the source's. The
    // list below destroys the source first, so the shared vertices must outlive it.
    meshes.push_back(fct_mesh_copy(t.mesh, i % 2));
  }
  // Makes sure the meshes really spread over several blocks; otherwise the checks after the trim
  // would say little.
  EXPECT_GT(g_fct_block_count, 4);
  for (FacetMesh *mesh : meshes) fct_mesh_destroy(mesh);
  fct_pool_trim();
  // With nothing in use, the trim has to move each pool's blocks to the common free list, so free
  // and total agree.
  EXPECT_EQ(g_fct_free_block_count, g_fct_block_count);
  auto *pool = static_cast<FacetPool *>(g_fct_pool_list.head);
  for (; pool != nullptr; pool = pool->next) {
    EXPECT_EQ(pool->in_use, 0);
    EXPECT_EQ(pool->block_count, 0);
  }
}

TEST_F(FacetMeshTest, NullArgumentsGiveNull) {
  EXPECT_EQ(fct_mesh_copy(nullptr, 0), nullptr);
  EXPECT_EQ(fct_polygon_copy(nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(fct_vertex_copy_once(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(fct_vertex_alloc(nullptr), nullptr);
  // The calls without a result have to return quietly on null.
  fct_mesh_destroy(nullptr);
  fct_mesh_unmark_copies(nullptr);
}

}  // namespace
