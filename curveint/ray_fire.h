#pragma once
// The ray firing that point containment aims at shells: a ray from a start point along a unit
// direction, and the ordered list of what it hits (faces, edges, vertices). For now it serves
// bodies bounded by planar faces with straight edges (ray_fire.cpp).
#include "runtime/vector_types.h"

class ModelObject;
class Region;
class Shell;

// Upper parameter limit of a ray that runs without end.
constexpr double RAY_UNBOUNDED_UPPER = 1.0e20;

struct RayQuery {
  // direction is normalised; the upper limit is unbounded and nothing has been hit yet.
  RayQuery(const Point3 *start_point, const Vector3 *ray_direction, double lower_limit, int limit);
  Point3 start;
  UnitVector3 direction;
  double lower;
  double upper;
  int hit_limit;
  int hit_count;
};

// How the ray meets a face, as ray firing reports it. Single-sided containment reads 1 and 3 as a
// face met from behind (the ray leaves the solid), 2 and 4 as met from the front, 5 and 6 as the
// ray lying in the face; 0 is unclassified.
enum RayRelation : int {
  RAY_RELATION_NONE = 0,
  RAY_RELATION_BACK = 1,
  RAY_RELATION_FRONT = 2,
  RAY_RELATION_BACK_TOUCH = 3,
  RAY_RELATION_FRONT_TOUCH = 4,
  RAY_RELATION_IN_FACE = 5,
  RAY_RELATION_ON_FACE = 6,
};

struct RayHit {
  RayHit *next;
  ModelObject *entity;  // the Face, Edge or Vertex hit
  int relation;         // a RayRelation
  double t;             // ray parameter of the hit
};

// The hits of the ray with the region's shells whose boxes it meets, in ray-parameter order, cut
// to the hit limit; null for a null region, a missed box or no hit. The caller frees the list
// with ray_hit_list_free (nodes come from the runtime heap).
RayHit *ray_fire_region(RayQuery *ray, Region *region);
// The same for one shell, over its wire half-edges and its faces.
RayHit *ray_fire_shell(RayQuery *ray, Shell *shell);
void ray_hit_list_free(RayHit *hits);
