#pragma once
// Ray firing over the model: a half-line from a start point along a unit direction, and the list of
// the faces, edges and vertices it meets, ordered by the distance along it. The walk over bodies,
// wires, regions and shells, the hit merge and the box tests are here; the tests against a single
// face, edge or vertex are ray_fire_face, ray_fire_edge and ray_fire_vertex.
#include <cstdio>

#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"

class Body;
class Edge;
class Face;
class ModelObject;
class RayFireCache;
class Region;
class Shell;
class TraceOption;
class Vertex;
class Wire;
struct Box3;
struct Interval;

// The farthest parameter of a query with no hit yet: beyond any ray parameter in use.
constexpr double RAY_FAR = 1.0e20;
// Where the centre used by the box pre-test lies between a box's low and high corner.
constexpr double RAY_BOX_CENTRE_FRACTION = 0.5;
// Factor of the pre-test: four times the squared distance of the ray from the box centre compared
// with the squared diagonal makes it the sphere through the box corners.
constexpr double RAY_BOX_SPHERE_FACTOR = 4.0;

// Level 20 the hits of each body; 30 the shell-edge and face tests and the lists of wires, faces
// and edges; 40 the box tests and every merge.
extern TraceOption trace_ray_fire;

struct RayQuery {
  // direction is normalised; farthest starts at RAY_FAR, count at 0 and cache null.
  RayQuery(const Point3 *start_point, const Vector3 *ray_direction, double tolerance, int limit);
  // The query's image under t: start transformed, direction rotated, tolerance scaled; farthest
  // and count start again.
  void transform(const Transform *t);
  // Start, direction, tolerance, farthest, limit and count; a null query prints a null marker.
  static void debug_print(const RayQuery *query, FILE *stream);

  Point3 start;
  UnitVector3 direction;      // ray parameters are distances along it
  double tolerance;           // touching distance, and how far behind the start a hit may lie
  double farthest;            // parameter of the last hit of the merged list so far
  int limit;                  // largest number of hits wanted; 0: no limit
  int count;                  // hits in the merged list so far
  const RayFireCache *cache;  // the caller's, made once for many rays at one body, or null
};

// One hit; nodes come from the global allocator and are freed one by one (ray_hits_free).
struct RayHit {
  // The entity, the kind set by the test that made the hit, its code and parameter; no successor.
  static RayHit *make(ModelObject *entity, int kind, int code, double parameter);
  // The entity, the kind in words, the code by name and the parameter.
  void debug_print(FILE *stream) const;

  RayHit *next;          // ordered by increasing parameter
  ModelObject *entity;   // a Vertex, an Edge or a Face
  int kind;              // 0 or 1, set by the single-object test
  int code;              // for a face, the ContainmentState of the ray before the crossing; else 0
  double parameter;      // ray parameter
};

// Every list handed out below belongs to the caller, is ordered by increasing parameter and holds
// at most limit nodes when the limit is set.

// The objects' hits merged; null objects and classes other than body, wire, region, shell, face,
// edge and vertex give nothing.
RayHit *ray_fire(RayQuery *query, int count, ModelObject *objects[]);
// A body's hits in the caller's ray parameter, whatever the scale of the body's placement. A query
// without a cache is fired with one the call keeps for the last body asked, made when that body is
// asked twice running and dropped whenever the model changes (model_change_count).
RayHit *ray_fire_body(RayQuery *query, Body *body);
// 0 stops ray_fire_body keeping a cache of its own (and drops the one kept), so that its uncached
// walk can be compared with a cached one; 1, the start, lets it keep one again. Returns the
// setting before.
int ray_fire_set_body_cache(int on);
RayHit *ray_fire_wire(RayQuery *query, Wire *wire);
RayHit *ray_fire_region(RayQuery *query, Region *region);
RayHit *ray_fire_shell(RayQuery *query, Shell *shell);
// The edges the shell owns directly, reached from the vertices of its faces.
RayHit *ray_fire_shell_edges(RayQuery *query, Shell *shell);
// Every face from first on in shell order whose surface kind is kind, or 0.
RayHit *ray_fire_faces_of_kind(RayQuery *query, Face *first, int kind);

// The tests against one object.
RayHit *ray_fire_face(RayQuery *query, Face *face);
RayHit *ray_fire_edge(RayQuery *query, Edge *edge);
RayHit *ray_fire_vertex(RayQuery *query, Vertex *vertex);

// a and b merged (both taken over), cut to the limit, a hit of one entity on both within
// g_resolution kept once; the query's farthest and count follow the result.
RayHit *ray_merge_hits(RayHit *a, RayHit *b, RayQuery *query);
// 1 when the ray meets the box grown by the tolerance ahead of -tolerance and, once the limit is
// reached, not beyond the farthest hit kept; out (may be null) takes the entry and exit parameters.
int ray_meets_box(const RayQuery *query, const Box3 *box, Interval *out);
// 1 when the start lies in the grown box, else ray_meets_box.
int ray_meets_box_or_starts_in(const RayQuery *query, const Box3 *box);
// The box grown by the query's tolerance on every side.
Box3 *ray_widen_box(Box3 *out, const Box3 *box, const RayQuery *query);

// Every hit to the debug stream.
void ray_hits_print(const RayHit *hits);
// The number of hits; *last_parameter (may be null) the parameter of the last, untouched when empty.
int ray_hits_count(const RayHit *hits, double *last_parameter);
void ray_hits_free(RayHit *hits);
