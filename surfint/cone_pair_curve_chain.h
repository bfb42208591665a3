#pragma once
// Whether the fitted curves of a cone pair leave no gap: a curve the fit broke where its samples
// did not settle would otherwise come back as pieces with the band between them missing.
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/box3.h"

// Raises 18008 when an end of a fitted (spline) curve of list has no end point record, does not
// lie outside box or on its boundary (null: no limit), and meets no other end of a fitted curve
// within ten fit tolerances. Lines and conics end only at end point records or at infinity.
void ssi_cone_curves_check_chain(const SurfaceIntersection *list, const Box3 *box);
