#pragma once
// Whether a point lies inside a body, a region or a shell, on its boundary or outside: a ray is
// fired from the point towards a test point on the shell and the first thing it hits (a face, an
// edge or a vertex) is classified from the geometry around the hit. Errors of the classification
// (26002 nothing hit, 26005 no test point on a surface kind, 26006 a hit of another class) are
// raised, never answered.
#include <cstdio>

#include "runtime/values/vector_types.h"

class Body;
class Edge;
class Face;
class HalfEdge;
class Region;
class Shell;
class SurfaceDef;
class TraceOption;
class Vertex;
struct RayHit;
struct RayQuery;

enum ContainmentResult : int {
  CONTAINMENT_UNCLASSIFIED = 0,  // a face hit that ray firing left unclassified
  CONTAINMENT_INSIDE = 1,
  CONTAINMENT_ON = 2,
  CONTAINMENT_OUTSIDE = 3,
};

// Square of the angle under which a curve of curvature k stays within the resolution, per unit of
// k * g_resolution: the sagitta of a chord at angle a is about a^2 / (2k).
constexpr double CONTAINMENT_CURVATURE_FACTOR = 2.0;

extern TraceOption trace_containment;

// p in model space; the body's transform is undone first.
int point_in_body(const Point3 *p, Body *body);
int point_in_region(const Point3 *p, Region *region);
// The shell's box is tested first only when check_box is 1.
int point_in_shell(const Point3 *p, Shell *shell, int check_box);

// A point on the shell to aim rays at; near (or null) prefers an edge near it.
Point3 *shell_test_point(Point3 *out, Shell *shell, const Point3 *near);
Edge *shell_find_test_edge(Shell *shell, int kind, const Point3 *near);
// 1 when the search can stop with *out; otherwise *first, *best and *out keep the nearest so far.
int face_find_test_edge(Face *face, int kind, const Point3 *near, int *first, double *best, Edge **out);
// 26005 for a kind without a test point.
Point3 *surface_test_point(Point3 *out, const SurfaceDef *surface);

int classify_ray_hit(const RayQuery *ray, const RayHit *hit);
int classify_face_hit(const RayQuery *ray, const RayHit *hit, const Face *face);
int classify_edge_hit(const RayQuery *ray, const RayHit *hit, Edge *edge);
int classify_vertex_hit(const RayQuery *ray, const RayHit *hit, Vertex *vertex);

// The surface normal at the point, negated for a face of sense exactly 1.
UnitVector3 *face_normal_at_point(UnitVector3 *out, const Face *face, const Point3 *p);
// The curve's unit tangent at the point, negated when the half-edge's sense differs from its edge's.
UnitVector3 *half_edge_tangent_at_point(UnitVector3 *out, const HalfEdge *half_edge, const Point3 *p);
// The face surface's normal curvature along dir at p, negated for a face of sense 1 and again
// when dn > g_direction_tolerance.
double face_normal_curvature_along(const Face *face, const HalfEdge *half_edge, const Point3 *p, double dn,
                                   const Vector3 *dir, double t);
// |v|, negated when v . ref < -g_direction_tolerance.
double signed_length_along(const Vector3 *v, const Vector3 *ref);

void containment_print(int result, FILE *stream);
