// Faceting whole bodies through the entry layer: a torus (major radius 5, minor radius 2) as one
// face without loops, a sphere (radius 2), a block 4 x 3 x 2 with a cylindrical through hole of
// radius 1, and the same torus revolved from its circle by the sweep (one face bounded by its two
// seam edges), each to chord deviations 0.1, 0.01 and 0.001, reporting the triangles made and the
// largest deviation of any triangle from the body's surfaces, sampled densely. Where
// OpenCASCADE's mesher is installed and enabled for this program (KERNEL_BENCH_OCCT_MESH),
// BRepMesh_IncrementalMesh runs on the same bodies (made with BRepPrimAPI_* and BRepAlgoAPI_Cut)
// at the same deflection in the same program, after ours, and reports the time ratio (ours over
// its) and the triangle ratio (ours over its).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

#include "faceter/facet_mesh.h"
#include "faceter/host/facet_entry.h"
#include "faceter/host/facet_entry_discard.h"
#include "faceter/host/facet_entry_mesh.h"
#include "faceter/host/facet_settings.h"
#include "faceter/model/mesh_handle.h"
#include "geometry/entities/sphere_surface.h"
#include "model/objects/change_step.h"
#include "model/topology/face.h"
#include "tests/faceter/host/boolean_test_bodies.h"
#include "tests/faceter/model/facet_test_bodies.h"

#if defined(KERNEL_BENCH_OCCT_MESH) && __has_include(<BRepMesh_IncrementalMesh.hxx>)
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax2.hxx>
#include <gp_Trsf.hxx>
#define BENCH_WITH_OCCT_MESH 1
#endif

namespace {

constexpr double k_major = 5.0, k_minor = 2.0, k_radius = 2.0;
constexpr double k_a = 4.0, k_b = 3.0, k_c = 2.0, k_hole = 1.0;
constexpr int k_levels = 3;
const double k_deviations[k_levels] = {0.1, 0.01, 0.001};

// The distance of a point from the body's curved surface (planes are met exactly).
double torus_distance(const double *p) { return std::fabs(std::hypot(std::hypot(p[0], p[1]) - k_major, p[2]) - k_minor); }
double sphere_distance(const double *p) { return std::fabs(std::hypot(p[0], p[1], p[2]) - k_radius); }
double hole_distance(const double *p) { return std::fabs(std::hypot(p[0] - k_a / 2, p[1] - k_b / 2) - k_hole); }

struct BodyKind {
  const char *name;
  std::function<BuiltBody()> build;
  double (*distance)(const double *);
  // Only triangles whose corners all lie on the curved surface are measured: the others lie in
  // planes.
  bool planes_too;
};

constexpr int k_body_count = 4;
const BodyKind k_bodies[k_body_count] = {
    {"torus",
     [] { return body_of_faces(torus_build(k_major, k_minor)); },
     torus_distance, false},
    {"sphere",
     [] {
       const Point3 centre(0, 0, 0);
       return body_of_faces({new Face(nullptr, nullptr, new SphereSurface(&centre, k_radius), 0)});
     },
     sphere_distance, false},
    {"holed_block", [] { return body_of_faces(holed_block_build(k_a, k_b, k_c, k_hole)); }, hole_distance, true},
    {"revolved_torus",
     [] {
       Body *body = boolean_test_bodies::torus({0, 0, 0}, k_major, k_minor);
       return BuiltBody{body, {}};
     },
     torus_distance, false},
};

// The largest distance from the surface of points spread over the triangle.
double triangle_deviation(double (*distance)(const double *), bool planes_too, const double *a, const double *b,
                          const double *c) {
  if (planes_too && (distance(a) > 1e-9 || distance(b) > 1e-9 || distance(c) > 1e-9)) return 0.0;
  constexpr int k = 6;
  double worst = 0.0;
  for (int i = 0; i <= k; ++i)
    for (int j = 0; i + j <= k; ++j) {
      const double s = double(i) / k, t = double(j) / k, w = 1.0 - s - t;
      double q[3];
      for (int m = 0; m < 3; ++m) q[m] = w * a[m] + s * b[m] + t * c[m];
      worst = std::max(worst, distance(q));
    }
  return worst;
}

double milliseconds_per_iteration(std::chrono::steady_clock::time_point start, const benchmark::State &state) {
  const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  return state.iterations() > 0 ? spent.count() / static_cast<double>(state.iterations()) : 0.0;
}

// Ours for each body and deviation, for the peer's ratios.
double g_ours_ms[k_body_count][k_levels] = {};
int64_t g_ours_triangles[k_body_count][k_levels] = {};

void BM_FacetBody(benchmark::State &state) {
  const int which = static_cast<int>(state.range(0)), level = static_cast<int>(state.range(1));
  const BodyKind &kind = k_bodies[which];
  // The bodies, settings and facets live in one step rolled back at the end.
  change_step_begin(0);
  facet_init();
  const BuiltBody body = kind.build();
  FacetSettings *settings = nullptr;
  facet_settings_create(&settings);
  facet_settings_set(settings, 0.0, 0.0, k_deviations[level], 0.0, 0.0, 0.0, 0, 0, 1);
  facet_set_body_settings(body.body, settings, 0);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    facet_discard_body(body.body);
    facet_body(body.body);
  }
  g_ours_ms[which][level] = milliseconds_per_iteration(start, state);
  // The answer is measured after the loop, outside the time that counts.
  MeshHandle *mesh = nullptr;
  facet_body_mesh(body.body, &mesh, 0);
  int64_t triangles = 0;
  double worst = 0.0;
  if (mesh != nullptr && mesh->mesh != nullptr)
    for (auto *p = static_cast<FacetPolygon *>(mesh->mesh->polygons.head); p != nullptr; p = p->next) {
      const FacetVertex *v[3];
      int n = 0;
      for (auto *u = static_cast<FacetVertexUse *>(p->uses.head); u != nullptr && n < 3; u = u->next) v[n++] = u->vertex;
      ++triangles;
      if (n == 3)
        worst = std::max(worst, triangle_deviation(kind.distance, kind.planes_too, v[0]->position, v[1]->position,
                                                   v[2]->position));
    }
  MeshHandle::discard(mesh);
  facet_term();
  change_step_end(0, 1);
  g_ours_triangles[which][level] = triangles;
  state.SetLabel(kind.name);
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["deviation"] = k_deviations[level];
  state.counters["worst_deviation"] = worst;
}
BENCHMARK(BM_FacetBody)->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

