// Lofting a surface through 2 to 16 circles and ellipses stacked along z (no tangency). Where
// OpenCASCADE is installed the same sections, as wires, run through BRepOffsetAPI_ThruSections
// (smooth, not ruled). Both results are checked to pass through every section before timing.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/entities/ellipse_curve.h"
#include "geometry/spline/spline_surface_def.h"
#include "model/objects/change_step.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "operations/loft/loft_surface.h"
#include "operations/loft/spline_surface_ref.h"
#include "runtime/values/interval.h"
#include "runtime/containers/knot_array.h"
#include "runtime/values/param2.h"
#include "spline/surfaces/spline_surface_data.h"

#if defined(KERNEL_BENCH_OCCT_LOFT) && __has_include(<BRepOffsetAPI_ThruSections.hxx>)
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_Surface.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Circ.hxx>
#include <gp_Ax2.hxx>
#include <gp_Elips.hxx>
// Measures lofting through a stack of ellipses, in the kernel and, where this macro is defined, in
// the peer. Both sides start from the same sections() list, turn it into their own input outside
// the timed loop, loft once and check that result, and only then time repeated lofts. The kernel
// check evaluates the surface at its section knots, while the peer check projects section points
// onto the result. The kernel's topology lives inside a change step that must be ended on every
// way out.
#define BENCH_WITH_OCCT 1
#endif

namespace {

constexpr double PI = 3.14159265358979323846;
// Points of each section checked on the result, and how far from it they may lie.
constexpr int CHECK_POINTS = 16;
constexpr double CHECK_TOLERANCE = 1.0e-6;

// Section k: centre (0.1 k, 0, 1.5 k), major radius 2 + 0.5 sin k along x, every other one an
// ellipse of ratio 0.6.
struct Ellipse {
  Point3 centre;
  double major, ratio;
  // The parameter is the ellipse's own angle, not the polar one; at(0) is the end of the major
  // axis, where the kernel's closed edge has its vertex.
  Point3 at(double t) const {
    return Point3(centre.x + major * std::cos(t), centre.y + major * ratio * std::sin(t), centre.z);
  }
};

std::vector<Ellipse> sections(int count) {
  std::vector<Ellipse> out;
  // For k = 1 this gives centre (0.1, 0, 1.5), major radius about 2.42 and minor radius about
  // 1.45. The sine term keeps the major radius between 1.5 and 2.5, so no section degenerates.
  for (int k = 0; k < count; ++k) out.push_back({Point3(0.1 * k, 0, 1.5 * k), 2.0 + 0.5 * std::sin(k), k % 2 ? 0.6 : 1.0});
  return out;
}

// Distance from p to the ellipse's plane and curve, measured through its implicit form.
double off_ellipse(const Ellipse &e, const Point3 &p) {
  // Dividing by the two radii maps the ellipse to the unit circle. For a circle of radius 2, a
  // point 2.1 from the centre gives 1.05, and the excess 0.05 times 2 returns the distance 0.1;
  // any offset in z is added to it.
  const double x = (p.x - e.centre.x) / e.major, y = (p.y - e.centre.y) / (e.major * e.ratio);
  return std::fabs(std::sqrt(x * x + y * y) - 1.0) * e.major * e.ratio + std::fabs(p.z - e.centre.z);
}

// The kernel's boundaries: one loose half-edge per closed ellipse edge.
struct KernelSections {
  std::vector<HalfEdge *> half_edges;
  std::vector<LoftBoundary> boundaries;
  explicit KernelSections(const std::vector<Ellipse> &ellipses) {
    half_edges.reserve(ellipses.size());
    for (const Ellipse &e : ellipses) {
      const Vector3 major(e.major, 0, 0);
      Vertex *v = new Vertex(new PointEntity(e.at(0.0)));
      // The edge is closed, so the same vertex serves as its start and its end.
      Edge *edge = new Edge(v, v, new EllipseCurve(&e.centre, &g_z_axis, &major, e.ratio), 0);
      v->add_edge(edge);
      half_edges.push_back(new HalfEdge(edge, 0, nullptr, nullptr));
    }
    // Each boundary keeps the address of an element of half_edges, so this runs only once that
    // vector is complete. Growing the vector later, or copying the struct, would leave the
    // boundaries pointing at the wrong storage.
    for (HalfEdge *&h : half_edges) boundaries.push_back(LoftBoundary{1, &h, 0, 0.0});
  }
};

// Every section's iso-line of the surface lies on its ellipse.
bool kernel_passes_through(const SplineSurfaceDef &surface, const std::vector<Ellipse> &ellipses) {
  SplineSurfaceData *data = surface.spline();
  // One distinct u knot per section, in order.
  SplineSurfaceRef ref;
  ref.wrap(data);
  KnotArray knots;
  ref.knots_u(knots);
  std::vector<double> u;
  for (int i = 0; i < knots.count(); ++i) u.push_back(*knots.value(i));
  // The equal count is what makes u[k] valid below and lets knot k stand for section k.
  if (u.size() != ellipses.size()) return false;
  Interval v;
  SplineSurfaceData::v_range(v, data);
  for (size_t k = 0; k < ellipses.size(); ++k)
    for (int j = 0; j < CHECK_POINTS; ++j) {
      Point3 p;
      // Samples run from v.low in sixteenths of the range and stop short of v.high, which on a
      // closed section would only repeat the first point.
      SplineSurfaceData::point_at(p, Param2(u[k], v.low + (v.high - v.low) * j / CHECK_POINTS), data);
      if (off_ellipse(ellipses[k], p) > CHECK_TOLERANCE) return false;
    }
  return true;
}

void BM_KernelLoft(benchmark::State &state) {
  const std::vector<Ellipse> ellipses = sections(static_cast<int>(state.range(0)));
  change_step_begin(0);
  KernelSections input(ellipses);
  std::unique_ptr<SplineSurfaceDef> checked(loft_surface(static_cast<int>(input.boundaries.size()),
                                                         input.boundaries.data()));
  // The null test comes first because the check dereferences the surface.
  if (checked == nullptr || !kernel_passes_through(*checked, ellipses)) {
    // The early return must end the step too, or it would stay open for the benchmarks that
    // follow.
    change_step_end(0, 1);
    state.SkipWithError("the loft misses a section");
    return;
  }
  for (auto _ : state) {
    // The surface is released at the end of each iteration, so its destruction is part of the
    // measured time.
    std::unique_ptr<SplineSurfaceDef> surface(
        loft_surface(static_cast<int>(input.boundaries.size()), input.boundaries.data()));
    benchmark::DoNotOptimize(surface.get());
  }
  change_step_end(0, 1);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KernelLoft)->Name("spl/loft_ellipses")->DenseRange(2, 16, 2)->Unit(benchmark::kMicrosecond);

#ifdef BENCH_WITH_OCCT
std::vector<TopoDS_Wire> occt_wires(const std::vector<Ellipse> &ellipses) {
  std::vector<TopoDS_Wire> wires;
  for (const Ellipse &e : ellipses) {
    const gp_Ax2 frame(gp_Pnt(e.centre.x, e.centre.y, e.centre.z), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0));
    const double minor = e.major * e.ratio;
    TopoDS_Edge edge;
    // Exact comparison works here because sections() stores the literal 1.0 for circles.
    if (e.ratio == 1.0)
      edge = BRepBuilderAPI_MakeEdge(gp_Circ(frame, e.major));
    else
      edge = BRepBuilderAPI_MakeEdge(gp_Elips(frame, e.major, minor));
    wires.push_back(BRepBuilderAPI_MakeWire(edge));
  }
  return wires;
}

