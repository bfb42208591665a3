// The spline surface holder: closure, ranges, evaluation through the cached span patch and the
// shared derivative grid, the in-place edits, copying, equality and the debug print.

#include "spline/surfaces/spline_surface_data.h"

#include <cmath>
#include <new>

#include "platform/runtime_support.h"
#include "runtime/values/box3.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/param2.h"
#include "runtime/values/param_box.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"
#include "splinelib/spline_library.h"

// Keeps a spline surface together with its closure in each direction and a cached patch for the
// span last evaluated. Parameters are wrapped into the range of each periodic direction, the
// surface is located at its span, and the patch is extracted again when the holder's stamp no
// longer matches the surface's cursor. Derivatives then come from the surface's own evaluator or,
// failing its condition, from the patch through a grid shared by all holders. Edits to the knots
// or the net clear the stamp, so the next evaluation cannot reuse a patch of the old shape.
TraceOption trace_spline_surface_data("spline_surface_data");

SplGridNode *g_surface_eval_grid = nullptr;
// Highest derivative order the shared grid has room for; -1 means no grid, so even a plain point
// request, order 0, allocates one.
int g_surface_eval_grid_order = -1;

namespace {

constexpr int DIMENSION = 3;
// Trace level at which the queries and knot insertion report to the debug file.
constexpr int TRACE_QUERIES = 30;
// Bound on the whole periods a parameter is moved by in wrapping.
constexpr int MAX_PERIOD_STEPS = 1 << 20;
constexpr double ZERO = 0.0;

void trace_query(const char *name) {
  if (trace_spline_surface_data.at(TRACE_QUERIES) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "spline surface: %s\n", name);
}

// Into [a, b) by whole periods.
double wrap(double t, double a, double b) {
  // The upper end belongs to the next period: with [0, 2), 7.5 loses 2 three times and becomes
  // 1.5, while 2 itself becomes 0.
  const double p = b - a;
  // An empty or reversed range, or one that is not a number, has no period to step by, so the
  // parameter passes through unchanged.
  if (!(p > 0.0)) return t;
  // The step bound ends the loop even where adding the period no longer changes a huge parameter;
  // such a value is returned still outside the range.
  int steps = 0;
  if (t < a) {
    while (t < a && steps++ < MAX_PERIOD_STEPS) t += p;
  } else {
    while (t >= b && steps++ < MAX_PERIOD_STEPS) t -= p;
  }
  return t;
}

// Each distinct knot value along the first row (u) or column (v), phantoms included, is mapped
// once: the last node of each run carries the change.
void map_knots(SplSurface *s, bool along_u, double scale, double offset) {
  // One row or column is enough because the nodes across it are taken to share the same knot
  // doubles. The walk first goes back past the first corner so that the phantom knots move with
  // the rest.
  SplNetNode *n = s->first_corner;
  while ((along_u ? n->prev_u : n->prev_v) != nullptr) n = along_u ? n->prev_u : n->prev_v;
  for (; n != nullptr; n = along_u ? n->next_u : n->next_v) {
    double *k = along_u ? n->u_knot : n->v_knot;
    if (k == nullptr) continue;
    SplNetNode *next = along_u ? n->next_u : n->next_v;
    // Repeated knots are neighbouring nodes pointing at one double. Changing it at each of them
    // would apply the scale and offset several times, so a triple knot would be mapped three times
    // over.
    if (next != nullptr && (along_u ? next->u_knot : next->v_knot) == k) continue;
    *k = offset + scale * *k;
  }
}

// Goes back past the first corner in both directions, so a walk from here along next_u and next_v
// also meets the phantom nodes.
SplNetNode *first_node_of_net(SplSurface *s) {
  SplNetNode *n = s->first_corner;
  while (n->prev_u != nullptr) n = n->prev_u;
  while (n->prev_v != nullptr) n = n->prev_v;
  return n;
}

const SplNetNode *node_at(const SplSurface *s, int i, int j) {
  // Indices count from the first corner and may be negative: i = -2 takes two steps along prev_u.
  // For each direction at most one of the two loops runs, and stepping off the net gives null.
  const SplNetNode *n = s->first_corner;
  for (int k = 0; k < i && n != nullptr; ++k) n = n->next_u;
  for (int k = 0; k > i && n != nullptr; --k) n = n->prev_u;
  for (int k = 0; k < j && n != nullptr; ++k) n = n->next_v;
  for (int k = 0; k > j && n != nullptr; --k) n = n->prev_v;
  return n;
}

// Gives the shutdown the int-returning form under which it is registered as an exit handler.
int spline_surface_teardown() {
  spline_surface_module_shutdown();
  return 0;
}

// The evaluation grid goes back to the library before the process ends.
struct SplineSurfaceModule {
  SplineSurfaceModule() { runtime_at_exit(spline_surface_teardown); }
} g_spline_surface_module;

Vector3 grid_vector(const SplGridNode *node) {
  return Vector3(node->vector[0], node->vector[1], node->vector[2]);
}

}  // namespace

