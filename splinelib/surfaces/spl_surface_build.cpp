// Surfaces made from curves (translational sweeps and surfaces of revolution) and point-by-point
// combinations of two surfaces.

#include <cmath>
#include <cstring>

#include "splinelib/surfaces/spl_surface_internal.h"

using namespace spl_detail;

namespace {

// Angle of one rational quadratic piece of a revolution path at most.
constexpr double ARC_PIECE_MAX = M_PI / 2.0;
constexpr double FULL_TURN = 2.0 * M_PI;

struct RotateContext {
  // Borrowed from the caller, so it must outlive the sweep; dir is the context's own copy, which
  // revolve normalises before any point is rotated.
  const double *origin;
  double dir[3];
};

using SweepPointFn = void (*)(const void *context, const double *profile, const double *path,
                              double *out);

// Tensor product of the profile (u) and the path (v): control point (i, j) from the callback on
// their plain points; weights multiply.
SplSurface *sweep(SplCurve *profile, SplCurve *path, SweepPointFn fn, const void *context) {
  // Only the profile must be three-dimensional. A revolution passes a planar path of sine and
  // cosine pairs, so the path's dimension is left to the callers.
  if (profile == nullptr || path == nullptr || profile->dimension != 3) return nullptr;
  SplSurface *s = spl_surf_tensor_knots(3, profile, path);
  if (s == nullptr) return nullptr;
  SurfaceGuard guard(s);
  // Plain coordinates with the weight after them whenever either curve carries weights.
  s->rational_u = profile->rational != 0 ? 1 : 0;
  s->rational_v = path->rational != 0 ? 1 : 0;
  // The net's points already have room for a weight when either curve carries one.
  bool rat = surf_rational(s);
  // Splits a control point into plain coordinates and a weight. A rational value of -1 means the
  // stored coordinates are already multiplied by the weight and have to be divided; with any other
  // value they are taken as they stand, and a non-rational curve gets weight 1.
  auto plain = [](const SplCurve *c, const double *p, double *out, double *w) {
    int dim = c->dimension;
    *w = c->rational != 0 ? p[dim] : 1.0;
    for (int k = 0; k < dim; ++k) out[k] = (c->rational == -1 && *w != 0.0) ? p[k] / *w : p[k];
  };
  // Columns follow the profile's nodes and rows the path's, so each curve list is walked in step
  // with its own net direction.
  SplNetNode *col = s->first_corner;
  for (SplCurveNode *a = profile->first_node; a != nullptr && col != nullptr; a = a->next, col = col->next_u) {
    double pa[3], wa;
    plain(profile, a->point, pa, &wa);
    SplNetNode *n = col;
    for (SplCurveNode *b = path->first_node; b != nullptr && n != nullptr; b = b->next, n = n->next_v) {
      double pb[3] = {0, 0, 0}, wb;
      plain(path, b->point, pb, &wb);
      fn(context, pa, pb, n->point);
      if (rat) n->point[3] = wa * wb;
    }
  }
  // Both calls come after the loops because the flags and the box depend on the finished control
  // points.
  spl_surf_set_boundary_flags(s);
  spl_surf_box(s);
  return guard.release();
}

// Moves a profile point by the path point's offset from the path's first control point. With that
// first point at (1, 0, 0), a path point (3, 0, 0) shifts the profile by (2, 0, 0), and the first
// row is the profile's own control points.
void translate_point(const void *context, const double *a, const double *b, double *out) {
  const double *c0 = static_cast<const double *>(context);
  for (int k = 0; k < 3; ++k) out[k] = b[k] - c0[k] + a[k];
}

// Splits p into its foot m on the axis and the radius vector r. As dir has unit length, dr is r
// turned a quarter about the axis with its length kept, so sine times dr plus cosine times r is
// the rotated point. The pair (0, 1), angle zero, gives p back.
void rotate_point(const void *context, const double *p, const double *sc, double *out) {
  const auto *ctx = static_cast<const RotateContext *>(context);
  const double *o = ctx->origin, *d = ctx->dir;
  double op[3];
  spl_vec_sub(p, o, op, 3);
  double along = spl_vec_dot(op, d, 3);
  double m[3], r[3], dr[3];
  for (int k = 0; k < 3; ++k) m[k] = o[k] + along * d[k];
  spl_vec_sub(p, m, r, 3);
  spl_vec_cross3(d, r, dr);
  for (int k = 0; k < 3; ++k) out[k] = m[k] + sc[0] * dr[k] + sc[1] * r[k];
}

// The path of a revolution: the arc whose point at angle t is (sin t, cos t), from a to b,
// in rational quadratic pieces of at most a quarter turn, parameterised by the angle.
SplCurve *revolution_path(double a, double b) {
  double sweep_angle = b - a;
  // The small slack stops rounding from adding a piece when the sweep is an exact number of
  // quarter turns. A full turn gives 4 pieces, hence 9 points and 10 knots.
  int pieces = static_cast<int>(std::ceil(std::fabs(sweep_angle) / ARC_PIECE_MAX - 1e-12));
  // A zero sweep would give no pieces, and the step below would divide by zero.
  if (pieces < 1) pieces = 1;
  double step = sweep_angle / pieces, h = 0.5 * step;
  int points = 2 * pieces + 1;
  Scratch<64> pts(points * 3), knots(2 * pieces + 2);
  // Each piece writes only its start and middle points; its end is the start of the next piece,
  // and the last end is written after the loop.
  for (int i = 0; i < pieces; ++i) {
    double t0 = a + i * step;
    double *p0 = &pts[(2 * i) * 3];
    p0[0] = std::sin(t0);
    p0[1] = std::cos(t0);
    p0[2] = 1.0;
    // The middle control point lies where the end tangents meet, at distance 1 / cos h from the
    // centre, with weight cos h. For a quarter turn from angle 0 that is (1, 1) with weight about
    // 0.7071.
    double *p1 = &pts[(2 * i + 1) * 3];
    double ch = std::cos(h);
    p1[0] = std::sin(t0 + h) / ch;
    p1[1] = std::cos(t0 + h) / ch;
    p1[2] = ch;
  }
  // Taken from b itself instead of summing steps, so no rounding builds up in the end point.
  double *pe = &pts[(points - 1) * 3];
  pe[0] = std::sin(b);
  pe[1] = std::cos(b);
  pe[2] = 1.0;
  int k = 0;
  knots[k++] = a;
  knots[k++] = a;
  // Interior knots are doubled, which at degree 2 makes the curve pass through the point shared by
  // two pieces.
  for (int i = 1; i < pieces; ++i) {
    knots[k++] = a + i * step;
    knots[k++] = a + i * step;
  }
  knots[k++] = b;
  knots[k++] = b;
  // The span count includes the empty spans between doubled knots: 4 pieces give 7 spans, and
  // degree 2 plus 7 matches the 9 points.
  return spl_curve_from_arrays(2, 0, 2, 2 * pieces - 1, 0, 1, pts.get(), knots.get());
}

SplSurface *revolve(SplCurve *profile, const double *axis_point, const double *axis_dir, double a,
                    double b, int reverse, double tolerance, int *status, bool full) {
  if (profile == nullptr || axis_point == nullptr || axis_dir == nullptr) return nullptr;
  RotateContext ctx{axis_point, {axis_dir[0], axis_dir[1], axis_dir[2]}};
  // A zero return alone does not stop the build; it is refused only when the direction left in the
  // context also has no length.
  if (spl_vec_unit_checked(axis_dir, ctx.dir, 3, status) == 0 && spl_vec_length(ctx.dir, 3) == 0.0)
    return nullptr;
  SplCurve *path = revolution_path(a, b);
  if (path == nullptr) return nullptr;
  CurveGuard guard(path);
  SplSurface *s = sweep(profile, path, rotate_point, &ctx);
  if (s == nullptr) return nullptr;
  // Only the sign of tolerance matters here: a positive value leaves the form as sweep set it.
  if (tolerance <= 0.0) s->form = 6;
  // Set before the swap below, while the angle still runs along v. A partial sweep counts as
  // closed once it comes within the point tolerance of a full turn.
  s->closure_v = full ? 1 : (std::fabs(b - a) <= FULL_TURN - g_spl_tol_point ? 0 : 1);
  if (reverse != 0) spl_surf_swap_uv(s);
  return s;
}

}  // namespace

