// Planar offset of a closed profile of 100 pieces: a regular 50-gon of circumradius 10 with every
// corner rounded by a tangent arc of radius 0.5, offset outwards by 0.25 (the arcs grow) and
// inwards by 0.75 (the arcs are offset past their centres and trimmed away, the corners left
// sharp). Building the profile and rolling the step back are not timed; items are offsets. Where
// OpenCASCADE is installed (KERNEL_BENCH_OCCT_OFFSET) BRepOffsetAPI_MakeOffset offsets the same
// face with arc joins; before timing, its length must be the kernel's, which the counter "agree"
// reports.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "model/topology/wire.h"
#include "operations/offsets/offset_profile.h"
#include "tests/operations/offsets/offset_profile_support.h"

#if defined(KERNEL_BENCH_OCCT_OFFSET) && __has_include(<BRepOffsetAPI_MakeOffset.hxx>)
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepGProp.hxx>
#include <BRepOffsetAPI_MakeOffset.hxx>
#include <GProp_GProps.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#define BENCH_WITH_OCCT 1
#endif

namespace {

using offset_profile_support::ProfileStep;

constexpr double PI = std::numbers::pi;
constexpr int SIDES = 50;
constexpr double CIRCUMRADIUS = 10.0;
constexpr double FILLET = 0.5;
constexpr double OUTWARDS = 0.25;
constexpr double INWARDS = -0.75;

Point3 corner(int k) {
  const double angle = 2.0 * PI * k / SIDES;
  return Point3(CIRCUMRADIUS * std::cos(angle), CIRCUMRADIUS * std::sin(angle), 0);
}

// p moved toward q by length.
Point3 toward(const Point3 &p, const Point3 &q, double length) {
  const double dx = q.x - p.x, dy = q.y - p.y, n = std::hypot(dx, dy);
  return Point3(p.x + length * dx / n, p.y + length * dy / n, 0);
}

// The rounded polygon, counter-clockwise about +z: each side, then the arc about the corner after it.
std::vector<ProfileStep> rounded_polygon() {
  const double half_turn = PI / SIDES;
  const double back = FILLET * std::tan(half_turn);   // corner to tangent point
  const double inset = FILLET / std::cos(half_turn);  // corner to the arc's centre
  std::vector<ProfileStep> steps;
  for (int i = 0; i < SIDES; ++i) {
    const Point3 v = corner(i), w = corner(i + 1);
    const Point3 centre(w.x * (1.0 - inset / CIRCUMRADIUS), w.y * (1.0 - inset / CIRCUMRADIUS), 0);
    steps.push_back(ProfileStep{toward(v, w, back)});
    steps.push_back(ProfileStep{toward(w, v, back), 1, centre});
  }
  return steps;
}

// The closed forms: the profile's length, and its offsets' (outwards the arcs grow by the
// distance all round; inwards the sides meet at the corners of the sharp 50-gon offset inwards).
double profile_length() {
  const double side = 2.0 * CIRCUMRADIUS * std::sin(PI / SIDES);
  return SIDES * (side - 2.0 * FILLET * std::tan(PI / SIDES)) + 2.0 * PI * FILLET;
}

double offset_length(double d) {
  if (d > 0.0) return profile_length() + 2.0 * PI * d;
  // The straight sides lie on the sharp polygon's, so the inner offset is the sharp polygon offset
  // inwards by |d|: its corners lie farther than |d| from the arcs.
  const double inradius = CIRCUMRADIUS * std::cos(PI / SIDES) + d;
  return 2.0 * SIDES * inradius * std::tan(PI / SIDES);
}

double kernel_length(double d) {
  change_step_begin(0);
  Body *result = sweep_segment_side_edges(offset_profile_support::profile_body(rounded_polygon(), true), d,
                                          Vector3(0, 0, 1), OFFSET_CORNER_ARC, 0);
  const double length = result->first_wire != nullptr && result->first_wire->next == nullptr
                            ? offset_profile_support::measure_wire(result->first_wire).length
                            : -1.0;
  change_step_end(0, 1);
  return length;
}

void run_kernel(benchmark::State &state, double d) {
  for (auto _ : state) {
    state.PauseTiming();
    change_step_begin(0);
    Body *profile = offset_profile_support::profile_body(rounded_polygon(), true);
    state.ResumeTiming();
    benchmark::DoNotOptimize(sweep_segment_side_edges(profile, d, Vector3(0, 0, 1), OFFSET_CORNER_ARC, 0));
    state.PauseTiming();
    change_step_end(0, 1);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
  const double length = kernel_length(d);
  state.counters["length"] = length;
  state.counters["closed_form"] = std::fabs(length - offset_length(d)) < 1e-9 ? 1.0 : 0.0;
}

void BM_Kernel_Outwards(benchmark::State &state) { run_kernel(state, OUTWARDS); }
void BM_Kernel_Inwards(benchmark::State &state) { run_kernel(state, INWARDS); }

BENCHMARK(BM_Kernel_Outwards)->Name("spl/rounded_50gon_out_0.25")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kernel_Inwards)->Name("spl/rounded_50gon_in_0.75")->Unit(benchmark::kMicrosecond);

#ifdef BENCH_WITH_OCCT
gp_Pnt peer_point(const Point3 &p) { return gp_Pnt(p.x, p.y, p.z); }

TopoDS_Face peer_face() {
  const std::vector<ProfileStep> steps = rounded_polygon();
  BRepBuilderAPI_MakeWire wire;
  for (size_t i = 0; i < steps.size(); ++i) {
    const gp_Pnt from = peer_point(steps[i].from), to = peer_point(steps[(i + 1) % steps.size()].from);
    if (steps[i].turn == 0) {
      wire.Add(BRepBuilderAPI_MakeEdge(from, to).Edge());
    } else {
      const gp_Circ circle(gp_Ax2(peer_point(steps[i].centre), gp_Dir(0, 0, 1)), FILLET);
      wire.Add(BRepBuilderAPI_MakeEdge(circle, from, to).Edge());
    }
  }
  return BRepBuilderAPI_MakeFace(wire.Wire(), Standard_True).Face();
}

TopoDS_Shape peer_offset(const TopoDS_Face &face, double value) {
  BRepOffsetAPI_MakeOffset offset(face, GeomAbs_Arc);
  offset.Perform(value);
  return offset.IsDone() ? offset.Shape() : TopoDS_Shape();
}

void run_occt(benchmark::State &state, double d) {
  const TopoDS_Face face = peer_face();
  // The peer's sign for outwards is read off its answer, as its length is checked.
  GProp_GProps probe;
  BRepGProp::LinearProperties(peer_offset(face, 0.1), probe);
  const double outwards = probe.Mass() > profile_length() ? 1.0 : -1.0;
  GProp_GProps props;
  BRepGProp::LinearProperties(peer_offset(face, outwards * d), props);
  const double kernel = kernel_length(d);
  for (auto _ : state) benchmark::DoNotOptimize(peer_offset(face, outwards * d));
  state.SetItemsProcessed(state.iterations());
  state.counters["agree"] = std::fabs(props.Mass() - kernel) < 1e-9 ? 1.0 : 0.0;
  state.counters["length"] = props.Mass();
}

void BM_Occt_Outwards(benchmark::State &state) { run_occt(state, OUTWARDS); }
void BM_Occt_Inwards(benchmark::State &state) { run_occt(state, INWARDS); }

BENCHMARK(BM_Occt_Outwards)->Name("occt/rounded_50gon_out_0.25")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Occt_Inwards)->Name("occt/rounded_50gon_in_0.75")->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
