// Ray firing: the hit lists and their merge, the box tests and the walk over the topology down to
// single faces, edges and vertices.

#include "curveint/rays/ray_fire.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "model/objects/debug_field_print.h"
#include "model/objects/model_change_count.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/shell_wire_half_edges.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_walk.h"
#include "model/topology/transform_entity.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "geometry/surfaces/surface_def.h"
#include "curveint/rays/ray_fire_cache.h"
#include "runtime/values/box3.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/values/intersection_point.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_ray_fire("trace_ray_fire");

namespace {

constexpr unsigned TRACE_BODIES = 20;
constexpr unsigned TRACE_LISTS = 30;
constexpr unsigned TRACE_MERGES = 40;

// Room for every surface kind a face can carry: the distinct kinds of a shell are fired in order.
constexpr int RAY_KIND_ROOM = 10;

// The stream check belongs to the test, so code behind it may write to g_debug_file without asking
// again.
bool tracing(unsigned level) { return trace_ray_fire.at(level) && g_debug_file != nullptr; }

// Callers ask tracing() first, because g_debug_file is used without a check.
void trace_list(const char *what, const RayHit *hits) {
  std::fprintf(g_debug_file, "ray_fire %s:\n", what);
  ray_hits_print(hits);
}

const char *ray_hit_kind_word(int kind) {
  switch (kind) {
    case 0: return "plain";
    case 1: return "along";
    default: return "other";
  }
}

// One face of the grown box: axis i mod 3, low side for even i. The parameter where the ray
// crosses its plane when that point lies in the box.
bool ray_box_face_crossing(const RayQuery *query, const Box3 &box, int i, double *t) {
  // The remainders by 3 and by 2 pair up differently for each i below 6, so the six values reach
  // six different planes: 0 is x low, 1 y high, 2 z low, 3 x high, 4 y low, 5 z high.
  const int axis = i % 3;
  const double along = axis == 0 ? query->direction.x : (axis == 1 ? query->direction.y : query->direction.z);
  // A ray nearly parallel to the plane would divide by almost zero. It counts as no crossing, and
  // the planes of the other axes decide.
  if (std::fabs(along) <= g_direction_tolerance) return false;
  const Interval &side = axis == 0 ? box.x : (axis == 1 ? box.y : box.z);
  const double plane = i % 2 == 0 ? side.low : side.high;
  const double from = axis == 0 ? query->start.x : (axis == 1 ? query->start.y : query->start.z);
  *t = (plane - from) / along;
  const Point3 at(query->start.x + *t * query->direction.x, query->start.y + *t * query->direction.y,
                  query->start.z + *t * query->direction.z);
  // Rounding can leave the computed point a hair off its own plane or just past a box edge, so
  // g_resolution of slack is allowed on all sides.
  const double r = g_resolution;
  return at.x >= box.x.low - r && at.x <= box.x.high + r && at.y >= box.y.low - r && at.y <= box.y.high + r &&
         at.z >= box.z.low - r && at.z <= box.z.high + r;
}

// Parameters of a body's hits (made in the body's own frame) back in the caller's, which differ
// by the placement's scale.
void ray_hits_scale(RayHit *hits, double scale) {
  for (RayHit *hit = hits; hit != nullptr; hit = hit->next) hit->parameter *= scale;
}

// Several half-edges can share one edge. Only the one the edge itself points back to fires it, so
// a list holding all of them tests the edge once.
void ray_fire_edge_once(RayQuery *query, HalfEdge *half_edge, RayHit **hits) {
  Edge *edge = half_edge->edge;
  if (edge != nullptr && edge->half_edge == half_edge)
    *hits = ray_merge_hits(*hits, ray_fire_edge(query, edge), query);
}

}  // namespace

