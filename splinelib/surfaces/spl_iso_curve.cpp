// Curves derived from surfaces: iso-parameter curves, the boundary in space and in the
// parameter plane, the corners, and curves fitted on a surface through points near it.

#include <cmath>
#include <cstring>

#include "splinelib/surfaces/spl_surface_internal.h"

using namespace spl_detail;

namespace {

// Evaluates a surface along one fixed parameter to get curves in space, and builds the boundary
// sides and their composites on that. Curves at a fixed u go through the same routine as those at
// a fixed v, with the surface's directions exchanged for the call. Sides are numbered 0 to 3
// around the parameter rectangle, and the lines in the parameter plane share numbering and
// direction with the curves in space. Fitting works the other way round: points are projected to
// (u, v), a curve is interpolated there, and samples of it are mapped back into space.
constexpr int ISO_MAX_DEGREE = 25;
// Samples of the parameter curve per interpolated point when its image is fitted in space.
constexpr int FIT_IMAGE_SAMPLES = 4;

// The curve along u at the fixed v: each column's points combined by the v basis at v.
SplCurve *curve_at_v(double v, SplSurface *s, SplCurve *curve) {
  if (s == nullptr || s->degree_v > ISO_MAX_DEGREE) return nullptr;
  const double tol = g_spl_tol_param;
  if (v < v_start(s) - tol || v > v_end(s) + tol) return nullptr;
  // A v just outside the range but within the tolerance is moved onto the end, so the span search
  // and the basis get a value inside the knots.
  if (v < v_start(s)) v = v_start(s);
  if (v > v_end(s)) v = v_end(s);
  spl_surf_locate(u_start(s), v, s);
  SplNetNode *row = s->cursor;
  while (row->prev_u != nullptr && row->prev_u->point != nullptr) row = row->prev_u;
  // row is now node (0, l).
  const int e = s->degree_v, dim = s->dimension;
  // plain marks rational points stored without their weight multiplied in; they have to be
  // weighted before the basis combines them.
  const bool rat = surf_rational(s), plain = rat && !surf_homogeneous(s);
  double V[2 * ISO_MAX_DEGREE + 2], N[ISO_MAX_DEGREE + 1];
  span_knots(s->cursor, e, false, V);
  if (e > 0) basis_derivs(V, e, v, 0, N); else N[0] = 1.0;
  SplCurve *made = nullptr;
  // A curve passed in gets new points but keeps its knots, so its node chain must already match
  // the surface's columns.
  if (curve == nullptr) {
    made = spl_surf_u_knot_curve(s, dim);
    curve = made;
  }
  // Holds only a curve made here; one supplied by the caller is not put under the guard.
  CurveGuard guard(made);
  int crat = curve->rational;
  Scratch<16> h(dim + 1);
  SplCurveNode *cn = curve->first_node;
  for (SplNetNode *col = row; col != nullptr && col->point != nullptr && cn != nullptr;
       col = col->next_u, cn = cn->next) {
    spl_vec_zero(h.get(), dim + 1);
    SplNetNode *n = col;
    for (int b = 0; b <= e && n != nullptr; ++b, n = n->next_v) {
      double wgt = rat ? n->point[dim] : 1.0;
      for (int c = 0; c < dim; ++c) h[c] += N[b] * (plain ? n->point[c] * wgt : n->point[c]);
      h[dim] += N[b] * wgt;
    }
    // Dividing by the combined weight returns to Cartesian coordinates. With N = 0.25, 0.5, 0.25,
    // weights 1, 2, 1 and plain x = 0, 1, 4, h is 2 and W is 1.5, so x is 4/3. A zero weight sum
    // divides by 1.
    double W = h[dim] != 0.0 ? h[dim] : 1.0;
    // A curve flagged -1 stores homogeneous points, so the sums go in undivided, with the weight
    // last.
    if (crat == -1) {
      std::memcpy(cn->point, h.get(), sizeof(double) * (dim + 1));
    } else {
      for (int c = 0; c < dim; ++c) cn->point[c] = rat ? h[c] / W : h[c];
      if (crat != 0) cn->point[dim] = W;
    }
  }
  curve->cursor = curve->first_node;
  spl_curve_box(curve);
  guard.release();
  return curve;
}

}  // namespace

