#include "operations/loft/loft_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "geometry/entities/line_curve.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/spline/spline_surface_def.h"
#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/surface_entity.h"
#include "runtime/values/param2.h"
#include "runtime/settings/tolerance.h"
#include "spline/surfaces/spline_surface_data.h"
#include "tests/model/objects/test_widget.h"
#include "tests/operations/curved_face_fixtures.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/support/raised_code.h"
#include "tests/support/sanitized_build.h"

namespace {

using curved_face_fixture::circle_edge;
using curved_face_fixture::ring_loop;
using curved_face_fixture::vertex_at;
using topology_construction::count_body;
using topology_construction::euler_excess;

double length(const Vector3 &v) { return std::sqrt(vec3_dot(v, v)); }
double sine_between(const Vector3 &a, const Vector3 &b) {
  Vector3 c;
  return length(vec3_cross(c, a, b)) / (length(a) * length(b));
}
double distance(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// The disc of radius 2 in the plane z = 3, bounded by one circle.
Face *plane_disc() {
  const Point3 centre(0, 0, 3);
  Edge *circle = circle_edge(centre, g_z_axis, Vector3(2, 0, 0));
  return new Face(ring_loop({circle}, {0}, nullptr), nullptr, new PlaneSurface(&centre, &g_z_axis), 0);
}

LoftBoundary boundary_of(HalfEdge **h, double scale) { return LoftBoundary{1, h, 0, scale}; }

struct Sample {
  Point3 point;
  Vector3 su, sv;
};

Sample sample(const SplineSurfaceDef *surface, double u, double v) {
  Sample s;
  Vector3 d[2];
  SplineSurfaceData::evaluate(Param2(u, v), surface->spline(), &s.point, d, nullptr);
  s.su = d[0];
  s.sv = d[1];
  return s;
}

class LoftSurfaceTest : public ModelTest {};

TEST_F(LoftSurfaceTest, TangentBoundariesShareTheNormalsOfTheirFaces) {
  // The top circle of the unit cylinder band (z = 1) to the rim of a disc at z = 3.
  change_step_begin(0);
  Face *cylinder = curved_face_fixture::cylinder_band();
  Face *disc = plane_disc();
  HalfEdge *top = cylinder->first_loop->next->first_half_edge;
  HalfEdge *rim = disc->first_loop->first_half_edge;
  LoftBoundary boundaries[] = {boundary_of(&top, 1.0), boundary_of(&rim, 1.0)};
  std::unique_ptr<SplineSurfaceDef> surface(loft_surface(2, boundaries));
  ASSERT_NE(surface, nullptr);
  const Face *faces[] = {cylinder, disc};
  const int samples = sanitized_sample_count(100);
  for (int end = 0; end < 2; ++end) {
    SCOPED_TRACE(end);
    double worst = 0.0;
    for (int k = 0; k <= samples; ++k) {
      const Sample s = sample(surface.get(), end, static_cast<double>(k) / samples);
      Vector3 normal;
      vec3_cross(normal, s.su, s.sv);
      UnitVector3 face_normal;
      faces[end]->surface->definition()->normal_at_point(&face_normal, &s.point, nullptr);
      worst = std::max(worst, sine_between(normal, face_normal));
      // The surface leaves the cylinder away from it (upwards) and arrives heading into the disc
      // (towards its centre).
      if (end == 0) {
        EXPECT_GT(s.su.z, 0.0);
      } else {
        EXPECT_LT(s.su.x * s.point.x + s.su.y * s.point.y, 0.0);
      }
      // The surface passes through the boundary circle.
      const double radius = std::hypot(s.point.x, s.point.y);
      EXPECT_NEAR(radius, end == 0 ? 1.0 : 2.0, 1e-9);
      EXPECT_NEAR(s.point.z, end == 0 ? 1.0 : 3.0, 1e-9);
    }
    EXPECT_LT(worst, g_direction_tolerance);
  }
  change_step_end(1, 0);
}

TEST_F(LoftSurfaceTest, TangentScaleScalesTheCrossDerivative) {
  change_step_begin(0);
  Face *cylinder = curved_face_fixture::cylinder_band();
  Face *disc = plane_disc();
  HalfEdge *top = cylinder->first_loop->next->first_half_edge;
  HalfEdge *rim = disc->first_loop->first_half_edge;
  std::unique_ptr<SplineSurfaceDef> surfaces[2];
  const double scales[] = {1.0, 2.0};
  for (int i = 0; i < 2; ++i) {
    LoftBoundary boundaries[] = {boundary_of(&top, scales[i]), boundary_of(&rim, scales[i])};
    surfaces[i].reset(loft_surface(2, boundaries));
    ASSERT_NE(surfaces[i], nullptr);
  }
  for (double u : {0.0, 1.0})
    for (int k = 0; k <= 10; ++k) {
      const double v = k / 10.0;
      const Sample one = sample(surfaces[0].get(), u, v), two = sample(surfaces[1].get(), u, v);
      Vector3 doubled;
      vec3_scale(doubled, 2.0, one.su);
      EXPECT_LT(length(vec3_sub(doubled, doubled, two.su)), 1e-9 * length(two.su)) << u << " " << v;
    }
  change_step_end(1, 0);
}

TEST_F(LoftSurfaceTest, ZeroScaleGivesAStraightLoftEvenFromASphere) {
  change_step_begin(0);
  Face *sphere = curved_face_fixture::sphere_less_cap();
  Face *disc = plane_disc();
  HalfEdge *latitude = sphere->first_loop->first_half_edge;
  HalfEdge *rim = disc->first_loop->first_half_edge;
  LoftBoundary boundaries[] = {boundary_of(&latitude, 0.0), boundary_of(&rim, 0.0)};
  std::unique_ptr<SplineSurfaceDef> surface(loft_surface(2, boundaries));
  ASSERT_NE(surface, nullptr);
  // Straight across: every u line of the surface is a line between its two boundary points.
  for (int k = 0; k <= 10; ++k) {
    const double v = k / 10.0;
    const Point3 a = sample(surface.get(), 0.0, v).point, b = sample(surface.get(), 1.0, v).point;
    for (double u : {0.25, 0.5, 0.75}) {
      const Point3 p = sample(surface.get(), u, v).point;
      Vector3 ab, ap, c;
      point3_diff(ab, b, a);
      point3_diff(ap, p, a);
      EXPECT_LT(length(vec3_cross(c, ab, ap)) / length(ab), 1e-12) << u << " " << v;
    }
  }
  change_step_end(1, 0);
}

// A chain of line half-edges through the points, each a loose half-edge (no face: no tangency).
std::vector<HalfEdge *> line_chain(const std::vector<Point3> &points, const std::vector<int> &degenerate_after = {}) {
  std::vector<Vertex *> vertices;
  for (const Point3 &p : points) vertices.push_back(vertex_at(p));
  std::vector<HalfEdge *> chain;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    chain.push_back(new HalfEdge(curved_face_fixture::line_edge(vertices[i], vertices[i + 1]), 0, nullptr, nullptr));
    for (int d : degenerate_after)
      if (d == static_cast<int>(i)) {
        Edge *point_edge = new Edge(vertices[i + 1], vertices[i + 1], nullptr, 0);
        chain.push_back(new HalfEdge(point_edge, 0, nullptr, nullptr));
      }
  }
  return chain;
}

TEST_F(LoftSurfaceTest, ChainsFollowTheirFirstHalfEdgeAndBreakAtItsJoints) {
  const std::vector<Point3> corners = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 1, 3}};
  struct Case {
    const char *name;
    std::vector<int> degenerate_after;  // degenerate half-edges after these lines
    bool reverse_array;                 // the array from its last half-edge back
    int reversed;
    Point3 start, end;
  };
  const Case cases[] = {
      {"along", {}, false, 0, corners[0], corners[3]},
      {"reversed", {}, false, 1, corners[3], corners[0]},
      {"array from the far end", {}, true, 0, corners[3], corners[0]},
      {"degenerate edge inside", {0, 1}, false, 0, corners[0], corners[3]},
  };
  // Arc-length breaks of the lines of lengths 2, 1 and 3, on [0, 1].
  const std::vector<double> expected_breaks = {0.0, 2.0 / 6.0, 3.0 / 6.0, 1.0};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    std::vector<HalfEdge *> chain = line_chain(corners, c.degenerate_after);
    if (c.reverse_array) {
      std::reverse(chain.begin(), chain.end());
      for (HalfEdge *h : chain) h->set_sense(1);
    }
    LoftChainResult result;
    loft_chain_section(result, static_cast<int>(chain.size()), chain.data(), c.reversed, 0);
    LoftSection &s = result.section;
    ASSERT_TRUE(s.is_filled());
    Point3 first, last;
    s.position(0).cartesian(first);
    s.position(s.point_count() - 1).cartesian(last);
    EXPECT_LT(distance(first, c.start), 1e-12);
    EXPECT_LT(distance(last, c.end), 1e-12);
    ASSERT_EQ(result.breaks.count(), 4);
    const bool mirrored = c.reversed || c.reverse_array;
    for (int k = 0; k < 4; ++k) {
      const double expected = mirrored ? 1.0 - expected_breaks[3 - k] : expected_breaks[k];
      EXPECT_NEAR(*result.breaks.value(k), expected, 1e-12) << k;
      EXPECT_EQ(*result.breaks.multiplicity(k), s.degree());
    }
    change_step_end(1, 0);
  }
}

