#pragma once
// Torus and torus: the configurations answered in closed form, and the tangent surface of a torus
// at a point of its axis that the crossings at an apex are found from.
#include <vector>

#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/values/box3.h"
#include "surfint/torus_pairs/singular_point_branches.h"

class RationalPolyCurve;
class SurfaceDef;
class SurfaceMarcher;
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

// The general position: queues on the marcher (of a surface-pair problem with B active) start
// points that meet every intersection curve; returns the records it settles itself (none yet).
// Pairs whose tubes touch along circles or that share axis points raise 2001: not handled yet.
// The apexes whose branches are started go to *apexes, to check the traced answer against.
SurfaceIntersection *ssi_torus_torus_general(const TorusDef *a, const TorusDef *b, SurfaceMarcher *marcher,
                                             std::vector<SingularPointFound> *apexes);

// The points of the rational half circle over [t_lo, t_hi] where the distance to b's spine circle
// is critical (with spurious roots of the squared condition, which the caller filters), as a new
// array the caller deletes with delete[]; null when the count is 0.
int torus_spine_critical_points(const RationalPolyCurve *half, double t_lo, double t_hi, const TorusDef *b,
                                Point3 **out);