SplineSurfaceData *SplineSurfaceData::make(SplSurface *surface, int closure_u, int closure_v) {
  // The holder takes over the surface, so when there is no memory for the holder the surface is
  // destroyed here rather than left without an owner. Patch and stamp start null, which makes the
  // first evaluation extract a patch.
  auto *holder = new (std::nothrow) SplineSurfaceData;
  if (holder == nullptr) {
    spl_surf_destroy(&surface);
    return nullptr;
  }
  *holder = SplineSurfaceData{surface, closure_u, closure_v, nullptr, nullptr};
  return holder;
}

SplineSurfaceData *SplineSurfaceData::copy(const SplineSurfaceData *holder) {
  if (holder == nullptr) return nullptr;
  // The cached patch is not carried over: it belongs to the source holder, which destroys it, so
  // the copy builds its own on first evaluation.
  return make(spl_surf_copy(holder->surface, nullptr), holder->closure_u, holder->closure_v);
}

void SplineSurfaceData::destroy(SplineSurfaceData **holder) {
  // A null holder is accepted, and the caller's pointer is cleared at the end, so a second call
  // through the same pointer does nothing.
  if (holder == nullptr || *holder == nullptr) return;
  spl_surf_destroy(&(*holder)->surface);
  if ((*holder)->patch != nullptr) spl_surf_destroy(&(*holder)->patch);
  delete *holder;
  *holder = nullptr;
}

int SplineSurfaceData::closed_u(const SplineSurfaceData *h) {
  // Periodic counts as closed too, so a direction can be closed without being periodic but not the
  // reverse. A null holder is neither.
  return h != nullptr && (h->closure_u == CLOSURE_CLOSED || h->closure_u == CLOSURE_PERIODIC);
}
int SplineSurfaceData::closed_v(const SplineSurfaceData *h) {
  return h != nullptr && (h->closure_v == CLOSURE_CLOSED || h->closure_v == CLOSURE_PERIODIC);
}
int SplineSurfaceData::periodic_u(const SplineSurfaceData *h) {
  return h != nullptr && h->closure_u == CLOSURE_PERIODIC;
}
int SplineSurfaceData::periodic_v(const SplineSurfaceData *h) {
  return h != nullptr && h->closure_v == CLOSURE_PERIODIC;
}

Interval &SplineSurfaceData::u_range(Interval &out, const SplineSurfaceData *h) {
  // Without a surface the result is a default interval, not an error. The library is asked for one
  // direction, with null in place of the other.
  if (h == nullptr || h->surface == nullptr) return out = Interval();
  double u[2];
  spl_surf_ranges(h->surface, u, nullptr);
  return out = Interval(u[0], u[1]);
}

Interval &SplineSurfaceData::v_range(Interval &out, const SplineSurfaceData *h) {
  if (h == nullptr || h->surface == nullptr) return out = Interval();
  double v[2];
  spl_surf_ranges(h->surface, nullptr, v);
  return out = Interval(v[0], v[1]);
}

ParamBox &SplineSurfaceData::param_box(ParamBox &out, const SplineSurfaceData *h) {
  if (h == nullptr || h->surface == nullptr) return out = ParamBox();
  Interval u;
  Interval v;
  return out = ParamBox(u_range(u, h), v_range(v, h));
}

double SplineSurfaceData::u_period(const SplineSurfaceData *h) {
  // A direction that is closed but not periodic also has period zero, the same distinction
  // wrap_params makes.
  if (periodic_u(h) == 0) return ZERO;
  Interval u;
  return u_range(u, h).length();
}

