#pragma once
// Edge containment: where an edge lies against a body, a face, another edge or a point. The
// record is built by its constructor, read by the caller and destroyed with
// edge_containment_destroy. Positions and transforms are in model space; a null transform is the
// identity. Also here: a transformed copy of an edge, the placement of the body owning any
// topology object, and the edges of a face's loops or a body's wires.
#include <cstdio>

#include "runtime/values/curve_pair_point.h"
#include "runtime/values/intersection_point.h"

class Body;
class Edge;
class ModelObject;
class ObjectList;
class TraceOption;
struct Transform;

// The parameter given to records that have no curve parameter (a point edge's point).
constexpr double EDGE_CONTAINMENT_NO_PARAM = 0.0;
// A stretch between two meetings is sampled at this fraction of its length, and once more at
// the retry fraction when the first test raised.
constexpr double EDGE_CONTAINMENT_SAMPLE_FRACTION = 0.5;
constexpr double EDGE_CONTAINMENT_RETRY_FRACTION = 0.25;

// Outcomes by target class.
enum EdgeBodyKind : int {
  EDGE_IN_BODY = 0,        // the edge lies inside the body
  EDGE_CROSSES_BODY = 1,   // pieces inside and outside, crossing or touching the boundary
  EDGE_ON_BODY = 2,        // part of the edge lies on the boundary
};
enum EdgeFaceKind : int {
  EDGE_IN_FACE = 0,        // in the face over its whole length (a point edge: inside the face)
  EDGE_PART_IN_FACE = 1,   // part of the edge lies in the face
  EDGE_ON_FACE_BOUNDARY = 2,  // a point edge on the face's boundary
  EDGE_MEETS_FACE = 3,     // the edge meets the face at points
};
enum EdgeEdgeKind : int {
  EDGES_COINCIDE = 0,      // over both whole lengths
  EDGES_MEET = 1,          // at points, perhaps in pieces too
  EDGES_OVERLAP = 2,       // only in coincident pieces
};
enum EdgePointKind : int {
  POINT_ON_EDGE = 0,
  POINT_OFF_EDGE = 1,
};

// Level 30: the arguments and the results; 40: also the edge, its curve and the lists.
extern TraceOption trace_edge_containment;

struct EdgeContainment {
  // Classifies edge against target (a Body, Face, Edge or PointEntity); edge_transform places the
  // edge and target_transform the target. Errors of the intersectors and of point-in-body tests
  // unwind to the caller, leaving nothing allocated.
  EdgeContainment(Edge *edge, ModelObject *target, EdgeContainment *next, const Transform *edge_transform,
                  const Transform *target_transform);

  EdgeContainment *next;
  Edge *edge;            // the classified edge itself, not a transformed copy
  ModelObject *target;
  int outside;           // 1 when the edge does not meet the target
  int kind;              // an Edge...Kind of the target's class
  CurvePairPoint *pair_points;  // edge and point targets, and faces without a surface
  IntersectionPoint *points;    // body and face targets, ascending in the edge parameter
};

// Frees both lists and the record; null does nothing.
void edge_containment_destroy(EdgeContainment *record);
// By target class, the outside flag or the kind, then the lists the kind uses, under title (null:
// empty); nothing for a null stream.
void edge_containment_print(const EdgeContainment *record, FILE *stream, const char *title);

// A new edge between new vertices at the transformed end positions (one vertex for a closed
// edge), with the edge's sense and a new curve entity on the transformed copy of its curve; a
// curve-less edge gets none.
Edge *edge_copy_transformed(Edge *edge, const Transform *t);
// The edge as a transform places it: a transformed copy for a transform, the edge itself for
// null. The copy is deleted with its vertices when the holder goes, whatever happens.
class PlacedEdge {
 public:
  PlacedEdge(Edge *edge, const Transform *t);
  ~PlacedEdge();
  PlacedEdge(const PlacedEdge &) = delete;
  PlacedEdge &operator=(const PlacedEdge &) = delete;
  Edge *get() const { return copy_ != nullptr ? copy_ : edge_; }

 private:
  Edge *edge_;
  Edge *copy_;
};
// The placement of the body owning the object (through vertex, edge, half-edge, loop or wire,
// face, face group, shell and region), or null: no such body, no placement, or another class.
Transform *object_body_transform(ModelObject *object);
// Adds the edge of every half-edge of every loop of a face, or of every wire of a body.
void ring_edges_collect(ModelObject *face_or_body, ObjectList *edges);

extern "C" {
// A new record of edge against a body or face without transforms; null when it cannot be had
// (no memory, or an error raised while classifying).
EdgeContainment *lib_new_edge_containment(Edge *edge, ModelObject *body_or_face);
void lib_delete_edge_containment(EdgeContainment *record);
}
