/*
 * The tests follow solutions of a point relation from sampling to a sorted list. Samples are
 * evaluated and kept, the intervals between them are searched for roots, and the roots end up in a
 * linked list ordered by parameter, each with the side of the relation before and after it. The
 * list operations are tested first on hand-made records, then a circle cut by a plane runs the
 * whole path. The last parts cover periods and records that carry their own curve and surface
 * points.
 */
#include "pointeval/evaluation/point_relation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/curves/ellipse_def.h"
#include "geometry/spline/curve_def_approximate.h"
#include "geometry/spline/spline_curve_def.h"
#include "spline/curves/spline_curve_data.h"
#include "tests/geometry/spline/spline_curve_fixtures.h"
#include "tests/pointeval/evaluation/relation_test_support.h"

using relation_fixture::FunctionRelation;
using relation_fixture::polynomial_with_roots;

namespace {

// Makes a record on the heap without evaluating anything. Records that are not handed to a
// RelationSolution must be deleted by the test.
PointRecord *record_at(double t, double value = 0.0) {
  PointRecord *r = new PointRecord;
  r->t = t;
  r->value = value;
  r->first = 1.0;
  return r;
}

std::vector<double> params_of(const PointRelation &relation) {
  std::vector<double> out;
  for (const RelationSolution *s = relation.solutions; s != nullptr; s = s->next)
    out.push_back(s->record->t);
  return out;
}

TEST(PointRelation, SolutionLists) {
  FunctionRelation relation(polynomial_with_roots({0.5}));
  // Merging into an empty relation takes the list as it is; merging nothing changes nothing.
  RelationSolution *a = new RelationSolution(record_at(0.1));
  RelationSolution *b = new RelationSolution(record_at(0.7));
  a->next = b;
  relation.merge_solutions(a);
  // Pointers are compared and not just parameters, which shows that merging relinks the given
  // nodes instead of copying them.
  EXPECT_EQ(relation.solutions, a);
  relation.merge_solutions(nullptr);
  EXPECT_EQ(params_of(relation), (std::vector<double>{0.1, 0.7}));
  // Equal parameters: the relation's own node first.
  RelationSolution *c = new RelationSolution(record_at(0.1));
  RelationSolution *d = new RelationSolution(record_at(0.4));
  c->next = d;
  relation.merge_solutions(c);
  EXPECT_EQ(params_of(relation), (std::vector<double>{0.1, 0.1, 0.4, 0.7}));
  EXPECT_EQ(relation.solutions, a);
  EXPECT_EQ(a->next, c);
  // Sorting keeps equal parameters in their order.
  RelationSolution *e = new RelationSolution(record_at(0.1));
  // Placed after b at 0.7, the new 0.1 is out of order and gives the sort something to do. The
  // order a, c, d, b, e must become a, c, e, d, b, with e behind the equal nodes that stood before
  // it.
  relation.insert_solution_after(b, e);
  relation.sort_solutions();
  EXPECT_EQ(params_of(relation), (std::vector<double>{0.1, 0.1, 0.1, 0.4, 0.7}));
  EXPECT_EQ(relation.solutions, a);
  EXPECT_EQ(a->next, c);
  EXPECT_EQ(c->next, e);
  // Absorbing fills only the kinds not known.
  a->kind_before = SIDE_POSITIVE;
  c->kind_before = SIDE_NOT_POSITIVE;
  c->kind_after = SIDE_NOT_POSITIVE;
  // The node a keeps its own kind before and takes over the missing kind after. The absorbed c
  // leaves the list, so a is followed by e and c must not be used again.
  RelationSolution::absorb(a, c);
  EXPECT_EQ(a->kind_before, SIDE_POSITIVE);
  EXPECT_EQ(a->kind_after, SIDE_NOT_POSITIVE);
  EXPECT_EQ(a->next, e);
  // The first argument is dropped and the second stays, so a is now followed by d.
  relation.drop_first(e, d);
  EXPECT_EQ(a->next, d);
  relation.remove_solution(d);
  EXPECT_EQ(params_of(relation), (std::vector<double>{0.1, 0.7}));
  relation.clear_solutions();
  EXPECT_EQ(relation.solutions, nullptr);
  // The base test calls records coincident also when b lies before a.
  PointRecord *early = record_at(0.2);
  PointRecord *late = record_at(0.9);
  EXPECT_EQ(relation.coincident_records(late, early), 1);
  EXPECT_EQ(relation.coincident_records(early, late), 0);
  // These two were never put into a solution, so the test frees them itself.
  delete early;
  delete late;
}

TEST(PointRelation, CurveRecordsAndRelations) {
  const Point3 centre(0, 0, 0);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(2, 0, 0);
  const EllipseDef circle(&centre, &normal, &major, 1.0);
  CurveAdaptor around(&circle, -std::numbers::pi, std::numbers::pi);
  const Point3 on_plane(1, 0, 0);
  const Vector3 plane_normal(1, 0, 0);
  CurvePlaneRelation crossing(&around, g_resolution, &on_plane, &plane_normal);
  EXPECT_NEAR(crossing.period(), 2 * std::numbers::pi, 1e-15);
  // The circle of radius 2 crosses x = 1 at angles -pi/3 and pi/3.
  PointRecord *a = crossing.keep_record(crossing.evaluate(-3.0));
  PointRecord *m = crossing.keep_record(crossing.evaluate(0.0));
  PointRecord *b = crossing.keep_record(crossing.evaluate(3.0));
  crossing.search_interval(a, m);
  crossing.search_interval(m, b);
  crossing.finish_solutions();
  std::vector<double> found = params_of(crossing);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NEAR(found[0], -std::numbers::pi / 3, 1e-9);
  EXPECT_NEAR(found[1], std::numbers::pi / 3, 1e-9);
  // At -pi/3 the curve moves towards larger x, so it passes from the negative side of the plane to
  // the positive one.
  EXPECT_EQ(crossing.solutions->kind_before, SIDE_NOT_POSITIVE);
  EXPECT_EQ(crossing.solutions->kind_after, SIDE_POSITIVE);
  // A kept solution carries its curve point.
  const auto *root = dynamic_cast<const CurvePointRecord *>(crossing.solutions->record);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->point.t, root->t);
  EXPECT_NEAR(root->point.position.x, 1.0, 1e-9);
  // The shifted clone moves the curve point with the sample.
  PointRecord *shifted = root->shifted_clone(&crossing);
  ASSERT_NE(shifted, nullptr);
  EXPECT_NEAR(shifted->t, root->t + 2 * std::numbers::pi, 1e-15);
  EXPECT_EQ(static_cast<CurvePointRecord *>(shifted)->point.t, shifted->t);
  EXPECT_EQ(static_cast<CurvePointRecord *>(shifted)->point.level, -1);
  EXPECT_EQ(shifted->value, root->value);
  delete shifted;
  // The curve relation's coincidence is symmetric and measured along the curve (speed 2).
  PointRecord *p = crossing.keep_record(crossing.evaluate(1.0));
  PointRecord *q = crossing.keep_record(crossing.evaluate(1.0 + 0.4 * g_resolution));
  PointRecord *r = crossing.keep_record(crossing.evaluate(1.0 + 0.6 * g_resolution));
  EXPECT_EQ(crossing.coincident_records(p, q), 1);
  EXPECT_EQ(crossing.coincident_records(q, p), 1);
  EXPECT_EQ(crossing.coincident_records(p, r), 0);
  EXPECT_EQ(crossing.coincident_records(r, p), 0);
  for (PointRecord *x : {a, m, b, p, q, r}) delete x;

