// Sweeping without draft through the host entries: a 4 x 3 rectangle extruded by (0, 0, 5), and the
// rectangle [2, 4] x [0, 3] of the xz-plane revolved fully about the z axis. Building the profile
// and rolling the step back are not timed; items are sweeps. Where OpenCASCADE is installed
// (KERNEL_BENCH_OCCT_SWEEP) BRepPrimAPI_MakePrism and BRepPrimAPI_MakeRevol sweep the same faces;
// before timing the peer's volume must be the closed form (60 and 36 pi) and its area the kernel's,
// which the counter "agree" reports.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "geometry/surfaces/plane_def.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/wire.h"
#include "curveint/area/area_properties.h"
#include "operations/building/loops_from_edges.h"
#include "operations/edges/wire_building.h"
#include "sweep/sweep_entries.h"
#include "geometry/entities/line_curve.h"

#if defined(KERNEL_BENCH_OCCT_SWEEP) && __has_include(<BRepPrimAPI_MakePrism.hxx>)
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <GProp_GProps.hxx>
#include <gp_Ax1.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>
// Set only when the build asks for the peer and its headers are found, so the peer code below has
// a single condition to test.
#define BENCH_WITH_OCCT 1
#endif

namespace {

constexpr double PI = std::numbers::pi;
// Corners are listed once, without repeating the first; wire_through and occt_face each close the
// loop themselves. This one runs counter-clockwise seen from above.
const std::vector<Point3> k_prism_profile = {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}};
const std::vector<Point3> k_revolve_profile = {{2, 0, 0}, {4, 0, 0}, {4, 0, 3}, {2, 0, 3}};
// 4 * 3 * 5 = 60.
constexpr double k_prism_volume = 60.0;
// A ring between radii 2 and 4, of height 3: pi * (16 - 4) * 3 = 36 pi.
constexpr double k_revolve_volume = 36.0 * PI;

// Makes a closed wire with one point and one line for each corner. Neighbouring corners must
// differ, as each line takes its direction from their difference. The callers run this inside a
// change step, which rolls the new entities back.
Body *wire_through(const std::vector<Point3> &corners) {
  std::vector<PointEntity *> points;
  std::vector<CurveEntity *> curves;
  const size_t n = corners.size();
  for (size_t i = 0; i < n; ++i) {
    const Point3 &a = corners[i], &b = corners[(i + 1) % n];
    points.push_back(new PointEntity(a));
    const UnitVector3 direction(Vector3(b.x - a.x, b.y - a.y, b.z - a.z));
    curves.push_back(new LineCurve(&a, &direction));
  }
  return make_wire_body(nullptr, 1, static_cast<int>(n), points.data(), curves.data());
}

// The rectangle as a two-sided sheet on z = 0; the half-edge of its upward face.
HalfEdge *prism_profile(Body **body) {
  *body = wire_through(k_prism_profile);
  const Point3 origin(0, 0, 0);
  const Vector3 up(0, 0, 1), down(0, 0, -1);
  const PlaneDef front(&origin, &up), back(&origin, &down);
  // Both calls add to the same list, and the caller needs the upward face, so the front sheet has
  // to be made first to stand at index 0.
  ObjectList faces;
  sheet_from_wire_loops(*body, &front, &faces);
  cover_free_boundaries(*body, &back, &faces);
  return static_cast<Face *>(faces.get(0))->first_loop->first_half_edge;
}

int kernel_prism(HalfEdge *profile) {
  const Vector3 path(0, 0, 5);
  return sweep_along_vector_in_step(profile, 0, &path, nullptr, 0, 0);
}

// A turn of 2 pi matches the peer's revolution, which is given no angle and so goes all the way
// round.
int kernel_revolve(HalfEdge *profile) {
  const Point3 origin(0, 0, 0);
  const Vector3 z(0, 0, 1);
  const double turn = 2.0 * PI;
  const int exact = 0;
  return sweep_about_axis_in_step(profile, &origin, &z, &turn, &exact, nullptr, 0, 0);
}

// The accuracy of 1e-10 is far finer than the 1e-6 used to compare with the peer, so the
// measurement itself does not decide the agreement.
double area_of(Body *body) {
  double error = 0.0;
  AreaMoments area;
  area_properties(&area, body, 1e-10, &error);
  return area.area();
}