SplCurve *spl_surf_curve_at_v(double v, SplSurface *s, SplCurve *curve) {
  return curve_at_v(v, s, curve);
}

SplCurve *spl_surf_curve_at_u(double u, SplSurface *s, SplCurve *curve) {
  if (s == nullptr) return nullptr;
  // With the directions exchanged, the degree limit, the range test and the clamping in curve_at_v
  // apply to u.
  SwappedUv swapped(s);
  return curve_at_v(u, s, curve);
}

SplComposite *spl_surf_ccurve_at_u(double u, SplSurface *s, SplCurve *curve) {
  return spl_ccurve_from_curve(spl_surf_curve_at_u(u, s, curve));
}

SplComposite *spl_surf_ccurve_at_v(double v, SplSurface *s, SplCurve *curve) {
  return spl_ccurve_from_curve(spl_surf_curve_at_v(v, s, curve));
}

namespace {
// The sides form a counterclockwise loop in (u, v), each starting where the one before ends. Knots
// ascend even where the side runs against its parameter: for u in [0, 2], side 2 goes from u = 2
// to u = 0 over knots 0 to 2, so knot 0.5 lies at u = 1.5.
void side_ends(const SplSurface *s, int side, double *p, double *q, double *t0, double *t1) {
  double us = u_start(s), ue = u_end(s), vs = v_start(s), ve = v_end(s);
  switch (side) {
    case 0: p[0] = us; p[1] = vs; q[0] = ue; q[1] = vs; *t0 = us; *t1 = ue; break;
    case 1: p[0] = ue; p[1] = vs; q[0] = ue; q[1] = ve; *t0 = vs; *t1 = ve; break;
    case 2: p[0] = ue; p[1] = ve; q[0] = us; q[1] = ve; *t0 = us; *t1 = ue; break;
    default: p[0] = us; p[1] = ve; q[0] = us; q[1] = vs; *t0 = vs; *t1 = ve; break;
  }
}
}  // namespace

SplCurve *spl_surf_param_side(SplSurface *s, int side) {
  if (s == nullptr || side < 0 || side > 3) return nullptr;
  double p[2], q[2], t0, t1;
  side_ends(s, side, p, q, &t0, &t1);
  return spl_curve_make_line_knots(t0, t1, p, q, 2);
}

// The composite of one curve comes with its closure state and box.
SplComposite *spl_surf_param_side_ccurve(SplSurface *s, int side) {
  return spl_ccurve_from_curve(spl_surf_param_side(s, side));
}

SplComposite *spl_surf_param_boundary(SplSurface *s) {
  if (s == nullptr) return nullptr;
  SplComposite *comp = spl_ccurve_create(2);
  // Sides are appended in loop order so that consecutive lines join end to start.
  for (int side = 0; side < 4; ++side) {
    SplCurve *c = spl_surf_param_side(s, side);
    if (c != nullptr) spl_ccurve_append(comp, c);
  }
  spl_ccurve_update_closure(comp);
  spl_ccurve_box(comp);
  return comp;
}

SplCurve *spl_surf_side_curve(SplSurface *s, int side) {
  if (s == nullptr || side < 0 || side > 3) return nullptr;
  // Collapsed sides give no curve.
  if ((side == 0 && (s->boundary_flags_v & 1)) || (side == 2 && (s->boundary_flags_v & 2)) ||
      (side == 1 && (s->boundary_flags_u & 2)) || (side == 3 && (s->boundary_flags_u & 1)))
    return nullptr;
  SplCurve *c = nullptr;
  switch (side) {
    case 0: c = spl_surf_curve_at_v(v_start(s), s, nullptr); break;
    case 1: c = spl_surf_curve_at_u(u_end(s), s, nullptr); break;
    case 2: c = spl_surf_curve_at_v(v_end(s), s, nullptr); break;
    default: c = spl_surf_curve_at_u(u_start(s), s, nullptr); break;
  }
  if (c == nullptr) return nullptr;
  // Curves at a fixed parameter run with increasing u or v, while sides 2 and 3 run backwards in
  // the loop of side_ends, so these two are reversed.
  if (side >= 2) {
    double start = side == 2 ? u_start(s) : v_start(s);
    spl_curve_reverse(c);
    spl_curve_shift(start, c);
  }
  spl_curve_box(c);
  if (c->degree == 1) c->form = SPL_FORM_LINE;
  return c;
}

