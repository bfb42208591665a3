#pragma once
// The fixed factors of imprinting intersection edges on a body. Tolerances proper come from the
// kernel's process-wide values (g_resolution, g_direction_tolerance); these only scale them.

// Two directions leaving a vertex whose angles about the surface normal differ by less than this
// (radians) are not told apart by angle alone: their curvatures on the surface decide.
constexpr double k_imprint_angle_tolerance = 1.0e-6;

// Scales the curvature tolerance sqrt(|g1 - g2| g_resolution k) between two curvature measures:
// the angle below which a pair of tangent directions is ordered by curvature grows with the square
// root of their curvature difference, as the gap between two tangent arcs does.
constexpr double k_imprint_curvature_factor = 1.0e2;
