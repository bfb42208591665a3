/*
 * Checks the records of curve hits: what a CurveSurfaceHit takes from the CurveCurveHit it is
 * built on, who gives the records back, and the exact text that both kinds print. The fixture
 * commits an edge, a face and a vertex for the records to refer to. In the expected text model
 * objects appear by type name and number and records by address, so both are worked out at run
 * time. Ownership is shown by comparing the live counts of the pools before and after.
 */
#include "model/attributes/curve_surface_hit.h"

#include <gtest/gtest.h>

#include <string>

#include "model/attributes/curve_curve_hit.h"
#include "model/objects/change_step.h"
#include "model/objects/debug_list.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "runtime/messages/debug_print.h"
#include "runtime/values/intersection_point.h"
#include "runtime/settings/named_option.h"
#include "tests/model/objects/test_widget.h"
#include "tests/runtime/output_capture.h"

namespace {

std::string pointer_text(const void *p) {
  char buffer[FORMAT_POINTER_BUFFER];
  return format_pointer(p, buffer);
}

std::string number_text(ModelObject *object) {
  return std::string(object->type_name()) + " " + std::to_string(object->debug_index(1));
}

class HitRecordTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // TearDown sets this back to 1, because the option is shared with the tests that run later.
    opt_debug_show_pointers.set_int(0);
    change_step_begin(0);
    edge = new Edge(nullptr, nullptr, nullptr, 0);
    face = new Face();
    vertex = new Vertex();
    change_step_end(1, 0);
  }
  void TearDown() override {
    // The debug lists outlive a test, so they are emptied before the next one asks for object
    // numbers.
    debug_lists_clear();
    opt_debug_show_pointers.set_int(1);
    ModelTest::TearDown();
  }
  Edge *edge = nullptr;
  Face *face = nullptr;
  Vertex *vertex = nullptr;
};

TEST_F(HitRecordTest, SurfaceHitTakesItsHitsPointAndOwnsNothing) {
  // The pools are shared by the whole program, so only differences from these starting counts mean
  // anything.
  const long points_before = topology_pool_live_count(g_intersection_point_pool);
  const long hits_before = topology_pool_live_count(CurveSurfaceHit::s_pool);
  CurveCurveHit *crossing =
      CurveCurveHit::new_hit(nullptr, edge, new IntersectionPoint(nullptr, Point3(1, 2, 3), 0.5, CS_INSIDE, 0));
  // This hit has no point, so a surface hit built on it must fall back to zeros just as one built
  // on no hit does.
  CurveCurveHit bare(nullptr, edge, nullptr);

  auto *made = new CurveSurfaceHit(7.0, crossing, face, BS_ON, 2);
  auto *unhit = new CurveSurfaceHit(8.0, nullptr, face, BS_OUTSIDE, 1);
  auto *pointless = new CurveSurfaceHit(9.0, &bare, face, BS_INSIDE, 0);
  auto *empty = new CurveSurfaceHit();
  EXPECT_EQ(topology_pool_live_count(CurveSurfaceHit::s_pool), hits_before + 4);

  // The record's own param is the value given, 7.0; the point's parameter 0.5 goes into the two
  // curve parameters instead.
  EXPECT_EQ(made->param, 7.0);
  EXPECT_EQ(made->position.x, 1.0);
  EXPECT_EQ(made->position.z, 3.0);
  EXPECT_EQ(made->curve_param_a, 0.5);
  EXPECT_EQ(made->curve_param_b, 0.5);
  // One hit is given, and both sides start out with the same hit and relation; a caller that needs
  // them to differ changes a side afterwards.
  for (const CurveSurfaceHitSide *side : {&made->side_a, &made->side_b}) {
    EXPECT_EQ(side->hit, crossing);
    EXPECT_EQ(side->relation, BS_ON);
    EXPECT_EQ(side->flag, 0);
  }
  EXPECT_EQ(made->object_a, face);
  EXPECT_EQ(made->object_b, face);
  EXPECT_EQ(made->hit_kind, 2);
  EXPECT_EQ(made->aux, nullptr);
  EXPECT_EQ(made->next, nullptr);

  // Without a hit point only the given values are kept.
  for (const CurveSurfaceHit *h : {unhit, pointless}) {
    EXPECT_EQ(h->position.x, 0.0);
    EXPECT_EQ(h->curve_param_a, 0.0);
    EXPECT_EQ(h->curve_param_b, 0.0);
    EXPECT_EQ(h->object_a, face);
  }
  EXPECT_EQ(unhit->param, 8.0);
  EXPECT_EQ(unhit->side_b.relation, BS_OUTSIDE);
  EXPECT_EQ(unhit->hit_kind, 1);

  EXPECT_EQ(empty->side_a.relation, BS_UNDECIDED);
  EXPECT_EQ(empty->side_b.relation, BS_UNDECIDED);
  EXPECT_EQ(empty->side_a.hit, nullptr);
  EXPECT_EQ(empty->object_b, nullptr);
  EXPECT_EQ(empty->aux, nullptr);
  EXPECT_EQ(empty->next, nullptr);

  for (CurveSurfaceHit *h : {made, unhit, pointless, empty}) delete h;
  EXPECT_EQ(topology_pool_live_count(CurveSurfaceHit::s_pool), hits_before);
  // The hit and its point belong to whoever listed the hit.
  EXPECT_EQ(topology_pool_live_count(g_intersection_point_pool), points_before + 1);
  EXPECT_EQ(crossing->point->parameter, 0.5);
  // A second point is added so that the final count shows both points going back to the pool.
  crossing->second_point = new IntersectionPoint(nullptr, Point3(0, 0, 0), 0.0, CS_ON, 0);
  crossing->release();
  CurveCurveHit::free_hit(crossing);
  EXPECT_EQ(topology_pool_live_count(g_intersection_point_pool), points_before);
}

