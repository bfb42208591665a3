// Evaluation of the n-sided patch: the side parameters of a domain point, the corner
// interpolants, their blend with rational weights and its first and second derivatives, and the
// band where the patch hands over to its approximating spline.
//
// P = sum_k w_k R_k / W is a function of the side parameters t_j; its u and v derivatives follow
// by the chain rule. Each weight w_k is a product over the sides m of a factor g_km(t_m), one of
// t (1 - t), t, 1 - t or 1, so its partials are products of the other factors times the factors'
// derivatives: formed from prefix and suffix products, they need no division and stay exact
// where side parameters vanish.

#include <cmath>

#include "pointeval/patch/nsided_patch.h"
#include "pointeval/evaluation/vector_values.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "spline/surfaces/spline_surface_data.h"

using namespace vector_values;

namespace {

// The factor of side m in the weight of corner k: t_m unless m is k or k + 1, times 1 - t_m
// unless m + 2 is; with its first and second derivatives.
void weight_factor(int k, int m, int n, double t, double *g, double *g1, double *g2) {
  const bool has_t = m != k && m != (k + 1) % n;
  const bool has_one_minus_t = (m + 2) % n != k && (m + 2) % n != (k + 1) % n;
  if (has_t && has_one_minus_t) {
    *g = t * (1.0 - t);
    *g1 = 1.0 - 2.0 * t;
    *g2 = -2.0;
  } else if (has_t) {
    *g = t;
    *g1 = 1.0;
    *g2 = 0.0;
  } else if (has_one_minus_t) {
    *g = 1.0 - t;
    *g1 = -1.0;
    *g2 = 0.0;
  } else {
    *g = 1.0;
    *g1 = 0.0;
    *g2 = 0.0;
  }
}

bool is_finite(const Param2 &p) { return std::isfinite(p.u) && std::isfinite(p.v); }

}  // namespace

// --- side parameters and region -----------------------------------------------------------------

void NSidedPatch::domain_params(const Param2 *p, int order) const {
  const int n = n_sides;
  const double tol = g_direction_tolerance;
  const double cos_2alpha = std::cos(2.0 * alpha);
  cache->degenerate_side = -1;
  for (int i = 0; i < n; ++i) {
    PatchSide *side = sides[i];
    const PatchSide *previous = sides[(i + n - 1) % n];
    // t_i = d_{i-1} / (d_{i-1} + d_{i+1}): 0 on side i - 1, 1 on side i + 1.
    const double e = 1.0 - (previous->cos_normal * p->u + previous->sin_normal * p->v);
    const double d = 2.0 - 2.0 * cos_2alpha * (side->cos_normal * p->u + side->sin_normal * p->v);
    side->t_u = side->t_v = side->t_uu = side->t_uv = side->t_vv = 0.0;
    if (std::fabs(d) <= tol) {
      side->set_param(0.0);
      cache->degenerate_side = i;
      continue;
    }
    const double t = e / d;
    side->set_param(t);
    if (order < 1) continue;
    const double e_u = -previous->cos_normal, e_v = -previous->sin_normal;
    const double d_u = -2.0 * cos_2alpha * side->cos_normal;
    const double d_v = -2.0 * cos_2alpha * side->sin_normal;
    side->t_u = (d * e_u - e * d_u) / (d * d);
    side->t_v = (d * e_v - e * d_v) / (d * d);
    if (order < 2) continue;
    side->t_uu = -2.0 * d_u * side->t_u / d;
    side->t_vv = -2.0 * d_v * side->t_v / d;
    side->t_uv = (2.0 * e * d_u * d_v - d * (e_u * d_v + e_v * d_u)) / (d * d * d);
  }
}

int NSidedPatch::region_code() const {
  if (n_sides == 4 || spline == nullptr) return PATCH_REGION_PATCH;
  const int n = n_sides;
  cache->outside_a = cache->outside_b = -1;
  double running = 0.0;
  int code = PATCH_REGION_PATCH;
  for (int i = 0; i < n; ++i) {
    const double t_next = sides[(i + 1) % n]->t;
    if (!(t_next < -g_direction_tolerance)) continue;
    // The point lies beyond side i.
    const double x = (1.0 - sides[(i + n - 1) % n]->t) * t_next;
    const double term = x * x;
    if (term + running > band) return PATCH_REGION_SPLINE;
    if (cache->outside_a == -1) {
      cache->outside_a = i;
      running = term;
      code = PATCH_REGION_BAND;
    } else if (cache->outside_b == -1) {
      cache->outside_b = i;
    } else {
      return PATCH_REGION_SPLINE;
    }
  }
  return code;
}

