/*
 * Joins two bodies into one by giving faces a fate code and then carrying the codes out.
 * boolean_combine first moves all regions into a new body and marks one face per related shell,
 * then marks the faces along the listed intersection edges, floods the marks over the remaining
 * faces, and finally applies them. The marks are attributes on the faces, and the shared tagged
 * list records which faces have one and serves as the work queue of the flood. Applying must come
 * last, because deleting a face takes apart the half-edge rings that the flood follows.
 */
#include "operations/boolean/boolean_assembly.h"

#include <cstdio>
#include <vector>

#include "model/attributes/attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/objects/debug_list.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/half_edge_rings.h"
#include "model/topology/loop.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/shell_relation.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_unhook.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "operations/tidying/face_reverse.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_boolean_assembly("boolean_assembly");

namespace {

constexpr unsigned BOOLEAN_TRACE_CALLS = 10;
constexpr unsigned BOOLEAN_TRACE_TAGS = 30;
constexpr unsigned BOOLEAN_TRACE_FULL = 40;

// Null when the level is off or no debug file is set, so callers test the stream before printing.
FILE *boolean_trace(unsigned level) {
  return trace_boolean_assembly.at(level) ? g_debug_file : nullptr;
}

void boolean_trace_fate(const char *what, ModelObject *object, int fate) {
  FILE *stream = boolean_trace(BOOLEAN_TRACE_TAGS);
  if (stream == nullptr) return;
  std::fprintf(stream, "boolean %s", what);
  topology_print_ref(stream, "", object, 0);
  std::fprintf(stream, "  fate %s\n", face_fate_name(fate));
}

// The record of a shell, or the defaults of an unlisted one.
struct ShellRecord {
  // A shell without a record still gets a mark in boolean_merge_regions: this relation is not the
  // unset one, and flag 0 selects the first section of the rule row.
  int relation = SHELL_RELATION_SECOND_SIDE;
  int flag = 0;
  Shell *other_shell = nullptr;
};

// The first record naming the shell wins; later ones for the same shell are not looked at.
ShellRecord shell_record_of(const ShellRelation *relations, const Shell *shell) {
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  for (const ShellRelation *record = relations; record != nullptr; record = record->next) {
    guard.step(record);
    if (record->shell == shell) return {record->relation, record->flag, record->other_shell};
  }
  return {};
}

// A relation outside the table yields FATE_NONE instead of reading past the section.
int first_section_fate(const int *row, int relation) {
  if (relation < 0 || relation >= SHELL_RELATION_COUNT) return FATE_NONE;
  return row[RULE_FIRST_SECTION + relation];
}

RingAttribute *ring_attribute_of(const ModelObject *object) {
  return static_cast<RingAttribute *>(
      find_attribute(object, g_type_system_attribute, g_type_ring_attribute, -1, -1));
}

PairAttribute *pair_attribute_of(const ModelObject *object) {
  return static_cast<PairAttribute *>(
      find_attribute(object, g_type_system_attribute, g_type_pair_attribute, -1, -1));
}

// The ring attribute is what marks an edge as lying on the intersection. Such edges stop the flood
// of fates and survive the loss of their last half-edge.
bool is_intersection_edge(const Edge *edge) { return edge != nullptr && ring_attribute_of(edge) != nullptr; }

// A new mark tags the face; an existing mark of fate 0 takes a nonzero fate, any other nonzero
// fate than its own is a conflict. The write into an existing mark is not logged: every mark is
// lost before the assembly ends.
void set_face_fate(Face *face, int fate, int flag, ObjectList *tagged) {
  FaceFateAttribute *mark = face_fate_attribute_of(face);
  if (mark == nullptr) {
    new FaceFateAttribute(face, fate, flag);
    tagged->add(face);
    return;
  }
  // FATE_NONE never overrides a fate already set, and an equal fate is accepted silently. The mark
  // keeps its first flag, and the face is not queued again.
  if (fate == FATE_NONE || mark->code == fate) return;
  if (mark->code != FATE_NONE) raise_error(MSG_BOOL_CONFLICTING_FACE_FATE);
  mark->code = fate;
}

// Makes the mark without looking for an earlier one, so a shell may come here only once per
// assembly. boolean_merge_regions ensures this by emptying each region it draws into a group.
void tag_shell_first_face(Shell *shell, int fate, int flag, ObjectList *tagged) {
  Face *face = shell->first_face();
  boolean_trace_fate("shell", shell, fate);
  if (face == nullptr) return;
  new FaceFateAttribute(face, fate, flag);
  tagged->add(face);
  boolean_trace_fate("face", face, fate);
}

// The loop of a face that a listed edge's half-edge lies in: its owner, or its next's.
Face *listed_half_edge_face(const HalfEdge *half_edge) {
  const Loop *loop = half_edge->loop();
  if (loop == nullptr && half_edge->owner == nullptr && half_edge->next != nullptr) loop = half_edge->next->loop();
  if (loop == nullptr || loop->face == nullptr) raise_error(MSG_BOOL_HALF_EDGE_WITHOUT_LOOP);
  return loop->face;
}

PairAttribute *listed_half_edge_pair(const HalfEdge *half_edge) {
  PairAttribute *pair = pair_attribute_of(half_edge);
  if (pair == nullptr) raise_error(MSG_BOOL_HALF_EDGE_WITHOUT_PAIR);
  return pair;
}

// The half-edges of an edge's partner ring from its first one.
template <class Visit>
void for_each_edge_half_edge(const Edge *edge, Visit visit) {
  HalfEdge *first = edge->half_edge;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (HalfEdge *half_edge = first; half_edge != nullptr;) {
    walk.step();
    visit(half_edge);
    // A lone half-edge has a null partner and is visited once; a full ring ends on coming back to
    // the first. The partner is read after the visit, so visit must not relink the ring.
    half_edge = half_edge->partner;
    if (half_edge == first) break;
  }
}

// The has_edge tests prevent double entries, also for a closed edge, whose second test finds the
// entry just made by the first.
void add_edge_to_its_vertices(Edge *edge) {
  if (edge->start_vertex != nullptr && edge->start_vertex->has_edge(edge) == 0) edge->start_vertex->add_edge(edge);
  if (edge->end_vertex != nullptr && edge->end_vertex->has_edge(edge) == 0) edge->end_vertex->add_edge(edge);
}

// Only the two single-sided fates depend on which way a face points. Deleting, plain keeping and
// the double-sided fates pass through unchanged.
int exchange_reversing_fates(int fate) {
  if (fate == FATE_KEEP_SINGLE) return FATE_REVERSE_SINGLE;
  if (fate == FATE_REVERSE_SINGLE) return FATE_KEEP_SINGLE;
  return fate;
}

// The half-edges of one fan at a vertex: from first, through partners, and through next and
// previous half-edges that start or end at the vertex.
void collect_vertex_fan(HalfEdge *first, const Vertex *vertex, ObjectList *fan) {
  fan->add(first);
  // The list is its own work queue: members added here are visited in turn. The loop ends only
  // because an entry already in the fan is not added again, and a null partner must not be added
  // either.
  for (int i = 0; i < fan->count(); ++i) {
    auto *member = static_cast<HalfEdge *>(fan->get(i));
    fan->add(member->partner);
    for (HalfEdge *neighbour : {member->next, member->previous}) {
      if (neighbour != nullptr && (neighbour->start_vertex() == vertex || neighbour->end_vertex() == vertex))
        fan->add(neighbour);
    }
  }
}

// Faces that touch the half-edge's face only at its start vertex, where the fans round the vertex
// are not connected to the half-edge's, take the fate unchanged.
void spread_across_vertex(const HalfEdge *half_edge, int fate, int flag, ObjectList *tagged) {
  const Vertex *vertex = half_edge->start_vertex();
  if (vertex == nullptr) return;
  int edge_count = vertex->edge_count();
  // A vertex that lists one edge is treated as having no separate fan, so nothing is collected for
  // it.
  if (edge_count == 1) edge_count = 0;
  for (int i = 0; i < edge_count; ++i) {
    const Edge *edge = vertex->edge(i);
    if (edge == nullptr || edge->half_edge == nullptr) continue;
    ObjectList fan;
    collect_vertex_fan(edge->half_edge, vertex, &fan);
    const Loop *loop = edge->half_edge->loop();
    if (loop == nullptr || loop->face == nullptr) continue;
    // A fan holding the half-edge is joined to it through edges. The fate must not jump over that
    // fan here, since an intersection edge may lie between its faces.
    if (fan.index_of(const_cast<HalfEdge *>(half_edge)) >= 0) continue;
    // One face per separate fan is enough: once marked it joins the tagged list and spreads the
    // fate to its own neighbours.
    set_face_fate(loop->face, fate, flag, tagged);
  }
}

// Faces across the half-edge's edge take the fate, single-sided keeping and reversing exchanged
// where the two faces run the edge the same way (they are oriented against each other).
void spread_across_edge(const HalfEdge *half_edge, int fate, int flag, ObjectList *tagged) {
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (const HalfEdge *other = half_edge->partner; other != nullptr && other != half_edge; other = other->partner) {
    walk.step();
    const Loop *loop = other->loop();
    if (loop == nullptr || loop->face == nullptr) raise_error(MSG_IMPRINT_PARTNER_WITHOUT_OWNER);
    // Faces oriented alike run their common edge in opposite senses, and the fate crosses as it
    // is. With equal senses, FATE_KEEP_SINGLE on one face becomes FATE_REVERSE_SINGLE on the
    // other, so that both end up facing the same way.
    const int across = other->sense == half_edge->sense ? exchange_reversing_fates(fate) : fate;
    set_face_fate(loop->face, across, flag, tagged);
  }
}

}  // namespace

