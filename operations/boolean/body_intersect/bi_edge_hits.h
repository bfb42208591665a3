#pragma once
// The hits of a face's edges on the surface of a partner face, kept on the model edges and
// vertices in IntersectionPointAttributes (one per edge or vertex and partner face) so that an
// edge shared by two faces, or a vertex shared by several edges, meets a partner face once. An
// edge's attribute owns its hit list; a vertex's attribute lists the tail of the list of the edge
// that found it, starting at the hit that lies at the vertex, and owns nothing. A vertex attribute
// with an empty list records a vertex tested and found off the partner's surface. Every attribute
// stands in g_intersection_point_attrs until the run flushes them.
//
// Transforms place the edges (null: identity); positions, boxes and hits are in the partner's
// frame, which is the wire body's.
#include "runtime/values/box3.h"
#include "runtime/values/transform.h"

class CurveCurveHit;
class Edge;
class Face;
class IntersectionPointAttribute;
class ModelObject;
class SurfaceDef;

// Every edge of every loop of face (placed by t) against partner_surface, the surface of partner;
// each hit returned gets the face's body when the face lies in a shell.
void bi_face_pair_hits(Face *face, const Transform *t, const SurfaceDef *partner_surface, Face *partner,
                       const Transform *partner_t, const Box3 *box);
// The hits of edge e (placed by t) on the surface of partner inside box, along the edge: the kept
// list pruned to the box when e met partner before, else a new list (null when e's box misses the
// box). The list belongs to e's attribute. partner_t is not used.
CurveCurveHit *bi_edge_face_hits(Edge *e, const Transform *t, const SurfaceDef *partner_surface, Face *partner,
                                 const Transform *partner_t, const Box3 *box);

// The first hit attribute of owner for partner, brought to the front of owner's attributes; null
// when there is none.
IntersectionPointAttribute *edge_hits_attribute(ModelObject *owner, const Face *partner);
// The same, not moved; with partner null, the first one whose list is not empty.
IntersectionPointAttribute *vertex_hits_attribute(ModelObject *owner, const Face *partner);

// Removes from an edge attribute's list the hits outside box, except the ends of stretches along
// which the edge lies in the surface (relations 5 and 6), whose relations are made to say whether
// the stretch continues past them. A hit that heads a vertex attribute's list is kept, so that
// the vertex's list stays valid.
void bi_prune_hits_to_box(IntersectionPointAttribute *attribute, const Box3 *box);
