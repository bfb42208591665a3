/*
 * Solves for a common point of two surfaces by Newton's method, with one loop shared by three ways
 * of choosing the unknowns. Each entry function prepares the points and hands a variant to
 * relax_iterate, which calls measure, the stopping tests, newton and shift in turn. A variant
 * works on the caller's points through references, so every shift moves them directly. The first
 * surface equations close the gap, and a further one, W · T = 0, keeps the solution in the plane
 * through near across the curve. The parameter tables are globals, so they must not be refilled
 * while a relaxation that reads them is running.
 */
#include <cmath>

#include "geometry/surfaces/surface_def.h"
#include "pointeval/relations/dense_solvers.h"
#include "pointeval/relations/distance_hessian.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "pointeval/relations/surface_point_pair.h"
#include "pointeval/evaluation/vector_values.h"
#include "runtime/values/interval.h"

using vector_values::difference;
using vector_values::scaled;
using vector_values::sum;

double g_relax_ranges[4];
double g_relax_step_limits[4];

const int g_relax_iteration_cap = 30;
const int g_relax_backtrack_cap = 6;
const double g_relax_step_fraction = 0.25;
const double g_relax_space_step_factor = 4.0;

namespace {

// The both-parametric reference point is the mean of the two points, and the same factor
// scales the derivative terms of its plane condition.
constexpr double RELAX_AVERAGING = 0.5;
// The substitute measure of a point whose normal derivatives fail: worse than the last, so the
// step that led there is shortened.
constexpr double RELAX_GROWTH = 2.0;
// A residual or determinant equal to this ends the iteration: nothing is left to solve.
constexpr double RELAX_EXACT_HIT = 0.0;
// The one-parametric variant's limited step takes the Newton step's sign from the determinant.
constexpr double RELAX_SIGN_NEGATIVE = -1.0;
constexpr double RELAX_SIGN_NON_NEGATIVE = 1.0;

Vector3 cross(const Vector3 &a, const Vector3 &b) {
  Vector3 out;
  return vec3_cross(out, a, b);
}

Vector3 between(const Point3 &to, const Point3 &from) {
  Vector3 out;
  return point3_diff(out, to, from);
}

// A point of a parametric surface known only by its position takes its parameters first.
void give_params(SurfacePoint &p) {
  // Unset parameters with a negative level are left alone, since there is then no evaluated
  // position to locate.
  if (p.uv.u == g_unset_double && p.level >= 0) p.locate(p.position);
}

void move_params(SurfacePoint &p, double du, double dv) {
  give_params(p);
  p.set_param(p.uv.u + du, p.uv.v + dv);
}

// The shared Newton scheme with backtracking; V supplies the iterate, its measure and its step.
// A zero from measure ends the relaxation with 0 at once.
template <typename V>
int relax_iterate(V &variant) {
  // prev holds no real residual until the first step; the comparisons with it are therefore
  // guarded by i > 0.
  double e = 0.0, prev = g_unset_double;
  int i = 0;
  if (variant.measure(e, prev, true, false) == 0) return 0;
  for (;;) {
    if (variant.exact_hit(e)) break;
    // Tested only after a step: the variants start with a zero step, which would otherwise pass as
    // converged.
    if (i > 0 && variant.small_step()) break;
    // This test and the one above leave before a grown residual is handled, which is why the check
    // after the loop is needed.
    if (i == g_relax_iteration_cap) break;
    if (i > 0 && prev < e) {
      for (int j = 0; j < g_relax_backtrack_cap && prev < e; ++j) {
        // Cumulative shortening by less than a half: iterate = base + t step.
        const double t = prev / (prev + e);
        // The iterate stands at base + step, so it moves back by (1 - t) of the step before the
        // step itself is scaled. With prev = 1 and e = 3, t is 0.25: shift(-0.75) leaves base +
        // 0.25 step, and scale_step then makes that quarter the stored step. In the reverse order
        // the base would be lost, and the later shift(-1.0) would not return to it.
        variant.shift(t - 1.0);
        variant.scale_step(t);
        if (variant.measure(e, prev, false, true) == 0) return 0;
      }
      if (prev < e) {
        variant.shift(-1.0);
        // The residual must go back with the iterate; otherwise the check after the loop would
        // undo the same step twice.
        e = prev;
        break;
      }
      if (variant.backtrack_small_step()) break;
    }
    prev = e;
    if (variant.newton() == 0) break;
    variant.shift(1.0);
    ++i;
    if (variant.measure(e, prev, false, false) == 0) return 0;
  }
  // The last step, never judged, made things worse.
  if (i > 0 && prev < e) {
    variant.shift(-1.0);
    e = prev;
  }
  return variant.result(e);
}

bool within_range_fraction(double step, int k) {
  return std::fabs(step) <= g_direction_tolerance * g_relax_ranges[k];
}

// Four unknowns, the parameters of both points, against four equations: the three components of D
// = a - b and the plane condition g. Only the squared gap serves as the measure; g steers the step
// but is not weighed when a step is judged.
struct BothParametric {
  BothParametric(SurfacePoint &a_, SurfacePoint &b_, const Point3 &near_) : a(a_), b(b_), near(near_) {}
  SurfacePoint &a, &b;
  const Point3 &near;
  double step[4] = {0.0, 0.0, 0.0, 0.0};
  Vector3 D, W, T;
  Vector3 n1, n1_u, n1_v, n2, n2_u, n2_v;
  double g = 0.0;

