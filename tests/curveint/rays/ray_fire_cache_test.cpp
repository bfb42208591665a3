// Rays fired with a RayFireCache give the very hits they give without one.
#include "curveint/rays/ray_fire_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "geometry/entities/line_curve.h"
#include "geometry/entities/torus_surface.h"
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
#include "curveint/rays/ray_fire.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/transform.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/topology/prism_fixture.h"
#include "tests/support/sanitized_build.h"

namespace {

using RayFireCacheTest = RolledBackStepTest;

// The block [0, 10]^3 less the torus (R 3, r 1) about (5, 5, 5), axis z: one region of two shells.
Body *block_less_torus() {
  PrismModel block = prism_build({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 10.0);
  const Point3 centre(5, 5, 5);
  const Vector3 axis(0, 0, 1);
  block.shell->set_next(new Shell(new Face(nullptr, nullptr, new TorusSurface(&centre, &axis, 3.0, 1.0), 1),
                                  nullptr, nullptr));
  return block.body;
}

// The block [0, 10]^3 with a wire edge of the shell hanging at its corner (10, 10, 10), running
// to (14, 10, 10).
Body *block_with_hanging_edge() {
  PrismModel block = prism_build({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 10.0);
  Vertex *corner = block.vertices[6];
  const Point3 from = corner->point->position, to(14, 10, 10);
  const UnitVector3 along(Vector3(1, 0, 0));
  Vertex *tip = new Vertex(new PointEntity(to));
  Edge *hanging = new Edge(corner, tip, new LineCurve(&from, &along), 0);
  corner->add_edge(hanging);
  tip->add_edge(hanging);
  (new HalfEdge(hanging, 0, nullptr, nullptr))->set_shell(block.shell);
  return block.body;
}

struct Hit {
  ModelObject *entity;
  int kind, code;
  double parameter;
};

std::vector<Hit> fire(Body *body, const RayFireCache *cache, const Point3 &start, const Vector3 &direction,
                      int limit) {
  RayQuery query(&start, &direction, g_resolution, limit);
  query.cache = cache;
  RayHit *hits = ray_fire_body(&query, body);
  std::vector<Hit> out;
  for (const RayHit *h = hits; h != nullptr; h = h->next) out.push_back({h->entity, h->kind, h->code, h->parameter});
  ray_hits_free(hits);
  return out;
}

void expect_same(const std::vector<Hit> &got, const std::vector<Hit> &want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].entity, want[i].entity);
    EXPECT_EQ(got[i].kind, want[i].kind);
    EXPECT_EQ(got[i].code, want[i].code);
    EXPECT_EQ(got[i].parameter, want[i].parameter);
  }
}

TEST_F(RayFireCacheTest, SeededRaysHitTheSameWithTheCacheAsWithout) {
  const struct {
    const char *what;
    std::function<Body *()> build;
    Point3 centre;  // rays start about it and are aimed at points about it
    double reach;
  } bodies[] = {
      {"block less a torus", block_less_torus, Point3(5, 5, 5), 6.0},
      {"block less a torus placed by a scaling of 2",
       [] {
         Body *body = block_less_torus();
         Transform scaling;
         transform_make_scaling(scaling, 2.0);
         body->set_transform(new TransformEntity(&scaling));
         return body;
       },
       Point3(10, 10, 10), 12.0},
      {"block with a hanging wire edge", block_with_hanging_edge, Point3(8, 8, 8), 5.0},
      {"cylinder", [] { return body_of_faces(cylinder_build(1.0, 2.0)).body; }, Point3(0, 0, 1), 1.5},
      {"holed block", [] { return body_of_faces(holed_block_build(4.0, 3.0, 2.0, 1.0)).body; }, Point3(2, 1.5, 1),
       2.5},
  };
  for (const auto &b : bodies) {
    SCOPED_TRACE(b.what);
    Body *body = b.build();
    const RayFireCache cache(body);
    // The hits to compare with come from the walk without any cache, not ray_fire_body's own.
    struct UncachedWalk {
      const int before = ray_fire_set_body_cache(0);
      ~UncachedWalk() { ray_fire_set_body_cache(before); }
    } uncached;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const int count = sanitized_sample_count(200);
    int hit_rays = 0;
    for (int i = 0; i < count; ++i) {
      SCOPED_TRACE(i);
      const Point3 start(b.centre.x + 2 * b.reach * unit(random), b.centre.y + 2 * b.reach * unit(random),
                         b.centre.z + 2 * b.reach * unit(random));
      const Point3 aim(b.centre.x + b.reach * unit(random), b.centre.y + b.reach * unit(random),
                       b.centre.z + b.reach * unit(random));
      const Vector3 direction(aim.x - start.x, aim.y - start.y, aim.z - start.z);
      for (int limit : {0, 1}) {
        const std::vector<Hit> afresh = fire(body, nullptr, start, direction, limit);
        expect_same(fire(body, &cache, start, direction, limit), afresh);
        if (limit == 0 && !afresh.empty()) ++hit_rays;
      }
    }
    // Most rays are aimed into the body, so the comparison is not between empty lists.
    EXPECT_GT(hit_rays, count / 2);
  }
}