// --- weights ----------------------------------------------------------------------------------

void NSidedPatch::blend_weights(int order) const {
  const int n = n_sides;
  const int pairs = n * (n + 1) / 2;
  if (order >= 1)
    for (int j = 0; j < n; ++j) weight_partial_sums[j] = 0.0;
  if (order >= 2)
    for (int q = 0; q < pairs; ++q) weight_second_sums[q] = 0.0;
  // The sides whose parameters vanish, where only the direct products of the weights' factors
  // are defined.
  const double tol = g_direction_tolerance;
  cache->zero_side_a = cache->zero_side_b = -1;
  cache->product = 1.0;
  for (int m = 0; m < n; ++m) {
    const double t = sides[m]->t;
    cache->product *= t * (1.0 - t);
    if (!(std::fabs(t) <= tol)) continue;
    if (cache->zero_side_a == -1)
      cache->zero_side_a = m;
    else if (cache->zero_side_b == -1)
      cache->zero_side_b = m;
  }
  cache->second_order_ok = cache->zero_side_a == -1 ? 1 : 0;
  double total = 0.0;
  for (int k = 0; k < n; ++k) {
    double *g = work_factor;
    double *g1 = work_factor_d1;
    double *g2 = work_factor_d2;
    for (int m = 0; m < n; ++m) weight_factor(k, m, n, sides[m]->t, &g[m], &g1[m], &g2[m]);
    // prefix[m] = g_0 .. g_{m-1}, suffix[m] = g_m .. g_{n-1}.
    work_prefix[0] = 1.0;
    for (int m = 0; m < n; ++m) work_prefix[m + 1] = work_prefix[m] * g[m];
    work_suffix[n] = 1.0;
    for (int m = n - 1; m >= 0; --m) work_suffix[m] = g[m] * work_suffix[m + 1];
    weights[k] = work_prefix[n];
    total += weights[k];
    if (order < 1) continue;
    for (int j = 0; j < n; ++j) {
      const double others = work_prefix[j] * work_suffix[j + 1];
      weight_partials[j + k * n] = g1[j] * others;
      weight_partial_sums[j] += g1[j] * others;
      if (order < 2) continue;
      double *entry = triple_entry(k, j, j);
      *entry = g2[j] * others;
      *pair_entry(j, j) += *entry;
      // The factors strictly between j and l, grown as l moves on.
      double between = 1.0;
      for (int l = j + 1; l < n; ++l) {
        entry = triple_entry(k, j, l);
        *entry = g1[j] * g1[l] * work_prefix[j] * between * work_suffix[l + 1];
        *pair_entry(j, l) += *entry;
        between *= g[l];
      }
    }
  }
  // Inside the n-gon every point has a weight; a sum that vanishes (far outside) leaves the blend
  // undefined.
  if (!(std::fabs(total) > 0.0) || !std::isfinite(total)) raise_error(MSG_PATCH_EVALUATION_FAILED);
  cache->weight_sum = total;
  cache->weight_sum_cubed = total * total * total;
  if (order < 1) return;
  for (int k = 0; k < n; ++k) {
    const double share = weights[k] / total;
    for (int j = 0; j < n; ++j)
      normalised_partials[j + k * n] =
          (weight_partials[j + k * n] - share * weight_partial_sums[j]) / total;
  }
}

double NSidedPatch::normalised_weight_second_partial(int k, int j, int l) const {
  // d/dt_l of (dw_k/dt_j - (w_k / W) dW/dt_j) / W.
  const int n = n_sides;
  const double total = cache->weight_sum;
  return (corner_weight_second_partial(k, j, l) - normalised_partials[l + k * n] * weight_partial_sums[j] -
          normalised_weight(k) * *pair_entry(j, l) -
          normalised_partials[j + k * n] * weight_partial_sums[l]) /
         total;
}

