#include "faceter/model/facet_model_face.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "faceter/facet_face.h"
#include "faceter/facet_layout.h"
#include "faceter/facet_mesh.h"
#include "faceter/facet_pool.h"
#include "faceter/host/facet_attributes.h"
#include "faceter/host/facet_discard.h"
#include "faceter/host/facet_library.h"
#include "faceter/model/facet_edge_points.h"
#include "faceter/model/facet_face_driver.h"
#include "faceter/model/facet_face_mesh_copy.h"
#include "faceter/model/facet_face_owner.h"
#include "faceter/model/facet_face_records.h"
#include "faceter/model/facet_surface_class.h"
#include "faceter/host/facet_settings.h"
#include "faceter/host/vertex_layout_object.h"
#include "faceter/model/mesh_handle.h"
#include "faceter/model/mesh_registry.h"
#include "geometry/entities/cone_surface.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/line_curve.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/sphere_surface.h"
#include "geometry/entities/torus_surface.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/torus_def.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "model/attributes/attribute.h"
#include "model/topology/face.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "geometry/entities/spline_surface.h"
#include "geometry/entities/spline_curve.h"
#include "tests/geometry/spline/spline_surface_fixtures.h"
#include "splinelib/spline_library.h"
#include "spline/curves/spline_curve_data.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/topology/cube_fixture.h"
#include "tests/faceter/model/facet_test_bodies.h"

namespace {

using Position = std::array<double, 3>;

// Faces faceted in a step that is rolled back; the library is restarted around each test.
class FacetModelFaceTest : public RolledBackStepTest {
 protected:
  void SetUp() override {
    RolledBackStepTest::SetUp();
    facet_library_shutdown();
    facet_library_init();
    const int32_t ids[2] = {0, 1};
    layout = new VertexLayoutObject(2, ids);
  }
  void TearDown() override {
    RolledBackStepTest::TearDown();
    facet_face_module_term();  // the first faceted face started it
    facet_library_shutdown();
    fct_pool_release_all();
    facet_library_init();
  }

  static FacetSettings *triangles(float deviation) {
    return new FacetSettings(0, 0, 0.0f, 0.0f, deviation, 0.0f, 0.0f, 0.0f, 1);
  }

  static MeshHandle *handle_of(const Face *face) {
    FacetFaceAttribute *attribute = facet_face_attribute(face);
    return attribute != nullptr ? attribute->mesh : nullptr;
  }

  // The polygons of the face's mesh as position rings. They come out facing along the face's
  // normal; the handle's reversed bit says that they run against the face's loops.
  static std::vector<std::vector<Position>> polygons_of(const Face *face) {
    std::vector<std::vector<Position>> out;
    const MeshHandle *handle = handle_of(face);
    if (handle == nullptr || handle->mesh == nullptr) return out;
    for (auto *polygon = static_cast<FacetPolygon *>(handle->mesh->polygons.head); polygon != nullptr;
         polygon = polygon->next) {
      std::vector<Position> ring;
      for (auto *use = static_cast<FacetVertexUse *>(polygon->uses.head); use != nullptr; use = use->next)
        ring.push_back({use->vertex->position[0], use->vertex->position[1], use->vertex->position[2]});
      out.push_back(ring);
    }
    return out;
  }

  static int registered_handles(const Face *face) {
    int n = 0;
    for (MeshRegistryEntry *entry = g_mesh_registry; entry != nullptr; entry = entry->next)
      n += entry->face == face ? 1 : 0;
    return n;
  }

  static int face_attributes(const Face *face) {
    int n = 0;
    for (auto *a = static_cast<Attribute *>(face->first_attribute); a != nullptr; a = a->next)
      n += dynamic_cast<FacetFaceAttribute *>(a) != nullptr ? 1 : 0;
    return n;
  }

  VertexLayoutObject *layout = nullptr;
};

// Every undirected edge of the faces' polygons, by exact positions, is used once in each direction.
void expect_closed_by_positions(const std::vector<Face *> &faces) {
  std::map<std::pair<Position, Position>, int> directed;
  int polygons = 0;
  for (Face *face : faces) {
    FacetFaceAttribute *attribute = facet_face_attribute(face);
    ASSERT_NE(attribute, nullptr);
    ASSERT_NE(attribute->mesh, nullptr);
    const MeshHandle *handle = attribute->mesh;
    for (auto *polygon = static_cast<FacetPolygon *>(handle->mesh->polygons.head); polygon != nullptr;
         polygon = polygon->next) {
      std::vector<Position> ring;
      for (auto *use = static_cast<FacetVertexUse *>(polygon->uses.head); use != nullptr; use = use->next)
        ring.push_back({use->vertex->position[0], use->vertex->position[1], use->vertex->position[2]});
      for (size_t i = 0; i < ring.size(); ++i) ++directed[{ring[i], ring[(i + 1) % ring.size()]}];
      ++polygons;
    }
  }
  EXPECT_GT(polygons, 0);
  int bad = 0;
  for (const auto &[edge, count] : directed) {
    const auto back = directed.find({edge.second, edge.first});
    if (count != 1 || back == directed.end() || back->second != 1) ++bad;
  }
  EXPECT_EQ(bad, 0) << "edges not used once each way, of " << directed.size();
}

// Every sampled point of every edge of the faces is a mesh vertex, at exactly its position, of
// every face around the edge: neighbouring meshes meet on the shared edge points.
void expect_edge_points_shared(const std::vector<Face *> &faces) {
  for (Face *face : faces) {
    std::set<Position> positions;
    const MeshHandle *handle = facet_face_attribute(face)->mesh;
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(handle->mesh, nullptr);
    for (auto *polygon = static_cast<FacetPolygon *>(handle->mesh->polygons.head); polygon != nullptr;
         polygon = polygon->next)
      for (auto *use = static_cast<FacetVertexUse *>(polygon->uses.head); use != nullptr; use = use->next)
        positions.insert({use->vertex->position[0], use->vertex->position[1], use->vertex->position[2]});
    for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
      HalfEdge *half_edge = loop->first_half_edge;
      do {
        PtrRing *ring = facet_edge_ring(half_edge->edge);
        ASSERT_NE(ring, nullptr);
        for (int i = 0; i <= ring->count; ++i) {
          const auto *point = static_cast<FacetEdgePoint *>(ring->at(i));
          EXPECT_EQ(positions.count({point->position.x, point->position.y, point->position.z}), 1u)
              << face->surface->definition()->kind_name() << " " << point->position.x << " " << point->position.y << " "
              << point->position.z;
        }
        half_edge = half_edge->next;
      } while (half_edge != loop->first_half_edge);
    }
  }
}

