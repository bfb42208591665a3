/*
 * Builds hit records in blocks taken from a pool and hands the blocks back. Giving up a hit takes
 * two calls in order: release for its point records, then free_hit for the block itself.
 */
#include "model/curve_curve_hit.h"

#include <new>

#include "model/intersection_point.h"
#include "runtime/block_pool.h"

namespace {

constinit BlockPool s_curve_curve_hit_pool("CurveCurveHit", sizeof(CurveCurveHit));

}  // namespace

CurveCurveHit::CurveCurveHit(CurveCurveHit *next_hit, ModelObject *hit_edge, IntersectionPoint *hit_point)
    : next(next_hit),
      point(hit_point),
      edge(hit_edge),
      vertex(nullptr),
      face(nullptr),
      relation(0),
      reserved(0),
      second_point(nullptr),
      result_vertex(nullptr),
      link(nullptr),
      link_flag(0) {}

CurveCurveHit *CurveCurveHit::new_hit(CurveCurveHit *next_hit, ModelObject *hit_edge, IntersectionPoint *hit_point) {
  return new (s_curve_curve_hit_pool.alloc()) CurveCurveHit(next_hit, hit_edge, hit_point);
}

void CurveCurveHit::free_hit(CurveCurveHit *hit) { s_curve_curve_hit_pool.free(hit); }

// The fields next, vertex and link are left alone, so a caller walking a chain can still read next
// after this call, but must do so before free_hit.
void CurveCurveHit::release() {
  edge = nullptr;
  face = nullptr;
  result_vertex = nullptr;
  intersection_point_release(point);
  intersection_point_release(second_point);
  point = nullptr;
  second_point = nullptr;
}