double NSidedPatch::corner_weight_second_partial(int k, int j, int l, double factor) const {
  const int n = n_sides;
  const double tol = g_direction_tolerance;
  // d ln w_k / dt_m: 1 / t_m when t_m is a factor of w_k, minus 1 / (1 - t_m) when 1 - t_m is.
  const auto log_partial = [&](int m, bool *has_t, bool *has_one_minus_t) {
    const double t = sides[m]->t;
    *has_t = m != k && m != (k + 1) % n;
    *has_one_minus_t = (m + 2) % n != k && (m + 2) % n != (k + 1) % n;
    double c = 0.0;
    if (*has_t && std::fabs(t) > tol) c += 1.0 / t;
    if (*has_one_minus_t && std::fabs(1.0 - t) > tol) c -= 1.0 / (1.0 - t);
    return c;
  };
  bool t_j, one_minus_t_j, t_l, one_minus_t_l;
  const double c_j = log_partial(j, &t_j, &one_minus_t_j);
  if (j != l) return factor * c_j * log_partial(l, &t_l, &one_minus_t_l);
  // Only t (1 - t) has a second derivative: -2 = t (1 - t) (-2 / (t (1 - t))).
  const double t = sides[j]->t;
  if (!t_j || !one_minus_t_j || !(std::fabs(t) > tol) || !(std::fabs(1.0 - t) > tol)) return 0.0;
  return -2.0 * factor / (t * (1.0 - t));
}

double NSidedPatch::corner_weight_second_partial_near_zero(int k, int j, int l) const {
  const int n = n_sides;
  double result = 1.0;
  for (int m = 0; m < n; ++m) {
    double g, g1, g2;
    weight_factor(k, m, n, sides[m]->t, &g, &g1, &g2);
    if (m == j && m == l)
      result *= g2;
    else if (m == j || m == l)
      result *= g1;
    else
      result *= g;
  }
  return result;
}

// --- sides and corner interpolants ------------------------------------------------------------

void NSidedPatch::evaluate_sides(int order) const {
  for (int i = 0; i < n_sides; ++i) sides[i]->evaluate(order);
}

void NSidedPatch::corner_interpolants(int order) const {
  const int n = n_sides;
  for (int k = 0; k < n; ++k) {
    PatchSide *side = sides[k];
    const PatchSide *previous = sides[(k + n - 1) % n];
    // s runs along side k from corner k, r along side k - 1 backwards from corner k.
    const double s = side->t;
    const double r = 1.0 - previous->t;
    const Vector3 c = displacement(*side->point(), Point3(0, 0, 0));
    const Vector3 c_previous = displacement(*previous->point(), Point3(0, 0, 0));
    const Vector3 p0 = displacement(side->start_point, Point3(0, 0, 0));
    const Vector3 &e = side->start_cross;
    const Vector3 &f_previous = previous->end_cross;
    const Vector3 &x = side->start_twist;
    side->R = difference(sum(sum(c, scaled(r, side->D)), sum(c_previous, scaled(s, previous->D))),
                         sum(sum(p0, scaled(r, e)), sum(scaled(s, f_previous), scaled(r * s, x))));
    if (order < 1) continue;
    Vector3 c1, c1_previous;
    side->first_derivative(&c1);
    previous->first_derivative(&c1_previous);
    side->R_s = difference(sum(sum(c1, scaled(r, side->D1)), previous->D),
                           sum(f_previous, scaled(r, x)));
    side->R_r = difference(side->D, sum(sum(c1_previous, scaled(s, previous->D1)),
                                        sum(e, scaled(s, x))));
    if (order < 2) continue;
    Vector3 c2, c2_previous;
    side->second_derivative(&c2);
    previous->second_derivative(&c2_previous);
    side->R_ss = sum(c2, scaled(r, side->D2));
    side->R_sr = difference(difference(side->D1, previous->D1), x);
    side->R_rr = sum(c2_previous, scaled(s, previous->D2));
  }
}

// --- the blend --------------------------------------------------------------------------------

void NSidedPatch::blend_position(Point3 *out) const {
  Vector3 total(0, 0, 0);
  for (int k = 0; k < n_sides; ++k) total = sum(total, scaled(weights[k], sides[k]->R));
  *out = Point3(0, 0, 0);
  point3_add_vec_in_place(*out, scaled(1.0 / cache->weight_sum, total));
}

Vector3 *NSidedPatch::blend_first_partial(Vector3 *out, int j) const {
  const int n = n_sides;
  Vector3 total(0, 0, 0);
  for (int k = 0; k < n; ++k) total = sum(total, scaled(normalised_partials[j + k * n], sides[k]->R));
  // R_j depends on t_j through s, R_{j+1} through r = 1 - t_j.
  const int next = (j + 1) % n;
  total = sum(total, scaled(normalised_weight(j), sides[j]->R_s));
  *out = difference(total, scaled(normalised_weight(next), sides[next]->R_r));
  return out;
}

