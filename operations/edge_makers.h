#pragma once
// Free-standing edges from plain geometric data. Each maker creates the curve entity, the vertices
// on new point entities and the edge (sense 0, along the curve) and nothing else: the edge has no
// half-edges, and the caller links it into a wire or loop. Points in model units, angles in radians.

class Edge;
struct Point3;
struct Vector3;

// A straight edge from start to end. The two vertices are distinct even for coincident points,
// whose line then has the null direction.
Edge *make_straight_edge(const Point3 *start, const Point3 *end);

// An arc of the ellipse about centre in the plane of normal, with major_axis (its length the first
// radius) and radius_ratio the second radius over the first, from start_angle to end_angle: polar
// angles from the major axis. Ends closer than g_resolution share one vertex (a closed edge).
// Null, making nothing, when the major axis is further from perpendicular to the normal than
// g_direction_tolerance.
Edge *make_ellipse_edge(const Point3 *centre, const Vector3 *normal, const Vector3 *major_axis, double radius_ratio,
                        double start_angle, double end_angle);
