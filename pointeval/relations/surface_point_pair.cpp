/*
 * Holds a point on each of two surfaces and derives from them the midpoint, tangent and curvature
 * vector of the curve where the surfaces meet. The points are evaluated only as far as a result
 * needs. A tangent set by the caller is owned by the pair and takes precedence over the computed
 * one, and while it is set no curvature vector is given. relax discards it and picks the iteration
 * by which surfaces are parametric.
 */
#include "pointeval/relations/surface_point_pair.h"

#include <cmath>
#include <new>

#include "geometry/surfaces/surface_def.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "pointeval/evaluation/vector_values.h"

using vector_values::difference;
using vector_values::scaled;
using vector_values::sum;

namespace {

Vector3 cross(const Vector3 &a, const Vector3 &b) {
  Vector3 out;
  return vec3_cross(out, a, b);
}

UnitVector3 *copy_of(const UnitVector3 *t) {
  return t == nullptr ? nullptr : new (std::nothrow) UnitVector3(*t);
}

void evaluate_to(SurfacePoint &p, int level) {
  if (p.level < level) p.evaluate(level);
}

}  // namespace

SurfacePointPair::SurfacePointPair(SurfaceAdaptor *a, SurfaceAdaptor *b)
    : first(a, g_unset_param2), second(b, g_unset_param2) {}

SurfacePointPair::SurfacePointPair(const SurfacePointPair &other)
    : first(other.first), second(other.second), tangent_override(copy_of(other.tangent_override)) {}

SurfacePointPair &SurfacePointPair::operator=(const SurfacePointPair &other) {
  // Without this test clear_tangent would delete the override before it is copied.
  if (this == &other) return *this;
  first = other.first;
  second = other.second;
  clear_tangent();
  tangent_override = copy_of(other.tangent_override);
  return *this;
}

SurfacePointPair::~SurfacePointPair() { clear_tangent(); }

void SurfacePointPair::reset(SurfaceAdaptor *a, SurfaceAdaptor *b) {
  clear_tangent();
  first = SurfacePoint(a, g_unset_param2);
  second = SurfacePoint(b, g_unset_param2);
}

Point3 SurfacePointPair::midpoint() {
  evaluate_to(first, 0);
  evaluate_to(second, 0);
  Point3 out;
  return point3_interpolate(out, 0.5, first.position, second.position);
}

const UnitVector3 *SurfacePointPair::set_tangent(const UnitVector3 &t) {
  clear_tangent();
  // The pointer stays valid until the override is next replaced or cleared; it is null if
  // allocation fails.
  return tangent_override = new (std::nothrow) UnitVector3(t);
}

void SurfacePointPair::clear_tangent() {
  delete tangent_override;
  tangent_override = nullptr;
}

UnitVector3 SurfacePointPair::tangent() {
  if (tangent_override != nullptr) return *tangent_override;
  Vector3 t;
  const SurfaceDef *surface = first.adaptor->surface;
  if (surface->is_parametric() != 0) {
    // (Su x Sv) x N2 needs no normal of the first surface, so it holds at a collapsed side too.
    evaluate_to(first, 1);
    Vector3 n2;
    second.normal(n2);
    // Expands the triple product as Sv (Su . N2) - Su (Sv . N2). Su = (1,0,0), Sv = (0,1,0), N2 =
    // (1,0,0) give (0,1,0).
    t = sum(scaled(-vec3_dot(n2, first.Sv), first.Su), scaled(vec3_dot(n2, first.Su), first.Sv));
    if (surface->is_left_handed() != 0) vec3_neg(t, t);
  } else {
    Vector3 n1, n2;
    t = cross(first.normal(n1), second.normal(n2));
  }
  const double length = vec3_length(t);
  if (length < g_direction_tolerance) return g_unset_unit_vector3;
  return UnitVector3::from_unit_components(t.x / length, t.y / length, t.z / length);
}

Vector3 SurfacePointPair::curvature_vector() {
  if (tangent_override != nullptr) return g_unset_vector3;
  Vector3 n1, n2;
  first.normal(n1);
  second.normal(n2);
  const Vector3 t = cross(n1, n2);
  const double tt = vec3_dot(t, t);
  // Where the surfaces touch the two normal curvatures no longer fix the curve's curvature.
  if (tt < g_direction_tolerance * g_direction_tolerance) return g_unset_vector3;
  const double k1 = first.normal_curvature(t), k2 = second.normal_curvature(t);
  const double c = vec3_dot(n1, n2);
  // The vector in the plane of n1 and n2 whose components along them are k1 and k2. With c = 0.5
  // and k1 = k2 = 1, tt is 0.75 and both coefficients are 2/3; along n1 that gives 2/3 + 1/3 = 1.
  return scaled(1.0 / tt, sum(scaled(k1 - c * k2, n1), scaled(k2 - c * k1, n2)));
}

int SurfacePointPair::relax(const Point3 &near) {
  clear_tangent();
  if (first.adaptor->surface->is_parametric() != 0) {
    if (second.adaptor->surface->is_parametric() != 0) return relax_both_parametric(first, second, near);
    return relax_one_parametric(first, second, near);
  }
  // The arguments swap places because relax_one_parametric takes the parametric point first.
  if (second.adaptor->surface->is_parametric() != 0) return relax_one_parametric(second, first, near);
  return relax_neither_parametric(first, second, near);
}