SplComposite *spl_surf_side_ccurve(SplSurface *s, int side) {
  return spl_ccurve_from_curve(spl_surf_side_curve(s, side));
}

SplComposite *spl_surf_boundary(SplSurface *s) {
  if (s == nullptr) return nullptr;
  SplComposite *comp = spl_ccurve_create(s->dimension);
  for (int side = 0; side < 4; ++side) {
    SplCurve *c = spl_surf_side_curve(s, side);
    // A collapsed side yields null and is left out, so the composite can hold fewer than four
    // curves.
    if (c != nullptr) spl_ccurve_append(comp, c);
  }
  spl_ccurve_update_closure(comp);
  spl_ccurve_box(comp);
  return comp;
}

int spl_surf_param_side_of_line(const SplCurve *line, SplSurface *s) {
  // Only a single span is described completely by its first and last points, which are all that is
  // compared below.
  if (line == nullptr || s == nullptr || line->dimension != 2 || line->form != SPL_FORM_LINE ||
      line->degree != 1 || line->span_count != 1)
    return -1;
  const double *a = line->first_node->point, *b = line->end_node->point;
  for (int side = 0; side < 4; ++side) {
    double p[2], q[2], t0, t1;
    side_ends(s, side, p, q, &t0, &t1);
    // The comparison is exact and depends on direction: a side traversed backwards, or off by
    // rounding, gives -1.
    if (a[0] == p[0] && a[1] == p[1] && b[0] == q[0] && b[1] == q[1]) return side;
  }
  return -1;
}

SplPointList *spl_surf_corners(SplSurface *s, int dimension) {
  if (s == nullptr || (dimension != 2 && dimension != 3)) return nullptr;
  SplPointList *list = spl_plist_create(nullptr, nullptr, 0, dimension);
  if (dimension == 2) {
    double us = u_start(s), ue = u_end(s), vs = v_start(s), ve = v_end(s);
    // The corners go up v first, the opposite sense to the numbering of the sides; the spatial
    // corners below keep this same order.
    double pts[4][2] = {{us, vs}, {us, ve}, {ue, ve}, {ue, vs}};
    for (auto &p : pts) spl_plist_append_point(list, p, 2);
    return list;
  }
  SplNetNode *c0 = s->first_corner;
  SplNetNode *c1 = net_step_v(c0, surf_rows(s) - 1);
  SplNetNode *c2 = net_step_u(c1, surf_columns(s) - 1);
  SplNetNode *c3 = net_step_u(c0, surf_columns(s) - 1);
  const double *pts[4] = {c0->point, c1->point, c2->point, c3->point};
  for (int i = 0; i < 4; ++i) {
    const double *next = pts[(i + 1) % 4];
    // A corner that coincides with its successor is dropped and the successor stands for both. One
    // collapsed side leaves three points; if all four coincide, the list is empty.
    if (spl_points_coincide(pts[i], next, g_spl_tol_point, 3) != 0) continue;
    spl_plist_append_point(list, pts[i], 3);
  }
  return list;
}

// ---------------------------------------------------------------------------------------------
// Curves fitted on surfaces

