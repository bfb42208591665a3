#include "curveint/closest_points/face_closest_point.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "geometry/entities/half_edge_param_curves.h"
#include "model/objects/object_list.h"
#include "model/topology/edge.h"
#include "model/topology/topology_box.h"
#include "operations/faces/point_in_face.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/transform.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/curved_face_fixtures.h"
#include "tests/support/sanitized_build.h"

namespace {

using FaceClosestPointTest = RolledBackStepTest;
using namespace curved_face_fixture;

struct PointCase {
  Point3 p;
  Point3 expected;
};

TEST_F(FaceClosestPointTest, PlaneSquareGivesTheFootOrTheNearestBoundaryPoint) {
  const Point3 root(0, 0, 0);
  Face *square = new Face(polygon_loop({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, nullptr), nullptr,
                          new PlaneSurface(&root, &g_z_axis), 0);
  const PointCase cases[] = {
      {{0.5, 0.5, 2}, {0.5, 0.5, 0}},  {{0.2, 0.7, -1}, {0.2, 0.7, 0}}, {{2, 0.5, 1}, {1, 0.5, 0}},
      {{-1, -1, 0.5}, {0, 0, 0}},      {{0.3, 3, 0}, {0.3, 1, 0}},      {{1.5, 1.5, 0}, {1, 1, 0}},
  };
  for (const PointCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << " " << c.p.y << " " << c.p.z);
    Point3 q;
    ASSERT_EQ(face_closest_point(&c.p, square, &q, nullptr), 1);
    EXPECT_LT(distance(q, c.expected), 1e-9);
  }
  // Placed by a translation, the answer moves with the face.
  Transform shift;
  transform_make_translation(shift, Vector3(10, 0, 0));
  const Point3 p(12, 0.5, 1);
  Point3 q;
  ASSERT_EQ(face_closest_point(&p, square, &q, &shift), 1);
  EXPECT_LT(distance(q, Point3(11, 0.5, 0)), 1e-9);
  EXPECT_EQ(face_closest_point(&p, nullptr, &q, nullptr), 0);
}

TEST_F(FaceClosestPointTest, PointsBeyondASegmentGetItsEnds) {
  Edge *segment = line_edge(vertex_at(Point3(0, 0, 0)), vertex_at(Point3(2, 0, 0)));
  Vertex *lone = vertex_at(Point3(1, 1, 1));
  Edge *bare = new Edge(lone, lone, nullptr, 0);
  Transform shift;
  transform_make_translation(shift, Vector3(0, 5, 0));
  struct Case {
    Edge *edge;
    Point3 p;
    const Transform *t;
    Point3 expected;
  };
  const Case cases[] = {
      {segment, {3, 1, 0}, nullptr, {2, 0, 0}},  {segment, {-4, 0, 1}, nullptr, {0, 0, 0}},
      {segment, {1.25, 3, 0}, nullptr, {1.25, 0, 0}}, {segment, {3, 5, 0}, &shift, {2, 5, 0}},
      {segment, {-1, 4, 0}, &shift, {0, 5, 0}},  {bare, {7, 7, 7}, nullptr, {1, 1, 1}},
      // The start vertex of an edge without curve is placed like every other answer.
      {bare, {7, 7, 7}, &shift, {1, 6, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << " " << c.p.y << " " << c.p.z << (c.t ? " placed" : ""));
    Point3 q;
    ASSERT_EQ(curve_closest_point_on_edge(&c.p, c.edge, &q, c.t), 1);
    EXPECT_LT(distance(q, c.expected), 1e-9);
  }
}

TEST_F(FaceClosestPointTest, ArcEdgesAreHeldToTheirStretch) {
  Vertex *a = vertex_at(Point3(1, 0, 0));
  Vertex *b = vertex_at(Point3(0, -1, 0));
  Edge *arc = arc_edge(a, b, 0.0);  // three quarters, counter-clockwise from (1, 0) to (0, -1)
  const PointCase cases[] = {
      {{0, 3, 0}, {0, 1, 0}},
      {{-2, 0, 1}, {-1, 0, 0}},
      // Off the stretch: the nearer end.
      {{0.1, -3, 0}, {0, -1, 0}},
      {{2, -0.1, 0}, {1, 0, 0}},
  };
  for (const PointCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << " " << c.p.y << " " << c.p.z);
    Point3 q;
    ASSERT_EQ(curve_closest_point_on_edge(&c.p, arc, &q, nullptr), 1);
    EXPECT_LT(distance(q, c.expected), 1e-9);
  }
}

// One half of the bicubic saddle, bounded by its iso-parameter lines, with parameter curves.
Face *saddle_half(int half) {
  Face *face = saddle_pair_build()[half];
  make_param_curves_face(face);
  return face;
}

// Surface points of either saddle half, on it and well off it (out to the far side of the other
// half), against the half's parameter range.
TEST_F(FaceClosestPointTest, SaddleHalvesClassifyTheirSurfacePointsByParameter) {
  for (int half : {0, 1}) {
    Face *face = saddle_half(half);
    const SurfaceDef *surface = face->surface->definition();
    const double u_values[] = {0.1, 0.3, 0.45, 0.55, 0.7, 0.95, half == 0 ? 1.0 : 0.0};
    for (double u : u_values) {
      for (double v : {0.1, 0.7, 1.28, 1.9}) {
        SCOPED_TRACE(testing::Message() << "half " << half << " u " << u << " v " << v);
        const Param2 uv(u, v);
        Point3 p;
        surface->point_at_param(&p, &uv);
        const bool inside = half == 0 ? u < 0.5 : u > 0.5;
        EXPECT_EQ(point_in_face(&p, face, nullptr, nullptr), inside ? PIF_INSIDE : PIF_OUTSIDE);
      }
    }
  }
}

// Points of the face sampled over its parameter box and along its edges. With decided_only a
// surface point must be found inside or on the boundary: point_in_face on a spline face answers
// undecided for some points well off it.
std::vector<Point3> face_samples(Face *face, int grid, bool decided_only = false) {
  const SurfaceDef *surface = face->surface->definition();
  Box3 box;
  face_box(&box, face, nullptr);
  Interval u, v;
  surface->u_range(&u, &box);
  surface->v_range(&v, &box);
  std::vector<Point3> samples;
  for (int i = 0; i <= grid; ++i)
    for (int j = 0; j <= grid; ++j) {
      const Param2 uv(u.low + (u.high - u.low) * i / grid, v.low + (v.high - v.low) * j / grid);
      Point3 p;
      surface->point_at_param(&p, &uv);
      const int where = point_in_face(&p, face, nullptr, nullptr);
      if (decided_only ? where == PIF_INSIDE || where == PIF_ON_BOUNDARY : where != PIF_OUTSIDE) samples.push_back(p);
    }
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    HalfEdge *h = loop->first_half_edge;
    do {
      for (int k = 0; k <= 4 * grid; ++k) samples.push_back(edge_point(h->edge, k / (4.0 * grid)));
      h = h->next;
    } while (h != loop->first_half_edge);
  }
  return samples;
}

