#pragma once
// The faceter's entry layer started inside a change step that is rolled back,
// with the settings and refaceting the body tests share.
#include <gtest/gtest.h>

#include "faceter/facet_pool.h"
#include "faceter/host/facet_entry.h"
#include "faceter/host/facet_entry_discard.h"
#include "faceter/host/facet_library.h"
#include "faceter/host/facet_settings.h"
#include "model/topology/body.h"
#include "tests/model/objects/model_step_fixture.h"

class FacetInStepTest : public RolledBackStepTest {
protected:
  void SetUp() override {
    RolledBackStepTest::SetUp();
    ASSERT_EQ(facet_init(), 1);
  }
  void TearDown() override {
    EXPECT_EQ(facet_term(), 1);
    RolledBackStepTest::TearDown();
    fct_pool_release_all();
    facet_library_init();
  }
  // Triangles within the model deviation d, nothing else in force.
  static FacetSettings *triangles(double d) {
    FacetSettings *s = nullptr;
    facet_settings_create(&s);
    facet_settings_set(s, 0.0, 0.0, d, 0.0, 0.0, 0.0, 0, 0, 1);
    return s;
  }
  // The body faceted afresh under the settings. Edges keep their points while a
  // face around them holds facets: all go, for the new limit.
  static void refacet(Body *body, FacetSettings *settings) {
    ASSERT_EQ(facet_set_body_settings(body, settings, 0), 1);
    ASSERT_EQ(facet_discard_body(body), 1);
    ASSERT_EQ(facet_body(body), 1);
  }
};
