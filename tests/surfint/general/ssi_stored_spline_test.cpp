// The stored spline of an intersection curve (what faceting, files and later intersections read)
// meets the fit tolerance the curve declares: sampled densely against both surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "runtime/values/interval.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/tolerance.h"
#include "surfint/general/ssi_general_intersector.h"
#include "surfint/records/ssi_intersect.h"
#include "platform/structured_exception.h"
#include "tests/pointeval/evaluation/curve_surface_fixtures.h"
#include "tests/support/sanitized_build.h"
#include "tests/surfint/spline_pair_fixtures.h"

namespace {

using spline_pair_fixture::signed_distance;
using spline_pair_fixture::square_patch;

// The values index other_names, offset the random seed, and in the seeded test equal c % 4, so the
// order here, the name table and the order of partners in the field test must stay in step.
enum OtherKind { BICUBIC, PLANE, SPHERE, CYLINDER };
const char *const other_names[] = {"bicubic", "plane", "sphere", "cylinder"};

// Half the side of the square patches about the origin; the boxes of interest reuse it, so patch
// and box cover the same x and y range, -1.5 to 1.5.
constexpr double HALF_SIDE = 1.5;
// Samples of the stored spline per curve: far more than the fit has spans.
constexpr int DENSE_SAMPLES = 3000;

// Builds a partner from the caller's generator. The turn and the near-axis point are drawn for
// every kind, the bicubic too, which uses neither; an added or dropped draw changes the surfaces
// of all later cases.
std::unique_ptr<SurfaceDef> other_surface(OtherKind kind, std::mt19937 &rng) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const double turn = std::numbers::pi * unit(rng);
  const Point3 near_axis(0.3 * unit(rng), 0.3 * unit(rng), 0.1 * unit(rng));
  switch (kind) {
    case BICUBIC: {
      // A steeper patch tilted against the first: its heights rise across x.
      double heights[5][5];
      // The tilt term runs from -0.6 at i = 0 to 0.6 at i = 4, with noise of up to 0.3 on top,
      // against 0.15 for the first patch's heights.
      for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) heights[i][j] = 0.6 * (i - 2) / 2.0 + 0.3 * unit(rng);
      return std::make_unique<SplineSurfaceDef>(
          square_patch(HALF_SIDE, 2, [&](int i, int j) { return heights[i][j]; }));
    }
    case PLANE: {
      // The tilt lies between 0.2 and 1.4 radians, so the plane is neither level nor upright. The
      // sines and cosines make n a unit vector as it stands.
      const double tilt = 1.2 * std::fabs(unit(rng)) + 0.2;
      const Vector3 n(std::sin(tilt) * std::cos(turn), std::sin(tilt) * std::sin(turn), std::cos(tilt));
      return std::make_unique<PlaneDef>(&near_axis, &n);
    }
    case SPHERE:
      return std::make_unique<SphereDef>(&near_axis, 0.6 + 0.3 * std::fabs(unit(rng)));
    case CYLINDER: {
      // A level axis and an upright major vector whose length, 0.5 to 0.7, is the radius. The
      // centre is at most 0.2 off z = 0, so the top reaches at least 0.3 and the bottom at least
      // -0.3, beyond bumps of 0.15 on both sides.
      const UnitVector3 axis(std::cos(turn), std::sin(turn), 0.0);
      const Vector3 major(0, 0, 0.5 + 0.2 * std::fabs(unit(rng)));
      const Point3 centre(near_axis.x, near_axis.y, 0.2 * unit(rng));
      return std::make_unique<ConeDef>(&centre, &axis, &major, 1.0, 1.0, 0.0, 1.0);
    }
  }
  return nullptr;
}

// The largest distance of the stored spline from either surface, sampled densely.
double stored_spline_deviation(const CurveDef &curve, const SurfaceDef &a, const SurfaceDef &b) {
  Interval range;
  curve.param_range(&range, nullptr);
  double worst = 0.0;
  // The loop includes k = DENSE_SAMPLES, so both ends of the range are measured. The distances are
  // signed, hence the absolute values: a point below a surface counts as much as one above.
  for (int k = 0; k <= DENSE_SAMPLES; ++k) {
    Point3 p;
    curve.point_at(&p, range.low + (range.high - range.low) * k / DENSE_SAMPLES, 0, 1);
    worst = std::max({worst, std::fabs(signed_distance(a, p)), std::fabs(signed_distance(b, p))});
  }
  return worst;
}

