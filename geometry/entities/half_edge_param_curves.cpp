// Parameter-plane curves of half-edges on spline faces.

#include "geometry/entities/half_edge_param_curves.h"

#include <cmath>
#include <cstdio>

#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/entities/spline_curve.h"
#include "geometry/spline/curve_def_approximate.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_refs.h"
#include "runtime/messages/debug_print.h"
#include "runtime/values/interval.h"
#include "runtime/values/param2.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/vector_types.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/param_curve_of_spline_curve.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"

TraceOption trace_param_curve_make("param_curve_make");

namespace {

constexpr int TRACE_DETAIL = 30;
// The approximation tolerance of the edge curve (exact), the threshold of a fitted curve's
// tolerance and the bound of the surfaces' order test.
constexpr double ZERO = 0.0;
// The step from an end at which the end-point analysis reads the direction of the edge, as a
// share of the edge's parameter length.
constexpr double END_STEP_SHARE = 1.0e-3;
// Multiplies g_resolution: the step of a very short edge and the midpoint acceptance distance.
constexpr double RESOLUTION_FACTOR = 10.0;
constexpr double MIDPOINT_FACTOR = 0.5;
constexpr double LINE_WEIGHT = 1.0;
const char *const SURFACES_ORDER_HEADING = "edge_attach_face_surfaces: ordering the face surfaces";
const char *const SURFACES_EXCHANGED = "edge_attach_face_surfaces: face surfaces exchanged";
const char *const NORMALS_PARALLEL_1 = "edge_surfaces_in_order: the face normals are parallel";
const char *const NORMALS_PARALLEL_2 = "edge_surfaces_in_order: the order is a guess";

// True only with a debug file open, so code guarded by it writes to g_debug_file without a null
// check of its own.
bool traced() { return trace_param_curve_make.at(TRACE_DETAIL) && g_debug_file != nullptr; }

// Yields null at a missing link instead of failing, so the result can go straight into surface_of,
// which accepts a null face.
Face *face_of(const HalfEdge *h) {
  const Loop *loop = h != nullptr ? h->loop() : nullptr;
  return loop != nullptr ? loop->face : nullptr;
}

const SurfaceDef *surface_of(const Face *face) {
  return face != nullptr && face->surface != nullptr ? face->surface->definition() : nullptr;
}

const SplineSurfaceData *spline_of(const SurfaceDef *s) {
  return s != nullptr && s->kind() == SURF_SPLINE ? static_cast<const SplineSurfaceDef *>(s)->spline()
                                                  : nullptr;
}

// 1 or 2 when the spline curve's first or second surface is over data; else 0.
int matching_slot(const SplineCurveDef &curve, const SplineSurfaceData *data) {
  // Surfaces match by the address of their spline data, not by shape. data must not be null: a
  // missing or non-spline surface also yields null here and would count as a match. When both
  // surfaces are over the same data, slot 1 wins.
  if (spline_of(curve.surface1()) == data) return 1;
  if (spline_of(curve.surface2()) == data) return 2;
  return 0;
}

struct LineEnds {
  Param2 start, end;
};

// The straight parameter line of an iso-parameter edge from its ends' parameters, by the
// closures and marked boundaries of the surface; false where the projection must serve.
bool iso_line_ends(const SplineCurveData *g, double t0, double t1, SplineSurfaceData *d,
                   LineEnds &out) {
  // An edge running from t = 0 to t = 2 is sampled 0.002 inside each end. When that share is no
  // larger than g_resolution, the step becomes ten times g_resolution, so that the inner sample
  // stays distinct from the end.
  double h = (t1 - t0) * END_STEP_SHARE;
  if (h <= g_resolution) h = g_resolution * RESOLUTION_FACTOR;
  Point3 p0, p0h, p1, p1h;
  SplineCurveData::point_at(p0, t0, g);
  SplineCurveData::point_at(p0h, t0 + h, g);
  SplineCurveData::point_at(p1, t1, g);
  SplineCurveData::point_at(p1h, t1 - h, g);
  // Each end is inverted twice, at the end itself and one step inside. On a closure or a marked
  // boundary the end's own parameters may not tell which side the edge comes from, so the cases
  // below read directions, and some of the constant parameters, from the inner samples.
  Param2 uv0, uv0h, uv1, uv1h;
  SplineSurfaceData::param_of_point(uv0, p0, d, nullptr);
  SplineSurfaceData::param_of_point(uv0h, p0h, d, nullptr);
  SplineSurfaceData::param_of_point(uv1, p1, d, nullptr);
  SplineSurfaceData::param_of_point(uv1h, p1h, d, nullptr);
  Interval ru, rv;
  SplineSurfaceData::u_range(ru, d);
  SplineSurfaceData::v_range(rv, d);
  const bool cu = SplineSurfaceData::closed_u(d) != 0;
  const bool cv = SplineSurfaceData::closed_v(d) != 0;
  const bool pu = SplineSurfaceData::u_end_flag(ru.low, d) || SplineSurfaceData::u_end_flag(ru.high, d);
  const bool pv = SplineSurfaceData::v_end_flag(rv.low, d) || SplineSurfaceData::v_end_flag(rv.high, d);
  if (traced()) {
    std::fprintf(g_debug_file, "ends:");
    param2_debug_print(uv0, g_debug_file);
    param2_debug_print(uv1, g_debug_file);
    debug_newline(g_debug_file);
  }
  // Equal u at both ends suggests an edge running along v, and equal v one running along u. On a
  // closed direction equality can also mean a full turn that returns to its start.
  const bool u_equal = std::fabs(uv0.u - uv1.u) < g_resolution;
  const bool v_equal = std::fabs(uv0.v - uv1.v) < g_resolution;
  double su = uv0.u, eu = uv1.u, sv = uv0.v, ev = uv1.v;
  // Replaces both u values by the limits of the range; the inner samples decide the direction.
  // With a range of 0 to 6 and inner values 0.01 and 5.99 the line runs from 0 to 6; with the
  // inner values exchanged it runs from 6 to 0.
  auto full_u = [&] {
    const bool forward = uv1h.u > uv0h.u;
    su = forward ? ru.low : ru.high;
    eu = forward ? ru.high : ru.low;
  };
  auto full_v = [&] {
    const bool forward = uv1h.v > uv0h.v;
    sv = forward ? rv.low : rv.high;
    ev = forward ? rv.high : rv.low;
  };
  // With marked boundaries in both directions neither parameter is taken as constant, and the
  // caller falls back to the projection.
  if (pu && pv) return false;
  if (!pu) {
    if (!cu && !cv && !pv) {
      // From the inverted start to the inverted end.
    } else if (!cu && cv && !pv) {
      // Closed in v only: equal u at the ends means the edge goes round in v, so v takes its full
      // range. Otherwise v is held at its start value and u keeps the inverted ends.
      if (u_equal) full_v();
      else sv = ev = uv0.v;
    } else if (!cu && !cv && pv) {
      // Unequal v means the edge runs along v, possibly into a marked boundary, so the constant u
      // comes from the inner sample and not from the end. With equal v the inverted ends stay as
      // they are.
      if (!v_equal) su = eu = uv0h.u;
    } else if (!cu && cv && pv) {
      su = eu = uv0h.u;
      full_v();
    } else if (cu && !cv && !pv) {
      if (v_equal) full_u();
      else su = eu = uv0.u;
    } else if (cu && cv && !pv) {
      // Closed both ways, the ends alone cannot tell the direction, so the inner v values decide.
      // With a v range of 0 to 4, inner values 0 and 4 give a gap of 4, the whole range: both lie
      // on the same closure, v is constant and the edge runs along u. A gap of 1 means it runs
      // along v.
      const double gap = std::fabs(uv0h.v - uv1h.v);
      if (gap < g_resolution || std::fabs(gap - (rv.high - rv.low)) < g_resolution) {
        sv = ev = uv0.v;
        full_u();
      } else {
        su = eu = uv0.u;
        full_v();
      }
    } else if (cu && !cv && pv) {
      if (v_equal) full_u();
      else su = eu = uv0h.u;
    } else {  // cu, cv, pv
      su = eu = uv0h.u;
      full_v();
    }
  } else if (!cu) {  // marked u boundary, v unmarked
    // The mirror of the marked v cases: the constant v is read one step inside the edge, because
    // the end may lie on the marked u boundary.
    if (!cv) {
      if (!u_equal) sv = ev = uv0h.v;
    } else if (u_equal) {
      full_v();
    } else {
      sv = ev = uv0h.v;
    }
  } else {
    sv = ev = uv0h.v;
    full_u();
  }
  out.start = Param2(su, sv);
  out.end = Param2(eu, ev);
  if (traced()) {
    std::fprintf(g_debug_file, "line:");
    param2_debug_print(out.start, g_debug_file);
    param2_debug_print(out.end, g_debug_file);
    debug_newline(g_debug_file);
  }
  return true;
}

// The straight line of the end-point analysis when its midpoint lies on the edge curve, else null.
ParamCurveData *iso_line_image(const CurveDef &c, const SplineCurveData *g, double t0, double t1,
                               const SurfaceDef &s, SplineSurfaceData *d) {
  LineEnds ends;
  if (!iso_line_ends(g, t0, t1, d, ends)) return nullptr;
  // The ends alone do not prove that the edge follows a straight parameter line. The middle of the
  // line, (2, 1) for ends (0, 0) and (4, 2), is therefore mapped to space and must lie on the edge
  // curve within ten times g_resolution; otherwise the projection is used.
  const Param2 mid((ends.start.u + ends.end.u) * MIDPOINT_FACTOR,
                   (ends.start.v + ends.end.v) * MIDPOINT_FACTOR);
  Point3 m;
  s.point_at_param(&m, &mid);
  if (c.contains_point(&m, g_resolution * RESOLUTION_FACTOR, nullptr, nullptr) == 0)
    return nullptr;
  const Point3 points[2] = {Point3(ends.start.u, ends.start.v, ZERO),
                            Point3(ends.end.u, ends.end.v, ZERO)};
  const double weights[2] = {LINE_WEIGHT, LINE_WEIGHT};
  // The knots are the limits of the edge spline's range, so the line is defined over the same
  // parameters as the curve it belongs to.
  const double knots[2] = {t0, t1};
  ParamCurveData *line = ParamCurveData::from_arrays(1, 0, 0, 0, 2, points, weights,
                                                     g_direction_tolerance, 2, knots,
                                                     g_direction_tolerance);
  if (line == nullptr) return nullptr;
  // The line takes over the closure of the edge spline. Periodic is tested first, so a curve that
  // is both periodic and closed is marked only as periodic.
  if (SplineCurveData::is_periodic(g))
    ParamCurveData::mark_periodic(line);
  else if (SplineCurveData::is_closed(g))
    ParamCurveData::mark_closed(line);
  return line;
}

// Destroys the spline on every way out of the function. Code that passes the spline on must set
// data to null first.
struct OwnedSpline {
  SplineCurveData *data;
  ~OwnedSpline() { spl_host_curve_holder_destroy(&data); }
};

// A copy of the curve's parameter curve of the slot, reversed with the curve's handle.
ParamCurveData *slot_param_copy(const SplineCurveDef &curve, int slot) {
  // The stored parameter curves do not include the handle's reversal, so a reversed curve needs
  // its copy turned to run the same way as the approximated spline it is stored with.
  ParamCurveData *copy =
      ParamCurveData::copy(slot == 1 ? curve.param_spline1() : curve.param_spline2());
  if (copy != nullptr && curve.is_reversed()) ParamCurveData::reverse(copy);
  return copy;
}

}  // namespace

