// Splitting a face along an iso line of its surface: the pieces' areas add up to the face's and
// match the closed forms, the crossed boundary edges are split at the crossings (an existing vertex
// splits nothing), a closed line inside the face separates an island, a line that misses or only
// touches leaves the face as it was, and every result keeps its rings closed with the sheet's
// Euler sum.
#include "operations/faces/face_iso_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "geometry/entities/plane_surface.h"
#include "geometry/surfaces/surface_def.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/vertex.h"
#include "curveint/area/area_properties.h"
#include "runtime/values/box3.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/model/objects/test_widget.h"
#include "tests/operations/curved_face_fixtures.h"
#include "tests/operations/saved_model_text.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/support/raised_code.h"

namespace {

using namespace curved_face_fixture;
using topology_construction::count_body;
using topology_construction::ring_is_closed;
using topology_construction::ring_of;

class FaceIsoSplitTest : public ModelTest {};

Face *plane_face(const std::vector<Point3> &corners) {
  const Point3 root(0, 0, 0);
  return new Face(polygon_loop(corners, nullptr), nullptr, new PlaneSurface(&root, &g_z_axis), 0);
}

// The fraction t whose iso parameter is value: the mapping runs from the range's high end.
double fraction_for(Face *face, int along_u, double value) {
  const SurfaceDef *surface = face->surface->definition();
  Box3 box;
  face_box(&box, face, nullptr);
  Interval range;
  if (along_u != 0)
    surface->u_range(&range, &box);
  else
    surface->v_range(&range, &box);
  return (range.high - value) / (range.high - range.low);
}

// The sheet's Euler sum V - E + F - (L - F): its connected pieces less its holes, which a split
// along a line keeps.
int sheet_euler(Body *body) {
  const topology_construction::BodyCounts c = count_body(body);
  return static_cast<int>(c.vertices.size()) - static_cast<int>(c.edges.size()) + c.faces - (c.loops - c.faces);
}

void expect_sound(Body *body) {
  const topology_construction::BodyCounts counts = count_body(body);
  for (Loop *loop : counts.loop_list) {
    EXPECT_TRUE(ring_is_closed(loop->first_half_edge));
    for (HalfEdge *h : ring_of(loop->first_half_edge)) {
      EXPECT_EQ(h->loop(), loop);
      EXPECT_EQ(h->end_vertex(), h->next->start_vertex());
    }
  }
}

std::vector<double> sorted_areas(Body *body) {
  std::vector<double> areas;
  for (Face *piece : count_body(body).face_list) {
    double error = 0.0;
    areas.push_back(std::fabs(signed_area(piece, 1e-9, &error)));
  }
  std::sort(areas.begin(), areas.end());
  return areas;
}

struct SplitCase {
  const char *name;
  std::function<Face *()> face;
  int along_u;
  double value;  // the iso parameter, turned into the fraction by the face's range
  std::vector<double> areas;  // of the pieces, sorted
  int edges;      // after the split
  int euler;      // pieces less holes of the sheet, before and after
};

TEST_F(FaceIsoSplitTest, PiecesHaveTheClosedFormAreasAndTheCrossedEdgesAreSplit) {
  const SplitCase cases[] = {
      {"unit square at u 1/2", [] { return plane_face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}); }, 1, 0.5,
       {0.5, 0.5}, 7, 1},
      {"unit square at v 0.3", [] { return plane_face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}); }, 0, 0.3,
       {0.3, 0.7}, 7, 1},
      {"through an existing vertex: one edge split",
       [] { return plane_face({{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}); }, 1, 0.5, {0.5, 0.5}, 7, 1},
      {"across a hole: four edges split, two cuts", square_with_hole, 1, 2.0, {6.0, 6.0}, 14, 0},
      {"cylinder patch along a generator", cylinder_patch, 0, PI / 2, {PI / 2, PI}, 7, 1},
      {"cylinder band along a parallel, clear of its circles", cylinder_band, 1, 0.5, {PI, PI}, 3, 0},
      {"sphere along the equator, clear of its circle", sphere_less_cap, 1, 0.0, {PI, 2 * PI}, 2, 1},
  };
  for (const SplitCase &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    Face *face = nullptr;
    Body *body = nullptr;
    ASSERT_EQ(raised_code([&] {
                face = c.face();
                body = body_of_faces({face}).body;
              }),
              0);
    change_step_end(1, 0);

    change_step_begin(0);
    EXPECT_EQ(sheet_euler(body), c.euler);
    double whole = 0.0;
    for (double a : sorted_areas(body)) whole += a;
    const int code = raised_code([&] { face_split_at_iso_param(c.along_u, fraction_for(face, c.along_u, c.value), face); });
    EXPECT_EQ(code, 0);
    const topology_construction::BodyCounts counts = count_body(body);
    EXPECT_EQ(counts.faces, static_cast<int>(c.areas.size()));
    EXPECT_EQ(static_cast<int>(counts.edges.size()), c.edges);
    expect_sound(body);
    EXPECT_EQ(sheet_euler(body), c.euler);
    const std::vector<double> areas = sorted_areas(body);
    ASSERT_EQ(areas.size(), c.areas.size());
    double sum = 0.0;
    for (size_t i = 0; i < areas.size(); ++i) {
      EXPECT_NEAR(areas[i], c.areas[i], 1e-6);
      sum += areas[i];
    }
    EXPECT_NEAR(sum, whole, 1e-6);
    change_step_end(0, 1);
  }
}

TEST_F(FaceIsoSplitTest, ALineThatMissesOrOnlyTouchesLeavesTheFaceAsItWas) {
  struct Case {
    const char *name;
    std::function<Face *()> face;
    int along_u;
    double t;
  };
  const Case cases[] = {
      {"touching a triangle at its corner",
       [] { return plane_face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}); }, 1, 1.0},
      {"along a boundary edge", [] { return plane_face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}); }, 1, 0.0},
      {"t above one, clamped onto the low end",
       [] { return plane_face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}); }, 0, 1.7},
      {"t below zero, clamped onto the high end",
       [] { return plane_face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}); }, 0, -0.3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    Face *face = c.face();
    Body *body = body_of_faces({face}).body;
    change_step_end(1, 0);
    const std::string before = saved_text(body);
    change_step_begin(0);
    face_split_at_iso_param(c.along_u, c.t, face);
    EXPECT_EQ(saved_text(body), before);
    change_step_end(1, 0);
  }
}

TEST_F(FaceIsoSplitTest, TheFractionRunsFromTheHighEndOfTheRange) {
  change_step_begin(0);
  Face *face = plane_face({{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {0, 1, 0}});
  Body *body = body_of_faces({face}).body;
  // t 1/4 gives x = 3 when the face's u range is [0, 4].
  face_split_at_iso_param(1, 0.25, face);
  const std::vector<double> areas = sorted_areas(body);
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_NEAR(areas[0], 1.0, 1e-9);
  EXPECT_NEAR(areas[1], 3.0, 1e-9);
  change_step_end(0, 1);
}

TEST_F(FaceIsoSplitTest, AFailedSplitRolledBackLeavesTheSavedFace) {
  change_step_begin(0);
  Face *face = sphere_less_cap();
  Body *body = body_of_faces({face}).body;
  change_step_end(1, 0);
  const std::string before = saved_text(body);
  change_step_begin(0);
  // The parallel at the south pole is a point: no sheet stands on it.
  const int code = raised_code([&] { face_split_at_iso_param(1, 1.0, face); });
  change_step_end(0, 1);
  EXPECT_EQ(code, MSG_ISO_LINE_NO_SHEET);
  EXPECT_EQ(saved_text(body), before);
}

}  // namespace
