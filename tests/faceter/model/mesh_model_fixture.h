#pragma once
// Fixture of the mesh handle and export list tests: a started core inside a change step (layout
// objects are model objects), rolled back when the test ends, and a unit square of two triangles
// that share the diagonal's two vertices.

#include <gtest/gtest.h>

#include "faceter/facet_context.h"
#include "faceter/facet_loop.h"
#include "tests/faceter/faceter_fixture.h"
#include "tests/model/objects/model_step_fixture.h"

class MeshModelTest : public RolledBackStepTest {
 protected:
  void SetUp() override {
    fct_core_init();
    fct_loop_module_init();
    fct_context_module_init();
    fct_output_builder_reset();
    RolledBackStepTest::SetUp();
  }
  void TearDown() override {
    RolledBackStepTest::TearDown();
    fct_output_builder_reset();
    fct_context_module_term();
    fct_loop_module_term();
    fct_core_term();
    fct_layouts_term();
    fct_fields_term();
    fct_pool_release_all();
  }

  static FacetLayout *layout_of(std::initializer_list<int32_t> ids) { return FaceterCoreTest::layout_of(ids); }

  // Triangles (0,0,0) (1,0,0) (1,1,0) and (0,0,0) (1,1,0) (0,1,0); offset shifts every x.
  static FacetMesh *square(FacetLayout *layout, double offset = 0.0) {
    FacetVertex *a = FaceterCoreTest::vertex_at(layout, offset + 0, 0, 0);
    FacetVertex *b = FaceterCoreTest::vertex_at(layout, offset + 1, 0, 0);
    FacetVertex *c = FaceterCoreTest::vertex_at(layout, offset + 1, 1, 0);
    FacetVertex *d = FaceterCoreTest::vertex_at(layout, offset + 0, 1, 0);
    return FaceterCoreTest::build_mesh(layout, {{a, b, c}, {a, c, d}});
  }
};
