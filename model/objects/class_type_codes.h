#pragma once
// Type-code cells of the classes that argument checks and type dispatch test against. Each cell
// holds TYPE_CODE_UNREGISTERED until its class's registration writes it (model_class.h); the
// classes' own headers come later in the layering than the checks that name them.

#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

extern int g_type_code_body;
extern int g_type_code_region;
extern int g_type_code_shell;
extern int g_type_code_face;
extern int g_type_code_edge;
extern int g_type_code_half_edge;
extern int g_type_code_wire;
extern int g_type_code_vertex;
extern int g_type_code_face_group;
extern int g_type_code_loop;
extern int g_type_code_point_entity;
extern int g_type_code_plane_surface;  // tested at level 2, below the surface entity
extern int g_type_code_transform_entity;

KERNEL_EXPORT_END
