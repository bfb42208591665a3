/*
 * Switches on the kind a definition reports, casts the definition down to that kind's class and
 * hands it to the matching entity constructor. The casts are unchecked, so a definition whose
 * kind() disagrees with its real class would be read as the wrong type. Both functions call kind()
 * straight away and need a non-null definition.
 */
#include "geometry/entities/definition_entity_factory.h"

#include "geometry/entities/cone_surface.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/end_data_curve.h"
#include "geometry/entities/line_curve.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/sphere_surface.h"
#include "geometry/entities/spline_curve.h"
#include "geometry/entities/spline_surface.h"
#include "geometry/entities/torus_surface.h"

CurveEntity *curve_def_make_entity(const CurveDef *def) {
  switch (def->kind()) {
    case CURVE_LINE:
      return new LineCurve(static_cast<const LineDef *>(def));
    case CURVE_ELLIPSE:
      return new EllipseCurve(static_cast<const EllipseDef *>(def));
    case CURVE_SPLINE:
      return new SplineCurve(static_cast<const SplineCurveDef *>(def));
    case CURVE_END_DATA:
      return new EndDataCurve(static_cast<const EndDataCurveDef *>(def));
  }
  // Reached by a kind with no case above, so callers have to test the result before using it.
  return nullptr;
}

SurfaceEntity *surface_def_make_entity(const SurfaceDef *def) {
  switch (def->kind()) {
    case SURF_PLANE:
      return new PlaneSurface(static_cast<const PlaneDef *>(def));
    case SURF_CONE:
      return new ConeSurface(static_cast<const ConeDef *>(def));
    case SURF_SPHERE:
      return new SphereSurface(static_cast<const SphereDef *>(def));
    case SURF_TORUS:
      return new TorusSurface(static_cast<const TorusDef *>(def));
    case SURF_SPLINE:
      return new SplineSurface(static_cast<const SplineSurfaceDef *>(def));
    // Surfaces ruled by normals are never attached to faces.
    case SURF_NORMAL_RULED:
      break;
  }
  return nullptr;
}
