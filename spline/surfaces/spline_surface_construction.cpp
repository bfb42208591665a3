// Construction of spline surface holders: translational and revolved surfaces, plain arrays,
// and the closure import of freshly made library surfaces.

#include <cmath>
#include <cstdlib>
#include <vector>

#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/param2.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/vector_types.h"
#include "spline/curves/spl_param_tolerance_scope.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"

extern TraceOption trace_spline_surface_data;

namespace {

constexpr double FULL_TURN = 2.0 * M_PI;
// Iso-curves at these fractions of the other range test a closed direction for periodicity.
constexpr int PERIODICITY_SAMPLES = 5;
// Five samples a quarter of the range apart reach both borders: a range of [2, 6] is tested at 2,
// 3, 4, 5 and 6.
constexpr double PERIODICITY_STEP = 0.25;

int closure_of_curve(const SplineCurveData *c) {
  if (SplineCurveData::is_periodic(c) != 0) return CLOSURE_PERIODIC;
  if (SplineCurveData::is_closed(c) != 0) return CLOSURE_CLOSED;
  return CLOSURE_OPEN;
}

// A closed direction is periodic when iso-curves across it leave their ends along one tangent.
int periodicity_test(SplineSurfaceData *h, bool along_u) {
  Interval ru;
  Interval rv;
  SplineSurfaceData::u_range(ru, h);
  SplineSurfaceData::v_range(rv, h);
  // The samples are spread over one direction while the ends being compared lie in the other.
  const Interval &across = along_u ? rv : ru;
  const Interval &along = along_u ? ru : rv;
  for (int k = 0; k < PERIODICITY_SAMPLES; ++k) {
    const double o = across.low + k * across.length() * PERIODICITY_STEP;
    Vector3 d0[2];
    Vector3 d1[2];
    SplineSurfaceData::evaluate(along_u ? Param2(along.low, o) : Param2(o, along.low), h, nullptr,
                                d0, nullptr);
    SplineSurfaceData::evaluate(along_u ? Param2(along.high, o) : Param2(o, along.high), h, nullptr,
                                d1, nullptr);
    // The derivative array holds the u derivative first and the v derivative second; the one along
    // the tested direction is picked.
    const Vector3 &a = along_u ? d0[0] : d0[1];
    const Vector3 &b = along_u ? d1[0] : d1[1];
    const double la = vec3_length(a);
    const double lb = vec3_length(b);
    if (!(la > g_resolution && lb > g_resolution)) continue;  // a pole: no tangent to compare
    // Compares the cosine of the angle with 1, so the speeds at the two ends may differ. One
    // sample with a kink is enough for closed; if the loop finds none, the direction is periodic.
    if (std::fabs(vec3_dot(a, b) / (la * lb) - 1.0) > g_resolution) return CLOSURE_CLOSED;
  }
  return CLOSURE_PERIODIC;
}

// True when the first p + 1 and the last p + 1 knots agree within tol. For p = 3 the vector 0 0 0
// 0 1 1 1 1 just has the required 8 values. Each is compared with the outermost knot, not with its
// neighbour, so small differences cannot add up.
bool clamped(const double *k, int n, int p, double tol) {
  if (n < 2 * p + 2) return false;
  for (int i = 1; i <= p; ++i)
    if (!(std::fabs(k[i] - k[0]) < tol) || !(std::fabs(k[n - 1 - i] - k[n - 1]) < tol))
      return false;
  return true;
}

}  // namespace

// The u direction follows a and the v direction b, and each takes its curve's closure. The fit
// error is 0 and the unnamed tolerance has no effect.
SplineSurfaceData *SplineSurfaceData::make_translational(const SplineCurveData *a,
                                                         const SplineCurveData *b, double,
                                                         double *fit_error) {
  if (fit_error != nullptr) *fit_error = 0.0;
  if (a == nullptr || b == nullptr || a->curve == nullptr || b->curve == nullptr) return nullptr;
  SplSurface *s = spl_surf_make_translational(a->curve, b->curve);
  if (s == nullptr) return nullptr;
  return make(s, closure_of_curve(a), closure_of_curve(b));
}

