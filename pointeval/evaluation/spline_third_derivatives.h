#pragma once
// Positions and derivatives up to the third order of spline surfaces and spline curves, straight
// from the spline library, and the knot search that keeps sampling steps inside one span.
// Every output may be null; the highest order computed is that of the last output given.

#include "runtime/values/param2.h"
#include "spline/surfaces/spline_surface_data.h"

struct Point3;
struct Vector3;
struct SplineCurveData;
class SplineCurveDef;

// S, (Su, Sv), (Suu, Suv, Svv) and (Suuu, Suuv, Suvv, Svvv) at uv, periodic directions wrapped
// into range, from the spline library's basis functions of the span (its work area is shared
// by every evaluation). 103002 for a holder without surface.
void spline_surface_third_derivatives(const Param2 &uv, SplineSurfaceData *surface,
                                      Point3 *position, Vector3 first[2], Vector3 second[3],
                                      Vector3 third[4]);

// uv moved by whole periods into [first knot, last knot) of each periodic direction.
inline Param2 spline_surface_wrap_param(const Param2 &uv, const SplineSurfaceData *surface) {
  Param2 out;
  return SplineSurfaceData::wrap_params(out, uv, surface);
}

// The curve at t in the definition's own sense of travel. More than g_direction_tolerance past
// an end of a curve without period the curve goes on along its end tangent: second and third
// derivatives are zero there. 102005 for a definition without spline data.
void spline_curve_third_derivatives(const SplineCurveDef *curve, double t, Point3 *position,
                                    Vector3 *first, Vector3 *second, Vector3 *third);

// The spline at t, a periodic one wrapped into its range; outside an open spline's range its
// end span goes on. 102005 without spline data.
void spline_curve_derivatives(double t, const SplineCurveData *spline, Point3 *position,
                              Vector3 *first, Vector3 *second, Vector3 *third);

// The first knot of the curve beyond a by more than g_direction_tolerance, or b when that knot
// comes within the tolerance of b, lies past it, or there is none.
double spline_curve_next_knot(const SplineCurveDef *curve, double a, double b);
