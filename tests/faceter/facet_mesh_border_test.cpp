#include "faceter/facet_mesh_border.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "tests/faceter/faceter_fixture.h"

namespace {

class FacetMeshBorderTest : public FaceterCoreTest {
 protected:
  void SetUp() override {
    FaceterCoreTest::SetUp();
    layout = layout_of({0});
  }
  FacetLayout *layout = nullptr;
};

struct Counts {
  int polygons = 0, vertices = 0, edges = 0;
  int euler() const { return vertices - edges + polygons; }
};

Counts counts_of(const FacetMesh *mesh) {
  Counts c;
  std::set<const FacetVertex *> vertices;
  std::set<std::pair<const FacetVertex *, const FacetVertex *>> edges;
  for (auto *p = static_cast<const FacetPolygon *>(mesh->polygons.head); p != nullptr; p = p->next) {
    ++c.polygons;
    std::vector<const FacetVertex *> ring;
    for (auto *u = static_cast<const FacetVertexUse *>(p->uses.head); u != nullptr; u = u->next) ring.push_back(u->vertex);
    for (size_t i = 0; i < ring.size(); ++i) {
      vertices.insert(ring[i]);
      const FacetVertex *a = ring[i], *b = ring[(i + 1) % ring.size()];
      edges.insert(a < b ? std::make_pair(a, b) : std::make_pair(b, a));
    }
  }
  c.vertices = static_cast<int>(vertices.size());
  c.edges = static_cast<int>(edges.size());
  return c;
}

// Every vertex's count equals its uses in the mesh.
void expect_counts_are_uses(const FacetMesh *mesh) {
  std::map<const FacetVertex *, int> uses;
  for (auto *p = static_cast<const FacetPolygon *>(mesh->polygons.head); p != nullptr; p = p->next)
    for (auto *u = static_cast<const FacetVertexUse *>(p->uses.head); u != nullptr; u = u->next) ++uses[u->vertex];
  for (const auto &[vertex, n] : uses) EXPECT_EQ(std::abs(vertex->count), n);
}

// The tetrahedron on (0,0,0), (1,0,0), (0,1,0), (0,0,1), each face outward.
TEST_F(FacetMeshBorderTest, AMeshIsClosedWhenEveryEdgeIsUsedOnceEachWay) {
  FacetVertex *a = vertex_at(layout, 0, 0, 0), *b = vertex_at(layout, 1, 0, 0), *c = vertex_at(layout, 0, 1, 0),
              *d = vertex_at(layout, 0, 0, 1), *e = vertex_at(layout, -1, 0, 0), *f = vertex_at(layout, 0, -1, 0);
  struct Case {
    const char *name;
    std::initializer_list<std::initializer_list<FacetVertex *>> polygons;
    int closed;
  };
  const Case cases[] = {
      {"a tetrahedron", {{a, c, b}, {a, b, d}, {a, d, c}, {b, c, d}}, 1},
      {"a tetrahedron less a face", {{a, c, b}, {a, b, d}, {a, d, c}}, 0},
      {"a tetrahedron with a face turned over", {{a, c, b}, {a, b, d}, {a, d, c}, {b, d, c}}, 0},
      // Sharing the edge a-d by vertex identity: that edge is used twice each way, a fold.
      {"two tetrahedra sharing an edge",
       {{a, c, b}, {a, b, d}, {a, d, c}, {b, c, d}, {a, f, e}, {a, e, d}, {a, d, f}, {e, f, d}},
       0},
      {"a tetrahedron with a face given twice", {{a, c, b}, {a, b, d}, {a, d, c}, {b, c, d}, {b, c, d}, {b, d, c}}, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    FacetMesh *mesh = build_mesh(layout, k.polygons);
    EXPECT_EQ(fct_mesh_closed(mesh), k.closed);
    fct_mesh_destroy(mesh);
  }
  EXPECT_EQ(fct_mesh_closed(nullptr), 1);
}

// A tetrahedron whose faces each keep their own record of the apex d, some a hair off it: welding
// the border within the tolerance closes it with one apex (the first the polygons use), drops the
// sliver the weld leaves with two uses of one vertex, and keeps a copy beyond the tolerance apart.
// Made with its records allocated in either order, it comes out the same.
TEST_F(FacetMeshBorderTest, WeldingJoinsBorderVerticesWithinTheToleranceWhateverTheirAddresses) {
  const double tol = 1e-6;
  struct Case {
    const char *name;
    double off;    // how far the third copy of the apex stands from the others
    int closed;
  };
  const Case cases[] = {{"copies together", 0.0, 1}, {"a copy within the tolerance", 0.5 * tol, 1},
                        {"a copy beyond the tolerance", 3.0 * tol, 0}};
  for (const Case &k : cases)
    for (bool reverse_allocation : {false, true}) {
      SCOPED_TRACE(testing::Message() << k.name << (reverse_allocation ? ", allocated backwards" : ""));
      FacetVertex *d[3];
      for (int i = 0; i < 3; ++i) {
        const int slot = reverse_allocation ? 2 - i : i;
        d[slot] = vertex_at(layout, slot == 2 ? k.off : 0.0, 0, 1);
      }
      FacetVertex *a = vertex_at(layout, 0, 0, 0), *b = vertex_at(layout, 1, 0, 0), *c = vertex_at(layout, 0, 1, 0);
      // A sliver along a-d joining two of the apex's copies.
      FacetMesh *mesh = build_mesh(layout, {{a, c, b}, {a, b, d[0]}, {a, d[1], c}, {b, c, d[2]}, {a, d[0], d[1]}});
      ASSERT_EQ(fct_mesh_closed(mesh), 0);
      fct_mesh_weld_border(mesh, tol);
      EXPECT_EQ(fct_mesh_closed(mesh), k.closed);
      const Counts counts = counts_of(mesh);
      if (k.closed) {
        EXPECT_EQ(counts.polygons, 4) << "the sliver goes";
        EXPECT_EQ(counts.vertices, 4);
        EXPECT_EQ(counts.euler(), 2);
        // The apex kept is the first the polygons use: d[0], wherever it lies in memory.
        for (auto *p = static_cast<FacetPolygon *>(mesh->polygons.head); p != nullptr; p = p->next)
          for (auto *u = static_cast<FacetVertexUse *>(p->uses.head); u != nullptr; u = u->next)
            if (u->vertex->position[2] == 1.0) {
              EXPECT_EQ(u->vertex, d[0]);
            }
      } else {
        EXPECT_EQ(counts.vertices, 5) << "the far copy keeps its record";
      }
      expect_counts_are_uses(mesh);
      fct_mesh_destroy(mesh);
    }
}

}  // namespace