TEST_F(RayFireCacheTest, HitsOfKnownPlacesThroughTheCache) {
  Body *torus_block = block_less_torus();
  Body *hanging_block = block_with_hanging_edge();
  const RayFireCache torus_cache(torus_block), hanging_cache(hanging_block), empty(nullptr);
  const struct {
    const char *what;
    Body *body;
    const RayFireCache *cache;
    Point3 start;
    Vector3 direction;
    std::vector<double> want;
  } cases[] = {
      // Faces x = 0 and x = 10 and the torus at x = 1, 3, 7 and 9.
      {"through the torus", torus_block, &torus_cache, {-1, 5, 5}, {1, 0, 0}, {1, 2, 4, 8, 10, 11}},
      {"past the torus", torus_block, &torus_cache, {-1, 5, 3.3}, {1, 0, 0}, {1, 11}},
      // Down across the hanging edge at (12, 10, 10).
      {"across the wire edge", hanging_block, &hanging_cache, {12, 10, 15}, {0, 0, -1}, {5}},
      // The other body's cache holds none of this one's shells or faces.
      {"another body's cache", hanging_block, &torus_cache, {12, 10, 15}, {0, 0, -1}, {5}},
      {"the empty cache of no body", torus_block, &empty, {-1, 5, 5}, {1, 0, 0}, {1, 2, 4, 8, 10, 11}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Hit> hits = fire(c.body, c.cache, c.start, c.direction, 0);
    ASSERT_EQ(hits.size(), c.want.size());
    for (size_t i = 0; i < hits.size(); ++i) EXPECT_NEAR(hits[i].parameter, c.want[i], 1e-9);
  }
}

// ray_fire_body keeps a cache for the body when a caller brings none: once the body changes, the
// same ray must give the changed body's hits, never the ones the cache was made from.
TEST_F(RayFireCacheTest, TheSameRayAfterTheBodyChangesGivesTheChangedBodysHits) {
  PrismModel block = prism_build({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 10.0);
  const Point3 start(-1, 5, 5);
  const Vector3 along(1, 0, 0);
  auto parameters = [&] {
    std::vector<double> out;
    for (const Hit &h : fire(block.body, nullptr, start, along, 0)) out.push_back(h.parameter);
    return out;
  };
  auto expect_parameters = [&](const std::vector<double> &want) {
    // Fired several times: the first makes no cache, the second makes one, the rest read it.
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const std::vector<double> got = parameters();
      ASSERT_EQ(got.size(), want.size());
      for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-9);
    }
  };
  expect_parameters({1, 11});
  // Moved 3 along x in place: the same faces, vertices and edges on moved geometry, their boxes
  // dropped as an edit drops them.
  Transform shift;
  const Vector3 by(3, 0, 0);
  transform_make_translation(shift, by);
  for (Vertex *vertex : block.vertices) vertex->point->transform(&shift);
  for (Edge *edge : block.edges) {
    edge->curve->transform(&shift);
    edge->set_box(nullptr);
  }
  for (Face *face = block.shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    face->surface->transform(&shift);
    for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) loop->set_box(nullptr);
    face->set_box(nullptr);
  }
  block.shell->set_box(nullptr);
  block.region->set_box(nullptr);
  block.body->set_box(nullptr);
  expect_parameters({4, 14});
  // Cut: the torus (R 3, r 1) about the moved block's centre becomes a cavity.
  const Point3 centre(8, 5, 5);
  const Vector3 axis(0, 0, 1);
  block.shell->set_next(
      new Shell(new Face(nullptr, nullptr, new TorusSurface(&centre, &axis, 3.0, 1.0), 1), nullptr, nullptr));
  expect_parameters({4, 5, 7, 11, 13, 14});
  // The cavity dropped again: its faces are no longer the body's.
  block.shell->set_next(nullptr);
  expect_parameters({4, 14});
}

}  // namespace