double SplineSurfaceData::v_period(const SplineSurfaceData *h) {
  if (periodic_v(h) == 0) return ZERO;
  Interval v;
  return v_range(v, h).length();
}

int SplineSurfaceData::u_end_flag(double u, const SplineSurfaceData *h) {
  if (h == nullptr || h->surface == nullptr) return 0;
  Interval r;
  u_range(r, h);
  // The ends are compared exactly, without a tolerance, so pass a value taken from u_range. A
  // parameter a rounding error inside the end counts as interior and gives 0.
  if (u == r.low) return (h->surface->boundary_flags_u & SPLINE_BOUNDARY_START) != 0 ? 1 : 0;
  if (u == r.high) return (h->surface->boundary_flags_u & SPLINE_BOUNDARY_END) != 0 ? 1 : 0;
  return 0;
}

int SplineSurfaceData::v_end_flag(double v, const SplineSurfaceData *h) {
  if (h == nullptr || h->surface == nullptr) return 0;
  Interval r;
  v_range(r, h);
  if (v == r.low) return (h->surface->boundary_flags_v & SPLINE_BOUNDARY_START) != 0 ? 1 : 0;
  if (v == r.high) return (h->surface->boundary_flags_v & SPLINE_BOUNDARY_END) != 0 ? 1 : 0;
  return 0;
}

Box3 &SplineSurfaceData::box(Box3 &out, const SplineSurfaceData *h) {
  // Reads the box stored with the surface and does not compute one; with none stored the result is
  // a default box.
  if (h == nullptr || h->surface == nullptr || h->surface->box == nullptr) return out = Box3();
  const SplBox *b = h->surface->box;
  return out =
             Box3(Point3(b->min[0], b->min[1], b->min[2]), Point3(b->max[0], b->max[1], b->max[2]));
}

int SplineSurfaceData::degree_u(const SplineSurfaceData *h) {
  trace_query("degree_u");
  return h->surface->degree_u;
}
int SplineSurfaceData::degree_v(const SplineSurfaceData *h) {
  trace_query("degree_v");
  return h->surface->degree_v;
}
int SplineSurfaceData::u_point_count(const SplineSurfaceData *h) {
  trace_query("u_point_count");
  // A B-spline has degree plus spans control points: a cubic with 5 spans has 8. Phantom nodes are
  // not part of this count.
  return h->surface->degree_u + h->surface->span_count_u;
}
int SplineSurfaceData::v_point_count(const SplineSurfaceData *h) {
  trace_query("v_point_count");
  return h->surface->degree_v + h->surface->span_count_v;
}
int SplineSurfaceData::rational_u(const SplineSurfaceData *h) {
  trace_query("rational_u");
  return h->surface->rational_u == 1 ? 1 : 0;
}
int SplineSurfaceData::rational_v(const SplineSurfaceData *h) {
  trace_query("rational_v");
  return h->surface->rational_v == 1 ? 1 : 0;
}
int SplineSurfaceData::u_clamped(const SplineSurfaceData *h) {
  const int r = spl_surf_u_clamped(h->surface);
  if (trace_spline_surface_data.at(TRACE_QUERIES) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "spline surface: u_clamped %d\n", r);
  return r;
}
int SplineSurfaceData::v_clamped(const SplineSurfaceData *h) {
  const int r = spl_surf_v_clamped(h->surface);
  if (trace_spline_surface_data.at(TRACE_QUERIES) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "spline surface: v_clamped %d\n", r);
  return r;
}

void SplineSurfaceData::control_point(const SplineSurfaceData *h, int i, int j, Point3 *point,
                                      double *weight, int *rational, int *dimension) {
  trace_query("control_point");
  // No check of the debug file is needed here, since the holder's own debug_print returns at once
  // for a null stream.
  if (trace_spline_surface_data.at(TRACE_QUERIES)) debug_print(h, "", g_debug_file);
  const SplSurface *s = h->surface;
  const SplNetNode *n = node_at(s, i, j);
  *dimension = s->dimension;
  *rational = s->rational_u == 1 || s->rational_v == 1 ? 1 : 0;
  // An index off the net and a node without a point are both reported as missing data. The
  // dimension and the rational flag have been written by then.
  if (n == nullptr || n->point == nullptr) raise_error(MSG_SPLINE_SURFACE_NO_DATA);
  *point = Point3(n->point[0], s->dimension > 1 ? n->point[1] : ZERO,
                  s->dimension > 2 ? n->point[2] : ZERO);
  // The weight follows the coordinates, so its position is the dimension: index 3 in space, 2 in
  // the plane. For a surface not flagged this way the caller's weight is left untouched.
  if (*rational == 1 && weight != nullptr) *weight = n->point[s->dimension];
}