SplSurface *spl_surf_make_translational(SplCurve *profile, SplCurve *path) {
  if (profile == nullptr || path == nullptr || path->dimension != 3) return nullptr;
  // The first path point is reduced to plain coordinates just as sweep reduces the others, so that
  // the offsets in translate_point compare like with like.
  double c0[3], w = path->rational != 0 ? path->first_node->point[3] : 1.0;
  for (int k = 0; k < 3; ++k)
    c0[k] = path->rational == -1 && w != 0.0 ? path->first_node->point[k] / w : path->first_node->point[k];
  return sweep(profile, path, translate_point, c0);
}

SplSurface *spl_surf_make_translational_checked(SplCurve *profile, SplCurve *path) {
  if (profile == nullptr || path == nullptr) return nullptr;
  return spl_surf_make_translational(profile, path);
}

SplSurface *spl_surf_make_revolved(SplCurve *profile, const double *axis_point,
                                   const double *axis_dir, double a, double b, int reverse,
                                   double tolerance, int *status) {
  return revolve(profile, axis_point, axis_dir, a, b, reverse, tolerance, status, false);
}

SplSurface *spl_surf_make_full_revolution(SplCurve *profile, const double *axis_point,
                                          const double *axis_dir, int reverse, double tolerance,
                                          int *status) {
  return revolve(profile, axis_point, axis_dir, 0.0, FULL_TURN, reverse, tolerance, status, true);
}