  int measure(double &e, double prev, bool first_time, bool backtracking) {
    // The first measure finds the points evaluated already.
    if (a.level < 2) a.evaluate(2);
    if (b.level < 2) b.evaluate(2);
    D = between(a.position, b.position);
    Point3 m;
    point3_interpolate(m, 0.5, a.position, b.position);
    // With RELAX_AVERAGING at 0.5 the factor is 1, and m stays the midpoint.
    point3_scale(m, m, 2.0 * RELAX_AVERAGING);
    W = between(near, m);
    Vector3 m1, m1_u, m1_v, m2, m2_u, m2_v;
    // The results go to locals first, so a failure leaves the normals, T and g of the last good
    // measure for newton to use, while D and W are already new.
    if (a.normal_derivatives(m1, m1_u, m1_v) != 0 && b.normal_derivatives(m2, m2_u, m2_v) != 0) {
      n1 = m1, n1_u = m1_u, n1_v = m1_v, n2 = m2, n2_u = m2_u, n2_v = m2_v;
      T = cross(n1, n2);
      g = vec3_dot(W, T);
      e = vec3_dot(D, D);
      return 1;
    }
    // Without earlier vectors there is no system to build.
    if (first_time) return 0;
    // While backtracking the real gap is used, because a doubled prev could never be accepted.
    // Outside it, prev = 0.5 gives e = 1, so the loop shortens with t = 1/3.
    e = backtracking ? vec3_dot(D, D) : prev * RELAX_GROWTH;
    return 1;
  }
  bool exact_hit(double e) const { return e == RELAX_EXACT_HIT; }
  bool small_step() const {
    for (int k = 0; k < 4; ++k)
      if (!within_range_fraction(step[k], k)) return false;
    return true;
  }
  bool backtrack_small_step() const { return small_step(); }
  void shift(double f) {
    move_params(a, f * step[0], f * step[1]);
    move_params(b, f * step[2], f * step[3]);
  }
  void scale_step(double t) {
    for (double &s : step) s *= t;
  }
  int newton() {
    const double c = RELAX_AVERAGING;
    // The rows are the negated derivatives of D and g, so that the solution is the step to add. In
    // the last row, c comes from the midpoint inside W moving by half of each point's movement,
    // and the cross products from the normals turning.
    double m[16] = {-a.Su.x,
                    -a.Sv.x,
                    b.Su.x,
                    b.Sv.x,  //
                    -a.Su.y,
                    -a.Sv.y,
                    b.Su.y,
                    b.Sv.y,  //
                    -a.Su.z,
                    -a.Sv.z,
                    b.Su.z,
                    b.Sv.z,  //
                    c * vec3_dot(a.Su, T) - vec3_dot(W, cross(n1_u, n2)),
                    c * vec3_dot(a.Sv, T) - vec3_dot(W, cross(n1_v, n2)),
                    c * vec3_dot(b.Su, T) - vec3_dot(W, cross(n1, n2_u)),
                    c * vec3_dot(b.Sv, T) - vec3_dot(W, cross(n1, n2_v))};
    // Goes in as the right-hand side and comes back as the solution.
    double x[4] = {D.x, D.y, D.z, g};
    if (solve4_pivot(m, x) == 0) return 0;
    // The worst component lands on its limit, the others keep their proportions.
    double worst = 0.0;
    for (int k = 0; k < 4; ++k) worst = std::fmax(worst, std::fabs(x[k]) / g_relax_step_limits[k]);
    // With limits of 2 throughout and x = (4, 1, 0, 0), worst is 2 and the step becomes (2, 0.5,
    // 0, 0).
    const double scale = worst < 1.0 ? 1.0 : 1.0 / worst;
    for (int k = 0; k < 4; ++k) step[k] = x[k] * scale;
    return 1;
  }
  // Ignores the loop's measure, which may be the doubled substitute, and compares the actual gap.
  int result(double) {
    // A point still measured at its parameters holds its position.
    if (a.level < 0) a.evaluate(0);
    if (b.level < 0) b.evaluate(0);
    const Vector3 gap = between(a.position, b.position);
    return vec3_dot(gap, gap) <= g_resolution * g_resolution ? 1 : 0;
  }
};

// Two unknowns, the parameters of p, against d = 0, the distance of p from the other surface, and
// g = 0. The point q is no unknown: follow recomputes it after each move of p.
struct OneParametric {
  OneParametric(SurfacePoint &p_, SurfacePoint &q_, const Point3 &near_) : p(p_), q(q_), near(near_) {}
  SurfacePoint &p, &q;
  const Point3 &near;
  double step[2] = {0.0, 0.0};
  DistanceHessian hq;
  Vector3 W, T, np, np_u, np_v;
  double d = 0.0, g = 0.0;

