#pragma once
// The knot spans of a spline surface holder, read from its knot vectors: per direction the number
// of spans of positive length inside the parameter range, and the interval of the index-th one
// (0 the first). Repeated knots bound no span of their own, so index i of u and j of v name one
// patch of the surface.

struct Interval;
struct SplineSurfaceData;

// 0 for a null holder.
int spline_surface_span_count_u(const SplineSurfaceData *data);
int spline_surface_span_count_v(const SplineSurfaceData *data);
// The empty interval for a null holder or an index outside the spans.
Interval &spline_surface_span_u(Interval &out, int index, const SplineSurfaceData *data);
Interval &spline_surface_span_v(Interval &out, int index, const SplineSurfaceData *data);
