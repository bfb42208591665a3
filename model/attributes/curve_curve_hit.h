#pragma once
// CurveCurveHit: one hit of an edge (or half-edge) of one body against an entity of the other,
// wrapping the intersection point record with the entities and codes the modelling operations
// need. A pooled record: new_hit and free_hit take and return one.
#include <cstdio>

struct IntersectionPoint;
class ModelObject;
class Vertex;

// The relation codes of a hit: whether the hit's point has been found to lie where the other
// body's face is outside, or inside (or on one of its edges); once set it does not change to the
// other value.
enum CurveCurveHitRelation : int {
  HIT_RELATION_UNSET = 0,
  HIT_RELATION_OTHER_OUTSIDE = 1,
  HIT_RELATION_OTHER_INSIDE = 2,
};
constexpr int HIT_RELATION_COUNT = 3;

// The relation's printed name; a fixed text for a code outside the table.
const char *curve_curve_hit_relation_name(int relation);

class CurveCurveHit {
 public:
  // The three fields given; every other field zero.
  CurveCurveHit(CurveCurveHit *next_hit, ModelObject *hit_edge, IntersectionPoint *hit_point);

  static CurveCurveHit *new_hit(CurveCurveHit *next_hit, ModelObject *hit_edge, IntersectionPoint *hit_point);
  static void free_hit(CurveCurveHit *hit);
  // One hit on hit_edge per point of the list, in the list's order; each hit takes its point out
  // of the list and owns it. Null for an empty list.
  static CurveCurveHit *hits_of_points(IntersectionPoint *points, ModelObject *hit_edge);
  // Drops edge, face and result_vertex and returns both point records to their pool; the caller
  // then returns the hit with free_hit.
  void release();

  // One line for the hit and its relation, then the point's line.
  void print(FILE *stream) const;
  // Every field on a line of its own; a hit without edge, face and result vertex prints only its
  // header and the empty-hit text.
  void print_full(FILE *stream) const;

  CurveCurveHit *next;
  IntersectionPoint *point;
  ModelObject *edge;
  ModelObject *vertex;
  ModelObject *face;
  int relation;  // a CurveCurveHitRelation
  int reserved;
  IntersectionPoint *second_point;
  Vertex *result_vertex;
  ModelObject *link;
  int link_flag;
};
