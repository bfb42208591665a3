#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "pointeval/evaluation/point_relation.h"
#include "runtime/messages/message_codes.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/spline_library.h"
#include "tests/support/raised_code.h"

namespace {

// f(t) = (C(t) - P) . N, logging the parameter of every evaluation; a refusing relation answers
// every evaluation with a request for a shorter step.
class LoggedPlaneRelation final : public CurveRelation {
 public:
  LoggedPlaneRelation(CurveAdaptor *curve, const Point3 &point_, const Vector3 &normal_)
      : CurveRelation(curve, g_resolution), point(point_), normal(normal_) {}

  PointRecord *evaluate_at(CurvePoint *p) override {
    log.push_back(p->t);
    if (refuse) {
      abort_code = RELATION_ABORT_RETRY;
      return nullptr;
    }
    p->evaluate(2);
    if (p != &record.point) record.point = *p;
    const Vector3 offset(p->position.x - point.x, p->position.y - point.y, p->position.z - point.z);
    record.t = p->t;
    record.value = vec3_dot(offset, normal);
    record.first = vec3_dot(p->first, normal);
    record.second = vec3_dot(p->second, normal);
    record.flag = RECORD_SAMPLE;
    return &record;
  }

  // A kept sample at t.
  std::unique_ptr<PointRecord> sample(double t) { return std::unique_ptr<PointRecord>(keep_record(evaluate(t))); }

