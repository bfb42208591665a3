#pragma once
// Axis-aligned box: three Intervals with their rules. An empty axis stays empty through every
// operation; comparisons allow g_resolution; a null Box3 pointer is the unbounded box in the
// tests and in intersection. Outputs are written into the caller's box and returned and may be
// an operand.

#include <cstdio>

#include "runtime/values/interval.h"
#include "runtime/values/matrix3.h"
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"

// Half-width of the box that stands for the unbounded box where a value is needed.
constexpr double BOX3_UNBOUNDED_EXTENT = 1.0e20;

struct Box3 {
  Interval x, y, z;

  constexpr Box3() = default;  // empty on every axis
  constexpr Box3(const Interval &x_, const Interval &y_, const Interval &z_) : x(x_), y(y_), z(z_) {}
  // The degenerate box at p.
  explicit constexpr Box3(const Point3 &p) : x(p.x, p.x), y(p.y, p.y), z(p.z, p.z) {}
  // Corners in any order.
  constexpr Box3(const Point3 &p, const Point3 &q) : x(p.x, q.x), y(p.y, q.y), z(p.z, q.z) {}

  Point3 &low_corner(Point3 &out) const { return out = Point3(x.low, y.low, z.low); }
  Point3 &high_corner(Point3 &out) const { return out = Point3(x.high, y.high, z.high); }

  Box3 &unite(const Box3 &b) {
    x.unite(b.x);
    y.unite(b.y);
    z.unite(b.z);
    return *this;
  }
  // Unchanged for null b (the unbounded box).
  Box3 &intersect_in_place(const Box3 *b) {
    if (b == nullptr) return *this;
    x.intersect_in_place(b->x);
    y.intersect_in_place(b->y);
    z.intersect_in_place(b->z);
    return *this;
  }
  // No emptiness test: an empty axis keeps its length and stays empty.
  Box3 &add_vec_in_place(const Vector3 &v) {
    x.low += v.x, x.high += v.x;
    y.low += v.y, y.high += v.y;
    z.low += v.z, z.high += v.z;
    return *this;
  }
  Box3 &sub_vec_in_place(const Vector3 &v) {
    x.low -= v.x, x.high -= v.x;
    y.low -= v.y, y.high -= v.y;
    z.low -= v.z, z.high -= v.z;
    return *this;
  }
  Box3 &scale_in_place(double s) {
    x.scale_in_place(s);
    y.scale_in_place(s);
    z.scale_in_place(s);
    return *this;
  }
  Box3 &div_in_place(double s) {
    x.div_in_place(s);
    y.div_in_place(s);
    z.div_in_place(s);
    return *this;
  }
  Box3 &mul_matrix_in_place(const Matrix3 *m);
  Box3 &transform_in_place(const Transform *t);

  // A null box contains every point.
  static int contains_point(const Box3 *box, const Point3 &p) {
    if (box == nullptr) return 1;
    return (box->x.contains_value(p.x) && box->y.contains_value(p.y) && box->z.contains_value(p.z))
               ? 1
               : 0;
  }
  int contains_point(const Point3 &p) const { return contains_point(this, p); }
  // A null box contains everything; a null b is contained only by a null box; an empty axis of b
  // passes.
  static int contains_box(const Box3 *box, const Box3 *b) {
    if (box == nullptr) return 1;
    if (b == nullptr) return 0;
    return (Interval::contains(&box->x, &b->x) && Interval::contains(&box->y, &b->y) &&
            Interval::contains(&box->z, &b->z))
               ? 1
               : 0;
  }
  int contains_box(const Box3 &b) const { return contains_box(this, &b); }

  // The x interval, then the y and z intervals each led by the label; a null box prints a null
  // mark. A null stream prints nothing.
  static void debug_print(const Box3 *box, const char *label, FILE *stream);
  void debug_print(const char *label, FILE *stream) const { debug_print(this, label, stream); }
};

// The box that stands for the unbounded box where a value is needed.
inline Box3 box3_unbounded() {
  return Box3(Interval(-BOX3_UNBOUNDED_EXTENT, BOX3_UNBOUNDED_EXTENT),
              Interval(-BOX3_UNBOUNDED_EXTENT, BOX3_UNBOUNDED_EXTENT),
              Interval(-BOX3_UNBOUNDED_EXTENT, BOX3_UNBOUNDED_EXTENT));
}

inline Box3 &box3_union(Box3 &out, const Box3 &a, const Box3 &b) {
  interval_union(out.x, a.x, b.x);
  interval_union(out.y, a.y, b.y);
  interval_union(out.z, a.z, b.z);
  return out;
}

// A null operand is the unbounded box. The result is returned as a pointer: &out, or null when
// both operands are null (the intersection is unbounded); out then holds box3_unbounded().
inline Box3 *box3_intersect(Box3 &out, const Box3 *a, const Box3 *b) {
  if (a == nullptr && b == nullptr) {
    out = box3_unbounded();
    return nullptr;
  }
  if (a == nullptr) {
    out = *b;
    return &out;
  }
  if (b == nullptr) {
    out = *a;
    return &out;
  }
  interval_intersect(out.x, a->x, b->x);
  interval_intersect(out.y, a->y, b->y);
  interval_intersect(out.z, a->z, b->z);
  return &out;
}

