/*
 * Checks how the settings and layouts held by body and face attributes are counted, rolled back,
 * saved, copied, shared, merged and dropped. A new object starts with one reference of its own and
 * gains one per attribute that holds it, so an expected count reads as one plus the holders.
 * Changes are made between change_step_begin and change_step_end: (1, 0) keeps the step and (0, 1)
 * rolls it back, so a test that needs a state to return to commits it first. Results are read back
 * through the attribute lookups, which answer null for an entity without one.
 */
#include "faceter/host/facet_settings_attribute.h"

#include <gtest/gtest.h>

#include "faceter/facet_layout.h"
#include "faceter/facet_mesh.h"
#include "faceter/facet_pool.h"
#include "faceter/host/facet_discard.h"
#include "faceter/host/facet_library.h"
#include "faceter/host/facet_settings.h"
#include "faceter/host/vertex_layout_object.h"
#include "faceter/model/mesh_handle.h"
#include "faceter/model/mesh_registry.h"
#include "model/files/model_file.h"
#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "runtime/values/transform.h"
#include "tests/geometry/entities/entity_save_test_support.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/support/raised_code.h"

namespace {

// The layout constructor takes the element count separately, so the 2 passed with this array must
// match its length.
const int32_t k_position_normal[] = {0, 1};

// The unit cube, committed, with the library restarted around each test.
class FacetSettingsAttributeTest : public CubeTest {
 protected:
  // The base goes first because it provides the cube; the shutdown and init then give the test a
  // freshly started library.
  void SetUp() override {
    CubeTest::SetUp();
    facet_library_shutdown();
    facet_library_init();
  }
  // The pool is released while the library is down. The library is started again before the base's
  // teardown, which therefore runs with it up, as does the next SetUp, whose first library call is
  // a shutdown.
  void TearDown() override {
    facet_library_shutdown();
    fct_pool_release_all();
    facet_library_init();
    CubeTest::TearDown();
  }
};

// Settings go from 1 to 2 when attached and back to 1 when replaced; the replacement goes 1, 2, 1
// and the layout 1, 2, 1. Losing the attribute drops its hold but leaves the maker's reference. A
// null attribute raises 8010 rather than being ignored.
TEST_F(FacetSettingsAttributeTest, HoldsOneReferenceEachAndLoseReleasesThem) {
  change_step_begin(0);
  auto *settings = new FacetSettings;
  auto *layout = new VertexLayoutObject(2, k_position_normal);
  auto *attribute = new FacetSettingsAttribute(cube.faces[0], settings, layout);
  EXPECT_EQ(facet_settings_attribute(cube.faces[0]), attribute);
  EXPECT_EQ(facet_settings_attribute(cube.faces[1]), nullptr);
  EXPECT_EQ(settings->ref_count, 2);
  EXPECT_EQ(layout->ref_count, 2);

  auto *other = new FacetSettings;
  FacetSettingsAttribute::set_settings(attribute, other);
  EXPECT_EQ(settings->ref_count, 1);
  EXPECT_EQ(other->ref_count, 2);
  FacetSettingsAttribute::set_layout(attribute, nullptr);
  EXPECT_EQ(layout->ref_count, 1);
  EXPECT_EQ(attribute->layout, nullptr);

  attribute->lose();
  EXPECT_EQ(other->ref_count, 1);
  EXPECT_EQ(facet_settings_attribute(cube.faces[0]), nullptr);
  EXPECT_EQ(raised_code([] { FacetSettingsAttribute::set_settings(nullptr, nullptr); }), 8010);
  EXPECT_EQ(raised_code([] { FacetSettingsAttribute::set_layout(nullptr, nullptr); }), 8010);
  EXPECT_EQ(raised_code([] { FacetLinkAttribute::set_link(nullptr, nullptr); }), 8010);
  change_step_end(0, 1);
}

// A roll-back restores the attribute's pointers together with the counts of what they point at,
// whether the step made the attribute, changed it or lost it.
TEST_F(FacetSettingsAttributeTest, RollBackKeepsPointersAndCountsInStep) {
  // This step is kept, so the attribute and both counts of 2 are the state that the rolled-back
  // steps below must return to.
  change_step_begin(0);
  auto *settings = new FacetSettings;
  auto *layout = new VertexLayoutObject(2, k_position_normal);
  auto *attribute = new FacetSettingsAttribute(cube.faces[0], settings, layout);
  change_step_end(1, 0);
  ASSERT_EQ(settings->ref_count, 2);

  // The lambdas capture nothing, so they convert to plain function pointers and get the attribute
  // and the spare face as arguments.
  struct Case {
    const char *name;
    void (*change)(FacetSettingsAttribute *attribute, Face *face);
  };
  const Case cases[] = {
      {"settings replaced",
       [](FacetSettingsAttribute *a, Face *) { FacetSettingsAttribute::set_settings(a, new FacetSettings); }},
      {"layout cleared", [](FacetSettingsAttribute *a, Face *) { FacetSettingsAttribute::set_layout(a, nullptr); }},
      {"attribute lost", [](FacetSettingsAttribute *a, Face *) { a->lose(); }},
      {"second holder made",
       [](FacetSettingsAttribute *a, Face *face) { new FacetSettingsAttribute(face, a->settings, a->layout); }},
  };
  // The cases run on the same objects, so each one also relies on the roll-back before it having
  // been complete. Replacing the settings takes their count from 2 to 1 and back; a second holder
  // takes it from 2 to 3 and back.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    c.change(attribute, cube.faces[1]);
    change_step_end(0, 1);
    EXPECT_EQ(facet_settings_attribute(cube.faces[0]), attribute);
    EXPECT_EQ(attribute->settings, settings);
    EXPECT_EQ(attribute->layout, layout);
    EXPECT_EQ(settings->ref_count, 2);
    EXPECT_EQ(layout->ref_count, 2);
    EXPECT_EQ(facet_settings_attribute(cube.faces[1]), nullptr);
  }
  // The same loss in a kept step does last: the count falls from 2 to 1, the maker's own
  // reference.
  change_step_begin(0);
  attribute->lose();
  change_step_end(1, 0);
  EXPECT_EQ(settings->ref_count, 1);
}

