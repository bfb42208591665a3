// Splitting a spline surface holder at a parameter, joining two end to end, and cutting out the
// part over a parameter box.

#include <cmath>

#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/param2.h"
#include "runtime/values/param_box.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/vector_types.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"

// Cuts a surface in two along a parameter line, joins two along an edge, and combines both to
// extract a box. The record-level cut answers null when nothing lies before the cut, its own
// argument when everything does, and otherwise a new surface for the front part. The holder-level
// cut chooses the tolerance, moves periodic ranges and shares out ownership from that answer. Cuts
// and joins change or use up the holders they are given, so subsurface works on a copy.
extern TraceOption trace_spline_surface_data;

namespace {

constexpr int TRACE_SPLIT = 30;
// Bound on the whole periods a split parameter is moved by.
constexpr int MAX_PERIOD_STEPS = 1 << 20;

// The cut as two trims: the copy keeps [start, t], the record [t, end]. Both own their nets.
SplSurface *split_record(SplSurface *s, double t, double tol, bool along_u) {
  if (s == nullptr) return nullptr;
  double u[2];
  double v[2];
  spl_surf_ranges(s, u, v);
  const double *r = along_u ? u : v;
  // For a range of 0 to 10 and a tolerance of 0.01, t = 0.005 gives null, t = 9.995 gives s
  // itself, and t = 4 gives a new surface over 0 to 4 while s keeps 4 to 10.
  if (t <= r[0] + tol) return nullptr;
  if (t >= r[1] - tol) return s;
  // The same steps in either direction, on that direction's trim, closure and boundary flags.
  void (*trim)(double, double, SplSurface *) = along_u ? spl_surf_trim_u : spl_surf_trim_v;
  int SplSurface::*closure = along_u ? &SplSurface::closure_u : &SplSurface::closure_v;
  int SplSurface::*flags = along_u ? &SplSurface::boundary_flags_u : &SplSurface::boundary_flags_v;
  SplSurface *before = spl_surf_copy(s, nullptr);
  trim(r[0], t, before);
  trim(t, r[1], s);
  before->*closure = 0;
  s->*closure = 0;
  // The cut edge is new, so an old boundary's flag stays only with the part that still has that
  // boundary.
  before->*flags &= SPLINE_BOUNDARY_START;
  s->*flags &= SPLINE_BOUNDARY_END;
  spl_surf_box(before);
  spl_surf_box(s);
  return before;
}

SplineSurfaceData *split(SplineSurfaceData **holder, double t, bool along_u) {
  if (holder == nullptr || *holder == nullptr) return nullptr;
  SplineSurfaceData *h = *holder;
  Interval ru;
  Interval rv;
  SplineSurfaceData::u_range(ru, h);
  SplineSurfaceData::v_range(rv, h);
  const Interval &r = along_u ? ru : rv;
  const int closure = along_u ? h->closure_u : h->closure_v;
  if (trace_spline_surface_data.at(TRACE_SPLIT) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "spline surface split in %c at %.14g of [%.14g, %.14g], %s\n",
                 along_u ? 'u' : 'v', t, r.low, r.high, spl_closure_name(closure));
  // Only the evaluation point is clamped. The cut gets t as it is, and split_record treats values
  // beyond the ends like the ends.
  double clamped = t;
  if (closure != CLOSURE_PERIODIC) clamped = std::fmin(std::fmax(t, r.low), r.high);
  Vector3 d[2];
  const Param2 at = along_u ? Param2(clamped, rv.mid()) : Param2(ru.mid(), clamped);
  SplineSurfaceData::evaluate(at, h, nullptr, d, nullptr);
  // The speed turns the distance g_resolution into a parameter step: with a resolution of 1e-6 and
  // a speed of 100, the tolerance in t is 1e-8. It is sampled at one point, in the middle of the
  // other direction.
  const double speed = vec3_length(along_u ? d[0] : d[1]);
  // Where the surface stands still across the cut (a pole line), the parameter itself decides.
  const double tol = speed > g_resolution ? g_resolution / speed : g_numeric_tolerance;
  int new_closure = closure;
  if (closure == CLOSURE_PERIODIC && r.high > r.low) {
    const double p = r.high - r.low;
    // The range is moved to t rather than t into the range, so the pieces carry the caller's
    // parameters. With range 0 to 10 and t = 23, s steps to 20 and the range becomes 20 to 30.
    double s = 0.0;
    int steps = 0;
    if (t < r.low - tol) {
      while (t < r.low + s - tol && steps++ < MAX_PERIOD_STEPS) s -= p;
    } else if (t >= r.high + tol) {
      while (t >= r.high + s + tol && steps++ < MAX_PERIOD_STEPS) s += p;
    }
    if (s != 0.0) {
      if (along_u) {
        SplineSurfaceData::shift_u(s, h);
      } else {
        SplineSurfaceData::shift_v(s, h);
      }
    }
    new_closure = CLOSURE_CLOSED;
  }
  SplSurface *before = split_record(h->surface, t, tol, along_u);
  SplSurface *after = h->surface;
  if (before == after) {
    // The whole surface lies before the cut and goes to the returned holder. The old holder must
    // let go of it before it is destroyed below.
    after = nullptr;
  } else if (before != nullptr) {
    new_closure = CLOSURE_OPEN;
  }
  h->surface = after;
  h->stamp = nullptr;
  if (along_u) {
    h->closure_u = new_closure;
  } else {
    h->closure_v = new_closure;
  }
  const int other = along_u ? h->closure_v : h->closure_u;
  if (after == nullptr) SplineSurfaceData::destroy(holder);
  if (before == nullptr) return nullptr;
  return along_u ? SplineSurfaceData::make(before, new_closure, other)
                 : SplineSurfaceData::make(before, other, new_closure);
}

// Uses up second and returns first, or whichever of the two is not null.
SplineSurfaceData *append(SplineSurfaceData *first, SplineSurfaceData *second, bool along_u) {
  if (first == nullptr) return second;
  if (second == nullptr) return first;
  SplSurface *a = first->surface;
  const SplSurface *b = second->surface;
  // The library joins nets of one shape across the junction only.
  const bool fits = along_u ? (a->degree_u == b->degree_u && a->degree_v == b->degree_v &&
                               a->span_count_v == b->span_count_v)
                            : (a->degree_u == b->degree_u && a->degree_v == b->degree_v &&
                               a->span_count_u == b->span_count_u);
  // Along u the v span counts must agree while the u counts may differ: 2 by 3 spans can join 5 by
  // 3 but not 5 by 4.
  if (!fits ||
      (a->rational_u != 0 || a->rational_v != 0) != (b->rational_u != 0 || b->rational_v != 0))
    raise_error(MSG_SPLINE_SURFACE_BAD_KNOTS);
  if (along_u) {
    spl_surf_append_u(a, &second->surface);
  } else {
    spl_surf_append_v(a, &second->surface);
  }
  SplineSurfaceData::destroy(&second);
  first->stamp = nullptr;
  // The library's closure of the joined direction from its net; the other stays as it was.
  const int other = along_u ? a->closure_v : a->closure_u;
  spl_surf_update_closure(a);
  if (along_u) {
    a->closure_v = other;
  } else {
    a->closure_u = other;
  }
  spl_surf_box(a);
  const int closure = (along_u ? a->closure_u : a->closure_v) != 0 ? CLOSURE_CLOSED : CLOSURE_OPEN;
  if (along_u) {
    first->closure_u = closure;
  } else {
    first->closure_v = closure;
  }
  return first;
}

}  // namespace

