#pragma once
// Torus and torus: the configurations answered in closed form, and the tangent surface of a torus
// at a point of its axis that the crossings at an apex are found from.
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/box3.h"

class SurfaceDef;
class TorusDef;

// Below this |axis . normal| at a circle where coaxial tori touch, the normals lie across the axis
// and the plane of the circle is the transverse contact surface; above it, the cylinder through it.
constexpr double SSI_TORUS_NORMAL_AXIS_LIMIT = 0.70710678118654752;

// 1 when a and b are identical, coaxial, or perpendicular with one centre on the other's spine
// circle in one of the touching arrangements, with their records (possibly none) in *out; 0 when
// the general case must run (records already put in *out stay there).
int ssi_torus_torus_special(const TorusDef *a, const TorusDef *b, const Box3 *box, SurfaceIntersection **out);

// The surface tangent to the torus at p on its axis: the plane through p with the torus normal
// there, or at an apex the cone of the tube circles' tangents there, opening away from the centre
// when the major radius is positive. New, the caller's.
SurfaceDef *torus_axis_tangent_surface(const TorusDef *t, const Point3 *p);
