// The result records of the surface-pair problem: isolated contact points.

#include "geometry/surfaces/surface_intersection_record.h"
#include "pointeval/surface_pair_problem.h"
#include "pointeval/surface_point.h"
#include "runtime/tolerance.h"

void SurfacePairProblem::emit_isolated_points() {
  for (FoundPointNode *node = isolated_points; node != nullptr; node = node->next) {
    auto *conic = static_cast<SurfacePairConic *>(node->point);
    SurfacePointPair &pair = conic->pair;
    const Point3 at = pair.midpoint();
    SurfaceIntersection *record = new SurfaceIntersection(&at, results);
    results = record;
    const bool singular = conic->kind == CONIC_KIND_SINGULAR_POINT ||
                          conic->gradient_squared() < g_direction_tolerance * g_direction_tolerance;
    if (!singular || conic->is_point_like()) continue;
    Vector3 n1;
    Vector3 n2;
    pair.first.normal(n1);
    pair.second.normal(n2);
    const bool same_normals = vec3_dot(n1, n2) > 0.0;
    record->kind = same_normals ? SSI_SAME_NORMALS : SSI_OPPOSITE_NORMALS;
    // The conic is the first surface's distance from the second along its normal: A > 0 at a
    // contact puts the first surface in front of the second.
    const int first = pair.first.adaptor == adaptor_a ? 0 : 1;
    const int code = conic->principal().A > 0.0 ? REL_IN_FRONT : REL_BEHIND;
    const int other_code = code == REL_IN_FRONT ? REL_BEHIND : REL_IN_FRONT;
    for (int half = 0; half < 2; ++half) {
      record->relation[half][first] = code;
      record->relation[half][1 - first] = same_normals ? other_code : code;
    }
  }
}
