// The boolean operation on swept solids through op_boolean: the union of the blocks [0,10]^3 and
// [5,15]^3 (volume 1875), the block [0,10]^3 less the cylinder of radius 3 about the vertical line
// through (5, 5) from z = -1 to 11 (volume 1000 - 90 pi), and the block less the torus of radii 3
// and 1 about (5, 5, 5) (volume 1000 - 6 pi^2); faces on one surface: the cylinder of radius 3
// about that line from z = 0 to 10 united with its copy, the plate [0,10]^2 x [0,2] with a boss of
// radius 3 standing on it to z = 8, and the plate less a blind hole of that radius 1 deep; spline
// faces: the prism over a quadratic arc united with and less a cylinder of radius 0.6 through it,
// a block and the ring revolved from a quadratic arc, and that ring united with and less a block
// (their volumes by quadrature of the plane sections); a cone about the line y = 0, z = 0.7 (radius
// 2 at x = -3, apex at x = 3) united with the frustum drafted from the unit circle by -0.3 over a
// height of 2, which cross along two loops through the frustum's side and floor (no closed form:
// the peer's area must be the kernel's). Building the bodies and deleting the result are not timed; items are
// booleans. A case the kernel cannot combine is skipped with its code. Where OpenCASCADE is
// installed (KERNEL_BENCH_OCCT_BOOLEAN), BRepAlgoAPI_Fuse and BRepAlgoAPI_Cut combine the same
// solids made by BRepPrimAPI; before timing the peer's volume must be the closed form and its
// area the kernel's (or the closed form where the kernel has no result), which the counter
// "agree" reports.

#include <benchmark/benchmark.h>

#include <algorithm>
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
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <GProp_GProps.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax1.hxx>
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
  double volume, area;  // closed forms; a volume not a number and an area of 0 where there is none
};

// Adaptive Simpson quadrature of f over [a, b] to an absolute tolerance, its depth bounded.
double integrate(const std::function<double(double)> &f, double a, double b, double tolerance, int depth = 40) {
  const double m = 0.5 * (a + b), fa = f(a), fm = f(m), fb = f(b);
  const std::function<double(double, double, double, double, double, double, double, int)> refine =
      [&](double lo, double hi, double flo, double fmid, double fhi, double whole, double tol, int left) {
        const double mid = 0.5 * (lo + hi), l = 0.5 * (lo + mid), r = 0.5 * (mid + hi);
        const double fl = f(l), fr = f(r);
        const double left_part = (mid - lo) / 6 * (flo + 4 * fl + fmid), right_part = (hi - mid) / 6 * (fmid + 4 * fr + fhi);
        if (left == 0 || std::fabs(left_part + right_part - whole) < 15 * tol)
          return left_part + right_part + (left_part + right_part - whole) / 15;
        return refine(lo, mid, flo, fl, fmid, left_part, tol / 2, left - 1) +
               refine(mid, hi, fmid, fr, fhi, right_part, tol / 2, left - 1);
      };
  return refine(a, b, fa, fm, fb, (b - a) / 6 * (fa + 4 * fm + fb), tolerance, depth);
}

// The spline prism's profile: below by the arc y = -x (2 - x) / 2, x in [0, 2].
double prism_arc(double x) { return -x * (2 - x) / 2; }
constexpr double PRISM_VOLUME = 14.0 / 3.0;

// The cylinder through the spline prism: radius 0.6 about the vertical line through (1, -0.3),
// from z = -1 to 2, so that the prism's height 1 lies within it.
constexpr double PRISM_CYLINDER_X = 1.0, PRISM_CYLINDER_Y = -0.3, PRISM_CYLINDER_R = 0.6;
constexpr double PRISM_CYLINDER_LOW = -1.0, PRISM_CYLINDER_HIGH = 2.0;
constexpr double QUADRATURE_TOLERANCE = 1e-13;

