// Stand-ins for workers whose layers are not built yet. Each is weak, so the layer's own
// definition replaces it at link time; until then the work is reported as not done.
#include "model/objects/operation_workers.h"

#include "runtime/error.h"
#include "runtime/message_codes.h"

__attribute__((weak)) int face_closest_point(const Point3 *, Face *, Point3 *, Transform *) { return 0; }
__attribute__((weak)) Transform *object_body_transform(ModelObject *) { return nullptr; }
__attribute__((weak)) void face_iso_curves_u(double, Face *, Transform *, ObjectList *) {
  raise_error(MSG_OPERATION_FAILED);
}
__attribute__((weak)) void face_iso_curves_v(double, Face *, Transform *, ObjectList *) {
  raise_error(MSG_OPERATION_FAILED);
}
__attribute__((weak)) void vertex_collect_edges(Vertex *, ObjectList *) { raise_error(MSG_OPERATION_FAILED); }
__attribute__((weak)) void body_reverse_wires(Body *) { raise_error(MSG_OPERATION_FAILED); }
__attribute__((weak)) Body *face_extract_to_body(Face *) { return nullptr; }
