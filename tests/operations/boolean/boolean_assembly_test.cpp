/*
 * Checks how boolean_combine turns two bodies into one from a relation list, an optional list of
 * intersection edges and a rule row. The row maps each relation to a fate, the fate spreads from a
 * tagged face over its shell, and the faces are then kept, reversed, made double-sided or deleted
 * before their regions are joined in a new body. The helpers build blocks, chain them into bodies
 * and relation lists, and test the result for sound links. boolean_face_fate and
 * boolean_delete_face are also called directly, and the last test rolls failed runs back.
 */
#include "operations/boolean/boolean_assembly.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "geometry/entities/line_curve.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/shell_relation.h"
#include "model/topology/vertex.h"
#include "operations/boolean/face_fate_attribute.h"
#include "runtime/messages/message_codes.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/topology/cube_fixture.h"
#include "tests/operations/block_fixture.h"
#include "tests/support/raised_code.h"

namespace {

using BooleanAssemblyTest = RolledBackStepTest;

constexpr int BLOCK_VERTICES = CubeModel::VERTEX_COUNT;
constexpr int BLOCK_FACES = CubeModel::FACE_COUNT;

using block_fixture::Block;
using block_fixture::block_edge;

// The block [lo, hi] as one shell with no surfaces; a shared vertex stands for corner 0 when given.
Block block_build(const Point3 &lo, const Point3 &hi, Vertex *shared_corner0 = nullptr) {
  return block_fixture::block_shell(lo, hi, false, shared_corner0);
}

// A body of the given regions, each a list of shells.
Body *body_of(const std::vector<std::vector<Shell *>> &regions) {
  // Regions and shells are singly linked lists, so both are built from the back to come out in the
  // order given. For {{s1, s2}, {t}} the region of t is made first, then s2 is linked behind s1,
  // and the region of s1 goes in front.
  Region *chain = nullptr;
  for (auto it = regions.rbegin(); it != regions.rend(); ++it) {
    Shell *shells = nullptr;
    for (auto s = it->rbegin(); s != it->rend(); ++s) {
      (*s)->set_next(shells);
      shells = *s;
    }
    chain = new Region(shells, chain);
  }
  return new Body(chain);
}

// A relation list in the given order.
struct Relations {
  std::vector<ShellRelation> records;
  // The next pointer stays null here, because a later push_back may move the records and would
  // leave links to the old storage.
  void add(Shell *shell, int relation, Shell *other = nullptr, int flag = 0) {
    records.push_back({nullptr, shell, flag, other, relation});
  }
  const ShellRelation *head() {
    // Links are set only now, when the vector is complete. The returned list points into it, so it
    // is valid until the next add and while this object lives. Writing i + 1 < size instead of i <
    // size - 1 keeps an empty vector from wrapping round to a huge count.
    for (size_t i = 0; i + 1 < records.size(); ++i) records[i].next = &records[i + 1];
    return records.empty() ? nullptr : &records[0];
  }
};

// Fills the sections and the matrix alike. A test then overwrites the one or two entries it is
// about, so a fate read from a wrong place shows up as the filler.
BooleanRuleRow rule_row_of(int fate) {
  BooleanRuleRow row;
  for (int &entry : row.entries) entry = fate;
  return row;
}

int region_count(const Body *body) {
  int n = 0;
  for (const Region *r = body->first_region; r != nullptr; r = r->next) ++n;
  return n;
}

int shell_count(const Region *region) {
  int n = 0;
  for (const Shell *s = region->first_shell; s != nullptr; s = s->next) ++n;
  return n;
}

std::vector<Face *> faces_of(const Body *body) {
  std::vector<Face *> faces;
  for (const Region *r = body->first_region; r != nullptr; r = r->next)
    for (const Shell *s = r->first_shell; s != nullptr; s = s->next)
      for (Face *f = s->first_face(); f != nullptr; f = f->next_in_shell()) faces.push_back(f);
  return faces;
}

// Every edge's half-edges run it in opposite senses and the links agree; Euler-Poincare for
// closed shells without handles: V - E + F - (L - F) = 2 S.
void expect_valid(const Body *body, bool euler = true) {
  // Sets are used because a walk over the loops meets an edge once from each side and a vertex
  // once for every face round it.
  std::set<const Vertex *> vertices;
  std::set<const Edge *> edges;
  int faces = 0, loops = 0, shells = 0;
  for (const Region *r = body->first_region; r != nullptr; r = r->next) {
    EXPECT_EQ(r->body, body);
    for (const Shell *s = r->first_shell; s != nullptr; s = s->next) {
      ++shells;
      EXPECT_EQ(s->region, r);
      for (const Face *f = s->first_face(); f != nullptr; f = f->next_in_shell()) {
        ++faces;
        EXPECT_EQ(f->shell, s);
        EXPECT_EQ(face_fate_attribute_of(f), nullptr) << "no mark survives the assembly";
        for (const Loop *l = f->first_loop; l != nullptr; l = l->next) {
          ++loops;
          EXPECT_EQ(l->face, f);
          const HalfEdge *h = l->first_half_edge;
          // A loop is a ring without a null end, so the walk stops on returning to its first
          // half-edge. The body runs first, since the start would otherwise end it at once.
          do {
            EXPECT_EQ(h->owner, l);
            EXPECT_EQ(h->next->previous, h);
            EXPECT_EQ(h->end_vertex(), h->next->start_vertex());
            edges.insert(h->edge);
            vertices.insert(h->start_vertex());
            h = h->next;
          } while (h != l->first_half_edge);
        }
      }
    }
  }
  for (const Edge *e : edges) {
    const HalfEdge *a = e->half_edge;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->partner, nullptr);
    // The partner's partner being the half-edge itself means that exactly two half-edges share the
    // edge, as a closed shell requires.
    EXPECT_EQ(a->partner->partner, a);
    EXPECT_NE(a->sense, a->partner->sense) << "an edge's half-edges run it both ways";
  }
  if (euler) {
    const int v = static_cast<int>(vertices.size()), e = static_cast<int>(edges.size());
    // One block gives 8 - 12 + 6 - (6 - 6) = 2 for its one shell. Two separate blocks give 16 - 24
    // + 12 = 4.
    EXPECT_EQ(v - e + faces - (loops - faces), 2 * shells);
  }
}

