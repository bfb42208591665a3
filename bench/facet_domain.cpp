// The faceter's parameter-plane work: ear clipping of a star-shaped loop, and a trimmed domain of
// a box with a hole refined, clipped and emitted as triangles.

#include "faceter/facet_domain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <numbers>

#include "faceter/facet_cell_tree.h"
#include "faceter/facet_loop.h"
#include "faceter/facet_mesh.h"
#include "faceter/facet_triangulate.h"

namespace {

// Times ear clipping and the life of a trimmed domain. The star benchmark makes its loop once and
// clips it again in each iteration, while the box benchmark builds, refines, emits and destroys a
// new domain each time. The faceter answers through callbacks, which share globals: g_triangles
// counts output, g_level sets the refinement depth and g_points owns the points that make_point
// creates.
struct Point {
  double u, v;
};
std::deque<Point> g_points;

void start_modules() {
  fct_core_init();
  fct_loop_module_init();
  fct_cells_module_init();
  fct_domain_module_init();
}

int g_triangles = 0;
void count_triangle(void *, void *, void *) { ++g_triangles; }
void count_polygon(int, void **, int) { ++g_triangles; }

// Alternating radii make every second corner reflex, so the clipper must reject ears: 16 arms give
// 32 corners and, once clipped, 30 triangles.
FacetLoop *star_loop(int arms) {
  fct_point_buffer_begin();
  for (int i = 0; i < 2 * arms; ++i) {
    const double a = std::numbers::pi * i / arms;
    const double r = i % 2 == 0 ? 2.0 : 0.7;
    fct_point_buffer_add(r * std::cos(a), r * std::sin(a), nullptr);
  }
  return fct_point_buffer_end(FACET_LOOP_CLOSED, nullptr);
}

void BM_FacetEarClipStar(benchmark::State &state) {
  start_modules();
  FacetLoop *loop = star_loop(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    g_triangles = 0;
    fct_triangulate_loop(loop, count_triangle);
    benchmark::DoNotOptimize(g_triangles);
  }
  state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
  fct_loop_nodes_release(&loop, 1, nullptr);
}
BENCHMARK(BM_FacetEarClipStar)->Arg(16)->Arg(64);

void *make_point(FacetLoopNode *a, FacetLoopNode *b, double t, int) {
  // A deque leaves earlier elements in place when it grows, so addresses already handed to the
  // faceter stay valid; a vector would move them.
  g_points.push_back({a->u + t * (b->u - a->u), a->v + t * (b->v - a->v)});
  return &g_points.back();
}

int g_level = 0;
// The answer depends on the cell's level alone, so refinement is uniform and ignores the loop.
int level_decide(FctCell *cell, FctCell *) { return fct_cell_level(cell) < g_level ? 0x1F : 0x10; }

void BM_FacetDomainBoxWithHole(benchmark::State &state) {
  start_modules();
  g_level = static_cast<int>(state.range(0));
  for (auto _ : state) {
    g_points.clear();
    fct_point_buffer_begin();
    for (int i = 0; i < 32; ++i) {
      const double a = -2.0 * std::numbers::pi * i / 32;  // clockwise: a hole
      fct_point_buffer_add(2.0 + std::cos(a), 2.0 + std::sin(a), nullptr);
    }
    FacetLoop *loops = fct_point_buffer_end(FACET_LOOP_CLOSED | FACET_LOOP_FACE, nullptr);
    Point corner_points[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    void *corners[4] = {&corner_points[0], &corner_points[1], &corner_points[2], &corner_points[3]};
    FctCell *root = fct_domain_build({0, 4, 0, 4}, corners, &loops, 0, make_point);
    fct_domain_refine(root, level_decide, make_point, nullptr);
    g_triangles = 0;
    fct_emit_domain_polygons(root, 1, make_point, nullptr, count_polygon);
    fct_domain_destroy(root, nullptr);
    fct_loop_nodes_release(&loops, 1, nullptr);
    benchmark::DoNotOptimize(g_triangles);
  }
  // The count is that of the last iteration, which stands for all because each one repeats the
  // same input.
  state.SetItemsProcessed(state.iterations() * g_triangles);
}
BENCHMARK(BM_FacetDomainBoxWithHole)->Arg(3)->Arg(5);

}  // namespace
