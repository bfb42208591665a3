// The boolean operation on swept solids through op_boolean: the union of the blocks [0,10]^3 and
// [5,15]^3 (volume 1875), the block [0,10]^3 less the cylinder of radius 3 about the vertical line
// through (5, 5) from z = -1 to 11 (volume 1000 - 90 pi), and the block less the torus of radii 3
// and 1 about (5, 5, 5) (volume 1000 - 6 pi^2); faces on one surface: the cylinder of radius 3
// about that line from z = 0 to 10 united with its copy, the plate [0,10]^2 x [0,2] with a boss of
// radius 3 standing on it to z = 8, and the plate less a blind hole of that radius 1 deep; a cone
// about the line y = 0, z = 0.7 (radius 2 at x = -3, apex at x = 3) united with the frustum drafted
// from the unit circle by -0.3 over a height of 2, which cross along two loops through the
// frustum's side and floor (no closed form: the peer's area must be the kernel's). Building the bodies and deleting the result are not
// timed; items are booleans. A case the kernel cannot combine is skipped with its code. Where
// OpenCASCADE is installed (KERNEL_BENCH_OCCT_BOOLEAN), BRepAlgoAPI_Fuse and BRepAlgoAPI_Cut combine
// the same solids made by BRepPrimAPI; before timing the peer's volume must be the closed form and
// its area the kernel's (or the closed form where the kernel has no result), which the counter
// "agree" reports.

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "model/objects/change_step.h"
#include "model/objects/op_result.h"
#include "model/topology/body.h"
#include "curveint/area/area_properties.h"
#include "operations/boolean/boolean_operation.h"
#include "operations/tidying/delete_by_type.h"
#include "tests/faceter/host/boolean_test_bodies.h"

#if defined(KERNEL_BENCH_OCCT_BOOLEAN) && __has_include(<BRepAlgoAPI_Fuse.hxx>)
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <GProp_GProps.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
#include <gp_Pnt.hxx>
#define BENCH_WITH_OCCT 1
#endif

namespace {

constexpr double PI = std::numbers::pi;
namespace bodies = boolean_test_bodies;

struct BooleanCase {
  const char *name;
  std::function<Body *()> blank, tool;
  int operation;
  double volume, area;  // closed forms, or not a number where there is none
};

// The height of the crossing cone's axis above the frustum's floor.
constexpr double k_cone_axis_height = 0.7;

const BooleanCase k_cases[] = {
    {"union_blocks", [] { return bodies::block({0, 0, 0}, {10, 10, 10}); },
     [] { return bodies::block({5, 5, 5}, {15, 15, 15}); }, BOOLEAN_UNION, 1875.0, 1050.0},
    {"block_less_cylinder", [] { return bodies::block({0, 0, 0}, {10, 10, 10}); },
     [] { return bodies::cylinder(5, 5, 3, -1, 11); }, BOOLEAN_SUBTRACTION, 1000.0 - 90.0 * PI,
     600.0 - 18.0 * PI + 60.0 * PI},
    {"block_less_torus", [] { return bodies::block({0, 0, 0}, {10, 10, 10}); },
     [] { return bodies::torus({5, 5, 5}, 3, 1); }, BOOLEAN_SUBTRACTION, 1000.0 - 6.0 * PI * PI,
     600.0 + 12.0 * PI * PI},
    {"union_cylinder_copy", [] { return bodies::cylinder(5, 5, 3, 0, 10); },
     [] { return bodies::cylinder(5, 5, 3, 0, 10); }, BOOLEAN_UNION, 90.0 * PI, 78.0 * PI},
    {"plate_with_boss", [] { return bodies::block({0, 0, 0}, {10, 10, 2}); },
     [] { return bodies::cylinder(5, 5, 3, 2, 8); }, BOOLEAN_UNION, 200.0 + 54.0 * PI, 280.0 + 36.0 * PI},
    {"plate_less_blind_hole", [] { return bodies::block({0, 0, 0}, {10, 10, 2}); },
     [] { return bodies::cylinder(5, 5, 3, 1, 2); }, BOOLEAN_SUBTRACTION, 200.0 - 9.0 * PI, 280.0 + 6.0 * PI},
    {"union_crossing_cones", [] { return bodies::drafted_frustum(); },
     [] {
       const double h = k_cone_axis_height;
       return bodies::revolved_polygon({{-3, 0, h}, {3, 0, h}, {-3, 0, h + 2}}, {0, 0, h}, Vector3(1, 0, 0));
     },
     BOOLEAN_UNION, std::nan(""), std::nan("")},
};

void make_pair(const BooleanCase &c, Body **blank, Body **tool) {
  change_step_begin(0);
  *blank = c.blank();
  *tool = c.tool();
  change_step_end(1, 0);
}

void discard(Body *body) {
  change_step_begin(0);
  delete_body(body);
  change_step_end(1, 0);
}

// The kernel's result's area, or a negative code when the boolean failed.
double kernel_area(const BooleanCase &c) {
  Body *blank = nullptr, *tool = nullptr;
  make_pair(c, &blank, &tool);
  OpResult result;
  Body *out = nullptr;
  if (op_boolean(&result, blank, tool, c.operation, &out)->code != 0 || out == nullptr) {
    return -static_cast<double>(result.code);
  }
  change_step_begin(0);
  double error = 0.0;
  AreaMoments moments;
  area_properties(&moments, out, 1e-10, &error);
  change_step_end(1, 0);
  discard(out);
  return moments.area();
}

void run_kernel(benchmark::State &state, const BooleanCase &c) {
  const double area = kernel_area(c);
  if (area < 0.0) {
    state.SkipWithError(("the kernel's boolean fails with code " + std::to_string(static_cast<int>(-area))).c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    Body *blank = nullptr, *tool = nullptr;
    make_pair(c, &blank, &tool);
    OpResult result;
    Body *out = nullptr;
    state.ResumeTiming();
    benchmark::DoNotOptimize(op_boolean(&result, blank, tool, c.operation, &out));
    state.PauseTiming();
    discard(out);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["area"] = area;
  state.counters["area_error"] = std::fabs(area - c.area) / c.area;
}

template <int I>
void BM_Kernel_Boolean(benchmark::State &state) {
  run_kernel(state, k_cases[I]);
}
BENCHMARK(BM_Kernel_Boolean<0>)->Name("spl/union_blocks")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kernel_Boolean<1>)->Name("spl/block_less_cylinder")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kernel_Boolean<2>)->Name("spl/block_less_torus")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kernel_Boolean<3>)->Name("spl/union_cylinder_copy")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kernel_Boolean<4>)->Name("spl/plate_with_boss")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kernel_Boolean<5>)->Name("spl/plate_less_blind_hole")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kernel_Boolean<6>)->Name("spl/union_crossing_cones")->Unit(benchmark::kMicrosecond);

