// Boxes, end points and end directions, parameter range, clamping to the ends, span stepping
// and shape codes of curves and composites.

#include <cmath>

#include "splinelib/core/spl_internal.h"

using spl_detail::curve_width;
using spl_detail::end_knot;
using spl_detail::Scratch;
using spl_detail::start_knot;

namespace {

// Rational boxes whose weights are not all positive split the curve; the split stops here and
// the box of the divided control points is taken as it is.
constexpr int MAX_BOX_SPLIT_DEPTH = 4;
// The parameter in the middle of a normalised [0, 1] range.
constexpr double SPLIT_HALF = 0.5;
// Shape factor k = w0 w2 / w1^2 at which a rational quadratic arc is parabolic.
constexpr double PARABOLIC_SHAPE = 1.0;

// Bounds the control points, which enclose the curve as long as the weights are positive. With
// rational -1 the coordinates are stored multiplied by the weight, so (6, 4) with weight 2 counts
// as (3, 2). A point of weight 0 is taken undivided.
void box_from_points(SplCurve *c) {
  const int d = c->dimension;
  const int points = c->degree + c->span_count;
  Scratch<5> divided(d);
  SplCurveNode *n = c->first_node;
  for (int i = 0; i < points && n != nullptr; ++i, n = n->next) {
    const double *p = n->point;
    if (c->rational == -1 && p[d] != 0.0) {
      spl_vec_scale(1.0 / p[d], p, divided.get(), d);
      p = divided.get();
    }
    // The first point goes in without a box to extend, so bounds from an earlier call do not carry
    // over.
    spl_box_add_point(i == 0 ? nullptr : c->box, p, c->box, d);
  }
}

// Depth of the splits under way: the boxes of the pieces are computed through the same routine,
// also from inside the split itself.
int g_box_split_depth = 0;

// Holds the depth up for as long as it lives, so the count drops back on a normal return and also
// when an error unwinds.
struct DepthStep {
  DepthStep() { ++g_box_split_depth; }
  ~DepthStep() { --g_box_split_depth; }
};

// Replaces the curve's box. Where a weight is too small for the control points to be a reliable
// bound, the curve is split and the boxes of the two parts are joined.
void curve_box(SplCurve *c) {
  if (c->box == nullptr) c->box = spl_box_create(c->dimension);
  spl_aux_release(&c->aux);
  if (c->rational == -1 && g_box_split_depth < MAX_BOX_SPLIT_DEPTH) {
    const int d = c->dimension;
    const int points = c->degree + c->span_count;
    SplCurveNode *n = c->first_node;
    // Stops at the first weight at or below the limit, or at the last point, which the test after
    // the loop then checks.
    for (int i = 0; i + 1 < points && n->next != nullptr && n->point[d] > SPL_BOX_WEIGHT_LIMIT;
         ++i)
      n = n->next;
    if (n->point[d] <= SPL_BOX_WEIGHT_LIMIT && c->end_node != nullptr) {
      DepthStep step;
      // The split changes the curve it is given, so it works on a copy and leaves the nodes of c
      // alone.
      SplCurve *copy = spl_curve_copy(c, nullptr, nullptr);
      spl_detail::CurveGuard guard(copy);
      // With several spans the cut is at the first knot after the start. A single span is cut in
      // the middle: 0.5 for the unit form, or 4 for knots 2 and 6.
      double t = c->span_count > 1
                     ? *c->first_node->next->knot
                     : (c->form == SPL_FORM_BEZIER_UNIT
                            ? SPLIT_HALF
                            : 0.5 * (start_knot(c) + end_knot(c)));
      SplCurve *front = spl_curve_split(copy, t);
      // A null or unchanged result means nothing was cut. The box is then taken from the control
      // points as they are.
      if (front != nullptr && front != copy) {
        spl_detail::CurveGuard front_guard(front);
        curve_box(front);
        curve_box(copy);
        spl_box_union(front->box, copy->box, c->box, d);
        return;
      }
    }
  }
  box_from_points(c);
}

}  // namespace

int spl_curve_box(SplCurve *curve) {
  if (curve == nullptr || curve->first_node == nullptr) return 0;
  curve_box(curve);
  return 0;
}

// Recomputes on every call. The box still belongs to the curve, so the caller must not free it.
SplBox *spl_curve_get_box(SplCurve *curve) {
  if (curve == nullptr) return nullptr;
  spl_curve_box(curve);
  return curve->box;
}

