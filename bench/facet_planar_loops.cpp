// Faceting bodies whose planar faces have long or many boundary loops, through the entry layer:
// prisms of 128 to 4096 sides over a regular polygon and plates with 1 to 256 round holes (a k x k
// grid, pitch 1, radius 0.2), each swept. Every mesh is checked after the timed loop (the merged
// mesh closed by vertex identity, its volume within area x deviation of exact) and its triangles
// reported. Where OpenCASCADE's mesher is installed (KERNEL_BENCH_OCCT_MESH),
// BRepMesh_IncrementalMesh runs on the same bodies (made with BRepBuilderAPI and
// BRepPrimAPI_MakePrism) at the same deflection in the same program, after ours, and reports
// ours_over_peer (our time over its time) and the triangle ratio (ours over its).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "faceter/host/facet_entry.h"
#include "faceter/host/facet_entry_discard.h"
#include "faceter/host/facet_entry_mesh.h"
#include "faceter/host/facet_settings.h"
#include "faceter/model/mesh_handle.h"
#include "model/objects/change_step.h"
#include "tests/faceter/host/body_mesh_measures.h"
#include "tests/faceter/host/planar_test_bodies.h"
#include "tests/curveint/area/area_in_step.h"

#if defined(KERNEL_BENCH_OCCT_MESH) && __has_include(<BRepMesh_IncrementalMesh.hxx>)
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#define BENCH_WITH_OCCT_MESH 1
#endif

namespace {

constexpr double k_hole_radius = 0.2;
const double k_deviations[2] = {0.01, 0.001};
// Prisms: sides; plates: holes along a side.
constexpr int k_sides[6] = {128, 256, 512, 1024, 2048, 4096};
constexpr int k_grid[5] = {1, 2, 4, 8, 16};

// kind 0: prism of k_sides[size]; kind 1: plate of k_grid[size]^2 holes.
Body *build(int kind, int size) {
  return kind == 0 ? planar_test_bodies::prism(k_sides[size])
                   : planar_test_bodies::holed_plate(k_grid[size], k_hole_radius);
}

double exact_volume(int kind, int size) {
  if (kind == 0) return 0.5 * k_sides[size] * std::sin(2.0 * M_PI / k_sides[size]);
  const double k = k_grid[size];
  return k * k * (1.0 - M_PI * k_hole_radius * k_hole_radius);
}

double milliseconds_per_iteration(std::chrono::steady_clock::time_point start, const benchmark::State &state) {
  const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  return state.iterations() > 0 ? spent.count() / static_cast<double>(state.iterations()) : 0.0;
}

// Ours for each kind, size and deviation, for the peer's ratios.
double g_ours_ms[2][6][2] = {};
double g_ours_triangles[2][6][2] = {};

void facet_case(benchmark::State &state, int kind) {
  const int size = static_cast<int>(state.range(0)), level = static_cast<int>(state.range(1));
  const double deviation = k_deviations[level];
  // The body, settings and facets live in one step rolled back at the end.
  change_step_begin(0);
  facet_init();
  Body *body = build(kind, size);
  const double area = area_in_step::area_of(body);
  FacetSettings *settings = nullptr;
  facet_settings_create(&settings);
  facet_settings_set(settings, 0.0, 0.0, deviation, 0.0, 0.0, 0.0, 0, 0, 1);
  facet_set_body_settings(body, settings, 0);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    facet_discard_body(body);
    facet_body(body);
  }
  g_ours_ms[kind][size][level] = milliseconds_per_iteration(start, state);
  // The answer is checked after the loop, outside the time that counts.
  MeshHandle *merged = nullptr;
  facet_body_mesh(body, &merged, 1);
  const body_mesh_measures::Topology t = body_mesh_measures::topology_of(merged, false);
  const double volume_error = std::fabs(body_mesh_measures::volume_of(merged) - exact_volume(kind, size));
  MeshHandle::discard(merged);
  facet_term();
  change_step_end(0, 1);
  if (t.bad_edges != 0 || t.border_edges != 0 || volume_error > area * deviation)
    state.SkipWithError("the merged mesh is not closed or misses the volume");
  g_ours_triangles[kind][size][level] = static_cast<double>(t.polygons);
  state.counters["triangles"] = static_cast<double>(t.polygons);
  state.counters["boundary_points"] = static_cast<double>(t.vertices);
  state.counters["deviation"] = deviation;
}

void BM_FacetPrism(benchmark::State &state) { facet_case(state, 0); }
void BM_FacetPlate(benchmark::State &state) { facet_case(state, 1); }
BENCHMARK(BM_FacetPrism)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FacetPlate)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMillisecond);

#ifdef BENCH_WITH_OCCT_MESH
TopoDS_Shape occt_body(int kind, int size) {
  if (kind == 0) {
    const int n = k_sides[size];
    BRepBuilderAPI_MakePolygon polygon;
    for (int i = 0; i < n; ++i) {
      const double a = 2.0 * M_PI * i / n;
      polygon.Add(gp_Pnt(std::cos(a), std::sin(a), 0.0));
    }
    polygon.Close();
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(polygon.Wire());
    return BRepPrimAPI_MakePrism(face, gp_Vec(0, 0, 1)).Shape();
  }
  const int k = k_grid[size];
  BRepBuilderAPI_MakePolygon outer(gp_Pnt(0, 0, 0), gp_Pnt(k, 0, 0), gp_Pnt(k, k, 0), gp_Pnt(0, k, 0), Standard_True);
  BRepBuilderAPI_MakeFace face(outer.Wire());
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j) {
      const gp_Circ circle(gp_Ax2(gp_Pnt(i + 0.5, j + 0.5, 0), gp_Dir(0, 0, 1)), k_hole_radius);
      const TopoDS_Wire wire = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(circle).Edge()).Wire();
      face.Add(TopoDS::Wire(wire.Reversed()));
    }
  return BRepPrimAPI_MakePrism(face.Face(), gp_Vec(0, 0, 1)).Shape();
}

void occt_case(benchmark::State &state, int kind) {
  const int size = static_cast<int>(state.range(0)), level = static_cast<int>(state.range(1));
  const double deviation = k_deviations[level];
  const TopoDS_Shape shape = occt_body(kind, size);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // The mesher keeps a triangulation that is already fine enough: it goes first.
    BRepTools::Clean(shape);
    BRepMesh_IncrementalMesh mesher(shape, deviation, Standard_False, 0.5, Standard_False);
  }
  const double ms = milliseconds_per_iteration(start, state);
  int64_t triangles = 0;
  for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) {
    TopLoc_Location location;
    Handle(Poly_Triangulation) t = BRep_Tool::Triangulation(TopoDS::Face(e.Current()), location);
    if (!t.IsNull()) triangles += t->NbTriangles();
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["deviation"] = deviation;
  if (g_ours_ms[kind][size][level] > 0.0 && triangles > 0 && ms > 0.0) {
    state.counters["ours_over_peer"] = g_ours_ms[kind][size][level] / ms;
    state.counters["triangle_ratio"] = g_ours_triangles[kind][size][level] / static_cast<double>(triangles);
  }
}

void BM_OcctPrism(benchmark::State &state) { occt_case(state, 0); }
void BM_OcctPlate(benchmark::State &state) { occt_case(state, 1); }
BENCHMARK(BM_OcctPrism)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OcctPlate)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMillisecond);
#endif

}  // namespace
