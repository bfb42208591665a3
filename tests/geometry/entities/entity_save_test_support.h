#pragma once
// The frame of the entity save tests: every model version in every encoding, whole objects saved
// to and restored from temporary files, and a fixture that sets the version and encoding of its
// parameter and makes every object inside one open step, discarded with it.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/recount_uses.h"
#include "model/objects/change_step.h"
#include "runtime/settings/named_option.h"
#include "tests/runtime/output_capture.h"

namespace entity_save_test {

struct Encoding {
  const char *name;
  int text;
  int minor;  // of major 1
  int untagged_binary;
};

inline const Encoding k_encodings[] = {
    {"text 105", 1, 5, 1},   {"text 104", 1, 4, 1},   {"text 103", 1, 3, 1},
    {"text 102", 1, 2, 1},   {"binary 105", 0, 5, 1}, {"binary 104", 0, 4, 1},
    {"binary 103", 0, 3, 1}, {"binary 102", 0, 2, 1}, {"tagged 105", 0, 5, 0},
};

// The encoding's name as a test name: blanks made underscores.
inline std::string encoding_test_name(const ::testing::TestParamInfo<Encoding> &info) {
  std::string name = info.param.name;
  for (char &c : name) c = c == ' ' ? '_' : c;
  return name;
}

inline std::string save_one(ModelObject *object, int text) {
  FILE *file = std::tmpfile();
  EXPECT_EQ(save_object(file, text, object), 1);
  std::string bytes = test_stream_contents(file);
  std::fclose(file);
  return bytes;
}

inline ModelObject *restore_one(const std::string &bytes, int text) {
  FILE *file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  ModelObject *object = restore_object(file, text);
  std::fclose(file);
  return object;
}

// Every object made inside one open step, discarded with it.
class EntitySaveTest : public ::testing::TestWithParam<Encoding> {
 protected:
  void SetUp() override {
    change_abort_open_steps();
    set_save_version(1, GetParam().minor);
    opt_save_untagged_binary.set_int(GetParam().untagged_binary);
    g_recount_uses = 0;
    change_step_begin(0);
  }
  void TearDown() override {
    change_step_end(0, 1);
    ms_set_current(nullptr);
    g_save_version = 0;
    g_save_major = 0;
    g_save_minor = 0;
    opt_save_untagged_binary.set_int(1);
    g_recount_uses = 0;
  }
};

}  // namespace entity_save_test
