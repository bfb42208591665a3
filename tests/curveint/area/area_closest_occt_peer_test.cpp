// Areas and closest points of faces of each kind beside OpenCASCADE's answers on the same faces:
// BRepGProp::SurfaceProperties (for a planar face also its centre of mass and in-plane principal
// moments) and BRepExtrema_DistShapeShape. Built only where OpenCASCADE is installed.
#include <gtest/gtest.h>

#if defined(KERNEL_TEST_OCCT_GPROP) && __has_include(<BRepGProp.hxx>)

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <GProp_PrincipalProps.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "geometry/entities/half_edge_param_curves.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/spline/spline_surface_def.h"
#include "curveint/area/area_properties.h"
#include "curveint/closest_points/face_closest_point.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/curved_face_fixtures.h"
#include "tests/spline/surfaces/spline_surface_test_fixtures.h"
#include "tests/support/curved_faces_occt.h"
#include "tests/support/point_distance.h"
#include "tests/support/sanitized_build.h"

namespace {

using curved_face_fixture::PI;
using AreaClosestPeerTest = RolledBackStepTest;

// A relative bound: the tests multiply it by the area, a length, the largest moment or the
// distance they compare.
constexpr double AGREEMENT = 1e-9;
using curved_faces_occt::PEER_TOLERANCE;

// Builds a new pair on each call and returns one half. The parameter curves are needed because the
// area of a spline face raises an error without them.
Face *saddle_half(int half) {
  Face *face = saddle_pair_build()[half];
  make_param_curves_face(face);
  return face;
}

// The L-shaped outline less a circular hole, in the plane z = 0.
const std::vector<Point3> k_outline = {{0, 0, 0}, {3, 0, 0}, {3, 1.2, 0}, {1, 1.2, 0}, {1, 2.5, 0}, {0, 2.5, 0}};
// The hole spans x from 1.7 to 2.5 and y from 0.2 to 1.0, which keeps it 0.2 clear of the
// outline's sides at y = 0 and y = 1.2. The face's area is 3 * 1.2 + 1 * 1.3 - 0.16 pi, about
// 4.397.
const Point3 k_hole_centre(2.1, 0.6, 0);
constexpr double k_hole_radius = 0.4;

Face *kernel_holed_l() {
  // Turning about -z makes the hole run clockwise seen from above, against the counter-clockwise
  // outline, so the face lies to the left of both loops.
  const UnitVector3 down(0, 0, -1);
  Loop *hole = curved_face_fixture::ring_loop(
      {curved_face_fixture::circle_edge(k_hole_centre, down, Vector3(k_hole_radius, 0, 0))}, {0}, nullptr);
  Loop *outer = curved_face_fixture::polygon_loop(k_outline, hole);
  const Point3 root(0, 0, 0);
  return new Face(outer, nullptr, new PlaneSurface(&root, &g_z_axis), 0);
}

TopoDS_Face occt_holed_l() {
  BRepBuilderAPI_MakePolygon polygon;
  for (const Point3 &c : k_outline) polygon.Add(gp_Pnt(c.x, c.y, c.z));
  polygon.Close();
  BRepBuilderAPI_MakeFace face(gp_Pln(gp::XOY()), polygon.Wire());
  const gp_Circ circle(gp_Ax2(gp_Pnt(k_hole_centre.x, k_hole_centre.y, 0), gp::DZ()), k_hole_radius);
  TopoDS_Wire hole = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(circle)).Wire();
  // The circle turns about +z like the outline; OpenCASCADE takes an inner wire for a hole only
  // when it runs the other way.
  hole.Reverse();
  face.Add(hole);
  return face.Face();
}

// A face of each kind, built in the kernel and in the peer.
struct PeerFace {
  const char *name;
  // Both sides are functions, so a face is built when a test calls for it and not when the table
  // is made.
  std::function<Face *()> kernel;
  std::function<TopoDS_Face()> peer;
};

std::vector<PeerFace> peer_faces() {
  const gp_Ax3 frame(gp::XOY());
  return {
      {"holed planar L", kernel_holed_l, occt_holed_l},
      {"cylinder band", curved_face_fixture::cylinder_band,
       [] { return curved_faces_occt::cylinder(2 * PI); }},
      {"cylinder patch across the seam", curved_face_fixture::cylinder_patch,
       [] { return curved_faces_occt::cylinder(1.5 * PI); }},
      {"sphere less cap", curved_face_fixture::sphere_less_cap,
       [frame] {
         // Latitude pi/6 on the unit sphere is the height sin(pi/6) = 1/2, where the kernel's
         // fixture is cut.
         return BRepBuilderAPI_MakeFace(new Geom_SphericalSurface(frame, 1.0), 0, 2 * PI, -PI / 2, PI / 6, PEER_TOLERANCE)
             .Face();
       }},
      {"torus patch", curved_face_fixture::torus_patch, curved_faces_occt::torus_patch},
      {"torus band", [] { return torus_band_build(3.0, 1.0, 0.7).front(); },
       [frame] {
         // The last two angles run round the tube, 0.7 to either side of the outer equator,
         // matching the half-width given to torus_band_build. The area is 2 pi (3 * 1.4 + 2 sin
         // 0.7), about 34.48.
         return BRepBuilderAPI_MakeFace(new Geom_ToroidalSurface(frame, 3.0, 1.0), 0, 2 * PI, -0.7, 0.7, PEER_TOLERANCE)
             .Face();
       }},
      {"saddle half", [] { return saddle_half(0); },
       [] { return curved_faces_occt::saddle_half(0); }},
      {"other saddle half", [] { return saddle_half(1); },
       [] { return curved_faces_occt::saddle_half(1); }},
  };
}

