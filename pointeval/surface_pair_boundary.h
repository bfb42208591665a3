#pragma once
// The boundary walk of the general surface-pair intersector: each boundary side of one surface
// intersected with the other surface, its hits classified and filed.

// t moved by whole periods to within g_direction_tolerance of [low, high], then clamped to it.
double periodic_param_into_range(double t, double period, double low, double high);
