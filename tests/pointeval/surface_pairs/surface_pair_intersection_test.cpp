// The general surface-pair intersector end to end: bicubic pairs with known intersections, the
// curves checked against the closed forms of both surfaces.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "tests/pointeval/evaluation/curve_surface_fixtures.h"
#include "tests/pointeval/pointeval_fixtures.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "pointeval/local_models/local_search_constants.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "pointeval/surface_pairs/surface_pair_boundary.h"
#include "pointeval/surface_pairs/surface_pair_problem.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spline_closure.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"
#include "tests/pointeval/evaluation/surface_pair_fixtures.h"
#include "tests/support/point_distance.h"
#include "tests/support/sanitized_build.h"

namespace {

namespace fx = surface_pair_fixture;

const Box3 k_region(Point3(-5, -5, -5), Point3(5, 5, 5));

// A surface with its closed form: the signed value of an implicit equation whose gradient is
// the (unnormalised) normal in the patch's own orientation.
struct Exact {
  std::function<double(const Point3 &)> value;
  std::function<Vector3(const Point3 &)> gradient;
  // The distance of p from the surface, to first order in the value.
  double distance(const Point3 &p) const {
    const Vector3 g = gradient(p);
    return std::fabs(value(p)) / std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z);
  }
};

// z = top - a ((x - 1/2)^2 + (y - 1/2)^2) over the unit square.
Exact cap_form(double top, double a) {
  return {[=](const Point3 &p) { return p.z - top + a * ((p.x - 0.5) * (p.x - 0.5) + (p.y - 0.5) * (p.y - 0.5)); },
          [=](const Point3 &p) { return Vector3(2 * a * (p.x - 0.5), 2 * a * (p.y - 0.5), 1.0); }};
}

// The closed form with its gradient turned, where needed, to the patch's own normal at uv.
Exact oriented(Exact form, SplineSurfaceData *patch, const Param2 &uv) {
  Point3 p;
  UnitVector3 n;
  SplineSurfaceData::point_at(p, uv, patch);
  SplineSurfaceData::normal_at(n, uv, patch);
  const Vector3 g = form.gradient(p);
  if (g.x * n.x + g.y * n.y + g.z * n.z < 0.0) {
    const auto gradient = form.gradient;
    form.gradient = [gradient](const Point3 &q) {
      const Vector3 v = gradient(q);
      return Vector3(-v.x, -v.y, -v.z);
    };
  }
  return form;
}

Exact height_form(double h) {
  return {[=](const Point3 &p) { return p.z - h; }, [](const Point3 &) { return Vector3(0, 0, 1); }};
}

Vector3 unit(const Vector3 &v) {
  const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return Vector3(v.x / l, v.y / l, v.z / l);
}

