#pragma once
// The fixed values of the point-list intersections: how the ordered point lists on tori and cones
// are refined, how points are relaxed onto two or three surfaces, and the fixed axes of the torus
// branch directions. One place, so that the torus and cone refinements agree where they should.

#include "runtime/values/vector_types.h"
#include "surfint/point_lists/ssi_cone_sections.h"

// Chords of a torus list longer than this angle are refined whatever their shape: a fitted cubic
// follows a quarter of a tube or spine circle well, not much more.
constexpr double SSI_TORUS_MAX_PARAM_STEP = 0.7853981633974483;  // pi / 4
// A chord whose end tangents make a smaller cosine than this (more than 45 degrees) turns too far
// for one span of the fit.
constexpr double SSI_MIN_TANGENT_COSINE = 0.7071067811865476;
// The weight of the new point between a chord's ends, and of the point between the two tangent
// lines that measures the chord's shape. One half makes the plain new point the parameter
// midpoint; the cone refinement also takes it as its minimum tangent cosine (60 degrees).
constexpr double SSI_BLEND_CONSTANT = 0.5;
// A chord whose ends lie so unevenly about the tangents' meeting point that SSI_BLEND_CONSTANT less
// the lopsidedness falls below this is refined: the curve bends mostly near one end. Below
// SSI_BLEND_CONSTANT, so that a symmetric chord always passes.
constexpr double SSI_LOPSIDED_LIMIT = 0.25;
// A cone chord spanning more than this fraction of the base ellipse's period is refined.
constexpr double SSI_CONE_GAP_FRACTION = 0.125;
// The parameter interval of an empty list: one full turn of the atan2 range.
constexpr double SSI_EMPTY_LIST_LOW = -3.14159265358979323846;
constexpr double SSI_EMPTY_LIST_HIGH = 3.14159265358979323846;
// No list grows past this many nodes: a chord that still fails its tests is left as it is.
constexpr int SSI_POINT_LIST_MAX_NODES = 2000;

// A cone with |cos_half_angle| below this is flat (the plane-cone intersector's own bound).
constexpr double SSI_POINT_LIST_FLAT_CONE = SSI_FLAT_CONE_THRESHOLD;
// The corner level from which the cut circle of a flat cone starts, in resolutions: a circle of
// no more radius is no section.
constexpr double SSI_NO_RADIUS_FACTOR = 1.0;
// The end circle of a flat cone is grown by this many resolutions beyond the box's corners.
constexpr double SSI_FLAT_CIRCLE_FACTOR = 10.0;
// The divisor that makes the midpoint of two points where two tangents are parallel.
constexpr double SSI_PARALLEL_MIDPOINT_DIVISOR = 2.0;
// The parameter scale of the lines along cone generators.
constexpr double SSI_GENERATOR_LINE_SCALE = 1.0;

// Steps of a relaxation onto two or three surfaces before it gives up: the Newton step onto the
// tangent planes settles in a handful where it converges at all.
constexpr int SSI_RELAX_MAX_ITERATIONS = 50;
// With two normals' cross product shorter than this the three-surface relaxation tries the
// second pair of surfaces for its common line.
constexpr double SSI_RELAX_PAIR_SWITCH = 0.1;

// The fixed axes from which a direction perpendicular to a torus axis is made: those of the
// torus's own reference direction, the second where the first lies too near the axis.
inline const UnitVector3 &ssi_fixed_axis_1() { return g_y_axis; }
inline const UnitVector3 &ssi_fixed_axis_2() { return g_x_axis; }
// The first fixed axis is given up when its cross product with the axis is shorter than this.
constexpr double SSI_FIXED_AXIS_MIN_CROSS = 0.5;
