#pragma once
// Body placements. A body's geometry lives in its own frame and its TransformEntity maps that frame
// into the world. body_apply_transform moves the body by composing into its placement only;
// body_set_transform_entity gives it another placement and moves the geometry the other way, so
// that the body stays where it is (and can turn it inside out at the same time).
//
// A moving call moves each point, curve, parameter curve and surface once, also when several
// objects of the body share it.

#include "runtime/values/transform.h"

class Body;
class Face;
class FaceGroup;
class HalfEdge;
class ModelObject;
class TraceOption;
class TransformEntity;
class Vertex;
class Wire;

extern TraceOption trace_body_transform;

// Composes t into the body's placement (made first when it has none); null t removes the
// placement. The attributes of the body are told; no geometry moves. A null body is ignored.
void body_apply_transform(Body *body, const Transform *t);
// 1 after body_apply_transform when object is a body, else 0.
int body_apply_transform_checked(ModelObject *object, const Transform *t);

// Gives the body a copy of placement's transform as its placement (null: none), moving the geometry
// by the change so that the body keeps its place in space; placement stays the caller's unless it
// is the body's own. With reverse set every face is turned over as well: senses and the side
// states of double-sided faces toggle and loops run the other way. The body's own placement with
// reverse 0 does nothing. Raises the transform's error for a placement that cannot be inverted.
void body_set_transform_entity(Body *body, TransformEntity *placement, int reverse);
// 1 after body_set_transform_entity when object is a body, else 0.
int body_set_transform_entity_checked(ModelObject *object, TransformEntity *placement, int reverse);

// The walk: t null moves nothing (only the turning over happens). A reflecting t runs loops the
// other way unless reverse asks for the turning over too.
void transform_face_list(Face *first, const Transform *t, int reverse);
void transform_face_groups(FaceGroup *first, const Transform *t, int reverse);
// Every half-edge reachable from the wire's first one; wires are never turned over.
void transform_wire(Wire *wire, const Transform *t);
// The half-edge's parameter curve, and when it is its edge's first half-edge the edge's curve and
// the points of the vertices that list the edge first; a reflecting t reverses a partner ring of
// three or more.
void transform_half_edge_geometry(HalfEdge *half_edge, const Transform *t);
void transform_vertex_point(Vertex *vertex, const Transform *t);