// The common volume of the prism and the cylinder: the area of the disc above the arc.
double prism_cylinder_common() {
  const double r = PRISM_CYLINDER_R;
  // x = centre + r sin t takes the square root out of the disc's chord.
  return integrate(
      [r](double t) {
        const double x = PRISM_CYLINDER_X + r * std::sin(t), half = r * std::cos(t);
        const double low = std::max(PRISM_CYLINDER_Y - half, prism_arc(x)), high = PRISM_CYLINDER_Y + half;
        return std::max(0.0, high - low) * r * std::cos(t);
      },
      -PI / 2, PI / 2, QUADRATURE_TOLERANCE);
}

// The spline ring: about z, between the radii 1 and 1 + z - z^2 / 2, z in [0, 2].
constexpr double RING_VOLUME = 8.0 * PI / 5.0;

// The common volume of the prism and the ring. The circle of radius rho in [1, 1.5] about the axis
// lies in the prism's profile from where it crosses the arc up to x = 0, and the ring reaches rho
// over the prism's heights z in [1 - sqrt(3 - 2 rho), 1]; rho = (3 - u^2) / 2 smooths the root.
double prism_ring_common() {
  return integrate(
      [](double u) {
        const double rho = (3 - u * u) / 2;
        // The arc's distance from the axis rises with x: bisect for the crossing.
        double lo = 0.0, hi = 2.0;
        for (int i = 0; i < 200 && hi - lo > 1e-16; ++i) {
          const double x = 0.5 * (lo + hi), y = prism_arc(x);
          (x * x + y * y < rho * rho ? lo : hi) = x;
        }
        const double x = 0.5 * (lo + hi);
        const double crossing = std::atan2(prism_arc(x), x);
        return (PI / 2 - crossing) * rho * u * u;
      },
      0.0, 1.0, QUADRATURE_TOLERANCE);
}

// The blocks through the prism and through the ring.
const Point3 k_prism_block_low(1, -1, 0.25), k_prism_block_high(3, 1, 0.75);
const Point3 k_ring_block_low(0.5, -0.5, 0.5), k_ring_block_high(2.5, 3, 1.5);

double block_volume(const Point3 &low, const Point3 &high) {
  return (high.x - low.x) * (high.y - low.y) * (high.z - low.z);
}

// The common volume of the prism and its block: the profile over x in [1, 2] between the arc and
// y = 1, 4 / 3, through the block's height.
constexpr double PRISM_BLOCK_COMMON = 4.0 / 3.0 * 0.5;

// The common volume of the ring and its block. A circle about the axis of radius rho >= 1 keeps
// the angles from -asin(0.5 / rho) to acos(0.5 / rho) within x >= 0.5 and y >= -0.5 (the block's
// far sides lie beyond the ring): a quarter turn, so at each height the block holds a quarter of
// the annulus between the radii 1 and R = 1 + z - z^2 / 2, and over z in [0.5, 1.5] the integral
// of R^2 - 1 is 361 / 320.
constexpr double RING_BLOCK_COMMON = PI / 4 * 361.0 / 320.0;

const double k_prism_cylinder_common = prism_cylinder_common();
const double k_prism_ring_common = prism_ring_common();
const double k_cylinder_volume =
    PI * PRISM_CYLINDER_R * PRISM_CYLINDER_R * (PRISM_CYLINDER_HIGH - PRISM_CYLINDER_LOW);

// The height of the crossing cone's axis above the frustum's floor.
constexpr double k_cone_axis_height = 0.7;