// Every vertex's normal field is the unit normal of its face (the surface's, turned with the face's
// sense); at a cone's apex, where the surface has none, it is the normal of the same ruling at
// the face's far end.
void expect_normals_of_surfaces(const std::vector<Face *> &faces) {
  for (Face *face : faces) {
    SurfaceDef *surface = face->surface->transformed_definition(nullptr, 0);
    const MeshHandle *handle = facet_face_attribute(face)->mesh;
    const int offset = fct_layout_field_offset(handle->mesh->layout, 1);
    ASSERT_GT(offset, 0);
    const double sense = face->sense() == 1 ? -1.0 : 1.0;
    int apex_vertices = 0;
    for (auto *polygon = static_cast<FacetPolygon *>(handle->mesh->polygons.head); polygon != nullptr;
         polygon = polygon->next)
      for (auto *use = static_cast<FacetVertexUse *>(polygon->uses.head); use != nullptr; use = use->next) {
        const double *normal = fct_vertex_doubles(use->vertex, offset);
        EXPECT_NEAR(std::hypot(normal[0], normal[1], normal[2]), 1.0, 1e-9);
        const Point3 q(use->vertex->position[0], use->vertex->position[1], use->vertex->position[2]);
        Param2 uv;
        surface->param_of_point(&uv, &q, nullptr);
        UnitVector3 n;
        surface->normal_at_param(&n, &uv);
        if (std::hypot(n.x, n.y, n.z) < 0.5) {
          // The apex: the ruling through it at v, from the circle (u = 0) on this face.
          ++apex_vertices;
          Param2 far(0.0, uv.v);
          surface->normal_at_param(&n, &far);
          EXPECT_NEAR(n.z * sense, normal[2], 1e-9) << "the apex normal leans as the ruling's";
          continue;
        }
        EXPECT_NEAR(n.x * sense, normal[0], 1e-6);
        EXPECT_NEAR(n.y * sense, normal[1], 1e-6);
        EXPECT_NEAR(n.z * sense, normal[2], 1e-6);
      }
    if (facet_face_surface_class(face) == FACET_SURFACE_CONE) {
      EXPECT_GT(apex_vertices, 0);
    }
    delete surface;
  }
}

// The volume the faces' polygons enclose, by the divergence theorem over fans.
double enclosed_volume(const std::vector<Face *> &faces) {
  double volume = 0.0;
  for (Face *face : faces) {
    const MeshHandle *handle = facet_face_attribute(face)->mesh;
    for (auto *polygon = static_cast<FacetPolygon *>(handle->mesh->polygons.head); polygon != nullptr;
         polygon = polygon->next) {
      std::vector<const double *> ring;
      for (auto *use = static_cast<FacetVertexUse *>(polygon->uses.head); use != nullptr; use = use->next)
        ring.push_back(use->vertex->position);
      for (size_t i = 1; i + 1 < ring.size(); ++i) {
        const double *a = ring[0], *b = ring[i], *c = ring[i + 1];
        volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                   a[2] * (b[0] * c[1] - b[1] * c[0])) /
                  6.0;
      }
    }
  }
  return volume;
}

// The largest distance of the faces' mesh vertices from their surfaces.
double vertex_distance(const std::vector<Face *> &faces) {
  double worst = 0.0;
  for (Face *face : faces) {
    SurfaceDef *surface = face->surface->transformed_definition(nullptr, 0);
    const MeshHandle *handle = facet_face_attribute(face)->mesh;
    for (auto *polygon = static_cast<FacetPolygon *>(handle->mesh->polygons.head); polygon != nullptr;
         polygon = polygon->next)
      for (auto *use = static_cast<FacetVertexUse *>(polygon->uses.head); use != nullptr; use = use->next) {
        const Point3 q(use->vertex->position[0], use->vertex->position[1], use->vertex->position[2]);
        Param2 uv;
        Point3 on;
        surface->param_of_point(&uv, &q, nullptr);
        surface->point_at_param(&on, &uv);
        worst = std::fmax(worst, std::hypot(on.x - q.x, on.y - q.y, on.z - q.z));
      }
    delete surface;
  }
  return worst;
}

