#include "faceter/host/facet_entry_mesh.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "faceter/facet_layout.h"
#include "faceter/facet_mesh.h"
#include "faceter/facet_pool.h"
#include "faceter/host/facet_attributes.h"
#include "faceter/host/facet_entry.h"
#include "faceter/host/facet_entry_discard.h"
#include "faceter/host/facet_library.h"
#include "faceter/host/facet_settings.h"
#include "faceter/host/vertex_layout_object.h"
#include "faceter/model/facet_edge_points.h"
#include "faceter/model/mesh_handle.h"
#include "geometry/entities/sphere_surface.h"
#include "geometry/surfaces/surface_def.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "runtime/values/box3.h"
#include "runtime/settings/named_option.h"
#include "tests/geometry/spline/spline_surface_fixtures.h"
#include "tests/faceter/host/body_mesh_measures.h"
#include "tests/faceter/host/facet_step_fixture.h"
#include "tests/faceter/host/swept_test_bodies.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/topology/cube_fixture.h"
#include "tests/support/sanitized_build.h"

#if defined(KERNEL_TEST_OCCT_DPRISM)
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <LocOpe_DPrism.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Face.hxx>
#endif

namespace {

using namespace body_mesh_measures;

class FacetBodyMeshTest : public FacetInStepTest {
 protected:
  // The layout of the vertex fields 0 (the position) and 1 in *layout, the caller's to lose.
  static void create_layout(VertexLayoutObject **layout) {
    const int32_t ids[2] = {0, 1};
    ASSERT_EQ(facet_layout_create(2, ids, layout), 1);
  }
};


// The largest distance of the face's mesh vertices from its surface, and of points spread over
// its polygons (fans of triangles, each sampled on a barycentric grid).
void surface_distances(Face *face, double *vertex_worst, double *chord_worst) {
  SurfaceDef *surface = face->surface->transformed_definition(nullptr, 0);
  const FacetFaceAttribute *attribute = facet_face_attribute(face);
  ASSERT_NE(attribute, nullptr);
  const int n = 4;
  for_each_polygon(attribute->mesh, [&](const std::vector<FacetVertex *> &ring) {
    for (const FacetVertex *v : ring) *vertex_worst = std::fmax(*vertex_worst, distance_to_surface(surface, v->position));
    for (size_t i = 1; i + 1 < ring.size(); ++i) {
      const double *a = ring[0]->position, *b = ring[i]->position, *c = ring[i + 1]->position;
      for (int j = 0; j <= n; ++j)
        for (int k = 0; j + k <= n; ++k) {
          const double wb = static_cast<double>(j) / n, wc = static_cast<double>(k) / n, wa = 1.0 - wb - wc;
          const Position p = {wa * a[0] + wb * b[0] + wc * c[0], wa * a[1] + wb * b[1] + wc * c[1],
                              wa * a[2] + wb * b[2] + wc * c[2]};
          *chord_worst = std::fmax(*chord_worst, distance_to_surface(surface, p.data()));
        }
    }
  });
  delete surface;
}

struct BodyCase {
  const char *name;
  // Builds the body and gives its volume, or NaN for a sheet.
  std::function<BuiltBody(double *volume)> build;
  int euler;    // V - E + F: 2 - 2g closed, 1 for a disc, 0 for an annulus
  double area;  // a mesh within d of the surface misses the volume by less than area * d
  double size;  // the deviations tried are fractions of it
  std::vector<double> fractions;
  // For a sheet: whether a point lies on one of its boundary loops (null when closed).
  std::function<bool(const Position &)> on_border;
};

std::vector<BodyCase> test_bodies() {
  const double r = 2.0, h = 3.0, major = 5.0;
  const double a = 4.0, b = 3.0, c = 2.0, hole = 1.0;
  // The spindle torus: its surface turns r about the centre line at major radius spindle_major
  // up to the tube angles +-end, where it meets the axis.
  const double spindle_major = 1.0, spindle_end = std::acos(-spindle_major / r);
  const double root = std::sqrt(r * r - spindle_major * spindle_major);
  // The band about the outer equator of the torus between tube angles -band and band.
  const double band = M_PI / 3.0;
  const std::vector<double> fractions = {0.02, 0.01, 0.005};
  const double nan = std::nan("");
  std::vector<BodyCase> bodies = {
      {"block",
       [](double *volume) {
         const CubeModel cube = cube_build(true);
         *volume = 1.0;
         return BuiltBody{cube.body, std::vector<Face *>(cube.faces, cube.faces + CubeModel::FACE_COUNT)};
       },
       2, 6.0, 1.0, fractions, nullptr},
      {"cylinder",
       [=](double *volume) {
         *volume = M_PI * r * r * h;
         return body_of_faces(cylinder_build(r, h));
       },
       2, 2.0 * M_PI * r * (r + h), r, fractions, nullptr},
      {"cone",
       [=](double *volume) {
         double height = 0.0;
         BuiltBody body = body_of_faces(cone_build(r, &height));
         *volume = M_PI * r * r * std::fabs(height) / 3.0;
         return body;
       },
       // The apex stands r above the base (rulings at 45 degrees).
       2, M_PI * r * (r + std::hypot(r, r)), r, fractions, nullptr},
      {"sphere",
       [=](double *volume) {
         const Point3 centre(0, 0, 0);
         *volume = 4.0 / 3.0 * M_PI * r * r * r;
         return body_of_faces({new Face(nullptr, nullptr, new SphereSurface(&centre, r), 0)});
       },
       2, 4.0 * M_PI * r * r, r, fractions, nullptr},
      {"torus",
       [=](double *volume) {
         *volume = 2.0 * M_PI * M_PI * major * r * r;
         return body_of_faces(torus_build(major, r));
       },
       0, 4.0 * M_PI * M_PI * major * r, r, fractions, nullptr},
      {"spindle torus",
       [=](double *volume) {
         // 2 pi times the moment about the axis of the tube's disc on the centre line's side.
         const double R = spindle_major;
         *volume = 2.0 * M_PI *
                   (2.0 / 3.0 * root * root * root + R * (M_PI * r * r / 2.0 + R * root + r * r * std::asin(R / r)));
         return body_of_faces(torus_build(spindle_major, r));
       },
       2, 4.0 * M_PI * r * (spindle_major * spindle_end + r * std::sin(spindle_end)), r, fractions, nullptr},
      {"holed block",
       [=](double *volume) {
         *volume = a * b * c - M_PI * hole * hole * c;
         return body_of_faces(holed_block_build(a, b, c, hole));
       },
       0, 2.0 * (a * b + b * c + c * a) + 2.0 * M_PI * hole * (c - hole), hole, fractions, nullptr},
      {"torus band",
       [=](double *volume) {
         *volume = nan;
         return body_of_faces(torus_band_build(major, r, band));
       },
       0, 4.0 * M_PI * major * r * band + 4.0 * M_PI * r * r * std::sin(band), r, fractions,
       [=](const Position &p) {
         return std::fabs(std::hypot(p[0], p[1]) - (major + r * std::cos(band))) < 1e-9 &&
                std::fabs(std::fabs(p[2]) - r * std::sin(band)) < 1e-9;
       }},
      {"spline patch",
       [=](double *volume) {
         *volume = nan;
         return body_of_faces(saddle_pair_build());
       },
       1, nan, 1.0, fractions,
       [](const Position &p) {
         const SplineSurfaceDef saddle = spline_surface_fixture::saddle();
         const Point3 q(p[0], p[1], p[2]);
         Param2 uv;
         saddle.param_of_point(&uv, &q, nullptr);
         Point3 on;
         saddle.point_at_param(&on, &uv);
         const bool on_edge = std::fmin(std::fabs(uv.u), std::fabs(uv.u - 1.0)) < 1e-9 ||
                              std::fmin(std::fabs(uv.v), std::fabs(uv.v - 2.0)) < 1e-9;
         return on_edge && std::hypot(on.x - q.x, on.y - q.y, on.z - q.z) < 1e-9;
       }},
  };
  // Bodies the sweeps make, closed forms from Pappus's theorems.
  using namespace swept_test_bodies;
  constexpr double pi = M_PI;
  const std::vector<BodyCase> swept = {
      {"swept box", [](double *volume) { *volume = 24.0; return extruded_box(); }, 2, 52.0, 2.0, fractions, nullptr},
      {"revolved ring", [](double *volume) { *volume = 9.0 * pi; return revolved(rectangle_wire(), 2.0 * pi); }, 0,
       24.0 * pi, 1.0, fractions, nullptr},
      {"revolved half ring", [](double *volume) { *volume = 4.5 * pi; return revolved(rectangle_wire(), pi); }, 2,
       12.0 * pi + 6.0, 1.0, fractions, nullptr},
      {"revolved torus", [](double *volume) { *volume = 6.0 * pi * pi; return revolved(circle_wire(), 2.0 * pi); }, 0,
       12.0 * pi * pi, 1.0, fractions, nullptr},
      {"revolved quarter ring", [](double *volume) { *volume = 2.25 * pi; return revolved(rectangle_wire(), pi / 2); }, 2,
       6.0 * pi + 6.0, 1.0, fractions, nullptr},
      {"revolved sphere",
       [](double *volume) {
         *volume = 4.0 * pi / 3.0;
         return revolved(half_circle_wire(), 2.0 * pi);
       },
       2, 4.0 * pi, 1.0, fractions, nullptr},
  };
  // Moved bodily along (1, -2, 4): the volume is the area times the height; the sides of the box
  // are parallelograms, the oblique cylinder's side has the area of the unit circle's points
  // moved, the integral of |(-sin a, cos a, 0) x (1, 0, 2)| = sqrt(4 + cos^2 a) over a turn.
  const Vector3 aslant(1, -2, 4), aslant_in_x(1, 0, 2);
  const std::vector<BodyCase> translated_bodies = {
      {"translated box", [=](double *volume) { *volume = 24.0; return translated(rectangle_on_floor(), aslant); }, 2,
       12.0 + 2.0 * std::sqrt(80.0) + 2.0 * std::sqrt(153.0), 2.0, fractions, nullptr},
      {"translated disc",
       [=](double *volume) {
         *volume = 2.0 * pi;
         return translated(circle_on_floor(), aslant_in_x);
       },
       2, 2.0 * pi + 13.318334443130805, 1.0, fractions, nullptr},
      {"pulled box", [](double *volume) { *volume = 36.0; return pulled_box(); }, 2, 72.0, 2.0, fractions, nullptr},
  };
  bodies.insert(bodies.end(), swept.begin(), swept.end());
  bodies.insert(bodies.end(), translated_bodies.begin(), translated_bodies.end());
  // Drafted sweeps of the square of side 2 by the height 1, and of the unit circle by 2: frustums
  // h / 3 (A1 + A2 + sqrt(A1 A2)), the pyramid of the collapsed square, the cone frustum
  // pi h / 3 (r1^2 + r1 r2 + r2^2).
  const double t = std::tan(0.2);
  auto frustum = [](double a, double b, double height) {
    return height / 3.0 * (a * a + b * b + a * b);
  };
  auto frustum_area = [](double a, double b, double height) {
    return a * a + b * b + 2.0 * (a + b) * std::hypot(height, 0.5 * (a - b));
  };
  const double r2 = 1.0 - 2.0 * std::tan(0.3);
  const std::vector<BodyCase> drafted_bodies = {
      {"drafted square, shrinking",
       [=](double *volume) {
         *volume = frustum(2.0, 2.0 - 2.0 * t, 1.0);
         return drafted(square_wire(), 1.0, -0.2, 0);
       },
       2, frustum_area(2.0, 2.0 - 2.0 * t, 1.0), 1.0, fractions, nullptr},
      {"drafted square, growing with mitres",
       [=](double *volume) {
         *volume = frustum(2.0, 2.0 + 2.0 * t, 1.0);
         return drafted(square_wire(), 1.0, 0.2, 0);
       },
       2, frustum_area(2.0, 2.0 + 2.0 * t, 1.0), 1.0, fractions, nullptr},
      {"drafted square collapsed to a pyramid",
       [=](double *volume) {
         *volume = 4.0 / 3.0;
         return drafted(square_wire(), 1.0, -std::atan(1.0), 0);
       },
       2, frustum_area(2.0, 0.0, 1.0), 1.0, fractions, nullptr},
      {"drafted circle",
       [=](double *volume) {
         *volume = pi * 2.0 / 3.0 * (1.0 + r2 + r2 * r2);
         return drafted(unit_circle_wire(), 2.0, -0.3, 0);
       },
       2, pi * (1.0 + r2 * r2 + (1.0 + r2) * std::hypot(2.0, 1.0 - r2)), 1.0, fractions, nullptr},
  };
  bodies.insert(bodies.end(), drafted_bodies.begin(), drafted_bodies.end());
  return bodies;
}

// The polygon edges used once only all join points on the sheet's boundary loops.
void expect_borders_on_loops(const MeshHandle *handle, const std::function<bool(const Position &)> &on_border) {
  std::map<std::pair<Position, Position>, int> directed;
  for_each_polygon(handle, [&](const std::vector<FacetVertex *> &ring) {
    for (size_t i = 0; i < ring.size(); ++i)
      ++directed[{position_of(ring[i]), position_of(ring[(i + 1) % ring.size()])}];
  });
  int off_loop = 0, borders = 0;
  for (const auto &[edge, count] : directed)
    if (directed.count({edge.second, edge.first}) == 0) {
      ++borders;
      if (!on_border(edge.first) || !on_border(edge.second)) ++off_loop;
    }
  EXPECT_GT(borders, 0);
  EXPECT_EQ(off_loop, 0);
}

// Each test body faceted whole and gathered with boundary merging: by vertex identity every
// polygon edge used once each way (closed and consistently oriented), a sheet's single-use
// edges on its boundary loops only, and V - E + F as for its surface; every vertex on its
// surface, every triangle within the deviation, and the volume converging to the closed form:
// its error within area * deviation at every deviation, and at least halving as the deviation
// is quartered (bisection refines in steps of four).
TEST_F(FacetBodyMeshTest, BodiesGatherIntoClosedOrBorderedMeshesConvergingToTheirVolumes) {
  VertexLayoutObject *layout = nullptr;
  ASSERT_NO_FATAL_FAILURE(create_layout(&layout));
  for (const BodyCase &body_case : test_bodies()) {
    SCOPED_TRACE(body_case.name);
    double exact = 0.0;
    const BuiltBody body = body_case.build(&exact);
    ASSERT_EQ(facet_set_body_layout(body.body, layout, 0), 1);
    std::map<double, double> error_at;
    for (double fraction : body_case.fractions) {
      SCOPED_TRACE(fraction);
      const double deviation = fraction * body_case.size;
      FacetSettings *settings = triangles(deviation);
      ASSERT_NO_FATAL_FAILURE(refacet(body.body, settings));
      // Without boundary merging each face keeps its own border vertices, at exactly the edge
      // points its neighbours used: closed by position.
      MeshHandle *apart = nullptr;
      ASSERT_EQ(facet_body_mesh(body.body, &apart, 0), 1);
      ASSERT_NE(apart, nullptr);
      const Topology by_position = topology_of(apart, true);
      EXPECT_GT(by_position.polygons, 0);
      EXPECT_EQ(by_position.bad_edges, 0);
      EXPECT_EQ(by_position.euler(), body_case.euler);
      MeshHandle *merged = nullptr;
      ASSERT_EQ(facet_body_mesh(body.body, &merged, 1), 1);
      ASSERT_NE(merged, nullptr);
      const Topology t = topology_of(merged, false);
      EXPECT_EQ(t.bad_edges, 0);
      EXPECT_EQ(t.euler(), body_case.euler);
      EXPECT_EQ(t.vertices, by_position.vertices);
      EXPECT_EQ(t.border_edges, by_position.border_edges);
      if (body_case.on_border) {
        expect_borders_on_loops(merged, body_case.on_border);
      } else {
        EXPECT_EQ(by_position.border_edges, 0);
        EXPECT_EQ(t.border_edges, 0);
      }
      if (!std::isnan(exact)) {
        const double error = std::fabs(exact - volume_of(apart));
        EXPECT_LE(error, body_case.area * deviation);
        if (std::string(body_case.name) == "block") {
          EXPECT_LT(error, 1e-12);
        }
        const auto coarser = error_at.find(4.0 * fraction);
        if (coarser != error_at.end() && coarser->second > 1e-12) {
          EXPECT_LT(error, 0.5 * coarser->second);
        }
        error_at[fraction] = error;
      }
      for (Face *face : body.faces) {
        double vertex_worst = 0.0, chord_worst = 0.0;
        surface_distances(face, &vertex_worst, &chord_worst);
        EXPECT_LT(vertex_worst, 1e-9);
        EXPECT_LE(chord_worst, deviation * (1.0 + 1e-6));
      }
      MeshHandle::discard(merged);
      MeshHandle::discard(apart);
      settings->lose();
    }
  }
  layout->lose();
}

}  // namespace

