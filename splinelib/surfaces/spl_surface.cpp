// Surface records: the control net, making and releasing surfaces, arrays in and out, the pool
// of single-span work surfaces, point grids, boxes, copies and parameter changes.

#include <cmath>
#include <cstring>
#include <utility>

#include "splinelib/surfaces/spl_surface_internal.h"

using namespace spl_detail;

namespace {

// Index range of the net's columns for a direction: phantoms from 1 - degree, point columns
// 0 .. degree + spans - 1 and the end node at index spans.
void net_range(int degree, int spans, int *lo, int *hi) {
  *lo = degree > 0 ? 1 - degree : 0;
  *hi = degree + spans - 1;
  // At degree 0 the point columns stop at spans - 1, so the range is stretched by one to keep the
  // end node.
  if (*hi < spans) *hi = spans;
}

// Once the first row holds the u knots and the first column the v knots, every column shares
// its edge node's u knot and every row its edge node's v knot.
void net_spread_edge_knots(SplNetNode *origin) {
  // Sharing the pointer, not the value, is what lets one write through an edge node move the knot
  // for a whole column. Reparametrising and the surface pool rely on this.
  for (SplNetNode *c = origin; c != nullptr; c = c->next_u)
    for (SplNetNode *n = c->next_v; n != nullptr; n = n->next_v) n->u_knot = c->u_knot;
  for (SplNetNode *r = origin; r != nullptr; r = r->next_v)
    for (SplNetNode *n = r->next_u; n != nullptr; n = n->next_u) n->v_knot = r->v_knot;
}

}  // namespace

namespace spl_detail {

void SurfArrays::reserve(int du, int dv, int nu, int nv, int w) {
  degree_u = du;
  degree_v = dv;
  spans_u = nu;
  spans_v = nv;
  width = w;
  int uc = u_count() + 2, vc = v_count() + 2, pc = columns() * rows() * width;
  // If one buffer is too small all three are replaced and their contents dropped, so the arrays
  // must be filled after this call. Otherwise the larger buffers stay and the capacities keep
  // their real sizes.
  if (uc > u_cap || vc > v_cap || pc > p_cap) {
    release();
    degree_u = du;
    degree_v = dv;
    spans_u = nu;
    spans_v = nv;
    width = w;
    u_knots = spl_alloc_doubles(uc);
    u_cap = uc;
    v_knots = spl_alloc_doubles(vc);
    v_cap = vc;
    points = spl_alloc_doubles(pc > 0 ? pc : 1);
    p_cap = pc > 0 ? pc : 1;
  }
}

void SurfArrays::release() {
  // The buffers are freed by capacity, not by the current counts, because reserve may have kept a
  // buffer larger than the present shape needs.
  if (u_knots != nullptr) spl_free_doubles(&u_knots, u_cap);
  if (v_knots != nullptr) spl_free_doubles(&v_knots, v_cap);
  if (points != nullptr) spl_free_doubles(&points, p_cap);
  u_cap = v_cap = p_cap = 0;
}

// Flattens the net into arrays, column by column, with rational points always in homogeneous form.
// surf_write_arrays is the way back and undoes the weight multiplication where the surface's form
// calls for it.
void surf_read_arrays(const SplSurface *s, SurfArrays &a) {
  int w = surf_width(s);
  a.reserve(s->degree_u, s->degree_v, s->span_count_u, s->span_count_v, w);
  SplNetNode *origin = net_origin(s);
  int k = 0;
  for (SplNetNode *n = origin; n != nullptr && k < a.u_count(); n = n->next_u) a.u_knots[k++] = *n->u_knot;
  k = 0;
  for (SplNetNode *n = origin; n != nullptr && k < a.v_count(); n = n->next_v) a.v_knots[k++] = *n->v_knot;
  bool to_h = surf_rational(s) && !surf_homogeneous(s);
  SplNetNode *col = s->first_corner;
  for (int i = 0; i < a.columns() && col != nullptr; ++i, col = col->next_u) {
    SplNetNode *n = col;
    for (int j = 0; j < a.rows() && n != nullptr; ++j, n = n->next_v) {
      double *p = a.at(i, j);
      std::memcpy(p, n->point, sizeof(double) * w);
      // The point (2, 3) with weight 4 becomes (8, 12, 4). The weight sits after the coordinates
      // and is not touched by the loop, so each coordinate sees the same factor.
      if (to_h)
        for (int c = 0; c < s->dimension; ++c) p[c] *= p[s->dimension];
    }
  }
}

void surf_arrays_transpose(SurfArrays &a) {
  int cols = a.columns(), rows = a.rows(), w = a.width;
  Scratch<512> tmp(cols * rows * w);
  // The points are copied out first because source and target places overlap. With 3 columns and 2
  // rows, column 1 row 0 moves from index 1 * 2 + 0 = 2 to index 0 * 3 + 1 = 1.
  std::memcpy(tmp.get(), a.points, sizeof(double) * cols * rows * w);
  for (int i = 0; i < cols; ++i)
    for (int j = 0; j < rows; ++j)
      std::memcpy(a.points + (static_cast<long>(j) * cols + i) * w,
                  tmp.get() + (static_cast<long>(i) * rows + j) * w, sizeof(double) * w);
  std::swap(a.degree_u, a.degree_v);
  std::swap(a.spans_u, a.spans_v);
  std::swap(a.u_knots, a.v_knots);
  // The capacities must travel with their buffers, since release frees each buffer by its
  // capacity.
  std::swap(a.u_cap, a.v_cap);
}

// Frees the knots first, while the edge links that lead to them still exist, then the nodes row by
// row. The record itself stays, with its corners and cursor null, and a second call returns at
// once.
void net_release(SplSurface *s) {
  if (s->first_corner == nullptr) return;
  int w = s->dimension > 0 ? surf_width(s) : 3;
  SplNetNode *origin = net_origin(s);
  // Each distinct knot value once: the last node of a run frees it.
  for (SplNetNode *n = origin; n != nullptr; n = n->next_u)
    if (n->u_knot != nullptr && (n->next_u == nullptr || n->next_u->u_knot != n->u_knot))
      spl_free_doubles(&n->u_knot, 1);
  // Walking the first column is enough for the v knots, because the other columns hold the same
  // pointers. Those copies dangle from here on and are not read again.
  for (SplNetNode *n = origin; n != nullptr; n = n->next_v)
    if (n->v_knot != nullptr && (n->next_v == nullptr || n->next_v->v_knot != n->v_knot))
      spl_free_doubles(&n->v_knot, 1);
  SplNetNode *row = origin;
  while (row != nullptr) {
    // The links to the next row and the next node are read before the node holding them is freed.
    SplNetNode *next_row = row->next_v;
    SplNetNode *n = row;
    while (n != nullptr) {
      SplNetNode *next = n->next_u;
      if (n->point != nullptr) spl_free_doubles(&n->point, w);
      void *block = n;
      spl_free(&block, sizeof(SplNetNode));
      n = next;
    }
    row = next_row;
  }
  s->first_corner = s->last_corner = s->cursor = nullptr;
}

// Counts the run of neighbouring nodes that hold the same knot pointer, the node itself included.
// Values are not compared, so two separately created knots of equal value count as different. In a
// run of three, each of its nodes gives 3.
int knot_multiplicity(SplNetNode *node, bool along_u) {
  double *k = along_u ? node->u_knot : node->v_knot;
  int m = 1;
  for (SplNetNode *n = along_u ? node->prev_u : node->prev_v;
       n != nullptr && (along_u ? n->u_knot : n->v_knot) == k; n = along_u ? n->prev_u : n->prev_v)
    ++m;
  for (SplNetNode *n = along_u ? node->next_u : node->next_v;
       n != nullptr && (along_u ? n->u_knot : n->v_knot) == k; n = along_u ? n->next_u : n->next_v)
    ++m;
  return m;
}

namespace {
// Knot pointers along the first row (column) from an array, equal neighbours sharing one value,
// then copied up the columns (along the rows).
void fill_knots(SplSurface *s, const double *uk, int nu, const double *vk, int nv, double tol) {
  SplNetNode *origin = net_origin(s);
  double *run = nullptr;
  int k = 0;
  for (SplNetNode *n = origin; n != nullptr && k < nu; n = n->next_u, ++k) {
    // Each knot is compared with the start of its run, not with its neighbour, so small steps
    // cannot add up. With tolerance 0.1, the values 0, 0.08, 0.16 give two knots: 0.08 joins 0 and
    // is stored as 0, while 0.16 starts a new one. The negated test also makes a NaN start a new
    // knot.
    if (run == nullptr || !(std::fabs(uk[k] - *run) <= tol)) run = spl_knot_create(uk[k]);
    n->u_knot = run;
  }
  run = nullptr;
  k = 0;
  for (SplNetNode *n = origin; n != nullptr && k < nv; n = n->next_v, ++k) {
    if (run == nullptr || !(std::fabs(vk[k] - *run) <= tol)) run = spl_knot_create(vk[k]);
    n->v_knot = run;
  }
  net_spread_edge_knots(origin);
}
}  // namespace

// Builds the complete new net in a temporary surface and only then gives up the old one, so an
// error while building leaves s as it was. Degrees and span counts come from the arrays;
// dimension, form, rationality and closure are kept from s, so a.width must match s.
void surf_write_arrays(SplSurface *s, const SurfArrays &a) {
  SplSurface *t = spl_surf_create(s->dimension, s->form, a.degree_u, a.degree_v, a.spans_u,
                                  a.spans_v, s->rational_u, s->rational_v, s->closure_u,
                                  s->closure_v);
  SurfaceGuard guard(t);
  // Zero tolerance joins exactly equal values only. Knots that were shared when the arrays were
  // read become shared again, and close but distinct ones stay apart.
  fill_knots(t, a.u_knots, a.u_count(), a.v_knots, a.v_count(), 0.0);
  bool from_h = surf_rational(s) && !surf_homogeneous(s);
  int w = a.width, dim = s->dimension;
  SplNetNode *col = t->first_corner;
  for (int i = 0; i < a.columns() && col != nullptr; ++i, col = col->next_u) {
    SplNetNode *n = col;
    for (int j = 0; j < a.rows() && n != nullptr; ++j, n = n->next_v) {
      const double *p = a.points + (static_cast<long>(i) * a.rows() + j) * w;
      std::memcpy(n->point, p, sizeof(double) * w);
      if (from_h) {
        double wt = p[dim];
        // The point (8, 12) with weight 4 goes back to (2, 3), and the weight stays 4. A zero
        // weight leaves the coordinates as they are.
        double inv = wt != 0.0 ? 1.0 / wt : 1.0;
        for (int c = 0; c < dim; ++c) n->point[c] *= inv;
      }
    }
  }
  spl_aux_release(&s->aux);
  net_release(s);
  s->degree_u = t->degree_u;
  s->degree_v = t->degree_v;
  s->span_count_u = t->span_count_u;
  s->span_count_v = t->span_count_v;
  s->first_corner = t->first_corner;
  s->last_corner = t->last_corner;
  s->cursor = t->first_corner;
  // The net now belongs to s. With its corners cleared, destroying t frees its record and box but
  // not the nodes.
  t->first_corner = t->last_corner = t->cursor = nullptr;
  spl_surf_destroy(&t);
  // The temporary is already gone, so the guard has to let go of it before it leaves scope.
  guard.release();
  // The old box described the old points; recomputing it comes last because it walks the new net.
  spl_surf_box(s);
}

}  // namespace spl_detail