  // Without a period: no shifted clone, and a closed curve that is not periodic has none.
  const SplineCurveDef open(spline_fixture::open_cubic(), 0.0, nullptr, nullptr, nullptr, nullptr);
  CurveAdaptor along(&open, 0.0, 1.0);
  // Changing the curve also drops the solutions found on the old one, whose parameters mean
  // nothing on the new curve.
  crossing.set_curve(&along);
  EXPECT_EQ(crossing.solutions, nullptr);
  EXPECT_EQ(crossing.period(), g_unset_double);
  PointRecord *s = crossing.keep_record(crossing.evaluate(0.5));
  EXPECT_EQ(s->shifted_clone(&crossing), nullptr);
  delete s;
  SplineCurveData *ring =
      curve_def_approximate(&circle, Interval(-std::numbers::pi, std::numbers::pi), 0.0, nullptr);
  // Marking the spline closed but not periodic separates the two properties: the ends meet, yet no
  // period may be reported even though the range spans 2 pi.
  ring->closure = CLOSURE_CLOSED;
  const SplineCurveDef closed(ring, 0.0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(closed.is_closed(), 1);
  ASSERT_EQ(closed.is_periodic(), 0);
  CurveAdaptor loop(&closed, -std::numbers::pi, std::numbers::pi);
  crossing.set_curve(&loop);
  EXPECT_EQ(crossing.period(), g_unset_double);
}

TEST(PointRelation, PairedRecordsKeepTheirOwnPoints) {
  CurveSurfacePointRecord record;
  record.point.t = 0.25;
  record.surface_point.uv = Param2(0.5, 0.75);
  // The record is given its own points as the source, so setting must survive copying a point onto
  // itself. The parameter t is taken from the curve point.
  record.set(&record.point, &record.surface_point, 1.5, 2.5, 3.5, RECORD_TANGENTIAL);
  EXPECT_EQ(record.t, 0.25);
  EXPECT_EQ(record.point.t, 0.25);
  EXPECT_EQ(record.surface_point.uv.v, 0.75);
  EXPECT_EQ(record.value, 1.5);
  EXPECT_EQ(record.second, 3.5);
  EXPECT_EQ(record.flag, RECORD_TANGENTIAL);
  CurveSurfacePointRecord other;
  // The copy must include both points as well as the plain values.
  other.assign(record);
  EXPECT_EQ(other.point.t, 0.25);
  EXPECT_EQ(other.surface_point.uv.u, 0.5);
  EXPECT_EQ(other.first, 2.5);
}

}  // namespace
