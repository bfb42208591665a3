// Stand-ins, replaced by the face restructuring operations when they land; each is weak so that
// the real one wins at link time.
//
// face_assign_surface fits nothing: with a definition the face keeps its surface entity or gets
// one of it, with sense 0; without one the face is only listed. edge_align_param_curves only
// drops the edge's cached parameter range by setting its vertices again.
#include "geometry/entities/definition_entity_factory.h"
#include "model/objects/object_list.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "operations/face_surface_assignment.h"

__attribute__((weak)) int face_assign_surface(Face *face, const SurfaceDef *surface, ObjectList *faces) {
  int assigned = 0;
  if (surface != nullptr) {
    if (face->surface == nullptr) face->set_surface(surface_def_make_entity(surface));
    face->set_sense(0);
    assigned = face->surface != nullptr ? 1 : 0;
  }
  if (faces != nullptr) faces->add(face);
  return assigned;
}

__attribute__((weak)) void edge_align_param_curves(Edge *edge) {
  edge->set_start_vertex(edge->start_vertex);
  edge->set_end_vertex(edge->end_vertex);
}
