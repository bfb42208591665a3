// The hooks' answers until the modelling operations install theirs: the face's untransformed
// surface at the edge point, oriented by the face's sense, the result carried through the
// transform. Parameter-curve hints are not used.
#include "curveint/half_edge_surface.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/surfaces/surface_def.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/surface_entity.h"
#include "runtime/error.h"
#include "runtime/message_codes.h"

namespace {

const Face *half_edge_face(const HalfEdge *half_edge, int not_loop_code, int no_face_code) {
  const Loop *loop = half_edge->loop();
  if (loop == nullptr) raise_error(not_loop_code);
  if (loop->face == nullptr || loop->face->surface == nullptr) raise_error(no_face_code);
  return loop->face;
}

Vector3 *face_surface_normal_at(Vector3 *out, const HalfEdge *half_edge, double t, const Transform *tr,
                              const SurfaceDef *surface) {
  Point3 p;
  half_edge_point_at(&p, half_edge, t, nullptr);
  int sense = 0;
  if (surface == nullptr) {
    const Face *face = half_edge_face(half_edge, MSG_HALF_EDGE_OWNER_NOT_LOOP, MSG_HALF_EDGE_NO_FACE);
    surface = face->surface->definition();
    sense = face->sense();
  }
  UnitVector3 normal;
  surface->normal_at_point(&normal, &p, nullptr);
  if (sense == 1) unit3_neg(normal, normal);
  unit3_transform(normal, normal, tr);
  return &(*out = normal);
}

double face_normal_curvature_at(const HalfEdge *half_edge, double t, const Transform *tr, const SurfaceDef *surface) {
  (void)tr;  // curvature is unchanged by a rigid placement
  Point3 p;
  half_edge_point_at(&p, half_edge, t, nullptr);
  int sense = 0;
  if (surface == nullptr) {
    const Face *face =
        half_edge_face(half_edge, MSG_HALF_EDGE_NO_FACE_FOR_CURVATURE, MSG_HALF_EDGE_NO_FACE_FOR_CURVATURE);
    surface = face->surface->definition();
    sense = face->sense();
  }
  UnitVector3 tangent;
  half_edge_tangent_at(&tangent, half_edge, t, nullptr);
  const Vector3 direction = tangent;
  const double k = surface->normal_curvature(&p, &direction, nullptr);
  return sense == 1 ? -k : k;
}

}  // namespace

// Constant-initialised, so the hooks hold these before any static constructor runs.
HalfEdgeSurfaceNormal g_he_surface_normal_at = face_surface_normal_at;
HalfEdgeNormalCurvature g_he_normal_curvature_at = face_normal_curvature_at;
