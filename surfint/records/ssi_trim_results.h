#pragma once
// Pruning of a surface intersection list against the caller's box of interest.
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/values/box3.h"

// A curve parameter range no longer than this counts as unbounded or degenerate: such a curve is
// never removed and all its turning points are candidates for splitting.
constexpr double SSI_MIN_RANGE_LENGTH = 1.0e-12;

// Removes (destroys and frees) the curve records that lie wholly outside box, and gives each curve
// that sticks out of it the ascending parameters of its axis turning points outside the box as
// split parameters. Point and coincidence records, records that already have split parameters
// and every record under a null box pass unchanged; the order is kept. Returns the new head.
SurfaceIntersection *ssi_trim_results(SurfaceIntersection *list, const Box3 *box);
