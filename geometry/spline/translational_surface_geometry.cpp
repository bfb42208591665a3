/*
 * Finds the principal directions and curvatures of a translational surface from the unit tangents
 * and curvature vectors of its two curves. It first forms the derivatives of the unit normal, then
 * writes the principal condition as a quadratic in a direction's weights on t1 and t2, and solves
 * that. Parallel tangents, and points where all three coefficients vanish, return before the
 * quadratic is solved.
 */
#include "geometry/spline/translational_surface_geometry.h"

#include <cfloat>
#include <cmath>

#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"

namespace {

double snap_to_zero(double x) { return std::fabs(x) < g_direction_tolerance ? 0.0 : x; }

void put(UnitVector3 *dir_out, const UnitVector3 &dir, double *k_out, double k) {
  if (dir_out != nullptr) *dir_out = dir;
  if (k_out != nullptr) *k_out = k;
}

}  // namespace

void translational_principal_curvatures(const UnitVector3 &t1, const Vector3 &k1v,
                                        const UnitVector3 &t2, const Vector3 &k2v,
                                        UnitVector3 *dir1, double *k1, UnitVector3 *dir2,
                                        double *k2) {
  const double c = vec3_dot(t1, t2);
  Vector3 m;
  vec3_cross(m, t1, t2);
  const double s = vec3_length(m);
  if (s < g_direction_tolerance) {
    put(dir1, t1, k1, 0.0);
    put(dir2, UnitVector3(), k2, 0.0);
    return;
  }
  // The mixed derivative of a translational surface is zero, so nu . t2 = 0 while nu . t1 = -(m .
  // k1v) / s. The vector t1 - c t2 has that direction and its dot with t1 is s^2, hence the cube.
  const double q = s * s * s;
  // The derivatives of the unit normal (t1 x t2) / s along the arc length of each curve.
  Vector3 a1, a2, nu, nv;
  vec3_scale(nu, -vec3_dot(m, k1v) / q, vec3_sub(a1, t1, vec3_scale(a1, c, t2)));
  vec3_scale(nv, -vec3_dot(m, k2v) / q, vec3_sub(a2, t2, vec3_scale(a2, c, t1)));
  Vector3 w1, w2;
  // lam t1 + mu t2 is principal when the normal's change along it is parallel to it, which gives a
  // lam^2 + b lam mu + e mu^2 = 0.
  const double a = snap_to_zero(vec3_dot(vec3_cross(w1, nu, t1), m));
  vec3_cross(w1, nu, t2);
  vec3_cross(w2, nv, t1);
  const double b = snap_to_zero(vec3_dot(vec3_add(w1, w1, w2), m));
  const double e = snap_to_zero(vec3_dot(vec3_cross(w1, nv, t2), m));

  if (a == 0.0 && b == 0.0 && e == 0.0) {
    // An umbilic or a plane: every direction is principal.
    const double k = vec3_dot(nu, t1);
    UnitVector3 across;
    vec3_normalise(across, vec3_cross(w1, m, t1));
    put(dir1, t1, k1, k);
    put(dir2, across, k2, k);
    return;
  }
  double disc = b * b - 4.0 * a * e;
  double r = std::sqrt(std::fabs(disc));
  if (r < g_direction_tolerance) disc = r = 0.0;
  if (disc < 0.0) {
    if (-disc >
        TRANSLATIONAL_DISCRIMINANT_ROUNDOFF * DBL_EPSILON * (b * b + 4.0 * std::fabs(a * e)))
      raise_error(MSG_PROC_SURFACE_NEGATIVE_DISCRIMINANT);
    disc = r = 0.0;
  }
  // The root forms are chosen so that neither pair cancels.
  double lam1, mu1, lam2, mu2;
  // With t1 = x, t2 = y, k1v = (0, 0, -1) and k2v = 0, b is 1 and a and e are 0; w_plus is then 2,
  // and the result is x with curvature 1 and y with 0.
  const double w_plus = b + r, w_minus = b - r;
  if (std::fabs(w_plus) >= std::fabs(w_minus)) {
    lam1 = w_plus, mu1 = -2.0 * a;
    lam2 = -2.0 * e, mu2 = w_plus;
  } else {
    lam1 = -2.0 * e, mu1 = w_minus;
    lam2 = w_minus, mu2 = -2.0 * a;
  }
  // dir1 x dir2 along t1 x t2.
  if (lam1 * mu2 - mu1 * lam2 < 0.0) lam2 = -lam2, mu2 = -mu2;
  const double lam[2] = {lam1, lam2}, mu[2] = {mu1, mu2};
  UnitVector3 dirs[2];
  double ks[2];
  for (int i = 0; i < 2; ++i) {
    Vector3 w, p, dn;
    vec3_add(w, vec3_scale(w, lam[i], t1), vec3_scale(p, mu[i], t2));
    vec3_add(dn, vec3_scale(dn, lam[i], nu), vec3_scale(p, mu[i], nv));
    vec3_normalise(dirs[i], w);
    ks[i] = vec3_dot(dn, w) / vec3_dot(w, w);
  }
  put(dir1, dirs[0], k1, ks[0]);
  put(dir2, dirs[1], k2, ks[1]);
}
