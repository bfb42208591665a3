#pragma once
// The points where an analytic surface's parameterisation degenerates: a cone's apex, a sphere's
// two poles, the two points where a self-intersecting torus's tube meets its axis.

class Face;
class SurfaceDef;
struct Point3;
struct Transform;

// The number of singular points (0, 1 or 2), written to points[0] and points[1] in that order.
int surface_singular_points(const SurfaceDef *surface, Point3 points[2]);
// True when the point lies within g_resolution of one of the surface's singular points.
bool surface_is_singular_point(Point3 point, const SurfaceDef *surface);
// Splits each boundary edge of the face at the surface's singular points that lie inside it (the
// points taken into the face's frame by the inverse of placement, when given), so that each
// becomes a vertex; true when some edge was split.
bool face_split_edges_at_singular_points(const SurfaceDef *surface, Face *face, const Transform *placement);

class TraceOption;

// Level 30: each evaluator made.
extern TraceOption trace_singular_points;

// The face's surface as it is used: a new heap definition of its surface entity moved by placement
// (null: none) and reversed when the face's sense is 1; the caller deletes it. Null for a null
// face or a face without surface.
SurfaceDef *face_surface_evaluator(const Face *face, const Transform *placement);
