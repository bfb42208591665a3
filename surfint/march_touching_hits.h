#pragma once
// Touching hits of a marcher's line: where the other surface is nearly tangent to the first, a
// line passing within the resolution of the intersection curve is reported as touching the other
// surface over a spread, whether it misses the curve, touches it or crosses it twice, and a
// crossing beside the line's end is reported at the end.

struct IntersectionPoint;
class CurveDef;
class SurfaceDef;

// The hits of line against other (analytic; a spline's list is returned as it is), mended where
// the surfaces nearly touch: a spread touching hit along which other's signed distance keeps one
// sign beyond rounding is dropped (the line misses the curve); a crossing reported at both ends
// of a closed line is kept at the low end; a crossing reported at an end whose sign change lies
// a little inside, within the resolution of other, is moved there. Takes over the list and
// returns the new one.
IntersectionPoint *march_resolve_touching_hits(IntersectionPoint *hits, const CurveDef *line,
                                               const SurfaceDef *other);