namespace {

// A right triangle with one leg on the axis revolved a full turn: a cone whose seam ruling runs
// up to the apex and back, and a floor whose seam runs to its centre and back. Each seam point on
// the axis is met along its own ruling: the apex is the model vertex, every triangle lies within
// the deviation of its surface, the faces meet by position and the volume converges to 4 pi.
TEST_F(FacetBodyMeshTest, ARevolvedConeMeetsItsApexAlongItsSeam) {
  VertexLayoutObject *layout = nullptr;
  ASSERT_NO_FATAL_FAILURE(create_layout(&layout));
  using swept_test_bodies::revolved;
  const BuiltBody body = revolved(topology_construction::polyline_body({{0, 0, 0}, {2, 0, 0}, {0, 0, 3}}, true),
                                  2.0 * M_PI);
  ASSERT_EQ(body.faces.size(), 2u);
  ASSERT_EQ(facet_set_body_layout(body.body, layout, 0), 1);
  const double exact = 4.0 * M_PI, area = 4.0 * M_PI + 2.0 * M_PI * std::sqrt(13.0);
  double coarser = -1.0;
  for (double deviation : {0.04, 0.01, 0.0025}) {
    SCOPED_TRACE(deviation);
    FacetSettings *settings = triangles(deviation);
    ASSERT_NO_FATAL_FAILURE(refacet(body.body, settings));
    MeshHandle *apart = nullptr;
    ASSERT_EQ(facet_body_mesh(body.body, &apart, 0), 1);
    const Topology t = topology_of(apart, true);
    EXPECT_EQ(t.bad_edges, 0);
    EXPECT_EQ(t.border_edges, 0);
    EXPECT_EQ(t.euler(), 2);
    int at_apex = 0;
    for_each_polygon(apart, [&](const std::vector<FacetVertex *> &ring) {
      for (const FacetVertex *v : ring) at_apex += position_of(v) == Position{0, 0, 3} ? 1 : 0;
    });
    EXPECT_GT(at_apex, 0);
    const double error = std::fabs(volume_of(apart) - exact);
    EXPECT_LE(error, area * deviation);
    if (coarser > 1e-12) {
      EXPECT_LT(error, 0.5 * coarser);
    }
    coarser = error;
    for (Face *face : body.faces) {
      double vertex_worst = 0.0, chord_worst = 0.0;
      surface_distances(face, &vertex_worst, &chord_worst);
      EXPECT_LT(vertex_worst, 1e-9);
      EXPECT_LE(chord_worst, deviation * (1.0 + 1e-6));
    }
    MeshHandle::discard(apart);
    settings->lose();
  }
  layout->lose();
}

// A square of side 2 drafted by 0.2 over the height 1 with round corners: four quarter cones meet
// the side planes at the profile vertices, their apexes. The volume of the mesh converges to
// s^2 h + 2 s h^2 t + pi h^3 t^2 / 3. The cone faces place their apex vertex where the surface
// evaluates it, a rounding away from the model vertex its neighbours use, so the table's checks
// of a mesh closed by position do not hold here; no edge is used twice the same way.
TEST_F(FacetBodyMeshTest, ADraftedSquareWithRoundCornersConvergesToItsVolume) {
  VertexLayoutObject *layout = nullptr;
  ASSERT_NO_FATAL_FAILURE(create_layout(&layout));
  const double t = std::tan(0.2);
  const double exact = 4.0 + 4.0 * t + M_PI * t * t / 3.0;
  const double area = 4.0 + (4.0 + 8.0 * t + M_PI * t * t) + (8.0 + M_PI * t) * std::sqrt(1.0 + t * t);
  const BuiltBody body = swept_test_bodies::drafted(swept_test_bodies::square_wire(), 1.0, 0.2, 1);
  ASSERT_EQ(facet_set_body_layout(body.body, layout, 0), 1);
  double coarser = 0.0;
  for (double deviation : {0.005, 0.00125}) {
    SCOPED_TRACE(deviation);
    FacetSettings *settings = triangles(deviation);
    ASSERT_NO_FATAL_FAILURE(refacet(body.body, settings));
    MeshHandle *apart = nullptr;
    ASSERT_EQ(facet_body_mesh(body.body, &apart, 0), 1);
    EXPECT_EQ(topology_of(apart, true).bad_edges, 0);
    const double error = std::fabs(exact - volume_of(apart));
    EXPECT_LE(error, area * deviation);
    if (coarser > 0.0) {
      EXPECT_LT(error, 0.5 * coarser);
    }
    coarser = error;
    MeshHandle::discard(apart);
    settings->lose();
  }
  layout->lose();
}

#if defined(KERNEL_TEST_OCCT_DPRISM)
// OpenCASCADE's drafted prism of the same square face, height and angle.
struct PeerPrism {
  double volume = 0.0;
  int faces = 0;
};
PeerPrism occt_drafted_square(double height, double angle) {
  BRepBuilderAPI_MakePolygon polygon(gp_Pnt(0, 0, 0), gp_Pnt(2, 0, 0), gp_Pnt(2, 2, 0), gp_Pnt(0, 2, 0),
                                     Standard_True);
  const TopoDS_Face face = BRepBuilderAPI_MakeFace(polygon.Wire(), Standard_True);
  LocOpe_DPrism prism(face, height, angle);
  PeerPrism out;
  if (!prism.IsDone()) return out;
  GProp_GProps properties;
  BRepGProp::VolumeProperties(prism.Shape(), properties);
  out.volume = std::fabs(properties.Mass());
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(prism.Shape(), TopAbs_FACE, faces);
  out.faces = faces.Extent();
  return out;
}

// A shrinking drafted square against OpenCASCADE's drafted prism of the same face and angle: the
// same volume, from the faceted mesh, and the same number of faces. There the height is the
// length of the leaning sides and a positive angle leans them inward; its growing prisms cut
// the corners off, where this kernel's mitres extend the sides to meet.
TEST_F(FacetBodyMeshTest, AShrinkingDraftedSquareMatchesOpenCascadesDraftedPrism) {
  VertexLayoutObject *layout = nullptr;
  ASSERT_NO_FATAL_FAILURE(create_layout(&layout));
  for (double angle : {-0.2, -0.35}) {
    SCOPED_TRACE(angle);
    const PeerPrism peer = occt_drafted_square(1.0 / std::cos(angle), -angle);
    ASSERT_GT(peer.faces, 0);
    const BuiltBody body = swept_test_bodies::drafted(swept_test_bodies::square_wire(), 1.0, angle, 0);
    EXPECT_EQ(static_cast<int>(body.faces.size()), peer.faces);
    ASSERT_EQ(facet_set_body_layout(body.body, layout, 0), 1);
    FacetSettings *settings = triangles(0.01);
    ASSERT_EQ(facet_set_body_settings(body.body, settings, 0), 1);
    ASSERT_EQ(facet_body(body.body), 1);
    MeshHandle *apart = nullptr;
    ASSERT_EQ(facet_body_mesh(body.body, &apart, 0), 1);
    // Plane faces mesh exactly.
    EXPECT_NEAR(volume_of(apart), peer.volume, 1e-9);
    MeshHandle::discard(apart);
    settings->lose();
  }
  layout->lose();
}
#endif

// With the built-in settings every face of every test body keeps within 1% of its size (the
// diagonal of its box), and its mesh does not depend on the view.
TEST_F(FacetBodyMeshTest, BuiltInSettingsKeepEveryFaceWithinOnePercentOfItsSize) {
  for (const BodyCase &body_case : test_bodies()) {
    SCOPED_TRACE(body_case.name);
    double exact = 0.0;
    const BuiltBody body = body_case.build(&exact);
    ASSERT_EQ(facet_body(body.body), 1);
    for (Face *face : body.faces) {
      Box3 box;
      face_box(&box, face, nullptr);
      const double size = std::hypot(box.x.length(), box.y.length(), box.z.length());
      double vertex_worst = 0.0, chord_worst = 0.0;
      surface_distances(face, &vertex_worst, &chord_worst);
      EXPECT_LT(vertex_worst, 1e-9);
      EXPECT_LE(chord_worst, 0.01 * size);
    }
  }
}

}  // namespace

