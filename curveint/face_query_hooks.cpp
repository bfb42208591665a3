/*
 * Forwards four face queries through one shared table of function pointers. Each wrapper passes
 * its table entry through the same null check, then calls it with its own arguments unchanged and
 * hands back whatever it returns.
 */
#include "curveint/face_query_hooks.h"

#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

FaceQueryHooks g_face_query_hooks = {};

namespace {

template <class Hook>
Hook installed(Hook hook) {
  // The check runs at every call and on one entry alone, so a partly filled table still serves the
  // queries it holds.
  if (hook == nullptr) raise_error(MSG_OPERATION_FAILED);
  return hook;
}

}  // namespace

int hooked_point_in_face(const Point3 *point, Face *face, const Transform *t, const Param2 *hint) {
  return installed(g_face_query_hooks.point_in_face)(point, face, t, hint);
}

SurfaceIntersection *hooked_clip_curve_to_face(Face *face, const Transform *t, const SurfaceDef *face_surface,
                                               const SurfaceDef *cutter, SurfaceIntersection *records,
                                               CurveSurfaceHitHolder **holders) {
  return installed(g_face_query_hooks.clip_curve_to_face)(face, t, face_surface, cutter, records, holders);
}

void hooked_clip_free_records(SurfaceIntersection *records) {
  installed(g_face_query_hooks.clip_free_records)(records);
}

void hooked_clip_free_holders(CurveSurfaceHitHolder *holders) {
  installed(g_face_query_hooks.clip_free_holders)(holders);
}
