// Direct edits of a surface's control net: copying runs of points, displacing a weighted block,
// and moving the surface through a point.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/surfaces/surface_test_util.h"
#include "tests/support/raised_code.h"

using namespace spltest;

namespace {

// Net node (i, j): i columns along u and j rows along v from the first corner.
SplNetNode *node(SplSurface *s, int i, int j) {
  SplNetNode *n = s->first_corner;
  for (int a = 0; a < i; ++a) n = n->next_u;
  for (int b = 0; b < j; ++b) n = n->next_v;
  return n;
}

std::vector<double> at(SplSurface *s, int i, int j, int width = 3) {
  const double *p = node(s, i, j)->point;
  return std::vector<double>(p, p + width);
}

// A weight list: items whose data point at the given doubles (not owned).
SplList *weights(std::vector<double> &values) {
  SplList *list = spl_list_create();
  for (double &w : values) spl_list_append(list, nullptr, &w);
  return list;
}

// Largest coordinate difference between two point sets of one net shape.
double largest_change(const std::vector<std::vector<double>> &a, const std::vector<std::vector<double>> &b) {
  double worst = 0.0;
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t k = 0; k < a[i].size(); ++k) worst = std::fmax(worst, std::fabs(a[i][k] - b[i][k]));
  return worst;
}

std::vector<std::vector<double>> all_points(SplSurface *s, int width) {
  std::vector<std::vector<double>> out;
  for (SplNetNode *col = s->first_corner; col != nullptr && col->point != nullptr; col = col->next_u)
    for (SplNetNode *n = col; n != nullptr && n->point != nullptr; n = n->next_v)
      out.emplace_back(n->point, n->point + width);
  return out;
}

}  // namespace

TEST(NetCopyPoints, RunsOfPointsAlongEitherDirection) {
  SurfaceShape shape = wavy_shape(2, 2, 0.7, 1);  // 5 x 5 points with weights
  SplSurface *s = make_surface(shape);
  // Column 0 onto column 2, all four values of each point.
  std::vector<std::vector<double>> column0;
  for (int j = 0; j < 5; ++j) column0.push_back(at(s, 0, j, 4));
  spl_net_copy_points(node(s, 0, 0), node(s, 2, 0), 0, 5, 4);
  for (int j = 0; j < 5; ++j) EXPECT_EQ(at(s, 2, j, 4), column0[j]) << j;
  // Row 1 onto row 3, coordinates only: the weights of row 3 stay.
  std::vector<double> row3_weights;
  for (int i = 0; i < 5; ++i) row3_weights.push_back(node(s, i, 3)->point[3]);
  spl_net_copy_points(node(s, 0, 1), node(s, 0, 3), 1, 5, 3);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(at(s, i, 3), at(s, i, 1)) << i;
    EXPECT_EQ(node(s, i, 3)->point[3], row3_weights[i]);
  }
  // A count past the end of the net stops there.
  spl_net_copy_points(node(s, 0, 2), node(s, 1, 2), 1, 100, 4);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(at(s, i, 2, 4), at(s, 0, 2, 4)) << i;
  spl_net_copy_points(nullptr, node(s, 0, 0), 1, 3, 3);
  spl_surf_destroy(&s);
}

TEST(NetDisplaceBlock, EachPointMovesByItsWeightProduct) {
  SurfaceShape shape = wavy_shape(2, 2, 0.5);
  SplSurface *s = make_surface(shape);
  auto before = all_points(s, 3);
  std::vector<double> wu = {1.0, 0.5, 0.25}, wv = {2.0, -1.0};
  SplList *lu = weights(wu), *lv = weights(wv);
  const double d[3] = {0.1, -0.2, 0.4};
  const double x = 1.5;
  spl_net_displace_block(node(s, 1, 2), d, lu, lv, x);
  auto after = all_points(s, 3);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      double f = 0.0;
      if (i >= 1 && i <= 3 && j >= 2 && j <= 3) f = x * wu[i - 1] * wv[j - 2];
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(after[i * 5 + j][k], before[i * 5 + j][k] + f * d[k], 1e-15) << i << ", " << j;
    }
  // Without lists the block is the corner alone; at the edge of the net the block stops.
  spl_net_displace_block(node(s, 4, 4), d, nullptr, nullptr, 1.0);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(at(s, 4, 4)[k], after[24][k] + d[k], 1e-15);
  spl_net_displace_block(node(s, 4, 0), d, lu, nullptr, -1.0);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(at(s, 4, 0)[k], after[20][k] - d[k], 1e-15);
  EXPECT_EQ(at(s, 3, 0), std::vector<double>(after[15].begin(), after[15].end()));
  spl_net_displace_block(nullptr, d, lu, lv, 1.0);
  spl_net_displace_block(node(s, 0, 0), nullptr, lu, lv, 1.0);
  spl_list_destroy(&lu);
  spl_list_destroy(&lv);
  spl_surf_destroy(&s);
}

TEST(SurfaceMoveToPoint, TheChosenBlockCarriesThePointToTheTarget) {
  struct Case {
    const char *name;
    int i, j;  // block corner
    std::vector<double> wu, wv;
  };
  const Case cases[] = {
      {"whole support", 1, 1, {1, 1, 1, 1}, {1, 1, 1, 1}},
      {"part of the support", 2, 2, {1, 1}, {1, 1}},
      {"weighted single column", 3, 1, {1}, {0.5, 1, 2, 1}},
  };
  const double u = 1.3, v = 1.1, target[3] = {1.0, 0.5, 2.0};
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    SplSurface *s = make_surface(wavy_shape(3, 3, 0.6));
    std::vector<double> wu = cs.wu, wv = cs.wv;
    SplList *lu = weights(wu), *lv = weights(wv);
    int status = 0;
    spl_surf_move_to_point(s, node(s, cs.i, cs.j), u, v, lu, lv, target, &status);
    EXPECT_EQ(status, 0);
    std::vector<double> p = point(s, u, v);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], target[k], 1e-12);
    // The box follows the moved points.
    for (const auto &q : all_points(s, 3)) EXPECT_EQ(spl_box_contains_point(q.data(), s->box, 3), 1);
    spl_list_destroy(&lu);
    spl_list_destroy(&lv);
    spl_surf_destroy(&s);
  }
}

TEST(SurfaceMoveToPoint, ABlockThatCannotMoveThePointIsTakenBack) {
  SplSurface *s = make_surface(wavy_shape(3, 3, 0.6));
  auto before = all_points(s, 3);
  const double target[3] = {5.0, 5.0, 5.0};
  int status = 0;
  // P(0, 0) has no influence at (2.5, 2.0): error 4324, category 904, the surface as it was.
  EXPECT_EQ(raised_code([&] {
              spl_surf_move_to_point(s, s->first_corner, 2.5, 2.0, nullptr, nullptr, target, &status);
            }),
            100002);
  // The trial displacement is taken back (to rounding).
  auto taken_back = all_points(s, 3);
  EXPECT_LT(largest_change(taken_back, before), 1e-14);
  // A target already reached moves nothing.
  std::vector<double> here = point(s, 1.2, 0.7);
  spl_surf_move_to_point(s, node(s, 1, 1), 1.2, 0.7, nullptr, nullptr, here.data(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(all_points(s, 3), taken_back);
  spl_surf_move_to_point(nullptr, s->first_corner, 0.5, 0.5, nullptr, nullptr, target, &status);
  spl_surf_move_to_point(s, nullptr, 0.5, 0.5, nullptr, nullptr, target, &status);
  EXPECT_EQ(status, 0);
  spl_surf_destroy(&s);
}