double SplineSurfaceData::u_knot_at(const SplineSurfaceData *h, int i, int j) {
  trace_query("u_knot_at");
  // Negative indices reach the phantom knots before the first corner, as in node_at.
  const SplNetNode *n = node_at(h->surface, i, j);
  if (n == nullptr || n->u_knot == nullptr) raise_error(MSG_SPLINE_SURFACE_NO_DATA);
  return *n->u_knot;
}

double SplineSurfaceData::v_knot_at(const SplineSurfaceData *h, int i, int j) {
  trace_query("v_knot_at");
  const SplNetNode *n = node_at(h->surface, i, j);
  if (n == nullptr || n->v_knot == nullptr) raise_error(MSG_SPLINE_SURFACE_NO_DATA);
  return *n->v_knot;
}

Param2 &SplineSurfaceData::wrap_params(Param2 &out, const Param2 &uv, const SplineSurfaceData *h) {
  // Working on a copy lets the caller pass the same object as input and output. Directions that
  // are not periodic keep their value, even outside the range.
  Param2 r = uv;
  if (periodic_u(h) != 0) {
    Interval u;
    u_range(u, h);
    r.u = wrap(r.u, u.low, u.high);
  }
  if (periodic_v(h) != 0) {
    Interval v;
    v_range(v, h);
    r.v = wrap(r.v, v.low, v.high);
  }
  return out = r;
}

void SplineSurfaceData::evaluate(const Param2 &uv, SplineSurfaceData *h, Point3 *point, Vector3 *d1,
                                 Vector3 *d2) {
  // The highest output asked for sets the order, so requesting d2 alone still computes first
  // derivatives. d1 must have room for two vectors, d2 for three.
  const int order = d2 != nullptr ? 2 : (d1 != nullptr ? 1 : 0);
  // The grid grows and is not shrunk: after a second-order request it has 3 by 3 nodes and serves
  // later points and first derivatives as it is.
  if (g_surface_eval_grid_order < order) {
    if (g_surface_eval_grid != nullptr) spl_grid_free_nodes(&g_surface_eval_grid, DIMENSION);
    // Marked as absent until the new grid exists, so an allocation that does not return leaves no
    // order claiming room that is not there.
    g_surface_eval_grid_order = -1;
    g_surface_eval_grid = spl_grid_create_nodes(order + 1, order + 1, DIMENSION);
    g_surface_eval_grid_order = order;
  }
  Param2 w;
  wrap_params(w, uv, h);
  // Locating must come before the stamp test: it sets the surface's cursor to the span of these
  // parameters, and the stamp is compared with that cursor. Neighbouring evaluations in one span
  // then share the patch.
  spl_surf_locate(w.u, w.v, h->surface);
  if (h->stamp == nullptr || h->stamp != h->surface->cursor) {
    // The old patch is only a work record now; a failed extraction leaves nothing valid.
    h->stamp = nullptr;
    int status = 0;
    SplSurface *patch = spl_surf_span_patch(h->surface, h->patch, &status);
    if (patch == nullptr || status != 0) raise_error(MSG_SPLINE_SURFACE_EVALUATION_FAILED);
    h->patch = patch;
    // Set last, once the patch is known to be good; after a raised error the stamp stays null and
    // the next call extracts again.
    h->stamp = h->surface->cursor;
  }
  if (h->surface->dimension == DIMENSION && order <= 2) {
    // The surface's own evaluator, located at the span already, runs the common degrees on fixed
    // shapes; the span patch stays in the holder for those who read it.
    double rows[6][DIMENSION];
    double *list[6] = {rows[0], rows[1], rows[2], rows[3], rows[4], rows[5]};
    // Wrapped parameters are passed, not the caller's. The evaluator returns 0 on failure, unlike
    // the status of the patch extraction, where 0 means success.
    if (spl_surf_eval_derivs(w.u, w.v, order, order, h->surface, list) == 0)
      raise_error(MSG_SPLINE_SURFACE_EVALUATION_FAILED);
    // The list order: D00, D10, (D20,) D01, (D11, D02).
    const auto vec = [&rows](int k) { return Vector3(rows[k][0], rows[k][1], rows[k][2]); };
    if (point != nullptr) *point = Point3(rows[0][0], rows[0][1], rows[0][2]);
    // The place of D01 depends on the order: with second derivatives D20 comes before it and
    // pushes it from index 2 to 3.
    if (d1 != nullptr) {
      d1[0] = vec(1);
      d1[1] = vec(order == 2 ? 3 : 2);
    }
    if (d2 != nullptr) {
      // Stored as uu, uv, vv, the same order the grid branch below delivers.
      d2[0] = vec(2);
      d2[1] = vec(4);
      d2[2] = vec(5);
    }
    return;
  }
  if (spl_surf_derivatives(w.u, w.v, order, order, h->patch, g_surface_eval_grid) == 0)
    raise_error(MSG_SPLINE_SURFACE_EVALUATION_FAILED);
  // The corner node holds the point; each step right is one more derivative in u, each step up one
  // more in v. Values are copied out because the next evaluation may overwrite the grid.
  const SplGridNode *c = g_surface_eval_grid;
  if (point != nullptr) *point = Point3(c->vector[0], c->vector[1], c->vector[2]);
  if (d1 != nullptr) {
    d1[0] = grid_vector(c->right);
    d1[1] = grid_vector(c->up);
  }
  if (d2 != nullptr) {
    d2[0] = grid_vector(c->right->right);
    d2[1] = grid_vector(c->right->up);
    d2[2] = grid_vector(c->up->up);
  }
}