// Adds or subtracts matching control points. Only the dimension and net size are compared; degrees
// and knots come from the copied operand, so both surfaces should share them.
SplSurface *spl_surf_combine(SplSurface *a, SplSurface *b, int add) {
  if (a == nullptr || b == nullptr || a->dimension != b->dimension ||
      surf_columns(a) != surf_columns(b) || surf_rows(a) != surf_rows(b))
    return nullptr;
  bool ra = surf_rational(a), rb = surf_rational(b);
  // When only b is rational the copy is made from b, so the result has its weights. The
  // subtraction is still a minus b.
  SplSurface *r = spl_surf_copy(rb && !ra ? b : a, nullptr);
  const int dim = a->dimension;
  for (SplNetNode *ca = a->first_corner, *cb = b->first_corner, *cr = r->first_corner;
       ca != nullptr && ca->point != nullptr; ca = ca->next_u, cb = cb->next_u, cr = cr->next_u)
    for (SplNetNode *x = ca, *y = cb, *z = cr; x != nullptr && x->point != nullptr;
         x = x->next_v, y = y->next_v, z = z->next_v) {
      for (int c = 0; c < dim; ++c) z->point[c] = add != 0 ? x->point[c] + y->point[c] : x->point[c] - y->point[c];
      // With one rational operand the weight already in the copy stands, which equals multiplying
      // by 1. Weights 2 and 0.5 give 1.
      if (ra && rb) z->point[dim] = x->point[dim] * y->point[dim];
    }
  r->rational_u = (a->rational_u != 0 || b->rational_u != 0) ? 1 : 0;
  r->rational_v = (a->rational_v != 0 || b->rational_v != 0) ? 1 : 0;
  spl_surf_box(r);
  return r;
}

