/*
 * Checks that the triangles and polygons emitted for a cell tree cover its box without gaps or
 * overlaps. A test builds a tree, refines it through a decision callback, emits it into g_pieces
 * and examines the pieces there. The callbacks take no context argument, so g_pattern has to be
 * set before refining and g_pieces cleared before each emission.
 */
#include "faceter/facet_cell_emit.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "faceter_domain_fixture.h"

namespace {

using FacetCellEmitTest = FaceterDomainTest;

std::vector<std::vector<ParamItem *>> g_pieces;

void keep_triangle(void *a, void *b, void *c) {
  g_pieces.push_back({static_cast<ParamItem *>(a), static_cast<ParamItem *>(b), static_cast<ParamItem *>(c)});
}
void keep_polygon(int count, void **items) {
  std::vector<ParamItem *> piece;
  for (int i = 0; i < count; ++i) piece.push_back(static_cast<ParamItem *>(items[i]));
  g_pieces.push_back(piece);
}

// Half the sum of the cross products of successive corners, with the last corner joined to the
// first. It is positive for a counter-clockwise piece: the unit square sums to 2 and gives 1.
double piece_area(const std::vector<ParamItem *> &piece) {
  double a = 0.0;
  for (size_t i = 0; i < piece.size(); ++i) {
    const ParamItem *s = piece[i], *t = piece[(i + 1) % piece.size()];
    a += s->u * t->v - t->u * s->v;
  }
  return 0.5 * a;
}

// Checks that the pieces tile the rectangle [0, w] x [0, h]: every piece counter-clockwise,
// areas summing to the rectangle's, every edge inside it used twice in opposite directions and
// every edge on its border once.
void expect_tiling(const std::vector<std::vector<ParamItem *>> &pieces, double w, double h) {
  double area = 0.0;
  // Keyed by item pointers in the direction of travel, not by coordinates. Two items at one place
  // therefore count as different ends, and an edge between them finds no partner.
  std::map<std::pair<ParamItem *, ParamItem *>, int> edges;
  for (const auto &piece : pieces) {
    // Comes before piece_area, which reads through the pointers.
    for (ParamItem *p : piece) ASSERT_NE(p, nullptr);
    const double a = piece_area(piece);
    EXPECT_GT(a, 0.0);
    area += a;
    for (size_t i = 0; i < piece.size(); ++i) edges[{piece[i], piece[(i + 1) % piece.size()]}] += 1;
  }
  EXPECT_NEAR(area, w * h, 1e-12);
  for (const auto &[edge, uses] : edges) {
    EXPECT_EQ(uses, 1);
    const ParamItem *a = edge.first, *b = edge.second;
    const bool on_border =
        (a->u == b->u && (a->u == 0.0 || a->u == w)) || (a->v == b->v && (a->v == 0.0 || a->v == h));
    const bool reversed = edges.count({edge.second, edge.first}) != 0;
    // Exactly one of the two must hold: an edge is on the border or its reverse is present. A long
    // edge facing two half edges has no reverse, so a crack at a T-junction fails here.
    EXPECT_NE(on_border, reversed) << "(" << a->u << "," << a->v << ")-(" << b->u << "," << b->v << ")";
  }
}

int g_pattern = 0;
// Answers with the pattern for the root alone; children stay leaves, so a single cell is tested.
int decide_pattern(FctCell *cell, FctCell *) { return fct_cell_is_root(cell) ? g_pattern : FCT_CELL_LEAF; }

TEST_F(FacetCellEmitTest, EveryMidpointPatternTilesItsCell) {
  const struct Mode {
    const char *name;
    bool triangles;
  } modes[] = {{"triangles", true}, {"polygons", false}};
  for (const Mode &mode : modes) {
    for (int pattern = 0; pattern < 16; ++pattern) {
      SCOPED_TRACE(testing::Message() << mode.name << " pattern " << pattern);
      // A pattern without 0x10 only inserts midpoints; 0x10 alone keeps the cell as it is.
      g_pattern = pattern == 0 ? FCT_CELL_LEAF : pattern;
      // The sides differ in length, so a mix-up of u and v would change the tiling.
      FctCell *root = unit_tree(0.0, 0.0, 2.0, 1.0);
      ASSERT_EQ(fct_cells_refine(root, 1, decide_pattern, midpoint, nullptr), 1);
      void *mid[4];
      // Each of the four low bits puts a midpoint on one side: pattern 5 has two bits set and
      // gives two midpoints.
      EXPECT_EQ(fct_cell_edge_midpoints(root, mid), __builtin_popcount(pattern));
      g_pieces.clear();
      if (mode.triangles) {
        fct_emit_cells_triangles(root, keep_triangle);
      } else {
        fct_emit_cells_polygons(root, keep_polygon);
      }
      expect_tiling(g_pieces, 2.0, 1.0);
      // The global must be null again once an emission has ended.
      EXPECT_EQ(g_fct_emit_cell, nullptr);
      fct_cells_destroy(root, nullptr, nullptr);
    }
  }
}

TEST_F(FacetCellEmitTest, PlainLeafIsOneQuadOrTwoTrianglesAlongTheDiagonal) {
  FctCell *root = unit_tree();
  g_pieces.clear();
  fct_emit_cells_polygons(root, keep_polygon);
  ASSERT_EQ(g_pieces.size(), 1u);
  EXPECT_EQ(g_pieces[0].size(), 4u);
  g_pieces.clear();
  fct_emit_cells_triangles(root, keep_triangle);
  ASSERT_EQ(g_pieces.size(), 2u);
  // Both triangles hold c0 and c2.
  for (const auto &t : g_pieces) {
    int diagonal = 0;
    // In the unit box u equals v at (0, 0) and (1, 1) but not at the other two corners, so the
    // count is 2 when both diagonal ends are present.
    for (ParamItem *p : t) diagonal += (p->u == p->v) ? 1 : 0;
    EXPECT_EQ(diagonal, 2);
  }
  EXPECT_EQ(fct_emit_cells_triangles(nullptr, keep_triangle), 0);
  fct_cells_destroy(root, nullptr, nullptr);
}

// Refinement about a point next to a coarse cell: after balancing, the leaves' templates tile
// the whole box without a crack.
int focus_decide(FctCell *cell, FctCell *) {
  void *c[4];
  fct_cell_corner_items(cell, c);
  auto *lo = static_cast<ParamItem *>(c[0]);
  auto *hi = static_cast<ParamItem *>(c[2]);
  // 0.49 lies just below the middle. The level 5 cell from 0.46875 to 0.5 holds it and borders on
  // a quarter that wants level 1, which makes balancing do real work.
  const bool focus = 0.49 >= lo->u && 0.49 <= hi->u && 0.49 >= lo->v && 0.49 <= hi->v;
  return fct_cell_level(cell) < (focus ? 5 : 1) ? FCT_CELL_SPLIT_FOUR : FCT_CELL_LEAF;
}

TEST_F(FacetCellEmitTest, RefinedTreeTilesWithoutCracks) {
  for (bool triangles : {true, false}) {
    SCOPED_TRACE(triangles);
    FctCell *root = unit_tree();
    ASSERT_EQ(fct_cells_refine(root, 1, focus_decide, midpoint, nullptr), 1);
    g_pieces.clear();
    if (triangles) {
      fct_emit_cells_triangles(root, keep_triangle);
    } else {
      fct_emit_cells_polygons(root, keep_polygon);
    }
    expect_tiling(g_pieces, 1.0, 1.0);
    fct_cells_destroy(root, nullptr, nullptr);
  }
}

}  // namespace
