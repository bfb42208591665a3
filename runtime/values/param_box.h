#pragma once
// Rectangle of the parameter plane: a u and a v Interval with their rules. An empty axis stays
// empty; a null ParamBox pointer is the unbounded rectangle in the tests and in intersection.
// Outputs are written into the caller's object and returned and may be an operand.

#include <cstdio>

#include "runtime/values/interval.h"
#include "runtime/values/param2.h"

// Half-width of the rectangle that stands for the unbounded one where a value is needed.
constexpr double PARAM_BOX_UNBOUNDED_EXTENT = 1.0e20;

struct ParamBox {
  Interval u, v;

  constexpr ParamBox() = default;  // empty on both axes
  explicit constexpr ParamBox(const Param2 &p) : u(p.u, p.u), v(p.v, p.v) {}
  // Corners in any order.
  constexpr ParamBox(const Param2 &p, const Param2 &q) : u(p.u, q.u), v(p.v, q.v) {}
  constexpr ParamBox(const Interval &u_, const Interval &v_) : u(u_), v(v_) {}

  Param2 &low_corner(Param2 &out) const { return out = Param2(u.low, v.low); }
  Param2 &high_corner(Param2 &out) const { return out = Param2(u.high, v.high); }

  ParamBox &unite(const ParamBox &c) {
    u.unite(c.u);
    v.unite(c.v);
    return *this;
  }
  // Unchanged for null c.
  ParamBox &intersect_in_place(const ParamBox *c) {
    if (c == nullptr) return *this;
    u.intersect_in_place(c->u);
    v.intersect_in_place(c->v);
    return *this;
  }
  // No emptiness test: an empty axis keeps its length and stays empty.
  ParamBox &shift_in_place(const ParamVec2 &d) {
    u.low += d.du, u.high += d.du;
    v.low += d.dv, v.high += d.dv;
    return *this;
  }
  ParamBox &sub_vec_in_place(const ParamVec2 &d) {
    u.low -= d.du, u.high -= d.du;
    v.low -= d.dv, v.high -= d.dv;
    return *this;
  }

  // A null box contains every point.
  static int contains_param(const ParamBox *b, const Param2 &p) {
    if (b == nullptr) return 1;
    return (b->u.contains_value(p.u) && b->v.contains_value(p.v)) ? 1 : 0;
  }
  int contains_param(const Param2 &p) const { return contains_param(this, p); }
  // A null b contains everything; a null c is contained only by a null b.
  static int contains_box(const ParamBox *b, const ParamBox *c) {
    if (b == nullptr) return 1;
    if (c == nullptr) return 0;
    return (Interval::contains(&b->u, &c->u) && Interval::contains(&b->v, &c->v)) ? 1 : 0;
  }
  int contains_box(const ParamBox &c) const { return contains_box(this, &c); }

  // The u interval, the label, the v interval; a null box prints a null mark. A null stream
  // prints nothing.
  static void debug_print(const ParamBox *b, const char *label, FILE *stream);
  void debug_print(const char *label, FILE *stream) const { debug_print(this, label, stream); }
};

inline ParamBox param_box_unbounded() {
  return ParamBox(Interval(-PARAM_BOX_UNBOUNDED_EXTENT, PARAM_BOX_UNBOUNDED_EXTENT),
                  Interval(-PARAM_BOX_UNBOUNDED_EXTENT, PARAM_BOX_UNBOUNDED_EXTENT));
}

inline ParamBox &param_box_union(ParamBox &out, const ParamBox &a, const ParamBox &b) {
  interval_union(out.u, a.u, b.u);
  interval_union(out.v, a.v, b.v);
  return out;
}

// A null operand is the unbounded rectangle. Returns &out, or null when both operands are null
// (the intersection is unbounded); out then holds param_box_unbounded().
inline ParamBox *param_box_intersect(ParamBox &out, const ParamBox *a, const ParamBox *b) {
  if (a == nullptr && b == nullptr) {
    out = param_box_unbounded();
    return nullptr;
  }
  if (a == nullptr) {
    out = *b;
    return &out;
  }
  out = *a;  // a copy of a intersected in place with b
  out.intersect_in_place(b);
  return &out;
}

// 1 when either is null, else when the intervals overlap on u and on v.
inline int param_box_overlap(const ParamBox *a, const ParamBox *b) {
  if (a == nullptr || b == nullptr) return 1;
  return (interval_overlap(a->u, b->u) && interval_overlap(a->v, b->v)) ? 1 : 0;
}

inline ParamBox &param_box_add_vec(ParamBox &out, const ParamBox &b, const ParamVec2 &d) {
  out = b;
  return out.shift_in_place(d);
}
inline ParamBox &param_box_add_vec(ParamBox &out, const ParamVec2 &d, const ParamBox &b) {
  return param_box_add_vec(out, b, d);
}
inline ParamBox &param_box_sub_vec(ParamBox &out, const ParamBox &b, const ParamVec2 &d) {
  out = b;
  return out.sub_vec_in_place(d);
}

// The range of e . p over the rectangle.
inline Interval &param_box_range_along(Interval &out, const ParamDir2 &e, const ParamBox &b) {
  Interval from_u, from_v;
  interval_scale(from_u, b.u, e.du);
  interval_scale(from_v, b.v, e.dv);
  return interval_add(out, from_u, from_v);
}
inline Interval &param_box_range_along(Interval &out, const ParamBox &b, const ParamDir2 &e) {
  return param_box_range_along(out, e, b);
}