TEST_F(LoftSurfaceTest, AChainOfOneDegenerateEdgeIsAPointAndAGapRaises) {
  change_step_begin(0);
  Vertex *apex = vertex_at(Point3(0, 0, 5));
  HalfEdge *point = new HalfEdge(new Edge(apex, apex, nullptr, 0), 0, nullptr, nullptr);
  LoftChainResult result;
  loft_chain_section(result, 1, &point, 0, 0);
  ASSERT_TRUE(result.section.is_filled());
  for (int i = 0; i < result.section.point_count(); ++i) {
    Point3 p;
    EXPECT_LT(distance(result.section.position(i).cartesian(p), Point3(0, 0, 5)), 1e-15);
  }
  // Two lines that do not meet.
  std::vector<HalfEdge *> first = line_chain({{0, 0, 0}, {1, 0, 0}});
  std::vector<HalfEdge *> second = line_chain({{1, 0.5, 0}, {2, 0.5, 0}});
  HalfEdge *apart[] = {first[0], second[0]};
  LoftChainResult gap;
  EXPECT_EQ(raised_code([&] { loft_chain_section(gap, 2, apart, 0, 0); }), 302001);
  change_step_end(1, 0);
}

TEST_F(LoftSurfaceTest, BoundariesOfFacesRunRoundTheirFirstLoop) {
  // Two squares, one above the other: each face's boundary is its outer loop from its first
  // half-edge on, and the loft between them is the four walls of the box between the squares.
  change_step_begin(0);
  Face *faces[2];
  for (int k = 0; k < 2; ++k) {
    const double z = 2.0 * k;
    Loop *loop = curved_face_fixture::polygon_loop({{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}}, nullptr);
    const Point3 root(0, 0, z);
    faces[k] = new Face(loop, nullptr, new PlaneSurface(&root, &g_z_axis), 0);
  }
  LoftBoundary boundaries[2];
  for (int k = 0; k < 2; ++k) {
    loft_boundary_from_face(boundaries[k], faces[k]);
    ASSERT_EQ(boundaries[k].half_edge_count, 4);
    EXPECT_EQ(boundaries[k].reversed, 0);
    EXPECT_EQ(boundaries[k].tangent_scale, 0.0);
    HalfEdge *h = faces[k]->first_loop->first_half_edge;
    for (int i = 0; i < 4; ++i, h = h->next) EXPECT_EQ(boundaries[k].half_edges[i], h);
    // From any half-edge the ring goes once round, whether the half-edge is passed as a pointer
    // or as an integer handle.
    HalfEdge *second = faces[k]->first_loop->first_half_edge->next;
    GenericArray by_pointer, by_handle;
    loft_half_edge_ring_from(by_pointer, second);
    loft_half_edge_ring_from_int(by_handle, reinterpret_cast<std::intptr_t>(second));
    ASSERT_EQ(by_pointer.count(), 4);
    ASSERT_EQ(by_handle.count(), 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(*static_cast<HalfEdge **>(by_pointer.get(i)), boundaries[k].half_edges[(i + 1) % 4]);
      EXPECT_EQ(*static_cast<HalfEdge **>(by_handle.get(i)), boundaries[k].half_edges[(i + 1) % 4]);
    }
  }
  std::unique_ptr<SplineSurfaceDef> surface(loft_surface(2, boundaries));
  ASSERT_NE(surface, nullptr);
  // Every point of the surface lies on a wall of the box, at a height within [0, 2].
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 40; ++j) {
      const Point3 p = sample(surface.get(), i / 8.0, j / 40.0).point;
      const double wall = std::min(std::min(std::fabs(p.x), std::fabs(p.x - 1)), std::min(std::fabs(p.y), std::fabs(p.y - 1)));
      EXPECT_LT(wall, 1e-12) << i << " " << j;
      EXPECT_NEAR(p.z, 2.0 * i / 8.0, 1e-12);
    }
  for (LoftBoundary &b : boundaries) delete[] b.half_edges;
  change_step_end(1, 0);
}