Body *prism_cylinder() {
  return bodies::cylinder(PRISM_CYLINDER_X, PRISM_CYLINDER_Y, PRISM_CYLINDER_R, PRISM_CYLINDER_LOW, PRISM_CYLINDER_HIGH);
}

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
    {"spline_prism_union_cylinder", bodies::spline_prism, prism_cylinder, BOOLEAN_UNION,
     PRISM_VOLUME + k_cylinder_volume - k_prism_cylinder_common, 0.0},
    {"spline_prism_less_cylinder", bodies::spline_prism, prism_cylinder, BOOLEAN_SUBTRACTION,
     PRISM_VOLUME - k_prism_cylinder_common, 0.0},
    {"spline_prism_union_ring", bodies::spline_prism, bodies::revolved_spline_ring, BOOLEAN_UNION,
     PRISM_VOLUME + RING_VOLUME - k_prism_ring_common, 0.0},
    {"spline_prism_less_ring", bodies::spline_prism, bodies::revolved_spline_ring, BOOLEAN_SUBTRACTION,
     PRISM_VOLUME - k_prism_ring_common, 0.0},
    {"spline_prism_union_block", bodies::spline_prism,
     [] { return bodies::block(k_prism_block_low, k_prism_block_high); }, BOOLEAN_UNION,
     PRISM_VOLUME + block_volume(k_prism_block_low, k_prism_block_high) - PRISM_BLOCK_COMMON, 0.0},
    {"spline_prism_less_block", bodies::spline_prism,
     [] { return bodies::block(k_prism_block_low, k_prism_block_high); }, BOOLEAN_SUBTRACTION,
     PRISM_VOLUME - PRISM_BLOCK_COMMON, 0.0},
    {"spline_ring_union_block", bodies::revolved_spline_ring,
     [] { return bodies::block(k_ring_block_low, k_ring_block_high); }, BOOLEAN_UNION,
     RING_VOLUME + block_volume(k_ring_block_low, k_ring_block_high) - RING_BLOCK_COMMON, 0.0},
    {"spline_ring_less_block", bodies::revolved_spline_ring,
     [] { return bodies::block(k_ring_block_low, k_ring_block_high); }, BOOLEAN_SUBTRACTION,
     RING_VOLUME - RING_BLOCK_COMMON, 0.0},
    {"union_crossing_cones", [] { return bodies::drafted_frustum(); },
     [] {
       const double h = k_cone_axis_height;
       return bodies::revolved_polygon({{-3, 0, h}, {3, 0, h}, {-3, 0, h + 2}}, {0, 0, h}, Vector3(1, 0, 0));
     },
     BOOLEAN_UNION, std::nan(""), 0.0},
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
  if (c.area > 0.0) state.counters["area_error"] = std::fabs(area - c.area) / c.area;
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
BENCHMARK(BM_Kernel_Boolean<6>)->Name("spl/spline_prism_union_cylinder")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kernel_Boolean<7>)->Name("spl/spline_prism_less_cylinder")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kernel_Boolean<8>)->Name("spl/spline_prism_union_ring")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kernel_Boolean<9>)->Name("spl/spline_prism_less_ring")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kernel_Boolean<10>)->Name("spl/spline_prism_union_block")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kernel_Boolean<11>)->Name("spl/spline_prism_less_block")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kernel_Boolean<12>)->Name("spl/spline_ring_union_block")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kernel_Boolean<13>)->Name("spl/spline_ring_less_block")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kernel_Boolean<14>)->Name("spl/union_crossing_cones")->Unit(benchmark::kMicrosecond);

#ifdef BENCH_WITH_OCCT
// The cylinder of radius 3 about the vertical line through (5, 5), from z0 to z1.
TopoDS_Shape occt_cylinder(double z0, double z1) {
  return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(5, 5, z0), gp_Dir(0, 0, 1)), 3.0, z1 - z0).Shape();
}

// The relative accuracy asked of the peer's volume and area.
constexpr double PEER_PROPERTY_ACCURACY = 1e-10;

TopoDS_Shape occt_box(const Point3 &low, const Point3 &high) {
  return BRepPrimAPI_MakeBox(gp_Pnt(low.x, low.y, low.z), gp_Pnt(high.x, high.y, high.z)).Shape();
}

TopoDS_Edge occt_quadratic_arc(const gp_Pnt &start, const gp_Pnt &control, const gp_Pnt &end) {
  TColgp_Array1OfPnt poles(1, 3);
  poles(1) = start;
  poles(2) = control;
  poles(3) = end;
  TColStd_Array1OfReal knots(1, 2);
  knots(1) = 0.0;
  knots(2) = 1.0;
  TColStd_Array1OfInteger multiplicities(1, 2);
  multiplicities(1) = multiplicities(2) = 3;
  return BRepBuilderAPI_MakeEdge(new Geom_BSplineCurve(poles, knots, multiplicities, 2)).Edge();
}

