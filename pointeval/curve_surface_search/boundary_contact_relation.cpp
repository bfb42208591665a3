// The contact and curvature relations along a boundary side lying in the other surface.

#include "pointeval/curve_surface_search/boundary_contact_relation.h"

#include "geometry/surfaces/surface_def.h"
#include "pointeval/relations/distance_hessian.h"
#include "pointeval/evaluation/spline_surface_adaptor.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "runtime/settings/tolerance.h"

namespace {

Vector3 combine(double a, const Vector3 &p, double b, const Vector3 &q) {
  return Vector3(a * p.x + b * q.x, a * p.y + b * q.y, a * p.z + b * q.z);
}

double separation(const Point3 &p, const Point3 &q) {
  Vector3 d;
  return vec3_length(point3_diff(d, p, q));
}

}  // namespace

BoundaryPointRecord::BoundaryPointRecord(CurveAdaptor *curve, SurfaceAdaptor *other,
                                         SurfaceAdaptor *own)
    : CurveSurfacePointRecord(curve, other), own_point(own, g_unset_param2) {}

// A source that is a plain curve and surface record has no own point, so the present one is kept.
void BoundaryPointRecord::assign(const PointRecord &source) {
  CurveSurfacePointRecord::assign(source);
  if (const auto *boundary = dynamic_cast<const BoundaryPointRecord *>(&source))
    own_point = boundary->own_point;
}

PointRecord *BoundaryPointRecord::shifted_clone(PointRelation *relation) const {
  const double period = relation->period();
  if (period == g_unset_double) return nullptr;
  BoundaryPointRecord *copy = new BoundaryPointRecord(*this);
  copy->point.t += period;
  copy->point.level = -1;
  // The record holds the parameter twice, and both copies must agree: with t at 0.5 and a period
  // of 2, both become 2.5.
  copy->t = copy->point.t;
  return copy;
}

// The side map is kept by pointer and evaluated on each call, so it must outlive the relation.
BoundaryContactRelation::BoundaryContactRelation(LinearParamMap *side_, SurfaceAdaptor *other)
    : CurveSurfaceRelation(side_->curve, other, g_direction_tolerance),
      working(side_->curve, other, side_->adaptor),
      side(side_) {}

int BoundaryContactRelation::place_pair(CurvePoint *cp, SurfacePoint *sp) {
  cp->evaluate(1);
  sp->evaluate(0);
  // The given surface point is kept when it already lies on the curve point within resolution.
  // Otherwise its parameter is cleared before locating, so that is_unset can tell a failed search
  // from the old position.
  if (separation(sp->position, cp->position) > g_resolution) {
    sp->set_param(g_unset_param2);
    sp->locate(cp->position);
    sp->evaluate(0);
    if (sp->is_unset() != 0 ||
        separation(sp->position, cp->position) > g_resolution) {
      abort_code = RELATION_ABORT_RETRY;
      return 0;
    }
  }
  SurfacePoint &own = working.own_point;
  own.set_param(side->eval(cp->t));
  // Second derivatives are needed because the derivative of the transverse vector uses Suu, Suv
  // and Svv.
  own.evaluate(2);
  const ParamVec2 d = side->derivative();
  // X = dv Su - du Sv; along the iso-parameter sides the unit forms are taken.
  if (d.du == 0.0) {
    transverse = own.Su;
    transverse_derivative = own.Suv;
  } else if (d.dv == 0.0) {
    transverse = combine(-1.0, own.Sv, 0.0, own.Sv);
    transverse_derivative = combine(-1.0, own.Suv, 0.0, own.Suv);
  } else {
    // The factors (dv, -du) are perpendicular to the side's direction in the parameter plane.
    // Differentiating along the side with du and dv constant gives the expression below: for du =
    // 2 and dv = 3, the vector is 3 Su - 2 Sv and its derivative is 6 (Suu - Svv) + 5 Suv.
    transverse = combine(d.dv, own.Su, -d.du, own.Sv);
    transverse_derivative =
        combine(d.du * d.dv, combine(1.0, own.Suu, -1.0, own.Svv), d.dv * d.dv - d.du * d.du, own.Suv);
  }
  return 1;
}

// The value is the transverse vector of the own surface dotted with the other surface's normal, so
// it vanishes where that vector lies in the other tangent plane. The result points at the working
// record, which the next evaluation overwrites; keep_record makes a lasting copy.
PointRecord *BoundaryContactRelation::evaluate_pair(CurvePoint *cp, SurfacePoint *sp) {
  if (place_pair(cp, sp) == 0) return nullptr;
  Vector3 normal;
  Vector3 normal_change;  // dN/dt along the curve
  if (sp->adaptor->surface->is_parametric() != 0) {
    Vector3 dn_du;
    Vector3 dn_dv;
    if (sp->normal_derivatives(normal, dn_du, dn_dv) == 0) {
      abort_code = RELATION_ABORT_STOP;
      return nullptr;
    }
    Param2 rate;
    // Turns the curve's tangent into rates of u and v on the other surface, so the chain rule
    // gives the change of the normal.
    sp->param_direction(rate, cp->first);
    normal_change = combine(rate.u, dn_du, rate.v, dn_dv);
  } else {
    double distance = 0.0;
    DistanceHessian hessian;
    if (sp->distance_hessian(&distance, &hessian, &working.own_point.position) !=
        DISTANCE_HESSIAN_SET) {
      abort_code = RELATION_ABORT_STOP;
      return nullptr;
    }
    normal = hessian.normal;
    // M is symmetric: (M C') . X = (M X) . C'.
    hessian.apply(normal_change, cp->first);
  }
  // Both factors vary along the curve, so the first derivative takes both terms of the product
  // rule.
  const double value = vec3_dot(transverse, normal);
  const double first =
      vec3_dot(transverse, normal_change) + vec3_dot(transverse_derivative, normal);
  working.set(cp, sp, value, first, g_unset_double, RECORD_SAMPLE);
  return &working;
}

PointRecord *BoundaryContactRelation::keep_record(const PointRecord *r) {
  if (r == nullptr) return nullptr;
  // Copying through the base class would drop the own surface point, so boundary records are
  // copied as their own type.
  if (const auto *boundary = dynamic_cast<const BoundaryPointRecord *>(r))
    return new BoundaryPointRecord(*boundary);
  return CurveSurfaceRelation::keep_record(r);
}

int BoundaryContactRelation::is_coincident_interval(PointRecord *a, PointRecord *b) {
  return CurveRelation::is_coincident_interval(a, b);
}

// The value is the difference of the two surfaces' normal curvatures across the side, zero where
// they bend alike: 0.5 against 0.2 gives 0.3. place_pair must come first, as it sets both the
// transverse direction and the own point. No derivatives are supplied, so both are passed as
// unset.
PointRecord *BoundaryCurvatureRelation::evaluate_pair(CurvePoint *cp, SurfacePoint *sp) {
  if (place_pair(cp, sp) == 0) return nullptr;
  const double value =
      sp->normal_curvature(transverse) - working.own_point.normal_curvature(transverse);
  working.set(cp, sp, value, g_unset_double, g_unset_double, RECORD_SAMPLE);
  return &working;
}
