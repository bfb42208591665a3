#include "pointeval/surface_pairs/search_cell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pointeval/local_models/conic_arc.h"
#include "pointeval/surface_pairs/surface_pair_problem.h"
#include "pointeval/evaluation/surface_split_node.h"
#include "runtime/settings/tolerance.h"
#include "tests/pointeval/pointeval_fixtures.h"
#include "tests/pointeval/evaluation/surface_pair_fixtures.h"

namespace fx = surface_pair_fixture;

namespace {

const Box3 k_region(Point3(-5, -5, -5), Point3(5, 5, 5));

// One cell over the roots of both split trees.
SearchCell *root_cell(SurfacePairProblem &problem, int singular) {
  SurfaceSplitNode *a = problem.pair_conic.pair.first.adaptor->build_split_tree(&problem.region);
  SurfaceSplitNode *b = problem.pair_conic.pair.second.adaptor->build_split_tree(&problem.region);
  if (a == nullptr || b == nullptr) return nullptr;
  return problem.add_search_cell(a, b, singular);
}

void collect_leaves(SurfaceSplitNode *n, int depth, std::vector<SurfaceSplitNode *> &out) {
  if (depth > 0 && n->split() != 0) {
    collect_leaves(n->child1, depth - 1, out);
    collect_leaves(n->child2, depth - 1, out);
    return;
  }
  out.push_back(n);
}

// Cells of the leaves two splits down whose space boxes overlap, as the split-tree pair search
// would make them.
int leaf_cells(SurfacePairProblem &problem, int singular) {
  std::vector<SurfaceSplitNode *> a, b;
  collect_leaves(problem.pair_conic.pair.first.adaptor->build_split_tree(&problem.region), 2, a);
  collect_leaves(problem.pair_conic.pair.second.adaptor->build_split_tree(&problem.region), 2, b);
  int made = 0;
  for (SurfaceSplitNode *x : a)
    for (SurfaceSplitNode *y : b) {
      Box3 bx, by;
      x->box(&bx);
      y->box(&by);
      bx.intersect_in_place(&by);
      if (bx.x.is_empty() || bx.y.is_empty() || bx.z.is_empty()) continue;
      problem.add_search_cell(x, y, singular);
      ++made;
    }
  return made;
}

int count(const FoundPointNode *n) {
  int k = 0;
  for (; n != nullptr; n = n->next) ++k;
  return k;
}

TEST(SearchCells, CentreSampleInsideTheSpaceBoxIsTakenAtOnce) {
  const fx::Surface plane = fx::spline(fx::spline_plane(0.0));
  SurfacePoint p(plane.get(), g_unset_param2);
  const Box3 near_centre(Point3(-0.1, -0.1, -0.1), Point3(0.1, 0.1, 0.1));
  const ParamBox whole(Param2(0, 0), Param2(1, 1));
  start_point_in_cell(&p, &near_centre, &whole);
  EXPECT_EQ(p.uv.u, 0.5);
  EXPECT_EQ(p.uv.v, 0.5);
  // Away from every sample: the nearest one, the corner (1, 1) at (2, 2).
  const Box3 beyond(Point3(3, 3, 0), Point3(4, 4, 0));
  start_point_in_cell(&p, &beyond, &whole);
  EXPECT_EQ(p.uv.u, 1.0);
  EXPECT_EQ(p.uv.v, 1.0);
}

// The unit circle where the plane patch meets the unit sphere touches no side of the patch:
// the spline sphere over one cell of the two roots, and the analytic sphere over leaf cells.
TEST(SearchCells, LoopInsideTheDomainGetsAStartPointInItsCell) {
  for (bool spline_sphere : {true, false}) {
    SCOPED_TRACE(spline_sphere ? "spline sphere" : "analytic sphere");
    const fx::Surface plane = fx::spline(fx::spline_plane(0.0));
    const fx::Surface sphere = spline_sphere ? fx::spline_sphere(1.0) : fx::sphere(Point3(0, 0, 0), 1.0);
    SurfacePairProblem problem(sphere.get(), plane.get(), k_region, 1e-6);
    if (spline_sphere) {
      ASSERT_NE(root_cell(problem, 0), nullptr);
    } else {
      ASSERT_GT(leaf_cells(problem, 0), 0);
    }
    int filed = 0;
    while (problem.next_start_point() == 1) ++filed;
    ASSERT_GE(filed, 1);
    EXPECT_EQ(count(problem.start_points), filed);
    for (FoundPointNode *n = problem.start_points; n != nullptr; n = n->next) {
      SurfacePairConic *start = static_cast<SurfacePairConic *>(n->point);
      EXPECT_NEAR(start->c0, 0.0, g_resolution);
      const Point3 p = start->pair.midpoint();
      EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-7);
      EXPECT_NEAR(p.z, 0.0, 1e-7);
      EXPECT_NE(problem.cell_of_point(start), nullptr);
    }
    for (DomainCell *c = problem.cells; c != nullptr; c = c->next) EXPECT_EQ(c->processed, 1);
    EXPECT_EQ(problem.coincidence_count, -1);
  }
}

