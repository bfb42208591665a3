// Spline surface handles over shared implementations: sense, splits, restriction, transforms
// through the cache, equality, the safe normal at a pole, the parameter vector where the metric
// degenerates, the foot-point iteration on an exact surface that differs from its spline, and
// the kind name.

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

#include "geometry/spline/exact_spline_surface_impl.h"
#include "geometry/spline/spline_surface_def.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/transform.h"
#include "tests/geometry/spline/spline_surface_fixtures.h"

namespace {

using spline_surface_fixture::BumpedSplineSurfaceImpl;
using spline_surface_fixture::SPHERE_RADIUS;
using spline_surface_fixture::tangential_miss;
using surface_test::at;
using surface_test::expect_point_near;
using surface_test::expect_vector_near;

// The tests build small saddles and spheres and check handle operations against a second route to
// the same answer: a reversed copy against the forward handle, a split part against the whole, a
// foot point against the point it was offset from. Handles share an implementation until one of
// them changes it, so several tests keep an untouched original and compare pointers as well as
// geometry. Later tests call the exact implementation directly and then have to take charge of the
// clones and pieces it returns. The vector negation here serves the comparisons of opposite
// senses.
Vector3 neg(const Vector3 &v) { return Vector3(-v.x, -v.y, -v.z); }

struct SurfaceCase {
  const char *name;
  SplineSurfaceDef (*make)();
};
// Builders rather than surfaces, so each pass starts from a new handle.
const SurfaceCase k_surfaces[] = {{"saddle", [] { return spline_surface_fixture::saddle(); }},
                                  {"sphere", [] { return spline_surface_fixture::sphere(); }}};

TEST(SplineSurfaceDef, ReversalNegatesNormalAndCurvaturesKeepingARightHandedFrame) {
  for (const SurfaceCase &c : k_surfaces) {
    SCOPED_TRACE(c.name);
    const SplineSurfaceDef forward = c.make();
    SplineSurfaceDef backward;
    forward.reversed_copy(&backward);
    // Reversal belongs to the handle alone; the implementation stays shared.
    ASSERT_EQ(backward.implementation(), forward.implementation());
    EXPECT_EQ(backward.is_left_handed(), 1);
    // These values lie inside the ranges of both surfaces and away from the sphere's poles, where
    // there is no plain normal.
    for (double u : {0.3, 0.6}) {
      for (double v : {0.5, 1.5}) {
        SCOPED_TRACE(testing::Message() << u << ", " << v);
        const Param2 uv(u, v);
        UnitVector3 nf, nb;
        forward.normal_at_param(&nf, &uv);
        backward.normal_at_param(&nb, &uv);
        expect_vector_near(nb, neg(nf), 1e-15);
        CurvatureRecord f, b;
        forward.curvature_record_at_param(&f, &uv);
        backward.curvature_record_at_param(&b, &uv);
        expect_vector_near(b.dir1, f.dir1, 1e-15);
        // Exactly one direction may flip. With the normal negated, dir1 x (-dir2) = -(dir1 x dir2)
        // is again the normal; flipping both or neither would leave the frame left-handed.
        expect_vector_near(b.dir2, neg(f.dir2), 1e-15);
        EXPECT_DOUBLE_EQ(b.k1, -f.k1);
        EXPECT_DOUBLE_EQ(b.k2, -f.k2);
        Vector3 frame;
        // For unit vectors the triple product is 1 only if they are mutually perpendicular and
        // right-handed; a left-handed frame would give -1.
        EXPECT_NEAR(vec3_dot(vec3_cross(frame, f.dir1, f.dir2), nf), 1.0, 1e-9);
        EXPECT_NEAR(vec3_dot(vec3_cross(frame, b.dir1, b.dir2), nb), 1.0, 1e-9);
        // The same through the foot point of a point off the surface.
        const Point3 p = at(forward, u, v);
        Point3 pf;
        // Offset along the forward normal, so the point lies 0.1 behind the reversed surface; its
        // foot must still be p.
        point3_add_vec(pf, p, Vector3(nf.x * 0.1, nf.y * 0.1, nf.z * 0.1));
        Point3 foot;
        UnitVector3 n;
        CurvatureRecord k;
        Param2 back_uv;
        backward.project_point(&pf, &foot, &n, &k, nullptr, &back_uv);
        expect_point_near(foot, p, 1e-9);
        expect_vector_near(n, nb, 1e-9);
        EXPECT_NEAR(k.k1, b.k1, 1e-7);
        EXPECT_NEAR(k.k2, b.k2, 1e-7);
        // Both handles get the same direction, so only the sign of the normal differs between the
        // two results.
        EXPECT_NEAR(backward.curvature_across_at_param(&uv, &f.dir1),
                    -forward.curvature_across_at_param(&uv, &f.dir1), 1e-12);
        // Across a principal direction: the other principal curvature.
        EXPECT_NEAR(forward.curvature_across_at_param(&uv, &f.dir1), f.k2, 1e-9);
        EXPECT_NEAR(forward.curvature_across_at_param(&uv, &f.dir2), f.k1, 1e-9);
      }
    }
  }
}

TEST(SplineSurfaceDef, SphereCurvaturesAreTheInverseRadiusAgainstTheOutwardNormal) {
  const SplineSurfaceDef s = spline_surface_fixture::sphere();
  const Param2 uv(1.0, 2.0);
  CurvatureRecord k;
  s.curvature_record_at_param(&k, &uv);
  // Sign rule: with the normal pointing outward, away from the side the surface bends towards, the
  // curvature is positive.
  EXPECT_NEAR(k.k1, 1.0 / SPHERE_RADIUS, 1e-9);
  EXPECT_NEAR(k.k2, 1.0 / SPHERE_RADIUS, 1e-9);
  UnitVector3 n;
  s.normal_at_param(&n, &uv);
  const Point3 p = at(s, uv.u, uv.v);
  // The sphere is centred at the origin, so a point divided by the radius is its outward unit
  // normal.
  expect_vector_near(n, Vector3(p.x / SPHERE_RADIUS, p.y / SPHERE_RADIUS, p.z / SPHERE_RADIUS),
                     1e-9);
}

TEST(SplineSurfaceDef, SplitOfAnOpenSurface) {
  // The returned piece is the part before the value and the handle keeps the part after it. Within
  // 1e-12 of an end one of them is left without an implementation: at the start the piece, at the
  // end the handle.
  struct Case {
    const char *name;
    bool in_v;
    double at;
    bool piece_has_surface, handle_has_surface;
  } cases[] = {
      {"u at the start", false, 1e-12, false, true}, {"u at the end", false, 1.0 - 1e-12, true, false},
      {"u inside", false, 0.4, true, true},          {"v at the start", true, 1e-12, false, true},
      {"v at the end", true, 2.0 - 1e-12, true, false}, {"v inside", true, 1.3, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const SplineSurfaceDef original = spline_surface_fixture::saddle();
    SplineSurfaceDef handle = original;
    // Reversed first, to see that the piece takes over the sense. Positions at equal parameters do
    // not depend on the sense, so the points can still be compared with the original's.
    handle.reverse();
    std::unique_ptr<SplineSurfaceDef> piece(c.in_v ? handle.split_v(c.at) : handle.split_u(c.at));
    ASSERT_NE(piece, nullptr);
    EXPECT_TRUE(piece->is_reversed());
    EXPECT_EQ(piece->implementation() != nullptr, c.piece_has_surface);
    EXPECT_EQ(handle.implementation() != nullptr, c.handle_has_surface);
    // The handle split copies on write: the original is whole.
    Interval u_range, v_range;
    original.u_range(&u_range, nullptr);
    EXPECT_DOUBLE_EQ(u_range.high, 1.0);
    original.v_range(&v_range, nullptr);
    EXPECT_DOUBLE_EQ(v_range.high, 2.0);
    const SplineSurfaceDef *parts[2] = {piece.get(), &handle};
    for (int side = 0; side < 2; ++side) {
      // A part without an implementation has no range to sample.
      if (parts[side]->implementation() == nullptr) continue;
      Interval r;
      if (c.in_v)
        parts[side]->v_range(&r, nullptr);
      else
        parts[side]->u_range(&r, nullptr);
      if (c.piece_has_surface && c.handle_has_surface) {
        // Only a real cut ends both parts at the value: for v = 1.3 the piece's range ends at 1.3
        // and the handle's starts there.
        EXPECT_NEAR(side == 0 ? r.high : r.low, c.at, 1e-12);
      }
      // Every point of the part is the original's point.
      for (int k = 0; k <= 4; ++k) {
        const double t = r.low + (r.high - r.low) * k / 4;
        // Samples run along the split direction, both ends included, while the other parameter is
        // held at 0.7 or 1.2, inside its range.
        const double u = c.in_v ? 0.7 : t, v = c.in_v ? t : 1.2;
        expect_point_near(at(*parts[side], u, v), at(original, u, v), 1e-12);
      }
    }
  }
}

TEST(SplineSurfaceDef, SplitOfAPeriodicSurfaceOpensItWholeAtTheValue) {
  const SplineSurfaceDef original = spline_surface_fixture::sphere();
  ASSERT_EQ(original.is_periodic_v(), 1);
  SplineSurfaceDef handle = original;
  std::unique_ptr<SplineSurfaceDef> piece(handle.split_v(1.0));
  ASSERT_NE(piece, nullptr);
  // Cutting a closed direction once separates nothing: the whole surface stays with the handle,
  // now open, and the piece is empty.
  EXPECT_EQ(piece->implementation(), nullptr);
  ASSERT_NE(handle.implementation(), nullptr);
  EXPECT_EQ(handle.is_periodic_v(), 0);
  Interval r;
  handle.v_range(&r, nullptr);
  EXPECT_NEAR(r.low, 1.0, 1e-12);
  EXPECT_NEAR(r.high, 1.0 + 2.0 * std::numbers::pi, 1e-12);
  // 6.5 and 7.2 lie beyond 2 pi (about 6.283) but inside the opened range, which ends near 7.283;
  // the original reaches the same points by its period.
  for (double v : {1.0, 2.5, 4.0, 6.5, 7.2}) {
    SCOPED_TRACE(v);
    expect_point_near(at(handle, 0.8, v), at(original, 0.8, v), 1e-12);
  }
  // The split worked on a copy, so the shared original is still closed.
  EXPECT_EQ(original.is_periodic_v(), 1);
}

TEST(SplineSurfaceDef, RestrictionBoxesAndConesOverRegions) {
  const SplineSurfaceDef saddle = spline_surface_fixture::saddle();
  // The saddle's u range ends at 1, so this region misses it.
  const ParamBox missing(Interval(2.0, 3.0), Interval(0.0, 1.0));
  EXPECT_EQ(saddle.restrict_to(&missing), nullptr);
  Box3 box;
  saddle.box_over(&box, &missing, nullptr);
  EXPECT_TRUE(box.x.is_empty());
  Transform turn;
  // Maps x to -x, so a transform wrongly applied to the fallback cone would turn its axis.
  transform_make_reflection(turn, Vector3(1, 0, 0));
  for (int reversed = 0; reversed < 2; ++reversed) {
    SplineSurfaceDef handle = saddle;
    if (reversed != 0) handle.reverse();
    NormalCone cone;
    handle.normal_cone(&cone, &missing, 1, &turn);
    // A region that misses the surface gives a fixed cone about x. Neither the reversal nor the
    // mirror may change it, hence the zero tolerance.
    expect_vector_near(cone.axis, g_x_axis, 0.0);
    EXPECT_EQ(cone.half_angle, SPLINE_SURFACE_DEFAULT_TOLERANCE);
    EXPECT_EQ(cone.split_direction, 0);
    EXPECT_EQ(cone.tag, 0);
  }
  // A region inside: the box of the part holds its points, and lies within the whole box.
  const ParamBox inside(Interval(0.2, 0.5), Interval(0.5, 1.0));
  std::unique_ptr<SplineSurfaceDef> part(saddle.restrict_to(&inside));
  ASSERT_NE(part, nullptr);
  Interval ru, rv;
  part->u_range(&ru, nullptr);
  part->v_range(&rv, nullptr);
  EXPECT_NEAR(ru.low, 0.2, 1e-12);
  EXPECT_NEAR(ru.high, 0.5, 1e-12);
  EXPECT_NEAR(rv.low, 0.5, 1e-12);
  EXPECT_NEAR(rv.high, 1.0, 1e-12);
  Box3 whole;
  saddle.box_within(&whole, nullptr, nullptr);
  saddle.box_over(&box, nullptr, &inside);
  for (double u : {0.2, 0.35, 0.5})
    for (double v : {0.5, 0.75, 1.0}) EXPECT_TRUE(box.contains_point(at(saddle, u, v)));
  // The whole box would pass the containment checks as well; only a smaller extent shows that the
  // region was used.
  EXPECT_LT(box.x.high - box.x.low, whole.x.high - whole.x.low);
  // A periodic direction covered by the region is not split.
  const SplineSurfaceDef sphere = spline_surface_fixture::sphere();
  // The v interval from -1 to 7 is longer than the period, so v stays closed and only u is cut.
  const ParamBox band(Interval(0.5, 1.0), Interval(-1.0, 7.0));
  std::unique_ptr<SplineSurfaceDef> ring(sphere.restrict_to(&band));
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->is_periodic_v(), 1);
  ring->u_range(&ru, nullptr);
  EXPECT_NEAR(ru.low, 0.5, 1e-12);
  EXPECT_NEAR(ru.high, 1.0, 1e-12);
  // A region across the seam of the periodic direction: one open piece over it.
  const ParamBox seam(Interval(0.5, 1.0), Interval(-1.0, 1.0));
  std::unique_ptr<SplineSurfaceDef> patch(sphere.restrict_to(&seam));
  ASSERT_NE(patch, nullptr);
  ASSERT_NE(patch->implementation(), nullptr);
  EXPECT_EQ(patch->is_periodic_v(), 0);
  patch->v_range(&rv, nullptr);
  EXPECT_NEAR(rv.low, -1.0, 1e-12);
  EXPECT_NEAR(rv.high, 1.0, 1e-12);
  // The patch keeps the region's own negative parameters. They are shifted by one period for the
  // sphere: -0.3 is compared with about 5.983.
  for (double v : {-1.0, -0.3, 0.0, 0.8})
    expect_point_near(at(*patch, 0.7, v), at(sphere, 0.7, v < 0.0 ? v + 2.0 * std::numbers::pi : v),
                      1e-12);
}

TEST(SplineSurfaceDef, TransformsGoThroughTheCacheAndReflectionsToggleTheSense) {
  const SplineSurfaceDef original = spline_surface_fixture::saddle();
  SplineSurfaceDef a = original, b = original;
  Transform mirror;
  transform_make_reflection(mirror, Vector3(0, 0, 1));
  a.transform(&mirror);
  b.transform(&mirror);
  EXPECT_TRUE(a.is_reversed());
  EXPECT_NE(a.implementation(), original.implementation());
  // Two handles on one implementation, moved by the same transform, must end up on one shared
  // result.
  EXPECT_EQ(a.implementation(), b.implementation());
  ASSERT_NE(original.implementation()->cache, nullptr);
  // One cache entry after two transforms: the second call found the first one's result instead of
  // adding its own.
  EXPECT_EQ(original.implementation()->cache->next, nullptr);
  // The mirrored surface's normal is the image of the original's, in the mirrored sense too.
  const Param2 uv(0.4, 0.9);
  const Point3 p = at(original, uv.u, uv.v);
  expect_point_near(at(a, uv.u, uv.v), Point3(p.x, p.y, -p.z), 1e-12);
  UnitVector3 n0, n1;
  original.normal_at_param(&n0, &uv);
  a.normal_at_param(&n1, &uv);
  // A reflection reverses the cross product of the tangents, so the mirrored surface's own normal
  // points opposite to the mirrored normal. Toggling the sense makes up for that.
  expect_vector_near(n1, Vector3(n0.x, n0.y, -n0.z), 1e-12);
  // Without implementation nothing changes, not even the sense.
  SplineSurfaceDef empty;
  empty.transform(&mirror);
  EXPECT_FALSE(empty.is_reversed());
  EXPECT_EQ(empty.implementation(), nullptr);
}

TEST(SplineSurfaceDef, Equality) {
  const SplineSurfaceDef a = spline_surface_fixture::saddle();
  SplineSurfaceDef reversed;
  a.reversed_copy(&reversed);
  // The same implementation in opposite senses does not count as equal.
  EXPECT_EQ(a.equals(&reversed), 0);
  const SplineSurfaceDef distinct = spline_surface_fixture::saddle();
  EXPECT_NE(distinct.implementation(), a.implementation());
  // Separately built implementations are equal by content, so equality does not rest on the
  // pointers.
  EXPECT_EQ(a.equals(&distinct), 1);
  EXPECT_EQ(a.equals(&a), 1);
  const SplineSurfaceDef other = spline_surface_fixture::sphere();
  EXPECT_EQ(a.equals(&other), 0);
  const SplineSurfaceDef bumped = spline_surface_fixture::bumped_saddle(0.01);
  EXPECT_EQ(a.equals(&bumped), 0);
}

TEST(SplineSurfaceDef, SafeNormalAtAPoleIsTheMeanOfNearbyNormals) {
  for (int reversed = 0; reversed < 2; ++reversed) {
    SCOPED_TRACE(reversed);
    SplineSurfaceDef s = spline_surface_fixture::sphere(true);
    if (reversed != 0) s.reverse();
    const double sense = reversed != 0 ? -1.0 : 1.0;
    // The u here only selects the end of the range; the parameter used is the range's own limit,
    // which spares a comparison with a rounded pi. z is the side the outward normal points to.
    struct Pole {
      double u, z;
    } poles[] = {{0.0, 1.0}, {std::numbers::pi, -1.0}};
    for (const Pole &pole : poles) {
      SCOPED_TRACE(pole.u);
      Interval ru;
      s.u_range(&ru, nullptr);
      const Param2 uv(pole.u == 0.0 ? ru.low : ru.high, 0.3);
      ASSERT_EQ(s.is_degenerate_at_u(uv.u), 1);
      UnitVector3 n;
      s.normal_at_param(&n, &uv);
      // A tangent vanishes at the pole, so the plain normal comes back null; the safe one has to
      // be found from the surroundings.
      EXPECT_TRUE(n.is_null());
      const Point3 p = at(s, uv.u, uv.v);
      s.safe_normal_at_point(&n, &p, &uv);
      // Each sample's normal leans about 3e-3 off the axis; round the pole their mean cancels
      // the lean but for the unevenness of the rational circle's parametrisation.
      EXPECT_NEAR(vec3_length(n), 1.0, 1e-15);
      // Sense and pole multiply: at the south pole of the reversed sphere -1 * -1 gives +z.
      expect_vector_near(n, Vector3(0, 0, sense * pole.z), 1e-4);
    }
    // Away from the poles the safe normal is the normal.
    const Param2 uv(1.0, 2.0);
    const Point3 p = at(s, uv.u, uv.v);
    UnitVector3 safe, plain;
    s.safe_normal_at_point(&safe, &p, &uv);
    s.normal_at_param(&plain, &uv);
    expect_vector_near(safe, plain, 1e-9);
  }
}

TEST(SplineSurfaceDef, ParamVectorInvertsTheTangentMapAndStaysFiniteAtAPole) {
  const SplineSurfaceDef s = spline_surface_fixture::sphere();
  const Param2 uv(0.7, 1.1);
  Vector3 d1[2];
  s.evaluate(&uv, nullptr, d1, nullptr);
  Vector3 v, dv_part;
  // Builds v = 0.3 Su - 0.2 Sv, so the coefficients that param_vector has to recover are known
  // beforehand.
  vec3_add(v, vec3_scale(v, 0.3, d1[0]), vec3_scale(dv_part, -0.2, d1[1]));
  ParamVec2 d;
  s.param_vector(&d, &v, &uv);
  EXPECT_NEAR(d.du, 0.3, 1e-12);
  EXPECT_NEAR(d.dv, -0.2, 1e-12);
  // At the pole Sv vanishes: the component along Su alone.
  Interval ru;
  s.u_range(&ru, nullptr);
  const Param2 pole(ru.low, 0.4);
  s.evaluate(&pole, nullptr, d1, nullptr);
  const Vector3 across(1.0, 2.0, 0.5);
  s.param_vector(&d, &across, &pole);
  EXPECT_TRUE(std::isfinite(d.du));
  // Exactly zero: with Sv gone the two by two system is singular, and solving it as usual would
  // divide by zero.
  EXPECT_EQ(d.dv, 0.0);
  // What remains is the projection onto Su, (a . Su) / (Su . Su).
  EXPECT_NEAR(d.du, vec3_dot(across, d1[0]) / vec3_dot(d1[0], d1[0]), 1e-12);
}

// The foot on an exact surface that is not its spline: refined until D is normal to the exact
// surface, from the spline's foot or from a guess.
TEST(SplineSurfaceDef, FootPointsRefineOnTheExactSurface) {
  for (double bump : {0.02, -0.05}) {
    SCOPED_TRACE(bump);
    const SplineSurfaceDef s = spline_surface_fixture::bumped_saddle(bump);
    for (double u : {0.25, 0.5, 0.8}) {
      for (double v : {0.4, 1.0, 1.7}) {
        // On the surface, just off it and well off it.
        for (double distance : {0.0, 1e-3, 0.2}) {
          SCOPED_TRACE(testing::Message() << u << ", " << v << " at " << distance);
          const Param2 uv(u, v);
          UnitVector3 n;
          s.normal_at_param(&n, &uv);
          Point3 p;
          // The offset runs along the exact surface's normal, so the foot of p is known
          // beforehand: the point at (u, v).
          point3_add_vec(p, at(s, u, v), Vector3(n.x * distance, n.y * distance, n.z * distance));
          Point3 foot;
          Param2 found;
          s.project_point(&p, &foot, nullptr, nullptr, nullptr, &found);
          // Three separate conditions: the offset is normal to the surface, the foot belongs to
          // the returned parameters, and those are the ones p was built from.
          EXPECT_LE(tangential_miss(s, p, found), 1e-9);
          expect_point_near(foot, at(s, found.u, found.v), 1e-12);
          EXPECT_NEAR(found.u, u, 1e-6);
          EXPECT_NEAR(found.v, v, 1e-6);
          // A guess whose normal line runs through p is the answer itself.
          s.project_point(&p, &foot, nullptr, nullptr, &uv, &found);
          // Compared without tolerance: the guess must come back as given, not moved by even a
          // tiny step.
          EXPECT_EQ(found.u, u);
          EXPECT_EQ(found.v, v);
        }
      }
    }
    // The point test on the exact surface, not on its spline.
    Point3 on = at(s, 0.5, 1.0);
    Param2 found;
    EXPECT_EQ(s.contains_point(&on, 1e-9, nullptr, &found), 1);
    // A shift in z a thousand times the tolerance used below is enough to leave the surface.
    on.z += 1e-6;
    EXPECT_EQ(s.contains_point(&on, 1e-9, nullptr, nullptr), 0);
  }
}

TEST(SplineSurfaceDef, AnIterationThatDoesNotSettleReturnsItsBestIterate) {
  // Derivatives reported at a third of their size make every Newton step three times too long:
  // the iterates move away from the foot, and the first (the spline's foot) stays the best.
  const SplineSurfaceDef s = spline_surface_fixture::bumped_saddle(0.02, 1.0 / 3.0);
  // The same bump with derivatives of full size, to measure the results against true normals.
  const SplineSurfaceDef truth = spline_surface_fixture::bumped_saddle(0.02);
  const Point3 p(0.45, 0.95, 0.6);
  Param2 start;
  Point3 spline_foot;
  // The spline's own foot is where the iteration starts, so it is the mark that the result must
  // not fall behind.
  SplineSurfaceData::invert_point(p, s.spline(), &spline_foot, nullptr, nullptr, &start);
  Point3 foot;
  Param2 found;
  UnitVector3 n;
  // The trace reports the miss.
  FILE *const kept_debug_file = g_debug_file;
  FILE *trace = std::tmpfile();
  g_debug_file = trace;
  // Tracing is on for this one call, and level and file are put back before the first check, so a
  // failed assertion cannot leave them changed.
  trace_spline_surfaces.level = SPLINE_SURFACE_TRACE_FOOT;
  s.project_point(&p, &foot, &n, nullptr, nullptr, &found);
  trace_spline_surfaces.level = 0;
  g_debug_file = kept_debug_file;
  // Writing left the position at the end of the file; reading has to start from the beginning.
  std::rewind(trace);
  std::string text;
  for (int ch = std::fgetc(trace); ch != EOF; ch = std::fgetc(trace)) text.push_back(static_cast<char>(ch));
  std::fclose(trace);
  EXPECT_NE(text.find("no convergence"), std::string::npos) << text;
  ASSERT_TRUE(std::isfinite(found.u) && std::isfinite(found.v));
  // Length of normal x (p - q): the distance of p from the normal line at uv, zero at a true foot.
  auto off_normal = [&](const Param2 &uv) {
    Point3 q;
    UnitVector3 normal;
    truth.normal_at_param(&normal, &uv);
    q = at(truth, uv.u, uv.v);
    Vector3 d, c;
    point3_diff(d, p, q);
    return vec3_length(vec3_cross(c, normal, d));
  };
  EXPECT_LE(off_normal(found), off_normal(start) + 1e-15);
  // The foot must belong to the returned parameters, not to a later iterate that was given up.
  expect_point_near(foot, at(truth, found.u, found.v), 1e-12);
}

// A test kind with a chosen class name, for the kind-name buffer.
TEST(SplineSurfaceDef, KindNameFitsItsThirtyByteBuffer) {
  // The 23 characters fit by themselves but not with slash and kind name, so that suffix is
  // dropped as a whole; the 40 do not fit even alone and are cut to 29. Both strings must outlive
  // the cases, which point into them.
  const std::string k23(23, 'N'), k40(40, 'N');
  struct Case {
    const char *class_name;
    std::string expected;
  } cases[] = {
      {EXACT_SPLINE_SURFACE_CLASS_NAME,
       std::string(EXACT_SPLINE_SURFACE_CLASS_NAME) + "/" + SPLINE_SURFACE_DEF_KIND_NAME},
      {nullptr, ""},  // filled below: the longest name that leaves room
      {k23.c_str(), k23},
      {k40.c_str(), std::string(29, 'N')},
  };
  // The 2 stands for the slash and the terminating zero, so the joined name fills the buffer to
  // its last byte: 29 characters in 30 bytes.
  const std::string room(SPLINE_SURFACE_KIND_NAME_BUFFER - 2 - std::strlen(SPLINE_SURFACE_DEF_KIND_NAME),
                         'R');
  cases[1] = {room.c_str(), room + "/" + SPLINE_SURFACE_DEF_KIND_NAME};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.class_name);
    const SplineSurfaceDef s(new BumpedSplineSurfaceImpl(splgeom::saddle_holder(), 0.0, 1.0,
                                                         c.class_name));
    const char *name = s.kind_name();
    EXPECT_EQ(std::string(name), c.expected);
    EXPECT_LT(std::strlen(name), static_cast<std::size_t>(SPLINE_SURFACE_KIND_NAME_BUFFER));
  }
}

}  // namespace

