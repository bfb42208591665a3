#include "surfint/pair_curve_hits/csi_algebraic.h"

#include <cmath>

#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/messages/debug_print.h"
#include "runtime/polynomials/poly_constants.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "surfint/pair_curve_hits/csi_hits.h"

TraceOption trace_csi_algebraic("csi_algebraic");

namespace {

constexpr unsigned TRACE_ENTRY = 30;

void trace_entry(const char *routine, const RationalPolyCurve &curve, double lo, double hi, double tol) {
  if (!trace_csi_algebraic.at(TRACE_ENTRY) || g_debug_file == nullptr) return;
  std::fprintf(g_debug_file, "%s: ", routine);
  curve.print(g_debug_file);
  std::fprintf(g_debug_file, " on [%.14g, %.14g] tol %.14g\n", lo, hi, tol);
}

// Q = P - O D: the curve point relative to o, times the denominator.
PolyVector3 relative_numerator(const RationalPolyCurve &curve, const Point3 &o) {
  return polyvec_subtract(curve.numerator, polyvec_scale(PolyVector3(o), curve.denominator));
}

Polynomial dot_constant(const PolyVector3 &q, const Vector3 &v) { return polyvec_dot(q, PolyVector3(v)); }

IntersectionPoint *zeros_to_hits(const RationalPolynomial &f, const RationalPolyCurve &curve, double lo, double hi,
                                 double tol) {
  PolyRoot *roots = nullptr;
  const int count = f.real_roots(lo, hi, tol, &roots);
  return csi_roots_to_hits(roots, count, curve, lo, hi);
}

// The list without the records keep refuses; those go back to the pool.
template <typename Keep>
IntersectionPoint *filter_hits(IntersectionPoint *list, Keep keep) {
  IntersectionPoint **link = &list;
  while (*link != nullptr) {
    IntersectionPoint *p = *link;
    if (keep(p)) {
      link = &p->next;
    } else {
      *link = p->next;
      delete p;
    }
  }
  return list;
}

Vector3 tangent_at(const RationalPolyCurve &derivative, double t) {
  const Point3 d = derivative.evaluate(t);
  return Vector3(d.x, d.y, d.z);
}

// One Newton step of each record of a nearly flat cone's list against the surface: the zeros of
// its implicit function are ill-conditioned there. With more than one record the foot on the other
// nappe is taken where it is nearer.
void flat_cone_correct(IntersectionPoint *list, const RationalPolyCurve &derivative, const ConeDef &cone) {
  const double a = vec3_length(cone.base.major_axis);
  const double s = cone.sin_half_angle, c = cone.cos_half_angle;
  ConeDef other(cone);
  Vector3 shift;
  point3_sub_vec(other.base.centre, cone.base.centre, vec3_scale(shift, 2.0 * a * c / s, cone.base.normal));
  unit3_neg(other.base.normal, cone.base.normal);
  const bool several = list != nullptr && list->next != nullptr;
  for (IntersectionPoint *p = list; p != nullptr; p = p->next) {
    Point3 foot;
    UnitVector3 normal;
    cone.project_point(&p->position, &foot, &normal, nullptr, nullptr, nullptr);
    Vector3 d;
    if (several) {
      Point3 other_foot;
      UnitVector3 other_normal;
      other.project_point(&p->position, &other_foot, &other_normal, nullptr, nullptr, nullptr);
      Vector3 other_d;
      if (vec3_length(point3_diff(other_d, p->position, other_foot)) <
          vec3_length(point3_diff(d, p->position, foot))) {
        foot = other_foot;
        normal = other_normal;
      }
    }
    const Vector3 tangent = tangent_at(derivative, p->parameter);
    const double along = vec3_dot(tangent, normal);
    if (along == 0.0) continue;  // the curve runs along the surface here: no step to take
    const double step = vec3_dot(point3_diff(d, foot, p->position), normal) / along;
    Vector3 move;
    point3_add_vec_in_place(p->position, vec3_scale(move, step, tangent));
    p->parameter += step;
  }
}

// A nearly flat cone's touching and on states where the curve in fact crosses the surface.
void flat_cone_crossings(IntersectionPoint *list, const RationalPolyCurve &derivative, const ConeDef &cone) {
  for (IntersectionPoint *p = list; p != nullptr; p = p->next) {
    const int before = p->relation_before, after = p->relation_after;
    const bool contact = before == CS_TOUCH_INSIDE || before == CS_TOUCH_OUTSIDE || before == CS_ON ||
                         after == CS_TOUCH_INSIDE || after == CS_TOUCH_OUTSIDE || after == CS_ON;
    if (!contact) continue;
    UnitVector3 tangent(tangent_at(derivative, 0.5 * (p->range_low + p->range_high)));
    UnitVector3 normal;
    cone.safe_normal_at_point(&normal, &p->position, nullptr);
    const double along = vec3_dot(tangent, normal);
    if (std::fabs(along) <= g_direction_tolerance) continue;
    if (after == CS_TOUCH_INSIDE) p->relation_after = CS_INSIDE;
    if (after == CS_TOUCH_OUTSIDE) p->relation_after = CS_OUTSIDE;
    if (after == CS_ON) p->relation_after = along > 0.0 ? CS_OUTSIDE : CS_INSIDE;
    if (before == CS_TOUCH_OUTSIDE) p->relation_before = CS_OUTSIDE;
    if (before == CS_TOUCH_INSIDE) p->relation_before = CS_INSIDE;
    if (before == CS_ON) p->relation_before = along < 0.0 ? CS_OUTSIDE : CS_INSIDE;
  }
}

}  // namespace

