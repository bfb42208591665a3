#pragma once
// Fixed factors, thresholds and caps of the local models of an intersection: the parameter-plane
// conic, the found-point set with its conic arcs and marched chains, the damped conic searches and
// the Hermite step segment. Distances and directions in the normalised parameter plane (the unit
// square, period 1) unless a line says otherwise.

// --- conics in a parameter plane -------------------------------------------------------------

// Half the period of a normalised parameter: a point farther than this from a conic's origin in
// u or v is nearer another copy of it, and never lies on that conic.
constexpr double NORMALISED_HALF_PERIOD = 0.5;

// g_conic_tolerance = g_direction_tolerance to this power: the extent of a conic without a usable
// second-order part, a parameter distance far above the direction tolerance itself.
constexpr double CONIC_TOLERANCE_POWER = 0.5;
// Centre offset of a conic asked without a direction: the half of D/A (or E/C) that the centre
// lies from the origin along the principal axis.
constexpr double CONIC_CENTRE_OFFSET_FACTOR = 0.5;
// Discriminant factor of the near point: b^2 + k a c of a quadratic a t^2 + b t + c along an axis.
constexpr double CONIC_DISCRIMINANT_FACTOR = -4.0;

// --- found-point set -------------------------------------------------------------------------

// A pair of points without a positive merge radius merges within g_direction_tolerance times this.
constexpr double FOUND_POINT_DEFAULT_RADIUS_FACTOR = 1000.0;
// A point-like conic arc farther than this from a new start point is not compared with it.
constexpr double FOUND_POINT_LIKE_ARC_REACH = 0.05;
// Unexpected outcomes of the tracer after which it gives up on the problem.
constexpr int FOUND_POINT_TROUBLE_LIMIT = 20;

// --- conic arcs ------------------------------------------------------------------------------

// Cosine below which the branches of two coinciding singular points meet at a large angle, so
// that the midpoint between them is examined for a point-like singularity.
constexpr double ARC_BRANCH_ANGLE_COSINE = 0.5;
// Two singular points farther apart than this never coincide.
constexpr double ARC_COINCIDENCE_REACH = 0.05;
// A new branch direction whose dot product with the old one does not exceed this is turned round,
// so that the directions of an arc keep their orientation.
constexpr double ARC_ORIENTATION_THRESHOLD = 0.0;
// An arc whose second-order sum c3^2 + c4^2 + c5^2 is below this has no usable branch directions;
// its sort key is ARC_FLAT_KEY_BASE minus the sum, above every key of an arc with branches
// (those lie in [-1, 0]), so such arcs are traced first.
constexpr double ARC_FLAT_SECOND_ORDER = 1.0e-16;
constexpr double ARC_FLAT_KEY_BASE = 1.0;
// Half-width of the box searched for the common singular point of two merged arcs, in units of
// the distance between them.
constexpr double ARC_MERGE_BOX_FACTOR = 1.0;

// --- marched chains --------------------------------------------------------------------------

// Least forward component (in units of the chord's projection over cos theta) of a point that a
// chain piece passes.
constexpr double CHAIN_FORWARD_MINIMUM = 0.0;
// Offset of the periodic window above a chain point: a half centres the window on it.
constexpr double CHAIN_PERIOD_WINDOW_OFFSET = 0.5;

// --- damped conic searches -------------------------------------------------------------------

constexpr int CONIC_SEARCH_ITERATION_CAP = 50;
// Every tenth step is shortened by this, to break a cycle between two points.
constexpr double CONIC_SEARCH_DAMPING = 0.5;
// A point that cannot be evaluated counts as this many times the previous measure.
constexpr double CONIC_SEARCH_MISSING_FACTOR = 2.0;
// Backtracking shortens the step by prev / g, at most by the maximum; an impatient search gives
// up when a single shortening falls below the minimum.
constexpr double CONIC_SEARCH_MIN_RATIO = 1.0e-3;
constexpr double CONIC_SEARCH_MAX_RATIO = 0.5;

// --- Hermite segment -------------------------------------------------------------------------

// Passes of the Newton solve of the curvature-matching equations, shared with the refinement of
// the magnitudes; and the shortenings of one Newton step that did not decrease the residual.
constexpr int HERMITE_NEWTON_CAP = 20;
constexpr int HERMITE_SHORTEN_CAP = 10;
// Step limit of the Newton solve and of one refinement correction, in chord lengths (of the
// current magnitude for the refinement).
constexpr double HERMITE_STEP_LIMIT_FACTOR = 2.0;
// Matched magnitudes lie between these multiples of the chord: a zero magnitude would give
// coincident control points, a huge one a loop.
constexpr double HERMITE_MIN_MAGNITUDE_FACTOR = 0.05;
constexpr double HERMITE_MAX_MAGNITUDE_FACTOR = 3.0;

// --- deviation of a Hermite segment ----------------------------------------------------------

// The parameter of the one curve sample of a measurement; also the factor on an interval's
// extremes above which the end deviation counts as hiding a bulge.
constexpr double HERMITE_MIDDLE_PARAM = 0.5;
// Intervals at the start end no longer than this, and at the finish end starting beyond the
// maximum, are not subdivided.
constexpr double HERMITE_SUBDIVIDE_MIN_LENGTH = 0.02;
constexpr double HERMITE_SUBDIVIDE_MAX_START = 0.98;
// Depth bound of the subdivision, a guard against split parameters that creep towards an end.
constexpr int HERMITE_SUBDIVIDE_DEPTH_CAP = 8;
// Positions in the interval of the control points c2, c1 and b2 (c0 at the far end, b1 in the
// middle, b0 at the near end) that weight the split parameter.
constexpr double HERMITE_SPLIT_WEIGHT_C2 = 0.25;
constexpr double HERMITE_SPLIT_WEIGHT_C1 = 0.5;
constexpr double HERMITE_SPLIT_WEIGHT_B2 = 0.75;
// A deviation above the tolerance times this is beyond any refinement of the magnitudes.
constexpr double HERMITE_HOPELESS_FACTOR = 100.0;
// Fraction of the tolerance by which a middle already within tolerance is pushed towards the
// larger flank, so that the flanks shrink too.
constexpr double HERMITE_TARGET_PUSH = 0.5;
// Gains of the corrections: a magnitude change da moves the middle by da / 8 along T0, db by
// db / 8 against T1; the gains take three quarters of that full step.
constexpr double HERMITE_CROSS_GAIN_A = 6.0;
constexpr double HERMITE_CROSS_GAIN_B = -6.0;
constexpr double HERMITE_ALONG_GAIN_A = 6.0;
constexpr double HERMITE_ALONG_GAIN_B = -6.0;
// A cross correction smaller than this fraction of its magnitude is dropped.
constexpr double HERMITE_MIN_CORRECTION = 1.0e-4;