Vector3 cross(const Vector3 &a, const Vector3 &b) {
  return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

double dot(const Vector3 &a, const Vector3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Samples every curve of the list: each sample within tol of both surfaces, its tangent along
// nA x nB, both parameter curves mapping within 10 tol of it; closed curves are periodic.
void expect_accurate(const SurfaceIntersection *list, const Exact &a, SplineSurfaceData *on_a, const Exact &b,
                     SplineSurfaceData *on_b, double tol) {
  const int samples = sanitized_sample_count(1000);
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve == nullptr) continue;
    const auto *curve = dynamic_cast<const SplineCurveDef *>(r->curve);
    ASSERT_NE(curve, nullptr);
    const SplineCurveData *data = curve->spline();
    ASSERT_NE(curve->param_spline1(), nullptr);
    ASSERT_NE(curve->param_spline2(), nullptr);
    Interval range;
    r->curve->param_range(&range, nullptr);
    double worst = 0.0, worst_turn = 0.0, worst_image = 0.0;
    for (int i = 0; i <= samples; ++i) {
      const double t = range.low + (range.high - range.low) * i / samples;
      Point3 p;
      Vector3 d;
      SplineCurveData::evaluate(t, data, &p, &d, nullptr);
      worst = std::fmax(worst, std::fmax(a.distance(p), b.distance(p)));
      // Where the normals are parallel (a singular point) the tangent has no reference.
      const Vector3 normal_cross = cross(unit(a.gradient(p)), unit(b.gradient(p)));
      if (dot(normal_cross, normal_cross) > 1e-6) {
        const Vector3 along = unit(normal_cross);
        const Vector3 tangent = unit(d);
        EXPECT_GT(dot(tangent, along), 0.0) << "t " << t << " at " << p.x << " " << p.y << " " << p.z;
        worst_turn = std::fmax(worst_turn, std::sqrt(dot(cross(tangent, along), cross(tangent, along))));
      }
      Param2 uv;
      Point3 q;
      ParamCurveData::point_at(uv, t, curve->param_spline1());
      worst_image = std::fmax(worst_image, distance(SplineSurfaceData::point_at(q, uv, on_a), p));
      ParamCurveData::point_at(uv, t, curve->param_spline2());
      worst_image = std::fmax(worst_image, distance(SplineSurfaceData::point_at(q, uv, on_b), p));
    }
    EXPECT_LT(worst, tol);
    EXPECT_LT(worst_turn, 0.05);
    EXPECT_LT(worst_image, 10 * tol);
    if (data->closure != CLOSURE_OPEN) {
      EXPECT_EQ(data->closure, CLOSURE_PERIODIC);
    }
  }
}

int curve_count(const SurfaceIntersection *list) {
  int n = 0;
  for (; list != nullptr; list = list->next) n += list->curve != nullptr ? 1 : 0;
  return n;
}

// The single bicubic span whose control points are at(i / 3, j / 3): exact for affine maps.
SplineSurfaceData *affine_patch(const std::function<Point3(double, double)> &at) {
  Point3 points[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) points[i * 4 + j] = at(i / 3.0, j / 3.0);
  const double knots[] = {0, 0, 0, 0, 1, 1, 1, 1};
  return SplineSurfaceData::from_arrays(3, 0, 0, nullptr, 4, 3, 0, 0, nullptr, 4, points, nullptr, 0.0, 8, knots,
                                        8, knots, g_direction_tolerance);
}

bool on_side_of_unit_square(const Point3 &p) {
  const double tol = 1e-6;
  return std::fabs(p.x) < tol || std::fabs(p.x - 1) < tol || std::fabs(p.y) < tol || std::fabs(p.y - 1) < tol;
}

// Takes the problem's result list, freed at the end of the scope.
struct Results {
  explicit Results(SurfacePairProblem &problem) : list(intersect_surface_pair(&problem)) { problem.results = nullptr; }
  ~Results() { lib_free_surface_intersections(&list); }
  SurfaceIntersection *list;
};

}  // namespace

// A dome cut by a plane inside both domains: one closed loop, found through the search cells.
TEST(IntersectSurfacePair, DomeCutInsideIsOnePeriodicLoop) {
  SplineSurfaceData *dome_data = csi_fixture::paraboloid_cap(0.5, 2.0);
  SplineSurfaceData *plane_data = csi_fixture::height_patch(1, 1, [](int, int) { return 0.25; });
  const fx::Surface dome = fx::spline(dome_data), plane = fx::spline(plane_data);
  for (double tol : {1e-3, 1e-4}) {
    SCOPED_TRACE(testing::Message() << "tol " << tol);
    SurfacePairProblem problem(dome.get(), plane.get(), k_region, tol);
    Results results(problem);
    ASSERT_NE(results.list, nullptr);
    EXPECT_EQ(results.list->next, nullptr);
    ASSERT_NE(results.list->curve, nullptr);
    EXPECT_EQ(results.list->start, nullptr);
    EXPECT_EQ(results.list->end, nullptr);
    const auto *curve = static_cast<const SplineCurveDef *>(results.list->curve);
    EXPECT_EQ(curve->spline()->closure, CLOSURE_PERIODIC);
    EXPECT_EQ(curve->param_spline1()->closure, CLOSURE_PERIODIC);
    expect_accurate(results.list, cap_form(0.5, 2.0), dome_data, height_form(0.25), plane_data, tol);
  }
}