// ---------------------------------------------------------------------------------------------
// Records

SplSurface *spl_surf_create(int dimension, int form, int degree_u, int degree_v,
                            int span_count_u, int span_count_v, int rational_u, int rational_v,
                            int closure_u, int closure_v) {
  // Degrees and span counts are raised to their least usable values, so callers that need the real
  // shape must read it from the record and not from their own arguments.
  if (degree_u < 0) degree_u = 0;
  if (degree_v < 0) degree_v = 0;
  if (span_count_u < 1) span_count_u = 1;
  if (span_count_v < 1) span_count_v = 1;
  SplSurface *s = spl_surface_record_alloc();
  s->dimension = dimension;
  s->form = form;
  s->degree_u = degree_u;
  s->degree_v = degree_v;
  s->span_count_u = span_count_u;
  s->span_count_v = span_count_v;
  s->rational_u = rational_u;
  s->rational_v = rational_v;
  s->closure_u = closure_u;
  s->closure_v = closure_v;
  // From here on an error frees the record together with whatever has been attached to it, which
  // is why the first node is hooked in as soon as it exists.
  SurfaceGuard guard(s);
  int w = surf_width(s);
  s->box = spl_box_create(dimension > 0 ? dimension : 1);
  int ulo, uhi, vlo, vhi;
  net_range(degree_u, span_count_u, &ulo, &uhi);
  net_range(degree_v, span_count_v, &vlo, &vhi);
  int cols = uhi - ulo + 1, rows = vhi - vlo + 1;
  int pcols = degree_u + span_count_u, prows = degree_v + span_count_v;
  // Rows are built bottom up; each node links to its left and lower neighbours as it is made,
  // so an unwinding error finds the part built so far reachable from the first node.
  SplNetNode *row_start = nullptr;
  for (int j = 0; j < rows; ++j) {
    SplNetNode *below = row_start;
    SplNetNode *left = nullptr;
    SplNetNode *first = nullptr;
    for (int i = 0; i < cols; ++i) {
      SplNetNode *n = spl_net_node_create(nullptr, left, nullptr, below, nullptr, nullptr, nullptr);
      if (s->first_corner == nullptr) s->first_corner = n;  // provisional: the net's origin
      int ii = i + ulo, jj = j + vlo;
      // Phantom nodes carry knots but no point. Other loops start at first_corner and stop at the
      // first null point, so this is what bounds them. For degree 3 with 2 spans, indices 0 to 4
      // get points and -2 and -1 do not.
      if (ii >= 0 && jj >= 0 && ii < pcols && jj < prows) n->point = spl_alloc_doubles(w);
      if (first == nullptr) first = n;
      left = n;
      if (below != nullptr) below = below->next_u;
    }
    row_start = first;
  }
  SplNetNode *origin = s->first_corner;
  // The provisional corner moves past the phantoms: for degree 3 that is two steps along u, and
  // likewise along v. The last corner lies span_count steps further, at the end of the parameter
  // range, which for degrees above 1 is not the last point column.
  s->first_corner = net_step_v(net_step_u(origin, -ulo), -vlo);
  s->last_corner = net_step_v(net_step_u(s->first_corner, span_count_u), span_count_v);
  s->cursor = s->first_corner;
  // The nodes leave here with null knots. The caller has to supply them before anything reads a
  // parameter.
  return guard.release();
}

