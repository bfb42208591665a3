/*
 * Follows trimming loops from points entered one by one to linked node rings, and then through the
 * operations on whole lists. One shared point buffer collects the nodes of a single loop between a
 * begin and an end call; the end call turns them into a loop, puts it in front of a given list and
 * returns the new head. List operations take the address of the head because they may replace it.
 * Much of what is checked is ownership: which call frees nodes, and that borrowed copies leave
 * them alone.
 */
#include <vector>

#include "faceter_domain_fixture.h"

namespace {

using FacetLoopTest = FaceterDomainTest;

TEST_F(FacetLoopTest, PointBufferRefusesRepeatsAndClosesRings) {
  ASSERT_EQ(fct_point_buffer_begin(), 1);
  EXPECT_EQ(fct_point_buffer_begin(), 0);  // one loop at a time
  // Five points give three nodes: the second (1, 0) returns the node already there, and the final
  // (0, 0) returns the first node, leaving the ring to be closed by its link.
  const ParamItem points[] = {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 0}};
  std::vector<FacetLoopNode *> got;
  for (const ParamItem &p : points) got.push_back(fct_point_buffer_add(p.u, p.v, nullptr));
  EXPECT_EQ(got[2], got[1]);  // the repeat is refused
  EXPECT_EQ(got[4], got[0]);  // the closing point is the first node
  FacetLoop *loop = fct_point_buffer_end(FACET_LOOP_CLOSED, nullptr);
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(fct_loop_node_count(loop), 3);
  EXPECT_EQ(loop->last->next, loop->first);
  fct_loop_nodes_release(&loop, 1, nullptr);
  EXPECT_EQ(loop, nullptr);
}

TEST_F(FacetLoopTest, RelativeToleranceMakesNearPointsEqual) {
  // The gap is tiny beside 1e6, about one part in 10^15, so the values count as equal although
  // they are different doubles. Near zero, 1e-3 is a real difference.
  EXPECT_EQ(fct_param_differ(1e6, 1e6 + 1e-9), 0);
  EXPECT_EQ(fct_param_differ(0.0, 1e-3), 1);
  EXPECT_EQ(fct_param_equal_points(1e6, 0.0, 1e6 + 1e-9, 0.0), 1);
}

