// Stitching two bodies at coincident edges: the counts of what one body holds afterwards, every
// vertex's position in space against where it stood (through the placements), the Euler-Poincare
// sum and closed rings, a rolled-back stitch giving back both saved bodies, a cube sewn from six
// separate faces holding its centre, and the work lists gone after every call.
#include "operations/stitching/stitch_bodies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "geometry/curves/ellipse_def.h"
#include "geometry/entities/cone_surface.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/spline_curve.h"
#include "geometry/spline/curve_def_approximate.h"
#include "geometry/spline/spline_curve_def.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/transform_entity.h"
#include "model/topology/vertex.h"
#include "curveint/containment/point_containment.h"
#include "operations/stitching/stitch_join.h"
#include "operations/tidying/topology_containers.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/transform.h"
#include "tests/model/objects/test_widget.h"
#include "tests/operations/curved_face_fixtures.h"
#include "tests/operations/face_container_fixtures.h"
#include "tests/operations/saved_model_text.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace {

using curved_face_fixture::polygon_loop;
using face_container_fixture::one_shell_body;
using topology_construction::count_body;
using topology_construction::partner_count;
using topology_construction::ring_is_closed;
using topology_construction::ring_of;

// A one-face body on the polygon, its plane facing along the corners' turning direction.
Body *polygon_sheet(const std::vector<Point3> &c) {
  const Vector3 e1(c[1].x - c[0].x, c[1].y - c[0].y, c[1].z - c[0].z);
  const Vector3 e2(c[2].x - c[1].x, c[2].y - c[1].y, c[2].z - c[1].z);
  const UnitVector3 normal(Vector3(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x));
  return one_shell_body(new Face(polygon_loop(c, nullptr), nullptr, new PlaneSurface(&c[0], &normal), 0));
}

void place(Body *body, const Vector3 &shift) {
  Transform t;
  transform_make_translation(t, shift);
  body->set_transform(new TransformEntity(&t));
}

// The positions in space of the body's vertices.
std::vector<Point3> world_positions(const Body *body) {
  std::vector<Point3> out;
  const Transform *t = body->transform != nullptr ? body->transform->transform() : nullptr;
  for (Vertex *v : count_body(body).vertices) {
    Point3 p;
    point3_transform(p, v->point->position, t);
    out.push_back(p);
  }
  return out;
}

bool holds_point(const std::vector<Point3> &points, const Point3 &p) {
  for (const Point3 &q : points)
    if (std::abs(q.x - p.x) < 1e-9 && std::abs(q.y - p.y) < 1e-9 && std::abs(q.z - p.z) < 1e-9) return true;
  return false;
}

// Rings close, each half-edge ends where its next starts, the Euler-Poincare sum holds with the
// free boundaries counted as holes.
void expect_sound(const Body *body, int free_cycles) {
  const topology_construction::BodyCounts c = count_body(body);
  for (Loop *loop : c.loop_list) {
    EXPECT_TRUE(ring_is_closed(loop->first_half_edge));
    for (HalfEdge *h : ring_of(loop->first_half_edge)) EXPECT_EQ(h->end_vertex(), h->next->start_vertex());
  }
  EXPECT_EQ(static_cast<int>(c.vertices.size()) - static_cast<int>(c.edges.size()) + free_cycles + c.faces -
                (static_cast<int>(c.loop_list.size()) - c.faces),
            2 * c.shells);
}

void expect_work_lists_gone() {
  EXPECT_EQ(g_stitch_touched, nullptr);
  EXPECT_EQ(g_stitch_new_vertices, nullptr);
  EXPECT_EQ(g_stitch_double_sided, nullptr);
}

class StitchBodiesTest : public ModelTest {};

