// The faceter core's hot paths: pooled records, polygon output through the builder, and
// transforming points.

#include <benchmark/benchmark.h>

#include <vector>

#include "faceter/facet_layout.h"
#include "faceter/facet_mesh.h"
#include "faceter/facet_output_builder.h"
#include "faceter/facet_pool.h"
#include "faceter/facet_transform.h"

namespace {

// Sets up the core and the transform module before asking for a layout, so each benchmark calls it
// first, even the two that ignore the returned layout. The count 3 must match the length of ids.
FacetLayout *bench_layout() {
  fct_core_init();
  fxform_module_init();
  static const int32_t ids[3] = {FACET_FIELD_POSITION, FACET_FIELD_NORMAL, FACET_FIELD_MAPPED_PARAMS};
  FacetLayout *layout = nullptr;
  fct_layout_get(3, ids, &layout);
  return layout;
}

void BM_FacetPoolAllocFree(benchmark::State &state) {
  bench_layout();
  FacetPool *pool = fct_pool_create(1, 64);
  std::vector<void *> elements(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // All elements are taken before the first is given back, so the pool has to hold 1000 at once;
    // they are freed in the order they were allocated.
    for (void *&e : elements) e = fct_pool_alloc(pool);
    for (void *e : elements) fct_pool_free(pool, e);
    benchmark::DoNotOptimize(elements.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FacetPoolAllocFree)->Arg(1000);

// A grid of n x n cells, two triangles each, over shared vertices: the shape of a faceted patch.
void BM_FacetBuilderGrid(benchmark::State &state) {
  FacetLayout *layout = bench_layout();
  const int n = static_cast<int>(state.range(0));
  // Row by row, vertex (i, j) sits at j * (n + 1) + i. For n = 64 that is 65 * 65 = 4225 vertices.
  std::vector<FacetVertex *> grid(static_cast<size_t>((n + 1) * (n + 1)));
  for (auto _ : state) {
    fct_output_builder_reset();
    fct_layout_push(layout);
    for (int j = 0; j <= n; ++j) {
      for (int i = 0; i <= n; ++i) {
        FacetVertex *v = fct_vertex_new();
        v->position[0] = i;
        v->position[1] = j;
        // The i * j term twists the sheet, so it is not flat; z reaches 40.96 at the far corner
        // for n = 64.
        v->position[2] = 0.01 * i * j;
        v->count = -1;  // held by the grid while the polygons are made
        grid[static_cast<size_t>(j * (n + 1) + i)] = v;
      }
    }
    fct_output_begin();
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        FacetVertex *a = grid[static_cast<size_t>(j * (n + 1) + i)],
                    *b = grid[static_cast<size_t>(j * (n + 1) + i + 1)];
        FacetVertex *c = grid[static_cast<size_t>((j + 1) * (n + 1) + i + 1)],
                    *d = grid[static_cast<size_t>((j + 1) * (n + 1) + i)];
        // Both triangles share the diagonal from a to c and run counter-clockwise seen from above.
        FacetVertex *const triangles[2][3] = {{a, b, c}, {a, c, d}};
        for (const auto &triangle : triangles) {
          fct_polygon_begin();
          for (FacetVertex *v : triangle) fct_polygon_add_vertex(v);
          fct_polygon_end();
        }
      }
    }
    FacetMesh *mesh = fct_output_end();
    // Gives back the hold set by the count of -1, once per vertex. The grid's pointers must not be
    // used afterwards; the next iteration overwrites them.
    for (FacetVertex *v : grid) fct_vertex_count_lower(v);  // the grid lets go
    fct_mesh_destroy(mesh);
    fct_pool_trim();
  }
  // An item is one triangle, 8192 per iteration for n = 64.
  state.SetItemsProcessed(state.iterations() * 2 * n * n);
}
BENCHMARK(BM_FacetBuilderGrid)->Arg(64);

void BM_FacetTransformApplyPoint(benchmark::State &state) {
  bench_layout();
  FacetTransform t{};
  const double axis[3] = {1, 2, 3};
  fxform_make_rotation(0.7, axis, &t);
  // 1024 points packed as x, y, z. Results go to a separate array, so the input stays the same for
  // each iteration.
  std::vector<double> points(3 * 1024, 0.5), out(3 * 1024);
  for (auto _ : state) {
    for (size_t i = 0; i < points.size(); i += 3) fxform_apply_point(&out[i], &points[i], &t);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_FacetTransformApplyPoint);

}  // namespace