int root_sign_to_state(int code) {
  switch (code) {
    case ROOT_NEGATIVE:
      return CS_INSIDE;
    case ROOT_NEGATIVE_TANGENT:
      return CS_TOUCH_INSIDE;
    case ROOT_ZERO:
      return CS_ON;
    case ROOT_POSITIVE_TANGENT:
      return CS_TOUCH_OUTSIDE;
    case ROOT_POSITIVE:
      return CS_OUTSIDE;
    default:
      return CS_UNDECIDED;
  }
}

IntersectionPoint *csi_roots_to_hits(PolyRoot *roots, int count, const RationalPolyCurve &curve, double lo,
                                     double hi) {
  if (count > 0) {
    // The derivative curve is made only when a run reaches an end, and then once.
    const bool run_at_lo = roots[0].before == ROOT_ZERO;
    const bool run_at_hi = roots[count - 1].after == ROOT_ZERO;
    if (run_at_lo || run_at_hi) {
      const RationalPolyCurve derivative = curve.derivative();
      if (run_at_lo && roots[0].t - lo <= g_resolution / vec3_length(tangent_at(derivative, lo)))
        roots[0].before = ROOT_OPEN;
      if (run_at_hi && hi - roots[count - 1].t <= g_resolution / vec3_length(tangent_at(derivative, hi)))
        roots[count - 1].after = ROOT_OPEN;
    }
  }
  IntersectionPoint *list = nullptr;
  for (int i = count - 1; i >= 0; --i) {
    list = new IntersectionPoint(list, curve.evaluate(roots[i].t), roots[i].t, root_sign_to_state(roots[i].before),
                                 CS_UNDECIDED);
    list->relation_after = root_sign_to_state(roots[i].after);
  }
  delete[] roots;
  return list;
}

IntersectionPoint *csi_algebraic(const RationalPolyCurve &curve, double lo, double hi, const SurfaceDef *surface,
                                 double tol) {
  if (surface == nullptr) return nullptr;
  switch (surface->kind()) {
    case SURF_PLANE:
      return csi_algebraic_plane(curve, lo, hi, static_cast<const PlaneDef *>(surface), tol);
    case SURF_CONE:
      return csi_algebraic_cone(curve, lo, hi, static_cast<const ConeDef *>(surface), tol);
    case SURF_SPHERE:
      return csi_algebraic_sphere(curve, lo, hi, static_cast<const SphereDef *>(surface), tol);
    case SURF_TORUS:
      return csi_algebraic_torus(curve, lo, hi, static_cast<const TorusDef *>(surface), tol);
    default:
      return nullptr;
  }
}

IntersectionPoint *csi_algebraic_plane(const RationalPolyCurve &curve, double lo, double hi, const PlaneDef *plane,
                                       double tol) {
  trace_entry("csi_algebraic_plane", curve, lo, hi, tol);
  const PolyVector3 q = relative_numerator(curve, plane->root);
  // The signed distance from the plane.
  return zeros_to_hits(RationalPolynomial(dot_constant(q, plane->normal), curve.denominator), curve, lo, hi, tol);
}

IntersectionPoint *csi_algebraic_sphere(const RationalPolyCurve &curve, double lo, double hi,
                                        const SphereDef *sphere, double tol) {
  trace_entry("csi_algebraic_sphere", curve, lo, hi, tol);
  const double r = sphere->radius;
  const PolyVector3 q = relative_numerator(curve, sphere->centre);
  const Polynomial d2 = poly_multiply(curve.denominator, curve.denominator);
  // About twice the signed distance near the sphere; the signed radius puts the normal side
  // positive for either sense.
  Polynomial numerator = polyvec_dot(q, q);
  numerator.subtract_assign(poly_multiply(Polynomial(r * r), d2));
  const RationalPolynomial f(numerator, poly_multiply(Polynomial(r), d2));
  return zeros_to_hits(f, curve, lo, hi, 2.0 * tol);
}

