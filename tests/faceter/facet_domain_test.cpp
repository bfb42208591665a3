#include "faceter/facet_domain.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "faceter_domain_fixture.h"

namespace {

class FacetDomainTest : public FaceterDomainTest {
 protected:
  void SetUp() override {
    FaceterDomainTest::SetUp();
    fct_domain_module_init();
  }
  void TearDown() override {
    fct_domain_module_term();
    FaceterDomainTest::TearDown();
  }
};

void *make_point(FacetLoopNode *a, FacetLoopNode *b, double t, int) {
  return FaceterDomainTest::item(a->u + t * (b->u - a->u), a->v + t * (b->v - a->v));
}

double g_area = 0.0;
double g_worst = 0.0;        // the most negative piece area
int g_clipped_polygons = 0;  // flag 1: regions of boundary cells
int g_largest_clipped = 0;
int g_largest_template = 0;  // flag 0: template pieces of inside cells
void sum_area(int count, void **data, int flag) {
  if (flag) {
    ++g_clipped_polygons;
    g_largest_clipped = std::max(g_largest_clipped, count);
  } else {
    g_largest_template = std::max(g_largest_template, count);
  }
  double a = 0.0;
  for (int i = 0; i < count; ++i) {
    const auto *p = static_cast<ParamItem *>(data[i]);
    const auto *q = static_cast<ParamItem *>(data[(i + 1) % count]);
    a += p->u * q->v - q->u * p->v;
  }
  g_worst = std::fmin(g_worst, 0.5 * a);
  g_area += 0.5 * a;
}

int g_level = 0;
int level_decide(FctCell *cell, FctCell *) {
  return fct_cell_level(cell) < g_level ? FCT_CELL_SPLIT_FOUR : FCT_CELL_LEAF;
}

struct LoopSpec {
  std::vector<ParamItem> points;
  uint32_t flags;
};

FacetLoop *make_loops(const std::vector<LoopSpec> &specs) {
  FacetLoop *list = nullptr;
  for (auto it = specs.rbegin(); it != specs.rend(); ++it) {
    EXPECT_EQ(fct_point_buffer_begin(), 1);
    for (const ParamItem &p : it->points)
      fct_point_buffer_add_last(p.u, p.v, FaceterDomainTest::item(p.u, p.v));
    list = fct_point_buffer_end(it->flags, list);
  }
  return list;
}

constexpr uint32_t k_face = FACET_LOOP_CLOSED | FACET_LOOP_FACE;

// The domain of the loops over the box (0, 4) x (0, 4), refined uniformly to each level and
// emitted as triangles and as polygons through the callback (the area sums start from zero);
// check runs on the face's loops after each emission, then all is released.
template <typename Check>
void emit_every_way(const char *name, const std::vector<LoopSpec> &specs, FctPolygonCallback polygon, Check check) {
  for (int level : {0, 1, 2, 3}) {
    for (int triangles : {1, 0}) {
      SCOPED_TRACE(testing::Message() << name << ", level " << level << (triangles ? ", triangles" : ", polygons"));
      FacetLoop *loops = make_loops(specs);
      void *corners[4] = {FaceterDomainTest::item(0, 0), FaceterDomainTest::item(4, 0), FaceterDomainTest::item(4, 4),
                          FaceterDomainTest::item(0, 4)};
      FctCell *root = fct_domain_build({0, 4, 0, 4}, corners, &loops, 0, make_point);
      ASSERT_NE(root, nullptr);
      g_level = level;
      fct_domain_refine(root, level_decide, make_point, nullptr);
      g_area = 0.0;
      g_worst = 0.0;
      g_clipped_polygons = g_largest_clipped = g_largest_template = 0;
      fct_emit_domain_polygons(root, triangles, make_point, nullptr, polygon);
      check(loops, level, triangles);
      fct_domain_destroy(root, nullptr);
      EXPECT_EQ(g_fct_live_cells, 0);
      fct_loop_nodes_release(&loops, 1, nullptr);
    }
  }
}

const std::vector<ParamItem> k_hole = {{1.5, 1.5}, {1.5, 2.5}, {2.5, 2.5}, {2.5, 1.5}};  // clockwise
const std::vector<ParamItem> k_island = {{1.5, 1.5}, {2.5, 1.5}, {2.5, 2.5}, {1.5, 2.5}};
const std::vector<ParamItem> k_outer = {{0.5, 0.5}, {3.5, 0.5}, {3.5, 3.5}, {0.5, 3.5}};

TEST_F(FacetDomainTest, EmittedAreaIsTheTrimmedArea) {
  struct Case {
    const char *name;
    std::vector<LoopSpec> loops;
    double area;
  };
  const Case cases[] = {
      {"box with a hole", {{k_hole, k_face}}, 16.0 - 1.0},
      {"a single counter-clockwise loop", {{k_island, k_face}}, 1.0},
      {"outer loop with a hole", {{k_outer, k_face}, {k_hole, k_face}}, 9.0 - 1.0},
      {"hole along cell sides", {{{{1, 1}, {1, 3}, {3, 3}, {3, 1}}, k_face}}, 16.0 - 4.0},
      {"outer loop with a spike",
       {{{{0.5, 0.5}, {3.5, 0.5}, {3.9, 0.5}, {3.5, 0.5}, {3.5, 3.5}, {0.5, 3.5}}, k_face}},
       9.0},
      {"band of two open chains",
       {{{{0, 1}, {4, 1}}, FACET_LOOP_OPEN}, {{{4, 3}, {0, 3}}, FACET_LOOP_OPEN}},
       8.0},
      {"triangle", {{{{0.5, 0.5}, {3.5, 0.7}, {1.1, 3.3}}, k_face}}, 0.5 * std::fabs(3.0 * 2.8 - 0.2 * 0.6)},
  };
  for (const Case &c : cases) {
    emit_every_way(c.name, c.loops, sum_area, [&](FacetLoop *, int, int triangles) {
      EXPECT_NEAR(g_area, c.area, 1e-9);
      EXPECT_GT(g_clipped_polygons, 0);
      EXPECT_LE(g_largest_template, 4);
      if (triangles) {
        EXPECT_EQ(g_largest_clipped, 3);
      }
      EXPECT_GT(g_worst, -1e-12);
    });
  }
}

TEST_F(FacetDomainTest, HoleAloneIsReportedReversedAndCellsAreClassified) {
  FacetLoop *loops = make_loops({{k_hole, k_face}});
  void *corners[4] = {item(0, 0), item(4, 0), item(4, 4), item(0, 4)};
  FctCell *root = fct_domain_build({0, 4, 0, 4}, corners, &loops, 0, make_point);
  ASSERT_NE(root, nullptr);
  const auto *region = static_cast<FacetRegion *>(fct_cell_user(root));
  ASSERT_NE(region->point_test, nullptr);
  EXPECT_EQ(region->point_test->flags, FACET_LOOP_BOX_PATTERN);  // the box loop heads the point tests
  EXPECT_NE(loops->flags & FACET_LOOP_CW, 0u);
  EXPECT_EQ(static_cast<FacetCellPart *>(fct_cell_owner(root))->kind, FACET_CELL_BOUNDARY);
  g_level = 2;
  fct_domain_refine(root, level_decide, make_point, nullptr);
  // Cells of size 1: the corner cells lie in the material, the four round the hole's corners
  // are boundary cells.
  int kinds[3] = {0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    FctCell *child = root->children[i];
    for (int j = 0; j < 4; ++j)
      kinds[static_cast<FacetCellPart *>(fct_cell_owner(child->children[j]))->kind] += 1;
  }
  EXPECT_EQ(kinds[FACET_CELL_INSIDE], 12);
  EXPECT_EQ(kinds[FACET_CELL_BOUNDARY], 4);
  fct_domain_destroy(root, nullptr);
  fct_loop_nodes_release(&loops, 1, nullptr);
}

TEST_F(FacetDomainTest, IslandCellsOutsideEmitNothing) {
  FacetLoop *loops = make_loops({{k_island, k_face}});
  void *corners[4] = {item(0, 0), item(4, 0), item(4, 4), item(0, 4)};
  FctCell *root = fct_domain_build({0, 4, 0, 4}, corners, &loops, 0, make_point);
  g_level = 2;
  fct_domain_refine(root, level_decide, make_point, nullptr);
  int outside = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      FctCell *leaf = root->children[i]->children[j];
      if (static_cast<FacetCellPart *>(fct_cell_owner(leaf))->kind == FACET_CELL_OUTSIDE) {
        ++outside;
        EXPECT_EQ(fct_cell_decision(leaf), 0);
      }
    }
  EXPECT_EQ(outside, 12);
  fct_domain_destroy(root, nullptr);
  fct_loop_nodes_release(&loops, 1, nullptr);
}

