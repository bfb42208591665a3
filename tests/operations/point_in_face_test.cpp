/*
 * Checks how a point is classified against a bounded face, and against a single loop, as inside,
 * outside or on the boundary. Small builders assemble the topology bottom-up: vertices go into
 * line edges, edges into a ring of half-edges, the ring into a loop, and the chained loops into a
 * face on z = 0. Loops are built in reverse, since a loop takes its successor when it is created.
 * Expected answers come from hand-made tables or, for random points, from an independent
 * winding-number count. The loop's direction matters throughout: the material lies to the left of
 * travel seen from +z.
 */
#include "operations/point_in_face.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/line_curve.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/sphere_surface.h"
#include "geometry/entities/cone_surface.h"
#include "geometry/entities/torus_surface.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "operations/surface_local_shape.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/support/sanitized_build.h"

namespace {

using PointInFaceTest = RolledBackStepTest;

constexpr double PI = 3.14159265358979323846;

Vertex *vertex_at(const Point3 &p) { return new Vertex(new PointEntity(p)); }

// The line starts at a and points towards b, so the edge runs along its curve, as the final 0
// says. The two points must differ, because a zero vector gives no direction. The edge is then
// entered at both vertices.
Edge *line_edge(Vertex *a, Vertex *b) {
  const Point3 &from = a->point->position;
  const Point3 &to = b->point->position;
  const UnitVector3 direction(Vector3(to.x - from.x, to.y - from.y, to.z - from.z));
  Edge *edge = new Edge(a, b, new LineCurve(&from, &direction), 0);
  a->add_edge(edge);
  b->add_edge(edge);
  return edge;
}

// A closed ring of half-edges, each running its edge forward; next loop given.
Loop *ring_loop(const std::vector<Edge *> &edges, const std::vector<int> &senses, Loop *next) {
  HalfEdge *first = nullptr;
  HalfEdge *last = nullptr;
  for (size_t i = 0; i < edges.size(); ++i) {
    // Each half-edge is linked to the one made before it, which leaves only the joint between last
    // and first to close after the loop. At least one edge is needed, and senses must be as long
    // as edges. With a single edge, first and last are the same and the half-edge becomes its own
    // neighbour.
    last = new HalfEdge(edges[i], senses[i], last, nullptr);
    if (first == nullptr) first = last;
  }
  last->set_next(first);
  first->set_previous(last);
  return new Loop(first, next);
}

// The polygon through the corners in order, closed, as line edges.
Loop *polygon_loop(const std::vector<Point3> &corners, Loop *next) {
  std::vector<Vertex *> vertices;
  for (const Point3 &c : corners) vertices.push_back(vertex_at(c));
  std::vector<Edge *> edges;
  // The modulo joins the last corner back to the first, so callers must not repeat the first
  // corner at the end.
  for (size_t i = 0; i < vertices.size(); ++i) edges.push_back(line_edge(vertices[i], vertices[(i + 1) % vertices.size()]));
  return ring_loop(edges, std::vector<int>(edges.size(), 0), next);
}

// An isolated vertex kept on a face: one edge without curve from the vertex to itself.
Loop *point_loop(const Point3 &p, Loop *next) {
  Vertex *v = vertex_at(p);
  Edge *edge = new Edge(v, v, nullptr, 0);
  v->add_edge(edge);
  return ring_loop({edge}, {0}, next);
}

// A face on the plane z = 0 with normal +z over the loops (outer loops counter-clockwise seen
// from +z, holes clockwise).
Face *plane_face(Loop *loops) {
  const Point3 root(0, 0, 0);
  return new Face(loops, nullptr, new PlaneSurface(&root, &g_z_axis), 0);
}

// 1 inside, 2 within tolerance of an edge, 3 outside the polygon, by the winding number.
int polygon_truth(const std::vector<Point3> &poly, const Point3 &p, double tolerance) {
  int winding = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Point3 &a = poly[i];
    const Point3 &b = poly[(i + 1) % poly.size()];
    const double ex = b.x - a.x, ey = b.y - a.y;
    // Clamping the projection to [0, 1] measures the distance to the segment rather than to its
    // endless line, so points beyond a corner are measured to that corner.
    const double s = std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
    if (std::hypot(a.x + s * ex - p.x, a.y + s * ey - p.y) < tolerance) return PIF_ON_BOUNDARY;
    const double cross = ex * (p.y - a.y) - ey * (p.x - a.x);
    // A positive cross product puts p to the left of the edge. Including the lower end and
    // excluding the upper one counts a corner level with p once. For (0.5, 1) in the L, the edge
    // (2, 0) to (2, 1) does not count but (1, 1) to (1, 2) does, giving a winding of 1.
    if (a.y <= p.y && b.y > p.y && cross > 0) ++winding;
    if (a.y > p.y && b.y <= p.y && cross < 0) --winding;
  }
  return winding != 0 ? PIF_INSIDE : PIF_OUTSIDE;
}

