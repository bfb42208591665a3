// Intersection of cubic spline curves with bicubic patches: the seeded random pairs of the
// intersector's tests that cross 1 to 20 times, all pairs in one item. The counters report the
// crossings and the node pairs the split-tree search visited per crossing. Where OpenCASCADE is
// installed, the same pairs run through GeomAPI_IntCS, whose points are checked against ours
// (within g_resolution) before it is timed.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "pointeval/curve_surface_search/curve_surface_intersector.h"
#include "pointeval/evaluation/spline_surface_adaptor.h"
#include "runtime/settings/tolerance.h"
#include "tests/support/curve_surface_pairs.h"

#if defined(KERNEL_BENCH_OCCT_INTCS) && __has_include(<GeomAPI_IntCS.hxx>)
#define BENCH_WITH_OCCT 1
#include "tests/support/curve_surface_pairs_occt.h"
#endif

namespace {

constexpr int PAIRS = 40;

struct KernelPair {
  explicit KernelPair(const csi_pairs::PairNet &net_)
      : net(net_),
        curve(csi_pairs::make_curve(net), 0.0, nullptr, nullptr, nullptr, nullptr),
        surface(csi_pairs::make_surface(net)),
        curve_adaptor(&curve, 0.0, 1.0),
        surface_adaptor(make_surface_adaptor(&surface, nullptr)) {}
  csi_pairs::PairNet net;
  SplineCurveDef curve;
  SplineSurfaceDef surface;
  CurveAdaptor curve_adaptor;
  std::unique_ptr<SurfaceAdaptor> surface_adaptor;
};

// The intersection points of one pair, and the node pairs its search visited.
std::vector<Point3> kernel_points(KernelPair &pair, int *visits) {
  // A fresh adaptor each time, so that every run builds its split trees as a caller would.
  pair.curve_adaptor = CurveAdaptor(&pair.curve, 0.0, 1.0);
  pair.surface_adaptor.reset(make_surface_adaptor(&pair.surface, nullptr));
  CurveSurfaceIntersector intersector(&pair.curve_adaptor, pair.surface_adaptor.get(),
                                      g_resolution, 0.0, 1);
  intersector.intersect_splines();
  *visits = g_pair_visit_count;
  std::vector<Point3> out;
  for (RelationSolution *s = intersector.solutions; s != nullptr; s = s->next) {
    CurvePoint cp = static_cast<const CurveSurfacePointRecord *>(s->record)->point;
    cp.evaluate(0);
    out.push_back(cp.position);
  }
  return out;
}

// The first PAIRS pairs of the sequence that cross 1 to 20 times.
std::vector<std::unique_ptr<KernelPair>> &bench_pairs() {
  static std::vector<std::unique_ptr<KernelPair>> pairs;
  if (!pairs.empty()) return pairs;
  for (unsigned index = 0; pairs.size() < PAIRS && index < 1000; ++index) {
    auto pair = std::make_unique<KernelPair>(csi_pairs::make_pair_net(index));
    int visits = 0;
    const size_t crossings = kernel_points(*pair, &visits).size();
    if (crossings >= 1 && crossings <= 20) pairs.push_back(std::move(pair));
  }
  return pairs;
}

void BM_KernelCurveSurface(benchmark::State &state) {
  auto &pairs = bench_pairs();
  long crossings = 0;
  long visits = 0;
  for (auto _ : state) {
    crossings = 0;
    visits = 0;
    for (auto &pair : pairs) {
      int v = 0;
      crossings += static_cast<long>(kernel_points(*pair, &v).size());
      visits += v;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(pairs.size()));
  state.counters["crossings"] = static_cast<double>(crossings);
  state.counters["visits_per_root"] = static_cast<double>(visits) / static_cast<double>(crossings);
}
BENCHMARK(BM_KernelCurveSurface)->Name("spl/random_pairs")->Unit(benchmark::kMillisecond);

#ifdef BENCH_WITH_OCCT
double distance(const Point3 &a, const Point3 &b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

void BM_OcctCurveSurface(benchmark::State &state) {
  auto &pairs = bench_pairs();
  std::vector<csi_pairs::OcctPair> peers;
  int agreeing = 0;
  for (auto &pair : pairs) {
    peers.push_back(csi_pairs::make_occt_pair(pair->net));
    int visits = 0;
    const std::vector<Point3> ours = kernel_points(*pair, &visits);
    const std::vector<Point3> theirs = csi_pairs::occt_points(peers.back());
    bool same = ours.size() == theirs.size();
    for (const Point3 &p : theirs) {
      double nearest = 1e300;
      for (const Point3 &q : ours) nearest = std::fmin(nearest, distance(p, q));
      same = same && nearest < g_resolution;
    }
    if (same) ++agreeing;
  }
  long crossings = 0;
  for (auto _ : state) {
    crossings = 0;
    for (const csi_pairs::OcctPair &peer : peers)
      crossings += static_cast<long>(csi_pairs::occt_points(peer).size());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(pairs.size()));
  state.counters["crossings"] = static_cast<double>(crossings);
  state.counters["agree"] = static_cast<double>(agreeing) / static_cast<double>(pairs.size());
}
BENCHMARK(BM_OcctCurveSurface)->Name("occt_intcs/random_pairs")->Unit(benchmark::kMillisecond);
#endif

}  // namespace