TEST_F(HitRecordTest, CurveCurveHitPrints) {
  const std::string e = number_text(edge), f = number_text(face), v = number_text(vertex);
  // One hit is filled in step by step, and each block below expects the fields set so far, so the
  // blocks cannot be reordered.
  CurveCurveHit hit(nullptr, nullptr, new IntersectionPoint(nullptr, Point3(1, 2, 3), 0.5, CS_OUTSIDE, 0));
  hit.relation = HIT_RELATION_OTHER_INSIDE;
  const std::string header = "hit " + pointer_text(&hit) + "\n";
  {
    SCOPED_TRACE("only the point set");
    CapturedStream out;
    hit.print_full(out.file());
    // A point alone does not count as content for the full form; its position and parameter show
    // up once edge and face are set.
    EXPECT_EQ(out.text(), header + "  empty hit\n");
  }
  {
    SCOPED_TRACE("short form");
    CapturedStream out;
    hit.print(out.file());
    // The short form names the relation, which the full form leaves out. The point was built with
    // CS_OUTSIDE as its side before, and the side after is printed as the opposite.
    EXPECT_EQ(out.text(),
              "hit " + pointer_text(&hit) + " other inside\npoint 1 2 3 at 0.5 before outside after inside\n");
  }
  hit.edge = edge;
  hit.face = face;
  {
    SCOPED_TRACE("edge and face");
    CapturedStream out;
    hit.print_full(out.file());
    EXPECT_EQ(out.text(), header + "  position 1 2 3\n  parameter 0.5\n  edge " + e + "\n  face " + f +
                              "\n  before outside after inside\n");
  }
  hit.vertex = vertex;
  hit.result_vertex = vertex;
  hit.link = edge;
  // The flag is what adds "flagged" to the end of the link line.
  hit.link_flag = 1;
  {
    SCOPED_TRACE("every field");
    CapturedStream out;
    hit.print_full(out.file());
    EXPECT_EQ(out.text(), header + "  position 1 2 3\n  parameter 0.5\n  edge " + e + "\n  vertex " + v + "\n  face " +
                              f + "\n  before outside after inside\n  result vertex " + v + "\n  link " + e +
                              " flagged\n");
  }
  // The hit is on the stack, but its point came from new and has to be given back here.
  hit.release();
}

TEST_F(HitRecordTest, SurfaceHitPrintsAndListPrint) {
  CurveCurveHit before(nullptr, edge, new IntersectionPoint(nullptr, Point3(0, 1, 0), 0.25, CS_ON, 0));
  CurveCurveHit after(nullptr, edge, nullptr);
  after.relation = HIT_RELATION_OTHER_OUTSIDE;
  // From the pool, as every list is: the list walk is bounded by the pool's records.
  CurveSurfaceHit &shared = *new CurveSurfaceHit(1.5, &before, edge, BS_ON, 2);
  shared.side_b.relation = BS_OUTSIDE;
  shared.side_b.flag = 1;
  // Here the sides hold different hits, so each gets its own line, with a null one printed as
  // such. Kind 7 stands for a value outside the known ones.
  CurveSurfaceHit &apart = *new CurveSurfaceHit();
  apart.param = 2.0;
  apart.side_a.hit = &after;
  apart.side_a.relation = BS_INSIDE;
  apart.hit_kind = 7;
  shared.next = &apart;

  const std::string shared_text = "curve surface hit " + pointer_text(&shared) + "\n  hit " + pointer_text(&before) +
                                  " unset\n  position 0 1 0\n  parameter 1.5\n"
                                  "  before on edge found, after outside by rule, reversed\n";
  const std::string apart_text = "curve surface hit " + pointer_text(&apart) + "\n  hit before " +
                                 pointer_text(&after) +
                                 " other outside\n  hit after (null)\n  position 0 0 0\n  parameter 2\n"
                                 "  before inside found, after undecided found, unknown kind\n";
  const struct {
    const char *name;
    const CurveSurfaceHit *list;
    std::string expected;
  } cases[] = {
      {"a list", &shared, "curve surface hits: listed\n" + shared_text + apart_text},
      {"no list", nullptr, "curve surface hits: none\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    CapturedStream out;
    curve_surface_hits_print(c.list, out.file());
    EXPECT_EQ(out.text(), c.expected);
  }
  // From here shared.next points at a deleted record, so nothing may walk the list any more.
  delete &apart;
  delete &shared;
  // Only before has a point to give back; after was made without one.
  before.release();
}

}  // namespace
