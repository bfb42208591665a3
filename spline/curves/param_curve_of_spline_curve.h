#pragma once
// The image of a spline curve lying on a spline surface in the surface's parameter plane, over
// the curve's parameters [a, b]: an exact straight line for a straight curve on a surface of the
// straight-line forms, else a curve through samples taken with care at the seams of closed
// surfaces, or null when no sampling keeps the image within g_fit_tolerance of the curve. The trailing ints of the four makers are passed on and not used.

#include <cstdio>

struct ParamCurveData;
struct SplineCurveData;
struct SplineSurfaceData;
struct ParamSamples;

// The result's closure is the curve's when that is open, closed or periodic.
ParamCurveData *param_curve_of_spline_curve(SplineCurveData *curve, double a, double b,
                                            SplineSurfaceData *surface, int, int);
// Surface form 1: the 2-D line between the images of C(a) and C(b); other curves by samples.
ParamCurveData *param_line_on_form1_surface(SplineCurveData *curve, double a, double b,
                                            SplineSurfaceData *surface, int, int);
// Surface forms 2 and 3: as form 1, but a line starting on the seam keeps that seam parameter.
ParamCurveData *param_line_on_form23_surface(SplineCurveData *curve, double a, double b,
                                             SplineSurfaceData *surface, int, int);
// Through evenly spaced samples: ten, then denser until the image at the midpoints between
// samples lies within g_fit_tolerance of the curve at the same parameter, up to a cap; there the
// image is kept when it lies within g_fit_tolerance of the curve as a curve, else null.
ParamCurveData *param_curve_by_samples(SplineCurveData *curve, double a, double b,
                                       SplineSurfaceData *surface, int, int);
// Fills sample index at C(t): point, unit tangent, the seam-resolved parameters unwrapped against
// sample index - 1 and their parameter-plane direction. position: 0 first, 1 last, -1 others.
void param_curve_sample(SplineSurfaceData *surface, double t, SplineCurveData *curve,
                        ParamSamples *samples, int index, int position);
// The signed count and every sample's point, tangent, parameters and direction.
void point_set_debug_print(const ParamSamples *samples, FILE *stream);
