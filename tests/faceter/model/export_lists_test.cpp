/*
 * Checks the linked records that a mesh is exported into: a polygon list holds polygon nodes, each
 * of which holds vertex nodes, and each vertex node refers to a counted vertex in the layout's
 * pool. Both holders offer the same list operations, so one template tests them. The remaining
 * tests follow the vertex counts and the pool's use through sharing, adopting and destroying, and
 * check that a node's fields are read and written as its layout allows.
 */
#include "faceter/model/export_lists.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "faceter/host/vertex_layout_object.h"
#include "faceter/model/mesh_handle.h"
#include "runtime/values/vector_types.h"
#include "tests/faceter/model/mesh_model_fixture.h"

namespace {

using ExportListTest = MeshModelTest;

// The nodes of a holder's FacetList in link order, checked against its count and tail.
std::vector<void *> nodes_of(const FacetList &list) {
  // The limit of 100 ends the walk if a wrong link closes a cycle; the count check then fails
  // instead of the test hanging. Links are read through fct_link_get, so the same walk serves
  // polygon and vertex nodes.
  std::vector<void *> nodes;
  for (void *at = list.head; at != nullptr && nodes.size() < 100; at = fct_link_get(at)) nodes.push_back(at);
  EXPECT_EQ(static_cast<int32_t>(nodes.size()), list.count);
  EXPECT_EQ(list.tail, nodes.empty() ? nullptr : nodes.back());
  return nodes;
}

// The list operations of both holders over one table: each step acts on a list that starts as
// [n0, n1] and names the order it must leave.
template <class Holder, class Node>
void check_list_operations(Holder *holder, FacetList &list, Node *n[4]) {
  // The actions are plain function pointers, so the lambdas capture nothing and get the holder and
  // nodes as arguments. Node 2 is the spare to be added, and node 3 serves as an anchor outside
  // the list.
  struct Case {
    const char *name;
    void (*act)(Holder *, Node **);
    std::vector<int> order;
  };
  // insert_after takes the new node first and the anchor second. Its last argument asks for a
  // check: a node already listed, or an anchor that isn't, then leaves the list unchanged.
  const Case cases[] = {
      {"push front", [](Holder *h, Node **m) { Holder::push_front(h, m[2]); }, {2, 0, 1}},
      {"push back", [](Holder *h, Node **m) { EXPECT_EQ(Holder::push_back(h, m[2]), m[2]); }, {0, 1, 2}},
      {"push of null", [](Holder *h, Node **) { Holder::push_front(h, nullptr); Holder::push_back(h, nullptr); },
       {0, 1}},
      {"pop front", [](Holder *h, Node **m) {
         Node *popped = Holder::pop_front(h);
         EXPECT_EQ(popped, m[0]);
         EXPECT_EQ(popped->next, nullptr) << "the popped node is unlinked";
       }, {1}},
      {"insert after the head", [](Holder *h, Node **m) { Holder::insert_after(h, m[2], m[0], 1); }, {0, 2, 1}},
      {"insert after the tail becomes the tail", [](Holder *h, Node **m) { Holder::insert_after(h, m[2], m[1], 1); },
       {0, 1, 2}},
      {"checked: node already listed", [](Holder *h, Node **m) { Holder::insert_after(h, m[1], m[0], 1); },
       {0, 1}},
      {"checked: anchor not listed", [](Holder *h, Node **m) { Holder::insert_after(h, m[2], m[3], 1); }, {0, 1}},
      {"null anchor or node", [](Holder *h, Node **m) {
         Holder::insert_after(h, m[2], nullptr, 0);
         Holder::insert_after(h, nullptr, m[0], 0);
       }, {0, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fct_list_clear(&list);
    // The nodes are reused by each case, so links left by the previous one are cleared along with
    // the list.
    for (int i = 0; i < 4; ++i) n[i]->next = nullptr;
    Holder::push_back(holder, n[0]);
    Holder::push_back(holder, n[1]);
    c.act(holder, n);
    std::vector<void *> expected;
    for (int i : c.order) expected.push_back(n[i]);
    EXPECT_EQ(nodes_of(list), expected);
  }

  // Popping the last node leaves an empty list; popping again gives null.
  fct_list_clear(&list);
  Holder::push_back(holder, n[0]);
  EXPECT_EQ(Holder::pop_front(holder), n[0]);
  EXPECT_EQ(list.head, nullptr);
  // The tail must be cleared too, or a later push at the back would link to a node that has left
  // the list.
  EXPECT_EQ(list.tail, nullptr);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(Holder::pop_front(holder), nullptr);
  // Null holders do nothing.
  Holder::push_front(nullptr, n[0]);
  EXPECT_EQ(Holder::push_back(nullptr, n[0]), nullptr);
  EXPECT_EQ(Holder::pop_front(nullptr), nullptr);
  Holder::insert_after(nullptr, n[0], n[1], 1);
}

TEST_F(ExportListTest, BothHoldersShareTheListOperations) {
  ExportPolygon polygon{};
  ExportVertex vertices[4] = {};
  // These nodes live on the stack and have no pool vertex; the list operations touch only their
  // links, and nothing here is destroyed.
  ExportVertex *vertex_nodes[4] = {&vertices[0], &vertices[1], &vertices[2], &vertices[3]};
  check_list_operations<ExportPolygon, ExportVertex>(&polygon, polygon.vertices, vertex_nodes);

  ExportPolygonList list{};
  ExportPolygon polygons[4] = {};
  ExportPolygon *polygon_nodes[4] = {&polygons[0], &polygons[1], &polygons[2], &polygons[3]};
  check_list_operations<ExportPolygonList, ExportPolygon>(&list, list.polygons, polygon_nodes);

  EXPECT_EQ(ExportPolygonList::record_size(), static_cast<int>(sizeof(ExportPolygonList)));
  EXPECT_EQ(ExportPolygon::record_size(), static_cast<int>(sizeof(ExportPolygon)));
}

// Follows the vertices in use through the test: 4 for the mesh, 8 after the export, 9 with a new
// node, 8 when its replaced vertex is freed, 7 after the first polygon goes, 4 after the list and
// 0 after the mesh. A vertex returns to the pool when its last holder is destroyed.
TEST_F(ExportListTest, DestroyFreesOnlyTheVerticesNoHolderKeeps) {
  FacetLayout *layout = layout_of({0, 1});
  MeshHandle handle(square(layout));
  FacetPool *pool = layout->vertex_pool;
  ASSERT_EQ(pool->in_use, 4);
  ExportPolygonList *list = MeshHandle::export_polygons(&handle);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(pool->in_use, 8) << "the export holds its own copy of every mesh vertex";

  // A third polygon node holds the first triangle's corner shared with the second, and a vertex
  // of the mesh itself, adopted through set_vertex.
  ExportPolygon *first = list->first_polygon();
  ExportVertex *shared = first->first_vertex();
  // This corner lies on the diagonal, so one node in each of the two triangles holds it.
  ASSERT_EQ(shared->vertex->count, 2);
  ExportPolygon *third = ExportPolygon::create(first->layout());
  // Sharing makes a further node for the same vertex: the count rises to 3 and the pool gives out
  // nothing.
  ExportPolygon::push_back(third, ExportVertex::share(shared));
  EXPECT_EQ(shared->vertex->count, 3);
  FacetVertex *mesh_vertex =
      static_cast<FacetVertexUse *>(static_cast<FacetPolygon *>(handle.mesh->polygons.head)->uses.head)->vertex;
  ASSERT_EQ(mesh_vertex->count, 2);
  ExportVertex *adopting = ExportVertex::create(first->layout());
  ASSERT_NE(adopting, nullptr);
  EXPECT_EQ(pool->in_use, 9);
  // The pointer is kept because set_vertex lets go of this vertex without returning it to the
  // pool; it is freed by hand below.
  FacetVertex *own = adopting->vertex;
  ExportVertex::set_vertex(adopting, mesh_vertex);
  EXPECT_EQ(mesh_vertex->count, 3) << "the node is a holder of its new vertex";
  EXPECT_EQ(own->count, 0) << "the old vertex loses the holder and is not freed";
  fct_pool_free(pool, own);
  ExportPolygon::push_back(third, adopting);
  ExportPolygonList::push_back(list, third);

  // Destroying the first node frees only its corner (1,0,0); the diagonal's corners have holders left.
  ExportPolygon *popped = ExportPolygonList::pop_front(list);
  // destroy releases what the polygon holds but not the record itself, which is why free follows.
  // Popping comes first, so that the list no longer links to it.
  ExportPolygon::destroy(popped);
  std::free(popped);
  EXPECT_EQ(pool->in_use, 7);

  // The second and third polygons go here. The three export vertices left are freed, while the
  // adopted mesh vertex falls from 3 holders to 2 and stays with the mesh.
  ExportPolygonList::destroy(list);
  EXPECT_EQ(list->polygons.count, 0);
  std::free(list);
  EXPECT_EQ(pool->in_use, 4) << "every export vertex went back; the mesh's stay";
  EXPECT_EQ(mesh_vertex->count, 2);
  MeshHandle::release(&handle);
  EXPECT_EQ(pool->in_use, 0);
}

// The same steps run on a layout with a normal and on one without. A normal written to the second
// is ignored, and reading it returns 0.
TEST_F(ExportListTest, VertexNodesReadAndWriteOnlyTheFieldsTheLayoutHolds) {
  VertexLayoutObject *with_normal = new VertexLayoutObject(layout_of({0, 1, 2}));
  VertexLayoutObject *without = new VertexLayoutObject(layout_of({0, 2}));
  struct Case {
    const char *name;
    VertexLayoutObject *object;
    bool normal;
  };
  const Case cases[] = {{"with normal", with_normal, true}, {"without normal", without, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ExportVertex *node = ExportVertex::create(c.object);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->vertex->count, 1);
    EXPECT_EQ(node->next, nullptr);

    const Point3 p(1.5, -2.0, 3.25);
    EXPECT_EQ(ExportVertex::set_position(node, &p), 1);
    Point3 back;
    EXPECT_EQ(ExportVertex::get_position(node, &back), 1);
    EXPECT_EQ(back.x, 1.5);
    EXPECT_EQ(back.z, 3.25);

    const Vector3 n(0.0, 0.6, 0.8);
    // The nines show whether the output was written: when the layout has no normal they must still
    // be there.
    Vector3 n_back(9.0, 9.0, 9.0);
    ExportVertex::set_normal(node, c.object, &n);
    EXPECT_EQ(ExportVertex::get_normal(node, c.object, &n_back), c.normal ? 1 : 0);
    EXPECT_EQ(n_back.y, c.normal ? 0.6 : 9.0);

    const double triple[3] = {4.0, 5.0, 6.0};
    double triple_back[3] = {};
    // get_field takes the address of a buffer pointer and copies the value to where that pointer
    // leads. The buffer is used again below, so the position overwrites the triple.
    void *out = triple_back;
    ExportVertex::set_field(node, c.object, FACET_FIELD_TRIPLE_A, triple);
    EXPECT_EQ(ExportVertex::get_field(node, c.object, FACET_FIELD_TRIPLE_A, &out), 1);
    EXPECT_EQ(triple_back[2], 6.0);
    EXPECT_EQ(ExportVertex::get_field(node, c.object, FACET_FIELD_PAIR, &out), 0) << "not in the layout";
    const double position[3] = {7.0, 8.0, 9.0};
    // The general field calls accept the position too, in both layouts.
    ExportVertex::set_field(node, c.object, FACET_FIELD_POSITION, position);
    EXPECT_EQ(ExportVertex::get_field(node, c.object, FACET_FIELD_POSITION, &out), 1);
    EXPECT_EQ(triple_back[1], 8.0);
    // Without a buffer there is nowhere to copy to, so the answer is 0 even for a field that
    // exists.
    void *null_out = nullptr;
    EXPECT_EQ(ExportVertex::get_field(node, c.object, FACET_FIELD_POSITION, &null_out), 0);

    FacetPool *pool = c.object->layout->vertex_pool;
    const int in_use = pool->in_use;
    // The node is the only holder of its vertex, so releasing it gives exactly one vertex back to
    // the pool of the layout passed in.
    ExportVertex::release_with(node, c.object);
    EXPECT_EQ(pool->in_use, in_use - 1);
  }
  EXPECT_EQ(ExportVertex::create(nullptr), nullptr);
  EXPECT_EQ(ExportVertex::share(nullptr), nullptr);
  EXPECT_EQ(ExportVertex::get_position(nullptr, nullptr), 0);
  // The calls above were given their layout object as an argument; the global one must be null at
  // the end.
  EXPECT_EQ(g_export_layout_object, nullptr);
}

}  // namespace
