/*
 * Samples edges into rings of model points, maps those into rings of surface parameters for
 * half-edges, and stores both in attributes. Each request looks for a stored ring first; only when
 * there is none does a half-edge ask its edge for points, and the edge its curve. Boundary points
 * keep pointers to the edge points they came from, so a vertex stamped into the edge's ring is
 * seen through the half-edge rings too. A ring's count is the index of its last element, hence the
 * loops up to and including count and the results of count + 1.
 */
#include "faceter/model/facet_edge_points.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "faceter/facet_context.h"
#include "faceter/facet_edge_sample.h"
#include "faceter/facet_transform.h"
#include "faceter/host/facet_attributes.h"
#include "faceter/host/facet_settings.h"
#include "faceter/model/facet_domain_tests.h"
#include "faceter/model/facet_face_records.h"
#include "faceter/model/ptr_ring.h"
#include "geometry/curves/curve_def.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spline_curve_data.h"

// Share of the period beyond which an end point's parameter lies across the seam from its
// neighbour; also the uniform steps per unit of arc length of a spline without limits.
const double k_facet_domain_factor = 0.5;
// Uniform steps of a full ellipse: sqrt(radius x scale) x factor, but at least the density.
const double k_facet_ellipse_scale = 100.0;
const double k_facet_ellipse_factor = 2.0;
const double k_facet_ellipse_min_density = 8.0;
// A spline whose chord and arc length agree to this relative tolerance (with this offset) is
// straight.
const double k_facet_straight_abs = 1.0e-12;
const double k_facet_straight_tol = 1.0e-9;

int g_facet_print_loop_nodes = 0;