// 1 when either is null, else when the intervals overlap on x, y and z.
inline int box3_overlap(const Box3 *a, const Box3 *b) {
  if (a == nullptr || b == nullptr) return 1;
  return (interval_overlap(a->x, b->x) && interval_overlap(a->y, b->y) &&
          interval_overlap(a->z, b->z))
             ? 1
             : 0;
}

inline Box3 &box3_add_vec(Box3 &out, const Box3 &box, const Vector3 &v) {
  out = box;
  return out.add_vec_in_place(v);
}
inline Box3 &box3_add_vec(Box3 &out, const Vector3 &v, const Box3 &box) {
  return box3_add_vec(out, box, v);
}
inline Box3 &box3_sub_vec(Box3 &out, const Box3 &box, const Vector3 &v) {
  out = box;
  return out.sub_vec_in_place(v);
}
inline Box3 &box3_scale(Box3 &out, const Box3 &box, double s) {
  interval_scale(out.x, box.x, s);
  interval_scale(out.y, box.y, s);
  interval_scale(out.z, box.z, s);
  return out;
}
inline Box3 &box3_scale(Box3 &out, double s, const Box3 &box) { return box3_scale(out, box, s); }
inline Box3 &box3_div(Box3 &out, const Box3 &box, double s) {
  interval_div(out.x, box.x, s);
  interval_div(out.y, box.y, s);
  interval_div(out.z, box.z, s);
  return out;
}

namespace box3_detail {

// The image of the box under p -> p M s + t when no axis of it is empty: the same sums in the
// same order as the interval operations, with the emptiness tests (and the loads of
// g_resolution that every output store would otherwise force) done once.
inline void scaled_bounds(const Interval &i, double f, double &low, double &high) {
  const double a = i.low * f, b = i.high * f;
  low = a < b ? a : b;
  high = a < b ? b : a;
}

inline Interval image_axis(const Box3 &box, double fx, double fy, double fz, double s, double t) {
  double x_low, x_high, y_low, y_high, z_low, z_high;
  scaled_bounds(box.x, fx, x_low, x_high);
  scaled_bounds(box.y, fy, y_low, y_high);
  scaled_bounds(box.z, fz, z_low, z_high);
  Interval sum;
  sum.low = (x_low + y_low) + z_low;
  sum.high = (x_high + y_high) + z_high;
  double low, high;
  scaled_bounds(sum, s, low, high);
  Interval image;
  image.low = low + t;
  image.high = high + t;
  return image;
}

inline Box3 image_of_full_box(const Box3 &box, const double *m, double s, const Vector3 &t) {
  return Box3(image_axis(box, m[0], m[3], m[6], s, t.x), image_axis(box, m[1], m[4], m[7], s, t.y),
              image_axis(box, m[2], m[5], m[8], s, t.z));
}

inline bool any_axis_empty(const Box3 &box) {
  const double res = g_resolution;
  return !(box.x.high + res >= box.x.low) || !(box.y.high + res >= box.y.low) ||
         !(box.z.high + res >= box.z.low);
}

}  // namespace box3_detail

// The smallest box holding the image of the box under p -> p M (a copy for null M). An empty
// input axis makes every output axis empty.
inline Box3 &box3_mul_matrix(Box3 &out, const Box3 &box, const Matrix3 *m) {
  if (m == nullptr) return out = box;
  if (!box3_detail::any_axis_empty(box))
    return out = box3_detail::image_of_full_box(box, m->m, 1.0, g_zero_vector);
  Box3 image;
  Interval *axes[3] = {&image.x, &image.y, &image.z};
  for (int j = 0; j < 3; ++j) {
    Interval from_x, from_y, from_z;
    interval_scale(from_x, box.x, m->m[j]);
    interval_scale(from_y, box.y, m->m[3 + j]);
    interval_scale(from_z, box.z, m->m[6 + j]);
    interval_add(*axes[j], from_x, from_y);
    interval_add(*axes[j], *axes[j], from_z);
  }
  return out = image;
}
inline Box3 &Box3::mul_matrix_in_place(const Matrix3 *m) { return box3_mul_matrix(*this, *this, m); }

// The box of the image of the box (not merely of its corners) under t; a copy for null t.
inline Box3 &box3_transform(Box3 &out, const Box3 &box, const Transform *t) {
  if (t == nullptr) return out = box;
  if (!box3_detail::any_axis_empty(box))
    return out = box3_detail::image_of_full_box(box, t->matrix.m, t->scale, t->translation);
  box3_mul_matrix(out, box, &t->matrix);
  box3_scale(out, out, t->scale);
  return out.add_vec_in_place(t->translation);
}
inline Box3 &Box3::transform_in_place(const Transform *t) { return box3_transform(*this, *this, t); }

// The range of u . p over the box; empty when an axis is.
inline Interval &box3_range_along(Interval &out, const UnitVector3 &u, const Box3 &box) {
  Interval from_x, from_y, from_z;
  interval_scale(from_x, box.x, u.x);
  interval_scale(from_y, box.y, u.y);
  interval_scale(from_z, box.z, u.z);
  interval_add(out, from_x, from_y);
  return interval_add(out, out, from_z);
}
inline Interval &box3_range_along(Interval &out, const Box3 &box, const UnitVector3 &u) {
  return box3_range_along(out, u, box);
}
