#pragma once
// The fixed factors of the root search of point relations and of its numeric sub-searches.

// A product of two values, or of a value and a slope, below this counts as a change of sign.
constexpr double RELATION_SIGN_THRESHOLD = 0.0;
// The band step is this fraction of the step at which the local model leaves the band.
constexpr double RELATION_BAND_STEP_SCALE = 0.5;
// The longest step of a walk along a root, as a fraction of the walk's length (walk_root and
// walk_root_to).
constexpr double RELATION_WALK_FRACTION = 0.1;
constexpr double RELATION_WALK_TO_FRACTION = 0.1;
// A walk leaves the band once tolerance < |f| <= this multiple of the tolerance.
constexpr double RELATION_EXIT_BAND_FACTOR = 2.0;
// A step that would end this fraction of itself short of the walk's end goes to the end.
constexpr double RELATION_SNAP_FRACTION = 0.5;
// After an overshoot to |f| the walk steps back by ((tolerance / |f|)^E - O) of its last step.
constexpr double RELATION_OVERSHOOT_EXPONENT = 0.5;
constexpr double RELATION_OVERSHOOT_OFFSET = 1.0;
// The step limit (and a retried step) shrinks by this factor.
constexpr double RELATION_SHRINK_FACTOR = 0.5;
// The march from a sample stops once f changes sign: a product of values at or below this.
constexpr double RELATION_MARCH_THRESHOLD = 0.0;
// Steps of the march, and the failed evaluations it tolerates.
constexpr int RELATION_MARCH_STEPS = 20;
constexpr int RELATION_MARCH_FAILURES = 5;
// Requests for a smaller step that one retry serves.
constexpr int RELATION_RETRIES = 4;
// The deepest nesting of the interval searches; deeper, a search stops as on an abort.
constexpr int RELATION_SEARCH_DEPTH = 64;

// Iterations of each numeric sub-search.
constexpr int RELATION_SUBSEARCH_ITERATIONS = 100;
// A Newton step of the bracketed root search is taken when it is at most this many times the
// previous step; otherwise the bracket is cut at RELATION_BISECTION_FRACTION.
constexpr double RELATION_NEWTON_GROWTH = 2.0;
constexpr double RELATION_BISECTION_FRACTION = 0.5;
// Every so many iterations the extremum search cuts its bracket at RELATION_FIXED_FRACTION,
// so that an interpolation that keeps landing near one end still closes the bracket.
constexpr int RELATION_FIXED_FRACTION_PERIOD = 5;
constexpr double RELATION_FIXED_FRACTION = 0.5;
// The one-sided search takes the quadratic model of the end whose slope is this many times
// smaller than the other's.
constexpr double RELATION_SLOPE_RATIO = 10.0;
// A model whose denominator is within g_direction_tolerance times max(this, |f_a|, |f_b|) is
// not used.
constexpr double RELATION_MODEL_GUARD = 1.0;