TEST_F(FacetModelFaceTest, ConeWithAnApexVertexConvergesToItsVolume) {
  const double r = 2.0;
  double height = 0.0;
  std::vector<Face *> faces = cone_build(r, &height);
  ASSERT_NE(height, 0.0);
  const double exact = M_PI * r * r * std::fabs(height) / 3.0;
  double previous_error = 0.0;
  for (float deviation : {0.02f, 0.005f, 0.00125f}) {
    SCOPED_TRACE(deviation);
    FacetSettings *settings = triangles(deviation * static_cast<float>(r));
    for (Face *face : faces) facet_discard_face(face);
    for (Face *face : faces) facet_face(face, nullptr, settings, layout);
    expect_edge_points_shared(faces);
    EXPECT_LT(vertex_distance(faces), 1e-9);
    expect_normals_of_surfaces(faces);
    const double error = exact - enclosed_volume(faces);
    EXPECT_GT(error, 0.0) << "chords lie inside the cone";
    if (previous_error > 0.0) {
      EXPECT_LT(error, 0.5 * previous_error);
    }
    previous_error = error;
    settings->lose();
  }
}

class FacetCylinderTest : public FacetModelFaceTest, public testing::WithParamInterface<bool> {};

TEST_P(FacetCylinderTest, CylinderWithItsSeamMeetsItsCapsAndItsVolumeConverges) {
  const double r = 2.0, h = 3.0;
  std::vector<Face *> faces = cylinder_build(r, h, GetParam());
  {
    SurfaceDef *side = faces[0]->surface->transformed_definition(nullptr, 0);
    const bool walked_back = (faces[0]->sense() == 1) != (side->is_left_handed() != 0);
    EXPECT_EQ(faces[0]->sense(), GetParam() ? 1 : 0);
    // u along the axis and v about it make Su x Sv point inwards: either way the loops, counter-
    // clockwise seen from outside, are walked backwards.
    EXPECT_TRUE(walked_back);
    delete side;
  }
  const double exact = M_PI * r * r * h;
  double previous_error = 0.0;
  // Bisection halves the chord deviation in steps of four: the limits are a factor four apart.
  for (float deviation : {0.02f, 0.005f, 0.00125f}) {
    SCOPED_TRACE(deviation);
    FacetSettings *settings = triangles(deviation * static_cast<float>(r));
    // Edges keep their points while a face around them holds facets: all go, for the new limit.
    for (Face *face : faces) facet_discard_face(face);
    for (Face *face : faces) facet_face(face, nullptr, settings, layout);
    expect_edge_points_shared(faces);
    EXPECT_LT(vertex_distance(faces), 1e-9);
    expect_normals_of_surfaces(faces);
    const double error = exact - enclosed_volume(faces);
    EXPECT_GT(error, 0.0) << "chords lie inside the cylinder";
    if (previous_error > 0.0) {
      EXPECT_LT(error, 0.5 * previous_error);
    }
    previous_error = error;
    settings->lose();
  }
}

// Closed surfaces faceted as one face without loops: the mesh covers the whole parameter box.
// The surface's normal outwards, and inwards with the face reversed against its surface.
INSTANTIATE_TEST_SUITE_P(Inward, FacetCylinderTest, testing::Bool());

TEST_F(FacetModelFaceTest, LooplessSphereAndTorusConvergeToTheirVolumes) {
  const Point3 centre(0, 0, 0);
  const Vector3 axis(0, 0, 1);
  struct Case {
    const char *name;
    SurfaceEntity *surface;
    double volume;
  };
  const double r = 2.0, major = 5.0;
  const Case cases[] = {
      {"sphere", new SphereSurface(&centre, r), 4.0 / 3.0 * M_PI * r * r * r},
      {"torus", new TorusSurface(&centre, &axis, major, r), 2.0 * M_PI * M_PI * major * r * r},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Face *face = new Face(nullptr, nullptr, c.surface, 0);
    const std::vector<Face *> faces = {face};
    double previous_error = 0.0;
    for (float deviation : {0.02f, 0.005f, 0.00125f}) {
      SCOPED_TRACE(deviation);
      FacetSettings *settings = triangles(deviation * static_cast<float>(r));
      facet_face(face, nullptr, settings, layout);
      ASSERT_NE(handle_of(face), nullptr);
      ASSERT_NE(handle_of(face)->mesh, nullptr);
      EXPECT_LT(vertex_distance(faces), 1e-9);
      expect_normals_of_surfaces(faces);
      const double error = std::fabs(c.volume - enclosed_volume(faces));
      EXPECT_LT(error, 0.05 * c.volume);
      if (previous_error > 0.0) {
        EXPECT_LT(error, 0.5 * previous_error);
      }
      previous_error = error;
      EXPECT_EQ(face_attributes(face), 1);
      EXPECT_EQ(registered_handles(face), 1);
      settings->lose();
    }
  }
}

