/*
 * Joins coincident edges and vertices of two bodies, or of one body with itself. stitch_bodies
 * moves b's geometry into a's frame, stitch_find_pairs fills two edge lists matched by index and a
 * list of vertex pairs, and stitch_merge joins the edges, spreads double-sidedness, merges
 * vertices that no join touched and turns closed shells outward. stitch_bodies_at_edges takes its
 * edge pairs from the caller and goes straight to stitch_merge. The global work lists must exist
 * before stitch_merge runs, and a StitchWorkLists object holds them for the length of one call.
 */
#include "operations/stitching/stitch_bodies.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "model/attributes/attribute.h"
#include "model/objects/argument_checks.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/body_walks.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_box.h"
#include "model/topology/topology_walk.h"
#include "model/topology/transform_entity.h"
#include "model/topology/vertex.h"
#include "operations/tidying/body_transform.h"
#include "curveint/containment/edge_containment.h"
#include "operations/tidying/face_group_flatten.h"
#include "operations/tidying/merge_redundant.h"
#include "operations/tidying/shell_orientation.h"
#include "operations/stitching/stitch_join.h"
#include "operations/stitching/stitch_partial.h"
#include "operations/tidying/topology_containers.h"
#include "runtime/values/box3.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_stitch("trace_stitch");
Transform g_stitch_transform;

namespace {

constexpr unsigned STITCH_TRACE_CALLS = 20;
constexpr unsigned STITCH_TRACE_STEPS = 30;

// The work lists of one call, made on entry and freed with the globals cleared on every way out.
class StitchWorkLists {
 public:
  // Only one instance may live at a time, since the pointers are overwritten whatever they held
  // before.
  StitchWorkLists() {
    g_stitch_touched = new ObjectList;
    g_stitch_new_vertices = new ObjectList;
    g_stitch_double_sided = new ObjectList;
  }
  ~StitchWorkLists() {
    for (ObjectList **list : {&g_stitch_touched, &g_stitch_new_vertices, &g_stitch_double_sided}) {
      delete *list;
      *list = nullptr;
    }
  }
  StitchWorkLists(const StitchWorkLists &) = delete;
  StitchWorkLists &operator=(const StitchWorkLists &) = delete;
};

void trace(const char *text, const void *a, const void *b) {
  if (trace_stitch.at(STITCH_TRACE_STEPS) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "stitch: %s %p %p\n", text, a, b);
}

// The boxes above the faces, which a stitch makes stale: the faces' own boxes still hold.
void stitch_clear_boxes(Body *body) {
  body->set_box(nullptr);
  TopologyWalk regions(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Region *region = body->first_region; region != nullptr; region = region->next) {
    regions.step();
    region->set_box(nullptr);
    TopologyWalk shells(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
      shells.step();
      shell->set_box(nullptr);
    }
  }
}

// The body's regions in their order.
void collect_regions(Body *body, ObjectList *out) {
  TopologyWalk walk(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Region *region = body->first_region; region != nullptr; region = region->next) {
    walk.step();
    out->add(region);
  }
}

// The edges of the region's faces whose boxes overlap box, in the order of a walk over the faces'
// loops meeting each edge at its first half-edge. A loop's box unites its edges' boxes, so a loop
// missing box holds none of them and is passed over whole.
void collect_edges_near(Region *region, const Box3 &box, ObjectList *out) {
  for_each_region_shell(region, [&](Shell *shell) {
    for_each_shell_face(shell, [&](Face *face) {
      TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
      for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
        loops.step();
        Box3 piece;
        if (box3_overlap(loop_box(&piece, loop, nullptr), &box) == 0) continue;
        HalfEdge *first = loop->first_half_edge;
        TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
        // The walk ends on coming back to the first half-edge, or at a null next in a ring that
        // does not close.
        for (HalfEdge *h = first; h != nullptr; h = h->next != first ? h->next : nullptr) {
          ring.step();
          Edge *edge = h->edge;
          // An edge used by several half-edges is taken only at the one it names itself, so it is
          // not collected again from the neighbouring face. An edge that names none is taken
          // wherever it is met.
          if (edge == nullptr || (edge->half_edge != h && edge->half_edge != nullptr)) continue;
          if (box3_overlap(edge_box(&piece, edge, nullptr), &box) != 0) out->add(edge);
        }
      }
    });
  });
}