TEST_F(StitchBodiesTest, TwoSquaresSharingASideBecomeOneBodyWithAndWithoutPlacements) {
  struct Case {
    const char *name;
    bool placed;
  };
  for (const Case &c : {Case{"no placements", false}, Case{"both placed", true}}) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    // Placed: a at (5, 0, 0) + its geometry, b at (5, 3, 0) + its geometry moved down by 3.
    const double b_y = c.placed ? -3.0 : 0.0;
    Body *a = polygon_sheet({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    Body *b = polygon_sheet({{1, b_y, 0}, {2, b_y, 0}, {2, b_y + 1, 0}, {1, b_y + 1, 0}});
    if (c.placed) {
      place(a, Vector3(5, 0, 0));
      place(b, Vector3(5, 3, 0));
    }
    std::vector<Point3> before = world_positions(a);
    for (const Point3 &p : world_positions(b)) before.push_back(p);
    change_step_end(1, 0);
    const std::string a_saved = saved_text(a), b_saved = saved_text(b);

    change_step_begin(0);
    EXPECT_EQ(stitch_bodies(a, b, 0), 1);
    expect_work_lists_gone();
    const topology_construction::BodyCounts counts = count_body(a);
    EXPECT_EQ(counts.regions, 1);
    EXPECT_EQ(counts.shells, 1);
    EXPECT_EQ(counts.faces, 2);
    EXPECT_EQ(counts.vertices.size(), 6u);
    EXPECT_EQ(counts.edges.size(), 7u);
    int shared = 0;
    for (Edge *e : counts.edges) shared += partner_count(e) == 2 ? 1 : 0;
    EXPECT_EQ(shared, 1);
    for (const Point3 &p : world_positions(a)) EXPECT_TRUE(holds_point(before, p));
    expect_sound(a, 1);
    change_step_end(0, 1);
    EXPECT_EQ(saved_text(a), a_saved);
    EXPECT_EQ(saved_text(b), b_saved);
  }
}

TEST_F(StitchBodiesTest, BodiesSharingNothingGiveZeroAndStandWhereTheyStood) {
  change_step_begin(0);
  Body *a = polygon_sheet({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  Body *b = polygon_sheet({{3, 0, 0}, {4, 0, 0}, {4, 1, 0}, {3, 1, 0}});
  place(a, Vector3(1, 2, 0));
  place(b, Vector3(0, -1, 0.5));
  const std::vector<Point3> a_before = world_positions(a), b_before = world_positions(b);

  EXPECT_EQ(stitch_bodies(a, b, 0), 0);
  expect_work_lists_gone();
  EXPECT_EQ(count_body(a).faces, 1);
  EXPECT_EQ(count_body(b).faces, 1);
  const std::vector<Point3> a_after = world_positions(a), b_after = world_positions(b);
  ASSERT_EQ(a_after.size(), a_before.size());
  ASSERT_EQ(b_after.size(), b_before.size());
  for (size_t i = 0; i < a_after.size(); ++i) EXPECT_TRUE(holds_point(a_before, a_after[i]));
  for (size_t i = 0; i < b_after.size(); ++i) EXPECT_TRUE(holds_point(b_before, b_after[i]));
  change_step_end(1, 0);
}

// A null body was read at once, and a body placed at NaN moved the other by it; both are refused
// with their codes, told apart from "nothing to stitch" (0 with no code), and nothing changes.
TEST_F(StitchBodiesTest, BadBodiesAndListsAreRefusedWithTheirCodesAndNothingMoves) {
  change_step_begin(0);
  Body *a = polygon_sheet({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  Body *b = polygon_sheet({{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}});
  const std::vector<Point3> b_before = world_positions(b);
  EXPECT_EQ(stitch_bodies(nullptr, b, 0), 0);
  EXPECT_EQ(stitch_last_error(), MSG_ARG_NULL_BODY);
  Transform nan_placement;
  nan_placement.translation.x = std::nan("");
  a->set_transform(new TransformEntity(&nan_placement));
  EXPECT_EQ(stitch_bodies(a, b, 0), 0);
  EXPECT_EQ(stitch_last_error(), MSG_ARG_OUT_OF_RANGE);
  EXPECT_EQ(b->transform, nullptr);
  const std::vector<Point3> b_after = world_positions(b);
  ASSERT_EQ(b_after.size(), b_before.size());
  for (const Point3 &p : b_after) EXPECT_TRUE(holds_point(b_before, p));
  TransformEntity *spoiled = a->transform;
  a->set_transform(nullptr);
  spoiled->lose();
  ObjectList one, none;
  one.add(a->first_region->first_shell->first_face()->first_loop->first_half_edge->edge);
  EXPECT_EQ(stitch_bodies_at_edges(a, b, &one, &none), 0);
  EXPECT_EQ(stitch_last_error(), MSG_ARG_INCONSISTENT);
  EXPECT_EQ(stitch_bodies_at_edges(a, b, &one, nullptr), 0);
  EXPECT_EQ(stitch_last_error(), MSG_ARG_CHECK_FAILED);
  EXPECT_EQ(count_body(a).faces, 1);
  EXPECT_EQ(count_body(b).faces, 1);
  // The mended call stitches, and says no code.
  EXPECT_EQ(stitch_bodies(a, b, 0), 1);
  EXPECT_EQ(stitch_last_error(), 0);
  change_step_end(1, 0);
}

TEST_F(StitchBodiesTest, APlacedBodyStitchedToItselfStaysWhereItStood) {
  change_step_begin(0);
  Body *a = polygon_sheet({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  place(a, Vector3(1, 2, 3));
  const std::vector<Point3> before = world_positions(a);
  stitch_bodies(a, a, 0);
  expect_work_lists_gone();
  const std::vector<Point3> after = world_positions(a);
  ASSERT_EQ(after.size(), before.size());
  for (const Point3 &p : after) EXPECT_TRUE(holds_point(before, p));
  expect_sound(a, 1);
  change_step_end(1, 0);
}

TEST_F(StitchBodiesTest, SixSeparateFacesOfACubeStitchedOneByOneCloseAroundItsCentre) {
  const std::vector<std::vector<Point3>> faces = {
      {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},
      {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
      {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}},
  };
  for (int partial : {0, 1}) {
    SCOPED_TRACE(partial);
    change_step_begin(0);
    Body *cube = polygon_sheet(faces[0]);
    for (size_t i = 1; i < faces.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(stitch_bodies(cube, polygon_sheet(faces[i]), partial), 1);
      expect_work_lists_gone();
      expect_sound(cube, i + 1 < faces.size() ? 1 : 0);
    }
    const topology_construction::BodyCounts counts = count_body(cube);
    EXPECT_EQ(counts.shells, 1);
    EXPECT_EQ(counts.faces, 6);
    EXPECT_EQ(counts.vertices.size(), 8u);
    EXPECT_EQ(counts.edges.size(), 12u);
    for (Edge *e : counts.edges) EXPECT_EQ(partner_count(e), 2);
    const Point3 centre(0.5, 0.5, 0.5), away(2.5, 0.5, 0.5);
    EXPECT_EQ(point_in_body(&centre, cube), CONTAINMENT_INSIDE);
    EXPECT_NE(point_in_body(&away, cube), CONTAINMENT_INSIDE);
    change_step_end(1, 0);
  }
}

TEST_F(StitchBodiesTest, NamedPairsJoinAndBodiesWithNothingStitchedStillBecomeOne) {
  for (bool touching : {true, false}) {
    SCOPED_TRACE(touching ? "touching" : "apart");
    change_step_begin(0);
    const double x0 = touching ? 1.0 : 3.0;
    Body *a = polygon_sheet({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    Body *b = polygon_sheet({{x0, 0, 0}, {x0 + 1, 0, 0}, {x0 + 1, 1, 0}, {x0, 1, 0}});
    ObjectList ea, eb;
    auto x_side = [](Body *body, double x) -> Edge * {
      for (Edge *e : count_body(body).edges)
        if (std::abs(e->start_vertex->point->position.x - x) < 1e-12 &&
            std::abs(e->end_vertex->point->position.x - x) < 1e-12)
          return e;
      return nullptr;
    };
    ea.add(x_side(a, 1.0));
    eb.add(x_side(b, x0));
    EXPECT_EQ(stitch_bodies_at_edges(a, b, &ea, &eb), 1);
    expect_work_lists_gone();
    const topology_construction::BodyCounts counts = count_body(a);
    EXPECT_EQ(counts.faces, 2);
    EXPECT_EQ(counts.vertices.size(), touching ? 6u : 8u);
    EXPECT_EQ(counts.edges.size(), touching ? 7u : 8u);
    if (touching) expect_sound(a, 1);
    change_step_end(1, 0);
  }
}

}  // namespace

namespace {

// The end positions' x of the edges with two half-edges, each edge's ends in ascending order.
std::vector<std::pair<double, double>> shared_spans(const Body *body) {
  std::vector<std::pair<double, double>> spans;
  for (Edge *e : count_body(body).edges) {
    if (partner_count(e) != 2) continue;
    const double x0 = e->start_vertex->point->position.x, x1 = e->end_vertex->point->position.x;
    spans.emplace_back(std::min(x0, x1), std::max(x0, x1));
  }
  std::sort(spans.begin(), spans.end());
  return spans;
}

TEST_F(StitchBodiesTest, PartialModeCutsEdgesCoincidingOverPartOfTheirLengths) {
  // Sheet a's lower side runs from (0, 0) to (2, 0); b lies below y = 0 with its upper side
  // running the other way, in one or two edges.
  struct Case {
    const char *name;
    std::vector<Point3> b;
    bool b_first;  // b is the body kept
    size_t vertices, edges;
    std::vector<std::pair<double, double>> shared;
  };
  const std::vector<Point3> long_side = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
  const std::vector<Point3> two_short = {{0, 0, 0}, {0, -1, 0}, {2, -1, 0}, {2, 0, 0}, {1, 0, 0}};
  const Case cases[] = {
      {"a long edge over two short ones", two_short, false, 7, 8, {{0, 1}, {1, 2}}},
      {"two short edges under a long one", two_short, true, 7, 8, {{0, 1}, {1, 2}}},
      {"staggered edges share their middle", {{1, 0, 0}, {1, -1, 0}, {3, -1, 0}, {3, 0, 0}}, false, 8, 9, {{1, 2}}},
      {"whole edges", {{0, 0, 0}, {0, -1, 0}, {2, -1, 0}, {2, 0, 0}}, false, 6, 7, {{0, 2}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    Body *a = polygon_sheet(long_side);
    Body *b = polygon_sheet(c.b);
    change_step_end(1, 0);
    const std::string a_saved = saved_text(a), b_saved = saved_text(b);
    Body *kept = c.b_first ? b : a;

    change_step_begin(0);
    EXPECT_EQ(stitch_bodies(kept, kept == a ? b : a, 1), 1);
    expect_work_lists_gone();
    const topology_construction::BodyCounts counts = count_body(kept);
    EXPECT_EQ(counts.regions, 1);
    EXPECT_EQ(counts.shells, 1);
    EXPECT_EQ(counts.faces, 2);
    EXPECT_EQ(counts.vertices.size(), c.vertices);
    EXPECT_EQ(counts.edges.size(), c.edges);
    EXPECT_EQ(shared_spans(kept), c.shared);
    // Each shared edge is used once each way.
    for (Edge *e : counts.edges) {
      if (partner_count(e) == 2) {
        EXPECT_NE(e->half_edge->sense, e->half_edge->partner->sense);
      }
    }
    expect_sound(kept, 1);
    change_step_end(0, 1);
    EXPECT_EQ(saved_text(a), a_saved);
    EXPECT_EQ(saved_text(b), b_saved);
  }
}

}  // namespace

namespace {

TEST_F(StitchBodiesTest, SquaresMeetingAtOneCornerOnlyHaveThatVertexMerged) {
  for (int partial : {0, 1}) {
    SCOPED_TRACE(partial);
    change_step_begin(0);
    Body *a = polygon_sheet({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    Body *b = polygon_sheet({{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}});
    std::vector<Point3> before = world_positions(a);
    for (const Point3 &p : world_positions(b)) before.push_back(p);
    change_step_end(1, 0);
    const std::string a_saved = saved_text(a), b_saved = saved_text(b);

    change_step_begin(0);
    EXPECT_EQ(stitch_bodies(a, b, partial), 1);
    expect_work_lists_gone();
    const topology_construction::BodyCounts counts = count_body(a);
    EXPECT_EQ(counts.regions, 1);
    EXPECT_EQ(counts.shells, 1);
    EXPECT_EQ(counts.faces, 2);
    EXPECT_EQ(counts.vertices.size(), 7u);
    EXPECT_EQ(counts.edges.size(), 8u);
    for (Edge *e : counts.edges) EXPECT_EQ(partner_count(e), 1);
    for (const Point3 &p : world_positions(a)) EXPECT_TRUE(holds_point(before, p));
    // The corner is one vertex, used by both faces' loops.
    Vertex *corner = nullptr;
    for (Vertex *v : counts.vertices)
      if (std::abs(v->point->position.x - 1) < 1e-12 && std::abs(v->point->position.y - 1) < 1e-12) {
        EXPECT_EQ(corner, nullptr);
        corner = v;
      }
    ASSERT_NE(corner, nullptr);
    for (Loop *loop : counts.loop_list) {
      EXPECT_TRUE(ring_is_closed(loop->first_half_edge));
      int at_corner = 0;
      for (HalfEdge *h : ring_of(loop->first_half_edge)) {
        EXPECT_EQ(h->end_vertex(), h->next->start_vertex());
        at_corner += h->start_vertex() == corner ? 1 : 0;
      }
      EXPECT_EQ(at_corner, 1);
    }
    change_step_end(0, 1);
    EXPECT_EQ(saved_text(a), a_saved);
    EXPECT_EQ(saved_text(b), b_saved);
  }
}

// A fin of two squares hanging below the common edge of a sheet of two squares (radially after
// both sheet faces, so after the one using the edge backward): joined there, the edge has three
// half-edges, and marking the fin's faces double-sided spreads over the fin (across its own inner
// edge) but not over the sheet beyond the joined edge.
TEST_F(StitchBodiesTest, DoubleSidedMarkingSpreadsOverTheFinUpToTheJoinedEdge) {
  change_step_begin(0);
  Body *sheet = polygon_sheet({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  ASSERT_EQ(stitch_bodies(sheet, polygon_sheet({{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}}), 0), 1);
  Body *fin = polygon_sheet({{1, 0, 0}, {1, 1, 0}, {1, 1, -1}, {1, 0, -1}});
  ASSERT_EQ(stitch_bodies(fin, polygon_sheet({{1, 0, -1}, {1, 1, -1}, {1, 1, -2}, {1, 0, -2}}), 0), 1);
  std::vector<Face *> sheet_faces = count_body(sheet).face_list, fin_faces = count_body(fin).face_list;
  for (Face *f : sheet_faces) ASSERT_EQ(f->sidedness(), 0);
  for (Face *f : fin_faces) ASSERT_EQ(f->sidedness(), 0);

  EXPECT_EQ(stitch_bodies(sheet, fin, 0), 1);
  expect_work_lists_gone();
  const topology_construction::BodyCounts counts = count_body(sheet);
  EXPECT_EQ(counts.faces, 4);
  EXPECT_EQ(counts.shells, 1);
  int triple = 0;
  for (Edge *e : counts.edges) triple += partner_count(e) == 3 ? 1 : 0;
  EXPECT_EQ(triple, 1);
  int fin_marked = 0;
  for (Face *f : fin_faces) {
    EXPECT_EQ(f->sidedness(), fin_faces[0]->sidedness());
    fin_marked += f->sidedness() != 0 && f->side_state() == 1 ? 1 : 0;
  }
  EXPECT_EQ(fin_marked, 2);
  for (Face *f : sheet_faces) EXPECT_EQ(f->sidedness(), 0);
  change_step_end(1, 0);
}

}  // namespace

namespace {

// The corner positions of the face's first loop, in ring order.
std::vector<Point3> loop_corners(Face *face) {
  std::vector<Point3> corners;
  for (HalfEdge *h : ring_of(face->first_loop->first_half_edge)) corners.push_back(h->start_vertex()->point->position);
  return corners;
}

// The second body holds three separate squares in regions of their own: two meet the first
// body's corner (1, 1) with vertices of their own, one meets its corner (1, 0). A vertex of the
// first body pairing with two of the second must not put later pairs out of step: each face
// keeps its corners where they were, and only the first meeting at each corner is merged.
TEST_F(StitchBodiesTest, AVertexMeetingTwoVerticesOfTheOtherBodyLeavesEveryFaceWhereItWas) {
  const std::vector<std::vector<Point3>> b_squares = {
      {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}},
      {{1, 1, 0}, {1, 1, 1}, {0, 2, 1}, {0, 2, 0}},
      {{1, -1, 0}, {2, -1, 0}, {2, 0, 0}, {1, 0, 0}},
  };
  change_step_begin(0);
  Body *a = polygon_sheet({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  // Regions in the order of the squares above.
  Body *b = polygon_sheet(b_squares[2]);
  for (int i = 1; i >= 0; --i) {
    Body *square = polygon_sheet(b_squares[i]);
    body_take_regions(b, square);
    square->lose();
  }
  std::vector<std::pair<Face *, std::vector<Point3>>> faces;
  for (Body *body : {a, b})
    for (Face *f : count_body(body).face_list) faces.emplace_back(f, loop_corners(f));

  EXPECT_EQ(stitch_bodies(a, b, 0), 1);
  expect_work_lists_gone();
  const topology_construction::BodyCounts counts = count_body(a);
  EXPECT_EQ(counts.faces, 4);
  EXPECT_EQ(counts.vertices.size(), 14u);
  for (const auto &[face, corners] : faces) {
    const std::vector<Point3> now = loop_corners(face);
    ASSERT_EQ(now.size(), corners.size());
    for (size_t i = 0; i < now.size(); ++i) EXPECT_TRUE(holds_point({corners[i]}, now[i]));
  }
  change_step_end(1, 0);
}

}  // namespace

namespace {

// A disc bounded by one closed circle edge starting at centre + radial, its plane facing along
// normal, the circle running counter-clockwise about it.
Body *disc_sheet(const UnitVector3 &normal, const Vector3 &radial) {
  const Point3 centre(0, 0, 0);
  Edge *circle = curved_face_fixture::circle_edge(centre, normal, radial);
  return one_shell_body(new Face(curved_face_fixture::ring_loop({circle}, {0}, nullptr), nullptr,
                                 new PlaneSurface(&centre, &normal), 0));
}

// Two discs facing apart whose circles coincide, starting at one point or at opposite points:
// whole edges join in either mode when they start together; in partial mode circles starting
// apart are each cut at the other's vertex and the half circles joined. Either way the shell
// closes with every edge used twice.
TEST_F(StitchBodiesTest, CoincidentCirclesOfTwoDiscsJoinIntoAClosedShell) {
  struct Case {
    const char *name;
    Vector3 b_radial;
    int partial;
    size_t vertices, edges;
  };
  const Case cases[] = {
      {"one start, whole edges", {1, 0, 0}, 0, 1, 1},
      {"one start, partial mode", {1, 0, 0}, 1, 1, 1},
      {"opposite starts, partial mode", {-1, 0, 0}, 1, 2, 2},
  };
  const UnitVector3 down(Vector3(0, 0, -1));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    Body *a = disc_sheet(g_z_axis, Vector3(1, 0, 0));
    Body *b = disc_sheet(down, c.b_radial);
    change_step_end(1, 0);
    const std::string a_saved = saved_text(a), b_saved = saved_text(b);

    change_step_begin(0);
    EXPECT_EQ(stitch_bodies(a, b, c.partial), 1);
    expect_work_lists_gone();
    const topology_construction::BodyCounts counts = count_body(a);
    EXPECT_EQ(counts.shells, 1);
    EXPECT_EQ(counts.faces, 2);
    EXPECT_EQ(counts.vertices.size(), c.vertices);
    EXPECT_EQ(counts.edges.size(), c.edges);
    for (Edge *e : counts.edges) EXPECT_EQ(partner_count(e), 2);
    std::vector<Point3> at;
    for (Vertex *v : counts.vertices) at.push_back(v->point->position);
    EXPECT_TRUE(holds_point(at, Point3(1, 0, 0)));
    if (c.vertices == 2) {
      EXPECT_TRUE(holds_point(at, Point3(-1, 0, 0)));
    }
    expect_sound(a, 0);
    change_step_end(0, 1);
    EXPECT_EQ(saved_text(a), a_saved);
    EXPECT_EQ(saved_text(b), b_saved);
  }
}

// An edge closed at its one vertex at the curve's start, used by one half-edge of the given sense.
Edge *closed_edge(CurveEntity *curve, const Point3 &start) {
  Vertex *v = curved_face_fixture::vertex_at(start);
  Edge *edge = new Edge(v, v, curve, 0);
  v->add_edge(edge);
  return edge;
}

Edge *ellipse_edge(const Point3 &centre, const UnitVector3 &normal, const Vector3 &major, double ratio) {
  const EllipseDef ellipse(&centre, &normal, &major, ratio);
  Point3 start;
  ellipse.point_at(&start, 0.0, 0, 0);
  return closed_edge(new EllipseCurve(&centre, &normal, &major, ratio), start);
}

// The ellipse as an exact closed spline (rational quadratic spans) from the angle from once round.
Edge *spline_ellipse_edge(const Point3 &centre, const UnitVector3 &normal, const Vector3 &major, double ratio,
                          double from) {
  const EllipseDef ellipse(&centre, &normal, &major, ratio);
  const SplineCurveDef def(curve_def_approximate(&ellipse, Interval(from, from + 2.0 * curved_face_fixture::PI), 0.0,
                                                 nullptr),
                           0.0, nullptr, nullptr, nullptr, nullptr);
  Point3 start;
  ellipse.point_at(&start, from, 0, 0);
  return closed_edge(new SplineCurve(&def), start);
}

Body *plane_sheet(Edge *boundary, int sense, const Point3 &root, const UnitVector3 &normal) {
  return one_shell_body(
      new Face(curved_face_fixture::ring_loop({boundary}, {sense}, nullptr), nullptr, new PlaneSurface(&root, &normal), 0));
}

void expect_closed_shell(Body *body, int faces) {
  const topology_construction::BodyCounts counts = count_body(body);
  EXPECT_EQ(counts.shells, 1);
  EXPECT_EQ(counts.faces, faces);
  for (Edge *e : counts.edges) EXPECT_EQ(partner_count(e), 2);
  expect_sound(body, 0);
}

enum Shape { SQUARES, CIRCLES, ELLIPSES };

// Edges are matched within the resolution: a gap of a tenth of it is closed, one a hundred times
// it is not (nothing stitched), whether the edges are lines matched by their ends or circles and
// ellipses matched through edge containment.
TEST_F(StitchBodiesTest, GapsWithinTheResolutionAreStitchedAndWiderOnesAreNot) {
  struct Case {
    const char *name;
    Shape shape;
    double gap;  // in units of the resolution
    int stitched;
  };
  const Case cases[] = {
      {"squares a tenth apart", SQUARES, 0.1, 1},
      {"squares a hundred apart", SQUARES, 100.0, 0},
      {"squares a hundred thousand apart", SQUARES, 1e5, 0},
      {"discs a tenth apart", CIRCLES, 0.1, 1},
      {"discs a hundred apart", CIRCLES, 100.0, 0},
      {"elliptic sheets a tenth apart", ELLIPSES, 0.1, 1},
      {"elliptic sheets a hundred apart", ELLIPSES, 100.0, 0},
  };
  const UnitVector3 down(Vector3(0, 0, -1));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const double gap = c.gap * g_resolution;
    change_step_begin(0);
    Body *a = nullptr, *b = nullptr;
    if (c.shape == CIRCLES) {
      a = disc_sheet(g_z_axis, Vector3(1, 0, 0));
      b = disc_sheet(down, Vector3(1 + gap, 0, 0));
    } else if (c.shape == ELLIPSES) {
      // b's first semi-axis longer by the gap, its second by half of it.
      const Point3 centre(0, 0, 0);
      a = plane_sheet(ellipse_edge(centre, g_z_axis, Vector3(2, 0, 0), 0.5), 0, centre, g_z_axis);
      b = plane_sheet(ellipse_edge(centre, down, Vector3(2 + gap, 0, 0), (1 + 0.5 * gap) / (2 + gap)), 0, centre,
                      down);
    } else {
      a = polygon_sheet({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
      b = polygon_sheet({{1 + gap, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1 + gap, 1, 0}});
    }
    EXPECT_EQ(stitch_bodies(a, b, 0), c.stitched);
    expect_work_lists_gone();
    int shared = 0;
    for (Edge *e : count_body(a).edges) shared += partner_count(e) == 2 ? 1 : 0;
    EXPECT_EQ(shared, c.stitched);
    EXPECT_EQ(count_body(a).faces, c.stitched != 0 ? 2 : 1);
    change_step_end(1, 0);
  }
}

// An elliptic cylinder band (semi-axes 2 and 1, 0 <= z <= 1) capped by two plane sheets whose
// boundary ellipses coincide with the band's, described from the same axis or from the other one
// (a ratio above one, starting a quarter turn on): the stitched body is one closed solid holding
// exactly the points inside the ellipse x^2/4 + y^2 < 1 between the caps.
TEST_F(StitchBodiesTest, CoincidentEllipsesOfACylinderAndItsCapsCloseIntoASolid) {
  struct Case {
    const char *name;
    Vector3 cap_major;
    double cap_ratio;
    int partial;
    size_t vertices;
  };
  const Case cases[] = {
      {"caps from the major axis, whole edges", {2, 0, 0}, 0.5, 0, 2},
      {"caps from the major axis, partial mode", {2, 0, 0}, 0.5, 1, 2},
      {"caps from the opposite major axis, partial mode", {-2, 0, 0}, 0.5, 1, 4},
      {"caps from the minor axis, partial mode", {0, 1, 0}, 2.0, 1, 4},
  };
  const UnitVector3 down(0, 0, -1);
  const Point3 bottom(0, 0, 0), top(0, 0, 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    const Vector3 major(2, 0, 0);
    Loop *band_loops = curved_face_fixture::ring_loop(
        {ellipse_edge(bottom, g_z_axis, major, 0.5)}, {0},
        curved_face_fixture::ring_loop({ellipse_edge(top, down, major, 0.5)}, {0}, nullptr));
    Body *band = one_shell_body(new Face(band_loops, nullptr, new ConeSurface(&bottom, &g_z_axis, &major, 0.5, 0.0, 1.0), 0));
    Body *floor = plane_sheet(ellipse_edge(bottom, down, c.cap_major, c.cap_ratio), 0, bottom, down);
    Body *roof = plane_sheet(ellipse_edge(top, g_z_axis, c.cap_major, c.cap_ratio), 0, top, g_z_axis);
    EXPECT_EQ(stitch_bodies(band, floor, c.partial), 1);
    EXPECT_EQ(stitch_bodies(band, roof, c.partial), 1);
    expect_work_lists_gone();
    expect_closed_shell(band, 3);
    EXPECT_EQ(count_body(band).vertices.size(), c.vertices);
    const Point3 probes[] = {{0, 0, 0.5},    {1.5, 0.6, 0.5},  {1.9, 0.3, 0.2},  {0, 0.95, 0.9}, {-1.97, 0, 0.5},
                             {1.9, 0.33, 0.5}, {0, -1.05, 0.5}, {2.05, 0, 0.5}, {0, 0, 1.1},    {0, 0, -0.1}};
    for (const Point3 &p : probes) {
      const bool inside = p.x * p.x / 4.0 + p.y * p.y < 1.0 && p.z > 0.0 && p.z < 1.0;
      EXPECT_EQ(point_in_body(&p, band) == CONTAINMENT_INSIDE, inside) << p.x << " " << p.y << " " << p.z;
    }
    change_step_end(1, 0);
  }
}

// Two plane sheets facing apart, the first bounded by one ellipse (semi-axes 2 and 1) as an exact
// closed spline, the second by that spline used backwards, the ellipse's spline the other way
// round, that spline with its seam half a turn on (partial mode cuts both at the other's vertex),
// or the ellipse itself. The shell closes.
TEST_F(StitchBodiesTest, CoincidentClosedSplinesOfTwoSheetsCloseTheirShell) {
  struct Case {
    const char *name;
    enum { FIRST_BACKWARDS, SPLINE, ELLIPSE } b_edge;
    double b_from;
    int partial;
    size_t vertices;
  };
  const Case cases[] = {
      {"the first spline backwards, whole edges", Case::FIRST_BACKWARDS, 0.0, 0, 1},
      {"the other way round, whole edges", Case::SPLINE, 0.0, 0, 1},
      {"the other way round, partial mode", Case::SPLINE, 0.0, 1, 1},
      {"seam half a turn on, partial mode", Case::SPLINE, curved_face_fixture::PI, 1, 2},
      {"the ellipse itself the other way round, whole edges", Case::ELLIPSE, 0.0, 0, 1},
  };
  const UnitVector3 down(0, 0, -1);
  const Point3 centre(0, 0, 0);
  const Vector3 major(2, 0, 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    Edge *boundary = spline_ellipse_edge(centre, g_z_axis, major, 0.5, 0.0);
    Body *a = plane_sheet(boundary, 0, centre, g_z_axis);
    Body *b = nullptr;
    if (c.b_edge == Case::FIRST_BACKWARDS)
      b = plane_sheet(closed_edge(new SplineCurve(static_cast<const SplineCurveDef *>(boundary->curve->definition())),
                                  *boundary->start_position()),
                      1, centre, down);
    else if (c.b_edge == Case::SPLINE)
      b = plane_sheet(spline_ellipse_edge(centre, down, major, 0.5, c.b_from), 0, centre, down);
    else
      b = plane_sheet(ellipse_edge(centre, down, major, 0.5), 0, centre, down);
    EXPECT_EQ(stitch_bodies(a, b, c.partial), 1);
    expect_work_lists_gone();
    expect_closed_shell(a, 2);
    const topology_construction::BodyCounts counts = count_body(a);
    EXPECT_EQ(counts.vertices.size(), c.vertices);
    for (Vertex *v : counts.vertices) {
      const Point3 &p = v->point->position;
      EXPECT_NEAR(p.x * p.x / 4.0 + p.y * p.y, 1.0, 1e-9);
    }
    change_step_end(1, 0);
  }
}

}  // namespace
