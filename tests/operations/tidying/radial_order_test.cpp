/*
 * Checks the order of the faces around an edge that several of them share. radial_angle measures
 * how far one use is turned from a reference use and also yields a curvature that separates faces
 * leaving in the same direction; edge_update_param_curves relinks the partner ring by these values
 * while the edge keeps its first half-edge. Most tests link a ring in a known order, update the
 * edge and read the ring back. The others cover rings that must stay as they are, raised codes,
 * rollback, and files restored from different versions.
 */
#include "operations/tidying/radial_order.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "geometry/entities/line_curve.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/sphere_surface.h"
#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/objects/change_step.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/tidying/radial_order_fixtures.h"
#include "tests/support/raised_code.h"

namespace {

using namespace radial_order_fixture;
using RadialOrderTest = RolledBackStepTest;

constexpr double PI = 3.14159265358979323846;
constexpr double DEGREE = PI / 180.0;

// The face's angle about the x axis read back from its plane and the use's senses.
double plane_angle(const HalfEdge *half_edge) {
  // Inverts plane_use_at, so the half-edge must be in a loop whose face lies on a plane through
  // the x axis. With the sign taken out, -y of the normal is the sine of the angle and z its
  // cosine.
  const Face *face = half_edge->loop()->face;
  const UnitVector3 *normal = &static_cast<const PlaneSurface *>(face->surface)->plane_definition()->normal;
  // One reversed sense flips the normal; a reversal of both cancels out.
  const double sign = (half_edge->sense == 1) != (face->sense() == 1) ? -1.0 : 1.0;
  double angle = std::atan2(-sign * normal->y, sign * normal->z);
  // atan2 gives 240 degrees as -120, which a full turn brings back. The small margin keeps a zero
  // that was rounded just below 0 from turning into 360.
  if (angle < -1e-9) angle += 2.0 * PI;
  return angle;
}

struct PlaneUse {
  double degrees;
  int sense, face_sense;
};

struct PlaneRingCase {
  const char *name;
  std::vector<PlaneUse> ring;      // in ring order, the first as the edge's own
  std::vector<int> expected;       // indices into ring, read along the partner ring from the first
};

TEST_F(RadialOrderTest, PlanesAboutAnEdgeFollowTheirAngles) {
  // In the third case the angles 0, 300, 60, 180 sort to 0, 60, 180, 300, which are the ring's
  // entries 0, 2, 3, 1. The first use is at 0 degrees in each case, so angles measured from it
  // equal the plain angles of the planes.
  const std::vector<PlaneRingCase> cases = {
      {"three faces out of order", {{0, 0, 0}, {240, 0, 0}, {120, 0, 0}}, {0, 2, 1}},
      {"three faces in order", {{0, 0, 0}, {120, 0, 0}, {240, 0, 0}}, {0, 1, 2}},
      {"reversed uses and faces", {{0, 1, 0}, {300, 0, 1}, {60, 1, 1}, {180, 0, 0}}, {0, 2, 3, 1}},
      {"four faces", {{0, 0, 0}, {270, 0, 0}, {90, 1, 0}, {180, 0, 1}}, {0, 2, 3, 1}},
      // Two faces leaving in the same direction with no curvature between them: sense 0 first.
      {"tangent planes", {{0, 0, 0}, {120, 1, 1}, {120, 0, 0}}, {0, 2, 1}},
      {"tangent planes, sense 0 already first", {{0, 0, 0}, {120, 0, 0}, {120, 1, 1}}, {0, 1, 2}},
  };
  for (const PlaneRingCase &c : cases) {
    SCOPED_TRACE(c.name);
    Edge *edge = x_axis_edge();
    std::vector<HalfEdge *> uses;
    for (const PlaneUse &use : c.ring) uses.push_back(plane_use_at(edge, use.degrees * DEGREE, use.sense, use.face_sense));
    link_ring(edge, uses);
    edge_update_param_curves(edge);
    std::vector<HalfEdge *> expected;
    for (int index : c.expected) expected.push_back(uses[index]);
    EXPECT_EQ(ring_from_edge(edge), expected);
    EXPECT_EQ(edge->half_edge, uses[0]) << "the edge keeps its first half-edge";
    // Starts at 1 because the first use is the reference for the measurement.
    for (std::size_t i = 1; i < c.ring.size(); ++i) {
      // Starts at a value other than 0, so that the zero expected below must have been written by
      // the call.
      double curvature = 1.0;
      EXPECT_NEAR(radial_angle(uses[0], uses[i], &curvature), plane_angle(uses[i]), 1e-12);
      EXPECT_EQ(curvature, 0.0) << "a plane does not bend";
    }
  }
}

TEST_F(RadialOrderTest, AngleJustBelowAFullTurnCountsAsZero) {
  const double tolerance = g_direction_tolerance;
  struct Case {
    double below_full_turn;
    bool zero;
  };
  // Half the tolerance below a full turn is snapped to 0, while ten times the tolerance is kept as
  // an angle just short of a full turn.
  for (const Case c : {Case{0.5 * tolerance, true}, Case{10.0 * tolerance, false}}) {
    SCOPED_TRACE(c.below_full_turn);
    Edge *edge = x_axis_edge();
    // The near-full-turn face is a tangent twin of the first: with sense 1 it sorts after it.
    std::vector<HalfEdge *> uses = {plane_use_at(edge, 0.0, 0, 0), plane_use_at(edge, PI, 0, 0),
                                    plane_use_at(edge, -c.below_full_turn, 1, 1)};
    link_ring(edge, uses);
    double curvature = 0.0;
    const double angle = radial_angle(uses[0], uses[2], &curvature);
    if (c.zero)
      EXPECT_EQ(angle, 0.0);
    else
      EXPECT_NEAR(angle, 2.0 * PI - c.below_full_turn, 1e-14);
    edge_update_param_curves(edge);
    // Snapped to 0, the third use ties with the first and comes before the one at 180 degrees.
    // Otherwise it has the largest angle and stays last.
    const std::vector<HalfEdge *> expected =
        c.zero ? std::vector<HalfEdge *>{uses[0], uses[2], uses[1]} : std::vector<HalfEdge *>{uses[0], uses[1], uses[2]};
    EXPECT_EQ(ring_from_edge(edge), expected);
  }
}

// Spheres touching the plane z = 0 at the edge's middle, each use made to leave the edge towards
// +y there as the plane's does. With the face's normal (+z, sign-corrected) a sphere below bends
// away from it, by 1 / radius; a sphere above, used reversed, bends towards it.
TEST_F(RadialOrderTest, TangentFacesOrderBySignedCurvature) {
  Edge *edge = x_axis_edge();
  // The caller keeps the distance of the centre from z = 0 equal to the radius. Otherwise the
  // sphere would not touch the plane at the middle of the edge, and the directions would no longer
  // tie.
  auto sphere_use = [&](double radius, double centre_z, int sense, int face_sense) {
    const Point3 centre(0.0, 0.0, centre_z);
    return face_use(edge, sense, new SphereSurface(&centre, radius), face_sense);
  };
  HalfEdge *plane = plane_use_at(edge, 0.0, 0, 0);
  HalfEdge *large = sphere_use(2.0, -2.0, 0, 0);
  // Reversing either the use or the face, but not both, turns the curvature of the upper sphere to
  // +1. The next upper sphere reverses the face instead, so the two tie in curvature as well and
  // only the sense of the use is left to order them.
  HalfEdge *above_reversed = sphere_use(1.0, 1.0, 1, 0);
  HalfEdge *small = sphere_use(1.0, -1.0, 0, 0);
  HalfEdge *above_reversed_face = sphere_use(1.0, 1.0, 0, 1);
  link_ring(edge, {plane, large, above_reversed, small, above_reversed_face});

  struct Expected {
    HalfEdge *use;
    double curvature;
  };
  // The magnitude is 1 / radius, so the sphere of radius 2 gives -0.5 and the one of radius 1
  // gives -1.
  for (const Expected e : {Expected{plane, 0.0}, Expected{large, -0.5}, Expected{small, -1.0},
                           Expected{above_reversed, 1.0}, Expected{above_reversed_face, 1.0}}) {
    double curvature = 0.0;
    // The angles all agree, which leaves curvature as the sorting key.
    EXPECT_NEAR(radial_angle(plane, e.use, &curvature), 0.0, 1e-12);
    EXPECT_NEAR(curvature, e.curvature, 1e-12);
  }
  edge_update_param_curves(edge);
  // Sorted: small, large, plane, then the two above with sense 0 first; read from the plane's use.
  EXPECT_EQ(ring_from_edge(edge), (std::vector<HalfEdge *>{plane, above_reversed_face, above_reversed, small, large}));
}

TEST_F(RadialOrderTest, RingsThatAreNotOrderedStayAsTheyAre) {
  {
    SCOPED_TRACE("two half-edges");
    Edge *edge = x_axis_edge();
    HalfEdge *first = plane_use_at(edge, 0.0, 0, 0);
    // Two uses have only one cyclic order, so there is nothing to sort.
    HalfEdge *second = plane_use_at(edge, 240.0 * DEGREE, 1, 0);
    link_ring(edge, {first, second});
    edge_update_param_curves(edge);
    EXPECT_EQ(ring_from_edge(edge), (std::vector<HalfEdge *>{first, second}));
  }
  {
    SCOPED_TRACE("the first half-edge in a wire");
    Edge *edge = x_axis_edge();
    HalfEdge *wire_use = new HalfEdge(edge, 0, nullptr, nullptr);
    wire_use->set_next(wire_use);
    wire_use->set_previous(wire_use);
    wire_use->set_wire(new Wire(wire_use, nullptr));
    // The faces are linked with 240 before 120, so any sorting of this ring would show.
    HalfEdge *at240 = plane_use_at(edge, 240.0 * DEGREE, 0, 0);
    HalfEdge *at120 = plane_use_at(edge, 120.0 * DEGREE, 0, 0);
    link_ring(edge, {wire_use, at240, at120});
    edge_update_param_curves(edge);
    EXPECT_EQ(ring_from_edge(edge), (std::vector<HalfEdge *>{wire_use, at240, at120}));
  }
  {
    SCOPED_TRACE("a face without a surface further round the ring");
    Edge *edge = x_axis_edge();
    HalfEdge *first = plane_use_at(edge, 0.0, 0, 0);
    // The face lacking a surface is not the first use, so looking at the first alone would not
    // find it. The whole ring has to be left alone, not sorted in part.
    HalfEdge *bare = face_use(edge, 0, nullptr, 0);
    HalfEdge *at120 = plane_use_at(edge, 120.0 * DEGREE, 0, 0);
    link_ring(edge, {first, bare, at120});
    edge_update_param_curves(edge);
    EXPECT_EQ(ring_from_edge(edge), (std::vector<HalfEdge *>{first, bare, at120}));
    double curvature = 0.0;
    // The update passes over such a ring quietly, but measuring the use directly raises a code,
    // and a missing surface is reported like a missing face.
    EXPECT_EQ(raised_code([&] { radial_angle(first, bare, &curvature); }), MSG_HALF_EDGE_NO_FACE);
  }
}

TEST_F(RadialOrderTest, MeasuringNeedsAFaceAndACurve) {
  Edge *edge = x_axis_edge();
  HalfEdge *first = plane_use_at(edge, 0.0, 0, 0);
  HalfEdge *wire_use = new HalfEdge(edge, 0, nullptr, nullptr);
  // A half-edge owned by a wire has no loop through which a face could be found.
  wire_use->set_wire(new Wire(wire_use, nullptr));
  double curvature = 0.0;
  EXPECT_EQ(raised_code([&] { radial_angle(first, wire_use, &curvature); }), MSG_HALF_EDGE_OWNER_NOT_LOOP);
  const Point3 a(0.0, 0.0, 0.0), b(1.0, 0.0, 0.0);
  // The edge has vertices but no curve, and the use on it has a proper plane, so the curve is the
  // only thing the measurement lacks.
  Edge *bare_edge = new Edge(new Vertex(new PointEntity(a)), new Vertex(new PointEntity(b)), nullptr, 0);
  HalfEdge *bare_first = plane_use_at(bare_edge, 0.0, 0, 0);
  EXPECT_EQ(raised_code([&] { radial_angle(bare_first, bare_first, &curvature); }), MSG_HALF_EDGE_NO_CURVE);
}

TEST_F(RadialOrderTest, RollingBackRestoresTheRing) {
  Edge *edge = x_axis_edge();
  std::vector<HalfEdge *> uses = {plane_use_at(edge, 0.0, 0, 0), plane_use_at(edge, 240.0 * DEGREE, 0, 0),
                                  plane_use_at(edge, 120.0 * DEGREE, 0, 0)};
  link_ring(edge, uses);
  // Keeps the unsorted ring as a finished step, so that the rollback takes back the sorting alone.
  change_step_end(1, 0);
  change_step_begin(0);
  edge_update_param_curves(edge);
  EXPECT_EQ(ring_from_edge(edge), (std::vector<HalfEdge *>{uses[0], uses[2], uses[1]}));
  change_step_end(0, 1);
  // The test began inside an open step, so it leaves one open again.
  change_step_begin(0);
  EXPECT_EQ(ring_from_edge(edge), uses);
}

// A file older than version 105 comes back with its rings in radial order; a newer one as saved.
TEST_F(RadialOrderTest, RestoreOrdersTheRingsOfOlderFiles) {
  // Minor 4 makes the file version 104, the last one before the limit, and minor 5 makes it 105,
  // so the two passes lie on either side of it.
  for (const int minor : {4, 5}) {
    SCOPED_TRACE(minor);
    Edge *edge = x_axis_edge();
    link_ring(edge, {plane_use_at(edge, 0.0, 0, 0), plane_use_at(edge, 240.0 * DEGREE, 0, 0),
                     plane_use_at(edge, 120.0 * DEGREE, 0, 0)});
    set_save_version(1, minor);
    std::FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    save_object(file, 1, edge);
    // Put back before restoring, so that this setting is the same in both passes while the files
    // differ.
    g_save_version = 0;
    std::rewind(file);
    auto *restored = static_cast<Edge *>(restore_object(file, 1));
    std::fclose(file);
    ASSERT_NE(restored, nullptr);
    ASSERT_NE(restored, edge);
    // Restored half-edges are new objects and cannot be compared by address, so each is recognised
    // by its angle, rounded to whole degrees to absorb the error of the trigonometry.
    std::vector<double> degrees;
    for (const HalfEdge *use : ring_from_edge(restored)) degrees.push_back(std::round(plane_angle(use) / DEGREE));
    EXPECT_EQ(degrees, minor < 5 ? (std::vector<double>{0, 120, 240}) : (std::vector<double>{0, 240, 120}));
  }
}

}  // namespace