// A latitude-longitude grid of square cells whose diagonal chords just meet the deviation d at
// the equator (sides 2 sqrt(r d) long) meshes the sphere of radius r; its cells only shrink
// towards the poles. Splitting a cell that the deviation already passes, anywhere, shows as more
// triangles than that grid has, in whole steps. Every triangle stays within d of the sphere
// (sampled densely), so the enclosed volume misses the ball's by less than the area times d.
TEST_F(FacetModelFaceTest, LooplessSphereNeedsNoMoreTrianglesThanTheEquatorsGrid) {
  const Point3 centre(0, 0, 0);
  const double r = 2.0;
  Face *face = new Face(nullptr, nullptr, new SphereSurface(&centre, r), 0);
  for (float deviation : {0.01f, 0.001f}) {
    SCOPED_TRACE(deviation);
    const double d = deviation;
    FacetSettings *settings = triangles(deviation);
    facet_face(face, nullptr, settings, layout);
    const auto polygons = polygons_of(face);
    const double step = 2.0 * std::sqrt(d / r);  // the grid's angle
    const double grid = 2.0 * std::ceil(M_PI / step) * std::ceil(2.0 * M_PI / step);
    EXPECT_LE(static_cast<double>(polygons.size()), grid);
    double worst = 0.0;
    constexpr int n = 8;
    for (const auto &ring : polygons) {
      ASSERT_EQ(ring.size(), 3u);
      for (int i = 0; i <= n; ++i)
        for (int j = 0; i + j <= n; ++j) {
          const double wb = static_cast<double>(i) / n, wc = static_cast<double>(j) / n, wa = 1.0 - wb - wc;
          double q[3];
          for (int k = 0; k < 3; ++k) q[k] = wa * ring[0][k] + wb * ring[1][k] + wc * ring[2][k];
          worst = std::fmax(worst, std::fabs(std::hypot(q[0], q[1], q[2]) - r));
        }
    }
    EXPECT_LE(worst, d);
    const double ball = 4.0 / 3.0 * M_PI * r * r * r;
    EXPECT_LT(std::fabs(ball - enclosed_volume({face})), 4.0 * M_PI * r * r * d);
    settings->lose();
  }
}

TEST_F(FacetModelFaceTest, CubeFacesMeetExactlyOnTheirSharedEdges) {
  CubeModel cube = cube_build(true);
  // Without settings the built-in ones are used.
  for (Face *face : cube.faces) facet_face(face, nullptr, nullptr, layout);
  expect_closed_by_positions(std::vector<Face *>(cube.faces, cube.faces + CubeModel::FACE_COUNT));
  for (float deviation : {0.1f, 0.01f}) {
    SCOPED_TRACE(deviation);
    FacetSettings *settings = triangles(deviation);
    for (Face *face : cube.faces) facet_face(face, nullptr, settings, layout);
    std::vector<Face *> faces(cube.faces, cube.faces + CubeModel::FACE_COUNT);
    expect_closed_by_positions(faces);
    for (Face *face : cube.faces) {
      SurfaceDef *surface = face->surface->transformed_definition(nullptr, 0);
      for (const auto &ring : polygons_of(face))
        for (const Position &p : ring) {
          const Point3 q(p[0], p[1], p[2]);
          Param2 uv;
          Point3 on;
          surface->param_of_point(&uv, &q, nullptr);
          surface->point_at_param(&on, &uv);
          EXPECT_NEAR(std::hypot(on.x - q.x, on.y - q.y, on.z - q.z), 0.0, 1e-9);
        }
      delete surface;
      EXPECT_EQ(face_attributes(face), 1) << "faceting again replaces the attribute's handle";
      EXPECT_EQ(registered_handles(face), 1);
    }
    settings->lose();
  }
}

}  // namespace

namespace {

TEST(FacetTorusApexRange, SpindleTorusIsLimitedToItsAxisPointsAndOthersKeepTheirRange) {
  const Point3 centre(0, 0, 0);
  const Vector3 axis(0, 0, 1);
  struct Case {
    double major, minor;
    bool meets_axis;
  };
  // A negative major radius with a narrower tube keeps clear of the axis: no square root of a
  // negative number, the surface's own range.
  const Case cases[] = {{1.0, 2.0, true}, {0.5, 3.0, true}, {5.0, 2.0, false}, {-3.0, 2.0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.major << " " << c.minor);
    const TorusDef torus(&centre, &axis, c.major, c.minor);
    Interval range;
    facet_torus_apex_range(&torus, &range);
    ASSERT_FALSE(std::isnan(range.low) || std::isnan(range.high));
    EXPECT_EQ(range.low, -range.high);
    if (!c.meets_axis) {
      Interval own;
      torus.u_range(&own, nullptr);
      EXPECT_EQ(range.high, own.high);
      continue;
    }
    // The ends of the range are the two points where the tube meets the axis.
    for (double u : {range.low, range.high}) {
      Point3 p;
      const Param2 uv(u, 0.3);
      torus.point_at_param(&p, &uv);
      EXPECT_NEAR(std::hypot(p.x, p.y), 0.0, 1e-9);
      EXPECT_NEAR(std::fabs(p.z), std::sqrt(c.minor * c.minor - c.major * c.major), 1e-9);
    }
  }
}

}  // namespace