// Returns a copy of the ring, which lets boolean_delete_face lose the half-edges while it walks
// them.
std::vector<HalfEdge *> loop_ring(const Loop *loop) {
  return half_edge_next_ring(loop->first_half_edge, MSG_TOPOLOGY_LIST_TOO_LONG);
}

// Needs a half-edge with both an edge and a partner; one without a partner goes to
// release_last_half_edge instead.
void leave_partner_ring(HalfEdge *half_edge) {
  Edge *edge = half_edge->edge;
  HalfEdge *partner = half_edge->partner;
  // The edge must not go on pointing at a half-edge that is about to be lost.
  if (edge->half_edge == half_edge) edge->set_half_edge(partner);
  // In a ring of two, the one left behind gets a null partner rather than itself, which is how a
  // lone half-edge is recognised elsewhere.
  if (partner->partner == half_edge) {
    partner->set_partner(nullptr);
    return;
  }
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  // Partners are linked one way only, so the predecessor has to be searched for. In the ring A, B,
  // C with B leaving, the search starts at C, moves to A, whose partner is B, and links A to C.
  HalfEdge *before = partner;
  while (before->partner != half_edge) {
    walk.step();
    before = before->partner;
    if (before == nullptr) raise_error(MSG_TOPOLOGY_RING_BROKEN);
  }
  before->set_partner(partner);
}