TEST(SearchCells, CoincidentCylindersAreCountedAndFileNothing) {
  const fx::Surface a = fx::spline(pointeval_fixture::spline_cylinder(1.0));
  const fx::Surface b = fx::spline(pointeval_fixture::spline_cylinder(1.0));
  SurfacePairProblem problem(a.get(), b.get(), k_region, 1e-6);
  ASSERT_NE(root_cell(problem, 0), nullptr);
  EXPECT_EQ(problem.next_start_point(), 0);
  EXPECT_GT(problem.coincidence_count, 0);
  EXPECT_EQ(problem.start_points, nullptr);
}

// A sphere resting on the plane patch touches it at one point: an isolated point.
TEST(SearchCells, TouchingSphereFilesAnIsolatedPoint) {
  const fx::Surface plane = fx::spline(fx::spline_plane(0.0));
  const fx::Surface sphere = fx::sphere(Point3(0.2, 0.1, 1.0), 1.0);
  SurfacePairProblem problem(sphere.get(), plane.get(), k_region, 1e-6);
  ASSERT_GT(leaf_cells(problem, 1), 0);
  while (problem.next_start_point() == 1) {
  }
  ASSERT_EQ(count(problem.isolated_points), 1);
  EXPECT_EQ(problem.start_points, nullptr);
  const Param2 &o = problem.isolated_points->point->origin;
  EXPECT_NEAR(o.u, 2.2 / 4, 1e-6);
  EXPECT_NEAR(o.v, 2.1 / 4, 1e-6);
}

// The circle of the sphere about (2, 0, 0) of radius 0.5 crosses the patch's side x = 2 (u = 1)
// at (2, +-0.5, 0): a cell in a strip along that side finds the crossing, which the boundary
// stage owns; a strip inside finds an interior point and files it.
TEST(SearchCells, StartOnABoundarySideIsNotFiled) {
  const fx::Surface plane = fx::spline(fx::spline_plane(0.0));
  const fx::Surface sphere = fx::sphere(Point3(2, 0, 0), 0.5);
  const struct {
    double u_low, u_high;
    int filed;
  } cases[] = {{1.0 - 1e-9, 1.0, 0}, {0.9, 0.95, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.u_low);
    SurfacePairProblem problem(sphere.get(), plane.get(), k_region, 1e-6);
    SearchCell *cell = new SearchCell(&problem);
    cell->first_box = ParamBox(Param2(c.u_low, 0.55), Param2(c.u_high, 0.65));
    cell->normalised_box = problem.to_normalised_box(cell->first_box);
    cell->second_box = ParamBox(Param2(-4, -4), Param2(4, 4));
    cell->space_box = Box3(Point3(-2 + 4 * c.u_low, 0.2, -0.1), Point3(-2 + 4 * c.u_high, 0.6, 0.1));
    problem.cells = cell;
    EXPECT_EQ(problem.next_start_point(), c.filed);
    EXPECT_EQ(count(problem.start_points), c.filed);
    if (c.filed == 0) {
      // Refused although the working pair did reach the curve on the side.
      EXPECT_NEAR(problem.pair_conic.pair.first.uv.u, 1.0, 1e-6);
      EXPECT_NEAR(problem.pair_conic.c0, 0.0, g_resolution);
    }
  }
}

}  // namespace