TopoDS_Shape occt_spline_prism() {
  const gp_Pnt corners[] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  BRepBuilderAPI_MakeWire wire(occt_quadratic_arc(corners[0], gp_Pnt(1, -1, 0), corners[1]),
                               BRepBuilderAPI_MakeEdge(corners[1], corners[2]).Edge(),
                               BRepBuilderAPI_MakeEdge(corners[2], corners[3]).Edge(),
                               BRepBuilderAPI_MakeEdge(corners[3], corners[0]).Edge());
  return BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeFace(wire.Wire(), true).Face(), gp_Vec(0, 0, 1)).Shape();
}

TopoDS_Shape occt_spline_ring() {
  const gp_Pnt bottom(1, 0, 0), top(1, 0, 2);
  BRepBuilderAPI_MakeWire wire(occt_quadratic_arc(bottom, gp_Pnt(2, 0, 1), top),
                               BRepBuilderAPI_MakeEdge(top, bottom).Edge());
  return BRepPrimAPI_MakeRevol(BRepBuilderAPI_MakeFace(wire.Wire(), true).Face(),
                               gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 2 * PI)
      .Shape();
}

TopoDS_Shape occt_blank(int index) {
  switch (index) {
    case 3:
      return occt_cylinder(0, 10);
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
      return occt_spline_prism();
    case 12:
    case 13:
      return occt_spline_ring();
    case 14:
      return BRepPrimAPI_MakeCone(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 1.0, 1.0 - 2.0 * std::tan(0.3), 2.0)
          .Shape();
    case 4:
    case 5:
      return BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(10, 10, 2)).Shape();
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
    case 5:
      return occt_cylinder(1, 2);
    case 6:
    case 7:
      return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(PRISM_CYLINDER_X, PRISM_CYLINDER_Y, PRISM_CYLINDER_LOW), gp_Dir(0, 0, 1)),
                                      PRISM_CYLINDER_R, PRISM_CYLINDER_HIGH - PRISM_CYLINDER_LOW)
          .Shape();
    case 8:
    case 9:
      return occt_spline_ring();
    case 10:
    case 11:
      return occt_box(k_prism_block_low, k_prism_block_high);
    case 14:
      return BRepPrimAPI_MakeCone(gp_Ax2(gp_Pnt(-3, 0, k_cone_axis_height), gp_Dir(1, 0, 0)), 2.0, 0.0, 6.0).Shape();
    default:
      return occt_box(k_ring_block_low, k_ring_block_high);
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
  // Adaptive integration: the fixed-order default misses trimmed spline faces by 1e-5.
  BRepGProp::VolumeProperties(shape, volume_props, PEER_PROPERTY_ACCURACY);
  BRepGProp::SurfaceProperties(shape, surface_props, PEER_PROPERTY_ACCURACY);
  const double kernel = kernel_area(c);
  const double area = kernel > 0.0 ? kernel : c.area;
  const bool agree = (std::isnan(c.volume) || std::fabs(volume_props.Mass() - c.volume) < 1e-6 * c.volume) &&
                     std::fabs(surface_props.Mass() - area) < 1e-6 * area;
  state.counters["volume"] = volume_props.Mass();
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
BENCHMARK(BM_Occt_Boolean<6>)->Name("occt/spline_prism_union_cylinder")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Occt_Boolean<7>)->Name("occt/spline_prism_less_cylinder")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Occt_Boolean<8>)->Name("occt/spline_prism_union_ring")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Occt_Boolean<9>)->Name("occt/spline_prism_less_ring")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Occt_Boolean<10>)->Name("occt/spline_prism_union_block")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Occt_Boolean<11>)->Name("occt/spline_prism_less_block")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Occt_Boolean<12>)->Name("occt/spline_ring_union_block")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Occt_Boolean<13>)->Name("occt/spline_ring_less_block")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Occt_Boolean<14>)->Name("occt/union_crossing_cones")->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