  void follow() {
    // The position has to be current before it is passed on, since move_params only sets
    // parameters.
    p.evaluate(0);
    q.foot_point_newton(p.position);
  }
  int measure(double &e, double, bool first_time, bool) {
    p.evaluate(2);
    if (q.distance_hessian(&d, &hq, &p.position) != DISTANCE_HESSIAN_SET) return 0;
    W = between(near, p.position);
    Vector3 m, m_u, m_v;
    // On a later failure the previous normal and its derivatives stay in use; on the first measure
    // there are none to fall back on.
    if (p.normal_derivatives(m, m_u, m_v) != 0) {
      np = m, np_u = m_u, np_v = m_v;
    } else if (first_time) {
      return 0;
    }
    T = cross(np, hq.normal);
    g = vec3_dot(W, T);
    e = std::fabs(d);
    return 1;
  }
  bool exact_hit(double) const { return d == RELAX_EXACT_HIT && g == RELAX_EXACT_HIT; }
  bool small_step() const { return within_range_fraction(step[0], 0) && within_range_fraction(step[1], 1); }
  bool backtrack_small_step() const { return small_step(); }
  void shift(double f) {
    move_params(p, f * step[0], f * step[1]);
    follow();
  }
  void scale_step(double t) {
    step[0] *= t;
    step[1] *= t;
  }
  // Solves the 2 by 2 system by Cramer's rule, keeping the numerators v and w apart from det. With
  // j00 = 2, j11 = 4, j01 = j10 = 0, d = 6 and g = 0, det is 8, v is -24 and the first step is -3,
  // which cancels d.
  int newton() {
    const Vector3 &nq = hq.normal;
    const double j00 = vec3_dot(nq, p.Su), j01 = vec3_dot(nq, p.Sv);
    Vector3 m_su, m_sv;
    hq.apply(m_su, p.Su);
    hq.apply(m_sv, p.Sv);
    const Vector3 tu = sum(cross(np_u, nq), cross(np, m_su));
    const Vector3 tv = sum(cross(np_v, nq), cross(np, m_sv));
    const double j10 = vec3_dot(W, tu) - vec3_dot(p.Su, T);
    const double j11 = vec3_dot(W, tv) - vec3_dot(p.Sv, T);
    const double det = j00 * j11 - j01 * j10;
    if (det == RELAX_EXACT_HIT) return 0;
    const double v = j01 * g - d * j11, w = d * j10 - j00 * g;
    const double lu = g_relax_step_limits[0], lv = g_relax_step_limits[1];
    // Multiplying the limits by |det| tests the step before dividing, so a tiny determinant cannot
    // produce a huge quotient.
    if (std::fabs(v) < std::fabs(det) * lu && std::fabs(w) < std::fabs(det) * lv) {
      step[0] = v / det;
      step[1] = w / det;
      return 1;
    }
    const double limit = v * lv > w * lu ? lu : lv;
    const double s = det < 0.0 ? RELAX_SIGN_NEGATIVE : RELAX_SIGN_NON_NEGATIVE;
    // Gives the step the length limit. With v = 3, w = 4, det = -1 and both limits 2, k is -0.4
    // and the step is (-1.2, -1.6), of length 2.
    const double k = s * limit / std::sqrt(v * v + w * w);
    step[0] = k * v;
    step[1] = k * w;
    return 1;
  }
  // The measure of the kept point: after an undone step that is the one measured there.
  int result(double e) const { return e <= g_resolution ? 1 : 0; }
};

// Three unknowns, the coordinates of x, against its distances d1 and d2 from the surfaces and the
// plane condition g. No parameters are involved, so the global tables are not read.
struct NeitherParametric {
  NeitherParametric(SurfacePoint &a_, SurfacePoint &b_, const Point3 &near_)
      : a(a_), b(b_), near(near_), x(near_) {}
  SurfacePoint &a, &b;
  const Point3 &near;
  Point3 x;  // the space point, starting at near
  Vector3 step = Vector3(0.0, 0.0, 0.0);
  DistanceHessian h1, h2;
  Vector3 W, T;
  double d1 = 0.0, d2 = 0.0, g = 0.0, limit = 0.0;