namespace {

TEST(SplineSurfaceDef, SafeNormalWithoutAGuessFindsThePoleFromThePoint) {
  const SplineSurfaceDef s = spline_surface_fixture::sphere(true);
  // All values of v meet at this point, so no single v is the right one; the expected normal does
  // not depend on which is found.
  const Point3 north(0.0, 0.0, SPHERE_RADIUS);
  UnitVector3 n;
  s.safe_normal_at_point(&n, &north, nullptr);
  expect_vector_near(n, Vector3(0, 0, 1), 1e-4);
}

TEST(SplineSurfaceDef, AHandleWithoutSurfaceAnswersItsQueriesEmpty) {
  const SplineSurfaceDef empty;
  EXPECT_EQ(empty.spline(), nullptr);
  EXPECT_EQ(empty.fit_tolerance(), SPLINE_SURFACE_DEFAULT_TOLERANCE);
  EXPECT_EQ(empty.is_periodic_u(), 0);
  EXPECT_EQ(empty.period_v(), 0.0);
  Box3 box;
  empty.box_within(&box, nullptr, nullptr);
  EXPECT_TRUE(box.x.is_empty());
  NormalCone cone;
  empty.normal_cone(&cone, nullptr, 1, nullptr);
  // The same fallback half angle as for a region that misses a surface.
  EXPECT_EQ(cone.half_angle, SPLINE_SURFACE_DEFAULT_TOLERANCE);
  EXPECT_EQ(empty.equals(&empty), 1);
  const SplineSurfaceDef saddle = spline_surface_fixture::saddle();
  // Asked both ways round, since the missing implementation may be on either side.
  EXPECT_EQ(empty.equals(&saddle), 0);
  EXPECT_EQ(saddle.equals(&empty), 0);
}

TEST(ExactSplineSurfaceImpl, CloneCarriesTheKindsToleranceAgain) {
  auto *impl = new ExactSplineSurfaceImpl(splgeom::saddle_holder());
  // The handle takes the implementation over; impl stays usable for as long as s lives.
  const SplineSurfaceDef s(impl);
  impl->fit_tolerance = 1e-4;  // as a restore from a file may have set it
  std::unique_ptr<SplineSurfaceImpl> copy(impl->clone());
  EXPECT_EQ(copy->fit_tolerance, EXACT_SPLINE_SURFACE_TOLERANCE);
  EXPECT_EQ(SplineSurfaceData::equals(copy->spline, impl->spline, 0.0), 1);
  // No handle holds the clone yet, which is why the unique_ptr may delete it directly.
  EXPECT_EQ(copy->reference_count, 0);
  // Cached transforms stay with the source and are not copied.
  EXPECT_EQ(copy->cache, nullptr);
}

TEST(ExactSplineSurfaceImpl, FootIsTheSplinesOwnInversion) {
  const SplineSurfaceDef s = spline_surface_fixture::sphere();
  const Param2 guess(0.9, 2.1);
  // The cast gives both entries one type, without which the list's type could not be deduced.
  for (const Param2 *start : {static_cast<const Param2 *>(nullptr), &guess}) {
    SCOPED_TRACE(start != nullptr);
    const Point3 p(0.7, 1.1, 0.9);
    Point3 foot, spline_foot;
    UnitVector3 n, spline_n;
    Param2 uv, spline_uv;
    CurvatureRecord k;
    s.project_point(&p, &foot, &n, &k, start, &uv);
    SplineSurfaceData::invert_point(p, s.spline(), &spline_foot, &spline_n, start, &spline_uv);
    // Exact comparisons and zero tolerances: on this kind project_point must pass on the spline's
    // result with no refinement of its own.
    EXPECT_EQ(uv.u, spline_uv.u);
    EXPECT_EQ(uv.v, spline_uv.v);
    expect_point_near(foot, spline_foot, 0.0);
    expect_vector_near(n, spline_n, 0.0);
    EXPECT_NEAR(k.k1, 1.0 / SPHERE_RADIUS, 1e-9);
    // The foot of a sphere lies on the ray from the centre.
    const double scale = SPHERE_RADIUS / vec3_length(Vector3(p.x, p.y, p.z));
    expect_point_near(foot, Point3(p.x * scale, p.y * scale, p.z * scale), 1e-9);
  }
}

TEST(ExactSplineSurfaceImpl, SplitOutsideTheRangeKeepsOneWholePiece) {
  // A value below the range leaves the whole surface after it, one above leaves it before: u = 1.5
  // lies past the end at 1, so before is the whole.
  struct Case {
    bool in_v;
    double at;
    bool whole_before;
  } cases[] = {{false, -0.5, false}, {false, 1.5, true}, {true, -1.0, false}, {true, 3.0, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.in_v << " at " << c.at);
    const SplineSurfaceDef s = spline_surface_fixture::saddle();
    SplineSurfaceImpl *impl = s.implementation();
    // Copied before the call, because a split may alter the implementation in place; the
    // comparison below needs the earlier state. The test owns the copy and destroys it.
    SplineSurfaceData *whole = SplineSurfaceData::copy(impl->spline);
    SplineSurfaceImplPair pair;
    const int both = c.in_v ? impl->split_v(c.at, &pair) : impl->split_u(c.at, &pair);
    EXPECT_EQ(both, 0);
    EXPECT_EQ(c.whole_before ? pair.before : pair.after, impl);
    EXPECT_EQ(c.whole_before ? pair.after : pair.before, nullptr);
    EXPECT_EQ(SplineSurfaceData::equals(impl->spline, whole, 0.0), 1);
    SplineSurfaceData::destroy(&whole);
  }
}

TEST(ExactSplineSurfaceImpl, AnInteriorSplitGivesTwoPiecesWithTheTolerance) {
  const SplineSurfaceDef s = spline_surface_fixture::saddle();
  SplineSurfaceImpl *impl = s.implementation();
  // A value other than the kind's own, so the new piece shows whether it took the tolerance over;
  // clone, by contrast, resets it.
  impl->fit_tolerance = 2e-5;
  SplineSurfaceImplPair pair;
  ASSERT_EQ(impl->split_u(0.3, &pair), 1);
  // The split trims impl itself to the part before the value, and only the part after is a new
  // object.
  EXPECT_EQ(pair.before, impl);
  ASSERT_NE(pair.after, nullptr);
  EXPECT_STREQ(pair.after->class_name(), EXACT_SPLINE_SURFACE_CLASS_NAME);
  EXPECT_EQ(pair.after->fit_tolerance, 2e-5);
  Interval before, after;
  SplineSurfaceData::u_range(before, pair.before->spline);
  SplineSurfaceData::u_range(after, pair.after->spline);
  EXPECT_NEAR(before.high, 0.3, 1e-12);
  EXPECT_NEAR(after.low, 0.3, 1e-12);
  // Takes charge of the new piece so that it is released; the part before still belongs to s.
  const SplineSurfaceDef keeper(pair.after);
}

}  // namespace

namespace {

TEST(SplineSurfaceDef, CountedOperationsStepTheSharedEvaluationCounter) {
  const SplineSurfaceDef s = spline_surface_fixture::saddle();
  const Param2 uv(0.5, 1.0);
  const Point3 p = at(s, uv.u, uv.v);
  struct Case {
    const char *name;
    std::function<void()> call;
  } cases[] = {
      {"evaluate", [&] { s.evaluate(&uv, nullptr, nullptr, nullptr); }},
      {"param of point", [&] { Param2 out; s.param_of_point(&out, &p, &uv); }},
      {"normal cone", [&] { NormalCone cone; s.normal_cone(&cone, nullptr, 1, nullptr); }},
      {"curvature across", [&] { s.curvature_across_at_param(&uv, &g_x_axis); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for each case, so that neither the setup nor an earlier case can account for the
    // count.
    g_surface_eval_count = 0;
    c.call();
    // A lower bound only, as an operation may evaluate the surface more than once.
    EXPECT_GE(g_surface_eval_count, 1);
  }
}

}  // namespace
