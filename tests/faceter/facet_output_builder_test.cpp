/*
 * Drives the builder that collects vertices into polygons and polygons into a mesh. The calls
 * nest: a layout is pushed, an output begins, each polygon begins, takes vertices and ends, and
 * the output end hands over the mesh. The open mesh, the open polygon and the layout are globals,
 * so one output and one polygon can be open at a time. Adding a vertex raises its count, and
 * giving up a polygon must lower it again.
 */
#include <vector>

#include "faceter_fixture.h"

namespace {

class FacetOutputBuilderTest : public FaceterCoreTest {
 protected:
  void SetUp() override {
    FaceterCoreTest::SetUp();
    layout = layout_of({0});
    // The builder takes the layout of a new mesh from the one pushed last.
    fct_layout_push(layout);
  }
  FacetVertex *at(double x, double y, double z = 0.0, int32_t count = 1) {
    return vertex_at(layout, x, y, z, count);
  }
  FacetLayout *layout = nullptr;
};

TEST_F(FacetOutputBuilderTest, DegeneratePolygonsAreUndone) {
  struct Case {
    const char *name;
    int points;
    bool collinear;
  };
  const Case cases[] = {{"two vertices", 2, false}, {"three collinear", 3, true}, {"one vertex", 1, false}};
  ASSERT_EQ(fct_output_begin(), 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The starting counts 1, -2 and 0 cover a held, an unfilled and an unheld vertex. The last one
    // goes to 1 and back to 0 and must still not be freed, since the test reads it afterwards.
    FacetVertex *v[3] = {at(0, 0, 0, 1), at(1, c.collinear ? 0 : 1, 0, -2), at(2, 0, 0, 0)};
    ASSERT_EQ(fct_polygon_begin(), 1);
    FacetPolygon *polygon = g_fct_current_polygon;
    for (int i = 0; i < c.points; ++i) ASSERT_EQ(fct_polygon_add_vertex(v[i]), 1);
    // Raising keeps the sign, so -2 goes to -3. The one-vertex case never adds v[1].
    EXPECT_EQ(v[1]->count, c.points > 1 ? -3 : -2);
    // Null does not tell failure here: with a mesh open, a good polygon gives null as well. The
    // mesh's polygon count tells.
    EXPECT_EQ(fct_polygon_end(), nullptr);
    EXPECT_EQ(v[0]->count, 1);
    EXPECT_EQ(v[1]->count, -2);
    EXPECT_EQ(v[2]->count, 0);
    EXPECT_EQ(g_fct_output_mesh->polygons.count, 0);
    // The emptied polygon stays current and is reused.
    EXPECT_EQ(g_fct_current_polygon, polygon);
    EXPECT_EQ(polygon->uses.count, 0);
    EXPECT_EQ(fct_polygon_begin(), 1);
    EXPECT_EQ(g_fct_current_polygon, polygon);
  }
  EXPECT_EQ(g_fct_vertex_use_pool->in_use, 0);
  // An output without polygons yields no mesh, and its record goes back to the pool.
  EXPECT_EQ(fct_output_end(), nullptr);
  EXPECT_EQ(g_fct_mesh_pool->in_use, 0);
  EXPECT_EQ(g_fct_polygon_pool->in_use, 0);
}

TEST_F(FacetOutputBuilderTest, SquareGoesToTheMesh) {
  FacetVertex *v[4] = {at(0, 0, 0, 0), at(1, 0, 0, 1), at(1, 1, 0, 2), at(0, 1, 0, -1)};
  ASSERT_EQ(fct_output_begin(), 1);
  EXPECT_EQ(fct_output_begin(), 0);  // one output at a time
  FacetMesh *open = g_fct_output_mesh;
  EXPECT_EQ(open->layout, layout);
  ASSERT_EQ(fct_polygon_begin(), 1);
  EXPECT_EQ(fct_polygon_begin(), 1);  // an open empty polygon is reused
  for (FacetVertex *vertex : v) fct_polygon_add_vertex(vertex);
  EXPECT_EQ(fct_polygon_begin(), 0);  // a polygon with uses is still open
  EXPECT_EQ(fct_polygon_end(), nullptr);
  EXPECT_EQ(g_fct_current_polygon, nullptr);
  const int32_t counts[4] = {1, 2, 3, -2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i]->count, counts[i]);
  FacetMesh *mesh = fct_output_end();
  // The open mesh itself is handed over, not a copy; from here the caller has to destroy it.
  ASSERT_EQ(mesh, open);
  ASSERT_EQ(mesh->polygons.count, 1);
  auto *polygon = static_cast<FacetPolygon *>(mesh->polygons.head);
  EXPECT_EQ(polygon->normal[2], 1.0);
  EXPECT_EQ(polygon->tag, nullptr);
  EXPECT_EQ(fct_output_end(), nullptr);
  fct_mesh_destroy(mesh);
}

