#pragma once
// The fixed numbers of the body intersection, in one place (the wall surfaces through an edge
// curve keep theirs with their construction). Tests assert what these numbers are
// for (hits apart by more than the resolution stay apart, a tie of directions goes to curvature),
// never their values.
#include <numbers>

// Point-on-surface tolerance of a vertex tested against a partner face (the surface test widens
// it to g_resolution); also the range that a vertex's hit attribute records, so that a vertex
// attribute is told apart from an edge's by its range alone.
constexpr double k_bi_vertex_test_value = 1.0e-12;

// The edge parameter a wire vertex records on a side where its point lies on no model edge.
constexpr double k_bi_vertex_param = 0.0;
// The parameter of the two hit records of a curve end point: such a record lies on no edge, so
// its parameter is never compared with an edge's.
constexpr double k_bi_hit_pair_param = 0.0;

// The side test orders the faces of a fan by the atan2 angle about the wire edge, in
// [k_bi_angle_bottom, k_bi_angle_top]. The search starts above the whole range so that the
// first face met is always taken.
constexpr double k_bi_angle_top = std::numbers::pi;
constexpr double k_bi_angle_bottom = -std::numbers::pi;
constexpr double k_bi_angle_start = 2.0 * std::numbers::pi;
// Angles closer than this are a tie that the normal curvatures decide.
constexpr double k_bi_angle_tolerance = 1.0e-9;
// Two surfaces whose normal curvatures along an edge differ by k part within the resolution
// over an angle of about sqrt(k x resolution x factor): the angular width of a curvature tie.
constexpr double k_bi_curvature_factor = 2.0;

// Where between two hits the stretch of a curve is tested against a face, as the factor of the
// sum of their parameters: the midpoint.
constexpr double k_bi_between_factor = 0.5;
// Point-on-curve tolerance of a curve end tested against a model edge (widened to g_resolution
// by the curve test).
constexpr double k_bi_on_curve_tolerance = 1.0e-12;
// The period a curve definition reports when it is not periodic.
constexpr double k_bi_no_period = 0.0;