namespace {

// A vertex is lost together with its last listed edge. One that does not list the edge is left
// alone, which is why edges are entered at both vertices before a deletion.
void release_vertex_edge(Vertex *vertex, Edge *edge) {
  if (vertex == nullptr || vertex->has_edge(edge) == 0) return;
  vertex->remove_edge(edge);
  if (vertex->edge_count() == 0) vertex->lose();
}

void release_last_half_edge(Edge *edge) {
  // An intersection edge stays alive with its vertices even when no face uses it any more; it only
  // forgets the half-edge.
  if (is_intersection_edge(edge)) {
    edge->set_half_edge(nullptr);
    return;
  }
  Vertex *start = edge->start_vertex;
  Vertex *end = edge->end_vertex;
  release_vertex_edge(start, edge);
  // For a closed edge the first call may already have lost the vertex, so it must not be touched a
  // second time.
  if (end != start) release_vertex_edge(end, edge);
  edge->lose();
}

void apply_face_fate(Face *face, int fate) {
  switch (fate) {
    case FATE_DELETE:
      boolean_delete_face(face);
      break;
    case FATE_KEEP_SINGLE:
      face->set_sidedness(0);
      break;
    case FATE_REVERSE_SINGLE:
      face_reverse(face);
      face->set_sidedness(0);
      break;
    case FATE_DOUBLE_SIDE0:
      face->set_sidedness(1);
      face->set_side_state(0);
      break;
    case FATE_DOUBLE_SIDE1:
      face->set_sidedness(1);
      face->set_side_state(1);
      break;
    // Swaps inside and outside: a double-sided face changes its side state, while a single-sided
    // one has no such state and is turned round.
    case FATE_TOGGLE:
      if (face->sidedness() != 0)
        face->set_side_state(face->side_state() == 0 ? 1 : 0);
      else
        face_reverse(face);
      break;
    default:  // FATE_NONE, FATE_KEEP and codes out of range leave the face alone
      break;
  }
}

}  // namespace

