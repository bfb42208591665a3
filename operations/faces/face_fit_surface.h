#pragma once
// Spline faces fitted to their loops: the parameter-plane image of each loop made continuous
// across a periodic surface's seam, and the face's surface replaced by the part of it that the
// loops use, with a small margin, when that part is smaller than the surface.

class Body;
class Face;
class Loop;
class ParamCurveEntity;
class SplineSurface;
class SurfaceDef;
class TraceOption;
struct ParamBox;

extern TraceOption trace_face_fit_surface;

// face_fit_surface for every face of the body in shell order.
void body_fit_face_surfaces(Body *body);
// The face when it got a new surface, else null: a face that is not on a parametric surface,
// has a half-edge without a parameter curve or would not shrink is left unchanged. A parameter
// curve moved across the seam is copied first when a half-edge outside the loop shares it.
// 37001 when a parameter curve cannot be cut to its edge's range.
Face *face_fit_surface(Face *face);
// A new spline surface entity (no uses) on the part of the spline surface inside box grown by a
// model-space margin; null for another kind or when the box does not make the surface smaller.
SplineSurface *spline_surface_for_box(const SurfaceDef *surface, const ParamBox *box);
// 1 when every use of the parameter curve is by a half-edge of the loop.
int param_curve_used_only_in_loop(const ParamCurveEntity *curve, Loop *loop);
