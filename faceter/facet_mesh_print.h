#pragma once
// Debug print of meshes, polygons and vertices: each vertex is listed once with all its layout
// fields, so that meshes of two runs compare. A null stream prints nothing.

#include <cstdio>

#include "faceter/facet_field.h"
#include "faceter/facet_layout.h"
#include "faceter/facet_mesh.h"

// Option bits of g_fct_print_options.
constexpr int FCT_PRINT_WARN = 1;  // asks for a warning only; never stored
constexpr int FCT_PRINT_ALT_HEADERS = 2;
constexpr int FCT_PRINT_BY_POLYGON = 4;
constexpr int FCT_PRINT_GROUPING = 8;
constexpr int FCT_PRINT_LABEL_COUNT = 15;
constexpr int FCT_PRINT_LABEL_OBJECT = 11;
constexpr int FCT_PRINT_LABEL_GROUP = 14;
// A vertex with this many holders or more gets no number in a mesh print.
constexpr int FCT_PRINT_MAX_VERTEX_USES = 255;

extern int g_fct_print_options;
extern int g_fct_print_counter;  // index of the next printed mesh or polygon
extern int g_fct_print_grouping;
extern int g_fct_print_group_index;
extern int g_fct_print_saved_counter;
extern const char *g_fct_print_label;
extern const char *const k_fct_print_labels[FCT_PRINT_LABEL_COUNT];

// The type name of the object in a FACET_OBJECT field; the model side installs it, since the core
// does not know model objects. Without one, objects print as a fixed text.
using FctObjectNameFn = const char *(*)(const void *object);
FctObjectNameFn fct_print_set_object_namer(FctObjectNameFn namer);

void fct_print_mesh(FILE *stream, FacetMesh *mesh);
void fct_print_polygon(FILE *stream, FacetPolygon *polygon, const FacetLayout *layout);
// The first polygon of the record, with the layout its first word names.
void fct_print_mesh_as_polygon(FILE *stream, FacetMesh *record);
// 0 for a null vertex, else 1.
int fct_print_vertex(FILE *stream, const FacetLayout *layout, FacetVertex *vertex);
void fct_print_field_names(FILE *stream, const FacetLayout *layout, const char *separator);
void fct_print_values(FILE *stream, int type, int count, int offset, FacetVertex *vertex);
void fct_print_trailer(FILE *stream, const char *label, int index);
void fct_print_group_begin();
void fct_print_group_end(FILE *stream);
void fct_print_index_list(FILE *stream, int first, int last);
void fct_print_set_options(int bits);
void fct_print_clear_options(int bits);
void fct_print_set_name(const char *text);
void fct_print_set_second_name(const char *text);
// Checks that b is reached from a along the records' next links (their first word); reports on
// the error stream when it is not.
void fct_ring_check_print(void *a, void *b);
