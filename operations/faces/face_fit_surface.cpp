#include "operations/faces/face_fit_surface.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/entities/spline_surface.h"
#include "geometry/spline/spline_surface_def.h"
#include "model/attributes/attribute.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/half_edge_rings.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "operations/edges/half_edge_surface_eval.h"
#include "operations/tidying/topology_containers.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/param_box.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_face_fit_surface("trace_face_fit_surface");

namespace {

constexpr unsigned TRACE_FACES = 30;
// The length of the surface normal at a pole, where parameters are ambiguous.
constexpr double POLE_NORMAL_LENGTH = 0.0;
// Model-space margins added below and above the loops' parameter box, so that the restricted
// surface still holds the loops' points after rounding.
constexpr double MARGIN_LOW = -1.0e-4;
constexpr double MARGIN_HIGH = 1.0e-4;

void trace_face(const Face *face, const char *what) {
  if (trace_face_fit_surface.at(TRACE_FACES) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "fit face surface: face %p %s\n", static_cast<const void *>(face), what);
}

// The parameter moved by whole periods to lie as near the guess as it can.
double nearest_period(double value, double guess, double period) {
  if (period <= 0.0) return value;
  return value + std::round((guess - value) / period) * period;
}

// The surface parameter of the point, taken near the guess also across the seams.
Param2 param_near(const SurfaceDef *surface, const Point3 &point, const Param2 &guess) {
  Param2 uv;
  surface->param_of_point(&uv, &point, &guess);
  if (surface->is_periodic_u() != 0) uv.u = nearest_period(uv.u, guess.u, surface->period_u());
  if (surface->is_periodic_v() != 0) uv.v = nearest_period(uv.v, guess.v, surface->period_v());
  return uv;
}

std::vector<HalfEdge *> loop_ring(Loop *loop) {
  return half_edge_next_ring(loop->first_half_edge, MSG_TOPOLOGY_RING_BROKEN);
}

// The box of the parameter curve cut to [t0, t1]; the curve itself is not changed.
ParamBox cut_box(const ParamCurveDef &curve, double t0, double t1, const Param2 &start, const Param2 &end) {
  ParamCurveDef working(curve);
  const std::unique_ptr<ParamCurveDef> before_start(working.split_at(t0, &start));
  if (before_start == nullptr || working.implementation() == nullptr) raise_error(MSG_SPLINE_FACE_TRIM_FAILED);
  const std::unique_ptr<ParamCurveDef> piece(working.split_at(t1, &end));
  if (piece == nullptr || piece->implementation() == nullptr) raise_error(MSG_SPLINE_FACE_TRIM_FAILED);
  ParamBox box;
  piece->box(&box);
  if (box.u.is_empty() || box.v.is_empty()) raise_error(MSG_SPLINE_FACE_TRIM_FAILED);
  return box;
}

// Walks one loop, moving parameter curves across the seam and uniting their cut boxes into box.
// False when a half-edge has no parameter curve.
bool fit_loop(Loop *loop, const SurfaceDef *surface, ParamBox *box) {
  Param2 previous_end(0.0, 0.0);
  bool first = true;
  for (HalfEdge *h : loop_ring(loop)) {
    if (h->param_curve == nullptr || h->edge == nullptr) return false;
    ParamCurveDef curve;
    h->param_curve->definition(&curve);
    double t0 = 0.0, t1 = 0.0;
    h->edge->start_param(&t0);
    h->edge->end_param(&t1);
    if (h->sense == 1) {
      const double start = t0;
      t0 = -t1;
      t1 = -start;
    }
    const Point3 *start_point = h->start_vertex() != nullptr ? &h->start_vertex()->point->position : nullptr;
    const Point3 *end_point = h->end_vertex() != nullptr ? &h->end_vertex()->point->position : nullptr;
    if (start_point == nullptr || end_point == nullptr) return false;
    Param2 guess;
    Param2 start = param_near(surface, *start_point, *curve.uv_at(&guess, t0));
    // Only a periodic direction repeats beyond its range: across the seam of a surface that is
    // closed but not periodic the loop jumps between the two ends, and moving the curve there
    // would take it off the surface.
    ParamVec2 shift;
    param2_diff(shift, start, previous_end);
    if (surface->is_periodic_u() == 0) shift.du = 0.0;
    if (surface->is_periodic_v() == 0) shift.dv = 0.0;
    if (!first && std::hypot(shift.du, shift.dv) > g_direction_tolerance) {
      Vector3 normal;
      he_surface_normal_at_start(&normal, h, nullptr, nullptr, nullptr);
      if (vec3_length(normal) != POLE_NORMAL_LENGTH) {
        Param2 moved_start;
        param2_add_vec(moved_start, start, ParamVec2(-shift.du, -shift.dv));
        ParamCurveDef moved;
        curve.shifted_back(&moved, &shift);
        if (param_curve_used_only_in_loop(h->param_curve, loop) == 0) h->unshare_param_curve();
        h->param_curve->set_definition(&moved);
        curve = moved;
        start = moved_start;
      }
    }
    const Param2 end = param_near(surface, *end_point, *curve.uv_at(&guess, t1));
    previous_end = end;
    first = false;
    box->unite(cut_box(curve, t0, t1, start, end));
  }
  return true;
}

// Whether the range can lose some of its width to the box.
bool can_shrink(const Interval &box, const Interval &range, bool periodic, double period) {
  if (periodic) return period - g_resolution > box.high - box.low;
  return box.low > range.low || box.high < range.high;
}

}  // namespace