// Takes the surface by the address of the caller's pointer and sets that pointer to null, so a
// repeated call does nothing.
int spl_surf_destroy(SplSurface **p) {
  if (p == nullptr || *p == nullptr) return 0;
  SplSurface *s = *p;
  int dim = s->dimension > 0 ? s->dimension : 3;
  if (s->box != nullptr) spl_box_destroy(&s->box, dim);
  spl_aux_release(&s->aux);
  if (s->dimension <= 0) s->dimension = 3;
  net_release(s);
  s->lead = 0;
  void *block = s;
  spl_free(&block, sizeof(SplSurface));
  *p = nullptr;
  return 0;
}

SplSurface *spl_surf_create_patch(int dimension, int form, int degree_u, int degree_v,
                                  int rational_u, int rational_v, int closure_u, int closure_v) {
  SplSurface *s = spl_surf_create(dimension, form, degree_u, degree_v, 1, 1, rational_u,
                                  rational_v, closure_u, closure_v);
  SurfaceGuard guard(s);
  int nu = 2 * s->degree_u, nv = 2 * s->degree_v;
  Scratch<64> uk(nu + 1), vk(nv + 1);
  // Degree 3 gives three start values and three end values. fill_knots turns them into just two
  // shared knots per direction, so spl_surf_pool_get can reset the range with one write at each
  // end.
  for (int i = 0; i < nu; ++i) uk[i] = i < s->degree_u ? SPL_SPAN_START : SPL_SPAN_END;
  for (int j = 0; j < nv; ++j) vk[j] = j < s->degree_v ? SPL_SPAN_START : SPL_SPAN_END;
  if (nu == 0) { uk[0] = SPL_SPAN_START; uk[1 > nu ? 0 : 0] = SPL_SPAN_START; }
  fill_knots(s, uk.get(), nu > 0 ? nu : 1, vk.get(), nv > 0 ? nv : 1, 0.0);
  return guard.release();
}

// Makes a surface whose u knots follow one curve and v knots the other, along with their degrees,
// rationality and closure. The control points are left for the caller to fill in.
SplSurface *spl_surf_tensor_knots(int dimension, SplCurve *curve_u, SplCurve *curve_v) {
  if (curve_u == nullptr || curve_v == nullptr) return nullptr;
  SplSurface *s = spl_surf_create(dimension, 0, curve_u->degree, curve_v->degree,
                                  curve_u->span_count, curve_v->span_count, curve_u->rational,
                                  curve_v->rational, curve_u->closure, curve_v->closure);
  SurfaceGuard guard(s);
  // Copy the knot pointers' sharing: a new value where the curve starts a new run.
  SplNetNode *origin = net_origin(s);
  double *prev_src = nullptr, *run = nullptr;
  SplNetNode *n = origin;
  for (SplCurveNode *c = spl_curve_first_node(curve_u); c != nullptr && n != nullptr;
       c = c->next, n = n->next_u) {
    if (c->knot != prev_src) run = spl_knot_create(*c->knot);
    prev_src = c->knot;
    n->u_knot = run;
  }
  // Clearing both pointers makes the v direction begin with a knot of its own, so u and v cannot
  // share storage even when one curve is given for both.
  prev_src = run = nullptr;
  n = origin;
  for (SplCurveNode *c = spl_curve_first_node(curve_v); c != nullptr && n != nullptr;
       c = c->next, n = n->next_v) {
    if (c->knot != prev_src) run = spl_knot_create(*c->knot);
    prev_src = c->knot;
    n->v_knot = run;
  }
  net_spread_edge_knots(origin);
  return guard.release();
}

namespace {

// Stored knots of a direction from the caller's array: span boundaries only (ends clamped) or
// every stored knot.
void expand_knots(int degree, int spans, int interior, const double *in, double *out) {
  int count = 2 * degree + spans - 1;
  if (interior == 0) {
    for (int k = 0; k < count; ++k) out[k] = in[k];
    return;
  }
  // Degree 3 with 2 spans and boundaries 0, 1, 2 expands to 0, 0, 0, 1, 2, 2, 2. Column indices at
  // or below 0 take the first boundary, and those from spans upwards take the last.
  for (int k = 0; k < count; ++k) {
    int i = k + 1 - degree;  // column index
    if (i <= 0) out[k] = in[0];
    else if (i >= spans) out[k] = in[spans];
    else out[k] = in[i];
  }
}

// The net's knots from the caller's arrays of each direction (as expand_knots reads them).
void knots_from_arrays(SplSurface *s, int interior_u, const double *u_knots, int interior_v,
                       const double *v_knots) {
  // These counts match the column and row counts of a net with phantoms. A caller passing complete
  // knots must supply this many; one passing boundaries supplies span count plus one.
  int nu = 2 * s->degree_u + s->span_count_u - 1, nv = 2 * s->degree_v + s->span_count_v - 1;
  Scratch<128> uk(nu + 1), vk(nv + 1);
  expand_knots(s->degree_u, s->span_count_u, interior_u, u_knots, uk.get());
  expand_knots(s->degree_v, s->span_count_v, interior_v, v_knots, vk.get());
  // Values closer than the parameter tolerance are one knot (strictly closer).
  fill_knots(s, uk.get(), nu, vk.get(), nv, std::nextafter(g_spl_tol_param, 0.0));
}

// True when the points of one row or column lie within tolerance of its first point. Measuring
// from the first point keeps a slowly drifting line from passing as collapsed.
bool line_collapsed(SplSurface *s, SplNetNode *start, bool along_u) {
  int dim = s->dimension;
  bool h = surf_homogeneous(s);
  double first[8];
  // The local buffers hold at most 7 coordinates, so points of higher dimension are reported as
  // not collapsed.
  if (dim > 7) return false;
  auto plain = [&](const double *p, double *out) {
    // Homogeneous points are compared by position: (2, 4) with weight 2 and (1, 2) with weight 1
    // are the same place.
    for (int c = 0; c < dim; ++c) out[c] = h && p[dim] != 0.0 ? p[c] / p[dim] : p[c];
  };
  plain(start->point, first);
  for (SplNetNode *n = along_u ? start->next_u : start->next_v; n != nullptr && n->point != nullptr;
       n = along_u ? n->next_u : n->next_v) {
    double q[8];
    plain(n->point, q);
    if (spl_vec_distance_sq(first, q, dim) > g_spl_tol_point_sq) return false;
  }
  return true;
}

bool lines_coincide(SplSurface *s, SplNetNode *a, SplNetNode *b, bool along_u) {
  int dim = s->dimension;
  // The two lines are walked in step and compared pair by pair, so the same points in opposite
  // order do not coincide. The walk ends with the first missing node or point.
  for (; a != nullptr && b != nullptr && a->point != nullptr && b->point != nullptr;
       a = along_u ? a->next_u : a->next_v, b = along_u ? b->next_u : b->next_v)
    if (spl_vec_distance_sq(a->point, b->point, dim) > g_spl_tol_point_sq) return false;
  return true;
}

}  // namespace