RayQuery::RayQuery(const Point3 *start_point, const Vector3 *ray_direction, double tolerance_, int limit_)
    : start(*start_point), tolerance(tolerance_), farthest(RAY_FAR), limit(limit_), count(0), cache(nullptr) {
  // With a unit direction the ray parameter is a distance, which is what lets it be compared with
  // the tolerance and g_resolution.
  vec3_normalise(direction, *ray_direction);
}

void RayQuery::transform(const Transform *t) {
  point3_transform_in_place(start, t);
  unit3_transform_in_place(direction, t);
  // The touching distance has to shrink or grow with the frame: a tolerance of 0.01 under a
  // transform of scale 0.5 becomes 0.005.
  if (t != nullptr) tolerance *= t->scale;
  // A farthest parameter measured in the old frame would prune wrongly in the new one, so the
  // query forgets its earlier hits. The limit stays.
  farthest = RAY_FAR;
  count = 0;
}

void RayQuery::debug_print(const RayQuery *query, FILE *stream) {
  if (query == nullptr) {
    std::fprintf(stream, "RayQuery: null\n");
    return;
  }
  std::fprintf(stream, "RayQuery: start (%g, %g, %g) direction (%g, %g, %g)\n", query->start.x, query->start.y,
               query->start.z, query->direction.x, query->direction.y, query->direction.z);
  std::fprintf(stream, "  tolerance %g farthest %g limit %d count %d\n", query->tolerance, query->farthest,
               query->limit, query->count);
}

RayHit *RayHit::make(ModelObject *entity, int kind, int code, double parameter) {
  RayHit *hit = static_cast<RayHit *>(std::malloc(sizeof(RayHit)));
  // The next line writes through the pointer, so raise_error must not come back from this call.
  if (hit == nullptr) raise_error(MSG_RAY_TOO_MANY_HITS);
  *hit = RayHit{nullptr, entity, kind, code, parameter};
  return hit;
}

void RayHit::debug_print(FILE *stream) const {
  std::fprintf(stream, "RayHit: ");
  debug_print_ref(entity, stream);
  std::fprintf(stream, " kind %s code %s parameter %.15g\n", ray_hit_kind_word(kind), containment_state_name(code),
               parameter);
}

void ray_hits_print(const RayHit *hits) {
  if (g_debug_file == nullptr) return;
  if (hits == nullptr) std::fprintf(g_debug_file, "  no hits\n");
  for (const RayHit *hit = hits; hit != nullptr; hit = hit->next) hit->debug_print(g_debug_file);
}

int ray_hits_count(const RayHit *hits, double *last_parameter) {
  int n = 0;
  for (const RayHit *hit = hits; hit != nullptr; hit = hit->next) {
    ++n;
    // Overwritten at each node, so the value left at the end is that of the last one.
    if (last_parameter != nullptr) *last_parameter = hit->parameter;
  }
  return n;
}

void ray_hits_free(RayHit *hits) {
  while (hits != nullptr) {
    // The successor has to be read before the node is freed.
    RayHit *next = hits->next;
    std::free(hits);
    hits = next;
  }
}

