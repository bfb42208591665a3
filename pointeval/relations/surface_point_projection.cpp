// Foot points of space points on a surface: closed form on analytic surfaces, Newton iteration
// on (u, v) with the tangent-frame method as its fallback on parametric ones, and starts from
// the adaptor's split tree.

#include <cmath>

#include "geometry/surfaces/surface_def.h"
#include "pointeval/relations/analytic_foot_point.h"
#include "pointeval/relations/foot_point_constants.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "pointeval/evaluation/surface_point.h"
#include "pointeval/evaluation/surface_split_node.h"
#include "pointeval/evaluation/unset_value.h"
#include "runtime/settings/tolerance.h"

namespace {

// Guards the iterations: with a NaN coordinate the residual comparisons would all be false and
// could not detect convergence.
bool is_finite(const Point3 &p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

double squared_distance(const Point3 &a, const Point3 &b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

Vector3 offset(const Point3 &to, const Point3 &from) {
  return Vector3(to.x - from.x, to.y - from.y, to.z - from.z);
}

// The parameter lengths and step limits of one foot-point call.
struct StepLimits {
  double u_len, v_len, limit_u, limit_v;
};

// Each limit is a fixed fraction of its own parameter's range, so differently scaled parameters
// are limited separately.
StepLimits step_limits(const SurfaceDef *surface) {
  Interval ru, rv;
  surface->u_range(&ru, nullptr);
  surface->v_range(&rv, nullptr);
  return StepLimits{ru.length(), rv.length(), ru.length() * FOOT_POINT_STEP_FRACTION,
                    rv.length() * FOOT_POINT_STEP_FRACTION};
}

// The step (G, H) / det, or, when it passes a limit, the step in its direction as long as the
// limit it passes by more.
void limited_step(double G, double H, double det, const StepLimits &limits, double *du,
                  double *dv) {
  // Compared without dividing, so a small det cannot overflow the quotient. The callers have
  // already turned away det = 0.
  if (std::fabs(G) < std::fabs(det) * limits.limit_u &&
      std::fabs(H) < std::fabs(det) * limits.limit_v) {
    *du = G / det;
    *dv = H / det;
    return;
  }
  // Compares |G| / limit_u with |H| / limit_v, cross-multiplied. For G = 6, H = 8, det = -1 and
  // limits 2 and 5, 30 > 16 picks M = 2; scale is then -0.2 and the step (-1.2, -1.6), of length
  // 2.
  const double M = std::fabs(G) * limits.limit_v > std::fabs(H) * limits.limit_u ? limits.limit_u
                                                                                  : limits.limit_v;
  // G and H have not been divided by det, so its sign is put back here; without it a negative det
  // would reverse the step.
  const double scale = M / std::sqrt(G * G + H * H) * (det < 0.0 ? -1.0 : 1.0);
  *du = G * scale;
  *dv = H * scale;
}

bool negligible(double du, double dv, const StepLimits &limits) {
  return std::fabs(du) <= g_direction_tolerance * limits.u_len &&
         std::fabs(dv) <= g_direction_tolerance * limits.v_len;
}

// The limits of the Newton call that hands over to the frame method.
StepLimits g_foot_point_limits;

}  // namespace

// Looks for parameters where d = p - position is at right angles to Su and Sv, that is a = b = 0.
// Where this iteration cannot go on or its result fails the final test, the frame method continues
// from the parameters reached and its result is returned. A point that is not finite gives 0 and
// changes nothing.
int SurfacePoint::foot_point_newton(const Point3 &p) {
  if (!is_finite(p)) return 0;
  const SurfaceDef *surface = adaptor->surface;
  if (!is_parametric()) {
    // An evaluated point offers its old position as the hint; otherwise p itself serves.
    const Point3 hint = level >= 0 ? position : p;
    Point3 foot;
    analytic_foot_point(&foot, surface, &p, &hint);
    set_position(foot);
    return 1;
  }
  const StepLimits limits = step_limits(surface);
  // Stored before the loop because each hand-over below relies on it.
  g_foot_point_limits = limits;
  double du = g_unset_double, dv = g_unset_double;
  double r2_prev = g_unset_double;
  double r2 = 0.0;
  int i = 0;
  for (;;) {
    // The step needs second derivatives: evaluated first, they give the regularity test its
    // first ones, which would otherwise be evaluated on their own just before.
    if (is_unset() == 0) ensure(2);
    if (classify() != SURFACE_POINT_REGULAR) return foot_point_frame_newton(p);
    const Vector3 d = offset(p, position);
    const double a = vec3_dot(Su, d);
    const double b = vec3_dot(Sv, d);
    r2 = a * a + b * b;
    if (r2 == 0.0) break;
    // du and dv hold a real step only once i > 0.
    if (i > 0 && negligible(du, dv, limits)) break;
    if (i == FOOT_POINT_NEWTON_ITERATIONS) return foot_point_frame_newton(p);
    if (i > 0 && r2_prev < r2) {
      // The residual grew: undo the step before the other method starts.
      set_param(uv.u - du, uv.v - dv);
      return foot_point_frame_newton(p);
    }
    // Derivatives of a and b in u and v. The matrix is symmetric, so H12 serves twice, and G / det
    // and H / det solve the system. With second derivatives zero, Su = (2, 0, 0), Sv = (0, 1, 0)
    // and d = (6, 3, 0), det is 4, G and H are both 12, and the step is (3, 3).
    const double H11 = vec3_dot(Suu, d) - vec3_dot(Su, Su);
    const double H12 = vec3_dot(Suv, d) - vec3_dot(Su, Sv);
    const double H22 = vec3_dot(Svv, d) - vec3_dot(Sv, Sv);
    const double det = H11 * H22 - H12 * H12;
    const double G = H12 * b - H22 * a;
    const double H = H12 * a - H11 * b;
    if (det == 0.0) return foot_point_frame_newton(p);
    limited_step(G, H, det, limits, &du, &dv);
    set_param(uv.u + du, uv.v + dv);
    r2_prev = r2;
    ++i;
  }
  // The loop can end on a negligible last step that still raised the residual; that step is taken
  // back.
  if (i > 0 && r2_prev < r2) set_param(uv.u - du, uv.v - dv);
  ensure(0);
  Vector3 n;
  normal(n);
  Vector3 across;
  vec3_cross(across, n, offset(p, position));
  // The cross product vanishes when p lies on the normal through the foot. This checks the result
  // as a length in space, independently of how the parameters are scaled.
  if (vec3_length(across) < g_resolution) return 1;
  return foot_point_frame_newton(p);
}

// Solves the same problem with the frame vectors t and b in place of Su and Sv, and shortens a bad
// step instead of giving up. It computes no limits of its own, so foot_point_newton must have
// stored them for this surface first. It returns 0 when the frame cannot be had, leaving the point
// where it stands.
int SurfacePoint::foot_point_frame_newton(const Point3 &p) {
  const StepLimits &limits = g_foot_point_limits;
  double du = g_unset_double, dv = g_unset_double;
  double r2_prev = g_unset_double;
  double r2 = 0.0;
  int i = 0;
  Vector3 t, dt_du, dt_dv, b, db_du, db_dv;
  // Refreshes the frame as well as r2, so it has to run after each parameter change before t, b or
  // their derivatives are used.
  auto residual = [&]() -> bool {
    if (tangent_frame(t, dt_du, dt_dv, b, db_du, db_dv) == 0) return false;
    ensure(0);
    const Vector3 d = offset(p, position);
    const double a = vec3_dot(t, d);
    const double c = vec3_dot(b, d);
    r2 = a * a + c * c;
    return true;
  };
  for (;;) {
    if (!residual()) return 0;
    if (r2 == 0.0) break;
    if (i > 0 && negligible(du, dv, limits)) break;
    if (i == FOOT_POINT_FRAME_ITERATIONS) break;
    if (i > 0 && r2_prev < r2) {
      // The base is fixed once and each trial is set from it, while du and dv shrink cumulatively.
      // With r2_prev = 1 and r2 = 3, f is 0.25; if r2 is then 1.5, f is 0.4 and a tenth of the
      // original step remains.
      const Param2 previous(uv.u - du, uv.v - dv);
      for (int k = 0; k < FOOT_POINT_LINE_SEARCH_STEPS && r2_prev < r2; ++k) {
        const double f = r2_prev / (r2_prev + r2);
        du *= f;
        dv *= f;
        set_param(previous.u + du, previous.v + dv);
        if (!residual()) return 0;
      }
      if (r2_prev < r2) {
        set_param(previous);
        // Matches r2 to the restored point; otherwise the check after the loop would subtract the
        // step again.
        r2 = r2_prev;
        break;
      }
      if (r2 == 0.0) break;
    }
    ensure(1);
    const Vector3 d = offset(p, position);
    const double a = vec3_dot(t, d);
    const double c = vec3_dot(b, d);
    // Derivatives of a and c: the first term comes from the frame turning, the second from the
    // position moving. E / det and F / det are the Newton step by Cramer's rule.
    const double JTu = vec3_dot(dt_du, d) - vec3_dot(t, Su);
    const double JTv = vec3_dot(dt_dv, d) - vec3_dot(t, Sv);
    const double JBu = vec3_dot(db_du, d) - vec3_dot(b, Su);
    const double JBv = vec3_dot(db_dv, d) - vec3_dot(b, Sv);
    const double det = JTu * JBv - JBu * JTv;
    if (det == 0.0) break;
    const double E = JTv * c - JBv * a;
    const double F = JBu * a - JTu * c;
    limited_step(E, F, det, limits, &du, &dv);
    set_param(uv.u + du, uv.v + dv);
    r2_prev = r2;
    ++i;
  }
  // r2 keeps the larger residual of the undone step, so a result of 1 holds for the restored point
  // too.
  if (i > 0 && r2_prev < r2) set_param(uv.u - du, uv.v - dv);
  return r2 < g_resolution * g_resolution ? 1 : 0;
}

SurfaceSplitNode *SurfacePoint::tree_root() {
  // Built on first use and kept by the adaptor; callers still test the result for null.
  if (adaptor->split_tree == nullptr) adaptor->build_split_tree(nullptr);
  return adaptor->split_tree;
}

// Succeeds once a foot point is found, however far p is from the surface. On failure a parametric
// point is put back to the tree's start parameters if there is a tree, not to those it came with.
int SurfacePoint::relax_to(const Point3 &p) {
  if (!is_finite(p)) return 0;
  const bool parametric = is_parametric();
  if (parametric && is_unset() != 0) {
    SurfaceSplitNode *root = tree_root();
    if (root == nullptr) return 0;
    Param2 start;
    set_param(*root->start_param(&start, &p));
  }
  if (foot_point_newton(p) != 0) return 1;
  if (parametric) {
    SurfaceSplitNode *root = tree_root();
    if (root != nullptr) {
      Param2 start;
      set_param(*root->start_param(&start, &p));
    }
  }
  return 0;
}

// Unlike relax_to, requires p to lie on the surface within g_resolution. Parameters already set
// are tried first, which can spare the tree search.
int SurfacePoint::locate(const Point3 &p) {
  if (!is_finite(p)) return 0;
  const double close = g_resolution * g_resolution;
  if (is_parametric()) {
    if (is_unset() == 0 && foot_point_newton(p) != 0) {
      ensure(0);
      if (squared_distance(position, p) <= close) return 1;
    }
    SurfaceSplitNode *root = tree_root();
    return root != nullptr ? locate_in_tree(p, root) : 0;
  }
  adaptor->surface->param_of_point(&uv, &p, nullptr);
  // The parameters were written directly, without set_param, so the old classification must be
  // dropped here.
  status = SURFACE_POINT_UNCLASSIFIED;
  if (uv.u == g_unset_double) return 0;
  evaluate(0);
  return squared_distance(position, p) <= close ? 1 : 0;
}

int SurfacePoint::locate_in_tree(const Point3 &p, SurfaceSplitNode *node) {
  if (!is_finite(p)) return 0;
  return locate_in_tree_at(p, node, 0);
}

int SurfacePoint::locate_in_tree_at(const Point3 &p, SurfaceSplitNode *node, int depth) {
  // Prunes the whole subtree when p is outside this node, widened by g_resolution.
  if (node->contains_point(&p, g_resolution) == 0) return 0;
  Param2 start;
  set_param(*node->start_param(&start, &p));
  if (foot_point_newton(p) != 0) {
    ensure(0);
    if (squared_distance(position, p) <= g_resolution * g_resolution) return 1;
  }
  // The children are used only after split has succeeded. The first child that finds p ends the
  // search, so the second cannot move the point away again; after a failure the point keeps the
  // last parameters tried.
  if (depth >= FOOT_POINT_TREE_DEPTH || node->split() == 0) return 0;
  return locate_in_tree_at(p, node->child1, depth + 1) != 0 ||
                 locate_in_tree_at(p, node->child2, depth + 1) != 0
             ? 1
             : 0;
}
