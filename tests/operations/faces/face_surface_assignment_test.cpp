// Giving a new face its surface: a plane fitted to planar loops faces the way the loops turn (its
// area comes out positive and equal to the polygon's), a patch over four curved edges that are
// not planar carries those edges exactly, a loop that neither fits leaves the face without a
// surface unless its loops group into planes, and a face built back to back with another on the
// same definition shares its entity; every rolled-back step gives the model back as saved.
#include "operations/faces/face_surface_assignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/face_edge_direction.h"
#include "geometry/entities/half_edge_param_curves.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/spline_curve.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_def.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/surface_entity.h"
#include "model/topology/vertex.h"
#include "curveint/area/area_properties.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spline_curve_data.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/model/objects/test_widget.h"
#include "tests/operations/curved_face_fixtures.h"
#include "tests/operations/saved_model_text.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace {

using curved_face_fixture::distance;
using curved_face_fixture::edge_point;
using curved_face_fixture::polygon_loop;
using curved_face_fixture::ring_loop;
using curved_face_fixture::vertex_at;
using topology_construction::count_body;

// The quadratic spline edge from a to b through the control point c.
Edge *spline_edge(Vertex *a, Vertex *b, const Point3 &c) {
  // A degree 2 curve with three control points passes a quarter, a half and a quarter of them at
  // its middle. The edge from (0, 0, 0) to (2, 0, 0.5) with control point (1, -0.3, 0.6) passes
  // (1, -0.15, 0.425) at parameter 0.5, so it bows away from the straight chord.
  const Point3 points[3] = {a->point->position, c, b->point->position};
  // The triple knots at 0 and 1 clamp the curve to its first and last control points, so it starts
  // and ends exactly on the two vertices and runs over [0, 1].
  const double knots[6] = {0, 0, 0, 1, 1, 1};
  SplineCurveData *data =
      SplineCurveData::from_arrays(2, 0, 0, 0, 3, points, nullptr, 0.0, 6, knots, g_numeric_tolerance, nullptr);
  const SplineCurveDef definition(data, 0.0, nullptr, nullptr, nullptr, nullptr);
  Edge *edge = new Edge(a, b, new SplineCurve(&definition), 0);
  a->add_edge(edge);
  b->add_edge(edge);
  return edge;
}

// Newell's normal of the polygon: its length is twice the area and its direction the way the
// corners turn.
Vector3 polygon_normal(const std::vector<Point3> &c) {
  // The remainder in the loop closes the polygon from its last corner to its first. For the
  // rectangle (0, 0), (2, 0), (2, 1), (0, 1) only the third side adds to z, (2 - 0) * (1 + 1) = 4,
  // twice the area of 2; run the other way round the sum is -4.
  Vector3 n(0, 0, 0);
  for (size_t i = 0; i < c.size(); ++i) {
    const Point3 &p = c[i];
    const Point3 &q = c[(i + 1) % c.size()];
    n.x += (p.y - q.y) * (p.z + q.z);
    n.y += (p.z - q.z) * (p.x + q.x);
    n.z += (p.x - q.x) * (p.y + q.y);
  }
  return n;
}

// The tests open and close their own change steps: the model is built in a step that is kept, and
// the assignment runs in a second one that is rolled back, so the saved text can be compared
// across it.
class FaceSurfaceAssignmentTest : public ModelTest {};

