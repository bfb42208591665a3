#pragma once
// Point in face: whether a point on (or very near) a face's surface lies inside the face, on its
// boundary or outside it. A ray curve of the surface is fired from the point toward a nearby
// boundary point, the face boundary is cut by a surface that holds the ray, and the state of the
// first crossing along the ray decides. Spline faces are decided in their parameter plane.
//
// Answers: PIF_INSIDE, PIF_ON_BOUNDARY (within g_resolution), PIF_OUTSIDE, or PIF_UNDECIDED when
// no crossing was found or its state was undetermined; PIF_UNDECIDED is an answer, not an error.
// all_loops 1: the given loop and every loop after it bound the face; 0: the given loop alone.
// Points and transforms are in model space (a body's placement or null); every surface
// definition passed in is the face's own, already made for the placement and the face's sense.
#include "runtime/values/param2.h"
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"

class ConeDef;
class Face;
class Loop;
class PlaneDef;
class SphereDef;
class SurfaceDef;
class TorusDef;
class TraceOption;
struct SurfaceLocalShape;

enum PointInFaceCode : int {
  PIF_UNDECIDED = 0,
  PIF_INSIDE = 1,
  PIF_ON_BOUNDARY = 2,
  PIF_OUTSIDE = 3,
};

// Level 30: arguments, the missed face box, the chosen torus sample, the spline face's
// parameter-plane image and each result.
extern TraceOption trace_point_in_face;

// hint: a starting guess for the point's parameters on a spline surface, or null. 25001 for a
// surface kind without a test; 37001 when a spline face's parameter curve cannot be cut to its
// edge.
int point_in_face(const Point3 *point, Face *face, const Transform *t, const Param2 *hint);
// The same against loop alone, as if it were its face's only boundary; shape (or null) lets a
// point outside the loop's box be answered without a ray.
int point_in_loop(const Point3 *point, Loop *loop, const Transform *t,
                  const SurfaceLocalShape *shape, const Param2 *hint);

int point_in_face_plane(const Point3 *point, Loop *first_loop, const Transform *t,
                        const PlaneDef *plane, int all_loops);
// The ray stage of the plane test, toward the boundary point nearest.
int point_in_face_plane_ray(const Point3 *point, const Point3 *nearest, Loop *first_loop,
                            const Transform *t, const PlaneDef *plane, int all_loops);
int point_in_face_cone(const Point3 *point, Loop *first_loop, const Transform *t,
                       const ConeDef *cone, int all_loops);
int point_in_face_sphere(const Point3 *point, Loop *first_loop, const Transform *t,
                         const SphereDef *sphere, int all_loops);
int point_in_face_torus(const Point3 *point, Loop *first_loop, const Transform *t,
                        const TorusDef *torus, int all_loops);
// The point given by its parameters on the spline surface.
int point_in_face_spline(const Param2 *uv, Loop *first_loop, const Transform *t,
                         const SurfaceDef *surface, int all_loops);
