#pragma once
// The fixture of the boolean solid tests: the faceter started in a step of its own.
#include <gtest/gtest.h>

#include "faceter/facet_pool.h"
#include "faceter/host/facet_entry.h"
#include "faceter/host/facet_library.h"
#include "model/objects/change_step.h"
#include "tests/model/objects/model_step_fixture.h"

// Each boolean runs in its own frame, with no step open around it, so that a failed one rolls back
// only itself.
class BooleanSolidsFixture : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    change_step_begin(0);
    ASSERT_EQ(facet_init(), 1);
    change_step_end(1, 0);
  }
  void TearDown() override {
    change_step_begin(0);
    EXPECT_EQ(facet_term(), 1);
    change_step_end(1, 0);
    ModelTest::TearDown();
    fct_pool_release_all();
    facet_library_init();
  }
};