TEST_F(AreaClosestPeerTest, AreasAgreeWithSurfaceProperties) {
  for (const PeerFace &c : peer_faces()) {
    SCOPED_TRACE(c.name);
    GProp_GProps props;
    // Both integrations are asked for a finer accuracy than the 1e-9 compared, 1e-12 here and
    // 1e-10 in the kernel, so their own errors leave room within the bound.
    BRepGProp::SurfaceProperties(c.peer(), props, 1e-12);
    double error = -2.0;
    const double area = signed_area(c.kernel(), 1e-10, &error);
    // The sign counts as well: a kernel face whose loops enclose it the wrong way round would not
    // give the peer's positive area.
    EXPECT_NEAR(area, props.Mass(), AGREEMENT * props.Mass());
  }
}

// The planar face's centre of mass and in-plane principal moments too; the peer's third principal
// moment is about the normal, the sum of the other two.
TEST_F(AreaClosestPeerTest, PlanarCentreAndPrincipalMomentsAgree) {
  GProp_GProps props;
  BRepGProp::SurfaceProperties(occt_holed_l(), props, 1e-12);
  double moments[3];
  props.PrincipalProperties().Moments(moments[0], moments[1], moments[2]);
  // Sorting puts the moment about the normal last, since a sum of two non-negative moments is at
  // least as large as either.
  std::sort(moments, moments + 3);
  double area = 0.0, first = 0.0, second = 0.0, error = 0.0;
  Point3 centroid;
  Vector3 first_axis, second_axis;
  face_principal_moments(kernel_holed_l(), 1e-10, &area, &centroid, &first, &second, &first_axis, &second_axis,
                         &error);
  const gp_Pnt centre = props.CentreOfMass();
  // The square root of the area is a length, about 2.1 here, which makes the bound on the centre's
  // coordinates relative to the face's size.
  const double scale = std::sqrt(props.Mass());
  EXPECT_NEAR(centroid.x, centre.X(), AGREEMENT * scale);
  EXPECT_NEAR(centroid.y, centre.Y(), AGREEMENT * scale);
  EXPECT_NEAR(centroid.z, centre.Z(), AGREEMENT * scale);
  // Ordered by size, so the test does not depend on which in-plane axis the kernel reports first.
  const double in_plane[2] = {std::min(first, second), std::max(first, second)};
  // The largest moment scales all three bounds, so the smaller ones are not held to a finer
  // absolute error than the sum they add up to.
  EXPECT_NEAR(in_plane[0], moments[0], AGREEMENT * moments[2]);
  EXPECT_NEAR(in_plane[1], moments[1], AGREEMENT * moments[2]);
  EXPECT_NEAR(in_plane[0] + in_plane[1], moments[2], AGREEMENT * moments[2]);
}

TEST_F(AreaClosestPeerTest, ClosestPointsAgreeWithDistShapeShape) {
  // The fixed seed repeats the same points from run to run, so a failing one can be reproduced.
  std::mt19937 random(8112);
  // The torus band reaches 3 + 1 = 4 from its axis, so this cube holds points inside the tube, in
  // its hole and beyond it.
  std::uniform_real_distribution<double> coordinate(-4.5, 4.5);
  for (const PeerFace &c : peer_faces()) {
    SCOPED_TRACE(c.name);
    Face *face = c.kernel();
    const TopoDS_Face peer = c.peer();
    for (int n = 0; n < sanitized_sample_count(30); ++n) {
      const Point3 p(coordinate(random), coordinate(random), coordinate(random));
      SCOPED_TRACE(testing::Message() << p.x << " " << p.y << " " << p.z);
      Point3 q;
      // Stops the test on failure, because q holds no answer to measure without a found point.
      ASSERT_EQ(face_closest_point(&p, face, &q, nullptr), 1);
      BRepExtrema_DistShapeShape extrema(BRepBuilderAPI_MakeVertex(gp_Pnt(p.x, p.y, p.z)).Vertex(), peer);
      ASSERT_TRUE(extrema.IsDone());
      // Distances are compared and not the points themselves, since a point such as one on a
      // cylinder's axis has many nearest points and each side may pick another. The bound is
      // absolute up to distance 1 and relative beyond: 5e-9 at distance 5.
      EXPECT_NEAR(distance(p, q), extrema.Value(), AGREEMENT * std::max(1.0, extrema.Value()));
    }
  }
}

}  // namespace

#endif
