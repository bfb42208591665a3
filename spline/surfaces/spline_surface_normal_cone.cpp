// The normal cone of a spline surface from its spans' Bezier nets. For a polynomial span,
// Su and Sv are Bernstein combinations of the net's u and v differences with non-negative
// weights, so Su x Sv is a polynomial whose Bernstein coefficients (of degrees 2d - 1 and
// 2e - 1) are non-negative combinations of the pairwise cross products of those differences: a
// cone holding those coefficients holds every normal of the span. For a
// rational span S = X / w with w > 0, Su x Sv runs along the polynomial
//   N = w (Xu x Xv) + wv (X x Xu) + wu (Xv x X),
// whose Bernstein coefficients (of degrees 3d - 1 and 3e - 1) play the same part.

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/vector_types.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"

namespace {

constexpr double k_full_sphere = std::numbers::pi;
// Directions whose sum is shorter than this fraction of their count nearly cancel: their mean
// says little, and the first direction serves as the axis instead.
constexpr double k_cancelled_mean = 1e-3;
// Cosines of unit vectors within this of the smallest may belong to the widest angle: far more
// than their rounding.
constexpr double k_cosine_rounding = 1e-12;

// The Bezier points of one span (or of a piece of one), point (a, b) at a * (e + 1) + b.
// A rational net holds homogeneous points (w x, w y, w z) and their weights; a polynomial one
// holds no weights.
struct BezierNet {
  int d = 0, e = 0;
  std::vector<Vector3> points;
  std::vector<double> weights;
  double &weight(int a, int b) { return weights[static_cast<size_t>(a * (e + 1) + b)]; }
  double weight(int a, int b) const { return weights[static_cast<size_t>(a * (e + 1) + b)]; }
  Vector3 &at(int a, int b) { return points[static_cast<size_t>(a * (e + 1) + b)]; }
  const Vector3 &at(int a, int b) const { return points[static_cast<size_t>(a * (e + 1) + b)]; }
};

// A cone of directions; empty holds nothing (no net with a normal at all).
struct Cone {
  UnitVector3 axis;
  double half_angle = 0.0;
  bool empty = true;
};

double angle_between(const Vector3 &a, const Vector3 &b) {
  Vector3 c;
  vec3_cross(c, a, b);
  return std::atan2(vec3_length(c), vec3_dot(a, b));
}

// The direction of a non-zero vector however short: a small net has small differences.
UnitVector3 direction_of(const Vector3 &v) {
  const double length = vec3_length(v);
  return UnitVector3::from_unit_components(v.x / length, v.y / length, v.z / length);
}

// The axis of count directions, first of them `first`, from their sum: their mean, or the first
// where they cancel.
UnitVector3 axis_of_sum(const Vector3 &sum, size_t count, const UnitVector3 &first) {
  return vec3_length(sum) > k_cancelled_mean * static_cast<double>(count) ? direction_of(sum)
                                                                           : first;
}

// The two halves of a net at the middle of u (in_v false) or of v, by de Casteljau's steps.
void halve(const BezierNet &net, bool in_v, BezierNet *low, BezierNet *high) {
  *low = net;
  *high = net;
  const int n = in_v ? net.e : net.d;
  const int rows = in_v ? net.d : net.e;
  const bool rational = !net.weights.empty();
  std::vector<Vector3> work(static_cast<size_t>(n + 1));
  std::vector<double> work_w(static_cast<size_t>(n + 1), 1.0);
  for (int r = 0; r <= rows; ++r) {
    for (int k = 0; k <= n; ++k) {
      work[k] = in_v ? net.at(r, k) : net.at(k, r);
      if (rational) work_w[k] = in_v ? net.weight(r, k) : net.weight(k, r);
    }
    for (int level = 0; level <= n; ++level) {
      // After `level` steps, work[0] and work[n - level] are the level-th points of each half.
      const int a_low = in_v ? r : level, b_low = in_v ? level : r;
      const int a_high = in_v ? r : n - level, b_high = in_v ? n - level : r;
      low->at(a_low, b_low) = work[0];
      high->at(a_high, b_high) = work[n - level];
      if (rational) {
        low->weight(a_low, b_low) = work_w[0];
        high->weight(a_high, b_high) = work_w[n - level];
      }
      for (int k = 0; k < n - level; ++k) {
        Vector3 sum;
        vec3_add(sum, work[k], work[k + 1]);
        vec3_scale(work[k], 0.5, sum);
        work_w[k] = 0.5 * (work_w[k] + work_w[k + 1]);
      }
    }
  }
}

double binomial(int n, int k) {
  double b = 1.0;
  for (int i = 1; i <= k; ++i) b = b * (n - k + i) / i;
  return b;
}

// One Bernstein factor of a product term: its degrees and the value at an index pair.
struct Factor {
  int du, dv;
  std::function<Vector3(int, int)> vector;  // null for a scalar factor
  std::function<double(int, int)> scalar;
};

// Adds scalar x (first x second) of three Bernstein factors, raised to degrees (M, Nv), into
// the coefficients: B_i B_j B_k = C(i) C(j) C(k) / C(i + j + k) B_(i+j+k) in each direction.
// The product of the scalar and the first factor is gathered first, by its index sums, so that
// the cross products run once per pair of gathered and second coefficients.
void add_product(const Factor &s, const Factor &f1, const Factor &f2, int M, int Nv,
                 std::vector<Vector3> *coef) {
  // The reciprocals of the product's binomials: the inner loop multiplies.
  const auto inverse_binomials = [](int n) {
    std::vector<double> row(static_cast<size_t>(n + 1));
    for (int k = 0; k <= n; ++k) row[static_cast<size_t>(k)] = 1.0 / binomial(n, k);
    return row;
  };
  const std::vector<double> cm = inverse_binomials(M), cn = inverse_binomials(Nv);
  const int pu = s.du + f1.du;
  const int pv = s.dv + f1.dv;
  std::vector<Vector3> gathered(static_cast<size_t>((pu + 1) * (pv + 1)), Vector3(0.0, 0.0, 0.0));
  std::vector<Vector3> first(static_cast<size_t>((f1.du + 1) * (f1.dv + 1)));
  for (int a2 = 0; a2 <= f1.du; ++a2)
    for (int b2 = 0; b2 <= f1.dv; ++b2)
      vec3_scale(first[static_cast<size_t>(a2 * (f1.dv + 1) + b2)],
                 binomial(f1.du, a2) * binomial(f1.dv, b2), f1.vector(a2, b2));
  for (int a1 = 0; a1 <= s.du; ++a1)
    for (int b1 = 0; b1 <= s.dv; ++b1) {
      const double w = s.scalar(a1, b1) * binomial(s.du, a1) * binomial(s.dv, b1);
      if (w == 0.0) continue;
      for (int a2 = 0; a2 <= f1.du; ++a2)
        for (int b2 = 0; b2 <= f1.dv; ++b2) {
          Vector3 scaled;
          vec3_scale(scaled, w, first[static_cast<size_t>(a2 * (f1.dv + 1) + b2)]);
          vec3_add_in_place(gathered[static_cast<size_t>((a1 + a2) * (pv + 1) + b1 + b2)], scaled);
        }
    }
  for (int a3 = 0; a3 <= f2.du; ++a3)
    for (int b3 = 0; b3 <= f2.dv; ++b3) {
      const Vector3 y = f2.vector(a3, b3);
      const double w3 = binomial(f2.du, a3) * binomial(f2.dv, b3);
      for (int p = 0; p <= pu; ++p)
        for (int q = 0; q <= pv; ++q) {
          const int I = p + a3, J = q + b3;
          Vector3 n, scaled;
          vec3_cross(n, gathered[static_cast<size_t>(p * (pv + 1) + q)], y);
          vec3_scale(scaled, w3 * cm[static_cast<size_t>(I)] * cn[static_cast<size_t>(J)], n);
          vec3_add_in_place((*coef)[static_cast<size_t>(I * (Nv + 1) + J)], scaled);
        }
    }
}

// Appends the directions whose non-negative combinations hold the span's normals; false when
// they spread over a half-space or more, so that their combinations may point anywhere, or when
// a weight is not positive.
bool net_generators(const BezierNet &net, std::vector<UnitVector3> *out) {
  const int d = net.d, e = net.e;
  if (d == 0 || e == 0) return true;
  const size_t begin = out->size();
  auto add = [out](const Vector3 &v) {
    const double length = vec3_length(v);
    if (length > 0.0)
      out->push_back(UnitVector3::from_unit_components(v.x / length, v.y / length, v.z / length));
  };
  auto du = [&net](int a, int b) { Vector3 r; return vec3_sub(r, net.at(a + 1, b), net.at(a, b)); };
  auto dv = [&net](int a, int b) { Vector3 r; return vec3_sub(r, net.at(a, b + 1), net.at(a, b)); };
  if (net.weights.empty()) {
    // The Bernstein coefficients of Su x Sv (degrees 2d - 1 and 2e - 1): each is a non-negative
    // mean of the pairwise cross products of the differences, so their cone is no wider than
    // the pairs', and a quarter as many directions to gather and measure.
    const int M = 2 * d - 1, Nv = 2 * e - 1;
    std::vector<Vector3> coef(static_cast<size_t>((M + 1) * (Nv + 1)), Vector3(0.0, 0.0, 0.0));
    const Factor one{0, 0, nullptr, [](int, int) { return 1.0; }};
    const Factor xu{d - 1, e, du, nullptr};
    const Factor xv{d, e - 1, dv, nullptr};
    add_product(one, xu, xv, M, Nv, &coef);
    for (const Vector3 &c : coef) add(c);
  } else {
    for (double w : net.weights)
      if (!(w > 0.0)) return false;
    const int M = 3 * d - 1, Nv = 3 * e - 1;
    std::vector<Vector3> coef(static_cast<size_t>((M + 1) * (Nv + 1)), Vector3(0.0, 0.0, 0.0));
    const Factor x{d, e, [&net](int a, int b) { return net.at(a, b); }, nullptr};
    const Factor xu{d - 1, e, du, nullptr};
    const Factor xv{d, e - 1, dv, nullptr};
    const Factor w{d, e, nullptr, [&net](int a, int b) { return net.weight(a, b); }};
    const Factor wu{d - 1, e, nullptr,
                    [&net](int a, int b) { return net.weight(a + 1, b) - net.weight(a, b); }};
    const Factor wv{d, e - 1, nullptr,
                    [&net](int a, int b) { return net.weight(a, b + 1) - net.weight(a, b); }};
    add_product(w, xu, xv, M, Nv, &coef);
    add_product(wv, x, xu, M, Nv, &coef);
    add_product(wu, xv, x, M, Nv, &coef);
    for (const Vector3 &c : coef) add(c);
  }
  const size_t end = out->size();
  if (end == begin) return true;
  Vector3 sum(0.0, 0.0, 0.0);
  for (size_t k = begin; k < end; ++k) vec3_add_in_place(sum, (*out)[k]);
  const UnitVector3 axis = axis_of_sum(sum, end - begin, (*out)[begin]);
  // At a quarter turn or more from the axis exactly where the cosine is not positive.
  for (size_t k = begin; k < end; ++k)
    if (vec3_dot(axis, (*out)[k]) <= 0.0) return false;
  return true;
}

// The generators of every net of a grid, made once: the cone of the whole grid and those of its
// halves are each drawn from them. Net k's generators are directions[first[k]] ..
// directions[first[k + 1] - 1].
struct GridGenerators {
  std::vector<UnitVector3> directions;
  std::vector<size_t> first;
  std::vector<bool> pointed;
};

// The spans' nets, (i, j) at i * nv + j.
struct NetGrid {
  int nu = 0, nv = 0;
  std::vector<BezierNet> nets;
};

GridGenerators grid_generators(const NetGrid &grid) {
  GridGenerators out;
  size_t bound = 0;
  for (const BezierNet &net : grid.nets)
    bound += static_cast<size_t>((net.weights.empty() ? 4 : 9) * net.d * net.e);
  out.directions.reserve(bound);
  out.first.reserve(grid.nets.size() + 1);
  out.pointed.reserve(grid.nets.size());
  for (const BezierNet &net : grid.nets) {
    out.first.push_back(out.directions.size());
    out.pointed.push_back(net_generators(net, &out.directions));
  }
  out.first.push_back(out.directions.size());
  return out;
}

// One cone of a grid's generators, gathered net by net in the grid's order: the sum, count and
// first of its generators and whether every net was pointed; then, once measured, its least
// cosine to the axis and the cone. The generators lie within a cap narrower than a half-space,
// which is convex and so holds their non-negative combinations, the normals; anything wider is
// the whole sphere.
struct ConeTally {
  Vector3 sum = Vector3(0.0, 0.0, 0.0);
  size_t count = 0;
  const UnitVector3 *front = nullptr;
  bool pointed = true;
  double least_cosine = 2.0;
  Cone cone;
};

// Feeds each net (i, j) of the grid, in order, to the tallies pick(i, j) names (a std::array of
// pointers). Every tally sums its generators in the order of its nets, as a walk of its own
// would, and the sums of one net run side by side: the walk is bound by the additions' latency,
// so several cones cost about as much as one.
template <class Pick>
void gather_cones(const NetGrid &grid, const GridGenerators &g, Pick pick) {
  for (int i = 0; i < grid.nu; ++i)
    for (int j = 0; j < grid.nv; ++j) {
      const size_t k = static_cast<size_t>(i * grid.nv + j);
      const size_t begin = g.first[k], end = g.first[k + 1];
      const auto tallies = pick(i, j);
      constexpr size_t count = std::tuple_size_v<decltype(tallies)>;
      std::array<Vector3, count> sums;
      for (size_t t = 0; t < count; ++t) {
        ConeTally &tally = *tallies[t];
        if (!g.pointed[k]) tally.pointed = false;
        if (tally.front == nullptr && end > begin) tally.front = &g.directions[begin];
        tally.count += end - begin;
        sums[t] = tally.sum;
      }
      for (size_t n = begin; n < end; ++n)
#pragma GCC unroll 4
        for (size_t t = 0; t < count; ++t) vec3_add_in_place(sums[t], g.directions[n]);
      for (size_t t = 0; t < count; ++t) tallies[t]->sum = sums[t];
    }
}

// The axis of a gathered cone: an empty one holds nothing.
void settle_axis(ConeTally *tally) {
  if (tally->count == 0) return;
  tally->cone.empty = false;
  tally->cone.axis = axis_of_sum(tally->sum, tally->count, *tally->front);
}

// Measures the half angles of the settled cones pick(i, j) names for net (i, j). The widest
// generator has the smallest cosine: only those within rounding of it are measured, since the
// angle is far dearer than the cosine.
template <class Pick>
void measure_cones(const NetGrid &grid, const GridGenerators &g, Pick pick) {
  for (int i = 0; i < grid.nu; ++i)
    for (int j = 0; j < grid.nv; ++j) {
      const size_t k = static_cast<size_t>(i * grid.nv + j);
      const auto tallies = pick(i, j);
      constexpr size_t count = std::tuple_size_v<decltype(tallies)>;
      std::array<UnitVector3, count> axes;
      std::array<double, count> least;
      for (size_t t = 0; t < count; ++t) {
        axes[t] = tallies[t]->cone.axis;
        least[t] = tallies[t]->least_cosine;
      }
      for (size_t n = g.first[k]; n < g.first[k + 1]; ++n)
#pragma GCC unroll 4
        for (size_t t = 0; t < count; ++t) {
          const double cosine = vec3_dot(axes[t], g.directions[n]);
          if (cosine < least[t]) least[t] = cosine;
        }
      for (size_t t = 0; t < count; ++t) tallies[t]->least_cosine = least[t];
    }
  for (int i = 0; i < grid.nu; ++i)
    for (int j = 0; j < grid.nv; ++j) {
      const size_t k = static_cast<size_t>(i * grid.nv + j);
      for (ConeTally *tally : pick(i, j)) {
        const UnitVector3 axis = tally->cone.axis;
        const double widest_cosine = tally->least_cosine + k_cosine_rounding;
        double half_angle = tally->cone.half_angle;
        for (size_t n = g.first[k]; n < g.first[k + 1]; ++n)
          if (vec3_dot(axis, g.directions[n]) <= widest_cosine)
            half_angle = std::fmax(half_angle, angle_between(axis, g.directions[n]));
        tally->cone.half_angle = half_angle;
      }
    }
}

// The measured cone, the whole sphere when a net was not pointed or the cap reaches a half-space.
const Cone &finished_cone(ConeTally *tally) {
  if (!tally->cone.empty && (!tally->pointed || tally->cone.half_angle >= 0.5 * std::numbers::pi))
    tally->cone.half_angle = k_full_sphere;
  return tally->cone;
}

// Every net halved in one direction, the grid keeping its order.
NetGrid halved_grid(const NetGrid &grid, bool in_v) {
  NetGrid out;
  out.nu = in_v ? grid.nu : 2 * grid.nu;
  out.nv = in_v ? 2 * grid.nv : grid.nv;
  out.nets.resize(grid.nets.size() * 2);
  for (int i = 0; i < grid.nu; ++i)
    for (int j = 0; j < grid.nv; ++j) {
      const BezierNet &net = grid.nets[static_cast<size_t>(i * grid.nv + j)];
      const int i0 = in_v ? i : 2 * i, j0 = in_v ? 2 * j : j;
      BezierNet *low = &out.nets[static_cast<size_t>(i0 * out.nv + j0)];
      BezierNet *high = &out.nets[static_cast<size_t>((in_v ? i0 : i0 + 1) * out.nv +
                                                      (in_v ? j0 + 1 : j0))];
      halve(net, in_v, low, high);
    }
  return out;
}

// The wider of the measured cones of two halves.
double wider_half_angle(ConeTally halves[2]) {
  return std::fmax(finished_cone(&halves[0]).half_angle, finished_cone(&halves[1]).half_angle);
}

// The wider of the cones of the grid's two halves across the middle of u (in_v false) or v when
// its span count there is odd: every span is halved that way first, which makes the count even.
double odd_halves_angle(const NetGrid &grid, bool in_v) {
  const NetGrid even = halved_grid(grid, in_v);
  const GridGenerators generators = grid_generators(even);
  const int middle = (in_v ? even.nv : even.nu) / 2;
  ConeTally halves[2];
  const auto pick = [&](int i, int j) {
    return std::array<ConeTally *, 1>{&halves[(in_v ? j : i) < middle ? 0 : 1]};
  };
  gather_cones(even, generators, pick);
  settle_axis(&halves[0]);
  settle_axis(&halves[1]);
  measure_cones(even, generators, pick);
  return wider_half_angle(halves);
}

// The span patch record, destroyed on every exit.
struct PatchHolder {
  SplSurface *patch = nullptr;
  ~PatchHolder() { spl_surf_destroy(&patch); }
};

NetGrid span_nets(SplSurface *s) {
  NetGrid grid;
  PatchHolder holder;
  const bool rational = s->rational_u != 0 || s->rational_v != 0;
  // The library marks a homogeneous net by a rational flag of -1.
  const bool homogeneous = s->rational_u == -1 || s->rational_v == -1;
  while (spl_surf_set_cursor(grid.nu, 0, s) != 0) ++grid.nu;
  while (spl_surf_set_cursor(0, grid.nv, s) != 0) ++grid.nv;
  for (int i = 0; i < grid.nu; ++i)
    for (int j = 0; j < grid.nv; ++j) {
      spl_surf_set_cursor(i, j, s);
      int status = 0;
      SplSurface *patch = spl_surf_extract_span(s, holder.patch, &status);
      if (patch == nullptr || status != 0) raise_error(MSG_SPLINE_SURFACE_EVALUATION_FAILED);
      holder.patch = patch;
      BezierNet net;
      net.d = patch->degree_u;
      net.e = patch->degree_v;
      net.points.resize(static_cast<size_t>((net.d + 1) * (net.e + 1)));
      if (rational) net.weights.resize(net.points.size());
      const SplNetNode *column = patch->first_corner;
      for (int a = 0; a <= net.d && column != nullptr; ++a, column = column->next_u) {
        const SplNetNode *node = column;
        for (int b = 0; b <= net.e && node != nullptr; ++b, node = node->next_v) {
          const double *p = node->point;
          net.at(a, b) = Vector3(p[0], p[1], p[2]);
          if (rational) {
            // Points stored plain are made homogeneous.
            net.weight(a, b) = p[3];
            if (!homogeneous) vec3_scale_in_place(net.at(a, b), p[3]);
          }
        }
      }
      grid.nets.push_back(std::move(net));
    }
  return grid;
}

}  // namespace

