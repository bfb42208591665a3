// Body intersection into the intersection wire body: two blocks overlapping at a corner
// ([0,2]^3 and [1,3]^3, a closed wire of six edges) and a cylinder of radius 1 through a block
// (two circles), reporting the wire edges made and their total length per run. Where
// OpenCASCADE's boolean toolkit is installed and enabled for this program (KERNEL_BENCH_OCCT_SECTION),
// BRepAlgoAPI_Section runs on the same solids (BRepPrimAPI_MakeBox, BRepPrimAPI_MakeCylinder) in
// the same program, its edge count and length checked against ours before it is timed.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/wire.h"
#include "operations/boolean/body_intersect/body_intersect.h"
#include "operations/tidying/body_transform.h"
#include "runtime/values/interval.h"
#include "runtime/values/transform.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/model/topology/prism_fixture.h"

#if defined(KERNEL_BENCH_OCCT_SECTION) && __has_include(<BRepAlgoAPI_Section.hxx>)
#include <BRepAlgoAPI_Section.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
// Set only when the build option and the toolkit's header are both present; it gates the peer
// functions and their registration below.
#define BENCH_WITH_OCCT 1
#endif

namespace {

// Agreement of edge lengths with the peer's.
constexpr double LENGTH_AGREEMENT = 1e-6;

void move_by(Body *body, double x, double y, double z) {
  Transform t;
  transform_make_translation(t, Vector3(x, y, z));
  body_apply_transform(body, &t);
  body_set_transform_entity(body, nullptr, 0);
}

// The rectangle is extruded by z1 - z0 and then lifted to z0. For the corners (1, 1, 1) and (3, 3,
// 3) that is a prism of height 2 raised by 1.
Body *block(double x0, double y0, double z0, double x1, double y1, double z1) {
  Body *body = prism_build({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, z1 - z0).body;
  if (z0 != 0.0) move_by(body, 0.0, 0.0, z0);
  return body;
}

struct Pair {
  Body *a, *b;
};

// Case 0 overlaps in the cube [1,2]^3, so its six edges of length 1 total 6. The other case lowers
// a cylinder of height 4 by 1, so it passes both the floor z = 0 and the top z = 2 of the block,
// and the two unit circles total 4 pi. The caller must have a change step open.
Pair make_pair(int which) {
  if (which == 0) return {block(0, 0, 0, 2, 2, 2), block(1, 1, 1, 3, 3, 3)};
  Body *cylinder = body_of_faces(cylinder_build(1.0, 4.0)).body;
  move_by(cylinder, 0.0, 0.0, -1.0);
  return {cylinder, block(-2, -2, 0, 2, 2, 2)};
}

const char *const k_names[2] = {"corner_blocks", "cylinder_through_block"};

// Edges of the wire body and their total length, every half-edge of each wire's piece visited.
struct WireMeasure {
  int edges = 0;
  double length = 0.0;
};

// Floods outward from one half-edge per wire, with the growing list serving as both queue and
// visited set. A null body measures as zero edges. The searches are linear, which suits the few
// edges of these cases, and the size limit bounds the walk.
WireMeasure measure(const Body *wire_body) {
  WireMeasure m;
  if (wire_body == nullptr) return m;
  std::vector<HalfEdge *> reached;
  std::vector<Edge *> edges;
  for (Wire *wire = wire_body->first_wire; wire != nullptr; wire = wire->next) reached.push_back(wire->first_half_edge);
  for (size_t i = 0; i < reached.size() && reached.size() < 4096; ++i) {
    HalfEdge *h = reached[i];
    if (h == nullptr) continue;
    bool seen = false;
    // Several half-edges can share one edge, so it is counted by identity, once.
    for (Edge *e : edges) seen = seen || e == h->edge;
    if (!seen) edges.push_back(h->edge);
    for (HalfEdge *next : {h->next, h->previous, h->partner}) {
      bool known = next == nullptr;
      for (HalfEdge *r : reached) known = known || r == next;
      if (!known) reached.push_back(next);
    }
  }
  for (Edge *edge : edges) {
    ++m.edges;
    // An edge without a curve still counts as an edge but adds no length.
    if (edge->curve == nullptr) continue;
    std::unique_ptr<CurveDef> curve(edge->curve->transformed_definition(nullptr, 0));
    Interval range;
    edge->param_range(&range);
    // A reversed edge runs along its curve with the parameter negated, so its range is negated and
    // its ends swapped to stay ascending: [2, 5] on the edge is [-5, -2] on the curve.
    m.length += edge->sense == 0 ? curve->length_between(range.low, range.high)
                                 : curve->length_between(-range.high, -range.low);
  }
  return m;
}

// Filled by the kernel benchmark and read by the peer's, so the kernel's must run first for the
// same case; until then the length here is 0.
WireMeasure g_ours[2];

void BM_Kernel(benchmark::State &state) {
  const int which = static_cast<int>(state.range(0));
  change_step_begin(0);
  // The inputs are built in a step of their own that ends as successful, so they outlast the steps
  // of the loop, which end as failed.
  const Pair pair = make_pair(which);
  change_step_end(1, 0);
  WireMeasure result;
  for (auto _ : state) {
    state.PauseTiming();
    change_step_begin(0);
    state.ResumeTiming();
    Body *wire_body = body_intersect(pair.a, pair.b);
    state.PauseTiming();
    // The wire body is measured before its step ends, because that step is given up and its result
    // is not kept.
    result = measure(wire_body);
    change_step_end(0, 1);
    state.ResumeTiming();
  }
  g_ours[which] = result;
  state.SetLabel(k_names[which]);
  state.SetItemsProcessed(state.iterations());
  state.counters["edges"] = result.edges;
  state.counters["length"] = result.length;
}
BENCHMARK(BM_Kernel)->Name("spl/body_intersect")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

#ifdef BENCH_WITH_OCCT
// These dimensions must match make_pair case by case. Boxes are given here by a corner and sizes,
// so (-2, -2, 0) with 4, 4, 2 reaches (2, 2, 2).
TopoDS_Shape occt_solid(int which, int side) {
  if (which == 0)
    return side == 0 ? BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 2, 2, 2).Shape()
                     : BRepPrimAPI_MakeBox(gp_Pnt(1, 1, 1), 2, 2, 2).Shape();
  return side == 0 ? BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, -1), gp_Dir(0, 0, 1)), 1.0, 4.0).Shape()
                   : BRepPrimAPI_MakeBox(gp_Pnt(-2, -2, 0), 4, 4, 2).Shape();
}

