#pragma once
// CurveSurfaceHit: one point where an intersection curve crosses the boundary of a face, with the
// state of the curve relative to the face on the stretch that ends at the point (side_a) and on
// the one that starts there (side_b), the hit records that produced it and the half-edges it lies
// on. A pooled record made with new and returned with delete. It owns nothing: the hits belong to
// the attributes that list them.
#include <cstddef>
#include <cstdio>

#include "runtime/memory/block_pool.h"
#include "runtime/values/vector_types.h"

class CurveCurveHit;
class ModelObject;

// Where the intersection curve lies relative to the face on one side of the hit.
enum CurveSurfaceHitRelation : int {
  BS_INSIDE = 0,
  BS_ON = 1,  // along a model edge of the face: the side's object tells which
  BS_OUTSIDE = 2,
  BS_UNDECIDED = 3,
};
constexpr int SIDE_RELATION_COUNT = 4;

// hit_kind, the side the hit was decided from: 0 forward along the curve (object_a is the
// half-edge before the hit, object_b the one after), 2 reversed (the two exchanged), 1 neither.
constexpr int HIT_KIND_COUNT = 3;

const char *curve_surface_hit_relation_name(int relation);
const char *curve_surface_hit_kind_name(int hit_kind);

struct CurveSurfaceHitSide {
  CurveCurveHit *hit;
  int relation;  // a CurveSurfaceHitRelation
  int flag;      // 1: the relation was set by a rule rather than found
};

class CurveSurfaceHit {
 public:
  // No hit, objects or aux; both relations undecided, both flags clear, the numbers zero.
  CurveSurfaceHit();
  // param on the intersection curve; hit, relation and a clear flag on both sides; object on both
  // sides. With a hit whose point is set, the position is that point's and both curve parameters
  // its parameter; otherwise they are zero.
  CurveSurfaceHit(double hit_param, CurveCurveHit *hit, ModelObject *object, int relation, int kind);

  static void *operator new(std::size_t size);
  static void operator delete(void *memory);

  void print(FILE *stream) const;

  static BlockPool s_pool;

  CurveSurfaceHit *next;
  Point3 position;
  double param;
  CurveSurfaceHitSide side_a;
  CurveSurfaceHitSide side_b;
  CurveCurveHit *aux;  // the matching hit record of the other body; set by its users
  ModelObject *object_a;
  ModelObject *object_b;
  double curve_param_a;
  double curve_param_b;
  int hit_kind;  // 0 to HIT_KIND_COUNT - 1
};

// A header saying whether the list holds records, then every record.
void curve_surface_hits_print(const CurveSurfaceHit *list, FILE *stream);