double max_u(const FacetLoop *loop) {
  double m = -HUGE_VAL;
  for (const ParamItem &p : FaceterDomainTest::nodes_of(loop)) m = std::fmax(m, p.u);
  return m;
}

TEST_F(FacetDomainTest, FaceLoopLosesItsSpikeOnlyThroughTheSpliceAfterEmission) {
  FacetLoop *loops =
      make_loops({{{{0.5, 0.5}, {3.5, 0.5}, {3.9, 0.5}, {3.5, 0.5}, {3.5, 3.5}, {0.5, 3.5}}, k_face}});
  void *corners[4] = {item(0, 0), item(4, 0), item(4, 4), item(0, 4)};
  FctCell *root = fct_domain_build({0, 4, 0, 4}, corners, &loops, 0, make_point);
  ASSERT_NE(root, nullptr);
  EXPECT_NE(loops->flags & FACET_LOOP_CUT, 0u);
  g_level = 1;
  fct_domain_refine(root, level_decide, make_point, nullptr);
  EXPECT_DOUBLE_EQ(max_u(loops), 3.9);
  g_area = 0.0;
  fct_emit_domain_polygons(root, 1, make_point, nullptr, sum_area);
  EXPECT_NEAR(g_area, 9.0, 1e-9);
  EXPECT_DOUBLE_EQ(max_u(loops), 3.5);
  // The face loop now runs through the points the clipping added at the cells' sides.
  const std::vector<ParamItem> nodes = nodes_of(loops);
  EXPECT_EQ(nodes.size(), 8u);
  EXPECT_NEAR(signed_area(nodes), 9.0, 1e-12);
  EXPECT_EQ(fct_loop_last_of(loops)->next, loops->first);
  fct_domain_destroy(root, nullptr);
  fct_loop_nodes_release(&loops, 1, nullptr);
}