void spl_surf_set_boundary_flags(SplSurface *s) {
  if (s == nullptr) return;
  SplNetNode *c0 = s->first_corner;
  // The last point column is found by counting, since last_corner marks the end of the parameter
  // range. For degree 3 with 2 spans the column wanted is 4, while last_corner is at 2.
  SplNetNode *c1 = net_step_u(c0, surf_columns(s) - 1);
  SplNetNode *r1 = net_step_v(c0, surf_rows(s) - 1);
  // u boundaries are the first and last point columns (walked along v).
  s->boundary_flags_u = (line_collapsed(s, c0, false) ? 1 : 0) | (line_collapsed(s, c1, false) ? 2 : 0);
  // Bit 1 stands for the first line and bit 2 for the last, so a surface pinched to a point at
  // both ends gets 3.
  s->boundary_flags_v = (line_collapsed(s, c0, true) ? 1 : 0) | (line_collapsed(s, r1, true) ? 2 : 0);
}

void spl_surf_update_closure(SplSurface *s) {
  if (s == nullptr) return;
  SplNetNode *c0 = s->first_corner;
  SplNetNode *c1 = net_step_u(c0, surf_columns(s) - 1);
  SplNetNode *r1 = net_step_v(c0, surf_rows(s) - 1);
  // A collapsed first column is ruled out, because two columns shrunk to the same point would
  // otherwise count as closed. Whatever closure was set before is overwritten with 0 or 1.
  s->closure_u = (!line_collapsed(s, c0, false) && lines_coincide(s, c0, c1, false)) ? 1 : 0;
  s->closure_v = (!line_collapsed(s, c0, true) && lines_coincide(s, c0, r1, true)) ? 1 : 0;
}

// Takes points column by column with the weight stored inside each point, and works out the
// closure from the geometry. spl_surf_from_arrays_weighted differs on all three counts: rows
// first, separate weights, closure given by the caller.
SplSurface *spl_surf_from_arrays(int dimension, int form, int degree_u, int degree_v,
                                 int span_count_u, int span_count_v, int interior_knots_u,
                                 int interior_knots_v, int rational_u, int rational_v,
                                 const double *points, const double *u_knots,
                                 const double *v_knots) {
  if (points == nullptr || u_knots == nullptr || v_knots == nullptr || dimension < 1) return nullptr;
  SplSurface *s = spl_surf_create(dimension, form, degree_u, degree_v, span_count_u, span_count_v,
                                  rational_u, rational_v, 0, 0);
  SurfaceGuard guard(s);
  int w = surf_width(s), rows = surf_rows(s);
  SplNetNode *col = s->first_corner;
  // With 5 rows, column 1 row 2 is read from point 1 * 5 + 2 = 7. The point array must follow the
  // degrees and span counts as spl_surf_create settled them.
  for (int i = 0; col != nullptr && col->point != nullptr; ++i, col = col->next_u) {
    int j = 0;
    for (SplNetNode *n = col; n != nullptr && n->point != nullptr; n = n->next_v, ++j)
      std::memcpy(n->point, points + (static_cast<long>(i) * rows + j) * w, sizeof(double) * w);
  }
  knots_from_arrays(s, interior_knots_u, u_knots, interior_knots_v, v_knots);
  // Flags, closure and box are derived from the points, so they come after the points have been
  // copied in.
  spl_surf_set_boundary_flags(s);
  spl_surf_update_closure(s);
  spl_surf_box(s);
  return guard.release();
}

SplSurface *spl_surf_from_arrays_weighted(int dimension, int form, int degree_u, int degree_v,
                                          int span_count_u, int span_count_v,
                                          int interior_knots_u, int interior_knots_v,
                                          int rational_u, int rational_v, const double *points,
                                          const double *weights, int closure_u, int closure_v,
                                          const double *u_knots, const double *v_knots) {
  if (points == nullptr || u_knots == nullptr || v_knots == nullptr || dimension < 1) return nullptr;
  SplSurface *s = spl_surf_create(dimension, form, degree_u, degree_v, span_count_u, span_count_v,
                                  rational_u, rational_v, closure_u, closure_v);
  SurfaceGuard guard(s);
  bool rat = surf_rational(s);
  // A rational surface cannot be filled without weights. The guard frees the surface made so far
  // on this return.
  if (rat && weights == nullptr) return nullptr;
  int cols = surf_columns(s);
  SplNetNode *col = s->first_corner;
  for (int i = 0; col != nullptr && col->point != nullptr; ++i, col = col->next_u) {
    int j = 0;
    for (SplNetNode *n = col; n != nullptr && n->point != nullptr; n = n->next_v, ++j) {
      // Here u runs fastest: with 4 columns, column 1 row 2 is entry 2 * 4 + 1 = 9 in both the
      // points and the weights.
      long idx = static_cast<long>(j) * cols + i;
      std::memcpy(n->point, points + idx * dimension, sizeof(double) * dimension);
      if (rat) n->point[dimension] = weights[idx];
    }
  }
  knots_from_arrays(s, interior_knots_u, u_knots, interior_knots_v, v_knots);
  spl_surf_set_boundary_flags(s);
  spl_surf_box(s);
  return guard.release();
}

