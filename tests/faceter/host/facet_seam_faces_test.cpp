// Faces with an edge on their surface's parameter seam, or crossing it, faceted through the entry
// layer: each face meshed as its surface (every point of every triangle within the deviation of
// it, densely sampled) and covering its exact area, and the solid's volume enclosed, at several
// deviations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "curveint/area/area_properties.h"
#include "faceter/host/facet_attributes.h"
#include "faceter/host/facet_entry_mesh.h"
#include "faceter/model/mesh_handle.h"
#include "geometry/surfaces/surface_def.h"
#include "model/objects/change_step.h"
#include "model/objects/op_result.h"
#include "model/topology/face.h"
#include "model/topology/surface_entity.h"
#include "operations/boolean/boolean_operation.h"
#include "tests/faceter/host/body_mesh_measures.h"
#include "tests/faceter/host/boolean_solids_fixture.h"
#include "tests/faceter/host/boolean_test_bodies.h"
#include "tests/faceter/host/mesh_volume_check.h"
#include "tests/faceter/host/swept_test_bodies.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/faceter/model/facet_test_bodies.h"

namespace {

using namespace body_mesh_measures;

class FacetSeamFacesTest : public BooleanSolidsFixture {};


struct FaceMeasure {
  double area = 0.0;      // the sum of the triangles' areas
  double worst = 0.0;     // the largest distance of a point of a triangle from the surface
  double boundary = 0.0;  // the length of the edges used once
  long long triangles = 0;
};

// The face's own mesh: its triangles' areas and the distance from the surface of points on a
// barycentric grid over each triangle.
FaceMeasure measure(Face *face) {
  FaceMeasure m;
  SurfaceDef *surface = face->surface->transformed_definition(nullptr, 0);
  const FacetFaceAttribute *attribute = facet_face_attribute(face);
  if (attribute == nullptr) return m;
  constexpr int n = 8;
  std::map<std::pair<Position, Position>, int> directed;
  for_each_polygon(attribute->mesh, [&](const std::vector<FacetVertex *> &ring) {
    for (size_t i = 0; i < ring.size(); ++i) ++directed[{position_of(ring[i]), position_of(ring[(i + 1) % ring.size()])}];
    for (size_t i = 1; i + 1 < ring.size(); ++i) {
      const double *a = ring[0]->position, *b = ring[i]->position, *c = ring[i + 1]->position;
      const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      m.area += 0.5 * std::hypot(ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
                                 ab[0] * ac[1] - ab[1] * ac[0]);
      ++m.triangles;
      for (int j = 0; j <= n; ++j)
        for (int k = 0; j + k <= n; ++k) {
          const double wb = double(j) / n, wc = double(k) / n, wa = 1.0 - wb - wc;
          const double p[3] = {wa * a[0] + wb * b[0] + wc * c[0], wa * a[1] + wb * b[1] + wc * c[1],
                               wa * a[2] + wb * b[2] + wc * c[2]};
          m.worst = std::max(m.worst, distance_to_surface(surface, p));
        }
    }
  });
  for (const auto &[edge, count] : directed)
    if (directed.count({edge.second, edge.first}) == 0)
      m.boundary += std::hypot(edge.first[0] - edge.second[0], edge.first[1] - edge.second[1],
                               edge.first[2] - edge.second[2]);
  delete surface;
  return m;
}

struct SeamCase {
  const char *name;
  std::function<Body *()> build;  // run in a committed step
  double curvature;               // the largest principal curvature of the curved faces
  double volume, area;            // the solid's
};

// The solid less everything beyond the plane through the origin with the given outward normal,
// one of the axes either way.
std::function<Body *()> halved(std::function<Body *()> solid, const Vector3 &normal) {
  return [=]() -> Body * {
    change_step_begin(0);
    Body *blank = solid();
    const double big = 10.0;
    auto low = [&](double n) { return n < 0.0 ? 0.0 : -big; };
    auto high = [&](double n) { return n > 0.0 ? 0.0 : big; };
    Body *tool = boolean_test_bodies::block({low(normal.x), low(normal.y), low(normal.z)},
                                            {high(normal.x), high(normal.y), high(normal.z)});
    change_step_end(1, 0);
    OpResult op;
    Body *result = nullptr;
    EXPECT_EQ(op_boolean(&op, blank, tool, BOOLEAN_INTERSECTION, &result)->code, 0);
    return result;
  };
}

std::function<Body *()> built_in_step(std::function<Body *()> solid) {
  return [=] {
    change_step_begin(0);
    Body *body = solid();
    change_step_end(1, 0);
    return body;
  };
}

// Every face of each body faceted at several deviations: triangles within the deviation of their
// surface, and each face's mesh area short of its exact area by no more than an inscribed mesh
// can be: a chord of the boundary cuts off at most the deviation times its length, and across a
// radius 1/k a chord of sagitta d loses about d k / 3 of the area it spans; and the solid's mesh
// enclosing its volume to within its area times the deviation. The boolean halves cut each
// surface along the plane of its seam, so that one face starts or ends on the seam; the sphere
// is halved only across y (through x its poles' curves raise 4033).
TEST_F(FacetSeamFacesTest, FacesBoundedAlongTheirSeamAreMeshedAsTheirSurface) {
  const double r = 2.0, h = 3.0;
  auto half_cylinder = [=](double turn) {
    return built_in_step([=] { return body_of_faces(half_cylinder_build(r, h, turn)).body; });
  };
  auto cylinder = [=] { return boolean_test_bodies::cylinder(0, 0, r, 0, h); };
  auto sphere = [] { return swept_test_bodies::revolved(swept_test_bodies::half_circle_wire(), 2.0 * M_PI).body; };
  auto torus = [] { return boolean_test_bodies::torus({0, 0, 0}, 3.0, 1.0); };
  const double cylinder_volume = M_PI * r * r * h / 2, cylinder_area = M_PI * r * (r + h) + 2 * r * h;
  const double sphere_volume = 2 * M_PI / 3, sphere_area = 3 * M_PI;
  const double torus_volume = 3 * M_PI * M_PI, torus_area = 6 * M_PI * M_PI + 2 * M_PI;
  const Vector3 x(1, 0, 0), y(0, 1, 0), minus_x(-1, 0, 0), minus_y(0, -1, 0);
  const SeamCase cases[] = {
      {"half cylinder, far line on the seam", half_cylinder(0.0), 1.0 / r, cylinder_volume, cylinder_area},
      {"half cylinder, near line on the seam", half_cylinder(M_PI), 1.0 / r, cylinder_volume, cylinder_area},
      {"half cylinder across the seam", half_cylinder(M_PI / 2), 1.0 / r, cylinder_volume, cylinder_area},
      {"half cylinder away from the seam", half_cylinder(-M_PI / 2), 1.0 / r, cylinder_volume, cylinder_area},
      {"extruded cylinder, x <= 0", halved(cylinder, x), 1.0 / r, cylinder_volume, cylinder_area},
      {"extruded cylinder, x >= 0", halved(cylinder, minus_x), 1.0 / r, cylinder_volume, cylinder_area},
      {"extruded cylinder, y <= 0", halved(cylinder, y), 1.0 / r, cylinder_volume, cylinder_area},
      {"extruded cylinder, y >= 0", halved(cylinder, minus_y), 1.0 / r, cylinder_volume, cylinder_area},
      {"revolved sphere, y <= 0", halved(sphere, y), 1.0, sphere_volume, sphere_area},
      {"revolved sphere, y >= 0", halved(sphere, minus_y), 1.0, sphere_volume, sphere_area},
      {"revolved torus, x <= 0", halved(torus, x), 1.0, torus_volume, torus_area},
      {"revolved torus, x >= 0", halved(torus, minus_x), 1.0, torus_volume, torus_area},
      {"revolved torus, y <= 0", halved(torus, y), 1.0, torus_volume, torus_area},
      {"revolved torus, y >= 0", halved(torus, minus_y), 1.0, torus_volume, torus_area},
  };
  for (const SeamCase &c : cases) {
    SCOPED_TRACE(c.name);
    Body *body = c.build();
    ASSERT_NE(body, nullptr);
    for (double deviation : {0.1, 0.01, 0.001}) {
      SCOPED_TRACE(deviation);
      change_step_begin(0);
      FacetSettings *settings = mesh_volume_check::triangles(deviation);
      EXPECT_EQ(facet_set_body_settings(body, settings, 0), 1);
      EXPECT_EQ(facet_discard_body(body), 1);
      EXPECT_EQ(facet_body(body), 1);
      for (Face *face : topology_construction::count_body(body).face_list) {
        double error = 0.0;
        const double exact = std::fabs(signed_area(face, 1e-10, &error));
        const FaceMeasure m = measure(face);
        EXPECT_GT(m.triangles, 0);
        const SurfaceKind kind = face->surface->definition()->kind();
        EXPECT_LE(m.worst, deviation * (1.0 + 1e-6)) << "surface kind " << kind;
        // Triangles across a saddle (the torus's inner half) can outgrow the surface they span.
        const double curvature = kind == SURF_PLANE ? 0.0 : c.curvature;
        EXPECT_LE(m.area, exact * (1.0 + curvature * deviation + 1e-9)) << "more than the face's exact area";
        EXPECT_GE(m.area, exact - (exact * curvature + m.boundary) * deviation) << "short of the face's exact area";
      }
      // The faces together, for a face meshed over the wrong part of its surface still lies on it.
      // Closure is not asked here: neighbours along curved edges still meet at different points.
      MeshHandle *mesh = nullptr;
      EXPECT_EQ(facet_body_mesh(body, &mesh, 0), 1);
      EXPECT_NEAR(volume_of(mesh), c.volume, c.area * deviation) << "enclosed volume";
      MeshHandle::discard(mesh);
      facet_discard_body(body);
      settings->lose();
      change_step_end(1, 0);
    }
  }
}

}  // namespace

