// Face interrogation: signed_area at relative accuracy 1e-9 on a torus patch, a spherical cap, a
// cylinder band and a 100-sided planar polygon, and face_closest_point for 200 seeded points on a
// cylinder patch, a torus patch and a bicubic saddle face. Where OpenCASCADE is installed the
// same faces run through BRepGProp::SurfaceProperties (at the same accuracy) and
// BRepExtrema_DistShapeShape; before timing, "agree" reports the share of the peer's answers
// within 1e-9 (relative to the area, or to the distance when above 1) of ours.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "geometry/entities/half_edge_param_curves.h"
#include "geometry/entities/plane_surface.h"
#include "model/objects/change_step.h"
#include "curveint/area/area_properties.h"
#include "curveint/closest_points/face_closest_point.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/operations/curved_face_fixtures.h"

#if defined(KERNEL_BENCH_OCCT_GPROP) && __has_include(<BRepGProp.hxx>)
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <Geom_SphericalSurface.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pln.hxx>
// Also decides whether the peer's fixture header is included, so the curved_faces_occt names exist
// just inside the guarded half below.
#define BENCH_WITH_OCCT 1
#include "tests/support/curved_faces_occt.h"
#endif

namespace {

using curved_face_fixture::PI;

// The relative accuracy asked of both area integrators, so that they are timed on the same demand.
constexpr double ACCURACY = 1e-9;
// How far the two answers may differ; separate from ACCURACY, though the values are equal now.
constexpr double AGREEMENT = 1e-9;
constexpr int POLYGON_SIDES = 100;
constexpr int POINTS = 200;

enum AreaShape { TORUS_PATCH, SPHERE_CAP, CYLINDER_BAND, POLYGON };
enum NearShape { NEAR_CYLINDER, NEAR_TORUS, NEAR_SADDLE };

// Corners run counter-clockwise on the unit circle, and the first is not repeated at the end;
// closing the loop is left to the callers. The enclosed area is 50 sin(2 pi / 100), about 3.1395.
std::vector<Point3> polygon_corners() {
  std::vector<Point3> corners;
  for (int k = 0; k < POLYGON_SIDES; ++k) {
    const double a = 2 * PI * k / POLYGON_SIDES;
    corners.emplace_back(std::cos(a), std::sin(a), 0.0);
  }
  return corners;
}

// Call it inside an open change step: the faces are made with new and go away with the rollback.
Face *kernel_area_face(AreaShape shape) {
  switch (shape) {
    case TORUS_PATCH:
      return curved_face_fixture::torus_patch();
    case SPHERE_CAP: {
      // The rim at height s with radius s lies on the unit sphere, as s² + s² = 1. That is
      // latitude pi/4, where the peer's cap starts, and the cap's area is 2 pi (1 - s), about
      // 1.840.
      const double s = std::sqrt(0.5);
      Loop *loop = curved_face_fixture::ring_loop(
          {curved_face_fixture::circle_edge(Point3(0, 0, s), g_z_axis, Vector3(s, 0, 0))}, {0}, nullptr);
      const Point3 centre(0, 0, 0);
      return new Face(loop, nullptr, new SphereSurface(&centre, 1.0), 0);
    }
    case CYLINDER_BAND:
      return curved_face_fixture::cylinder_band();
    case POLYGON: {
      const Point3 root(0, 0, 0);
      return new Face(curved_face_fixture::polygon_loop(polygon_corners(), nullptr), nullptr,
                      new PlaneSurface(&root, &g_z_axis), 0);
    }
  }
  // Each enumerator returns above, so this is reached just for a value outside the enum.
  return nullptr;
}

// Like kernel_area_face, it needs an open change step. The saddle uses the first face of the built
// pair, matched by saddle_half(0) on the peer's side, and is the one shape given parameter curves
// here.
Face *kernel_near_face(NearShape shape) {
  if (shape == NEAR_CYLINDER) return curved_face_fixture::cylinder_patch();
  if (shape == NEAR_TORUS) return curved_face_fixture::torus_patch();
  Face *face = saddle_pair_build().front();
  make_param_curves_face(face);
  return face;
}

// Round the face; the saddle's (a unit patch) within about 2 of it, where the spline surface's
// foot-point search settles.
std::vector<Point3> seeded_points(NearShape shape) {
  // The fixed seed makes each call for a shape give the same 200 points, so our run, the peer's
  // run and the comparison all see the same queries.
  std::mt19937 random(8112);
  std::uniform_real_distribution<double> coordinate(shape == NEAR_SADDLE ? -1.5 : -4.5, shape == NEAR_SADDLE ? 2.5 : 4.5);
  std::vector<Point3> points;
  // C++ does not fix the order in which these three draws are evaluated, so another compiler may
  // assign them to x, y and z differently; the comparison holds because both sides use this one
  // function.
  for (int n = 0; n < POINTS; ++n) points.emplace_back(coordinate(random), coordinate(random), coordinate(random));
  return points;
}

double distance(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// The result keeps its sign. The error estimate has to be received but is not reported.
double kernel_area(Face *face) {
  double error = 0.0;
  return signed_area(face, ACCURACY, &error);
}

void run_kernel_area(benchmark::State &state, AreaShape shape) {
  // The step opens before the face is built and ends after the loop, so the face lives through all
  // iterations and is then rolled back.
  change_step_begin(0);
  Face *face = kernel_area_face(shape);
  for (auto _ : state) benchmark::DoNotOptimize(kernel_area(face));
  state.SetItemsProcessed(state.iterations());
  change_step_end(0, 1);
}

// One iteration answers all the points, so the time shown is for 200 queries, while the item rate
// is per query.
void run_kernel_near(benchmark::State &state, NearShape shape) {
  change_step_begin(0);
  Face *face = kernel_near_face(shape);
  const std::vector<Point3> points = seeded_points(shape);
  for (auto _ : state) {
    for (const Point3 &p : points) {
      Point3 q;
      benchmark::DoNotOptimize(face_closest_point(&p, face, &q, nullptr));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
  change_step_end(0, 1);
}

void BM_Kernel_AreaTorus(benchmark::State &state) { run_kernel_area(state, TORUS_PATCH); }
void BM_Kernel_AreaSphereCap(benchmark::State &state) { run_kernel_area(state, SPHERE_CAP); }
void BM_Kernel_AreaCylinder(benchmark::State &state) { run_kernel_area(state, CYLINDER_BAND); }
void BM_Kernel_AreaPolygon(benchmark::State &state) { run_kernel_area(state, POLYGON); }
void BM_Kernel_NearCylinder(benchmark::State &state) { run_kernel_near(state, NEAR_CYLINDER); }
void BM_Kernel_NearTorus(benchmark::State &state) { run_kernel_near(state, NEAR_TORUS); }
void BM_Kernel_NearSaddle(benchmark::State &state) { run_kernel_near(state, NEAR_SADDLE); }
BENCHMARK(BM_Kernel_AreaTorus)->Name("spl/area_torus_patch");
BENCHMARK(BM_Kernel_AreaSphereCap)->Name("spl/area_sphere_cap");
BENCHMARK(BM_Kernel_AreaCylinder)->Name("spl/area_cylinder_band");
BENCHMARK(BM_Kernel_AreaPolygon)->Name("spl/area_100_gon");
BENCHMARK(BM_Kernel_NearCylinder)->Name("spl/closest_cylinder_patch");
BENCHMARK(BM_Kernel_NearTorus)->Name("spl/closest_torus_patch");
BENCHMARK(BM_Kernel_NearSaddle)->Name("spl/closest_bicubic_saddle");

#ifdef BENCH_WITH_OCCT

const gp_Ax3 k_frame(gp::XOY());
using curved_faces_occt::PEER_TOLERANCE;

TopoDS_Face occt_area_face(AreaShape shape) {
  switch (shape) {
    case TORUS_PATCH:
      return curved_faces_occt::torus_patch();
    case SPHERE_CAP:
      // The first pair of bounds is a full turn of longitude, the second the latitude from pi/4 up
      // to the pole.
      return BRepBuilderAPI_MakeFace(new Geom_SphericalSurface(k_frame, 1.0), 0, 2 * PI, PI / 4, PI / 2,
                                     PEER_TOLERANCE)
          .Face();
    case CYLINDER_BAND:
      return curved_faces_occt::cylinder(2 * PI);
    case POLYGON:
      // Leaves the switch so that the polygon is built below, which also gives the function a
      // return on each path.
      break;
  }
  BRepBuilderAPI_MakePolygon polygon;
  for (const Point3 &c : polygon_corners()) polygon.Add(gp_Pnt(c.x, c.y, c.z));
  // Adds the side from the last corner back to the first, which polygon_corners() leaves out.
  polygon.Close();
  return BRepBuilderAPI_MakeFace(gp_Pln(gp::XOY()), polygon.Wire()).Face();
}

// The cylinder here spans three quarters of a turn, unlike the full band used for the area.
TopoDS_Face occt_near_face(NearShape shape) {
  if (shape == NEAR_CYLINDER) return curved_faces_occt::cylinder(1.5 * PI);
  if (shape == NEAR_TORUS) return curved_faces_occt::torus_patch();
  return curved_faces_occt::saddle_half(0);
}

double occt_area(const TopoDS_Face &face) {
  GProp_GProps props;
  BRepGProp::SurfaceProperties(face, props, ACCURACY);
  // For surface properties the mass is the area.
  return props.Mass();
}

double occt_distance(const Point3 &p, const TopoDS_Face &face) {
  BRepExtrema_DistShapeShape extrema(BRepBuilderAPI_MakeVertex(gp_Pnt(p.x, p.y, p.z)).Vertex(), face);
  // A failed search gives -1, which no distance of ours can match: the gap is at least 1, so the
  // point counts as a disagreement, but not as the peer being farther.
  return extrema.IsDone() ? extrema.Value() : -1.0;
}

void run_occt_area(benchmark::State &state, AreaShape shape) {
  const TopoDS_Face face = occt_area_face(shape);
  // Our area is worked out once in a step of its own that ends before timing; just the number is
  // kept. A mismatch does not stop the benchmark, it only shows in the counter.
  change_step_begin(0);
  const double ours = kernel_area(kernel_area_face(shape));
  change_step_end(0, 1);
  const double theirs = occt_area(face);
  for (auto _ : state) benchmark::DoNotOptimize(occt_area(face));
  state.SetItemsProcessed(state.iterations());
  // The signs are compared too: equal areas of opposite sign would differ by twice the area and
  // report 0.
  state.counters["agree"] = std::fabs(ours - theirs) <= AGREEMENT * std::fabs(ours) ? 1.0 : 0.0;
}

void run_occt_near(benchmark::State &state, NearShape shape) {
  const TopoDS_Face face = occt_near_face(shape);
  const std::vector<Point3> points = seeded_points(shape);
  change_step_begin(0);
  Face *kernel = kernel_near_face(shape);
  int agree = 0, farther = 0;
  for (const Point3 &p : points) {
    Point3 q;
    face_closest_point(&p, kernel, &q, nullptr);
    // Our distance is measured from the point found, not taken from the call's result, so the
    // comparison checks the foot point itself.
    const double ours = distance(p, q), theirs = occt_distance(p, face);
    // The tolerance is 1e-9 up to distance 1 and grows with the distance above that, for instance
    // 3e-9 at distance 3.
    agree += std::fabs(ours - theirs) <= AGREEMENT * std::max(1.0, theirs) ? 1 : 0;
    // Counts the disagreements where our point is the nearer one. With ours 1.5 and theirs
    // 1.5000001, the gap of 1e-7 exceeds 1.5e-9, so agree gets nothing and farther gets one.
    farther += theirs > ours + AGREEMENT * std::max(1.0, theirs) ? 1 : 0;
  }
  change_step_end(0, 1);
  for (auto _ : state) {
    for (const Point3 &p : points) benchmark::DoNotOptimize(occt_distance(p, face));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
  // Shares of the points, not yes or no as for the areas: 199 matches of 200 give 0.995.
  state.counters["agree"] = static_cast<double>(agree) / static_cast<double>(points.size());
  state.counters["peer_farther"] = static_cast<double>(farther) / static_cast<double>(points.size());
}

void BM_Occt_AreaTorus(benchmark::State &state) { run_occt_area(state, TORUS_PATCH); }
void BM_Occt_AreaSphereCap(benchmark::State &state) { run_occt_area(state, SPHERE_CAP); }
void BM_Occt_AreaCylinder(benchmark::State &state) { run_occt_area(state, CYLINDER_BAND); }
void BM_Occt_AreaPolygon(benchmark::State &state) { run_occt_area(state, POLYGON); }
void BM_Occt_NearCylinder(benchmark::State &state) { run_occt_near(state, NEAR_CYLINDER); }
void BM_Occt_NearTorus(benchmark::State &state) { run_occt_near(state, NEAR_TORUS); }
void BM_Occt_NearSaddle(benchmark::State &state) { run_occt_near(state, NEAR_SADDLE); }
BENCHMARK(BM_Occt_AreaTorus)->Name("occt/area_torus_patch");
BENCHMARK(BM_Occt_AreaSphereCap)->Name("occt/area_sphere_cap");
BENCHMARK(BM_Occt_AreaCylinder)->Name("occt/area_cylinder_band");
BENCHMARK(BM_Occt_AreaPolygon)->Name("occt/area_100_gon");
BENCHMARK(BM_Occt_NearCylinder)->Name("occt/closest_cylinder_patch");
BENCHMARK(BM_Occt_NearTorus)->Name("occt/closest_torus_patch");
BENCHMARK(BM_Occt_NearSaddle)->Name("occt/closest_bicubic_saddle");

#endif

}  // namespace
