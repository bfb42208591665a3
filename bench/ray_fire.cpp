// Ray firing, all hits, into the block 10 x 10 x 10 less the torus (R 3, r 1) about (5, 5, 5),
// axis z, held as one region of two shells: 10,000 rays from (-1, 0.001 i, z) along +x, at
// z = 3.3 (past the torus) and at z = 5 (through it), with a RayFireCache made once for the body
// (and, as "_afresh", without one of the caller's: ray_fire_body then keeps its own). Where
// OpenCASCADE is installed (KERNEL_BENCH_OCCT_RAYS), the same solid made by BRepAlgoAPI_Cut is
// loaded once into IntCurvesFace_ShapeIntersector and the same rays are fired at it; before timing, the counter "agree" reports the share of rays with the
// same hits as the kernel's with its cache, in number and parameter (the ray in the face y = 0
// left out, where the two count a face met along its plane differently).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "geometry/entities/torus_surface.h"
#include "model/objects/change_step.h"
#include "model/topology/face.h"
#include "model/topology/shell.h"
#include "curveint/rays/ray_fire.h"
#include "curveint/rays/ray_fire_cache.h"
#include "runtime/settings/tolerance.h"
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

// The ray's hits; cache: null, or made for body.
RayHit *kernel_hits(Body *body, const RayFireCache *cache, const Point3 &start) {
  const Vector3 along(1, 0, 0);
  RayQuery query(&start, &along, g_resolution, 0);
  query.cache = cache;
  return ray_fire_body(&query, body);
}

int kernel_hit_count(Body *body, const RayFireCache *cache, const Point3 &start) {
  RayHit *hits = kernel_hits(body, cache, start);
  const int n = ray_hits_count(hits, nullptr);
  ray_hits_free(hits);
  return n;
}

// The parameters of the hits of every ray, each ray's in increasing order.
std::vector<std::vector<double>> kernel_hit_parameters(Body *body, const RayFireCache *cache, double z) {
  std::vector<std::vector<double>> all;
  for (int i = 0; i < RAY_COUNT; ++i) {
    RayHit *hits = kernel_hits(body, cache, ray_start(i, z));
    std::vector<double> parameters;
    for (const RayHit *hit = hits; hit != nullptr; hit = hit->next) parameters.push_back(hit->parameter);
    ray_hits_free(hits);
    all.push_back(parameters);
  }
  return all;
}

void run_kernel(benchmark::State &state, double z, bool cached) {
  change_step_begin(0);
  Body *body = block_less_torus();
  {
    const std::unique_ptr<RayFireCache> cache(cached ? new RayFireCache(body) : nullptr);
    for (auto _ : state) {
      for (int i = 0; i < RAY_COUNT; ++i)
        benchmark::DoNotOptimize(kernel_hit_count(body, cache.get(), ray_start(i, z)));
    }
  }
  state.SetItemsProcessed(state.iterations() * RAY_COUNT);
  change_step_end(0, 1);
}

void BM_Kernel_Past(benchmark::State &state) { run_kernel(state, 3.3, true); }
void BM_Kernel_Through(benchmark::State &state) { run_kernel(state, 5.0, true); }
void BM_Kernel_Past_Afresh(benchmark::State &state) { run_kernel(state, 3.3, false); }
void BM_Kernel_Through_Afresh(benchmark::State &state) { run_kernel(state, 5.0, false); }
BENCHMARK(BM_Kernel_Past)->Name("spl/rays_past_torus");
BENCHMARK(BM_Kernel_Through)->Name("spl/rays_through_torus");
BENCHMARK(BM_Kernel_Past_Afresh)->Name("spl/rays_past_torus_afresh");
BENCHMARK(BM_Kernel_Through_Afresh)->Name("spl/rays_through_torus_afresh");

#ifdef BENCH_WITH_OCCT_RAYS

// How far apart the two libraries' parameters of one hit may lie.
constexpr double RAY_AGREE_TOLERANCE = 1.0e-6;

int occt_hit_count(IntCurvesFace_ShapeIntersector &intersector, const Point3 &start) {
  intersector.Perform(gp_Lin(gp_Pnt(start.x, start.y, start.z), gp_Dir(1, 0, 0)), 0.0, RAY_FAR);
  return intersector.IsDone() ? intersector.NbPnt() : -1;
}

// The same number of hits as ours, each at our parameter.
bool occt_agrees(IntCurvesFace_ShapeIntersector &intersector, const Point3 &start, const std::vector<double> &ours) {
  if (occt_hit_count(intersector, start) != static_cast<int>(ours.size())) return false;
  std::vector<double> theirs;
  for (int i = 1; i <= intersector.NbPnt(); ++i) theirs.push_back(intersector.WParameter(i));
  std::sort(theirs.begin(), theirs.end());
  for (size_t i = 0; i < ours.size(); ++i)
    if (std::fabs(theirs[i] - ours[i]) > RAY_AGREE_TOLERANCE) return false;
  return true;
}

void run_occt(benchmark::State &state, double z) {
  const TopoDS_Shape block = BRepPrimAPI_MakeBox(10.0, 10.0, 10.0).Shape();
  const TopoDS_Shape ring = BRepPrimAPI_MakeTorus(gp_Ax2(gp_Pnt(5, 5, 5), gp::DZ()), 3.0, 1.0).Shape();
  const TopoDS_Shape solid = BRepAlgoAPI_Cut(block, ring).Shape();
  IntCurvesFace_ShapeIntersector intersector;
  intersector.Load(solid, 1.0e-7);
  change_step_begin(0);
  std::vector<std::vector<double>> ours;
  {
    Body *body = block_less_torus();
    const RayFireCache cache(body);
    ours = kernel_hit_parameters(body, &cache, z);
  }
  change_step_end(0, 1);
  int agree = 0;
  for (int i = 1; i < RAY_COUNT; ++i) agree += occt_agrees(intersector, ray_start(i, z), ours[i]) ? 1 : 0;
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