namespace {

// The sampler's levels: at least two bisections, at most sixteen; a curved spline at least three.
constexpr int k_min_level = 2;
constexpr int k_curved_spline_min_level = 3;
constexpr int k_max_level = 16;

// The ring the adaptive sampler builds and the last position it kept, for one call.
PtrRing *g_fct_edge_sample_ring = nullptr;
// The sampler's callbacks receive no user data from fct_edge_sample, so the ring and the last
// position travel through these globals. A nested or concurrent call would mix the points of two
// curves.
double g_fct_edge_sample_last[3] = {0.0, 0.0, 0.0};

// Makes a point that carries both its curve parameter and its position, as the flags say; the
// vertex is filled in later by stamp for the two ends of an edge.
FacetEdgePoint *edge_point_at(const CurveDef *definition, double t, int side) {
  auto *point = new FacetEdgePoint;
  point->flags = FACET_EDGE_POINT_PARAM | FACET_EDGE_POINT_POSITION;
  point->t = t;
  definition->point_at(&point->position, t, side, 0);
  return point;
}

// Decides between adaptive and uniform sampling. One deviation, the normal angle or a positive
// max_level is enough to ask for the sampler; min_level alone is not, and missing settings mean
// uniform steps.
bool limits_given(const FacetSettings *settings) {
  if (settings == nullptr) return false;
  return std::fabs(settings->view_deviation) >= k_facet_domain_tol ||
         std::fabs(settings->model_deviation) >= k_facet_domain_tol ||
         std::fabs(settings->normal_angle) >= k_facet_domain_tol || settings->max_level > 0;
}

int whole_steps(double steps) {
  // Upwards, so that a curve never gets fewer steps than its density asks for; bounded so that a
  // huge curve cannot overflow the count.
  const double bounded = std::min(std::ceil(steps), 1.0e6);
  // The comparison also catches a NaN, which must not be cast to int: it gives 0 here and so ends
  // at the floor of 4, as a negative count does.
  return std::max(4, bounded > 0.0 ? static_cast<int>(bounded) : 0);
}

void sample_point(void *user, double t, double *out) {
  Point3 p;
  static_cast<const CurveDef *>(user)->point_at(&p, t, 1, 0);
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

// Gives the sampler a unit tangent. Where the derivative vanishes it gives the zero vector instead
// of dividing by zero.
void sample_tangent(void *user, double t, double *out) {
  Vector3 d;
  static_cast<const CurveDef *>(user)->derivative_at(&d, t, 1, 0);
  const double length = vec3_length(d);
  out[0] = length > 0.0 ? d.x / length : 0.0;
  out[1] = length > 0.0 ? d.y / length : 0.0;
  out[2] = length > 0.0 ? d.z / length : 0.0;
}

// Appends a point to the ring of the running call, making the ring on the first point, so a
// sampler that reports nothing leaves the result null. The position is remembered for the
// comparison in sample_next.
void sample_keep(double t, const double *position) {
  auto *point = new FacetEdgePoint;
  point->flags = FACET_EDGE_POINT_PARAM | FACET_EDGE_POINT_POSITION;
  point->t = t;
  point->position = Point3(position[0], position[1], position[2]);
  if (g_fct_edge_sample_ring == nullptr) g_fct_edge_sample_ring = new PtrRing(&k_ptr_ring_edge_points);
  g_fct_edge_sample_ring->append(point);
  std::copy(position, position + 3, g_fct_edge_sample_last);
}

void sample_first(void *, double t, const double *position) { sample_keep(t, position); }

void sample_next(void *, double t, const double *position) {
  bool close = true;
  // The test is per coordinate and against the last point kept, not the last one reported, so a
  // run of tiny steps is still recorded once it has moved g_resolution along some axis.
  for (int k = 0; k < 3; ++k) close = close && std::fabs(position[k] - g_fct_edge_sample_last[k]) < g_resolution;
  if (!close) sample_keep(t, position);
}

double distance(const Point3 &a, const Point3 &b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// p brought into [0, period] by one step of whole periods; a period not above zero clamps.
double into_period(double p, double period) {
  if (!(period > 0.0)) return std::clamp(p, 0.0, std::max(period, 0.0));
  // A value equal to the period stays there instead of wrapping to 0, so both sides of the seam
  // can be expressed and facet_seam_end_fix can choose between them. With period 6, 14 loses
  // ceil(8 / 6) = 2 periods and becomes 2, while -1 gains one and becomes 5. The final clamp
  // removes what rounding leaves outside.
  if (p > period) p -= std::ceil((p - period) / period) * period;
  if (p < 0.0) p += std::ceil(-p / period) * period;
  return std::clamp(p, 0.0, period);
}

// One mark per boundary point of the ring, then a newline.
void print_marks(PtrRing *points, int flag, char mark) {
  if (points != nullptr) {
    for (int i = 0; i <= points->count; ++i) {
      const auto *point = static_cast<const FacetBoundaryPoint *>(points->at(i));
      if (point == nullptr) break;
      std::putchar((point->flags & flag) != 0 ? mark : '.');
    }
    points->cursor = nullptr;
  }
  std::putchar('\n');
}

bool at_value(double a, double b) {
  return std::fabs(a - b) < (std::fabs(a) + std::fabs(b) + k_facet_domain_abs) * k_facet_domain_tol;
}

// The ring runs with rising curve parameter, whereas the edge runs against its curve when sense is
// not 0. The vertex at the ring's low end is then the edge's end vertex, matching the negated and
// swapped parameters in facet_edge_points.
Vertex *low_end_vertex(const Edge *edge) {
  return edge->curve == nullptr || edge->sense == 0 ? edge->start_vertex : edge->end_vertex;
}

Vertex *high_end_vertex(const Edge *edge) {
  return edge->curve == nullptr || edge->sense == 0 ? edge->end_vertex : edge->start_vertex;
}

// Replaces the sampled position by the vertex's own, so that edges meeting at a vertex end at
// identical coordinates. The vertex pointer is also what facet_boundary_vertices uses to recognise
// boundary points of one model vertex. If the point, the vertex or its position is missing,
// nothing changes.
void stamp(FacetEdgePoint *point, Vertex *vertex) {
  if (point == nullptr || vertex == nullptr || vertex->point == nullptr) return;
  point->flags |= FACET_EDGE_POINT_POSITION;
  point->vertex = vertex;
  point->position = vertex->point->position;
}

}  // namespace

int facet_ellipse_steps(const CurveDef *definition, double t0, double t1) {
  const auto *ellipse = static_cast<const EllipseDef *>(definition);
  const double radius = vec3_length(ellipse->major_axis);
  const double density =
      std::max(std::sqrt(radius * k_facet_ellipse_scale) * k_facet_ellipse_factor, k_facet_ellipse_min_density);
  const double period = definition->period();
  return whole_steps(period > 0.0 ? (t1 - t0) / period * density : density);
}

// Takes the arc length of the whole spline and scales it by the interval's share of the parameter
// range, which assumes length spread evenly over the parameter. A spline of length 30 gets 15
// steps over its full range and 8 over half of it, 7.5 being rounded up.
int facet_spline_steps(const CurveDef *definition, double t0, double t1) {
  Interval range;
  definition->param_range(&range, nullptr);
  const double span = range.high - range.low;
  const double share = span > 0.0 ? (t1 - t0) / span : 1.0;
  const double length = SplineCurveData::length(static_cast<const SplineCurveDef *>(definition)->spline(), nullptr, 0);
  return whole_steps(length * share * k_facet_domain_factor);
}

void fct_edge_sample(const CurveDef *definition, const Transform *transform, double t0, double t1,
                     const FacetSettings *settings, PtrRing **out_ring) {
  *out_ring = nullptr;
  if (definition == nullptr || settings == nullptr) return;
  // Class 0 stands for splines and for kinds not listed, and these alone go through the
  // straightness test below; lines are 1 and ellipses 2.
  int curve_class = 0;
  switch (definition->kind()) {
    case CURVE_LINE:
      curve_class = 1;
      break;
    case CURVE_ELLIPSE:
      curve_class = 2;
      break;
    case CURVE_SPLINE:
      break;
    default:
      std::printf("facet edge sampling: curve kind %d sampled as a spline\n", static_cast<int>(definition->kind()));
      break;
  }
  FacetCurveContext *curve = fct_curve_context_create(const_cast<CurveDef *>(definition), sample_point,
                                                      sample_tangent, curve_class, 0);
  FacetTransform *fxform = transform != nullptr ? facet_transform_from(transform) : nullptr;
  // Cleared before the run because sample_keep appends to whatever ring it finds here.
  g_fct_edge_sample_ring = nullptr;
  Point3 start;
  definition->point_at(&start, t0, 0, 0);
  int lo = std::max(settings->min_level, k_min_level);
  const int hi = std::min(settings->max_level, k_max_level);
  if (curve_class == 0) {
    Point3 end;
    definition->point_at(&end, t1, 1, 0);
    const double chord = distance(start, end);
    const double length = std::fabs(definition->length_between(t0, t1));
    // For a chord of 10 and a length longer by 1e-8 the bound is about 20 * 1e-9 = 2e-8, so the
    // curve counts as straight and its two end points suffice. A closed spline has chord 0 and a
    // positive length, so it goes on to the sampler.
    if (std::fabs(chord - length) < (std::fabs(chord) + std::fabs(length) + k_facet_straight_abs) * k_facet_straight_tol) {
      auto *ring = new PtrRing(&k_ptr_ring_edge_points);
      ring->append(edge_point_at(definition, t0, 0));
      ring->append(edge_point_at(definition, t1, 1));
      fct_curve_context_free(curve);
      *out_ring = ring;
      return;
    }
    // Straight splines have returned by now, so the higher minimum applies only to curved ones.
    lo = std::max(lo, k_curved_spline_min_level);
  }
  if (curve != nullptr)
    fct_edge_sample_core(curve, fxform, sample_first, sample_next, nullptr, t0, t1, lo, hi, settings->view_deviation,
                         settings->model_deviation, settings->normal_angle);
  fct_curve_context_free(curve);
  *out_ring = g_fct_edge_sample_ring;
  // The ring now belongs to the caller; dropping the global keeps later samples out of it.
  g_fct_edge_sample_ring = nullptr;
}

void facet_curve_points(const CurveEntity *curve, double t0, double t1, const Transform *transform,
                        const FacetSettings *settings, PtrRing **out_ring) {
  *out_ring = nullptr;
  CurveDef *definition = curve->transformed_definition(nullptr, 0);
  if (definition == nullptr) return;
  // An interval across the seam is unrolled by one period: from 5 to 1 with period 6 becomes 5 to
  // 7, and equal ends become a full turn. If the period does not lift t1 above t0, no ring is
  // made.
  if (t1 <= t0) t1 += definition->period();
  if (t1 > t0) {
    // A line needs no more than its two ends, so it takes the uniform path even when limits are
    // given. The transform goes only to the adaptive sampler; uniform steps do not depend on it.
    if (limits_given(settings) && definition->kind() != CURVE_LINE) {
      fct_edge_sample(definition, transform, t0, t1, settings, out_ring);
    } else {
      auto *ring = new PtrRing(&k_ptr_ring_edge_points);
      ring->append(edge_point_at(definition, t0, 0));
      int steps = 0;
      switch (definition->kind()) {
        case CURVE_LINE:
          steps = 1;
          break;
        case CURVE_ELLIPSE:
          steps = facet_ellipse_steps(definition, t0, t1);
          break;
        case CURVE_SPLINE:
          steps = facet_spline_steps(definition, t0, t1);
          break;
        default:
          std::printf("facet edge sampling: curve kind %d has no fixed steps\n", static_cast<int>(definition->kind()));
          break;
      }
      const double step = steps > 0 ? (t1 - t0) / steps : 0.0;
      double t = t0;
      // Only the inner points come from the running sum. The last one is evaluated at t1 itself,
      // so rounding collected in t cannot move the curve's end; 4 steps give 5 points.
      for (int i = 1; i < steps; ++i) {
        t += step;
        ring->append(edge_point_at(definition, t, 1));
      }
      if (steps > 0) ring->append(edge_point_at(definition, t1, 1));
      *out_ring = ring;
    }
  }
  // The definition was obtained for this call and is released here; the points hold their own
  // parameters and positions and do not refer to it.
  delete definition;
}

PtrRing *facet_edge_ring(const Edge *edge) {
  const FacetEdgeAttribute *attribute = facet_edge_attribute(edge);
  return attribute != nullptr && attribute->edge_points != nullptr ? attribute->edge_points->ring : nullptr;
}

// Stamping comes before the lookup, so reused boundary points see the current vertex positions
// through their edge points.
PtrRing *facet_half_edge_ring(HalfEdge *half_edge) {
  if (half_edge == nullptr) return nullptr;
  facet_edge_stamp_vertices(half_edge->edge, nullptr);
  const FacetHalfEdgeAttribute *attribute = facet_half_edge_attribute(half_edge);
  return attribute != nullptr && attribute->points != nullptr ? attribute->points->ring : nullptr;
}

// Stores the ring through a holder. A new attribute attaches itself to the edge, which is why its
// pointer is not kept. When one exists, the new holder is installed before the previous one is
// released, so the attribute does not refer to a released holder in between.
void facet_edge_ring_store(Edge *edge, PtrRing *ring) {
  FacetEdgeAttribute *attribute = facet_edge_attribute(edge);
  if (attribute == nullptr) {
    new FacetEdgeAttribute(edge, facet_point_ring_hold(ring));
    return;
  }
  FacetPointRingHolder *previous = attribute->edge_points;
  FacetEdgeAttribute::set_points(attribute, facet_point_ring_hold(ring));
  facet_point_ring_release(previous);
}

void facet_half_edge_ring_store(HalfEdge *half_edge, PtrRing *ring) {
  FacetHalfEdgeAttribute *attribute = facet_half_edge_attribute(half_edge);
  if (attribute == nullptr) {
    new FacetHalfEdgeAttribute(half_edge, facet_point_ring_hold(ring));
    return;
  }
  FacetPointRingHolder *previous = attribute->points;
  FacetHalfEdgeAttribute::set_points(attribute, facet_point_ring_hold(ring));
  facet_point_ring_release(previous);
}

int facet_edge_stamp_vertices(Edge *edge, PtrRing *ring) {
  if (edge == nullptr) return 0;
  if (ring == nullptr) ring = facet_edge_ring(edge);
  if (ring == nullptr || ring->first() == nullptr) return 0;
  stamp(static_cast<FacetEdgePoint *>(ring->first()->element), low_end_vertex(edge));
  stamp(static_cast<FacetEdgePoint *>(ring->last->element), high_end_vertex(edge));
  return 1;
}

void facet_ring_uvbox(PtrRing *points, FacetUVBox *box) {
  box->clear();
  if (points == nullptr) return;
  // A cleared cursor makes next() start at the first element. The walk uses the ring's own cursor,
  // so two such walks over one ring must not be interleaved.
  points->cursor = nullptr;
  for (int i = 0; i <= points->count; ++i) {
    const auto *point = static_cast<const FacetBoundaryPoint *>(points->next());
    if (point == nullptr) break;
    box->add_point(point->u, point->v);
  }
  points->cursor = nullptr;
}

// Pairs the two rings purely by position, so both must run in the same direction and start at the
// same end. It stops early when the boundary ring has fewer points.
void facet_ring_link_edge_points(PtrRing *edge_points, PtrRing *points) {
  if (edge_points == nullptr || points == nullptr) return;
  for (int i = 0; i <= edge_points->count; ++i) {
    auto *point = static_cast<FacetBoundaryPoint *>(points->at(i));
    if (point == nullptr) break;
    point->flags |= FACET_BOUNDARY_POINT_EDGE_POINT;
    point->edge_point = static_cast<FacetEdgePoint *>(edge_points->at(i));
  }
}

void facet_ring_print_edge_points(PtrRing *points) { print_marks(points, FACET_BOUNDARY_POINT_EDGE_POINT, 'e'); }

void facet_ring_print_loop_nodes(PtrRing *points) {
  if (!g_facet_print_loop_nodes) return;
  g_facet_print_loop_nodes = 0;
  print_marks(points, FACET_BOUNDARY_POINT_NODE, 'n');
}

void facet_seam_end_fix(const SurfaceDef *surface, double u_period, double v_period, FacetBoundaryPoint *point,
                        const FacetBoundaryPoint *neighbour, FacetUVBox *box) {
  const bool periodic_u = surface->is_periodic_u() != 0;
  const bool periodic_v = surface->is_periodic_v() != 0;
  if (!periodic_u && !periodic_v) return;
  auto fix = [](double &p, double neighbour_p, double period) {
    // A gap above half the period between adjacent points is read as a jump over the seam. With
    // period 6, an end at 0 whose neighbour is at 5.5 moves to 6, and an end at 6 whose neighbour
    // is at 0.5 moves to 0. An end away from both seam values is left as it is.
    if (std::fabs(neighbour_p - p) <= period * k_facet_domain_factor) return;
    if (p < k_facet_domain_tol)
      p = period;
    else if (at_value(period, p))
      p = 0.0;
  };
  if (periodic_u) fix(point->u, neighbour->u, u_period);
  if (periodic_v) fix(point->v, neighbour->v, v_period);
  point->flags |= FACET_BOUNDARY_POINT_PARAMS;
  box->add_point(point->u, point->v);
}

void facet_edge_to_uv(const FacetFaceDomain *domain, const HalfEdge *, const SurfaceDef *surface,
                      PtrRing *edge_points, PtrRing **out_ring, FacetUVBox *box) {
  auto *ring = new PtrRing(&k_ptr_ring_boundary_points);
  const bool periodic_u = surface->is_periodic_u() != 0;
  const bool periodic_v = surface->is_periodic_v() != 0;
  edge_points->cursor = nullptr;
  for (int i = 0; i <= edge_points->count; ++i) {
    auto *edge_point = static_cast<FacetEdgePoint *>(edge_points->next());
    if (edge_point == nullptr) break;
    auto *point = new FacetBoundaryPoint;
    point->flags = FACET_BOUNDARY_POINT_EDGE_POINT;
    point->edge_point = edge_point;
    Param2 uv(0.0, 0.0);
    surface->param_of_point(&uv, &edge_point->position, nullptr);
    if (periodic_u) {
      // Stored parameters are relative to the domain's offset, the reverse of the addition in
      // facet_point_degenerate_u. With offset 1 and period 6, a surface u of 0.5 becomes -0.5 and
      // then 5.5.
      if (domain->u_shifted) uv.u -= domain->u_offset;
      uv.u = into_period(uv.u, domain->u_range.high);
    }
    if (periodic_v) {
      if (domain->v_shifted) uv.v -= domain->v_offset;
      uv.v = into_period(uv.v, domain->v_range.high);
    }
    point->u = uv.u;
    point->v = uv.v;
    point->flags |= FACET_BOUNDARY_POINT_PARAMS;
    box->add_point(uv.u, uv.v);
    ring->append(point);
  }
  edge_points->cursor = nullptr;
  // With only two points each end would be the other's neighbour, and moving the first would
  // change the reference for the second.
  if (ring->count + 1 > 2) {
    auto *first = static_cast<FacetBoundaryPoint *>(ring->at(0));
    auto *second = static_cast<FacetBoundaryPoint *>(ring->at(1));
    auto *before_last = static_cast<FacetBoundaryPoint *>(ring->at(ring->count - 1));
    auto *last = static_cast<FacetBoundaryPoint *>(ring->at(ring->count));
    facet_seam_end_fix(surface, domain->u_range.high, domain->v_range.high, first, second, box);
    facet_seam_end_fix(surface, domain->u_range.high, domain->v_range.high, last, before_last, box);
  }
  ring->cursor = nullptr;
  *out_ring = ring;
}

int facet_edge_points(Edge *edge, const Transform *transform, const FacetSettings *settings, PtrRing **out_ring) {
  if (edge == nullptr) return -1;
  // An edge that has a ring keeps it whatever transform and settings are passed, so both faces of
  // the edge get the same points. The caller must not delete the ring, as the attribute holds it.
  if (PtrRing *ring = facet_edge_ring(edge)) {
    facet_edge_stamp_vertices(edge, ring);
    *out_ring = ring;
    return ring->count + 1;
  }
  PtrRing *ring = nullptr;
  // An edge without a curve becomes a single point. Its parameter flag stays unset because there
  // is no curve for t to refer to.
  if (edge->curve == nullptr) {
    auto *point = new FacetEdgePoint;
    point->flags = FACET_EDGE_POINT_POSITION;
    if (const Point3 *p = edge->start_position()) point->position = *p;
    ring = new PtrRing(&k_ptr_ring_edge_points);
    ring->append(point);
  } else {
    double start = 0.0, end = 0.0;
    edge->start_param(&start);
    edge->end_param(&end);
    // A reversed edge measures its parameters against the curve, so they are negated and swapped
    // to keep the interval rising: 1 to 3 on the edge is -3 to -1 on the curve.
    const double t0 = edge->sense == 0 ? start : -end;
    const double t1 = edge->sense == 0 ? end : -start;
    facet_curve_points(edge->curve, t0, t1, transform, settings, &ring);
    if (ring == nullptr || ring->first() == nullptr) {
      delete ring;
      *out_ring = nullptr;
      return 0;
    }
  }
  facet_edge_ring_store(edge, ring);
  facet_edge_stamp_vertices(edge, ring);
  *out_ring = ring;
  return ring->count + 1;
}

int facet_half_edge_points(FacetFaceDomain *domain, HalfEdge *half_edge, const Transform *transform, int,
                           const SurfaceDef *surface, const FacetSettings *settings, PtrRing **out_ring,
                           FacetUVBox *box) {
  if (half_edge == nullptr) return -1;
  if (PtrRing *ring = facet_half_edge_ring(half_edge)) {
    // The stored ring is measured into a box of its own first, because facet_ring_uvbox clears the
    // box it is given and would wipe what the caller has gathered from other half-edges.
    FacetUVBox ring_box;
    facet_ring_uvbox(ring, &ring_box);
    box->add_box(ring_box);
    *out_ring = ring;
    return ring->count + 1;
  }
  PtrRing *edge_points = nullptr;
  const int count = facet_edge_points(half_edge->edge, transform, settings, &edge_points);
  if (count < 1) return count;
  PtrRing *ring = nullptr;
  facet_edge_to_uv(domain, half_edge, surface, edge_points, &ring, box);
  facet_half_edge_ring_store(half_edge, ring);
  *out_ring = ring;
  return count;
}
