#include "faceter/model/facet_boundary_merge.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "faceter/facet_context.h"
#include "faceter/model/mesh_handle.h"
#include "runtime/settings/tolerance.h"
#include "tests/faceter/faceter_fixture.h"

namespace {

using Xyz = std::array<double, 3>;
using Outline = std::vector<Xyz>;

// Boundary and polyline nodes over samples that each hold their vertex once, as the trim loops'
// samples do.
class FacetBoundaryMergeTest : public FaceterCoreTest {
 protected:
  void SetUp() override {
    FaceterCoreTest::SetUp();
    layout = layout_of({0});
  }

  FacetLoopNode *node_at(const Xyz &p) { return node_of(vertex_at(layout, p[0], p[1], p[2], 1)); }
  FacetLoopNode *node_of(FacetVertex *vertex) {
    samples.push_back(std::make_unique<FacetSample>());
    samples.back()->vertex = vertex;
    nodes.push_back(std::make_unique<FacetLoopNode>());
    FacetLoopNode *node = nodes.back().get();
    *node = {0.0, 0.0, samples.back().get(), nullptr};
    return node;
  }
  // A handle over the mesh in the mode and orientation asked for; the test destroys the mesh.
  static MeshHandle handle_of(FacetMesh *mesh, int fan, int reversed) {
    MeshHandle handle(mesh);
    handle.kind = fan ? FACET_MESH_KIND_CURVED : FACET_MESH_KIND_FLAT;
    handle.flags = reversed ? FACET_HANDLE_REVERSED : 0;
    return handle;
  }
  static FacetVertex *vertex(const FacetLoopNode *node) { return static_cast<FacetSample *>(node->data)->vertex; }
  static void chain(std::initializer_list<FacetLoopNode *> list) {
    FacetLoopNode *previous = nullptr;
    for (FacetLoopNode *node : list) {
      if (previous != nullptr) previous->next = node;
      previous = node;
    }
  }

