#pragma once
// The last stage of a boolean operation on a blank and a tool body whose intersection edges are
// imprinted on both and whose shells are classified against the other body: every region and
// shell of both moves into one new body, faces are given fates by the operation's rule row, the
// fates spread over the faces not tagged directly, and each tagged face is deleted, kept,
// reversed or re-sided. It evaluates no geometry; every change is logged, so a failing step rolls
// back whole.
//
// Intersection edges: edges of one body on intersection curves, each carrying a RingAttribute
// whose ring leads to its twin edge in the other body. Every half-edge of both carries a
// PairAttribute whose relation is the ShellRelationCode of the face on that side and whose partner
// is the matching attribute across the intersection, whose entity names the face there.
//
// Errors: 4017 a face given two different nonzero fates; 4034 a half-edge of a partner ring met
// while spreading has no loop of a face; 4035 a half-edge of a listed edge or its twin has no loop
// of a face (nor has its next half-edge); 4036 such a half-edge has no PairAttribute.

#include <vector>

#include "operations/boolean/face_fate_attribute.h"

class Body;
class Face;
class HalfEdge;
class Loop;
class ObjectList;
class TraceOption;
struct ShellRelation;

// Level 10 announces each call, 30 prints every tagged region, shell and face with its fate, 40
// prints both bodies and the result whole and every fate decision.
extern TraceOption trace_boolean_assembly;

// One boolean operation's rules: a FaceFate for each ShellRelationCode in two sections, and a 3 by
// 3 matrix of fates for the coincident relations indexed by the sidedness states of a face and of
// the face it coincides with (written for relation 4; relation 3 reads it with fates 3 and 4
// exchanged). Which operation a row stands for is a matter of its values alone.
constexpr int RULE_FIRST_SECTION = 0;
constexpr int RULE_SECOND_SECTION = 7;
constexpr int RULE_MATRIX = 14;
constexpr int BOOLEAN_RULE_ROW_SIZE = 23;
struct BooleanRuleRow {
  int entries[BOOLEAN_RULE_ROW_SIZE];
};

// The sidedness state of a face: single-sided, double-sided with side state 0, or double-sided
// with another side state.
enum FaceSidednessState : int {
  SIDEDNESS_SINGLE = 0,
  SIDEDNESS_DOUBLE_SIDE0 = 1,
  SIDEDNESS_DOUBLE_OTHER = 2,
};
constexpr int SIDEDNESS_STATE_COUNT = 3;
int face_sidedness_state(const Face *face);
// The printed name of a sidedness state; a fixed text for one out of range.
const char *face_sidedness_state_name(int state);

// The result body; blank and tool are left without regions (their other links stay). The
// intersection edges may be null.
Body *boolean_combine(Body *blank, Body *tool, ObjectList *intersection_edges, const ShellRelation *relations,
                      const BooleanRuleRow *row);

// The fate of a face of the given relation from the section codes (7 fates), the coincident
// relations 3 and 4 resolved through the matrix when one is given (FATE_DELETE without one).
// A relation outside 0 to 6 gives FATE_NONE.
int boolean_face_fate(const Face *face, int relation, const Face *other, const int *codes, const int *matrix);

// A new body holding every non-empty region of both, the tool's emptied first; regions related
// through the records end in one region. Each shell's first face is tagged with its fate.
Body *boolean_merge_regions(Body *blank, Body *tool, const ShellRelation *relations, const int *row,
                            ObjectList *tagged);
// Tags the faces round each listed intersection edge and its twin.
void boolean_tag_listed_faces(ObjectList *intersection_edges, const int *row, ObjectList *tagged);
// Floods the fates over the faces reachable without crossing an intersection edge, faces added
// on the way included.
void boolean_spread_face_fates(ObjectList *tagged);
// Loses every mark, then acts on its face.
void boolean_apply_face_fates(ObjectList *tagged);
// The half-edges of a loop's ring from its first, gathered before any is changed or lost.
std::vector<HalfEdge *> loop_ring(const Loop *loop);
// Takes a half-edge that has a partner out of its edge's partner ring: its predecessor takes its
// partner, the edge's first half-edge moves on when it was this one, and a partner left alone gets
// none. The half-edge's own fields stay.
void leave_partner_ring(HalfEdge *half_edge);
// Deletes the face with its loops and half-edges; an edge left without half-edges is lost with
// any vertex left bare, except an intersection edge, which stays without half-edges.
void boolean_delete_face(Face *face);
