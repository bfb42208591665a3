#pragma once
// Free-standing edges from plain geometric data. Each maker creates the curve entity, the vertices
// on new point entities and the edge (sense 0, along the curve) and nothing else: the edge has no
// half-edges, and the caller links it into a wire or loop. Points in model units, angles in radians.

class Edge;
struct SplineCurveData;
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

// An edge on the spline curve of data, which it takes over; start and end (each may be null: the
// curve's end of range) are taken as given. Ends closer than g_resolution share one vertex.
Edge *make_spline_edge(SplineCurveData *data, const Point3 *start, const Point3 *end);
// make_spline_edge on a copy of data; the caller keeps data.
Edge *make_spline_edge_copy(const SplineCurveData *data, const Point3 *start, const Point3 *end);
// An edge on a spline through the points (within fit_tolerance of them, exactly through them for
// 0), with optional end tangents, from the first point to the last; 102003 for fewer than two
// distinct points.
Edge *make_interpolated_edge(int count, const Point3 points[], const Vector3 *start_tangent,
                             const Vector3 *end_tangent, double fit_tolerance);