TEST_F(FaceClosestPointTest, NoFartherThanTheNearestSampleOnFacesOfEachKind) {
  struct Case {
    const char *name;
    Face *(*build)();
    bool decided_only;
    int grid;  // point_in_face on a spline face costs milliseconds: a coarser grid there
  };
  const Case cases[] = {{"plane with hole", square_with_hole, false, 120},
                        {"cylinder patch", cylinder_patch, false, 120},
                        {"sphere less cap", sphere_less_cap, false, 120},
                        {"torus patch", torus_patch, false, 120},
                        {"cone frustum", cone_frustum, false, 120},
                        {"saddle half", [] { return saddle_half(0); }, true, 16},
                        {"other saddle half", [] { return saddle_half(1); }, true, 16}};
  std::mt19937 random(112);
  std::uniform_real_distribution<double> coordinate(-5, 5);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Face *face = c.build();
    const std::vector<Point3> samples = face_samples(face, sanitized_sample_count(c.grid), c.decided_only);
    const SurfaceDef *surface = face->surface->definition();
    for (int n = 0; n < sanitized_sample_count(20); ++n) {
      const Point3 p(coordinate(random), coordinate(random), coordinate(random));
      SCOPED_TRACE(testing::Message() << p.x << " " << p.y << " " << p.z);
      Point3 q;
      ASSERT_EQ(face_closest_point(&p, face, &q, nullptr), 1);
      double sampled = INFINITY;
      for (const Point3 &s : samples) sampled = std::min(sampled, distance(p, s));
      EXPECT_LE(distance(p, q), sampled + 1e-9);
      Point3 foot;
      surface->project_point(&q, &foot, nullptr, nullptr, nullptr, nullptr);
      EXPECT_LT(distance(q, foot), g_resolution);
      EXPECT_NE(point_in_face(&q, face, nullptr, nullptr), PIF_OUTSIDE);
    }
  }
}

// Every edge of the saddle halves (straight lines and quadratic splines): the answer lies on the
// edge's stretch and no farther than the nearest of dense samples along it, for points all round,
// beyond the ends too.
TEST_F(FaceClosestPointTest, NoFartherThanTheNearestSampleOnLineAndSplineEdges) {
  std::mt19937 random(8112);
  std::uniform_real_distribution<double> coordinate(-1.5, 2.5);
  const int sample_count = sanitized_sample_count(4000);
  for (int half = 0; half < 2; ++half) {
    Face *face = saddle_half(half);
    HalfEdge *h = face->first_loop->first_half_edge;
    do {
      Edge *edge = h->edge;
      SCOPED_TRACE(testing::Message() << "half " << half << " edge kind " << edge->curve->definition()->kind());
      std::vector<Point3> samples;
      for (int k = 0; k <= sample_count; ++k) samples.push_back(edge_point(edge, static_cast<double>(k) / sample_count));
      for (int n = 0; n < sanitized_sample_count(40); ++n) {
        const Point3 p(coordinate(random), coordinate(random), coordinate(random));
        SCOPED_TRACE(testing::Message() << p.x << " " << p.y << " " << p.z);
        Point3 q;
        ASSERT_EQ(curve_closest_point_on_edge(&p, edge, &q, nullptr), 1);
        double sampled = INFINITY, off_edge = INFINITY;
        for (const Point3 &s : samples) {
          sampled = std::min(sampled, distance(p, s));
          off_edge = std::min(off_edge, distance(q, s));
        }
        EXPECT_LE(distance(p, q), sampled + 1e-9);
        // Within the spacing of the samples of the stretch: on the edge, not on the curve beyond.
        EXPECT_LT(off_edge, 2.5 / sample_count);
      }
      h = h->next;
    } while (h != face->first_loop->first_half_edge);
  }
}

}  // namespace
