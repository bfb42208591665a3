#pragma once
// The side test of a face against the fan of the other body's faces around a wire edge, and the
// completion of a run: the relation of every shell of both bodies to the other body.
#include "runtime/values/transform.h"

class Body;
class DataAttribute;
class HalfEdge;
class Region;
class Shell;
struct FacePairNode;

// The half-edge of ring (a partner ring of a wire edge whose pair attributes name faces of one
// body, placed by tb) whose face comes first turning about the wire edge from the face of a
// (placed by ta) on its inner side; forward 0 turns the other way. Ties of angle go to the
// normal curvatures along the edge. Null when no half-edge of the ring names a face.
HalfEdge *bi_select_half_edge_by_angle(HalfEdge *a, const Transform *ta, HalfEdge *ring, const Transform *tb,
                                       int forward);
// On which side (1 or 2) of the other body's fan around the wire edge the face of a lies.
int bi_point_face_relation(HalfEdge *a, const Transform *ta, HalfEdge *ring, const Transform *tb);

// 1 when a face of the shell has a half-edge without partner on an edge with a curve or with two
// different vertices; with all_faces 0 the walk stops at the first face of sidedness 1.
int shell_has_open_edge(Shell *shell, int all_faces);
// 1 when one of the region's shells has an open edge (faces up to the first of sidedness 1).
int region_has_open_shell(Region *region);

// A new DataAttribute without owner holding one ShellRelation for every shell of both bodies:
// code 0 for shells met by the wire body's edges, the coincidence mode for shells whose faces all
// lie in the coincident pairs, else 1 (inside a region of the other body, whose first shell is
// named) or 2 (outside every region) by a test point; with test_points 0, code 5 against the
// other body's first region instead. r places A in B's frame (null: identity); wire_body may be
// null.
DataAttribute *bi_complete(Body *a, const Transform *r, Body *b, Body *wire_body, const FacePairNode *pairs,
                           int test_points);
