#pragma once
// The fixture of the model-file tests: a change-log step is open during each test and rolled back
// after it, so every object a test makes or restores is gone when it ends; the save options and
// version are at their defaults before and after.

#include <gtest/gtest.h>

#include "tests/model/files/model_file_test_classes.h"
#include "tests/model/objects/test_widget.h"

class ModelFileTest : public ModelTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};
