// Sewing separate planar faces into one body: a 10 x 10 grid of unit-square sheets (each stitched
// into the growing first sheet with stitch_bodies) and the six faces of a unit box. Where
// OpenCASCADE is installed the same faces are sewn with BRepBuilderAPI_Sewing; before timing, the
// number of free edges left (ShapeAnalysis_FreeBounds for the peer) must match the kernel's, which
// the counter "agree" reports. Building the faces is not timed; items are faces.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "geometry/entities/line_curve.h"
#include "geometry/entities/plane_surface.h"
#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/vertex.h"
#include "operations/stitching/stitch_bodies.h"

#if defined(KERNEL_BENCH_OCCT_SEWING) && __has_include(<BRepBuilderAPI_Sewing.hxx>)
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Pnt.hxx>
// Set only when the build asks for the sewing peer and its header is found. All the peer code
// below depends on it, so without it just the two kernel benchmarks are registered.
#define BENCH_WITH_OCCT 1
#endif

namespace {

constexpr int GRID = 10;
// Used by the peer's sewing alone; stitch_bodies is given no tolerance here.
constexpr double SEWING_TOLERANCE = 1.0e-6;

using Polygon = std::vector<Point3>;

// Face (i, j) lands at index 10 i + j, so every face after the first shares a side with an earlier
// one: face 11, at (1, 1), touches faces 1 and 10. The growing sheet therefore stays connected.
std::vector<Polygon> grid_faces() {
  std::vector<Polygon> faces;
  for (int i = 0; i < GRID; ++i)
    for (int j = 0; j < GRID; ++j) {
      const double x = i, y = j;
      faces.push_back({{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0}});
    }
  return faces;
}

// Each face turns counter-clockwise seen from outside the box.
std::vector<Polygon> box_faces() {
  return {
      {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},
      {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
      {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}},
  };
}

// A one-face body on the polygon, its plane facing along the corners' turning direction.
Body *polygon_sheet(const Polygon &c) {
  std::vector<Vertex *> vertices;
  for (const Point3 &p : c) vertices.push_back(new Vertex(new PointEntity(p)));
  const size_t n = c.size();
  HalfEdge *first = nullptr, *last = nullptr;
  for (size_t i = 0; i < n; ++i) {
    // The modulo makes the last side return to the start: with four corners, side 3 runs from
    // corner 3 to corner 0.
    Vertex *a = vertices[i], *b = vertices[(i + 1) % n];
    const Point3 &from = c[i], &to = c[(i + 1) % n];
    const UnitVector3 direction(Vector3(to.x - from.x, to.y - from.y, to.z - from.z));
    auto *edge = new Edge(a, b, new LineCurve(&from, &direction), 0);
    a->add_edge(edge);
    b->add_edge(edge);
    // Each new half-edge is handed the one before it. The first gets null, because its predecessor
    // does not exist yet.
    last = new HalfEdge(edge, 0, last, nullptr);
    if (first == nullptr) first = last;
  }
  // Closes the ring once both ends exist; kernel_free_edges follows next until it is back at the
  // first half-edge and relies on this.
  last->set_next(first);
  first->set_previous(last);
  // The cross product of the first two sides gives the normal. For the box's bottom face, (0, 1,
  // 0) x (1, 0, 0) = (0, 0, -1), which points out of the box.
  const Vector3 e1(c[1].x - c[0].x, c[1].y - c[0].y, c[1].z - c[0].z);
  const Vector3 e2(c[2].x - c[1].x, c[2].y - c[1].y, c[2].z - c[1].z);
  const UnitVector3 normal(Vector3(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x));
  auto *face = new Face(new Loop(first, nullptr), nullptr, new PlaneSurface(&c[0], &normal), 0);
  auto *body = new Body();
  auto *region = new Region(new Shell(face, nullptr, nullptr), nullptr);
  body->set_first_region(region);
  region->set_body(body);
  return body;
}

// Edges used by one half-edge only.
int kernel_free_edges(const Body *body) {
  int free_edges = 0;
  for (Region *region = body->first_region; region != nullptr; region = region->next)
    for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next)
      for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell())
        for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
          HalfEdge *h = loop->first_half_edge;
          // The test comes last because the walk starts on the half-edge that also ends it.
          do {
            if (h->partner == nullptr || h->partner == h) ++free_edges;
            h = h->next;
          } while (h != loop->first_half_edge);
        }
  return free_edges;
}

