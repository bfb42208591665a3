#pragma once
// The fixed values of the foot-point iterations.

// Newton steps of the iteration on (u, v), and of the one on the tangent frame.
constexpr int FOOT_POINT_NEWTON_ITERATIONS = 20;
constexpr int FOOT_POINT_FRAME_ITERATIONS = 30;
// Halvings of a frame step whose residual grew.
constexpr int FOOT_POINT_LINE_SEARCH_STEPS = 10;
// The share of a parameter range one step may cover.
constexpr double FOOT_POINT_STEP_FRACTION = 0.25;
// The deepest level of the split tree a location search descends to.
constexpr int FOOT_POINT_TREE_DEPTH = 64;
