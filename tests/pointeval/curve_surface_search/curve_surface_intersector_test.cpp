#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "pointeval/evaluation/curve_segment.h"
#include "pointeval/curve_surface_search/curve_surface_intersector.h"
#include "pointeval/curve_surface_search/curve_surface_span.h"
#include "pointeval/evaluation/surface_split_node.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "tests/pointeval/evaluation/curve_surface_fixtures.h"
#include "tests/pointeval/pointeval_fixtures.h"
#include "tests/support/curve_surface_pairs.h"

using csi_fixture::CurveSurfacePair;

namespace {

// What one solution of the table must be: a point (t_end unset) or a piece from t to t_end,
// with its kinds and the foot's parameters at t (unset: not checked).
struct Expected {
  double t;
  double t_end;
  int kind_before;
  int kind_after;
  bool bracketed;
  double u = g_unset_double;
  double v = g_unset_double;
};

constexpr double UNSET = g_unset_double;
// The kinds of a crossing of a surface whose normal's sense the case does not fix: one of
// SIDE_POSITIVE and SIDE_NOT_POSITIVE before, the other after.
constexpr int EITHER_SIDE = -1;

struct Case {
  const char *name;
  std::function<SplineCurveData *()> curve;
  std::function<SplineSurfaceData *()> surface;
  std::vector<Expected> solutions;
};

double distance(const Point3 &a, const Point3 &b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

// Each record's curve point lies on the surface at its foot point, inside the surface's box.
void expect_on_surface(const PointRecord *r, SurfaceAdaptor *surface) {
  const auto *pair = static_cast<const CurveSurfacePointRecord *>(r);
  CurvePoint cp = pair->point;
  SurfacePoint sp = pair->surface_point;
  cp.evaluate(0);
  sp.evaluate(0);
  EXPECT_LT(distance(cp.position, sp.position), 1e-7);
  EXPECT_TRUE(surface->box.contains_param(sp.uv))
      << "foot (" << sp.uv.u << ", " << sp.uv.v << ") outside the box";
}

TEST(CurveSurfaceIntersector, TableOfCases) {
  using csi_fixture::spline_line;
  const double pi = std::numbers::pi;
  const Case cases[] = {
      {"a line crossing a plane patch at 90 degrees",
       [] { return spline_line(Point3(0.3, 0.4, -1.0), Point3(0.3, 0.4, 1.0)); },
       [] { return csi_fixture::plane_patch(2, 2); },
       {{0.5, UNSET, SIDE_NOT_POSITIVE, SIDE_POSITIVE, false, 0.3, 0.4}}},
      {"a line crossing a plane patch at 30 degrees, downwards",
       [] { return spline_line(Point3(0.1, 0.5, 0.4 / std::sqrt(3.0)), Point3(0.9, 0.5, -0.4 / std::sqrt(3.0)), 3); },
       [] { return csi_fixture::plane_patch(3, 1); },
       {{0.5, UNSET, SIDE_POSITIVE, SIDE_NOT_POSITIVE, false, 0.5, 0.5}}},
      {"a line touching the top of a paraboloid cap",
       [] { return spline_line(Point3(0.0, 0.5, 0.5), Point3(1.0, 0.5, 0.5), 2); },
       [] { return csi_fixture::paraboloid_cap(0.5, 1.0); },
       {{0.5, UNSET, SIDE_POSITIVE, SIDE_POSITIVE, true, 0.5, 0.5}}},
      {"a line lying in a plane patch over its range",
       [] { return spline_line(Point3(0.1, 0.2, 0.0), Point3(0.8, 0.7, 0.0), 2); },
       [] { return csi_fixture::plane_patch(2, 2); },
       {{0.0, 1.0, SIDE_IN_BAND_TO_END, SIDE_IN_BAND_TO_END, false, 0.1, 0.2}}},
      {"a line in the plane running out through the side u = 1",
       [] { return spline_line(Point3(0.2, 0.5, 0.0), Point3(1.4, 0.5, 0.0)); },
       [] { return csi_fixture::plane_patch(2, 2); },
       {{0.0, 2.0 / 3.0, SIDE_IN_BAND_TO_END, SIDE_IN_BAND_TO_END, false, 0.2, 0.5}}},
      {"a curve in the plane leaving through u = 1 and coming back",
       [] {
         return csi_fixture::cubic_curve(
             {{0.5, 0.2, 0.0}, {1.6, 0.4, 0.0}, {1.6, 0.6, 0.0}, {0.5, 0.8, 0.0}});
       },
       [] { return csi_fixture::plane_patch(2, 2); },
       // x(t) = 0.5 + 3.3 t (1 - t) is 1 at t = (1 -+ sqrt(1 - 4 (0.5 / 3.3))) / 2.
       {{0.0, (1.0 - std::sqrt(1.0 - 2.0 / 3.3)) / 2.0, SIDE_IN_BAND_TO_END, SIDE_IN_BAND_TO_END,
         false, 0.5, 0.2},
        {(1.0 + std::sqrt(1.0 - 2.0 / 3.3)) / 2.0, 1.0, SIDE_IN_BAND_TO_END, SIDE_IN_BAND_TO_END,
         false, 1.0, UNSET}}},
      {"a line beside the patch",
       [] { return spline_line(Point3(1.5, 0.5, -1.0), Point3(1.5, 0.5, 1.0)); },
       [] { return csi_fixture::plane_patch(2, 2); },
       {}},
      {"a line through a periodic cylinder, across its seam",
       [] { return spline_line(Point3(-3.0, 0.0, 1.5), Point3(3.0, 0.0, 1.5), 2); },
       [] { return pointeval_fixture::spline_cylinder(2.0); },
       {{1.0 / 6.0, UNSET, EITHER_SIDE, EITHER_SIDE, false, UNSET, pi},
        {5.0 / 6.0, UNSET, EITHER_SIDE, EITHER_SIDE, false}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CurveSurfacePair pair(c.curve(), c.surface());
    CurveSurfaceIntersector intersector(&pair.curve_adaptor, pair.surface_adaptor.get(),
                                        g_resolution, 0.0, 1);
    ASSERT_EQ(intersector.intersect_splines(), 1);
    intersector.refine_at_boundaries();
    EXPECT_EQ(intersector.incomplete, 0);
    std::vector<IntersectorSolution *> found;
    for (RelationSolution *s = intersector.solutions; s != nullptr; s = s->next)
      found.push_back(static_cast<IntersectorSolution *>(s));
    ASSERT_EQ(found.size(), c.solutions.size());
    for (size_t k = 0; k < found.size(); ++k) {
      SCOPED_TRACE(k);
      const Expected &e = c.solutions[k];
      const IntersectorSolution *s = found[k];
      EXPECT_NEAR(s->record->t, e.t, 1e-8);
      EXPECT_EQ(s->is_piece(), e.t_end != UNSET);
      if (s->is_piece() && e.t_end != UNSET) {
        EXPECT_NEAR(s->end->t, e.t_end, 1e-8);
      }
      if (e.kind_before == EITHER_SIDE) {
        EXPECT_TRUE(s->kind_before == SIDE_POSITIVE || s->kind_before == SIDE_NOT_POSITIVE);
        EXPECT_EQ(s->kind_after, 1 - s->kind_before);
      } else {
        EXPECT_EQ(s->kind_before, e.kind_before);
        EXPECT_EQ(s->kind_after, e.kind_after);
      }
      const bool bracketed = s->last_before != UNSET && s->first_after != UNSET;
      if (!s->is_piece()) {
        EXPECT_EQ(bracketed, e.bracketed);
        if (bracketed) {
          EXPECT_LT(s->last_before, s->record->t);
          EXPECT_GT(s->first_after, s->record->t);
        }
      }
      const auto *foot = static_cast<const CurveSurfacePointRecord *>(s->record);
      if (e.u != UNSET) {
        EXPECT_NEAR(foot->surface_point.uv.u, e.u, 1e-8);
      }
      if (e.v != UNSET) {
        EXPECT_NEAR(foot->surface_point.uv.v, e.v, 1e-8);
      }
      expect_on_surface(s->record, pair.surface_adaptor.get());
      if (s->end != nullptr) expect_on_surface(s->end, pair.surface_adaptor.get());
    }
  }
}

// Spans that overlap in the curve's parameter and lie in one surface piece become one span,
// searched once.
TEST(CurveSurfaceIntersector, OverlappingSpansOfOnePieceMerge) {
  CurveSurfacePair pair(csi_fixture::spline_line(Point3(0.2, 0.3, -0.5), Point3(0.7, 0.6, 0.5)),
                        csi_fixture::plane_patch(2, 2));
  CurveSurfaceIntersector intersector(&pair.curve_adaptor, pair.surface_adaptor.get(),
                                      g_resolution, 0.0, 1);
  SurfaceSplitNode *root = pair.surface_adaptor->build_split_tree(nullptr);
  ASSERT_NE(root, nullptr);
  CurveSegment first(&pair.curve_adaptor, Interval(0.0, 0.6));
  CurveSegment second(&pair.curve_adaptor, Interval(0.4, 1.0));
  ASSERT_EQ(intersector.add_span(&first, root), SPAN_FILED);
  ASSERT_EQ(intersector.add_span(&second, root), SPAN_FILED);
  ASSERT_NE(intersector.spans, nullptr);
  EXPECT_EQ(intersector.spans->next, nullptr);
  EXPECT_EQ(intersector.spans->segment.start.t, 0.0);
  EXPECT_EQ(intersector.spans->segment.end.t, 1.0);
  intersector.search_spans();
  EXPECT_EQ(intersector.spans, nullptr);
  ASSERT_NE(intersector.solutions, nullptr);
  EXPECT_NEAR(intersector.solutions->record->t, 0.5, 1e-8);
  EXPECT_EQ(intersector.solutions->next, nullptr);
}

// A piece the search could not have found, lying in the plane beyond the side u = 1: the
// refinement removes it.
TEST(CurveSurfaceIntersector, RefinementRemovesAPieceOutsideTheDomain) {
  CurveSurfacePair pair(csi_fixture::spline_line(Point3(1.2, 0.2, 0.0), Point3(1.6, 0.8, 0.0)),
                        csi_fixture::plane_patch(2, 2));
  CurveSurfaceIntersector intersector(&pair.curve_adaptor, pair.surface_adaptor.get(),
                                      g_resolution, 0.0, 1);
  // The records at the curve's ends, their feet on the plane's extension.
  const auto sample = [&](double t) {
    CurvePoint cp(&pair.curve_adaptor, t);
    cp.evaluate(0);
    SurfacePoint sp(pair.surface_adaptor.get(), Param2(cp.position.x, cp.position.y));
    return std::unique_ptr<PointRecord>(intersector.keep_record(intersector.evaluate_pair(&cp, &sp)));
  };
  std::unique_ptr<PointRecord> a = sample(0.0);
  std::unique_ptr<PointRecord> b = sample(1.0);
  ASSERT_TRUE(a && b);
  intersector.search_interval(a.get(), b.get());
  ASSERT_NE(intersector.solutions, nullptr);
  ASSERT_TRUE(intersector.solutions->is_piece());
  intersector.refine_at_boundaries();
  EXPECT_EQ(intersector.solutions, nullptr);
}

// A piece wholly inside the domain crosses no side: the refinement leaves it as it was.
TEST(CurveSurfaceIntersector, RefinementKeepsAPieceInside) {
  CurveSurfacePair pair(csi_fixture::spline_line(Point3(0.2, 0.2, 0.0), Point3(0.6, 0.8, 0.0)),
                        csi_fixture::plane_patch(2, 2));
  CurveSurfaceIntersector intersector(&pair.curve_adaptor, pair.surface_adaptor.get(),
                                      g_resolution, 0.0, 1);
  ASSERT_EQ(intersector.intersect_splines(), 1);
  ASSERT_NE(intersector.solutions, nullptr);
  RelationSolution *piece = intersector.solutions;
  const double start = piece->record->t;
  const double end = piece->end->t;
  intersector.refine_at_boundaries();
  ASSERT_EQ(intersector.solutions, piece);
  EXPECT_EQ(piece->next, nullptr);
  EXPECT_EQ(piece->record->t, start);
  EXPECT_EQ(piece->end->t, end);
}

// A curve that weaves through a wavy patch crosses it at every span. Up to some hundred
// crossings the search finds them all; far beyond, it needs more node pairs than it allows: it
// stops, keeps what it found, says it is incomplete and raises the warning.
TEST(CurveSurfaceIntersector, PairLimitMarksTheSearchIncomplete) {
  for (const int spans : {100, 400}) {
    SCOPED_TRACE(spans);
    std::vector<Point3> weave;
    for (int i = 0; i < spans + 3; ++i) {
      const double x = 0.05 + 0.9 * i / (spans + 2.0);
      weave.emplace_back(x, 0.5 + 0.3 * std::sin(9.0 * x), (i % 2 == 0 ? 0.2 : -0.2));
    }
    SplineCurveData *curve = csi_fixture::cubic_curve(weave);
    SplineSurfaceData *surface = csi_fixture::height_patch(
        10, 10, [](int i, int j) { return 0.05 * std::sin(1.7 * i) * std::cos(2.3 * j); });
    // Every span of the weave crosses: the crossings are counted by sampling only for the
    // weave the search completes; the other has at least one per span.
    const int crossings =
        spans == 400 ? spans
                     : static_cast<int>(csi_pairs::dense_crossings(
                                            csi_pairs::HeightGap(curve, surface), 40 * spans)
                                            .t.size());
    CurveSurfacePair pair(curve, surface);
    clear_warnings();
    CurveSurfaceIntersector intersector(&pair.curve_adaptor, pair.surface_adaptor.get(),
                                        g_resolution, 0.0, 1);
    ASSERT_EQ(intersector.intersect_splines(), 1);
    int found = 0;
    for (RelationSolution *s = intersector.solutions; s != nullptr; s = s->next, ++found)
      expect_on_surface(s->record, pair.surface_adaptor.get());
    int *codes = nullptr;
    const int count = get_warnings(&codes);
    bool raised = false;
    for (int k = 0; k < count; ++k) raised = raised || codes[k] == MSG_EVAL_PAIR_SEARCH_INCOMPLETE;
    const bool beyond_limit = g_pair_visit_count > 2000;
    EXPECT_EQ(intersector.incomplete, beyond_limit ? 1 : 0);
    EXPECT_EQ(raised, beyond_limit);
    if (beyond_limit) {
      EXPECT_GT(found, 0);
      EXPECT_LT(found, crossings);
    } else {
      EXPECT_EQ(found, crossings);
    }
    EXPECT_EQ(beyond_limit, spans == 400);
    clear_warnings();
  }
}

}  // namespace
