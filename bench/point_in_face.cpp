// Point in face through point_in_face on a planar L-shaped face, a cylinder patch and a torus
// patch (three quarters around the axis), 1000 seeded surface points each. Where OpenCASCADE is
// installed the same faces run through BRepClass_FaceClassifier; before timing, its answers must
// match ours (points within 1e-6 of the boundary left out), which the counter "agree" reports.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/entities/cone_surface.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/line_curve.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/torus_surface.h"
#include "model/objects/change_step.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "operations/faces/point_in_face.h"

#if defined(KERNEL_BENCH_OCCT_FACE_CLASSIFIER) && __has_include(<BRepClass_FaceClassifier.hxx>)
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pln.hxx>
#define BENCH_WITH_OCCT 1
#endif

namespace {

constexpr double PI_ = 3.14159265358979323846;
constexpr int POINTS = 1000;
// Samples this close to a boundary are dropped, because there rounding and tolerances could turn
// the answer either way.
constexpr double BOUNDARY_MARGIN = 1.0e-6;

enum Shape { PLANE_L, CYLINDER_PATCH, TORUS_PATCH };

Vertex *vertex_at(const Point3 &p) { return new Vertex(new PointEntity(p)); }

// The line runs from a to b, so the edge's vertex order follows its curve. The two vertices must
// differ, as the direction is their normalised difference.
Edge *line_edge(Vertex *a, Vertex *b) {
  const Point3 &from = a->point->position;
  const Point3 &to = b->point->position;
  const UnitVector3 direction(Vector3(to.x - from.x, to.y - from.y, to.z - from.z));
  return new Edge(a, b, new LineCurve(&from, &direction), 0);
}

// The vector from the centre to the start vertex serves as the major axis, so it fixes both the
// radius and where the circle begins; the ratio 1.0 makes the ellipse a circle. Passing one vertex
// as both ends gives the full circle, as the torus meridians do.
Edge *circle_edge(Vertex *from, Vertex *to, const Point3 &centre, const UnitVector3 &normal) {
  Vector3 major;
  point3_diff(major, from->point->position, centre);
  return new Edge(from, to, new EllipseCurve(&centre, &normal, &major, 1.0), 0);
}

// Chains the edges into a closed ring in the order given. The list must not be empty, and senses
// needs an entry for each edge.
Loop *ring_loop(const std::vector<Edge *> &edges, const std::vector<int> &senses, Loop *next) {
  HalfEdge *first = nullptr, *last = nullptr;
  for (size_t i = 0; i < edges.size(); ++i) {
    // Each half edge is handed its predecessor here; only the link from the last back to the first
    // is left to be set after the loop. With a single edge, first and last are the same and it
    // becomes its own neighbour.
    last = new HalfEdge(edges[i], senses[i], last, nullptr);
    if (first == nullptr) first = last;
  }
  last->set_next(first);
  first->set_previous(last);
  return new Loop(first, next);
}

// Counter-clockwise seen from +z, a 2 x 2 square without its upper right unit square. The first
// corner is not repeated at the end, so each user closes the outline itself.
const std::vector<Point3> L_OUTLINE = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};

// In all three shapes the boundary runs with the face on its left, seen from the side the surface
// normal points to: from +z for the plane, from outside for the other two.
Face *kernel_face(Shape shape) {
  const Point3 origin(0, 0, 0);
  if (shape == PLANE_L) {
    std::vector<Vertex *> v;
    for (const Point3 &c : L_OUTLINE) v.push_back(vertex_at(c));
    std::vector<Edge *> edges;
    // The remainder joins the sixth corner back to the first.
    for (size_t i = 0; i < v.size(); ++i) edges.push_back(line_edge(v[i], v[(i + 1) % v.size()]));
    return new Face(ring_loop(edges, std::vector<int>(edges.size(), 0), nullptr), nullptr,
                    new PlaneSurface(&origin, &g_z_axis), 0);
  }
  if (shape == CYLINDER_PATCH) {
    // The corners lie at azimuth 0 (a, d) and 270 degrees (b, c), at heights 0 and 1.
    Vertex *a = vertex_at(Point3(1, 0, 0)), *b = vertex_at(Point3(0, -1, 0));
    Vertex *c = vertex_at(Point3(0, -1, 1)), *d = vertex_at(Point3(1, 0, 1));
    Edge *bottom = circle_edge(a, b, origin, g_z_axis);
    // Built from d to c so that it turns about +z like the bottom arc and also covers three
    // quarters. The loop needs it from c to d, hence the sense 1 in third place, which gives a to
    // b to c to d and back to a.
    Edge *top = circle_edge(d, c, Point3(0, 0, 1), g_z_axis);
    const Vector3 major(1, 0, 0);
    return new Face(ring_loop({bottom, line_edge(b, c), top, line_edge(d, a)}, {0, 0, 1, 0}, nullptr), nullptr,
                    new ConeSurface(&origin, &g_z_axis, &major, 1.0, 0.0, 1.0), 0);
  }
  // Points on the outer equator, 3 + 1 = 4 from the axis, at azimuth 0 and 270 degrees.
  Vertex *first = vertex_at(Point3(4, 0, 0)), *last = vertex_at(Point3(0, -4, 0));
  Edge *meridian_first = circle_edge(first, first, Point3(3, 0, 0), g_y_axis);
  // Both meridian normals point into the patch: +y at azimuth 0, where the azimuth grows into the
  // face, and -x at 270 degrees, where it has to fall. Turning one of them round would put the
  // face on the other side of that circle.
  Edge *meridian_last = circle_edge(last, last, Point3(0, -3, 0), UnitVector3(-1, 0, 0));
  const Vector3 axis(0, 0, 1);
  // The patch goes all the way round the tube, so no edge joins the two meridians and each is a
  // loop of its own, linked through the next argument.
  return new Face(ring_loop({meridian_first}, {0}, ring_loop({meridian_last}, {0}, nullptr)), nullptr,
                  new TorusSurface(&origin, &axis, 3.0, 1.0), 0);
}