// Stores the code in the curve as well as returning it. Special curves keep the form they have.
int spl_curve_classify_form(SplCurve *curve) {
  if (curve == nullptr) return 0;
  if (spl_curve_is_special(curve) != 0) return curve->form;
  int form = SPL_FORM_GENERAL;
  if (curve->degree == 1) {
    form = curve->span_count == 1 ? SPL_FORM_LINE : SPL_FORM_GENERAL;
  } else if (curve->degree == 2 && curve->span_count == 1) {
    if (curve->rational == 0) {
      form = SPL_FORM_PARABOLA;
    } else {
      const int d = curve->dimension;
      SplCurveNode *n = curve->first_node;
      double w0 = n->point[d];
      double w1 = n->next->point[d];
      double w2 = n->next->next->point[d];
      // Scaling all weights alike leaves k unchanged. Weights 1, 0.7071, 1 of a quarter circle
      // give k = 2, elliptic; 1, 2, 1 give 0.25, hyperbolic. A middle weight of 0 between positive
      // ones gives infinity, which also counts as elliptic.
      double k = w0 * w2 / (w1 * w1);
      if (std::fabs(k - PARABOLIC_SHAPE) < g_spl_tol_param_sq) {
        form = SPL_FORM_PARABOLA;
      } else {
        form = k > 1.0 ? SPL_FORM_ELLIPTIC : SPL_FORM_HYPERBOLIC;
      }
    }
  }
  curve->form = form;
  return form;
}

// At a clamped end the outermost control point lies on the curve and is used directly; otherwise
// the curve is evaluated there. For a null or empty curve out is left as it was.
int spl_curve_end_point(SplCurve *curve, int at_end, double *out) {
  if (curve == nullptr || curve->first_node == nullptr) return 0;
  const int d = curve->dimension;
  // Evaluation needs the cursor on the span at that end, so the caller's position is saved here
  // and put back afterwards. The clamped branches return before moving it.
  SplCurveNode *saved = curve->cursor;
  if (at_end == 0) {
    if (spl_curve_end_clamped(curve, 0) != 0) {
      spl_vec_convert_rational(curve->first_node->point, curve->rational, out, 0, d);
      return 0;
    }
    curve->cursor = curve->first_node;
    spl_curve_point(start_knot(curve), curve, out);
  } else {
    if (spl_curve_end_clamped(curve, 1) != 0) {
      spl_vec_convert_rational(spl_curve_last_node(curve)->point, curve->rational, out, 0, d);
      return 0;
    }
    curve->cursor = spl_detail::last_span_node(curve);
    spl_curve_point(end_knot(curve), curve, out);
  }
  curve->cursor = saved;
  return 0;
}

namespace {

SplCurve *last_member(const SplComposite *x) {
  if (x == nullptr || x->first == nullptr) return nullptr;
  // In a ring the curve before the first is the last, so no walk is needed.
  return x->first->prev != nullptr ? x->first->prev : x->first;
}

}  // namespace

int spl_ccurve_end_point(SplComposite *x, int at_end, double *out) {
  if (x == nullptr || x->first == nullptr) return 0;
  return spl_curve_end_point(at_end == 0 ? x->first : last_member(x), at_end, out);
}

// Gives the unit vector along the outermost control leg, pointing towards rising parameter at both
// ends. From (1, 1) to (4, 5) the difference is (3, 4), the length 5 and the result (0.6, 0.8).
// Returns 1 on success; on 0 out must not be used.
int spl_ccurve_end_direction(SplComposite *x, int at_end, double *out, int *status) {
  if (x == nullptr || x->first == nullptr) return 0;
  const int d = x->dimension;
  SplCurve *m = at_end == 0 ? x->first : last_member(x);
  Scratch<16> a(d), b(d);
  SplCurveNode *n0;
  SplCurveNode *n1;
  if (at_end == 0) {
    n0 = m->first_node;
    n1 = n0->next;
  } else {
    n1 = spl_curve_last_node(m);
    n0 = n1->prev;
  }
  spl_vec_convert_rational(n0->point, m->rational, a.get(), 0, d);
  spl_vec_convert_rational(n1->point, m->rational, b.get(), 0, d);
  spl_vec_sub(b.get(), a.get(), out, d);
  double length = spl_vec_length(out, d);
  if (length >= g_spl_tol_numeric_scaled) {
    spl_vec_scale(1.0 / length, out, out, d);
    return 1;
  }
  spl_report_error(SPL_ERR_END_DIRECTION, 1, SPL_CAT_DEGENERATE, 2, status);
  return 0;
}

// Returns -1 for an empty composite and leaves out unset, so callers must test the result before
// they read the range.
int spl_ccurve_param_range(const SplComposite *x, double *out) {
  if (x == nullptr || x->first == nullptr || x->count < 1) return -1;
  out[0] = start_knot(x->first);
  out[1] = end_knot(x->count == 1 ? x->first : last_member(x));
  return 0;
}