// A NaN tangent scale passed the zero test and spread through every control point of a surface
// given back as made; a null array was read. Both are refused before a section is made.
TEST_F(LoftSurfaceTest, BadBoundariesAreRefusedWithTheirArgumentCodes) {
  change_step_begin(0);
  std::vector<HalfEdge *> a = line_chain({{0, 0, 0}, {2, 0, 0}}), b = line_chain({{0, 0, 2}, {2, 0, 2}});
  LoftBoundary boundaries[] = {{1, a.data(), 0, std::numeric_limits<double>::quiet_NaN()}, {1, b.data(), 0, 0.0}};
  EXPECT_EQ(raised_code([&] { loft_surface(2, boundaries); }), MSG_ARG_OUT_OF_RANGE);
  EXPECT_EQ(raised_code([&] { loft_sheet_body(2, boundaries); }), MSG_ARG_OUT_OF_RANGE);
  boundaries[0].tangent_scale = 0.0;
  EXPECT_EQ(raised_code([&] { loft_surface(-1, boundaries); }), MSG_ARG_OUT_OF_RANGE);
  EXPECT_EQ(raised_code([&] { loft_surface(2, nullptr); }), MSG_ARG_CHECK_FAILED);
  boundaries[1].half_edges = nullptr;
  EXPECT_EQ(raised_code([&] { loft_surface(2, boundaries); }), MSG_ARG_CHECK_FAILED);
  // The same boundaries, mended, loft.
  boundaries[1].half_edges = b.data();
  std::unique_ptr<SplineSurfaceDef> surface;
  EXPECT_EQ(raised_code([&] { surface.reset(loft_surface(2, boundaries)); }), 0);
  EXPECT_NE(surface, nullptr);
  change_step_end(1, 0);
}

