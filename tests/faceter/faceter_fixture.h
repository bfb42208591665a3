#pragma once
// Shared fixture of the faceter core tests: every test starts from a freshly started core and
// ends with every pool and block given back.

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>

#include "faceter/facet_field.h"
#include "faceter/facet_layout.h"
#include "faceter/facet_memory.h"
#include "faceter/facet_mesh.h"
#include "faceter/facet_output_builder.h"
#include "faceter/facet_pool.h"
#include "faceter/facet_transform.h"

// A heap gate that refuses while g_refuse_heap is set.
inline bool g_refuse_heap = false;
inline int refusing_gate(size_t) { return g_refuse_heap ? 1 : 0; }

class FaceterCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fct_core_init();
    fxform_module_init();
    fct_output_builder_reset();
    fct_mem_set_gate(refusing_gate);
    g_refuse_heap = false;
  }

  void TearDown() override {
    g_refuse_heap = false;
    fct_mem_set_gate(nullptr);
    fct_output_builder_reset();
    fct_core_term();
    fxform_module_term();
    fct_layouts_term();
    fct_fields_term();
    fct_pool_release_all();
    EXPECT_EQ(g_fct_block_count, 0);
    EXPECT_EQ(g_fct_free_block_count, 0);
  }

 public:
  static FacetLayout *layout_of(std::initializer_list<int32_t> ids) {
    FacetLayout *layout = nullptr;
    EXPECT_EQ(fct_layout_get(static_cast<int>(ids.size()), ids.begin(), &layout), 1);
    return layout;
  }

  // A vertex of the layout at the position, with the given count.
  static FacetVertex *vertex_at(FacetLayout *layout, double x, double y, double z, int32_t count = 0) {
    FacetVertex *v = fct_vertex_alloc(layout);
    EXPECT_NE(v, nullptr);
    v->count = count;
    v->position[0] = x;
    v->position[1] = y;
    v->position[2] = z;
    for (double &p : v->projected) p = 0.0;
    return v;
  }

  // Builds a mesh of the layout from polygons given as vertex lists, through the builder.
  static FacetMesh *build_mesh(FacetLayout *layout,
                               std::initializer_list<std::initializer_list<FacetVertex *>> polygons) {
    fct_layout_push(layout);
    EXPECT_EQ(fct_output_begin(), 1);
    for (const auto &polygon : polygons) {
      EXPECT_EQ(fct_polygon_begin(), 1);
      for (FacetVertex *v : polygon) EXPECT_EQ(fct_polygon_add_vertex(v), 1);
      EXPECT_EQ(fct_polygon_end(), nullptr);
    }
    FacetMesh *mesh = fct_output_end();
    fct_layout_pop();
    return mesh;
  }
};