namespace {

const void *owner_of(const FacetVertex *vertex, int offset) {
  const void *owner = nullptr;
  std::memcpy(&owner, fct_vertex_bytes(const_cast<FacetVertex *>(vertex), offset), sizeof owner);
  return owner;
}

// With the owner field in the layout, every vertex at an edge point holds that point's model
// vertex (the edge's ends) or its edge, and every other vertex the face.
TEST_F(FacetModelFaceTest, OwnerFieldsHoldTheModelVertexOrEdgeOnTheBoundaryAndTheFaceInside) {
  CubeModel cube = cube_build(true);
  std::vector<Face *> faces(cube.faces, cube.faces + CubeModel::FACE_COUNT);
  // The cylinder's side meets its low circle along a border of its parameter box, where cells'
  // corners stand on the circle's points.
  for (Face *face : cylinder_build(2.0, 3.0)) faces.push_back(face);
  const int32_t ids[3] = {0, 1, 8};
  auto *owned = new VertexLayoutObject(3, ids);
  FacetSettings *settings = triangles(0.01f);
  for (Face *face : faces) facet_face(face, nullptr, settings, owned);
  for (Face *face : faces) {
    SCOPED_TRACE(face->surface->definition()->kind_name());
    const MeshHandle *handle = handle_of(face);
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(handle->mesh, nullptr);
    const int offset = fct_layout_field_offset(handle->mesh->layout, 8);
    ASSERT_GT(offset, 0);
    std::map<Position, const void *> expected;
    for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
      HalfEdge *half_edge = loop->first_half_edge;
      do {
        PtrRing *ring = facet_edge_ring(half_edge->edge);
        ASSERT_NE(ring, nullptr);
        for (int i = 0; i <= ring->count; ++i) {
          const auto *point = static_cast<FacetEdgePoint *>(ring->at(i));
          const void *owner = point->vertex != nullptr ? static_cast<const void *>(point->vertex) : half_edge->edge;
          expected[{point->position.x, point->position.y, point->position.z}] = owner;
        }
        half_edge = half_edge->next;
      } while (half_edge != loop->first_half_edge);
    }
    int boundary = 0;
    for (auto *polygon = static_cast<FacetPolygon *>(handle->mesh->polygons.head); polygon != nullptr;
         polygon = polygon->next)
      for (auto *use = static_cast<FacetVertexUse *>(polygon->uses.head); use != nullptr; use = use->next) {
        const double *p = use->vertex->position;
        const auto at = expected.find({p[0], p[1], p[2]});
        if (at == expected.end()) {
          EXPECT_EQ(owner_of(use->vertex, offset), face);
        } else {
          EXPECT_EQ(owner_of(use->vertex, offset), at->second) << p[0] << " " << p[1] << " " << p[2];
          ++boundary;
        }
      }
    EXPECT_GT(boundary, 0);
  }
  settings->lose();
}

// A cone face is a circular band when its two loops are circles square to the axis; a loop with
// a seam line or a tilted circle makes it none.
TEST_F(FacetModelFaceTest, CircularBandNeedsTwoCirclesSquareToTheConesAxis) {
  const Point3 origin(0, 0, 0), lid(0, 0, 3);
  const UnitVector3 up(0, 0, 1), down(0, 0, -1), tilted(0, std::sqrt(0.5), std::sqrt(0.5));
  const Vector3 major(2, 0, 0);
  auto loop_on = [](EllipseCurve *curve, int sense, Loop *next) {
    Vertex *vertex = new Vertex(new PointEntity(2, 0, 0));
    Edge *edge = new Edge(vertex, vertex, curve, 0);
    vertex->add_edge(edge);
    HalfEdge *h = new HalfEdge(edge, sense, nullptr, nullptr);
    h->set_next(h);
    h->set_previous(h);
    return new Loop(h, next);
  };
  struct Case {
    const char *name;
    const UnitVector3 *low_normal, *high_normal;
    bool band;
  };
  const Case cases[] = {{"square", &up, &up, true},
                        {"one turned over", &down, &up, true},
                        {"tilted", &tilted, &up, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Loop *high = loop_on(new EllipseCurve(&lid, c.high_normal, &major, 1.0), 1, nullptr);
    Loop *low = loop_on(new EllipseCurve(&origin, c.low_normal, &major, 1.0), 0, high);
    Face *face = new Face(low, nullptr, new ConeSurface(&origin, &up, &major, 1.0, 0.0, 1.0), 0);
    FacetFaceDomain domain;
    FacetLoopRecord records[2];
    records[0].loop = low;
    records[1].loop = high;
    domain.append(&records[0]);
    EXPECT_EQ(facet_face_is_circular_band(face, &domain), 0) << "one record";
    domain.append(&records[1]);
    EXPECT_EQ(facet_face_is_circular_band(face, &domain), c.band ? 1 : 0);
    domain.reset();
  }
  std::vector<Face *> faces = cylinder_build(2.0, 3.0);
  FacetFaceDomain domain;
  FacetLoopRecord records[2];
  records[0].loop = records[1].loop = faces[0]->first_loop;
  domain.append(&records[0]);
  domain.append(&records[1]);
  EXPECT_EQ(facet_face_is_circular_band(faces[0], &domain), 0) << "a loop with the seam line";
  domain.reset();
}

}  // namespace

