// Installs the face queries the interrogation layer below reaches through its hooks.
#include "curveint/face_query_hooks.h"
#include "operations/faces/curve_face_clip.h"
#include "operations/faces/point_in_face.h"

namespace {

const bool g_face_queries_installed = [] {
  g_face_query_hooks.point_in_face = point_in_face;
  g_face_query_hooks.clip_curve_to_face = clip_curve_to_face;
  g_face_query_hooks.clip_free_records = clip_free_records;
  g_face_query_hooks.clip_free_holders = clip_free_holders;
  return true;
}();

}  // namespace