// The body and one face share the settings, while the layout hangs on the body alone, so the test
// can tell a shared object restored once from one restored per holder.
TEST_F(FacetSettingsAttributeTest, SavedAndRestoredInEveryEncodingWithTheSharedObjects) {
  change_step_begin(0);
  auto *settings = new FacetSettings(1, 4, 0.5f, 0.25f, 0.125f, 15.0f, 0.01f, 4.0f, 2);
  auto *layout = new VertexLayoutObject(2, k_position_normal);
  new FacetSettingsAttribute(cube.body, settings, layout);
  new FacetSettingsAttribute(cube.faces[2], settings, nullptr);
  new FacetLinkAttribute(cube.body, cube.faces[0]);
  // Kept, because the roll-back at the end of each pass below would otherwise take the source
  // attributes with it.
  change_step_end(1, 0);

  for (const entity_save_test::Encoding &encoding : entity_save_test::k_encodings) {
    SCOPED_TRACE(encoding.name);
    set_save_version(1, encoding.minor);
    opt_save_untagged_binary.set_int(encoding.untagged_binary);
    // Each encoding gets its own step, so the restored body and its objects are gone before the
    // next pass.
    change_step_begin(0);
    const std::string bytes = entity_save_test::save_one(cube.body, encoding.text);
    auto *body = static_cast<Body *>(entity_save_test::restore_one(bytes, encoding.text));
    ASSERT_NE(body, nullptr);
    FacetSettingsAttribute *on_body = facet_settings_attribute(body);
    ASSERT_NE(on_body, nullptr);
    FacetSettings *restored = on_body->settings;
    ASSERT_NE(restored, nullptr);
    EXPECT_NE(restored, settings);
    EXPECT_EQ(FacetSettings::equal(restored, settings), 1);
    EXPECT_EQ(restored->max_level, 4);
    ASSERT_NE(on_body->layout, nullptr);
    EXPECT_EQ(VertexLayoutObject::equal(on_body->layout, layout), 1);
    EXPECT_EQ(on_body->layout->ref_count, 2);

    // Just one face was given an attribute, so the walk must find one holder. Its settings are
    // compared by pointer, since equal values in a second object would mean that the sharing was
    // lost.
    int holders = 0;
    for (Face *face = body->first_region->first_shell->first_face(); face != nullptr; face = face->next_in_shell()) {
      if (FacetSettingsAttribute *on_face = facet_settings_attribute(face)) {
        ++holders;
        EXPECT_EQ(on_face->settings, restored);
        EXPECT_EQ(on_face->layout, nullptr);
      }
    }
    EXPECT_EQ(holders, 1);
    EXPECT_EQ(restored->ref_count, 3) << "its own reference and one per restored attribute";
    ASSERT_NE(facet_link_attribute(body), nullptr);
    EXPECT_EQ(facet_link_attribute(body)->link, nullptr) << "the link is not saved";
    // The source body's link is set and the restored one's is null, yet the bytes agree, which
    // also shows that the link leaves no trace in the record.
    EXPECT_EQ(entity_save_test::save_one(body, encoding.text), bytes) << "save, restore, save: same bytes";
    change_step_end(0, 1);
  }
  // One reference of its own plus the body's and the face's attributes: saving and restoring left
  // the source counts alone.
  EXPECT_EQ(settings->ref_count, 3);
}