  // Each polygon as its positions (to 1e-6, so that merged points compare equal), started at its
  // lowest position so that rotations compare equal.
  static std::vector<Outline> outlines(const FacetMesh *mesh) {
    std::vector<Outline> out;
    for (auto *p = static_cast<FacetPolygon *>(mesh->polygons.head); p != nullptr; p = p->next) {
      Outline o;
      for (auto *u = static_cast<FacetVertexUse *>(p->uses.head); u != nullptr; u = u->next)
        o.push_back({std::round(u->vertex->position[0] * 1e6) / 1e6, std::round(u->vertex->position[1] * 1e6) / 1e6,
                     std::round(u->vertex->position[2] * 1e6) / 1e6});
      size_t lowest = 0;
      for (size_t i = 1; i < o.size(); ++i)
        if (o[i] < o[lowest]) lowest = i;
      std::rotate(o.begin(), o.begin() + static_cast<long>(lowest), o.end());
      out.push_back(o);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::vector<Outline> rotated(std::vector<Outline> polygons) {
    for (Outline &o : polygons) std::rotate(o.begin(), std::min_element(o.begin(), o.end()), o.end());
    std::sort(polygons.begin(), polygons.end());
    return polygons;
  }

  // Every vertex's count is its mesh uses plus the one hold of its sample, and no vertex of the
  // mesh stays marked after the merges are applied.
  void expect_counts_and_no_marks(const FacetMesh *mesh) {
    std::map<FacetVertex *, int> uses;
    for (auto *p = static_cast<FacetPolygon *>(mesh->polygons.head); p != nullptr; p = p->next)
      for (auto *u = static_cast<FacetVertexUse *>(p->uses.head); u != nullptr; u = u->next) ++uses[u->vertex];
    for (const auto &sample : samples) uses[sample->vertex] += 0;
    for (const auto &[v, n] : uses) {
      EXPECT_EQ(v->count, n + 1);
      if (n > 0) {
        EXPECT_EQ(v->marks & FACET_MARK_MERGE, 0u);
      }
    }
  }

  FacetLayout *layout = nullptr;
  std::vector<std::unique_ptr<FacetSample>> samples;
  std::vector<std::unique_ptr<FacetLoopNode>> nodes;
};

const Xyz A{0, 0, 0}, B{3, 0, 0}, C{0, 3, 0}, P2{1, 0, 0}, P3{2, 0, 0};

TEST_F(FacetBoundaryMergeTest, TwoInnerPolylinePointsSplitATriangleBorder) {
  struct Case {
    const char *name;
    int fan, reversed;
    std::vector<Outline> expected;
  };
  const Case cases[] = {
      {"fan", 1, 0, {{C, A, P2}, {C, P2, P3}, {C, P3, B}}},
      {"polygon", 0, 0, {{A, P2, P3, B, C}}},
      {"fan against the border", 1, 1, {{B, P3, C}, {P3, P2, C}, {P2, A, C}}},
      {"polygon against the border", 0, 1, {{B, P3, P2, A, C}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FacetLoopNode *start = node_at(A);
    FacetLoopNode *end = node_at(B);
    chain({start, end});
    FacetVertex *apex = vertex_at(layout, C[0], C[1], C[2], 1);
    FacetMesh *mesh = c.reversed ? build_mesh(layout, {{vertex(end), vertex(start), apex}})
                                 : build_mesh(layout, {{vertex(start), vertex(end), apex}});
    auto *original = static_cast<FacetPolygon *>(mesh->polygons.head);
    ASSERT_EQ(fct_polygon_plane(original), 1);
    // The polyline's ends are the other face's vertices at the same points.
    FacetLoopNode *p1 = node_at(A);
    FacetLoopNode *p2 = node_at(P2);
    FacetLoopNode *p3 = node_at(P3);
    FacetLoopNode *p4 = node_at(B);
    chain({p1, p2, p3, p4});
    FacetLoop polyline{0, p1, p4, nullptr};

    MeshHandle handle = handle_of(mesh, c.fan, c.reversed);
    EXPECT_EQ(fct_merge_boundary_points(&handle, nullptr, start, end, &polyline), end);
    EXPECT_EQ(outlines(mesh), rotated(c.expected));
    for (auto *p = static_cast<FacetPolygon *>(mesh->polygons.head); p != nullptr; p = p->next) {
      for (int k = 0; k < 3; ++k) EXPECT_EQ(p->normal[k], original->normal[k]);
      EXPECT_EQ(p->offset, original->offset);
    }

    fct_mesh_apply_merges(&handle);
    EXPECT_EQ(outlines(mesh), rotated(c.expected));
    // The ends of the border and of the polyline are one vertex each, the greater of the pair.
    std::map<Xyz, FacetVertex *> at;
    for (auto *p = static_cast<FacetPolygon *>(mesh->polygons.head); p != nullptr; p = p->next)
      for (auto *u = static_cast<FacetVertexUse *>(p->uses.head); u != nullptr; u = u->next) {
        Xyz key{u->vertex->position[0], u->vertex->position[1], u->vertex->position[2]};
        if (at.count(key) != 0) {
          EXPECT_EQ(at[key], u->vertex);
        }
        at[key] = u->vertex;
      }
    EXPECT_EQ(at[A], std::max(vertex(start), vertex(p1)));
    EXPECT_EQ(at[B], std::max(vertex(end), vertex(p4)));
    expect_counts_and_no_marks(mesh);
    fct_mesh_destroy(mesh);
    samples.clear();
  }
}

TEST_F(FacetBoundaryMergeTest, APointWithinTheMergeToleranceMergesInsteadOfBeingInserted) {
  fct_merge_tol_set();
  const double near = 0.5 * g_fct_merge_tol;
  for (int fan = 0; fan < 2; ++fan) {
    SCOPED_TRACE(fan ? "fan" : "polygon");
    FacetLoopNode *start = node_at(A);
    FacetLoopNode *end = node_at(B);
    chain({start, end});
    FacetMesh *mesh = build_mesh(layout, {{vertex(start), vertex(end), vertex_at(layout, C[0], C[1], C[2], 1)}});
    FacetLoopNode *p1 = node_at(A);
    FacetLoopNode *close = node_at({near, near, 0});
    FacetLoopNode *p3 = node_at(P3);
    FacetLoopNode *p4 = node_at(B);
    chain({p1, close, p3, p4});
    FacetLoop polyline{0, p1, p4, nullptr};
    MeshHandle handle = handle_of(mesh, fan, 0);
    fct_merge_boundary_points(&handle, nullptr, start, end, &polyline);
    fct_mesh_apply_merges(&handle);
    const std::vector<Outline> expected = fan ? std::vector<Outline>{{C, A, P3}, {C, P3, B}}
                                              : std::vector<Outline>{{A, P3, B, C}};
    EXPECT_EQ(outlines(mesh), rotated(expected));
    FacetVertex *merged = std::max({vertex(start), vertex(p1), vertex(close)});
    for (auto *u = static_cast<FacetVertexUse *>(static_cast<FacetPolygon *>(mesh->polygons.head)->uses.head);
         u != nullptr; u = u->next)
      if (u->vertex->position[1] == 0.0 && u->vertex->position[0] < 1.0) {
        EXPECT_EQ(u->vertex, merged);
      }
    expect_counts_and_no_marks(mesh);
    fct_mesh_destroy(mesh);
    samples.clear();
  }
}

TEST_F(FacetBoundaryMergeTest, MarksFollowTheGreaterVertexAndChainsEndOnTheGreatest) {
  // Marking looks at the vertices alone; distinct corners give the mesh a plane.
  FacetLoopNode *n[4] = {node_at({0, 0, 0}), node_at({1, 0, 0}), node_at({1, 1, 0}), node_at({0, 1, 0})};
  std::sort(std::begin(n), std::end(n), [](const FacetLoopNode *x, const FacetLoopNode *y) {
    return std::less<const FacetVertex *>()(vertex(x), vertex(y));
  });
  // n[0] < n[1] < n[2] < n[3] by vertex.
  struct Step {
    int a, b;
    int replacement_of_a;  // -1: a stays unmarked
  };
  const Step steps[] = {
      {3, 0, -1},  // a smaller b leaves a unmarked
      {0, 1, 1},   {1, 3, 3},
      {0, 2, 2},   // a greater replacement wins
      {0, 1, 2},   // a smaller one does not
      {2, 3, 3},   {3, 3, -1},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(testing::Message() << step.a << " into " << step.b);
    EXPECT_EQ(fct_vertex_mark_merge(n[step.a], n[step.b]), vertex(n[step.b]));
    FacetVertex *va = vertex(n[step.a]);
    if (step.replacement_of_a < 0) {
      EXPECT_EQ(va->marks & FACET_MARK_MERGE, 0u);
    } else {
      EXPECT_NE(va->marks & FACET_MARK_MERGE, 0u);
      EXPECT_EQ(fct_vertex_mark_word(va), vertex(n[step.replacement_of_a]));
    }
  }
  FacetMesh *mesh = build_mesh(layout, {{vertex(n[0]), vertex(n[1]), vertex(n[2]), vertex(n[3])}});
  ASSERT_EQ(mesh->polygons.count, 1);
  MeshHandle handle = handle_of(mesh, 0, 0);
  fct_mesh_apply_merges(&handle);
  for (auto *u = static_cast<FacetVertexUse *>(static_cast<FacetPolygon *>(mesh->polygons.head)->uses.head);
       u != nullptr; u = u->next)
    EXPECT_EQ(u->vertex, vertex(n[3]));
  EXPECT_EQ(vertex(n[3])->count, 1 + 4);
  expect_counts_and_no_marks(mesh);
  fct_mesh_destroy(mesh);
}

// A run of border vertices standing at one point (within the merge tolerance), as a face's
// nodes at an apex do, collapses into the one point of the polyline across it; a run whose ends
// stand apart from that point is no collapsed edge and is left as it is.
TEST_F(FacetBoundaryMergeTest, AOnePointPolylineCollapsesOnlyARunStandingAtItsPoint) {
  // Border v0 - v1 - v2; the quadrilateral owns v0-v1, the triangle v1-v2.
  const Xyz e{1, 1, 0}, f{0, 1, 0};
  fct_merge_tol_set();
  const double hair = 0.3 * g_fct_merge_tol;
  for (bool apart : {false, true})
    for (int reversed = 0; reversed < 2; ++reversed) {
      SCOPED_TRACE(testing::Message() << (apart ? "a run along the edge" : "a run at the point")
                                      << (reversed ? ", against the border" : ", along the border"));
      const double step = apart ? 1.0 : hair;
      FacetLoopNode *b0 = node_at({1 - step, 0, 0});
      FacetLoopNode *b1 = node_at({1, 0, 0});
      FacetLoopNode *b2 = node_at({1 + step, 0, 0});
      chain({b0, b1, b2});
      FacetVertex *ve = vertex_at(layout, e[0], e[1], e[2], 1);
      FacetVertex *vf = vertex_at(layout, f[0], f[1], f[2], 1);
      FacetMesh *mesh = reversed ? build_mesh(layout, {{vertex(b1), vertex(b0), vf, ve}, {vertex(b2), vertex(b1), ve}})
                                 : build_mesh(layout, {{vertex(b0), vertex(b1), ve, vf}, {vertex(b1), vertex(b2), ve}});
      const std::vector<Outline> before = outlines(mesh);
      FacetLoopNode *point = node_at({1, 0, 0});
      FacetLoop polyline{0, point, point, nullptr};
      MeshHandle handle = handle_of(mesh, 0, reversed);
      EXPECT_EQ(fct_merge_boundary_points(&handle, nullptr, b0, b2, &polyline), b2);
      fct_mesh_apply_merges(&handle);
      if (apart) {
        EXPECT_EQ(outlines(mesh), before);
      } else {
        ASSERT_EQ(mesh->polygons.count, 1);
        FacetVertex *merged = std::max({vertex(b0), vertex(b1), vertex(b2), vertex(point)});
        auto *quad = static_cast<FacetPolygon *>(mesh->polygons.head);
        ASSERT_EQ(quad->uses.count, 3);
        int merged_uses = 0;
        for (auto *u = static_cast<FacetVertexUse *>(quad->uses.head); u != nullptr; u = u->next)
          merged_uses += u->vertex == merged;
        EXPECT_EQ(merged_uses, 1);
      }
      expect_counts_and_no_marks(mesh);
      fct_mesh_destroy(mesh);
      samples.clear();
    }
}

TEST_F(FacetBoundaryMergeTest, BoundaryStepsFollowTheContinuationOnceAndStopAtTheFirstNode) {
  FacetLoopNode *a = node_at(A), *b = node_at(B), *c = node_at(C), *d = node_at(P2);
  chain({a, b});
  chain({c, d});
  FacetLoopNode *continuation = c;
  EXPECT_EQ(fct_boundary_step(a, &continuation, a), b);
  EXPECT_EQ(fct_boundary_step(a, &continuation, b), c);
  EXPECT_EQ(continuation, nullptr);
  EXPECT_EQ(fct_boundary_step(a, &continuation, d), nullptr);
  d->next = a;  // a ring back to the first node
  EXPECT_EQ(fct_boundary_step(a, &continuation, d), nullptr);
  // The next vertex skips nodes sharing a vertex, and stops at the stop node.
  FacetLoopNode *same = node_of(vertex(a));
  chain({a, same, b});
  EXPECT_EQ(fct_boundary_next_vertex(a, nullptr), b);
  EXPECT_EQ(fct_boundary_next_vertex(a, same), same);
}

// A point is between the ends when it projects between them onto their line and stands within a
// chord's sagitta of it: a point of the arc the edge is a chord of, not one beyond a seam that
// only one coordinate puts between them.
TEST(FacetBoundaryMergePoints, PointsBetweenTwoEndsProjectBetweenThemAndStandNearTheirLine) {
  fct_merge_tol_set();
  const double a[3] = {1, 2, 3}, b[3] = {1, 4, 7};
  struct Case {
    const char *name;
    Xyz p;
    int result, at_a;
  };
  const Case cases[] = {
      {"midpoint", {1, 3, 5}, 1, 0},
      {"at a", {1, 2, 3}, 1, 1},
      {"within the merge tolerance of a", {1, 2 + 0.5 * g_fct_merge_tol, 3}, 1, 1},
      {"at b", {1, 4, 7}, 0, 0},
      {"before a", {1, 1, 1}, 0, 0},
      {"beyond b", {1, 5, 9}, 0, 0},
      // The chord runs 2 sqrt(5) = 4.47 long: a quarter turn's arc bulges 0.93 off its middle.
      {"on a quarter turn's arc through a and b", {1.0 + 2.0 * std::sqrt(5.0) * (1.0 - M_SQRT1_2) / (2.0 * M_SQRT1_2), 3, 5}, 1, 0},
      {"off the line by half the chord", {1.0 + std::sqrt(5.0), 3, 5}, 0, 0},
      // Between a and b along y alone, but far beyond the chord along z.
      {"between in the first differing coordinate only", {1, 3, 12}, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int at_a = 0;
    EXPECT_EQ(fct_point_between3(c.p.data(), a, b, &at_a), c.result);
    EXPECT_EQ(at_a, c.at_a);
  }
}

}  // namespace