TEST_F(FacetOutputBuilderTest, WithoutMeshPolygonsGoToTheCaller) {
  FacetVertex *v[3] = {at(0, 0), at(1, 0), at(0, 1)};
  ASSERT_EQ(fct_polygon_begin(), 1);
  fct_polygon_add_vertex(v[1]);
  fct_polygon_add_vertex(v[2]);
  fct_polygon_add_vertex_front(v[0]);
  FacetPolygon *polygon = fct_polygon_end();
  ASSERT_NE(polygon, nullptr);
  // This is what proves the insertion at the front: v1, v2, v0 is the same cycle, so the normal
  // below would come out alike.
  EXPECT_EQ(static_cast<FacetVertexUse *>(polygon->uses.head)->vertex, v[0]);
  EXPECT_EQ(polygon->normal[2], 1.0);

  // A dropped polygon without a mesh is freed at once.
  const int polygons = g_fct_polygon_pool->in_use;
  ASSERT_EQ(fct_polygon_begin(), 1);
  fct_polygon_add_vertex(v[0]);
  fct_polygon_add_vertex(v[1]);
  EXPECT_EQ(fct_polygon_end(), nullptr);
  EXPECT_EQ(g_fct_current_polygon, nullptr);
  EXPECT_EQ(g_fct_polygon_pool->in_use, polygons);
  // One from the start and one from the finished polygon; the dropped one left nothing.
  EXPECT_EQ(v[0]->count, 2);

  // Producers drop a closing vertex that repeats the first.
  ASSERT_EQ(fct_polygon_begin(), 1);
  fct_polygon_add_vertex(v[0]);
  fct_polygon_add_vertex(v[1]);
  fct_polygon_add_vertex(v[2]);
  fct_polygon_add_vertex(v[0]);
  fct_polygon_drop_first();
  EXPECT_EQ(g_fct_current_polygon->uses.count, 3);
  // The count went from 2 to 4 with the two new uses, and dropping the first brought it to 3.
  EXPECT_EQ(v[0]->count, 3);
  FacetPolygon *closed = fct_polygon_end();
  ASSERT_NE(closed, nullptr);
  // The caller owns polygons ended without a mesh. Destroying them needs a layout, which this
  // empty mesh lends.
  FacetMesh holder{layout, {}};
  fct_polygon_destroy(polygon, &holder);
  fct_polygon_destroy(closed, &holder);
  EXPECT_EQ(v[0]->count, 1);
}