// Merges by relinking nodes, without allocating. The walk goes along r while q holds the other
// sorted remainder, and the two tails are swapped whenever q's head comes first. For 1, 4 and 2,
// 3: at 1 the tail 4 is exchanged for 2, 3; at 3, the end of r, the waiting 4 is appended. Two
// empty lists leave the query's farthest and count as they were.
RayHit *ray_merge_hits(RayHit *a, RayHit *b, RayQuery *query) {
  if (tracing(TRACE_MERGES)) {
    trace_list("merge first", a);
    trace_list("merge second", b);
  }
  RayHit *r = a, *q = b;
  if (a == nullptr) {
    r = b;
    q = nullptr;
  } else if (b != nullptr && b->parameter < a->parameter) {
    r = b;
    q = a;
  }
  // Position of node in the result, counted from 1, so that it can be compared with the limit and
  // becomes the count at the end.
  int i = 1;
  for (RayHit *node = r; node != nullptr; node = node->next, ++i) {
    // The node at the limit becomes the last, and both remainders are freed. With limit 2, the
    // lists 1, 4 and 2, 3 give 1, 2, while 3 and 4 are released. A limit of 0 never cuts.
    if (query->limit > 0 && i >= query->limit) {
      ray_hits_free(node->next);
      node->next = nullptr;
      ray_hits_free(q);
      q = nullptr;
    }
    // Neighbouring edges or faces can report the same vertex or edge, and one of the two hits is
    // dropped. Different entities at the same parameter both stay.
    if (q != nullptr && std::fabs(q->parameter - node->parameter) < g_resolution && q->entity == node->entity) {
      RayHit *repeated = q;
      q = q->next;
      std::free(repeated);
    }
    if (node->next == nullptr) {
      node->next = q;
      q = nullptr;
    } else if (q != nullptr && q->parameter + g_resolution < node->next->parameter) {
      // The tails change places: q's nodes go in after node and the old rest waits in q. A head of
      // q within g_resolution of the next node is not moved ahead, so the next turn compares the
      // two as possible repeats. Hits that close together may therefore stand in either order.
      RayHit *rest = node->next;
      node->next = q;
      q = rest;
    }
    if (node->next == nullptr) {
      // Reached only at the true end, since a q just appended gives node a successor. The values
      // describe this result alone: after a merge inside a single face they speak of that face's
      // list until the next outer merge.
      query->farthest = node->parameter;
      query->count = i;
    }
  }
  if (tracing(TRACE_MERGES)) trace_list("merged", r);
  return r;
}

Box3 *ray_widen_box(Box3 *out, const Box3 *box, const RayQuery *query) {
  const double tol = query->tolerance;
  *out = Box3(Interval(box->x.low - tol, box->x.high + tol), Interval(box->y.low - tol, box->y.high + tol),
              Interval(box->z.low - tol, box->z.high + tol));
  return out;
}

// Two stages: a sphere test that rejects distant lines cheaply, then the crossings with the six
// planes of the grown box, whose smallest and largest parameters are entry and exit.
int ray_meets_box(const RayQuery *query, const Box3 *box, Interval *out) {
  Box3 grown;
  ray_widen_box(&grown, box, query);
  Point3 lo, hi;
  grown.low_corner(lo);
  grown.high_corner(hi);
  const Vector3 diagonal(hi.x - lo.x, hi.y - lo.y, hi.z - lo.z);
  const double k = RAY_BOX_CENTRE_FRACTION;
  const Point3 centre((1.0 - k) * lo.x + k * hi.x, (1.0 - k) * lo.y + k * hi.y, (1.0 - k) * lo.z + k * hi.z);
  Vector3 to_centre;
  point3_diff(to_centre, centre, query->start);
  // Parameter of the point on the ray's line nearest the box centre; off is the offset of that
  // point from the centre.
  const double s = vec3_dot(to_centre, query->direction);
  const Vector3 off(query->start.x + s * query->direction.x - centre.x,
                    query->start.y + s * query->direction.y - centre.y,
                    query->start.z + s * query->direction.z - centre.z);
  int result = 1;
  // The line misses the sphere through the corners when its distance from the centre exceeds half
  // the diagonal. For a grown box from (0, 0, 0) to (2, 2, 2) the squared diagonal is 12: a line
  // at distance 2 gives 16 and is rejected, one at 1.5 gives 9 and goes on to the planes.
  if (RAY_BOX_SPHERE_FACTOR * vec3_dot(off, off) > vec3_dot(diagonal, diagonal)) result = 0;
  double t_min = 0.0, t_max = 0.0;
  bool counted = false;
  // A line through an edge or corner of the box crosses more than two planes at accepted points,
  // so the extremes are kept and not the first two found.
  for (int i = 0; result != 0 && i < 6; ++i) {
    double t = 0.0;
    if (!ray_box_face_crossing(query, grown, i, &t)) continue;
    if (!counted) {
      t_min = t_max = t;
      counted = true;
    } else if (t < t_min) {
      t_min = t;
    } else if (t > t_max) {
      t_max = t;
    }
  }
  // With tolerance 0.01 a box crossed over [-5, -1] lies behind the start and is dropped, while
  // one over [-1, 3] is kept. With limit 1 and a hit held at 4, a box entered at 5 cannot supply a
  // nearer one and is dropped too.
  if (!counted || t_max <= -query->tolerance ||
      (query->limit > 0 && query->count >= query->limit && query->farthest < t_min))
    result = 0;
  if (tracing(TRACE_MERGES))
    std::fprintf(g_debug_file, "ray_fire box (%g, %g, %g) (%g, %g, %g): %s [%g, %g]\n", lo.x, lo.y, lo.z, hi.x,
                 hi.y, hi.z, result != 0 ? "met" : "missed", t_min, t_max);
  // On a miss the caller's interval is left as it was.
  if (result != 0 && out != nullptr) *out = Interval(t_min, t_max);
  return result;
}