// Degenerate input gives a defined result: no domain or a domain of the right area, never a
// crash or an endless loop.
TEST_F(FacetDomainTest, DegenerateLoopsAndBoxes) {
  struct Case {
    const char *name;
    FacetParamBox box;
    std::vector<LoopSpec> loops;
    bool domain;
    double area;
  };
  const Case cases[] = {
      {"no loops", {0, 4, 0, 4}, {}, false, 0.0},
      {"loop wholly outside the box", {0, 1, 0, 1}, {{k_island, k_face}}, false, 0.0},
      {"single point", {0, 4, 0, 4}, {{{{2, 2}}, k_face}}, true, 16.0},
      {"collinear loop", {0, 4, 0, 4}, {{{{1, 1}, {2, 2}, {3, 3}}, k_face}}, true, 16.0},
      {"spike only", {0, 4, 0, 4}, {{{{1, 1}, {3, 1}}, k_face}}, true, 16.0},
      {"box of no width", {1, 1, 0, 4}, {{k_hole, k_face}}, false, 0.0},
      {"box of no height", {0, 4, 2, 2}, {{k_hole, k_face}}, true, 0.0},
      {"empty box takes the loops' extent", {1, 0, 1, 0}, {{k_island, k_face}}, true, 1.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FacetLoop *loops = make_loops(c.loops);
    void *corners[4] = {item(c.box.umin, c.box.vmin), item(c.box.umax, c.box.vmin),
                        item(c.box.umax, c.box.vmax), item(c.box.umin, c.box.vmax)};
    FctCell *root = fct_domain_build(c.box, corners, &loops, 0, make_point);
    if (!c.domain) {
      EXPECT_EQ(root, nullptr);
    } else if (root != nullptr) {
      g_level = 3;
      fct_domain_refine(root, level_decide, make_point, nullptr);
      // A cell of no extent in one direction is never split.
      if (c.box.vmin == c.box.vmax) {
        EXPECT_EQ(fct_cell_child_count(root), 0);
      }
      g_area = 0.0;
      fct_emit_domain_polygons(root, 1, make_point, nullptr, sum_area);
      if (c.box.umin <= c.box.umax) {
        EXPECT_NEAR(g_area, c.area, 1e-9);
      }
      fct_domain_destroy(root, nullptr);
    } else {
      ADD_FAILURE() << "no domain";
    }
    EXPECT_EQ(g_fct_live_cells, 0);
    fct_loop_nodes_release(&loops, 1, nullptr);
  }
}

TEST_F(FacetDomainTest, PairedReleaseHandsNodesToBorrowingLoops) {
  FacetLoop *list = make_loops({{k_island, k_face}, {k_hole, k_face}});
  FacetLoop *reference = fct_loops_copy(list, 1, nullptr);  // both borrow
  reference->next->flags &= ~FACET_LOOP_BORROWED;           // the second pretends to own copies
  FacetLoop *second_nodes = fct_loops_copy(list->next, 3, nullptr);
  fct_loop_nodes_release(&reference->next, 0, nullptr);
  reference->next = second_nodes;
  fct_loops_release_paired(list, reference);
  // The first reference loop now owns the island's nodes; the hole's went with its loop.
  EXPECT_EQ(reference->flags & FACET_LOOP_BORROWED, 0u);
  EXPECT_EQ(nodes_of(reference).size(), 4u);
  fct_loop_nodes_release(&reference, 1, nullptr);
}

TEST_F(FacetDomainTest, OnSegmentAndLerp) {
  FacetLoopNode b{0, 0, nullptr, nullptr}, c{2, 2, nullptr, nullptr};
  FacetLoopNode mid{1, 1, nullptr, nullptr}, start{0, 0, nullptr, nullptr}, end{2, 2, nullptr, nullptr},
      off{1, 1.5, nullptr, nullptr};
  EXPECT_EQ(fct_param_on_segment(&mid, &b, &c), 1);
  EXPECT_EQ(fct_param_on_segment(&start, &b, &c), 1);
  EXPECT_EQ(fct_param_on_segment(&end, &b, &c), 0);
  EXPECT_EQ(fct_param_on_segment(&off, &b, &c), 0);
  FacetLoopNode out{};
  fct_param_lerp_t(0.25, &b, &c, &out);
  EXPECT_DOUBLE_EQ(out.u, 0.5);
  EXPECT_DOUBLE_EQ(out.v, 0.5);
}

}  // namespace

