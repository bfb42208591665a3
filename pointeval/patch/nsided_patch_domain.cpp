// The queries on an n-sided patch's polygonal domain: its ranges, side crossings with lines of
// constant u or v, extents along such lines, containment, sectors, clamping onto the boundary and
// coordinates along a side; and the side curves and boundary location its adaptor asks for.

#include <cmath>
#include <new>

#include "pointeval/patch/nsided_patch.h"
#include "pointeval/patch/nsided_patch_queries.h"
#include "pointeval/patch/patch_split_node.h"
#include "pointeval/evaluation/unset_value.h"
#include "runtime/values/interval.h"
#include "runtime/values/param_box.h"
#include "spline/surfaces/spline_surface_data.h"

namespace {

// Corner i (indices modulo n), the start of side i in the domain, with the corner data brought
// up to date (a flag test once they are).
const Param2 &corner(const NSidedPatch &patch, int i) {
  patch.side_params();
  const int n = patch.n_sides;
  return patch.sides[((i % n) + n) % n]->corner;
}


// The foot of p on the segment of side a, its fraction clamped to [0, 1]; L is the squared side
// length, the same for every side of the regular n-gon.
Param2 side_foot(const NSidedPatch &patch, int a, const Param2 &p, double L, double *fraction) {
  const Param2 &c0 = corner(patch, a);
  ParamVec2 e, offset;
  param2_diff(e, corner(patch, a + 1), c0);
  param2_diff(offset, p, c0);
  double s = param_vec2_dot(offset, e) / L;
  s = s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s);
  if (fraction != nullptr) *fraction = s;
  return Param2(c0.u + s * e.du, c0.v + s * e.dv);
}

// The first-order space length of the parameter offset from p to f.
double space_offset(const Vector3 &Su, const Vector3 &Sv, const Param2 &p, const Param2 &f) {
  Vector3 a, b, sum;
  vec3_scale(a, p.u - f.u, Su);
  vec3_scale(b, p.v - f.v, Sv);
  return vec3_length(vec3_add(sum, a, b));
}

// Where side a (corner a to corner a + 1) meets the line on which the coordinate `along` of a
// parameter pair equals value: 1 with the other coordinate there (unset when the whole side lies on
// the line) and the fraction along the side, 0 when the side misses the line.
int side_crossing(const Param2 &c0, const Param2 &c1, double Param2::*along, double Param2::*across,
                  double value, double *other, double *fraction) {
  const double tol = g_direction_tolerance;
  const double span = c1.*along - c0.*along;
  const double d = value - c0.*along;
  if (std::fabs(span) > tol) {
    double t = d / span;
    if (t < -tol || t > 1.0 + tol) return 0;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    *other = c0.*across + (c1.*across - c0.*across) * t;
    if (fraction != nullptr) *fraction = t;
    return 1;
  }
  if (std::fabs(d) > tol) return 0;
  *other = g_unset_double;
  return 1;
}

}  // namespace

Interval *NSidedPatch::u_range(Interval *out) const {
  if (spline != nullptr) return &SplineSurfaceData::u_range(*out, spline);
  side_params();
  *out = Interval(corner(*this, n_sides / 2 + 1).u, 1.0);
  return out;
}

Interval *NSidedPatch::v_range(Interval *out) const {
  if (spline != nullptr) return &SplineSurfaceData::v_range(*out, spline);
  side_params();
  const double v = corner(*this, n_sides / 4 + 1).v;
  *out = Interval(-v, v);
  return out;
}

ParamBox *NSidedPatch::param_box(ParamBox *out) const {
  Interval u, v;
  u_range(&u);
  v_range(&v);
  *out = ParamBox(Param2(u.low, v.low), Param2(u.high, v.high));
  return out;
}

int NSidedPatch::side_fraction(int a, double u, double *v, double *fraction) const {
  return side_crossing(corner(*this, a), corner(*this, a + 1), &Param2::u, &Param2::v, u, v, fraction);
}

int NSidedPatch::side_fraction_at_v(int a, double v, double *u, double *fraction) const {
  return side_crossing(corner(*this, a), corner(*this, a + 1), &Param2::v, &Param2::u, v, u, fraction);
}

Interval *NSidedPatch::v_span_at(Interval *out, double u) const {
  side_params();
  for (int i = 0; i < n_sides; ++i) {
    double v = 0.0;
    if (side_fraction(i, u, &v, nullptr) == 0) continue;
    const double half_side = sin_alpha / cos_alpha;
    // The domain is symmetric about the u axis, so one crossing gives the whole extent.
    *out = v == g_unset_double ? Interval(-half_side, half_side) : Interval(-v, v);
    return out;
  }
  out->low = 1.0;  // empty: the line misses the domain
  out->high = 0.0;
  return out;
}

Interval *NSidedPatch::u_span_at(Interval *out, double v) const {
  side_params();
  double previous = g_unset_double;
  for (int i = 0; i < n_sides; ++i) {
    double u = 0.0;
    if (side_fraction_at_v(i, v, &u, nullptr) == 0) continue;
    if (u == g_unset_double) {
      const double half_side = sin_alpha / cos_alpha;
      *out = Interval(-half_side, half_side);
      return out;
    }
    if (previous != g_unset_double) {
      *out = Interval(previous, u);
      return out;
    }
    previous = u;
    // A crossing at the corner where side i hands over to a side running on the same way in v
    // also counts on the next side: skip that side so the second crossing is the far one. (At a
    // corner where the sides turn back in v the two crossings coincide: the span is a point.)
    if (std::fabs(v - corner(*this, i + 1).v) <= g_direction_tolerance &&
        (corner(*this, i + 1).v - corner(*this, i).v) *
                (corner(*this, i + 2).v - corner(*this, i + 1).v) >
            0.0)
      ++i;
  }
  out->low = 1.0;
  out->high = 0.0;
  return out;
}