TEST_F(FacetOutputBuilderTest, PolygonTags) {
  int producer_tag = 0;
  FacetVertex *v[3] = {at(0, 0), at(1, 0), at(0, 1)};
  fct_set_default_tag_mode(1);
  ASSERT_EQ(fct_output_begin(), 1);
  EXPECT_EQ(g_fct_default_tag_mode, 0);  // the begin clears the mode
  // Has to follow the begin, which has just cleared the mode set earlier.
  fct_set_default_tag_mode(1);
  const void *expected[2] = {k_fct_default_polygon_tag, &producer_tag};
  for (const void *tag : expected) {
    // The default mode is still on in the second round, so the producer's tag is shown to win over
    // it.
    if (tag == &producer_tag) fct_set_polygon_tag(&producer_tag);
    ASSERT_EQ(fct_polygon_begin(), 1);
    for (FacetVertex *vertex : v) fct_polygon_add_vertex(vertex);
    fct_polygon_end();
  }
  FacetMesh *mesh = fct_output_end();
  ASSERT_NE(mesh, nullptr);
  auto *first = static_cast<FacetPolygon *>(mesh->polygons.head);
  EXPECT_EQ(first->tag, k_fct_default_polygon_tag);
  EXPECT_EQ(first->next->tag, &producer_tag);
  fct_mesh_destroy(mesh);
}

TEST_F(FacetOutputBuilderTest, OutputEndGivesUpAnUnfinishedPolygon) {
  FacetVertex *v[2] = {at(0, 0, 0, 1), at(1, 0, 0, -1)};
  ASSERT_EQ(fct_output_begin(), 1);
  ASSERT_EQ(fct_polygon_begin(), 1);
  fct_polygon_add_vertex(v[0]);
  fct_polygon_add_vertex(v[1]);
  // The open polygon's uses are undone first; that leaves the mesh without polygons, so the result
  // is null.
  EXPECT_EQ(fct_output_end(), nullptr);
  EXPECT_EQ(v[0]->count, 1);
  EXPECT_EQ(v[1]->count, -1);
  EXPECT_EQ(g_fct_vertex_use_pool->in_use, 0);
  EXPECT_EQ(g_fct_polygon_pool->in_use, 0);
  EXPECT_EQ(fct_polygon_add_vertex(v[0]), 0);  // no polygon open
  EXPECT_EQ(fct_polygon_end(), nullptr);
}

TEST_F(FacetOutputBuilderTest, LayoutStackRemembersOneLayout) {
  FacetLayout *a = layout_of({0, 1});
  FacetLayout *b = layout_of({0, 6});
  FacetLayout *c = layout_of({0, 7});
  // Removes the layout pushed by the set-up, so that the depth below starts from zero.
  fct_output_builder_reset();
  fct_layout_push(a);
  fct_layout_push(b);
  fct_layout_push(c);
  // Three pushes stop at depth 2: b is kept beneath c, and a is forgotten. The first pop therefore
  // gives b, the later ones null, and the depth does not fall below zero.
  EXPECT_EQ(g_fct_layout_depth, 2);
  EXPECT_EQ(fct_layout_pop(), b);
  EXPECT_EQ(g_fct_layout_depth, 1);
  EXPECT_EQ(fct_layout_pop(), nullptr);
  EXPECT_EQ(fct_layout_pop(), nullptr);
  EXPECT_EQ(g_fct_layout_depth, 0);
  EXPECT_EQ(fct_vertex_new(), nullptr);  // no current layout
  fct_layout_push(b);
  FacetVertex *v = fct_vertex_new();
  ASSERT_NE(v, nullptr);
  // A new vertex has no holder until a polygon takes it.
  EXPECT_EQ(v->count, 0);
  EXPECT_EQ(b->vertex_pool->in_use, 1);
}

TEST_F(FacetOutputBuilderTest, ExhaustionGivesCleanRefusals) {
  // Use up the spare records so that every builder step needs a new block.
  std::vector<void *> meshes;
  // Forces at least one block into the pool and then empties it, so the next mesh record needs a
  // new block.
  while (g_fct_mesh_pool->free_elements != nullptr || g_fct_mesh_pool->block_count == 0) {
    meshes.push_back(fct_pool_alloc(g_fct_mesh_pool));
  }
  g_refuse_heap = true;
  EXPECT_EQ(fct_output_begin(), 0);
  // A refused begin leaves no output open.
  EXPECT_EQ(g_fct_output_mesh, nullptr);
  g_refuse_heap = false;
  for (void *m : meshes) fct_pool_free(g_fct_mesh_pool, m);
}

}  // namespace
