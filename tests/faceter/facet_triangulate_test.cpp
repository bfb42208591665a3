#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <vector>

#include "faceter/facet_region_ears.h"
#include "faceter_domain_fixture.h"

namespace {

using FacetTriangulateTest = FaceterDomainTest;

std::vector<std::vector<ParamItem *>> g_triangles;

void keep(void *a, void *b, void *c) {
  g_triangles.push_back(
      {static_cast<ParamItem *>(a), static_cast<ParamItem *>(b), static_cast<ParamItem *>(c)});
}

double triangle_area(const std::vector<ParamItem *> &t) {
  return 0.5 * ((t[1]->u - t[0]->u) * (t[2]->v - t[0]->v) - (t[1]->v - t[0]->v) * (t[2]->u - t[0]->u));
}

FacetLoop *polygon_loop(const std::vector<ParamItem> &points) {
  EXPECT_EQ(fct_point_buffer_begin(), 1);
  for (const ParamItem &p : points) fct_point_buffer_add(p.u, p.v, FaceterDomainTest::item(p.u, p.v));
  return fct_point_buffer_end(FACET_LOOP_CLOSED, nullptr);
}

std::vector<ParamItem> regular(int n, double r) {
  std::vector<ParamItem> p;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * std::numbers::pi * i / n;
    p.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return p;
}

std::vector<ParamItem> star(int arms) {
  std::vector<ParamItem> p;
  for (int i = 0; i < 2 * arms; ++i) {
    const double a = std::numbers::pi * i / arms;
    const double r = i % 2 == 0 ? 2.0 : 0.7;
    p.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return p;
}

TEST_F(FacetTriangulateTest, EarClippingCoversConvexAndNonConvexPolygons) {
  struct Case {
    const char *name;
    std::vector<ParamItem> points;
  };
  const Case cases[] = {
      {"triangle", {{0, 0}, {1, 0}, {0, 1}}},
      {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"regular 12-gon", regular(12, 1.0)},
      {"L shape", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}},
      {"comb",
       {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}},
      {"star", star(7)},
      {"square with a point on a side", {{0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"spiral", {{0, 0}, {4, 0}, {4, 4}, {1, 4}, {1, 2}, {2, 2}, {2, 3}, {3, 3}, {3, 1}, {0, 1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FacetLoop *loop = polygon_loop(c.points);
    g_triangles.clear();
    fct_triangulate_loop(loop, keep);
    EXPECT_EQ(g_triangles.size(), c.points.size() - 2);
    double area = 0.0;
    for (const auto &t : g_triangles) {
      EXPECT_GT(triangle_area(t), 0.0);
      area += triangle_area(t);
    }
    EXPECT_NEAR(area, signed_area(c.points), 1e-12);
    // The loop's nodes are left as they were.
    EXPECT_EQ(nodes_of(loop).size(), c.points.size());
    fct_loop_nodes_release(&loop, 1, nullptr);
  }
}

// Degenerate and spiked loops give a defined result: at most n - 2 triangles, none turned over,
// and the call ends.
TEST_F(FacetTriangulateTest, DegenerateLoopsEndWithoutInvertedTriangles) {
  struct Case {
    const char *name;
    std::vector<ParamItem> points;
  };
  const Case cases[] = {
      {"two nodes", {{0, 0}, {1, 0}}},
      {"collinear", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {"spike", {{0, 0}, {2, 0}, {1, 0}, {1, 1}}},
      {"square with a spike", {{0, 0}, {1, 0}, {2, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"bow tie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}},
      {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FacetLoop *loop = polygon_loop(c.points);
    g_triangles.clear();
    fct_triangulate_loop(loop, keep);
    EXPECT_LE(g_triangles.size() + 2, std::max<size_t>(c.points.size(), 2));
    for (const auto &t : g_triangles) EXPECT_GE(triangle_area(t), 0.0);
    fct_loop_nodes_release(&loop, 1, nullptr);
  }
  fct_triangulate_loop(nullptr, keep);
}

TEST_F(FacetTriangulateTest, LoopListsAreCutIntoRegionsFirst) {
  FacetLoop *hole = polygon_loop({{1, 1}, {1, 2}, {2, 2}, {2, 1}});
  hole->flags = FACET_LOOP_CW_PATTERN;
  FacetLoop *outer = polygon_loop({{0, 0}, {3, 0}, {3, 3}, {0, 3}});
  outer->flags = FACET_LOOP_CCW_PATTERN;
  outer->next = hole;
  g_triangles.clear();
  fct_triangulate_loops(outer, keep);
  double area = 0.0;
  for (const auto &t : g_triangles) area += triangle_area(t);
  EXPECT_NEAR(area, 8.0, 1e-12);
  // The given loops are left as they were.
  EXPECT_EQ(fct_loops_count(outer), 2);
  EXPECT_EQ(nodes_of(hole).size(), 4u);
  fct_loop_nodes_release(&outer, 1, nullptr);
}

// In a convex loop every ear cut has a circumcircle free of the vertices still in the ring.
TEST_F(FacetTriangulateTest, ConvexEarsHaveEmptyCircumcircles) {
  std::vector<ParamItem> points;
  for (int i = 0; i < 11; ++i) {
    const double a = 2.0 * std::numbers::pi * i / 11;
    points.push_back({3.0 * std::cos(a), 1.0 * std::sin(a)});
  }
  FacetLoop *loop = polygon_loop(points);
  g_triangles.clear();
  fct_triangulate_loop(loop, keep);
  ASSERT_EQ(g_triangles.size(), points.size() - 2);
  std::set<const ParamItem *> cut;  // the tips cut so far
  std::vector<const ParamItem *> all;
  for (const FacetLoopNode *n = loop->first; all.size() < points.size(); n = n->next)
    all.push_back(static_cast<ParamItem *>(n->data));
  for (const auto &t : g_triangles) {
    const ParamItem *a = t[0], *b = t[1], *c = t[2];
    const double d = 2.0 * (a->u * (b->v - c->v) + b->u * (c->v - a->v) + c->u * (a->v - b->v));
    const double a2 = a->u * a->u + a->v * a->v, b2 = b->u * b->u + b->v * b->v,
                 c2 = c->u * c->u + c->v * c->v;
    const double cu = (a2 * (b->v - c->v) + b2 * (c->v - a->v) + c2 * (a->v - b->v)) / d;
    const double cv = (a2 * (c->u - b->u) + b2 * (a->u - c->u) + c2 * (b->u - a->u)) / d;
    const double r = std::hypot(a->u - cu, a->v - cv);
    for (const ParamItem *p : all) {
      if (p == a || p == b || p == c || cut.count(p) != 0) continue;
      EXPECT_GE(std::hypot(p->u - cu, p->v - cv), r * (1.0 - 1e-9));
    }
    cut.insert(b);
  }
  fct_loop_nodes_release(&loop, 1, nullptr);
}

TEST_F(FacetTriangulateTest, SquareKeepsTheFirstOfEqualEars) {
  FacetLoop *loop = polygon_loop({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  g_triangles.clear();
  fct_triangulate_loop(loop, keep);
  ASSERT_EQ(g_triangles.size(), 2u);
  const ParamItem *n0 = static_cast<ParamItem *>(loop->first->data);
  EXPECT_EQ(g_triangles[0][0], n0);
  EXPECT_EQ(g_triangles[1][0], n0);
  fct_loop_nodes_release(&loop, 1, nullptr);
}

// A boundary curve lying along a straight line of the parameter plane (a cone's rim, u constant)
// whose points are off the line by a unit in the last place here and there: those turns are
// rounding, so no ear is cut with its tip there. Such an ear would have no area in the plane but
// be a real triangle of three rim points on the surface, lying on the face across the rim. Every
// triangle spans one step of the run and reaches the far side.
TEST_F(FacetTriangulateTest, StraightRunsWithRoundingNoiseAreCutIntoFansOnly) {
  struct Case {
    const char *name;
    int run;            // points along the line
    bool along_u;       // the line is one of constant v (else of constant u)
    int corners;        // 1: the run and a corner (a fan's apex), 2: a rectangle's far side too
  };
  const Case cases[] = {
      {"33 rim points and the apex, a cell of a cone at 0.001", 33, false, 1},
      {"90 rim points and the apex, over the indexed emptiness test", 90, false, 1},
      {"40 points along v constant and the apex", 40, true, 1},
      {"60 rim points and a rectangle's far side", 60, false, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const double fixed = -5.0 / 3.0, other = 5.0 / 3.0, low = -std::numbers::pi, high = -0.5 * std::numbers::pi;
    std::vector<ParamItem> points;
    for (int i = 0; i < c.run; ++i) {
      // Falling along the line: the region lies on its left, towards the far side.
      const double t = high - (high - low) * i / (c.run - 1);
      double off = fixed;
      if (i % 3 == 1) off = std::nextafter(fixed, 0.0);
      if (i % 7 == 4) off = std::nextafter(fixed, -1.0);
      points.push_back({off, t});
    }
    if (c.corners == 2) points.push_back({other, low});
    points.push_back({other, high});
    if (c.along_u) {
      // Mirrored across u = v, and walked back to stay counter-clockwise.
      for (ParamItem &p : points) std::swap(p.u, p.v);
      std::reverse(points.begin(), points.end());
    }
    const double area = signed_area(points);
    ASSERT_GT(area, 0.0);
    FacetLoop *loop = polygon_loop(points);
    loop->flags = FACET_LOOP_CCW_PATTERN;
    g_triangles.clear();
    fct_triangulate_region(loop, keep);
    EXPECT_EQ(g_triangles.size(), points.size() - 2);
    double sum = 0.0;
    int slivers = 0;
    for (const auto &t : g_triangles) {
      sum += triangle_area(t);
      // Each fan triangle spans one step of the run to the far side: a fixed share of the area.
      if (triangle_area(t) < 0.1 * area / c.run) ++slivers;
    }
    EXPECT_EQ(slivers, 0);
    EXPECT_NEAR(sum, area, 1e-12 * area);
    fct_loop_nodes_release(&loop, 1, nullptr);
  }
}

// Regions of several loops, holes bridged in: every triangle turned counter-clockwise (or of no
// area where a node lies between its neighbours), no directed edge used twice, every node a
// corner, the triangles summing to the region's area, and n + 2 h - 2 of them for n nodes and h
// holes in one outer loop.
TEST_F(FacetTriangulateTest, RegionsWithManyHolesAreCoveredOnceOver) {
  auto circle = [](double cu, double cv, double r, int n) {
    std::vector<ParamItem> p;
    for (int i = n - 1; i >= 0; --i) {
      const double a = 2.0 * std::numbers::pi * i / n;
      p.push_back({cu + r * std::cos(a), cv + r * std::sin(a)});
    }
    return p;
  };
  auto square_hole = [](double u0, double v0, double side) {
    return std::vector<ParamItem>{{u0, v0}, {u0, v0 + side}, {u0 + side, v0 + side}, {u0 + side, v0}};
  };
  struct Case {
    const char *name;
    std::vector<std::vector<ParamItem>> outers, holes;
    bool count_exact;  // no node between its neighbours: n + 2 h - 2 triangles
  };
  std::vector<Case> cases;
  const std::vector<ParamItem> big = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  for (int k : {1, 2, 3, 8}) {
    Case c{"grid of round holes", {big}, {}, true};
    const double pitch = 10.0 / k;
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < k; ++j) c.holes.push_back(circle(pitch * (i + 0.5), pitch * (j + 0.5), 0.3 * pitch, 12));
    cases.push_back(c);
  }
  // Holes in one row, their extreme points level with each other.
  cases.push_back({"six holes in two rows", {big},
                   {circle(2, 2, 0.3, 16), circle(5, 2, 0.3, 16), circle(8, 2, 0.3, 16), circle(2, 7, 0.3, 16),
                    circle(5, 7, 0.3, 16), circle(8, 7, 0.3, 16)},
                   true});
  // Square holes whose sides are level with each other and with the outer loop's nodes.
  cases.push_back({"square holes in a row", {{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {5, 10}, {0, 10}}},
                   {square_hole(1, 1, 2), square_hole(4, 1, 2), square_hole(7, 1, 2), square_hole(4, 5, 2)},
                   false});
  // Two outer loops, each with its own hole.
  cases.push_back({"two regions", {big, {{20, 0}, {30, 0}, {30, 10}, {20, 10}}},
                   {circle(5, 5, 2, 20), circle(25, 5, 2, 20)},
                   true});
  // A long outer loop (the indexed ear test) with a comb of holes beside its nodes.
  {
    Case c{"long loop", {circle(0, 0, 10, 400)}, {}, true};
    std::reverse(c.outers[0].begin(), c.outers[0].end());
    for (int i = -3; i <= 3; ++i) c.holes.push_back(square_hole(2.0 * i - 0.5, -0.5, 1.0));
    cases.push_back(c);
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(c.holes.size());
    FacetLoop *list = nullptr;
    double area = 0.0;
    size_t nodes = 0;
    for (const auto &h : c.holes) {
      FacetLoop *hole = polygon_loop(h);
      hole->flags = FACET_LOOP_CW_PATTERN;
      hole->next = list;
      list = hole;
      area += signed_area(h);
      nodes += h.size();
    }
    for (const auto &o : c.outers) {
      FacetLoop *outer = polygon_loop(o);
      outer->flags = FACET_LOOP_CCW_PATTERN;
      outer->next = list;
      list = outer;
      area += signed_area(o);
      nodes += o.size();
    }
    g_triangles.clear();
    fct_triangulate_region(list, keep);
    double sum = 0.0;
    std::map<std::pair<const ParamItem *, const ParamItem *>, int> directed;
    std::set<const ParamItem *> corners;
    for (const auto &t : g_triangles) {
      EXPECT_GE(triangle_area(t), 0.0);
      sum += triangle_area(t);
      for (int k = 0; k < 3; ++k) {
        ++directed[{t[k], t[(k + 1) % 3]}];
        corners.insert(t[k]);
      }
    }
    EXPECT_NEAR(sum, area, 1e-9 * std::fabs(area));
    int reused = 0;
    for (const auto &[edge, count] : directed) reused += count > 1 ? 1 : 0;
    EXPECT_EQ(reused, 0);
    EXPECT_EQ(corners.size(), nodes);
    if (c.count_exact && c.outers.size() == 1) {
      EXPECT_EQ(g_triangles.size(), nodes + 2 * c.holes.size() - 2);
    }
    fct_loop_nodes_release(&list, 1, nullptr);
  }
}

// A ring is monotone in v when its v values rise and fall once: two changes of direction.
bool monotone_in_v(const std::vector<ParamItem> &ring) {
  int changes = 0, last = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const double dv = ring[(i + 1) % ring.size()].v - ring[i].v;
    const int dir = dv > 1e-12 ? 1 : (dv < -1e-12 ? -1 : 0);
    if (dir == 0) continue;
    if (last != 0 && dir != last) ++changes;
    last = dir;
  }
  // The wrap from the last direction to the first.
  int first = 0;
  for (size_t i = 0; i < ring.size() && first == 0; ++i) {
    const double dv = ring[(i + 1) % ring.size()].v - ring[i].v;
    first = dv > 1e-12 ? 1 : (dv < -1e-12 ? -1 : 0);
  }
  if (first != 0 && last != 0 && first != last) ++changes;
  return changes <= 2;
}

// Regions with holes are cut at their reflex top and bottom vertices into pieces monotone in v
// that cover the region exactly.
TEST_F(FacetTriangulateTest, RegionsAreCutIntoMonotonePieces) {
  struct Case {
    const char *name;
    std::vector<std::vector<ParamItem>> holes;
    double area;
    int pieces;
    std::vector<ParamItem> outer = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
  };
  const Case cases[] = {
      {"no hole", {}, 9.0, 1},
      {"one hole", {{{1, 1}, {1, 2}, {2, 2}, {2, 1}}}, 9.0 - 1.0, 2},
      {"two holes side by side",
       {{{0.5, 1}, {0.5, 2}, {1, 2}, {1, 1}}, {{2, 1}, {2, 2}, {2.5, 2}, {2.5, 1}}},
       9.0 - 1.0,
       2},
      {"two holes one above the other",
       {{{1, 0.5}, {1, 1}, {2, 1}, {2, 0.5}}, {{1, 2}, {1, 2.5}, {2, 2.5}, {2, 2}}},
       8.0,
       2},
      {"diamond hole", {{{1.5, 1}, {1, 1.5}, {1.5, 2}, {2, 1.5}}}, 9.0 - 0.5, 2},
      // Teeth pointing up: the notches' floors are reflex bottom vertices.
      {"comb",
       {},
       9.0 - 2.0,
       3,
       {{0, 0},
        {3, 0},
        {3, 3},
        {2.5, 3},
        {2.5, 1},
        {2, 1},
        {2, 3},
        {1, 3},
        {1, 1},
        {0.5, 1},
        {0.5, 3},
        {0, 3}}},
      {"comb with a hole in its base",
       {{{1.2, 0.2}, {1.2, 0.6}, {1.8, 0.6}, {1.8, 0.2}}},
       9.0 - 2.0 - 0.24,
       3,
       {{0, 0},
        {3, 0},
        {3, 3},
        {2.5, 3},
        {2.5, 1},
        {2, 1},
        {2, 3},
        {1, 3},
        {1, 1},
        {0.5, 1},
        {0.5, 3},
        {0, 3}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FacetLoop *list = nullptr;
    for (const auto &h : c.holes) {
      FacetLoop *hole = polygon_loop(h);
      hole->flags = FACET_LOOP_CW_PATTERN;
      hole->next = list;
      list = hole;
    }
    FacetLoop *outer = polygon_loop(c.outer);
    outer->flags = FACET_LOOP_CCW_PATTERN;
    outer->next = list;
    list = fct_split_regions(outer, 1, 0, nullptr);
    EXPECT_GE(fct_loops_count(list), c.pieces);
    g_triangles.clear();
    double pieces_area = 0.0;
    for (FacetLoop *l = list; l != nullptr; l = l->next) {
      EXPECT_TRUE(monotone_in_v(nodes_of(l)));
      pieces_area += signed_area(nodes_of(l));
      fct_triangulate_loop(l, keep);
    }
    EXPECT_NEAR(pieces_area, c.area, 1e-12);
    double area = 0.0;
    for (const auto &t : g_triangles) {
      EXPECT_GT(triangle_area(t), -1e-15);
      area += triangle_area(t);
    }
    EXPECT_NEAR(area, c.area, 1e-12);
    fct_loop_nodes_release(&list, 1, nullptr);
  }
}

TEST_F(FacetTriangulateTest, MonotoneSweepOfTheUnitSquare) {
  FacetLoop *loop = polygon_loop({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  const auto *a = static_cast<ParamItem *>(loop->first->data);
  const auto *b = static_cast<ParamItem *>(loop->first->next->data);
  const auto *c = static_cast<ParamItem *>(loop->first->next->next->data);
  const auto *d = static_cast<ParamItem *>(loop->first->next->next->next->data);
  g_triangles.clear();
  fct_triangulate_monotone(loop, 1, nullptr, keep);
  ASSERT_EQ(g_triangles.size(), 2u);
  EXPECT_EQ(std::multiset<const ParamItem *>(g_triangles[0].begin(), g_triangles[0].end()),
            (std::multiset<const ParamItem *>{b, c, d}));
  EXPECT_EQ(std::multiset<const ParamItem *>(g_triangles[1].begin(), g_triangles[1].end()),
            (std::multiset<const ParamItem *>{a, b, d}));
  for (const auto &t : g_triangles) EXPECT_GT(triangle_area(t), 0.0);
  // The loop now starts at its top node.
  EXPECT_EQ(loop->first->data, c);
  fct_loop_nodes_release(&loop, 1, nullptr);
}

// Data words of equal places stand for one vertex.
int differ_by_place(void *a, void *b) {
  const auto *p = static_cast<ParamItem *>(a);
  const auto *q = static_cast<ParamItem *>(b);
  return p->u != q->u || p->v != q->v ? 1 : 0;
}

TEST_F(FacetTriangulateTest, MonotoneSweepDropsRepeatsOfTheTopVertex) {
  // C (1, 1) is the top; the node after it repeats its vertex.
  FacetLoop *loop = polygon_loop({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  FacetLoopNode *c = loop->first->next->next;
  FacetLoopNode *repeat = fct_loop_node_new(1, 1, item(1, 1), c->next);
  c->next = repeat;
  g_triangles.clear();
  fct_triangulate_monotone(loop, 1, differ_by_place, keep);
  EXPECT_NE(c->next, repeat);  // released and skipped
  EXPECT_EQ(loop->first, c);
  EXPECT_EQ(loop->last->next, c);
  EXPECT_EQ(nodes_of(loop).size(), 4u);
  EXPECT_EQ(g_triangles.size(), 2u);
  for (const auto &t : g_triangles) EXPECT_GT(triangle_area(t), 0.0);
  fct_loop_nodes_release(&loop, 1, nullptr);
}

// A repeat of the top vertex that follows neither stack end in the ring is cut out once the
// sweep reaches a node of another vertex.
TEST_F(FacetTriangulateTest, MonotoneSweepCutsOutRepeatsAwayFromTheStackEnds) {
  FacetLoop *loop = polygon_loop({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  FacetLoopNode *d = loop->first->next->next->next;
  FacetLoopNode *a = loop->first;
  FacetLoopNode *repeat = fct_loop_node_new(1, 1, item(1, 1), a);
  d->next = repeat;
  loop->last = repeat;
  g_triangles.clear();
  fct_triangulate_monotone(loop, 1, differ_by_place, keep);
  EXPECT_EQ(d->next, a);
  EXPECT_EQ(nodes_of(loop).size(), 4u);
  ASSERT_EQ(g_triangles.size(), 2u);
  double area = 0.0;
  for (const auto &t : g_triangles) {
    EXPECT_GT(triangle_area(t), 0.0);
    area += triangle_area(t);
  }
  EXPECT_NEAR(area, 1.0, 1e-12);
  fct_loop_nodes_release(&loop, 1, nullptr);
}

TEST_F(FacetTriangulateTest, MonotoneSweepOfAMonotonePolygon) {
  const std::vector<ParamItem> points = {{0, 0}, {2, 0.5},    {1.5, 1.5}, {2.5, 3},
                                         {1, 4}, {-0.5, 2.5}, {0.3, 1.2}};
  FacetLoop *loop = polygon_loop(points);
  g_triangles.clear();
  fct_triangulate_monotone(loop, 1, nullptr, keep);
  EXPECT_EQ(g_triangles.size(), points.size() - 2);
  double area = 0.0;
  for (const auto &t : g_triangles) area += triangle_area(t);
  EXPECT_NEAR(area, signed_area(points), 1e-12);
  FacetLoop *flat = polygon_loop({{0, 0}, {1, 0}, {2, 0}});
  g_triangles.clear();
  fct_triangulate_monotone(flat, 1, nullptr, keep);
  EXPECT_TRUE(g_triangles.empty());
  fct_loop_nodes_release(&loop, 1, nullptr);
  fct_loop_nodes_release(&flat, 1, nullptr);
}

}  // namespace
