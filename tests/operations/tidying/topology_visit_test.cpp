/*
 * Checks which objects of a cube the topology visitor hands to its callback for a given filter. A
 * positive type code selects that level alone, a negative one selects the levels from the start
 * down to it, and 0 selects nothing. The callback is a plain function, so it records its findings
 * through a global pointer that each test aims at its own local tally before visiting.
 */
#include "operations/tidying/topology_visit.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "model/objects/class_type_codes.h"
#include "model/objects/model_object.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/shell.h"
#include "tests/model/objects/model_step_fixture.h"

namespace {

using TopologyVisitTest = CubeTest;

struct Tally {
  std::map<int, int> calls;  // by type code
  std::set<ModelObject *> seen;
  int repeats = 0;
  int stop_at_type = 0;  // the callback answers 0 for objects of this type
  bool data_seen = false;
};

Tally *g_tally = nullptr;

// Writes through g_tally unchecked, so it must be set before a visit. The result steers the walk:
// 1 goes on, 0 stops at this object.
int tally_visit(ModelObject *object, void *data) {
  const int type = object->type_code(0);
  ++g_tally->calls[type];
  // insert reports false when the object is already in the set, which marks a second visit.
  if (!g_tally->seen.insert(object).second) ++g_tally->repeats;
  if (data != nullptr) g_tally->data_seen = true;
  return type == g_tally->stop_at_type ? 0 : 1;
}

TEST_F(TopologyVisitTest, EachFilterVisitsItsLevelsOfTheCubeOnceEach) {
  struct Case {
    const char *what;
    int filter;
    std::map<int, int> expected;
  };
  // The 24 half-edges are two for each of the 12 edges, or four for each of the 6 faces. Edges and
  // vertices are shared between faces, so counts of 12 and 8 need each to be visited once only.
  const Case cases[] = {
      {"vertices", g_type_code_vertex, {{g_type_code_vertex, 8}}},
      {"edges", g_type_code_edge, {{g_type_code_edge, 12}}},
      {"half-edges", g_type_code_half_edge, {{g_type_code_half_edge, 24}}},
      {"faces", g_type_code_face, {{g_type_code_face, 6}}},
      {"down to faces", -g_type_code_face,
       {{g_type_code_body, 1}, {g_type_code_region, 1}, {g_type_code_shell, 1}, {g_type_code_face, 6}}},
      {"the body alone", -g_type_code_body, {{g_type_code_body, 1}}},
      {"nothing", 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Tally tally;
    g_tally = &tally;
    visit_body(cube.body, tally_visit, c.filter);
    EXPECT_EQ(tally.calls, c.expected);
    EXPECT_EQ(tally.repeats, 0);
    EXPECT_FALSE(tally.data_seen) << "a body without a transform hands none";
  }
}

TEST_F(TopologyVisitTest, AStartObjectIsSelectedOnlyByItsOwnTypeOrItsNegation) {
  struct Case {
    const char *what;
    ModelObject *start;
    int filter;
    std::map<int, int> expected;
  };
  // The same face is visited under its own negated code but not under that of half-edges, where
  // only its one loop and four half-edges are reported.
  const Case cases[] = {
      {"a face and its own level", cube.faces[0], -g_type_code_face, {{g_type_code_face, 1}}},
      {"a face, down to half-edges: another level's filter skips the start", cube.faces[0],
       -g_type_code_half_edge, {{g_type_code_loop, 1}, {g_type_code_half_edge, 4}}},
      {"a shell's vertices", cube.shell, g_type_code_vertex, {{g_type_code_vertex, 8}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Tally tally;
    g_tally = &tally;
    visit_object(c.start, tally_visit, c.filter);
    EXPECT_EQ(tally.calls, c.expected);
    EXPECT_EQ(tally.repeats, 0);
  }
}

TEST_F(TopologyVisitTest, AZeroResultEndsItsListAndSkipsTheChildren) {
  Tally tally;
  tally.stop_at_type = g_type_code_face;
  g_tally = &tally;
  visit_body(cube.body, tally_visit, -g_type_code_vertex);
  // The first face answers 0, so the other five are not visited, and nothing below it is either,
  // although the filter reaches down to vertices. Comparing the whole map also rules out calls for
  // any other type.
  const std::map<int, int> expected = {
      {g_type_code_body, 1}, {g_type_code_region, 1}, {g_type_code_shell, 1}, {g_type_code_face, 1}};
  EXPECT_EQ(tally.calls, expected);
}

}  // namespace
