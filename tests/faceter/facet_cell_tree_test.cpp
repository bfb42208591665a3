/*
 * Checks the cell tree: refinement by callbacks, balancing of neighbours, matching of borders,
 * walks about a vertex and release. Most tests build a tree, refine it with a decision callback
 * and the midpoint callback, flatten its leaves into plain boxes and compare areas and levels. The
 * callbacks have no context argument and read globals such as g_rule, g_calls and g_stop_after,
 * which must be set before the call that uses them. Counters of live cells, edges and vertices
 * must be back at zero after the trees are destroyed.
 */
#include <cmath>
#include <set>
#include <vector>

#include "faceter/facet_cell_emit.h"
#include "faceter_domain_fixture.h"

namespace {

using FacetCellTreeTest = FaceterDomainTest;

// A leaf's box, taken from its opposite corners, with a level for each direction: a split in u
// alone raises the u level and leaves the v level as it was.
struct Leaf {
  double u0, v0, u1, v1;
  int u_level, v_level;
};

std::vector<Leaf> g_leaves;

// Inner cells are passed over, since their boxes would count the area of their leaves a second
// time.
void collect_leaf(FctCell *cell) {
  if (!fct_cell_is_leaf(cell)) return;
  void *c[4];
  fct_cell_corner_items(cell, c);
  auto *lo = static_cast<ParamItem *>(c[0]);
  auto *hi = static_cast<ParamItem *>(c[2]);
  g_leaves.push_back({lo->u, lo->v, hi->u, hi->v, fct_cell_u_level(cell), fct_cell_v_level(cell)});
}

// Returns a copy, so the result stays valid when a later call clears g_leaves.
std::vector<Leaf> leaves_of(FctCell *root) {
  g_leaves.clear();
  fct_cells_visit(root, collect_leaf);
  return g_leaves;
}

// The largest level difference between two leaves that share a piece of a side.
int worst_neighbour_step(const std::vector<Leaf> &leaves) {
  int worst = 0;
  const double eps = 1e-12;
  // Ordered pairs are tried both ways round, so it is enough to compare the high side of a with
  // the low side of b.
  for (const Leaf &a : leaves) {
    for (const Leaf &b : leaves) {
      // The overlap must exceed eps, which leaves out leaves that merely touch at a corner.
      const bool share_u_side =
          (std::fabs(a.u1 - b.u0) < eps) && std::fmin(a.v1, b.v1) - std::fmax(a.v0, b.v0) > eps;
      const bool share_v_side =
          (std::fabs(a.v1 - b.v0) < eps) && std::fmin(a.u1, b.u1) - std::fmax(a.u0, b.u0) > eps;
      // A side at constant u runs along v, so the v levels tell how finely each leaf divides it;
      // for a side at constant v it is the u levels.
      if (share_u_side) worst = std::max(worst, std::abs(a.v_level - b.v_level));
      if (share_v_side) worst = std::max(worst, std::abs(a.u_level - b.u_level));
    }
  }
  return worst;
}

double leaf_area(const std::vector<Leaf> &leaves) {
  double a = 0.0;
  for (const Leaf &l : leaves) a += (l.u1 - l.u0) * (l.v1 - l.v0);
  return a;
}

// Level callbacks: split in four while the cell is coarser than the level wanted at it.
struct LevelRule {
  const char *name;
  double focus_u, focus_v;  // cells containing this point go to the deep level
  int deep_level, base_level;
};
LevelRule g_rule;

int level_decide(FctCell *cell, FctCell *) {
  void *c[4];
  fct_cell_corner_items(cell, c);
  auto *lo = static_cast<ParamItem *>(c[0]);
  auto *hi = static_cast<ParamItem *>(c[2]);
  // Both ends are included, so a focus on a line between cells belongs to the cells on either side
  // of it.
  const bool focus = g_rule.focus_u >= lo->u && g_rule.focus_u <= hi->u && g_rule.focus_v >= lo->v &&
                     g_rule.focus_v <= hi->v;
  const int want = focus ? g_rule.deep_level : g_rule.base_level;
  return fct_cell_level(cell) < want ? FCT_CELL_SPLIT_FOUR : FCT_CELL_LEAF;
}

TEST_F(FacetCellTreeTest, LevelCallbackGivesExpectedLeavesAndBalancedNeighbours) {
  struct Case {
    LevelRule rule;
    int balance_mode;
    // A split in four adds three leaves. Uniform level 2 gives 4 * 4 = 16; following one corner to
    // level 3 gives 4, 7, 10, and one point to level 4 gives 13.
    int leaves;      // -1: not fixed by hand
    // At level 4 the cell from 0.4375 to 0.5 holds 0.49 and touches a level 1 leaf at 0.5, hence a
    // step of 3 without balancing.
    int worst_step;  // the largest neighbour level difference expected at most
  };
  const Case cases[] = {
      {{"uniform level 2", 0.5, 0.5, 2, 2}, 1, 16, 0},
      {{"corner to level 3", 0.0, 0.0, 3, 1}, -1, 10, 1},
      {{"corner to level 3, balanced", 0.0, 0.0, 3, 1}, 1, 10, 1},
      {{"next to a coarse cell, unbalanced", 0.49, 0.49, 4, 1}, -1, 13, 3},
      {{"next to a coarse cell, balanced", 0.49, 0.49, 4, 1}, 1, -1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rule.name);
    g_rule = c.rule;
    FctCell *root = unit_tree();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(fct_cells_refine(root, c.balance_mode, level_decide, midpoint, nullptr), 1);
    const std::vector<Leaf> leaves = leaves_of(root);
    if (c.leaves >= 0) {
      EXPECT_EQ(static_cast<int>(leaves.size()), c.leaves);
    }
    EXPECT_NEAR(leaf_area(leaves), 1.0, 1e-12);
    if (c.balance_mode >= 1) {
      // Balancing promises an upper bound, so the step is compared with <=; with mode -1 the step
      // follows from the rule alone and must match exactly.
      EXPECT_LE(worst_neighbour_step(leaves), c.worst_step);
    } else {
      EXPECT_EQ(worst_neighbour_step(leaves), c.worst_step);
    }
    EXPECT_EQ(fct_cells_destroy(root, release_item, nullptr), 0);
    EXPECT_EQ(g_fct_live_cell_edges, 0);
    EXPECT_EQ(g_fct_live_cell_vertices, 0);
    EXPECT_EQ(g_fct_double_releases, 0);
  }
}

TEST_F(FacetCellTreeTest, DestroyReleasesEveryItemOnce) {
  g_rule = {"", 0.3, 0.7, 4, 1};
  FctCell *root = unit_tree();
  ASSERT_EQ(fct_cells_refine(root, 1, level_decide, midpoint, nullptr), 1);
  // Counted after refining, so that the midpoints made on the way are included with the corners.
  const int made = static_cast<int>(g_items.size());
  fct_cells_destroy(root, release_item, nullptr);
  EXPECT_EQ(g_released_items, made);
  EXPECT_EQ(g_fct_live_cells, 0);
}

int g_calls = 0;
int decide_once(FctCell *cell, FctCell *) {
  // The counter advances for the root alone, because the second test is skipped for other cells.
  // The root gets 0x11 the first time it is asked about and is a leaf from then on.
  return fct_cell_is_root(cell) && g_calls++ == 0 ? 0x11 : FCT_CELL_LEAF;
}

// The answer 0x11 asks for a split but names a midpoint on one side. Refinement has to complete
// it: the root ends with two children, one level deeper in u and unchanged in v.
TEST_F(FacetCellTreeTest, OneSidedDecisionCompletesToASplitInU) {
  g_calls = 0;
  FctCell *root = unit_tree();
  fct_cell_set_prefer_interior(root, 0);
  ASSERT_EQ(fct_cells_refine(root, 1, decide_once, midpoint, nullptr), 1);
  EXPECT_EQ(fct_cell_decision(root), FCT_CELL_SPLIT_U);
  EXPECT_EQ(fct_cell_child_count(root), 2);
  EXPECT_EQ(fct_cell_u_level(root->children[0]), 1);
  EXPECT_EQ(fct_cell_v_level(root->children[0]), 0);
  fct_cells_destroy(root, nullptr, nullptr);
}

// Cells at the right border are refined deeper than those at the left.
int right_border_decide(FctCell *cell, FctCell *) {
  void *c[4];
  fct_cell_corner_items(cell, c);
  // Corner 2 is the high corner, so this picks the cells whose high side lies on u = 1.
  const bool right = static_cast<ParamItem *>(c[2])->u > 0.99;
  return fct_cell_level(cell) < (right ? 3 : 1) ? FCT_CELL_SPLIT_FOUR : FCT_CELL_LEAF;
}

// Reads the v values along one side; side 1 is at high u and side 3 at low u. The capacity goes in
// as the room in items and comes back as the number written. A negative value, returned for a bad
// side, gives an empty result.
std::vector<double> border_vs(FctCell *root, int side) {
  void *items[64];
  int capacity = 64;
  fct_cell_border_items(root, side, &capacity, items);
  std::vector<double> vs;
  for (int i = 0; i < capacity; ++i) vs.push_back(static_cast<ParamItem *>(items[i])->v);
  return vs;
}

TEST_F(FacetCellTreeTest, ClosedDirectionCarriesTheSameVerticesOnBothBorders) {
  for (int closed : {0, 1}) {
    SCOPED_TRACE(closed);
    FctCell *root = unit_tree();
    if (closed) {
      // Closing comes before refining, because it is the refinement that carries the right
      // border's vertices over to the left one; no separate matching call is made here.
      ASSERT_EQ(fct_cell_set_closure(root, 1), 1);
    }
    ASSERT_EQ(fct_cells_refine(root, 1, right_border_decide, midpoint, nullptr), 1);
    const std::vector<double> right = border_vs(root, 1);
    const std::vector<double> left = border_vs(root, 3);
    EXPECT_EQ(right.size(), 9u);  // level 3: start and eight leaf ends
    if (closed) {
      ASSERT_EQ(left.size(), right.size());
      for (size_t i = 0; i < left.size(); ++i) EXPECT_DOUBLE_EQ(left[i], right[i]);
    } else {
      // Left open, the left border follows its own coarser rule and needs fewer vertices than the
      // nine on the right.
      EXPECT_LT(left.size(), right.size());
    }
    EXPECT_LE(worst_neighbour_step(leaves_of(root)), 1);
    fct_cells_destroy(root, release_item, nullptr);
    EXPECT_EQ(g_fct_live_cell_edges, 0);
  }
}

TEST_F(FacetCellTreeTest, NeighbourTreesAreMatchedAlongTheirCommonBorder) {
  static FctCellCallbacks callbacks{right_border_decide, midpoint, nullptr};
  FctCell *a = unit_tree(0, 0, 1, 1);
  FctCell *b = unit_tree(1, 0, 2, 1);
  // The refinement below passes null callbacks, so it has to find them through this record.
  ASSERT_EQ(fct_cell_set_callbacks(a, &callbacks), 1);
  ASSERT_EQ(fct_cell_set_callbacks(b, &callbacks), 1);
  ASSERT_EQ(fct_cells_refine(a, 1, nullptr, nullptr, nullptr), 1);  // the record's callbacks
  // Refining a must not touch b, whose low-u side still has just its two ends.
  EXPECT_EQ(border_vs(b, 3).size(), 2u);
  // Matching brings the nine vertices of a's right side to b's left side, although b was never
  // refined by itself.
  fct_cells_match_neighbours(a, nullptr, b, nullptr, nullptr);
  const std::vector<double> right = border_vs(a, 1);
  const std::vector<double> left = border_vs(b, 3);
  ASSERT_EQ(right.size(), 9u);
  ASSERT_EQ(left.size(), right.size());
  for (size_t i = 0; i < left.size(); ++i) EXPECT_DOUBLE_EQ(left[i], right[i]);
  // Joining two roots is refused.
  EXPECT_EQ(fct_cells_join(a, b, 1, nullptr), 0);
  fct_cells_destroy(a, release_item, nullptr);
  fct_cells_destroy(b, release_item, nullptr);
  EXPECT_EQ(g_fct_live_cells, 0);
  EXPECT_EQ(g_fct_live_cell_edges, 0);
}

TEST_F(FacetCellTreeTest, DestroyingASubtreeLeavesASoundLeaf) {
  g_rule = {"", 0.49, 0.49, 4, 1};
  FctCell *root = unit_tree();
  ASSERT_EQ(fct_cells_refine(root, 1, level_decide, midpoint, nullptr), 1);
  // The quarter from 0 to 0.5 in both directions holds the focus at 0.49, so it is sure to have
  // children to destroy.
  FctCell *bottom_left = root->children[0];
  ASSERT_GT(fct_cell_child_count(bottom_left), 0);
  const int alive = g_fct_live_cells;
  // Called on a cell inside the tree, this removes what lies below it. The cell itself stays as a
  // leaf with its four edges, and the leaves must still cover the whole box.
  fct_cells_destroy(bottom_left, nullptr, nullptr);
  EXPECT_LT(g_fct_live_cells, alive);
  EXPECT_EQ(fct_cell_is_leaf(bottom_left), 1);
  for (int side = 0; side < 4; ++side) EXPECT_NE(bottom_left->edges[side], nullptr);
  EXPECT_NEAR(leaf_area(leaves_of(root)), 1.0, 1e-12);
  // Refined again, the tree still tiles its box.
  g_rule = {"", 0.2, 0.2, 3, 1};
  // Starts from the tree already refined, with the focus moved to 0.2, so the emptied quarter has
  // to be split again among older neighbours.
  ASSERT_EQ(fct_cells_refine(root, 1, level_decide, midpoint, nullptr), 1);
  const std::vector<Leaf> leaves = leaves_of(root);
  EXPECT_NEAR(leaf_area(leaves), 1.0, 1e-12);
  EXPECT_LE(worst_neighbour_step(leaves), 1);
  fct_cells_destroy(root, nullptr, nullptr);
  EXPECT_EQ(g_fct_live_cells, 0);
  EXPECT_EQ(g_fct_live_cell_edges, 0);
  EXPECT_EQ(g_fct_live_cell_vertices, 0);
  EXPECT_EQ(g_fct_double_releases, 0);
}

// Keeps the first of two matched items for both places.
void *share_first(void *a, void *) { return a; }
int g_visits = 0;
// Returning null lets the walk go on, so g_visits ends at the number of vertices on the border.
void *count_visit(void *, int) {
  ++g_visits;
  return nullptr;
}

TEST_F(FacetCellTreeTest, MatchedClosedBordersShareTheirItems) {
  FctCell *root = unit_tree();
  ASSERT_EQ(fct_cell_set_closure(root, 1), 1);
  ASSERT_EQ(fct_cells_refine(root, 1, right_border_decide, midpoint, nullptr), 1);
  // Needs the refined, closed tree: both borders then have the same number of vertices and can be
  // paired one to one.
  fct_cells_match_borders(root, share_first);
  void *left[16], *right[16];
  int nl = 16, nr = 16;
  fct_cell_border_items(root, 3, &nl, left);
  fct_cell_border_items(root, 1, &nr, right);
  ASSERT_EQ(nl, nr);
  // Compares pointers, not coordinates: equal places under separate items would not do.
  for (int i = 0; i < nl; ++i) EXPECT_EQ(left[i], right[i]);
  g_visits = 0;
  // The second argument is a mask with one bit per side; 1 << 1 asks for side 1.
  fct_cells_walk_border_vertices(root, 1 << 1, count_visit);
  EXPECT_EQ(g_visits, nr);
  // Shared items are released once: the second reference does not own its item.
  const int made = static_cast<int>(g_items.size());
  fct_cells_destroy(root, release_item, nullptr);
  // Each of the nr pairs gave up one item for the other. The items given up are no longer held by
  // the tree, so destroying it does not release them.
  EXPECT_EQ(g_released_items, made - nr);
  EXPECT_EQ(g_fct_double_releases, 0);
}

// Refused calls return 0 and leave the root without children. The queries report bad input by
// negative values instead: -1 for the child count of null, -2 for its level, and -2 through the
// capacity for side 5, the sides being 0 to 3.
TEST_F(FacetCellTreeTest, RefineRefusesWithoutCallbacksAndNullCells) {
  FctCell *root = unit_tree();
  EXPECT_EQ(fct_cells_refine(root, 1, nullptr, midpoint, nullptr), 0);
  EXPECT_EQ(fct_cells_refine(root, 1, level_decide, nullptr, nullptr), 0);
  EXPECT_EQ(fct_cells_refine(nullptr, 1, level_decide, midpoint, nullptr), 0);
  EXPECT_EQ(fct_cell_child_count(root), 0);
  EXPECT_EQ(fct_cell_child_count(nullptr), -1);
  EXPECT_EQ(fct_cell_u_level(nullptr), -2);
  int capacity = 4;
  void *items[4];
  fct_cell_border_items(root, 5, &capacity, items);
  EXPECT_EQ(capacity, -2);
  fct_cells_destroy(root, nullptr, nullptr);
}

// A callback that never stops splitting the cell at u = 0 still ends at the level bound.
int always_split(FctCell *cell, FctCell *) {
  void *c[4];
  fct_cell_corner_items(cell, c);
  // The exact comparison holds at any depth, because the leftmost child keeps its parent's low
  // corner.
  return static_cast<ParamItem *>(c[0])->u == 0.0 ? FCT_CELL_SPLIT_U : FCT_CELL_LEAF;
}

TEST_F(FacetCellTreeTest, EndlessSplittingIsBounded) {
  FctCell *root = unit_tree();
  ASSERT_EQ(fct_cells_refine(root, -1, always_split, midpoint, nullptr), 1);
  const std::vector<Leaf> leaves = leaves_of(root);
  // A split in u turns one leaf into two, so k splits of the leftmost cell leave k + 1 leaves.
  EXPECT_EQ(static_cast<int>(leaves.size()), k_fct_max_cell_level + 1);
  fct_cells_destroy(root, nullptr, nullptr);
}

}  // namespace

