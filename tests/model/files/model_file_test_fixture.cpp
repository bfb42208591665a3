/*
 * Opens the change step last and closes it first, inside the settings resets and ModelTest's own
 * set-up.
 */
#include "tests/model/files/model_file_test_fixture.h"

#include "model/objects/change_step.h"

void ModelFileTest::SetUp() {
  ModelTest::SetUp();
  model_file_settings_reset();
  change_step_begin(0);
}

void ModelFileTest::TearDown() {
  change_step_end(0, 1);
  model_file_settings_reset();
  ModelTest::TearDown();
}
