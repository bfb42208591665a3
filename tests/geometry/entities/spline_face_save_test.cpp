// A sheet body of one spline face whose half-edges carry parameter curves, most of them
// referring to their edge's spline curve, saved and restored in every encoding of the files that carry
// shared definitions, with the use counts travelling and rebuilt.

#include <memory>
#include <string>
#include <vector>

#include "geometry/entities/param_curve_entity.h"
#include "geometry/entities/spline_curve.h"
#include "geometry/entities/spline_surface.h"
#include "model/files/model_file.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_geometry.h"
#include "model/topology/topology_refs.h"
#include "model/topology/vertex.h"
#include "tests/geometry/entities/entity_save_test_support.h"
#include "tests/geometry/entities/spline_entity_fixtures.h"
#include "tests/geometry/spline/spline_surface_fixtures.h"
#include "tests/model/topology/cube_fixture.h"

namespace {

using entity_save_test::Encoding;
using spline_entity_fixture::edge_curve_on;
using spline_entity_fixture::expect_same_param_curve;

constexpr int SIDES = 4;

// A face on the bicubic saddle bounded by the images of its parameter rectangle's sides: edge k
// runs from corner k to corner k + 1 on a spline (the chord) that keeps the side as its parameter
// curve on the saddle, and half-edge k refers to it with an offset of its own, except the last,
// which owns a shifted copy.
Body *saddle_sheet() {
  const SplineSurfaceDef saddle = spline_surface_fixture::saddle();
  const Param2 uv[SIDES] = {{0, 0}, {1, 0}, {1, 2}, {0, 2}};
  Point3 corners[SIDES];
  Vertex *vertices[SIDES];
  for (int k = 0; k < SIDES; ++k) {
    saddle.point_at_param(&corners[k], &uv[k]);
    vertices[k] = new Vertex(new PointEntity(corners[k]));
  }
  HalfEdge *first = nullptr;
  HalfEdge *last = nullptr;
  for (int k = 0; k < SIDES; ++k) {
    const int next = (k + 1) % SIDES;
    const SplineCurveDef def =
        edge_curve_on(saddle, corners[k], corners[next], uv[k], uv[next]);
    auto *curve = new SplineCurve(&def);
    auto *edge = new Edge(vertices[k], vertices[next], curve, 0);
    vertices[k]->add_edge(edge);
    vertices[next]->add_edge(edge);
    last = new HalfEdge(edge, 0, last, nullptr);
    if (first == nullptr) first = last;
    const ParamVec2 offset(0.25 * k, -0.5 * k);
    if (k + 1 < SIDES) {
      last->set_param_curve(new ParamCurveEntity(curve, 1, 0, &offset));
    } else {
      std::unique_ptr<ParamCurveDef> image(def.param_curve(1));
      image->shifted(image.get(), &offset);
      last->set_param_curve(new ParamCurveEntity(image.get()));
    }
  }
  last->set_next(first);
  first->set_previous(last);
  auto *face = new Face(new Loop(first, nullptr), nullptr, new SplineSurface(&saddle), 0);
  return new Body(new Region(new Shell(face, nullptr, nullptr), nullptr));
}

// The objects of the graph from root, in one fixed order.
std::vector<ModelObject *> graph(ModelObject *root) {
  ObjectList list;
  topology_collect_graph(root, &list);
  std::vector<ModelObject *> objects;
  for (int i = 0; i < list.count(); ++i) objects.push_back(list.get(i));
  return objects;
}

int position(const std::vector<ModelObject *> &objects, const ModelObject *object) {
  for (size_t i = 0; i < objects.size(); ++i)
    if (objects[i] == object) return static_cast<int>(i);
  return -1;
}

// The versions that write shared definitions, in each encoding they have (tagged files begin at
// 105).
const Encoding k_shared_def_encodings[] = {
    {"text 104", 1, 4, 1},   {"binary 104", 0, 4, 1}, {"text 105", 1, 5, 1},
    {"binary 105", 0, 5, 1}, {"tagged 105", 0, 5, 0},
};

// The graph from after is the graph from before, object for object, with the same use counts,
// definitions and references; a referring parameter curve keeps its offset when offsets_kept is
// set and comes back with the default otherwise (the referring entities of before are then moved
// to the default to compare their definitions).
void expect_same_graph(ModelObject *before_root, ModelObject *after_root, bool offsets_kept) {
  const std::vector<ModelObject *> before = graph(before_root);
  const std::vector<ModelObject *> after = graph(after_root);
  ASSERT_EQ(after.size(), before.size());
  int referring = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(before[i]->type_name());
    ASSERT_EQ(after[i]->type_code(0), before[i]->type_code(0));
    if (topology_is<CurveEntity>(before[i])) {
      auto *a = static_cast<CurveEntity *>(before[i]);
      auto *b = static_cast<CurveEntity *>(after[i]);
      EXPECT_EQ(b->uses(), a->uses());
      EXPECT_EQ(b->definition()->equals(a->definition()), 1);
      EXPECT_EQ(b->definition()->has_param_curve(1), 1);
    } else if (topology_is<SurfaceEntity>(before[i])) {
      auto *a = static_cast<SurfaceEntity *>(before[i]);
      auto *b = static_cast<SurfaceEntity *>(after[i]);
      EXPECT_EQ(b->uses(), a->uses());
      EXPECT_EQ(b->definition()->equals(a->definition()), 1);
    } else if (topology_is<HalfEdge>(before[i])) {
      EXPECT_EQ(position(after, topology_object(static_cast<HalfEdge *>(after[i])->param_curve)),
                position(before, topology_object(static_cast<HalfEdge *>(before[i])->param_curve)));
    } else if (topology_is<ParamCurveEntity>(before[i])) {
      auto *a = static_cast<ParamCurveEntity *>(before[i]);
      auto *b = static_cast<ParamCurveEntity *>(after[i]);
      EXPECT_EQ(b->uses(), a->uses());
      EXPECT_EQ(b->reference_index(), a->reference_index());
      EXPECT_EQ(position(after, b->referenced_curve()), position(before, a->referenced_curve()));
      ParamCurveDef expected, got;
      a->definition(&expected);
      b->definition(&got);
      if (a->reference_index() != 0) {
        ++referring;
        if (offsets_kept) {
          EXPECT_EQ(b->offset().du, a->offset().du);
          EXPECT_EQ(b->offset().dv, a->offset().dv);
        } else {
          EXPECT_EQ(b->offset().du, PARAM_CURVE_ENTITY_DEFAULT_OFFSET);
          EXPECT_EQ(b->offset().dv, PARAM_CURVE_ENTITY_DEFAULT_OFFSET);
          a->set_reference(a->referenced_curve(), a->reference_index(), 0, nullptr);
          a->definition(&expected);
        }
      }
      expect_same_param_curve(got, expected);
    }
  }
  EXPECT_EQ(referring, SIDES - 1);
}