int ray_meets_box_or_starts_in(const RayQuery *query, const Box3 *box) {
  Box3 grown;
  ray_widen_box(&grown, box, query);
  // A start inside the box settles the answer without looking for crossings, and the limit is not
  // consulted either.
  if (grown.contains_point(query->start)) return 1;
  return ray_meets_box(query, box, nullptr);
}

// Each object's hits are merged before the next object is fired, so once the limit is reached the
// query's farthest lets the box tests pass over objects lying beyond it. An object of another
// class leaves found null, and merging null changes nothing in the list.
RayHit *ray_fire(RayQuery *query, int count, ModelObject *objects[]) {
  RayHit *hits = nullptr;
  for (int i = 0; i < count; ++i) {
    ModelObject *object = objects[i];
    RayHit *found = nullptr;
    if (object == nullptr) continue;
    if (topology_is<Body>(object)) found = ray_fire_body(query, static_cast<Body *>(object));
    else if (topology_is<Wire>(object)) found = ray_fire_wire(query, static_cast<Wire *>(object));
    else if (topology_is<Region>(object)) found = ray_fire_region(query, static_cast<Region *>(object));
    else if (topology_is<Shell>(object)) found = ray_fire_shell(query, static_cast<Shell *>(object));
    else if (topology_is<Face>(object)) found = ray_fire_face(query, static_cast<Face *>(object));
    else if (topology_is<Edge>(object)) found = ray_fire_edge(query, static_cast<Edge *>(object));
    else if (topology_is<Vertex>(object)) found = ray_fire_vertex(query, static_cast<Vertex *>(object));
    hits = ray_merge_hits(hits, found, query);
  }
  return hits;
}

namespace {

// What ray_fire_body keeps for callers that bring no cache: the last body asked, the model's
// change count then, and the cache made for it. A cache costs more than one ray, so it is made
// only when the same body is asked again with nothing changed in between (a query after every
// edit never pays for one); it is served only while the count stands still, so a changed,
// deleted or replaced body is never read through it.
struct BodyRayCache {
  int on = 1;
  const Body *body = nullptr;
  std::uint64_t count = 0;
  std::unique_ptr<RayFireCache> cache;
};

// Never destroyed: the cache's copies must not outlive the pools they came from at exit.
BodyRayCache &body_ray_cache() {
  static BodyRayCache *const held = new BodyRayCache();
  return *held;
}

// The cache to fire at the body with, or null.
const RayFireCache *body_ray_cache_for(Body *body) {
  BodyRayCache &held = body_ray_cache();
  // The first ray at a body ends here with null, and body_ray_cache_note then records body and
  // count. A second ray at the same body with the count unchanged gets past this test and has the
  // cache made. Any other body or count drops what was held.
  if (held.on == 0 || held.body != body || held.count != model_change_count()) {
    held.cache.reset();
    return nullptr;
  }
  if (held.cache == nullptr) {
    // Made apart and moved in: the making runs face tests, which must not find a half-made cache
    // nor leave the slot naming another body.
    std::unique_ptr<RayFireCache> made(new RayFireCache(body));
    held.cache = std::move(made);
    held.body = body;
    // Making it may cache boxes, which counts as a change but leaves what the cache holds true.
    held.count = model_change_count();
  }
  return held.cache.get();
}

// After a ray at the body: a ray that changed the model (boxes cached on the way) leaves no cache
// standing, so that nothing is served that the count has not vouched for.
void body_ray_cache_note(Body *body) {
  BodyRayCache &held = body_ray_cache();
  const std::uint64_t now = model_change_count();
  // Runs after the walk, because the walk itself can raise the count.
  if (held.body != body || held.count != now) held.cache.reset();
  held.body = body;
  // The count after the ray is the one kept. With the earlier one, boxes cached by the first ray
  // would look like an edit at the next ray and cost another uncached walk.
  held.count = now;
}

}  // namespace