  void follow() {
    a.foot_point_newton(x);
    b.foot_point_newton(x);
  }
  int measure(double &e, double, bool first_time, bool) {
    if (a.distance_hessian(&d1, &h1, &x) != DISTANCE_HESSIAN_SET) return 0;
    if (b.distance_hessian(&d2, &h2, &x) != DISTANCE_HESSIAN_SET) return 0;
    // Fixed once: a start close to both surfaces allows only short steps throughout.
    if (first_time) limit = g_relax_space_step_factor * std::fmax(std::fabs(d1), std::fabs(d2));
    W = between(near, x);
    T = cross(h1.normal, h2.normal);
    g = vec3_dot(W, T);
    e = d1 * d1 + d2 * d2;
    return 1;
  }
  bool exact_hit(double e) const { return e == RELAX_EXACT_HIT; }
  bool small_step() const { return vec3_length(step) <= g_direction_tolerance; }
  // A shortened step is compared with g_resolution, a full one with g_direction_tolerance; both
  // are lengths in space here.
  bool backtrack_small_step() const { return vec3_dot(step, step) <= g_resolution * g_resolution; }
  void shift(double f) {
    point3_add_vec_in_place(x, scaled(f, step));
    follow();
  }
  void scale_step(double t) { vec3_scale_in_place(step, t); }
  int newton() {
    const Vector3 &n1 = h1.normal, &n2 = h2.normal;
    const Vector3 axes[3] = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    double third[3];
    for (int k = 0; k < 3; ++k) {
      Vector3 m1, m2;
      h1.apply(m1, axes[k]);
      h2.apply(m2, axes[k]);
      const double t_k = k == 0 ? T.x : (k == 1 ? T.y : T.z);
      // Negated derivative of g along axis k: moving x changes W by the opposite amount, and m1
      // and m2 are the changes of the two normals.
      third[k] = t_k - vec3_dot(W, difference(cross(m1, n2), cross(m2, n1)));
    }
    double m[9] = {-n1.x, -n1.y, -n1.z, -n2.x, -n2.y, -n2.z, third[0], third[1], third[2]};
    double r[3] = {d1, d2, g};
    if (solve3_pivot(m, r) == 0) return 0;
    step = Vector3(r[0], r[1], r[2]);
    const double length = vec3_length(step);
    if (length > limit) vec3_scale_in_place(step, limit / length);
    return 1;
  }
  int result(double) {
    a.evaluate(0);
    b.evaluate(0);
    const Vector3 gap = between(a.position, b.position);
    return vec3_dot(gap, gap) <= g_resolution * g_resolution ? 1 : 0;
  }
};

}  // namespace

// A null surface is skipped and its two entries keep their earlier values. A u range of length 8
// gives a step limit of 2.
void relax_set_step_limits(const SurfaceDef *a, const SurfaceDef *b) {
  const SurfaceDef *surfaces[2] = {a, b};
  for (int s = 0; s < 2; ++s) {
    if (surfaces[s] == nullptr) continue;
    Interval u, v;
    surfaces[s]->u_range(&u, nullptr);
    surfaces[s]->v_range(&v, nullptr);
    g_relax_ranges[2 * s] = u.length();
    g_relax_ranges[2 * s + 1] = v.length();
    g_relax_step_limits[2 * s] = g_relax_step_fraction * u.length();
    g_relax_step_limits[2 * s + 1] = g_relax_step_fraction * v.length();
  }
}

int relax_both_parametric(SurfacePoint &a, SurfacePoint &b, const Point3 &near) {
  relax_set_step_limits(a.adaptor->surface, b.adaptor->surface);
  give_params(a);
  give_params(b);
  BothParametric variant(a, b, near);
  return relax_iterate(variant);
}

int relax_one_parametric(SurfacePoint &a, SurfacePoint &b, const Point3 &near) {
  // The variant reads only entries 0 and 1, so the second surface is not needed.
  relax_set_step_limits(a.adaptor->surface, nullptr);
  give_params(a);
  OneParametric variant(a, b, near);
  // The first measure takes the distance through q, so q must already be the foot of a.
  variant.follow();
  return relax_iterate(variant);
}

int relax_neither_parametric(SurfacePoint &a, SurfacePoint &b, const Point3 &near) {
  NeitherParametric variant(a, b, near);
  // Puts both points at the feet of near, where x starts, before the first measure.
  variant.follow();
  return relax_iterate(variant);
}