void SplineSurfaceData::normal_cone(SplineSurfaceData *holder, int tag, UnitVector3 *axis,
                                    double *half_angle, int *split) {
  NetGrid grid = span_nets(holder->surface);
  if (tag == 0) grid = halved_grid(halved_grid(grid, false), true);
  const GridGenerators generators = grid_generators(grid);
  // The whole grid's cone and those of its halves across the middle span of u and of v are
  // gathered in one walk, and the halves measured in another; halves of an odd count ride along
  // in both and are not read.
  ConeTally whole, u_halves[2], v_halves[2];
  const int u_middle = grid.nu / 2, v_middle = grid.nv / 2;
  gather_cones(grid, generators, [&](int i, int j) {
    return std::array<ConeTally *, 3>{&whole, &u_halves[i < u_middle ? 0 : 1],
                                      &v_halves[j < v_middle ? 0 : 1]};
  });
  settle_axis(&whole);
  measure_cones(grid, generators, [&](int, int) { return std::array<ConeTally *, 1>{&whole}; });
  const Cone &cone = finished_cone(&whole);
  int direction = 0;
  // A cone within the direction tolerance is flat: halving it could only trade round-off.
  if (cone.half_angle >= g_direction_tolerance) {
    for (ConeTally *half : {&u_halves[0], &u_halves[1], &v_halves[0], &v_halves[1]})
      settle_axis(half);
    measure_cones(grid, generators, [&](int i, int j) {
      return std::array<ConeTally *, 2>{&u_halves[i < u_middle ? 0 : 1],
                                        &v_halves[j < v_middle ? 0 : 1]};
    });
    const double in_u =
        grid.nu % 2 == 0 ? wider_half_angle(u_halves) : odd_halves_angle(grid, false);
    const double in_v =
        grid.nv % 2 == 0 ? wider_half_angle(v_halves) : odd_halves_angle(grid, true);
    if (std::fmin(in_u, in_v) < cone.half_angle) direction = in_u <= in_v ? 1 : 2;
  }
  if (axis != nullptr) *axis = cone.empty ? UnitVector3(1.0, 0.0, 0.0) : cone.axis;
  if (half_angle != nullptr) *half_angle = cone.empty ? k_full_sphere : cone.half_angle;
  if (split != nullptr) *split = direction;
}
