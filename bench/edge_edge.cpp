// Edge-edge intersection through edge_intersect_edge, the record list included: two planar
// 20-span cubic edges that wave across each other, and a straight edge across a circular arc.
// Where OpenCASCADE is installed the same edges run through IntTools_EdgeEdge; before timing,
// its vertex common parts must be the same points as ours, both ways within 1e-7 (its edges'
// tolerance), which the counter "agree" reports.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "curveint/edge_intersect_edge.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/line_curve.h"
#include "geometry/entities/spline_curve.h"
#include "geometry/spline/spline_curve_def.h"
#include "model/objects/change_step.h"
#include "model/topology/edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spline_closure.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/spline_library.h"

#if defined(KERNEL_BENCH_OCCT_EDGE_EDGE) && __has_include(<IntTools_EdgeEdge.hxx>)
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <IntTools_CommonPrt.hxx>
#include <IntTools_EdgeEdge.hxx>
#include <IntTools_SequenceOfCommonPrts.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopoDS_Edge.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <BRep_Tool.hxx>
// Set only when the build asks for the comparison and the header is found; without it the second
// half of the file drops out and just the two "spl/" benchmarks are registered.
#define BENCH_WITH_OCCT 1
#endif

namespace {

// Fixes both the parameter range 0 to 20 and the SPANS + 3 control points, for our curves and the
// peer's alike.
constexpr int SPANS = 20;
constexpr double PI_ = 3.14159265358979323846;

// The control points of a 20-span cubic along x from 0 to 20 that waves in y with the phase; the
// z waviness is the same for every phase, so two waves meet in space.
std::vector<Point3> wave_controls(double phase) {
  // A cubic with simple inner knots needs spans + 3 control points, 23 here, so i runs from 0 to
  // 22 and dividing by SPANS + 2 puts the last x at exactly 20.
  std::vector<Point3> out;
  for (int i = 0; i < SPANS + 3; ++i) {
    const double x = 20.0 * i / (SPANS + 2);
    // x and z do not depend on the phase, so two waves have the same x and z at the same
    // parameter; they meet where their y values agree at that parameter.
    out.emplace_back(x, std::sin(0.9 * x + phase), 0.05 * std::cos(0.3 * x));
  }
  return out;
}

// Lays the points out flat as x, y, z triples: 23 controls become 69 doubles.
std::vector<double> packed(const std::vector<Point3> &controls) {
  std::vector<double> out;
  for (const Point3 &c : controls) out.insert(out.end(), {c.x, c.y, c.z});
  return out;
}

// The SPANS + 1 span boundaries 0, 1, ... 20, each once. The end knots are not repeated here,
// while the peer's curve carries that as multiplicities.
std::vector<double> boundaries() {
  std::vector<double> out;
  for (int i = 0; i <= SPANS; ++i) out.push_back(i);
  return out;
}

Vertex *vertex_at(const Point3 &p) { return new Vertex(new PointEntity(p)); }

// Needs an open change step, since the edge and its parts are made with new and never deleted
// here. The end vertices come from evaluating the curve at 0 and SPANS, the first and last
// boundary, so they lie on the curve itself.
Edge *spline_edge(const std::vector<Point3> &controls) {
  const std::vector<double> points = packed(controls), knots = boundaries();
  SplCurve *curve = spl_curve_from_arrays(3, 0, 3, SPANS, 1, 0, points.data(), knots.data());
  const SplineCurveDef def(SplineCurveData::make(curve, CLOSURE_OPEN), 0.0, nullptr, nullptr, nullptr, nullptr);
  Point3 p0, p1;
  def.point_at(&p0, 0.0, 0, 0);
  def.point_at(&p1, SPANS, 0, 0);
  return new Edge(vertex_at(p0), vertex_at(p1), new SplineCurve(&def), 0);
}

// The circle of radius 2 about the origin in z = 0, over [-3, 2] radians, and a line across it.
constexpr double RADIUS = 2.0, ARC_LOW = -3.0, ARC_HIGH = 2.0;
// This line is y = 0.15 + 0.45 x. It crosses the circle near angles 0.49 and -2.79, both inside
// the arc's range, so the pair has two meetings.
const Point3 LINE_FROM(-3, -1.2, 0), LINE_TO(3, 1.5, 0);

// The curve is the whole circle; what limits the edge to the arc is its start vertex at ARC_LOW
// and end vertex at ARC_HIGH, both evaluated from the circle's own definition.
Edge *arc_edge() {
  const Point3 centre(0, 0, 0);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(RADIUS, 0, 0);
  // The length of the major axis gives the radius, and the ratio 1.0 makes the ellipse a circle.
  auto *circle = new EllipseCurve(&centre, &normal, &major, 1.0);
  Point3 p0, p1;
  circle->definition()->point_at(&p0, ARC_LOW, 0, 0);
  circle->definition()->point_at(&p1, ARC_HIGH, 0, 0);
  return new Edge(vertex_at(p0), vertex_at(p1), circle, 0);
}

Edge *line_edge() {
  Vector3 d;
  const UnitVector3 direction(point3_diff(d, LINE_TO, LINE_FROM));
  return new Edge(vertex_at(LINE_FROM), vertex_at(LINE_TO), new LineCurve(&LINE_FROM, &direction), 0);
}

enum Pair { SPLINE_SPLINE, LINE_ARC };

// The two edges of a pair, made inside a change step that the destructor rolls back.
struct KernelPair {
  Edge *a = nullptr;
  Edge *b = nullptr;
  explicit KernelPair(Pair pair) {
    // The step has to be open before the first new below, or the rollback would not cover those
    // objects. As each KernelPair ends the step it began, it must not be copied.
    change_step_begin(0);
    if (pair == SPLINE_SPLINE) {
      a = spline_edge(wave_controls(0.0));
      b = spline_edge(wave_controls(1.3));
    } else {
      a = line_edge();
      b = arc_edge();
    }
  }
  ~KernelPair() { change_step_end(0, 1); }
  // Copies the positions out before the record list is deleted, so the result stays valid after
  // the pair is rolled back. With no records the vector is empty.
  std::vector<Point3> points() const {
    CurvePairPoint *list = nullptr;
    edge_intersect_edge(a, b, &list, g_resolution, g_direction_tolerance);
    std::vector<Point3> out;
    for (const CurvePairPoint *r = list; r != nullptr; r = r->next) out.push_back(r->position);
    intersection_list_delete(list);
    return out;
  }
};

// The edges are built once, outside the timed loop. An iteration covers the intersection and the
// freeing of its records, because each call hands back a new list.
void run_kernel(benchmark::State &state, Pair pair) {
  KernelPair edges(pair);
  for (auto _ : state) {
    CurvePairPoint *list = nullptr;
    edge_intersect_edge(edges.a, edges.b, &list, g_resolution, g_direction_tolerance);
    benchmark::DoNotOptimize(list);
    intersection_list_delete(list);
  }
  state.SetItemsProcessed(state.iterations());
  // One more intersection after the loop supplies the count, so copying the points costs no
  // measured time.
  state.counters["meetings"] = static_cast<double>(edges.points().size());
}

void BM_Kernel_SplineSpline(benchmark::State &state) { run_kernel(state, SPLINE_SPLINE); }
void BM_Kernel_LineArc(benchmark::State &state) { run_kernel(state, LINE_ARC); }
BENCHMARK(BM_Kernel_SplineSpline)->Name("spl/cubic20_cubic20");
BENCHMARK(BM_Kernel_LineArc)->Name("spl/line_arc");

#ifdef BENCH_WITH_OCCT

gp_Pnt pnt(const Point3 &p) { return gp_Pnt(p.x, p.y, p.z); }

TopoDS_Edge peer_spline_edge(const std::vector<Point3> &controls) {
  TColgp_Array1OfPnt poles(1, static_cast<int>(controls.size()));
  // OpenCASCADE arrays are set up here with lower bound 1, hence the i + 1.
  for (int i = 0; i < static_cast<int>(controls.size()); ++i) poles.SetValue(i + 1, pnt(controls[i]));
  TColStd_Array1OfReal knots(1, SPANS + 1);
  TColStd_Array1OfInteger mults(1, SPANS + 1);
  for (int i = 0; i <= SPANS; ++i) {
    knots.SetValue(i + 1, i);
    // Multiplicity 4 at both ends clamps the cubic to its end poles. The sum 4 + 19 + 4 = 27
    // equals 23 poles + degree 3 + 1, which Geom_BSplineCurve requires.
    mults.SetValue(i + 1, i == 0 || i == SPANS ? 4 : 1);
  }
  Handle(Geom_BSplineCurve) curve = new Geom_BSplineCurve(poles, knots, mults, 3);
  return BRepBuilderAPI_MakeEdge(curve);
}

struct PeerPair {
  TopoDS_Edge a, b;
  explicit PeerPair(Pair pair) {
    if (pair == SPLINE_SPLINE) {
      a = peer_spline_edge(wave_controls(0.0));
      b = peer_spline_edge(wave_controls(1.3));
    } else {
      a = BRepBuilderAPI_MakeEdge(pnt(LINE_FROM), pnt(LINE_TO));
      Handle(Geom_Circle) circle = new Geom_Circle(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)), RADIUS);
      // Adding a full turn to both ends keeps the same arc but makes its parameters positive,
      // about 3.28 to 8.28.
      b = BRepBuilderAPI_MakeEdge(circle, ARC_LOW + 2 * PI_, ARC_HIGH + 2 * PI_);
    }
  }
  std::vector<Point3> points() const {
    IntTools_EdgeEdge ee(a, b);
    ee.Perform();
    std::vector<Point3> out;
    // A failed run gives no points, which agreement() then counts as a mismatch.
    if (!ee.IsDone()) return out;
    const IntTools_SequenceOfCommonPrts &parts = ee.CommonParts();
    Standard_Real first = 0, last = 0;
    Handle(Geom_Curve) curve = BRep_Tool::Curve(a, first, last);
    for (int i = 1; i <= parts.Length(); ++i) {
      // Stretches where the edges overlap are skipped; just the single-point parts can be compared
      // with our positions.
      if (parts(i).Type() != TopAbs_VERTEX) continue;
      // VertexParameter1 belongs to the first edge given to IntTools_EdgeEdge, so it is evaluated
      // on the curve of a, not b.
      const gp_Pnt p = curve->Value(parts(i).VertexParameter1());
      out.emplace_back(p.X(), p.Y(), p.Z());
    }
    return out;
  }
};

