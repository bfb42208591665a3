// Point inversion on a spline surface: a Newton iteration on the foot condition with step
// control by the surface's curvature along the step, clamping to the range of non-periodic
// directions and one-dimensional continuation along a boundary.

#include <cmath>

#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/param2.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/vector_types.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"

extern TraceOption trace_spline_surface_data;

namespace {

constexpr int MAX_ITERATIONS = 500;
// Converged when the part of P - S across the normal is below this fraction of g_resolution.
constexpr double CONVERGENCE_FACTOR = 0.1;
// A rejected step is retried at this fraction of its length.
constexpr double REJECTION_FACTOR = 0.5;
// A curvature factor below this in size does not divide the step ...
constexpr double SMALL_FACTOR = 0.1;
// ... which is then the Newton length times these (a flat or convex spot may take a long step,
// a concave one keeps the plain length).
constexpr double SMALL_STEP_CONVEX = 1.0 / SMALL_FACTOR;
constexpr double SMALL_STEP_CONCAVE = 1.0;
// The one-dimensional factor used instead of a small negative one.
constexpr double ONE_D_CONCAVE = 1.0;
constexpr int TRACE_HEAD = 30;
constexpr int TRACE_DETAIL = 35;

struct State {
  Param2 uv;
  Point3 S;
  Vector3 d1[2];
  Vector3 d2[3];
  Vector3 normal_raw;  // Su x Sv
};

void evaluate(State &s, SplineSurfaceData *h) {
  SplineSurfaceData::evaluate(s.uv, h, &s.S, s.d1, s.d2);
  vec3_cross(s.normal_raw, s.d1[0], s.d1[1]);
}

// The curvature vector of a curve with derivatives T and Q.
Vector3 curvature_vector(const Vector3 &T, const Vector3 &Q) {
  const double tt = vec3_dot(T, T);
  if (!(tt > 0.0)) return Vector3(0.0, 0.0, 0.0);
  Vector3 a;
  vec3_cross(a, T, Q);
  Vector3 k;
  vec3_cross(k, a, T);
  return vec3_scale_in_place(k, 1.0 / (tt * tt));
}

// Clamps t into [lo, hi]; stuck when t was already at the end it is clamped to.
double clamp(double proposed, double current, const Interval &r, bool *stuck) {
  if (proposed < r.low) {
    if (current == r.low) *stuck = true;
    return r.low;
  }
  if (proposed > r.high) {
    if (current == r.high) *stuck = true;
    return r.high;
  }
  return proposed;
}

enum class Outcome { FOUND, NOT_SETTLED };

// The parameters of the surface's globally nearest point to P by the library's search.
Param2 library_nearest(const Point3 &P, SplineSurfaceData *h) {
  Interval ru;
  Interval rv;
  SplineSurfaceData::u_range(ru, h);
  SplineSurfaceData::v_range(rv, h);
  const double q[3] = {P.x, P.y, P.z};
  double uv[2] = {ru.low, rv.low};
  int status = 0;
  if (spl_surf_project_point_search(h->surface, q, uv, &status) == 0)
    raise_error(MSG_SPLINE_SURFACE_INVERSION_FAILED);
  return Param2(uv[0], uv[1]);
}

Outcome iterate(const Point3 &P, SplineSurfaceData *h, const Param2 *start, State &result) {
  Interval ru;
  Interval rv;
  SplineSurfaceData::u_range(ru, h);
  SplineSurfaceData::v_range(rv, h);
  const bool periodic_u = SplineSurfaceData::periodic_u(h) != 0;
  const bool periodic_v = SplineSurfaceData::periodic_v(h) != 0;
  const double converged = CONVERGENCE_FACTOR * g_resolution;
  State current;
  if (start != nullptr) {
    current.uv = *start;
    bool ignored = false;
    if (!periodic_u) current.uv.u = clamp(current.uv.u, ru.low - 1.0, ru, &ignored);
    if (!periodic_v) current.uv.v = clamp(current.uv.v, rv.low - 1.0, rv, &ignored);
  } else {
    current.uv = library_nearest(P, h);
  }
  State accepted;
  double best_d2 = 0.0;
  double c = 0.0;
  double h_len = 0.0;
  double eu = 0.0;
  double ev = 0.0;
  double Du = 0.0;
  double Dv = 0.0;
  for (int iteration = 0; iteration < MAX_ITERATIONS; ++iteration) {
    evaluate(current, h);
    if (trace_spline_surface_data.at(TRACE_HEAD) && g_debug_file != nullptr)
      std::fprintf(g_debug_file, "inversion: (%.14g, %.14g) -> (%.14g, %.14g, %.14g)\n",
                   current.uv.u, current.uv.v, current.S.x, current.S.y, current.S.z);
    Vector3 D;
    point3_diff(D, P, current.S);
    const double d2 = vec3_dot(D, D);
    const double n_len = vec3_length(current.normal_raw);
    if (n_len < g_direction_tolerance) {
      // A pole or a fold: no normal to measure the foot condition against. Only the point
      // itself is a foot there.
      if (std::sqrt(d2) < converged) {
        result = current;
        return Outcome::FOUND;
      }
      return Outcome::NOT_SETTLED;
    }
    Vector3 N;
    vec3_scale(N, 1.0 / n_len, current.normal_raw);
    Vector3 across;
    vec3_cross(across, N, D);
    if (vec3_length(across) < converged) {
      result = current;
      return Outcome::FOUND;
    }
    bool accept = best_d2 == 0.0;
    if (!accept) {
      if (c > 0.0) {
        accept = !(d2 > best_d2 + g_direction_tolerance);
      } else if (c == 0.0) {
        accept = true;
      } else {
        accept = !(d2 < best_d2 - g_direction_tolerance);
      }
    }
    if (!accept) {
      h_len *= REJECTION_FACTOR;
      current = accepted;
      if (trace_spline_surface_data.at(TRACE_DETAIL) && g_debug_file != nullptr)
        std::fprintf(g_debug_file, "inversion: rejected, step %.6g\n", h_len);
    } else {
      best_d2 = d2;
      accepted = current;
      const Vector3 &Su = current.d1[0];
      const Vector3 &Sv = current.d1[1];
      const double A = vec3_dot(Su, Su);
      const double B = vec3_dot(Su, Sv);
      const double C = vec3_dot(Sv, Sv);
      Du = vec3_dot(D, Su);
      Dv = vec3_dot(D, Sv);
      const double det = A * C - B * B;
      if (!(det > 0.0)) return Outcome::NOT_SETTLED;
      const double du = (C * Du - B * Dv) / det;
      const double dv = (A * Dv - B * Du) / det;
      const double L = std::sqrt(du * du + dv * dv);
      if (!(L > 0.0)) {
        result = current;
        return Outcome::FOUND;
      }
      eu = du / L;
      ev = dv / L;
      Vector3 T, Q, term;
      vec3_add_in_place(vec3_scale(T, eu, Su), vec3_scale(term, ev, Sv));
      vec3_scale(Q, eu * eu, current.d2[0]);
      vec3_add_in_place(Q, vec3_scale(term, 2.0 * eu * ev, current.d2[1]));
      vec3_add_in_place(Q, vec3_scale(term, ev * ev, current.d2[2]));
      c = 1.0 - vec3_dot(D, curvature_vector(T, Q));
      if (std::fabs(c) > SMALL_FACTOR) {
        h_len = L / c;
      } else {
        h_len = L * (c >= 0.0 ? SMALL_STEP_CONVEX : SMALL_STEP_CONCAVE);
      }
    }
    Param2 proposed(current.uv.u + h_len * eu, current.uv.v + h_len * ev);
    const Vector3 &Su = current.d1[0];
    const Vector3 &Sv = current.d1[1];
    const double lu = vec3_length(Su);
    const double lv = vec3_length(Sv);
    const double gu = lu > 0.0 ? vec3_dot(D, Su) / lu : 0.0;
    const double gv = lv > 0.0 ? vec3_dot(D, Sv) / lv : 0.0;
    bool stuck_u = false;
    bool stuck_v = false;
    if (!periodic_u) proposed.u = clamp(proposed.u, current.uv.u, ru, &stuck_u);
    if (!periodic_v) proposed.v = clamp(proposed.v, current.uv.v, rv, &stuck_v);
    if (stuck_u != stuck_v) {
      // Along the boundary: a one-dimensional Newton step in the free direction.
      const bool free_v = stuck_u;
      const Vector3 &d = free_v ? Sv : Su;
      const Vector3 &dd = free_v ? current.d2[2] : current.d2[0];
      double cf = 1.0 - vec3_dot(D, curvature_vector(d, dd));
      if (std::fabs(cf) <= SMALL_FACTOR) cf = cf >= 0.0 ? SMALL_FACTOR : ONE_D_CONCAVE;
      const double dd_len = vec3_dot(d, d);
      if (dd_len > 0.0) {
        if (free_v) {
          proposed.v = current.uv.v + Dv / (cf * dd_len);
          if (!periodic_v) proposed.v = clamp(proposed.v, current.uv.v, rv, &stuck_v);
        } else {
          proposed.u = current.uv.u + Du / (cf * dd_len);
          if (!periodic_u) proposed.u = clamp(proposed.u, current.uv.u, ru, &stuck_u);
        }
      }
    }
    if (trace_spline_surface_data.at(TRACE_DETAIL) && g_debug_file != nullptr)
      std::fprintf(g_debug_file, "inversion: gradients (%.6g, %.6g)%s%s\n", gu, gv,
                   stuck_u ? ", u stuck" : "", stuck_v ? ", v stuck" : "");
    if ((stuck_u && stuck_v) || (stuck_u && std::fabs(gv) < converged) ||
        (stuck_v && std::fabs(gu) < converged)) {
      result = current;
      return Outcome::FOUND;
    }
    current.uv = proposed;
  }
  return Outcome::NOT_SETTLED;
}

}  // namespace

