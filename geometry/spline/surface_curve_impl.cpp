/*
 * Evaluates, splits, copies and saves a curve defined as a fitted spline pushed onto one surface.
 * Evaluation starts on the spline at a parameter, projects that point to its foot on the surface
 * and turns the derivative into the tangent plane there. The queries at a point first find the
 * parameter through param_of_point. The side field selects the slot that supplies the projection's
 * starting guess, so a copy or a split piece has to carry it.
 */
#include "geometry/spline/surface_curve_impl.h"

#include <memory>

#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spline_curve_data.h"

const char *const SURFACE_CURVE_CLASS_NAME = "DefSurfaceCurve";

namespace {

DefClassNode g_surface_curve_node(SURFACE_CURVE_CLASS_NAME,
                                  &one_surface_curve_make<SurfaceCurveImpl>,
                                  &one_surface_curve_restore<SurfaceCurveImpl>);

}  // namespace

void SurfaceCurveImpl::save() const {
  if (g_save_version < MODEL_FILE_VERSION_NAMED_DEFS && surface1 != nullptr && surface2 != nullptr)
    raise_warning(MSG_PROC_CURVE_BOTH_SURFACES_OLD);
  save_on_side(MSG_PROC_CURVE_SECOND_SURFACE_OLD);
}

SurfaceCurveImpl *SurfaceCurveImpl::clone() const {
  return new SurfaceCurveImpl(SplineCurveData::copy(spline), fit_tolerance, surface1, surface2,
                              ParamCurveData::copy(param_curve1),
                              ParamCurveData::copy(param_curve2), side);
}

// The new piece gets its side before split_into runs. On a nonzero result release gives up
// ownership to the pair; otherwise the unique_ptr deletes the unused piece.
void SurfaceCurveImpl::split(double t, const Point3 *point, SplineCurveImplPair *pair) {
  std::unique_ptr<SurfaceCurveImpl> other(new SurfaceCurveImpl);
  other->side = side;
  if (split_into(t, point, other.get(), pair) != 0) other.release();
}

UnitVector3 *SurfaceCurveImpl::tangent_at_point(UnitVector3 *out, const Point3 *p,
                                                const double *hint) const {
  count_evaluation();
  const double t = param_of_point(p, hint);
  Vector3 d;
  derivative_at(&d, t, 1);
  if (surface() != nullptr) {
    Param2 uv;
    UnitVector3 n;
    surface()->normal_at_point(&n, p, hint_at(hint, &uv));
    Vector3 normal_part;
    // With d = (3, 0, 4) and n = (0, 0, 1) this leaves (3, 0, 0), which normalises to (1, 0, 0).
    vec3_sub_in_place(d, vec3_scale(normal_part, vec3_dot(d, n), n));
  }
  return &vec3_normalise(*out, d);
}

Vector3 *SurfaceCurveImpl::curvature_at_point(Vector3 *out, const Point3 *p,
                                              const double *hint) const {
  count_evaluation();
  return curvature_at(out, param_of_point(p, hint), 1);
}

void SurfaceCurveImpl::evaluate(double t, Point3 *pos, Vector3 *d1, Vector3 *d2,
                                int approximate) const {
  count_evaluation();
  // Without a surface there is nothing to push onto: the spline is the curve.
  if (approximate != 0 || surface() == nullptr) {
    SplineCurveData::evaluate(t, spline, pos, d1, d2);
    return;
  }
  Point3 p0;
  Vector3 first;
  SplineCurveData::evaluate(t, spline, &p0, &first, d2);
  Param2 uv;
  Point3 foot;
  UnitVector3 n;
  surface()->project_point(&p0, &foot, &n, nullptr, hint_at(&t, &uv), nullptr);
  if (pos != nullptr) *pos = foot;
  // The spline evaluation above has already filled d2, so only d1 is still open here.
  if (d1 == nullptr) return;
  Vector3 tangent_part, normal_part;
  vec3_sub(tangent_part, first, vec3_scale(normal_part, vec3_dot(first, n), n));
  const double along = vec3_dot(first, tangent_part);
  // A spline tangent along the normal has no part in the tangent plane to stretch.
  if (!(along > 0.0)) {
    *d1 = first;
    return;
  }
  // For first = (3, 0, 4) and n = (0, 0, 1) the tangent part is (3, 0, 0) and along is 9, so d1
  // becomes (25/3, 0, 0); its product with first is 25, the squared length of first.
  vec3_scale(*d1, vec3_dot(first, first) / along, tangent_part);
}