namespace {

int polygons_of_faces(const std::vector<Face *> &faces) {
  int n = 0;
  for (Face *face : faces) n += MeshHandle::polygon_count(facet_face_attribute(face)->mesh);
  return n;
}

// Gathering at each level: null and childless entities give 0 and leave *out; an unfaceted body
// an empty handle; a faceted one every face's polygons, the faces keeping their own.
TEST_F(FacetBodyMeshTest, GatheringAtEachLevelCopiesThePolygonsOfTheFacesBelow) {
  MeshHandle *const untouched = reinterpret_cast<MeshHandle *>(0x10);
  MeshHandle *out = untouched;
  EXPECT_EQ(facet_body_mesh(nullptr, &out, 1), 0);
  EXPECT_EQ(facet_region_mesh(nullptr, &out, 1), 0);
  EXPECT_EQ(facet_shell_mesh(nullptr, &out, 0), 0);
  Body *empty = new Body();
  EXPECT_EQ(facet_body_mesh(empty, &out, 1), 0);
  EXPECT_EQ(out, untouched);
  EXPECT_EQ(facet_face_mesh_entry(nullptr, &out, 1), 0);
  EXPECT_EQ(out, nullptr);

  const CubeModel cube = cube_build(true);
  const std::vector<Face *> faces(cube.faces, cube.faces + CubeModel::FACE_COUNT);
  ASSERT_EQ(facet_body_mesh(cube.body, &out, 1), 1);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->mesh, nullptr) << "no face faceted: an empty handle";
  MeshHandle::discard(out);
  EXPECT_EQ(facet_face_mesh_entry(cube.faces[0], &out, 0), 0);
  EXPECT_EQ(out, nullptr);