namespace {

// Star-shaped loops of seeded random radii round (2, 2), with a small hole: whatever the
// refinement, the emitted area is the polygon's area less the hole's.
TEST_F(FacetDomainTest, RandomStarLoopsEmitTheirArea) {
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 16777216.0;
  };
  for (int trial = 0; trial < 40; ++trial) {
    const int n = 5 + trial % 13;
    std::vector<ParamItem> outer;
    for (int i = 0; i < n; ++i) {
      const double a = 2.0 * std::numbers::pi * (i + 0.3 * next()) / n;
      const double r = 0.8 + 1.1 * next();
      outer.push_back({2.0 + r * std::cos(a), 2.0 + r * std::sin(a)});
    }
    std::vector<ParamItem> hole;
    const double hr = 0.15 + 0.2 * next();
    for (int i = 0; i < 7; ++i) {
      const double a = -2.0 * std::numbers::pi * i / 7;
      hole.push_back({2.0 + 0.1 * next() + hr * std::cos(a), 2.0 + 0.1 * next() + hr * std::sin(a)});
    }
    const double area = FaceterDomainTest::signed_area(outer) + FaceterDomainTest::signed_area(hole);
    for (int level = 0; level <= 4; ++level) {
      SCOPED_TRACE(testing::Message() << "trial " << trial << " level " << level);
      FacetLoop *loops = make_loops({{outer, k_face}, {hole, k_face}});
      void *corners[4] = {item(0, 0), item(4, 0), item(4, 4), item(0, 4)};
      FctCell *root = fct_domain_build({0, 4, 0, 4}, corners, &loops, 0, make_point);
      ASSERT_NE(root, nullptr);
      g_level = level;
      fct_domain_refine(root, level_decide, make_point, nullptr);
      g_area = 0.0;
      g_worst = 0.0;
      fct_emit_domain_polygons(root, 1, make_point, nullptr, sum_area);
      EXPECT_NEAR(g_area, area, 1e-9);
      EXPECT_GT(g_worst, -1e-12);
      fct_domain_destroy(root, nullptr);
      fct_loop_nodes_release(&loops, 1, nullptr);
    }
  }
}