// Ends in one of three ways. A parameter curve already kept by the edge's curve is only referred
// to; a matching surface without one gets the new image through a rebuilt edge curve and is then
// referred to by slot; with no matching surface the half-edge owns the image.
void half_edge_make_param_curve(HalfEdge **half_edge, int detailed) {
  HalfEdge *h = half_edge != nullptr ? *half_edge : nullptr;
  if (h == nullptr || h->param_curve != nullptr || h->edge == nullptr ||
      h->edge->curve == nullptr)
    return;
  Edge *edge = h->edge;
  const SurfaceDef *s = surface_of(face_of(h));
  const CurveDef *c = edge->curve->definition();
  if (s == nullptr || c == nullptr || s->kind() != SURF_SPLINE) return;
  SplineSurfaceData *d = static_cast<const SplineSurfaceDef *>(s)->spline();
  if (d == nullptr) return;
  if (traced()) {
    c->debug_print("edge curve", g_debug_file);
    s->debug_print("face surface", g_debug_file);
  }
  const SplineCurveDef *spline_c =
      c->kind() == CURVE_SPLINE ? static_cast<const SplineCurveDef *>(c) : nullptr;
  const int which = spline_c != nullptr ? matching_slot(*spline_c, d) : 0;
  const bool have = (which == 1 && spline_c->param_spline1() != nullptr) ||
                    (which == 2 && spline_c->param_spline2() != nullptr);
  if (have && traced()) std::fprintf(g_debug_file, "kept parameter curve %d\n", which);
  double t0, t1;
  edge->start_param(&t0);
  edge->end_param(&t1);
  // The edge's parameters follow its own direction, while the calls below need those of the curve.
  // For a reversed edge the range is negated and its ends exchanged: 2 to 5 becomes -5 to -2.
  if (edge->sense == 1) {
    const double start = t0;
    t0 = -t1;
    t1 = -start;
  }
  // The parameter curve runs with the edge's curve. A reversed edge and a reversed half-edge
  // cancel out, so only differing senses need a reversal.
  const int reversed = (edge->sense != 0) != (h->sense != 0) ? 1 : 0;
  ParamCurveData *image = nullptr;
  OwnedSpline g{nullptr};
  if (!have) {
    g.data = curve_def_approximate(c, Interval(t0, t1), ZERO, nullptr);
    // A curve known only at its ends has no spline: the half-edge stays without.
    if (g.data == nullptr) return;
    // The range is read back from the spline itself, so that the line's knots and the projection
    // use the limits it really has.
    Interval range;
    SplineCurveData::param_range(range, g.data);
    t0 = range.low;
    t1 = range.high;
    // The straight line is tried only on request; when it does not apply, image is still null and
    // the projection follows.
    if (detailed != 0) image = iso_line_image(*c, g.data, t0, t1, *s, d);
    if (image == nullptr)
      image = param_curve_of_spline_curve(g.data, t0, t1, d, 0, 0);
  }
  if (which != 0) {
    if (!have) {
      // 3 - which gives the other slot: 2 for 1 and 1 for 2. Its surface and parameter curve must
      // be carried over in the same position, because other half-edges may refer to them by slot
      // number.
      const int other = 3 - which;
      const SurfaceDef *other_surface = other == 1 ? spline_c->surface1() : spline_c->surface2();
      ParamCurveData *other_image = slot_param_copy(*spline_c, other);
      // The spline passes to the rebuilt definition, so the holder is emptied first; otherwise
      // both would destroy it.
      SplineCurveData *spline = g.data;
      g.data = nullptr;
      const SplineCurveDef rebuilt(spline, spline_c->fit_tolerance(),
                                   which == 1 ? s : other_surface, which == 1 ? other_surface : s,
                                   which == 1 ? image : other_image,
                                   which == 1 ? other_image : image);
      // This has to come before the entity below is made, which takes edge->curve and must refer
      // to the curve that holds the new image.
      edge->set_curve(curve_def_make_entity(&rebuilt));
    }
    // When the projection gave nothing, the slot is empty and no entity is made to refer to it.
    if (have || image != nullptr)
      h->set_param_curve(new ParamCurveEntity(edge->curve, which, reversed, nullptr));
    return;
  }
  if (traced()) ParamCurveData::debug_print(image, "image", g_debug_file);
  if (image == nullptr) return;
  ParamCurveDef own(image, g_fit_tolerance, s);
  // An owned definition has no index whose sign could carry the reversal, so the curve itself is
  // turned.
  if (reversed != 0) own.reverse();
  h->set_param_curve(new ParamCurveEntity(&own));
}

