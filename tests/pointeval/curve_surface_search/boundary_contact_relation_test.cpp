#include "pointeval/curve_surface_search/boundary_contact_relation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/pointeval/evaluation/curve_surface_fixtures.h"
#include "geometry/spline/spline_surface_def.h"
#include "pointeval/evaluation/spline_surface_adaptor.h"

namespace {

using csi_fixture::height_patch;

// The plane z = 0 as the own surface, its side v = 0 (the x axis) lying in another surface.
struct BoundaryPair {
  explicit BoundaryPair(SplineSurfaceData *other_data)
      : own(csi_fixture::plane_patch()),
        other(other_data),
        own_adaptor(make_surface_adaptor(&own, nullptr)),
        other_adaptor(make_surface_adaptor(&other, nullptr)) {
    auto *spline = static_cast<SplineSurfaceAdaptor *>(own_adaptor.get());
    side = spline->boundary(spline->index_of_side(BOX_SIDE_V_LOW));
  }

  // The boundary parameter where the side reaches x.
  double param_at_x(double x) const {
    const Interval &range = side->curve->range;
    const double u0 = side->eval(range.low).u;
    return range.low + (x - u0) / side->derivative().du;
  }

  SplineSurfaceDef own;
  SplineSurfaceDef other;
  std::unique_ptr<SurfaceAdaptor> own_adaptor;
  std::unique_ptr<SurfaceAdaptor> other_adaptor;
  LinearParamMap *side = nullptr;
};

// z = y (x - 1/2): through the x axis, turning about it; tangent to z = 0 at x = 1/2.
SplineSurfaceData *twisted_patch() {
  return height_patch(1, 1, [](int i, int j) { return (i / 3.0 - 0.5) * (j / 3.0); });
}

// z = c y^2: tangent to z = 0 all along the x axis (Bernstein coefficients of y^2: 0, 0, 1/3, 1).
SplineSurfaceData *trough_patch(double c) {
  static constexpr double square[4] = {0.0, 0.0, 1.0 / 3.0, 1.0};
  return height_patch(1, 1, [=](int, int j) { return c * square[j]; });
}

// The own and other points of a sample at x: the curve point and the other surface's (x, 0).
struct Sample {
  Sample(BoundaryPair &pair, double x)
      : cp(pair.side->curve, pair.param_at_x(x)), sp(pair.other_adaptor.get(), Param2(x, 0.0)) {}
  CurvePoint cp;
  SurfacePoint sp;
};

}  // namespace

// Along the x axis X = -Sv of the plane = (0, -1, 0) and N is along (0, -(x - 1/2), 1): with
// s = x - 1/2, f = s / sqrt(1 + s^2) and df/dx = (1 + s^2)^(-3/2), up to the normal's sense.
TEST(BoundaryContactRelation, ValueAndSlopeOfXDotN) {
  BoundaryPair pair(twisted_patch());
  ASSERT_NE(pair.side, nullptr);
  BoundaryContactRelation relation(pair.side, pair.other_adaptor.get());
  const double dx_dt = pair.side->derivative().du;
  double sense = 0.0;
  for (const double x : {0.1, 0.3, 0.5, 0.72, 0.95}) {
    SCOPED_TRACE(x);
    Sample sample(pair, x);
    const PointRecord *r = relation.evaluate_pair(&sample.cp, &sample.sp);
    ASSERT_NE(r, nullptr);
    const double s = x - 0.5;
    const double f = s / std::sqrt(1 + s * s);
    if (sense == 0.0) sense = (r->value > 0) == (f > 0) ? 1.0 : -1.0;
    EXPECT_NEAR(r->value, sense * f, 1e-12);
    EXPECT_NEAR(r->first, sense * std::pow(1 + s * s, -1.5) * dx_dt, 1e-9);
    EXPECT_EQ(r->second, g_unset_double);
    const auto *boundary = dynamic_cast<const BoundaryPointRecord *>(r);
    ASSERT_NE(boundary, nullptr);
    EXPECT_NEAR(boundary->own_point.uv.u, x, 1e-12);
    EXPECT_NEAR(boundary->own_point.uv.v, 0.0, 1e-12);
    EXPECT_NEAR(relation.transverse.y, -1.0, 1e-12);
  }
}