SplSurface *spline_surface_split_record_u(SplSurface *surface, double u, double tol) {
  return split_record(surface, u, tol, true);
}

SplSurface *spline_surface_split_record_v(SplSurface *surface, double v, double tol) {
  return split_record(surface, v, tol, false);
}

SplineSurfaceData *SplineSurfaceData::split_u(SplineSurfaceData **holder, double u) {
  return split(holder, u, true);
}

SplineSurfaceData *SplineSurfaceData::split_v(SplineSurfaceData **holder, double v) {
  return split(holder, v, false);
}

SplineSurfaceData *SplineSurfaceData::append_u(SplineSurfaceData *first,
                                               SplineSurfaceData *second) {
  return append(first, second, true);
}

SplineSurfaceData *SplineSurfaceData::append_v(SplineSurfaceData *first,
                                               SplineSurfaceData *second) {
  return append(first, second, false);
}

SplineSurfaceData *SplineSurfaceData::subsurface(const SplineSurfaceData *holder,
                                                 const ParamBox *box, double, double *fit_error) {
  if (fit_error != nullptr) *fit_error = 0.0;
  if (holder == nullptr) return nullptr;
  if (box == nullptr) return copy(holder);
  Interval ru;
  Interval rv;
  u_range(ru, holder);
  v_range(rv, holder);
  if (periodic_u(holder) == 0 && interval_overlap(box->u, ru) == 0) return nullptr;
  if (periodic_v(holder) == 0 && interval_overlap(box->v, rv) == 0) return nullptr;
  SplineSurfaceData *result = copy(holder);
  for (int along_u = 1; along_u >= 0 && result != nullptr; --along_u) {
    const Interval &want = along_u ? box->u : box->v;
    const Interval &range = along_u ? ru : rv;
    const bool periodic = along_u ? periodic_u(holder) != 0 : periodic_v(holder) != 0;
    // A request for a full period leaves this direction uncut and still periodic.
    if (periodic && want.length() > range.length() - g_direction_tolerance) continue;
    SplineSurfaceData *front = along_u ? split_u(&result, want.low) : split_v(&result, want.low);
    if (front != nullptr) {
      // What lies before the low end also follows one period later. With range 0 to 10 and a box
      // from 8 to 13, the front 0 to 8 moves to 10 to 18 and joins 8 to 10; the cut at 13 then
      // leaves 8 to 13.
      if (periodic && result != nullptr) {
        if (along_u) {
          shift_u(range.length(), front);
          result = append_u(result, front);
        } else {
          shift_v(range.length(), front);
          result = append_v(result, front);
        }
      } else {
        destroy(&front);
      }
    }
    SplineSurfaceData *piece = along_u ? split_u(&result, want.high) : split_v(&result, want.high);
    // The wanted part is the one split returned; what is left in result lies beyond the high end.
    destroy(&result);
    result = piece;
  }
  return result;
}
