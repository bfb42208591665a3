/*
 * Checks ray hits at three depths: merging hit lists, rejecting boxes, and firing at a whole cube.
 * The merge test works on made-up entity pointers, the firing tests on cubes from prism_build.
 * RayQuery is the state that links the steps: a merge leaves the number of hits and the farthest
 * parameter in it, and once the limit is reached the box test turns away boxes that begin beyond
 * that parameter. A test that receives a hit list frees it.
 */
#include "curveint/rays/ray_fire.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/topology_refs.h"
#include "model/topology/transform_entity.h"
#include "runtime/values/box3.h"
#include "runtime/messages/debug_print.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/transform.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/topology/prism_fixture.h"
#include "tests/runtime/output_capture.h"

namespace {

class RayFireTest : public RolledBackStepTest {};

// Distinct stand-ins for the entities of hits; the merge only compares them.
ModelObject *entity(int i) { return reinterpret_cast<ModelObject *>(static_cast<std::uintptr_t>(16 * (i + 1))); }

// One hit as the tables write it. The index goes through entity() on the way in and is recovered
// by read_list on the way out.
struct Node {
  int entity;
  double parameter;
};

// Appends through a pointer to the link to be filled, so the first node needs no special case and
// an empty vector gives a null list. The order is kept as given, so the tables have to list
// parameters in ascending order.
RayHit *make_list(const std::vector<Node> &nodes) {
  RayHit *head = nullptr, **tail = &head;
  for (const Node &n : nodes) {
    *tail = RayHit::make(entity(n.entity), 0, 0, n.parameter);
    tail = &(*tail)->next;
  }
  return head;
}

std::vector<Node> read_list(const RayHit *hits) {
  std::vector<Node> out;
  for (const RayHit *h = hits; h != nullptr; h = h->next)
    for (int i = 0; i < 16; ++i)
      if (h->entity == entity(i)) out.push_back({i, h->parameter});
  return out;
}

void expect_nodes(const std::vector<Node> &got, const std::vector<Node> &want) {
  // Stops this helper on a size mismatch, so the loop below cannot index past the end of got.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].entity, want[i].entity);
    EXPECT_DOUBLE_EQ(got[i].parameter, want[i].parameter);
  }
}

TEST(RayMergeHits, MergesInOrderDropsNeighbouringRepeatsAndCutsToTheLimit) {
  // The repeat at 1.0 + 0.5 * r is half a resolution away and is dropped in favour of the hit at
  // 1.0; the one at 1.5 stays as a second hit of the same entity.
  const double r = g_resolution;
  struct Case {
    const char *what;
    std::vector<Node> a, b;
    int limit;
    std::vector<Node> want;
  } cases[] = {
      {"both empty", {}, {}, 0, {}},
      {"one empty", {{1, 2.0}}, {}, 0, {{1, 2.0}}},
      {"interleaved", {{1, 1.0}, {3, 3.0}}, {{2, 2.0}, {4, 4.0}}, 0, {{1, 1.0}, {2, 2.0}, {3, 3.0}, {4, 4.0}}},
      {"second starts first", {{2, 2.0}}, {{1, 1.0}}, 0, {{1, 1.0}, {2, 2.0}}},
      {"same entity within the resolution", {{1, 1.0}, {2, 2.0}}, {{1, 1.0 + 0.5 * r}}, 0, {{1, 1.0}, {2, 2.0}}},
      {"same entity farther apart", {{1, 1.0}}, {{1, 1.5}}, 0, {{1, 1.0}, {1, 1.5}}},
      {"other entity at the same parameter", {{1, 1.0}}, {{2, 1.0}}, 0, {{1, 1.0}, {2, 1.0}}},
      {"limit one", {{1, 1.0}, {3, 3.0}}, {{2, 2.0}}, 1, {{1, 1.0}}},
      {"limit two", {{1, 1.0}, {3, 3.0}}, {{2, 2.0}, {4, 4.0}}, 2, {{1, 1.0}, {2, 2.0}}},
  };
  const Point3 start(0, 0, 0);
  const Vector3 along(1, 0, 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new query for each case, because the merge writes its count and farthest parameter here. A
    // limit of 0 cuts nothing.
    RayQuery query(&start, &along, r, c.limit);
    // Both input lists are handed over: afterwards just the merged list is read and freed.
    RayHit *merged = ray_merge_hits(make_list(c.a), make_list(c.b), &query);
    expect_nodes(read_list(merged), c.want);
    double last = -1.0;
    const int n = ray_hits_count(merged, &last);
    if (n > 0) {
      EXPECT_EQ(query.count, n);
      EXPECT_DOUBLE_EQ(query.farthest, last);
    } else {
      // With no hits the farthest parameter must keep its starting value, or later boxes would be
      // cut off by a hit that does not exist.
      EXPECT_EQ(query.farthest, RAY_FAR);
    }
    ray_hits_free(merged);
  }
}

