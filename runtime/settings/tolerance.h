#pragma once
// The kernel's process-wide tolerances, handed to the spline library at every entry notification.

// Distance below which two positions are the same point (a plain distance; squared where
// compared with squared distances).
extern double g_resolution;
// Lengths of directions, angles and parameters: a vector shorter than this has no direction.
extern double g_direction_tolerance;
// Relative accuracy of numerical methods.
extern double g_numeric_tolerance;
// Accuracy to which fitted curves and surfaces approximate their data.
extern double g_fit_tolerance;
