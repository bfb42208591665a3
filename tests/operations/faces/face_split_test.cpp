// Splitting a face by its loops: every resulting face bounds one connected piece of its surface
// (the doubled-sheet Euler sum V - E + 2F - 2 (L - F) = 2 (pieces - holes) holds, and each
// piece's area and containment are those of the closed form), holes stay with the loop around
// them, a ring torus splits into bands only for an even count of loops round its tube, and a
// rolled-back step gives the face back as saved.
#include "operations/faces/face_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/spline_surface.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/entities/torus_surface.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/torus_def.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/shell.h"
#include "model/topology/transform_entity.h"
#include "model/topology/vertex.h"
#include "curveint/area/area_properties.h"
#include "operations/faces/point_in_face.h"
#include "runtime/values/transform.h"
#include "spline/curves/spline_closure.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/model/objects/test_widget.h"
#include "tests/operations/curved_face_fixtures.h"
#include "tests/operations/saved_model_text.h"
#include "tests/operations/split_note_attribute.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace {

using curved_face_fixture::PI;
using curved_face_fixture::polygon_loop;
using topology_construction::count_body;
using topology_construction::ring_is_closed;
using topology_construction::ring_of;

// Counter-clockwise about +z (outer loops) or clockwise (holes), the axis-aligned square
// [x0, x1] x [y0, y1] of z = 0.
Loop *square(double x0, double y0, double x1, double y1, bool hole, Loop *next) {
  std::vector<Point3> c = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
  if (hole) std::swap(c[1], c[3]);
  return polygon_loop(c, next);
}

// Every loop's ring closes within its loop and every edge's half-edges run opposite ways.
void expect_sound(Body *body) {
  const topology_construction::BodyCounts counts = count_body(body);
  for (Loop *loop : counts.loop_list) {
    EXPECT_TRUE(ring_is_closed(loop->first_half_edge));
    for (HalfEdge *h : ring_of(loop->first_half_edge)) EXPECT_EQ(h->loop(), loop);
  }
  for (Edge *edge : counts.edges) {
    if (topology_construction::partner_count(edge) == 2) {
      EXPECT_NE(edge->half_edge->sense, edge->half_edge->partner->sense);
    }
  }
}

// V - E + 2F - 2 (L - F): the Euler sum of the sheet taken as a solid of no thickness.
int doubled_sheet_euler(Body *body) {
  const topology_construction::BodyCounts c = count_body(body);
  return static_cast<int>(c.vertices.size()) - static_cast<int>(c.edges.size()) + 2 * c.faces - 2 * (c.loops - c.faces);
}

// The face was told of each new piece once, and of nothing else.
void expect_new_pieces_announced(Face *face, const std::vector<Face *> &pieces) {
  std::multimap<ModelObject *, ModelObject *> expected;
  for (Face *piece : pieces)
    if (piece != face) expected.emplace(face, piece);
  EXPECT_EQ(g_split_notes, expected);
}

class FaceSplitTest : public ModelTest {};