const std::vector<Point3> L_OUTLINE = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};

struct PointCase {
  Point3 p;
  int expected;
};

TEST_F(PointInFaceTest, PlanarPolygonTable) {
  Face *face = plane_face(polygon_loop(L_OUTLINE, nullptr));
  // The points around (1, 1) probe the reflex corner: 0.999 is just within the L, 1.01 is already
  // in the notch.
  const PointCase cases[] = {
      {{0.5, 0.5, 0}, PIF_INSIDE},     {{1.5, 0.5, 0}, PIF_INSIDE},   {{0.5, 1.5, 0}, PIF_INSIDE},
      {{0.999, 0.999, 0}, PIF_INSIDE}, {{1.5, 1.5, 0}, PIF_OUTSIDE},  {{1.01, 1.01, 0}, PIF_OUTSIDE},
      {{3.0, 0.5, 0}, PIF_OUTSIDE},    {{1.0, 1.5, 0}, PIF_ON_BOUNDARY}, {{1.5, 1.0, 0}, PIF_ON_BOUNDARY},
      {{1.0, 0.0, 0}, PIF_ON_BOUNDARY}, {{1.0, 1.0, 0}, PIF_ON_BOUNDARY}, {{0.0, 2.0, 0}, PIF_ON_BOUNDARY},
      {{0.0, 0.37, 0}, PIF_ON_BOUNDARY},
  };
  for (const PointCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << " " << c.p.y);
    EXPECT_EQ(point_in_face(&c.p, face, nullptr, nullptr), c.expected);
  }
}

TEST_F(PointInFaceTest, SeededPointsOnPlanarPolygonsAgreeWithTheWindingNumber) {
  const std::vector<std::vector<Point3>> outlines = {
      L_OUTLINE,
      {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {3, 1, 0}, {2, 3, 0}, {1, 1, 0}, {0, 3, 0}},  // a comb
      {{0, 0, 0}, {1, 0.2, 0}, {0.3, 0.4, 0}, {1.1, 1.3, 0}, {-0.2, 0.9, 0}},
  };
  // A fixed seed repeats the same sequence on each run. The generator is shared by the outlines,
  // so changing the count for one also changes the points of those after it.
  std::mt19937 random(25);
  for (size_t k = 0; k < outlines.size(); ++k) {
    SCOPED_TRACE(k);
    Face *face = plane_face(polygon_loop(outlines[k], nullptr));
    std::uniform_real_distribution<double> coordinate(-0.5, 4.5);
    const int count = sanitized_sample_count(2000);
    for (int i = 0; i < count; ++i) {
      // x covers -0.5 to 4.5 and y -0.4 to 3.6, a margin around even the 4 x 3 comb, so both
      // answers occur.
      const Point3 p(coordinate(random), coordinate(random) * 0.8, 0.0);
      const int truth = polygon_truth(outlines[k], p, 10.0 * g_resolution);
      // Points near but not on the boundary may come out either way: skipped.
      if (truth != PIF_ON_BOUNDARY && polygon_truth(outlines[k], p, 1.0e-6) == PIF_ON_BOUNDARY) continue;
      // Random points on the boundary are dropped too; the loop over the edges below covers that
      // answer with constructed points.
      if (truth == PIF_ON_BOUNDARY) continue;
      ASSERT_EQ(point_in_face(&p, face, nullptr, nullptr), truth) << p.x << " " << p.y;
    }
    // Points on the edges, between the samples.
    for (size_t e = 0; e < outlines[k].size(); ++e) {
      const Point3 &a = outlines[k][e];
      const Point3 &b = outlines[k][(e + 1) % outlines[k].size()];
      // 0.0 tests the corner itself; 1.0 is left out because the next edge starts there.
      for (double s : {0.0, 0.1, 0.6, 0.9}) {
        Point3 p;
        point3_interpolate(p, s, a, b);
        EXPECT_EQ(point_in_face(&p, face, nullptr, nullptr), PIF_ON_BOUNDARY) << e << " " << s;
      }
    }
  }
}

