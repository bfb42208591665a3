#pragma once
// Points, vectors and unit vectors: the three-double values every subsystem computes with.
//
// Every operation that produces a value writes it into the caller's output and returns it; each
// reads all components of its operands before writing any, so the output may be an operand.
// In-place operations change and return their first operand. Units are model units.

#include <cmath>
#include <cstdio>

#include "runtime/settings/tolerance.h"

// A position.
struct Point3 {
  double x, y, z;
  Point3() = default;  // components unset, so arrays of points cost nothing to make
  constexpr Point3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
};

// A displacement.
struct Vector3 {
  double x, y, z;
  Vector3() = default;  // components unset
  constexpr Vector3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
};

// A direction: length 1 to machine precision, or all components 0 (the null direction, the
// absence of a direction). Made from raw components only through normalisation; the components
// are public for reading and for the few operations (negation, transformation by an orthogonal
// matrix) that keep the invariant without renormalising.
struct UnitVector3 {
  double x = 0.0, y = 0.0, z = 0.0;
  constexpr UnitVector3() = default;  // the null direction
  UnitVector3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) { normalise(); }
  explicit UnitVector3(const Vector3 &v) : UnitVector3(v.x, v.y, v.z) {}

  // A unit vector is read wherever a vector is (dot and cross products).
  constexpr operator Vector3() const { return Vector3(x, y, z); }

  // Copies v in and normalises it.
  UnitVector3 &assign_normalised(const Vector3 &v) {
    x = v.x;
    y = v.y;
    z = v.z;
    return normalise();
  }

  // Components known to be of unit length (or all zero): stored without normalising. For
  // constants and for images under orthogonal matrices.
  static constexpr UnitVector3 from_unit_components(double x_, double y_, double z_) {
    UnitVector3 u;
    u.x = x_;
    u.y = y_;
    u.z = z_;
    return u;
  }

  bool is_null() const { return x == 0.0 && y == 0.0 && z == 0.0; }

 private:
  // A vector shorter than g_direction_tolerance (or of undefined length) has no direction.
  UnitVector3 &normalise() {
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length >= g_direction_tolerance) {
      x /= length;
      y /= length;
      z /= length;
    } else {
      x = y = z = 0.0;
    }
    return *this;
  }
};

extern const Vector3 g_zero_vector;
extern const UnitVector3 g_x_axis;
extern const UnitVector3 g_y_axis;
extern const UnitVector3 g_z_axis;
extern const UnitVector3 g_null_unit_vector;

// --- vectors --------------------------------------------------------------------------------

