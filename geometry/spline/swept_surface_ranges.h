#pragma once
// The swept spline surface kinds keep, beside their spline, the parameter range of each curve
// they sweep; these keep a range in step with the spline when it is shifted, split or appended.
// Impl is the kind, with a public copy_definition_to(Impl *) that copies the exact definition.

#include <memory>

#include "geometry/spline/spline_surface_impl.h"
#include "runtime/values/interval.h"

inline void swept_range_shift(Interval &range, double delta) {
  range.low += delta;
  range.high += delta;
}

// Splits self at the parameter in u (in_u) or v into the pair, the new piece taking a copy of the
// exact definition and the part of range after the parameter. 0 when the split makes one piece.
template <class Impl>
int swept_split(Impl *self, double at, bool in_u, Interval Impl::*range, SplineSurfaceImplPair *pair) {
  std::unique_ptr<Impl> other(new Impl);
  const int split = in_u ? self->split_u_into(at, other.get(), pair) : self->split_v_into(at, other.get(), pair);
  if (split == 0) return 0;
  self->copy_definition_to(other.get());
  other.get()->*range = Interval(at, (self->*range).high);
  self->*range = Interval((self->*range).low, at);
  other.release();
  return 1;
}

// The spline of other appended in u (in_u) or v, and its range united with self's.
template <class Impl>
void swept_append(Impl *self, SplineSurfaceImpl *other, bool in_u, Interval Impl::*range) {
  if (in_u) {
    self->SplineSurfaceImpl::append_u(other);
  } else {
    self->SplineSurfaceImpl::append_v(other);
  }
  (self->*range).unite(static_cast<const Impl *>(other)->*range);
}