TEST_F(FacetLoopTest, EndingModes) {
  struct Case {
    const char *name;
    std::vector<ParamItem> points;
    uint32_t flags;
    bool reversed;
    bool add_last;                    // compare with the last node only
    std::vector<ParamItem> expected;  // from first to last
    int count;
  };
  // Comparing only with the last node lets the closing (0, 0) stay as a fourth node, yet the count
  // is 3 because it repeats the first. Reversal differs by kind: a ring still starts at its first
  // point and runs the other way, while a chain starts at its former end.
  const Case cases[] = {
      {"open face chain keeps its closing node",
       {{0, 0}, {1, 0}, {1, 1}, {0, 0}},
       FACET_LOOP_OPEN,
       false,
       true,
       {{0, 0}, {1, 0}, {1, 1}, {0, 0}},
       3},
      {"single point", {{2, 3}}, 0, false, false, {{2, 3}}, 1},
      {"reversed ring",
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
       FACET_LOOP_CLOSED,
       true,
       false,
       {{0, 0}, {0, 1}, {1, 1}, {1, 0}},
       4},
      {"reversed chain", {{0, 0}, {1, 0}, {2, 0}}, 0, true, false, {{2, 0}, {1, 0}, {0, 0}}, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(fct_point_buffer_begin(), 1);
    // The toggle comes after begin and before the first point, as it applies to the loop being
    // collected.
    if (c.reversed) fct_point_buffer_toggle_reverse();
    for (const ParamItem &p : c.points) {
      if (c.add_last) {
        fct_point_buffer_add_last(p.u, p.v, nullptr);
      } else {
        fct_point_buffer_add(p.u, p.v, nullptr);
      }
    }
    FacetLoop *loop = fct_point_buffer_end(c.flags, nullptr);
    ASSERT_NE(loop, nullptr);
    const std::vector<ParamItem> nodes = nodes_of(loop);
    ASSERT_EQ(nodes.size(), c.expected.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
      EXPECT_EQ(nodes[i].u, c.expected[i].u);
      EXPECT_EQ(nodes[i].v, c.expected[i].v);
    }
    EXPECT_EQ(fct_loop_node_count(loop), c.count);
    // The single flag is set by the end call itself, since the case passes no flags.
    if (c.points.size() == 1) {
      EXPECT_NE(loop->flags & FACET_LOOP_SINGLE, 0u);
      EXPECT_EQ(loop->first, loop->last);
    }
    fct_loop_nodes_release(&loop, 1, nullptr);
  }
}

TEST_F(FacetLoopTest, EmptyBufferGivesNoLoopAndFreesTheReservedRecord) {
  FacetLoop *next = fct_loop_new(FACET_LOOP_CLOSED, nullptr, nullptr);
  fct_point_buffer_begin_reserved();
  ASSERT_NE(g_fct_reserved_loop, nullptr);
  // Without points the given list comes back unchanged, and the record set aside by the reserved
  // begin must not stay behind.
  EXPECT_EQ(fct_point_buffer_end(FACET_LOOP_CLOSED, next), next);
  EXPECT_EQ(g_fct_reserved_loop, nullptr);
  EXPECT_EQ(fct_point_buffer_end(FACET_LOOP_CLOSED, next), next);  // not open
  fct_loop_nodes_release(&next, 0, nullptr);
}

TEST_F(FacetLoopTest, LargeLoopsGrowAndShrinkTheBuffer) {
  ASSERT_EQ(fct_point_buffer_begin(), 1);
  // u rises with every point, so none repeats its neighbour or the first and all 600 are kept.
  for (int i = 0; i < 600; ++i) fct_point_buffer_add(i, (i % 2) * 0.5, nullptr);
  EXPECT_GE(g_fct_point_buffer_size, 600);
  FacetLoop *loop = fct_point_buffer_end(0, nullptr);
  EXPECT_EQ(fct_loop_node_count(loop), 600);
  EXPECT_EQ(g_fct_point_buffer_size, 256);
  ASSERT_EQ(fct_point_buffer_begin(), 1);
  EXPECT_EQ(g_fct_point_buffer_count, 0);
  fct_point_buffer_end(0, nullptr);
  fct_loop_nodes_release(&loop, 1, nullptr);
}

// The merge callback takes only the two nodes, so it has to count in a global, which the test
// resets before joining.
int g_merges = 0;
void count_merge(FacetLoopNode *, FacetLoopNode *) { ++g_merges; }

TEST_F(FacetLoopTest, OpenChainsJoinIntoOneRing) {
  g_merges = 0;
  FacetLoop *b = ring({{1, 1}, {0, 1}, {0, 0}}, FACET_LOOP_OPEN);
  FacetLoop *a = ring({{0, 0}, {1, 0}, {1, 1}}, FACET_LOOP_OPEN, b);
  FacetLoop *list = a;
  // The chains meet at (1, 1) and at (0, 0). Each meeting merges two nodes into one, so six nodes
  // become four and the callback runs twice.
  fct_loops_join_chains(&list, count_merge);
  ASSERT_EQ(fct_loops_count(list), 1);
  EXPECT_EQ(list->flags, FACET_LOOP_CLOSED | FACET_LOOP_FACE);
  EXPECT_EQ(g_merges, 2);
  const std::vector<ParamItem> nodes = nodes_of(list);
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_DOUBLE_EQ(signed_area(nodes), 1.0);
  EXPECT_EQ(fct_loop_last_of(list)->next, list->first);
  fct_loop_nodes_release(&list, 1, nullptr);
}

TEST_F(FacetLoopTest, BorrowedCopiesFreeNoNodes) {
  FacetLoop *list = ring({{0, 0}, {1, 0}, {1, 1}}, FACET_LOOP_CLOSED, ring({{5, 5}}, 0));
  // Mode 1 makes new loop records that share the nodes of list, while mode 3 below copies the
  // nodes too. The later copy and the last release both need the shared nodes to outlive the
  // borrowed list.
  FacetLoop *borrowed = fct_loops_copy(list, 1, nullptr);
  ASSERT_EQ(fct_loops_count(borrowed), 2);
  EXPECT_EQ(borrowed->first, list->first);
  EXPECT_NE(borrowed->flags & FACET_LOOP_BORROWED, 0u);
  fct_loop_nodes_release(&borrowed, 1, nullptr);
  FacetLoop *copies = fct_loops_copy(list, 3, nullptr);
  EXPECT_NE(copies->first, list->first);
  EXPECT_EQ(copies->flags & FACET_LOOP_BORROWED, 0u);
  EXPECT_EQ(fct_loop_last_of(copies)->next, copies->first);
  EXPECT_EQ(nodes_of(copies).size(), 3u);
  FacetParamBox box;
  fct_loops_extent(copies, &box);
  EXPECT_EQ(box.umin, 0.0);
  EXPECT_EQ(box.umax, 5.0);
  // An empty list must overwrite the extent left from the previous call with an empty box.
  fct_loops_extent(nullptr, &box);
  EXPECT_EQ(fct_param_box_empty(box), 1);
  fct_loop_nodes_release(&copies, 1, nullptr);
  // Every node is still there to be freed once.
  fct_loop_nodes_release(&list, 1, nullptr);
}

TEST_F(FacetLoopTest, SplitByFlagsAndRemoveDiscarded) {
  // The open chain stands between two single points, so splitting has to relink the list around
  // it. The two left behind include the one marked for discarding, so removal leaves one, and a
  // second removal finds nothing and returns 0.
  FacetLoop *list = ring({{0, 0}}, 0, ring({{0, 0}, {1, 0}, {1, 1}}, FACET_LOOP_OPEN, ring({{2, 2}}, 0)));
  list->next->next->flags |= FACET_LOOP_DISCARD;
  FacetLoop *holder = list;
  FacetLoop *open = fct_loops_split_by_flags(&holder, FACET_LOOP_OPEN);
  EXPECT_EQ(fct_loops_count(open), 1);
  EXPECT_EQ(fct_loops_count(holder), 2);
  EXPECT_EQ(fct_loops_remove_discarded(&holder, nullptr), 1);
  EXPECT_EQ(fct_loops_count(holder), 1);
  EXPECT_EQ(fct_loops_remove_discarded(&holder, nullptr), 0);
  fct_loop_nodes_release(&holder, 1, nullptr);
  fct_loop_nodes_release(&open, 1, nullptr);
}

}  // namespace