namespace {

std::vector<FctCell *> g_walk_leaves;
void keep_leaf(FctCell *cell) {
  if (fct_cell_is_leaf(cell)) g_walk_leaves.push_back(cell);
}
std::vector<FctCell *> g_walked;
int g_stop_after = 0;
// Notes the cell and returns 1 to stop the walk once g_stop_after cells are recorded; 0 there
// means never stop.
int record_cell(FctCell *cell) {
  g_walked.push_back(cell);
  return g_stop_after != 0 && static_cast<int>(g_walked.size()) >= g_stop_after ? 1 : 0;
}

// The leaf whose corner (0..3) item lies at (u, v).
FctCell *leaf_with_corner(int corner, double u, double v) {
  for (FctCell *leaf : g_walk_leaves) {
    void *c[4];
    fct_cell_corner_items(leaf, c);
    const auto *p = static_cast<ParamItem *>(c[corner]);
    // Exact equality is enough, since the corners arise by halving and 0.5 and 0.75 have exact
    // binary values.
    if (p->u == u && p->v == v) return leaf;
  }
  return nullptr;
}

}  // namespace

// Walking about a vertex meets every leaf around it once, across T-junctions, and stops at the
// border of the tree or when the visit asks.
TEST_F(FacetCellTreeTest, WalkRoundAVertexMeetsEveryCellAroundIt) {
  g_rule = {"", 0.8, 0.2, 2, 1};  // four children; the one at (0.8, 0.2) split once more
  FctCell *root = unit_tree();
  ASSERT_EQ(fct_cells_refine(root, 1, level_decide, midpoint, nullptr), 1);
  g_walk_leaves.clear();
  fct_cells_visit(root, keep_leaf);
  // Four quarters, one of them replaced by its four children: 3 + 4 = 7.
  ASSERT_EQ(g_walk_leaves.size(), 7u);
  struct Case {
    const char *name;
    int corner;
    double u, v;
    // The side and end name the same vertex as the corner: corner 2 is end 1 of side 2, corner 0
    // is end 0 of side 0.
    int side, end, stop_after;
    int result;
    size_t cells;
  };
  // At (0.75, 0.5) two small cells lie below and one undivided quarter above, hence three cells.
  // At (0.5, 0) there is a cell on either side and then the border.
  const Case cases[] = {
      {"centre: four cells", 2, 0.5, 0.5, 2, 1, 0, 0, 4},
      {"T-junction: three cells", 2, 0.75, 0.5, 2, 1, 0, 0, 3},
      {"corner of the tree: the border ends the walk", 0, 0.0, 0.0, 0, 0, 0, 0, 1},
      {"edge of the tree: two cells then the border", 0, 0.5, 0.0, 0, 0, 0, 0, 2},
      {"visit stops the walk", 2, 0.5, 0.5, 2, 1, 2, 1, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FctCell *cell = leaf_with_corner(c.corner, c.u, c.v);
    ASSERT_NE(cell, nullptr);
    // Copies, because the walk takes the cell, side and end by address and the table is const.
    int side = c.side, end = c.end;
    g_walked.clear();
    g_stop_after = c.stop_after;
    EXPECT_EQ(fct_cell_walk_round_vertex(&cell, &side, &end, record_cell), c.result);
    EXPECT_EQ(g_walked.size(), c.cells);
    std::set<FctCell *> distinct(g_walked.begin(), g_walked.end());
    // Equal sizes show that no cell was visited twice.
    EXPECT_EQ(distinct.size(), g_walked.size());
    for (FctCell *w : g_walked) EXPECT_TRUE(fct_cell_is_leaf(w));
  }
  int side = 5, end = 0;
  FctCell *cell = g_walk_leaves[0];
  EXPECT_EQ(fct_cell_walk_round_vertex(&cell, &side, &end, record_cell), 0);
  fct_cells_destroy(root, release_item, nullptr);
}