TopoDS_Shape occt_loft(const std::vector<TopoDS_Wire> &wires) {
  // The first flag asks for a shell rather than a solid, so no end caps are made, as with the
  // kernel's single surface.
  BRepOffsetAPI_ThruSections loft(Standard_False, Standard_False);
  for (const TopoDS_Wire &w : wires) loft.AddWire(w);
  loft.Build();
  // A failed build yields a null shape, which occt_passes_through turns into a failed check.
  return loft.IsDone() ? loft.Shape() : TopoDS_Shape();
}

// Works the other way round from the kernel check: points are taken on the ellipses and projected
// onto the faces' surfaces, so nothing need be known about how the peer parametrises its result.
bool occt_passes_through(const TopoDS_Shape &shape, const std::vector<Ellipse> &ellipses) {
  if (shape.IsNull()) return false;
  std::vector<Handle(Geom_Surface)> surfaces;
  for (TopExp_Explorer f(shape, TopAbs_FACE); f.More(); f.Next()) surfaces.push_back(BRep_Tool::Surface(TopoDS::Face(f.Current())));
  for (const Ellipse &e : ellipses)
    for (int j = 0; j < CHECK_POINTS; ++j) {
      const Point3 p = e.at(2.0 * PI * j / CHECK_POINTS);
      // The huge start value makes a point with no projection on any surface fail the tolerance
      // test.
      double nearest = 1.0e300;
      for (const Handle(Geom_Surface) &s : surfaces) {
        GeomAPI_ProjectPointOnSurf projection(gp_Pnt(p.x, p.y, p.z), s);
        if (projection.NbPoints() > 0) nearest = std::min(nearest, projection.LowerDistance());
      }
      if (nearest > CHECK_TOLERANCE) return false;
    }
  return true;
}

void BM_OcctThruSections(benchmark::State &state) {
  const std::vector<Ellipse> ellipses = sections(static_cast<int>(state.range(0)));
  const std::vector<TopoDS_Wire> wires = occt_wires(ellipses);
  if (!occt_passes_through(occt_loft(wires), ellipses)) {
    state.SkipWithError("the peer's loft misses a section");
    return;
  }
  // Reached only when the check has passed, so the counter marks a verified result.
  state.counters["agree"] = 1.0;
  for (auto _ : state) benchmark::DoNotOptimize(occt_loft(wires));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OcctThruSections)->Name("occt/loft_ellipses")->DenseRange(2, 16, 2)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
