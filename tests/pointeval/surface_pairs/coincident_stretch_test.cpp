#include "pointeval/surface_pairs/coincident_stretch.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/pointeval/evaluation/curve_surface_fixtures.h"
#include "geometry/curves/line_def.h"
#include "geometry/spline/spline_curve_def.h"

namespace {

Interval range_of(const CurveDef *curve) {
  Interval r;
  curve->param_range(&r, nullptr);
  return r;
}

}  // namespace

// A spline rest is cut: the piece before t, the rest after it, both lying on the old curve; at
// the low end nothing is split off, at the high end everything is and the rest is gone.
TEST(SplitOffPiece, SplineRestsAreCut) {
  const Interval whole(0.0, 1.0);
  struct Case {
    double t;
    bool piece;
    bool rest;
  };
  for (const Case &c : {Case{0.4, true, true}, Case{0.0, false, true}, Case{1.0, true, false}}) {
    SCOPED_TRACE(c.t);
    CurveDef *rest = new SplineCurveDef(
        csi_fixture::spline_line(Point3(0, 0, 0), Point3(2, 1, 0), 2), 0.0, nullptr, nullptr,
        nullptr, nullptr);
    std::unique_ptr<CurveDef> piece(split_off_piece(&rest, whole, c.t, nullptr));
    std::unique_ptr<CurveDef> left(rest);
    EXPECT_EQ(piece != nullptr, c.piece);
    EXPECT_EQ(rest != nullptr, c.rest);
    if (piece != nullptr) {
      EXPECT_NEAR(range_of(piece.get()).low, 0.0, 1e-12);
      EXPECT_NEAR(range_of(piece.get()).high, c.t, 1e-12);
      Point3 p;
      piece->point_at(&p, 0.5 * c.t, 0, 0);
      EXPECT_NEAR(p.x, c.t, 1e-12);  // the line runs at x = 2t
      EXPECT_NEAR(p.y, 0.5 * c.t, 1e-12);
    }
    if (rest != nullptr) {
      EXPECT_NEAR(range_of(rest).low, c.t, 1e-12);
      EXPECT_NEAR(range_of(rest).high, 1.0, 1e-12);
    }
  }
}

// Other curves are never cut: a clone bounded by the parameters handed on, or the rest itself.
TEST(SplitOffPiece, OtherCurvesAreHandedOnWhole) {
  const Point3 origin(0, 0, 0);
  const UnitVector3 along(1, 0, 0);
  const Interval range(-1.0, 3.0);
  const double tol = g_direction_tolerance;
  struct Case {
    double t;
    int expected;  // 0 null, 1 a clone, 2 the rest itself
  };
  for (const Case &c : {Case{-1.0 + 0.5 * tol, 0}, Case{1.0, 1}, Case{3.0 - 0.5 * tol, 2},
                        Case{4.0, 2}}) {
    SCOPED_TRACE(c.t);
    CurveDef *rest = new LineDef(&origin, &along, 1.0);
    CurveDef *original = rest;
    std::unique_ptr<CurveDef> piece(split_off_piece(&rest, range, c.t, nullptr));
    std::unique_ptr<CurveDef> left(rest);
    switch (c.expected) {
      case 0:
        EXPECT_EQ(piece, nullptr);
        EXPECT_EQ(rest, original);
        break;
      case 1:
        ASSERT_NE(piece, nullptr);
        EXPECT_NE(piece.get(), original);
        EXPECT_EQ(piece->equals(original), 1);
        EXPECT_EQ(rest, original);
        break;
      default:
        EXPECT_EQ(piece.get(), original);
        EXPECT_EQ(rest, nullptr);
    }
  }
}
