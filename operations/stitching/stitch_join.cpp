/*
 * Moves everything that hangs on one edge over to a coincident edge and drops the emptied one.
 * body_stitch_join_edges runs the sequence: it makes its refusals while the model is still
 * unchanged, settles the vertices' edge lists, merges the end vertices through
 * stitch_merge_vertices, re-homes each half-edge once stitch_remap_param_curve has fitted its
 * parameter curve, and links the two partner rings last. The order matters, because later steps
 * overwrite the edge, sense and partner values that earlier ones read. The global work lists carry
 * results to the surrounding stitching call and are skipped when null.
 */
#include "operations/stitching/stitch_join.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "geometry/entities/param_curve_entity.h"
#include "model/attributes/attribute.h"
#include "model/objects/object_list.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "operations/edges/edge_param_curve_binding.h"
#include "operations/tidying/radial_order.h"
#include "operations/stitching/stitch_bodies.h"
#include "operations/tidying/topology_containers.h"
#include "runtime/messages/debug_print.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"

ObjectList *g_stitch_touched = nullptr;
ObjectList *g_stitch_new_vertices = nullptr;
ObjectList *g_stitch_double_sided = nullptr;

namespace {

constexpr unsigned STITCH_JOIN_TRACE_LEVEL = 30;

// Testing the file as well lets callers print to g_debug_file without a check of their own.
bool tracing() { return trace_stitch.at(STITCH_JOIN_TRACE_LEVEL) && g_debug_file != nullptr; }

void trace_position(const char *label, const Point3 *p) {
  if (p == nullptr)
    std::fprintf(g_debug_file, " %s -", label);
  else
    std::fprintf(g_debug_file, " %s (%.17g %.17g %.17g)", label, p->x, p->y, p->z);
}

void trace_refusal(const char *reason) {
  if (tracing()) std::fprintf(g_debug_file, "stitch join refused: %s\n", reason);
}

// A ring of one comes in two forms, a null partner or the half-edge as its own partner, and both
// must count.
bool is_alone(const HalfEdge *h) { return h->partner == nullptr || h->partner == h; }

// A half-edge without loop or face gives false, so the free-boundary refusals do not apply to it.
bool on_single_sided_face(const HalfEdge *h) {
  const Loop *loop = h->loop();
  return loop != nullptr && loop->face != nullptr && loop->face->sidedness() == 0;
}

// On an edge from A to B, a half-edge of sense 1 starts at B and ends at A.
const Point3 *half_edge_start_position(const HalfEdge *h) {
  return h->sense == 0 ? h->edge->start_position() : h->edge->end_position();
}
const Point3 *half_edge_end_position(const HalfEdge *h) {
  return h->sense == 0 ? h->edge->end_position() : h->edge->start_position();
}

// A missing position counts as apart, so an open free boundary that lacks one is refused.
bool positions_within(const Point3 *a, const Point3 *b) {
  return a != nullptr && b != nullptr && point3_within(*a, *b, g_resolution) != 0;
}

void touch(Vertex *v) {
  if (g_stitch_touched != nullptr) g_stitch_touched->add(v);
}

// T1 of keep's edge at the test fraction of its range and T2 of join's edge at the foot of that
// point, each along its edge; with by_use each is turned to run along its half-edge instead.
double closed_edge_dot(const HalfEdge *keep, const HalfEdge *join, bool by_use) {
  double lo = 0.0, hi = 0.0;
  edge_param_ends(keep->edge, &lo, &hi);
  const double m = lo + (hi - lo) * STITCH_CLOSED_TEST_FRACTION;
  const CurveDef *kc = keep->edge->curve->definition();
  const CurveDef *jc = join->edge->curve->definition();
  Point3 p;
  // The point is carried over to join's curve, not the parameter, since the two curves may be
  // parameterised differently.
  kc->position_at(&p, m);
  UnitVector3 t1, t2;
  kc->unit_tangent_at(&t1, m);
  jc->unit_tangent_at_point(&t2, &p, nullptr);
  // Each reversal flips the sign and two cancel: for parallel curve tangents without by_use, one
  // edge of sense 1 gives -1 and two give +1.
  double sign = 1.0;
  if (keep->edge->sense == 1) sign = -sign;
  if (join->edge->sense == 1) sign = -sign;
  if (by_use && keep->sense == 1) sign = -sign;
  if (by_use && join->sense == 1) sign = -sign;
  return sign * (t1.x * t2.x + t1.y * t2.y + t1.z * t2.z);
}

}  // namespace