namespace {
// The image of a parameter curve on the surface as a cubic through samples of it.
SplCurve *image_curve(SplSurface *s, SplCurve *pcurve, int samples, int *status) {
  double t0 = *pcurve->first_node->knot, t1 = *pcurve->end_node->knot;
  SplPointList *pts = spl_plist_create(nullptr, nullptr, 0, s->dimension);
  struct Holder {
    SplPointList *l;
    ~Holder() { spl_plist_destroy(&l); }
  } holder{pts};
  for (int i = 0; i <= samples; ++i) {
    // The product with i is formed in floating point before the division, so no integer truncation
    // occurs.
    double t = t0 + (t1 - t0) * i / samples, uv[2], p[8];
    spl_curve_point_checked(t, pcurve, uv);
    spl_surf_eval_point(uv[0], uv[1], s, p);
    spl_plist_append_point(pts, p, s->dimension);
  }
  spl_plist_remove_duplicates(pts);
  if (pts->count < 2) return nullptr;
  // Two or three distinct samples are joined by a polyline; the cubic is used from four on.
  if (pts->count < 4) return spl_curve_from_polyline(pts);
  return spl_curve_interpolate_cubic(pts, nullptr, 3, nullptr, 3, 2, status);
}
}  // namespace

int spl_surf_fit_curve(SplSurface *s, SplPointList *points, SplComposite **param_curve,
                       SplComposite **space_curve, int, int, int, int, int *status) {
  // Returns 0 on success, 2 when fitted after duplicates were removed, 1 for bad input, failed
  // projection or a reported error, 3 for fewer than two distinct points, and 4 when no curve came
  // out without an error. Both outputs are cleared first, so they stay null on failure.
  if (param_curve != nullptr) *param_curve = nullptr;
  if (space_curve != nullptr) *space_curve = nullptr;
  if (s == nullptr || points == nullptr || s->dimension != 3) return 1;
  // Projection overwrites the points with parameters, so it works on a copy.
  SplPointList *list = spl_plist_copy(points, nullptr, 3);
  struct Holder {
    SplPointList *l;
    ~Holder() { spl_plist_destroy(&l); }
  } holder{list};
  int failures = 0, local = 0;
  spl_surf_project_plist(s, list, &failures, &local);
  if (local != 0 || failures != 0) {
    if (local != 0 && status != nullptr) *status = local;
    return 1;
  }
  int removed = spl_plist_remove_duplicates(list);
  // The interpolation should see just (u, v), so the third value is hidden by lowering the
  // dimension; it is set back to 3 before the holder destroys the list.
  list->dimension = 2;
  int n = list->count;
  SplCurve *pc = nullptr;
  if (n >= 4) {
    // Closure is judged in (u, v): a loop around a closed surface whose ends land on opposite seam
    // values is interpolated as open.
    bool closed = spl_points_coincide(list->head->point, list->tail->point, g_spl_tol_point, 2) != 0;
    pc = closed ? spl_curve_interpolate_periodic(list, 2, &local)
                : spl_curve_interpolate_cubic(list, nullptr, 3, nullptr, 3, 2, &local);
  } else if (n >= 2) {
    pc = spl_curve_from_polyline(list);
  } else {
    list->dimension = 3;
    return 3;
  }
  list->dimension = 3;
  if (local != 0) {
    spl_curve_destroy(&pc);
    if (status != nullptr) *status = local;
    return 1;
  }
  if (pc == nullptr) return 4;
  CurveGuard pguard(pc);
  // Five points give 4 * 4 = 16 intervals, hence 17 samples.
  SplCurve *sc = image_curve(s, pc, FIT_IMAGE_SAMPLES * (n > 1 ? n - 1 : 1), &local);
  if (local != 0 || sc == nullptr) {
    spl_curve_destroy(&sc);
    if (status != nullptr && local != 0) *status = local;
    return local != 0 ? 1 : 4;
  }
  // If the caller does not ask for the parameter curve, the guard still owns it and destroys it on
  // return.
  if (param_curve != nullptr) *param_curve = spl_ccurve_from_curve(pguard.release());
  if (space_curve != nullptr) *space_curve = spl_ccurve_from_curve(sc);
  else spl_curve_destroy(&sc);
  return removed > 0 ? 2 : 0;
}
