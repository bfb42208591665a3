#pragma once
// Fixtures of the model tests: a change step open around the test, or the unit cube made and
// committed before it.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/objects/change_step.h"
#include "model/objects/model_object.h"
#include "tests/model/objects/test_widget.h"
#include "tests/model/topology/cube_fixture.h"

// The step is committed when the test ends.
class CommittedStepTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    change_step_begin(0);
  }
  void TearDown() override {
    change_step_end(1, 0);
    ModelTest::TearDown();
  }
};

// The step is rolled back when the test ends, taking the test's objects with it.
class RolledBackStepTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    change_step_begin(0);
  }
  void TearDown() override {
    change_step_end(0, 1);
    ModelTest::TearDown();
  }
};

// The unit cube, built and committed in a step of its own; no step is open when the test begins.
class CubeTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    change_step_begin(0);
    cube = cube_build();
    change_step_end(1, 0);
  }
  CubeModel cube;
};

// What the object's debug_print writes.
inline std::string debug_printed(const ModelObject *object) {
  char *text = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&text, &size);
  object->debug_print(stream);
  std::fclose(stream);
  std::string result(text, size);
  std::free(text);
  return result;
}
