/*
 * Extends the core fixture with the loop and cell modules and with helpers that build test input
 * and read results back. The modules start after the core and stop before it, in reverse order, so
 * that the base TearDown can check that no block is left. Items live in a static deque, where the
 * static callbacks can reach them.
 */
#pragma once
// Fixture of the faceter's domain tests: the core plus the loop, triangulation and cell
// modules, and parameter points as opaque items.

#include <deque>
#include <vector>

#include "faceter/facet_cell_tree.h"
#include "faceter/facet_loop.h"
#include "faceter/facet_loop_geometry.h"
#include "faceter/facet_triangulate.h"
#include "faceter_fixture.h"

// Serves both as the opaque item behind a void pointer and as a plain point in argument lists and
// results.
struct ParamItem {
  double u, v;
};

class FaceterDomainTest : public FaceterCoreTest {
 protected:
  void SetUp() override {
    FaceterCoreTest::SetUp();
    fct_loop_module_init();
    fct_cells_module_init();
    g_items.clear();
    g_released_items = 0;
  }
  void TearDown() override {
    fct_cells_module_term();
    fct_loop_module_term();
    FaceterCoreTest::TearDown();
  }

 public:
  // A deque keeps its elements in place when it grows at the end, so item pointers already handed
  // out stay valid until SetUp clears it.
  static inline std::deque<ParamItem> g_items;
  static inline int g_released_items = 0;

  static ParamItem *item(double u, double v) {
    g_items.push_back({u, v});
    return &g_items.back();
  }
  static void *midpoint(void *a, void *b) {
    auto *p = static_cast<ParamItem *>(a);
    auto *q = static_cast<ParamItem *>(b);
    return item(0.5 * (p->u + q->u), 0.5 * (p->v + q->v));
  }
  // Only counts the call; the item's storage stays in g_items.
  static void release_item(void *) { ++g_released_items; }

  // A root cell over the box with corner items.
  static FctCell *unit_tree(double u0 = 0.0, double v0 = 0.0, double u1 = 1.0, double v1 = 1.0) {
    void *items[4] = {item(u0, v0), item(u1, v0), item(u1, v1), item(u0, v1)};
    return fct_cell_tree_new(items);
  }

  // A closed loop through the points, built with the point buffer.
  static FacetLoop *ring(std::initializer_list<ParamItem> points,
                         uint32_t flags = FACET_LOOP_CLOSED | FACET_LOOP_FACE, FacetLoop *next = nullptr) {
    EXPECT_EQ(fct_point_buffer_begin(), 1);
    for (const ParamItem &p : points) fct_point_buffer_add(p.u, p.v, item(p.u, p.v));
    return fct_point_buffer_end(flags, next);
  }

  static std::vector<ParamItem> nodes_of(const FacetLoop *loop) {
    std::vector<ParamItem> out;
    const FacetLoopNode *last = fct_loop_last_of(loop);
    const FacetLoopNode *n = loop->first;
    // Ends at the last node or on return to the first, which covers open and closed loops; the cap
    // stops a wrongly linked chain from hanging the test.
    for (int i = 0; n != nullptr && i < 10000; ++i) {
      out.push_back({n->u, n->v});
      if (n == last || n->next == loop->first) break;
      n = n->next;
    }
    return out;
  }

  // Shoelace sum, positive for counter-clockwise points: the unit square from (0, 0) via (1, 0)
  // gives +1, and reversed -1.
  static double signed_area(const std::vector<ParamItem> &p) {
    double a = 0.0;
    for (size_t i = 0; i < p.size(); ++i) {
      const ParamItem &s = p[i], &t = p[(i + 1) % p.size()];
      a += s.u * t.v - t.u * s.v;
    }
    return 0.5 * a;
  }
};
