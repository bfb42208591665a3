/*
 * Gives the tolerances their starting values, which are constants and so are set before static
 * constructors run.
 */
#include "runtime/settings/tolerance.h"

double g_resolution = 1.0e-8;
double g_direction_tolerance = 1.0e-11;
double g_numeric_tolerance = 1.0e-13;
double g_fit_tolerance = 1.0e-6;