Vector3 *NSidedPatch::blend_second_partial(Vector3 *out, int j, int l) const {
  const int n = n_sides;
  const auto partial = [&](int k, int m) { return normalised_partials[m + k * n]; };
  Vector3 total(0, 0, 0);
  for (int k = 0; k < n; ++k)
    total = sum(total, scaled(normalised_weight_second_partial(k, j, l), sides[k]->R));
  const int j_next = (j + 1) % n, l_next = (l + 1) % n;
  // The interpolants' own dependence on t_l inside dP/dt_j, and the weights' on t_l.
  total = sum(total, scaled(partial(l, j), sides[l]->R_s));
  total = difference(total, scaled(partial(l_next, j), sides[l_next]->R_r));
  total = sum(total, scaled(partial(j, l), sides[j]->R_s));
  total = difference(total, scaled(partial(j_next, l), sides[j_next]->R_r));
  // d(R_j,s)/dt_l and d(R_{j+1},r)/dt_l.
  if (l == j) {
    total = sum(total, scaled(normalised_weight(j), sides[j]->R_ss));
    total = sum(total, scaled(normalised_weight(j_next), sides[j_next]->R_rr));
  }
  if (l == (j + n - 1) % n) total = difference(total, scaled(normalised_weight(j), sides[j]->R_sr));
  if (l == j_next) total = difference(total, scaled(normalised_weight(j_next), sides[j_next]->R_sr));
  *out = total;
  return out;
}

void NSidedPatch::blend_derivatives(Vector3 *first, Vector3 *second) const {
  const int n = n_sides;
  Vector3 p_u(0, 0, 0), p_v(0, 0, 0), p_uu(0, 0, 0), p_uv(0, 0, 0), p_vv(0, 0, 0);
  for (int j = 0; j < n; ++j) {
    const PatchSide *a = sides[j];
    Vector3 p_j;
    blend_first_partial(&p_j, j);
    p_u = sum(p_u, scaled(a->t_u, p_j));
    p_v = sum(p_v, scaled(a->t_v, p_j));
    if (second == nullptr) continue;
    p_uu = sum(p_uu, scaled(a->t_uu, p_j));
    p_uv = sum(p_uv, scaled(a->t_uv, p_j));
    p_vv = sum(p_vv, scaled(a->t_vv, p_j));
    for (int l = j; l < n; ++l) {
      const PatchSide *b = sides[l];
      Vector3 *p_jl = pair_vector_entry(j, l);
      blend_second_partial(p_jl, j, l);
      // An unordered pair stands for both orders.
      const double twice = l == j ? 1.0 : 2.0;
      p_uu = sum(p_uu, scaled(twice * a->t_u * b->t_u, *p_jl));
      p_vv = sum(p_vv, scaled(twice * a->t_v * b->t_v, *p_jl));
      const double mixed = l == j ? a->t_u * b->t_v : a->t_u * b->t_v + b->t_u * a->t_v;
      p_uv = sum(p_uv, scaled(mixed, *p_jl));
    }
  }
  if (first != nullptr) {
    first[0] = p_u;
    first[1] = p_v;
  }
  if (second != nullptr) {
    second[0] = p_uu;
    second[1] = p_uv;
    second[2] = p_vv;
  }
}

// --- the band ---------------------------------------------------------------------------------

void NSidedPatch::band_term(int side, int order, double *sums) const {
  const int n = n_sides;
  const PatchSide *before = sides[(side + n - 1) % n];
  const PatchSide *after = sides[(side + 1) % n];
  // x = lambda mu with lambda = 1 - t_{a-1}, mu = t_{a+1}; the term is x squared.
  const double lambda = 1.0 - before->t, mu = after->t;
  const double x = lambda * mu;
  sums[0] += x * x;
  if (order < 1) return;
  const double x_u = -before->t_u * mu + lambda * after->t_u;
  const double x_v = -before->t_v * mu + lambda * after->t_v;
  sums[1] += 2.0 * x * x_u;
  sums[2] += 2.0 * x * x_v;
  if (order < 2) return;
  const double x_uu = -before->t_uu * mu - 2.0 * before->t_u * after->t_u + lambda * after->t_uu;
  const double x_uv = -before->t_uv * mu - before->t_u * after->t_v - before->t_v * after->t_u +
                      lambda * after->t_uv;
  const double x_vv = -before->t_vv * mu - 2.0 * before->t_v * after->t_v + lambda * after->t_vv;
  sums[3] += 2.0 * (x_u * x_u + x * x_uu);
  sums[4] += 2.0 * (x_u * x_v + x * x_uv);
  sums[5] += 2.0 * (x_v * x_v + x * x_vv);
}