void make_param_curves(ModelObject *object) {
  if (object == nullptr) return;
  const int type = object->type_code(0);
  if (type == g_type_code_body)
    make_param_curves_body(static_cast<Body *>(object));
  else if (type == g_type_code_region)
    make_param_curves_region(static_cast<Region *>(object));
  else if (type == g_type_code_shell)
    make_param_curves_shell(static_cast<Shell *>(object));
  else if (topology_is<Face>(object))
    make_param_curves_face(static_cast<Face *>(object));
}

void make_param_curves_body(Body *body) {
  for (Region *r = body->first_region; r != nullptr; r = r->next) make_param_curves_region(r);
}

void make_param_curves_region(Region *region) {
  for (Shell *s = region->first_shell; s != nullptr; s = s->next) make_param_curves_shell(s);
}

void make_param_curves_shell(Shell *shell) {
  for (Face *f = shell->first_face(); f != nullptr; f = f->next_in_shell())
    make_param_curves_face(f);
}

void make_param_curves_face(Face *face) {
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    HalfEdge *first = loop->first_half_edge;
    if (first == nullptr) continue;
    HalfEdge *h = first;
    // The ring normally closes on its first half-edge; the null test also ends the walk on an open
    // chain.
    do {
      HalfEdge *current = h;
      half_edge_make_param_curve(&current, 0);
      h = h->next;
    } while (h != nullptr && h != first);
  }
}