// Loops that leave the box: the emitted area is the area of the loop's part inside the box,
// here a star cut by the box [0, 4] x [0, 4] with its centre near a corner of the box.
TEST_F(FacetDomainTest, LoopsLeavingTheBoxEmitTheirPartInside) {
  uint32_t seed = 777;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 16777216.0;
  };
  for (int trial = 0; trial < 30; ++trial) {
    // A square of random size and place, crossing one or two sides of the box.
    const double cu = 4.0 * next(), cv = 4.0 * next(), h = 0.5 + 1.5 * next();
    const std::vector<ParamItem> square = {
        {cu - h, cv - h}, {cu + h, cv - h}, {cu + h, cv + h}, {cu - h, cv + h}};
    const double w = std::fmin(cu + h, 4.0) - std::fmax(cu - h, 0.0);
    const double t = std::fmin(cv + h, 4.0) - std::fmax(cv - h, 0.0);
    const double area = w * t;
    for (int level = 0; level <= 3; ++level) {
      SCOPED_TRACE(testing::Message() << "trial " << trial << " level " << level << " centre " << cu << " "
                                      << cv << " half " << h);
      FacetLoop *loops = make_loops({{square, k_face}});
      void *corners[4] = {item(0, 0), item(4, 0), item(4, 4), item(0, 4)};
      FctCell *root = fct_domain_build({0, 4, 0, 4}, corners, &loops, 0, make_point);
      ASSERT_NE(root, nullptr);
      g_level = level;
      fct_domain_refine(root, level_decide, make_point, nullptr);
      g_area = 0.0;
      g_worst = 0.0;
      fct_emit_domain_polygons(root, 1, make_point, nullptr, sum_area);
      EXPECT_NEAR(g_area, area, 1e-9);
      EXPECT_GT(g_worst, -1e-12);
      fct_domain_destroy(root, nullptr);
      fct_loop_nodes_release(&loops, 1, nullptr);
    }
  }
}

}  // namespace

namespace {

FacetLoop *single_at(double u, double v, uint32_t extra = 0, FacetLoop *next = nullptr) {
  FacetLoopNode *n = fct_loop_node_new(u, v, FaceterDomainTest::item(u, v), nullptr);
  n->next = n;
  FacetLoop *l = fct_loop_new(FACET_LOOP_SINGLE | extra, n, next);
  l->last = n;
  return l;
}

int list_length(const FacetLoop *l) {
  int n = 0;
  for (; l != nullptr && n < 100; l = l->next) ++n;
  return n;
}

}  // namespace

TEST_F(FacetDomainTest, SinglePointsAndDiscardedLoopsAreSettled) {
  struct Case {
    const char *name;
    uint32_t cleaned_extra;  // flags of the single point's cleaned loop
    int copies_left;
    bool material;
  };
  const Case cases[] = {
      {"a material point loses its copy", FACET_LOOP_MATERIAL, 1, true},
      {"a counter-clockwise cleaned loop loses its copy", FACET_LOOP_CCW, 1, true},
      {"another point keeps its copy with the cleaned flags", FACET_LOOP_CW, 2, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FacetLoop *face_point = single_at(0.5, 0.5);
    FacetLoop *face = ring({{0, 0}, {1, 0}, {1, 1}}, FACET_LOOP_CCW_PATTERN, face_point);
    FacetLoop *copies = ring({{0, 0}, {1, 0}, {1, 1}}, FACET_LOOP_CCW_PATTERN, single_at(0.5, 0.5));
    FacetLoop *cleaned = ring({{0, 0}, {1, 0}, {1, 1}}, FACET_LOOP_CCW_PATTERN, single_at(0.5, 0.5, c.cleaned_extra));
    fct_loops_merge_points(face, &copies, &cleaned);
    EXPECT_EQ(list_length(cleaned), 1);
    EXPECT_EQ(list_length(copies), c.copies_left);
    EXPECT_EQ((face_point->flags & FACET_LOOP_MATERIAL) != 0, c.material);
    if (c.copies_left == 2) {
      EXPECT_NE(copies->next->flags & FACET_LOOP_CW, 0u);
    }
    for (FacetLoop *l : {face, copies, cleaned}) fct_loop_nodes_release(&l, 1, nullptr);
  }
  // Points outside the closed loops lose their copies; single loops of the closed list go.
  FacetLoop *outside = single_at(5, 5);
  FacetLoop *inside = single_at(0.5, 0.25, 0, outside);
  FacetLoop *copies = single_at(0.5, 0.25, 0, single_at(5, 5));
  FacetLoop *closed = ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, FACET_LOOP_CCW_PATTERN, single_at(0.2, 0.2));
  fct_loops_drop_points(inside, &copies, &closed, 0);
  EXPECT_EQ(list_length(closed), 1);
  ASSERT_EQ(list_length(copies), 1);
  EXPECT_EQ(copies->first->u, 0.5);
  EXPECT_EQ(inside->flags & FACET_LOOP_MATERIAL, 0u);
  EXPECT_NE(outside->flags & FACET_LOOP_MATERIAL, 0u);
  for (FacetLoop *l : {inside, copies, closed}) fct_loop_nodes_release(&l, 1, nullptr);
}

