// The curve questions an edge's parameter range asks, answered from the curve's definition and
// installed in the topology at load.
#include "geometry/curves/curve_def.h"
#include "geometry/entities/ellipse_curve.h"
#include "model/topology/curve_entity.h"
#include "model/topology/topology_geometry.h"
#include "runtime/values/interval.h"

namespace {

// The level at which a curve entity's type code names its kind.
constexpr int CURVE_KIND_LEVEL = 2;

double curve_param_of(const CurveEntity *curve, const Point3 *point) {
  const CurveDef *definition = curve->definition();
  return definition == nullptr ? 0.0 : definition->param_of_point(point, nullptr);
}

double curve_whole_length(const CurveEntity *curve) {
  const CurveDef *definition = curve->definition();
  if (definition == nullptr) return 0.0;
  Interval whole;
  definition->param_range(&whole, nullptr);
  return whole.is_empty() ? 0.0 : whole.high - whole.low;
}

int curve_is_periodic_ellipse(const CurveEntity *curve, double *period) {
  *period = 0.0;
  const CurveDef *definition = curve->definition();
  if (definition == nullptr || curve->type_code(CURVE_KIND_LEVEL) != g_type_ellipse_curve) return 0;
  if (definition->is_periodic() == 0) return 0;
  *period = definition->period();
  return 1;
}

// Zero-initialised storage is written from a static constructor, so the table is in place before
// any model is built, whichever file's constructors run first.
struct InstallCurveQueries {
  InstallCurveQueries() {
    g_topology_curve_queries = {curve_param_of, curve_whole_length, curve_is_periodic_ellipse};
  }
} g_install_curve_queries;

}  // namespace