// Equal counts alone are not enough, nor is one direction: if ours were {P, Q} and theirs {P, P},
// each of theirs would be found in ours, but Q would have no partner. Two empty results do not
// count as agreement.
double agreement(Pair pair) {
  const std::vector<Point3> ours = KernelPair(pair).points();
  const std::vector<Point3> theirs = PeerPair(pair).points();
  const auto covered = [](const std::vector<Point3> &x, const std::vector<Point3> &y) {
    for (const Point3 &p : x) {
      double best = INFINITY;
      Vector3 d;
      for (const Point3 &q : y) best = std::fmin(best, vec3_length(point3_diff(d, p, q)));
      // With no point to compare, best stays INFINITY and the test fails.
      if (!(best < 1e-7)) return false;
    }
    return true;
  };
  return !ours.empty() && ours.size() == theirs.size() && covered(ours, theirs) && covered(theirs, ours) ? 1.0 : 0.0;
}

void run_occt(benchmark::State &state, Pair pair) {
  const double agree = agreement(pair);
  // After SkipWithError the timed loop must not be entered, hence the return. The counter below is
  // therefore set just on runs where it is 1.
  if (agree < 1.0) {
    state.SkipWithError("the peer's points differ from ours");
    return;
  }
  const PeerPair edges(pair);
  for (auto _ : state) {
    // The intersector is built afresh in each iteration, so its setup is part of the measured
    // time.
    IntTools_EdgeEdge ee(edges.a, edges.b);
    ee.Perform();
    benchmark::DoNotOptimize(ee.CommonParts().Length());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["agree"] = agree;
}

void BM_Occt_SplineSpline(benchmark::State &state) { run_occt(state, SPLINE_SPLINE); }
void BM_Occt_LineArc(benchmark::State &state) { run_occt(state, LINE_ARC); }
BENCHMARK(BM_Occt_SplineSpline)->Name("occt/cubic20_cubic20");
BENCHMARK(BM_Occt_LineArc)->Name("occt/line_arc");

#endif

}  // namespace
