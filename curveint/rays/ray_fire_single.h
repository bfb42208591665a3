#pragma once
// The pieces of the single-object ray tests (ray_fire_face, ray_fire_edge and ray_fire_vertex,
// declared with the walk in ray_fire.h): the curve tests of a free edge and the placing of a hit on
// an edge or its end vertices.
class CurveDef;
class Edge;
class EllipseDef;
class LineDef;
struct RayHit;
struct RayQuery;

// The parameter scale of the ray's line: one, so that its parameters are ray parameters.
constexpr double RAY_K_LINE = 1.0;
// The middle of an edge's parameter range, and the mean of an ellipse's two radii.
constexpr double RAY_K_MID = 0.5;
// The sign threshold that turns a circle's tangent point toward the ray.
constexpr double RAY_K_ZERO = 0.0;
// A face box met over a stretch shorter than RAY_K_SHORT resolutions is intersected over the
// stretch widened by RAY_K_LOW resolutions at its start and RAY_K_HIGH at its end.
constexpr double RAY_K_SHORT = 10.0;
constexpr double RAY_K_LOW = -10.0;
constexpr double RAY_K_HIGH = 10.0;

// 1 when t lies in the edge's parameter range: open on a curve without period, on a periodic
// curve half-open (the start in) after moving t by whole periods. A null evaluator: the edge's
// curve oriented with the edge.
int ray_param_in_edge(Edge *edge, double t, const CurveDef *evaluator);
// The hit at edge parameter a and ray parameter t: on the start or end vertex within the
// resolution of its parameter (a periodic curve's a brought into range by whole periods first),
// else on the edge when a is in its range; none behind the start by tol or more.
RayHit *ray_hit_on_edge(double a, double t, double tol, Edge *edge, int kind);
// The curve tests of a free edge; each curve oriented with the edge.
RayHit *ray_fire_line_edge(RayQuery *query, const LineDef *line, Edge *edge);
RayHit *ray_fire_ellipse_edge(RayQuery *query, const EllipseDef *ellipse, Edge *edge);
RayHit *ray_fire_spline_edge(RayQuery *query, const CurveDef *curve, Edge *edge);
