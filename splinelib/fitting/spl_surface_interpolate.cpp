// Bicubic interpolation of nets of points: a grid, or rows of point lists, with optional boundary
// tangents. All lines of the net in one direction share one knot vector, so they are interpolated
// together as one cubic of stacked coordinates; the control points of that step are then
// interpolated across the other direction the same way, which keeps the net a tensor product
// that passes through every data point.

#include <cmath>

#include "splinelib/fitting/spl_interpolate_internal.h"

using spl_detail::CurveGuard;
using spl_detail::node_step;
using spl_detail::PointerBlock;
using spl_detail::Scratch;

namespace {

constexpr int CUBIC = 3;
// End condition types, as the curve interpolation reads them.
constexpr int FOUR_POINT = 1;
constexpr int TANGENT_GIVEN = 2;
constexpr int FREE_END = 3;
// Fewest points of a line of the net: one span.
constexpr int MIN_LINE_POINTS = 2;
// The net is not of the shape asked for: too few points, rows of different lengths, tangent
// lists of the wrong length or dimension, a tangent condition without its list.
constexpr int SPL_ERR_NET_SHAPE = 1362;
// Bad nets come back to the caller as a null result with the status: they are warnings.
constexpr int SEVERITY_WARNING = 1;
// Doubles held on the stack by the work buffers before they go to the heap.
constexpr int LOCAL_DOUBLES = 96;

SplSurface *fail(int error, int *status) {
  spl_report_error(error, 1, SPL_CAT_DEGENERATE, SEVERITY_WARNING, status);
  return nullptr;
}

// The data of a net: nu points along u by nv along v, point (i, j) at (i nv + j) dim, so that
// the points of one u station are one stacked vector.
struct Net {
  int nu;
  int nv;
  int dim;
  Scratch<LOCAL_DOUBLES> values;
  Net(int nu_, int nv_, int dim_) : nu(nu_), nv(nv_), dim(dim_), values(nu_ * nv_ * dim_) {}
  double *at(int i, int j) { return &values[(i * nv + j) * dim]; }
};

// One end of one direction: the caller's derivatives (stacked like the data they belong to) or,
// without them, the estimate of the type.
struct End {
  const double *derivative;
  int type;
};

// The derivative at the first (or last) knot of the polynomial through the first (last) few data
// points at their knots: exact for cubic data with the four-point type.
void estimate_end(int n, const double *knots, const double *const *data, int D, bool at_end,
                  int type, double *out) {
  int m = type == FOUR_POINT && n >= 3 ? 4 : 3;
  if (n < 2 || type >= FREE_END) m = 2;
  double x[4];
  const double *p[4];
  for (int k = 0; k < m; ++k) {
    const int i = at_end ? n - k : k;
    x[k] = knots[i];
    p[k] = data[i];
  }
  spl_detail::lagrange_end_derivative(x, p, m, out, D);
}

// Control points (n + 3 stacked vectors of D doubles) of the clamped cubic through data[0 .. n]
// at knots[0 .. n]. False when the collocation system is singular.
bool collocate(int n, const double *knots, const double *data, int D, const End &start,
               const End &end, double *out) {
  PointerBlock rows(n + 1);
  for (int i = 0; i <= n; ++i) rows[i] = data + i * D;
  const int count = (n + CUBIC) * D;
  {
    Scratch<LOCAL_DOUBLES> zero(count);
    spl_vec_zero(zero.get(), count);
    SplCurve *c = spl_curve_from_arrays(D, SPL_FORM_GENERAL, CUBIC, n, 1, 0, zero.get(), knots);
    CurveGuard guard(c);
    bool start_fixed = start.derivative != nullptr || start.type < FREE_END;
    bool end_fixed = end.derivative != nullptr || end.type < FREE_END;
    // One span with both ends free is the chord itself.
    if (n == 1 && !start_fixed && !end_fixed) start_fixed = end_fixed = true;
    SplCurveNode *first = c->first_node;
    SplCurveNode *last = node_step(first, n + 2);
    spl_vec_copy(rows[0], first->point, D);
    spl_vec_copy(rows[n], last->point, D);
    Scratch<LOCAL_DOUBLES> d(D);
    if (start_fixed) {
      if (start.derivative != nullptr) {
        spl_vec_copy(start.derivative, d.get(), D);
      } else {
        estimate_end(n, knots, rows.get(), D, false, start.type, d.get());
      }
      spl_vec_add_scaled(rows[0], (knots[1] - knots[0]) / CUBIC, d.get(), first->next->point, D);
    }
    if (end_fixed) {
      if (end.derivative != nullptr) {
        spl_vec_copy(end.derivative, d.get(), D);
      } else {
        estimate_end(n, knots, rows.get(), D, true, end.type, d.get());
      }
      spl_vec_sub_scaled(rows[n], (knots[n] - knots[n - 1]) / CUBIC, d.get(), last->prev->point,
                         D);
    }
    c->cursor = first;
    if (spl_detail::cubic_interior_solve(c, rows.get(), start_fixed, end_fixed) == 0) return false;
    double *o = out;
    for (SplCurveNode *x = first; x != nullptr; x = x->next, o += D) spl_vec_copy(x->point, o, D);
  }
  return true;
}

// Knots t[0 .. n] that every line of the net along u (or v) shares: uniform steps, or the mean of
// the lines' normalised chord (or centripetal) parameters over their mean length. Lines of no
// length (a pole) do not vote. False when all lines lack length or two knots coincide.
bool common_knots(Net &net, bool along_u, int rule, double *t) {
  const int n = (along_u ? net.nu : net.nv) - 1;
  const int lines = along_u ? net.nv : net.nu;
  for (int k = 0; k <= n; ++k) t[k] = k;
  if (rule != SPL_KNOTS_UNIFORM) {
    const bool centripetal = rule == SPL_KNOTS_CENTRIPETAL;
    Scratch<LOCAL_DOUBLES> sum(n + 1);
    Scratch<LOCAL_DOUBLES> line(n + 1);
    spl_vec_zero(sum.get(), n + 1);
    int voters = 0;
    double length = 0.0;
    for (int l = 0; l < lines; ++l) {
      line[0] = 0.0;
      double chord = 0.0;
      for (int k = 1; k <= n; ++k) {
        const double *a = along_u ? net.at(k - 1, l) : net.at(l, k - 1);
        const double *b = along_u ? net.at(k, l) : net.at(l, k);
        const double step = spl_vec_distance(a, b, net.dim);
        chord += step;
        line[k] = line[k - 1] + (centripetal ? std::sqrt(step) : step);
      }
      if (!(chord > g_spl_tol_point)) continue;
      for (int k = 1; k <= n; ++k) sum[k] += line[k] / line[n];
      length += chord;
      ++voters;
    }
    // Every line collapsed: the lines carry no parameter of their own to share.
    if (voters == 0) return false;
    const double scale = length / voters;
    for (int k = 1; k < n; ++k) t[k] = sum[k] / voters * scale;
    t[n] = scale;
  }
  for (int k = 1; k <= n; ++k)
    if (!(t[k] - t[k - 1] > g_spl_tol_param)) return false;
  return true;
}

bool type_valid(int type, const SplPointList *list) {
  return type >= 0 && (type != TANGENT_GIVEN || list != nullptr);
}

// The list's vectors packed one after the other; false unless it holds count of dimension dim.
bool read_tangents(const SplPointList *list, int count, int dim, double *out) {
  if (list->count != count || list->dimension != dim) return false;
  const SplPointNode *n = list->head;
  for (int k = 0; k < count; ++k, n = n->next) {
    if (n == nullptr || n->point == nullptr) return false;
    spl_vec_copy(n->point, out + k * dim, dim);
  }
  return true;
}

// The tangent lists of a net, packed: u-end derivatives one per v station, v-end derivatives
// one per u station.
struct Tangents {
  Scratch<LOCAL_DOUBLES> u_start, u_end, v_start, v_end;
  bool has_u_start = false, has_u_end = false, has_v_start = false, has_v_end = false;
  Tangents(int nu, int nv, int dim)
      : u_start(nv * dim), u_end(nv * dim), v_start(nu * dim), v_end(nu * dim) {}
};

bool read_list(const SplPointList *list, int count, int dim, Scratch<LOCAL_DOUBLES> &out,
               bool &has) {
  has = list != nullptr;
  return list == nullptr || read_tangents(list, count, dim, out.get());
}

struct Conditions {
  int start_type_u, end_type_u, start_type_v, end_type_v;
  double tolerance_u, tolerance_v;
};

SplSurface *interpolate_net(Net &net, int rule_u, int rule_v, Tangents &tangents,
                            const Conditions &c, int *status) {
  const int nu = net.nu;
  const int nv = net.nv;
  const int dim = net.dim;
  for (int i = 0; i < nu * nv * dim; ++i)
    if (!std::isfinite(net.values[i])) return fail(spl_detail::SPL_ERR_BAD_DATA, status);
  Scratch<LOCAL_DOUBLES> ku(nu);
  Scratch<LOCAL_DOUBLES> kv(nv);
  if (!common_knots(net, true, rule_u, ku.get()) || !common_knots(net, false, rule_v, kv.get()))
    return fail(spl_detail::SPL_ERR_BAD_DATA, status);
  const int cu = nu + 2;  // control points along u
  const int cv = nv + 2;
  // Along u at every v station at once: q holds (nu + 2) stacked vectors of the v stations.
  Scratch<LOCAL_DOUBLES> q(cu * nv * dim);
  const End us{tangents.has_u_start ? tangents.u_start.get() : nullptr, c.start_type_u};
  const End ue{tangents.has_u_end ? tangents.u_end.get() : nullptr, c.end_type_u};
  if (!collocate(nu - 1, ku.get(), net.values.get(), nv * dim, us, ue, q.get()))
    return fail(spl_detail::SPL_ERR_BAD_DATA, status);
  // The v derivatives along the v ends are interpolated along u like the points, so that the
  // surface takes them at every u station; their own ends (the corner twists) are estimated.
  const End twist_start{nullptr, c.start_type_u == TANGENT_GIVEN ? FOUR_POINT : c.start_type_u};
  const End twist_end{nullptr, c.end_type_u == TANGENT_GIVEN ? FOUR_POINT : c.end_type_u};
  Scratch<LOCAL_DOUBLES> v_start(cu * dim);
  Scratch<LOCAL_DOUBLES> v_end(cu * dim);
  if ((tangents.has_v_start && !collocate(nu - 1, ku.get(), tangents.v_start.get(), dim,
                                          twist_start, twist_end, v_start.get())) ||
      (tangents.has_v_end && !collocate(nu - 1, ku.get(), tangents.v_end.get(), dim,
                                        twist_start, twist_end, v_end.get())))
    return fail(spl_detail::SPL_ERR_BAD_DATA, status);
  // Across v: the control points of one v station stacked over the u index.
  Scratch<LOCAL_DOUBLES> across(nv * cu * dim);
  for (int i = 0; i < cu; ++i)
    for (int j = 0; j < nv; ++j)
      spl_vec_copy(&q[(i * nv + j) * dim], &across[(j * cu + i) * dim], dim);
  Scratch<LOCAL_DOUBLES> net_points(cv * cu * dim);
  const End vs{tangents.has_v_start ? v_start.get() : nullptr, c.start_type_v};
  const End ve{tangents.has_v_end ? v_end.get() : nullptr, c.end_type_v};
  if (!collocate(nv - 1, kv.get(), across.get(), cu * dim, vs, ve, net_points.get()))
    return fail(spl_detail::SPL_ERR_BAD_DATA, status);
  // The surface record wants v fastest.
  Scratch<LOCAL_DOUBLES> packed(cu * cv * dim);
  for (int i = 0; i < cu; ++i)
    for (int j = 0; j < cv; ++j)
      spl_vec_copy(&net_points[(j * cu + i) * dim], &packed[(i * cv + j) * dim], dim);
  SplSurface *s = spl_surf_from_arrays(dim, SPL_FORM_GENERAL, CUBIC, CUBIC, nu - 1, nv - 1, 1, 1,
                                       0, 0, packed.get(), ku.get(), kv.get());
  if (s == nullptr) return fail(SPL_ERR_NET_SHAPE, status);
  if (c.tolerance_u > 0.0 && c.tolerance_u == c.tolerance_v) {
    spl_surf_remove_knots(s, c.tolerance_u, 3, status);
  } else {
    if (c.tolerance_u > 0.0) spl_surf_remove_knots(s, c.tolerance_u, 1, status);
    if (c.tolerance_v > 0.0) spl_surf_remove_knots(s, c.tolerance_v, 2, status);
  }
  spl_surf_mark_boundaries(s);
  return s;
}

}  // namespace