#ifdef BENCH_WITH_OCCT
// The cylinder of radius 3 about the vertical line through (5, 5), from z0 to z1.
TopoDS_Shape occt_cylinder(double z0, double z1) {
  return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(5, 5, z0), gp_Dir(0, 0, 1)), 3.0, z1 - z0).Shape();
}

TopoDS_Shape occt_blank(int index) {
  switch (index) {
    case 3:
      return occt_cylinder(0, 10);
    case 4:
    case 5:
      return BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(10, 10, 2)).Shape();
    case 6:
      return BRepPrimAPI_MakeCone(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 1.0, 1.0 - 2.0 * std::tan(0.3), 2.0)
          .Shape();
    default:
      return BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(10, 10, 10)).Shape();
  }
}

TopoDS_Shape occt_tool(int index) {
  switch (index) {
    case 0:
      return BRepPrimAPI_MakeBox(gp_Pnt(5, 5, 5), gp_Pnt(15, 15, 15)).Shape();
    case 1:
      return occt_cylinder(-1, 11);
    case 2:
      return BRepPrimAPI_MakeTorus(gp_Ax2(gp_Pnt(5, 5, 5), gp_Dir(0, 0, 1)), 3.0, 1.0).Shape();
    case 3:
      return occt_cylinder(0, 10);
    case 4:
      return occt_cylinder(2, 8);
    case 6:
      return BRepPrimAPI_MakeCone(gp_Ax2(gp_Pnt(-3, 0, k_cone_axis_height), gp_Dir(1, 0, 0)), 2.0, 0.0, 6.0).Shape();
    default:
      return occt_cylinder(1, 2);
  }
}

TopoDS_Shape occt_combine(const TopoDS_Shape &a, const TopoDS_Shape &b, int operation) {
  if (operation == BOOLEAN_UNION) return BRepAlgoAPI_Fuse(a, b).Shape();
  return BRepAlgoAPI_Cut(a, b).Shape();
}

template <int I>
void BM_Occt_Boolean(benchmark::State &state) {
  const int index = I;
  const BooleanCase &c = k_cases[index];
  const TopoDS_Shape blank = occt_blank(index), tool = occt_tool(index);
  const TopoDS_Shape shape = occt_combine(blank, tool, c.operation);
  GProp_GProps volume_props, surface_props;
  BRepGProp::VolumeProperties(shape, volume_props);
  BRepGProp::SurfaceProperties(shape, surface_props);
  const double kernel = kernel_area(c);
  const double area = kernel > 0.0 ? kernel : c.area;
  const bool agree = (std::isnan(c.volume) || std::fabs(volume_props.Mass() - c.volume) < 1e-6 * c.volume) &&
                     std::fabs(surface_props.Mass() - area) < 1e-6 * area;
  for (auto _ : state) benchmark::DoNotOptimize(occt_combine(blank, tool, c.operation));
  state.SetItemsProcessed(state.iterations());
  state.counters["agree"] = agree ? 1.0 : 0.0;
  state.counters["area"] = surface_props.Mass();
}

BENCHMARK(BM_Occt_Boolean<0>)->Name("occt/union_blocks")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Occt_Boolean<1>)->Name("occt/block_less_cylinder")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Occt_Boolean<2>)->Name("occt/block_less_torus")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Occt_Boolean<3>)->Name("occt/union_cylinder_copy")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Occt_Boolean<4>)->Name("occt/plate_with_boss")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Occt_Boolean<5>)->Name("occt/plate_less_blind_hole")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Occt_Boolean<6>)->Name("occt/union_crossing_cones")->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