// Tells whether two end vertices coincide, and as a side effect lists them on pairs when they are
// different vertices within g_resolution. The listing stays even if the edges turn out not to
// match, which is how bodies that touch only at a vertex still get merged there. Two null ends
// count as meeting, so edges without vertices go on to the curve comparison; one null end does
// not.
bool ends_meet(Vertex *x, Vertex *y, StitchVertexPairs *pairs) {
  if (x == y) return true;
  if (x == nullptr || y == nullptr || x->point == nullptr || y->point == nullptr) return false;
  if (point3_within(x->point->position, y->point->position, g_resolution) == 0) return false;
  stitch_add_vertex_pair(pairs, x, y);
  return true;
}

struct Containers {
  Body *body = nullptr;
  Region *region = nullptr;
  Shell *shell = nullptr;
};

// Climbs from the half-edge's loop to its body and stops at the first missing link, leaving the
// levels above it null. merge_containers passes over such levels.
Containers containers_of(HalfEdge *h) {
  Containers c;
  Loop *loop = h != nullptr ? h->loop() : nullptr;
  if (loop == nullptr || loop->face == nullptr) return c;
  c.shell = loop->face->shell;
  c.region = c.shell != nullptr ? c.shell->region : nullptr;
  c.body = c.region != nullptr ? c.region->body : nullptr;
  return c;
}

// Works from the outermost level inward and merges a level only where both sides have a container
// and the two differ, so a join within one shell changes nothing here.
void merge_containers(const Containers &into, const Containers &from) {
  if (into.body != nullptr && from.body != nullptr && into.body != from.body) body_merge_into(into.body, from.body);
  if (into.region != nullptr && from.region != nullptr && into.region != from.region)
    region_merge_into(into.region, from.region);
  if (into.shell != nullptr && from.shell != nullptr && into.shell != from.shell) shell_merge_into(into.shell, from.shell);
}

// Returns 1 when the pair was joined and 0 when it was refused, which stitch_merge adds up. Edges
// without half-edges, and an edge paired with itself, are refused before anything changes.
int stitch_join_edge_pair(Edge *ea, Edge *eb) {
  HalfEdge *ha = ea->half_edge;
  HalfEdge *hb = eb->half_edge;
  if (ha == nullptr || hb == nullptr || ea == eb) return 0;
  // Both container sets are read before the join, because the join relinks the half-edges they are
  // found through.
  const Containers ca = containers_of(ha);
  const Containers cb = containers_of(hb);
  trace("join", ea, eb);
  if (body_stitch_join_edges(ha, hb, cb.body, 0) == 0) return 0;
  merge_containers(ca, cb);
  return 1;
}

// A vertex is placed in its containers through the half-edge of its first edge. A vertex without
// edges gives empty containers, so the vertices merge but nothing above them does. As with edges,
// the second side's containers go into the first's.
void stitch_merge_vertex_pair(Vertex *va, Vertex *vb) {
  auto first_use = [](Vertex *v) { return v->edge(0) != nullptr ? v->edge(0)->half_edge : nullptr; };
  const Containers ca = containers_of(first_use(va));
  const Containers cb = containers_of(first_use(vb));
  trace("merge vertices", va, vb);
  stitch_merge_vertices(vb, va, nullptr);
  merge_containers(ca, cb);
}

// The face and every face reached from it without crossing a joined edge become double-sided.
void stitch_mark_double_sided(Face *face, ObjectList *matched_a) {
  face->set_side_state(1);
  face->set_sidedness(1);
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    HalfEdge *h = loop->first_half_edge;
    do {
      // A joined edge stops the spread; across any other edge the faces of the whole partner ring
      // are queued.
      if (matched_a->index_of(h->edge) < 0) {
        HalfEdge *member = h->edge->half_edge;
        do {
          if (member->loop() != nullptr && member->loop()->face != nullptr)
            g_stitch_double_sided->add(member->loop()->face);
          member = member->partner;
        } while (member != nullptr && member != h->edge->half_edge);
      }
      h = h->next;
    } while (h != nullptr && h != loop->first_half_edge);
  }
}