SplineSurfaceData *SplineSurfaceData::make_revolved(const SplineCurveData *profile,
                                                    const Point3 &axis_point,
                                                    const UnitVector3 &axis_direction, double a,
                                                    double b, double *fit_error) {
  if (fit_error != nullptr) *fit_error = 0.0;
  if (profile == nullptr || profile->curve == nullptr) return nullptr;
  // Equal angles mean a full turn, not an empty one: a = b = 1 makes b about 7.283. This must
  // precede the library call and the range mapping, which both use b.
  if (b == a) b = a + FULL_TURN;
  const double p[3] = {axis_point.x, axis_point.y, axis_point.z};
  const double d[3] = {axis_direction.x, axis_direction.y, axis_direction.z};
  int status = 0;
  // The library turns from a to b in the right-handed sense about the direction already, and
  // with no tolerance builds the exact rational form.
  SplSurface *s = spl_surf_make_revolved(profile->curve, p, d, a, b, 0, 0.0, &status);
  if (s == nullptr) return nullptr;
  // The profile runs along u and the turn along v; v starts as open and is set from the library's
  // finding next.
  SplineSurfaceData *h = make(s, closure_of_curve(profile), CLOSURE_OPEN);
  if (h == nullptr) return nullptr;
  // Any closing of the turn counts as periodic, because a rotation returns to its start without a
  // kink.
  h->closure_v = s->closure_v > 0 ? CLOSURE_PERIODIC : CLOSURE_OPEN;
  // A periodic direction is held as 1 in the library record and as periodic in the holder, the
  // same convention as in import_closure and the mark_periodic functions.
  if (h->closure_v == CLOSURE_PERIODIC) s->closure_v = 1;
  // Makes v run from a to b, whatever range the library chose.
  map_v_range(a, b, h);
  return h;
}

namespace {

// The kernel's closure of one direction of a surface just made by the library.
int import_closure(SplSurface *s, bool along_u) {
  // The library's word is 0 for open, 1 for closed and 2 for periodic; any other value gives
  // unknown and leaves the surface untouched.
  const int library = along_u ? s->closure_u : s->closure_v;
  if (library == 0) return CLOSURE_OPEN;
  if (library == 1) return CLOSURE_CLOSED;
  if (library != 2) return CLOSURE_UNKNOWN;
  double u[2];
  double v[2];
  // Read before the trim, which takes these limits: the direction is cut at the ends of its own
  // range.
  spl_surf_ranges(s, u, v);
  if (along_u) {
    spl_surf_trim_u(u[0], u[1], s);
    // Set after the trim: from here the record says closed, and only the holder knows that the
    // direction is periodic.
    s->closure_u = 1;
  } else {
    spl_surf_trim_v(v[0], v[1], s);
    s->closure_v = 1;
  }
  return CLOSURE_PERIODIC;
}

// Blend across v of the thin constructors: ruled.
constexpr int RULED_DEGREE = 1;

}  // namespace

// Both directions are settled before the holder is made, since import_closure may trim the surface
// and change its record.
SplineSurfaceData *SplineSurfaceData::import_surface(SplSurface *surface) {
  if (surface == nullptr) return nullptr;
  const int cu = import_closure(surface, true);
  const int cv = import_closure(surface, false);
  return make(surface, cu, cv);
}

SplineSurfaceData *SplineSurfaceData::from_two_curves(SplineCurveData **first,
                                                      SplineCurveData **second) {
  if (first == nullptr || second == nullptr || *first == nullptr || *second == nullptr ||
      (*first)->curve == nullptr || (*second)->curve == nullptr)
    return nullptr;
  // Works on the curves inside the holders, not on copies, so the caller's curves can come back
  // with a changed representation. A surface between two curves needs them to match along u.
  spl_curve_make_compatible((*first)->curve, (*second)->curve);
  SplSurface *s =
      spl_surf_from_two_curves((*first)->curve, (*second)->curve, 0.0, 1.0, RULED_DEGREE);
  // A failed construction gives a null surface, which import_surface turns into a null holder.
  return import_surface(s);
}

