// The boundary relation of a curve on a surface and the parameter track of the curve: the
// derivatives of its foot point's parameters at regular points and on collapsed sides.

#include "pointeval/curve_surface_search/boundary_curve_surface_relation.h"

#include "pointeval/evaluation/spline_surface_adaptor.h"
#include "pointeval/evaluation/surface_point.h"
#include "runtime/settings/tolerance.h"

namespace {

Vector3 combine(double a, const Vector3 &p, double b, const Vector3 &q) {
  return Vector3(a * p.x + b * q.x, a * p.y + b * q.y, a * p.z + b * q.z);
}

Vector3 minus(const Vector3 &p, const Vector3 &q) { return combine(1.0, p, -1.0, q); }

// The track at a regular point: C' = u' Su + v' Sv and C'' = u'' Su + v'' Sv + the second
// fundamental terms, solved through the first fundamental form.
int regular_track(CurvePoint *cp, SurfacePoint *sp, ParamVec2 *first, ParamVec2 *second) {
  sp->evaluate(2);
  cp->evaluate(2);
  const double E = vec3_dot(sp->Su, sp->Su);
  const double F = vec3_dot(sp->Su, sp->Sv);
  const double G = vec3_dot(sp->Sv, sp->Sv);
  const double D = E * G - F * F;
  const Vector3 a = combine(G, sp->Su, -F, sp->Sv);
  const Vector3 b = combine(E, sp->Sv, -F, sp->Su);
  const double du = vec3_dot(a, cp->first) / D;
  const double dv = vec3_dot(b, cp->first) / D;
  const Vector3 curvature = combine(du * du, sp->Suu, 2.0 * du * dv, sp->Suv);
  const Vector3 W = minus(cp->second, combine(1.0, curvature, dv * dv, sp->Svv));
  *first = ParamVec2(du, dv);
  *second = ParamVec2(vec3_dot(a, W) / D, vec3_dot(b, W) / D);
  return 2;
}

// The track on a side collapsed at constant u (along_u) or v. There the vanishing derivative's
// direction is carried by Suv: with s the parameter across the side and f the free one,
// C' = s' S_s, C'' = s'' S_s + s'^2 S_ss + 2 s' f' S_sf, and the third derivative gives f''.
int collapsed_track(CurvePoint *cp, SurfacePoint *sp, bool along_u, ParamVec2 *first,
                    ParamVec2 *second) {
  cp->evaluate(1);
  UnitVector3 tangent(cp->first);
  Vector3 direction = tangent;
  sp->orient_at_degenerate(direction);
  sp->evaluate(3);
  const int k = cp->evaluate(3);
  const Vector3 &Ss = along_u ? sp->Su : sp->Sv;
  const Vector3 &Sss = along_u ? sp->Suu : sp->Svv;
  const Vector3 &Ssf = sp->Suv;
  const double s1 = vec3_length(cp->first) / vec3_length(Ss);
  const double E1 = vec3_dot(Ss, Ss);
  const double F1 = vec3_dot(Ss, Ssf);
  const double G1 = vec3_dot(Ssf, Ssf);
  const double D1 = E1 * G1 - F1 * F1;
  const Vector3 a1 = combine(G1, Ss, -F1, Ssf);
  const Vector3 b1 = combine(E1, Ssf, -F1, Ss);
  const Vector3 W = minus(cp->second, combine(s1 * s1, Sss, 0.0, Sss));
  const double f1 = vec3_dot(b1, W) / (2.0 * s1 * D1);
  *first = along_u ? ParamVec2(s1, f1) : ParamVec2(f1, s1);
  if (k < 3) return 1;
  const double s2 = vec3_dot(a1, W) / D1;
  // Suuu, Suuv, Suvv, Svvv: the pure third derivative across the side and the two mixed ones,
  // named by how many times they differentiate across (3, 2, 1).
  const Vector3 &Ssss = along_u ? sp->third[0] : sp->third[3];
  const Vector3 &Sssf = along_u ? sp->third[1] : sp->third[2];
  const Vector3 &Ssff = along_u ? sp->third[2] : sp->third[1];
  Vector3 W3 = cp->third;
  W3 = minus(W3, combine(3.0 * s1 * s2, Sss, 3.0 * f1 * s2, Ssf));
  W3 = minus(W3, combine(s1 * s1 * s1, Ssss, 3.0 * s1 * s1 * f1, Sssf));
  W3 = minus(W3, combine(3.0 * s1 * f1 * f1, Ssff, 0.0, Ssff));
  const double f2 = vec3_dot(b1, W3) / (3.0 * s1 * D1);
  *second = along_u ? ParamVec2(s2, f2) : ParamVec2(f2, s2);
  return 2;
}

}  // namespace

int surface_parameter_track(CurvePoint *cp, SurfacePoint *sp, ParamVec2 *first,
                            ParamVec2 *second) {
  switch (sp->classify()) {
    case SURFACE_POINT_REGULAR:
      return regular_track(cp, sp, first, second);
    case SURFACE_POINT_U_LOW_SIDE:
    case SURFACE_POINT_U_HIGH_SIDE:
      return collapsed_track(cp, sp, true, first, second);
    case SURFACE_POINT_V_LOW_SIDE:
    case SURFACE_POINT_V_HIGH_SIDE:
      return collapsed_track(cp, sp, false, first, second);
    default:
      return 0;
  }
}

BoundaryCurveSurfaceRelation::BoundaryCurveSurfaceRelation(LinearParamMap *side_,
                                                           CurveAdaptor *curve)
    : CurveSurfaceRelation(curve, side_->adaptor, g_direction_tolerance), side(side_) {}

PointRecord *BoundaryCurveSurfaceRelation::evaluate_pair(CurvePoint *cp, SurfacePoint *sp) {
  if (sp->uv.u == g_unset_double) {
    cp->evaluate(0);
    sp->locate(cp->position);
  }
  ParamVec2 first;
  ParamVec2 second;
  const int orders = surface_parameter_track(cp, sp, &first, &second);
  if (orders == 0) return nullptr;
  double d0 = g_unset_double;
  double d1 = g_unset_double;
  double d2 = g_unset_double;
  side->signed_distance(sp->uv, &first, orders == 2 ? &second : nullptr, &d0, &d1, &d2);
  pair_record.set(cp, sp, d0, d1, d2, RECORD_SAMPLE);
  return &pair_record;
}
