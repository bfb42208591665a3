// The spline marcher's patches (made for the active spline sides, split with the boxes) and the
// surface-pair problem's start points by normal cones.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "runtime/settings/named_option.h"
#include "runtime/values/param_box.h"
#include "surfint/general/spline_surface_marcher.h"
#include "surfint/general/ssi_general_intersector.h"
#include "surfint/marching/surface_pair_march_problem.h"
#include "tests/geometry/spline/spline_surface_fixtures.h"
#include "tests/support/point_distance.h"
#include "tests/surfint/spline_pair_fixtures.h"

namespace {

using spline_pair_fixture::square_patch;

constexpr double kSquareCoefficients[4] = {1.0, -1.0 / 3.0, -1.0 / 3.0, 1.0};

// z = -a (x^2 + y^2) over [-1, 1]^2 as one bicubic span: its normals turn by atan(2 a sqrt 2)
// between the middle and a corner.
SplineSurfaceData *dome(double a) {
  return square_patch(1.0, 1, [=](int i, int j) { return -a * (kSquareCoefficients[i] + kSquareCoefficients[j]); });
}

// A tilted, bent patch over three spans each way, so that splits fall inside spans.
SplineSurfaceData *bent() {
  return square_patch(1.0, 3, [](int i, int j) { return 0.3 * i - 0.1 * j * j; });
}

ParamBox range_of(const SurfaceDef *s) {
  ParamBox b;
  s->param_box(&b, nullptr);
  return b;
}

TEST(SplineSurfaceMarcher, CopiesAndBoxesOnlyTheActiveSplineSides) {
  const Point3 origin(0, 0, 0);
  const SphereDef sphere(&origin, 1.0);
  const SplineSurfaceDef patch(bent()), other(dome(0.2));
  struct Case {
    const char *name;
    const SurfaceDef *a, *b;
    int which;
    bool copy_a, copy_b;
  };
  const Case cases[] = {{"spline and sphere", &patch, &sphere, 0, true, false},
                        {"sphere and spline", &sphere, &patch, 1, false, true},
                        {"two splines", &patch, &other, -1, true, true},
                        {"two splines, B passive", &patch, &other, 0, true, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SurfacePairMarchProblem problem(c.a, c.b, c.which);
    auto *m = new SplineSurfaceMarcher(&problem);
    const bool copies[2] = {c.copy_a, c.copy_b};
    const SurfaceDef *given[2] = {c.a, c.b};
    for (int s = 0; s < 2; ++s) {
      EXPECT_EQ(m->sides[s].patch != nullptr, copies[s]) << "side " << s;
      EXPECT_EQ(m->sides[s].patch_box != nullptr, copies[s]) << "side " << s;
      if (!copies[s]) continue;
      EXPECT_NE(m->sides[s].patch, given[s]);
      // The box holds the surface: sample it.
      for (int k = 0; k <= 8; ++k) {
        const Param2 uv(k / 8.0, 1.0 - k / 8.0);
        Point3 p;
        given[s]->point_at_param(&p, &uv);
        EXPECT_TRUE(Box3::contains_point(m->sides[s].patch_box, p)) << k;
      }
    }
  }
}

// A u cut gives the part below to the first child, a v cut the part above; each child's patch is
// the given surface over its own box (same points at the same parameters) with a box of it; the
// other side's patch goes to the first child and a copy of it to the second.
TEST(SplineSurfaceMarcher, SplitHandsEachChildItsPieceOfTheCutSide) {
  const SplineSurfaceDef a(bent()), b(dome(0.2));
  struct Case {
    int direction;
    double value;
  };
  const Case cases[] = {{0, 0.25}, {1, 0.25}, {2, 0.6}, {3, 0.6}, {0, 0.5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "direction " << c.direction << " at " << c.value);
    SurfacePairMarchProblem problem(&a, &b, -1);
    auto *m = new SplineSurfaceMarcher(&problem);
    const int s = c.direction / 2, o = 1 - s;
    const bool in_u = c.direction % 2 == 0;
    const SurfaceDef *other_patch = m->sides[o].patch;
    m->split(c.direction, c.value);
    ASSERT_NE(m->children[0], nullptr);
    ASSERT_NE(m->children[1], nullptr);
    EXPECT_EQ(m->sides[s].patch, nullptr);
    EXPECT_EQ(m->sides[o].patch, nullptr);
    const SurfaceDef *given = s == 0 ? static_cast<const SurfaceDef *>(&a) : &b;
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(k);
      const SurfaceMarcher *child = m->children[k];
      const SurfaceDef *piece = child->sides[s].patch;
      ASSERT_NE(piece, nullptr);
      ASSERT_NE(child->sides[s].patch_box, nullptr);
      const ParamBox range = range_of(piece);
      const Interval &cut = in_u ? range.u : range.v;
      const bool below = in_u ? k == 0 : k == 1;
      EXPECT_NEAR(below ? cut.high : cut.low, c.value, 1e-12);
      EXPECT_NEAR(below ? cut.low : cut.high, below ? 0.0 : 1.0, 1e-12);
      // The child's parameter box is the same part.
      const Interval &box = in_u ? child->sides[s].box.u : child->sides[s].box.v;
      EXPECT_NEAR(box.low, cut.low, 1e-12);
      EXPECT_NEAR(box.high, cut.high, 1e-12);
      for (int i = 0; i <= 6; ++i) {
        const double t = cut.low + (cut.high - cut.low) * i / 6.0;
        const Param2 uv = in_u ? Param2(t, 0.3) : Param2(0.7, t);
        Point3 p, q;
        piece->point_at_param(&p, &uv);
        given->point_at_param(&q, &uv);
        EXPECT_LT(distance(p, q), 1e-12) << t;
        EXPECT_TRUE(Box3::contains_point(child->sides[s].patch_box, p)) << t;
      }
      ASSERT_NE(child->sides[o].patch, nullptr);
      EXPECT_EQ(child->sides[o].patch == other_patch, k == 0);
      EXPECT_TRUE(child->sides[o].patch->equals(other_patch));
    }
  }
}

// A patch periodic in the cut direction cannot be split in two by one cut (the cut only opens
// it): each half gets the part over its own parameter box.
TEST(SplineSurfaceMarcher, APeriodicPatchCutAcrossItsPeriodGivesEachHalfItsPart) {
  const SplineSurfaceDef ring = spline_surface_fixture::sphere();
  ASSERT_EQ(ring.is_periodic_v(), 1);
  const Point3 origin(0, 0, 0);
  const SphereDef other(&origin, 1.0);
  const ParamBox whole = range_of(&ring);
  for (const double t : {whole.v.low + 1.0, whole.v.low + 4.0}) {
    SCOPED_TRACE(t);
    SurfacePairMarchProblem problem(&ring, &other, 0);
    auto *m = new SplineSurfaceMarcher(&problem);
    m->split(1, t);
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(k);
      const SurfaceMarcher *child = m->children[k];
      ASSERT_NE(child, nullptr);
      const SurfaceDef *piece = child->sides[0].patch;
      ASSERT_NE(piece, nullptr);
      const Interval &box = child->sides[0].box.v;
      // A v cut puts the part above first.
      EXPECT_NEAR(k == 0 ? box.low : box.high, t, 1e-12);
      const ParamBox range = range_of(piece);
      EXPECT_NEAR(range.v.low, box.low, 1e-12);
      EXPECT_NEAR(range.v.high, box.high, 1e-12);
      for (int i = 0; i <= 6; ++i) {
        const Param2 uv(0.3 + 0.3 * i, box.low + (box.high - box.low) * i / 6.0);
        Point3 p, q;
        piece->point_at_param(&p, &uv);
        ring.point_at_param(&q, &uv);
        EXPECT_LT(distance(p, q), 1e-12) << i;
        EXPECT_TRUE(Box3::contains_point(child->sides[0].patch_box, p)) << i;
      }
    }
  }
}

