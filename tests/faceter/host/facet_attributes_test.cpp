/*
 * Exercises the facet attributes hung on the faces, half-edges and edges of a cube, and the
 * registry of mesh handles kept in step with them. A fixture attaches empty meshes and one-point
 * rings inside an open change step; the tests then discard, split, merge, transform, roll back,
 * shut down or save and restore. After most of these, the faces listed in the global registry are
 * compared with the faces that report a mesh, so an entry left behind or lost shows up as a
 * difference between two sets. Ending a step with (1, 0) keeps its changes, and ending it with (0,
 * 1) undoes them.
 */
#include "faceter/host/facet_attributes.h"

#include <gtest/gtest.h>

#include <set>

#include "faceter/facet_layout.h"
#include "faceter/facet_mesh.h"
#include "faceter/facet_pool.h"
#include "faceter/host/facet_discard.h"
#include "faceter/host/facet_library.h"
#include "faceter/model/facet_face_records.h"
#include "faceter/model/mesh_handle.h"
#include "faceter/model/mesh_registry.h"
#include "faceter/model/ptr_ring.h"
#include "geometry/entities/plane_surface.h"
#include "model/files/model_file.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "runtime/values/transform.h"
#include "tests/geometry/entities/entity_save_test_support.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/support/raised_code.h"

namespace {

// The unit cube, committed; each test facets it in a step of its own, as the face driver would:
// a mesh handle registered on every face, a boundary point ring on every half-edge and an edge
// point ring on every edge. The library is restarted around each test.
class FacetAttributesTest : public CubeTest {
 protected:
  // Shutting down before starting gives the test a library with nothing left from earlier users.
  // The layout is fetched after the restart and shared by the meshes that new_handle makes.
  void SetUp() override {
    CubeTest::SetUp();
    facet_library_shutdown();
    facet_library_init();
    FacetLayout *layout = nullptr;
    const int32_t position = 0;
    ASSERT_EQ(fct_layout_get(1, &position, &layout), 1);
    layout_ = layout;
  }
  // The library goes down before the pool is released, and is started again so that code running
  // after this test finds it initialised.
  void TearDown() override {
    facet_library_shutdown();
    fct_pool_release_all();
    facet_library_init();
    CubeTest::TearDown();
  }

  // The mesh gets a layout but no facets: these tests depend on who holds a handle, not on the
  // geometry in it.
  MeshHandle *new_handle() {
    FacetMesh *mesh = fct_mesh_new();
    mesh->layout = layout_;
    return MeshHandle::create(mesh);
  }
  // The point arrives as an untyped pointer, so the caller must pair the ring kind with the
  // matching point type: boundary points for half-edges, edge points for edges.
  static FacetPointRingHolder *ring_of(const PtrRingOps *kind, void *point) {
    auto *ring = new PtrRing(kind);
    ring->append(point);
    return facet_point_ring_hold(ring);
  }
  // The handle goes to both the attribute and the registry, which is the pairing that registered()
  // checks later.
  void facet_face(Face *face) {
    MeshHandle *handle = new_handle();
    new FacetFaceAttribute(face, handle);
    mesh_registry_attach(face, handle);
    for (int i = 0; i < CubeModel::FACE_COUNT * CubeModel::CORNERS_PER_FACE; ++i) {
      HalfEdge *half_edge = cube.half_edges[i];
      // The loop runs over the half-edges of the whole cube and picks those of this face through
      // their owning loop.
      if (static_cast<Loop *>(half_edge->owner)->face != face) continue;
      new FacetHalfEdgeAttribute(half_edge, ring_of(&k_ptr_ring_boundary_points, new FacetBoundaryPoint));
      // Two faces share an edge, so the second one to be faceted finds the attribute already there
      // and leaves it alone.
      if (facet_edge_attribute(half_edge->edge) == nullptr)
        new FacetEdgeAttribute(half_edge->edge, ring_of(&k_ptr_ring_edge_points, new FacetEdgePoint));
    }
  }
  void facet_all() {
    for (Face *face : cube.faces) facet_face(face);
  }