// The planes z = 0 and x = 1/2 over unit squares cross in one line from side to side: the curve
// runs from y = 0 to y = 1.
TEST(IntersectSurfacePair, CrossingPlanesGiveOneLineEndToEnd) {
  SplineSurfaceData *flat_data = csi_fixture::height_patch(1, 1, [](int, int) { return 0.0; });
  SplineSurfaceData *wall_data = affine_patch([](double s, double t) { return Point3(0.5, s, t - 0.5); });
  const fx::Surface flat = fx::spline(flat_data), wall = fx::spline(wall_data);
  const Exact flat_form = height_form(0.0);
  const Exact wall_form = {[](const Point3 &p) { return p.x - 0.5; }, [](const Point3 &) { return Vector3(1, 0, 0); }};
  for (const bool flat_is_a : {true, false}) {
    SCOPED_TRACE(flat_is_a);
    SurfacePairProblem problem(flat_is_a ? flat.get() : wall.get(), flat_is_a ? wall.get() : flat.get(), k_region,
                               g_resolution);
    Results results(problem);
    ASSERT_NE(results.list, nullptr);
    EXPECT_EQ(results.list->next, nullptr);
    EXPECT_EQ(curve_count(results.list), 1);
    ASSERT_NE(results.list->curve, nullptr);
    Interval range;
    results.list->curve->param_range(&range, nullptr);
    Point3 a, b;
    results.list->curve->point_at(&a, range.low, 0, 0);
    results.list->curve->point_at(&b, range.high, 0, 0);
    EXPECT_LT(std::fmin(distance(a, Point3(0.5, 0, 0)), distance(a, Point3(0.5, 1, 0))), 1e-6);
    EXPECT_LT(std::fmin(distance(b, Point3(0.5, 0, 0)), distance(b, Point3(0.5, 1, 0))), 1e-6);
    EXPECT_GT(distance(a, b), 0.5);
    if (flat_is_a) {
      expect_accurate(results.list, flat_form, flat_data, wall_form, wall_data, g_resolution);
    } else {
      expect_accurate(results.list, wall_form, wall_data, flat_form, flat_data, g_resolution);
    }
  }
}

// The saddle z = (x - 1/2)(y - 1/2) meets z = 0 in the two lines through the saddle point: four
// branches from the boundary, all ending at one shared end point there. The trace nears the
// saddle point in steps that shrink with the distance; it must still reach it.
TEST(IntersectSurfacePair, SaddleGivesFourBranchesSharingTheSaddlePoint) {
  SplineSurfaceData *saddle_data =
      csi_fixture::height_patch(1, 1, [](int i, int j) { return (i / 3.0 - 0.5) * (j / 3.0 - 0.5); });
  SplineSurfaceData *flat_data = csi_fixture::height_patch(1, 1, [](int, int) { return 0.0; });
  const fx::Surface saddle = fx::spline(saddle_data), flat = fx::spline(flat_data);
  const Exact saddle_form = {[](const Point3 &p) { return p.z - (p.x - 0.5) * (p.y - 0.5); },
                             [](const Point3 &p) { return Vector3(-(p.y - 0.5), -(p.x - 0.5), 1.0); }};
  for (double tol : {g_resolution, 1e-4}) {
    SCOPED_TRACE(tol);
    SurfacePairProblem problem(saddle.get(), flat.get(), k_region, tol);
    Results results(problem);
    EXPECT_EQ(curve_count(results.list), 4);
    const IntersectionEndPoint *shared = nullptr;
    for (const SurfaceIntersection *r = results.list; r != nullptr; r = r->next) {
      ASSERT_NE(r->curve, nullptr);
      // The saddle point's end is shared; the boundary end has none.
      ASSERT_TRUE((r->start == nullptr) != (r->end == nullptr));
      const IntersectionEndPoint *centre = r->start != nullptr ? r->start : r->end;
      EXPECT_LT(distance(centre->position, Point3(0.5, 0.5, 0)), 1e-6);
      if (shared == nullptr) shared = centre;
      EXPECT_EQ(centre, shared);
      Interval range;
      r->curve->param_range(&range, nullptr);
      Point3 outer;
      r->curve->point_at(&outer, r->start != nullptr ? range.high : range.low, 0, 0);
      EXPECT_TRUE(on_side_of_unit_square(outer));
    }
    expect_accurate(results.list, saddle_form, saddle_data, height_form(0.0), flat_data, tol);
  }
}

