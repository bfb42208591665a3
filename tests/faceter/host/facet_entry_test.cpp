/*
 * Exercises the facet entry functions on a cube: starting and stopping the layer, settings and
 * layout objects, inheritance between topology levels, faceting and discarding. The functions
 * answer 1 or 0, and facet_last_error holds the code of a refusal until a later success clears it.
 * A settings or layout object is created first, then made the default or attached to an entity,
 * and faceting stores a mesh on each face that discarding or a transform removes. Starting the
 * layer and changing settings or attributes need an open change step, so the tests that close the
 * step midway open another before they finish.
 */
#include "faceter/host/facet_entry.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "faceter/facet_pool.h"
#include "faceter/host/facet_discard.h"
#include "faceter/host/facet_entry_discard.h"
#include "faceter/host/facet_library.h"
#include "faceter/host/facet_settings.h"
#include "faceter/host/facet_settings_attribute.h"
#include "faceter/host/vertex_layout_object.h"
#include "model/attributes/attribute.h"
#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "runtime/values/transform.h"
#include "tests/model/objects/model_step_fixture.h"

namespace {

// The unit cube, committed; the entry layer is started inside the test's step and stopped before
// the step is rolled back.
class FacetEntryTest : public CubeTest {
 protected:
  // The step has to be open before facet_init, which answers 0 outside one. The base class runs
  // first so that the cube already exists when the step begins.
  void SetUp() override {
    CubeTest::SetUp();
    change_step_begin(0);
    ASSERT_EQ(facet_init(), 1);
  }
  // facet_term comes first, while the step is still open. A test that ends the fixture's step must
  // therefore begin a new one before it returns, because this code stops the layer inside a step
  // and then ends that step.
  void TearDown() override {
    EXPECT_EQ(facet_term(), 1);
    change_step_end(0, 1);
    fct_pool_release_all();
    facet_library_init();
    CubeTest::TearDown();
  }
};

// Runs without the fixture because it checks the start and stop answers themselves. A repeated
// start or stop answers 0 and changes nothing, so calls are not counted: one facet_term undoes the
// start however often facet_init was called.
TEST(FacetEntryStart, StartAndStopTwice) {
  model_test_reset();
  change_step_begin(0);
  EXPECT_EQ(facet_init(), 1);
  EXPECT_EQ(facet_init(), 0);
  ASSERT_NE(g_facet_builtin_settings, nullptr);
  ASSERT_NE(g_facet_builtin_layout, nullptr);
  EXPECT_EQ(VertexLayoutObject::has_normal(g_facet_builtin_layout), 1);
  // The option exists only while the layer is started: it is found here and must be gone again
  // after facet_term below.
  EXPECT_NE(option_find("opt_facet_no_merge"), nullptr);
  EXPECT_EQ(facet_term(), 1);
  EXPECT_EQ(facet_term(), 0);
  EXPECT_EQ(option_find("opt_facet_no_merge"), nullptr);
  EXPECT_EQ(g_facet_builtin_settings, nullptr);
  change_step_end(1, 0);
  facet_library_init();
  model_test_reset();
}

// Each argument has a different value, so two swapped fields would show up. The values are small
// whole numbers that float holds exactly, which is why the narrowed fields can be compared with
// plain equality.
TEST_F(FacetEntryTest, SettingsSetTakesTheSixDoublesInItsOwnOrder) {
  FacetSettings *s = nullptr;
  ASSERT_EQ(facet_settings_create(&s), 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->ref_count, 1);
  EXPECT_EQ(facet_settings_set(s, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7, 8, 9), 1);
  EXPECT_EQ(s->view_deviation, 1.0f);
  EXPECT_EQ(s->aspect_limit, 2.0f);
  EXPECT_EQ(s->model_deviation, 3.0f);
  EXPECT_EQ(s->normal_angle, 4.0f);
  EXPECT_EQ(s->silhouette_deviation, 5.0f);
  EXPECT_EQ(s->min_edge, 6.0f);
  EXPECT_EQ(s->min_level, 7);
  EXPECT_EQ(s->max_level, 8);
  EXPECT_EQ(s->output_mode, 9);
  // The editing mark must be back at 0 once the call has returned, after a refused call as well as
  // a successful one.
  EXPECT_EQ(s->editing, 0);
  EXPECT_EQ(facet_settings_set(nullptr, 1, 2, 3, 4, 5, 6, 7, 8, 9), 0);
}

// A refused setting leaves every field as it was: a NaN limit once stored would pass every test
// the faceter makes of it, a negative deviation would ask for the impossible.
TEST_F(FacetEntryTest, ANaNOrNegativeLimitIsRefusedAndNothingIsStored) {
  FacetSettings *s = nullptr;
  ASSERT_EQ(facet_settings_create(&s), 1);
  // These are the stored values that the refused calls below must leave alone. Those calls pass
  // ten times each value, so even one field written before the refusal would be noticed.
  ASSERT_EQ(facet_settings_set(s, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7, 8, 9), 1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(facet_settings_set(s, nan, 20, 30, 40, 50, 60, 70, 80, 90), 0);
  EXPECT_EQ(facet_last_error(), MSG_ARG_OUT_OF_RANGE);
  // The bad value is third here and sixth in the next call, with good values before it. A function
  // that stored as it checked would already have written 10 and 20 by the time it met -30.
  EXPECT_EQ(facet_settings_set(s, 10, 20, -30, 40, 50, 60, 70, 80, 90), 0);
  EXPECT_EQ(facet_last_error(), MSG_ARG_NEGATIVE_DISTANCE);
  EXPECT_EQ(facet_settings_set(s, 10, 20, 30, 40, 50, -60, 70, 80, 90), 0);
  EXPECT_EQ(facet_last_error(), MSG_ARG_NEGATIVE_DISTANCE);
  EXPECT_EQ(s->view_deviation, 1.0f);
  EXPECT_EQ(s->aspect_limit, 2.0f);
  EXPECT_EQ(s->model_deviation, 3.0f);
  EXPECT_EQ(s->normal_angle, 4.0f);
  EXPECT_EQ(s->silhouette_deviation, 5.0f);
  EXPECT_EQ(s->min_edge, 6.0f);
  EXPECT_EQ(s->min_level, 7);
  EXPECT_EQ(s->max_level, 8);
  EXPECT_EQ(s->output_mode, 9);
  EXPECT_EQ(s->editing, 0);
  EXPECT_EQ(facet_settings_set(nullptr, 1, 2, 3, 4, 5, 6, 7, 8, 9), 0);
  EXPECT_EQ(facet_last_error(), MSG_ARG_NULL_OBJECT);
  // A zero limit is off, not refused.
  EXPECT_EQ(facet_settings_set(s, 0, 0, 0, 0, 0, 0, 0, 0, 0), 1);
  // Success resets the code, so the null-object code left by the previous call does not linger.
  EXPECT_EQ(facet_last_error(), 0);
}

// A null entity was answered 0 with no code at all; the host now learns which argument it was.
TEST_F(FacetEntryTest, ANullEntityIsRefusedWithItsArgumentCode) {
  EXPECT_EQ(facet_body(nullptr), 0);
  EXPECT_EQ(facet_last_error(), MSG_ARG_NULL_BODY);
  EXPECT_EQ(facet_region(nullptr, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(facet_last_error(), MSG_ARG_NULL_REGION);
  EXPECT_EQ(facet_shell(nullptr, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(facet_last_error(), MSG_ARG_NULL_SHELL);
  EXPECT_EQ(facet_face_entry(nullptr, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(facet_last_error(), MSG_ARG_NULL_FACE);
  // Both pointers are null, yet the code names the body: null settings are a legitimate request to
  // clear, as the recursion test below uses them.
  EXPECT_EQ(facet_set_body_settings(nullptr, nullptr, 1), 0);
  EXPECT_EQ(facet_last_error(), MSG_ARG_NULL_BODY);
}

TEST_F(FacetEntryTest, DefaultsSetGotAndResetWithUnchangedCounts) {
  FacetSettings *s = nullptr;
  ASSERT_EQ(facet_settings_create(&s), 1);
  // Starts from a non-null dummy address, so that reading null afterwards proves the getter wrote
  // its output.
  FacetSettings *got = reinterpret_cast<FacetSettings *>(1);
  EXPECT_EQ(facet_get_default_settings(&got), 1);
  EXPECT_EQ(got, nullptr) << "the built-in settings are the default";
  EXPECT_EQ(facet_set_default_settings(s), 1);
  // Setting the same object again must not take a second reference. The count stays at 2, one for
  // the creator and one for the default role.
  EXPECT_EQ(facet_set_default_settings(s), 1);
  EXPECT_EQ(s->ref_count, 2) << "one reference for the role, however often it is set";
  facet_get_default_settings(&got);
  EXPECT_EQ(got, s);
  // Null gives the role back to the built-in settings and drops its reference, taking the count
  // from 2 to 1. The getter then reports null, although the global points at the built-in object.
  EXPECT_EQ(facet_set_default_settings(nullptr), 1);
  EXPECT_EQ(s->ref_count, 1);
  facet_get_default_settings(&got);
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(g_facet_default_settings, g_facet_builtin_settings);

  VertexLayoutObject *layout = nullptr;
  // Field 0 is the position, without which facet_layout_create answers 0.
  const int ids[] = {0, 1, 5};
  ASSERT_EQ(facet_layout_create(3, ids, &layout), 1);
  EXPECT_EQ(facet_set_default_layout(layout), 1);
  EXPECT_EQ(facet_set_default_layout(layout), 1);
  EXPECT_EQ(layout->ref_count, 2);
  VertexLayoutObject *got_layout = nullptr;
  facet_get_default_layout(&got_layout);
  EXPECT_EQ(got_layout, layout);
  EXPECT_EQ(facet_set_default_layout(nullptr), 1);
  EXPECT_EQ(layout->ref_count, 1);
  EXPECT_EQ(g_facet_default_layout, g_facet_builtin_layout);
}

TEST_F(FacetEntryTest, LayoutsNeedThePositionAndAnEmptyLayoutIsAttachedNowhere) {
  struct Case {
    const char *name;
    std::vector<int> ids;
    int result;
    bool has_layout;
  };
  const Case cases[] = {
      {"position and normal", {0, 1}, 1, true},
      {"no position", {1, 5}, 0, false},
      {"unregistered field", {0, 999}, 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A refused creation must overwrite this dummy address with null, so the caller is never left
    // holding a stale pointer.
    VertexLayoutObject *layout = reinterpret_cast<VertexLayoutObject *>(1);
    EXPECT_EQ(facet_layout_create(static_cast<int>(c.ids.size()), c.ids.data(), &layout), c.result);
    if (c.result == 0) {
      EXPECT_EQ(layout, nullptr);
      continue;
    }
    ASSERT_NE(layout, nullptr);
    // An unregistered field does not fail the creation. The object exists, but its inner layout is
    // null, and attaching such an object is then refused.
    EXPECT_EQ(layout->layout != nullptr, c.has_layout);
    EXPECT_EQ(facet_set_shell_layout(cube.shell, layout, 1), c.has_layout ? 1 : 0);
    VertexLayoutObject *on_face = nullptr;
    EXPECT_EQ(facet_get_face_layout(cube.faces[3], &on_face), 1);
    EXPECT_EQ(on_face, c.has_layout ? layout : nullptr);
    EXPECT_EQ(facet_get_shell_layout(cube.shell, &on_face), 1);
    EXPECT_EQ(on_face, c.has_layout ? layout : nullptr);
    // Clears the shell and its faces between cases. Otherwise the first case's layout could still
    // be attached when the last case expects to read null.
    facet_set_shell_layout(cube.shell, nullptr, 1);
  }
  const int none[] = {0};
  EXPECT_EQ(facet_layout_create(0, none, nullptr), 0);
  EXPECT_EQ(facet_layout_set(1, none, nullptr), 0);
}

TEST_F(FacetEntryTest, SettingsSetOnABodyReachEveryLevelBelowIt) {
  FacetSettings *s = nullptr;
  ASSERT_EQ(facet_settings_create(&s), 1);
  EXPECT_EQ(facet_set_body_settings(cube.body, s, 1), 1);
  const ModelObject *holders[] = {cube.body, cube.region, cube.shell, cube.faces[0], cube.faces[5]};
  for (const ModelObject *holder : holders) {
    ASSERT_NE(facet_settings_attribute(holder), nullptr);
    EXPECT_EQ(facet_settings_attribute(holder)->settings, s);
  }
  // One reference belongs to the creator, three to the body, region and shell, and one to each
  // face: 1 + 3 + 6 = 10 for a cube.
  EXPECT_EQ(s->ref_count, 1 + 3 + CubeModel::FACE_COUNT);
  FacetSettings *got = nullptr;
  EXPECT_EQ(facet_get_region_settings(cube.region, &got), 1);
  EXPECT_EQ(got, s);
  // Clearing without recursion leaves the children's own settings.
  EXPECT_EQ(facet_set_body_settings(cube.body, nullptr, 0), 1);
  facet_get_body_settings(cube.body, &got);
  EXPECT_EQ(got, nullptr);
  facet_get_face_settings(cube.faces[2], &got);
  EXPECT_EQ(got, s);
  // Only the body's reference has gone, so the count falls from 10 to 9.
  EXPECT_EQ(s->ref_count, 3 + CubeModel::FACE_COUNT);
  EXPECT_EQ(facet_set_body_settings(nullptr, s, 1), 0);
  EXPECT_EQ(facet_get_face_settings(nullptr, &got), 0);
  // The variable still held the settings from the earlier read, so null here shows that a failed
  // getter clears its output.
  EXPECT_EQ(got, nullptr);
}

// Each level's own value wins over those above it; what no level gives stays for the default.
TEST_F(FacetEntryTest, InheritanceRunsFaceShellRegionBody) {
  FacetSettings *levels[4] = {};
  for (FacetSettings *&s : levels) ASSERT_EQ(facet_settings_create(&s), 1);
  ModelObject *chain[4] = {cube.faces[0], cube.shell, cube.region, cube.body};
  // The loop adds one level at a time from the body down. With own = 4 no level holds settings and
  // the search finds null; with own = 2 the region and body hold theirs, and the region's must
  // win.
  for (int own = 4; own >= 0; --own) {
    SCOPED_TRACE(own);
    // Levels from own upwards hold their settings; those below hold none.
    for (int i = 0; i < 4; ++i) facet_attach_settings(chain[i], i >= own ? levels[i] : nullptr);
    FacetSettings *found = nullptr;
    VertexLayoutObject *layout = nullptr;
    // The walk goes from the face up to the body with the same two outputs. A value once found is
    // kept, so the order of the calls is what gives the nearest level priority.
    for (ModelObject *entity : chain) facet_inherit_settings(entity, &found, &layout);
    EXPECT_EQ(found, own < 4 ? levels[own] : nullptr);
  }
}

TEST_F(FacetEntryTest, FacetingABodyMeshesEveryFaceAndATransformDropsThem) {
  const CubeModel solid = cube_build(true);  // with its planes and lines
  int flag = 1;
  // The return value says whether the question could be answered, and the flag carries the answer.
  // It starts at 1 so that the 0 must have been written by the call.
  EXPECT_EQ(facet_face_has_mesh(solid.faces[0], &flag), 1);
  EXPECT_EQ(flag, 0);
  ASSERT_EQ(facet_body(solid.body), 1);
  ASSERT_NE(facet_link_attribute(solid.body), nullptr);
  for (Face *face : solid.faces) {
    EXPECT_EQ(facet_face_has_mesh(face, &flag), 1);
    EXPECT_EQ(flag, 1);
  }
  Transform shift;
  // Even a plain shift by one unit in z, which changes no shape, has to drop the meshes, for they
  // were made with the body in its former place.
  transform_make_translation(shift, Vector3(0, 0, 1));
  notify_transform(solid.body, &shift);
  for (Face *face : solid.faces) {
    facet_face_has_mesh(face, &flag);
    EXPECT_EQ(flag, 0);
  }
  EXPECT_EQ(facet_face_has_mesh(nullptr, &flag), 0);
  EXPECT_EQ(facet_body(nullptr), 0);
}

TEST_F(FacetEntryTest, DiscardingAnyLevelDropsTheFacetsOfEveryFaceBelowIt) {
  const CubeModel solid = cube_build(true);
  struct Case {
    const char *name;
    int (*discard)(const CubeModel &solid);
    int faces_left;
  };
  const Case cases[] = {
      {"body", [](const CubeModel &c) { return facet_discard_body(c.body); }, 0},
      {"region", [](const CubeModel &c) { return facet_discard_region(c.region); }, 0},
      {"shell", [](const CubeModel &c) { return facet_discard_shell(c.shell); }, 0},
      {"face", [](const CubeModel &c) { return facet_discard_face_entry(c.faces[1]); }, CubeModel::FACE_COUNT - 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Facets the body afresh for each case, since the case before has removed some or all of the
    // meshes.
    ASSERT_EQ(facet_body(solid.body), 1);
    EXPECT_EQ(c.discard(solid), 1);
    // Adds up the flags, each 0 or 1, to count the faces still meshed. Discarding one face of the
    // cube leaves 5, and discarding any level above leaves 0.
    int left = 0;
    for (Face *face : solid.faces) {
      int flag = 0;
      facet_face_has_mesh(face, &flag);
      left += flag;
    }
    EXPECT_EQ(left, c.faces_left);
  }
  EXPECT_EQ(facet_discard_body(nullptr), 0);
  EXPECT_EQ(facet_discard_region(nullptr), 0);
  EXPECT_EQ(facet_discard_shell(nullptr), 0);
  EXPECT_EQ(facet_discard_face_entry(nullptr), 0);
}

// A face reached with no layout to place vertices in (a default layout object whose fields make
// no layout) makes no mesh: every entry that was to facet it says so by 0 and the layout's code,
// and a later entry that succeeds clears the code.
TEST_F(FacetEntryTest, FacetingWithoutAVertexLayoutReportsWhyNothingWasMade) {
  const CubeModel solid = cube_build(true);
  const int unknown_field[] = {0, 999};
  VertexLayoutObject *empty = nullptr;
  ASSERT_EQ(facet_layout_create(2, unknown_field, &empty), 1);
  ASSERT_EQ(empty->layout, nullptr);
  struct Case {
    const char *name;
    int (*facet)(const CubeModel &solid);
  };
  const Case cases[] = {
      {"body", [](const CubeModel &c) { return facet_body(c.body); }},
      {"region", [](const CubeModel &c) { return facet_region(c.region, 0, nullptr, nullptr, nullptr); }},
      {"shell", [](const CubeModel &c) { return facet_shell(c.shell, 0, nullptr, nullptr, nullptr); }},
      {"face", [](const CubeModel &c) { return facet_face_entry(c.faces[2], 0, nullptr, nullptr, nullptr); }},
  };
  // An object without an inner layout cannot be attached to a shell, but it is accepted as the
  // default, which is how the faces come to be faceted without a usable layout.
  ASSERT_EQ(facet_set_default_layout(empty), 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.facet(solid), 0);
    EXPECT_EQ(facet_last_error(), MSG_FACET_LAYOUT_NO_POSITION);
    for (Face *face : solid.faces) {
      int flag = 1;
      facet_face_has_mesh(face, &flag);
      EXPECT_EQ(flag, 0);
    }
  }
  // Null restores the built-in layout. The same body then facets, which shows that the failed
  // attempts left nothing behind that blocks a later one.
  ASSERT_EQ(facet_set_default_layout(nullptr), 1);
  EXPECT_EQ(facet_body(solid.body), 1);
  EXPECT_EQ(facet_last_error(), 0);
}

// A face that gets no mesh fails its entry with the reason, here a face without a surface.
TEST_F(FacetEntryTest, AFaceLeftWithoutAMeshFailsItsEntry) {
  Face *bare = new Face(nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(facet_face_entry(bare, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(facet_last_error(), MSG_FACET_FACE_NO_SURFACE);
  // Starts at 1 so that the 0 read back proves the failed face was really reported as having no
  // mesh.
  int flag = 1;
  facet_face_has_mesh(bare, &flag);
  EXPECT_EQ(flag, 0);
}

// A code raised below a gathering or discarding entry is kept too.
TEST_F(FacetEntryTest, EveryEntryKeepsTheCodeItCaught) {
  const CubeModel solid = cube_build(true);
  ASSERT_EQ(facet_body(solid.body), 1);
  // Closes the step while the meshes are still attached, so the discard below has attributes to
  // remove and no step to record their removal in.
  change_step_end(1, 0);
  // Outside a step the attribute changes of a discard are refused.
  EXPECT_EQ(facet_discard_body(solid.body), 0);
  EXPECT_NE(facet_last_error(), 0);
  // The new step lets the same discard succeed and clear the code, and it is also the step in
  // which TearDown stops the layer.
  change_step_begin(0);
  EXPECT_EQ(facet_discard_body(solid.body), 1);
  EXPECT_EQ(facet_last_error(), 0);
}

TEST_F(FacetEntryTest, AnErrorBelowAnExportedFunctionComesBackAsZero) {
  FacetSettings *s = nullptr;
  ASSERT_EQ(facet_settings_create(&s), 1);
  change_step_end(1, 0);
  // Outside a step every logged change is refused: the refusal must not reach the host.
  EXPECT_EQ(facet_settings_set(s, 1, 2, 3, 4, 5, 6, 7, 8, 9), 0);
  EXPECT_EQ(facet_set_face_settings(cube.faces[0], s), 0);
  // The refused call must not leave a half-made attribute on the face.
  EXPECT_EQ(facet_settings_attribute(cube.faces[0]), nullptr);
  change_step_begin(0);
}

}  // namespace

namespace {

TEST(FacetEntryStart, StartingOutsideAStepIsRefusedAndLeavesItUnstarted) {
  model_test_reset();
  // No step is open after the reset, so the start is refused. The checks that follow make sure it
  // left no flag, built-in settings or option behind.
  EXPECT_EQ(facet_init(), 0);
  EXPECT_EQ(g_facet_initialised, 0);
  EXPECT_EQ(g_facet_builtin_settings, nullptr);
  EXPECT_EQ(option_find("opt_facet_no_merge"), nullptr);
  change_step_begin(0);
  // The same call succeeds inside a step, so an earlier refusal does not prevent a later start.
  EXPECT_EQ(facet_init(), 1);
  EXPECT_EQ(facet_term(), 1);
  change_step_end(1, 0);
  facet_library_init();
  model_test_reset();
}

}  // namespace