Point3 &SplineSurfaceData::point_at(Point3 &out, const Param2 &uv, SplineSurfaceData *h) {
  evaluate(uv, h, &out, nullptr, nullptr);
  return out;
}

UnitVector3 &SplineSurfaceData::normal_at(UnitVector3 &out, const Param2 &uv,
                                          SplineSurfaceData *h) {
  Vector3 d[2];
  evaluate(uv, h, nullptr, d, nullptr);
  Vector3 n;
  vec3_cross(n, d[0], d[1]);
  // Where the tangents vanish or are parallel, as at a pole, the cross product has no usable
  // direction and a default unit vector is returned. The length is tested before normalising, so
  // it also depends on how fast the parameters run.
  if (vec3_length(n) < g_direction_tolerance) return out = UnitVector3();
  return out = UnitVector3(n);
}

void SplineSurfaceData::map_u_range(double a, double b, SplineSurfaceData *h) {
  // Written as a negated comparison so that a bound that is not a number is refused along with an
  // empty or reversed range.
  if (h == nullptr || h->surface == nullptr || !(b > a)) return;
  Interval r;
  u_range(r, h);
  if (!(r.high > r.low)) return;
  // Maps the old low end to a and the high end to b: from [2, 4] to [0, 1] the scale is 0.5 and
  // the offset -1, so 2 gives 0 and 4 gives 1.
  const double s = (b - a) / (r.high - r.low);
  map_knots(h->surface, true, s, a - r.low * s);
  spl_aux_release(&h->surface->aux);
  // The patch still carries the old knots; clearing the stamp forces a new extraction even if the
  // cursor has not moved.
  h->stamp = nullptr;
}

void SplineSurfaceData::map_v_range(double a, double b, SplineSurfaceData *h) {
  if (h == nullptr || h->surface == nullptr || !(b > a)) return;
  Interval r;
  v_range(r, h);
  if (!(r.high > r.low)) return;
  const double s = (b - a) / (r.high - r.low);
  map_knots(h->surface, false, s, a - r.low * s);
  spl_aux_release(&h->surface->aux);
  h->stamp = nullptr;
}

void SplineSurfaceData::shift_u(double delta, SplineSurfaceData *h) {
  if (h == nullptr || h->surface == nullptr) return;
  Interval r;
  // The library takes the new start of the range, not the distance, so the shift is added to the
  // present low end.
  spl_surf_shift_u(u_range(r, h).low + delta, h->surface);
  h->stamp = nullptr;
}

void SplineSurfaceData::shift_v(double delta, SplineSurfaceData *h) {
  if (h == nullptr || h->surface == nullptr) return;
  Interval r;
  spl_surf_shift_v(v_range(r, h).low + delta, h->surface);
  h->stamp = nullptr;
}

