// The tests of a ray against one face, one edge or one vertex. A face is crossed by intersecting
// the ray's line with its surface over the stretch inside the face box, each crossing then placed
// on a vertex, an edge or the face. An edge that bounds a face is tested through that face; a free
// edge through its vertices and then its curve, straight and circular curves in closed form.
#include <cmath>
#include <memory>

#include "curveint/csi_intersect.h"
#include "curveint/curve_pair_dispatch.h"
#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/curve_def.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_def.h"
#include "model/objects/debug_field_print.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "curveint/face_query_hooks.h"
#include "curveint/rays/ray_coincident_boundary.h"
#include "curveint/rays/ray_fire.h"
#include "curveint/rays/ray_fire_cache.h"
#include "curveint/rays/ray_fire_single.h"
#include "runtime/values/box3.h"
#include "runtime/values/curve_pair_point.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/values/intersection_point.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"

namespace {

constexpr unsigned TRACE_TESTS = 30;

bool tracing() { return trace_ray_fire.at(TRACE_TESTS) && g_debug_file != nullptr; }

Vector3 cross(const Vector3 &a, const Vector3 &b) {
  Vector3 c;
  return vec3_cross(c, a, b);
}
Vector3 diff(const Point3 &a, const Point3 &b) {
  Vector3 d;
  return point3_diff(d, a, b);
}
Point3 along_ray(const RayQuery *query, double t) {
  return Point3(query->start.x + t * query->direction.x, query->start.y + t * query->direction.y,
                query->start.z + t * query->direction.z);
}
// Compares squares, which saves the root. A vertex that is null or has no point is near nothing.
bool near(const Point3 &p, const Vertex *vertex, double tol) {
  if (vertex == nullptr || vertex->point == nullptr) return false;
  const Vector3 off = diff(p, vertex->point->position);
  return vec3_dot(off, off) < tol * tol;
}

bool grown_contains(const Box3 &box, double tol, const Point3 &p) {
  return p.x >= box.x.low - tol && p.x <= box.x.high + tol && p.y >= box.y.low - tol && p.y <= box.y.high + tol &&
         p.z >= box.z.low - tol && p.z <= box.z.high + tol;
}

// The edge's curve oriented with the edge, so that its parameter is the edge's; null without a curve.
std::unique_ptr<CurveDef> edge_evaluator(const Edge *edge) {
  return std::unique_ptr<CurveDef>(edge->curve != nullptr ? edge->curve->transformed_definition(nullptr, edge->sense)
                                                          : nullptr);
}

// Without a limit a query is never full, whatever its count.
bool query_full(const RayQuery *query) { return query->limit > 0 && query->count >= query->limit; }

// The entity of the face's boundary that the crossing at p lies on: a vertex, an edge, or null.
ModelObject *ray_boundary_entity(const Point3 &p, HalfEdge *first, double tol) {
  // Goes round the loop from first until it returns there or the links run out, and takes the
  // first edge that claims the point. An edge's box, grown by tol, spares the curve test for edges
  // that are clearly elsewhere.
  TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (HalfEdge *half_edge = first; half_edge != nullptr;) {
    ring.step();
    Edge *edge = half_edge->edge;
    Box3 box;
    if (edge != nullptr && grown_contains(*edge_box(&box, edge, nullptr), tol, p)) {
      // The ends are tried before the curve, so a crossing at a corner is given to the vertex and
      // not to whichever edge is met first.
      if (near(p, edge->start_vertex, tol)) return edge->start_vertex;
      if (near(p, edge->end_vertex, tol)) return edge->end_vertex;
      std::unique_ptr<CurveDef> curve = edge_evaluator(edge);
      double at = 0.0;
      // The curve may run on beyond the edge, so lying on it is not enough: the parameter found
      // must also fall between the edge's ends.
      if (curve != nullptr && curve->contains_point(&p, tol, nullptr, &at) != 0 &&
          ray_param_in_edge(edge, at, curve.get()) != 0)
        return edge;
    }
    half_edge = half_edge->next;
    if (half_edge == first) break;
  }
  return nullptr;
}

}  // namespace

