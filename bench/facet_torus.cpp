// Tessellating a torus (major radius 5, minor radius 2, closed in both directions) to chord
// deviations 0.01 and 0.001 through the face tessellation entry, reporting the triangles made.
// Where OpenCASCADE's mesher is installed and enabled for this program (KERNEL_BENCH_OCCT_MESH),
// BRepMesh_IncrementalMesh runs on the same torus at the same deviation in the same program.

#include <benchmark/benchmark.h>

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
  for (auto _ : state) {
    FacetContext *ctx = fct_context_create(nullptr, 2, torus_point, nullptr, torus_partials, 2, 2, 1, 1, 0);
    fct_context_set_domain(ctx, FacetParamBox{box[0], box[1], box[2], box[3]}, FacetParamBox{1, 0, 1, 0}, layout);
    facet_set_face_limits(0, 0, 0.0, 0.0, deviation, 0.0, 0.0, 0.0);
    FacetMesh *mesh = nullptr;
    facet_face_tessellate(ctx, nullptr, 1, 0, 1, 1, box, model_box, nullptr, layout, 0, nullptr, &mesh);
    triangles = mesh != nullptr ? mesh->polygons.count : 0;
    benchmark::DoNotOptimize(mesh);
    if (mesh != nullptr) fct_mesh_destroy(mesh);
    fct_context_destroy(ctx, 1, 0);
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["deviation"] = deviation;
}
BENCHMARK(BM_FacetTorus)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#ifdef BENCH_WITH_OCCT_MESH
void BM_OcctTorus(benchmark::State &state) {
  const double deviation = state.range(0) == 0 ? 0.01 : 0.001;
  int64_t triangles = 0;
  for (auto _ : state) {
    TopoDS_Shape torus = BRepPrimAPI_MakeTorus(k_major, k_minor).Shape();
    BRepMesh_IncrementalMesh mesher(torus, deviation, Standard_False, 0.5, Standard_False);
    triangles = 0;
    for (TopExp_Explorer e(torus, TopAbs_FACE); e.More(); e.Next()) {
      TopLoc_Location location;
      Handle(Poly_Triangulation) t = BRep_Tool::Triangulation(TopoDS::Face(e.Current()), location);
      if (!t.IsNull()) triangles += t->NbTriangles();
    }
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["deviation"] = deviation;
}
BENCHMARK(BM_OcctTorus)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