// The fixture holds no state; its parameter is the partner kind, supplied by the instantiation at
// the end.
class StoredSpline : public ::testing::TestWithParam<OtherKind> {};

// On both roads (the one-spline intersector and the marcher), in either order, at the default fit
// tolerance and at looser and finer ones.
TEST_P(StoredSpline, LiesWithinTheDeclaredToleranceOfBothSurfaces) {
  const OtherKind kind = GetParam();
  // Each kind gets its own repeatable sequence. The patch's heights are drawn before the partner,
  // from the same generator, so the order of the two matters for reproducing a case.
  std::mt19937 rng(7411u + static_cast<unsigned>(kind));
  std::uniform_real_distribution<double> bump(-0.15, 0.15);
  const int cases = std::max(2, sanitized_sample_count(6));
  const double saved_fit = g_fit_tolerance;
  // The loops change global settings that other tests read. The destructor puts them back however
  // the test ends: the fit to the value found on entry, the option to 1.
  struct Restore {
    double fit;
    ~Restore() {
      g_fit_tolerance = fit;
      opt_ssi_analytic_second.set_int(1);
    }
  } restore{saved_fit};
  for (int c = 0; c < cases; ++c) {
    double heights[5][5];
    for (auto &row : heights)
      for (double &h : row) h = bump(rng);
    SplineSurfaceDef patch(square_patch(HALF_SIDE, 2, [&](int i, int j) { return heights[i][j]; }));
    std::unique_ptr<SurfaceDef> other = other_surface(kind, rng);
    // Patch and partner are built once per case and then intersected 12 times: three tolerances,
    // two roads, two orders. The global must be set before the call.
    for (const double fit : {1e-6, 1e-4, 1e-8}) {
      g_fit_tolerance = fit;
      for (const int road : {1, 0}) {
        opt_ssi_analytic_second.set_int(road);
        for (const bool patch_first : {true, false}) {
          SCOPED_TRACE(std::string(other_names[kind]) + " case " + std::to_string(c) + " fit " +
                       std::to_string(fit) + (road != 0 ? " one-spline" : " marched") +
                       (patch_first ? " patch first" : " patch second"));
          SurfaceDef *a = patch_first ? static_cast<SurfaceDef *>(&patch) : other.get();
          SurfaceDef *b = patch_first ? other.get() : static_cast<SurfaceDef *>(&patch);
          // The plane and the cylinder are unbounded, so the search is confined to the patch's
          // surroundings.
          Box3 box(Interval(-HALF_SIDE, HALF_SIDE), Interval(-HALF_SIDE, HALF_SIDE), Interval(-HALF_SIDE, HALF_SIDE));
          SurfaceIntersection *list = nullptr;
          try {
            list = ssi_intersect(a, nullptr, nullptr, b, nullptr, nullptr, &box);
          } catch (const PlatformException &error) {
            // The marcher may give up on a steep patch with an error; the default road answers.
            if (road != 0) ADD_FAILURE() << "raised " << error.code();
            // The assignment never took place when the call threw, so list is still null and there
            // is nothing to free.
            continue;
          }
          for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
            if (r->curve == nullptr) continue;
            const double declared = r->curve->fit_tolerance();
            const double met = stored_spline_deviation(*r->curve, *a, *b);
            // The curve is held to its own declared tolerance, not to the one asked; the small
            // relative and absolute terms only absorb rounding. The second check stops a curve
            // passing by declaring a huge tolerance: with a fit of 1e-4 it must declare less than
            // 0.1.
            EXPECT_LE(met, declared * (1.0 + 1e-6) + 10.0 * g_numeric_tolerance)
                << "declared " << declared << " met " << met;
            // A declared tolerance far above the one asked is no fit at all.
            EXPECT_LT(declared, std::max(fit, g_resolution) * 1e3);
          }
          lib_free_surface_intersections(&list);
        }
      }
    }
  }
}

