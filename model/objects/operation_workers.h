#pragma once
// The workers the outside operations call from the layers above this one (interrogation and the
// modelling operations). Each is a hook declared here, where the operations that call it sit, and
// set at load by the layer that provides the worker; while a hook is unset its operation reports
// 2001, the work not done.

class Body;
class Face;
class ModelObject;
class ObjectList;
class Vertex;
struct Point3;
struct Transform;

struct OperationWorkers {
  // The point of the face nearest to p, written to out: non-zero when one was found.
  int (*face_closest_point)(const Point3 *p, Face *face, Point3 *out, Transform *body_transform);
  // The transform of the body owning the object; null when there is none.
  Transform *(*object_body_transform)(ModelObject *object);
  // The face's iso-parameter lines at u (or v) as new edges added to edges.
  void (*face_iso_curves_u)(double u, Face *face, Transform *transform, ObjectList *edges);
  void (*face_iso_curves_v)(double v, Face *face, Transform *transform, ObjectList *edges);
  // Adds every edge meeting at the vertex.
  void (*vertex_edges)(Vertex *vertex, ObjectList *edges);
  // Applies the body's transform entity to it, then reverses each of its wires.
  void (*body_reverse_wires)(Body *body);
  // The face moved into a new single-face body; null when no body results.
  Body *(*face_extract_to_body)(Face *face);
};
extern OperationWorkers g_operation_workers;
