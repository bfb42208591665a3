// Stand-in, replaced by the face restructuring operations when its worker lands; weak so that the
// real one wins at link time.
//
// edge_align_param_curves only drops the edge's cached parameter range by setting its vertices
// again.
#include "model/topology/edge.h"
#include "operations/face_surface_assignment.h"

__attribute__((weak)) void edge_align_param_curves(Edge *edge) {
  edge->set_start_vertex(edge->start_vertex);
  edge->set_end_vertex(edge->end_vertex);
}