// The cylinder x^2 + y^2 = 1/4 (0 <= z <= 3) against the plane x = 0 through its axis: the two
// lines y = -1/2 and y = 1/2 from the cylinder's bottom to its top.
TEST(IntersectSurfacePair, CylinderAgainstAPlaneThroughItsAxisGivesTwoLines) {
  SplineSurfaceData *tube_data = pointeval_fixture::spline_cylinder(0.5);
  SplineSurfaceData *wall_data = affine_patch([](double s, double t) { return Point3(0.0, 2 * s - 1, 5 * t - 1); });
  const fx::Surface tube = fx::spline(tube_data), wall = fx::spline(wall_data);
  Interval ru, rv;
  splgeom::surface_ranges(tube_data, ru, rv);
  const Exact tube_form = oriented({[](const Point3 &p) { return p.x * p.x + p.y * p.y - 0.25; },
                                    [](const Point3 &p) { return Vector3(2 * p.x, 2 * p.y, 0.0); }},
                                   tube_data, Param2(ru.low + 0.3 * ru.length(), rv.low + 0.4 * rv.length()));
  const Exact wall_form = {[](const Point3 &p) { return p.x; }, [](const Point3 &) { return Vector3(1, 0, 0); }};
  for (double tol : {g_resolution, 1e-4}) {
    SCOPED_TRACE(tol);
    SurfacePairProblem problem(tube.get(), wall.get(), k_region, tol);
    Results results(problem);
    EXPECT_EQ(curve_count(results.list), 2);
    double sides = 0.0;
    for (const SurfaceIntersection *r = results.list; r != nullptr; r = r->next) {
      ASSERT_NE(r->curve, nullptr);
      Interval range;
      r->curve->param_range(&range, nullptr);
      Point3 a, b;
      r->curve->point_at(&a, range.low, 0, 0);
      r->curve->point_at(&b, range.high, 0, 0);
      EXPECT_NEAR(std::fabs(a.z - b.z), 3.0, 1e-6);
      EXPECT_NEAR(a.y, b.y, 1e-6);
      sides += a.y;
    }
    // One line on each side of the axis.
    EXPECT_NEAR(sides, 0.0, 1e-6);
    expect_accurate(results.list, tube_form, tube_data, wall_form, wall_data, tol);
  }
}

// A bump touching a plane from below: one point record at the contact, the plane in front.
TEST(IntersectSurfacePair, BumpTouchingAPlaneIsOnePoint) {
  const fx::Surface bump = fx::spline(csi_fixture::paraboloid_cap(0.25, 2.0));
  const fx::Surface plane = fx::spline(csi_fixture::height_patch(1, 1, [](int, int) { return 0.25; }));
  for (const bool plane_is_a : {true, false}) {
    SCOPED_TRACE(plane_is_a);
    SurfacePairProblem problem(plane_is_a ? plane.get() : bump.get(), plane_is_a ? bump.get() : plane.get(),
                               k_region, g_resolution);
    Results results(problem);
    ASSERT_NE(results.list, nullptr);
    EXPECT_EQ(results.list->next, nullptr);
    EXPECT_EQ(results.list->curve, nullptr);
    ASSERT_NE(results.list->start, nullptr);
    EXPECT_LT(distance(results.list->start->position, Point3(0.5, 0.5, 0.25)), 1e-6);
    EXPECT_EQ(results.list->kind, SSI_SAME_NORMALS);
    const int plane_index = plane_is_a ? 0 : 1;
    for (int half = 0; half < 2; ++half) {
      EXPECT_EQ(results.list->relation[half][plane_index], REL_IN_FRONT);
      EXPECT_EQ(results.list->relation[half][1 - plane_index], REL_BEHIND);
    }
  }
}

