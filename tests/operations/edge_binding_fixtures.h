#pragma once
// An exact spline edge curve along the line where the ground z = 0 meets the wall x = 0, and
// faces on planes through it whose half-edges carry parameter segments of their own, for the tests
// of binding edge curves to their faces' surfaces.

#include "geometry/curves/line_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/spline_curve.h"
#include "geometry/spline/curve_def_approximate.h"
#include "geometry/spline/spline_curve_def.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "runtime/values/interval.h"
#include "tests/geometry/curves/param_curve_fixtures.h"

namespace edge_binding_fixture {

inline const Point3 k_a(0, 0, 0), k_b(0, 1, 0);

// The straight spline from a to b, as an exact curve with no parameter curves of its own.
inline SplineCurve *bare_spline_curve() {
  LineDef line;
  line.set_from_velocity(k_a, Vector3(k_b.x - k_a.x, k_b.y - k_a.y, k_b.z - k_a.z));
  const SplineCurveDef def(curve_def_approximate(&line, Interval(0.0, 1.0), 0.0, nullptr), 0.0, nullptr, nullptr,
                           nullptr, nullptr);
  return new SplineCurve(&def);
}

// A face on the plane holding a use of the edge that carries a parameter segment of its own.
inline HalfEdge *face_use(Edge *edge, int sense, const UnitVector3 &normal, const Param2 &uv0, const Param2 &uv1) {
  HalfEdge *use = new HalfEdge(edge, sense, nullptr, nullptr);
  use->set_next(use);
  use->set_previous(use);
  SurfaceEntity *plane = new PlaneSurface(&k_a, &normal);
  new Face(new Loop(use, nullptr), nullptr, plane, 0);
  const ParamCurveDef curve(param_curve_fixture::segment(uv0.u, uv0.v, uv1.u, uv1.v, 0.0, 1.0), 0.0,
                            plane->definition());
  use->set_param_curve(new ParamCurveEntity(&curve));
  return use;
}

}  // namespace edge_binding_fixture