// Returns -1 at the start, 1 at the end and 0 in between. Values just inside an end are moved onto
// it too: for the range 0 to 10 and a tolerance of 0.001, 9.9995 becomes 10. Without a range, t is
// unchanged and the result is 0.
int spl_ccurve_clamp_param(const SplComposite *x, double *t) {
  double range[2];
  if (spl_ccurve_param_range(x, range) != 0) return 0;
  const double tau = g_spl_tol_param;
  if (*t < range[0] + tau) {
    *t = range[0];
    return -1;
  }
  if (*t <= range[1] - tau) return 0;
  *t = range[1];
  return 1;
}

// Fills out only when the result is -1 or 1; on 0 the caller has to evaluate the point itself. The
// end control point stands for the end of the curve, which requires clamped ends.
int spl_ccurve_snap_to_end(SplComposite *x, double *t, double *out) {
  if (spl_ccurve_locate(x, t) < 0) return 0;
  const int d = x->dimension;
  SplCurve *m = x->cursor;
  if (m == x->first && std::fabs(*t - start_knot(m)) < g_spl_tol_param) {
    *t = start_knot(m);
    spl_vec_convert_rational(m->first_node->point, m->rational, out, 0, d);
    return -1;
  }
  if (m == last_member(x) && std::fabs(end_knot(m) - *t) < g_spl_tol_param) {
    *t = end_knot(m);
    spl_vec_convert_rational(spl_curve_last_node(m)->point, m->rational, out, 0, d);
    return 1;
  }
  return 0;
}

// Only finds the span and leaves both cursors alone. On 0 the outputs are not written.
int spl_ccurve_find_prev_span(SplComposite *x, SplCurve **member, SplCurveNode **node) {
  if (x == nullptr || x->cursor == nullptr) return 0;
  SplCurve *m = x->cursor;
  SplCurveNode *k = m->cursor != nullptr ? m->cursor : m->first_node;
  if (k == m->first_node) {
    // At the very first span there is a previous one only if state is nonzero; the ring link then
    // leads to the last member.
    if (m == x->first && x->state == 0) return 0;
    if (x->count > 1) m = m->prev;
    if (x->count <= 1 && x->state == 0) return 0;
    *member = m;
    *node = spl_detail::last_span_node(m);
    return 1;
  }
  SplCurveNode *n = k->prev;
  const int bound = m->span_count + 2 * m->degree;
  // Nodes that share a knot enclose an empty span, so these are passed over. With knots 0, 1, 1, 2
  // and the cursor on the second 1, the walk goes past the first 1 and stops at 0. The test
  // compares addresses, so equal knots must share storage.
  for (int i = 0; i < bound && n != m->first_node && n->knot == n->next->knot; ++i) n = n->prev;
  *member = m;
  *node = n;
  return 1;
}

int spl_ccurve_find_next_span(SplComposite *x, SplCurve **member, SplCurveNode **node) {
  if (x == nullptr || x->cursor == nullptr) return 0;
  SplCurve *m = x->cursor;
  SplCurveNode *k = m->cursor != nullptr ? m->cursor : m->first_node;
  if (k == spl_detail::last_span_node(m)) {
    if (m == last_member(x) && x->state == 0) return 0;
    if (x->count > 1) m = m->next;
    if (x->count <= 1 && x->state == 0) return 0;
    *member = m;
    *node = m->first_node;
    return 1;
  }
  SplCurveNode *n = k->next;
  const int bound = m->span_count + 2 * m->degree;
  // Going forward, the last node of a shared run starts the next real span: from 0 in 0, 1, 1, 2
  // it is the second 1. Stopping at the last span node keeps the walk out of the end knots.
  for (int i = 0; i < bound && n->next != nullptr && n->knot == n->next->knot &&
                  n != spl_detail::last_span_node(m);
       ++i)
    n = n->next;
  *member = m;
  *node = n;
  return 1;
}

int spl_ccurve_prev_span(SplComposite *x) {
  SplCurve *m = nullptr;
  SplCurveNode *n = nullptr;
  int r = spl_ccurve_find_prev_span(x, &m, &n);
  if (r != 0) {
    // The position is the composite's member together with that member's node, so both are moved
    // together, and only after a span was found.
    x->cursor = m;
    m->cursor = n;
  }
  return r;
}

int spl_ccurve_next_span(SplComposite *x) {
  SplCurve *m = nullptr;
  SplCurveNode *n = nullptr;
  int r = spl_ccurve_find_next_span(x, &m, &n);
  if (r != 0) {
    x->cursor = m;
    m->cursor = n;
  }
  return r;
}