TEST_F(FaceSplitTest, APlanarFaceSplitsIntoOneFacePerPiece) {
  struct Probe {
    Point3 at;
    int piece;  // index into the expected areas of the piece holding the point, -1 for none
  };
  struct Case {
    const char *name;
    std::function<Loop *()> loops;
    std::vector<double> areas;  // of the pieces, sorted
    int holes;
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      {"an outer loop and a hole", [] { return square(0, 0, 4, 4, false, square(1, 1, 3, 3, true, nullptr)); },
       {12.0}, 1, {{{0.5, 0.5, 0}, 0}, {{2, 2, 0}, -1}}},
      {"two disjoint outer loops", [] { return square(0, 0, 1, 1, false, square(2, 0, 4, 1, false, nullptr)); },
       {1.0, 2.0}, 0, {{{0.5, 0.5, 0}, 0}, {{3, 0.5, 0}, 1}}},
      {"two outer loops and a hole inside the second",
       [] { return square(0, 0, 1, 1, false, square(2, 0, 6, 4, false, square(3, 1, 4, 2, true, nullptr))); },
       {1.0, 15.0}, 1, {{{0.5, 0.5, 0}, 0}, {{2.5, 3.5, 0}, 1}, {{3.5, 1.5, 0}, -1}}},
      {"the hole listed first", [] { return square(3, 1, 4, 2, true, square(0, 0, 1, 1, false, square(2, 0, 6, 4, false, nullptr))); },
       {1.0, 15.0}, 1, {{{0.5, 0.5, 0}, 0}, {{3.5, 1.5, 0}, -1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    const Point3 root(0, 0, 0);
    Face *face = new Face(c.loops(), nullptr, new PlaneSurface(&root, &g_z_axis), 0);
    Body *body = body_of_faces({face}).body;
    change_step_end(1, 0);
    const std::string before = saved_text(body);

    change_step_begin(0);
    g_split_notes.clear();
    new SplitNoteAttribute(face);
    ObjectList faces;
    ModelObject *result = face_split_by_loops(face, &faces);
    EXPECT_EQ(result, nullptr);
    const topology_construction::BodyCounts counts = count_body(body);
    ASSERT_EQ(counts.faces, static_cast<int>(c.areas.size()));
    EXPECT_EQ(faces.count(), counts.faces);
    EXPECT_EQ(faces.get(0), face);
    for (Face *piece : counts.face_list) EXPECT_GE(faces.index_of(piece), 0);
    expect_new_pieces_announced(face, counts.face_list);
    expect_sound(body);
    const int pieces = static_cast<int>(c.areas.size());
    EXPECT_EQ(doubled_sheet_euler(body), 2 * (pieces - c.holes));
    std::vector<double> areas;
    for (Face *piece : counts.face_list) {
      double error = 0.0;
      areas.push_back(signed_area(piece, 1e-9, &error));
    }
    std::sort(areas.begin(), areas.end());
    for (int i = 0; i < pieces; ++i) EXPECT_NEAR(areas[i], c.areas[i], 1e-9);
    for (const Probe &probe : c.probes) {
      Point3 at = probe.at;
      for (Face *piece : counts.face_list) {
        double error = 0.0;
        const double area = signed_area(piece, 1e-9, &error);
        const bool holds = probe.piece >= 0 && std::fabs(area - c.areas[probe.piece]) < 1e-9;
        EXPECT_EQ(point_in_face(&at, piece, nullptr, nullptr), holds ? PIF_INSIDE : PIF_OUTSIDE)
            << "at " << at.x << ", " << at.y;
      }
    }
    change_step_end(0, 1);
    EXPECT_EQ(saved_text(body), before);
  }
}

TEST_F(FaceSplitTest, AFaceWithFewerThanTwoLoopsIsLeftAlone) {
  change_step_begin(0);
  const Point3 root(0, 0, 0);
  Face *bare = new Face(nullptr, nullptr, new PlaneSurface(&root, &g_z_axis), 0);
  Face *single = new Face(square(0, 0, 1, 1, false, nullptr), nullptr, new PlaneSurface(&root, &g_z_axis), 0);
  body_of_faces({bare, single});
  ObjectList faces;
  EXPECT_EQ(face_split_by_loops(bare, &faces), bare);
  EXPECT_EQ(faces.count(), 0);
  EXPECT_EQ(face_split_by_loops(single, &faces), single->first_loop);
  EXPECT_EQ(faces.count(), 1);
  change_step_end(0, 1);
}

// The meridian circle of the torus R 3, r 1 about z at azimuth phi, one edge with one vertex, run
// so that the face lies on the side of increasing azimuth (start) or decreasing (end).
Loop *meridian_loop(double phi, bool band_start, Loop *next) {
  const Point3 centre(3 * std::cos(phi), 3 * std::sin(phi), 0);
  const UnitVector3 tangent(-std::sin(phi), std::cos(phi), 0);
  const UnitVector3 normal = band_start ? tangent : UnitVector3(-tangent.x, -tangent.y, 0);
  const Vector3 radial(std::cos(phi), std::sin(phi), 0);
  return curved_face_fixture::ring_loop({curved_face_fixture::circle_edge(centre, normal, radial)}, {0}, next);
}

TEST_F(FaceSplitTest, ARingTorusFaceSplitsIntoBandsOnlyForAnEvenCountOfLoopsRoundTheTube) {
  struct Case {
    const char *name;
    std::vector<double> azimuths;  // band starts and ends alternately
    int faces_after;
  };
  const Case cases[] = {
      {"two bands", {0.3, 1.2, 2.5, 4.0}, 2},
      {"two bands, one across the section's start", {4.0, 5.0, 5.5, 0.4 + 2 * PI}, 2},
      {"three loops", {0.3, 1.2, 2.5}, 1},
      {"two loops", {0.3, 1.2}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    Loop *loops = nullptr;
    for (size_t i = c.azimuths.size(); i-- > 0;) loops = meridian_loop(c.azimuths[i], i % 2 == 0, loops);
    const Point3 centre(0, 0, 0);
    const Vector3 axis(0, 0, 1);
    Face *face = new Face(loops, nullptr, new TorusSurface(&centre, &axis, 3.0, 1.0), 0);
    Body *body = body_of_faces({face}).body;
    change_step_end(1, 0);
    const std::string before = saved_text(body);

    change_step_begin(0);
    g_split_notes.clear();
    new SplitNoteAttribute(face);
    face_split_closed_surface(face);
    const topology_construction::BodyCounts counts = count_body(body);
    ASSERT_EQ(counts.faces, c.faces_after);
    expect_new_pieces_announced(face, counts.face_list);
    EXPECT_EQ(counts.face_list[0], face);
    expect_sound(body);
    EXPECT_EQ(counts.loops, static_cast<int>(c.azimuths.size()));
    if (c.faces_after > 1) {
      // Each band is a tube piece between two meridians: a doubled annulus, genus one each.
      EXPECT_EQ(doubled_sheet_euler(body), 0);
      for (Face *band : counts.face_list) {
        int loops_held = 0;
        for (Loop *loop = band->first_loop; loop != nullptr; loop = loop->next, ++loops_held) EXPECT_EQ(loop->face, band);
        EXPECT_EQ(loops_held, 2);
      }
      // Each band holds the outer-equator points of its own azimuth interval.
      for (size_t i = 0; i < c.azimuths.size(); i += 2) {
        const double mid = 0.5 * (c.azimuths[i] + c.azimuths[i + 1]);
        Point3 at(4 * std::cos(mid), 4 * std::sin(mid), 0);
        int holders = 0;
        for (Face *band : counts.face_list) holders += point_in_face(&at, band, nullptr, nullptr) == PIF_INSIDE ? 1 : 0;
        EXPECT_EQ(holders, 1) << "azimuth " << mid;
      }
    } else {
      EXPECT_EQ(counts.face_list[0]->first_loop, loops);
    }
    change_step_end(0, 1);
    EXPECT_EQ(saved_text(body), before);
  }
}

TEST_F(FaceSplitTest, AmongTheAnalyticSurfacesOnlyARingTorusIsDoublyClosed) {
  const Point3 centre(0, 0, 0);
  const Vector3 axis(0, 0, 1);
  const TorusDef ring(&centre, &axis, 3.0, 1.0);
  const TorusDef spindle(&centre, &axis, 1.0, 1.5);
  const TorusDef horn(&centre, &axis, 1.0, 1.0);
  const PlaneDef plane(&centre, &axis);
  EXPECT_EQ(surface_is_doubly_closed(&ring), 1);
  EXPECT_EQ(surface_is_doubly_closed(&spindle), 0);
  EXPECT_EQ(surface_is_doubly_closed(&horn), 0);
  EXPECT_EQ(surface_is_doubly_closed(&plane), 0);
}

// The torus of major radius 3 and tube radius 1 about z as a spline surface: the tube circle turned
// a full time about the axis, periodic both ways.
SplineSurfaceDef spline_torus() {
  const double centre[3] = {3, 0, 0}, out[3] = {1, 0, 0}, up[3] = {0, 0, 1};
  int status = 0;
  SplCurve *tube = spl_ellipse_arc(centre, out, up, 0.0, 2 * PI, 3, &status);
  const double origin[3] = {0, 0, 0};
  SplSurface *surface = spl_surf_make_revolved(tube, origin, up, 0.0, 2 * PI, 0, 0.0, &status);
  spl_curve_destroy(&tube);
  return SplineSurfaceDef(SplineSurfaceData::make(surface, CLOSURE_PERIODIC, CLOSURE_PERIODIC));
}

TEST_F(FaceSplitTest, ASplineFaceOnADoublyClosedSurfaceIsNotSplit) {
  const SplineSurfaceDef torus = spline_torus();
  ASSERT_EQ(surface_is_doubly_closed(&torus), 1);
  change_step_begin(0);
  // The loops that split the analytic torus into two bands.
  Loop *loops = nullptr;
  const double azimuths[4] = {0.3, 1.2, 2.5, 4.0};
  for (int i = 3; i >= 0; --i) loops = meridian_loop(azimuths[i], i % 2 == 0, loops);
  Face *face = new Face(loops, nullptr, new SplineSurface(&torus), 0);
  Body *body = body_of_faces({face}).body;
  change_step_end(1, 0);
  const std::string before = saved_text(body);
  change_step_begin(0);
  face_split_closed_surface(face);
  EXPECT_EQ(count_body(body).faces, 1);
  EXPECT_EQ(count_body(body).loops, 4);
  change_step_end(1, 0);
  EXPECT_EQ(saved_text(body), before) << "nothing changed";
}

TEST_F(FaceSplitTest, TheFacingPlaneIsTheClosestInDirectionThenTheFurthestAlong) {
  struct Case {
    const char *name;
    Vector3 direction;
    bool placed;  // the body is turned a quarter about z by its transform
    int expected;  // index into the faces: 0 floor z = 0 facing -z, 1 z = 1 facing +z, 2 z = 3 facing +z,
                   // 3 x = 2 facing +x; -1 none
  };
  const Case cases[] = {
      {"up: the higher of two parallel faces", {0, 0, 1}, false, 2},
      {"down", {0, 0, -1}, false, 0},
      {"along x", {1, 0, 0}, false, 3},
      {"mostly up", {0.1, 0, 1}, false, 2},
      {"along y: nothing faces it", {0, 1, 0}, false, -1},
      {"along y, placed a quarter turn on", {0, 1, 0}, true, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    const Point3 low(0, 0, 0), mid(0, 0, 1), high(0, 0, 3), side(2, 0, 0);
    const UnitVector3 down(0, 0, -1);
    std::vector<Face *> faces = {
        new Face(square(0, 0, 1, 1, true, nullptr), nullptr, new PlaneSurface(&low, &down), 0),
        new Face(square(0, 0, 1, 1, false, nullptr), nullptr, new PlaneSurface(&mid, &g_z_axis), 0),
        new Face(square(0, 0, 1, 1, false, nullptr), nullptr, new PlaneSurface(&high, &down), 1),
        new Face(square(0, 0, 1, 1, false, nullptr), nullptr, new PlaneSurface(&side, &g_x_axis), 0),
    };
    Body *body = body_of_faces(faces).body;
    if (c.placed) {
      Transform turn;
      transform_make_rotation(turn, PI / 2, g_z_axis);
      body->set_transform(new TransformEntity(&turn));
    }
    Face *found = body_find_facing_plane(body, &c.direction);
    EXPECT_EQ(found, c.expected < 0 ? nullptr : faces[c.expected]);
    change_step_end(0, 1);
  }
}

}  // namespace
