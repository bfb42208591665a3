#pragma once
// Touching hits of a marcher's line: where the other surface is nearly tangent to the first, a
// line passing within the resolution of the intersection curve is reported as touching the other
// surface over a spread, whether it misses the curve, touches it or crosses it twice, and a
// crossing beside the line's end is reported at the end. There too the curve can turn within a
// box far more sharply than the box's size suggests.

struct IntersectionPoint;
class CurveDef;
class Interval;
class SurfaceDef;
struct Point3;
struct Vector3;

// The hits of line, walked over range, against other (analytic; a spline's list is returned as
// it is), mended where the surfaces nearly touch: a spread touching hit along which other's
// signed distance keeps one sign beyond rounding is dropped (the line misses the curve), and one
// along which it passes to the other sign and back by more than a share of the resolution becomes
// the two crossings at its zeros that lie on the walked line (the line crosses the curve twice;
// csi may leave the side beyond the line's end undecided); on a line
// running once round its periodic curve a crossing reported at both ends is kept at the low end; a
// crossing reported at an end whose sign change lies a little inside, within the resolution of
// other, is moved there (on such a closed line, inside either end); one whose sign change lies a
// little beyond the end, on the curve's continuation, is dropped. Takes over the list and returns
// the new one.
IntersectionPoint *march_resolve_touching_hits(IntersectionPoint *hits, const CurveDef *line, const Interval &range,
                                               const SurfaceDef *other);

// Whether the intersection of a and b between the curve points p0 and p1, with unit tangents t0
// and t1 along the chain from p0 to p1, follows the cubic arc they span closely enough for a
// fit through the two points: the arc's middle, relaxed onto both surfaces, lies within a share
// of the chord of it and the curve runs the chain's way there. Where the surfaces nearly touch,
// the curve can turn sharply between two points of one box and pass beside itself there, and a
// fit joining the points across the turn loses the curve between them.
bool march_arc_follows_curve(const SurfaceDef *a, const SurfaceDef *b, const Point3 &p0, const Vector3 &t0,
                             const Point3 &p1, const Vector3 &t1);