// The faces sewn into the first one by one; the free edges left.
int kernel_sew(const std::vector<Polygon> &faces, bool timed, benchmark::State *state) {
  if (timed) state->PauseTiming();
  std::vector<Body *> sheets;
  for (const Polygon &p : faces) sheets.push_back(polygon_sheet(p));
  if (timed) state->ResumeTiming();
  // Sheet 0 collects all the others, so n faces take n - 1 stitches, 99 for the grid, and the free
  // edges are counted on it alone.
  for (size_t i = 1; i < sheets.size(); ++i) stitch_bodies(sheets[0], sheets[i], 0);
  if (timed) state->PauseTiming();
  const int free_edges = kernel_free_edges(sheets[0]);
  if (timed) state->ResumeTiming();
  return free_edges;
}

#ifdef BENCH_WITH_OCCT
std::vector<TopoDS_Face> occt_faces(const std::vector<Polygon> &faces) {
  std::vector<TopoDS_Face> out;
  for (const Polygon &p : faces) {
    BRepBuilderAPI_MakePolygon polygon;
    for (const Point3 &c : p) polygon.Add(gp_Pnt(c.x, c.y, c.z));
    // Joins the last corner back to the first; the face below is then accepted only if the wire is
    // planar.
    polygon.Close();
    out.push_back(BRepBuilderAPI_MakeFace(polygon.Wire(), Standard_True).Face());
  }
  return out;
}

int occt_free_edges(const TopoDS_Shape &sewn) {
  ShapeAnalysis_FreeBounds bounds(sewn);
  int free_edges = 0;
  // Free edges may chain into closed or open wires, so both groups are counted.
  for (const TopoDS_Shape &wires : {bounds.GetClosedWires(), bounds.GetOpenWires()})
    for (TopExp_Explorer e(wires, TopAbs_EDGE); e.More(); e.Next()) ++free_edges;
  return free_edges;
}

TopoDS_Shape occt_sew(const std::vector<TopoDS_Face> &faces) {
  BRepBuilderAPI_Sewing sewing(SEWING_TOLERANCE);
  for (const TopoDS_Face &f : faces) sewing.Add(f);
  sewing.Perform();
  return sewing.SewedShape();
}
#endif

void run_kernel(benchmark::State &state, const std::vector<Polygon> &faces) {
  change_step_begin(0);
  // An untimed pass supplies the reported count. Here and in the loop, building and stitching both
  // happen inside one change step.
  const int free_edges = kernel_sew(faces, false, nullptr);
  change_step_end(0, 1);
  for (auto _ : state) {
    // Opening and closing the change step stay off the clock, as does the building inside
    // kernel_sew, which leaves the stitching as the measured work.
    state.PauseTiming();
    change_step_begin(0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(kernel_sew(faces, true, &state));
    state.PauseTiming();
    change_step_end(0, 1);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(faces.size()));
  state.counters["free_edges"] = free_edges;
}

void BM_Kernel_Grid(benchmark::State &state) { run_kernel(state, grid_faces()); }
void BM_Kernel_Box(benchmark::State &state) { run_kernel(state, box_faces()); }

BENCHMARK(BM_Kernel_Grid)->Name("spl/grid_10x10")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kernel_Box)->Name("spl/box_six_faces")->Unit(benchmark::kMicrosecond);

#ifdef BENCH_WITH_OCCT
void run_occt(benchmark::State &state, const std::vector<Polygon> &polygons) {
  const std::vector<TopoDS_Face> faces = occt_faces(polygons);
  change_step_begin(0);
  const int kernel_free = kernel_sew(polygons, false, nullptr);
  change_step_end(0, 1);
  const int peer_free = occt_free_edges(occt_sew(faces));
  // The peer's faces are built once and reused in every iteration, while the kernel run builds
  // fresh sheets each time because stitching changes them. Loading the faces into the sewing
  // object is timed along with the sewing.
  for (auto _ : state) benchmark::DoNotOptimize(occt_sew(faces));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(faces.size()));
  // A differing count does not stop the run; it shows as 0 in the counter, so read this before
  // comparing times.
  state.counters["agree"] = peer_free == kernel_free ? 1.0 : 0.0;
  state.counters["free_edges"] = peer_free;
}

void BM_Occt_Grid(benchmark::State &state) { run_occt(state, grid_faces()); }
void BM_Occt_Box(benchmark::State &state) { run_occt(state, box_faces()); }

BENCHMARK(BM_Occt_Grid)->Name("occt/grid_10x10")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Occt_Box)->Name("occt/box_six_faces")->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