// The root search between the stretch's ends finds the one tangent point x = 1/2, and a kept
// record keeps the own surface's point.
TEST(BoundaryContactRelation, RootSearchFindsTheTangentPoint) {
  BoundaryPair pair(twisted_patch());
  BoundaryContactRelation relation(pair.side, pair.other_adaptor.get());
  Sample start(pair, 0.0);
  Sample end(pair, 1.0);
  std::unique_ptr<PointRecord> a(relation.keep_record(relation.evaluate_pair(&start.cp, &start.sp)));
  std::unique_ptr<PointRecord> b(relation.keep_record(relation.evaluate_pair(&end.cp, &end.sp)));
  ASSERT_NE(dynamic_cast<BoundaryPointRecord *>(a.get()), nullptr);
  EXPECT_NEAR(static_cast<BoundaryPointRecord *>(b.get())->own_point.uv.u, 1.0, 1e-12);
  if (a->t > b->t) std::swap(a, b);
  relation.solve_between(a.get(), b.get());
  ASSERT_NE(relation.solutions, nullptr);
  EXPECT_EQ(relation.solutions->next, nullptr);
  EXPECT_FALSE(relation.solutions->is_piece());
  EXPECT_NEAR(relation.solutions->record->t, pair.param_at_x(0.5), 1e-7);
}

// Tangent all along: f vanishes everywhere, the whole stretch is one root, and the curvature
// relation gives the other surface's normal curvature 2c across the side (the plane has none).
TEST(BoundaryContactRelation, TangentAlongTheWholeSide) {
  for (const double c : {0.5, -1.5}) {
    SCOPED_TRACE(c);
    BoundaryPair pair(trough_patch(c));
    BoundaryContactRelation contact(pair.side, pair.other_adaptor.get());
    BoundaryCurvatureRelation curvature(pair.side, pair.other_adaptor.get());
    for (const double x : {0.2, 0.6, 0.9}) {
      SCOPED_TRACE(x);
      Sample sample(pair, x);
      const PointRecord *r = contact.evaluate_pair(&sample.cp, &sample.sp);
      ASSERT_NE(r, nullptr);
      EXPECT_NEAR(r->value, 0.0, 1e-12);
      EXPECT_NEAR(r->first, 0.0, 1e-9);
      const PointRecord *k = curvature.evaluate_pair(&sample.cp, &sample.sp);
      ASSERT_NE(k, nullptr);
      EXPECT_NEAR(std::fabs(k->value), 2.0 * std::fabs(c), 1e-9);
      EXPECT_EQ(k->first, g_unset_double);
    }
    Sample start(pair, 0.0);
    Sample end(pair, 1.0);
    std::unique_ptr<PointRecord> a(contact.keep_record(contact.evaluate_pair(&start.cp, &start.sp)));
    std::unique_ptr<PointRecord> b(contact.keep_record(contact.evaluate_pair(&end.cp, &end.sp)));
    if (a->t > b->t) std::swap(a, b);
    contact.solve_between(a.get(), b.get());
    ASSERT_NE(contact.solutions, nullptr);
    EXPECT_EQ(contact.solutions->next, nullptr);
    ASSERT_TRUE(contact.solutions->is_piece());
    EXPECT_NEAR(contact.solutions->end->t - contact.solutions->record->t, b->t - a->t, 1e-9);
  }
}

// A point of the other surface off the curve point is located onto it; one that cannot reach
// it (the side lies off the other surface) fails the pairing.
TEST(BoundaryContactRelation, PairingMovesOrFails) {
  BoundaryPair pair(twisted_patch());
  BoundaryContactRelation relation(pair.side, pair.other_adaptor.get());
  CurvePoint cp(pair.side->curve, pair.param_at_x(0.3));
  SurfacePoint far_seed(pair.other_adaptor.get(), Param2(0.8, 0.6));
  ASSERT_EQ(relation.place_pair(&cp, &far_seed), 1);
  EXPECT_NEAR(far_seed.uv.u, 0.3, 1e-9);
  EXPECT_NEAR(far_seed.uv.v, 0.0, 1e-9);

  BoundaryPair lifted(height_patch(1, 1, [](int, int) { return 0.25; }));
  BoundaryContactRelation off(lifted.side, lifted.other_adaptor.get());
  CurvePoint cq(lifted.side->curve, lifted.param_at_x(0.3));
  SurfacePoint sq(lifted.other_adaptor.get(), Param2(0.3, 0.0));
  EXPECT_EQ(off.evaluate_pair(&cq, &sq), nullptr);
  EXPECT_EQ(off.abort_code, RELATION_ABORT_RETRY);
}
