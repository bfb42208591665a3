#pragma once
// The curves of a straight segment sweep's lateral and far edges: the path one profile vertex
// takes, and the image of one profile edge at the end of the segment. Each returns a new curve the
// caller owns, or null where the caller decides.

#include "runtime/values/vector_types.h"

class CurveDef;
class HalfEdge;
class SurfaceDef;
struct Box3;

// The curve swept by the profile half-edge's end vertex V along the path copy, from V away along
// the path (path_start: the path's start point; direction: its start tangent). first_open: the
// first visit of an open profile, where the chord from the vertex before to V stands for the
// half-edge; count: the half-edges of the profile ring. degenerate is set for an elliptic path,
// so that null then means V lies on the axis. Raises 300006, 300022, 300025, 300027, 300028.
CurveDef *sweep_side_curve_general(const HalfEdge *profile, const HalfEdge *path, const Point3 *path_start,
                                   const UnitVector3 *direction, int *degenerate, int first_open, int count,
                                   double measure);

// The far curve of the profile half-edge: where its side surface meets the end surface, from the
// far point far_end of its end vertex to that of its start vertex. square: the profile plane and
// the end plane are the same plane moved. The profile's successor is by then the lateral leaving
// its end vertex. Raises 300008 when the surfaces do not meet or meet only in points.
CurveDef *sweep_side_curve(SurfaceDef *side, SurfaceDef *end, const Point3 *far_end, const HalfEdge *path,
                           const HalfEdge *profile, int square, Box3 *box, double measure);

// The curve where side meets end through the point: the only one when they meet in one curve, else
// the one that passes through it; null when none does. The caller owns the curve. Raises 300008
// when the surfaces do not meet or meet there only in a point.
CurveDef *sweep_section_through(SurfaceDef *side, SurfaceDef *end, const Point3 *through, Box3 *box);
