#pragma once
// The fixture of the geometry entity tests: the change log left empty, with history keeping off,
// around every test, objects made in committed steps, and objects destroyed outside any step.

#include <gtest/gtest.h>

#include <utility>

#include "model/objects/change_history.h"
#include "model/objects/change_record.h"
#include "model/objects/change_step.h"
#include "model/objects/model_object.h"

class EntityStepTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    change_abort_open_steps();
    set_keep_history(0);
    change_history_close();
  }
  // Made in a committed step, so that later steps change the object rather than create it.
  template <class T, class... Args>
  static T *make_committed(Args &&...args) {
    change_step_begin(0);
    T *object = new T(std::forward<Args>(args)...);
    change_step_end(1, 0);
    return object;
  }
  // Destroys an object outside any step, once no log refers to it.
  static void discard(ModelObject *object) {
    reset();
    set_change_logging(0);
    object->change_record = nullptr;
    object->destroy(DESTROY_FREE_MEMORY);
    set_change_logging(1);
  }
};
