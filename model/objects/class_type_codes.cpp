/*
 * Defines the cells that type checks compare against; registration writes a code through the
 * address it is given, so a class refused as a duplicate leaves its cell at the starting value.
 */
#include "model/objects/class_type_codes.h"

#include "model/objects/model_object.h"

int g_type_code_body = TYPE_CODE_UNREGISTERED;
int g_type_code_region = TYPE_CODE_UNREGISTERED;
int g_type_code_shell = TYPE_CODE_UNREGISTERED;
int g_type_code_face = TYPE_CODE_UNREGISTERED;
int g_type_code_edge = TYPE_CODE_UNREGISTERED;
int g_type_code_half_edge = TYPE_CODE_UNREGISTERED;
int g_type_code_wire = TYPE_CODE_UNREGISTERED;
int g_type_code_vertex = TYPE_CODE_UNREGISTERED;
int g_type_code_face_group = TYPE_CODE_UNREGISTERED;
int g_type_code_loop = TYPE_CODE_UNREGISTERED;
int g_type_code_point_entity = TYPE_CODE_UNREGISTERED;
int g_type_code_plane_surface = TYPE_CODE_UNREGISTERED;
int g_type_code_transform_entity = TYPE_CODE_UNREGISTERED;