TEST(RayMeetsBox, FromTheSphereTestToTheFacePlanes) {
  const Box3 unit(Point3(0, 0, 0), Point3(1, 1, 1));
  const double tol = 1e-6;
  struct Case {
    const char *what;
    Point3 start;
    Vector3 direction;
    int limit, count;
    double farthest;
    int want;
    // Parameters are lengths, whatever the length of the direction: from (-1, -1, -1) to the
    // corner (0, 0, 0) is the root of 3, 1.732, not 1. The box is widened by tol on each axis,
    // which along the diagonal becomes 1.732 * tol. A span may begin behind the start, as -0.5
    // does for a start in the middle.
    double low, high;
  } cases[] = {
      {"through the middle", {-5, 0.5, 0.5}, {1, 0, 0}, 0, 0, RAY_FAR, 1, 5 - tol, 6 + tol},
      {"diagonally through corners", {-1, -1, -1}, {1, 1, 1}, 0, 0, RAY_FAR, 1, 1.7320508075688772 - 1.7320508075688772 * tol, 3.4641016151377544 + 1.7320508075688772 * tol},
      {"in a face plane", {-5, 0.5, 1.0}, {1, 0, 0}, 0, 0, RAY_FAR, 1, 5 - tol, 6 + tol},
      {"past the corner sphere", {-5, 5, 0.5}, {1, 0, 0}, 0, 0, RAY_FAR, 0, 0, 0},
      {"inside the sphere, outside the box", {-5, 1.1, 1.1}, {1, 0, 0}, 0, 0, RAY_FAR, 0, 0, 0},
      {"behind the start", {5, 0.5, 0.5}, {1, 0, 0}, 0, 0, RAY_FAR, 0, 0, 0},
      {"around the start", {0.5, 0.5, 0.5}, {1, 0, 0}, 0, 0, RAY_FAR, 1, -0.5 - tol, 0.5 + tol},
      {"beyond the hits kept", {-5, 0.5, 0.5}, {1, 0, 0}, 1, 1, 2.0, 0, 0, 0},
      {"before the hits kept", {-5, 0.5, 0.5}, {1, 0, 0}, 1, 1, 5.5, 1, 5 - tol, 6 + tol},
  };
  // The sphere about the unit box has radius 0.866. The line at y = z = 1.1 passes its centre at
  // 0.849, so the sphere lets it through and the face planes have to reject it.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RayQuery query(&c.start, &c.direction, tol, c.limit);
    // Set by hand to imitate a query that has already kept its hits. With limit 1 and one hit at
    // 2.0, a box entered at 5 cannot improve the result; with the hit at 5.5 it still can.
    query.count = c.count;
    query.farthest = c.farthest;
    Interval span;
    ASSERT_EQ(ray_meets_box(&query, &unit, &span), c.want);
    // The zeros given as low and high for a miss are fillers and are not compared.
    if (c.want == 0) continue;
    EXPECT_NEAR(span.low, c.low, 1e-12);
    EXPECT_NEAR(span.high, c.high, 1e-12);
  }
  const Point3 inside(0.5, 0.5, 0.5);
  const Vector3 up(0, 0, 1);
  RayQuery from_inside(&inside, &up, tol, 0);
  EXPECT_EQ(ray_meets_box_or_starts_in(&from_inside, &unit), 1);
}