SplSurface *spl_surf_interpolate_grid(SplPointGrid *grid, double tolerance_u,
                                      SplPointList *start_u, SplPointList *end_u,
                                      int start_type_u, int end_type_u, double tolerance_v,
                                      SplPointList *start_v, SplPointList *end_v,
                                      int start_type_v, int end_type_v, int *status) {
  if (grid == nullptr || grid->corner == nullptr || grid->dimension < 1 ||
      grid->columns < MIN_LINE_POINTS || grid->rows < MIN_LINE_POINTS ||
      !type_valid(start_type_u, start_u) || !type_valid(end_type_u, end_u) ||
      !type_valid(start_type_v, start_v) || !type_valid(end_type_v, end_v))
    return fail(SPL_ERR_NET_SHAPE, status);
  const int nu = grid->columns;
  const int nv = grid->rows;
  const int dim = grid->dimension;
  Net net(nu, nv, dim);
  const SplGridNode *row = grid->corner;
  for (int j = 0; j < nv; ++j, row = row->up) {
    if (row == nullptr) return fail(SPL_ERR_NET_SHAPE, status);
    const SplGridNode *node = row;
    for (int i = 0; i < nu; ++i, node = node->right) {
      if (node == nullptr || node->vector == nullptr) return fail(SPL_ERR_NET_SHAPE, status);
      spl_vec_copy(node->vector, net.at(i, j), dim);
    }
  }
  Tangents tangents(nu, nv, dim);
  if (!read_list(start_u, nv, dim, tangents.u_start, tangents.has_u_start) ||
      !read_list(end_u, nv, dim, tangents.u_end, tangents.has_u_end) ||
      !read_list(start_v, nu, dim, tangents.v_start, tangents.has_v_start) ||
      !read_list(end_v, nu, dim, tangents.v_end, tangents.has_v_end))
    return fail(SPL_ERR_NET_SHAPE, status);
  const Conditions c{start_type_u, end_type_u, start_type_v, end_type_v, tolerance_u, tolerance_v};
  return interpolate_net(net, SPL_KNOTS_UNIFORM, SPL_KNOTS_UNIFORM, tangents, c, status);
}