SplineSurfaceData *SplineSurfaceData::from_arrays(int degree_u, int rational_u, int closure_u,
                                                  const int *flags_u, int count_u, int degree_v,
                                                  int rational_v, int closure_v, const int *flags_v,
                                                  int count_v, const Point3 points[],
                                                  const double weights[], double, int u_knot_count,
                                                  const double u_knots[], int v_knot_count,
                                                  const double v_knots[], double knot_tolerance) {
  // Seven points of degree 3 make four spans; fewer than one span is rejected below.
  const int spans_u = count_u - degree_u;
  const int spans_v = count_v - degree_v;
  // Weights belong to points, not to a direction, so one rational direction makes the whole net
  // rational.
  const bool rational = rational_u != 0 || rational_v != 0;
  if (degree_u < 1 || degree_v < 1 || spans_u < 1 || spans_v < 1 || points == nullptr ||
      (rational && weights == nullptr) || u_knots == nullptr || v_knots == nullptr)
    raise_error(MSG_SPLINE_SURFACE_BAD_KNOTS);
  // Two lengths of knot vector are accepted: with 7 points of degree 3, the full one has 11 values
  // and the one without its outermost values has 9.
  const bool full_u = u_knot_count == count_u + degree_u + 1;
  const bool full_v = v_knot_count == count_v + degree_v + 1;
  if ((!full_u && u_knot_count != count_u + degree_u - 1) ||
      (!full_v && v_knot_count != count_v + degree_v - 1))
    raise_error(MSG_SPLINE_SURFACE_BAD_KNOTS);
  // Repeated knots are allowed, falling ones are not; the negated comparison rejects NaN as well.
  for (int i = 1; i < u_knot_count; ++i)
    if (!(u_knots[i] >= u_knots[i - 1])) raise_error(MSG_SPLINE_SURFACE_BAD_KNOTS);
  for (int i = 1; i < v_knot_count; ++i)
    if (!(v_knots[i] >= v_knots[i - 1])) raise_error(MSG_SPLINE_SURFACE_BAD_KNOTS);
  const double tk = knot_tolerance > g_direction_tolerance ? knot_tolerance : g_direction_tolerance;
  // Only a full vector can be clamped here, as the short form lacks the outermost values that the
  // test needs.
  const bool cu = full_u && clamped(u_knots, u_knot_count, degree_u, tk);
  const bool cv = full_v && clamped(v_knots, v_knot_count, degree_v, tk);
  SplParamToleranceScope scope(tk);
  // Each point takes 3 numbers, or 4 with its weight last: point 2 of a rational net fills entries
  // 8 to 11. The coordinates are stored as given, not multiplied by the weight.
  const int width = rational ? 4 : 3;
  std::vector<double> packed(static_cast<size_t>(count_u) * count_v * width);
  for (int i = 0; i < count_u * count_v; ++i) {
    packed[static_cast<size_t>(i) * width + 0] = points[i].x;
    packed[static_cast<size_t>(i) * width + 1] = points[i].y;
    packed[static_cast<size_t>(i) * width + 2] = points[i].z;
    if (rational) packed[static_cast<size_t>(i) * width + 3] = weights[i];
  }
  // Full unclamped vectors drop their outermost values: the net stores the rest.
  const double *uk = cu ? u_knots + degree_u : (full_u ? u_knots + 1 : u_knots);
  // A clamped vector is passed from its last repeated start value on: degree 3 with 0 0 0 0 1 2 3
  // 4 4 4 4 starts at index 3 and supplies 0 1 2 3 4 for its four spans.
  const double *vk = cv ? v_knots + degree_v : (full_v ? v_knots + 1 : v_knots);
  SplSurface *s =
      spl_surf_from_arrays(3, 0, degree_u, degree_v, spans_u, spans_v, cu ? 1 : 0, cv ? 1 : 0,
                           rational ? 1 : 0, rational ? 1 : 0, packed.data(), uk, vk);
  if (s == nullptr) return nullptr;
  // The closures are still unknown, but the holder is needed already: periodicity_test evaluates
  // through it.
  SplineSurfaceData *h = make(s, CLOSURE_UNKNOWN, CLOSURE_UNKNOWN);
  if (h == nullptr) return nullptr;
  // The caller's flags count only when both are given; otherwise the library works out both.
  if (flags_u != nullptr && flags_v != nullptr) {
    s->boundary_flags_u = *flags_u;
    s->boundary_flags_v = *flags_v;
  } else {
    spl_surf_set_boundary_flags(s);
  }
  // Must come before the loop, which reads the closures found here.
  spl_surf_update_closure(s);
  // Treats u first and then v; the ranges are read again in each pass because the first may have
  // trimmed the surface.
  for (int along_u = 1; along_u >= 0; --along_u) {
    const int asked = along_u ? closure_u : closure_v;
    double u[2];
    double v[2];
    spl_surf_ranges(s, u, v);
    int closure = CLOSURE_UNKNOWN;
    const int library = along_u ? s->closure_u : s->closure_v;
    // A closure of 0 to 2 from the caller overrides the library's finding; any other value, such
    // as -1, asks for detection.
    if (asked >= 0 && asked <= 2) {
      closure = asked;
    } else if (library == 0) {
      closure = CLOSURE_OPEN;
    } else if (library == 2) {
      closure = CLOSURE_PERIODIC;
    } else if (library == 1) {
      // The library's closed leaves open whether the tangents meet, so the iso-curves decide
      // between closed and periodic.
      closure = periodicity_test(h, along_u != 0);
    }
    // Trimmed to its own range only when the closure is known; an unknown direction stays as
    // built.
    if (closure != CLOSURE_UNKNOWN) {
      if (along_u) {
        spl_surf_trim_u(u[0], u[1], s);
      } else {
        spl_surf_trim_v(v[0], v[1], s);
      }
    }
    // After the trim, the record gets 1 and the holder keeps periodic, as for imported surfaces.
    if (closure == CLOSURE_PERIODIC) {
      if (along_u) {
        s->closure_u = 1;
      } else {
        s->closure_v = 1;
      }
    }
    if (along_u) {
      h->closure_u = closure;
    } else {
      h->closure_v = closure;
    }
  }
  h->stamp = nullptr;
  return h;
}