// Adds from's listed edges to into, then walks outward from their half-edges to rewrite the end
// pointers, because a vertex's list need not name every edge that ends there. The walk spreads to
// partners and to loop neighbours that still end at from.
int stitch_merge_vertices(Vertex *from, Vertex *into, Edge *edge) {
  if (g_stitch_touched != nullptr) {
    touch(from);
    touch(into);
  }
  if (from == into) return 0;
  notify_merge(into, from);
  std::vector<HalfEdge *> walk;
  // Listing each half-edge once is what ends the walk on closed rings.
  auto list = [&walk](HalfEdge *h) {
    if (h != nullptr && std::find(walk.begin(), walk.end(), h) == walk.end()) walk.push_back(h);
  };
  for (int i = 0; Edge *e = from->edge(i); ++i) {
    into->add_edge(e);
    list(e->half_edge);
  }
  // body_stitch_join_edges may already have taken this edge out of from's list, so its half-edges
  // have to be started from here.
  if (edge != nullptr) list(edge->half_edge);
  TopologyWalk budget(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (size_t i = 0; i < walk.size(); ++i) {
    budget.step();
    HalfEdge *h = walk[i];
    Edge *e = h->edge;
    // The ends are tested separately because a closed edge has from at both.
    if (e->start_vertex == from) e->set_start_vertex(into);
    if (e->end_vertex == from) e->set_end_vertex(into);
    list(h->partner);
    for (HalfEdge *side : {h->next, h->previous})
      if (side != nullptr && (side->edge->start_vertex == from || side->edge->end_vertex == from)) list(side);
  }
  from->lose();
  if (g_stitch_new_vertices != nullptr) {
    g_stitch_new_vertices->remove(from);
    g_stitch_new_vertices->remove(into);
  }
  return 0;
}

// Must run while moved still has its old edge and old sense, since both the source range and the
// direction are read from them.
void stitch_remap_param_curve(ParamCurveEntity *curve, HalfEdge *moved, HalfEdge *keep, int same) {
  if (tracing())
    std::fprintf(g_debug_file, "stitch join: parameter curve of %p onto the range of %p, same %d\n",
                 static_cast<void *>(moved), static_cast<void *>(keep), same);
  // Re-mapping a shared curve would change it for its other users; after unsharing, the pointer
  // has to be read again.
  if (curve->uses() > 1) {
    moved->unshare_param_curve();
    curve = moved->param_curve;
  }
  double s1 = 0.0, t1 = 0.0, s2 = 0.0, t2 = 0.0;
  moved->edge->start_param(&s1);
  moved->edge->end_param(&t1);
  keep->edge->start_param(&s2);
  keep->edge->end_param(&t2);
  ParamCurveDef definition;
  curve->definition(&definition);
  Interval range;
  definition.param_range(&range);
  // The parameter curve runs along the half-edge, so with sense 1 an edge range of [0, 2] is taken
  // as [-2, 0].
  if (moved->sense == 1) {
    const double s = s1;
    s1 = -t1;
    t1 = -s;
  }
  // In these two cases the half-edge will run against keep's edge once the join is done, so keep's
  // range is negated and swapped too.
  if ((moved->sense == 0 && same == 0) || (moved->sense == 1 && same != 0)) {
    const double s = s2;
    s2 = -t2;
    t2 = -s;
  }
  // With moved's range [0, 2], keep's [10, 14], sense 0 and same 0, keep's range has become [-14,
  // -10] and k is 2, so a curve range of [0, 2] goes to [-14, -10]. The old range needs a length
  // other than zero.
  const double k = (t2 - s2) / (t1 - s1);
  definition.map_range((range.low - s1) * k + s2, (range.high - s1) * k + s2);
  curve->set_definition(&definition);
}

// Expects the two rings to be linked already and moved to hold the half-edges that came from join.
// The walk remembers the latest side bit of each group and judges nothing until both groups have
// been seen.
void stitch_double_sided_candidates(Edge *edge, ObjectList *moved, int keep_alone, int join_alone) {
  HalfEdge *first = edge->half_edge;
  if (first == nullptr || g_stitch_double_sided == nullptr) return;
  bool seen_keep = false, seen_join = false, keep_bit = false, join_bit = false;
  HalfEdge *end = first;
  bool marking = false;
  TopologyWalk budget(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  HalfEdge *h = first;
  do {
    budget.step();
    Face *face = h->loop() != nullptr ? h->loop()->face : nullptr;
    if (face != nullptr) {
      const bool on_join = moved->index_of(h) >= 0;
      // With non-zero sidedness the face's own side state gives the bit; otherwise the half-edge's
      // sense stands in for it.
      const bool bit = face->sidedness() != 0 ? face->side_state() != 0 : h->sense == 1;
      if (on_join) {
        join_bit = bit;
        seen_join = true;
      } else {
        keep_bit = bit;
        seen_keep = true;
      }
      if (marking) {
        if (!on_join && join_alone == 0 && join_bit) g_stitch_double_sided->add(face);
        if (on_join && keep_alone == 0 && keep_bit) g_stitch_double_sided->add(face);
      } else if (seen_keep && seen_join) {
        // From here on every member is judged against the other side, once round the ring.
        marking = true;
        end = h;
        if (!on_join && join_alone == 0 && join_bit) g_stitch_double_sided->add(face);
        if (on_join && keep_alone == 0 && keep_bit) g_stitch_double_sided->add(face);
      }
    }
    h = h->partner;
  } while (h != nullptr && h != end);
}

int body_stitch_join_edges(HalfEdge *keep, HalfEdge *join, void * /*unused*/, int external) {
  Edge *keep_edge = keep->edge;
  Edge *join_edge = join->edge;
  if (tracing()) {
    std::fprintf(g_debug_file, "stitch join: keep %p join %p", static_cast<void *>(keep), static_cast<void *>(join));
    trace_position("keep start", half_edge_start_position(keep));
    trace_position("keep end", half_edge_end_position(keep));
    trace_position("join start", half_edge_start_position(join));
    trace_position("join end", half_edge_end_position(join));
    std::fprintf(g_debug_file, "\n");
  }
  if (keep_edge->curve == nullptr) {
    trace_refusal("the kept edge has no curve");
    return 0;
  }
  // This comes before the refusals, so the vertices of a refused pair are on the touched list too.
  if (external == 0) {
    touch(keep_edge->start_vertex);
    touch(keep_edge->end_vertex);
    touch(join_edge->start_vertex);
    touch(join_edge->end_vertex);
  }
  // Only this case is tested for direction: two single-sided faces that meet along one edge must
  // use it in opposite directions.
  const bool boundary =
      is_alone(keep) && on_single_sided_face(keep) && is_alone(join) && on_single_sided_face(join);
  const bool closed = join_edge->start_vertex == join_edge->end_vertex;
  int same = 0;
  if (closed) {
    if (join_edge->curve == nullptr) {
      trace_refusal("the closed joined edge has no curve");
      return 0;
    }
    // A closed edge starts and ends at one vertex, so end positions cannot tell its direction and
    // tangents are compared instead.
    same = closed_edge_dot(keep, join, false) > STITCH_SAME_DIRECTION_DOT ? 1 : 0;
    if (boundary && closed_edge_dot(keep, join, true) > STITCH_SAME_DIRECTION_DOT) {
      trace_refusal("two closed free boundaries run the same way");
      return 0;
    }
  } else if (boundary && !positions_within(half_edge_start_position(keep), half_edge_end_position(join))) {
    // If keep runs from A to B, join has to run from B to A.
    trace_refusal("the kept start is away from the joined end");
    return 0;
  }

  Vertex *ends[2] = {join_edge->start_vertex, join_edge->end_vertex};
  for (int i = 0; i < (closed ? 1 : 2); ++i) {
    Vertex *v = ends[i];
    // Join's edge is about to be lost, so its entry in the vertex's list passes to the kept edge
    // or is dropped. This is settled before the merges and ring changes alter the surroundings of
    // v.
    if (vertex_fan_connects(v, join, keep) != 0) {
      if (v->has_edge(join_edge) != 0) {
        v->remove_edge(join_edge);
        v->add_edge(keep_edge);
      }
    } else {
      vertex_drop_connected_edge(v, join);
    }
  }
  if (closed) {
    stitch_merge_vertices(join_edge->start_vertex, keep_edge->start_vertex, join_edge);
  } else {
    same = positions_within(join_edge->start_position(), keep_edge->start_position()) ? 1 : 0;
    // Copied first, because the first merge rewrites the vertex pointers of join_edge. With same 1
    // start goes to start and end to end, with same 0 they cross over.
    Vertex *join_start = join_edge->start_vertex;
    Vertex *join_end = join_edge->end_vertex;
    Vertex *keep_start = keep_edge->start_vertex;
    Vertex *keep_end = keep_edge->end_vertex;
    stitch_merge_vertices(join_start, same != 0 ? keep_start : keep_end, join_edge);
    stitch_merge_vertices(join_end, same != 0 ? keep_end : keep_start, join_edge);
  }

  // A vertex whose edge list names every edge of its fans still lists join's edge here.
  for (Vertex *v : {keep_edge->start_vertex, keep_edge->end_vertex})
    if (v != nullptr && v->has_edge(join_edge) != 0) v->remove_edge(join_edge);

  edge_own_param_curves(&join);
  // Both flags are read before the rings are linked, after which neither half-edge is alone.
  const bool keep_alone = is_alone(keep);
  const bool join_alone = is_alone(join);
  ObjectList moved;
  TopologyWalk budget(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (HalfEdge *h = join; h != nullptr && moved.index_of(h) < 0; h = h->partner) {
    budget.step();
    // The re-mapping comes first, as it needs the old edge and sense. Flipping the sense when the
    // edges run oppositely keeps the half-edge's direction in its loop.
    if (h->param_curve != nullptr) stitch_remap_param_curve(h->param_curve, h, keep, same);
    if (same == 0) h->set_sense(h->sense == 0 ? 1 : 0);
    h->set_edge(keep_edge);
    moved.add(h);
  }
  notify_merge(keep_edge, join_edge);
  join_edge->set_half_edge(nullptr);
  join_edge->lose();

  HalfEdge *keep_partner = keep_alone ? nullptr : keep->partner;
  HalfEdge *join_partner = join_alone ? nullptr : join->partner;
  if (!keep_alone && !join_alone) {
    // Exchanging one link of each ring makes a single ring: K-k2-K and J-j2-J become K-j2-J-k2-K.
    keep->set_partner(join_partner);
    join->set_partner(keep_partner);
  } else if (!keep_alone) {
    join->set_partner(keep_partner);
    keep->set_partner(join);
  } else {
    // With keep alone, K and J-j2-J become K-j2-J-K; with both alone the result is K-J-K.
    keep->set_partner(join_partner != nullptr ? join_partner : join);
    join->set_partner(keep);
  }
  edge_update_param_curves(keep_edge);
  // Walks the linked ring, so it has to follow the partner changes.
  if (external == 0) stitch_double_sided_candidates(keep_edge, &moved, keep_alone ? 1 : 0, join_alone ? 1 : 0);
  return 1;
}
