#pragma once
// CurveCurveHit: one hit of an edge (or half-edge) of one body against an entity of the other,
// wrapping the intersection point record with the entities and codes the modelling operations
// need. A pooled record: new_hit and free_hit take and return one.
struct IntersectionPoint;
class ModelObject;
class Vertex;

class CurveCurveHit {
 public:
  // The three fields given; every other field zero.
  CurveCurveHit(CurveCurveHit *next_hit, ModelObject *hit_edge, IntersectionPoint *hit_point);

  static CurveCurveHit *new_hit(CurveCurveHit *next_hit, ModelObject *hit_edge, IntersectionPoint *hit_point);
  static void free_hit(CurveCurveHit *hit);
  // Drops edge, face and result_vertex and returns both point records to their pool; the caller
  // then returns the hit with free_hit.
  void release();

  CurveCurveHit *next;
  IntersectionPoint *point;
  ModelObject *edge;
  ModelObject *vertex;
  ModelObject *face;
  int relation;
  int reserved;
  IntersectionPoint *second_point;
  Vertex *result_vertex;
  ModelObject *link;
  int link_flag;
};
