#pragma once
// Refusal of profiles whose swept faces could only fold onto each other: loops that cross or touch
// themselves or each other, fold back along an edge, or bound no area, and closed profiles moved
// within their own plane.

#include "runtime/values/vector_types.h"

class HalfEdge;

// Raises 300032 when two half-edges of the profile (every loop of its face, or its wire chain)
// meet anywhere but at the vertex one of them runs into the other at, or overlap along a piece;
// or when one edge is used twice. This covers a self-crossing (bow-tie) loop, a zero-area loop of
// collinear edges, a loop through one point twice and a zero-width spike. Positions compare with
// g_resolution.
void sweep_check_profile_simple(HalfEdge *profile);

// Raises 300003 when the profile is closed and planar and the path direction lies within
// g_direction_tolerance of its plane: its side faces would fold onto the profile's plane.
void sweep_check_path_leaves_plane(HalfEdge *profile, const Vector3 &path_direction);