void SplineSurfaceData::transform(SplineSurfaceData *h, const Transform *t) {
  if (h == nullptr || h->surface == nullptr) return;
  SplSurface *s = h->surface;
  // A negative rational flag marks points stored already multiplied by their weight; otherwise the
  // coordinates are plain and a weight stored behind them is left alone.
  const bool homogeneous = s->rational_u < 0 || s->rational_v < 0;
  // Starts at the outermost node so that phantom points move too; otherwise they would no longer
  // match the net.
  for (SplNetNode *column = first_node_of_net(s); column != nullptr; column = column->next_u)
    for (SplNetNode *n = column; n != nullptr; n = n->next_v) {
      if (n->point == nullptr) continue;
      // The transform needs the true position. Stored (4, 0, 0) with weight 2 is the point (2, 0,
      // 0); moved by 1 in x it becomes (3, 0, 0) and is stored as (6, 0, 0), weight unchanged.
      const double w = homogeneous ? n->point[DIMENSION] : 1.0;
      Point3 p(n->point[0] / w, n->point[1] / w, n->point[2] / w);
      point3_transform_in_place(p, t);
      n->point[0] = p.x * w;
      n->point[1] = p.y * w;
      n->point[2] = p.z * w;
    }
  // The stored box described the old position, and box() hands it out without computing it.
  spl_surf_box(s);
  h->stamp = nullptr;
}

int SplineSurfaceData::insert_knot(double t, int times, SplineSurfaceData *h, int direction,
                                   double tolerance) {
  const int r = spl_surf_insert_knot(t, times, h->surface, direction, tolerance);
  // The net changed under the cursor: the cached patch may belong to a span that is gone.
  h->stamp = nullptr;
  if (trace_spline_surface_data.at(TRACE_QUERIES) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "spline surface: insert knot %.14g x%d in %c: %d\n", t, times,
                 direction == 0 ? 'u' : 'v', r);
  return r;
}

int SplineSurfaceData::equals(const SplineSurfaceData *a, const SplineSurfaceData *b,
                              double tolerance) {
  // Compares the representation, not the shape: two nets describing the same surface with
  // different degrees or knots are unequal. Both holders must have a surface.
  const SplSurface *s = a->surface;
  const SplSurface *q = b->surface;
  if (s->degree_u != q->degree_u || s->degree_v != q->degree_v || s->rational_u != q->rational_u ||
      s->rational_v != q->rational_v || a->closure_u != b->closure_u ||
      a->closure_v != b->closure_v || s->span_count_u != q->span_count_u ||
      s->span_count_v != q->span_count_v)
    return 0;
  // First pass along u, second along v. Both nets are walked back in step, so phantom knots are
  // compared too.
  for (int along_u = 1; along_u >= 0; --along_u) {
    const SplNetNode *n = s->first_corner;
    const SplNetNode *m = q->first_corner;
    while ((along_u ? n->prev_u : n->prev_v) != nullptr &&
           (along_u ? m->prev_u : m->prev_v) != nullptr) {
      n = along_u ? n->prev_u : n->prev_v;
      m = along_u ? m->prev_u : m->prev_v;
    }
    for (; n != nullptr && m != nullptr;
         n = along_u ? n->next_u : n->next_v, m = along_u ? m->next_u : m->next_v) {
      const double *kn = along_u ? n->u_knot : n->v_knot;
      const double *km = along_u ? m->u_knot : m->v_knot;
      if (kn == nullptr || km == nullptr) continue;
      // Knots are parameters, not lengths, so the caller's tolerance does not apply to them.
      if (std::fabs(*kn - *km) > g_direction_tolerance) return 0;
    }
    if (n != nullptr || m != nullptr) return 0;
  }
  // The caller's tolerance can loosen the point comparison but not tighten it below the
  // resolution; passing 0 means the resolution.
  const double t = tolerance > g_resolution ? tolerance : g_resolution;
  const bool rational = s->rational_u != 0 || s->rational_v != 0;
  const SplNetNode *cn = s->first_corner;
  const SplNetNode *cm = q->first_corner;
  for (; cn != nullptr && cm != nullptr; cn = cn->next_u, cm = cm->next_u) {
    const SplNetNode *n = cn;
    const SplNetNode *m = cm;
    for (; n != nullptr && m != nullptr; n = n->next_v, m = m->next_v) {
      Vector3 d;
      // Coordinates are compared as stored. The rational flags were found equal above, so both
      // nets hold them in the same form, multiplied by the weight or not.
      point3_diff(d, Point3(n->point[0], n->point[1], n->point[2]),
                  Point3(m->point[0], m->point[1], m->point[2]));
      if (vec3_length(d) > t) return 0;
      if (rational && std::fabs(n->point[DIMENSION] - m->point[DIMENSION]) > g_direction_tolerance)
        return 0;
    }
    if (n != nullptr || m != nullptr) return 0;
  }
  // Both nets must run out of columns together; if one has columns left the surfaces differ.
  return cn == nullptr && cm == nullptr ? 1 : 0;
}

