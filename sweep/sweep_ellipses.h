#pragma once
// Two ellipse constructions of the sweep: the path of one point about a revolution axis, and the
// right section of an elliptic cylinder.

class EllipseDef;
class PlaneDef;
struct Point3;

// The ellipse similar to path (same normal and radius ratio, centre on path's axis) passing
// through p: the path that p takes when it is carried along path's shape.
EllipseDef *sweep_circle_through_point(EllipseDef *out, const EllipseDef *path, const Point3 *p);

// The orthogonal projection of ellipse onto plane: centre projected, normal the plane's, axes the
// principal directions of the projected shape (major first, ratio at most one).
EllipseDef *ellipse_project_to_plane(EllipseDef *out, const EllipseDef *ellipse, const PlaneDef *plane);
