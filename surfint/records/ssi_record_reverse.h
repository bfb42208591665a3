#pragma once
// Turning an intersection record to run the other way along its curve.
#include "geometry/surfaces/surface_intersection_record.h"

// The curve reversed, its end points exchanged with their parameters found again on the reversed
// curve (a closed loop from a point back to it keeps one period), and each surface's codes moved
// to the other half, since left and right exchange. A record without a curve is left alone.
void ssi_reverse_record(SurfaceIntersection *record);

// Reverses a crossing record whose curve runs against nA x nB of a and b, judged at the middle of
// its range, giving it the codes of a crossing along nA x nB.
void ssi_orient_along_normals(SurfaceIntersection *record, const SurfaceDef *a, const SurfaceDef *b);

// Makes the records of a pair routine that took the surfaces in the other order the caller's: the
// two surfaces' codes and contact codes exchanged, and each curve turned to run along nA x nB,
// which moves every code to the other half and the end points to the other ends.
void ssi_exchange_surfaces(SurfaceIntersection *list);
