#include "faceter/model/facet_model_face.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "faceter/facet_face.h"
#include "faceter/facet_mesh.h"
#include "faceter/facet_pool.h"
#include "faceter/host/facet_attributes.h"
#include "faceter/host/facet_library.h"
#include "faceter/host/facet_settings.h"
#include "faceter/host/vertex_layout_object.h"
#include "faceter/model/mesh_handle.h"
#include "faceter/model/mesh_registry.h"
#include "geometry/surfaces/surface_def.h"
#include "model/attributes/attribute.h"
#include "model/topology/face.h"
#include "model/topology/surface_entity.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/topology/cube_fixture.h"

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

  // The polygons of the face's mesh as position rings, turned over where the handle says so.
  static std::vector<std::vector<Position>> polygons_of(const Face *face) {
    std::vector<std::vector<Position>> out;
    const MeshHandle *handle = handle_of(face);
    if (handle == nullptr || handle->mesh == nullptr) return out;
    for (auto *polygon = static_cast<FacetPolygon *>(handle->mesh->polygons.head); polygon != nullptr;
         polygon = polygon->next) {
      std::vector<Position> ring;
      for (auto *use = static_cast<FacetVertexUse *>(polygon->uses.head); use != nullptr; use = use->next)
        ring.push_back({use->vertex->position[0], use->vertex->position[1], use->vertex->position[2]});
      if ((handle->flags & FACET_HANDLE_REVERSED) != 0) ring = std::vector<Position>(ring.rbegin(), ring.rend());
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
      if ((handle->flags & FACET_HANDLE_REVERSED) != 0) ring = std::vector<Position>(ring.rbegin(), ring.rend());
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

TEST_F(FacetModelFaceTest, CubeFacesMeetExactlyOnTheirSharedEdges) {
  CubeModel cube = cube_build(true);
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