int ray_param_in_edge(Edge *edge, double t, const CurveDef *evaluator) {
  std::unique_ptr<CurveDef> own;
  if (evaluator == nullptr) {
    own = edge_evaluator(edge);
    evaluator = own.get();
  }
  double lo = 0.0, hi = 0.0;
  edge->start_param(&lo);
  edge->end_param(&hi);
  const double p = evaluator != nullptr ? evaluator->period() : 0.0;
  // Without a period the test is strict and both ends are outside. An edge without a curve is
  // treated the same way.
  if (p <= 0.0) return lo < t && t < hi ? 1 : 0;
  while (t > hi) t -= p;
  while (t < lo) t += p;
  // The shifts leave t at or above lo, so only the high end is still open. With period 6.28 and an
  // edge from 5 to 7, t = 0.5 becomes 6.78 and is in, while t = 2 becomes 8.28 and is out. On this
  // path t equal to lo counts as in.
  return t < hi ? 1 : 0;
}

// Turns a pair of parameters, a on the edge and t on the ray, into a hit, or null when the point
// is behind the start or off the edge. The closed forms and the spline test all finish through it,
// so they may work on the whole curve.
RayHit *ray_hit_on_edge(double a, double t, double tol, Edge *edge, int kind) {
  if (t <= -tol) return nullptr;
  if (tracing()) std::fprintf(g_debug_file, "ray_fire edge parameter %.15g ray parameter %.15g\n", a, t);
  Interval range;
  edge->param_range(&range);
  const double lo = range.low, hi = range.high;
  const CurveDef *curve = edge->curve != nullptr ? edge->curve->definition() : nullptr;
  const double p = curve != nullptr ? curve->period() : 0.0;
  // Raising first and lowering second returns a value just under lo to the same place, where the
  // end test can catch it. On a range of 0 to 3.14 with period 6.28, a = 6.28 comes down to 0 and
  // gives the start vertex.
  if (p > 0.0) {
    while (a < lo) a += p;
    while (a > hi) a -= p;
  }
  ModelObject *entity = edge;
  // Within g_resolution of an end the hit names the vertex, even slightly outside the range. Two
  // edges meeting there then report the same entity, and the merge keeps one hit.
  if (std::fabs(a - lo) < g_resolution) entity = edge->start_vertex;
  else if (std::fabs(a - hi) < g_resolution) entity = edge->end_vertex;
  else if (range.contains_value(a) == 0) return nullptr;
  return RayHit::make(entity, kind, 0, t);
}

RayHit *ray_fire_vertex(RayQuery *query, Vertex *vertex) {
  if (vertex == nullptr || vertex->point == nullptr) return nullptr;
  const Vector3 v = diff(vertex->point->position, query->start);
  // The direction is a unit vector, so the length of the cross product is the distance of the
  // vertex from the ray's line. For direction (1, 0, 0) and v = (3, 4, 0) that distance is 4 and
  // the ray parameter t is 3.
  const Vector3 off = cross(v, query->direction);
  if (vec3_length(off) >= query->tolerance) return nullptr;
  const double t = vec3_dot(v, query->direction);
  if (t <= -query->tolerance) return nullptr;
  return RayHit::make(vertex, 0, 0, t);
}