// Compares the regions of a with those of b, and for each two whose boxes overlap tries the edges
// of one that lie near the other. On return index i of matched_a pairs with index i of matched_b,
// while vertex_pairs also holds ends that met on edges which did not match.
void stitch_find_pairs(Body *a, Body *b, ObjectList *matched_a, ObjectList *matched_b, StitchVertexPairs *vertex_pairs,
                       int partial) {
  ObjectList regions_a, regions_b;
  collect_regions(a, &regions_a);
  collect_regions(b, &regions_b);
  for (int i = 0; i < regions_a.count(); ++i) {
    auto *ra = static_cast<Region *>(regions_a.get(i));
    Box3 box_a;
    region_box(&box_a, ra, nullptr);
    for (int j = 0; j < regions_b.count(); ++j) {
      auto *rb = static_cast<Region *>(regions_b.get(j));
      Box3 box_b;
      region_box(&box_b, rb, nullptr);
      if (box3_overlap(&box_a, &box_b) == 0) continue;
      ObjectList cand_a, cand_b;
      // Each region's edges are filtered by the other region's box, so edges far from the contact
      // never reach the pairwise comparison.
      collect_edges_near(ra, box_b, &cand_a);
      collect_edges_near(rb, box_a, &cand_b);
      // Pieces cut off in partial mode are appended to the candidate lists and are visited too.
      for (int k = 0; k < cand_a.count(); ++k) {
        if (cand_a.get(k) == OBJECT_LIST_REMOVED) continue;
        auto *f = static_cast<Edge *>(cand_a.get(k));
        Box3 box_f;
        edge_box(&box_f, f, nullptr);
        for (int m = 0; m < cand_b.count(); ++m) {
          if (cand_b.get(m) == OBJECT_LIST_REMOVED) continue;
          auto *g = static_cast<Edge *>(cand_b.get(m));
          Box3 box_g;
          // The last two tests matter when a body is stitched to itself. If e1 and e2 coincide, e1
          // finds e2 first; when e2 comes up as f, e1 is already in matched_a and is skipped, so
          // the pair is not listed a second time the other way round.
          if (box3_overlap(edge_box(&box_g, g, nullptr), &box_f) == 0 || g == f || matched_a->index_of(g) >= 0)
            continue;
          // In partial mode stitch_match_partial is handed the match and candidate lists itself,
          // and a nonzero result ends the search for this f.
          if (partial != 0) {
            if (stitch_match_partial(f, g, &cand_a, &cand_b, matched_a, matched_b, vertex_pairs) != 0) break;
            continue;
          }
          if (stitch_edges_match(f, g, vertex_pairs) == 0) continue;
          trace("pair", f, g);
          matched_a->add(f);
          matched_b->add(g);
          // g leaves the candidates so that no later f of these two regions can take it too.
          cand_b.remove(g);
          break;
        }
      }
    }
  }
}

// Sheets stitched into a closed shell enclose their solid the way their faces happened to face:
// each shell that a join closed is turned over where it faces inward, so that the solid it now
// bounds is one the booleans and point containment read the right way round.
void turn_closed_shells_outward(ObjectList *joined) {
  // The shells are looked up only now, after the container merges, so that each edge leads to the
  // shell it finally lies in. Several joined edges usually share a shell, which is listed once.
  std::vector<Shell *> shells;
  for (int i = 0; i < joined->count(); ++i) {
    auto *edge = static_cast<Edge *>(joined->get(i));
    // The removed marker is not an object, so it is ruled out before half_edge is read.
    if (edge == nullptr || joined->get(i) == OBJECT_LIST_REMOVED || edge->half_edge == nullptr) continue;
    const Loop *loop = edge->half_edge->loop();
    Shell *shell = loop != nullptr && loop->face != nullptr ? loop->face->shell : nullptr;
    if (shell != nullptr && std::find(shells.begin(), shells.end(), shell) == shells.end()) shells.push_back(shell);
  }
  for (Shell *shell : shells) shell_turn_outward(shell);
}