// Writes the points row by row with u fastest, just as stored, so homogeneous coordinates are not
// divided by their weight. Any output may be null and is then skipped.
int spl_surf_to_arrays(const SplSurface *s, double *points, double *weights, double *u_knots,
                       double *v_knots) {
  if (s == nullptr) return 0;
  int dim = s->dimension, cols = surf_columns(s);
  // Points in the plane are written with three coordinates, the third a constant. Point 4 of a 2D
  // surface therefore starts at entry 12, and the array must be sized for three.
  int stride = dim == 2 ? 3 : dim;
  SplNetNode *row = s->first_corner;
  for (int j = 0; row != nullptr && row->point != nullptr; ++j, row = row->next_v) {
    int i = 0;
    for (SplNetNode *n = row; n != nullptr && n->point != nullptr; n = n->next_u, ++i) {
      long idx = static_cast<long>(j) * cols + i;
      if (points != nullptr) {
        std::memcpy(points + idx * stride, n->point, sizeof(double) * dim);
        if (dim == 2) points[idx * stride + 2] = SPL_ARRAY_THIRD_COORD;
      }
      if (weights != nullptr) weights[idx] = surf_rational(s) ? n->point[dim] : SPL_DEFAULT_WEIGHT;
    }
  }
  SplNetNode *origin = net_origin(s);
  if (u_knots != nullptr) {
    int k = 0;
    // The net stores one knot fewer at each end than a full knot vector. The stored 0, 0, 0, 1, 2,
    // 2, 2 of degree 3 with 2 spans is written as 0, 0, 0, 0, 1, 2, 2, 2, 2.
    u_knots[k++] = *origin->u_knot;
    for (SplNetNode *n = origin; n != nullptr; n = n->next_u) u_knots[k++] = *n->u_knot;
    if (k < 2 * s->degree_u + s->span_count_u + 1) u_knots[k++] = u_end(s);
  }
  if (v_knots != nullptr) {
    int k = 0;
    v_knots[k++] = *origin->v_knot;
    for (SplNetNode *n = origin; n != nullptr; n = n->next_v) v_knots[k++] = *n->v_knot;
    if (k < 2 * s->degree_v + s->span_count_v + 1) v_knots[k++] = v_end(s);
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// The pool of single-span work surfaces

namespace {
constexpr int SURF_POOL_DEGREES = SPL_POOL_MAX_DEGREE + 1;
constexpr int SURF_POOL_WIDTHS = SPL_POOL_MAX_WIDTH + 1;
constexpr int SURF_POOL_SLOTS = SURF_POOL_DEGREES * SURF_POOL_DEGREES * SURF_POOL_WIDTHS;
// One list of idle surfaces per pair of degrees and point width. The width counts the weight, so a
// rational 3D patch and a plain 4D patch share a slot.
SplSurface *g_spl_surf_pool_heads[SURF_POOL_SLOTS];
int g_spl_surf_pool_counts[SURF_POOL_SLOTS];
// Nonzero until the first use has emptied the lists, which also tells spl_surf_pool_flush that
// there is nothing of its own to free.
int g_spl_surf_pool_uncleared = 1;
int g_spl_surf_pool_registered = 0;

void surf_pool_clear_if_needed() {
  if (g_spl_surf_pool_uncleared == 0) return;
  for (int i = 0; i < SURF_POOL_SLOTS; ++i) {
    g_spl_surf_pool_heads[i] = nullptr;
    g_spl_surf_pool_counts[i] = 0;
  }
  g_spl_surf_pool_uncleared = 0;
}

int surf_pool_slot(int du, int dv, int n) {
  if (du < 0 || dv < 0 || du > SPL_POOL_MAX_DEGREE || dv > SPL_POOL_MAX_DEGREE || n < 0 ||
      n > SPL_POOL_MAX_WIDTH)
    return -1;
  // Every combination in range gets its own index. If there were 4 degrees and 5 widths, degrees 1
  // and 2 with width 3 would give (1 * 4 + 2) * 5 + 3 = 33. Shapes outside the limits give -1 and
  // are not pooled.
  return (du * SURF_POOL_DEGREES + dv) * SURF_POOL_WIDTHS + n;
}

// While a surface is idle its box field holds the next surface in the list, so the field must not
// be used as a box until the surface has been taken out.
SplSurface *pool_link(SplSurface *s) { return reinterpret_cast<SplSurface *>(s->box); }

int spl_surf_pool_at_exit() {
  spl_surf_pool_flush();
  // Clearing the mark lets a later spl_surf_pool_put register the handler again.
  g_spl_surf_pool_registered = 0;
  return 0;
}
}  // namespace

// Hands out a single-span surface over the standard span, from the pool if one of that shape is
// idle and newly made otherwise. A reused surface still holds the point values of its last use, so
// the caller has to write its own.
SplSurface *spl_surf_pool_get(int degree_u, int degree_v, int rational_u, int rational_v,
                              int dimension) {
  surf_pool_clear_if_needed();
  int n = dimension + ((rational_u != 0 || rational_v != 0) ? 1 : 0);
  int slot = surf_pool_slot(degree_u, degree_v, n);
  SplSurface *s = nullptr;
  if (slot >= 0 && g_spl_surf_pool_heads[slot] != nullptr) {
    s = g_spl_surf_pool_heads[slot];
    // The link is read before the box field is given a real box again.
    g_spl_surf_pool_heads[slot] = pool_link(s);
    s->box = nullptr;
    --g_spl_surf_pool_counts[slot];
    s->box = spl_box_pool_get(dimension);
    // An idle surface carries its point width as its dimension; the true dimension and rationality
    // come back here.
    s->dimension = dimension;
    s->rational_u = rational_u;
    s->rational_v = rational_v;
    s->aux = nullptr;
  } else {
    s = spl_surf_create_patch(dimension, 0, degree_u, degree_v, rational_u, rational_v, 0, 0);
  }
  *s->first_corner->u_knot = SPL_SPAN_START;
  *s->first_corner->v_knot = SPL_SPAN_START;
  *s->last_corner->u_knot = SPL_SPAN_END;
  *s->last_corner->v_knot = SPL_SPAN_END;
  s->form = 0;
  s->cursor = s->first_corner;
  return s;
}

// Takes the surface over and clears the caller's pointer, whether it is kept or destroyed. Other
// pointers to it must not be used afterwards.
int spl_surf_pool_put(SplSurface **p) {
  if (p == nullptr || *p == nullptr) return 0;
  surf_pool_clear_if_needed();
  if (g_spl_surf_pool_registered == 0) {
    spl_at_exit(spl_surf_pool_at_exit);
    g_spl_surf_pool_registered = 1;
  }
  SplSurface *s = *p;
  int n = surf_width(s);
  int slot = surf_pool_slot(s->degree_u, s->degree_v, n);
  // A surface is kept only if its shape has a slot, that slot is not full and it has one span each
  // way, because spl_surf_pool_get resets nothing but the two ends of the range.
  if (slot < 0 || g_spl_surf_pool_counts[slot] >= SPL_POOL_PER_SHAPE || s->span_count_u != 1 ||
      s->span_count_v != 1) {
    spl_surf_destroy(p);
    return 0;
  }
  // The box has to go back while dimension still has its real value and before the field is reused
  // as the list link.
  spl_box_pool_put(&s->box, s->dimension);
  spl_aux_release(&s->aux);
  s->box = reinterpret_cast<SplBox *>(g_spl_surf_pool_heads[slot]);
  g_spl_surf_pool_heads[slot] = s;
  s->rational_u = s->rational_v = 0;
  s->form = 0;
  // With the rational flags cleared, a dimension equal to the width keeps the computed point size
  // unchanged. A rational 3D patch idles as plain 4D, so destroying it from the pool still frees 4
  // doubles per point.
  s->dimension = n;
  ++g_spl_surf_pool_counts[slot];
  *p = nullptr;
  return 0;
}

int spl_surf_pool_flush() {
  if (g_spl_surf_pool_uncleared != 0) {
    surf_pool_clear_if_needed();
    spl_box_pool_flush();
    return 0;
  }
  for (int i = 0; i < SURF_POOL_SLOTS; ++i) {
    while (g_spl_surf_pool_heads[i] != nullptr) {
      SplSurface *s = g_spl_surf_pool_heads[i];
      g_spl_surf_pool_heads[i] = pool_link(s);
      // spl_surf_destroy would take the list link for a box and free it, so the link is cleared
      // first.
      s->box = nullptr;
      spl_surf_destroy(&s);
    }
    g_spl_surf_pool_counts[i] = 0;
  }
  spl_box_pool_flush();
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Point grids

SplGridNode *spl_grid_create_nodes(int columns, int rows, int dimension) {
  // An empty grid has no corner node, so null is also a regular result here and not just an error.
  if (columns < 1 || rows < 1) return nullptr;
  SplGridNode *corner = nullptr, *below_row = nullptr;
  for (int j = 0; j < rows; ++j) {
    SplGridNode *left = nullptr, *below = below_row, *first = nullptr;
    for (int i = 0; i < columns; ++i) {
      auto *g = static_cast<SplGridNode *>(spl_alloc(sizeof(SplGridNode)));
      *g = SplGridNode{nullptr, left, nullptr, below, nullptr};
      // Each new node is linked both ways with its left and lower neighbours. Walking below along
      // with the column keeps the two rows aligned.
      if (left != nullptr) left->right = g;
      if (below != nullptr) below->up = g;
      if (corner == nullptr) corner = g;
      g->vector = spl_alloc_doubles(dimension > 0 ? dimension : 1);
      spl_vec_zero(g->vector, dimension > 0 ? dimension : 1);
      if (first == nullptr) first = g;
      left = g;
      if (below != nullptr) below = below->right;
    }
    below_row = first;
  }
  return corner;
}

// Accepts any node of the grid and finds the lower left one itself. The dimension must be the one
// the grid was created with, since it gives the size of each vector being freed.
void spl_grid_free_nodes(SplGridNode **corner, int dimension) {
  if (corner == nullptr || *corner == nullptr) return;
  SplGridNode *row = *corner;
  while (row->left != nullptr) row = row->left;
  while (row->down != nullptr) row = row->down;
  while (row != nullptr) {
    SplGridNode *next_row = row->up;
    SplGridNode *g = row;
    while (g != nullptr) {
      SplGridNode *next = g->right;
      // Neighbours that are still alive lose their link to this node before it is freed, so no
      // remaining node points at released memory.
      if (g->up != nullptr) g->up->down = nullptr;
      if (g->right != nullptr) g->right->left = nullptr;
      if (g->vector != nullptr) spl_free_doubles(&g->vector, dimension > 0 ? dimension : 1);
      void *block = g;
      spl_free(&block, sizeof(SplGridNode));
      g = next;
    }
    row = next_row;
  }
  *corner = nullptr;
}

SplPointGrid *spl_grid_create(int columns, int rows, int dimension) {
  auto *grid = static_cast<SplPointGrid *>(spl_alloc(sizeof(SplPointGrid)));
  *grid = SplPointGrid{dimension, columns, rows, nullptr, nullptr, nullptr};
  // Destroys the half-built grid if a later allocation unwinds. Clearing its pointer just before
  // the return hands the finished grid to the caller.
  struct Holder {
    SplPointGrid *g;
    ~Holder() {
      if (g != nullptr) spl_grid_destroy(&g);
    }
  } holder{grid};
  grid->corner = spl_grid_create_nodes(columns, rows, dimension);
  SplGridNode *far = grid->corner;
  // Counting from 1 makes columns - 1 steps, so a single column stays at the corner. A null corner
  // leaves far null as well.
  for (int i = 1; far != nullptr && i < columns; ++i) far = far->right;
  for (int j = 1; far != nullptr && j < rows; ++j) far = far->up;
  grid->far_corner = far;
  grid->box = spl_box_create(dimension > 0 ? dimension : 1);
  holder.g = nullptr;
  return grid;
}

int spl_grid_destroy(SplPointGrid **p) {
  if (p == nullptr || *p == nullptr) return 0;
  SplPointGrid *g = *p;
  spl_grid_free_nodes(&g->corner, g->dimension);
  spl_box_destroy(&g->box, g->dimension > 0 ? g->dimension : 1);
  void *block = g;
  spl_free(&block, sizeof(SplPointGrid));
  *p = nullptr;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Boxes, copies, parameters

int spl_surf_box(SplSurface *s) {
  if (s == nullptr || s->dimension < 1) return 0;
  int dim = s->dimension;
  if (s->box == nullptr) s->box = spl_box_create(dim);
  bool h = surf_homogeneous(s);
  bool first = true;
  for (SplNetNode *col = s->first_corner; col != nullptr && col->point != nullptr; col = col->next_u)
    for (SplNetNode *n = col; n != nullptr && n->point != nullptr; n = n->next_v)
      for (int c = 0; c < dim; ++c) {
        double x = n->point[c];
        // Homogeneous coordinates are divided by the weight to get positions; with a zero weight
        // the stored value is used.
        if (h && n->point[dim] != 0.0) x /= n->point[dim];
        if (first || x < s->box->min[c]) s->box->min[c] = x;
        if (first || x > s->box->max[c]) s->box->max[c] = x;
        // The flag falls only after the last coordinate of the first point, so each coordinate's
        // minimum and maximum start from a real value and not from the old box.
        if (c == dim - 1) first = false;
      }
  spl_aux_release(&s->aux);
  return 1;
}

// Boxes the control points of the one span the cursor stands on, so the cursor must be placed
// first. The given box is overwritten, or a new one is made if it is null. Without a surface or
// cursor, box comes back unchanged.
SplBox *spl_surf_span_box(SplSurface *s, SplBox *box) {
  if (s == nullptr || s->cursor == nullptr) return box;
  int dim = s->dimension;
  if (box == nullptr) box = spl_box_create(dim);
  bool h = surf_homogeneous(s);
  bool first = true;
  SplNetNode *col = s->cursor;
  // The span uses degree + 1 columns and rows starting at the cursor: 16 points for a bicubic
  // surface.
  for (int a = 0; a <= s->degree_u && col != nullptr; ++a, col = col->next_u) {
    SplNetNode *n = col;
    for (int b = 0; b <= s->degree_v && n != nullptr; ++b, n = n->next_v)
      for (int c = 0; c < dim; ++c) {
        double x = n->point[c];
        if (h && n->point[dim] != 0.0) x /= n->point[dim];
        if (first || x < box->min[c]) box->min[c] = x;
        if (first || x > box->max[c]) box->max[c] = x;
        if (c == dim - 1) first = false;
      }
  }
  return box;
}

namespace {
// Fresh knots along b's edge in one direction (next, knot: that direction's link and knot) with
// the values along a's; nodes that share a knot in a share one in b.
void copy_edge_knots(SplNetNode *a, SplNetNode *b, SplNetNode *SplNetNode::*next,
                     double *SplNetNode::*knot) {
  // Runs are recognised by pointer. A new knot is made when a's pointer changes, even if the value
  // happens to be the same.
  double *prev = nullptr, *run = nullptr;
  for (; a != nullptr && b != nullptr; a = a->*next, b = b->*next) {
    if (a->*knot != prev) run = spl_knot_create(*(a->*knot));
    prev = a->*knot;
    b->*knot = run;
  }
}

// The knot values along a's edge in one direction into b's existing knots.
void copy_edge_knot_values(SplNetNode *a, SplNetNode *b, SplNetNode *SplNetNode::*next,
                           double *SplNetNode::*knot) {
  // Values are written through b's own pointers, so b's nodes must share knots in the same pattern
  // as a's. Where they share more, the last value written stands.
  for (; a != nullptr && b != nullptr; a = a->*next, b = b->*next) *(b->*knot) = *(a->*knot);
}

// A new surface of src's shape with its knots copied, sharing kept.
SplSurface *surf_create_like(SplSurface *src) {
  SplSurface *dst = spl_surf_create(src->dimension, src->form, src->degree_u, src->degree_v,
                                    src->span_count_u, src->span_count_v, src->rational_u,
                                    src->rational_v, src->closure_u, src->closure_v);
  SurfaceGuard guard(dst);
  SplNetNode *so = net_origin(src), *dn = net_origin(dst);
  copy_edge_knots(so, dn, &SplNetNode::next_u, &SplNetNode::u_knot);
  copy_edge_knots(so, dn, &SplNetNode::next_v, &SplNetNode::v_knot);
  net_spread_edge_knots(dn);
  return guard.release();
}
}  // namespace

// Without dst a new surface is made; with one, its nodes and knots are reused and overwritten.
// Degrees and span counts are not copied, so a given dst must already have the shape of src and
// room for points of the same width.
SplSurface *spl_surf_copy(SplSurface *src, SplSurface *dst) {
  if (src == nullptr) return nullptr;
  if (dst == nullptr) {
    dst = surf_create_like(src);
  } else {
    dst->rational_u = src->rational_u;
    dst->rational_v = src->rational_v;
    dst->closure_u = src->closure_u;
    dst->closure_v = src->closure_v;
    dst->form = src->form;
    dst->dimension = src->dimension;
    copy_edge_knot_values(net_origin(src), net_origin(dst), &SplNetNode::next_u,
                          &SplNetNode::u_knot);
    copy_edge_knot_values(net_origin(src), net_origin(dst), &SplNetNode::next_v,
                          &SplNetNode::v_knot);
  }
  // Any auxiliary data of dst belonged to its former contents.
  spl_aux_release(&dst->aux);
  dst->boundary_flags_u = src->boundary_flags_u;
  dst->boundary_flags_v = src->boundary_flags_v;
  int w = surf_width(src);
  for (SplNetNode *a = src->first_corner, *b = dst->first_corner;
       a != nullptr && b != nullptr && a->point != nullptr; a = a->next_u, b = b->next_u)
    for (SplNetNode *x = a, *y = b; x != nullptr && y != nullptr && x->point != nullptr;
         x = x->next_v, y = y->next_v)
      std::memcpy(y->point, x->point, sizeof(double) * w);
  if (src->box != nullptr) {
    if (dst->box == nullptr) dst->box = spl_box_create(src->dimension);
    spl_box_copy(src->box, dst->box, src->dimension);
  }
  // The copy starts at its first span, wherever the cursor of src stands.
  dst->cursor = dst->first_corner;
  return dst;
}

// Transposes the surface in place by exchanging links and knot pointers in each node. No point
// moves in memory, both corners remain the right nodes, and a second call restores the original
// arrangement.
int spl_surf_swap_uv(SplSurface *s) {
  if (s == nullptr) return 0;
  for (SplNetNode *row = net_origin(s); row != nullptr;) {
    // The next row and the next node are fetched before the exchange, because afterwards next_u
    // leads where next_v did.
    SplNetNode *next_row = row->next_v;
    for (SplNetNode *n = row; n != nullptr;) {
      SplNetNode *next = n->next_u;
      std::swap(n->next_u, n->next_v);
      std::swap(n->prev_u, n->prev_v);
      std::swap(n->u_knot, n->v_knot);
      n = next;
    }
    row = next_row;
  }
  std::swap(s->degree_u, s->degree_v);
  std::swap(s->span_count_u, s->span_count_v);
  std::swap(s->rational_u, s->rational_v);
  std::swap(s->closure_u, s->closure_v);
  std::swap(s->boundary_flags_u, s->boundary_flags_v);
  spl_aux_release(&s->aux);
  return 1;
}

void spl_surf_ranges(const SplSurface *s, double u_range[2], double v_range[2]) {
  if (s == nullptr) return;
  if (u_range != nullptr) {
    u_range[0] = u_start(s);
    u_range[1] = u_end(s);
  }
  if (v_range != nullptr) {
    v_range[0] = v_start(s);
    v_range[1] = v_end(s);
  }
}

namespace {
// Applies f to every distinct knot value of a direction once.
template <typename F>
void for_each_knot(SplSurface *s, bool along_u, F f) {
  double *prev = nullptr;
  for (SplNetNode *n = net_origin(s); n != nullptr; n = along_u ? n->next_u : n->next_v) {
    double *k = along_u ? n->u_knot : n->v_knot;
    // Without this test a knot shared by three nodes would be changed three times. Comparing
    // pointers also keeps the test valid after f has altered the value.
    if (k != prev) f(k);
    prev = k;
  }
}

// Moves the knots of one direction so that the first stored one, phantoms included, lands on
// start. Spacing is kept: 2, 2, 4, 4 with start 5 becomes 5, 5, 7, 7.
int shift_dir(double start, SplSurface *s, bool along_u) {
  if (s == nullptr) return 0;
  spl_aux_release(&s->aux);
  SplNetNode *origin = net_origin(s);
  double *first = along_u ? origin->u_knot : origin->v_knot;
  double d = start - *first;
  // A shift below the tolerance sets the first knot exactly and leaves the others alone.
  if (std::fabs(d) < g_spl_tol_param) *first = start;
  else for_each_knot(s, along_u, [d](double *k) { *k += d; });
  return 1;
}

int reparam_dir(SplSurface *s, bool along_u, double a, double b, bool exact_ends) {
  if (s == nullptr) return 0;
  // Both ends are read before any knot changes, and the lambda works on copies, so rewriting the
  // end knots does not disturb the mapping of the rest.
  double us = along_u ? u_start(s) : v_start(s);
  double ue = along_u ? u_end(s) : v_end(s);
  double len = ue - us;
  // Refuses a range of zero length, which would divide by zero, and a NaN length, which fails the
  // comparison too.
  if (!(std::fabs(len) > 0.0)) return 0;
  // Mapping the range 0 to 4 onto 10 to 20 sends knot 1 to 12.5. Stored knots outside the range
  // follow the same line: -1 goes to 7.5.
  for_each_knot(s, along_u, [=](double *k) {
    double t = (*k - us) / len;
    *k = a * (1.0 - t) + b * t;
  });
  if (exact_ends) {
    if (along_u) {
      *s->first_corner->u_knot = a;
      *s->last_corner->u_knot = b;
    } else {
      *s->first_corner->v_knot = a;
      *s->last_corner->v_knot = b;
    }
  }
  return 1;
}
}  // namespace

int spl_surf_shift_u(double start, SplSurface *s) { return shift_dir(start, s, true); }
int spl_surf_shift_v(double start, SplSurface *s) { return shift_dir(start, s, false); }
int spl_surf_reparam_u(SplSurface *s, double a, double b) {
  if (s != nullptr) spl_aux_release(&s->aux);
  return reparam_dir(s, true, a, b, true);
}
int spl_surf_reparam_v(SplSurface *s, double a, double b) {
  if (s != nullptr) spl_aux_release(&s->aux);
  return reparam_dir(s, false, a, b, true);
}
// A zero in_v selects u and any other value selects v. Unlike the two functions above, the end
// knots keep what the formula gives.
int spl_surf_reparam(SplSurface *s, int in_v, double a, double b) {
  return reparam_dir(s, in_v == 0, a, b, false);
}

// ---------------------------------------------------------------------------------------------
// Export as full knot vectors and weighted points

namespace {
// One point for export: coordinates (first two exchanged when asked) multiplied by the weight
// unless already multiplied, then the weight.
void export_point(const double *p, int dim, int rational, int swap_xy, const double *origin,
                  const double *offset, double offset_scale, double *out) {
  double w = rational != 0 ? p[dim] : 1.0;
  for (int c = 0; c < dim; ++c) {
    // The value -1 marks points already multiplied by their weight. They are divided first so that
    // origin and offset act on real positions: (8, 12) with weight 4 and origin (1, 1) becomes (1,
    // 2), and is written as (4, 8) with weight 4.
    double x = rational == -1 && w != 0.0 ? p[c] / w : p[c];
    if (origin != nullptr) x -= origin[c];
    if (offset != nullptr && offset_scale != 0.0) x += offset_scale * offset[c];
    out[c] = rational != 0 ? x * w : x;
  }
  if (swap_xy != 0 && dim >= 2) std::swap(out[0], out[1]);
  if (rational != 0) out[dim] = w;
}
}  // namespace

// Any output may be null, so a first call can fetch just the knot count for sizing the arrays. The
// scale applies to the knots and not to the points.
int spl_curve_export_full(SplCurve *curve, int *knot_count, double *knots, double *points,
                          int swap_xy, double scale) {
  if (curve == nullptr) return 0;
  // A periodic curve is clamped on a copy, which leaves the caller's curve unchanged. The guard
  // frees the copy on the way out.
  SplCurve *copy = curve->closure == SPL_PERIODIC ? spl_curve_copy(curve, nullptr, nullptr) : nullptr;
  CurveGuard guard(copy);
  SplCurve *work = copy != nullptr ? copy : curve;
  if (copy != nullptr) {
    spl_curve_clamp_ends(work, 0);  // both ends
    work->closure = SPL_CLOSED;
  }
  // Degree 3 with 2 spans gives 9 knots: the 7 stored ones and one repeated at each end.
  int n = work->span_count + 2 * work->degree + 1;
  if (knot_count != nullptr) *knot_count = n;
  if (knots != nullptr) {
    int k = 0;
    SplCurveNode *first = spl_curve_first_node(work);
    knots[k++] = *first->knot * scale;
    for (SplCurveNode *c = first; c != nullptr && k < n - 1; c = c->next) knots[k++] = *c->knot * scale;
    knots[k] = knots[k - 1];
  }
  if (points != nullptr) {
    int w = work->dimension + (work->rational != 0 ? 1 : 0), i = 0;
    for (SplCurveNode *c = work->first_node; c != nullptr; c = c->next, ++i)
      export_point(c->point, work->dimension, work->rational, swap_xy, nullptr, nullptr, 0.0,
                   points + i * w);
  }
  return 1;
}

// Writes the surface in full form, with the weight behind the coordinates of each point if it is
// rational. Any of the outputs may be null. The origin is subtracted from each point and the
// scaled offset added.
int spl_surf_export_full(SplSurface *surface, const double *origin, int *knot_count_u,
                         double *u_knots, int *knot_count_v, double *v_knots, double *points,
                         const double *offset, double offset_scale) {
  if (surface == nullptr) return 0;
  SplSurface *copy = (surface->closure_u != 0 || surface->closure_v != 0)
                         ? spl_surf_copy(surface, nullptr)
                         : nullptr;
  SurfaceGuard guard(copy);
  SplSurface *work = copy != nullptr ? copy : surface;
  if (copy != nullptr) {
    if (work->closure_u != 0) {
      // The closed directions are trimmed to their own full range on the copy, then marked open.
      // The range is read from the copy at that moment, so v sees the result of the u trim.
      spl_surf_trim_u(u_start(work), u_end(work), work);
      work->closure_u = 0;
    }
    if (work->closure_v != 0) {
      spl_surf_trim_v(v_start(work), v_end(work), work);
      work->closure_v = 0;
    }
  }
  int nu = 2 * work->degree_u + work->span_count_u + 1;
  int nv = 2 * work->degree_v + work->span_count_v + 1;
  if (knot_count_u != nullptr) *knot_count_u = nu;
  if (knot_count_v != nullptr) *knot_count_v = nv;
  // The origin is looked up after the trims, since they may change the net.
  SplNetNode *origin_node = net_origin(work);
  if (u_knots != nullptr) {
    int k = 0;
    u_knots[k++] = *origin_node->u_knot;
    // The loop stops one short of the count, leaving the last entry for the repeated end knot.
    for (SplNetNode *n = origin_node; n != nullptr && k < nu - 1; n = n->next_u) u_knots[k++] = *n->u_knot;
    u_knots[k] = u_knots[k - 1];
  }
  if (v_knots != nullptr) {
    int k = 0;
    v_knots[k++] = *origin_node->v_knot;
    for (SplNetNode *n = origin_node; n != nullptr && k < nv - 1; n = n->next_v) v_knots[k++] = *n->v_knot;
    v_knots[k] = v_knots[k - 1];
  }
  if (points != nullptr) {
    // Tells export_point how the points are stored: -1 already multiplied by the weight, 1 with
    // the weight kept apart, 0 without one.
    int rational = surf_rational(work) ? (surf_homogeneous(work) ? -1 : 1) : 0;
    int w = surf_width(work), cols = surf_columns(work), j = 0;
    for (SplNetNode *row = work->first_corner; row != nullptr && row->point != nullptr; row = row->next_v, ++j) {
      int i = 0;
      for (SplNetNode *n = row; n != nullptr && n->point != nullptr; n = n->next_u, ++i)
        export_point(n->point, work->dimension, rational, 0, origin, offset, offset_scale,
                     points + (static_cast<long>(j) * cols + i) * w);
    }
  }
  return 1;
}
