// Point inversion on an n-sided patch: the parameter of the patch point nearest a space point.
// With an approximating spline the start comes from the spline and is refined on the patch;
// without one it comes from a fan of triangles over the side end points, is refined by a damped
// Newton iteration in the patch's tangent frame, compared with the corners, and repaired by a
// walk along the boundary when the iteration failed or a corner is nearer.

#include <algorithm>
#include <cmath>

#include "pointeval/patch/nsided_patch.h"
#include "pointeval/patch/nsided_patch_queries.h"
#include "pointeval/evaluation/unset_value.h"
#include "pointeval/evaluation/vector_values.h"
#include "spline/surfaces/spline_surface_data.h"

using vector_values::cross;
using vector_values::difference;
using vector_values::displacement;
using vector_values::scaled;
using vector_values::sum;

namespace {

bool is_finite(const Point3 &p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

double squared_length(const Vector3 &v) { return vec3_dot(v, v); }

}  // namespace

double patch_triangle_distance(const Point3 &p, const Point3 &a, const Point3 &b, const Point3 &c,
                               double *s_out, double *t_out) {
  const Vector3 e1 = displacement(b, a);
  const Vector3 e2 = displacement(c, a);
  const Vector3 r = displacement(p, a);
  // The normal equations of r = s e1 + t e2 give the projection of r onto the triangle's plane
  // (the normal part of r is orthogonal to both edges).
  const double g11 = vec3_dot(e1, e1), g12 = vec3_dot(e1, e2), g22 = vec3_dot(e2, e2);
  const double det = g11 * g22 - g12 * g12;
  double s = 0.0, t = 0.0;
  if (det > g_direction_tolerance * g_direction_tolerance * g11 * g22) {
    const double r1 = vec3_dot(r, e1), r2 = vec3_dot(r, e2);
    s = (g22 * r1 - g12 * r2) / det;
    t = (g11 * r2 - g12 * r1) / det;
  }
  if (s < 0.0) {
    t += s;
    s = 0.0;
  }
  if (t < 0.0) {
    s += t;
    t = 0.0;
  }
  if (s + t > 1.0) {
    const double total = s + t;
    s /= total;
    t /= total;
  }
  if (s + t < 0.0) s = t = 0.0;
  *s_out = s;
  *t_out = t;
  return vec3_length(difference(r, sum(scaled(s, e1), scaled(t, e2))));
}

Param2 *NSidedPatch::guess_param(Param2 *out, const Point3 &p) const {
  side_params();
  if (cache->centre_known == 0) {
    const Param2 centre(0.0, 0.0);
    point_at_param(&cache->centre, &centre);
    cache->centre_known = 1;
  }
  // Each side's triangle of the fan over the centre stands for the domain triangle
  // (0, corner i, corner i + 1); the nearest one places the guess.
  double best = g_unset_double;
  int best_side = 0;
  double best_s = 0.0, best_t = 0.0;
  for (int i = 0; i < n_sides; ++i) {
    double s = 0.0, t = 0.0;
    const double d = patch_triangle_distance(p, cache->centre, sides[i]->start_point,
                                             sides[i]->end_point, &s, &t);
    if (d < best) {
      best = d;
      best_side = i;
      best_s = s;
      best_t = t;
    }
  }
  const Param2 &c0 = sides[best_side]->corner;
  const Param2 c1 = side_end_point(best_side);
  *out = Param2(best_s * c0.u + best_t * c1.u, best_s * c0.v + best_t * c1.v);
  return out;
}

int NSidedPatch::surface_frame(const Param2 &uv, Point3 *position, Vector3 first[2],
                               Vector3 tangent[3], Vector3 binormal[3]) const {
  Vector3 second[3];
  evaluate(&uv, position, first, second);
  const Vector3 &Su = first[0], &Sv = first[1];
  const Vector3 &Suu = second[0], &Suv = second[1], &Svv = second[2];
  const double su_length = vec3_length(Su);
  const Vector3 normal_direction = cross(Su, Sv);
  const double cross_length = vec3_length(normal_direction);
  if (!(su_length > g_direction_tolerance) || !(cross_length > g_direction_tolerance)) return 0;
  const Vector3 t = scaled(1.0 / su_length, Su);
  const Vector3 n = scaled(1.0 / cross_length, normal_direction);
  UnitVector3 b_unit;
  vec3_normalise(b_unit, cross(n, t));
  const Vector3 b = b_unit;
  const Vector3 t_u = scaled(1.0 / su_length, vector_values::across(Suu, t));
  const Vector3 t_v = scaled(1.0 / su_length, vector_values::across(Suv, t));
  const Vector3 n_u =
      vector_values::across(scaled(1.0 / cross_length, sum(cross(Suu, Sv), cross(Su, Suv))), n);
  const Vector3 n_v =
      vector_values::across(scaled(1.0 / cross_length, sum(cross(Suv, Sv), cross(Su, Svv))), n);
  tangent[0] = t;
  tangent[1] = t_u;
  tangent[2] = t_v;
  binormal[0] = b;
  binormal[1] = sum(cross(n_u, t), cross(n, t_u));
  binormal[2] = sum(cross(n_v, t), cross(n, t_v));
  return 1;
}

int NSidedPatch::foot_point_newton(const Point3 &target, Param2 *uv, double *squared_distance) const {
  double best = g_unset_double;
  double lambda = 1.0;
  int reductions = 0;
  int side = -1;
  Param2 start;
  int clamped = clamp_to_domain(*uv, &start, &side);
  Param2 best_uv = start, trial = start;
  Vector3 best_r(0.0, 0.0, 0.0), first_r(0.0, 0.0, 0.0);
  bool have_first = false;
  double du = 0.0, dv = 0.0;
  int converged = 0;
  for (int step = 0; step < PATCH_INVERSION_ITERATION_LIMIT;) {
    Point3 S;
    Vector3 first[2], tangent[3], binormal[3];
    if (surface_frame(trial, &S, first, tangent, binormal) == 0) break;
    const Vector3 r = displacement(target, S);
    if (!have_first) {
      first_r = r;
      have_first = true;
    }
    const double f1 = vec3_dot(tangent[0], r), f2 = vec3_dot(binormal[0], r);
    const double res = f1 * f1 + f2 * f2;
    if (!(res < best)) {
      // A bad step: retry a shorter one from the best iterate; this does not count as a step.
      if (++reductions > PATCH_INVERSION_REDUCTION_LIMIT) break;
      lambda = lambda * best / (best + res);
    } else {
      ++step;
      best_uv = trial;
      best_r = r;
      best = res;
      if (res < g_resolution * g_resolution) {
        converged = 1;
        break;
      }
      const double J11 = vec3_dot(tangent[1], r) - vec3_dot(tangent[0], first[0]);
      const double J12 = vec3_dot(tangent[2], r) - vec3_dot(tangent[0], first[1]);
      const double J21 = vec3_dot(binormal[1], r) - vec3_dot(binormal[0], first[0]);
      const double J22 = vec3_dot(binormal[2], r) - vec3_dot(binormal[0], first[1]);
      const double det = J11 * J22 - J21 * J12;
      if (!(std::fabs(det) > g_direction_tolerance)) break;
      du = (J12 * f2 - J22 * f1) / det;
      dv = (J21 * f1 - J11 * f2) / det;
      lambda = 1.0;
      reductions = 0;
    }
    const Param2 next(best_uv.u + lambda * du, best_uv.v + lambda * dv);
    const int moved = clamp_to_domain(next, &trial, &side);
    if (moved != 0 && clamped != 0) break;  // pushed out of the domain twice in a row
    clamped = moved;
  }
  if (!have_first) {
    *squared_distance = g_unset_double;
    return 0;
  }
  *squared_distance = squared_length(best_r);
  if (squared_length(first_r) < *squared_distance) {
    // The iteration only moved away: keep the start.
    *uv = start;
    *squared_distance = squared_length(first_r);
    return 0;
  }
  *uv = best_uv;
  return converged;
}

int NSidedPatch::nearest_corner(const Point3 &target, Param2 *uv, double *squared_distance) const {
  int replaced = 0;
  for (int i = 0; i < n_sides; ++i) {
    const double d2 = squared_length(displacement(target, sides[i]->end_point));
    if (d2 < *squared_distance - g_resolution * g_resolution) {
      *squared_distance = d2;
      *uv = side_end_point(i);
      replaced = 1;
    }
  }
  return replaced;
}

namespace {

// Sample (a, b) of a sector triangle's grid, a + b at most the divisions, in the cache's arrays.
constexpr int START_ROW = PATCH_START_DIVISIONS + 1;
int start_index(int side, int a, int b) { return (side * START_ROW + a) * START_ROW + b; }

}  // namespace

void NSidedPatch::nearer_from_samples(const Point3 &target, Param2 *uv, double *squared_distance) const {
  constexpr int m = PATCH_START_DIVISIONS;
  std::vector<Param2> &params = cache->start_params;
  std::vector<Point3> &points = cache->start_points;
  if (params.empty()) {
    // Sample a * c_i / m + b * c_(i+1) / m of each sector triangle; entries with a + b > m stay
    // unused so that neighbours are found by their indices.
    params.assign(static_cast<std::size_t>(n_sides) * START_ROW * START_ROW, Param2(0.0, 0.0));
    points.assign(params.size(), Point3(0.0, 0.0, 0.0));
    for (int i = 0; i < n_sides; ++i) {
      const Param2 &c0 = sides[i]->corner;
      const Param2 c1 = side_end_point(i);
      for (int a = 0; a <= m; ++a)
        for (int b = 0; a + b <= m; ++b) {
          const int k = start_index(i, a, b);
          params[k] = Param2((a * c0.u + b * c1.u) / m, (a * c0.v + b * c1.v) / m);
          point_at_param(&points[k], &params[k]);
        }
    }
    double spacing = 0.0;
    for (int i = 0; i < n_sides; ++i)
      for (int a = 0; a <= m; ++a)
        for (int b = 0; a + b <= m; ++b) {
          const Point3 &x = points[start_index(i, a, b)];
          if (a + b < m) {
            spacing = std::max(spacing, vec3_length(displacement(x, points[start_index(i, a + 1, b)])));
            spacing = std::max(spacing, vec3_length(displacement(x, points[start_index(i, a, b + 1)])));
          }
          if (a > 0) spacing = std::max(spacing, vec3_length(displacement(x, points[start_index(i, a - 1, b + 1)])));
        }
    cache->start_spacing = spacing;
  }
  // A point of the patch nearer than the best lies in some cell of the grid, whose samples then
  // lie within the best distance plus the cell's size; the cell's nearest sample is taken as a
  // start when it is nearest among its neighbours in the triangle's grid.
  const double reach = std::sqrt(*squared_distance) + 2.0 * cache->start_spacing;
  struct Start {
    double d2;
    int index;
  };
  Start starts[PATCH_START_LIMIT];
  int count = 0;
  const auto d2_at = [&](int i, int a, int b) {
    return squared_length(displacement(target, points[start_index(i, a, b)]));
  };
  for (int i = 0; i < n_sides; ++i)
    for (int a = 0; a <= m; ++a)
      for (int b = 0; a + b <= m; ++b) {
        // The spoke a = 0 is the previous triangle's spoke b = 0, the centre the first's.
        if (a == 0 && (b > 0 || i > 0)) continue;
        const double d2 = d2_at(i, a, b);
        if (!(d2 < reach * reach)) continue;
        // Samples on the side are left out of the comparison of the row inside it: a nearest
        // point just inside the side shows as a minimum of that row, though the side beyond it
        // may come nearer still.
        const bool nearest = (a + b >= m - 1 || (d2 <= d2_at(i, a + 1, b) && d2 <= d2_at(i, a, b + 1))) &&
                             (a == 0 || (d2 <= d2_at(i, a - 1, b) && (b == m - a || d2 <= d2_at(i, a - 1, b + 1)))) &&
                             (b == 0 || (d2 <= d2_at(i, a, b - 1) && (a == m - b || d2 <= d2_at(i, a + 1, b - 1))));
        if (!nearest) continue;
        // Keep the nearest few, sorted.
        int at = count < PATCH_START_LIMIT ? count++ : PATCH_START_LIMIT;
        if (at == PATCH_START_LIMIT) {
          if (!(d2 < starts[PATCH_START_LIMIT - 1].d2)) continue;
          at = PATCH_START_LIMIT - 1;
        }
        for (; at > 0 && starts[at - 1].d2 > d2; --at) starts[at] = starts[at - 1];
        starts[at] = Start{d2, start_index(i, a, b)};
      }
  const auto keep = [&](const Param2 &trial, double d2) {
    if (d2 < *squared_distance) {
      *squared_distance = d2;
      *uv = trial;
    }
  };
  for (int k = 0; k < count; ++k) {
    Param2 trial = params[starts[k].index];
    double d2 = starts[k].d2;
    const int converged = foot_point_newton(target, &trial, &d2);
    keep(trial, d2);
    // Held on the boundary without settling: the nearest point of the side it reached, as for
    // the fan's start.
    int side = converged == 0 ? sector_of(trial) : -1;
    if (side < 0) continue;
    double t = side_coordinate(trial, side);
    walk_boundary(target, &t, &side);
    point_on_side(&trial, t, side);
    foot_point_newton(target, &trial, &d2);
    keep(trial, d2);
  }
}

int NSidedPatch::walk_boundary(const Point3 &target, double *t, int *side) const {
  const int n = n_sides;
  int arrived = 0;  // +1 just came forward from the previous side, -1 backward from the next
  for (int step = 0; step < n; ++step) {
    const double x = sides[*side]->locate_point(&target, *t);
    if (x < -g_direction_tolerance) {
      if (arrived > 0) {
        *t = 0.0;  // the corner between the two sides
        return 1;
      }
      *side = (*side + n - 1) % n;
      *t = 1.0;
      arrived = -1;
    } else if (x > 1.0 + g_direction_tolerance) {
      if (arrived < 0) {
        *t = 1.0;
        return 1;
      }
      *side = (*side + 1) % n;
      *t = 0.0;
      arrived = 1;
    } else {
      *t = x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
      return 1;
    }
  }
  return 0;
}

Param2 *NSidedPatch::param_of_point(Param2 *out, const Point3 *p, const Param2 *guess) const {
  // A start that is not finite is no start; a point that is not finite has no nearest point, so
  // the start comes back.
  if (guess != nullptr && !patch_param_is_finite(*guess)) guess = nullptr;
  if (!is_finite(*p)) {
    *out = guess != nullptr ? *guess : Param2(0.0, 0.0);
    return out;
  }
  side_params();
  if (spline != nullptr) {
    // A projection that does not settle hands back its start, so the start is always set.
    Param2 start;
    if (guess != nullptr)
      project_to_surface(*p, *guess, &start, spline);
    else
      SplineSurfaceData::param_of_point(start, *p, spline, nullptr);
    project_to_surface(*p, start, out, nullptr);
    return out;
  }
  Param2 uv;
  if (guess != nullptr)
    uv = *guess;
  else
    guess_param(&uv, *p);
  double d2 = g_unset_double;
  const int converged = foot_point_newton(*p, &uv, &d2);
  const int corner_nearer = nearest_corner(*p, &uv, &d2);
  if (corner_nearer != 0 || converged == 0) {
    int side = sector_of(uv);
    if (side >= 0) {
      double t = side_coordinate(uv, side);
      walk_boundary(*p, &t, &side);
      point_on_side(&uv, t, side);
      foot_point_newton(*p, &uv, &d2);
    }
  }
  // Without a start of the caller's, the nearest point is sought over the whole patch.
  if (guess == nullptr) {
    Point3 foot;
    point_at_param(&foot, &uv);
    d2 = squared_length(displacement(*p, foot));
    nearer_from_samples(*p, &uv, &d2);
  }
  *out = uv;
  return out;
}

int NSidedPatch::project_to_surface(const Point3 &target, const Param2 &start, Param2 *out,
                                    SplineSurfaceData *fit) const {
  const double tol = g_resolution * PATCH_PROJECTION_CONVERGENCE_FACTOR;
  Interval u_box, v_box;
  u_range(&u_box);
  v_range(&v_box);
  Param2 uv = start;
  for (int step = 0; step < PATCH_INVERSION_ITERATION_LIMIT; ++step) {
    Point3 S;
    Vector3 d1[2], d2[3];
    if (fit != nullptr)
      fit_evaluate(fit, uv, &S, d1, d2);
    else
      evaluate(&uv, &S, d1, d2);
    const Vector3 &Su = d1[0], &Sv = d1[1];
    const Vector3 r = displacement(target, S);
    const double E = vec3_dot(Su, Su), F = vec3_dot(Su, Sv), G = vec3_dot(Sv, Sv);
    const double det = E * G - F * F;
    const Vector3 normal_direction = cross(Su, Sv);
    UnitVector3 m;
    vec3_normalise(m, normal_direction);
    // Su and Sv (nearly) parallel: there is neither a normal to test against nor a tangential
    // step.
    if (m.is_null() || !(vec3_length(normal_direction) > g_direction_tolerance * std::sqrt(E * G)))
      break;
    if (vec3_length(cross(m, r)) < tol) {
      *out = uv;
      return 1;
    }
    const double ru = vec3_dot(r, Su), rv = vec3_dot(r, Sv);
    const double du = (G * ru - F * rv) / det;
    const double dv = (E * rv - F * ru) / det;
    const double L = std::sqrt(du * du + dv * dv);
    if (!(L > 0.0)) {
      *out = uv;
      return 1;
    }
    const double eu = du / L, ev = dv / L;
    // Curvature of the surface along the step corrects its length.
    const Vector3 s1 = sum(scaled(eu, Su), scaled(ev, Sv));
    const Vector3 s2 =
        sum(sum(scaled(eu * eu, d2[0]), scaled(2.0 * eu * ev, d2[1])), scaled(ev * ev, d2[2]));
    const double s1s1 = vec3_dot(s1, s1);
    const Vector3 kappa = scaled(1.0 / (s1s1 * s1s1), cross(cross(s1, s2), s1));
    const double q = 1.0 - vec3_dot(r, kappa);
    double length = L / q;
    if (!(std::fabs(q) > PATCH_PROJECTION_DIVISOR_THRESHOLD))
      length = L * (q < 0.0 ? PATCH_PROJECTION_NEGATIVE_FACTOR : PATCH_PROJECTION_SMALL_FACTOR);
    Param2 next(uv.u + length * eu, uv.v + length * ev);
    bool u_stuck = false, v_stuck = false;
    auto clamp_axis = [](double *x, double previous, const Interval &range, bool *stuck) {
      if (*x < range.low || *x > range.high) {
        *x = *x < range.low ? range.low : range.high;
        if (previous == *x) *stuck = true;
      }
    };
    clamp_axis(&next.u, uv.u, u_box, &u_stuck);
    clamp_axis(&next.v, uv.v, v_box, &v_stuck);
    if (u_stuck != v_stuck) {
      // One coordinate rests on the box: move the other along its own parameter line.
      const Vector3 &T = u_stuck ? Sv : Su;
      const Vector3 &A = u_stuck ? d2[2] : d2[0];
      const double TT = vec3_dot(T, T);
      const Vector3 kappa_line = scaled(1.0 / (TT * TT), cross(cross(T, A), T));
      double q_line = 1.0 - vec3_dot(r, kappa_line);
      if (!(std::fabs(q_line) > PATCH_PROJECTION_DIVISOR_THRESHOLD))
        q_line = q_line < 0.0 ? PATCH_PROJECTION_NEGATIVE_DIVISOR
                              : PATCH_PROJECTION_DIVISOR_THRESHOLD;
      const double delta = vec3_dot(r, T) / (TT * q_line);
      if (u_stuck) {
        next.v = uv.v + delta;
        clamp_axis(&next.v, uv.v, v_box, &v_stuck);
      } else {
        next.u = uv.u + delta;
        clamp_axis(&next.u, uv.u, u_box, &u_stuck);
      }
    }
    if (u_stuck || v_stuck) {
      const double free_residual = u_stuck && v_stuck ? 0.0
                                   : u_stuck          ? vec3_dot(r, Sv) / std::sqrt(G)
                                                      : vec3_dot(r, Su) / std::sqrt(E);
      if (std::fabs(free_residual) < tol) {
        *out = uv;
        return 1;
      }
    }
    uv = next;
  }
  *out = start;
  return 0;
}

void NSidedPatch::project_point(const Point3 *p, Point3 *foot, UnitVector3 *normal,
                                CurvatureRecord *curvature, const Param2 *guess,
                                Param2 *param) const {
  Param2 uv;
  param_of_point(&uv, p, guess);
  if (param != nullptr) *param = uv;
  if (foot != nullptr || normal != nullptr) {
    Point3 position;
    Vector3 d1[2];
    evaluate(&uv, &position, normal != nullptr ? d1 : nullptr, nullptr);
    if (foot != nullptr) *foot = position;
    if (normal != nullptr) vec3_normalise(*normal, cross(d1[0], d1[1]));
  }
  if (curvature != nullptr)
    curvatures_at_param(&uv, &curvature->dir1, &curvature->k1, &curvature->dir2, &curvature->k2);
}

int NSidedPatch::contains_point(const Point3 *p, double tol, const Param2 *guess,
                                Param2 *param) const {
  if (tol < g_resolution) tol = g_resolution;
  Point3 foot;
  project_point(p, &foot, nullptr, nullptr, guess, param);
  return vec3_length(displacement(*p, foot)) < tol ? 1 : 0;
}