void SplineSurfaceData::invert_point(const Point3 &P, SplineSurfaceData *holder, Point3 *foot,
                                     UnitVector3 *normal, const Param2 *start, Param2 *uv) {
  if (holder == nullptr || holder->surface == nullptr)
    raise_error(MSG_SPLINE_SURFACE_INVERSION_FAILED);
  if (trace_spline_surface_data.at(TRACE_HEAD) && g_debug_file != nullptr) {
    std::fprintf(g_debug_file, "inversion of (%.14g, %.14g, %.14g)\n", P.x, P.y, P.z);
    debug_print(holder, "  ", g_debug_file);
    if (start != nullptr) {
      std::fprintf(g_debug_file, "  start (%.14g, %.14g)\n", start->u, start->v);
    } else {
      std::fprintf(g_debug_file, "  no start\n");
    }
  }
  State result;
  Outcome outcome = iterate(P, holder, start, result);
  // A start that does not settle is retried once from the library's search.
  if (outcome != Outcome::FOUND && start != nullptr) outcome = iterate(P, holder, nullptr, result);
  if (outcome != Outcome::FOUND) {
    // Newton's method can wander where the surface curves towards a far point (its step control
    // then rejects every step); the library's search still proves which point is nearest.
    result.uv = library_nearest(P, holder);
    ::evaluate(result, holder);
    // Without a normal there (a pole) the point is no foot to answer with.
    if (vec3_length(result.normal_raw) < g_direction_tolerance)
      raise_error(MSG_SPLINE_SURFACE_INVERSION_FAILED);
  }
  if (foot != nullptr) *foot = result.S;
  if (normal != nullptr) {
    if (vec3_length(result.normal_raw) < g_direction_tolerance) {
      *normal = UnitVector3();
    } else {
      *normal = UnitVector3(result.normal_raw);
    }
  }
  if (uv != nullptr) *uv = result.uv;
}