// Cleaned against its oriented counterpart, an outer loop loses the spike that points out of it
// and keeps the one that points into the face's material.
TEST_F(FacetDomainTest, SecondCleaningKeepsSpikesIntoTheFace) {
  FacetLoop *face = ring({{0, 0}, {1, 0}, {1, -1}, {1, 0}, {2, 0}, {2, 2}, {1, 2}, {1, 1}, {1, 2}, {0, 2}},
                         FACET_LOOP_CCW_PATTERN | FACET_LOOP_CUT);
  FacetLoop *oriented = ring({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, FACET_LOOP_CCW_PATTERN);
  int changed = 0;
  FacetLoop *cleaned = fct_loops_simplify_against(face, oriented, nullptr, &changed);
  ASSERT_NE(cleaned, nullptr);
  EXPECT_EQ(changed, 1);
  bool below = false, inner_tip = false;
  for (const ParamItem &p : nodes_of(cleaned)) {
    below = below || p.v < 0;
    inner_tip = inner_tip || (p.u == 1 && p.v == 1);
  }
  EXPECT_FALSE(below);
  EXPECT_TRUE(inner_tip);
  EXPECT_EQ(nodes_of(face).size(), 10u);  // the face loop itself is not changed
  // A loop that was not cut is handed on as a borrowed copy.
  FacetLoop *plain = fct_loops_simplify_against(oriented, oriented, nullptr, &changed);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(plain->first, oriented->first);
  fct_loop_nodes_release(&plain, 0, nullptr);
  for (FacetLoop *l : {face, oriented, cleaned}) fct_loop_nodes_release(&l, 1, nullptr);
}

// An outer loop lying on the parameter box's border: every corner cell is covered once, whatever
// the refinement, so the emitted area is the box's less the holes'.
TEST_F(FacetDomainTest, OuterLoopOnTheBoxBorderEmitsEachCellOnce) {
  struct Case {
    const char *name;
    std::vector<LoopSpec> loops;
    double area;
  };
  const std::vector<ParamItem> border = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  const std::vector<ParamItem> border_split = {{0, 0}, {2, 0}, {4, 0}, {4, 2}, {4, 4}, {2, 4}, {0, 4}, {0, 2}};
  const std::vector<ParamItem> big_hole = {{1, 1}, {1, 3}, {3, 3}, {3, 1}};
  const Case cases[] = {
      {"border alone", {{border, k_face}}, 16.0},
      {"border with a hole along cell sides", {{border, k_face}, {big_hole, k_face}}, 16.0 - 4.0},
      {"border with a hole inside cells", {{border, k_face}, {k_hole, k_face}}, 16.0 - 1.0},
      {"border with nodes at the side midpoints", {{border_split, k_face}, {big_hole, k_face}}, 16.0 - 4.0},
      {"border and three sides of it", {{{{0, 0}, {4, 0}, {4, 4}, {0, 3}}, k_face}}, 16.0 - 2.0},
  };
  for (const Case &c : cases) {
    emit_every_way(c.name, c.loops, sum_area, [&](FacetLoop *, int, int) {
      EXPECT_NEAR(g_area, c.area, 1e-9);
      EXPECT_GT(g_worst, -1e-12);
    });
  }
}

namespace {

std::vector<ParamItem> g_emitted;  // every item the emission handed on
void keep_items(int count, void **data, int flag) {
  sum_area(count, data, flag);
  for (int i = 0; i < count; ++i) g_emitted.push_back(*static_cast<ParamItem *>(data[i]));
}

bool emitted_at(ParamItem p) {
  return std::any_of(g_emitted.begin(), g_emitted.end(),
                     [&](const ParamItem &q) { return std::fabs(q.u - p.u) + std::fabs(q.v - p.v) < 1e-12; });
}

bool loop_has(const FacetLoop *loop, ParamItem p) {
  for (const ParamItem &q : FaceterDomainTest::nodes_of(loop))
    if (std::fabs(q.u - p.u) + std::fabs(q.v - p.v) < 1e-12) return true;
  return false;
}

}  // namespace

// The loops are cleaned for orientation and point tests, then cleaned once more for clipping
// against the oriented loops: a spike out of the face goes, one into the face stays a boundary
// of the mesh, near-duplicate points where a spike meets its base become one, single points
// outside the face go and those inside stay, and a hole touching the outer loop within the
// tolerance still cuts its area out.
TEST_F(FacetDomainTest, PreparedLoopsKeepTheBoundaryThatBoundsTheFace) {
  const uint32_t k_single = FACET_LOOP_SINGLE;
  const double e = 1e-10;  // above the point buffer's tolerance, below the clipping's
  struct Case {
    const char *name;
    std::vector<LoopSpec> loops;
    double area;
    std::vector<ParamItem> kept;     // emitted once the cells are split (level 1 on)
    std::vector<ParamItem> dropped;  // never emitted
    bool spike;                      // the face's outer loop keeps the kept points, loses the dropped
  };
  const Case cases[] = {
      {"spikes into and out of the face",
       {{{{0.5, 0.5}, {1.7, 0.5}, {2.2, 1.3}, {1.7, 0.5}, {3.5, 0.5}, {3.5, 2.1}, {3.9, 2.3}, {3.5, 2.1},
          {3.5, 3.5}, {0.5, 3.5}},
         k_face}},
       9.0,
       {{2.2, 1.3}},
       {{3.9, 2.3}},
       true},
      {"a spike whose base points are near-duplicates",
       {{{{0.5, 0.5}, {3.5, 0.5}, {3.5, 2.1}, {3.9, 2.3}, {3.5 + e, 2.1 + e}, {3.5, 3.5}, {0.5, 3.5}}, k_face}},
       9.0,
       {},
       {{3.9, 2.3}},
       true},
      {"a hole touching the outer loop within the tolerance",
       {{{{0.3, 0.3}, {3.7, 0.3}, {3.7, 3.7}, {0.3, 3.7}}, k_face}, {{{1.5, 1.5}, {2.5, 1.5}, {2.2, 0.3 + e}}, k_face}},
       3.4 * 3.4 - 0.6,
       {},
       {},
       false},
      // Single points count where they lie on the box's sides (seam twins, poles).
      {"single points on the box sides inside and outside the face",
       {{{{0, 1}, {4, 1}}, FACET_LOOP_OPEN},
        {{{4, 3}, {0, 3}}, FACET_LOOP_OPEN},
        {{{0, 2.3}}, k_single},
        {{{4, 0.7}}, k_single},
        {{{1.3, 4}}, k_single}},
       8.0,
       {{0, 2.3}},
       {{4, 0.7}, {1.3, 4}},
       false},
      {"a single point on a box side in a notch of the face",
       {{{{0, 0}, {1, 0}, {1, 2}, {3, 2}, {3, 0}, {4, 0}, {4, 4}, {0, 4}}, k_face}, {{{2, 0}}, k_single}},
       16.0 - 4.0,
       {},
       {{2, 0}},
       false},
  };
  for (const Case &c : cases) {
    g_emitted.clear();
    emit_every_way(c.name, c.loops, keep_items, [&](FacetLoop *loops, int, int) {
      EXPECT_NEAR(g_area, c.area, 1e-8);
      EXPECT_GT(g_worst, -1e-12);
      for (const ParamItem &p : c.kept) EXPECT_TRUE(emitted_at(p)) << p.u << ", " << p.v;
      for (const ParamItem &p : c.dropped) EXPECT_FALSE(emitted_at(p)) << p.u << ", " << p.v;
      g_emitted.clear();
      if (c.spike) {
        for (const ParamItem &p : c.kept) EXPECT_TRUE(loop_has(loops, p)) << p.u << ", " << p.v;
        EXPECT_FALSE(loop_has(loops, c.dropped[0]));
        EXPECT_EQ(fct_loop_last_of(loops)->next, loops->first);
      }
    });
  }
}
