#pragma once
// The fixed values of the split trees.

// A node without a piece: its cone's axis is the x axis and its half-angle a half turn, so that
// it never narrows a search.
constexpr double SPLIT_NODE_DEFAULT_CONE_ANGLE = 3.14159265358979323846;
// A node without a piece turns by nothing either way.
constexpr double SPLIT_NODE_DEFAULT_TURNING = 0.0;
// A control net that turns by more than this (radians) along one direction is split across
// its greater turning before its normal cone is asked.
constexpr double SPLIT_NODE_TURNING_LIMIT = 1.57079632679489661923;
// Splits in one direction in a row before the next one is forced the other way.
constexpr int SPLIT_NODE_MAX_RUN = 4;
// The bounding half-spaces of a surface piece.
constexpr int SPLIT_NODE_HULL_PLANES = 6;
// The deepest nesting of the clipping of a segment's parts.
constexpr int SPLIT_NODE_CLIP_DEPTH = 64;
// The bicubic standing for an analytic surface in its split tree: cells per side of the first
// interpolation grid, the most cells per side the grid is doubled to, and the distance, as a
// share of the sampled points' box diagonal, within which the cell middles must lie.
constexpr int ANALYTIC_TREE_FIRST_CELLS = 4;
constexpr int ANALYTIC_TREE_MAX_CELLS = 64;
constexpr double ANALYTIC_TREE_TOLERANCE_SHARE = 1e-4;
