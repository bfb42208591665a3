#pragma once
// Edge-face intersection: intersection curves lying on a cutting surface are bounded by the
// boundary of a face. Each edge of a ring of half-edges is crossed with the cutting surface; each
// crossing that lies on one of the curves becomes a CurveSurfaceHit in that curve's holder list,
// ordered by the curve parameter, with the state of the curve relative to the face just before
// (side_a) and just after (side_b) it. Crossings at a vertex shared by two half-edges become one
// hit, decided from the corner.
//
// The records' auxiliary surface and codes are contact_surface and contact_codes; index (0 or 1)
// chooses the face's surface among the record's two. New hits come from the CurveSurfaceHit pool;
// the holder lists belong to the caller. Errors 21001-21006 unwind, leaving inserted hits in place.
#include "runtime/values/transform.h"

class CurveCurveHit;
class CurveDef;
class CurveSurfaceHit;
class Edge;
class Face;
class HalfEdge;
class SurfaceDef;
class TraceOption;
struct Box3;
struct CurveBounds;
struct CurveSurfaceHitHolder;
struct IntersectionPoint;
struct SurfaceIntersection;

// Level 30 prints the arguments and the crossing lists, 35 each decision.
extern TraceOption trace_edge_face;

// The corner classes at a half-edge's end.
enum EdgeFaceCornerClass : int {
  CORNER_REFLEX = 0,    // the face wraps round the vertex: a curve through it runs inside
  CORNER_STRAIGHT = 1,  // the two half-edges continue straight through the vertex
  CORNER_CONVEX = 2,    // the face lies within the turn: a curve touching the vertex runs outside
  CORNER_UNDECIDED = 3,
};

// The ring from first along the next links (a loop's or a wire's), placed by t (null: identity),
// against cutter inside search_box, into the holders parallel to the curves. Afterwards no hit
// refers to a crossing any more: the crossings are freed.
void edge_face_intersect(HalfEdge *first, const Transform *t, const SurfaceDef *cutter,
                         SurfaceIntersection *curves, CurveSurfaceHitHolder *holders, const Box3 *search_box);
// Every loop of the face in order; installed as the geometry layer's g_body_wires_face_intersect.
void body_wires_face_intersect(Face *face, const Transform *t, const SurfaceDef *cutter,
                               SurfaceIntersection *curves, CurveSurfaceHitHolder *holders,
                               const Box3 *search_box);

// The crossings of one half-edge (crossings of its edge, or null) into the holder lists; the next
// half-edge's crossings decide the hits at the shared vertex.
void edge_crossings_to_curve_hits(CurveCurveHit *crossings, HalfEdge *half_edge, const Transform *t,
                                  CurveCurveHit *next_crossings, SurfaceIntersection *curves,
                                  CurveSurfaceHitHolder *holders, int index);
// Each record (taken over) wrapped into a new crossing of edge; the first marked with the edge's
// start vertex when it lies at the bounds' start parameter, the last with the end vertex.
CurveCurveHit *crossings_of_edge(IntersectionPoint *points, Edge *edge, const CurveBounds *bounds);
// Every crossing released (with its point records) and returned to its pool.
void crossing_list_free(CurveCurveHit *crossings);

// The hit of crossing x (null: the half-edge's end vertex) at parameter param of curve, where 0 at
// the curve's start, 1 at its end, 2 inside. 1 when the crossing lies at the half-edge's end
// vertex, else 0.
int add_curve_hit(CurveCurveHit *x, HalfEdge *half_edge, const Transform *t, CurveCurveHit *next_crossings,
                  double param, SurfaceIntersection *curve, int index, CurveSurfaceHitHolder *holder,
                  int where);
// hit (taken over) into the holder's list by parameter; one at the same parameter within the
// direction tolerance is merged with it, the better decided of the two kept.
void curve_hit_insert(CurveSurfaceHitHolder *holder, CurveSurfaceHit *hit);
// 1 when *param lies within the curve's bounded part, moved by whole periods into it.
int param_within_curve(const Point3 *p, const SurfaceIntersection *curve, double *param);
// The single point of the half-edge's edge with the auxiliary surface over the crossing's range,
// or null; cached on the crossing for the face and the surface. 21003 for more than one.
IntersectionPoint *refine_range_crossing(CurveCurveHit *x, HalfEdge *half_edge, const Transform *t,
                                         const SurfaceDef *aux);
// Both states and the decided side of hit from the crossing states before and after and the
// curve's relation code.
void classify_curve_hit(CurveSurfaceHit *hit, int before, int after, int relation, const Transform *t,
                        const CurveDef *curve, int at_end);
// The states at a vertex from hit n of the half-edge and hit m of the next one.
void combine_vertex_hits(CurveSurfaceHit *n, const CurveSurfaceHit *m, HalfEdge *half_edge, const Transform *t);
void classify_vertex_hits(HalfEdge *half_edge, const Transform *t, const SurfaceIntersection *curve, double param,
                          CurveSurfaceHit *n, const CurveSurfaceHit *m);
// An EdgeFaceCornerClass at the half-edge's end.
int vertex_corner_class(HalfEdge *half_edge, const Transform *t);
int edge_face_end_class(HalfEdge *half_edge, const Transform *t);
// Both states from a corner class; 21001 for CORNER_STRAIGHT.
void set_hit_states_from_class(CurveSurfaceHit *hit, int corner_class);
