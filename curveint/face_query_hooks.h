#pragma once
// The face queries of the modelling operations that this layer's closest points, areas, rays and
// containment use: whether a point lies in a face and the pieces of curves inside a face (a face's
// iso-parameter lines come through g_operation_workers). They belong to the operations above this
// layer, which install them at load; a call before that raises 2001, the work not done.

class Face;
class SurfaceDef;
struct CurveSurfaceHitHolder;
struct Param2;
struct Point3;
struct SurfaceIntersection;
struct Transform;

// The answers of point in face.
enum PointInFaceCode : int {
  PIF_UNDECIDED = 0,
  PIF_INSIDE = 1,
  PIF_ON_BOUNDARY = 2,
  PIF_OUTSIDE = 3,
};

struct FaceQueryHooks {
  int (*point_in_face)(const Point3 *point, Face *face, const Transform *t, const Param2 *hint);
  SurfaceIntersection *(*clip_curve_to_face)(Face *face, const Transform *t, const SurfaceDef *face_surface,
                                             const SurfaceDef *cutter, SurfaceIntersection *records,
                                             CurveSurfaceHitHolder **holders);
  void (*clip_free_records)(SurfaceIntersection *records);
  void (*clip_free_holders)(CurveSurfaceHitHolder *holders);
};

extern FaceQueryHooks g_face_query_hooks;

// Each calls the installed query (see its declaration in the operations' faces), raising 2001 when
// none is installed.
int hooked_point_in_face(const Point3 *point, Face *face, const Transform *t, const Param2 *hint);
SurfaceIntersection *hooked_clip_curve_to_face(Face *face, const Transform *t, const SurfaceDef *face_surface,
                                               const SurfaceDef *cutter, SurfaceIntersection *records,
                                               CurveSurfaceHitHolder **holders);
void hooked_clip_free_records(SurfaceIntersection *records);
void hooked_clip_free_holders(CurveSurfaceHitHolder *holders);
