/*
 * Checks the faceting settings object by itself: its defaults, change recording, reference count,
 * comparison, merging, cloning, printing and saving. Most tests use a fixture whose step is rolled
 * back, so the objects they make need no cleanup. The FacetSettingsLog tests open and close their
 * own steps instead, because they need an object that is committed before the step being undone,
 * and they lose it in a last kept step. The save test runs once per file encoding.
 */
#include "faceter/host/facet_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/objects/change_step.h"
#include "runtime/settings/tolerance.h"
#include "tests/geometry/entities/entity_save_test_support.h"
#include "tests/model/objects/change_log_record_count.h"
#include "tests/model/objects/model_step_fixture.h"

namespace {

using FacetSettingsTest = RolledBackStepTest;

TEST_F(FacetSettingsTest, NewObjectHoldsTheDefaults) {
  FacetSettings *s = new FacetSettings;
  EXPECT_EQ(s->ref_count, 1);
  EXPECT_EQ(s->editing, 0);
  EXPECT_EQ(s->min_level, 0);
  EXPECT_EQ(s->max_level, 0);
  EXPECT_EQ(s->output_mode, 0);
  EXPECT_EQ(s->view_deviation, k_settings_default_view_deviation);
  EXPECT_EQ(s->model_deviation, k_settings_default_limit);
  EXPECT_EQ(s->aspect_limit, k_settings_default_aspect);
  // The arguments are minimum and maximum level, view, silhouette and model deviation, normal
  // angle, minimum edge, aspect limit and output mode. Neighbouring floats convert silently if
  // swapped.
  FacetSettings *given = new FacetSettings(1, 2, 0.5f, 0.25f, 0.125f, 15.0f, 0.01f, 4.0f, 3);
  EXPECT_EQ(given->normal_angle, 15.0f);
  EXPECT_EQ(given->output_mode, 3);
  EXPECT_EQ(given->ref_count, 1);
}

// A setter backs the object up before its first change in a step, and later changes in that step
// add no record. Five setter calls inside the editing bracket therefore make one record, and
// undoing it restores all the fields at once, the editing flag included.
TEST(FacetSettingsLog, OneEditBracketMakesOneRecordAndRollsBackWhole) {
  model_test_reset();
  change_step_begin(0);
  FacetSettings *s = new FacetSettings;
  change_step_end(1, 0);

  ChangeLog *log = change_step_begin(0);
  s->set_editing(1);
  s->set_model_deviation(0.5f);
  s->set_max_level(7);
  s->set_output_mode(2);
  s->set_editing(0);
  EXPECT_EQ(record_count(log), 1);
  EXPECT_EQ(s->max_level, 7);
  change_step_end(0, 1);
  EXPECT_EQ(s->model_deviation, k_settings_default_limit);
  EXPECT_EQ(s->max_level, 0);
  EXPECT_EQ(s->output_mode, 0);
  EXPECT_EQ(s->editing, 0);

  // The same holds without the bracket: two plain setter calls still leave one record.
  log = change_step_begin(0);
  s->set_min_level(1);
  s->set_min_edge(0.25f);
  EXPECT_EQ(record_count(log), 1) << "the first change of an object in a step backs it up once";
  change_step_end(0, 1);
  EXPECT_EQ(s->min_level, 0);

  change_step_begin(0);
  s->lose();
  change_step_end(1, 0);
  model_test_reset();
}

TEST_F(FacetSettingsTest, LoseDropsOneReferenceAndTheLastLosesTheObject) {
  FacetSettings *s = new FacetSettings;
  s->ref_count = 2;  // held by two attributes
  s->lose();
  EXPECT_EQ(s->ref_count, 1) << "still alive";
  s->lose();  // lost with change recording: the step's roll-back brings it back and frees it
}

// The float offsets stay clear of exactly one resolution, where rounding to float could decide the
// answer. Comparing in both orders shows that the result is symmetric. Null equals nothing, not
// even null.
TEST_F(FacetSettingsTest, EqualComparesIntsExactlyAndFloatsWithinResolution) {
  FacetSettings *a = new FacetSettings(0, 3, 0.5f, 0, 0.1f, 0, 0, 0, 1);
  struct Case {
    const char *what;
    int max_level, output_mode;
    float model_deviation;
    int expected;
  };
  const Case cases[] = {
      {"same values", 3, 1, 0.1f, 1},
      {"half a resolution off", 3, 1, static_cast<float>(0.1f + 0.5 * g_resolution), 1},
      {"ten resolutions off", 3, 1, static_cast<float>(0.1f + 10 * g_resolution), 0},
      {"other output mode", 3, 2, 0.1f, 0},
      {"other level", 4, 1, 0.1f, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FacetSettings *b = new FacetSettings(0, c.max_level, 0.5f, 0, c.model_deviation, 0, 0, 0, c.output_mode);
    EXPECT_EQ(FacetSettings::equal(a, b), c.expected);
    EXPECT_EQ(FacetSettings::equal(b, a), c.expected);
  }
  EXPECT_EQ(FacetSettings::equal(a, a), 1);
  EXPECT_EQ(FacetSettings::equal(a, nullptr), 0);
  EXPECT_EQ(FacetSettings::equal(nullptr, a), 0);
  EXPECT_EQ(FacetSettings::equal(nullptr, nullptr), 0);
}

// Levels 0 and 2 give 2, and 3 and 5 give 5. For limits zero means off: 0.2 and 0.5 give 0.2, 0
// and 0.3 give 0.3, 0.1 and 0 give 0.1, and two zeros stay zero. The first argument is changed in
// place, and a null on either side answers 0.
TEST_F(FacetSettingsTest, MergeTakesLargerIntsAndSmallerGivenLimits) {
  FacetSettings *a = new FacetSettings(0, 3, 0.2f, 0, 0.1f, 10.0f, 0, 0, 1);
  const FacetSettings *b = new FacetSettings(2, 5, 0.5f, 0.3f, 0, 20.0f, 0, 0, 0);
  EXPECT_EQ(FacetSettings::merge(a, b), 1);
  EXPECT_EQ(a->min_level, 2);
  EXPECT_EQ(a->max_level, 5);
  EXPECT_EQ(a->view_deviation, 0.2f);
  EXPECT_EQ(a->model_deviation, 0.1f) << "a zero limit never replaces a given one";
  EXPECT_EQ(a->silhouette_deviation, 0.3f) << "a given limit replaces one that is off";
  EXPECT_EQ(a->normal_angle, 10.0f);
  EXPECT_EQ(a->min_edge, 0.0f);
  EXPECT_EQ(FacetSettings::merge(a, nullptr), 0);
  EXPECT_EQ(FacetSettings::merge(nullptr, b), 0);
}

// A merge has to back up its target like the setters do. Unrecorded, the maximum level would stay
// at 5 after the roll-back instead of returning to 3.
TEST(FacetSettingsLog, MergeIsUndoneByRollBack) {
  model_test_reset();
  change_step_begin(0);
  FacetSettings *a = new FacetSettings(0, 3, 0.2f, 0, 0.1f, 0, 0, 0, 0);
  FacetSettings *b = new FacetSettings(0, 5, 0.1f, 0, 0, 0, 0, 0, 2);
  change_step_end(1, 0);
  change_step_begin(0);
  FacetSettings::merge(a, b);
  EXPECT_EQ(a->max_level, 5);
  change_step_end(0, 1);
  EXPECT_EQ(a->max_level, 3);
  EXPECT_EQ(a->view_deviation, 0.2f);
  EXPECT_EQ(a->output_mode, 0);
  change_step_begin(0);
  a->lose();
  b->lose();
  change_step_end(1, 0);
  model_test_reset();
}

TEST_F(FacetSettingsTest, CloneCopiesValuesWithOneReference) {
  FacetSettings *s = new FacetSettings(1, 4, 0.5f, 0.25f, 0.125f, 15.0f, 0.01f, 4.0f, 2);
  // A count other than 1 on the source shows that the clone starts its own count. The comparison
  // below still answers 1, so equality ignores the count.
  s->ref_count = 3;
  FacetSettings *copy = FacetSettings::clone(s);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, s);
  EXPECT_EQ(FacetSettings::equal(copy, s), 1);
  EXPECT_EQ(copy->ref_count, 1);
  EXPECT_EQ(copy->editing, 0);
  EXPECT_EQ(FacetSettings::clone(nullptr), nullptr);
}

TEST_F(FacetSettingsTest, PrintGivesOneLabelledLinePerField) {
  auto printed = [](const FacetSettings *s) {
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    FacetSettings::print(s, out);
    // The stream must be closed before text and size are read, because open_memstream brings them
    // up to date on a flush or close. The buffer then belongs to the caller, hence the free.
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
  };
  // Nine significant digits are enough to identify a float, which is why 0.01f shows as
  // 0.00999999978 while 0.125 prints short.
  EXPECT_EQ(printed(new FacetSettings(1, 4, 0.5f, 0.25f, 0.125f, 15.0f, 0.01f, 4.0f, 2)),
            "reference count 1\nminimum level 1\nmaximum level 4\nview deviation 0.5\n"
            "silhouette deviation 0.25\nmodel deviation 0.125\nnormal angle 15\n"
            "minimum edge 0.00999999978\naspect limit 4\noutput mode 2\n");
  EXPECT_EQ(printed(nullptr), "facet settings: none\n");
}

class FacetSettingsSave : public entity_save_test::EntitySaveTest {};

// Values are compared with EXPECT_EQ rather than within a tolerance, so a single lost bit in an
// encoding fails the test.
TEST_P(FacetSettingsSave, RoundTripsEveryValueExactly) {
  // Floats that no short decimal gives back: the record must carry the float's exact value.
  FacetSettings *s = new FacetSettings(2, 9, 0.1f, 1.0f / 3.0f, 1e-7f, 17.3f, 0.0f, 3.7f, 3);
  // The source is saved with a count of 4 and the restored object with 1, yet the bytes must
  // match, so the count cannot show in the record.
  s->ref_count = 4;
  const std::string bytes = entity_save_test::save_one(s, GetParam().text);
  auto *back = static_cast<FacetSettings *>(entity_save_test::restore_one(bytes, GetParam().text));
  ASSERT_NE(back, nullptr);
  // The cast above is unchecked, so the type code is asserted before any settings field is read.
  ASSERT_EQ(back->type_code(0), g_type_code_facet_settings);
  EXPECT_EQ(back->min_level, 2);
  EXPECT_EQ(back->max_level, 9);
  EXPECT_EQ(back->view_deviation, 0.1f);
  EXPECT_EQ(back->silhouette_deviation, 1.0f / 3.0f);
  EXPECT_EQ(back->model_deviation, 1e-7f);
  EXPECT_EQ(back->normal_angle, 17.3f);
  EXPECT_EQ(back->min_edge, 0.0f);
  EXPECT_EQ(back->aspect_limit, 3.7f);
  EXPECT_EQ(back->output_mode, 3);
  EXPECT_EQ(back->ref_count, 1) << "a restored object holds only its own reference";
  EXPECT_EQ(back->editing, 0);
  EXPECT_EQ(entity_save_test::save_one(back, GetParam().text), bytes) << "save, restore, save: same bytes";
}

INSTANTIATE_TEST_SUITE_P(Encodings, FacetSettingsSave, ::testing::ValuesIn(entity_save_test::k_encodings),
                         entity_save_test::encoding_test_name);

}  // namespace
