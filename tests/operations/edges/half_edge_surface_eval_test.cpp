/*
 * Checks the surface-normal and normal-curvature queries of half-edges and edges against answers
 * worked out by hand. The tests build a tiny model: two vertices, an edge on a curve and, where a
 * face is needed, a half-edge that forms a whole loop of a face on a sphere, cone, cylinder or
 * spline sheet. The query is then made at the start, middle, end or a given parameter, and the
 * result is compared with the geometry's own formula. Other tests cover the codes raised when a
 * face or curve is absent, the function-pointer hooks, and a folded sheet where only the
 * half-edge's parameter curve can pick the right normal.
 */
#include "operations/edges/half_edge_surface_eval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "curveint/half_edge_surface.h"
#include "geometry/entities/cone_surface.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/line_curve.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/entities/spline_surface.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/entities/sphere_surface.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/transform.h"
#include "splinelib/spline_library.h"
#include "spline/surfaces/spline_surface_data.h"
#include "tests/geometry/curves/param_curve_fixtures.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/support/raised_code.h"

namespace {

using HalfEdgeSurfaceEvalTest = RolledBackStepTest;

constexpr double PI = 3.14159265358979323846;
// Tolerance for the sphere, cone and cylinder, whose expected values come from closed formulas.
// The spline sheet is compared at 1e-9 instead.
constexpr double EXACT = 1e-12;

Vertex *vertex_at(const Point3 &p) { return new Vertex(new PointEntity(p)); }

// Curve may be null, which gives an edge with end vertices only. Parameters are not passed in, so
// the ends are known by the vertex positions alone.
Edge *edge_between(Vertex *start, Vertex *end, CurveEntity *curve) {
  Edge *edge = new Edge(start, end, curve, 0);
  // Runs after the Edge constructor, so the edge is added only to a vertex that already lists some
  // edge but not this one. The has_edge test keeps the edge from being listed twice.
  if (start->edge_count() > 0 && start->has_edge(edge) == 0) start->add_edge(edge);
  if (end->edge_count() > 0 && end->has_edge(edge) == 0) end->add_edge(edge);
  return edge;
}

// A half-edge alone in the loop of a face on the surface.
HalfEdge *face_half_edge(Edge *edge, int sense, SurfaceEntity *surface, int face_sense) {
  HalfEdge *half_edge = new HalfEdge(edge, sense, nullptr, nullptr);
  // The half-edge is its own next and previous, which closes a loop of one even though the edge
  // itself is open.
  half_edge->set_next(half_edge);
  half_edge->set_previous(half_edge);
  // Neither the face nor the loop is returned; callers that need the face reach it through
  // half_edge->loop()->face. A face_sense of 1 makes the face normal the opposite of the
  // surface's.
  new Face(new Loop(half_edge, nullptr), nullptr, surface, face_sense);
  return half_edge;
}

// Compares component by component, so a vector of the right direction but the wrong length or sign
// fails too.
void expect_near_vector(const Vector3 &got, const Vector3 &want, double tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// A quarter of a great circle of a sphere, from angle 0 to a vertex lifted off the circle's plane
// along the sphere by LIFT, so that the curve's point at the end parameter is not the vertex's.
struct SphereQuarter {
  static constexpr double RADIUS = 2.0;
  // The lift must stay far above the test tolerance. With radius 2 the end vertex is at about (1,
  // 3.990, 3.200) while the circle reaches (1, 4, 3), so a normal taken from the curve instead of
  // the vertex is off by about 0.1 in z.
  static constexpr double LIFT = 0.1;
  Point3 centre{1.0, 2.0, 3.0};
  Point3 start, end;
  Edge *edge = nullptr;
  SphereSurface *sphere = nullptr;

  SphereQuarter() {
    start = Point3(centre.x + RADIUS, centre.y, centre.z);
    // The lift is an angle seen from the centre, so the vertex is still exactly RADIUS away and
    // its radial direction is a true normal of the sphere.
    end = Point3(centre.x, centre.y + RADIUS * std::cos(LIFT), centre.z + RADIUS * std::sin(LIFT));
    const UnitVector3 normal(0.0, 0.0, 1.0);
    const Vector3 major(RADIUS, 0.0, 0.0);
    edge = edge_between(vertex_at(start), vertex_at(end), new EllipseCurve(&centre, &normal, &major, 1.0));
    sphere = new SphereSurface(&centre, RADIUS);
  }
  // The point at edge parameter t: a vertex at an end parameter, else the circle's point.
  Point3 point_at(double t) const {
    // Exact comparison works because the tables write the end parameters as the same expressions,
    // 0.0 and PI / 2. A value merely close to an end would get the circle's point, not the vertex.
    if (t == 0.0) return start;
    if (t == PI / 2) return end;
    return Point3(centre.x + RADIUS * std::cos(t), centre.y + RADIUS * std::sin(t), centre.z);
  }
};

enum Spot { AT_START, AT_MID, AT_END, AT_PARAM };

// One query and where its answer lies. The two senses act differently: half_edge_sense only moves
// the place on the edge that is meant, while face_sense only flips the sign of the expected
// normal.
struct SphereNormalCase {
  const char *name;
  int half_edge_sense;
  int face_sense;
  Spot spot;
  double t;          // the half-edge parameter of AT_PARAM
  double edge_t;     // where on the edge the answer lies
  bool placed;       // a rotation placement and a translating surface placement
};

TEST_F(HalfEdgeSurfaceEvalTest, SphereNormalIsTheRadialDirectionWithTheFaceSense) {
  // A reversed half-edge runs over the negated parameters, here from -PI / 2 to 0. Its start is
  // therefore the edge's end at PI / 2, and its parameter -0.3 is the edge's 0.3; the middle stays
  // at PI / 4.
  const SphereNormalCase cases[] = {
      {"start", 0, 0, AT_START, 0.0, 0.0, false},
      {"end is the vertex", 0, 0, AT_END, 0.0, PI / 2, false},
      {"mid", 0, 0, AT_MID, 0.0, PI / 4, false},
      {"parameter", 0, 0, AT_PARAM, 0.3, 0.3, false},
      {"exact end parameter is the vertex", 0, 0, AT_PARAM, PI / 2, PI / 2, false},
      {"reversed start is the edge's end", 1, 0, AT_START, 0.0, PI / 2, false},
      {"reversed end is the edge's start", 1, 0, AT_END, 0.0, 0.0, false},
      {"reversed parameter is negated", 1, 0, AT_PARAM, -0.3, 0.3, false},
      {"reversed mid", 1, 0, AT_MID, 0.0, PI / 4, false},
      {"face against the sphere", 0, 1, AT_PARAM, 0.3, 0.3, false},
      {"reversed face against the sphere", 1, 1, AT_START, 0.0, PI / 2, false},
      {"placed", 0, 0, AT_PARAM, 0.3, 0.3, true},
      {"placed vertex", 1, 1, AT_START, 0.0, PI / 2, true},
  };
  // The rotation is given as the placement of the whole query, the shift as that of the surface
  // alone. The shift therefore moves the sphere away from its edge by 0.5 in z.
  Transform rotation;
  transform_make_rotation(rotation, PI / 2, UnitVector3(0.0, 0.0, 1.0));
  Transform shift;
  transform_make_translation(shift, Vector3(0.0, 0.0, 0.5));
  for (const SphereNormalCase &c : cases) {
    SCOPED_TRACE(c.name);
    SphereQuarter quarter;
    const HalfEdge *half_edge = face_half_edge(quarter.edge, c.half_edge_sense, quarter.sphere, c.face_sense);
    const Transform *placement = c.placed ? &rotation : nullptr;
    const Transform *surface_placement = c.placed ? &shift : nullptr;
    // The normal at the surface point nearest the placed edge point: radial from the placed centre.
    Point3 p = quarter.point_at(c.edge_t), centre = quarter.centre;
    // The centre takes the surface placement first and then the common one, while the edge point
    // takes only the common one. Shifting the point as well would cancel the offset, and the case
    // could not tell whether the surface placement had been used.
    if (c.placed) {
      point3_transform_in_place(centre, &shift);
      point3_transform_in_place(centre, &rotation);
      point3_transform_in_place(p, &rotation);
    }
    Vector3 want(p.x - centre.x, p.y - centre.y, p.z - centre.z);
    // Divides by the measured length, not by RADIUS, because a shifted sphere no longer passes
    // through the point. In the case "placed" the offset is 2 in the plane and 0.5 in z, a length
    // of about 2.062.
    vec3_scale_in_place(want, (c.face_sense == 1 ? -1.0 : 1.0) / vec3_length(want));

    // A sphere has a normal at each of its points, so the plain and the safe queries must give the
    // same answer here.
    for (bool safe : {false, true}) {
      SCOPED_TRACE(safe ? "safe normal" : "normal");
      Vector3 got;
      switch (c.spot) {
        case AT_START:
          safe ? he_surface_safe_normal_at_start(&got, half_edge, placement, nullptr, surface_placement)
               : he_surface_normal_at_start(&got, half_edge, placement, nullptr, surface_placement);
          break;
        case AT_MID:
          safe ? he_surface_safe_normal_at_mid(&got, half_edge, placement, nullptr, surface_placement)
               : he_surface_normal_at_mid(&got, half_edge, placement, nullptr, surface_placement);
          break;
        case AT_END:
          safe ? he_surface_safe_normal_at_end(&got, half_edge, placement, nullptr, surface_placement)
               : he_surface_normal_at_end(&got, half_edge, placement, nullptr, surface_placement);
          break;
        case AT_PARAM:
          safe ? he_surface_safe_normal_at(&got, half_edge, c.t, placement, nullptr, surface_placement)
               : he_surface_normal_at(&got, half_edge, c.t, placement, nullptr, surface_placement);
          break;
      }
      expect_near_vector(got, want, EXACT);
    }
  }
}

TEST_F(HalfEdgeSurfaceEvalTest, EdgeMembersEvaluateTheGivenFaceAtTheEdgeEnds) {
  SphereQuarter quarter;
  // Both senses are 1 on purpose. The edge functions get the edge and the face but not the
  // half-edge, so start still means edge parameter 0, and only the face sense shows, turning the
  // normal inward.
  const HalfEdge *half_edge = face_half_edge(quarter.edge, 1, quarter.sphere, 1);
  const Face *face = half_edge->loop()->face;
  struct {
    const char *name;
    // One pointer type serves the six functions, so the table compiles only while their signatures
    // stay identical.
    Vector3 *(*member)(Vector3 *, Edge *, const Transform *, const Face *, const Transform *, const ParamCurveDef *);
    double edge_t;
  } const cases[] = {
      {"start", edge_surface_normal_at_start, 0.0},
      {"mid", edge_surface_normal_at_mid, PI / 4},
      {"end", edge_surface_normal_at_end, PI / 2},
      {"safe start", edge_surface_safe_normal_at_start, 0.0},
      {"safe mid", edge_surface_safe_normal_at_mid, PI / 4},
      {"safe end", edge_surface_safe_normal_at_end, PI / 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const Point3 p = quarter.point_at(c.edge_t);
    constexpr double R = SphereQuarter::RADIUS;
    // Centre minus point, since the face is against the sphere. Dividing by R yields a unit vector
    // at the lifted vertex too, as it also lies on the sphere.
    const Vector3 want((quarter.centre.x - p.x) / R, (quarter.centre.y - p.y) / R, (quarter.centre.z - p.z) / R);
    Vector3 got;
    c.member(&got, quarter.edge, nullptr, face, nullptr, nullptr);
    expect_near_vector(got, want, EXACT);
  }
}

// A cone of half-angle 45 degrees with its base circle of radius 1 in z = 0 and its apex at
// (0, 0, -1); the edge runs down a ruling from the base to the apex.
TEST_F(HalfEdgeSurfaceEvalTest, SafeNormalIsAUnitVectorAtTheConeApex) {
  const Point3 base(1.0, 0.0, 0.0), apex(0.0, 0.0, -1.0), centre(0.0, 0.0, 0.0);
  const UnitVector3 axis(0.0, 0.0, 1.0), down(Vector3(-1.0, 0.0, -1.0));
  const Vector3 major(1.0, 0.0, 0.0);
  const double half = std::sqrt(0.5);
  Edge *ruling = edge_between(vertex_at(base), vertex_at(apex), new LineCurve(&base, &down));
  // The last two arguments are the sine and cosine of the half-angle, both sqrt(0.5). The radius
  // thus changes by 1 per unit of height, from 1 at z = 0 to 0 at z = -1, which puts the apex at
  // the edge's end vertex.
  auto *cone = new ConeSurface(&centre, &axis, &major, 1.0, half, half);
  const HalfEdge *half_edge = face_half_edge(ruling, 0, cone, 0);

  Vector3 plain, safe;
  he_surface_normal_at_end(&plain, half_edge, nullptr, nullptr, nullptr);
  he_surface_safe_normal_at_end(&safe, half_edge, nullptr, nullptr, nullptr);
  // The plain query reports the missing normal as an exact zero vector, not as a raised code, so
  // its callers have to test the length before they divide by it.
  EXPECT_EQ(vec3_length(plain), 0.0) << "the cone has no normal at its apex";
  EXPECT_NEAR(vec3_length(safe), 1.0, EXACT);
  // The normals around the cone are (half cos a, half sin a, -half). Their horizontal parts cancel
  // over the full circle, leaving the axis direction that points out of the apex.
  expect_near_vector(safe, Vector3(0.0, 0.0, -1.0), EXACT);

  // Away from the apex both are the cone's normal, pointing out and down.
  he_surface_normal_at_start(&plain, half_edge, nullptr, nullptr, nullptr);
  he_surface_safe_normal_at_start(&safe, half_edge, nullptr, nullptr, nullptr);
  expect_near_vector(plain, Vector3(half, 0.0, -half), EXACT);
  expect_near_vector(safe, plain, EXACT);
}

// The curvature is that of the surface in the direction of the edge: 1 / 1.5 along a circle, 0
// along a ruling. It is positive when the face normal points outward and changes sign with the
// face sense, but not with the half-edge's.
TEST_F(HalfEdgeSurfaceEvalTest, NormalCurvatureOfSphereAndCylinder) {
  constexpr double RADIUS = 1.5;
  const Point3 origin(0.0, 0.0, 0.0), ring_centre(0.0, 0.0, 0.5), foot(RADIUS, 0.0, 0.0), top(RADIUS, 0.0, 1.0);
  const UnitVector3 axis(0.0, 0.0, 1.0);
  const Vector3 major(RADIUS, 0.0, 0.0);
  struct Case {
    const char *name;
    bool sphere;
    bool across;  // the cylinder's circle rather than its ruling
    int half_edge_sense;
    int face_sense;
    double want;
  } const cases[] = {
      {"sphere", true, true, 0, 0, 1.0 / RADIUS},
      {"sphere reversed half-edge", true, true, 1, 0, 1.0 / RADIUS},
      {"sphere face against it", true, true, 0, 1, -1.0 / RADIUS},
      {"sphere face against it, reversed", true, true, 1, 1, -1.0 / RADIUS},
      {"cylinder ruling", false, false, 0, 0, 0.0},
      {"cylinder ruling reversed", false, false, 1, 0, 0.0},
      {"cylinder across", false, true, 0, 0, 1.0 / RADIUS},
      {"cylinder across reversed", false, true, 1, 0, 1.0 / RADIUS},
      {"cylinder across, face against it", false, true, 0, 1, -1.0 / RADIUS},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Edge *edge = nullptr;
    if (c.across) {
      // On the sphere the circle must lie at z = 0 to be a great circle, whose radius is the
      // sphere's. The cylinder's ring may sit at any height; 0.5 is used, and its centre has to be
      // raised to match.
      const Point3 from(RADIUS, 0.0, c.sphere ? 0.0 : 0.5), to(0.0, RADIUS, c.sphere ? 0.0 : 0.5);
      const Point3 &circle_centre = c.sphere ? origin : ring_centre;
      edge = edge_between(vertex_at(from), vertex_at(to), new EllipseCurve(&circle_centre, &axis, &major, 1.0));
    } else {
      edge = edge_between(vertex_at(foot), vertex_at(top), new LineCurve(&foot, &axis));
    }
    // A cone with sine 0 and cosine 1 has a half-angle of zero, which makes it a cylinder of
    // radius RADIUS about the axis.
    SurfaceEntity *surface = c.sphere ? static_cast<SurfaceEntity *>(new SphereSurface(&origin, RADIUS))
                                      : new ConeSurface(&origin, &axis, &major, 1.0, 0.0, 1.0);
    const HalfEdge *half_edge = face_half_edge(edge, c.half_edge_sense, surface, c.face_sense);
    EXPECT_NEAR(he_normal_curvature_at_start(half_edge, nullptr, nullptr, nullptr), c.want, EXACT);
    EXPECT_NEAR(he_normal_curvature_at_mid(half_edge, nullptr, nullptr, nullptr), c.want, EXACT);
    EXPECT_NEAR(he_normal_curvature_at_end(half_edge, nullptr, nullptr, nullptr), c.want, EXACT);
    const Face *face = half_edge->loop()->face;
    // Normal curvature is the same for a direction and its opposite, so the reversed flag must
    // leave the value as it is.
    for (int reversed : {0, 1}) {
      EXPECT_NEAR(edge_normal_curvature_at_start(edge, nullptr, face, nullptr, reversed), c.want, EXACT);
      EXPECT_NEAR(edge_normal_curvature_at_mid(edge, nullptr, face, nullptr, reversed), c.want, EXACT);
      EXPECT_NEAR(edge_normal_curvature_at_end(edge, nullptr, face, nullptr, reversed), c.want, EXACT);
    }
  }
}

TEST_F(HalfEdgeSurfaceEvalTest, QueriesWithoutAFaceRaiseTheirCodes) {
  SphereQuarter quarter;
  // Two half-edges without a face, for different reasons: this one is owned by a wire, the other
  // by a loop that has no face. The normal queries tell the two apart by code; the half-edge
  // curvature queries raise one code for both.
  HalfEdge *in_wire = new HalfEdge(quarter.edge, 0, nullptr, nullptr);
  in_wire->set_wire(new Wire(in_wire, nullptr));
  HalfEdge *in_bare_loop = new HalfEdge(quarter.edge, 1, nullptr, nullptr);
  in_bare_loop->set_next(in_bare_loop);
  new Loop(in_bare_loop, nullptr);
  Vector3 v;
  // The queries run while the table is being filled, and the loop below only compares the stored
  // codes. The edge functions raise MSG_HALF_EDGE_NO_FACE for curvature as well, unlike the
  // half-edge curvature queries.
  const struct {
    const char *name;
    int code;
    int want;
  } cases[] = {
      {"normal on a wire", raised_code([&] { he_surface_normal_at_mid(&v, in_wire, nullptr, nullptr, nullptr); }),
       MSG_HALF_EDGE_OWNER_NOT_LOOP},
      {"safe normal on a wire",
       raised_code([&] { he_surface_safe_normal_at(&v, in_wire, 0.3, nullptr, nullptr, nullptr); }),
       MSG_HALF_EDGE_OWNER_NOT_LOOP},
      {"curvature on a wire", raised_code([&] { he_normal_curvature_at_start(in_wire, nullptr, nullptr, nullptr); }),
       MSG_HALF_EDGE_NO_FACE_FOR_CURVATURE},
      {"normal in a loop without face",
       raised_code([&] { he_surface_normal_at_end(&v, in_bare_loop, nullptr, nullptr, nullptr); }),
       MSG_HALF_EDGE_NO_FACE},
      {"safe normal in a loop without face",
       raised_code([&] { he_surface_safe_normal_at_start(&v, in_bare_loop, nullptr, nullptr, nullptr); }),
       MSG_HALF_EDGE_NO_FACE},
      {"curvature in a loop without face",
       raised_code([&] { he_normal_curvature_at(in_bare_loop, -0.3, nullptr, nullptr, nullptr); }),
       MSG_HALF_EDGE_NO_FACE_FOR_CURVATURE},
      {"normal worker without face",
       raised_code([&] { he_surface_normal_eval(&v, quarter.edge, 0.3, nullptr, nullptr, nullptr); }),
       MSG_HALF_EDGE_NO_FACE},
      {"safe normal worker without face",
       raised_code([&] { edge_surface_safe_normal_at(&v, quarter.edge, 0.3, nullptr, nullptr, nullptr); }),
       MSG_HALF_EDGE_NO_FACE},
      {"curvature worker without face",
       raised_code([&] { edge_normal_curvature_at(quarter.edge, 0.3, nullptr, nullptr, nullptr, 0); }),
       MSG_HALF_EDGE_NO_FACE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.code, c.want);
  }
  // Pins the numbers themselves, so renumbering the messages fails here even if the names still
  // agree.
  EXPECT_EQ(MSG_HALF_EDGE_OWNER_NOT_LOOP, 15001);
  EXPECT_EQ(MSG_HALF_EDGE_NO_FACE, 15002);
  EXPECT_EQ(MSG_HALF_EDGE_NO_FACE_FOR_CURVATURE, 15003);
}

TEST_F(HalfEdgeSurfaceEvalTest, AnEdgeWithoutACurveRaisesWhereItsCurveIsNeeded) {
  Edge *bare = edge_between(vertex_at(Point3(2.0, 0.0, 0.0)), vertex_at(Point3(0.0, 2.0, 0.0)), nullptr);
  const Point3 origin(0.0, 0.0, 0.0);
  const HalfEdge *half_edge = face_half_edge(bare, 0, new SphereSurface(&origin, 2.0), 0);
  Vector3 v;
  // The start normal needs only the vertex: (2, 0, 0) on a sphere of radius 2 about the origin
  // gives (1, 0, 0). The middle has no vertex to stand in for the curve, and curvature needs the
  // curve even at the start.
  he_surface_normal_at_start(&v, half_edge, nullptr, nullptr, nullptr);
  expect_near_vector(v, Vector3(1.0, 0.0, 0.0), EXACT);
  EXPECT_EQ(raised_code([&] { he_surface_normal_at_mid(&v, half_edge, nullptr, nullptr, nullptr); }),
            MSG_HALF_EDGE_NO_CURVE);
  EXPECT_EQ(raised_code([&] { he_normal_curvature_at_start(half_edge, nullptr, nullptr, nullptr); }),
            MSG_HALF_EDGE_NO_CURVE);
}

TEST_F(HalfEdgeSurfaceEvalTest, PointContainmentHooksHoldTheseQueries) {
  // The hooks are global function pointers that must already hold these functions; the test
  // compares them without setting them first.
  EXPECT_EQ(g_he_surface_normal_at, &he_surface_normal_at);
  EXPECT_EQ(g_he_normal_curvature_at, &he_normal_curvature_at);
}

}  // namespace

namespace {

// The folded sheet S(u, v) = (u^2 - 1, v, u^3 - u) for -1.5 <= u <= 1.5, 0 <= v <= 1: one cubic
// span in u, linear in v. It passes the line x = z = 0 twice, at u = -1 and at u = 1, with
// normals (-(3u^2 - 1), 0, 2u) normalised, (-1, 0, -1) / sqrt 2 and (-1, 0, 1) / sqrt 2.
SplineSurfaceDef folded_sheet() {
  constexpr double a = -1.5, b = 1.5;
  // The cubic's Bezier points are its blossoms at (a, a, a), (a, a, b), (a, b, b), (b, b, b).
  const auto x_blossom = [](double u1, double u2, double u3) { return (u1 * u2 + u1 * u3 + u2 * u3) / 3.0 - 1.0; };
  // A blossom takes three arguments and gives the cubic back when all are equal. For (a, a, b) the
  // x value is -2.25 / 3 - 1 = -1.75 and the z value 3.375 + 0.5 = 3.875, the second Bezier point
  // in u.
  const auto z_blossom = [](double u1, double u2, double u3) { return u1 * u2 * u3 - (u1 + u2 + u3) / 3.0; };
  const double args[4][3] = {{a, a, a}, {a, a, b}, {a, b, b}, {b, b, b}};
  std::vector<double> points;
  // Gives 4 points in u by 2 in v, each as x, y, z, so 24 numbers. Swapping the two loops would
  // hand the same points over in the wrong order and describe another surface.
  for (const auto &w : args)
    for (double v : {0.0, 1.0}) {  // v fastest
      points.push_back(x_blossom(w[0], w[1], w[2]));
      points.push_back(v);
      points.push_back(z_blossom(w[0], w[1], w[2]));
    }
  const double u_knots[2] = {a, b};
  const double v_knots[2] = {0.0, 1.0};
  SplSurface *s = spl_surf_from_arrays(3, 0, 3, 1, 1, 1, 1, 1, 0, 0, points.data(), u_knots, v_knots);
  return SplineSurfaceDef(SplineSurfaceData::make(s, CLOSURE_OPEN, CLOSURE_OPEN));
}

// Along the fold line the surface alone cannot tell its two sheets apart; the parameter curve of
// the half-edge names the sheet, so each half-edge, used either way along the line, gets its own
// sheet's normal at its start, middle and end.
TEST_F(HalfEdgeSurfaceEvalTest, TheParameterCurveNamesTheSheetWhereTheSurfacePassesTwice) {
  const SplineSurfaceDef fold = folded_sheet();
  const double root_half = std::sqrt(0.5);
  // The ends of the fold line. On both sheets y equals v, so the point at edge parameter t has v =
  // t, and only u differs between the sheets.
  const Point3 low(0, 0, 0), high(0, 1, 0);
  for (double sheet_u : {-1.0, 1.0}) {
    for (int sense : {0, 1}) {
      SCOPED_TRACE(std::to_string(sheet_u) + " sense " + std::to_string(sense));
      Edge *line = edge_between(vertex_at(low), vertex_at(high), new LineCurve(&low, &g_y_axis));
      HalfEdge *half_edge = face_half_edge(line, sense, new SplineSurface(&fold), 0);
      // Along the half-edge: v from 0 to 1 over [0, 1], or from 1 to 0 over [-1, 0].
      ParamCurveData *image = sense == 0 ? param_curve_fixture::segment(sheet_u, 0, sheet_u, 1, 0, 1)
                                         : param_curve_fixture::segment(sheet_u, 1, sheet_u, 0, -1, 0);
      // The parameter curve is tied to the same surface definition as the face, so its (u, v)
      // values refer to the sheet being queried.
      const ParamCurveDef image_def(image, 0.0, &fold);
      half_edge->set_param_curve(new ParamCurveEntity(&image_def));
      // At u = -1 or 1 the normal (-(3u^2 - 1), 0, 2u) is (-2, 0, 2u), which normalises to
      // (-0.707, 0, 0.707u). The half-edge sense does not enter, so both directions expect the
      // same vector.
      const Vector3 want(-root_half, 0, sheet_u * root_half);
      Vector3 start, mid, end, safe;
      he_surface_normal_at_start(&start, half_edge, nullptr, nullptr, nullptr);
      he_surface_normal_at_mid(&mid, half_edge, nullptr, nullptr, nullptr);
      he_surface_normal_at_end(&end, half_edge, nullptr, nullptr, nullptr);
      // Both values mean the edge point at 0.3, since the reversed half-edge counts from -1 to 0.
      he_surface_safe_normal_at(&safe, half_edge, sense == 0 ? 0.3 : -0.3, nullptr, nullptr, nullptr);
      for (const Vector3 &got : {start, mid, end, safe}) expect_near_vector(got, want, 1e-9);
      // The edge worker given the same curve run along the edge answers alike.
      ParamCurveDef along_edge(image_def);
      // The edge worker takes edge parameters, so a curve that follows the reversed half-edge must
      // be turned round to run over [0, 1]. This is done on a copy, which leaves image_def as it
      // was.
      if (sense == 1) along_edge.reverse();
      Vector3 by_worker;
      he_surface_normal_eval(&by_worker, line, 0.7, nullptr, half_edge->loop()->face, nullptr, &along_edge);
      expect_near_vector(by_worker, want, 1e-9);
    }
  }
}

}  // namespace