namespace {

// The polygons of the faces' copies with boundary, by vertex identity: every undirected edge is
// used once in each direction and V - E + F is 2, the copies sharing the vertices on their
// common edges. Returns the number of distinct vertices.
size_t expect_closed_by_identity(const std::vector<MeshHandle *> &copies) {
  std::map<std::pair<const FacetVertex *, const FacetVertex *>, int> directed;
  std::set<const FacetVertex *> vertices;
  size_t polygons = 0;
  for (const MeshHandle *copy : copies) {
    EXPECT_NE(copy, nullptr);
    if (copy == nullptr || copy->mesh == nullptr) continue;
    for (auto *polygon = static_cast<FacetPolygon *>(copy->mesh->polygons.head); polygon != nullptr;
         polygon = polygon->next) {
      std::vector<const FacetVertex *> ring;
      for (auto *use = static_cast<FacetVertexUse *>(polygon->uses.head); use != nullptr; use = use->next)
        ring.push_back(use->vertex);
      for (size_t i = 0; i < ring.size(); ++i) {
        ++directed[{ring[i], ring[(i + 1) % ring.size()]}];
        vertices.insert(ring[i]);
      }
      ++polygons;
    }
  }
  int bad = 0;
  for (const auto &[edge, count] : directed) {
    const auto back = directed.find({edge.second, edge.first});
    if (count != 1 || back == directed.end() || back->second != 1) ++bad;
  }
  EXPECT_EQ(bad, 0) << "edges not used once each way, of " << directed.size();
  const long long euler = static_cast<long long>(vertices.size()) - static_cast<long long>(directed.size() / 2) +
                          static_cast<long long>(polygons);
  EXPECT_EQ(euler, 2);
  return vertices.size();
}

// Copies with boundary join the faces of a closed body into one closed mesh by vertex identity;
// copies without boundary keep each face's own border vertices.
TEST_F(FacetModelFaceTest, CopiesWithBoundaryShareTheVerticesOnCommonEdges) {
  CubeModel cube = cube_build(true);
  const std::vector<std::vector<Face *>> bodies = {std::vector<Face *>(cube.faces, cube.faces + CubeModel::FACE_COUNT),
                                                    cylinder_build(2.0, 3.0)};
  for (float deviation : {0.05f, 0.01f}) {
    FacetSettings *settings = triangles(deviation);
    for (const std::vector<Face *> &body : bodies) {
      SCOPED_TRACE(testing::Message() << body.size() << " faces at " << deviation);
      for (Face *face : body) facet_discard_face(face);
      for (Face *face : body) facet_face(face, nullptr, settings, layout);
      std::vector<MeshHandle *> joined, apart;
      for (Face *face : body) {
        MeshHandle *copy = nullptr;
        facet_face_mesh_copy(face, &copy, 1);
        joined.push_back(copy);
        facet_face_mesh_copy(face, &copy, 0);
        apart.push_back(copy);
      }
      const size_t shared = expect_closed_by_identity(joined);
      std::set<const FacetVertex *> own;
      for (const MeshHandle *copy : apart)
        for (auto *polygon = static_cast<FacetPolygon *>(copy->mesh->polygons.head); polygon != nullptr;
             polygon = polygon->next)
          for (auto *use = static_cast<FacetVertexUse *>(polygon->uses.head); use != nullptr; use = use->next)
            own.insert(use->vertex);
      EXPECT_GT(own.size(), shared) << "without boundary each face keeps its border vertices";
      for (MeshHandle *copy : joined) MeshHandle::discard(copy);
      for (MeshHandle *copy : apart) MeshHandle::discard(copy);
    }
    settings->lose();
  }
}

// A face whose neighbours carry no facets: the copy with boundary is the plain copy; a face
// without facets gives no copy.
TEST_F(FacetModelFaceTest, CopyWithBoundaryOfALoneFaceMergesNothing) {
  CubeModel cube = cube_build(true);
  MeshHandle *copy = nullptr;
  facet_face_mesh_copy(cube.faces[0], &copy, 1);
  EXPECT_EQ(copy, nullptr);
  facet_face(cube.faces[0], nullptr, nullptr, layout);
  facet_face_mesh_copy(cube.faces[0], &copy, 1);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->mesh, nullptr);
  std::vector<std::vector<Position>> rings;
  for (auto *polygon = static_cast<FacetPolygon *>(copy->mesh->polygons.head); polygon != nullptr;
       polygon = polygon->next) {
    std::vector<Position> ring;
    for (auto *use = static_cast<FacetVertexUse *>(polygon->uses.head); use != nullptr; use = use->next)
      ring.push_back({use->vertex->position[0], use->vertex->position[1], use->vertex->position[2]});
    rings.push_back(ring);
  }
  EXPECT_EQ(rings, polygons_of(cube.faces[0]));
  MeshHandle::discard(copy);
}

}  // namespace


namespace {

// Refaceting backs the face attribute up and frees its old handle; the backup keeps no handle,
// so rolling the refaceting back leaves the face without facets (never a freed handle), and the
// face can be faceted again.
TEST_F(FacetModelFaceTest, RollingBackARefacetingLeavesNoFreedHandle) {
  CubeModel cube = cube_build(true);
  Face *face = cube.faces[0];
  facet_face(face, nullptr, nullptr, layout);
  change_step_end(1, 0);
  change_step_begin(0);
  facet_face(face, nullptr, nullptr, layout);
  ASSERT_NE(handle_of(face), nullptr);
  change_step_end(0, 1);
  ASSERT_EQ(face_attributes(face), 1);
  EXPECT_EQ(handle_of(face), nullptr);
  EXPECT_EQ(registered_handles(face), 0);
  change_step_begin(0);
  facet_face(face, nullptr, nullptr, layout);
  EXPECT_NE(handle_of(face), nullptr);
  EXPECT_EQ(registered_handles(face), 1);
  facet_discard_face(face);
  EXPECT_EQ(face_attributes(face), 0);
  EXPECT_EQ(registered_handles(face), 0);
}

}  // namespace