// Ten-by-ten-span height fields sampled at their control points, and analytic surfaces across
// them: a trough z = 0.4 (x - 1/2)^2 + 0.03 sin(3 y) and a waved sheet z = 0.05 + 0.02 cos(4 y).
constexpr int FIELD_SPANS = 10;
// The function is evaluated at the Greville abscissae and used as control heights, so the surface
// follows the formula without matching it exactly. The tests measure against the surface, not the
// formula.
SplineSurfaceData *field(double (*height)(double, double)) {
  const std::vector<double> g = csi_fixture::greville(3, FIELD_SPANS);
  return csi_fixture::height_patch(FIELD_SPANS, FIELD_SPANS, [&](int i, int j) { return height(g[i], g[j]); });
}
double trough(double x, double y) { return 0.4 * (x - 0.5) * (x - 0.5) + 0.03 * std::sin(3 * y); }
// Between 0.03 and 0.07, while the trough is at most 0.03 at x = 1/2 and at least 0.1 at x = 0 for
// y from 0 to 1, so the two cross on the trough's flank. The unused x keeps the signature that
// field takes.
double sheet(double, double y) { return 0.05 + 0.02 * std::cos(4 * y); }

TEST(StoredSplineOnFields, LiesWithinTheDeclaredToleranceOfBothSurfaces) {
  SplineSurfaceDef trough_field(field(trough));
  const Point3 low(0, 0, 0.06), centre(0.5, 0.5, 0.3), across(0.3, 0.4, 0.2);
  // The length of (0.1, 0.2, 1), since 0.01 + 0.04 + 1 = 1.05; dividing by it makes the plane's
  // normal a unit vector.
  const double lean = std::sqrt(1.05);
  const Vector3 tilted(0.1 / lean, 0.2 / lean, 1.0 / lean);
  const UnitVector3 along_y(0, 1, 0);
  const Vector3 up(0, 0, 0.25);
  // Pushed in the order of OtherKind, because other_names[o] labels the failures.
  std::vector<std::unique_ptr<SurfaceDef>> others;
  others.push_back(std::make_unique<SplineSurfaceDef>(field(sheet)));
  others.push_back(std::make_unique<PlaneDef>(&low, &tilted));
  others.push_back(std::make_unique<SphereDef>(&centre, 0.4));
  others.push_back(std::make_unique<ConeDef>(&across, &along_y, &up, 1.0, 1.0, 0.0, 1.0));
  const double saved_fit = g_fit_tolerance;
  struct Restore {
    double fit;
    ~Restore() {
      g_fit_tolerance = fit;
      opt_ssi_analytic_second.set_int(1);
      opt_ssi_spline_second.set_int(1);
    }
  } restore{saved_fit};
  Box3 box(Interval(-0.5, 1.5), Interval(-0.5, 1.5), Interval(-0.5, 1.5));
  for (std::size_t o = 0; o < others.size(); ++o) {
    for (const double fit : {1e-6, 1e-4}) {
      g_fit_tolerance = fit;
      for (const int road : {1, 0}) {
        // Both options are switched together, so that the road in the trace holds for the spline
        // partner and the analytic ones alike.
        opt_ssi_analytic_second.set_int(road);
        opt_ssi_spline_second.set_int(road);
        // Each pair runs without a box and with one. The cast gives both list entries the same
        // type, which the braced list needs.
        for (Box3 *limit : {static_cast<Box3 *>(nullptr), &box}) {
          SCOPED_TRACE(std::string(other_names[o]) + " fit " + std::to_string(fit) +
                       (road != 0 ? " one-spline" : " marched") + (limit != nullptr ? " boxed" : ""));
          SurfaceIntersection *list = nullptr;
          try {
            list = ssi_intersect(&trough_field, nullptr, nullptr, others[o].get(), nullptr, nullptr, limit);
          } catch (const PlatformException &) {
            continue;  // a road not built for the pair
          }
          int curves = 0;
          for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
            if (r->curve == nullptr) continue;
            ++curves;
            const double declared = r->curve->fit_tolerance();
            const double met = stored_spline_deviation(*r->curve, trough_field, *others[o]);
            EXPECT_LE(met, declared * (1.0 + 1e-6) + 10.0 * g_numeric_tolerance)
                << "declared " << declared << " met " << met;
            EXPECT_LT(declared, std::max(fit, g_resolution) * 1e3);
          }
          // Unlike the tests on random patches, this one demands at least one curve from each call
          // that returns, so an empty result fails.
          EXPECT_GT(curves, 0);
          lib_free_surface_intersections(&list);
        }
      }
    }
  }
}

