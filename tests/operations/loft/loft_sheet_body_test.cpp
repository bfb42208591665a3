/*
 * Skins three sections into a spline surface and checks the sheet body built on it, whole or cut
 * into strips at given v values. The tests count faces, edges and vertices, walk the half-edge
 * rings, and measure how far each parameter curve strays from its edge. Three shapes are used: an
 * open sheet, a tube closed in v, and a sheet whose v start side shrinks to a point. Bodies are
 * built between change_step_begin and change_step_end; ending with (1, 0) keeps the body, ending
 * with (0, 1) rolls it back. The last test also saves a body and restores it.
 */
#include "operations/loft/loft_sheet_body.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/surfaces/surface_def.h"
#include "model/files/model_file.h"
#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "operations/loft/loft_section.h"
#include "operations/loft/loft_skin.h"
#include "operations/loft/spline_surface_ref.h"
#include "runtime/containers/homogeneous_array.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/param_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"
#include "tests/model/objects/test_widget.h"
#include "tests/operations/loft/loft_skin_fixtures.h"
#include "tests/operations/saved_model_text.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/support/pool_counts.h"

namespace {

using loft_skin_fixture::closed_ring_section;
using loft_skin_fixture::POINTS;
using loft_skin_fixture::ring_point;
using loft_skin_fixture::ring_section;
using loft_skin_fixture::section_array;
using loft_skin_fixture::section_of;
using topology_construction::count_body;
using topology_construction::euler_excess;
using topology_construction::partner_count;
using topology_construction::ring_is_closed;
using topology_construction::ring_of;

enum class Shape { OPEN, CLOSED, POINTED };

// Three sections skinned: open rings, closed rings (a tube), or rings whose first point is one
// point P (the surface's v start side collapses to P).
SplineSurfaceRef skinned(Shape shape) {
  std::vector<LoftSection> sections;
  for (int i = 0; i < 3; ++i) {
    if (shape == Shape::OPEN) sections.push_back(ring_section(i, false));
    if (shape == Shape::CLOSED) sections.push_back(closed_ring_section(i, 1));
    if (shape == Shape::POINTED) {
      // The sections share only this first point; the rest come from rings that differ with i, so
      // just one side of the surface collapses.
      std::vector<Point3> points = {Point3(0, 0, -1)};
      for (int j = 1; j < POINTS; ++j) points.push_back(ring_point(i, j));
      sections.push_back(section_of(points, {}, 0));
    }
  }
  GenericArray array = section_array(sections);
  SplineSurfaceRef surface;
  loft_skin(surface, array);
  return surface;
}

// Each break is a simple entry, and the end values of the range are included: {0.0, 0.3, 0.7, 1.0}
// gives three strips.
KnotArray breaks_of(const std::vector<double> &values) {
  KnotArray k(static_cast<int>(values.size()), 0);
  for (double x : values) k.append(x, 1);
  return k;
}

double distance(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// Every half-edge's parameter curve, taken onto its face's surface, lies on its edge: half-edge
// parameters are edge parameters, negated for sense 1, and edge parameters curve parameters,
// negated for an edge of sense 1.
double worst_param_curve_gap(const Body *body) {
  double worst = 0.0;
  const topology_construction::BodyCounts c = count_body(body);
  for (Loop *loop : c.loop_list)
    for (HalfEdge *h : ring_of(loop->first_half_edge)) {
      Edge *edge = h->edge;
      // An edge without a curve offers nothing to compare against.
      if (edge->curve == nullptr) continue;
      EXPECT_NE(h->param_curve, nullptr);
      // A missing parameter curve is reported above and then skipped. An ASSERT cannot be used
      // here because it returns without a value, and this function returns a double.
      if (h->param_curve == nullptr) continue;
      ParamCurveDef pcurve;
      h->param_curve->definition(&pcurve);
      Interval range;
      edge->compute_param_range(&range);
      const SurfaceDef *surface = loop->face->surface->definition();
      // 21 evenly spaced samples, both ends included, so a curve that meets only the vertices is
      // caught as well.
      for (int k = 0; k <= 20; ++k) {
        const double s = range.low + (range.high - range.low) * k / 20.0;
        Point3 on_edge, on_surface;
        // Both curves are evaluated from the same edge parameter s, and each applies its own
        // sense. On a half-edge of sense 1 and an edge of sense 0, s = 0.3 means 0.3 on the curve
        // and -0.3 on the parameter curve.
        edge->curve->definition()->point_at(&on_edge, edge->sense ? -s : s, 0, 0);
        Param2 uv;
        pcurve.uv_at(&uv, h->sense ? -s : s);
        surface->point_at_param(&on_surface, &uv);
        worst = std::max(worst, distance(on_edge, on_surface));
      }
    }
  return worst;
}

class LoftSheetBodyTest : public ModelTest {};

TEST_F(LoftSheetBodyTest, StripsGiveSoundSheetsOfTheExpectedCounts) {
  struct Case {
    const char *name;
    Shape shape;
    std::vector<double> v_breaks;  // empty: no cut
    // Three open strips have 4 cuts across with 2 vertices each, so 8 vertices, and 4 + 3 * 2 = 10
    // edges: 8 - 10 + 3 = 1. In the tube the cuts at 0.0 and 1.0 are one, which leaves 6 vertices
    // and 3 + 6 = 9 edges: 6 - 9 + 3 = 0. The pointed sheet in two strips has -1 half-edges per
    // face because its faces differ: the one at the point has 3, the other 4.
    int faces, edges, vertices, half_edges_per_face, euler;
  };
  // V - E + F: 1 for a disc-like strip, 0 for a tube.
  const Case cases[] = {
      {"one face", Shape::OPEN, {}, 1, 4, 4, 4, 1},
      {"three strips", Shape::OPEN, {0.0, 0.3, 0.7, 1.0}, 3, 10, 8, 4, 1},
      {"tube of one face", Shape::CLOSED, {}, 1, 3, 2, 4, 0},
      {"tube of three strips", Shape::CLOSED, {0.0, 0.3, 0.7, 1.0}, 3, 9, 6, 4, 0},
      {"pointed", Shape::POINTED, {}, 1, 3, 3, 3, 1},
      {"pointed in two strips", Shape::POINTED, {0.0, 0.4, 1.0}, 2, 6, 5, -1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplineSurfaceRef surface = skinned(c.shape);
    ASSERT_TRUE(surface.is_filled());
    KnotArray v_breaks = breaks_of(c.v_breaks);
    change_step_begin(0);
    // A null break list means no cut and gives one face.
    Body *body = loft_sheet_body_from_surface(surface, nullptr, c.v_breaks.empty() ? nullptr : &v_breaks);
    change_step_end(1, 0);
    ASSERT_NE(body, nullptr);
    const topology_construction::BodyCounts counts = count_body(body);
    EXPECT_EQ(counts.faces, c.faces);
    EXPECT_EQ(static_cast<int>(counts.edges.size()), c.edges);
    EXPECT_EQ(static_cast<int>(counts.vertices.size()), c.vertices);
    EXPECT_EQ(static_cast<int>(counts.vertices.size()) - static_cast<int>(counts.edges.size()) + counts.faces,
              c.euler);
    EXPECT_EQ(euler_excess(body), 0);
    for (Loop *loop : counts.loop_list) {
      EXPECT_TRUE(ring_is_closed(loop->first_half_edge));
      if (c.half_edges_per_face > 0) {
        EXPECT_EQ(static_cast<int>(ring_of(loop->first_half_edge).size()), c.half_edges_per_face);
      }
      for (HalfEdge *h : ring_of(loop->first_half_edge)) {
        // The vertices are compared as objects: neighbours must share one vertex, not merely meet
        // at equal coordinates.
        EXPECT_EQ(h->end_vertex(), h->next->start_vertex());
        // Inner sides and the seam are shared by two half-edges; the outer sides have one.
        EXPECT_LE(partner_count(h->edge), 2);
      }
    }
    EXPECT_LT(worst_param_curve_gap(body), g_resolution);
  }
}

TEST_F(LoftSheetBodyTest, InnerSidesAndTheSeamAreSharedEdges) {
  struct Case {
    const char *name;
    Shape shape;
    // Three strips meet along the cuts at 0.3 and 0.7, which gives two shared edges; in the tube
    // the sides at 0.0 and 1.0 coincide as a third.
    int shared_edges;
  } cases[] = {{"open, three strips", Shape::OPEN, 2}, {"tube, three strips", Shape::CLOSED, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplineSurfaceRef surface = skinned(c.shape);
    KnotArray v_breaks = breaks_of({0.0, 0.3, 0.7, 1.0});
    change_step_begin(0);
    Body *body = loft_sheet_body_from_surface(surface, nullptr, &v_breaks);
    change_step_end(1, 0);
    int shared = 0;
    for (Edge *edge : count_body(body).edges) shared += partner_count(edge) == 2 ? 1 : 0;
    EXPECT_EQ(shared, c.shared_edges);
  }
}

// Each side of the parameter rectangle [0.2, 0.7] x [1, 3] runs from its lower corner to its upper
// one over [0, 1], proportionally: sides 2 and 3, which the ring walks backwards, are turned.
TEST_F(LoftSheetBodyTest, ParameterSidesRunCornerToCornerInIncreasingParameter) {
  const double u0 = 0.2, u1 = 0.7, v0 = 1.0, v1 = 3.0;
  GenericArray corners;
  homogeneous_point_array(corners, 4, 4);
  // The corners go round the rectangle, so side 2 would run from u1 down to u0 and side 3 from v1
  // down to v0 if they simply followed the ring.
  const double at[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  for (int k = 0; k < 4; ++k) *homogeneous_array_point(corners, k) = HomogeneousPoint(2, {at[k][0], at[k][1]});
  LoftSection sides[4];
  loft_patch_param_sides(sides, corners);
  const Param2 from[4] = {{u0, v0}, {u1, v0}, {u0, v1}, {u0, v0}};
  const Param2 to[4] = {{u1, v0}, {u1, v1}, {u1, v1}, {u0, v1}};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    ParamCurveData *line = sides[k].to_param_curve_data();
    ASSERT_NE(line, nullptr);
    for (double t : {0.0, 0.25, 1.0}) {
      Param2 uv;
      ParamCurveData::point_at(uv, t, line);
      // Side 2 at t = 0.25 gives u = 0.2 + 0.25 * 0.5 = 0.325 and v = 3.
      EXPECT_NEAR(uv.u, from[k].u + t * (to[k].u - from[k].u), 1e-15);
      EXPECT_NEAR(uv.v, from[k].v + t * (to[k].v - from[k].v), 1e-15);
    }
    // The converted curve belongs to the caller and has to be destroyed here.
    ParamCurveData::destroy(&line);
  }
}

TEST_F(LoftSheetBodyTest, AnEmptySurfaceGivesNoBody) {
  SplineSurfaceRef empty;
  change_step_begin(0);
  // The change step is opened and closed as usual even though nothing is built in it.
  EXPECT_EQ(loft_sheet_body_from_surface(empty, nullptr, nullptr), nullptr);
  change_step_end(1, 0);
}

TEST_F(LoftSheetBodyTest, ATubeOfOneFaceUsesItsSeamEdgeTwice) {
  SplineSurfaceRef surface = skinned(Shape::CLOSED);
  change_step_begin(0);
  Body *body = loft_sheet_body_from_surface(surface, nullptr, nullptr);
  change_step_end(1, 0);
  Face *face = body->first_region->first_shell->first_face();
  // Half-edges 0 and 2 are the sides at the start and end of v, which coincide on a tube. They use
  // one edge in opposite directions, hence the different senses.
  HalfEdge *start = loft_face_half_edge(face, 0), *end = loft_face_half_edge(face, 2);
  EXPECT_EQ(start->edge, end->edge);
  EXPECT_EQ(start->sense, 0);
  EXPECT_EQ(end->sense, 1);
  EXPECT_EQ(partner_count(start->edge), 2);
}

TEST_F(LoftSheetBodyTest, SurvivesSaveAndRestoreAndGoesWithItsStep) {
  SplineSurfaceRef surface = skinned(Shape::CLOSED);
  KnotArray v_breaks = breaks_of({0.0, 0.5, 1.0});
  // The first build fills the surface's evaluation caches, which outlive the step.
  std::map<std::string, long> live_before;
  for (int pass = 0; pass < 2; ++pass) {
    // Taken anew in each pass, so the comparison after the loop uses the counts from just before
    // the second build, when the caches are already filled.
    live_before = pool_live_elements();
    change_step_begin(0);
    Body *rolled = loft_sheet_body_from_surface(surface, nullptr, &v_breaks);
    ASSERT_NE(rolled, nullptr);
    change_step_end(0, 1);
  }
  EXPECT_EQ(pool_live_elements(), live_before);

  change_step_begin(0);
  Body *body = loft_sheet_body_from_surface(surface, nullptr, &v_breaks);
  change_step_end(1, 0);
  const std::string saved = saved_text(body);
  std::FILE *file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::fputs(saved.c_str(), file);
  // The writing left the position at the end of the file; reading has to start from the beginning.
  std::rewind(file);
  change_step_begin(0);
  ModelObject *restored = restore_object(file, 1);
  change_step_end(1, 0);
  std::fclose(file);
  ASSERT_NE(restored, nullptr);
  // Restoring must build a second body beside the first, not hand back the one still in memory.
  ASSERT_NE(restored, body);
  EXPECT_EQ(saved_text(restored), saved);
  const topology_construction::BodyCounts counts = count_body(static_cast<Body *>(restored));
  EXPECT_EQ(counts.faces, 2);
  EXPECT_EQ(euler_excess(static_cast<Body *>(restored)), 0);
  // Equal text does not show that the geometry still fits together, so the parameter curves are
  // measured again on the restored body.
  EXPECT_LT(worst_param_curve_gap(static_cast<Body *>(restored)), g_resolution);
}

}  // namespace