namespace {

// A spline face: every vertex on the surface, every triangle within the model deviation
// (sampled at its centroid and edge midpoints), the two faces meeting on the edge points of
// their common line, and the vertices' partials those of the surface.
TEST_F(FacetModelFaceTest, SplineFacesLieOnTheirSurfaceAndMeetOnTheirCommonEdge) {
  std::vector<Face *> faces = saddle_pair_build();
  EXPECT_EQ(facet_face_surface_class(faces[0]), FACET_SURFACE_SPLINE);
  const int32_t ids[3] = {0, 1, 6};
  auto *with_partials = new VertexLayoutObject(3, ids);
  {
    const float deviation = 0.02f;
    FacetSettings *settings = triangles(deviation);
    for (Face *face : faces) facet_face(face, nullptr, settings, with_partials);
    EXPECT_LT(vertex_distance(faces), 1e-9);
    expect_edge_points_shared(faces);
    expect_normals_of_surfaces(faces);
    for (Face *face : faces) {
      SurfaceDef *surface = face->surface->transformed_definition(nullptr, 0);
      double worst = 0.0;
      for (const auto &polygon : polygons_of(face)) {
        ASSERT_EQ(polygon.size(), 3u);
        const Position &a = polygon[0], &b = polygon[1], &c = polygon[2];
        const Position samples[4] = {{(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3, (a[2] + b[2] + c[2]) / 3},
                                     {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2},
                                     {(b[0] + c[0]) / 2, (b[1] + c[1]) / 2, (b[2] + c[2]) / 2},
                                     {(c[0] + a[0]) / 2, (c[1] + a[1]) / 2, (c[2] + a[2]) / 2}};
        for (const Position &s : samples) {
          const Point3 q(s[0], s[1], s[2]);
          Param2 uv;
          Point3 on;
          surface->param_of_point(&uv, &q, nullptr);
          surface->point_at_param(&on, &uv);
          worst = std::fmax(worst, std::hypot(on.x - q.x, on.y - q.y, on.z - q.z));
        }
      }
      EXPECT_LE(worst, deviation);
      delete surface;
    }
    settings->lose();
  }
  // The partials field holds the surface's unit partials at the vertex.
  for (Face *face : faces) {
    SurfaceDef *surface = face->surface->transformed_definition(nullptr, 0);
    const MeshHandle *handle = handle_of(face);
    ASSERT_NE(handle, nullptr);
    const int partials = fct_layout_field_offset(handle->mesh->layout, 6);
    ASSERT_GT(partials, 0);
    for (auto *polygon = static_cast<FacetPolygon *>(handle->mesh->polygons.head); polygon != nullptr;
         polygon = polygon->next)
      for (auto *use = static_cast<FacetVertexUse *>(polygon->uses.head); use != nullptr; use = use->next) {
        const Point3 q(use->vertex->position[0], use->vertex->position[1], use->vertex->position[2]);
        Param2 uv;
        surface->param_of_point(&uv, &q, nullptr);
        Vector3 d[2];
        surface->evaluate(&uv, nullptr, d, nullptr);
        const double *unit = fct_vertex_doubles(use->vertex, partials);
        for (int k = 0; k < 2; ++k) {
          const double l = std::hypot(d[k].x, d[k].y, d[k].z);
          EXPECT_NEAR(unit[3 * k], d[k].x / l, 1e-9);
          EXPECT_NEAR(unit[3 * k + 1], d[k].y / l, 1e-9);
          EXPECT_NEAR(unit[3 * k + 2], d[k].z / l, 1e-9);
        }
      }
    delete surface;
  }
}

}  // namespace

namespace {

// The print names the face's box and the surface's parameter box over it.
TEST_F(FacetModelFaceTest, DebugPrintShowsTheFaceBoxAndItsParameterBox) {
  CubeModel cube = cube_build(true);
  Face *face = cube.faces[0];
  SurfaceDef *surface = face->surface->transformed_definition(nullptr, 0);
  Box3 box;
  face_box(&box, face, nullptr);
  testing::internal::CaptureStdout();
  facet_face_debug_print(face, surface, nullptr);
  facet_face_debug_print(nullptr, surface, nullptr);
  const std::string text = testing::internal::GetCapturedStdout();
  char expected[128];
  std::snprintf(expected, sizeof expected, "x [%.17g, %.17g]", box.x.low, box.x.high);
  EXPECT_NE(text.find("model box"), std::string::npos) << text;
  EXPECT_NE(text.find("param box"), std::string::npos) << text;
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  EXPECT_EQ(text.find("model box"), text.rfind("model box")) << "nothing for a null face";
  delete surface;
}

}  // namespace

namespace {

// The full layout on curved and flat faces: normals as the surface's (checked above), mapped
// parameters in the unit square, unit partials with their lengths, and the owner field holding
// the model vertex or edge on the boundary and the face inside.
TEST_F(FacetModelFaceTest, FullLayoutHoldsNormalsParametersPartialsAndOwners) {
  const int32_t ids[6] = {0, 1, 5, 6, 7, 8};
  auto *full = new VertexLayoutObject(6, ids);
  ASSERT_NE(full->layout, nullptr);
  double height = 0.0;
  std::vector<Face *> faces = cylinder_build(2.0, 3.0);
  for (Face *face : cone_build(1.5, &height)) faces.push_back(face);
  const Point3 centre(0, 0, 0);
  faces.push_back(new Face(nullptr, nullptr, new SphereSurface(&centre, 2.0), 0));
  FacetSettings *settings = triangles(0.02f);
  for (Face *face : faces) facet_face(face, nullptr, settings, full);
  expect_normals_of_surfaces(faces);
  for (Face *face : faces) {
    SCOPED_TRACE(face->surface->definition()->kind_name());
    const MeshHandle *handle = handle_of(face);
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(handle->mesh, nullptr);
    const FacetLayout *l = handle->mesh->layout;
    const int params = fct_layout_field_offset(l, 5), partials = fct_layout_field_offset(l, 6),
              lengths = fct_layout_field_offset(l, 7), owners = fct_layout_field_offset(l, 8);
    ASSERT_GT(params, 0);
    ASSERT_GT(partials, 0);
    ASSERT_GT(lengths, 0);
    ASSERT_GT(owners, 0);
    std::map<Position, const void *> boundary;
    for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
      HalfEdge *half_edge = loop->first_half_edge;
      do {
        PtrRing *ring = facet_edge_ring(half_edge->edge);
        ASSERT_NE(ring, nullptr);
        for (int i = 0; i <= ring->count; ++i) {
          const auto *point = static_cast<FacetEdgePoint *>(ring->at(i));
          boundary[{point->position.x, point->position.y, point->position.z}] =
              point->vertex != nullptr ? static_cast<const void *>(point->vertex) : half_edge->edge;
        }
        half_edge = half_edge->next;
      } while (half_edge != loop->first_half_edge);
    }
    SurfaceDef *surface = face->surface->transformed_definition(nullptr, 0);
    double spans[2] = {0.0, 0.0};
    for (auto *polygon = static_cast<FacetPolygon *>(handle->mesh->polygons.head); polygon != nullptr;
         polygon = polygon->next)
      for (auto *use = static_cast<FacetVertexUse *>(polygon->uses.head); use != nullptr; use = use->next) {
        FacetVertex *v = use->vertex;
        const double *st = fct_vertex_doubles(v, params);
        EXPECT_GE(st[0], -1e-12);
        EXPECT_LE(st[0], 1.0 + 1e-12);
        EXPECT_GE(st[1], -1e-12);
        EXPECT_LE(st[1], 1.0 + 1e-12);
        const Point3 q(v->position[0], v->position[1], v->position[2]);
        Param2 uv;
        surface->param_of_point(&uv, &q, nullptr);
        Vector3 d[2];
        surface->evaluate(&uv, nullptr, d, nullptr);
        const double *unit = fct_vertex_doubles(v, partials);
        const double *length = fct_vertex_doubles(v, lengths);
        for (int k = 0; k < 2; ++k) {
          const double l = std::hypot(d[k].x, d[k].y, d[k].z);
          if (l < 1e-9) continue;  // the v partial at an apex or pole
          EXPECT_NEAR(std::hypot(unit[3 * k], unit[3 * k + 1], unit[3 * k + 2]), 1.0, 1e-9);
          EXPECT_NEAR(std::fabs(unit[3 * k] * d[k].x + unit[3 * k + 1] * d[k].y + unit[3 * k + 2] * d[k].z) / l, 1.0,
                      1e-9);
          // Lengths along the mapped parameters: the surface's, times the span of the face's
          // parameter box in that direction, the same at every vertex.
          const double span = length[k] / l;
          if (spans[k] == 0.0) spans[k] = span;
          EXPECT_NEAR(span, spans[k], 1e-9 * spans[k]);
        }
        const auto at = boundary.find({q.x, q.y, q.z});
        EXPECT_EQ(owner_of(v, owners), at != boundary.end() ? at->second : face);
      }
    // The cylinder's side goes once round in v.
    if (face == faces[0]) {
      EXPECT_NEAR(spans[1], 2.0 * M_PI, 1e-9);
    }
    delete surface;
  }
  settings->lose();
}

}  // namespace