// Surfaces apart, and one surface against itself.
TEST(IntersectSurfacePair, DisjointIsEmptyAndIdenticalIsOn) {
  SplineSurfaceData *dome_data = csi_fixture::paraboloid_cap(0.5, 2.0);
  const fx::Surface dome = fx::spline(dome_data);
  const fx::Surface above = fx::spline(csi_fixture::height_patch(1, 1, [](int, int) { return 0.75; }));
  const fx::Surface twin = fx::spline(csi_fixture::paraboloid_cap(0.5, 2.0));
  {
    SurfacePairProblem problem(dome.get(), above.get(), k_region, g_resolution);
    Results results(problem);
    EXPECT_EQ(results.list, nullptr);
  }
  {
    SurfacePairProblem problem(dome.get(), twin.get(), k_region, g_resolution);
    Results results(problem);
    ASSERT_NE(results.list, nullptr);
    for (const SurfaceIntersection *r = results.list; r != nullptr; r = r->next)
      for (int half = 0; half < 2; ++half)
        for (int s = 0; s < 2; ++s) EXPECT_EQ(r->relation[half][s], REL_ON);
  }
}

// A sheet lying on the plane z = 0 over its middle and bending off it towards its sides, up on one
// and down on the others, against that plane: its boundary crosses the plane, the surfaces
// coincide only inside, so nothing is marked as coincident.
TEST(IntersectSurfacePair, CoincidentOnlyInsideMarksNothing) {
  const fx::Surface flat = fx::spline(csi_fixture::height_patch(1, 1, [](int, int) { return 0.0; }));
  const fx::Surface sheet = fx::spline(csi_fixture::height_patch(6, 6, [](int i, int j) {
    return i >= 2 && i <= 6 && j >= 2 && j <= 6 ? 0.0 : i < 2 ? 0.1 : -0.1;
  }));
  SurfacePairProblem problem(flat.get(), sheet.get(), k_region, g_resolution);
  Results results(problem);
  EXPECT_NE(results.list, nullptr);
  for (const SurfaceIntersection *r = results.list; r != nullptr; r = r->next)
    for (int half = 0; half < 2; ++half)
      for (int s = 0; s < 2; ++s) EXPECT_NE(r->relation[half][s], REL_ON);
}

// Start points off the intersection each cost the tracer a trouble: past the limit it stops with
// the starts still listed, and the line it traced from the boundary before them is recorded.
TEST(IntersectSurfacePair, TroubleLimitStopsTheTracingWithItsPartialResults) {
  const fx::Surface flat = fx::spline(csi_fixture::height_patch(1, 1, [](int, int) { return 0.0; }));
  const fx::Surface wall = fx::spline(affine_patch([](double s, double t) { return Point3(0.5, s, t - 0.5); }));
  SurfacePairProblem problem(flat.get(), wall.get(), k_region, g_resolution);
  for (SurfaceAdaptor *side_of : {problem.pair_conic.pair.first.adaptor, problem.pair_conic.pair.second.adaptor})
    for (int i = 0; i < side_of->boundary_count(); ++i) intersect_boundary_curve(&problem, side_of->boundary(i));
  ASSERT_NE(problem.forward_starts, nullptr);
  // Far from the line x = 1/2 in either surface's plane: each trace jumps or stalls.
  const int bogus = 2 * FOUND_POINT_TROUBLE_LIMIT;
  for (int k = 0; k < bogus; ++k) {
    Conic2 *p = problem.conic_at(Param2(0.05 + 0.2 * (k % 2), 0.05 + 0.9 * k / bogus));
    ASSERT_NE(p, nullptr);
    problem.add_point(p, g_unset_double);
  }
  EXPECT_GE(problem.trace_start_points(0.3), FOUND_POINT_TROUBLE_LIMIT);
  EXPECT_NE(problem.start_points, nullptr);
  problem.emit_traced_branches();
  EXPECT_EQ(curve_count(problem.results), 1);
}