// Writes the surface out as plain arrays. The points, weights and knot vectors are allocated with
// malloc and pass to the caller, to be released with free; weights is null for a polynomial
// surface. The holder and its surface must exist.
void SplineSurfaceData::to_arrays(const SplineSurfaceData *h, int *dimension, int *rational_u,
                                  int *rational_v, int *closure_u, int *closure_v, int *flags_u,
                                  int *flags_v, int *count_u, int *count_v, Point3 **points,
                                  double **weights, int *degree_u, int *u_knot_count,
                                  double **u_knots, int *degree_v, int *v_knot_count,
                                  double **v_knots) {
  const SplSurface *s = h->surface;
  *dimension = s->dimension;
  *rational_u = s->rational_u;
  *rational_v = s->rational_v;
  *closure_u = periodic_u(h) != 0 ? 2 : (closed_u(h) != 0 ? 1 : 0);
  *closure_v = periodic_v(h) != 0 ? 2 : (closed_v(h) != 0 ? 1 : 0);
  *flags_u = s->boundary_flags_u;
  *flags_v = s->boundary_flags_v;
  *degree_u = s->degree_u;
  *degree_v = s->degree_v;
  // The reverse of the span count in from_arrays: degree 3 with four spans has 7 points.
  const int nu = s->degree_u + s->span_count_u;
  const int nv = s->degree_v + s->span_count_v;
  *count_u = nu;
  *count_v = nv;
  const bool weighted = s->rational_u == 1 || s->rational_v == 1;
  *points = static_cast<Point3 *>(std::malloc(sizeof(Point3) * static_cast<size_t>(nu) * nv));
  *weights = weighted
                 ? static_cast<double *>(std::malloc(sizeof(double) * static_cast<size_t>(nu) * nv))
                 : nullptr;
  int i = 0;
  for (const SplNetNode *column = s->first_corner; column != nullptr && i < nu;
       column = column->next_u, ++i) {
    int j = 0;
    for (const SplNetNode *n = column; n != nullptr && j < nv; n = n->next_v, ++j) {
      // The v index runs fastest: with nv = 4, the point at i = 2, j = 1 goes to entry 9.
      const int at = i * nv + j;
      (*points)[at] = Point3(n->point[0], n->point[1], s->dimension > 2 ? n->point[2] : 0.0);
      // The weight follows the coordinates in the node's point, so its index is the dimension.
      if (*weights != nullptr) (*weights)[at] = n->point[s->dimension];
    }
  }
  for (int along_u = 1; along_u >= 0; --along_u) {
    const int p = along_u ? s->degree_u : s->degree_v;
    const int n = along_u ? s->span_count_u : s->span_count_v;
    const bool c = along_u ? spl_surf_u_clamped(s) != 0 : spl_surf_v_clamped(s) != 0;
    // The same two lengths that from_arrays accepts: for p = 3 and n = 4, 11 values when clamped
    // and 9 otherwise.
    const int count = c ? n + 2 * p + 1 : n + 2 * p - 1;
    auto *k = static_cast<double *>(std::malloc(sizeof(double) * static_cast<size_t>(count)));
    int at = 0;
    const SplNetNode *node = s->first_corner;
    // These three accessors let one body serve both directions.
    auto knot = [&](const SplNetNode *x) { return along_u ? *x->u_knot : *x->v_knot; };
    auto next = [&](const SplNetNode *x) { return along_u ? x->next_u : x->next_v; };
    auto prev = [&](const SplNetNode *x) { return along_u ? x->prev_u : x->prev_v; };
    if (c) {
      // The net holds each end knot once, so the repeats are put back: for p = 3 and n = 4, three
      // copies of the first, five node knots, then three copies of the last make 11.
      for (int r = 0; r < p; ++r) k[at++] = knot(node);
      const SplNetNode *x = node;
      for (int r = 0; r <= n && x != nullptr; ++r, x = next(x)) k[at++] = knot(x);
      const double last = k[at - 1];
      while (at < count) k[at++] = last;
    } else {
      const SplNetNode *x = node;
      // Unclamped vectors begin before the range: p - 1 nodes back, which for p = 3 and n = 4
      // gives 2 + 5 + 2 = 9 values.
      for (int r = 1; r < p && prev(x) != nullptr; ++r) x = prev(x);
      for (; x != nullptr && at < count; x = next(x)) k[at++] = knot(x);
    }
    // The count reported is the number of values written, which stays below the allocated size if
    // the chain of nodes ends early.
    if (along_u) {
      *u_knot_count = at;
      *u_knots = k;
    } else {
      *v_knot_count = at;
      *v_knots = k;
    }
  }
}

// Sets the record and the holder together, since they express periodic differently. Nothing is
// tested or trimmed, so the caller must know that the surface closes smoothly in u.
SplineSurfaceData *SplineSurfaceData::mark_periodic_u(SplineSurfaceData *h) {
  h->surface->closure_u = 1;
  h->closure_u = CLOSURE_PERIODIC;
  return h;
}

// The same for v; the holder is returned so that calls can be chained.
SplineSurfaceData *SplineSurfaceData::mark_periodic_v(SplineSurfaceData *h) {
  h->surface->closure_v = 1;
  h->closure_v = CLOSURE_PERIODIC;
  return h;
}