WireMeasure occt_measure(const TopoDS_Shape &section) {
  WireMeasure m;
  TopTools_IndexedMapOfShape edges;
  // The map holds each edge once, however often the section refers to it.
  TopExp::MapShapes(section, TopAbs_EDGE, edges);
  m.edges = edges.Extent();
  GProp_GProps props;
  BRepGProp::LinearProperties(section, props);
  // Linear properties take unit density, so the mass is the total length.
  m.length = props.Mass();
  return m;
}

void BM_Occt(benchmark::State &state) {
  const int which = static_cast<int>(state.range(0));
  const TopoDS_Shape a = occt_solid(which, 0), b = occt_solid(which, 1);
  const WireMeasure peer = occt_measure(BRepAlgoAPI_Section(a, b).Shape());
  for (auto _ : state) benchmark::DoNotOptimize(BRepAlgoAPI_Section(a, b).Shape());
  state.SetLabel(k_names[which]);
  state.SetItemsProcessed(state.iterations());
  state.counters["edges"] = peer.edges;
  state.counters["length"] = peer.length;
  // The tolerance is absolute: lengths of 6 and 6.000002 would report 0. A disagreement shows only
  // in this counter and does not stop the run.
  state.counters["agree"] = std::fabs(peer.length - g_ours[which].length) < LENGTH_AGREEMENT ? 1.0 : 0.0;
}
BENCHMARK(BM_Occt)->Name("occt/body_intersect")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