void SplineSurfaceData::debug_print(const SplineSurfaceData *h, const char *prefix, FILE *stream) {
  if (stream == nullptr) return;
  if (prefix == nullptr) prefix = "";
  if (h == nullptr || h->surface == nullptr) {
    std::fprintf(stream, "%sspline surface: none\n", prefix);
    return;
  }
  const SplSurface *s = h->surface;
  int count_u = 0;
  int count_v = 0;
  // Counted by walking the net from the first corner, so the figures show the nodes really linked
  // there, not degree plus spans.
  for (const SplNetNode *n = s->first_corner; n != nullptr; n = n->next_u) ++count_u;
  for (const SplNetNode *n = s->first_corner; n != nullptr; n = n->next_v) ++count_v;
  static const char *const forms[] = {"line",    "parabola",  "circle",
                                      "ellipse", "hyperbola", "revolved"};
  std::fprintf(stream, "%sspline surface: dimension %d, form %s\n", prefix, s->dimension,
               s->form >= 1 && s->form <= 6 ? forms[s->form - 1] : "general");
  const bool rational = s->rational_u != 0 || s->rational_v != 0;
  std::fprintf(stream, "%su %s, %s, degree %d, %d points\n", prefix, spl_closure_name(h->closure_u),
               s->rational_u == 1 ? "rational" : "polynomial", s->degree_u, count_u);
  std::fprintf(stream, "%sv %s, %s, degree %d, %d points\n", prefix, spl_closure_name(h->closure_v),
               s->rational_v == 1 ? "rational" : "polynomial", s->degree_v, count_v);
  // Indexed by the two low bits of the boundary flags, so 3 prints "both".
  static const char *const flag_names[] = {"", "start", "end", "both"};
  if (s->boundary_flags_u != 0)
    std::fprintf(stream, "%sdegenerate u boundary: %s\n", prefix,
                 flag_names[s->boundary_flags_u & 3]);
  if (s->boundary_flags_v != 0)
    std::fprintf(stream, "%sdegenerate v boundary: %s\n", prefix,
                 flag_names[s->boundary_flags_v & 3]);
  for (const SplNetNode *column = s->first_corner; column != nullptr; column = column->next_u) {
    std::fprintf(stream, "%su knot ", prefix);
    debug_print_double_res(column->u_knot != nullptr ? *column->u_knot : 0.0, stream);
    for (const SplNetNode *n = column; n != nullptr; n = n->next_v) {
      std::fprintf(stream, "\n%s  (", prefix);
      // A node may lack its point; dashes keep its place so the rows still line up with the net.
      if (n->point != nullptr) {
        for (int i = 0; i < DIMENSION; ++i) {
          if (i > 0) std::fprintf(stream, ", ");
          debug_print_double_res(n->point[i], stream);
        }
        std::fprintf(stream, ")");
        if (rational) {
          std::fprintf(stream, " w ");
          debug_print_double_res(n->point[DIMENSION], stream);
        }
      } else {
        std::fprintf(stream, rational ? "-, -, -) w -" : "-, -, -)");
      }
      if (n->v_knot != nullptr) {
        std::fprintf(stream, " v ");
        debug_print_double_res(*n->v_knot, stream);
      }
    }
    std::fprintf(stream, "\n");
  }
}

void spline_surface_module_shutdown() {
  if (g_surface_eval_grid != nullptr) spl_grid_free_nodes(&g_surface_eval_grid, DIMENSION);
  // With the order back at -1, an evaluation after the shutdown allocates a grid again instead of
  // relying on the freed one.
  g_surface_eval_grid_order = -1;
  spl_surf_pool_flush();
}
