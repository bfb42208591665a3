#pragma once
// Axis-aligned boxes of every topology level. Boxes are computed bottom-up from the edges' curves
// and the faces' surfaces and cached untransformed in each object's box field (the change is
// logged first); a query with a transform transforms the cached box. Loops and edges asked with a
// transform compute afresh and cache nothing. The editing operations drop stale caches through
// the classes' set_box (null); the queries never check staleness. A null transform is identity.
#include "runtime/values/box3.h"

class Body;
class Edge;
class Face;
class FaceGroup;
class Loop;
class Region;
class Shell;
class Wire;

// Half extent of the box of an unbounded planar face (a face without loops on a plane).
constexpr double TOPOLOGY_INFINITE_BOX_EXTENT = 1.0e10;

Box3 *body_box(Box3 *out, Body *body, const Transform *tr);
Box3 *region_box(Box3 *out, Region *region, const Transform *tr);
Box3 *shell_box(Box3 *out, Shell *shell, const Transform *tr);
Box3 *face_group_box(Box3 *out, FaceGroup *group, const Transform *tr);
Box3 *face_box(Box3 *out, Face *face, const Transform *tr);
Box3 *wire_box(Box3 *out, Wire *wire, const Transform *tr);
Box3 *loop_box(Box3 *out, Loop *loop, const Transform *tr);
Box3 *edge_box(Box3 *out, Edge *edge, const Transform *tr);
// The box of the wire half-edges the shell owns, reached from its faces' vertices; not cached.
Box3 *shell_wire_box(Box3 *out, Shell *shell);
