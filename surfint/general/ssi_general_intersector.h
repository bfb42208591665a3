#pragma once
// The general intersector of the surface pairs that involve a spline surface. Named options choose
// the road: on (as registered at load), the second intersector, its result given end points and
// tested for coincidence; off, the spline marcher over the surface-pair march problem, whose list
// is returned as it comes. The options, registered in this order and
// removed in the reverse order at unload:
//   "ssi_analytic_second" (boolean, 1)  a spline surface against an analytic one
//   "ssi_spline_second"   (boolean, 1)  two spline surfaces
//   "march_start_step"    (double, SSI_MARCH_START_STEP) the angle setting of the start-point choice
// An option counts as on only while it is boolean and non-zero: given an integer other than 0 and
// 1 it has become an integer option and is off.
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/values/box3.h"
#include "runtime/values/intersection_point.h"

class NamedOption;
class SurfaceDef;

constexpr double SSI_MARCH_START_STEP = 1.0;

extern NamedOption opt_ssi_analytic_second;
extern NamedOption opt_ssi_spline_second;
extern NamedOption opt_march_start_step;

// s the spline surface, q the other; swapped = 1 when s is the caller's B. Takes the hints over
// (on the marching road the seeds on s, with only s's side active) and frees every one. The records are
// for the caller's order; the caller trims them to the box.
SurfaceIntersection *ssi_general_one_spline(const SurfaceDef *s, const SurfaceDef *q, int swapped,
                                            IntersectionPoint *hints, const Box3 *box);
SurfaceIntersection *ssi_general_two_splines(const SurfaceDef *a, const SurfaceDef *b, const Box3 *box);

// Gives every open curve record without an end point one at that end of its parameter curve's
// range (param_curve_a, else param_curve_b); a record with neither, or a periodic one, stays.
SurfaceIntersection *ssi_add_end_points(SurfaceIntersection *list);
// The list unchanged when no record has a REL_ON code; one coincidence record (no curve, four
// REL_ON codes, the kind of the coincident records) in its place when every record that has a code
// is coincident and of one kind; 20008 when coincident records mix kinds or come with crossing or
// touching codes. An empty list gives null.
SurfaceIntersection *ssi_check_coincidence(SurfaceIntersection *list);
