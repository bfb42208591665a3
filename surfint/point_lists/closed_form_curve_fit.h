#pragma once
// Intersection curves known in closed form, fitted as splines: every sample is exact, so refining
// a sample evaluates the form again and only projects the point onto both surfaces for its
// parameters.
#include <functional>

#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/surface_def.h"

// The point and derivative of a closed-form curve at parameter t.
using ClosedFormCurve = std::function<void(double t, Point3 *point, Vector3 *derivative)>;

// The intersection curve of a and b fitted at g_fit_tolerance through count + 1 evenly spaced
// samples of form over [low, high]. Only a failed allocation leaves no fit, which raises
// MSG_OPERATION_FAILED rather than answering a miss.
SplineCurveDef *ssi_fit_closed_form(const ClosedFormCurve &form, double low, double high, int count,
                                    const SurfaceDef *a, const SurfaceDef *b);
