#pragma once
// Solids of a boolean result that touch only at a vertex both have (two blocks corner to corner)
// share that vertex: faces connected through a shared vertex are one shell, as they are through a
// shared edge, so the result is one valid non-manifold solid rather than two shells with two
// vertices at one point.
class Body;

// Merges each vertex of a shell of body with the vertex of another shell at its position (within
// g_resolution), and the shells and regions it joins; shells whose boxes do not meet are not
// compared. Every change is logged.
void boolean_join_touching_vertices(Body *body);