void NSidedPatch::band_weight(int order) const {
  double *w = cache->band_weight;
  double s[6] = {0, 0, 0, 0, 0, 0};
  if (cache->outside_a != -1) band_term(cache->outside_a, order, s);
  if (cache->outside_b != -1) band_term(cache->outside_b, order, s);
  if (!(band > 0.0)) {
    // Without a band only points on a side get here: the patch alone.
    w[0] = 1.0;
    w[1] = w[2] = w[3] = w[4] = w[5] = 0.0;
    return;
  }
  const double rest = band - s[0];
  const double band3 = band * band * band;
  w[0] = rest * rest * rest / band3;
  w[1] = -3.0 * rest * rest * s[1] / band3;
  w[2] = -3.0 * rest * rest * s[2] / band3;
  w[3] = (6.0 * rest * s[1] * s[1] - 3.0 * rest * rest * s[3]) / band3;
  w[4] = (6.0 * rest * s[1] * s[2] - 3.0 * rest * rest * s[4]) / band3;
  w[5] = (6.0 * rest * s[2] * s[2] - 3.0 * rest * rest * s[5]) / band3;
}

// --- entry points -----------------------------------------------------------------------------

int NSidedPatch::evaluate_domain(const Param2 *p, int order) const {
  side_params();
  domain_params(p, order);
  const int code = region_code();
  if (code != PATCH_REGION_SPLINE) {
    blend_weights(order);
    evaluate_sides(order + 1);
    corner_interpolants(order);
  }
  if (code == PATCH_REGION_BAND) band_weight(order);
  return code;
}

void NSidedPatch::evaluate(const Param2 *uv, Point3 *point, Vector3 *d1, Vector3 *d2) const {
  if (!is_finite(*uv) || sides_complete() == 0) raise_error(MSG_PATCH_EVALUATION_FAILED);
  const int order = d2 != nullptr ? 2 : (d1 != nullptr ? 1 : 0);
  const int code = evaluate_domain(uv, order);
  if (code == PATCH_REGION_SPLINE) {
    SplineSurfaceData::evaluate(*uv, spline, point, d1, d2);
    return;
  }
  Point3 q;
  Vector3 q1[2], q2[3];
  blend_position(&q);
  if (order >= 1) blend_derivatives(q1, order >= 2 ? q2 : nullptr);
  if (code == PATCH_REGION_PATCH) {
    if (point != nullptr) *point = q;
    if (d1 != nullptr) d1[0] = q1[0], d1[1] = q1[1];
    if (d2 != nullptr) d2[0] = q2[0], d2[1] = q2[1], d2[2] = q2[2];
    return;
  }
  // The band: S + w (Q - S), with the product rule for the derivatives.
  Point3 s;
  Vector3 s1[2], s2[3];
  SplineSurfaceData::evaluate(*uv, spline, &s, order >= 1 ? s1 : nullptr, order >= 2 ? s2 : nullptr);
  const double *w = cache->band_weight;
  const Vector3 gap = displacement(q, s);
  if (point != nullptr) point3_add_vec(*point, s, scaled(w[0], gap));
  if (order < 1) return;
  const Vector3 gap_u = difference(q1[0], s1[0]), gap_v = difference(q1[1], s1[1]);
  if (d1 != nullptr) {
    d1[0] = sum(sum(s1[0], scaled(w[1], gap)), scaled(w[0], gap_u));
    d1[1] = sum(sum(s1[1], scaled(w[2], gap)), scaled(w[0], gap_v));
  }
  if (d2 == nullptr) return;
  d2[0] = sum(sum(s2[0], scaled(w[3], gap)),
              sum(scaled(2.0 * w[1], gap_u), scaled(w[0], difference(q2[0], s2[0]))));
  d2[1] = sum(sum(sum(s2[1], scaled(w[4], gap)), sum(scaled(w[1], gap_v), scaled(w[2], gap_u))),
              scaled(w[0], difference(q2[1], s2[1])));
  d2[2] = sum(sum(s2[2], scaled(w[5], gap)),
              sum(scaled(2.0 * w[2], gap_v), scaled(w[0], difference(q2[2], s2[2]))));
}
