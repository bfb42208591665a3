/*
 * Builds spline surface holders by revolving, translating, ruling and unpacking arrays, then
 * checks them against values computed straight from the input curves or from the source holder.
 * The storage tests send holders through the model stream and the journal, and feed hand-written
 * text records to restore to see which code is raised. Geometry is compared by sampling at
 * matching parameters, while equals and the closure fields cover what sampling cannot show.
 * Holders are raw pointers, so the tests destroy what they make. The stream tests also depend on
 * process-wide state, the current stream and the restore version, which has to be set before
 * restore runs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/transform.h"
#include "spline/surfaces/spline_surface_record.h"
#include "tests/spline/curves/spline_test_fixtures.h"
#include "tests/spline/surfaces/spline_surface_test_fixtures.h"

using namespace splgeom;

namespace {

// Samples a 7 by 7 grid, ends included, over the ranges of a and evaluates b at the same
// parameters. A b that has the same shape but another parametrisation therefore fails. Closure and
// flags are not looked at, so callers check those separately.
void expect_same_surface(SplineSurfaceData *a, SplineSurfaceData *b) {
  Interval ru;
  Interval rv;
  surface_ranges(a, ru, rv);
  for (int i = 0; i <= 6; ++i)
    for (int j = 0; j <= 6; ++j) {
      const double u = ru.low + ru.length() * i / 6;
      const double v = rv.low + rv.length() * j / 6;
      EXPECT_LT(distance(at(a, u, v), at(b, u, v)), 1e-12) << u << " " << v;
    }
}

// The captureless lambdas in the table convert to this plain function pointer. Calling make gives
// a fresh holder that the calling test has to destroy.
struct Case {
  const char *name;
  SplineSurfaceData *(*make)();
};
const Case SURFACES[] = {{"saddle", [] { return saddle_holder(); }},
                         {"sphere", [] { return sphere_holder(); }}};

// Turning about an axis parallel to z keeps a point's height and its xy distance to the root. The
// check thus needs no assumption about how v maps to the angle. At u = 0 the profile point is (2,
// 0, 0) and the root (0.5, 0, 0), so the radius stays 1.5 for all sampled v.
TEST(SplineSurfaceConstruction, RevolvedSurfaceKeepsItsDistanceToTheAxis) {
  // Three xyz control points, (2, 0, 0), (3, 0, 1) and (2.5, 0, 2), for one quadratic span on [0,
  // 1]. That range is why u = i / 8 below covers the whole profile.
  const double packed[9] = {2, 0, 0, 3, 0, 1, 2.5, 0, 2};
  const double boundaries[2] = {0.0, 1.0};
  SplineCurveData *profile = SplineCurveData::make(
      spl_curve_from_arrays(3, 0, 2, 1, 1, 0, packed, boundaries), CLOSURE_OPEN);
  const Point3 root(0.5, 0.0, 0.0);
  const UnitVector3 axis(0.0, 0.0, 1.0);
  // Equal angles ask for a full turn, not an empty one: 1.0 to 1.0 must give the v range 1.0 to
  // 1.0 + 2 pi and a periodic closure.
  struct Turn {
    double a, b;
    int closure_v;
  } turns[] = {{0.3, 1.7, CLOSURE_OPEN}, {1.0, 1.0, CLOSURE_PERIODIC}};
  for (const Turn &t : turns) {
    SCOPED_TRACE(t.b);
    // Starts at a value the test would reject, so the 0.0 expected below shows that make_revolved
    // wrote the result.
    double fit = -1.0;
    SplineSurfaceData *h = SplineSurfaceData::make_revolved(profile, root, axis, t.a, t.b, &fit);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(fit, 0.0);
    EXPECT_EQ(h->closure_v, t.closure_v);
    Interval rv;
    SplineSurfaceData::v_range(rv, h);
    EXPECT_NEAR(rv.low, t.a, 1e-12);
    EXPECT_NEAR(rv.high, t.b == t.a ? t.a + 2.0 * M_PI : t.b, 1e-12);
    for (int i = 0; i <= 8; ++i) {
      const double u = i / 8.0;
      Point3 q;
      // The profile is still evaluated after the surface is built and is used again for the second
      // turn, so make_revolved must leave it intact and owned by the test.
      SplineCurveData::point_at(q, u, profile);
      const double radius = std::hypot(q.x - root.x, q.y - root.y);
      for (int j = 0; j <= 8; ++j) {
        const double v = rv.low + rv.length() * j / 8;
        const Point3 p = at(h, u, v);
        EXPECT_NEAR(std::hypot(p.x - root.x, p.y - root.y), radius, 1e-12);
        EXPECT_NEAR(p.z, q.z, 1e-12);
      }
    }
    SplineSurfaceData::destroy(&h);
  }
  spl_host_curve_holder_destroy(&profile);
}

// The expected surface is S(u, v) = a(u) + b(v) - b(start). Subtracting the start of b makes the
// surface pass through a itself at the low end of v. Direction u takes its closure from a and v
// from b, hence open and periodic.
TEST(SplineSurfaceConstruction, TranslationalSurfaceAddsTheCurves) {
  SplineCurveData *a = cubic_holder();
  SplineCurveData *b = circle_holder(0.5);
  SplineSurfaceData *h = SplineSurfaceData::make_translational(a, b, 0.0, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->closure_u, CLOSURE_OPEN);
  EXPECT_EQ(h->closure_v, CLOSURE_PERIODIC);
  Interval rv;
  SplineCurveData::param_range(rv, b);
  Point3 b0;
  SplineCurveData::point_at(b0, rv.low, b);
  for (double u : {0.0, 1.2, 3.0})
    for (double f : {0.0, 0.3, 0.8}) {
      const double v = rv.low + f * rv.length();
      Point3 pa;
      Point3 pb;
      SplineCurveData::point_at(pa, u, a);
      SplineCurveData::point_at(pb, v, b);
      const Point3 expected(pa.x + pb.x - b0.x, pa.y + pb.y - b0.y, pa.z + pb.z - b0.z);
      EXPECT_LT(distance(at(h, u, v), expected), 1e-12);
    }
  SplineSurfaceData::destroy(&h);
  spl_host_curve_holder_destroy(&a);
  spl_host_curve_holder_destroy(&b);
}

// Owns the four arrays that to_arrays hands out and releases them with free, so they must come
// from malloc or its relatives. The null defaults keep the destructor harmless for an array that
// is not supplied. The integers have no defaults and must be filled before they are read. Copying
// an instance would free the arrays twice.
struct SurfaceArrays {
  int dimension, rational_u, rational_v, closure_u, closure_v, flags_u, flags_v;
  int count_u, count_v, degree_u, degree_v, u_count, v_count;
  Point3 *points = nullptr;
  double *weights = nullptr;
  double *u_knots = nullptr;
  double *v_knots = nullptr;
  ~SurfaceArrays() {
    std::free(points);
    std::free(weights);
    std::free(u_knots);
    std::free(v_knots);
  }
};

TEST(SplineSurfaceConstruction, HoldersRoundTripThroughArrays) {
  for (const Case &c : SURFACES) {
    SCOPED_TRACE(c.name);
    SplineSurfaceData *h = c.make();
    SurfaceArrays a;
    SplineSurfaceData::to_arrays(h, &a.dimension, &a.rational_u, &a.rational_v, &a.closure_u,
                                 &a.closure_v, &a.flags_u, &a.flags_v, &a.count_u, &a.count_v,
                                 &a.points, &a.weights, &a.degree_u, &a.u_count, &a.u_knots,
                                 &a.degree_v, &a.v_count, &a.v_knots);
    // The knot vector is written in full, with repeated knots: 4 points of degree 3, for instance,
    // need 8 knots.
    EXPECT_EQ(a.u_count, a.count_u + a.degree_u + 1);
    // Both from_arrays calls read the same arrays, which the destructor of a frees afterwards, so
    // from_arrays must not take them over. This call states closures and flags outright; the later
    // one passes 7 and null flags to have them worked out.
    SplineSurfaceData *back = SplineSurfaceData::from_arrays(
        a.degree_u, a.rational_u, a.closure_u, &a.flags_u, a.count_u, a.degree_v, a.rational_v,
        a.closure_v, &a.flags_v, a.count_v, a.points, a.weights, 0.0, a.u_count, a.u_knots,
        a.v_count, a.v_knots, g_direction_tolerance);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(SplineSurfaceData::equals(h, back, 0.0), 1);
    expect_same_surface(h, back);
    // Asked to detect, a full turn comes back periodic.
    SplineSurfaceData *detected = SplineSurfaceData::from_arrays(
        a.degree_u, a.rational_u, 7, nullptr, a.count_u, a.degree_v, a.rational_v, 7, nullptr,
        a.count_v, a.points, a.weights, 0.0, a.u_count, a.u_knots, a.v_count, a.v_knots,
        g_direction_tolerance);
    EXPECT_EQ(detected->closure_v, h->closure_v);
    SplineSurfaceData::destroy(&detected);
    SplineSurfaceData::destroy(&back);
    SplineSurfaceData::destroy(&h);
  }
}

TEST(SplineSurfaceRecord, HoldersRoundTripInEveryVersionAndEncoding) {
  for (const Case &c : SURFACES)
    for (Encoding e : {Encoding::TEXT, Encoding::BINARY, Encoding::TAGGED})
      for (int version : {102, 103, 105}) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(static_cast<int>(e));
        SCOPED_TRACE(version);
        SplineSurfaceData *h = c.make();
        // Set by hand so that a nonzero flag travels through the record. Sampling points cannot
        // reveal a lost flag, so it is compared by itself below.
        h->surface->boundary_flags_u = SPLINE_BOUNDARY_START;
        SplineSurfaceData *back = round_trip<SplineSurfaceData>(
            e, version, [&] { SplineSurfaceData::save(h); },
            [] { return SplineSurfaceData::restore(); });
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(SplineSurfaceData::equals(h, back, 0.0), 1);
        EXPECT_EQ(back->surface->boundary_flags_u, SPLINE_BOUNDARY_START);
        expect_same_surface(h, back);
        // A null holder is a legal record too and must come back as null instead of raising.
        SplineSurfaceData *none = round_trip<SplineSurfaceData>(
            e, version, [] { SplineSurfaceData::save(nullptr); },
            [] { return SplineSurfaceData::restore(); });
        EXPECT_EQ(none, nullptr);
        SplineSurfaceData::destroy(&h);
        SplineSurfaceData::destroy(&back);
      }
}

// Restores one surface from the given text and returns the code that was raised, or 0 when restore
// succeeds. The destroy inside the lambda runs just on success, because a raise leaves the lambda
// first. The global restore version is put back so that later tests are unaffected.
int restore_code(const std::string &text) {
  FILE *file = std::tmpfile();
  std::fputs(text.c_str(), file);
  // Besides going back to the start, this is the repositioning C requires between writing and
  // reading the same file.
  std::rewind(file);
  const int saved = g_restore_version;
  g_restore_version = 105;
  int code = 0;
  {
    // The enclosing block ends the stream before fclose, so it does not outlive the file it reads.
    TextModelStream stream(file);
    ms_set_current(&stream);
    code = raised_code([] {
      SplineSurfaceData *h = SplineSurfaceData::restore();
      SplineSurfaceData::destroy(&h);
    });
  }
  g_restore_version = saved;
  std::fclose(file);
  return code;
}

TEST(SplineSurfaceRecord, DamagedRecordsRaiseTheirCodes) {
  // For each direction: the number of distinct knots, then pairs of value and multiplicity. Here
  // that is 2 knots, 0 once and 1 once, for u and again for v. With degree 1 this calls for 2 by 2
  // control points, which the 12 numbers of the next string supply.
  const std::string knots = "2 0 1 1 1 2 0 1 1 1 ";
  const std::string points = "0 0 0 1 0 0 0 1 0 1 1 1 ";
  // Each text differs from the sound one in a single respect, so the code can be traced to that
  // change. The words before the knots are the kind, two degrees, two closures and two flags. A
  // code of -1 accepts any nonzero result.
  struct Bad {
    const char *name;
    std::string text;
    int code;
  } cases[] = {
      {"sound", "polynomial 1 1 open open 0 0 " + knots + points, 0},
      {"unknown word", "surface 1 1 open open 0 0 " + knots + points, 102007},
      {"unknown closure", "polynomial 1 1 open shut 0 0 " + knots + points, 102008},
      {"degree 0", "polynomial 0 1 open open 0 0 " + knots + points, 102001},
      {"bad flags", "polynomial 1 1 open open 9 0 " + knots + points, 102001},
      {"zero multiplicity", "polynomial 1 1 open open 0 0 2 0 0 1 1 2 0 1 1 1 " + points, 102001},
      {"huge counts, short data", "polynomial 1 1 open open 0 0 2 0 1 1 2 2 0 1 1 2 " + points, -1},
  };
  for (const Bad &c : cases) {
    SCOPED_TRACE(c.name);
    const int code = restore_code(c.text);
    if (c.code < 0) {
      EXPECT_NE(code, 0);
    } else {
      EXPECT_EQ(code, c.code);
    }
  }
}

TEST(SplineSurfaceRecord, JournalFormRoundTrips) {
  const char *name = "spline_surface_journal.txt";
  SplineSurfaceData *sphere = sphere_holder();
  {
    // The inner block ends the writer before the reader opens the same file.
    TextWriter writer;
    ASSERT_EQ(writer.open(name), 1);
    journal_write_spline_surface(sphere, &writer);
    journal_write_spline_surface(nullptr, &writer);
  }
  TextReader reader;
  ASSERT_EQ(reader.open(name), 1);
  SplineSurfaceData *back = journal_read_spline_surface(&reader);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(SplineSurfaceData::equals(sphere, back, 0.0), 1);
  // The second read must find the null entry right behind the sphere, which also shows that the
  // first read consumed exactly its own record.
  EXPECT_EQ(journal_read_spline_surface(&reader), nullptr);
  // Closed before the removal, since some platforms refuse to delete an open file.
  reader.close();
  std::remove(name);
  SplineSurfaceData::destroy(&back);
  SplineSurfaceData::destroy(&sphere);
}

}  // namespace

namespace {

// The curve at fixed v runs along u and is open, while the one at fixed u runs around v and
// inherits the periodic closure. Each keeps the surface's own parameter, so point_at takes plain u
// or v values below.
TEST(SplineSurfaceConstruction, IsoCurvesLieOnTheSurface) {
  SplineSurfaceData *h = sphere_holder();
  Interval ru;
  Interval rv;
  surface_ranges(h, ru, rv);
  const double T = rv.length();
  const double u = ru.low + 0.3 * ru.length();
  // A v beyond the periodic range wraps: v_end + 1.5 periods is v_start + 0.5 period.
  SplineCurveData *across = SplineCurveData::from_surface_at_v(h, rv.high + 1.5 * T);
  SplineCurveData *around = SplineCurveData::from_surface_at_u(h, u);
  ASSERT_NE(across, nullptr);
  ASSERT_NE(around, nullptr);
  EXPECT_EQ(around->closure, CLOSURE_PERIODIC);
  EXPECT_EQ(across->closure, CLOSURE_OPEN);
  for (double f : {0.0, 0.25, 0.7}) {
    Point3 p;
    SplineCurveData::point_at(p, ru.low + f * ru.length(), across);
    EXPECT_LT(distance(p, at(h, ru.low + f * ru.length(), rv.low + 0.5 * T)), 1e-9);
    SplineCurveData::point_at(p, rv.low + f * T, around);
    EXPECT_LT(distance(p, at(h, u, rv.low + f * T)), 1e-9);
  }
  // The same iso-curve in the parameter plane: its parameter is v itself, so the point at t is (u,
  // t) and its range equals the v range.
  ParamCurveData *line = ParamCurveData::iso_line_at_u(h, u);
  EXPECT_EQ(line->closure, CLOSURE_PERIODIC);
  Interval rl;
  ParamCurveData::param_range(rl, line);
  EXPECT_DOUBLE_EQ(rl.low, rv.low);
  EXPECT_DOUBLE_EQ(rl.high, rv.high);
  Param2 q;
  ParamCurveData::point_at(q, rv.low + 0.4 * T, line);
  EXPECT_NEAR(q.u, u, 1e-12);
  EXPECT_NEAR(q.v, rv.low + 0.4 * T, 1e-12);
  ParamCurveData::destroy(&line);
  spl_host_curve_holder_destroy(&across);
  spl_host_curve_holder_destroy(&around);
  SplineSurfaceData::destroy(&h);
}

}  // namespace

namespace {

TEST(SplineSurfaceConstruction, RuledSurfaceBetweenTwoCurves) {
  SplineCurveData *a = cubic_holder(1);
  SplineCurveData *b = cubic_holder(0);
  // The lambda returns by value, so lift can be const and nothing refers to the local t
  // afterwards.
  const Transform lift = [] {
    Transform t;
    return transform_make_translation(t, Vector3(0.0, 0.0, 2.0));
  }();
  SplineCurveData::transform(b, &lift);
  // from_two_curves receives the addresses of the holders and may alter them, so the reference
  // points come from copies taken beforehand, after b has been lifted.
  SplineCurveData *ra = SplineCurveData::copy(a);
  SplineCurveData *rb = SplineCurveData::copy(b);
  SplineSurfaceData *h = SplineSurfaceData::from_two_curves(&a, &b);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->closure_u, CLOSURE_OPEN);
  // The rulings run in v from 0 on the first curve to 1 on the second, with u shared by both
  // curves.
  for (double u : {0.0, 0.7, 2.2, 3.0}) {
    Point3 p;
    SplineCurveData::point_at(p, u, ra);
    EXPECT_LT(distance(at(h, u, 0.0), p), 1e-9);
    SplineCurveData::point_at(p, u, rb);
    EXPECT_LT(distance(at(h, u, 1.0), p), 1e-9);
  }
  SplineSurfaceData::destroy(&h);
  // a and b are released in whatever state from_two_curves left them, together with the reference
  // copies.
  for (SplineCurveData **c : {&a, &b, &ra, &rb}) spl_host_curve_holder_destroy(c);
}

}  // namespace