// Copying is deep, unlike splitting: the copy's attribute holds a new settings object with a count
// of 2, and the original stays at 2 because it gained no holder.
TEST_F(FacetSettingsAttributeTest, CopyingABodyCopiesItsSettings) {
  change_step_begin(0);
  auto *settings = new FacetSettings;
  new FacetSettingsAttribute(cube.body, settings, nullptr);
  auto *copy = static_cast<Body *>(copy_object_graph(cube.body));
  ASSERT_NE(facet_settings_attribute(copy), nullptr);
  FacetSettings *copied = facet_settings_attribute(copy)->settings;
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, settings);
  EXPECT_EQ(copied->ref_count, 2);
  EXPECT_EQ(settings->ref_count, 2);
  change_step_end(0, 1);
}

// A split gives the new part its own attribute on the same objects, so both counts go from 2 to 3.
// A link attribute is passed on even when its link is null.
TEST_F(FacetSettingsAttributeTest, SplittingShares) {
  change_step_begin(0);
  auto *settings = new FacetSettings;
  auto *layout = new VertexLayoutObject(2, k_position_normal);
  new FacetSettingsAttribute(cube.body, settings, layout);
  new FacetLinkAttribute(cube.body, nullptr);
  auto *part = new Body;
  notify_split(cube.body, part);
  ASSERT_NE(facet_settings_attribute(part), nullptr);
  EXPECT_EQ(facet_settings_attribute(part)->settings, settings);
  EXPECT_EQ(facet_settings_attribute(part)->layout, layout);
  EXPECT_EQ(settings->ref_count, 3);
  EXPECT_EQ(layout->ref_count, 3);
  ASSERT_NE(facet_link_attribute(part), nullptr);
  EXPECT_EQ(facet_link_attribute(part)->link, nullptr);
  change_step_end(0, 1);
}