TEST_F(LoftSurfaceTest, SheetBodyHasAStripPerEdgeOfTheChains) {
  // A polyline of three lines lofted to a parallel copy above it: three faces, a disc strip.
  change_step_begin(0);
  const std::vector<Point3> low = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {3, 1, 0}};
  std::vector<Point3> high;
  for (const Point3 &p : low) high.push_back(Point3(p.x, p.y, 2.0));
  std::vector<HalfEdge *> a = line_chain(low), b = line_chain(high);
  LoftBoundary boundaries[] = {{3, a.data(), 0, 0.0}, {3, b.data(), 0, 0.0}};
  EXPECT_EQ(loft_sheet_body(1, boundaries), nullptr);
  EXPECT_EQ(loft_surface(1, boundaries), nullptr);
  // A boundary without half-edges, or on a half-edge without edge, has nothing to loft.
  HalfEdge *bare = new HalfEdge(nullptr, 0, nullptr, nullptr);
  LoftBoundary empty[] = {{3, a.data(), 0, 0.0}, {0, nullptr, 0, 0.0}};
  LoftBoundary edgeless[] = {{3, a.data(), 0, 0.0}, {1, &bare, 0, 0.0}};
  EXPECT_EQ(loft_surface(2, empty), nullptr);
  EXPECT_EQ(loft_sheet_body(2, edgeless), nullptr);
  Body *body = loft_sheet_body(2, boundaries);
  ASSERT_NE(body, nullptr);
  const topology_construction::BodyCounts counts = count_body(body);
  EXPECT_EQ(counts.faces, 3);
  EXPECT_EQ(static_cast<int>(counts.vertices.size()) - static_cast<int>(counts.edges.size()) + counts.faces, 1);
  EXPECT_EQ(euler_excess(body), 0);
  change_step_end(1, 0);
}

}  // namespace