// The expected normal and area come from the corners alone. The tilted case lies on z = x, where
// the Newell sum is (-6, 0, 6), so its area must come out as half of that length, 3 times the
// square root of 2.
TEST_F(FaceSurfaceAssignmentTest, APlanarQuadrilateralGetsAPlaneFacingTheWayItTurns) {
  struct Case {
    const char *name;
    std::vector<Point3> corners;
  };
  // Half the resolution lifts one corner so that the four are not exactly coplanar, and a plane
  // must still be chosen rather than a patch.
  const double tiny = 0.5 * g_resolution;
  const Case cases[] = {
      {"counter-clockwise about z", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}},
      {"clockwise about z", {{0, 0, 0}, {0, 1, 0}, {2, 1, 0}, {2, 0, 0}}},
      {"tilted, not convex", {{0, 0, 0}, {3, 0, 3}, {1, 1, 1}, {0, 3, 0}}},
      {"a corner off the plane within the resolution", {{0, 0, 0}, {2, 0, tiny}, {2, 1, 0}, {0, 1, 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    // The null third argument leaves the face without a surface, the state the assignment starts
    // from.
    Face *face = new Face(polygon_loop(c.corners, nullptr), nullptr, nullptr, 0);
    Body *body = body_of_faces({face}).body;
    // This step is kept, so that the roll-back further down comes back to the finished body and
    // not to an empty model.
    change_step_end(1, 0);
    const std::string before = saved_text(body);

    change_step_begin(0);
    ObjectList faces;
    EXPECT_EQ(face_assign_surface(face, nullptr, &faces), 1);
    EXPECT_EQ(faces.count(), 1);
    EXPECT_EQ(faces.get(0), face);
    // The checks that follow go through the surface pointer, so a missing surface has to end the
    // test here.
    ASSERT_NE(face->surface, nullptr);
    ASSERT_EQ(face->surface->definition()->kind(), SURF_PLANE);
    const Vector3 turn = polygon_normal(c.corners);
    Vector3 normal;
    face_plane_normal(&normal, face);
    // The dot product reaches the full length of the turn when the unit normal points along it; a
    // flipped normal would give minus that length. The clockwise rectangle turns to (0, 0, -4), so
    // its normal has to be (0, 0, -1).
    EXPECT_NEAR(vec3_dot(normal, turn), vec3_length(turn), 1e-9) << "the face's normal is the loop's turn";
    double error = 0.0;
    EXPECT_NEAR(signed_area(face, 1e-9, &error), 0.5 * vec3_length(turn), 1e-9);
    change_step_end(0, 1);
    EXPECT_EQ(saved_text(body), before);
  }
}

// Each boundary curve must lie on the patch along its whole length and not just at the corners,
// which is why the edges are sampled densely.
TEST_F(FaceSurfaceAssignmentTest, FourCurvedEdgesOffAPlaneGetAPatchThroughThem) {
  change_step_begin(0);
  // The corners alternate between z = 0 and z = 0.5. The diagonals cross x = y = 1 at different
  // heights, 0 and 0.5, so no plane holds all four and the fit has to fall through to a patch.
  Vertex *a = vertex_at({0, 0, 0}), *b = vertex_at({2, 0, 0.5}), *c = vertex_at({2, 2, 0}), *d = vertex_at({0, 2, 0.5});
  // The bottom and top run the same way, so the top is used reversed.
  std::vector<Edge *> edges = {spline_edge(a, b, {1, -0.3, 0.6}), spline_edge(b, c, {2.4, 1, 0.1}),
                               spline_edge(d, c, {1, 2.2, 0.9}), spline_edge(d, a, {-0.2, 1, 0.2})};
  // Sense 1 on the third edge, built from d to c, makes the ring walk it from c to d, which closes
  // the loop a, b, c, d.
  Face *face = new Face(ring_loop(edges, {0, 0, 1, 0}, nullptr), nullptr, nullptr, 0);
  Body *body = body_of_faces({face}).body;
  change_step_end(1, 0);
  const std::string before = saved_text(body);

  change_step_begin(0);
  ObjectList faces;
  EXPECT_EQ(face_assign_surface(face, nullptr, &faces), 1);
  EXPECT_EQ(faces.count(), 1);
  ASSERT_NE(face->surface, nullptr);
  const SurfaceDef *patch = face->surface->definition();
  ASSERT_EQ(patch->kind(), SURF_SPLINE);
  // The point on the edge is taken to surface parameters and back to space, so the distance left
  // over is how far the patch misses the curve there. The 41 samples include both ends.
  for (Edge *edge : edges) {
    for (int i = 0; i <= 40; ++i) {
      const Point3 p = edge_point(edge, i / 40.0);
      Param2 uv;
      patch->param_of_point(&uv, &p, nullptr);
      Point3 on;
      patch->point_at_param(&on, &uv);
      EXPECT_LT(distance(p, on), 1e-7) << "the patch passes through its boundary at " << i / 40.0;
    }
  }
  for (HalfEdge *h : topology_construction::ring_of(face->first_loop->first_half_edge))
    EXPECT_NE(h->param_curve, nullptr) << "every half-edge has its image on the patch";
  change_step_end(0, 1);
  EXPECT_EQ(saved_text(body), before);
}

TEST_F(FaceSurfaceAssignmentTest, LoopsThatFitNeitherPlaneNorPatchGetNoSurfaceUnlessTheyGroupIntoPlanes) {
  struct Case {
    const char *name;
    // The loops come from a function so that their entities are made inside the change step opened
    // for the case and not when the table is set up.
    std::function<Loop *()> loops;
    // The first number is the expected return value, the second the number of faces listed and
    // also found in the body. No surface gives 0 with the face alone; two parallel squares give 1
    // with two faces.
    int result;
    int faces;  // listed
  };
  const Case cases[] = {
      {"five edges off any plane",
       [] { return polygon_loop({{0, 0, 0}, {2, 0, 0}, {3, 1, 1}, {2, 2, 0}, {0, 2, 0.5}}, nullptr); }, 0, 1},
      {"two squares on parallel planes",
       [] {
         return polygon_loop({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                             polygon_loop({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, nullptr));
       },
       1, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    Face *face = new Face(c.loops(), nullptr, nullptr, 0);
    Body *body = body_of_faces({face}).body;
    change_step_end(1, 0);
    const std::string before = saved_text(body);

    change_step_begin(0);
    ObjectList faces;
    EXPECT_EQ(face_assign_surface(face, nullptr, &faces), c.result);
    EXPECT_EQ(faces.count(), c.faces);
    // The face passed in has to stay first in the list, ahead of the one split off from it.
    EXPECT_EQ(faces.index_of(face), 0);
    const topology_construction::BodyCounts counts = count_body(body);
    EXPECT_EQ(counts.faces, c.faces);
    // Walking the faces of the body, and not those of the list, shows that a face made by the
    // split is attached to the body as well as reported.
    for (Face *made : counts.face_list) {
      EXPECT_GE(faces.index_of(made), 0);
      if (c.result == 0) {
        EXPECT_EQ(made->surface, nullptr);
        continue;
      }
      ASSERT_NE(made->surface, nullptr);
      EXPECT_EQ(made->surface->definition()->kind(), SURF_PLANE);
      double error = 0.0;
      // Both squares have side 1, so an area of 1 shows that each face took one square and faces
      // the way it turns.
      EXPECT_NEAR(signed_area(made, 1e-9, &error), 1.0, 1e-9);
      // A single loop per face confirms that the second square was moved out of the original face
      // and not copied.
      EXPECT_EQ(made->first_loop->next, nullptr);
    }
    change_step_end(0, 1);
    EXPECT_EQ(saved_text(body), before);
  }
}

TEST_F(FaceSurfaceAssignmentTest, FacesBackToBackOnOneDefinitionShareItsEntityWithOppositeSenses) {
  change_step_begin(0);
  Loop *front_loop = polygon_loop({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, nullptr);
  const Point3 root(0, 0, 0);
  Face *front = new Face(front_loop, nullptr, new PlaneSurface(&root, &g_z_axis), 0);
  // The back face runs over the same edges the other way.
  std::vector<Edge *> edges;
  // Inserting at the front reverses the ring, so edges 0, 1, 2, 3 become 3, 2, 1, 0. Used with
  // sense 1 they form a closed loop that turns clockwise seen from +z.
  for (HalfEdge *h : topology_construction::ring_of(front_loop->first_half_edge)) edges.insert(edges.begin(), h->edge);
  Face *back = new Face(ring_loop(edges, {1, 1, 1, 1}, nullptr), nullptr, nullptr, 0);
  Body *body = body_of_faces({front, back}).body;
  change_step_end(1, 0);
  const std::string before = saved_text(body);

  // Both rounds start from the same saved model, since the first is rolled back before the second
  // begins.
  for (bool by_definition : {true, false}) {
    SCOPED_TRACE(by_definition ? "the very definition" : "an equal plane, across the first edge");
    change_step_begin(0);
    const Point3 other_root(5, 5, 0);
    const Vector3 up(0, 0, 1);
    // This plane differs from the front face's in its root point, (5, 5, 0) against the origin,
    // but covers the same points with the same normal, so sharing must rest on geometric equality.
    const PlaneDef equal_plane(&other_root, &up);
    const SurfaceDef *given = by_definition ? front->surface->definition() : &equal_plane;
    ObjectList faces;
    EXPECT_EQ(face_assign_surface(back, given, &faces), 1);
    // Pointers are compared here: an equal but separate surface entity would not do.
    EXPECT_EQ(back->surface, front->surface);
    // The shared plane's normal is +z while the back loop turns about -z, so the face has to
    // reverse its surface.
    EXPECT_EQ(back->sense(), 1);
    EXPECT_EQ(front->surface->uses(), 2);
    EXPECT_EQ(faces.count(), 1);
    double error = 0.0;
    EXPECT_NEAR(signed_area(back, 1e-9, &error), 1.0, 1e-9) << "the back face faces the other way";
    change_step_end(0, 1);
    EXPECT_EQ(saved_text(body), before);
  }
}

TEST_F(FaceSurfaceAssignmentTest, AFaceGivenItsNeighboursSplineTakesTheNeighboursParameterCurveOnTheSharedEdge) {
  change_step_begin(0);
  const std::vector<Face *> saddle = saddle_pair_build();
  Body *body = body_of_faces(saddle).body;
  // Parameter curves are made for the first face before the model is saved, so the neighbour
  // already has one on the shared edge when the second face gets its surface.
  make_param_curves_face(saddle[0]);
  change_step_end(1, 0);
  const std::string before = saved_text(body);

  change_step_begin(0);
  const SurfaceDef *shared = saddle[0]->surface->definition();
  ObjectList faces;
  EXPECT_EQ(face_assign_surface(saddle[1], shared, &faces), 1);
  EXPECT_EQ(faces.count(), 1);
  ASSERT_NE(saddle[1]->surface, nullptr);
  EXPECT_EQ(saddle[1]->surface->definition()->equals(shared), 1);
  int shared_edges = 0;
  for (HalfEdge *h : topology_construction::ring_of(saddle[1]->first_loop->first_half_edge)) {
    ASSERT_NE(h->param_curve, nullptr) << "every half-edge has its image";
    ParamCurveDef image;
    h->param_curve->definition(&image);
    Interval range;
    h->edge->param_range(&range);
    // A half-edge that runs against its edge has its image parametrised by the negated edge
    // parameter. For an edge range of [0, 2] the image runs from -2, at the edge's end, to 0, at
    // its start.
    const double start = h->sense == 0 ? range.low : -range.high;
    const double end = h->sense == 0 ? range.high : -range.low;
    // Its image runs from the surface parameters of its start to those of its end.
    for (const auto &[s, vertex] : {std::pair{start, h->start_vertex()}, std::pair{end, h->end_vertex()}}) {
      Param2 uv;
      image.uv_at(&uv, s);
      Point3 on;
      shared->point_at_param(&on, &uv);
      EXPECT_LT(distance(on, vertex->point->position), 1e-9);
    }
    // A partner marks an edge used by another half-edge too, and the two saddle faces meet along
    // one edge.
    if (h->partner != nullptr) ++shared_edges;
  }
  EXPECT_EQ(shared_edges, 1);
  change_step_end(0, 1);
  EXPECT_EQ(saved_text(body), before);
}

}  // namespace