  Point3 point;
  Vector3 normal;
  bool refuse = false;
  std::vector<double> log;
};

std::vector<double> solution_params(const PointRelation &relation) {
  std::vector<double> out;
  for (const RelationSolution *s = relation.solutions; s != nullptr; s = s->next)
    out.push_back(s->record->t);
  return out;
}

// A cubic over the span boundaries given, its control points from the function of their index.
SplineCurveData *cubic_with_knots(const std::vector<double> &boundaries, Point3 (*at)(int)) {
  const int spans = static_cast<int>(boundaries.size()) - 1;
  std::vector<double> points;
  for (int i = 0; i < spans + 3; ++i) {
    const Point3 p = at(i);
    points.insert(points.end(), {p.x, p.y, p.z});
  }
  return SplineCurveData::make(
      spl_curve_from_arrays(3, 0, 3, spans, 1, 0, points.data(), boundaries.data()),
      CLOSURE_OPEN);
}

Point3 straight(int i) { return Point3(i * (1.0 + 0.1 * i), 2.0 * i * (1.0 + 0.1 * i), 0.0); }
Point3 wavy(int i) { return Point3(i, std::sin(1.3 * i), 0.4 * std::cos(0.7 * i)); }

// The planar cubic Bezier (0,0) (1,1) (0,1) (1,0): its derivative vanishes at t = 1/2, where the
// tangent reverses.
SplineCurveData *cusp_cubic() {
  const double points[12] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
  const double boundaries[2] = {0.0, 1.0};
  return SplineCurveData::make(spl_curve_from_arrays(3, 0, 3, 1, 1, 0, points, boundaries),
                               CLOSURE_OPEN);
}

TEST(SolveBetween, AnEmptyIntervalOnlyReconcilesTheList) {
  const Point3 origin(0, 0, 0);
  const UnitVector3 along(1, 0, 0);
  const LineDef line(&origin, &along, 1.0);
  CurveAdaptor adaptor(&line, 0.0, 4.0);
  LoggedPlaneRelation relation(&adaptor, Point3(1, 0, 0), Vector3(1, 0, 0));
  // Two solutions out of order, then a search whose end lies at or before its start.
  for (const double t : {3.0, 1.0}) {
    relation.insert_solution_after(nullptr, new RelationSolution(relation.sample(t).release()));
    relation.solutions->kind_before = SIDE_POSITIVE;
    relation.solutions->kind_after = SIDE_NOT_POSITIVE;
  }
  for (const double b_t : {2.0, 2.5}) {
    SCOPED_TRACE(b_t);
    auto a = relation.sample(2.5);
    auto b = relation.sample(b_t);
    relation.log.clear();
    relation.solve_between(a.get(), b.get());
    EXPECT_EQ(solution_params(relation), (std::vector<double>{1.0, 3.0}));
  }
}

TEST(SolveBetween, StepsStopAtKnotsAndTurnByBoundedAngles) {
  const Point3 origin(0, 0, 0);
  const UnitVector3 along(0.6, 0.8, 0);
  const LineDef line(&origin, &along, 1.0);
  const std::vector<double> knots = {0.0, 0.3, 0.35, 0.8, 1.0};
  const SplineCurveDef straight_spline(cubic_with_knots(knots, straight), 0.0, nullptr, nullptr,
                                       nullptr, nullptr);
  const SplineCurveDef wavy_spline(cubic_with_knots(knots, wavy), 0.0, nullptr, nullptr, nullptr,
                                   nullptr);
  struct Case {
    const char *name;
    const CurveDef *curve;
    double low, high;
    // The samples of the search itself, when f is constant along the curve (a plane parallel
    // to a straight curve gives the root search nothing to look for between them).
    std::vector<double> samples;
  };
  const Case cases[] = {
      {"line", &line, -2.0, 5.0, {5.0}},
      {"straight spline", &straight_spline, 0.0, 1.0, {0.3, 0.35, 0.8, 1.0}},
      {"straight spline, part", &straight_spline, 0.32, 0.9, {0.35, 0.8, 0.9}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CurveAdaptor adaptor(c.curve, c.low, c.high);
    // The plane z = -1 is parallel to both straight curves: f = 1 everywhere.
    LoggedPlaneRelation relation(&adaptor, Point3(0, 0, -1), Vector3(0, 0, 1));
    auto a = relation.sample(c.low);
    auto b = relation.sample(c.high);
    relation.log.clear();
    relation.solve_between(a.get(), b.get());
    ASSERT_EQ(relation.log.size(), c.samples.size());
    for (size_t i = 0; i < c.samples.size(); ++i) EXPECT_NEAR(relation.log[i], c.samples[i], 1e-15);
    EXPECT_EQ(relation.solutions, nullptr);
  }
  // A curved spline: every inner knot is sampled, and consecutive samples of the search turn
  // the tangent by less than the step bound (a cosine of at least cos 0.3).
  CurveAdaptor adaptor(&wavy_spline, 0.0, 1.0);
  LoggedPlaneRelation relation(&adaptor, Point3(0, 0, -5), Vector3(0, 0, 1));
  auto a = relation.sample(0.0);
  auto b = relation.sample(1.0);
  relation.log.clear();
  relation.solve_between(a.get(), b.get());
  for (const double k : {0.3, 0.35, 0.8}) {
    SCOPED_TRACE(k);
    EXPECT_NE(std::find(relation.log.begin(), relation.log.end(), k), relation.log.end());
  }
  std::vector<double> params = relation.log;
  params.push_back(0.0);
  std::sort(params.begin(), params.end());
  for (size_t i = 1; i < params.size(); ++i) {
    CurvePoint p(&adaptor, params[i - 1]), q(&adaptor, params[i]);
    p.evaluate(1);
    q.evaluate(1);
    const double cosine = vec3_dot(p.first, q.first) / (vec3_length(p.first) * vec3_length(q.first));
    EXPECT_GE(cosine, std::cos(0.3) - 1e-12) << params[i - 1] << " " << params[i];
  }
}

TEST(SolveBetween, FindsTheCrossingsOfACurve) {
  const Point3 origin(0, 0, 0);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(2, 0, 0);
  const EllipseDef circle(&origin, &normal, &major, 1.0);
  const SplineCurveDef cusp(cusp_cubic(), 0.0, nullptr, nullptr, nullptr, nullptr);
  const double third = std::numbers::pi / 3.0;
  struct Case {
    const char *name;
    const CurveDef *curve;
    double low, high;
    Point3 point;
    Vector3 normal;
    std::vector<double> roots;
  };
  const Case cases[] = {
      // x = 1 meets the circle of radius 2 at angles +-pi/3.
      {"circle", &circle, -std::numbers::pi, std::numbers::pi, Point3(1, 0, 0), Vector3(1, 0, 0),
       {-third, third}},
      // y = 3t(1 - t) = 1/2 on either side of the cusp; the search passes the cusp, where the
      // tangent reverses, by its step floor.
      {"cusp", &cusp, 0.0, 1.0, Point3(0, 0.5, 0), Vector3(0, 1, 0),
       {(1.0 - std::sqrt(1.0 / 3.0)) / 2.0, (1.0 + std::sqrt(1.0 / 3.0)) / 2.0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CurveAdaptor adaptor(c.curve, c.low, c.high);
    LoggedPlaneRelation relation(&adaptor, c.point, c.normal);
    auto a = relation.sample(c.low);
    auto b = relation.sample(c.high);
    relation.solve_between(a.get(), b.get());
    const std::vector<double> found = solution_params(relation);
    ASSERT_EQ(found.size(), c.roots.size());
    for (size_t i = 0; i < found.size(); ++i) EXPECT_NEAR(found[i], c.roots[i], 1e-9);
  }
}

TEST(SolveBetween, ARelationThatRefusesEveryStepRaises) {
  const Point3 origin(0, 0, 0);
  const UnitVector3 along(1, 0, 0);
  const LineDef line(&origin, &along, 1.0);
  CurveAdaptor adaptor(&line, 0.0, 1.0);
  LoggedPlaneRelation relation(&adaptor, Point3(0.5, 0, 0), Vector3(1, 0, 0));
  auto a = relation.sample(0.0);
  auto b = relation.sample(1.0);
  relation.log.clear();
  relation.refuse = true;
  EXPECT_EQ(raised_code([&] { relation.solve_between(a.get(), b.get()); }),
            MSG_SSI_STEP_SEARCH_FAILED);
  // The step halved at each refusal until its end met its start.
  ASSERT_GE(relation.log.size(), 2u);
  EXPECT_EQ(relation.log[0], 1.0);
  for (size_t i = 1; i < relation.log.size(); ++i) EXPECT_EQ(relation.log[i], 0.5 * relation.log[i - 1]);
  EXPECT_LE(relation.log.back(), g_resolution);
  EXPECT_GT(relation.log[relation.log.size() - 2], g_resolution);
}

TEST(SolveBetween, RecordsKeptByTheSearchAreFreedWhenItRaises) {
  // The relation accepts the first steps and then refuses: the records kept so far go with the
  // unwinding (the sanitizer build reports any leak).
  const Point3 origin(0, 0, 0);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(1, 0, 0);
  const EllipseDef circle(&origin, &normal, &major, 1.0);
  CurveAdaptor adaptor(&circle, 0.0, 2.0 * std::numbers::pi);
  class RefusingLater final : public CurveRelation {
   public:
    using CurveRelation::CurveRelation;
    PointRecord *evaluate_at(CurvePoint *p) override {
      if (p->t > 2.0) {
        abort_code = RELATION_ABORT_RETRY;
        return nullptr;
      }
      p->evaluate(1);
      if (p != &record.point) record.point = *p;
      record.t = p->t;
      record.value = p->position.x - 0.5;
      record.first = p->first.x;
      record.second = g_unset_double;
      record.flag = RECORD_SAMPLE;
      return &record;
    }
  };
  RefusingLater relation(&adaptor, g_resolution);
  std::unique_ptr<PointRecord> a(relation.keep_record(relation.evaluate(0.0)));
  CurvePointRecord b(&adaptor);
  b.t = 2.0 * std::numbers::pi;
  b.point.t = b.t;
  b.value = 0.5;
  EXPECT_EQ(raised_code([&] { relation.solve_between(a.get(), &b); }), MSG_SSI_STEP_SEARCH_FAILED);
  // The crossing at pi/3 was found before the search stopped, and stays.
  ASSERT_NE(relation.solutions, nullptr);
  EXPECT_NEAR(relation.solutions->record->t, std::numbers::pi / 3.0, 1e-9);
}

}  // namespace
