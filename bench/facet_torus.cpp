// Tessellating a torus (major radius 5, minor radius 2, closed in both directions) to chord
// deviations 0.01 and 0.001 through the face tessellation entry, reporting the triangles made and
// the largest deviation of any triangle from the torus, sampled densely. Where OpenCASCADE's
// mesher is installed and enabled for this program (KERNEL_BENCH_OCCT_MESH),
// BRepMesh_IncrementalMesh runs on the same torus at the same deviation in the same program, after
// ours, and reports the time ratio (ours over its) and the triangle ratio (ours over its).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "faceter/facet_face.h"
#include "faceter/facet_layout.h"
#include "faceter/facet_mesh.h"
#include "faceter/facet_pool.h"

#if defined(KERNEL_BENCH_OCCT_MESH) && __has_include(<BRepMesh_IncrementalMesh.hxx>)
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <gp_Trsf.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#define BENCH_WITH_OCCT_MESH 1
#endif

namespace {

constexpr double k_major = 5.0;
constexpr double k_minor = 2.0;

void torus_point(void *, double u, double v, double *p) {
  const double w = k_major + k_minor * std::cos(v);
  p[0] = w * std::cos(u);
  p[1] = w * std::sin(u);
  p[2] = k_minor * std::sin(v);
}

void torus_partials(void *, double u, double v, double *p, double *pu, double *pv) {
  const double cu = std::cos(u), su = std::sin(u), cv = std::cos(v), sv = std::sin(v);
  const double w = k_major + k_minor * cv;
  p[0] = w * cu, p[1] = w * su, p[2] = k_minor * sv;
  pu[0] = -w * su, pu[1] = w * cu, pu[2] = 0.0;
  pv[0] = -k_minor * sv * cu, pv[1] = -k_minor * sv * su, pv[2] = k_minor * cv;
}

double torus_distance(const double *p) {
  return std::fabs(std::hypot(std::hypot(p[0], p[1]) - k_major, p[2]) - k_minor);
}

// The largest distance from the torus of points spread over the triangle.
double triangle_deviation(const double *a, const double *b, const double *c) {
  constexpr int k = 6;
  double worst = 0.0;
  for (int i = 0; i <= k; ++i)
    for (int j = 0; i + j <= k; ++j) {
      const double s = double(i) / k, t = double(j) / k, w = 1.0 - s - t;
      double q[3];
      for (int m = 0; m < 3; ++m) q[m] = w * a[m] + s * b[m] + t * c[m];
      worst = std::max(worst, torus_distance(q));
    }
  return worst;
}

// Ours at each deviation, for the peer's ratios.
double g_ours_ms[2] = {0.0, 0.0};
int64_t g_ours_triangles[2] = {0, 0};

double milliseconds_per_iteration(std::chrono::steady_clock::time_point start, const benchmark::State &state) {
  const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  return state.iterations() > 0 ? spent.count() / static_cast<double>(state.iterations()) : 0.0;
}

void BM_FacetTorus(benchmark::State &state) {
  facet_face_module_init();
  const double deviation = state.range(0) == 0 ? 0.01 : 0.001;
  static const int32_t ids[2] = {FACET_FIELD_POSITION, FACET_FIELD_NORMAL};
  FacetLayout *layout = nullptr;
  fct_layout_get(2, ids, &layout);
  const double two_pi = 2.0 * std::numbers::pi;
  const double box[4] = {0.0, two_pi, 0.0, two_pi};
  const double model_box[6] = {-7, -7, -2, 7, 7, 2};
  int64_t triangles = 0;
  double worst = 0.0;
  FacetMesh *kept = nullptr;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    FacetContext *ctx = fct_context_create(nullptr, 2, torus_point, nullptr, torus_partials, 2, 2, 1, 1, 0);
    fct_context_set_domain(ctx, FacetParamBox{box[0], box[1], box[2], box[3]}, FacetParamBox{1, 0, 1, 0}, layout);
    facet_set_face_limits(0, 0, 0.0, 0.0, deviation, 0.0, 0.0, 0.0);
    FacetMesh *mesh = nullptr;
    facet_face_tessellate(ctx, nullptr, 1, 0, 1, 1, box, model_box, nullptr, layout, 0, nullptr, &mesh);
    triangles = mesh != nullptr ? mesh->polygons.count : 0;
    benchmark::DoNotOptimize(mesh);
    // The last mesh is measured after the loop, outside the time that counts.
    if (kept != nullptr) fct_mesh_destroy(kept);
    kept = mesh;
    fct_context_destroy(ctx, 1, 0);
  }
  g_ours_ms[state.range(0)] = milliseconds_per_iteration(start, state);
  if (kept != nullptr) {
    for (auto *p = static_cast<FacetPolygon *>(kept->polygons.head); p != nullptr; p = p->next) {
      const FacetVertex *v[3];
      int n = 0;
      for (auto *u = static_cast<FacetVertexUse *>(p->uses.head); u != nullptr && n < 3; u = u->next)
        v[n++] = u->vertex;
      if (n == 3) worst = std::max(worst, triangle_deviation(v[0]->position, v[1]->position, v[2]->position));
    }
    fct_mesh_destroy(kept);
  }
  g_ours_triangles[state.range(0)] = triangles;
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["deviation"] = deviation;
  state.counters["worst_deviation"] = worst;
}
BENCHMARK(BM_FacetTorus)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#ifdef BENCH_WITH_OCCT_MESH
void BM_OcctTorus(benchmark::State &state) {
  const double deviation = state.range(0) == 0 ? 0.01 : 0.001;
  int64_t triangles = 0;
  double worst = 0.0;
  TopoDS_Shape last;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    TopoDS_Shape torus = BRepPrimAPI_MakeTorus(k_major, k_minor).Shape();
    last = torus;
    BRepMesh_IncrementalMesh mesher(torus, deviation, Standard_False, 0.5, Standard_False);
    triangles = 0;
    for (TopExp_Explorer e(torus, TopAbs_FACE); e.More(); e.Next()) {
      TopLoc_Location location;
      Handle(Poly_Triangulation) t = BRep_Tool::Triangulation(TopoDS::Face(e.Current()), location);
      if (!t.IsNull()) triangles += t->NbTriangles();
    }
  }
  const double ms = milliseconds_per_iteration(start, state);
  // The peer's last answer is checked after the loop, outside the time that counts.
  for (TopExp_Explorer e(last, TopAbs_FACE); e.More(); e.Next()) {
    TopLoc_Location location;
    Handle(Poly_Triangulation) t = BRep_Tool::Triangulation(TopoDS::Face(e.Current()), location);
    if (t.IsNull()) continue;
    {
      const gp_Trsf moved = location.Transformation();
      for (int i = 1; i <= t->NbTriangles(); ++i) {
        int n[3];
        t->Triangle(i).Get(n[0], n[1], n[2]);
        double p[3][3];
        for (int k = 0; k < 3; ++k) {
          const gp_Pnt q = t->Node(n[k]).Transformed(moved);
          p[k][0] = q.X(), p[k][1] = q.Y(), p[k][2] = q.Z();
        }
        worst = std::max(worst, triangle_deviation(p[0], p[1], p[2]));
      }
    }
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["deviation"] = deviation;
  state.counters["worst_deviation"] = worst;
  if (g_ours_ms[state.range(0)] > 0.0 && triangles > 0) {
    state.counters["time_ratio"] = g_ours_ms[state.range(0)] / ms;
    state.counters["triangle_ratio"] = static_cast<double>(g_ours_triangles[state.range(0)]) / triangles;
  }
}
BENCHMARK(BM_OcctTorus)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