IntersectionPoint *csi_algebraic_cone(const RationalPolyCurve &curve, double lo, double hi, const ConeDef *cone,
                                      double tol) {
  trace_entry("csi_algebraic_cone", curve, lo, hi, tol);
  const Point3 &o = cone->base.centre;
  const UnitVector3 &axis = cone->base.normal;
  const double a = vec3_length(cone->base.major_axis);
  UnitVector3 major;
  vec3_normalise(major, cone->base.major_axis);
  const double k = cone->base.ratio;
  const double s = cone->sin_half_angle, c = cone->cos_half_angle;

  PolyVector3 q = relative_numerator(curve, o);
  const Polynomial height = dot_constant(q, axis);
  // The part across the axis, its major component scaled by the ratio for an elliptic base.
  q.subtract_assign(polyvec_scale(height, PolyVector3(Vector3(axis))));
  if (k != 1.0) q.subtract_assign(polyvec_scale(poly_multiply(Polynomial(1.0 - k), dot_constant(q, major)),
                                                PolyVector3(Vector3(major))));
  // The local minor half-axis times c and D; zero at the apex height, where F has its pole.
  Polynomial b = poly_multiply(Polynomial(a * c), curve.denominator);
  b.add_assign(poly_multiply(Polynomial(s), height));
  b.multiply_assign(Polynomial(k));
  Polynomial numerator = poly_multiply(Polynomial(c * c), polyvec_dot(q, q));
  numerator.subtract_assign(poly_multiply(b, b));
  IntersectionPoint *list = zeros_to_hits(RationalPolynomial(numerator, b), curve, lo, hi, 2.0 * tol);

  const bool flat = std::fabs(c) < CSI_FLAT_CONE_THRESHOLD;
  // Only the cone's own nappe, where h > 0; a cylinder has no apex.
  const auto on_own_nappe = [&](const IntersectionPoint *p) {
    if (std::fabs(s) < g_direction_tolerance) return true;
    const double apex_height = -a * c / s;
    Vector3 r;
    double h = vec3_dot(point3_diff(r, p->position, o), axis) - apex_height;
    if (apex_height > 0.0) h = -h;
    return flat ? h > 0.0 : h > -std::fabs(c) * g_resolution;
  };
  if (!flat) return filter_hits(list, on_own_nappe);
  const RationalPolyCurve derivative = curve.derivative();
  flat_cone_correct(list, derivative, *cone);
  list = filter_hits(list, on_own_nappe);
  flat_cone_crossings(list, derivative, *cone);
  return list;
}

IntersectionPoint *csi_algebraic_torus(const RationalPolyCurve &curve, double lo, double hi, const TorusDef *torus,
                                       double tol) {
  trace_entry("csi_algebraic_torus", curve, lo, hi, tol);
  const double major = torus->major_radius, minor = torus->minor_radius;
  const double major2 = major * major, minor2 = minor * minor;
  const PolyVector3 q = relative_numerator(curve, torus->centre);
  const Polynomial s = polyvec_dot(q, q);
  const Polynomial w = dot_constant(q, torus->axis);
  const Polynomial d2 = poly_multiply(curve.denominator, curve.denominator);
  // S^2 - 2 (R^2 + r^2) S D^2 + 4 R^2 W^2 D^2 + (R^2 - r^2)^2 D^4: the quartic of the torus.
  Polynomial numerator = poly_multiply(s, s);
  numerator.subtract_assign(poly_multiply(Polynomial(2.0 * (major2 + minor2)), poly_multiply(s, d2)));
  numerator.add_assign(poly_multiply(Polynomial(4.0 * major2), poly_multiply(poly_multiply(w, w), d2)));
  numerator.add_assign(poly_multiply(Polynomial((major2 - minor2) * (major2 - minor2)), poly_multiply(d2, d2)));
  // Scaled to about the signed distance near the torus.
  Polynomial denominator = poly_add(s, poly_multiply(Polynomial(major2 - minor2), d2));
  denominator.multiply_assign(poly_multiply(Polynomial(4.0 * minor), d2));
  IntersectionPoint *list = zeros_to_hits(RationalPolynomial(numerator, denominator), curve, lo, hi, tol);
  if (std::fabs(minor) + g_resolution > major) {
    // The quartic also vanishes on the part of the tube circle beyond the axis, which is not the
    // surface.
    list = filter_hits(list, [&](const IntersectionPoint *p) {
      return torus->contains_point(&p->position, tol, nullptr, nullptr) != 0;
    });
  }
  return list;
}
