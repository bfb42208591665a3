#pragma once
// Where an edge meets a face (not just the face's surface): the crossings of the surface that lie
// on the face, and, where the edge runs in the surface, its stretch cut at the face's boundary
// edges with each part marked as lying in the face (CS_ON) or beside it (CS_TOUCH_OUTSIDE).
// Positions and transforms are in model space; a null transform is the identity.
#include "runtime/values/intersection_point.h"

class Edge;
class Face;
class ObjectList;
struct Point3;
struct Transform;

// A new list ascending along the edge, or null (a face without surface, disjoint boxes, no
// meeting). The caller owns the list. Temporary copies are released on every path.
IntersectionPoint *edge_face_hits(Edge *edge, Face *face, const Transform *edge_transform,
                                  const Transform *face_transform);
// A new edge (on new vertices and a copy of the edge's curve, with its sense) for every stretch
// in which the edge lies in the face, and a new vertex for every other meeting, each added to out.
void edge_face_hits_to_topology(Edge *edge, Face *face, ObjectList *out, const Transform *edge_transform,
                                const Transform *face_transform);
// 1 when the point lies inside the face or within g_resolution of its boundary; else 0.
int point_on_face(const Point3 *p, Face *face, const Transform *t);
// The parameters of the point on the two edges' curves (each curve taken in its edge's direction),
// a periodic curve's brought into its edge's range.
void edge_pair_params(const Point3 *p, Edge *a, Edge *b, double *param_a, double *param_b);
