#pragma once
// The polygon output builder: everything the core produces reaches a FacetMesh through it. A
// producer opens the output, then per polygon begins it, adds its vertices in boundary order and
// ends it; polygons with fewer than three vertices or no plane are undone.
// The state is process-wide: one output at a time.

#include "faceter/facet_layout.h"
#include "faceter/facet_mesh.h"

extern FacetLayout *g_fct_current_layout;
extern FacetLayout *g_fct_previous_layout;
extern int g_fct_layout_depth;  // 0, 1 or 2
extern FacetMesh *g_fct_output_mesh;
extern FacetPolygon *g_fct_current_polygon;
extern const void *g_fct_polygon_tag;
extern int g_fct_default_tag_mode;
// The tag of polygons begun in default-tag mode without a polygon tag.
extern const void *const k_fct_default_polygon_tag;

// Back to the start state (no layout, output, polygon or tag); run by the context start-up.
void fct_output_builder_reset();

// Only one earlier layout is remembered.
void fct_layout_push(FacetLayout *layout);
FacetLayout *fct_layout_pop();
// A vertex of the current layout with count 0, or null without a layout or when the pool gives
// nothing.
FacetVertex *fct_vertex_new();
void fct_set_default_tag_mode(int flag);
void fct_set_polygon_tag(const void *tag);

// 1, or 0 when an output mesh is open already or no mesh record can be had.
int fct_output_begin();
// 1 when a polygon is open for vertices (new, or reused while empty), else 0.
int fct_polygon_begin();
// Appends (or inserts before the first) a use of the vertex, raising its count with its sign.
// 0 without an open polygon, for a null vertex, or when no use record can be had.
int fct_polygon_add_vertex(FacetVertex *vertex);
int fct_polygon_add_vertex_front(FacetVertex *vertex);
// Removes the first use, lowering its vertex's count towards zero (the vertex stays).
void fct_polygon_drop_first();
// A kept polygon goes to the open mesh (result null) or, with no mesh open, to the caller.
FacetPolygon *fct_polygon_end();
// The finished mesh, or null when it holds no polygon (it is then freed) or none is open.
FacetMesh *fct_output_end();