TEST_F(PointInFaceTest, SquareWithAHoleAndItsOuterLoopAlone) {
  // These corners run clockwise, so the loop bounds the region around the square, not the square
  // itself.
  Loop *hole = polygon_loop({{1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}}, nullptr);
  Loop *outer = polygon_loop({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, hole);
  Face *face = plane_face(outer);
  const PointCase cases[] = {
      {{2, 2, 0}, PIF_OUTSIDE},      {{1.5, 2.5, 0}, PIF_OUTSIDE},  {{0.5, 0.5, 0}, PIF_INSIDE},
      {{3.5, 2.0, 0}, PIF_INSIDE},   {{2, 1, 0}, PIF_ON_BOUNDARY},   {{3, 3, 0}, PIF_ON_BOUNDARY},
  };
  for (const PointCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << " " << c.p.y);
    EXPECT_EQ(point_in_face(&c.p, face, nullptr, nullptr), c.expected);
  }
  // Against the outer loop alone the hole is not there.
  const Point3 in_hole(2, 2, 0);
  EXPECT_EQ(point_in_loop(&in_hole, outer, nullptr, nullptr, nullptr), PIF_INSIDE);
  // The same point is outside here because the clockwise loop is judged by its direction even on
  // its own.
  EXPECT_EQ(point_in_loop(&in_hole, hole, nullptr, nullptr, nullptr), PIF_OUTSIDE);
}

TEST_F(PointInFaceTest, FacesWithoutLoopsOrSamples) {
  const Point3 p(7, 8, 0);
  EXPECT_EQ(point_in_face(&p, plane_face(nullptr), nullptr, nullptr), PIF_INSIDE);
  // A face whose only loop keeps an isolated vertex: nothing bounds it.
  const Point3 near_vertex(0.5, 0.5, 0);
  // The tested point coincides with the isolated vertex, yet the answer is inside, not on the
  // boundary.
  EXPECT_EQ(point_in_face(&near_vertex, plane_face(point_loop(Point3(0.5, 0.5, 0), nullptr)), nullptr, nullptr),
            PIF_INSIDE);
  // A point loop first does not make every point of the face box inside: the outline decides.
  Face *with_vertex = plane_face(point_loop(Point3(0.5, 0.5, 0), polygon_loop(L_OUTLINE, nullptr)));
  const PointCase cases[] = {
      {{1.5, 1.5, 0}, PIF_OUTSIDE}, {{0.5, 1.5, 0}, PIF_INSIDE}, {{1.0, 1.5, 0}, PIF_ON_BOUNDARY}};
  for (const PointCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << " " << c.p.y);
    EXPECT_EQ(point_in_face(&c.p, with_vertex, nullptr, nullptr), c.expected);
  }
}

TEST_F(PointInFaceTest, PlacementMovesTheFace) {
  Face *face = plane_face(polygon_loop(L_OUTLINE, nullptr));
  Transform shift;
  transform_make_translation(shift, Vector3(10, 0, 0));
  // The points are given after the shift: (10.5, 1.5) corresponds to (0.5, 1.5) in the L, while
  // (0.5, 0.5), inside the unmoved face, now falls outside.
  const PointCase cases[] = {
      {{10.5, 1.5, 0}, PIF_INSIDE}, {{11.5, 1.5, 0}, PIF_OUTSIDE}, {{0.5, 0.5, 0}, PIF_OUTSIDE}, {{11, 1.5, 0}, PIF_ON_BOUNDARY}};
  for (const PointCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << " " << c.p.y);
    EXPECT_EQ(point_in_face(&c.p, face, &shift, nullptr), c.expected);
  }
}

TEST_F(PointInFaceTest, LoopShapeAnswersPointsOutsideTheLoopBoxWithoutARay) {
  Loop *loop = polygon_loop(L_OUTLINE, nullptr);
  // The face is made only so that the loop belongs to one, since the call below passes no face.
  plane_face(loop);
  struct Case {
    int type;
    Point3 p;
    int expected;
  };
  // With direction x: beyond the box's low end inside, beyond its high end outside.
  const Case cases[] = {
      {SHAPE_FINITE, {5, 5, 0}, PIF_OUTSIDE}, {SHAPE_OUTER, {5, 5, 0}, PIF_INSIDE},
      {SHAPE_AROUND, {-3, 0.5, 0}, PIF_INSIDE}, {SHAPE_AROUND, {5, 0.5, 0}, PIF_OUTSIDE},
      // Within the box's x range the full test runs.
      {SHAPE_AROUND, {1.5, 5, 0}, PIF_OUTSIDE}, {SHAPE_FINITE, {0.5, 0.5, 0}, PIF_INSIDE},
      {SHAPE_OUTER, {1.5, 1.5, 0}, PIF_OUTSIDE}, {SHAPE_UNCLASSIFIED, {5, 5, 0}, PIF_OUTSIDE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << ": " << c.p.x << " " << c.p.y);
    SurfaceLocalShape shape(c.type);
    shape.direction = Vector3(1, 0, 0);
    EXPECT_EQ(point_in_loop(&c.p, loop, nullptr, &shape, nullptr), c.expected);
  }
}

}  // namespace
