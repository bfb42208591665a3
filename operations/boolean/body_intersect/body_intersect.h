#pragma once
// Body intersection: the first stage of a boolean operation. Every face of body A is intersected
// with every face of body B whose box overlaps its own; the pieces of intersection curve that lie
// on both faces become the edges of a new wire body, in B's frame, whose attributes record where
// each edge and vertex lies on both bodies, and which carries how every shell of each body lies
// against the other body. Not re-entrant: one run at a time.
class Body;
struct Transform;

// The intersection wire body (the caller's), or null when no wire was made and no shell relation
// resulted. 2025 for a null body; the stages' errors unwind to the caller's operation frame,
// whose roll-back removes what the run made.
Body *body_intersect(Body *a, Body *b);

// A's placement relative to B's (A's transform, then the inverse of B's), kept in the run's
// context; null when neither body is placed or both placements are equal.
Transform *bi_relative_transform(Body *a, Body *b);