inline Vector3 &vec3_neg(Vector3 &out, const Vector3 &v) {
  out = Vector3(-v.x, -v.y, -v.z);
  return out;
}
inline Vector3 &vec3_add(Vector3 &out, const Vector3 &a, const Vector3 &b) {
  out = Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
  return out;
}
inline Vector3 &vec3_add_in_place(Vector3 &a, const Vector3 &b) { return vec3_add(a, a, b); }
inline Vector3 &vec3_sub(Vector3 &out, const Vector3 &a, const Vector3 &b) {
  out = Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
  return out;
}
inline Vector3 &vec3_sub_in_place(Vector3 &a, const Vector3 &b) { return vec3_sub(a, a, b); }
inline double vec3_dot(const Vector3 &a, const Vector3 &b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector3 &vec3_scale(Vector3 &out, double s, const Vector3 &v) {
  out = Vector3(s * v.x, s * v.y, s * v.z);
  return out;
}
inline Vector3 &vec3_scale_by(Vector3 &out, const Vector3 &v, double s) {
  return vec3_scale(out, s, v);
}
inline Vector3 &vec3_scale_in_place(Vector3 &v, double s) { return vec3_scale(v, s, v); }
// No test for zero.
inline Vector3 &vec3_div(Vector3 &out, const Vector3 &v, double s) {
  out = Vector3(v.x / s, v.y / s, v.z / s);
  return out;
}
inline Vector3 &vec3_div_in_place(Vector3 &v, double s) { return vec3_div(v, v, s); }
inline Vector3 &vec3_cross(Vector3 &out, const Vector3 &a, const Vector3 &b) {
  out = Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
  return out;
}
// v x u, not normalised.
inline Vector3 &vec3_cross_unit(Vector3 &out, const Vector3 &v, const UnitVector3 &u) {
  return vec3_cross(out, v, u);
}
// u x v, computed as v x (-u).
inline Vector3 &unit3_cross_vec(Vector3 &out, const UnitVector3 &u, const Vector3 &v) {
  return vec3_cross(out, v, Vector3(-u.x, -u.y, -u.z));
}
inline double vec3_length(const Vector3 &v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// --- points ---------------------------------------------------------------------------------

inline Point3 &point3_scale(Point3 &out, const Point3 &p, double s) {
  out = Point3(p.x * s, p.y * s, p.z * s);
  return out;
}
// p - q; a point minus the origin is how a position becomes a vector.
inline Vector3 &point3_diff(Vector3 &out, const Point3 &p, const Point3 &q) {
  out = Vector3(p.x - q.x, p.y - q.y, p.z - q.z);
  return out;
}
inline Point3 &point3_add_vec(Point3 &out, const Point3 &p, const Vector3 &v) {
  out = Point3(p.x + v.x, p.y + v.y, p.z + v.z);
  return out;
}
// |p - q| and p + s v, as values.
inline double point3_distance(const Point3 &p, const Point3 &q) {
  return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
}
inline Point3 point3_offset(const Point3 &p, double s, const Vector3 &v) {
  return Point3(p.x + s * v.x, p.y + s * v.y, p.z + s * v.z);
}
inline Point3 &vec3_add_point(Point3 &out, const Vector3 &v, const Point3 &p) {
  return point3_add_vec(out, p, v);
}
inline Point3 &point3_add_vec_in_place(Point3 &p, const Vector3 &v) {
  return point3_add_vec(p, p, v);
}
inline Point3 &point3_sub_vec(Point3 &out, const Point3 &p, const Vector3 &v) {
  out = Point3(p.x - v.x, p.y - v.y, p.z - v.z);
  return out;
}
inline Point3 &point3_sub_vec_in_place(Point3 &p, const Vector3 &v) {
  return point3_sub_vec(p, p, v);
}
inline double point3_dot_vec(const Point3 &p, const Vector3 &v) {
  return p.x * v.x + p.y * v.y + p.z * v.z;
}
inline double point3_dot_vec(const Vector3 &v, const Point3 &p) { return point3_dot_vec(p, v); }
// The signed distance of p from the plane through the origin normal to u.
inline double point3_dot_unit(const Point3 &p, const UnitVector3 &u) {
  return p.x * u.x + p.y * u.y + p.z * u.z;
}
inline double point3_dot_unit(const UnitVector3 &u, const Point3 &p) {
  return point3_dot_unit(p, u);
}
// (1 - t) p + t q per coordinate; t is not clamped.
inline Point3 &point3_interpolate(Point3 &out, double t, const Point3 &p, const Point3 &q) {
  const double s = 1.0 - t;
  out = Point3(s * p.x + t * q.x, s * p.y + t * q.y, s * p.z + t * q.z);
  return out;
}

// --- unit vectors ---------------------------------------------------------------------------

// No renormalisation: negation keeps the invariant.
inline UnitVector3 &unit3_neg(UnitVector3 &out, const UnitVector3 &u) {
  out = UnitVector3::from_unit_components(-u.x, -u.y, -u.z);
  return out;
}
inline UnitVector3 &vec3_normalise(UnitVector3 &out, const Vector3 &v) {
  return out.assign_normalised(v);
}

// --- printed forms --------------------------------------------------------------------------

// Factor on g_direction_tolerance below which a printed component counts as zero relative to
// its scale; shared by the vector and point printers so their output agrees.
constexpr double SNAP_PRINT_FACTOR = 10.0;

// 0 when |a / scale| < g_direction_tolerance * SNAP_PRINT_FACTOR, else a.
double snap_relative_zero(double a, double scale);
// Components tiny relative to max(1, |v|) print as 0. A null stream prints nothing.
void vec3_debug_print(const Vector3 &v, FILE *stream);
// Coordinates below SNAP_PRINT_FACTOR * g_resolution print as 0. A null stream prints nothing.
void point3_debug_print(const Point3 &p, FILE *stream);