class SplineFaceSave : public entity_save_test::EntitySaveTest {};

TEST_P(SplineFaceSave, UseCountsDefinitionsAndOffsetsComeBack) {
  for (int recount : {0, 1}) {
    SCOPED_TRACE(recount == 0 ? "counts saved" : "counts rebuilt");
    g_recount_uses = recount;
    Body *body = saddle_sheet();
    const std::string bytes = entity_save_test::save_one(body, GetParam().text);
    ModelObject *restored = entity_save_test::restore_one(bytes, GetParam().text);
    ASSERT_NE(restored, nullptr);
    // Older files carry no offset of a referring entity.
    expect_same_graph(body, restored, 100 + GetParam().minor >= MODEL_FILE_VERSION_ROOT_COUNT);
  }
}

TEST(SplineFaceCopy, UseCountsDefinitionsAndOffsetsAreCopied) {
  for (int recount : {0, 1}) {
    SCOPED_TRACE(recount == 0 ? "counts copied" : "counts rebuilt");
    change_abort_open_steps();
    g_recount_uses = recount;
    change_step_begin(0);
    Body *body = saddle_sheet();
    expect_same_graph(body, copy_object_graph(body), true);
    change_step_end(0, 1);
    g_recount_uses = 0;
  }
}

INSTANTIATE_TEST_SUITE_P(SharedDefinitionFiles, SplineFaceSave,
                         ::testing::ValuesIn(k_shared_def_encodings),
                         entity_save_test::encoding_test_name);

}  // namespace
