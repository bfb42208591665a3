#pragma once
// The fixed factors of the curve-surface intersector: the split-tree search of a spline curve
// against a spline surface, the classification of its solutions, and the route past a surface's
// collapsed side.

// --- the split-tree search ---

// Node pairs one search visits at most; past it the rest of the pairs are dropped and the
// intersector is marked incomplete.
constexpr int CSI_MAX_PAIR_VISITS = 2000;
// The tolerance of a span's containment tests, as a multiple of the relation tolerance.
constexpr double CSI_SPAN_TOLERANCE_FACTOR = 10.0;
// The box of a curve piece is grown by this much (a length) before it is tested against a
// surface node's box.
constexpr double CSI_CURVE_BOX_MARGIN = 0.0;
// A surface node without piece turns by this much either way.
constexpr double CSI_DEFAULT_NODE_TURNING = 0.0;
// Both cones narrower than this half-angle (radians) make a pair simple whatever their axes: the
// pieces are then near enough to a line and a plane for the interval search, touching included.
// A surface net turning by more than CSI_TURNING_MULTIPLE of it is split before its cones are
// asked.
constexpr double CSI_NARROW_CONE_ANGLE = 0.2;
constexpr double CSI_TURNING_MULTIPLE = 8.0;
// Two cones and the angle between their axes must sum below this for a pair to be simple: the
// curve's tangent then never lies in the surface's tangent plane (radians, a quarter turn).
constexpr double CSI_ANGLE_LIMIT = 1.57079632679489661923;
// arccos |a . b| of two unit axes: 0 above the upper bound, a quarter turn below the lower.
constexpr double CSI_AXIS_DOT_UPPER = 1.0;
constexpr double CSI_AXIS_DOT_LOWER = 0.0;
// A foot point outside a node's parameter box by more than this share of the box's size is not
// in the node, whatever its normal.
constexpr double CSI_NODE_BOX_ENLARGEMENT = 0.1;

// --- the intersector ---

// The sine of the smallest crossing angle when the caller gives 0: none, so that only the
// records the search marked as touching count as tangential.
constexpr double CSI_DEFAULT_SIN_MIN = 0.0;

// --- the collapsed-side route ---

// The crossing angle (radians) of the piece intersectors when the intersector's is 0.
constexpr double CSI_POLE_DEFAULT_ANGLE = 1e-3;
// The nearest point of the curve to the pole is found to this multiple of the tolerance.
constexpr double CSI_POLE_CLOSEST_FACTOR = 0.1;
// The pole neighbourhood cut off a surface the curve meets is at least this multiple of the
// tolerance in radius.
constexpr double CSI_POLE_MIN_RADIUS_FACTOR = 10.0;
// The neighbourhood of a pole the curve merely passes through, as a multiple of the tolerance.
constexpr double CSI_POLE_RADIUS_FACTOR = 10.0;
// The march past a side that left the band: it goes on until |f| reaches the level, where the
// foot points away from the pole are well defined, and gives up beyond the give-up level (both
// multiples of the tolerance).
constexpr double CSI_POLE_MARCH_LEVEL = 1e3;
constexpr double CSI_POLE_MARCH_GIVE_UP = 1e5;
// The free parameter of a pole is scanned at this many steps for the sense of a direction, and
// the best sample refined by so many golden-section steps.
constexpr int CSI_POLE_SENSE_SAMPLES = 64;
constexpr int CSI_POLE_SENSE_ITERATIONS = 80;
// Seven samples along a collapsed side, a sixth of the side apart.
constexpr int CSI_SIDE_SAMPLES = 7;
constexpr double CSI_SIDE_SAMPLE_STEP = 1.0 / 6.0;
// The first parameter step into the surface away from the pole, as a multiple of radius over
// the largest |Su| along the side, and its scaling after each pass whose cut reached beyond the
// radius.
constexpr double CSI_POLE_STEP_FACTOR = 0.5;
constexpr double CSI_POLE_PASS_FACTOR = 0.5;
constexpr int CSI_POLE_PASSES = 30;
// The largest distance of an empty control point set.
constexpr double CSI_POLE_START_DISTANCE = 0.0;
