#pragma once
// The parameter-plane image of a space curve lying on a surface, as a cubic spline.

class CurveDef;
class SurfaceAdaptor;
struct ParamCurveData;

// A planar cubic in surface's parameter plane following curve over [a, b]: the curve sampled by
// the turning of its tangent, each sample's foot parameters joined to the next by the cubic
// Hermite segment of their parameter derivatives. Periodic or closed when the curve is and its
// ends at a and b meet within g_resolution, else open.
ParamCurveData *fit_param_curve_on_surface(const CurveDef *curve, double a, double b,
                                           SurfaceAdaptor *surface);
