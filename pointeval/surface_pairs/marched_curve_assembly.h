#pragma once
// Turning a traced branch into the result curve: a cubic spline in space and cubic spline
// curves on both surfaces' parameter planes through the marched points, with the tangent
// magnitudes the step control accepted, recorded as a curve of the surface-pair problem.

#include "runtime/values/param2.h"

class ConicArc;
class MarchedChain;
class SurfacePairProblem;

// Most points inserted by splitting the last segment of a loop that cannot be closed with its
// magnitudes rescaled; past it the segment keeps its magnitudes.
constexpr int CLOSE_CHAIN_SPLIT_LIMIT = 8;

// The node's slot that holds chain (for null: either slot mark). A point-like node answers its
// first such slot, any other the one whose branch points most along direction (positively); -1
// for none.
int marched_chain_end_index(const MarchedChain *chain, const ConicArc *node, const ParamVec2 &direction);

// Rescales the tangent magnitudes around a loop so that the first derivative is continuous
// where it closes, splitting the last segment when its rescaled magnitudes fail the step test.
// *count, the number of points, grows with each inserted point.
void close_marched_chain(SurfacePairProblem *problem, MarchedChain *chain, int *count);

// Records the curve of the chain, its ends moved onto the singular points start and end (either
// null); nothing for a chain of fewer than two points. 16005 when the curve cannot be had.
void build_intersection_curve(SurfacePairProblem *problem, MarchedChain *chain, ConicArc *start,
                              ConicArc *end);
