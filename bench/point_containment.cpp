// Point containment, point_in_body, on the block 10 x 10 x 10 less the torus (R 3, r 1) about
// (5, 5, 5), axis z, held as one region of two shells, for 2,000 seeded points over the box
// [-1, 11]^3, a quarter of them in the slab of the torus. Where OpenCASCADE is installed
// (KERNEL_BENCH_OCCT_SOLID_CLASSIFIER) the same solid made by BRepAlgoAPI_Cut is loaded once into
// BRepClass3d_SolidClassifier and classifies the same points; before timing, the counter "truth"
// reports the share of each library's answers that agree with the solid's closed form and
// "agree" the share of the peer's that agree with ours (points within 1e-6 of the boundary left
// out).

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/entities/torus_surface.h"
#include "model/objects/change_step.h"
#include "model/topology/face.h"
#include "model/topology/shell.h"
#include "curveint/containment/point_containment.h"
#include "tests/model/topology/prism_fixture.h"

#if defined(KERNEL_BENCH_OCCT_SOLID_CLASSIFIER) && __has_include(<BRepClass3d_SolidClassifier.hxx>)
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
#define BENCH_WITH_OCCT_CLASSIFIER 1
#endif

namespace {

constexpr int POINTS = 2000;
constexpr double BOUNDARY_MARGIN = 1.0e-6;

Body *block_less_torus() {
  PrismModel block = prism_build({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 10.0);
  const Point3 centre(5, 5, 5);
  const Vector3 axis(0, 0, 1);
  block.shell->set_next(new Shell(new Face(nullptr, nullptr, new TorusSurface(&centre, &axis, 3.0, 1.0), 1),
                                  nullptr, nullptr));
  return block.body;
}

// The solid's signed distance, exact in sign: inside the block and outside the torus.
double solid_distance(const Point3 &p) {
  const double block = std::fmax(std::fmax(std::fmax(-p.x, p.x - 10), std::fmax(-p.y, p.y - 10)),
                                 std::fmax(-p.z, p.z - 10));
  const double torus = std::hypot(std::hypot(p.x - 5, p.y - 5) - 3, p.z - 5) - 1;
  return std::fmax(block, -torus);
}

struct Sample {
  Point3 p;
  int truth;
};

std::vector<Sample> samples() {
  std::mt19937 random(2148);
  std::uniform_real_distribution<double> coordinate(-1.0, 11.0), slab(4.0, 6.0);
  std::vector<Sample> out;
  while (static_cast<int>(out.size()) < POINTS) {
    const bool in_slab = out.size() % 4 == 0;
    const double x = coordinate(random), y = coordinate(random), z = in_slab ? slab(random) : coordinate(random);
    const Point3 p(x, y, z);
    const double d = solid_distance(p);
    if (std::fabs(d) > BOUNDARY_MARGIN) out.push_back({p, d < 0 ? CONTAINMENT_INSIDE : CONTAINMENT_OUTSIDE});
  }
  return out;
}

void BM_Kernel_Classify(benchmark::State &state) {
  const std::vector<Sample> points = samples();
  change_step_begin(0);
  Body *body = block_less_torus();
  int truth = 0;
  for (const Sample &s : points) truth += point_in_body(&s.p, body) == s.truth ? 1 : 0;
  for (auto _ : state) {
    for (const Sample &s : points) benchmark::DoNotOptimize(point_in_body(&s.p, body));
  }
  change_step_end(0, 1);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
  state.counters["truth"] = static_cast<double>(truth) / static_cast<double>(points.size());
}
BENCHMARK(BM_Kernel_Classify)->Name("spl/classify_block_less_torus");

#ifdef BENCH_WITH_OCCT_CLASSIFIER

int occt_code(BRepClass3d_SolidClassifier &classifier, const Point3 &p) {
  classifier.Perform(gp_Pnt(p.x, p.y, p.z), 1.0e-7);
  const TopAbs_State state = classifier.State();
  return state == TopAbs_IN    ? CONTAINMENT_INSIDE
         : state == TopAbs_OUT ? CONTAINMENT_OUTSIDE
         : state == TopAbs_ON  ? CONTAINMENT_ON
                               : CONTAINMENT_UNCLASSIFIED;
}

void BM_Occt_Classify(benchmark::State &state) {
  const TopoDS_Shape block = BRepPrimAPI_MakeBox(10.0, 10.0, 10.0).Shape();
  const TopoDS_Shape ring = BRepPrimAPI_MakeTorus(gp_Ax2(gp_Pnt(5, 5, 5), gp::DZ()), 3.0, 1.0).Shape();
  const TopoDS_Shape solid = BRepAlgoAPI_Cut(block, ring).Shape();
  BRepClass3d_SolidClassifier classifier(solid);
  const std::vector<Sample> points = samples();
  change_step_begin(0);
  Body *body = block_less_torus();
  int agree = 0, truth = 0;
  for (const Sample &s : points) {
    const int code = occt_code(classifier, s.p);
    agree += code == point_in_body(&s.p, body) ? 1 : 0;
    truth += code == s.truth ? 1 : 0;
  }
  change_step_end(0, 1);
  for (auto _ : state) {
    for (const Sample &s : points) benchmark::DoNotOptimize(occt_code(classifier, s.p));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
  state.counters["agree"] = static_cast<double>(agree) / static_cast<double>(points.size());
  state.counters["truth"] = static_cast<double>(truth) / static_cast<double>(points.size());
}
BENCHMARK(BM_Occt_Classify)->Name("occt/classify_block_less_torus");

#endif

}  // namespace