namespace {

// The last point column of first and the first of second coincide, with the same v knots and
// shape (u direction; the v case runs on swapped surfaces).
int meets_u(SplSurface *first, SplSurface *second) {
  if (first == nullptr || second == nullptr || first->degree_u != second->degree_u ||
      first->degree_v != second->degree_v || first->span_count_v != second->span_count_v ||
      first->rational_u != second->rational_u || first->rational_v != second->rational_v ||
      first->dimension != second->dimension)
    return 0;
  SplNetNode *a = net_step_u(first->first_corner, surf_columns(first) - 1);
  SplNetNode *b = second->first_corner;
  while (a->prev_v != nullptr) a = a->prev_v;
  while (b->prev_v != nullptr) b = b->prev_v;
  // The walk starts at the first v node, before the corner if nodes precede it, so the outer knots
  // are compared too; points are compared only where both nodes have one.
  for (; a != nullptr && b != nullptr; a = a->next_v, b = b->next_v) {
    if (std::fabs(*a->v_knot - *b->v_knot) > g_spl_tol_param) return 0;
    if (a->point != nullptr && b->point != nullptr &&
        spl_vec_distance_sq(a->point, b->point, first->dimension) > g_spl_tol_point_sq)
      return 0;
  }
  // Both lists must run out together; a leftover node means the knot vectors differ in length.
  return (a == nullptr && b == nullptr) ? 1 : 0;
}

// Joins second onto the u end of first through arrays: first's columns, then second's from its
// second column on; the junction knot keeps multiplicity degree (C0).
int append_u(SplSurface *first, SplSurface **second) {
  if (first == nullptr || second == nullptr || *second == nullptr) return 0;
  SplSurface *b = *second;
  double e = u_end(first);
  // Shifts second itself, and must come before its arrays are read so that the copied knots
  // continue from first's end.
  if (std::fabs(u_start(b) - e) > g_spl_tol_param) spl_surf_shift_u(e, b);
  SurfArrays A, B, out;
  surf_read_arrays(first, A);
  surf_read_arrays(b, B);
  const int d = A.degree_u;
  // The junction adds d - 1 empty spans. Two cubic single-span pieces give 1 + 1 + 2 = 4 spans, so
  // 7 columns: 4 from first and 3 from second.
  out.reserve(d, A.degree_v, A.spans_u + B.spans_u + d - 1, A.spans_v, A.width);
  int o = 0;
  for (int k = 0; k < A.u_count(); ++k) out.u_knots[o++] = A.u_knots[k];
  // Skips second's d start knots, because first's d end knots already form the junction run.
  for (int k = d; k < B.u_count(); ++k) out.u_knots[o++] = B.u_knots[k];
  // The junction run takes first's end value exactly.
  for (int k = A.u_count(); k < A.u_count() + d - 1 && k < o; ++k)
    if (std::fabs(out.u_knots[k] - e) <= g_spl_tol_param) out.u_knots[k] = e;
  std::memcpy(out.v_knots, A.v_knots, sizeof(double) * A.v_count());
  // Both copies below use first's row count and point width, so second must agree in these, in u
  // degree and in v knots; meets_u compares them, append_u does not.
  const int rows = A.rows(), w = A.width;
  for (int i = 0; i < A.columns(); ++i)
    std::memcpy(out.at(i, 0), A.at(i, 0), sizeof(double) * rows * w);
  for (int i = 1; i < B.columns(); ++i)
    std::memcpy(out.at(A.columns() + i - 1, 0), B.at(i, 0), sizeof(double) * rows * w);
  // First is rewritten in place, so callers keep their pointer, and second is destroyed only after
  // its data has been copied.
  surf_write_arrays(first, out);
  return spl_surf_destroy(second);
}

}  // namespace

int spl_surf_meets_u(SplSurface *first, SplSurface *second) { return meets_u(first, second); }

int spl_surf_meets_v(SplSurface *first, SplSurface *second) {
  if (first == nullptr || second == nullptr) return 0;
  SwappedUv swapped_first(first);
  SwappedUv swapped_second(second);
  return meets_u(first, second);
}

int spl_surf_append_u(SplSurface *first, SplSurface **second) { return append_u(first, second); }

int spl_surf_append_v(SplSurface *first, SplSurface **second) {
  if (first == nullptr || second == nullptr || *second == nullptr) return 0;
  SwappedUv swapped_first(first);
  // The guard gets the address of the caller's pointer, since append_u destroys that surface while
  // the guard is still in scope.
  SwappedUv swapped_second(second);  // consumed on success
  return append_u(first, second);
}