namespace {

long long triangles_within(Body *body, double deviation, double (*distance)(const double *), double *worst) {
  change_step_begin(0);
  FacetSettings *settings = mesh_volume_check::triangles(deviation);
  EXPECT_EQ(facet_set_body_settings(body, settings, 0), 1);
  EXPECT_EQ(facet_discard_body(body), 1);
  EXPECT_EQ(facet_body(body), 1);
  MeshHandle *mesh = nullptr;
  EXPECT_EQ(facet_body_mesh(body, &mesh, 0), 1);
  long long count = 0;
  *worst = 0.0;
  constexpr int n = 6;
  for_each_polygon(mesh, [&](const std::vector<FacetVertex *> &ring) {
    for (size_t i = 1; i + 1 < ring.size(); ++i, ++count)
      for (int j = 0; j <= n; ++j)
        for (int k = 0; j + k <= n; ++k) {
          const double wb = double(j) / n, wc = double(k) / n, wa = 1.0 - wb - wc;
          double p[3];
          for (int m = 0; m < 3; ++m)
            p[m] = wa * ring[0]->position[m] + wb * ring[i]->position[m] + wc * ring[i + 1]->position[m];
          *worst = std::max(*worst, distance(p));
        }
  });
  MeshHandle::discard(mesh);
  facet_discard_body(body);
  settings->lose();
  change_step_end(1, 0);
  return count;
}

double torus_5_2_distance(const double *p) { return std::fabs(std::hypot(std::hypot(p[0], p[1]) - 5.0, p[2]) - 2.0); }

// The torus revolved from its circle is one face bounded by its two seam edges: it is the whole
// surface, and meshes like the same torus as a face without loops, within the deviation and with
// no more than a tenth more triangles (the cells of a trimmed face were halved where the loop-free
// face's follow the surface's bending, one and a half times as many).
TEST_F(FacetSeamFacesTest, ATorusBoundedByItsSeamsMeshesLikeTheLoopFreeTorus) {
  change_step_begin(0);
  Body *whole = body_of_faces(torus_build(5.0, 2.0)).body;
  Body *revolved = boolean_test_bodies::torus({0, 0, 0}, 5.0, 2.0);
  change_step_end(1, 0);
  for (double deviation : {0.1, 0.01, 0.001}) {
    SCOPED_TRACE(deviation);
    double whole_worst = 0.0, revolved_worst = 0.0;
    const long long loop_free = triangles_within(whole, deviation, torus_5_2_distance, &whole_worst);
    const long long bounded = triangles_within(revolved, deviation, torus_5_2_distance, &revolved_worst);
    EXPECT_LE(whole_worst, deviation);
    EXPECT_LE(revolved_worst, deviation);
    EXPECT_GT(bounded, 0);
    EXPECT_LE(bounded, loop_free * 11 / 10);
  }
}

}  // namespace