  // The faces the registry lists, each with the handle its attribute holds.
  static std::set<Face *> registered() {
    std::set<Face *> faces;
    int guard = 0;
    // The guard ends the walk after 100 entries, so a list linked into a cycle fails an
    // expectation instead of hanging the test.
    for (MeshRegistryEntry *entry = g_mesh_registry; entry != nullptr && guard < 100; entry = entry->next, ++guard) {
      MeshHandle *handle = nullptr;
      facet_face_mesh(entry->face, &handle);
      EXPECT_EQ(handle, entry->handle);
      faces.insert(entry->face);
    }
    return faces;
  }
  std::set<Face *> faces_with_mesh() const {
    std::set<Face *> faces;
    for (Face *face : cube.faces)
      if (fct_face_has_mesh(face)) faces.insert(face);
    return faces;
  }
  void expect_registry_lists_exactly_the_faceted_faces() { EXPECT_EQ(registered(), faces_with_mesh()); }

  FacetLayout *layout_ = nullptr;
};

TEST_F(FacetAttributesTest, TheRegistryListsExactlyTheFacesThatHoldFacets) {
  change_step_begin(0);
  facet_all();
  EXPECT_EQ(registered().size(), 6u);
  expect_registry_lists_exactly_the_faceted_faces();
  facet_discard_face(cube.faces[2]);
  EXPECT_EQ(facet_face_attribute(cube.faces[2]), nullptr);
  EXPECT_EQ(registered().size(), 5u);
  expect_registry_lists_exactly_the_faceted_faces();
  change_step_end(1, 0);
}

TEST_F(FacetAttributesTest, DiscardingAnEdgeDropsTheFacetsOfBothItsFaces) {
  change_step_begin(0);
  facet_all();
  Edge *edge = cube.edges[0];
  std::set<Face *> sides;
  HalfEdge *half_edge = edge->half_edge;
  // The partner links form a ring around the edge, so the walk stops on returning to its first
  // half-edge. On the cube it meets two faces.
  do {
    sides.insert(static_cast<Loop *>(half_edge->owner)->face);
    half_edge = half_edge->partner;
  } while (half_edge != edge->half_edge);
  ASSERT_EQ(sides.size(), 2u);
  facet_discard_edge(edge);
  for (Face *face : cube.faces) {
    SCOPED_TRACE(face);
    EXPECT_EQ(fct_face_has_mesh(face), sides.count(face) == 0 ? 1 : 0);
  }
  // No half-edge of the edge holds points any more, nor the edge itself.
  half_edge = edge->half_edge;
  do {
    EXPECT_EQ(facet_half_edge_attribute(half_edge), nullptr);
    half_edge = half_edge->partner;
  } while (half_edge != edge->half_edge);
  EXPECT_EQ(facet_edge_attribute(edge), nullptr);
  expect_registry_lists_exactly_the_faceted_faces();
  change_step_end(1, 0);
}

// The cases run in steps that are rolled back, so facet_all starts from a bare cube every time.
TEST_F(FacetAttributesTest, SplittingMergingOrTransformingAnOwnerDropsItsFacets) {
  Transform shift;
  const Vector3 step(1, 2, 3);
  transform_make_translation(shift, step);
  struct Case {
    const char *name;
    void (*change)(CubeModel &cube, const Transform &shift);
    std::set<int> faces_dropped;
  };
  const Point3 root(0, 0, 0);
  // Half-edges are stored face by face, four to a face, so half-edge 9 belongs to face 9 / 4 = 2,
  // and transforming it must drop the mesh of that face alone.
  const Case cases[] = {
      {"face transformed", [](CubeModel &c, const Transform &t) { notify_transform(c.faces[0], &t); }, {0}},
      {"faces merged", [](CubeModel &c, const Transform &) { notify_merge(c.faces[1], c.faces[4]); }, {1, 4}},
      {"half-edge transformed",
       [](CubeModel &c, const Transform &t) { notify_transform(c.half_edges[9], &t); },
       {9 / CubeModel::CORNERS_PER_FACE}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    facet_all();
    c.change(cube, shift);
    for (int i = 0; i < CubeModel::FACE_COUNT; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(fct_face_has_mesh(cube.faces[i]), c.faces_dropped.count(i) == 0 ? 1 : 0);
    }
    expect_registry_lists_exactly_the_faceted_faces();
    change_step_end(0, 1);
  }
  // A split face keeps an attribute without mesh and hands one to the new part.
  change_step_begin(0);
  facet_all();
  const UnitVector3 normal(0, 0, 1);
  Face *part = new Face(nullptr, nullptr, new PlaneSurface(&root, &normal), 0);
  notify_split(cube.faces[3], part);
  for (Face *face : {cube.faces[3], part}) {
    ASSERT_NE(facet_face_attribute(face), nullptr);
    EXPECT_EQ(facet_face_attribute(face)->mesh, nullptr);
  }
  // The half-edges of face 3 are numbers 12 to 15; their attributes must be gone, while the face
  // itself keeps an empty one.
  for (int i = 0; i < CubeModel::CORNERS_PER_FACE; ++i)
    EXPECT_EQ(facet_half_edge_attribute(cube.half_edges[3 * CubeModel::CORNERS_PER_FACE + i]), nullptr);
  expect_registry_lists_exactly_the_faceted_faces();
  // Splitting an edge drops the facets of both its faces.
  notify_split(cube.edges[5], cube.edges[6]);
  expect_registry_lists_exactly_the_faceted_faces();
  // Splitting face 3 left five faces with meshes. The bound is loose because one side of edge 5
  // may be face 3 itself, in which case one more face is lost, not two.
  EXPECT_LT(registered().size(), 5u);
  change_step_end(0, 1);
}

TEST_F(FacetAttributesTest, AfterShutDownNoFaceHoldsAHandle) {
  change_step_begin(0);
  facet_all();
  change_step_end(1, 0);
  facet_library_shutdown();
  for (Face *face : cube.faces) {
    // The handle starts as a non-null dummy, so the check passes only if the call really writes
    // null.
    MeshHandle *handle = reinterpret_cast<MeshHandle *>(1);
    facet_face_mesh(face, &handle);
    EXPECT_EQ(handle, nullptr);
  }
  EXPECT_EQ(g_mesh_registry, nullptr);
  facet_library_shutdown();  // a second one does nothing
  EXPECT_EQ(facet_library_init(), 1);
  EXPECT_EQ(facet_library_init(), 0);
}

TEST_F(FacetAttributesTest, RollingBackACreationOrAChangeReleasesTheHandleAndItsEntry) {
  change_step_begin(0);
  facet_all();
  change_step_end(0, 1);
  EXPECT_EQ(g_mesh_registry, nullptr);
  for (Face *face : cube.faces) EXPECT_EQ(facet_face_attribute(face), nullptr);

  // These facets are kept, so the failing step below has an earlier state to return to.
  change_step_begin(0);
  facet_all();
  change_step_end(1, 0);
  // Refaceting one face in a step that fails: its attribute comes back without a mesh.
  change_step_begin(0);
  FacetFaceAttribute *attribute = facet_face_attribute(cube.faces[0]);
  MeshHandle *old_handle = attribute->mesh;
  // The attribute lets go of the old handle before it is discarded, so it does not point at a dead
  // one. As the old handle is gone for good, rolling back cannot restore it and leaves null.
  FacetFaceAttribute::set_mesh(attribute, nullptr);
  MeshHandle::discard(old_handle);
  MeshHandle *handle = new_handle();
  FacetFaceAttribute::set_mesh(attribute, handle);
  mesh_registry_attach(cube.faces[0], handle);
  FacetHalfEdgeAttribute *points = facet_half_edge_attribute(cube.half_edges[0]);
  FacetPointRingHolder *old_points = points->points;
  // The point ring is replaced in the same order: detach, release, then attach the new one.
  FacetHalfEdgeAttribute::set_points(points, nullptr);
  facet_point_ring_release(old_points);
  FacetHalfEdgeAttribute::set_points(points, ring_of(&k_ptr_ring_boundary_points, new FacetBoundaryPoint));
  change_step_end(0, 1);
  EXPECT_EQ(facet_face_attribute(cube.faces[0])->mesh, nullptr);
  EXPECT_EQ(facet_half_edge_attribute(cube.half_edges[0])->points, nullptr);
  expect_registry_lists_exactly_the_faceted_faces();
  // Face 0 has lost its entry, and the five faces not touched in the failed step keep theirs.
  EXPECT_EQ(registered().size(), 5u);
}

TEST_F(FacetAttributesTest, ASetterGivenNoAttributeRaises8010) {
  change_step_begin(0);
  EXPECT_EQ(raised_code([] { FacetFaceAttribute::set_mesh(nullptr, nullptr); }), 8010);
  EXPECT_EQ(raised_code([] { FacetEdgeAttribute::set_points(nullptr, nullptr); }), 8010);
  EXPECT_EQ(raised_code([] { FacetHalfEdgeAttribute::set_points(nullptr, nullptr); }), 8010);
  change_step_end(1, 0);
}

// The facets are committed first, so the saved cube carries attributes with data and the restored
// copy shows what survives: the attributes, with null contents.
TEST_F(FacetAttributesTest, FacetedFacesRestoredCarryFacetAttributesWithoutData) {
  change_step_begin(0);
  facet_all();
  change_step_end(1, 0);
  for (const entity_save_test::Encoding &encoding : entity_save_test::k_encodings) {
    SCOPED_TRACE(encoding.name);
    set_save_version(1, encoding.minor);
    opt_save_untagged_binary.set_int(encoding.untagged_binary);
    change_step_begin(0);
    auto *body = static_cast<Body *>(entity_save_test::restore_one(entity_save_test::save_one(cube.body, encoding.text),
                                                                   encoding.text));
    ASSERT_NE(body, nullptr);
    ObjectList graph;
    topology_collect_graph(body, &graph);
    // The counts prove that the walk reached the whole restored topology; without them, a graph
    // missing its faces would pass the checks inside the loop.
    int faces = 0, half_edges = 0, edges = 0;
    graph.rewind();
    for (ModelObject *object = graph.next(); object != nullptr; object = graph.next()) {
      if (auto *face = dynamic_cast<Face *>(object)) {
        ++faces;
        ASSERT_NE(facet_face_attribute(face), nullptr);
        EXPECT_EQ(facet_face_attribute(face)->mesh, nullptr);
        MeshHandle *handle = reinterpret_cast<MeshHandle *>(1);
        facet_face_mesh(face, &handle);
        EXPECT_EQ(handle, nullptr);
      } else if (auto *half_edge = dynamic_cast<HalfEdge *>(object)) {
        ++half_edges;
        ASSERT_NE(facet_half_edge_attribute(half_edge), nullptr);
        EXPECT_EQ(facet_half_edge_attribute(half_edge)->points, nullptr);
      } else if (auto *edge = dynamic_cast<Edge *>(object)) {
        ++edges;
        ASSERT_NE(facet_edge_attribute(edge), nullptr);
        EXPECT_EQ(facet_edge_attribute(edge)->edge_points, nullptr);
      }
    }
    EXPECT_EQ(faces, CubeModel::FACE_COUNT);
    EXPECT_EQ(half_edges, CubeModel::FACE_COUNT * CubeModel::CORNERS_PER_FACE);
    EXPECT_EQ(edges, CubeModel::EDGE_COUNT);
    EXPECT_EQ(registered().size(), 6u);  // the copies are not registered
    // Undoing the step removes the restored copy, while the cube and its facets, committed
    // earlier, stay for the next encoding.
    change_step_end(0, 1);
  }
}

}  // namespace
