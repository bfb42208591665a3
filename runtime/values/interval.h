#pragma once
// Closed range of doubles: parameter ranges, box axes, ranges of projections.
//
// An interval is empty when its high lies below its low by more than g_resolution (or a bound is
// not a number); every operation passes an empty operand through rather than computing with it.
// A null Interval pointer is the unbounded interval in the containment tests. Outputs are written
// into the caller's object and returned and may be an operand.

#include <cstdio>

#include "runtime/settings/tolerance.h"

// Bounds of the default (empty) interval: far apart in the wrong order, so that no resolution
// in use makes it non-empty and shifting it keeps it empty.
constexpr double INTERVAL_EMPTY_LOW = 1.0e30;
constexpr double INTERVAL_EMPTY_HIGH = -1.0e30;

struct Interval {
  double low = INTERVAL_EMPTY_LOW;
  double high = INTERVAL_EMPTY_HIGH;

  constexpr Interval() = default;  // empty
  // Ordered: the smaller value is the low end.
  constexpr Interval(double a, double b) : low(a < b ? a : b), high(a < b ? b : a) {}

  // Written as "not non-empty" so that a bound that is not a number makes the interval empty.
  bool is_empty() const { return !(high + g_resolution >= low); }

  Interval &add_in_place(const Interval &b) {
    if (is_empty()) return *this;
    if (b.is_empty()) return *this = b;
    low += b.low;
    high += b.high;
    return *this;
  }
  Interval &sub_in_place(const Interval &b) {
    if (is_empty()) return *this;
    if (b.is_empty()) return *this = b;
    const double new_low = low - b.high;
    high -= b.low;
    low = new_low;
    return *this;
  }
  Interval &scale_in_place(double s) {
    if (is_empty()) return *this;
    if (s < 0.0) {
      const double new_low = high * s;
      high = low * s;
      low = new_low;
    } else {
      low *= s;
      high *= s;
    }
    return *this;
  }
  Interval &div_in_place(double s) {
    if (is_empty()) return *this;
    if (s < 0.0) {
      const double new_low = high / s;
      high = low / s;
      low = new_low;
    } else {
      low /= s;
      high /= s;
    }
    return *this;
  }
  Interval &unite(const Interval &b) {
    if (b.is_empty()) return *this;
    if (is_empty()) return *this = b;
    if (b.low < low) low = b.low;
    if (b.high > high) high = b.high;
    return *this;
  }
  Interval &intersect_in_place(const Interval &b) {
    if (is_empty()) return *this;
    if (b.is_empty()) return *this = b;
    if (b.low > low) low = b.low;
    if (b.high < high) high = b.high;
    return *this;
  }

  // Within g_resolution of the ends; no emptiness test. A null interval contains every value.
  int contains_value(double x) const {
    return (low - g_resolution <= x && x <= high + g_resolution) ? 1 : 0;
  }
  static int contains_value(const Interval *self, double x) {
    return self == nullptr ? 1 : self->contains_value(x);
  }
  // j inside this within g_resolution. A null this contains everything (even null); a null j is
  // contained only by a null this; an empty j is contained by anything.
  static int contains(const Interval *self, const Interval *j) {
    if (self == nullptr) return 1;
    if (j == nullptr) return 0;
    if (j->is_empty()) return 1;
    if (self->is_empty()) return 0;
    return (self->low - g_resolution <= j->low && j->high <= self->high + g_resolution) ? 1 : 0;
  }
  int contains(const Interval &j) const { return contains(this, &j); }

  double mid() const { return (low + high) / 2.0; }
  // (1 - t) low + t high; t is not clamped.
  double interpolate(double t) const { return (1.0 - t) * low + t * high; }
  // Negative for an empty interval.
  double length() const { return high - low; }

  // low and high with 14 significant digits, or a null mark. A null stream prints nothing.
  static void debug_print(const Interval *self, FILE *stream);
  void debug_print(FILE *stream) const { debug_print(this, stream); }
};

inline Interval &interval_neg(Interval &out, const Interval &i) {
  if (i.is_empty()) return out = i;
  const double low = -i.high;
  out.high = -i.low;
  out.low = low;
  return out;
}
inline Interval &interval_add(Interval &out, const Interval &a, const Interval &b) {
  if (a.is_empty()) return out = a;
  if (b.is_empty()) return out = b;
  const double low = a.low + b.low;
  out.high = a.high + b.high;
  out.low = low;
  return out;
}
inline Interval &interval_sub(Interval &out, const Interval &a, const Interval &b) {
  if (a.is_empty()) return out = a;
  if (b.is_empty()) return out = b;
  const double low = a.low - b.high;
  out.high = a.high - b.low;
  out.low = low;
  return out;
}
// A negative s swaps the ends.
inline Interval &interval_scale(Interval &out, const Interval &i, double s) {
  if (i.is_empty()) return out = i;
  return out = Interval(i.low * s, i.high * s);
}
inline Interval &interval_scale(Interval &out, double s, const Interval &i) {
  return interval_scale(out, i, s);
}
// s is not tested for zero.
inline Interval &interval_div(Interval &out, const Interval &i, double s) {
  if (i.is_empty()) return out = i;
  return out = Interval(i.low / s, i.high / s);
}
inline Interval &interval_union(Interval &out, const Interval &a, const Interval &b) {
  if (a.is_empty()) return out = b;
  if (b.is_empty()) return out = a;
  const double low = a.low < b.low ? a.low : b.low;
  out.high = a.high > b.high ? a.high : b.high;
  out.low = low;
  return out;
}
// May come out empty.
inline Interval &interval_intersect(Interval &out, const Interval &a, const Interval &b) {
  if (a.is_empty()) return out = a;
  if (b.is_empty()) return out = b;
  const double low = a.low > b.low ? a.low : b.low;
  out.high = a.high < b.high ? a.high : b.high;
  out.low = low;
  return out;
}
// 0 when either is empty; 1 when they touch or are apart by less than g_resolution.
inline int interval_overlap(const Interval &a, const Interval &b) {
  if (a.is_empty() || b.is_empty()) return 0;
  const bool a_first = a.low <= b.low;
  const Interval &first = a_first ? a : b;
  const Interval &second = a_first ? b : a;
  return second.low < first.high + g_resolution ? 1 : 0;
}