int param_curve_used_only_in_loop(const ParamCurveEntity *curve, Loop *loop) {
  int inside = 0;
  for (HalfEdge *member : loop_ring(loop))
    if (member->param_curve == curve) ++inside;
  return inside >= curve->uses() ? 1 : 0;
}

SplineSurface *spline_surface_for_box(const SurfaceDef *surface, const ParamBox *box) {
  if (surface == nullptr || surface->kind() != SURF_SPLINE) return nullptr;
  const SplineSurfaceDef *spline = static_cast<const SplineSurfaceDef *>(surface);
  ParamBox grown = *box;
  const double u_mid = (box->u.low + box->u.high) / 2.0, v_mid = (box->v.low + box->v.high) / 2.0;
  auto derivative_length = [&](double u, double v, int direction) {
    const Param2 uv(u, v);
    Point3 point;
    Vector3 d1[2];
    spline->evaluate(&uv, &point, d1, nullptr);
    return vec3_length(d1[direction]);
  };
  // A vanishing derivative (a pole) adds no margin in that direction.
  auto grow = [&](double value, double margin, double length, bool along_u) {
    if (length <= 0.0) return;
    const double moved = value + margin / length;
    if (along_u)
      grown.u.unite(Interval(moved, moved));
    else
      grown.v.unite(Interval(moved, moved));
  };
  grow(box->u.low, MARGIN_LOW, derivative_length(box->u.low, v_mid, 0), true);
  grow(box->u.high, MARGIN_HIGH, derivative_length(box->u.high, v_mid, 0), true);
  grow(box->v.low, MARGIN_LOW, derivative_length(u_mid, box->v.low, 1), false);
  grow(box->v.high, MARGIN_HIGH, derivative_length(u_mid, box->v.high, 1), false);

  Interval u_range, v_range;
  spline->u_range(&u_range, nullptr);
  spline->v_range(&v_range, nullptr);
  const bool periodic_u = spline->is_periodic_u() != 0, periodic_v = spline->is_periodic_v() != 0;
  // An open direction cannot be restricted beyond its range.
  if (!periodic_u) grown.u.intersect_in_place(u_range);
  if (!periodic_v) grown.v.intersect_in_place(v_range);
  const bool shrink_u = can_shrink(grown.u, u_range, periodic_u, spline->period_u());
  const bool shrink_v = can_shrink(grown.v, v_range, periodic_v, spline->period_v());
  if (!shrink_u && !shrink_v) return nullptr;
  const std::unique_ptr<SplineSurfaceDef> restricted(spline->restrict_to(&grown));
  if (restricted == nullptr || restricted->implementation() == nullptr) return nullptr;
  return new SplineSurface(restricted.get());
}

Face *face_fit_surface(Face *face) {
  SurfaceEntity *old_surface = face->surface;
  const SurfaceDef *surface = old_surface != nullptr ? old_surface->definition() : nullptr;
  if (surface == nullptr || surface->needs_param_curves() == 0) {
    trace_face(face, "is not on a parametric surface");
    return nullptr;
  }
  ParamBox box;
  bool any = false;
  TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    loops.step();
    if (loop->first_half_edge == nullptr) continue;
    if (!fit_loop(loop, surface, &box)) {
      trace_face(face, "has a half-edge without a parameter curve");
      return nullptr;
    }
    any = true;
  }
  if (!any) return nullptr;
  SplineSurface *fitted = spline_surface_for_box(surface, &box);
  if (fitted == nullptr) {
    trace_face(face, "keeps its surface: the loops use all of it");
    return nullptr;
  }
  if (trace_face_fit_surface.at(TRACE_FACES) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "fit face surface: box u [%.15g, %.15g] v [%.15g, %.15g]\n", box.u.low, box.u.high,
                 box.v.low, box.v.high);
  notify_split(old_surface, fitted);
  face->set_surface(fitted);
  return face;
}

void body_fit_face_surfaces(Body *body) {
  // Fitting changes surfaces only, never the face lists, so the faces can be listed first.
  ObjectList faces;
  body_collect_faces(body, &faces);
  for (int k = 0; k < faces.count(); ++k) face_fit_surface(static_cast<Face *>(faces.get(k)));
}
