// Intersection curves from point lists: the circle where the plane z = 0 meets the unit cylinder
// about z, given as lists of its points with outside stretches, fitted onto both surfaces.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "surfint/point_lists/ssi_curve_from_point_list.h"

namespace {

constexpr double PI = 3.14159265358979323846;

struct Surfaces {
  PlaneDef plane;
  ConeDef cylinder;
  Surfaces() {
    const Point3 o(0, 0, 0);
    const Vector3 z(0, 0, 1), x(1, 0, 0);
    const UnitVector3 axis(0, 0, 1);
    plane = PlaneDef(&o, &z);
    cylinder = ConeDef(&o, &axis, &x, 1.0, 1.0, 0.0, 1.0);
  }
};

Point3 on_circle(double a) { return Point3(std::cos(a), std::sin(a), 0); }

// n nodes at angles i 2 pi / n (closed or open after the last), those listed outside.
IntersectionPointNode *circle_list(int n, bool closed, const std::vector<int> &outside, double span = 2 * PI) {
  IntersectionPointNode *head = nullptr, *last = nullptr;
  for (int i = n - 1; i >= 0; --i) {
    const double a = span * i / (closed ? n : n - 1);
    // Along nA x nB of the plane and the outward cylinder: anticlockwise seen from above.
    const Vector3 tangent(-std::sin(a), std::cos(a), 0);
    head = new IntersectionPointNode(head, on_circle(a), &tangent);
    if (last == nullptr) last = head;
  }
  for (int i : outside) {
    IntersectionPointNode *node = head;
    for (int k = 0; k < i; ++k) node = node->next;
    node->state = POINT_NODE_OUTSIDE;
  }
  if (closed) last->next = head;
  return head;
}

double distance(const Point3 &p, const Point3 &q) {
  Vector3 d;
  return vec3_length(point3_diff(d, p, q));
}

// The fitted spline's own point (approximate evaluation).
Point3 curve_point(const SurfaceIntersection *r, double t) {
  Point3 p;
  r->curve->point_at(&p, t, 0, 1);
  return p;
}

// Dense samples of every record's curve lie on both surfaces.
void expect_on_both(const SurfaceIntersection *list) {
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    ASSERT_NE(r->curve, nullptr);
    Interval range;
    r->curve->param_range(&range, nullptr);
    for (int k = 0; k <= 200; ++k) {
      const Point3 p = curve_point(r, range.low + (range.high - range.low) * k / 200);
      EXPECT_LE(std::fabs(p.z), g_fit_tolerance);
      EXPECT_LE(std::fabs(std::hypot(p.x, p.y) - 1.0), g_fit_tolerance);
    }
  }
}

std::vector<SurfaceIntersection *> records(SurfaceIntersection *list) {
  std::vector<SurfaceIntersection *> out;
  for (; list != nullptr; list = list->next) out.push_back(list);
  return out;
}

TEST(SsiCurveFromPointList, RunsOfOrdinaryNodesBecomeCurves) {
  const Surfaces s;
  struct Case {
    const char *name;
    int n;
    bool closed;
    std::vector<int> outside;
    // Expected curves by the node indices where each starts and ends (-1: none expected).
    std::vector<std::pair<int, int>> runs;
    bool curve_closed;
  };
  const Case cases[] = {
      {"closed, no outside node", 12, true, {}, {{0, 0}}, true},
      {"closed, split by two outside nodes", 12, true, {3, 8}, {{4, 8}, {9, 3}}, false},
      {"open, outside first node", 8, false, {0}, {{1, 7}}, false},
      {"open, outside middle node", 9, false, {4}, {{0, 4}, {5, 8}}, false},
      {"all outside", 6, true, {0, 1, 2, 3, 4, 5}, {}, false},
      {"open, one ordinary node after the outside ones", 6, false, {0, 1, 2, 3, 4}, {}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const double span = c.closed ? 2 * PI : 1.5 * PI;
    IntersectionPointNode *list = circle_list(c.n, c.closed, c.outside, span);
    std::vector<Point3> node_points;
    for (int i = 0; i < c.n; ++i) node_points.push_back(on_circle(span * i / (c.closed ? c.n : c.n - 1)));
    SurfaceIntersection *result = ssi_curve_from_point_list(list, &s.plane, &s.cylinder, nullptr, nullptr, nullptr);
    const std::vector<SurfaceIntersection *> rs = records(result);
    ASSERT_EQ(rs.size(), c.runs.size());
    expect_on_both(result);
    // Records come in front as made: the last run first.
    for (size_t k = 0; k < rs.size(); ++k) {
      const SurfaceIntersection *r = rs[rs.size() - 1 - k];
      SCOPED_TRACE(k);
      Interval range;
      r->curve->param_range(&range, nullptr);
      EXPECT_LE(distance(curve_point(r, range.low), node_points[c.runs[k].first]), g_fit_tolerance);
      EXPECT_LE(distance(curve_point(r, range.high), node_points[c.runs[k].second]), g_fit_tolerance);
      EXPECT_EQ(r->curve->is_closed() != 0, c.curve_closed);
      EXPECT_EQ(r->start, nullptr);
      EXPECT_EQ(r->end, nullptr);
      // The curve runs along the nodes' tangents.
      Vector3 d1;
      Point3 p;
      r->curve->evaluate(range.low, &p, &d1, nullptr, 0, 0);
      EXPECT_GT(vec3_dot(d1, Vector3(-p.y, p.x, 0)), 0.0);
    }
    lib_free_surface_intersections(&result);
  }
  EXPECT_EQ(ssi_curve_from_point_list(nullptr, &s.plane, &s.cylinder, nullptr, nullptr, nullptr), nullptr);
}

// The known end points go on the ends of an open list that its runs reach.
TEST(SsiCurveFromPointList, KnownEndsAttachWhereARunReachesThem) {
  const Surfaces s;
  struct Case {
    const char *name;
    bool closed;
    std::vector<int> outside;
    bool start_attached, end_attached;
  };
  const Case cases[] = {
      {"open, all ordinary", false, {}, true, true},
      {"open, outside first node", false, {0}, false, true},
      {"open, outside last node", false, {7}, true, true},
      {"open, last two nodes outside", false, {6, 7}, true, false},
      {"closed", true, {}, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    IntersectionEndPoint *start = new IntersectionEndPoint(on_circle(0));
    IntersectionEndPoint *end = new IntersectionEndPoint(on_circle(1.5 * PI));
    start->use_count = end->use_count = 1;
    IntersectionPointNode *list = circle_list(8, c.closed, c.outside, c.closed ? 2 * PI : 1.5 * PI);
    SurfaceIntersection *result = ssi_curve_from_point_list(list, &s.plane, &s.cylinder, nullptr, start, end);
    ASSERT_NE(result, nullptr);
    const std::vector<SurfaceIntersection *> rs = records(result);
    const SurfaceIntersection *first = rs.back(), *last = rs.front();
    Interval range;
    EXPECT_EQ(first->start == start, c.start_attached);
    EXPECT_EQ(last->end == end, c.end_attached);
    EXPECT_EQ(start->use_count, c.start_attached ? 2 : 1);
    EXPECT_EQ(end->use_count, c.end_attached ? 2 : 1);
    if (c.start_attached) {
      EXPECT_EQ(first->start_param, first->curve->param_range(&range, nullptr)->low);
    }
    if (c.end_attached) {
      EXPECT_EQ(last->end_param, last->curve->param_range(&range, nullptr)->high);
    }
    lib_free_surface_intersections(&result);
    EXPECT_EQ(start->use_count, 1);
    delete start;
    delete end;
  }
}

}  // namespace