double azimuth(double x, double y) {
  const double a = std::atan2(y, x);
  // Moves the range of atan2 from (-pi, pi] to 0 up to a full turn: the point (0, -1) gives -pi/2
  // and comes back as 1.5 pi.
  return a < 0 ? a + 2 * PI_ : a;
}

// Seeded surface points clear of the boundary, each with its answer.
struct Sample {
  Point3 p;
  int truth;
};

std::vector<Sample> samples(Shape shape) {
  // The fixed seed gives the same points for a shape on every call, so both libraries are timed on
  // one set.
  std::mt19937 random(127);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Sample> out;
  // A rejected sample is drawn again, so the result holds exactly POINTS entries.
  while (static_cast<int>(out.size()) < POINTS) {
    const double s = unit(random), t = unit(random);
    Sample sample{};
    double margin = 1.0;
    if (shape == PLANE_L) {
      // Covers -0.2 to 2.2 both ways, so some points fall outside the square as well as in the
      // notch.
      sample.p = Point3(2.4 * s - 0.2, 2.4 * t - 0.2, 0);
      const double x = sample.p.x, y = sample.p.y;
      // The last condition cuts out the notch: (1.5, 0.5) is inside, (1.5, 1.5) is not.
      const bool in = x > 0 && y > 0 && x < 2 && y < 2 && (x < 1 || y < 1);
      sample.truth = in ? PIF_INSIDE : PIF_OUTSIDE;
      // Measured to the full lines that carry the edges, which can only be nearer than the edges
      // themselves. It also drops a few interior points, such as those near (0.5, 1), but lets
      // none through that is too close.
      margin = std::fmin(std::fmin(std::fabs(x), std::fabs(y)), std::fmin(std::fabs(x - 1), std::fabs(y - 1)));
      margin = std::fmin(margin, std::fmin(std::fabs(x - 2), std::fabs(y - 2)));
    } else if (shape == CYLINDER_PATCH) {
      const double a = 2 * PI_ * s, z = 1.4 * t - 0.2;
      sample.p = Point3(std::cos(a), std::sin(a), z);
      sample.truth = a < 1.5 * PI_ && z > 0 && z < 1 ? PIF_INSIDE : PIF_OUTSIDE;
      // On the unit cylinder an angle equals its arc length, so angles and heights can share one
      // margin. The edge at azimuth 0 is met from both sides, which is why a and 2 pi - a both
      // count.
      margin = std::fmin(std::fmin(a, std::fabs(a - 1.5 * PI_)), std::fmin(std::fabs(z), std::fabs(z - 1)));
      margin = std::fmin(margin, 2 * PI_ - a);
    } else {
      const double a = 2 * PI_ * s, v = 2 * PI_ * t, r = 3 + std::cos(v);
      sample.p = Point3(r * std::cos(a), r * std::sin(a), std::sin(v));
      // Only the azimuth decides, because the patch covers the whole tube. It is taken from the
      // computed point, which is what the classifiers are given.
      sample.truth = azimuth(sample.p.x, sample.p.y) < 1.5 * PI_ ? PIF_INSIDE : PIF_OUTSIDE;
      margin = std::fmin(std::fmin(a, std::fabs(a - 1.5 * PI_)), 2 * PI_ - a);
    }
    if (margin > BOUNDARY_MARGIN) out.push_back(sample);
  }
  return out;
}