// The merge writes into the first's settings object: model deviations 0.1 and 0.05 leave 0.05 in
// coarse, which stays attached. Other holders of that object would see the change too.
TEST_F(FacetSettingsAttributeTest, MergingFoldsTheSecondsSettingsIntoTheFirsts) {
  change_step_begin(0);
  auto *coarse = new FacetSettings;
  coarse->set_model_deviation(0.1f);
  auto *fine = new FacetSettings;
  fine->set_model_deviation(0.05f);
  auto *layout = new VertexLayoutObject(2, k_position_normal);
  auto *first = new FacetSettingsAttribute(cube.faces[0], coarse, nullptr);
  new FacetSettingsAttribute(cube.faces[1], fine, layout);
  notify_merge(cube.faces[0], cube.faces[1]);
  EXPECT_EQ(facet_settings_attribute(cube.faces[0]), first);
  EXPECT_FLOAT_EQ(first->settings->model_deviation, 0.05f);
  EXPECT_EQ(first->settings, coarse);
  EXPECT_EQ(first->layout, layout) << "the first had no layout: it takes the second's";
  // Its own reference, the second's attribute, which is still in place, and now the first's.
  EXPECT_EQ(layout->ref_count, 3);

  // Without an attribute of its own the first object receives the second's.
  FacetSettingsAttribute *moved = facet_settings_attribute(cube.faces[1]);
  // Here the attribute itself changes owner rather than being copied, so the lookup on the second
  // face must come back empty.
  notify_merge(cube.faces[2], cube.faces[1]);
  EXPECT_EQ(facet_settings_attribute(cube.faces[2]), moved);
  EXPECT_EQ(facet_settings_attribute(cube.faces[1]), nullptr);
  EXPECT_EQ(moved->owner, cube.faces[2]);
  // Without an attribute on the second, the first keeps its own unchanged.
  notify_merge(cube.faces[2], cube.faces[3]);
  EXPECT_EQ(facet_settings_attribute(cube.faces[2]), moved);
  EXPECT_EQ(facet_settings_attribute(cube.faces[3]), nullptr);
  change_step_end(0, 1);
}

// The presence of a link attribute on the body decides whether facets go, not its link, which is
// null here. The same translation is applied twice, so the attribute is the one difference between
// the two outcomes.
TEST_F(FacetSettingsAttributeTest, TransformingALinkedBodyDiscardsTheFacetsOfAllItsFaces) {
  FacetLayout *position = nullptr;
  const int32_t position_id = 0;
  ASSERT_EQ(fct_layout_get(1, &position_id, &position), 1);
  change_step_begin(0);
  // An empty mesh per face is enough, since the test asks whether a face has a mesh and not what
  // is in it. The handle goes both to the face attribute and to the registry.
  for (Face *face : cube.faces) {
    FacetMesh *mesh = fct_mesh_new();
    mesh->layout = position;
    MeshHandle *handle = MeshHandle::create(mesh);
    new FacetFaceAttribute(face, handle);
    mesh_registry_attach(face, handle);
  }
  Transform shift;
  transform_make_translation(shift, Vector3(1, 0, 0));
  notify_transform(cube.body, &shift);
  for (Face *face : cube.faces) EXPECT_EQ(fct_face_has_mesh(face), 1) << "an unlinked body keeps its facets";
  new FacetLinkAttribute(cube.body, nullptr);
  notify_transform(cube.body, &shift);
  for (Face *face : cube.faces) EXPECT_EQ(fct_face_has_mesh(face), 0);
  // The registry does not outlive its last mesh: once the six faces are cleared the global is null
  // again.
  EXPECT_EQ(g_mesh_registry, nullptr);
  change_step_end(0, 1);
}

}  // namespace

namespace {

// The search is case-sensitive, so the label "settings" is not satisfied by the class name
// FacetSettings. The layout and link labels must appear although both pointers are null.
TEST_F(FacetSettingsAttributeTest, DebugPrintNamesTheHeldObjects) {
  change_step_begin(0);
  auto *attribute = new FacetSettingsAttribute(cube.faces[0], new FacetSettings, nullptr);
  const std::string printed = debug_printed(attribute);
  EXPECT_NE(printed.find("settings"), std::string::npos);
  EXPECT_NE(printed.find("FacetSettings"), std::string::npos);
  EXPECT_NE(printed.find("layout"), std::string::npos);
  auto *link = new FacetLinkAttribute(cube.body, nullptr);
  EXPECT_NE(debug_printed(link).find("link"), std::string::npos);
  change_step_end(0, 1);
}

}  // namespace