TEST_F(RayFireTest, AUnitCubeByTheLimitAndAScaledPlacement) {
  struct Case {
    const char *what;
    double scale;
    int limit;
    // The start is 5 before the face x = 0, and the far face lies at x = scale, so the hits are 5
    // and 5 + scale: 5 and 7 for scale 2. Parameters are thus measured outside the body's own
    // scaled space.
    std::vector<double> want;
  } cases[] = {
      {"limit 1", 1.0, 1, {5.0}},
      {"no limit", 1.0, 0, {5.0, 6.0}},
      {"placement scaled by 2", 2.0, 0, {5.0, 7.0}},
      {"placement scaled by 1/2", 0.5, 0, {5.0, 5.5}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PrismModel cube = prism_build({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1.0);
    if (c.scale != 1.0) {
      Transform scaling;
      transform_make_scaling(scaling, c.scale);
      cube.body->set_transform(new TransformEntity(&scaling));
    }
    // Through the middle of the faces x = 0 and x = 1 of the (placed) cube.
    const Point3 start(-5, 0.5 * c.scale, 0.5 * c.scale);
    const Vector3 along(1, 0, 0);
    RayQuery query(&start, &along, g_resolution, c.limit);
    // The null entry counts towards the 2 passed below and must be passed over without disturbing
    // the cube's hits.
    ModelObject *objects[] = {nullptr, cube.body};
    RayHit *hits = ray_fire(&query, 2, objects);
    std::vector<double> got;
    for (const RayHit *h = hits; h != nullptr; h = h->next) {
      got.push_back(h->parameter);
      EXPECT_TRUE(topology_is<Face>(h->entity));
    }
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-9);
    ray_hits_free(hits);
  }
}

TEST_F(RayFireTest, NothingBehindTheStart) {
  PrismModel cube = prism_build({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1.0);
  const Point3 start(5, 0.5, 0.5);
  const Vector3 along(1, 0, 0);
  RayQuery query(&start, &along, g_resolution, 0);
  // The cube's faces lie 4 and 5 behind the start. All three calls return null, so there is no
  // list to free.
  EXPECT_EQ(ray_fire_body(&query, cube.body), nullptr);
  EXPECT_EQ(ray_fire_region(&query, cube.region), nullptr);
  EXPECT_EQ(ray_fire_shell(&query, nullptr), nullptr);
}

TEST_F(RayFireTest, TraceLevelsShowBodiesThenMerges) {
  PrismModel cube = prism_build({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1.0);
  const Point3 start(-5, 0.5, 0.5);
  const Vector3 along(1, 0, 0);
  const struct {
    int level;
    bool body, merges;
  } cases[] = {{0, false, false}, {20, true, false}, {40, true, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.level);
    // Declared first and so destroyed last: the stream outlives the scoped value that holds its
    // file.
    CapturedStream out;
    ScopedValue<FILE *> file(g_debug_file, out.file());
    ScopedValue<int> level(trace_ray_fire.level, c.level);
    RayQuery query(&start, &along, g_resolution, 0);
    ray_hits_free(ray_fire_body(&query, cube.body));
    const std::string text = out.text();
    EXPECT_EQ(count_occurrences(text, "ray_fire body:\n"), c.body ? 1 : 0);
    // The number of merges is not fixed here, just whether any is printed; the body heading must
    // come exactly once.
    EXPECT_EQ(count_occurrences(text, "ray_fire merged:\n") > 0, c.merges);
    EXPECT_EQ(count_occurrences(text, "parameter 5\n") > 0, c.body);
  }
}

}  // namespace