int ray_fire_set_body_cache(int on) {
  BodyRayCache &held = body_ray_cache();
  const int before = held.on;
  held.on = on != 0 ? 1 : 0;
  held.cache.reset();
  // With the body forgotten, the next ray counts as a first one again, even if the setting is
  // switched straight back on.
  held.body = nullptr;
  return before;
}

RayHit *ray_fire_body(RayQuery *query, Body *body) {
  if (body == nullptr) return nullptr;
  // The ray is moved and the limit bookkeeping done on a copy, so the caller's start, farthest and
  // count stay untouched. Without a placement the copy keeps the caller's farthest and count and
  // can prune by them.
  RayQuery local = *query;
  const bool own_cache = query->cache == nullptr;
  if (own_cache) local.cache = body_ray_cache_for(body);
  double scale = 1.0;
  if (body->transform != nullptr) {
    // The ray is brought into the body's frame by the inverse placement, so neither the topology
    // nor the cached surfaces, which are in that frame, need transforming.
    Transform inverse;
    transform_inverse(&body->transform->placement, inverse);
    local.transform(&inverse);
    scale = body->transform->placement.scale;
  }
  RayHit *hits = nullptr;
  TopologyWalk wires(Wire::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Wire *wire = body->first_wire; wire != nullptr; wire = wire->next) {
    wires.step();
    hits = ray_merge_hits(hits, ray_fire_wire(&local, wire), &local);
  }
  TopologyWalk regions(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Region *region = body->first_region; region != nullptr; region = region->next) {
    regions.step();
    hits = ray_merge_hits(hits, ray_fire_region(&local, region), &local);
  }
  if (own_cache) body_ray_cache_note(body);
  // Distances in the body's frame are stretched by the placement: at scale 2 a hit found at 3 lies
  // at 6 for the caller. This comes last, since the merges above compare parameters in the body's
  // frame.
  if (scale != 1.0) ray_hits_scale(hits, scale);
  if (tracing(TRACE_BODIES)) trace_list("body", hits);
  return hits;
}

RayHit *ray_fire_wire(RayQuery *query, Wire *wire) {
  if (wire == nullptr) return nullptr;
  Box3 box;
  if (ray_meets_box_or_starts_in(query, wire_box(&box, wire, nullptr)) == 0) return nullptr;
  RayHit *hits = nullptr;
  ObjectList half_edges;
  half_edges.add(wire->first_half_edge);
  // The list grows while it is walked, so the count is read anew each turn and the walk spreads to
  // all half-edges linked with the first. It ends only if add leaves out objects already listed,
  // because the links lead back to where they came from.
  for (int i = 0; i < half_edges.count(); ++i) {
    HalfEdge *half_edge = static_cast<HalfEdge *>(half_edges.get(i));
    for (HalfEdge *linked : {half_edge->next, half_edge->previous, half_edge->partner})
      if (linked != nullptr) half_edges.add(linked);
    ray_fire_edge_once(query, half_edge, &hits);
  }
  if (tracing(TRACE_LISTS)) trace_list("wire", hits);
  return hits;
}