// Sets the start-step option for one test and gives it back.
class StartStep {
 public:
  explicit StartStep(int kind) : kind_(opt_march_start_step.kind) { opt_march_start_step.kind = kind; }
  ~StartStep() { opt_march_start_step.kind = kind_; }

 private:
  int kind_;
};

// A flat patch, or one that turns by less than the start angle, gives no start point; a strongly
// curved one a start point on itself, at the middle of its box (a seed) or on a side of it (cut
// once), queued in the marcher's points, unless the other surface does not reach the patch's box.
// An integer start step makes the start angle its minimum, so that a gently curved patch gets a
// start point too.
TEST(SurfacePairStartPoints, SplineSidesThatTurnMoreThanTheStartAngleGetAStart) {
  const Point3 origin(0, 0, 0);
  const SphereDef sphere(&origin, 1.0);
  const SplineSurfaceDef flat(square_patch(1.0, 1, [](int, int) { return 0.5; }));
  const SplineSurfaceDef gentle(dome(0.05)), strong(dome(1.0));
  const Point3 far_centre(0, 0, 10);
  const SphereDef far(&far_centre, 1.0);
  struct Case {
    const char *name;
    const SurfaceDef *spline;
    bool spline_first;
    int option_kind;
    bool start;
    const SurfaceDef *other;
  };
  const Case cases[] = {{"flat", &flat, true, OPTION_DOUBLE, false, &sphere},
                        {"flat, integer step", &flat, false, OPTION_INTEGER, false, &sphere},
                        {"gentle", &gentle, true, OPTION_DOUBLE, false, &sphere},
                        {"gentle, integer step", &gentle, true, OPTION_INTEGER, true, &sphere},
                        {"strong on A", &strong, true, OPTION_DOUBLE, true, &sphere},
                        {"strong on B", &strong, false, OPTION_DOUBLE, true, &sphere},
                        // Nothing of the other surface within the patch's box: nothing to start.
                        {"strong, other far away", &strong, true, OPTION_DOUBLE, false, &far}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    StartStep step(c.option_kind);
    const int s = c.spline_first ? 0 : 1;
    SurfacePairMarchProblem problem(c.spline_first ? c.spline : c.other, c.spline_first ? c.other : c.spline, s);
    auto *m = new SplineSurfaceMarcher(&problem);
    MarchPoint *start = problem.start_point(m);
    ASSERT_EQ(start != nullptr, c.start);
    if (start == nullptr) {
      EXPECT_EQ(m->points, nullptr);
      continue;
    }
    const MarchCurvePoint *item = start->owner;
    const Param2 uv = item->params[s];
    Point3 p;
    c.spline->point_at_param(&p, &uv);
    EXPECT_LT(distance(p, item->position), 1e-12);
    const bool middle = uv.u == 0.5 && uv.v == 0.5;
    const bool on_side = (uv.u == 0.5 && (uv.v == 0.0 || uv.v == 1.0)) || (uv.v == 0.5 && (uv.u == 0.0 || uv.u == 1.0));
    EXPECT_TRUE(middle || on_side) << uv.u << ", " << uv.v;
    const int seed = s == 0 ? SSI_START_SEED_A : SSI_START_SEED_B;
    const int once = s == 0 ? SSI_START_ON_A : SSI_START_ON_B;
    EXPECT_EQ(item->kind, middle ? seed : once);
    EXPECT_EQ(m->points, start);
  }
}

}  // namespace