  ASSERT_EQ(facet_body(cube.body), 1);
  const int total = polygons_of_faces(faces);
  struct Level {
    const char *name;
    std::function<int(MeshHandle **, int)> gather;
    int polygons;
  };
  const Level levels[] = {
      {"body", [&](MeshHandle **h, int b) { return facet_body_mesh(cube.body, h, b); }, total},
      {"region", [&](MeshHandle **h, int b) { return facet_region_mesh(cube.region, h, b); }, total},
      {"shell", [&](MeshHandle **h, int b) { return facet_shell_mesh(cube.shell, h, b); }, total},
      {"face", [&](MeshHandle **h, int b) { return facet_face_mesh_entry(cube.faces[2], h, b); },
       MeshHandle::polygon_count(facet_face_attribute(cube.faces[2])->mesh)},
  };
  for (const Level &level : levels)
    for (int with_boundary : {0, 1}) {
      SCOPED_TRACE(testing::Message() << level.name << " " << with_boundary);
      out = nullptr;
      ASSERT_EQ(level.gather(&out, with_boundary), 1);
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(MeshHandle::polygon_count(out), level.polygons);
      const Topology t = topology_of(out, with_boundary == 0);
      if (level.polygons == total) {
        EXPECT_EQ(t.bad_edges + t.border_edges, 0);
        EXPECT_EQ(t.euler(), 2);
      }
      MeshHandle::discard(out);
      EXPECT_EQ(polygons_of_faces(faces), total) << "the faces keep their meshes";
    }
}