// The order of steps matters. Joins come first because they fill g_stitch_touched, which decides
// which vertex pairs are still open; the double-sided spread needs the edges in matched_a as its
// borders. joins and merges are set to zero here and count what succeeded.
void stitch_merge(Body *a, Body *b, ObjectList *matched_a, ObjectList *matched_b,
                  const StitchVertexPairs &vertex_pairs, int *joins, int *merges) {
  body_flatten_groups(a);
  if (b != a) body_flatten_groups(b);
  *joins = 0;
  *merges = 0;
  const int pairs = matched_a->count() < matched_b->count() ? matched_a->count() : matched_b->count();
  for (int i = 0; i < pairs; ++i)
    *joins += stitch_join_edge_pair(static_cast<Edge *>(matched_a->get(i)), static_cast<Edge *>(matched_b->get(i)));
  // count() is read afresh on each turn because the call in the body appends to this list.
  for (int i = 0; i < g_stitch_double_sided->count(); ++i)
    stitch_mark_double_sided(static_cast<Face *>(g_stitch_double_sided->get(i)), matched_a);
  for (const auto &[a_end, b_end] : vertex_pairs) {
    // A touched vertex took part in a join or merge already; one that was merged is gone, so it is
    // told by its address alone, before anything reads it as a vertex.
    if (a_end == b_end || g_stitch_touched->index_of(a_end) >= 0 || g_stitch_touched->index_of(b_end) >= 0) continue;
    stitch_merge_vertex_pair(a_end, b_end);
    ++*merges;
  }
  stitch_clear_boxes(a);
  // Runs after the boxes are cleared: the outward test picks its point from the shell's box, and a
  // stale box could put that point inside the enlarged shell.
  if (*joins > 0) turn_closed_shells_outward(matched_a);
}

void merge_new_vertices() {
  if (g_stitch_new_vertices->count() == 0) return;
  ObjectList vertices;
  for (int i = 0; i < g_stitch_new_vertices->count(); ++i)
    if (g_stitch_new_vertices->get(i) != OBJECT_LIST_REMOVED) vertices.add(g_stitch_new_vertices->get(i));
  merge_vertices(&vertices, nullptr);
}

}  // namespace

// Returns a pointer to the shared g_stitch_transform, so the result holds only until the next call
// and a caller that keeps it must copy it. With a placed at +10 along x and b at +3, the result
// shifts by -7: a point at 0 in b stands at 3, which is -7 in a's frame.
Transform *stitch_relative_transform(Body *b, Body *a) {
  const Transform *tb = b->transform != nullptr ? b->transform->transform() : nullptr;
  const Transform *ta = a->transform != nullptr ? a->transform->transform() : nullptr;
  if (tb == nullptr && ta == nullptr) return nullptr;
  Transform inverse_a;
  if (ta != nullptr) transform_inverse(ta, inverse_a);
  if (tb == nullptr)
    g_stitch_transform = inverse_a;
  else if (ta == nullptr)
    g_stitch_transform = *tb;
  else
    transform_compose(g_stitch_transform, tb, &inverse_a);
  return &g_stitch_transform;
}

void stitch_add_vertex_pair(StitchVertexPairs *pairs, Vertex *a, Vertex *b) {
  // The order within a pair counts: (a, b) and (b, a) are different entries.
  for (const auto &pair : *pairs)
    if (pair.first == a && pair.second == b) return;
  pairs->emplace_back(a, b);
}

int stitch_edges_match(Edge *f, Edge *g, StitchVertexPairs *pairs) {
  // Opposite directions are tried first, then equal ones for whichever end has not met. With f and
  // g both running from 0 to 1, the first pass compares 0 with 1 and 1 with 0 and fails, and the
  // second compares 0 with 0 and 1 with 1 and succeeds.
  bool start_met = ends_meet(f->start_vertex, g->end_vertex, pairs);
  bool end_met = ends_meet(f->end_vertex, g->start_vertex, pairs);
  if (!start_met || !end_met) {
    if (!start_met) start_met = ends_meet(f->start_vertex, g->start_vertex, pairs);
    if (!end_met) end_met = ends_meet(f->end_vertex, g->end_vertex, pairs);
  }
  if (!start_met || !end_met) return 0;
  if (f->curve == nullptr || g->curve == nullptr) return 0;
  const CurveKind kf = f->curve->definition()->kind();
  const CurveKind kg = g->curve->definition()->kind();
  // Two lines that share both ends must coincide, so the costlier containment test is spared. A
  // line and an ellipse cannot coincide along a length, whatever their ends do.
  if (kf == CURVE_LINE && kg == CURVE_LINE) return 1;
  if ((kf == CURVE_LINE && kg == CURVE_ELLIPSE) || (kf == CURVE_ELLIPSE && kg == CURVE_LINE)) return 0;
  EdgeContainment *c = new EdgeContainment(f, g, nullptr, nullptr, nullptr);
  // Meeting ends are not enough for other curves, as two different arcs can join the same two
  // points. The edges must be reported coincident with nothing left outside.
  const int whole = c->outside == 0 && c->kind == EDGES_COINCIDE ? 1 : 0;
  edge_containment_destroy(c);
  return whole;
}