// The kernel's swept body's area, made and rolled back.
template <class Build, class Sweep>
double kernel_area(Build build, Sweep sweep) {
  change_step_begin(0);
  Body *body = nullptr;
  HalfEdge *profile = build(&body);
  sweep(profile);
  // The area has to be read before the step ends, because the rollback takes the body away. The
  // sweep works on the body that build returned, so the same pointer now leads to the swept
  // result.
  const double area = area_of(body);
  change_step_end(0, 1);
  return area;
}

// The revolution starts from the bare wire, without covering it by faces as the prism's profile
// is.
HalfEdge *revolve_profile(Body **body) {
  *body = wire_through(k_revolve_profile);
  return (*body)->first_wire->first_half_edge;
}

// Each sweep alters its profile, so every iteration opens a step, builds a fresh profile and rolls
// everything back, with the clock stopped for all but the sweep.
template <class Build, class Sweep>
void run_kernel(benchmark::State &state, Build build, Sweep sweep) {
  for (auto _ : state) {
    state.PauseTiming();
    change_step_begin(0);
    Body *body = nullptr;
    HalfEdge *profile = build(&body);
    state.ResumeTiming();
    benchmark::DoNotOptimize(sweep(profile));
    state.PauseTiming();
    change_step_end(0, 1);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
  // Measured on one more sweep after the timed loop, so it adds nothing to the reported time.
  state.counters["area"] = kernel_area(build, sweep);
}

void BM_Kernel_Prism(benchmark::State &state) { run_kernel(state, prism_profile, kernel_prism); }
void BM_Kernel_Revolve(benchmark::State &state) { run_kernel(state, revolve_profile, kernel_revolve); }

// The text after the slash must equal that of the peer's benchmark, or PeerReporter will not put
// the two in one row.
BENCHMARK(BM_Kernel_Prism)->Name("spl/prism_4x3_by_5")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kernel_Revolve)->Name("spl/revolve_full_turn")->Unit(benchmark::kMicrosecond);

#ifdef BENCH_WITH_OCCT
// Close adds the edge back to the first corner; Standard_True accepts only a planar face.
TopoDS_Face occt_face(const std::vector<Point3> &corners) {
  BRepBuilderAPI_MakePolygon polygon;
  for (const Point3 &c : corners) polygon.Add(gp_Pnt(c.x, c.y, c.z));
  polygon.Close();
  return BRepBuilderAPI_MakeFace(polygon.Wire(), Standard_True).Face();
}

// Sweeps once untimed to compare volume and area with the expected values, then times the sweep
// alone on the same face. A mismatch does not stop the run but shows as an "agree" of 0.
template <class Make>
void run_occt(benchmark::State &state, const std::vector<Point3> &corners, Make make, double volume,
              double kernel_surface) {
  const TopoDS_Face face = occt_face(corners);
  const TopoDS_Shape solid = make(face);
  GProp_GProps volume_props, surface_props;
  BRepGProp::VolumeProperties(solid, volume_props);
  BRepGProp::SurfaceProperties(solid, surface_props);
  // The volume's sign depends on the solid's orientation, so its size is compared. Tolerances are
  // relative: for the prism, volume 60 allows 6e-5 and area 2 * 12 + 14 * 5 = 94 allows 9.4e-5.
  const bool agree = std::fabs(std::fabs(volume_props.Mass()) - volume) < 1e-6 * volume &&
                     std::fabs(surface_props.Mass() - kernel_surface) < 1e-6 * kernel_surface;
  for (auto _ : state) benchmark::DoNotOptimize(make(face));
  state.SetItemsProcessed(state.iterations());
  state.counters["agree"] = agree ? 1.0 : 0.0;
  state.counters["area"] = surface_props.Mass();
}

// The kernel's own prism is made, measured and rolled back while the arguments are evaluated,
// before the peer does anything.
void BM_Occt_Prism(benchmark::State &state) {
  run_occt(state, k_prism_profile,
           [](const TopoDS_Face &face) { return BRepPrimAPI_MakePrism(face, gp_Vec(0, 0, 5)).Shape(); },
           k_prism_volume, kernel_area(prism_profile, kernel_prism));
}

void BM_Occt_Revolve(benchmark::State &state) {
  run_occt(state, k_revolve_profile,
           [](const TopoDS_Face &face) {
             return BRepPrimAPI_MakeRevol(face, gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1))).Shape();
           },
           k_revolve_volume, kernel_area(revolve_profile, kernel_revolve));
}

BENCHMARK(BM_Occt_Prism)->Name("occt/prism_4x3_by_5")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Occt_Revolve)->Name("occt/revolve_full_turn")->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