// Finds the stretch of the ray inside the face's box, intersects that stretch with the surface,
// and places each crossing: first against the loops for a vertex or edge, then by a point-in-face
// test for the face itself.
RayHit *ray_fire_face(RayQuery *query, Face *face) {
  if (face == nullptr || face->surface == nullptr) return nullptr;
  Box3 box, grown;
  face_box(&box, face, nullptr);
  ray_widen_box(&grown, &box, query);
  Interval span;
  // Takes the box as it is, because ray_meets_box grows it itself; the copy in grown is for the
  // intersection.
  if (ray_meets_box(query, &box, &span) == 0) return nullptr;
  // A ray that clips a corner or passes a very thin box leaves almost no stretch to search. Both
  // ends are moved by multiples of g_resolution and then put in order, so low never exceeds high.
  if (span.high - span.low < g_resolution * RAY_K_SHORT) {
    const double a = span.low + g_resolution * RAY_K_LOW, b = span.high + g_resolution * RAY_K_HIGH;
    span = Interval(a < b ? a : b, a < b ? b : a);
  }
  if (tracing())
    std::fprintf(g_debug_file, "ray_fire face box (%g, %g, %g) (%g, %g, %g) over [%g, %g]\n", grown.x.low,
                 grown.y.low, grown.z.low, grown.x.high, grown.y.high, grown.z.high, span.low, span.high);
  // The crossings' parameters on this line are used directly as ray parameters, so the line has to
  // run at unit speed from the query's start.
  const LineDef line(&query->start, &query->direction, RAY_K_LINE);
  const RayFireFace *held = query->cache != nullptr ? query->cache->face(face) : nullptr;
  const SurfaceDef *surface = held != nullptr ? held->definition.get() : nullptr;
  // Owns a definition made for this call. It is declared outside the branch because surface points
  // into it until the end of the function.
  std::unique_ptr<SurfaceDef> own;
  if (surface == nullptr) {
    own.reset(ray_face_definition(face));
    surface = own.get();
  }
  const int surface_kind = surface->kind();
  IntersectionPoint *crossings = nullptr;
  {
    const Point3 p0 = along_ray(query, span.low), p1 = along_ray(query, span.high);
    CurveBounds bounds(0, &p0, span.low, 0, &p1, span.high);
    crossings = csi_intersect(&line, surface, &bounds, &grown);
  }
  const double tol = query->tolerance;
  const bool single = face->first_loop != nullptr && face->first_loop->next == nullptr;
  // Has to come before the loop below, which deletes the crossings as it goes.
  RayHit *hits = ray_fire_coincident_boundary(query, face, surface, crossings, span);
  for (IntersectionPoint *x = crossings; x != nullptr;) {
    IntersectionPoint *next = x->next;
    const double t = x->parameter;
    // When the query is full, a crossing no nearer than the farthest hit would only be cut off
    // again by the merge, so the boundary and face tests are saved. The merges in this loop update
    // farthest and count, so the bound can tighten from one crossing to the next.
    const bool skipped = x->relation_before == CS_ON || t <= -tol || (query_full(query) && t >= query->farthest);
    if (!skipped) {
      if (tracing()) x->debug_print(g_debug_file);
      bool handled = false;
      TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
      for (Loop *loop = face->first_loop; loop != nullptr && !handled; loop = loop->next) {
        loops.step();
        Box3 lbox;
        if (grown_contains(*loop_box(&lbox, loop, nullptr), tol, x->position)) {
          ModelObject *entity = ray_boundary_entity(x->position, loop->first_half_edge, tol);
          if (entity != nullptr) {
            hits = ray_merge_hits(hits, RayHit::make(entity, 0, x->relation_before, t), query);
            handled = true;
          }
        } else if (single && surface_kind == SURF_PLANE) {
          // A plane face with one loop lies within that loop's box, so a crossing outside the box
          // is off the face and needs no further test. With several loops, being outside a hole's
          // box proves nothing, and a curved face can bulge out of the box of its rim.
          handled = true;
        }
      }
      if (!handled) {
        // A cached plane polygon answers a crossing clear of the boundary; nearer ones, and
        // other faces, take the general test.
        int code = held != nullptr && held->polygon != nullptr ? held->polygon->classify(x->position) : PIF_UNDECIDED;
        if (code == PIF_UNDECIDED) code = hooked_point_in_face(&x->position, face, nullptr, nullptr);
        // Other answers give no hit. A crossing on the boundary has already been given to its edge
        // or vertex above.
        if (code == PIF_INSIDE) hits = ray_merge_hits(hits, RayHit::make(face, 0, x->relation_before, t), query);
      }
    }
    // The loop owns the crossings, so each is deleted whether or not it gave a hit; next was read
    // beforehand.
    delete x;
    x = next;
  }
  if (tracing()) {
    std::fprintf(g_debug_file, "ray_fire face hits:\n");
    ray_hits_print(hits);
  }
  return hits;
}

