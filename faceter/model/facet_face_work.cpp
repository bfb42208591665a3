/*
 * Holds the working values shared while one face is faceted, and empties the two work rings, whose
 * count and cursor index go to -1 once their elements are deleted.
 */
#include "faceter/model/facet_face_work.h"

#include "faceter/model/facet_face_records.h"

int g_face_reversed = 0;
int g_face_border_flags = 0;
FacetParamBox g_face_param_box{0.0, 0.0, 0.0, 0.0};
PtrRing g_facet_vertex_points;
int g_face_seam_split[2] = {0, 0};
int g_face_shared_vertex = 0;
PtrRing g_face_work_points(&k_ptr_ring_boundary_points);
PtrRing g_face_work_edge_points(&k_ptr_ring_edge_points);

void facet_face_work_release() {
  g_face_work_points.delete_all();
  g_face_work_points.count = -1;
  g_face_work_points.cursor_index = -1;
  g_face_work_edge_points.delete_all();
  g_face_work_edge_points.count = -1;
  g_face_work_edge_points.cursor_index = -1;
}
