#pragma once
// The fixed values of the surface marcher and of the problems that run it, in one place so that
// the marcher and its problems agree on what "no period", "no tangent" and "no normal" mean.

// The default constant: the period that means "not periodic" (compared for equality), the
// component of default tangents, directions and parameters. Zero meets every use.
constexpr double MARCH_DEFAULT_CONSTANT = 0.0;

// A join from branch A to branch B is refused when a cosine among ta . tb, ta . D and tb . D
// (D the unit chord) falls below this: zero refuses any arc that turns through a right angle.
constexpr double MARCH_JOIN_LIMIT = 0.0;
// A chord between the two branches no longer than this many resolutions is not tested: only the
// tangents must agree.
constexpr double MARCH_SHORT_CHORD_FACTOR = 10.0;

// Projection of a curve point onto a line's curve, in multiples of g_resolution: the point is on
// the line once its residual along the line is below the convergence factor, and off it once its
// distance across the line exceeds the distance factor. The distance factor is at least 1 so that
// a point within g_resolution of the line is not rejected before the projection has settled.
constexpr double MARCH_PROJECTION_CONVERGENCE_FACTOR = 1.0;
constexpr double MARCH_PROJECTION_DISTANCE_FACTOR = 100.0;
// Newton steps of that projection before it gives up, ending as off the line: the step along the
// line is clamped to the line's range, so a point far off a curved line could otherwise circle.
constexpr int MARCH_PROJECTION_MAX_STEPS = 50;

// The spread of a box's points, from which a cut at its middle is chosen, starts from the empty
// Interval (its default), which the union with the first point replaces.

// The tangent product given to curve points of kinds other than ordinary and junction, so that
// they go to neither half by their tangent; also the length that marks a missing normal.
constexpr double MARCH_ZERO_CONSTANT = 0.0;

// The share of a branch's unit parameter direction along a collapsed edge above which a branch
// of a point on that edge, cut through, is handed to the half its direction leads into.
constexpr double MARCH_ALONG_COLLAPSED_EDGE = 0.5;

// A cut at the middle of a box's points' spread that passes closer to one of them than this share
// of the spread moves to the middle of the widest gap between them.
constexpr double MARCH_CUT_CLEARANCE = 0.01;

// Nested cuts allowed below the top-level box before the marching gives up.
constexpr int MARCH_MAX_DEPTH = 25;
// The same for two analytic surfaces, whose line hits are exact to the resolution: boxes may be cut
// until they are about the resolution across, as the hairpins beside a singular point just off the
// other surface need (about two halvings for each halving of the hairpin's width).
constexpr int MARCH_ANALYTIC_MAX_DEPTH = 50;

// The default parameter range that interval_set_default gives.
constexpr double MARCH_DEFAULT_RANGE_LOW = 0.0;
constexpr double MARCH_DEFAULT_RANGE_HIGH = 1.0;

// Plane sections (outlines) of spheres, cones, tori and spline surfaces.

// On a sphere, r / D above this (D the distance of the eye) sends the eye to the inside and
// on-sphere tests first; it is also the length of w x (x axis) below which the outline circle's
// major axis is taken along w x (y axis) instead. Half: the two axes then meet w at 30 degrees
// or more.
constexpr double SECTION_SPHERE_LIMIT = 0.5;
// The length of w x n below which the circle's major axis is taken along w x (x axis) instead,
// and of (y axis) x A below which the torus's reference direction is (x axis) x A.
constexpr double SECTION_AXIS_FALLBACK_LENGTH = 1.0e-6;
// A torus view counts as along the axis when |unit(g) x A| is below sqrt(f1 g_resolution / r),
// and as across it at an apex when |unit(V) . A| rho f2 is below g_resolution.
constexpr double SECTION_TORUS_AXIS_FACTOR = 1.0;
constexpr double SECTION_TORUS_ACROSS_FACTOR = 1.0;
// A circle of the torus outline whose radius is not above this is dropped.
constexpr double SECTION_ZERO_RADIUS = 0.0;
// An outline tangent whose product with the previous tangent (or orientation measure) is below
// this is reversed, so a chain's tangents agree in direction.
constexpr double SECTION_ORIENTATION_LIMIT = 0.0;

// A touching hit of a marched line misses the curve when the other surface's signed distance
// along its spread keeps one sign by more than this share of g_resolution (the rounding of an
// analytic projection).
constexpr double MARCH_TOUCH_CONTACT_FACTOR = 1.0e-4;
// A touching hit whose line keeps one side at both ends of the spread but passes to the other
// by more than this share of g_resolution crosses the curve twice; a shallower dip is a touch.
constexpr double MARCH_TOUCH_DIP_FACTOR = 0.1;
// Steps of the searches for the extreme and the zeros of that distance.
constexpr int MARCH_TOUCH_SEARCH_STEPS = 60;
// A crossing reported at an end of a line is looked for inside from this share of the line's
// range, doubling, up to the last share.
constexpr double MARCH_TOUCH_FIRST_STEP = 1.0e-9;
constexpr double MARCH_TOUCH_LAST_STEP = 1.0e-2;
// Two points of a box are joined as one arc only when the middle of the cubic they span relaxes
// onto both surfaces within this share of their distance; the running direction there is
// compared only where nA x nB is at least this long at both places.
constexpr double MARCH_JOIN_MIDDLE_SHARE = 0.1;
constexpr double MARCH_JOIN_DIRECTION_LIMIT = 1.0e-6;