// Treats the edge as an endless line. If the two lines are not parallel, their nearest points give
// one parameter on each; if they are, the edge either lies along the ray or is missed.
RayHit *ray_fire_line_edge(RayQuery *query, const LineDef *line, Edge *edge) {
  const Vector3 &d = query->direction;
  const Vector3 &l = line->direction;
  const double tol = query->tolerance;
  const Vector3 n = cross(d, l);
  const Vector3 w = diff(line->root, query->start);
  const double n_length = vec3_length(n);
  if (n_length >= g_direction_tolerance) {
    const Vector3 e(n.x / n_length, n.y / n_length, n.z / n_length);
    // e is the common perpendicular, so this product is the distance between the two lines.
    if (std::fabs(vec3_dot(w, e)) >= tol) return nullptr;
    const Vector3 g(w.x / n_length, w.y / n_length, w.z / n_length);
    // For a ray from the origin along (1, 0, 0) and a line through (3, -2, 0) along (0, 1, 0), n
    // is (0, 0, 1) and w is (3, -2, 0). Then t is 3 and s is 2, and both lead to (3, 0, 0).
    const double t = vec3_dot(cross(g, l), e);
    const double s = vec3_dot(cross(g, d), e);
    // s is measured along the line's direction, and dividing by the scale turns it into the edge's
    // parameter. A zero scale would make the division meaningless, so the parameter is then taken
    // as 0.
    return ray_hit_on_edge(line->scale != 0.0 ? s / line->scale : 0.0, t, tol, edge, 0);
  }
  const double wd = vec3_dot(w, d);
  // Removing the part of w along d leaves the perpendicular offset between the parallel lines.
  const Vector3 off(w.x - d.x * wd, w.y - d.y * wd, w.z - d.z * wd);
  if (vec3_length(off) >= tol) return nullptr;
  double lo = 0.0, hi = 0.0;
  edge->start_param(&lo);
  edge->end_param(&hi);
  Point3 middle;
  // An edge lying along the ray meets it over a whole stretch, but one hit of kind 1 represents
  // it, placed at a single point taken from the two end parameters.
  line->point_at(&middle, RAY_K_MID * (lo + hi), 0, 0);
  const double t = vec3_dot(diff(middle, query->start), d);
  if (t <= -tol) return nullptr;
  return RayHit::make(edge, 1, 0, t);
}

