// The pair routines of a spline surface: start hints from the analytic surface's geometry, then
// the general intersector with the spline surface first, then trimming to the box.
#include <cmath>

#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/tolerance.h"
#include "surfint/point_lists/point_list_constants.h"
#include "surfint/general/ssi_general_intersector.h"
#include "surfint/records/ssi_pair_routines.h"
#include "surfint/general/ssi_spline_hints.h"
#include "surfint/records/ssi_trim_results.h"

namespace {

// Where the cone's hint ruling starts: the end of the base ellipse's major axis.
constexpr double SSI_CONE_HINT_AXIS_FACTOR = 1.0;
constexpr double SSI_SPHERE_HINT_PARAM = 0.0;

// Each crossing with its parameters on s, found from its position: not every curve-surface
// routine fills them in, and the marching road starts from them.
IntersectionPoint *with_params_on(IntersectionPoint *crossings, const SurfaceDef *s) {
  for (IntersectionPoint *c = crossings; c != nullptr; c = c->next) s->param_of_point(&c->surface_param, &c->position, nullptr);
  return crossings;
}

// The crossings of a line with s over the whole line, and of a closed curve over one period,
// without a box.
IntersectionPoint *whole_line_crossings(const LineDef *line, const SurfaceDef *s) {
  CurveBounds open_ends(nullptr, 0.0, nullptr, 0.0);
  return with_params_on(g_csi_intersect(line, s, &open_ends, nullptr), s);
}
IntersectionPoint *whole_circle_crossings(const EllipseDef *circle, const SurfaceDef *s) {
  CurveBounds once_round(circle, nullptr, nullptr);
  return with_params_on(g_csi_intersect(circle, s, &once_round, nullptr), s);
}

}  // namespace

const char *const SSI_TORUS_SEEDS_OFF_NAME = "ssi_torus_seeds_off";

IntersectionPoint *ssi_sphere_spline_hints(const SphereDef *sphere, const SurfaceDef *spline) {
  Point3 foot;
  Param2 uv;
  spline->project_point(&sphere->centre, &foot, nullptr, nullptr, nullptr, &uv);
  IntersectionPoint *hint = new IntersectionPoint(nullptr, foot, SSI_SPHERE_HINT_PARAM, 0, 0);
  hint->surface_param = uv;
  return hint;
}

IntersectionPoint *ssi_cone_spline_hints(const ConeDef *cone, const SurfaceDef *spline) {
  const EllipseDef &base = cone->base;
  Vector3 major;
  Point3 p;
  point3_add_vec(p, base.centre, vec3_scale(major, SSI_CONE_HINT_AXIS_FACTOR, base.major_axis));
  Vector3 out_of_axis, along_axis, ruling;
  point3_diff(out_of_axis, p, base.centre);
  vec3_add(ruling, vec3_scale(out_of_axis, cone->sin_half_angle, out_of_axis),
           vec3_scale(along_axis, cone->cos_half_angle * vec3_length(base.major_axis), base.normal));
  UnitVector3 direction;
  vec3_normalise(direction, ruling);
  const LineDef line(&p, &direction, SSI_GENERATOR_LINE_SCALE);
  return whole_line_crossings(&line, spline);
}

IntersectionPoint *ssi_torus_spline_hints(const TorusDef *torus, const SurfaceDef *spline) {
  const NamedOption *seeds_off = option_find(SSI_TORUS_SEEDS_OFF_NAME);
  if (seeds_off != nullptr && seeds_off->is_on()) return nullptr;
  const LineDef axis(&torus->centre, &torus->axis, SSI_GENERATOR_LINE_SCALE);
  IntersectionPoint *hints = whole_line_crossings(&axis, spline);
  if (std::fabs(torus->minor_radius) + g_resolution > torus->major_radius) return hints;
  UnitVector3 d;
  torus->reference_direction(&d);
  Vector3 major;
  const EllipseDef spine(&torus->centre, &torus->axis, &vec3_scale(major, torus->major_radius, d), 1.0);
  // Each spine crossing goes to the front in turn: ahead of the axis ones, in reverse order.
  IntersectionPoint *crossing = whole_circle_crossings(&spine, spline);
  while (crossing != nullptr) {
    IntersectionPoint *rest = crossing->next;
    crossing->next = hints;
    hints = crossing;
    crossing = rest;
  }
  return hints;
}

SurfaceIntersection *ssi_spline_spline(const SurfaceDef *a, const SurfaceDef *b, const Box3 *box) {
  return ssi_trim_results(ssi_general_two_splines(a, b, box), box);
}

SurfaceIntersection *ssi_plane_spline(const PlaneDef *plane, const SurfaceDef *spline, int swapped,
                                      const Box3 *box) {
  return ssi_trim_results(ssi_general_one_spline(spline, plane, !swapped, nullptr, box), box);
}

SurfaceIntersection *ssi_sphere_spline(const SphereDef *sphere, const SurfaceDef *spline, int swapped,
                                       const Box3 *box) {
  IntersectionPoint *hints = ssi_sphere_spline_hints(sphere, spline);
  return ssi_trim_results(ssi_general_one_spline(spline, sphere, !swapped, hints, box), box);
}

SurfaceIntersection *ssi_cone_spline(const ConeDef *cone, const SurfaceDef *spline, int swapped,
                                     const Box3 *box) {
  IntersectionPoint *hints = ssi_cone_spline_hints(cone, spline);
  return ssi_trim_results(ssi_general_one_spline(spline, cone, !swapped, hints, box), box);
}

SurfaceIntersection *ssi_torus_spline(const TorusDef *torus, const SurfaceDef *spline, int swapped,
                                      const Box3 *box) {
  IntersectionPoint *hints = ssi_torus_spline_hints(torus, spline);
  return ssi_trim_results(ssi_general_one_spline(spline, torus, !swapped, hints, box), box);
}