// The fate comes from the relation's code or, for coincident faces of which at least one is
// double-sided, from the matrix. The row is the state of the face and the column that of the
// other: 0 single-sided, 1 double-sided with side state 0, 2 with side state 1. So double1 against
// double0 reads [2][1], index 3 * 2 + 1 = 7, which holds 27.
TEST_F(BooleanAssemblyTest, FaceFateFromSectionsAndTheSidednessMatrix) {
  Block a = block_build(Point3(0, 0, 0), Point3(1, 1, 1));
  Face *single = a.faces[0];
  Face *double0 = a.faces[1];
  double0->set_sidedness(1);
  double0->set_side_state(0);
  Face *double1 = a.faces[2];
  double1->set_sidedness(1);
  double1->set_side_state(1);
  // Each code is 10 plus its index, so a returned value tells which entry was read. The valid
  // relations are 0 to 6, and 7 and -1 lie just outside them.
  const int codes[7] = {10, 11, 12, 13, 14, 15, 16};
  // Matrix entries are fates 3 and 4 where the exchange shows, else 20 + index.
  const int matrix[9] = {20, FATE_KEEP_SINGLE, FATE_REVERSE_SINGLE, 23, 24, 25, 26, 27, 28};
  struct {
    const char *name;
    const Face *face;
    int relation;
    const Face *other;
    const int *matrix;
    int want;
  } const cases[] = {
      {"relation 1 reads its code", single, 1, nullptr, matrix, 11},
      {"relation 5 reads its code", double0, 5, double1, matrix, 15},
      {"coincident without matrix is deleted", single, 3, single, nullptr, FATE_DELETE},
      {"same orientation without matrix is deleted", double0, 4, double0, nullptr, FATE_DELETE},
      {"both single-sided read the code, 3", single, 3, single, matrix, 13},
      {"both single-sided read the code, 4", single, 4, single, matrix, 14},
      {"relation 4 reads [0][1]", single, 4, double0, matrix, FATE_KEEP_SINGLE},
      {"relation 3 reads [0][1] with 3 and 4 exchanged", single, 3, double0, matrix, FATE_REVERSE_SINGLE},
      {"relation 3 reads [0][2] with 3 and 4 exchanged", single, 3, double1, matrix, FATE_KEEP_SINGLE},
      {"relation 3 leaves other fates alone", double1, 3, double0, matrix, 27},
      {"relation 4 reads [1][0]", double0, 4, single, matrix, 23},
      {"relation out of range", single, 7, nullptr, matrix, FATE_NONE},
      {"negative relation", single, -1, nullptr, matrix, FATE_NONE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(boolean_face_fate(c.face, c.relation, c.other, codes, c.matrix), c.want);
  }
}

// Two disjoint blocks under a keep row: one body of both regions, the inputs left without any.
TEST_F(BooleanAssemblyTest, DisjointBlocksUnderKeepGiveOneBodyOfTwoRegions) {
  Block blank_block = block_build(Point3(0, 0, 0), Point3(1, 1, 1));
  Block tool_block = block_build(Point3(3, 0, 0), Point3(4, 1, 1));
  Body *blank = body_of({{blank_block.shell}});
  Body *tool = body_of({{tool_block.shell}});
  Relations relations;
  relations.add(blank_block.shell, SHELL_RELATION_SECOND_SIDE);
  relations.add(tool_block.shell, SHELL_RELATION_SECOND_SIDE);
  const BooleanRuleRow row = rule_row_of(FATE_KEEP);
  // No edge list is passed, since the blocks do not meet. The relation records alone give the
  // shells their fates.
  Body *result = boolean_combine(blank, tool, nullptr, relations.head(), &row);
  ASSERT_NE(result, nullptr);
  // The regions are handed over to the result and not copied, so the inputs end up empty while the
  // shells and faces are the same objects as before.
  EXPECT_EQ(blank->first_region, nullptr);
  EXPECT_EQ(tool->first_region, nullptr);
  EXPECT_EQ(region_count(result), 2);
  ASSERT_EQ(faces_of(result).size(), 12u);
  EXPECT_EQ(result->first_region->first_shell, blank_block.shell) << "the blank's last region comes first";
  for (Face *face : faces_of(result)) EXPECT_EQ(face->sense(), 0);
  expect_valid(result);
}

// A tool inside the blank under a row that reverses what lies inside: one region of both shells
// with every tool face turned over.
TEST_F(BooleanAssemblyTest, ToolInsideBlankIsReversedIntoTheBlanksRegion) {
  Block blank_block = block_build(Point3(0, 0, 0), Point3(3, 3, 3));
  Block tool_block = block_build(Point3(1, 1, 1), Point3(2, 2, 2));
  Body *blank = body_of({{blank_block.shell}});
  Body *tool = body_of({{tool_block.shell}});
  Relations relations;
  // The other shell named in the record is what ties the two regions together, and without it the
  // tool would stay in a region of its own.
  relations.add(tool_block.shell, SHELL_RELATION_FIRST_SIDE, blank_block.shell);
  relations.add(blank_block.shell, SHELL_RELATION_SECOND_SIDE, tool_block.shell);
  BooleanRuleRow row = rule_row_of(FATE_KEEP);
  // A record without the flag reads the first section at its relation. Only the tool's shell is on
  // the first side here, so the blank keeps the filler fate and is not reversed.
  row.entries[RULE_FIRST_SECTION + SHELL_RELATION_FIRST_SIDE] = FATE_REVERSE_SINGLE;
  Body *result = boolean_combine(blank, tool, nullptr, relations.head(), &row);
  ASSERT_EQ(region_count(result), 1);
  EXPECT_EQ(shell_count(result->first_region), 2);
  for (Face *face : blank_block.faces) EXPECT_EQ(face->sense(), 0);
  for (Face *face : tool_block.faces) {
    EXPECT_EQ(face->sense(), 1) << "every tool face, reached from the shell's first face";
    // Reversing a loop exchanges the next and previous links of its half-edges, so the test makes
    // sure that the two still agree afterwards.
    EXPECT_EQ(face->first_loop->first_half_edge->next->previous, face->first_loop->first_half_edge);
  }
  // A reversed loop runs the other way: the bottom face's loop now climbs from corner 0 to corner 1.
  const HalfEdge *h = tool_block.faces[0]->first_loop->first_half_edge;
  EXPECT_EQ(h->end_vertex(), tool_block.vertices[CUBE_FACE_CORNERS[0][0]]);
  expect_valid(result);
}

// A shell's first fate reaches every face of the shell and, through a vertex where the half-edge
// fans part, the faces of a shell that only touches it there.
TEST_F(BooleanAssemblyTest, FatesSpreadOverTheShellAndAcrossAVertexWhereFansPart) {
  for (bool touching : {true, false}) {
    SCOPED_TRACE(touching ? "touching at a vertex" : "apart");
    Block blank_block = block_build(Point3(0, 0, 0), Point3(1, 1, 1));
    // Corner 7 of the blank block is (1, 1, 1), which is corner 0 of the neighbour. The two blocks
    // then share a vertex but no edge, so a fate can pass between them through that vertex alone.
    Block neighbour = block_build(Point3(1, 1, 1), Point3(2, 2, 2), touching ? blank_block.vertices[7] : nullptr);
    Block tool_block = block_build(Point3(5, 5, 5), Point3(6, 6, 6));
    Body *blank = body_of({{blank_block.shell, neighbour.shell}});
    Body *tool = body_of({{tool_block.shell}});
    Relations relations;
    relations.add(blank_block.shell, SHELL_RELATION_FIRST_SIDE);
    // The unset relation gives the neighbour no fate of its own. Whatever its faces receive must
    // have come from the first block.
    relations.add(neighbour.shell, SHELL_RELATION_UNSET);
    BooleanRuleRow row = rule_row_of(FATE_KEEP);
    row.entries[RULE_FIRST_SECTION + SHELL_RELATION_FIRST_SIDE] = FATE_DOUBLE_SIDE0;
    Body *result = boolean_combine(blank, tool, nullptr, relations.head(), &row);
    for (Face *face : blank_block.faces) EXPECT_EQ(face->sidedness(), 1);
    for (Face *face : neighbour.faces) EXPECT_EQ(face->sidedness(), touching ? 1 : 0);
    for (Face *face : tool_block.faces) EXPECT_EQ(face->sidedness(), 0);
    // The Euler count is left out for touching blocks, because the shared vertex is counted once
    // for two shells: 23 - 36 + 18 = 5, not 2 * 3 = 6.
    expect_valid(result, !touching);
  }
}

TEST_F(BooleanAssemblyTest, ToggleReversesSingleSidedFacesAndFlipsTheSideOfDoubleSidedOnes) {
  Block single = block_build(Point3(0, 0, 0), Point3(1, 1, 1));
  Block double_sided = block_build(Point3(3, 0, 0), Point3(4, 1, 1));
  for (Face *face : double_sided.faces) {
    face->set_sidedness(1);
    face->set_side_state(0);
  }
  // One face starts with the opposite side state, so the check can tell a flip from setting all
  // faces to one value: face 3 goes from 1 to 0 and the others from 0 to 1.
  double_sided.faces[3]->set_side_state(1);
  Body *blank = body_of({{single.shell}});
  Body *tool = body_of({{double_sided.shell}});
  const BooleanRuleRow row = rule_row_of(FATE_TOGGLE);
  Body *result = boolean_combine(blank, tool, nullptr, nullptr, &row);
  for (Face *face : single.faces) {
    EXPECT_EQ(face->sense(), 1);
    EXPECT_EQ(face->sidedness(), 0);
  }
  for (int f = 0; f < BLOCK_FACES; ++f) {
    EXPECT_EQ(double_sided.faces[f]->sense(), 0);
    EXPECT_EQ(double_sided.faces[f]->sidedness(), 1);
    EXPECT_EQ(double_sided.faces[f]->side_state(), f == 3 ? 0 : 1);
  }
  expect_valid(result);
}

// With the flag, a single-sided tool face coincident (opposite orientation) with a double-sided
// blank face of side state 0 takes matrix entry [0][1] with 3 and 4 exchanged.
TEST_F(BooleanAssemblyTest, FlaggedCoincidentShellTakesTheMatrixEntry) {
  Block blank_block = block_build(Point3(0, 0, 0), Point3(1, 1, 1));
  for (Face *face : blank_block.faces) {
    face->set_sidedness(1);
    face->set_side_state(0);
  }
  Block tool_block = block_build(Point3(0, 0, 0), Point3(1, 1, 1));
  Body *blank = body_of({{blank_block.shell}});
  Body *tool = body_of({{tool_block.shell}});
  Relations relations;
  // The last argument is the flag that sends a coincident shell to the matrix. The record also has
  // to name the blank's shell, as the state of its faces selects the column.
  relations.add(tool_block.shell, SHELL_RELATION_COINCIDENT_OPPOSITE, blank_block.shell, 1);
  BooleanRuleRow row = rule_row_of(FATE_KEEP);
  // This entry is a trap: if the fate were taken from the section instead of the matrix, the
  // tool's faces would be deleted and the count of two shells below would fail.
  row.entries[RULE_SECOND_SECTION + SHELL_RELATION_COINCIDENT_OPPOSITE] = FATE_DELETE;
  row.entries[RULE_MATRIX + SIDEDNESS_STATE_COUNT * SIDEDNESS_SINGLE + SIDEDNESS_DOUBLE_SIDE0] = FATE_KEEP_SINGLE;
  Body *result = boolean_combine(blank, tool, nullptr, relations.head(), &row);
  ASSERT_EQ(region_count(result), 1);
  EXPECT_EQ(shell_count(result->first_region), 2);
  for (Face *face : tool_block.faces) EXPECT_EQ(face->sense(), 1) << "fate 3 read as 4: reversed";
  expect_valid(result);
}

// Two tool regions that both meet one blank region: the blank region joins the first tool
// region's group and the second tool region joins through it.
TEST_F(BooleanAssemblyTest, TwoToolRegionsMeetingOneBlankRegionEndInOneRegion) {
  Block blank_block = block_build(Point3(0, 0, 0), Point3(10, 10, 10));
  Block tool_a = block_build(Point3(1, 1, 1), Point3(2, 2, 2));
  Block tool_b = block_build(Point3(5, 5, 5), Point3(6, 6, 6));
  Body *blank = body_of({{blank_block.shell}});
  Body *tool = body_of({{tool_a.shell}, {tool_b.shell}});
  Relations relations;
  // Both records name the same blank shell, and that is the only link between the two tool
  // regions. The blank's three-shell region shows that groups are merged through a common member
  // and not just pair by pair.
  relations.add(tool_a.shell, SHELL_RELATION_FIRST_SIDE, blank_block.shell);
  relations.add(tool_b.shell, SHELL_RELATION_FIRST_SIDE, blank_block.shell);
  const BooleanRuleRow row = rule_row_of(FATE_KEEP);
  Body *result = boolean_combine(blank, tool, nullptr, relations.head(), &row);
  ASSERT_EQ(region_count(result), 1);
  EXPECT_EQ(shell_count(result->first_region), 3);
  expect_valid(result);
}

TEST_F(BooleanAssemblyTest, EmptyRelationListGivesEveryShellRelationTwo) {
  Block blank_block = block_build(Point3(0, 0, 0), Point3(1, 1, 1));
  Block tool_block = block_build(Point3(3, 0, 0), Point3(4, 1, 1));
  Body *blank = body_of({{blank_block.shell}});
  Body *tool = body_of({{tool_block.shell}});
  // Every entry but one deletes. Twelve faces can survive only if both shells, which have no
  // record, are read as lying on the second side.
  BooleanRuleRow row = rule_row_of(FATE_DELETE);
  row.entries[RULE_FIRST_SECTION + SHELL_RELATION_SECOND_SIDE] = FATE_DOUBLE_SIDE1;
  Body *result = boolean_combine(blank, tool, nullptr, nullptr, &row);
  ASSERT_EQ(faces_of(result).size(), 12u);
  for (Face *face : faces_of(result)) {
    EXPECT_EQ(face->sidedness(), 1);
    EXPECT_EQ(face->side_state(), 1);
  }
  expect_valid(result);
}

// Two things go out of range in turn. Without a list the relation is the usual second side, but
// its fate is one past the last known; with the list the relation 42 is itself outside the table.
// In both passes the faces must keep their flags.
TEST_F(BooleanAssemblyTest, FateCodesOutOfRangeDoNothing) {
  Block blank_block = block_build(Point3(0, 0, 0), Point3(1, 1, 1));
  Body *blank = body_of({{blank_block.shell}});
  Body *tool = new Body();
  Relations relations;
  relations.add(blank_block.shell, 42);  // a relation read from a damaged file
  const BooleanRuleRow odd = rule_row_of(FACE_FATE_COUNT);
  const int flags = blank_block.faces[0]->flags;
  // The cast gives both members of the list the same type, without which the loop could not deduce
  // it from a plain nullptr.
  for (const ShellRelation *list : {static_cast<const ShellRelation *>(nullptr), relations.head()}) {
    Body *result = boolean_combine(blank, tool, nullptr, list, &odd);
    ASSERT_EQ(faces_of(result).size(), 6u);
    for (Face *face : faces_of(result)) EXPECT_EQ(face->flags, flags);
    expect_valid(result);
    // The run has moved the block's region into its result, so the old blank is empty and the
    // second pass must start from the new body.
    blank = result;
  }
}

// Deleting faces: the last face at an ordinary edge takes the edge and any vertex left bare; at
// an intersection edge the edge stays without half-edges.
TEST_F(BooleanAssemblyTest, DeletingTheLastFaceAtAnEdgeLosesItUnlessItIsAnIntersectionEdge) {
  for (bool intersection : {false, true}) {
    SCOPED_TRACE(intersection ? "intersection edge" : "ordinary edge");
    Block block = block_build(Point3(0, 0, 0), Point3(1, 1, 1));
    body_of({{block.shell}});
    Edge *bottom_front = block_edge(block, 0, 1);  // faces z = 0 and y = 0
    if (intersection) new RingAttribute(bottom_front, nullptr);
    // Deletion is followed one face at a time. After z = 0 goes, the edge from corner 0 to corner
    // 1 still has the half-edge of the face y = 0, now without a partner.
    boolean_delete_face(block.faces[0]);
    ASSERT_NE(bottom_front->half_edge, nullptr) << "the face at y = 0 still runs the edge";
    EXPECT_EQ(bottom_front->half_edge->partner, nullptr);
    boolean_delete_face(block.faces[2]);
    // The three deleted faces are the ones that meet at corner 0, so each of the three edges there
    // has now lost both of its faces. The other 12 - 3 = 9 edges still border a remaining face.
    boolean_delete_face(block.faces[4]);  // x = 0: corner 0 has no face left
    std::set<const Vertex *> used;
    std::set<const Edge *> edges;
    for (Face *face = block.shell->first_face(); face != nullptr; face = face->next_in_shell()) {
      const HalfEdge *h = face->first_loop->first_half_edge;
      do {
        used.insert(h->start_vertex());
        edges.insert(h->edge);
        h = h->next;
      } while (h != face->first_loop->first_half_edge);
    }
    EXPECT_EQ(edges.size(), 9u) << "the three edges at corner 0 are gone";
    EXPECT_EQ(used.count(block.vertices[0]), 0u);
    // Corner 1 itself survives in both cases, so its edge list has to be brought up to date: the
    // ordinary edge is taken out of it, while the intersection edge stays listed.
    EXPECT_EQ(block.vertices[1]->has_edge(bottom_front), intersection ? 1 : 0);
    for (const Edge *edge : edges) {
      EXPECT_EQ(edge->start_vertex->has_edge(edge), 1);
      EXPECT_EQ(edge->end_vertex->has_edge(edge), 1);
    }
    if (intersection) {
      EXPECT_EQ(bottom_front->half_edge, nullptr);
      EXPECT_EQ(block.vertices[0]->edge_count(), 1) << "the vertex keeps the intersection edge";
    } else {
      // The count starts at 1 because corner 0 is the vertex left bare. No surviving vertex may
      // still list an edge that starts there.
      for (int k = 1; k < BLOCK_VERTICES; ++k)
        for (int i = 0; i < block.vertices[k]->edge_count(); ++i)
          EXPECT_NE(block.vertices[k]->edge(i)->start_vertex, block.vertices[0]);
    }
  }
}

// Two blocks meeting along an intersection edge pair: the blank's edge from corner 0 to 1 and its
// twin in the tool, every half-edge with a pair attribute naming the face across.
struct IntersectionPair {
  Block blank_block, tool_block;
  Body *blank = nullptr, *tool = nullptr;
  ObjectList edges;
  Edge *blank_edge = nullptr, *tool_edge = nullptr;
};

// Sets up by hand the attributes that an imprint of two touching blocks needs. The tool block ends
// at y = 0 and z = 0, so its edge from corner 6 to 7 lies on the blank's edge from corner 0 to 1.
void intersection_pair_build(IntersectionPair *pair, int blank_relation, int tool_relation) {
  pair->blank_block = block_build(Point3(0, 0, 0), Point3(1, 1, 1));
  pair->tool_block = block_build(Point3(0, -1, -1), Point3(1, 0, 0));
  pair->blank = body_of({{pair->blank_block.shell}});
  pair->tool = body_of({{pair->tool_block.shell}});
  pair->blank_edge = block_edge(pair->blank_block, 0, 1);
  pair->tool_edge = block_edge(pair->tool_block, 6, 7);  // the same line
  auto *ring = new RingAttribute(pair->blank_edge, nullptr);
  // The first ring attribute is passed to the second, which joins the twins. A run given one of
  // the edges can reach the other through it.
  new RingAttribute(pair->tool_edge, ring);
  std::vector<PairAttribute *> blank_pairs, tool_pairs;
  // The partner chain of a closed block returns to its start, so the size limit ends the walk
  // after the edge's two half-edges and keeps each from getting a second attribute.
  for (HalfEdge *h = pair->blank_edge->half_edge; h != nullptr && blank_pairs.size() < 2; h = h->partner)
    blank_pairs.push_back(new PairAttribute(h, nullptr, blank_relation, nullptr, 2));
  for (HalfEdge *h = pair->tool_edge->half_edge; h != nullptr && tool_pairs.size() < 2; h = h->partner)
    tool_pairs.push_back(new PairAttribute(h, nullptr, tool_relation, nullptr, 2));
  // The links are set in a second pass, since each pair attribute names a face and a partner on
  // the other block and both sides have to exist first.
  for (int i = 0; i < 2; ++i) {
    blank_pairs[i]->set_entity(static_cast<HalfEdge *>(tool_pairs[i]->owner)->loop()->face);
    tool_pairs[i]->set_entity(static_cast<HalfEdge *>(blank_pairs[i]->owner)->loop()->face);
    blank_pairs[i]->set_partner(tool_pairs[i]);
    tool_pairs[i]->set_partner(blank_pairs[i]);
  }
  // Only the blank's edge is listed. The tool's faces get their fates through the twin.
  pair->edges.add(pair->blank_edge);
}

TEST_F(BooleanAssemblyTest, ListedIntersectionEdgesTagTheFacesRoundBothTwins) {
  IntersectionPair pair;
  intersection_pair_build(&pair, SHELL_RELATION_FIRST_SIDE, SHELL_RELATION_SECOND_SIDE);
  BooleanRuleRow row = rule_row_of(FATE_KEEP);
  // The half-edges of the blank carry the first side and take their fate from the second section,
  // those of the tool carry the second side and take it from the first section. The two fates
  // differ in side state, so exchanged sections would be noticed.
  row.entries[RULE_SECOND_SECTION + SHELL_RELATION_FIRST_SIDE] = FATE_DOUBLE_SIDE1;
  row.entries[RULE_FIRST_SECTION + SHELL_RELATION_SECOND_SIDE] = FATE_DOUBLE_SIDE0;
  Relations relations;
  // Unset shell relations add no fates, so whatever the faces receive starts from the listed edge.
  relations.add(pair.blank_block.shell, SHELL_RELATION_UNSET);
  relations.add(pair.tool_block.shell, SHELL_RELATION_UNSET);
  Body *result = boolean_combine(pair.blank, pair.tool, &pair.edges, relations.head(), &row);
  // The two faces at each twin carry the fate of their side; nothing crosses the intersection
  // edge, and the rest of each shell takes it through the ordinary edges.
  for (Face *face : pair.blank_block.faces) {
    EXPECT_EQ(face->sidedness(), 1);
    EXPECT_EQ(face->side_state(), 1);
  }
  for (Face *face : pair.tool_block.faces) {
    EXPECT_EQ(face->sidedness(), 1);
    EXPECT_EQ(face->side_state(), 0);
  }
  expect_valid(result);
}

// Raised errors leave both bodies as they were once the step is rolled back.
TEST_F(BooleanAssemblyTest, ErrorsRollBackToBothBodiesAsTheyWere) {
  struct Case {
    const char *name;
    int want;
  } const cases[] = {
      {"two fates meet at a shared vertex", MSG_BOOL_CONFLICTING_FACE_FATE},
      {"a partner without loop while spreading", MSG_IMPRINT_PARTNER_WITHOUT_OWNER},
      {"a listed half-edge without loop", MSG_BOOL_HALF_EDGE_WITHOUT_LOOP},
      {"a listed half-edge without pair attribute", MSG_BOOL_HALF_EDGE_WITHOUT_PAIR},
  };
  for (int i = 0; i < 4; ++i) {
    const Case &c = cases[i];
    SCOPED_TRACE(c.name);
    Block blank_block = block_build(Point3(0, 0, 0), Point3(1, 1, 1));
    // In the first case the tool hangs on the blank's corner 7. The blank's keep and the tool's
    // delete then both spread to that vertex and contradict each other, which is the expected
    // error.
    Block tool_block = block_build(Point3(1, 1, 1), Point3(2, 2, 2), i == 0 ? blank_block.vertices[7] : nullptr);
    Body *blank = body_of({{blank_block.shell}});
    Body *tool = body_of({{tool_block.shell}});
    Relations relations;
    relations.add(blank_block.shell, SHELL_RELATION_SECOND_SIDE);
    relations.add(tool_block.shell, SHELL_RELATION_FIRST_SIDE);
    BooleanRuleRow row = rule_row_of(FATE_KEEP);
    row.entries[RULE_FIRST_SECTION + SHELL_RELATION_FIRST_SIDE] = FATE_DELETE;
    ObjectList edges;
    // The extra half-edge sits on an edge of the tool but belongs to no loop, so spreading a fate
    // round that edge finds no face to pass it to.
    if (i == 1) new HalfEdge(tool_block.edges[5], 0, nullptr, nullptr);
    if (i == 2) {
      Vertex *a = new Vertex(new PointEntity(5, 5, 5)), *b = new Vertex(new PointEntity(6, 5, 5));
      Edge *loose = new Edge(a, b, nullptr, 0);
      // Here the half-edge without loop is on a listed edge that is part of neither block, so the
      // error arises from reading the list and not from spreading.
      new HalfEdge(loose, 0, nullptr, nullptr);
      new RingAttribute(loose, nullptr);
      edges.add(loose);
    }
    if (i == 3) {
      // The edge is marked as an intersection edge, but its half-edges get no pair attributes, so
      // there is no relation from which to read a fate.
      new RingAttribute(blank_block.edges[0], nullptr);
      edges.add(blank_block.edges[0]);
    }
    // The prepared bodies are kept before the failing run gets its own step. The roll-back then
    // returns to this state and not to the time before they were built.
    change_step_end(1, 0);
    change_step_begin(0);
    const std::vector<std::string> blank_before = topology_dump(blank), tool_before = topology_dump(tool);
    // The edge list is passed only to the two cases that put an edge in it. The first two have to
    // fail on the shell relations alone.
    EXPECT_EQ(raised_code([&] { boolean_combine(blank, tool, i >= 2 ? &edges : nullptr, relations.head(), &row); }),
              c.want);
    change_step_end(0, 1);
    // A step must be open again here, because the next pass builds its blocks in it and the
    // fixture rolls one back at the end.
    change_step_begin(0);
    EXPECT_EQ(topology_dump(blank), blank_before);
    EXPECT_EQ(topology_dump(tool), tool_before);
  }
  // The numbers are pinned as well as the names, so that renumbering a message is noticed by this
  // test.
  EXPECT_EQ(MSG_BOOL_CONFLICTING_FACE_FATE, 4017);
  EXPECT_EQ(MSG_IMPRINT_PARTNER_WITHOUT_OWNER, 4034);
  EXPECT_EQ(MSG_BOOL_HALF_EDGE_WITHOUT_LOOP, 4035);
  EXPECT_EQ(MSG_BOOL_HALF_EDGE_WITHOUT_PAIR, 4036);
}

}  // namespace
