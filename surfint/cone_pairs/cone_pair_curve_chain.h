#pragma once
// Whether the fitted curves of a cone pair are a whole answer: a curve the fit broke where its
// samples did not settle would otherwise come back as pieces with the band between them missing,
// and one fitted so far out that the coordinates' rounding exceeds the fit tolerance would stray
// from the cones.
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/values/box3.h"

class SurfaceDef;

// Raises 18008 when an end of a fitted (spline) curve of list has no end point record, does not
// lie outside box or on its boundary (null: no limit), and meets no other end of a fitted curve
// within ten fit tolerances; or when a sample of a fitted curve (eight in each span of its spline)
// lies farther than the fit tolerance from a or b. Lines and conics end only at end point records
// or at infinity.
void ssi_cone_curves_check(const SurfaceIntersection *list, const SurfaceDef *a, const SurfaceDef *b,
                           const Box3 *box);