// Seeded patches of one to six spans and up to 0.9 high against each partner kind, some with a
// box and some without: among them closed loops whose closing segment is split.
TEST(StoredSplineSeeded, LiesWithinTheDeclaredToleranceOfBothSurfaces) {
  std::mt19937 rng(1u);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  // Spans, kind and box follow from c modulo 6, 4 and 8, a pattern that repeats after 24 cases;
  // the minimum of 24 runs through it once in every build.
  const int cases = std::max(24, sanitized_sample_count(60));
  for (int c = 0; c < cases; ++c) {
    const int spans = 1 + c % 6;
    const double amplitude = 0.1 + 0.8 * std::fabs(unit(rng));
    std::vector<double> heights(100);
    for (double &h : heights) h = amplitude * unit(rng);
    // Six spans need nine control points a side, so the largest index is 88: each control point
    // has its own entry and the remainder never wraps.
    SplineSurfaceDef patch(square_patch(HALF_SIDE, spans, [&](int i, int j) { return heights[(i * 10 + j) % 100]; }));
    const int kind = c % 4;
    std::unique_ptr<SurfaceDef> other;
    const double turn = std::numbers::pi * unit(rng);
    const Point3 near_axis(0.3 * unit(rng), 0.3 * unit(rng), 0.1 * unit(rng));
    // The partner has one to five spans, changing every fourth case: c = 16 gives five. The added
    // 0.3 (i - 2) tilts it across x, from -0.6 at i = 0.
    if (kind == BICUBIC) {
      std::vector<double> others(100);
      for (double &h : others) h = amplitude * unit(rng);
      other = std::make_unique<SplineSurfaceDef>(square_patch(
          HALF_SIDE, 1 + (c / 4) % 5, [&](int i, int j) { return others[(i * 10 + j) % 100] + 0.3 * (i - 2); }));
    } else if (kind == PLANE) {
      const double tilt = 1.4 * std::fabs(unit(rng));
      const Vector3 n(std::sin(tilt) * std::cos(turn), std::sin(tilt) * std::sin(turn), std::cos(tilt));
      other = std::make_unique<PlaneDef>(&near_axis, &n);
    } else if (kind == SPHERE) {
      // Radii from 0.2 to 1.1 allow small loops and spheres that miss the patch, so no curve is
      // demanded here.
      other = std::make_unique<SphereDef>(&near_axis, 0.2 + 0.9 * std::fabs(unit(rng)));
    } else {
      const UnitVector3 axis(std::cos(turn), std::sin(turn), 0.0);
      const Vector3 major(0, 0, 0.1 + 0.7 * std::fabs(unit(rng)));
      const Point3 centre(near_axis.x, near_axis.y, 0.2 * unit(rng));
      other = std::make_unique<ConeDef>(&centre, &axis, &major, 1.0, 1.0, 0.0, 1.0);
    }
    Box3 box(Interval(-HALF_SIDE, HALF_SIDE), Interval(-HALF_SIDE, HALF_SIDE), Interval(-HALF_SIDE, HALF_SIDE));
    for (const bool patch_first : {true, false}) {
      SCOPED_TRACE(std::string(other_names[kind]) + " case " + std::to_string(c) +
                   (patch_first ? " patch first" : " patch second"));
      SurfaceDef *a = patch_first ? static_cast<SurfaceDef *>(&patch) : other.get();
      SurfaceDef *b = patch_first ? other.get() : static_cast<SurfaceDef *>(&patch);
      // The first four of every eight cases get the box, so each kind is met both ways: the plane
      // with it at c = 1 and without it at c = 5. No exception is caught here, so a raised error
      // fails the test.
      SurfaceIntersection *list = ssi_intersect(a, nullptr, nullptr, b, nullptr, nullptr, c % 8 < 4 ? &box : nullptr);
      for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
        if (r->curve == nullptr) continue;
        const double declared = r->curve->fit_tolerance();
        const double met = stored_spline_deviation(*r->curve, *a, *b);
        EXPECT_LE(met, declared * (1.0 + 1e-6) + 10.0 * g_numeric_tolerance) << "declared " << declared << " met " << met;
        // The tolerance is not set in this test; the bound uses the global as it stands, which
        // relies on the other tests restoring it.
        EXPECT_LT(declared, g_fit_tolerance * 1e3);
      }
      lib_free_surface_intersections(&list);
    }
  }
}

// The names become part of the test names, so they must be unique and free of spaces. A new kind
// needs an entry here as well as in the enum and the name table.
INSTANTIATE_TEST_SUITE_P(EachPartner, StoredSpline, ::testing::Values(BICUBIC, PLANE, SPHERE, CYLINDER),
                         [](const auto &info) { return std::string(other_names[info.param]); });

}  // namespace