int NSidedPatch::domain_contains(const Param2 &p) const {
  const double tol = g_direction_tolerance;
  side_params();
  Interval u, v;
  u_range(&u);
  v_range(&v);
  // Written so that a coordinate that is not a number lies outside.
  if (!(p.u <= u.high + tol && p.u >= u.low - tol && p.v <= v.high + tol && p.v >= v.low - tol))
    return 0;
  const double r2 = p.u * p.u + p.v * p.v;
  const double k = 2.0 * tol;
  if (r2 < 1.0 + k) return 1;  // inside the inscribed circle
  if (r2 > 1.0 / (cos_alpha * cos_alpha) + k) return 0;  // outside the circumscribed circle
  Interval span;
  v_span_at(&span, p.u);
  return span.low - tol < p.v && p.v < span.high + tol ? 1 : 0;
}

int NSidedPatch::sector_of(const Param2 &p) const {
  const double tol = g_direction_tolerance;
  const int n = n_sides;
  const double r2 = p.u * p.u + p.v * p.v;
  if (-tol <= r2 && r2 <= tol) return 0;
  // Corner k has u = cos((2k - 1) alpha) / cos(alpha): comparing c with the corners' u compares
  // the polar angle of p with theirs.
  const double c = p.u / (std::sqrt(r2) * cos_alpha);
  if (p.v > 0.0) {
    if (c >= corner(*this, 1).u) return 0;
    if (c <= corner(*this, n / 2).u) return n / 2;
    for (int k = 1; k < n / 2; ++k)
      if (c <= corner(*this, k).u && c > corner(*this, k + 1).u) return k;
    return -1;
  }
  const int s = (n + 1) / 2;
  if (corner(*this, s + 1).u >= c) return s;
  if (c >= corner(*this, 0).u) return 0;
  for (int k = s + 1; k < n; ++k)
    if (c >= corner(*this, k).u && c < corner(*this, k + 1).u) return k;
  return -1;  // only a coordinate that is not a number meets no comparison
}

int NSidedPatch::clamp_to_domain(const Param2 &p, Param2 *out, int *side) const {
  *side = -1;
  *out = p;
  const double r2 = p.u * p.u + p.v * p.v;
  if (r2 <= 1.0) return 0;  // inside the inscribed circle
  side_params();
  const int a = sector_of(p);
  if (a < 0) return 0;  // a coordinate that is not a number: no side to clamp onto
  *side = a;
  ParamVec2 e;
  param2_diff(e, corner(*this, a + 1), corner(*this, a));
  const Param2 q = side_foot(*this, a, p, param_vec2_dot(e, e), nullptr);
  if (r2 > q.u * q.u + q.v * q.v) {
    *out = q;
    return 1;
  }
  return 0;
}

double NSidedPatch::side_coordinate(const Param2 &p, int a) const {
  const Param2 &c0 = corner(*this, a);
  const Param2 &c1 = corner(*this, a + 1);
  // q is perpendicular to corner a, so p . q measures the share of corner a + 1 in p.
  const ParamVec2 q(c0.v, -c0.u);
  return param2_dot_vec(p, q) / param2_dot_vec(c1, q);
}

Param2 *NSidedPatch::point_on_side(Param2 *out, double t, int a) const {
  const Param2 &c0 = corner(*this, a);
  const Param2 &c1 = corner(*this, a + 1);
  *out = Param2(c0.u + t * (c1.u - c0.u), c0.v + t * (c1.v - c0.v));
  return out;
}

// --- the adaptor's view of the domain -----------------------------------------------------------

CurveDef *NSidedPatch::side_curve(int i, Interval *range) {
  double low = 0.0, high = 0.0;
  CurveDef *curve = sides[i]->as_curve(&low, &high);
  *range = Interval(low, high);
  return curve;
}

int NSidedPatch::locate_on_boundary(const Param2 &uv, const Vector3 &Su, const Vector3 &Sv,
                                    double tol, int *first, int *second, ParamVec2 *offset1,
                                    ParamVec2 *offset2) {
  *first = -1;
  *second = -1;
  if (!patch_param_is_finite(uv)) return 0;  // no sector, so no side to be near
  side_params();
  const int n = n_sides;
  const int b = sector_of(uv);
  ParamVec2 e;
  param2_diff(e, corner(*this, b + 1), corner(*this, b));
  const double L = param_vec2_dot(e, e);
  double s = 0.0;
  Param2 f = side_foot(*this, b, uv, L, &s);
  if (offset1 != nullptr) param2_diff(*offset1, f, uv);
  int found = 0;
  if (space_offset(Su, Sv, uv, f) < tol) {
    *first = b;
    ++found;
  }
  // The neighbour nearer the foot: the previous side up to the middle of side b, else the next.
  const int c = s <= PATCH_BOUNDARY_NEIGHBOUR_SPLIT ? (n + b - 1) % n : (b + 1) % n;
  f = side_foot(*this, c, uv, L, nullptr);
  if (offset2 != nullptr) param2_diff(*offset2, f, uv);
  if (space_offset(Su, Sv, uv, f) < tol) {
    (*first == -1 ? *first : *second) = c;
    ++found;
  }
  return found;
}

SurfaceSplitNode *NSidedPatch::split_root(SurfaceAdaptor *adaptor) {
  return new (std::nothrow) PatchSplitNode(adaptor, nullptr);
}