// A null face counts as single-sided, so callers may pass a missing counterpart.
int face_sidedness_state(const Face *face) {
  if (face == nullptr || face->sidedness() != 1) return SIDEDNESS_SINGLE;
  return face->side_state() == 0 ? SIDEDNESS_DOUBLE_SIDE0 : SIDEDNESS_DOUBLE_OTHER;
}

const char *face_sidedness_state_name(int state) {
  static const char *const names[SIDEDNESS_STATE_COUNT] = {"single-sided", "double-sided, side 0",
                                                           "double-sided, other side"};
  return debug_code_name(names, state, "bad sidedness state");
}

// Looks up the fate for one relation. Non-coincident relations read codes directly; coincident
// ones also depend on the sidedness of both faces. A relation out of range gives FATE_NONE without
// touching the tables.
int boolean_face_fate(const Face *face, int relation, const Face *other, const int *codes, const int *matrix) {
  int fate = FATE_NONE;
  if (relation >= 0 && relation < SHELL_RELATION_COUNT) {
    const bool coincident =
        relation == SHELL_RELATION_COINCIDENT_OPPOSITE || relation == SHELL_RELATION_COINCIDENT_SAME;
    if (!coincident) {
      fate = codes[relation];
    } else if (matrix == nullptr) {
      // Without a matrix the caller is handling the side that yields: where two faces coincide,
      // the other side's lookup decides what stays and this face goes.
      fate = FATE_DELETE;
    } else {
      const int state = face_sidedness_state(face), other_state = face_sidedness_state(other);
      if (state == SIDEDNESS_SINGLE && other_state == SIDEDNESS_SINGLE) {
        // No exchange is needed here, because codes has separate entries for the same and the
        // opposite coincidence.
        fate = codes[relation];
      } else {
        // The face's state picks the row and the other's state the column: with three states,
        // state 1 against state 2 reads entry 3 * 1 + 2 = 5. The table holds for faces pointing
        // the same way, hence the exchange for opposite ones.
        fate = matrix[SIDEDNESS_STATE_COUNT * state + other_state];
        if (relation == SHELL_RELATION_COINCIDENT_OPPOSITE) fate = exchange_reversing_fates(fate);
      }
    }
  }
  if (FILE *stream = boolean_trace(BOOLEAN_TRACE_FULL)) {
    std::fputs("boolean fate of", stream);
    topology_print_ref(stream, "", const_cast<Face *>(face), 0);
    std::fprintf(stream, "  relation %s (%s against %s)\n  codes", shell_relation_name(relation),
                 face_sidedness_state_name(face_sidedness_state(face)),
                 face_sidedness_state_name(face_sidedness_state(other)));
    for (int i = 0; i < SHELL_RELATION_COUNT; ++i) std::fprintf(stream, " %d", codes[i]);
    if (matrix != nullptr) {
      std::fputs("\n  matrix", stream);
      for (int i = 0; i < SIDEDNESS_STATE_COUNT * SIDEDNESS_STATE_COUNT; ++i) std::fprintf(stream, " %d", matrix[i]);
    }
    std::fprintf(stream, "\n  fate %s\n", face_fate_name(fate));
  }
  return fate;
}