namespace {

// Faceting spline faces again under another layout replaces each mesh whole: the new one carries
// the new layout's fields, its vertices on the surface (run under the sanitizer, no freed or
// overrun record is touched).
TEST_F(FacetModelFaceTest, RefacetingSplineFacesUnderAnotherLayoutReplacesTheirMeshes) {
  std::vector<Face *> faces = saddle_pair_build();
  const int32_t plain[2] = {0, 1}, with_partials[2] = {0, 6};
  auto *first = new VertexLayoutObject(2, plain);
  auto *second = new VertexLayoutObject(2, with_partials);
  FacetSettings *settings = triangles(0.02f);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (VertexLayoutObject *object : {first, second}) {
      for (Face *face : faces) facet_face(face, nullptr, settings, object);
      for (Face *face : faces) {
        ASSERT_NE(handle_of(face), nullptr);
        ASSERT_NE(handle_of(face)->mesh, nullptr);
        EXPECT_EQ(handle_of(face)->mesh->layout, object->layout);
        EXPECT_EQ(registered_handles(face), 1);
      }
      EXPECT_LT(vertex_distance(faces), 1e-9);
    }
  }
  settings->lose();
}

}  // namespace

namespace {

// Spline faces faceted again and again finer: each time both faces use every point of their edges
// and every triangle keeps within the deviation (sampled on a grid over it).
TEST_F(FacetModelFaceTest, SplineFacesKeepTheDeviationAsItShrinks) {
  std::vector<Face *> faces = saddle_pair_build();
  for (float deviation : {0.004f, 0.002f, 0.001f}) {
    SCOPED_TRACE(deviation);
    FacetSettings *settings = triangles(deviation);
    for (Face *face : faces) facet_discard_face(face);
    for (Face *face : faces) facet_face(face, nullptr, settings, layout);
    expect_edge_points_shared(faces);
    EXPECT_LT(vertex_distance(faces), 1e-9);
    for (Face *face : faces) {
      SurfaceDef *surface = face->surface->transformed_definition(nullptr, 0);
      double worst = 0.0;
      constexpr int n = 4;
      for (const auto &polygon : polygons_of(face)) {
        ASSERT_EQ(polygon.size(), 3u);
        const Position &a = polygon[0], &b = polygon[1], &c = polygon[2];
        for (int j = 0; j <= n; ++j)
          for (int k = 0; j + k <= n; ++k) {
            const double wb = double(j) / n, wc = double(k) / n, wa = 1.0 - wb - wc;
            const Point3 q(wa * a[0] + wb * b[0] + wc * c[0], wa * a[1] + wb * b[1] + wc * c[1],
                           wa * a[2] + wb * b[2] + wc * c[2]);
            Param2 uv;
            Point3 on;
            surface->param_of_point(&uv, &q, nullptr);
            surface->point_at_param(&on, &uv);
            worst = std::fmax(worst, std::hypot(on.x - q.x, on.y - q.y, on.z - q.z));
          }
      }
      EXPECT_LE(worst, deviation);
      delete surface;
    }
    settings->lose();
  }
}

}  // namespace
