/*
 * Checks an n-sided patch's surface operations against points evaluated from the patch itself: its
 * box, scaling, splits in u and v, and iso curves. A dense set of domain points supplies the
 * samples for the box and split tests, and a reference taken before an operation is compared with
 * the patch after it. The scaling, split and iso curve tests call fit_spline first, because they
 * read the fit tolerance, the parameter ranges or the approximating spline.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "pointeval/patch/nsided_patch.h"
#include "runtime/values/box3.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/transform.h"
#include "spline/surfaces/spline_surface_data.h"
#include "tests/pointeval/patch/nsided_patch_fixtures.h"
#include "tests/support/raised_code.h"

using namespace nsided_fixture;

namespace {

Point3 patch_point(const NSidedPatch &patch, const Param2 &uv) {
  Point3 p;
  patch.evaluate(&uv, &p, nullptr, nullptr);
  return p;
}

// Patch points over the domain: the corners' fan, sampled densely.
std::vector<Param2> domain_samples(const NSidedPatch &patch) {
  // Scaling a side point by s moves it along the ray from the centre: s = 0.5 is halfway, and s =
  // 0 gives the centre again for every f. The domain is a regular polygon about the origin, so the
  // scaled points stay inside it.
  std::vector<Param2> out;
  for (int k = 0; k < patch.n_sides; ++k)
    for (double s = 0.0; s <= 1.0; s += 0.05)
      for (double f = 0.0; f <= 1.0; f += 0.05) {
        const Param2 edge = on_domain_side(patch, k, f);
        out.emplace_back(edge.u * s, edge.v * s);
      }
  return out;
}

TEST(NSidedPatchSurface, BoxHoldsTheBulgeBeyondTheSides) {
  // Patches whose height along z peaks inside; the triangle dips at the centre below its top.
  for (int n : {3, 5, 6, 8}) {
    SCOPED_TRACE(testing::Message() << n << " sides");
    const auto patch = spherical_patch(n);
    Box3 sides_only;
    for (int k = 0; k < n; ++k) {
      Box3 b;
      // The first box is copied, not united, so the union does not depend on what a default Box3
      // holds.
      if (k == 0) sides_only = *patch->sides[k]->box(&b);
      else sides_only.unite(*patch->sides[k]->box(&b));
    }
    double top = -1e300;
    for (const Param2 &uv : domain_samples(*patch)) top = std::max(top, patch_point(*patch, uv).z);
    // The spherical patch bulges above its great-circle sides.
    ASSERT_GT(top, sides_only.z.high + 1e-3);
    Box3 box;
    patch->box(&box);
    // The assertion above puts top more than 1e-3 over the sides, so a box built from the sides
    // alone would fail here by far more than the 1e-9 slack.
    EXPECT_GE(box.z.high, top - 1e-9);
    for (const Param2 &uv : domain_samples(*patch)) {
      const Point3 p = patch_point(*patch, uv);
      EXPECT_TRUE(box.x.contains_value(p.x) && box.y.contains_value(p.y) &&
                  box.z.contains_value(p.z));
    }
  }
  // A side count with no sides set leaves nothing to bound, and box must raise the code rather
  // than return.
  NSidedPatch unset(5);
  Box3 box;
  EXPECT_EQ(raised_code([&] { unset.box(&box); }), MSG_PATCH_EVALUATION_FAILED);
}

TEST(NSidedPatchSurface, ScaleDoublesTheFitToleranceAndPreparesAfresh) {
  const auto patch = spherical_patch(5);
  ASSERT_NE(patch->fit_spline(1e-3, nullptr, 0, -1.0), nullptr);
  const double tolerance = patch->fit_tolerance;
  const Param2 uv(0.2, -0.1);
  // This evaluation also prepares the cache, which gives the transform something to invalidate.
  const Point3 before = patch_point(*patch, uv);
  EXPECT_NE(patch->cache_block()->prepared, 0);
  Transform scale;
  transform_make_scaling(scale, 2.0);
  patch->transform(&scale);
  // Exact equality is fair here: doubling changes only the exponent of a double.
  EXPECT_EQ(patch->fit_tolerance, 2.0 * tolerance);
  // The sides have moved, so data prepared from their old positions must not be reused; the next
  // evaluation prepares it again.
  EXPECT_EQ(patch->cache_block()->prepared, 0);
  const Point3 after = patch_point(*patch, uv);
  EXPECT_NE(patch->cache_block()->prepared, 0);
  EXPECT_LT(separation(after, Point3(2 * before.x, 2 * before.y, 2 * before.z)), 1e-12);
}

TEST(NSidedPatchSurface, SplitsKeepTheNSidedSurface) {
  const auto patch = spherical_patch(5);
  ASSERT_NE(patch->fit_spline(1e-3, nullptr, 0, -1.0), nullptr);
  Interval u, v;
  SplineSurfaceData::u_range(u, patch->spline);
  SplineSurfaceData::v_range(v, patch->spline);
  {
    SCOPED_TRACE("at the start of the range");
    SplineSurfaceImplPair pair;
    // A cut at the low end would leave one piece empty, so the split is declined with 0 and the
    // patch keeps its spline.
    EXPECT_EQ(patch->split_u(u.low, &pair), 0);
    EXPECT_NE(patch->spline, nullptr);
  }
  struct Case {
    const char *name;
    bool along_u;
  };
  for (const Case c : {Case{"split in u", true}, Case{"split in v", false}}) {
    SCOPED_TRACE(c.name);
    // A split alters the patch it is called on, so each direction starts from its own clone and
    // the expected points are taken before the cut.
    std::unique_ptr<NSidedPatch> whole(patch->clone());
    const std::vector<Param2> samples = domain_samples(*whole);
    std::vector<Point3> expected;
    for (const Param2 &uv : samples) expected.push_back(patch_point(*whole, uv));
    SplineSurfaceImplPair pair;
    const int split = c.along_u ? whole->split_u(0.5 * (u.low + u.high), &pair)
                                : whole->split_v(0.5 * (v.low + v.high), &pair);
    ASSERT_EQ(split, 1);
    // One member of the pair is the split patch itself, already owned by whole. Only the other may
    // be taken here, or the same object would be deleted twice.
    std::unique_ptr<SplineSurfaceImpl> other(pair.before == whole.get() ? pair.after : pair.before);
    auto *piece = dynamic_cast<NSidedPatch *>(other.get());
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->n_sides, 5);
    // Both pieces are compared at all samples, not just those on their own side of the cut, since
    // each still evaluates the full n-sided surface.
    for (size_t k = 0; k < samples.size(); ++k) {
      EXPECT_LT(separation(patch_point(*whole, samples[k]), expected[k]), 1e-12);
      EXPECT_LT(separation(patch_point(*piece, samples[k]), expected[k]), 1e-12);
    }
  }
}

}  // namespace

namespace {

// The iso curves of a fitted patch are the approximating spline's: their spline runs on the fit
// surface at the same parameters, and their exact points are the patch's own.
TEST(NSidedPatchSurfaceOps, IsoCurvesFollowTheFitAndThePatch) {
  struct Case {
    const char *name;
    std::unique_ptr<NSidedPatch> (*make)();
  };
  const Case cases[] = {
      {"skew pentagon", [] { return skew_line_patch(skew_polygon(5)); }},
      {"spherical hexagon", [] { return spherical_patch(6); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto made = c.make();
    ASSERT_NE(made->fit_spline(1e-4, nullptr, 0, -1.0), nullptr);
    // The handle takes ownership of the released patch; the pointer below only borrows it and is
    // valid while surface lives.
    const SplineSurfaceDef surface(made.release());
    const auto *patch = static_cast<const NSidedPatch *>(surface.implementation());
    Interval u, v;
    patch->u_range(&u);
    patch->v_range(&v);
    for (double f : {0.2, 0.5, 0.77}) {
      for (int along_u : {1, 0}) {
        SCOPED_TRACE(testing::Message() << "fraction " << f << (along_u ? ", along u" : ", along v"));
        // For example, with v running from -1 to 1, f = 0.2 fixes v at -0.6.
        const double fixed = along_u ? v.low + f * v.length() : u.low + f * u.length();
        std::unique_ptr<CurveDef> iso(along_u ? surface.iso_curve_at_v(fixed) : surface.iso_curve_at_u(fixed));
        ASSERT_NE(iso, nullptr);
        const Interval &run = along_u ? u : v;
        for (int k = 0; k <= 40; ++k) {
          const double t = run.low + k * run.length() / 40;
          const Param2 uv = along_u ? Param2(t, fixed) : Param2(fixed, t);
          Point3 on_fit, approximate, exact;
          SplineSurfaceData::point_at(on_fit, uv, patch->spline);
          // The last argument picks the source: 1 gives the curve's approximating spline, 0 its
          // exact point.
          iso->point_at(&approximate, t, 0, 1);
          EXPECT_LT(separation(approximate, on_fit), 1e-12) << t;
          // The ranges span a rectangle that the polygon need not fill, so the exact comparison is
          // limited to parameters inside the domain.
          if (!patch->domain_contains(uv)) continue;
          iso->point_at(&exact, t, 0, 0);
          EXPECT_LT(separation(exact, patch_point(*patch, uv)), 1e-12) << t;
        }
      }
    }
  }
}

}  // namespace