RayHit *ray_fire_ellipse_edge(RayQuery *query, const EllipseDef *ellipse, Edge *edge) {
  const Vector3 &d = query->direction;
  const Vector3 &n = ellipse->normal;
  const double tol = query->tolerance;
  const double major = vec3_length(ellipse->major_axis);
  const double mean_radius = major * (ellipse->ratio + 1.0) * RAY_K_MID;
  const Vector3 to_centre = diff(ellipse->centre, query->start);
  const double dn = vec3_dot(d, n);
  // The right side is the sine of the slope at which a line climbs tol over the mean radius. A
  // steeper ray pierces the ellipse's plane at one clear point; a flatter one is handled as lying
  // in the plane, which also keeps dn from being a tiny divisor. With tol 0.01 and mean radius 10
  // the bound is about 0.001.
  if (std::fabs(dn) >= tol / std::sqrt(tol * tol + mean_radius * mean_radius)) {
    const double t = vec3_dot(to_centre, n) / dn;
    if (t < -tol) return nullptr;
    const Point3 x = along_ray(query, t);
    double at = 0.0;
    if (ellipse->contains_point(&x, tol, nullptr, &at) == 0) return nullptr;
    return ray_hit_on_edge(at, t, tol, edge, 1);
  }
  const double m = vec3_dot(d, to_centre);
  const Point3 p0 = along_ray(query, m);
  // m is the parameter of the ray's point nearest the centre. If that point is too far off the
  // plane, a ray this flat is taken to miss the ellipse.
  if (std::fabs(vec3_dot(diff(p0, ellipse->centre), n)) >= g_resolution + tol) return nullptr;
  if (ellipse->ratio == 1.0) {
    const double r = major;
    // Distance of the ray's line from the centre less the radius: near zero it touches, positive
    // it misses, negative it cuts the circle twice.
    const double delta = vec3_length(cross(to_centre, d)) - r;
    if (std::fabs(delta) < tol) {
      UnitVector3 unit;
      vec3_normalise(unit, cross(d, n));
      // unit lies in the plane at right angles to the ray, and the sign turns it from the centre
      // towards the ray, so v is the touching point. For a ray from the origin along (1, 0, 0) and
      // a circle of radius 2 about (5, 2, 0), v is (5, 0, 0) and t is 5.
      const double sign = vec3_dot(unit, to_centre) > RAY_K_ZERO ? -1.0 : 1.0;
      const Vector3 u(sign * unit.x, sign * unit.y, sign * unit.z);
      const Point3 v(ellipse->centre.x + r * u.x, ellipse->centre.y + r * u.y, ellipse->centre.z + r * u.z);
      return ray_hit_on_edge(ellipse->param_of_point(&v, nullptr), vec3_dot(diff(v, query->start), d), tol, edge, 1);
    }
    if (delta >= tol) return nullptr;
    // Half the chord, from the radius and the squared distance of the line from the centre. With r
    // = 5 and to_centre = (5, 3, 0) along x, m is 5 and h is 4, giving hits at 1 and 9. The root
    // has a positive argument because touching and missing lines have already returned.
    const double h = std::sqrt(r * r - vec3_dot(to_centre, to_centre) + m * m);
    RayHit *hits = nullptr;
    for (double t : {m - h, m + h}) {
      const Point3 x = along_ray(query, t);
      hits = ray_merge_hits(hits, ray_hit_on_edge(ellipse->param_of_point(&x, nullptr), t, tol, edge, 0), query);
    }
    return hits;
  }
  UnitVector3 cut_normal;
  vec3_normalise(cut_normal, cross(d, n));
  IntersectionPoint *points = nullptr;
  {
    const Vector3 cut_axis(cut_normal.x, cut_normal.y, cut_normal.z);
    // A true ellipse is cut with the plane that holds the ray and the ellipse's normal. The ray
    // lies almost in the ellipse's plane, so the points of that cut are where it meets the curve.
    // The cross product cannot vanish, as d is nearly at right angles to n.
    const PlaneDef cut(&query->start, &cut_axis);
    CurveBounds whole(ellipse, nullptr, nullptr);
    points = csi_intersect(ellipse, &cut, &whole, nullptr);
  }
  // A single point means the ray only touches the ellipse, which is marked as kind 1; two points
  // are plain crossings.
  const int kind = points != nullptr && points->next == nullptr ? 1 : 0;
  RayHit *hits = nullptr;
  for (IntersectionPoint *p = points; p != nullptr;) {
    IntersectionPoint *next = p->next;
    hits = ray_merge_hits(
        hits, ray_hit_on_edge(p->parameter, vec3_dot(diff(p->position, query->start), d), tol, edge, kind), query);
    delete p;
    p = next;
  }
  return hits;
}