Param2 &SplineSurfaceData::param_of_point(Param2 &out, const Point3 &P, SplineSurfaceData *holder,
                                          const Param2 *start) {
  invert_point(P, holder, nullptr, nullptr, start, &out);
  return out;
}

int SplineSurfaceData::point_on_surface(const Point3 &P, double tolerance,
                                        SplineSurfaceData *holder, const Param2 *start,
                                        Param2 *uv) {
  if (holder == nullptr || holder->surface == nullptr) return 0;
  if (tolerance < g_resolution) tolerance = g_resolution;
  const double q[3] = {P.x, P.y, P.z};
  if (spl_box_near_point(holder->surface->box, q, tolerance * tolerance, 3) == 0) return 0;
  if (start != nullptr) {
    Point3 foot;
    Param2 found;
    invert_point(P, holder, &foot, nullptr, start, &found);
    if (uv != nullptr) *uv = found;
    Vector3 d;
    point3_diff(d, P, foot);
    return vec3_length(d) <= tolerance ? 1 : 0;
  }
  double u = 0.0;
  double v = 0.0;
  int status = 0;
  if (spl_surf_point_within(holder->surface, q, &u, &v, tolerance, &status) == 0) return 0;
  if (uv != nullptr) *uv = Param2(u, v);
  return 1;
}

ParamVec2 &SplineSurfaceData::param_components(ParamVec2 &out, const Vector3 &V, const Param2 &uv,
                                               SplineSurfaceData *holder) {
  Vector3 d[2];
  evaluate(uv, holder, nullptr, d, nullptr);
  const Vector3 &Su = d[0];
  const Vector3 &Sv = d[1];
  const double uu = vec3_dot(Su, Su);
  const double vv = vec3_dot(Sv, Sv);
  const double uvd = vec3_dot(Su, Sv);
  // Each partial less its part along the other: W1 is normal to Sv, W2 to Su.
  Vector3 W1, W2;
  vec3_add_in_place(vec3_scale(W1, vv > 0.0 ? -uvd / vv : 0.0, Sv), Su);
  vec3_add_in_place(vec3_scale(W2, uu > 0.0 ? -uvd / uu : 0.0, Su), Sv);
  const double a = vec3_dot(Su, W1);
  const double b = vec3_dot(Sv, W2);
  return out =
             ParamVec2(a != 0.0 ? vec3_dot(V, W1) / a : 0.0, b != 0.0 ? vec3_dot(V, W2) / b : 0.0);
}

ParamDir2 &SplineSurfaceData::param_direction(ParamDir2 &out, const Vector3 &V, const Param2 &uv,
                                              SplineSurfaceData *holder) {
  ParamVec2 c;
  param_components(c, V, uv, holder);
  if (std::sqrt(c.du * c.du + c.dv * c.dv) < g_direction_tolerance) return out = ParamDir2();
  return out = ParamDir2(c);
}