namespace {
// Both entry points set this on every call, so a call that passes its checks clears an earlier
// code.
int g_stitch_last_error = 0;
}  // namespace

extern "C" int stitch_last_error() { return g_stitch_last_error; }

extern "C" int stitch_bodies(Body *a, Body *b, int partial) {
  g_stitch_last_error = check_arguments_code([=] {
    check_body_arg(a);
    check_body_arg(b);
  });
  if (g_stitch_last_error != 0) return 0;
  if (trace_stitch.at(STITCH_TRACE_CALLS) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "stitch_bodies: %p %p\n", static_cast<void *>(a), static_cast<void *>(b));
  StitchWorkLists lists;
  // A body stitched to itself is compared in its own frame: dropping its placement would move it.
  // Without placements b stands in a's frame already, and moving it by the identity changes nothing.
  const Transform *relative = a != b ? stitch_relative_transform(b, a) : nullptr;
  if (relative != nullptr) {
    // Copied out of the shared global before b's placement is replaced.
    const Transform moved = *relative;
    if (b->transform != nullptr) b->transform->lose();
    b->set_transform(new TransformEntity(&moved));
    // Applies the new placement to b's geometry and drops it, after which coordinates of a and b
    // can be compared directly.
    body_set_transform_entity(b, nullptr, 0);
  }

  ObjectList matched_a, matched_b;
  StitchVertexPairs vertex_pairs;
  stitch_find_pairs(a, b, &matched_a, &matched_b, &vertex_pairs, partial);
  int joins = 0, merges = 0;
  stitch_merge(a, b, &matched_a, &matched_b, vertex_pairs, &joins, &merges);
  // Follows the joins, so that it works on the vertices they leave behind.
  merge_new_vertices();
  // For a placed at +10 and b at +3, b's geometry has been shifted by -7; when nothing stitched,
  // a's +10 is put on b, which then stands at +3 again. The placement is restored this way, not
  // b's original coordinates.
  const int stitched = joins + merges > 0 ? 1 : 0;
  // Nothing joined: b's geometry is in a's frame now, so a's placement puts it back where it stood.
  if (stitched == 0 && a != b && a->transform != nullptr)
    b->set_transform(new TransformEntity(a->transform->transform()));
  if (trace_stitch.at(STITCH_TRACE_CALLS) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "stitch_bodies: %d joins, %d merges\n", joins, merges);
  return stitched;
}

extern "C" int stitch_bodies_at_edges(Body *a, Body *b, ObjectList *edges_a, ObjectList *edges_b) {
  g_stitch_last_error = check_arguments_code([=] {
    check_body_arg(a);
    check_body_arg(b);
    check_value_given(edges_a);
    check_value_given(edges_b);
    // The pairs go by index: lists of different lengths would pair edges the caller never named.
    check_condition_2027(edges_a->count() == edges_b->count() ? 1 : 0);
    for (ObjectList *list : {edges_a, edges_b})
      for (int i = 0; i < list->count(); ++i)
        if (ModelObject *entry = list->get(i); entry != OBJECT_LIST_REMOVED) check_edge_arg(entry);
  });
  if (g_stitch_last_error != 0) return 0;
  StitchWorkLists lists;
  // Here both placements are worked into the geometry, rather than b's being expressed in a's
  // frame. When a and b are the same body, the second turn finds no placement left.
  for (Body *body : {a, b})
    if (body->transform != nullptr) body_set_transform_entity(body, nullptr, 0);
  int joins = 0, merges = 0;
  // No vertex pairs are passed, so merges stays 0 and the outcome rests on the joins alone.
  stitch_merge(a, b, edges_a, edges_b, StitchVertexPairs(), &joins, &merges);
  // Without a join nothing has merged the bodies, yet the caller still gets everything in a. b is
  // lost last, because the notification still needs it.
  if (joins + merges == 0 && a != b) {
    body_take_regions(a, b);
    notify_merge(a, b);
    b->lose();
  }
  return 1;
}
