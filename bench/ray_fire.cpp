// Ray firing, all hits, into the block 10 x 10 x 10 less the torus (R 3, r 1) about (5, 5, 5),
// axis z, held as one region of two shells: 10,000 rays from (-1, 0.001 i, z) along +x, at
// z = 3.3 (past the torus) and at z = 5 (through it). Where OpenCASCADE is installed
// (KERNEL_BENCH_OCCT_RAYS), the same solid made by BRepAlgoAPI_Cut is loaded once into
// IntCurvesFace_ShapeIntersector and the same rays are fired at it; before timing, the counter
// "agree" reports the share of rays with the same number of hits (the ray in the face y = 0 left
// out, where the two count a face met along its plane differently).

#include <benchmark/benchmark.h>

#include <vector>

#include "geometry/entities/torus_surface.h"
#include "model/objects/change_step.h"
#include "model/topology/face.h"
#include "model/topology/shell.h"
#include "operations/ray_fire.h"
#include "runtime/tolerance.h"
#include "tests/model/topology/prism_fixture.h"

#if defined(KERNEL_BENCH_OCCT_RAYS) && __has_include(<IntCurvesFace_ShapeIntersector.hxx>)
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
#include <gp_Lin.hxx>
#define BENCH_WITH_OCCT_RAYS 1
#endif

namespace {

constexpr int RAY_COUNT = 10000;
constexpr double RAY_STEP = 0.001;

Body *block_less_torus() {
  PrismModel block = prism_build({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 10.0);
  const Point3 centre(5, 5, 5);
  const Vector3 axis(0, 0, 1);
  block.shell->set_next(new Shell(new Face(nullptr, nullptr, new TorusSurface(&centre, &axis, 3.0, 1.0), 1),
                                  nullptr, nullptr));
  return block.body;
}

Point3 ray_start(int i, double z) { return Point3(-1.0, RAY_STEP * i, z); }

int kernel_hit_count(Body *body, const Point3 &start) {
  const Vector3 along(1, 0, 0);
  RayQuery query(&start, &along, g_resolution, 0);
  RayHit *hits = ray_fire_body(&query, body);
  const int n = ray_hits_count(hits, nullptr);
  ray_hits_free(hits);
  return n;
}

std::vector<int> kernel_hit_counts(Body *body, double z) {
  std::vector<int> counts;
  for (int i = 0; i < RAY_COUNT; ++i) counts.push_back(kernel_hit_count(body, ray_start(i, z)));
  return counts;
}

void run_kernel(benchmark::State &state, double z) {
  change_step_begin(0);
  Body *body = block_less_torus();
  for (auto _ : state) {
    for (int i = 0; i < RAY_COUNT; ++i) benchmark::DoNotOptimize(kernel_hit_count(body, ray_start(i, z)));
  }
  state.SetItemsProcessed(state.iterations() * RAY_COUNT);
  change_step_end(0, 1);
}

void BM_Kernel_Past(benchmark::State &state) { run_kernel(state, 3.3); }
void BM_Kernel_Through(benchmark::State &state) { run_kernel(state, 5.0); }
BENCHMARK(BM_Kernel_Past)->Name("spl/rays_past_torus");
BENCHMARK(BM_Kernel_Through)->Name("spl/rays_through_torus");

#ifdef BENCH_WITH_OCCT_RAYS

int occt_hit_count(IntCurvesFace_ShapeIntersector &intersector, const Point3 &start) {
  intersector.Perform(gp_Lin(gp_Pnt(start.x, start.y, start.z), gp_Dir(1, 0, 0)), 0.0, RAY_FAR);
  return intersector.IsDone() ? intersector.NbPnt() : -1;
}

void run_occt(benchmark::State &state, double z) {
  const TopoDS_Shape block = BRepPrimAPI_MakeBox(10.0, 10.0, 10.0).Shape();
  const TopoDS_Shape ring = BRepPrimAPI_MakeTorus(gp_Ax2(gp_Pnt(5, 5, 5), gp::DZ()), 3.0, 1.0).Shape();
  const TopoDS_Shape solid = BRepAlgoAPI_Cut(block, ring).Shape();
  IntCurvesFace_ShapeIntersector intersector;
  intersector.Load(solid, 1.0e-7);
  change_step_begin(0);
  const std::vector<int> ours = kernel_hit_counts(block_less_torus(), z);
  change_step_end(0, 1);
  int agree = 0;
  for (int i = 1; i < RAY_COUNT; ++i) agree += occt_hit_count(intersector, ray_start(i, z)) == ours[i] ? 1 : 0;
  for (auto _ : state) {
    for (int i = 0; i < RAY_COUNT; ++i) benchmark::DoNotOptimize(occt_hit_count(intersector, ray_start(i, z)));
  }
  state.SetItemsProcessed(state.iterations() * RAY_COUNT);
  state.counters["agree"] = static_cast<double>(agree) / static_cast<double>(RAY_COUNT - 1);
}

void BM_Occt_Past(benchmark::State &state) { run_occt(state, 3.3); }
void BM_Occt_Through(benchmark::State &state) { run_occt(state, 5.0); }
BENCHMARK(BM_Occt_Past)->Name("occt/rays_past_torus");
BENCHMARK(BM_Occt_Through)->Name("occt/rays_through_torus");

#endif

}  // namespace