int spl_ccurve_box(SplComposite *x) {
  if (x == nullptr) return 0;
  if (x->box == nullptr) x->box = spl_box_create(x->dimension);
  SplCurve *m = x->first;
  for (int i = 0; i < x->count && m != nullptr; ++i, m = m->next) {
    // A member box that already exists is used as it is. Code that moves control points must
    // therefore refresh the member's box first.
    if (m->box == nullptr) spl_curve_box(m);
    if (i == 0) {
      spl_box_copy(m->box, x->box, x->dimension);
    } else {
      spl_box_union(x->box, m->box, x->box, x->dimension);
    }
  }
  return 0;
}

SplBox *spl_ccurve_get_box(SplComposite *x) {
  if (x == nullptr) return nullptr;
  spl_ccurve_box(x);
  return x->box;
}

// Writes three coordinates whatever the dimension, so out needs room for three. Beyond three
// dimensions only the first three are used.
int spl_ccurve_box3(SplComposite *x, SplBox *out) {
  if (x == nullptr || out == nullptr) return 0;
  if (x->box == nullptr) spl_ccurve_box(x);
  const int d = x->dimension < 3 ? x->dimension : 3;
  for (int i = 0; i < d; ++i) {
    out->min[i] = x->box->min[i];
    out->max[i] = x->box->max[i];
  }
  if (x->dimension <= 2) out->min[2] = out->max[2] = SPL_BOX_WEIGHT_LIMIT;
  // A one-dimensional composite is treated as a graph, with its values in the first coordinate and
  // its parameter range in the second.
  if (x->dimension == 1) {
    double range[2];
    if (spl_ccurve_param_range(x, range) == 0) {
      out->min[1] = range[0];
      out->max[1] = range[1];
    }
  }
  return 0;
}

int spl_ccurve_list_box3(SplList *list, SplBox *out) {
  if (list == nullptr || list->first == nullptr || out == nullptr) return 0;
  // The first composite present sets the box: what out held before is never read.
  bool first = true;
  SplListItem *item = list->first;
  for (int i = 0; i < list->count && item != nullptr; ++i, item = item->next) {
    auto *x = static_cast<SplComposite *>(item->data);
    // Skipping an empty item leaves first set, so the first real composite still starts the box.
    // If there is none, out stays unchanged.
    if (x == nullptr) continue;
    if (first) {
      spl_ccurve_box3(x, out);
      first = false;
      continue;
    }
    if (x->dimension == 1) {
      double range[2];
      if (spl_ccurve_param_range(x, range) == 0) {
        out->min[1] = std::fmin(out->min[1], range[0]);
        out->max[1] = std::fmax(out->max[1], range[1]);
      }
      continue;
    }
    if (x->box == nullptr) spl_ccurve_box(x);
    const int d = x->dimension < 3 ? x->dimension : 3;
    for (int c = 0; c < d; ++c) {
      out->min[c] = std::fmin(out->min[c], x->box->min[c]);
      out->max[c] = std::fmax(out->max[c], x->box->max[c]);
    }
  }
  return 0;
}

int spl_surf_list_box(SplList *list, SplBox *out) {
  if (list == nullptr || list->first == nullptr || out == nullptr) return 0;
  // The first surface with a box sets the box: what out held before is never read.
  bool first = true;
  SplListItem *item = list->first;
  for (int i = 0; i < list->count && item != nullptr; ++i, item = item->next) {
    auto *s = static_cast<SplSurface *>(item->data);
    // Surfaces without a box are left out rather than computed, so their boxes must be made
    // beforehand.
    if (s == nullptr || s->box == nullptr) continue;
    spl_box_union(first ? nullptr : out, s->box, out, s->dimension);
    first = false;
  }
  return 0;
}

// Walks up the first column and, from each of its nodes, right along the row. Both the counts and
// the null links end the walk, so a short row is no problem.
int spl_grid_box(SplPointGrid *grid) {
  if (grid == nullptr || grid->corner == nullptr) return 0;
  if (grid->box == nullptr) grid->box = spl_box_create(grid->dimension);
  bool first = true;
  SplGridNode *row = grid->corner;
  for (int r = 0; r < grid->rows && row != nullptr; ++r, row = row->up) {
    SplGridNode *n = row;
    for (int c = 0; c < grid->columns && n != nullptr; ++c, n = n->right) {
      spl_box_add_point(first ? nullptr : grid->box, n->vector, grid->box, grid->dimension);
      first = false;
    }
  }
  return 0;
}
