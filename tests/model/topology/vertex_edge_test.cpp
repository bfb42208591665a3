/*
 * Checks how vertices keep their edges and share points, how half-edges join the partner ring of
 * an edge, and how parameter ranges are answered and shifted. A vertex holds a lone edge in a
 * field and moves to a list attribute once there are more, so the tests watch both places as edges
 * come and go. The fixture supplies one vertex and six edges in an open change step, and a test
 * that ends that step begins another before going on. The last test works on plain numbers and
 * needs no fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "model/attributes/vertex_edge_list_attribute.h"
#include "model/objects/change_record.h"
#include "model/objects/change_step.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "runtime/values/interval.h"
#include "runtime/values/transform.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/objects/test_widget.h"

namespace {

class VertexEdgeTest : public CommittedStepTest {
 protected:
  void SetUp() override {
    // The base class goes first, because the vertex and edges below are created in the change step
    // it opens.
    CommittedStepTest::SetUp();
    vertex = new Vertex();
    for (Edge *&e : edges) e = new Edge();
  }
  // The edges by index; the whole-list accessor must answer the same, into a list holding leftovers.
  std::vector<Edge *> edges_of(const Vertex *v) {
    std::vector<Edge *> list;
    for (int i = 0; i < v->edge_count(); ++i) list.push_back(v->edge(i));
    std::vector<Edge *> at_once{edges[5], edges[5]};
    v->edges(at_once);
    EXPECT_EQ(at_once, list);
    return list;
  }
  // Gives the capacity of the list attribute, not the number of edges. It is 0 while the vertex
  // has no such attribute, that is with no edge or just one.
  int slots() {
    auto *list = static_cast<VertexEdgeListAttribute *>(
        find_attribute(vertex, g_type_system_attribute, g_type_vertex_edge_list, -1, -1));
    return list == nullptr ? 0 : list->capacity;
  }
  Vertex *vertex = nullptr;
  Edge *edges[6] = {};
};

TEST_F(VertexEdgeTest, EdgeListGrowsAndShrinks) {
  Edge *const *e = edges;
  EXPECT_EQ(vertex->edge_count(), 0);
  EXPECT_TRUE(edges_of(vertex).empty());
  vertex->add_edge(e[0]);
  EXPECT_EQ(vertex->single_edge, e[0]);
  // An index past the last edge answers null instead of raising.
  EXPECT_EQ(vertex->edge(1), nullptr);
  vertex->add_edge(e[1]);
  // The second edge moves both into the list attribute and clears the field, so an edge is held in
  // one place only.
  EXPECT_EQ(vertex->single_edge, nullptr);
  EXPECT_EQ(edges_of(vertex), (std::vector<Edge *>{e[0], e[1]}));
  EXPECT_EQ(slots(), 4);
  vertex->add_edge(e[2]);
  // Adding an edge that is already held changes nothing, and neither does removing e[5] below,
  // which was never added.
  vertex->add_edge(e[2]);
  EXPECT_EQ(edges_of(vertex), (std::vector<Edge *>{e[0], e[1], e[2]}));
  vertex->remove_edge(e[5]);
  vertex->remove_edge(e[1]);
  EXPECT_EQ(edges_of(vertex), (std::vector<Edge *>{e[0], e[2]}));
  EXPECT_EQ(slots(), 4) << "no shrinking with two free slots";
  vertex->remove_edge(e[2]);
  EXPECT_EQ(vertex->single_edge, e[0]) << "one edge left goes back into the field";
  EXPECT_EQ(slots(), 0);
  EXPECT_EQ(vertex->first_attribute, nullptr);

  // The vertex still holds e[0], so these five make six edges in all, and the growth from four to
  // eight slots happens at the fifth.
  for (int i = 1; i < 6; ++i) vertex->add_edge(e[i]);
  EXPECT_EQ(slots(), 8) << "a fifth edge grows the list to eight slots";
  // Six edges become five and then four. Three free slots of eight are kept, and the fourth makes
  // the array shrink.
  vertex->remove_edge(e[5]);
  vertex->remove_edge(e[4]);
  EXPECT_EQ(edges_of(vertex), (std::vector<Edge *>{e[0], e[1], e[2], e[3]}));
  EXPECT_EQ(slots(), 4) << "four free slots shrink the array to its edges";
  EXPECT_TRUE(vertex->has_edge(e[3]));
  EXPECT_FALSE(vertex->has_edge(e[4]));
  // Unlike add_edge, set_edge replaces everything held: four edges give way to one, and the list
  // attribute goes away with them.
  vertex->set_edge(e[5]);
  EXPECT_EQ(edges_of(vertex), (std::vector<Edge *>{e[5]}));
  EXPECT_EQ(vertex->first_attribute, nullptr);
}

TEST_F(VertexEdgeTest, EdgeListChangesRollBack) {
  vertex->add_edge(edges[0]);
  vertex->add_edge(edges[1]);
  change_step_end(1, 0);
  change_step_begin(0);
  // The step takes the list to six edges in eight slots and then drops the first. Rolling back
  // must bring back the edges, their order and the capacity of 4, so the array has to be restored
  // and not just its count.
  for (int i = 2; i < 6; ++i) vertex->add_edge(edges[i]);
  vertex->remove_edge(edges[0]);
  change_step_end(0, 1);
  change_step_begin(0);
  EXPECT_EQ(edges_of(vertex), (std::vector<Edge *>{edges[0], edges[1]}));
  EXPECT_EQ(slots(), 4);
}

TEST_F(VertexEdgeTest, PointUseCounts) {
  auto *point = new PointEntity(1, 2, 3);
  auto *a = new Vertex(point);
  auto *b = new Vertex(point);
  EXPECT_EQ(point->use_count, 2);
  a->set_point(point);
  EXPECT_EQ(point->use_count, 2) << "the point held changes nothing";
  change_step_end(1, 0);
  change_step_begin(0);
  // The count goes from 2 to 1 here, and losing b releases the last use.
  a->set_point(nullptr);
  EXPECT_EQ(point->use_count, 1);
  b->lose();
  // The point can still be read after its loss, because within the step the deletion is only a
  // change record. The rollback then revives it with both uses.
  EXPECT_NE(point->change_record, nullptr);
  EXPECT_EQ(point->change_record->kind(), CHANGE_DELETED) << "the last release loses the point";
  change_step_end(0, 1);
  change_step_begin(0);
  EXPECT_EQ(point->use_count, 2);
  EXPECT_EQ(a->point, point);
  Transform shift;
  transform_make_translation(shift, Vector3(1, 0, 0));
  point->transform(&shift);
  EXPECT_DOUBLE_EQ(point->position.x, 2.0);
}

TEST_F(VertexEdgeTest, PartnerRingAndVertexUse) {
  auto *start = new Vertex(new PointEntity(0, 0, 0));
  auto *end = new Vertex(new PointEntity(1, 0, 0));
  auto *edge = new Edge(start, end, nullptr, 0);
  EXPECT_EQ(start->single_edge, edge);
  auto *first = new HalfEdge(edge, 0, nullptr, nullptr);
  EXPECT_EQ(edge->half_edge, first);
  EXPECT_EQ(first->partner, nullptr);
  auto *second = new HalfEdge(edge, 1, nullptr, nullptr);
  EXPECT_EQ(first->partner, second);
  EXPECT_EQ(second->partner, first);
  // The last two arguments are the previous and next half-edges, and the constructor also sets the
  // links pointing back from them. This next and previous chain is separate from the partner ring,
  // where the place follows from the order of creation.
  auto *third = new HalfEdge(edge, 0, first, second);
  EXPECT_EQ(first->partner, third) << "a new half-edge follows the first: first, third, second";
  EXPECT_EQ(third->partner, second);
  EXPECT_EQ(first->next, third);
  EXPECT_EQ(second->previous, third);
  // The second half-edge has sense 1 and runs against its edge, so its start is the edge's end.
  EXPECT_EQ(second->start_vertex(), end);
  EXPECT_EQ(second->end_vertex(), start);
  // Passing 1 asks for the start as if the half-edge were reversed, which is its end vertex
  // whatever its own sense is.
  for (HalfEdge *h : {first, second}) EXPECT_EQ(h->start_vertex_as(1), h->end_vertex());
  EXPECT_EQ((new HalfEdge())->start_vertex(), nullptr);
  second->reverse();
  second->reverse();
  EXPECT_EQ(second->sense, 1);
  auto *other = new Edge(start, end, nullptr, 0);
  // The Edge constructor registers itself only with a vertex that has no edge yet, so callers
  // building a corner with several edges must call add_edge themselves.
  EXPECT_EQ(start->single_edge, edge) << "a vertex that has an edge is left to add_edge";
  EXPECT_EQ(other->start_position()->x, 0.0);
  EXPECT_EQ(other->end_position()->x, 1.0);
}

TEST_F(VertexEdgeTest, EdgeWithoutCurveHasTheDefaultRangeUncached) {
  Interval range;
  edges[0]->param_range(&range);
  EXPECT_EQ(range.low, EDGE_DEFAULT_RANGE_LOW);
  EXPECT_EQ(range.high, EDGE_DEFAULT_RANGE_HIGH);
  // The default range is answered without being stored, so the cache stays null after the call.
  EXPECT_EQ(edges[0]->range_cache, nullptr);
  double start = -1.0;
  EXPECT_EQ(*edges[0]->start_param(&start), EDGE_DEFAULT_RANGE_LOW);
}

TEST(EdgeAlignToPeriod, ShiftsByWholePeriodsInOneStep) {
  const double two_pi = 2.0 * std::acos(-1.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double t0, t1, period;
    double expected_t0, expected_t1;
  };
  const Interval range(0.0, two_pi);
  const Case cases[] = {
      {1.0, 2.0, two_pi, 1.0, 2.0},                                 // already inside
      {1.0 - two_pi, 2.0 - two_pi, two_pi, 1.0, 2.0},               // one period low
      {1.0 + 3 * two_pi, 2.0 + 3 * two_pi, two_pi, 1.0, 2.0},       // three periods high
      {1.0e12, 1.0e12 + 1.0, two_pi, -1.0, -1.0},                   // huge: ends inside, checked below
      {-7.0, -6.0, 0.0, -7.0, -6.0},                                // zero period: unchanged
      {-7.0, -6.0, nan, -7.0, -6.0},                                // NaN period: unchanged
      {-7.0, -6.0, -two_pi, -7.0, -6.0},                            // negative period: unchanged
      {-inf, 0.0, two_pi, -inf, 0.0},                               // no finite shift: unchanged
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.t0);
    double t0 = c.t0;
    double t1 = c.t1;
    edge_align_to_period(&t0, &t1, range, c.period, 1.0e-9);
    // An expected start of -1.0 marks the huge case, whose exact result is not predicted. No other
    // case expects that value.
    if (c.expected_t0 == -1.0) {
      EXPECT_GE(t0, range.low - 1.0e-9);
      EXPECT_LE(t0, range.high + 1.0e-9);
      // Near 1.0e12 neighbouring doubles lie about 1.2e-4 apart, so the length of 1.0 can only be
      // expected to hold within a looser tolerance.
      EXPECT_NEAR(t1 - t0, 1.0, 1.0e-3);
    } else if (std::isinf(c.expected_t0)) {
      // The difference of two equal infinities is NaN, so the infinite start is tested by kind and
      // not by nearness.
      EXPECT_TRUE(std::isinf(t0));
      EXPECT_EQ(t1, c.expected_t1);
    } else {
      EXPECT_NEAR(t0, c.expected_t0, 1.0e-9);
      EXPECT_NEAR(t1, c.expected_t1, 1.0e-9);
    }
  }
}

}  // namespace
