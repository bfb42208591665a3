#pragma once
// The pair routines behind ssi_intersect, one per pair of surface kinds. A routine for two
// different kinds takes the surface of the lower kind first and swapped = 1 when the caller's A
// is its second argument; whatever the order, its records are expressed for the caller's A and B.
// Every routine takes the box of interest last (null: no limit) and returns a list the caller owns.
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/values/box3.h"

class ConeDef;
class PlaneDef;
class SphereDef;
class TorusDef;

// A line, a coincidence record or null; the box only tightens the parallel test.
SurfaceIntersection *ssi_plane_plane(const PlaneDef *a, const PlaneDef *b, const Box3 *box);
// A circle or a touching point, trimmed to the box, or null.
SurfaceIntersection *ssi_plane_sphere(const PlaneDef *plane, const SphereDef *sphere, int swapped,
                                      const Box3 *box);
// A circle (trimmed to the box), a touching point or a coincidence record, or null.
SurfaceIntersection *ssi_sphere_sphere(const SphereDef *a, const SphereDef *b, const Box3 *box);

SurfaceIntersection *ssi_plane_cone(const PlaneDef *plane, const ConeDef *cone, int swapped, const Box3 *box);
SurfaceIntersection *ssi_plane_torus(const PlaneDef *plane, const TorusDef *torus, int swapped,
                                     const Box3 *box);
SurfaceIntersection *ssi_plane_spline(const PlaneDef *plane, const SurfaceDef *spline, int swapped,
                                      const Box3 *box);
SurfaceIntersection *ssi_cone_cone(const ConeDef *a, const ConeDef *b, const Box3 *box);
SurfaceIntersection *ssi_cone_sphere(const ConeDef *cone, const SphereDef *sphere, int swapped,
                                     const Box3 *box);
SurfaceIntersection *ssi_cone_torus(const ConeDef *cone, const TorusDef *torus, int swapped, const Box3 *box);
SurfaceIntersection *ssi_cone_spline(const ConeDef *cone, const SurfaceDef *spline, int swapped,
                                     const Box3 *box);
SurfaceIntersection *ssi_sphere_torus(const SphereDef *sphere, const TorusDef *torus, int swapped,
                                      const Box3 *box);
SurfaceIntersection *ssi_sphere_spline(const SphereDef *sphere, const SurfaceDef *spline, int swapped,
                                       const Box3 *box);
SurfaceIntersection *ssi_torus_torus(const TorusDef *a, const TorusDef *b, const Box3 *box);
SurfaceIntersection *ssi_torus_spline(const TorusDef *torus, const SurfaceDef *spline, int swapped,
                                      const Box3 *box);
SurfaceIntersection *ssi_spline_spline(const SurfaceDef *a, const SurfaceDef *b, const Box3 *box);

// The records the pair routines share: the coincidence of the whole surfaces (REL_ON everywhere,
// no curve, no end points) of the given kind, and an isolated touching point with the kind and
// both halves' codes of each surface for the caller's A and B.
SurfaceIntersection *ssi_coincidence_record(int kind);
SurfaceIntersection *ssi_touching_point_record(const Point3 &at, int kind, int code_a, int code_b);
// Gives both halves of the record the code of A and of B.
void ssi_set_relation_codes(SurfaceIntersection *record, int code_a, int code_b);
// The contact plane of surfaces touching along a line of the given direction, through the point
// at, with the normal n of one of them there: the plane through the line across n. New, the
// caller's.
PlaneDef *ssi_contact_plane(const Point3 &at, const UnitVector3 &direction, const UnitVector3 &n);