// Empties both bodies into one region chain. Tool regions are handled first and pull in every
// region related to them, from either body; what is left of the blank then follows unchanged.
// Neither input body is lost here.
Body *boolean_merge_regions(Body *blank, Body *tool, const ShellRelation *relations, const int *row,
                            ObjectList *tagged) {
  Region *result = nullptr;
  TopologyWalk tool_regions(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  while (Region *region = tool->first_region) {
    tool_regions.step();
    tool->set_first_region(region->next);
    // Besides regions that were empty from the start, this catches tool regions drawn into an
    // earlier group, which took their shells but left them in the tool's list.
    if (region->first_shell == nullptr) {
      region->lose();
      continue;
    }
    // The group: every region reached from this one through records in either direction; the
    // list grows while it is walked.
    ObjectList group;
    group.add(region);
    region->set_box(nullptr);
    // The group must be complete before any shell moves, since membership is read from each
    // shell's region. If a record ties tool region T1 to blank region B1 and another ties B1 to
    // T2, T2 is found on B1's turn and all three merge.
    for (int i = 0; i < group.count(); ++i) {
      const Region *member = static_cast<Region *>(group.get(i));
      TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
      for (const ShellRelation *record = relations; record != nullptr; record = record->next) {
        guard.step(record);
        if (record->other_shell == nullptr) continue;
        if (record->shell != nullptr && record->shell->region == member) group.add(record->other_shell->region);
        if (record->other_shell->region == member && record->shell != nullptr) group.add(record->shell->region);
      }
    }
    for (int i = 0; i < group.count(); ++i) {
      auto *member = static_cast<Region *>(group.get(i));
      if (member != region) notify_merge(region, member);
      Shell *shell = member->first_shell;
      // The list is detached first because the first member is the receiving region itself; its
      // shells are put back one by one along with the others.
      member->set_first_shell(nullptr);
      TopologyWalk shells(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
      while (shell != nullptr) {
        shells.step();
        // Read before set_next below redirects the shell into the receiving region's list.
        Shell *next = shell->next;
        const ShellRecord record = shell_record_of(relations, shell);
        if (record.relation != SHELL_RELATION_UNSET) {
          // The first face of the other shell stands for the sidedness of that whole shell.
          const Face *other = record.other_shell != nullptr ? record.other_shell->first_face() : nullptr;
          const int *codes = row + (record.flag != 0 ? RULE_SECOND_SECTION : RULE_FIRST_SECTION);
          // Flag 0 passes no matrix, so a shell coinciding with another is deleted on that side,
          // while the flagged side consults the matrix.
          const int *matrix = record.flag != 0 ? row + RULE_MATRIX : nullptr;
          const int fate = boolean_face_fate(shell->first_face(), record.relation, other, codes, matrix);
          tag_shell_first_face(shell, fate, record.flag, tagged);
        }
        shell->set_region(region);
        shell->set_next(region->first_shell);
        region->set_first_shell(shell);
        shell = next;
      }
    }
    if (region->first_shell != nullptr) {
      boolean_trace_fate("tool region", region, FATE_NONE);
      region->set_next(result);
      result = region;
    } else {
      region->lose();
    }
  }
  TopologyWalk blank_regions(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  while (Region *region = blank->first_region) {
    blank_regions.step();
    blank->set_first_region(region->next);
    region->set_box(nullptr);
    TopologyWalk shells(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
      shells.step();
      const ShellRecord record = shell_record_of(relations, shell);
      // Blank shells stay in their region and take the row's code for their relation directly,
      // with no look at sidedness.
      if (record.relation != SHELL_RELATION_UNSET)
        tag_shell_first_face(shell, first_section_fate(row, record.relation), record.flag, tagged);
    }
    // A region drawn into a tool group has given up its shells.
    if (region->first_shell != nullptr) {
      boolean_trace_fate("blank region", region, FATE_NONE);
      region->set_next(result);
      result = region;
      region->set_body(nullptr);
    } else {
      region->lose();
    }
  }
  return new Body(result);
}

// Marks the faces on both sides of each intersection edge. The listed edge's faces use the second
// section with the matrix and flag 1; its twin's faces use the first section without a matrix and
// flag 0, so a coincident pair is decided once.
void boolean_tag_listed_faces(ObjectList *intersection_edges, const int *row, ObjectList *tagged) {
  ObjectList merged;
  intersection_edges->rewind();
  while (ModelObject *object = intersection_edges->next()) {
    if (!topology_is<Edge>(object)) continue;
    auto *edge = static_cast<Edge *>(object);
    const RingAttribute *ring = ring_attribute_of(edge);
    Edge *twin = nullptr;
    // The twin is the edge owning the next attribute in the ring; without one, only the listed
    // edge's own faces are marked.
    if (ring != nullptr && ring->ring_next != nullptr && topology_is<Edge>(ring->ring_next->owner))
      twin = static_cast<Edge *>(ring->ring_next->owner);

    for_each_edge_half_edge(edge, [&](HalfEdge *half_edge) {
      Face *face = listed_half_edge_face(half_edge);
      tagged->add(face);
      const PairAttribute *pair = listed_half_edge_pair(half_edge);
      const Face *other = nullptr;
      if (pair->partner != nullptr && topology_is<Face>(pair->partner->entity))
        other = static_cast<Face *>(pair->partner->entity);
      const int fate = boolean_face_fate(face, pair->relation, other, row + RULE_SECOND_SECTION, row + RULE_MATRIX);
      set_face_fate(face, fate, 1, tagged);
    });
    // Once both vertices list the edge, spread_across_vertex can reach its fan from either end.
    add_edge_to_its_vertices(edge);
    if (twin == nullptr) continue;

    for_each_edge_half_edge(twin, [&](HalfEdge *half_edge) {
      Face *face = listed_half_edge_face(half_edge);
      tagged->add(face);
      const PairAttribute *pair = listed_half_edge_pair(half_edge);
      Face *other = nullptr;
      if (pair->partner != nullptr && topology_is<HalfEdge>(pair->partner->owner)) {
        const Loop *loop = static_cast<HalfEdge *>(pair->partner->owner)->loop();
        if (loop != nullptr) other = loop->face;
      }
      const int fate = boolean_face_fate(face, pair->relation, other, row + RULE_FIRST_SECTION, nullptr);
      // Relies on the listed edge's faces having been marked just above, so that the counterpart's
      // fate can be compared with this one.
      const FaceFateAttribute *other_mark = other != nullptr ? face_fate_attribute_of(other) : nullptr;
      if (other_mark != nullptr && merged.index_of(face) < 0) {
        const bool face_deleted = fate == FATE_DELETE, other_deleted = other_mark->code == FATE_DELETE;
        // A merge is reported only when exactly one of the pair is deleted, with the survivor
        // passed first: if face is kept and other deleted, the call is notify_merge(face, other).
        // The merged list limits this to one report per twin face, however many edges it shares.
        if (face_deleted != other_deleted) {
          if (face_deleted)
            notify_merge(other, face);
          else
            notify_merge(face, other);
          merged.add(face);
        }
      }
      set_face_fate(face, fate, 0, tagged);
    });
    add_edge_to_its_vertices(twin);
  }
}

// Floods the fates outward from the marked faces. set_face_fate appends each newly marked face to
// the list being walked, so the count grows and the loop ends when no unmarked neighbour is left.
// Two floods with different nonzero fates meeting on one face raise the conflict error.
void boolean_spread_face_fates(ObjectList *tagged) {
  for (int i = 0; i < tagged->count(); ++i) {
    ModelObject *object = tagged->get(i);
    if (!topology_is<Face>(object)) continue;
    auto *face = static_cast<Face *>(object);
    const FaceFateAttribute *mark = face_fate_attribute_of(face);
    if (mark == nullptr) continue;
    const int fate = mark->code, flag = mark->flag;
    TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (const Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
      loops.step();
      for (HalfEdge *half_edge : loop_ring(loop)) {
        Edge *edge = half_edge->edge;
        // The flood stops at intersection edges, where the fate may change from one side to the
        // other; faces there were marked by boolean_tag_listed_faces.
        if (edge == nullptr || is_intersection_edge(edge)) continue;
        spread_across_vertex(half_edge, fate, flag, tagged);
        spread_across_edge(half_edge, fate, flag, tagged);
        // Deleting the face later must release the edge from both vertices.
        if (fate == FATE_DELETE && edge->curve != nullptr) add_edge_to_its_vertices(edge);
      }
    }
  }
}

// Each entry must be a marked face listed once, since the mark is used untested and is gone after
// the first visit.
void boolean_apply_face_fates(ObjectList *tagged) {
  tagged->rewind();
  while (ModelObject *object = tagged->next()) {
    auto *face = static_cast<Face *>(object);
    FaceFateAttribute *mark = face_fate_attribute_of(face);
    const int fate = mark->code;
    // The code is copied and the mark lost before the fate is applied, because FATE_DELETE loses
    // the face itself.
    mark->lose();
    boolean_trace_fate("apply to face", face, fate);
    apply_face_fate(face, fate);
  }
}

void boolean_delete_face(Face *face) {
  TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Loop *loop = face->first_loop; loop != nullptr;) {
    loops.step();
    Loop *next_loop = loop->next;
    for (HalfEdge *half_edge : loop_ring(loop)) {
      // When both faces at an edge are deleted, the first one's half-edge leaves the ring and the
      // second one's is then alone, so it releases the edge and its vertices.
      if (half_edge->partner != nullptr)
        leave_partner_ring(half_edge);
      else if (half_edge->edge != nullptr)
        release_last_half_edge(half_edge->edge);
      half_edge->lose();
    }
    loop->lose();
    loop = next_loop;
  }
  // The loops are already lost, so the face must stop pointing at them before it is unhooked.
  face->set_first_loop(nullptr);
  unhook_face(face);
}

Body *boolean_combine(Body *blank, Body *tool, ObjectList *intersection_edges, const ShellRelation *relations,
                      const BooleanRuleRow *row) {
  if (FILE *stream = boolean_trace(BOOLEAN_TRACE_CALLS)) {
    std::fputs("boolean combine of", stream);
    topology_print_ref(stream, "blank", blank, 0);
    topology_print_ref(stream, "tool", tool, 0);
  }
  if (FILE *stream = boolean_trace(BOOLEAN_TRACE_FULL)) {
    debug_print_graph(blank, stream);
    debug_print_graph(tool, stream);
  }
  // Boxes stored for the old bodies no longer hold once shells move and faces go; the regions'
  // boxes are cleared while merging.
  blank->set_box(nullptr);
  tool->set_box(nullptr);
  ObjectList tagged;
  Body *result = boolean_merge_regions(blank, tool, relations, row->entries, &tagged);
  // Without a list of edges, only the shells' marks are spread: a shell whose first face is kept
  // is then kept across all the edges that connect it.
  if (intersection_edges != nullptr) boolean_tag_listed_faces(intersection_edges, row->entries, &tagged);
  boolean_spread_face_fates(&tagged);
  boolean_apply_face_fates(&tagged);
  if (FILE *stream = boolean_trace(BOOLEAN_TRACE_FULL)) debug_print_graph(result, stream);
  return result;
}