RayHit *ray_fire_region(RayQuery *query, Region *region) {
  if (region == nullptr) return nullptr;
  Box3 box;
  if (ray_meets_box(query, region_box(&box, region, nullptr), nullptr) == 0) return nullptr;
  RayHit *hits = nullptr;
  TopologyWalk shells(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  // All shells share the one query, so hits from earlier shells can spare later ones their tests.
  for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
    shells.step();
    hits = ray_merge_hits(hits, ray_fire_shell(query, shell), query);
  }
  return hits;
}

RayHit *ray_fire_shell(RayQuery *query, Shell *shell) {
  if (shell == nullptr) return nullptr;
  Box3 box;
  if (ray_meets_box(query, shell_box(&box, shell, nullptr), nullptr) == 0) return nullptr;
  // The shell's own edges come first; with a limit set, their hits can already prune the faces.
  RayHit *hits = ray_fire_shell_edges(query, shell);
  int kinds[RAY_KIND_ROOM];
  int kind_count = 0;
  TopologyWalk faces(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    faces.step();
    const int kind = face->surface != nullptr ? face->surface->definition()->kind() : 0;
    int at = 0;
    while (at < kind_count && kinds[at] < kind) ++at;
    // The kinds stay sorted and distinct. With 1, 4 held, a face of kind 3 stops at position 1,
    // the 4 moves up and the result is 1, 3, 4; a second face of kind 3 changes nothing.
    if (at < kind_count && kinds[at] == kind) continue;
    // Checked before the shift, which would otherwise write past the end of the array.
    if (kind_count == RAY_KIND_ROOM) raise_error(MSG_RAY_SURFACE_KIND_UNSUPPORTED);
    for (int i = kind_count; i > at; --i) kinds[i] = kinds[i - 1];
    kinds[at] = kind;
    ++kind_count;
  }
  for (int i = 0; i < kind_count; ++i)
    hits = ray_merge_hits(hits, ray_fire_faces_of_kind(query, shell->first_face(), kinds[i]), query);
  return hits;
}

RayHit *ray_fire_faces_of_kind(RayQuery *query, Face *first, int kind) {
  if (tracing(TRACE_LISTS)) std::fprintf(g_debug_file, "ray_fire faces of kind %d\n", kind);
  RayHit *hits = nullptr;
  TopologyWalk faces(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = first; face != nullptr; face = face->next_in_shell()) {
    faces.step();
    const int face_kind = face->surface != nullptr ? face->surface->definition()->kind() : 0;
    // A face without a surface counts as kind 0 and so passes in every round, but ray_fire_face
    // gives nothing for it.
    if (face_kind == kind || face_kind == 0) hits = ray_merge_hits(hits, ray_fire_face(query, face), query);
  }
  if (tracing(TRACE_LISTS)) trace_list("faces", hits);
  return hits;
}

RayHit *ray_fire_shell_edges(RayQuery *query, Shell *shell) {
  if (tracing(TRACE_LISTS)) std::fprintf(g_debug_file, "ray_fire shell edges\n");
  RayHit *hits = nullptr;
  // Null means the shell is not held and its edges are gathered afresh. A list that is held but
  // empty means the shell has no such edges, and nothing is gathered.
  const std::vector<HalfEdge *> *cached = query->cache != nullptr ? query->cache->wire_half_edges(shell) : nullptr;
  if (cached != nullptr) {
    for (HalfEdge *half_edge : *cached) ray_fire_edge_once(query, half_edge, &hits);
  } else {
    ObjectList half_edges;
    shell_wire_half_edges(half_edges, shell);
    for (int i = 0; i < half_edges.count(); ++i)
      ray_fire_edge_once(query, static_cast<HalfEdge *>(half_edges.get(i)), &hits);
  }
  if (tracing(TRACE_LISTS)) trace_list("shell edges", hits);
  return hits;
}
