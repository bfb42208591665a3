#pragma once
// The point of a face, of a face's boundary or of an edge nearest a given point. Points and
// transforms are in model space: t (null: identity) places the face or edge.

class Edge;
class Face;
struct Point3;
struct Transform;

// 1 with the nearest point of the face in *out; 0 for a null face or a face without surface or of
// a kind without the search (plane, cone, sphere, torus and spline faces are searched).
int face_closest_point(const Point3 *p, Face *face, Point3 *out, Transform *t);
// The nearest point over every edge of every loop of the face; a face without loops has no
// boundary, and gets the foot point of p on its surface.
Point3 *edge_closest_point(Point3 *out, const Point3 *p, Face *face, const Transform *t);
// The nearest point of the edge's stretch of its curve, an end when the foot point lies beyond
// it; an edge without curve answers its start vertex. 1 when *out was written, 0 for an edge
// with neither curve nor start vertex.
int curve_closest_point_on_edge(const Point3 *p, Edge *edge, Point3 *out, const Transform *t);