void run_kernel(benchmark::State &state, Shape shape) {
  // The step is opened before the face is built and closed only after its last use.
  change_step_begin(0);
  Face *face = kernel_face(shape);
  const std::vector<Sample> points = samples(shape);
  int agree = 0;
  // Compares with the closed-form answers before timing, and the share becomes the counter
  // "truth".
  for (const Sample &s : points) agree += point_in_face(&s.p, face, nullptr, nullptr) == s.truth ? 1 : 0;
  for (auto _ : state) {
    for (const Sample &s : points) benchmark::DoNotOptimize(point_in_face(&s.p, face, nullptr, nullptr));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
  state.counters["truth"] = static_cast<double>(agree) / static_cast<double>(points.size());
  change_step_end(0, 1);
}

void BM_Kernel_Plane(benchmark::State &state) { run_kernel(state, PLANE_L); }
void BM_Kernel_Cylinder(benchmark::State &state) { run_kernel(state, CYLINDER_PATCH); }
void BM_Kernel_Torus(benchmark::State &state) { run_kernel(state, TORUS_PATCH); }
BENCHMARK(BM_Kernel_Plane)->Name("spl/planar_L");
BENCHMARK(BM_Kernel_Cylinder)->Name("spl/cylinder_patch");
BENCHMARK(BM_Kernel_Torus)->Name("spl/torus_patch");

#ifdef BENCH_WITH_OCCT

TopoDS_Face occt_face(Shape shape) {
  if (shape == PLANE_L) {
    BRepBuilderAPI_MakePolygon polygon;
    for (const Point3 &c : L_OUTLINE) polygon.Add(gp_Pnt(c.x, c.y, c.z));
    // Adds the side from the last corner back to the first, which L_OUTLINE leaves out.
    polygon.Close();
    return BRepBuilderAPI_MakeFace(gp_Pln(gp::XOY()), polygon.Wire()).Face();
  }
  if (shape == CYLINDER_PATCH) {
    Handle(Geom_CylindricalSurface) cylinder = new Geom_CylindricalSurface(gp_Ax3(gp::XOY()), 1.0);
    return BRepBuilderAPI_MakeFace(cylinder, 0.0, 1.5 * PI_, 0.0, 1.0, 1.0e-7).Face();
  }
  Handle(Geom_ToroidalSurface) torus = new Geom_ToroidalSurface(gp_Ax3(gp::XOY()), 3.0, 1.0);
  // The first range is the azimuth, three quarters of a turn, and the second the full circle of
  // the tube, matching the two meridian loops of kernel_face.
  return BRepBuilderAPI_MakeFace(torus, 0.0, 1.5 * PI_, 0.0, 2 * PI_, 1.0e-7).Face();
}

// Maps the peer's states to the codes of point_in_face so that answers compare as integers; a
// state other than in, out or on becomes undecided.
int occt_code(TopAbs_State state) {
  return state == TopAbs_IN ? PIF_INSIDE : state == TopAbs_OUT ? PIF_OUTSIDE : state == TopAbs_ON ? PIF_ON_BOUNDARY
                                                                                                  : PIF_UNDECIDED;
}

void run_occt(benchmark::State &state, Shape shape) {
  const TopoDS_Face face = occt_face(shape);
  const std::vector<Sample> points = samples(shape);
  change_step_begin(0);
  Face *kernel = kernel_face(shape);
  int agree = 0;
  for (const Sample &s : points) {
    BRepClass_FaceClassifier classifier(face, gp_Pnt(s.p.x, s.p.y, s.p.z), 1.0e-7);
    // Here the peer is held against point_in_face and not against the stored truth, which
    // run_kernel checks.
    agree += occt_code(classifier.State()) == point_in_face(&s.p, kernel, nullptr, nullptr) ? 1 : 0;
  }
  // The kernel face is needed only for the comparison, so its step closes before the peer is
  // timed.
  change_step_end(0, 1);
  for (auto _ : state) {
    for (const Sample &s : points) {
      // The constructor does the classifying, so a new object per point is the call being
      // measured.
      BRepClass_FaceClassifier classifier(face, gp_Pnt(s.p.x, s.p.y, s.p.z), 1.0e-7);
      benchmark::DoNotOptimize(classifier.State());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
  state.counters["agree"] = static_cast<double>(agree) / static_cast<double>(points.size());
}

void BM_Occt_Plane(benchmark::State &state) { run_occt(state, PLANE_L); }
void BM_Occt_Cylinder(benchmark::State &state) { run_occt(state, CYLINDER_PATCH); }
void BM_Occt_Torus(benchmark::State &state) { run_occt(state, TORUS_PATCH); }
BENCHMARK(BM_Occt_Plane)->Name("occt/planar_L");
BENCHMARK(BM_Occt_Cylinder)->Name("occt/cylinder_patch");
BENCHMARK(BM_Occt_Torus)->Name("occt/torus_patch");

#endif

}  // namespace
