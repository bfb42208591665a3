#pragma once
// The constants of the curve-surface intersector, by role. Lengths are in units of g_resolution
// where a name says so; the factors are of order one and were chosen for their geometric meaning.

// Tolerance handed to the surfaces' and curves' point-on tests: theirs is max(tol, g_resolution),
// so 0 means the resolution.
constexpr double CSI_ON_TOLERANCE = 0.0;

// The half-chord of a circle of radius r at depth d is sqrt(2 r d): the factor 2 of every tangent
// half-width (lines on spheres and tori, circle contacts, refined touches).
constexpr double CSI_CHORD_FACTOR = 2.0;
// The half: middles of boxes, bounds and brackets, the periodic window, the 45-degree point.
constexpr double CSI_HALF = 0.5;

// End-data curves: the least slope that counts as a crossing is sqrt(f res c), f the difference of
// the two curvatures.
constexpr double CSI_END_DATA_SLOPE_FACTOR = 2.0;

// Line-plane: the extent of a problem with an open end and no box; at most 1 the parallel test
// uses g_direction_tolerance.
constexpr double CSI_LINE_PLANE_DEFAULT_EXTENT = 1.0;
// Line-cone: lambda s1 at the apex; a meeting with lambda s1 below it lies on the other nappe.
constexpr double CSI_APEX_LIMIT = -1.0;
// The interval of the algebraic line-torus solve is widened by this many resolutions each side.
constexpr double CSI_ALGEBRAIC_WIDENING = 2.0;

// Ellipse-torus: a bounded piece shorter than this share of the period is solved on its eighths.
constexpr double CSI_TORUS_PIECE_FRACTION = 0.5;

// Tangent ranges and refinement. The curvature difference that sets a range is floored by this
// share of the largest curvature present, so that a curve bending like the surface gets a bounded
// range; and by CSI_CURVATURE_FLOOR absolutely.
constexpr double CSI_CURVATURE_SHARE = 0.01;
constexpr double CSI_CURVATURE_FLOOR = 1e-12;
// Newton steps end below this many resolutions.
constexpr double CSI_CONVERGENCE_FACTOR = 0.01;
// The additive term of a crossing's search bracket.
constexpr double CSI_BRACKET_TERM = 1.0;
// A refined touch's curvature difference is at least this many resolutions.
constexpr double CSI_TOUCH_FLOOR_FACTOR = 1.0;
// A crossing or touch that has not settled after this many steps is judged where it stands.
constexpr int CSI_REFINE_STEP_LIMIT = 50;
// The ends of a coincident piece move onto the surface in at most this many steps.
constexpr int CSI_COINCIDENT_STEP_LIMIT = 201;
// Two records at the ends of a closed curve are kept apart when their parameters differ by more
// than this share of the parameter range.
constexpr double CSI_CLOSED_ENDS_FRACTION = 0.5;
// The numerator of a torus tube's meridian curvature (1 / minor radius).
constexpr double CSI_TUBE_CURVATURE = 1.0;
// How far along a curve past the end of a coincident run it is tested for still lying in a
// surface that ends there: far above the resolution, short beside any patch.
constexpr double CSI_OFF_SURFACE_PROBE = 1.0e-5;
