#pragma once
// The sheet body of a lofted surface: the surface cut into strips, one four-sided face per strip
// with its own spline surface, edges on the strip's iso-parameter curves and straight parameter
// curves, neighbouring faces stitched along their common sides. Every object is made through
// the logged constructors and setters, so a step rolled back removes the body.

#include "runtime/containers/generic_array.h"
#include "runtime/containers/knot_array.h"

class Body;
class Edge;
class Face;
class HalfEdge;
class LoftSection;
class SplineSurfaceDef;
class SplineSurfaceRef;
class Vertex;
struct SplineSurfaceData;

// The body of the surface cut at the u breaks and at the v breaks (null or at most two values:
// no cut in that direction). Neighbouring strips share edges; a surface closed in v shares its
// seam; sides collapsed to a point lose their half-edges where the surface allows. Null for an
// empty reference.
Body *loft_sheet_body_from_surface(SplineSurfaceRef &surface, KnotArray *u_breaks, KnotArray *v_breaks);

// The face of one strip (sense 0), which takes the strip's surface over.
Face *loft_patch_face(SplineSurfaceRef &strip);
// The closed ring of four half-edges of a strip in side order (side k from corner k to corner
// k + 1 of the parameter rectangle), with its vertices and edges; the strip keeps its surface.
HalfEdge *loft_patch_half_edges(SplineSurfaceRef &strip, GenericArray &corners);
// One vertex per distinct corner point: out[k] for corner k, coinciding corners sharing one.
void loft_patch_vertices(Vertex *out[4], SplineSurfaceRef &strip, GenericArray &corners);
// The edge of side k on the side's iso-parameter curve (parameters on [0, 1]).
Edge *loft_patch_side_edge(SplineSurfaceData *surface, GenericArray &corners, int side, Vertex *start, Vertex *end,
                           int sense);
// The four sides as straight two-dimensional sections from corner k to corner k + 1 of the
// parameter rectangle, each turned to run in increasing surface parameter over [0, 1].
void loft_patch_param_sides(LoftSection out[4], GenericArray &corners);
// Every half-edge of the ring from first gets its side's parameter curve on the face's surface
// (reversed for sides 2 and 3, which run against their sides).
void loft_patch_attach_param_curves(HalfEdge *first, LoftSection sides[4], SplineSurfaceDef &surface);
// The k-th half-edge of the face's first loop.
HalfEdge *loft_face_half_edge(Face *face, int k);
// a and b, both on edges without curve, become partners on b's edge; a's edge and vertex go.
void loft_merge_degenerate_half_edges(HalfEdge *a, HalfEdge *b);
// Removes the face's k-th half-edge (and its partner) when its edge has no curve.
void loft_remove_degenerate_side(Face *face, int k);