RayHit *ray_fire_spline_edge(RayQuery *query, const CurveDef *curve, Edge *edge) {
  CurvePairPoint *points = nullptr;
  {
    const LineDef line(&query->start, &query->direction, RAY_K_LINE);
    points = curve_pair_dispatch(&line, curve, nullptr, query->tolerance);
  }
  RayHit *hits = nullptr;
  for (CurvePairPoint *p = points; p != nullptr; p = p->next) {
    // A coincident stretch shows at its start in relation_after and at its end in relation_before.
    // Skipping the end leaves one hit for the stretch, at its start.
    if (p->relation_before == PAIR_COINCIDENT) continue;
    const int kind = p->relation_after == PAIR_TOUCHING || p->relation_after == PAIR_COINCIDENT ? 1 : 0;
    // The line went in as the first curve, so param_a belongs to the ray and param_b to the edge,
    // while ray_hit_on_edge takes the edge's parameter first.
    hits = ray_merge_hits(hits, ray_hit_on_edge(p->param_b, p->param_a, query->tolerance, edge, kind), query);
  }
  // The loop leaves the points in place, skipped ones included, and the whole list is released at
  // once.
  intersection_list_free(&points);
  return hits;
}

RayHit *ray_fire_edge(RayQuery *query, Edge *edge) {
  if (tracing()) {
    std::fprintf(g_debug_file, "ray_fire edge ");
    debug_print_ref(edge, g_debug_file);
    std::fprintf(g_debug_file, "\n");
    RayQuery::debug_print(query, g_debug_file);
  }
  if (edge == nullptr) return nullptr;
  Box3 box;
  if (ray_meets_box_or_starts_in(query, edge_box(&box, edge, nullptr)) == 0) return nullptr;
  RayHit *hits = nullptr;
  Loop *loop = edge->half_edge != nullptr ? edge->half_edge->loop() : nullptr;
  if (loop != nullptr) {
    // The face's hits are filtered in place: those on this edge or its ends are hung on at the
    // tail, which keeps their order, and the rest are freed.
    RayHit **tail = &hits;
    for (RayHit *hit = ray_fire_face(query, loop->face); hit != nullptr;) {
      RayHit *next = hit->next;
      if (hit->entity == edge || hit->entity == edge->start_vertex || hit->entity == edge->end_vertex) {
        hit->next = nullptr;
        *tail = hit;
        tail = &hit->next;
      } else {
        // ray_hits_free releases everything that follows a node, so this one is cut loose first.
        hit->next = nullptr;
        ray_hits_free(hit);
      }
      hit = next;
    }
  } else {
    hits = ray_fire_vertex(query, edge->start_vertex);
    // The ends of a free edge go before its curve. A ray through either vertex gives that vertex
    // alone, and the curve is evaluated only when both are missed.
    if (hits == nullptr) hits = ray_fire_vertex(query, edge->end_vertex);
    std::unique_ptr<CurveDef> curve = hits == nullptr ? edge_evaluator(edge) : nullptr;
    if (curve != nullptr) {
      // The casts below rest on kind() naming the real class of the definition.
      switch (curve->kind()) {
        case CURVE_LINE: hits = ray_fire_line_edge(query, static_cast<const LineDef *>(curve.get()), edge); break;
        case CURVE_ELLIPSE:
          hits = ray_fire_ellipse_edge(query, static_cast<const EllipseDef *>(curve.get()), edge);
          break;
        case CURVE_SPLINE: hits = ray_fire_spline_edge(query, curve.get(), edge); break;
        // An unsupported curve gives a warning and no hits, and the search goes on with the other
        // entities.
        default: raise_warning(MSG_RAY_EDGE_KIND_UNSUPPORTED); break;
      }
    }
  }
  if (tracing()) {
    std::fprintf(g_debug_file, "ray_fire edge hits:\n");
    ray_hits_print(hits);
  }
  return hits;
}