void body_attach_edge_surfaces(Body *body) {
  // The edges are gathered before any curve is replaced. An edge between two faces is reached from
  // both of them, and the list lets the second pass handle it once.
  ObjectList edges;
  for (Region *r = body->first_region; r != nullptr; r = r->next)
    for (Shell *s = r->first_shell; s != nullptr; s = s->next)
      for (Face *f = s->first_face(); f != nullptr; f = f->next_in_shell())
        for (Loop *loop = f->first_loop; loop != nullptr; loop = loop->next) {
          HalfEdge *first = loop->first_half_edge;
          if (first == nullptr) continue;
          HalfEdge *h = first;
          do {
            if (h->edge != nullptr) edges.add(h->edge);
            h = h->next;
          } while (h != nullptr && h != first);
        }
  edges.rewind();
  for (ModelObject *e = edges.next(); e != nullptr; e = edges.next())
    edge_attach_face_surfaces(static_cast<Edge *>(e));
}

void edge_attach_face_surfaces(Edge *edge) {
  if (edge == nullptr || !topology_is<SplineCurve>(edge->curve)) return;
  const SplineCurveDef *c = static_cast<const SplineCurve *>(edge->curve)->spline_definition();
  // Exact curves, with a fit tolerance of zero, and curves that already have a first surface are
  // left as they are.
  if (!(c->fit_tolerance() > ZERO) || c->surface1() != nullptr) return;
  HalfEdge *first = edge->half_edge;
  // A sheet's free edge has no partner, so no second face.
  if (first == nullptr || first->partner == nullptr) return;
  const SurfaceDef *a = surface_of(face_of(first));
  const SurfaceDef *b = surface_of(face_of(first->partner));
  const Point3 *p = edge->start_position();
  if (a == nullptr || b == nullptr || p == nullptr) return;
  double t;
  edge->start_param(&t);
  // A reversed edge negates the curve's parameter, and the tangent below is evaluated on the
  // curve.
  if (edge->sense == 1) t = -t;
  std::fprintf(stderr, "%s\n", SURFACES_ORDER_HEADING);
  if (edge_surfaces_in_order(*p, t, *c, *a, *b) == 0) {
    std::fprintf(stderr, "%s\n", SURFACES_EXCHANGED);
    const SurfaceDef *swap = a;
    a = b;
    b = swap;
  }
  // The spline and parameter curves are copied because c still belongs to the edge's present
  // curve. After set_curve c must not be used, since the old curve may be gone.
  const SplineCurveDef rebuilt(SplineCurveData::copy(c->spline()), c->fit_tolerance(), a, b,
                               ParamCurveData::copy(c->param_spline1()),
                               ParamCurveData::copy(c->param_spline2()));
  edge->set_curve(curve_def_make_entity(&rebuilt));
}

int edge_surfaces_in_order(const Point3 &p, double t, const SplineCurveDef &curve,
                           const SurfaceDef &a, const SurfaceDef &b) {
  UnitVector3 na, nb;
  // These are the normals of the surfaces; the sense of the faces is not applied.
  a.normal_at_point(&na, &p, nullptr);
  b.normal_at_point(&nb, &p, nullptr);
  Vector3 across;
  vec3_cross(across, na, nb);
  // Where the surfaces touch tangentially the cross product is too short to give a direction. The
  // messages say so, but an answer is still returned.
  if (vec3_length(across) < g_resolution) {
    std::fprintf(stderr, "%s\n%s\n", NORMALS_PARALLEL_1, NORMALS_PARALLEL_2);
  }
  const UnitVector3 c(across);
  Vector3 d;
  curve.derivative_at(&d, t, 0, 0);
  const UnitVector3 tangent(d);
  // With normals (0, 0, 1) and (1, 0, 0) the cross product is (0, 1, 0): a tangent along +y gives
  // 1, one along -y gives 0. A perpendicular tangent also gives 0, which makes the caller exchange
  // the surfaces.
  return vec3_dot(tangent, c) > ZERO ? 1 : 0;
}