#ifdef BENCH_WITH_OCCT_MESH
TopoDS_Shape occt_body(int which) {
  if (which == 0 || which == 3) return BRepPrimAPI_MakeTorus(k_major, k_minor).Shape();
  if (which == 1) return BRepPrimAPI_MakeSphere(k_radius).Shape();
  const TopoDS_Shape block = BRepPrimAPI_MakeBox(k_a, k_b, k_c).Shape();
  const TopoDS_Shape drill =
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(k_a / 2, k_b / 2, -1.0), gp_Dir(0, 0, 1)), k_hole, k_c + 2.0).Shape();
  return BRepAlgoAPI_Cut(block, drill).Shape();
}

void BM_OcctBody(benchmark::State &state) {
  const int which = static_cast<int>(state.range(0)), level = static_cast<int>(state.range(1));
  const BodyKind &kind = k_bodies[which];
  const double deviation = k_deviations[level];
  int64_t triangles = 0;
  double worst = 0.0;
  const TopoDS_Shape last = occt_body(which);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // The mesher keeps a triangulation that is already fine enough: it goes first, as ours
    // discards the body's facets first.
    BRepTools::Clean(last);
    BRepMesh_IncrementalMesh mesher(last, deviation, Standard_False, 0.5, Standard_False);
  }
  const double ms = milliseconds_per_iteration(start, state);
  // The peer's last answer is checked after the loop, outside the time that counts.
  for (TopExp_Explorer e(last, TopAbs_FACE); e.More(); e.Next()) {
    TopLoc_Location location;
    Handle(Poly_Triangulation) t = BRep_Tool::Triangulation(TopoDS::Face(e.Current()), location);
    if (t.IsNull()) continue;
    triangles += t->NbTriangles();
    const gp_Trsf moved = location.Transformation();
    for (int i = 1; i <= t->NbTriangles(); ++i) {
      int n[3];
      t->Triangle(i).Get(n[0], n[1], n[2]);
      double p[3][3];
      for (int k = 0; k < 3; ++k) {
        const gp_Pnt q = t->Node(n[k]).Transformed(moved);
        p[k][0] = q.X(), p[k][1] = q.Y(), p[k][2] = q.Z();
      }
      worst = std::max(worst, triangle_deviation(kind.distance, kind.planes_too, p[0], p[1], p[2]));
    }
  }
  state.SetLabel(kind.name);
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["deviation"] = deviation;
  state.counters["worst_deviation"] = worst;
  if (g_ours_ms[which][level] > 0.0 && triangles > 0) {
    state.counters["time_ratio"] = g_ours_ms[which][level] / ms;
    state.counters["triangle_ratio"] = static_cast<double>(g_ours_triangles[which][level]) / triangles;
  }
}
BENCHMARK(BM_OcctBody)->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
#endif

}  // namespace
