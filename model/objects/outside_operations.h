#pragma once
// The outside operations with journal records: each runs the operation frame around one worker,
// is recorded in the journal, and is replayed by its command's handler. Every one returns its
// OpResult through the first argument and returns that argument.
//
// Result codes besides the argument checks' (2029, 2030, 2025, 2044, 2048; 2039 for a position,
// parameter or transform that is not finite, or a body placed at one: check_finite) and the
// errors its worker raises: 2001 where the worker reports failure, and until a worker's layer is
// built (operation_workers.h) its operation gives 2001. Every object passed must be live: a
// deleted object is not detected once history is off, since its memory is back in its pool.

#include <cstdio>

#include "model/objects/op_result.h"

class Body;
class Face;
class JournalCommand;
class ModelObject;
class ObjectList;
class Vertex;
struct Point3;
struct Transform;

// 1 once the journal-start command is set up at load.
extern int g_journal_start_ready;

extern "C" {
// Restores the objects of a model file (text or binary) into objects; 2001 when no model file
// could be read. Journal output: the restored objects.
OpResult *op_restore_objects(OpResult *result, FILE *file, int text, ObjectList *objects);
// Saves the listed objects and everything they reference; 2001 when it could not.
OpResult *op_save_objects(OpResult *result, FILE *file, int text, ObjectList *objects);
// Loses the object with every topology object reachable from it (delete_object_tree).
OpResult *op_delete_object(OpResult *result, ModelObject *object);
// The point of the face nearest to position, in its body's transform; 2001 when none was found.
OpResult *op_face_closest_point(OpResult *result, const Point3 *position, Face *face, Point3 *closest);
// The face's iso-parameter lines at u (or v) as new edges appended to edges.
OpResult *op_face_iso_curves_u(OpResult *result, double u, Face *face, const Transform *transform,
                               ObjectList *edges);
OpResult *op_face_iso_curves_v(OpResult *result, double v, Face *face, const Transform *transform,
                               ObjectList *edges);
// Appends every edge meeting at the vertex.
OpResult *op_vertex_edges(OpResult *result, Vertex *vertex, ObjectList *edges);
OpResult *op_reverse_wires(OpResult *result, Body *body);
// Moves the face into a body of its own, stored in *new_body (null included); 2001 without one.
OpResult *op_face_to_body(OpResult *result, Face *face, Body **new_body);
// open 0 switches journaling off; otherwise the named journal is started, its first record this
// call. 2003 when the file cannot be opened or no name is given (journaling stays off); 2034
// when the command was not set up at load. No change step is opened.
OpResult *op_journal_start(OpResult *result, int open, const char *file_name, int extra);
}

// The worker of op_delete_object: every topology object reachable from the object (through
// collect_references), in the order reached, and the object itself, each backed up and lost.
void delete_object_tree(ModelObject *object);
// 0 for objects whose class at level 1 is a topology class or Attribute, else 1.
int is_not_topology_or_attribute(ModelObject *object);

// The command records, made at load.
JournalCommand &register_restore_objects_command();
JournalCommand &register_save_objects_command();
JournalCommand &register_delete_object_command();
JournalCommand &register_face_closest_point_command();
JournalCommand &register_face_iso_curves_u_command();
JournalCommand &register_face_iso_curves_v_command();
JournalCommand &register_vertex_edges_command();
JournalCommand &register_reverse_wires_command();
JournalCommand &register_face_to_body_command();
JournalCommand &register_journal_start_command();