// With the option on, vertices at one place are no longer merged: the sphere's seam and poles
// keep a vertex for each side, and the mesh is open along them by vertex identity.
TEST_F(FacetBodyMeshTest, NoMergeOptionKeepsTheVerticesOfEachSideApart) {
  const Point3 centre(0, 0, 0);
  const BuiltBody sphere = body_of_faces({new Face(nullptr, nullptr, new SphereSurface(&centre, 2.0), 0)});
  long long vertices[2] = {0, 0};
  for (int no_merge : {0, 1}) {
    SCOPED_TRACE(no_merge);
    g_opt_facet_no_merge->set_int(no_merge);
    ASSERT_EQ(facet_discard_body(sphere.body), 1);
    ASSERT_EQ(facet_body(sphere.body), 1);
    MeshHandle *out = nullptr;
    ASSERT_EQ(facet_body_mesh(sphere.body, &out, 1), 1);
    const Topology t = topology_of(out, false);
    vertices[no_merge] = t.vertices;
    if (no_merge)
      EXPECT_GT(t.border_edges, 0);
    else
      EXPECT_EQ(t.border_edges + t.bad_edges, 0);
    MeshHandle::discard(out);
  }
  EXPECT_GT(vertices[1], vertices[0]);
  g_opt_facet_no_merge->set_int(0);
}

}  // namespace
