#pragma once
// Parameter-plane points, displacements and directions of surfaces: the two-dimensional mirror of
// Point3, Vector3 and UnitVector3. Outputs are written into the caller's object and returned and
// may be an operand.

#include <cmath>
#include <cstdio>

#include "runtime/settings/tolerance.h"

struct Param2 {
  double u, v;
  Param2() = default;  // components unset
  constexpr Param2(double u_, double v_) : u(u_), v(v_) {}
};

struct ParamVec2 {
  double du, dv;
  ParamVec2() = default;  // components unset
  constexpr ParamVec2(double du_, double dv_) : du(du_), dv(dv_) {}
};

// Of length 1, or (0, 0), the null direction: made from raw components only by normalisation.
struct ParamDir2 {
  double du = 0.0, dv = 0.0;
  constexpr ParamDir2() = default;  // the null direction
  ParamDir2(double du_, double dv_) : du(du_), dv(dv_) { normalise(); }
  // Reads du then dv.
  explicit ParamDir2(const double *pair) : ParamDir2(pair[0], pair[1]) {}
  explicit ParamDir2(const ParamVec2 &d) : ParamDir2(d.du, d.dv) {}

  // A direction is read wherever a displacement is.
  constexpr operator ParamVec2() const { return ParamVec2(du, dv); }

  static constexpr ParamDir2 from_unit_components(double du_, double dv_) {
    ParamDir2 e;
    e.du = du_;
    e.dv = dv_;
    return e;
  }

 private:
  // Shorter than g_direction_tolerance (or of undefined length): no direction.
  void normalise() {
    const double length = std::sqrt(du * du + dv * dv);
    if (length >= g_direction_tolerance) {
      du /= length;
      dv /= length;
    } else {
      du = dv = 0.0;
    }
  }
};

inline Param2 &param2_add_vec(Param2 &out, const Param2 &p, const ParamVec2 &d) {
  out = Param2(p.u + d.du, p.v + d.dv);
  return out;
}
inline Param2 &param2_add_vec(Param2 &out, const ParamVec2 &d, const Param2 &p) {
  return param2_add_vec(out, p, d);
}
inline Param2 &param2_sub_vec(Param2 &out, const Param2 &p, const ParamVec2 &d) {
  out = Param2(p.u - d.du, p.v - d.dv);
  return out;
}
inline ParamVec2 &param2_diff(ParamVec2 &out, const Param2 &p, const Param2 &q) {
  out = ParamVec2(p.u - q.u, p.v - q.v);
  return out;
}
inline Param2 &param2_add_vec_in_place(Param2 &p, const ParamVec2 &d) {
  return param2_add_vec(p, p, d);
}
inline Param2 &param2_sub_vec_in_place(Param2 &p, const ParamVec2 &d) {
  return param2_sub_vec(p, p, d);
}
inline double param2_dot_vec(const Param2 &p, const ParamVec2 &d) { return p.u * d.du + p.v * d.dv; }
inline double param2_dot_vec(const ParamVec2 &d, const Param2 &p) { return param2_dot_vec(p, d); }

inline ParamVec2 &param_vec2_neg(ParamVec2 &out, const ParamVec2 &d) {
  out = ParamVec2(-d.du, -d.dv);
  return out;
}
inline ParamVec2 &param_vec2_add(ParamVec2 &out, const ParamVec2 &a, const ParamVec2 &b) {
  out = ParamVec2(a.du + b.du, a.dv + b.dv);
  return out;
}
inline ParamVec2 &param_vec2_sub(ParamVec2 &out, const ParamVec2 &a, const ParamVec2 &b) {
  out = ParamVec2(a.du - b.du, a.dv - b.dv);
  return out;
}
inline ParamVec2 &param_vec2_scale(ParamVec2 &out, const ParamVec2 &d, double s) {
  out = ParamVec2(d.du * s, d.dv * s);
  return out;
}
// No test for zero.
inline ParamVec2 &param_vec2_div(ParamVec2 &out, const ParamVec2 &d, double s) {
  out = ParamVec2(d.du / s, d.dv / s);
  return out;
}
inline double param_vec2_dot(const ParamVec2 &a, const ParamVec2 &b) {
  return a.du * b.du + a.dv * b.dv;
}
// The signed area of the parallelogram on a and b.
inline double param_vec2_cross(const ParamVec2 &a, const ParamVec2 &b) {
  return a.du * b.dv - a.dv * b.du;
}
inline ParamVec2 &param_vec2_add_in_place(ParamVec2 &d, const ParamVec2 &e) {
  return param_vec2_add(d, d, e);
}
inline ParamVec2 &param_vec2_sub_in_place(ParamVec2 &d, const ParamVec2 &e) {
  return param_vec2_sub(d, d, e);
}
inline ParamVec2 &param_vec2_scale_in_place(ParamVec2 &d, double s) {
  return param_vec2_scale(d, d, s);
}
inline ParamVec2 &param_vec2_div_in_place(ParamVec2 &d, double s) { return param_vec2_div(d, d, s); }
inline double param_vec2_length(const ParamVec2 &d) { return std::sqrt(d.du * d.du + d.dv * d.dv); }

// No renormalisation: negation keeps the invariant.
inline ParamDir2 &param_dir2_neg(ParamDir2 &out, const ParamDir2 &e) {
  out = ParamDir2::from_unit_components(-e.du, -e.dv);
  return out;
}

// Components below g_resolution print as zero. A null stream prints nothing.
void param2_debug_print(const Param2 &p, FILE *stream);
void param_vec2_debug_print(const ParamVec2 &d, FILE *stream);
