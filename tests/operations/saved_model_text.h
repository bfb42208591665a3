#pragma once
// The text model file an object saves to, for comparing a model before a step and after the step
// is rolled back. No step may be open: the save runs in a committed step of its own.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "model/files/model_file.h"
#include "model/objects/change_step.h"
#include "model/objects/model_object.h"
#include "tests/runtime/output_capture.h"

inline std::string saved_text(ModelObject *object) {
  change_step_begin(0);
  FILE *file = std::tmpfile();
  EXPECT_EQ(save_object(file, 1, object), 1);
  std::string bytes = test_stream_contents(file);
  std::fclose(file);
  change_step_end(1, 0);
  return bytes;
}
