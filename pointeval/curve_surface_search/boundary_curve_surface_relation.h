#pragma once
// BoundaryCurveSurfaceRelation: along a curve lying on a surface, the signed distance in the
// (u, v) plane of the curve's foot point from one side of the surface's domain, with its
// derivatives along the curve; its roots are where the curve crosses that side. The derivatives
// come from the parameter track of the curve on the surface.

#include "pointeval/curve_surface_search/curve_surface_relation.h"
#include "runtime/values/param2.h"

class LinearParamMap;

// The parameter track of the curve through cp on the surface at its foot point sp: (u', v') and
// (u'', v'') with respect to the curve parameter. At regular points through the first
// fundamental form; on a collapsed side through the limits there, sp's free parameter turned to
// the curve's tangent first. The number of derivative orders given: 2, 1 (no second derivatives:
// on a collapsed side of a curve without third derivatives) or 0 (a point without normal).
int surface_parameter_track(CurvePoint *cp, SurfacePoint *sp, ParamVec2 *first,
                            ParamVec2 *second);

class BoundaryCurveSurfaceRelation final : public CurveSurfaceRelation {
 public:
  // The relation of curve against the side's surface; the side is not owned.
  BoundaryCurveSurfaceRelation(LinearParamMap *side, CurveAdaptor *curve);

  // The signed distance of sp's (u, v) from the side's line with the cross products of the
  // parameter track's derivatives with the side's direction; null where sp has no track.
  PointRecord *evaluate_pair(CurvePoint *cp, SurfacePoint *sp) override;

  LinearParamMap *side;
};