SplSurface *spl_surf_interpolate_rows(SplPointListSet *rows, int rule_along, int rule_across,
                                      SplPointList *start_u, SplPointList *end_u,
                                      int start_type_u, int end_type_u, double tolerance,
                                      int start_type_v, int end_type_v, int *status) {
  if (rows == nullptr || rows->first == nullptr || rows->count < MIN_LINE_POINTS ||
      rows->first->count < MIN_LINE_POINTS || rows->first->dimension < 1 ||
      !type_valid(start_type_u, start_u) || !type_valid(end_type_u, end_u) ||
      start_type_v < 0 || start_type_v == TANGENT_GIVEN || end_type_v < 0 ||
      end_type_v == TANGENT_GIVEN)
    return fail(SPL_ERR_NET_SHAPE, status);
  const int nu = rows->first->count;
  const int nv = rows->count;
  const int dim = rows->first->dimension;
  Net net(nu, nv, dim);
  const SplPointList *list = rows->first;
  for (int j = 0; j < nv; ++j, list = list->next) {
    if (list == nullptr || list->count != nu || list->dimension != dim)
      return fail(SPL_ERR_NET_SHAPE, status);
    const SplPointNode *n = list->head;
    for (int i = 0; i < nu; ++i, n = n->next) {
      if (n == nullptr || n->point == nullptr) return fail(SPL_ERR_NET_SHAPE, status);
      spl_vec_copy(n->point, net.at(i, j), dim);
    }
  }
  Tangents tangents(nu, nv, dim);
  if (!read_list(start_u, nv, dim, tangents.u_start, tangents.has_u_start) ||
      !read_list(end_u, nv, dim, tangents.u_end, tangents.has_u_end))
    return fail(SPL_ERR_NET_SHAPE, status);
  const Conditions c{start_type_u, end_type_u, start_type_v, end_type_v, tolerance, tolerance};
  return interpolate_net(net, rule_along, rule_across, tangents, c, status);
}
