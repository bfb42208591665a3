#pragma once
// Splitting a face along a curve of its surface: the curve is clipped to the face, the boundary
// edges are split where it crosses them, the stretches inside the face become cut edges whose two
// half-edges are spliced into the boundary rings, the loops are rebuilt from the rings and the face
// is separated into one face per boundary. The iso-parameter entry supplies the curve: the iso line
// of the face's surface at a fraction of its parameter range.
//
// Every change is logged; the traces print under the edge split's option (level 20: the entry's
// arguments; 30: the hits, the vertices made and the links of each cut edge).

class CurveDef;
class CurveEntity;
class Edge;
class Face;
class HalfEdge;
class ObjectList;
class SurfaceDef;
class Vertex;
struct Box3;
struct CurveSurfaceHitHolder;
class CurveSurfaceHit;
struct SurfaceIntersection;
struct Transform;

// The span K of the iso parameter's mapping p = lo t + hi (K - t): with K = 1, t is the fraction of
// the range measured from its high end. The cutting disc of the iso-line imprint takes it as its
// axis ratio, which makes the disc a circle.
constexpr double k_iso_param_span = 1.0;

// The parameter of the iso line at fraction t over the surface's u range (along_u non-zero: the line
// of constant u) or v range within box, clamped into the range.
double iso_split_param(const SurfaceDef *surface, int along_u, double t, const Box3 &box);

// Splits the face along its surface's iso line at fraction t (constant u when along_u is
// non-zero). The faces made stay in the face's shell. 304001 when no sheet surface stands on the
// line; a line that misses the face or touches it only from outside changes nothing.
void face_split_at_iso_param(int along_u, double t, Face *face);

// Splits the face (under t, null: identity) along the record's curve, clipped by hits, the crossings
// of the curve with the face's loops as clip_curve_to_face lists them with face_surface and the
// sheet. The faces that result are added to out.
void face_split_by_curve(Face *face, const Transform *t, const SurfaceDef *face_surface, const SurfaceDef *sheet,
                         SurfaceIntersection *record, CurveSurfaceHitHolder *hits, ObjectList *out);

// Makes a cut edge along every piece of the record's curve inside the face, its half-edges spliced
// into the boundary rings at the hits, and adds both half-edges of each to half_edges. A curve that
// meets no boundary gives, when it lies inside the face, one edge whose two half-edges are rings of
// their own.
void face_insert_cut_edges(Face *face, const Transform *t, SurfaceIntersection *record, CurveSurfaceHitHolder *hits,
                           ObjectList *half_edges);

// One cut edge along curve from hit from to hit to, through the inverse of the face's transform
// (null: identity); an edge crossed away from its vertices is split there and the hits of the list
// follow the split. *entity holds the curve entity of the record's edges, made by the first edge.
void cut_edge_between_hits(const Transform *inverse, CurveSurfaceHitHolder *hits, ObjectList *half_edges,
                           const CurveDef *curve, CurveEntity **entity, CurveSurfaceHit *from, CurveSurfaceHit *to);

// After old's edge was split at edge parameter t into the arriving piece a and the leaving piece b
// (in ring order), every hit from first that named old names the piece it lies on; a hit at the
// split point arrives on a and leaves on b.
void hits_follow_split(CurveSurfaceHit *first, double t, HalfEdge *old, HalfEdge *a, HalfEdge *b);

// Notes the vertex as a pending split point of the edge at the edge parameter.
void edge_note_split_point(Edge *edge, Vertex *vertex, double param);
// 1 when the edge has a pending split point within g_resolution of the parameter.
int edge_has_split_point_near(const Edge *edge, double param);

// One face per group of the face's loops: the containment split, or on a surface closed both ways
// the split of closed surfaces, after which the face and every face after it in its shell are added
// to out.
void face_split_loops_into_faces(Face *face, ObjectList *out);
