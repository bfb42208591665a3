// The surface ruled by the normals of a base surface along a curve: its parametrisation and
// sense, reversal, iso curves, containment, derivatives against finite differences along a
// circle on a sphere, and its model-file and journal records.

#include "geometry/surfaces/normal_ruled_surface_def.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "model/files/binary_model_stream.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/tagged_model_stream.h"
#include "model/files/text_model_stream.h"
#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "spline/curves/param_curve_data.h"
#include "surface_test_support.h"
#include "tests/geometry/curves/param_curve_fixtures.h"
#include "tests/geometry/journal_file.h"

namespace {

using surface_test::expect_point_near;
using surface_test::expect_vector_near;

// The plane z = 0 and the unit-speed line (s, 0, 0) on it.
NormalRuledSurfaceDef line_on_plane() {
  const Point3 origin(0, 0, 0);
  const Vector3 up(0, 0, 1);
  const PlaneDef ground(&origin, &up);
  LineDef line;
  line.set_from_velocity(origin, Vector3(1, 0, 0));
  return NormalRuledSurfaceDef(&line, &ground, nullptr);
}

// The circle of radius sqrt(3) at z = 1 on the sphere of radius 2 about the origin, with a
// parameter curve.
NormalRuledSurfaceDef circle_on_sphere(bool with_param_curve) {
  const Point3 origin(0, 0, 0);
  const SphereDef sphere(&origin, 2.0);
  const Point3 centre(0, 0, 1);
  const UnitVector3 axis(0, 0, 1);
  // On the sphere of radius 2 a circle at height 1 has radius sqrt(2 * 2 - 1 * 1) = sqrt(3).
  const Vector3 major(std::sqrt(3.0), 0, 0);
  const EllipseDef circle(&centre, &axis, &major, 1.0);
  if (!with_param_curve) return NormalRuledSurfaceDef(&circle, &sphere, nullptr);
  const ParamCurveDef image(param_curve_fixture::segment(0.0, 0.5, 6.0, 0.5, 0.0, 6.0), 1e-5,
                            &sphere);
  return NormalRuledSurfaceDef(&circle, &sphere, &image);
}

Point3 at(const SurfaceDef &s, double u, double v) { return surface_test::at(s, u, v); }

// h is the full parameter distance between a and b, so the central differences pass 2 * h.
Vector3 difference(const Point3 &a, const Point3 &b, double h) {
  return Vector3((a.x - b.x) / h, (a.y - b.y) / h, (a.z - b.z) / h);
}

}  // namespace

// A point is the curve's point plus v times the curve's speed along the base normal. For (2, 3)
// that is (2, 0, 0) + 3 * (0, 0, 1) = (2, 0, 3).
TEST(NormalRuledSurfaceDef, LineOnAPlane) {
  NormalRuledSurfaceDef s = line_on_plane();
  expect_point_near(at(s, 2, 3), Point3(2, 0, 3), 1e-15);
  Vector3 d1[2];
  const Param2 uv(2, 3);
  s.evaluate(&uv, nullptr, d1, nullptr);
  expect_vector_near(d1[0], Vector3(1, 0, 0), 1e-15);
  expect_vector_near(d1[1], Vector3(0, 0, 1), 1e-15);
  const Point3 p(2, 0, 0);
  UnitVector3 n;
  s.normal_at_point(&n, &p, nullptr);
  // The normal is the cross product of the derivatives along u and v: (1, 0, 0) x (0, 0, 1) = (0,
  // -1, 0).
  expect_vector_near(n, Vector3(0, -1, 0), 1e-15);
  EXPECT_EQ(s.is_left_handed(), 0);
  // Through the base defaults: the point alone, and the normal from first derivatives.
  Point3 q;
  s.point_at_param(&q, &uv);
  expect_point_near(q, Point3(2, 0, 3), 1e-15);
  s.normal_at_param(&n, &uv);
  expect_vector_near(n, Vector3(0, -1, 0), 1e-15);
  Interval v;
  s.v_range(&v, nullptr);
  // The v range is the single value 0 although evaluation accepts other v, in step with
  // containment, which admits only the curve itself.
  EXPECT_EQ(v.low, 0.0);
  EXPECT_EQ(v.high, 0.0);
  EXPECT_EQ(s.is_periodic_v(), 0);
  EXPECT_EQ(s.kind(), SURF_NORMAL_RULED);
}

// Reversed, the rulings stay and the normal turns; a reversed copy leaves its source alone.
TEST(NormalRuledSurfaceDef, ReverseKeepsThePointsAndTurnsTheNormal) {
  const NormalRuledSurfaceDef source = line_on_plane();
  NormalRuledSurfaceDef reversed;
  source.reversed_copy(&reversed);
  // The same parameters give the same point, so the turned normal no longer agrees with the cross
  // product of the derivatives; is_left_handed has to report this.
  expect_point_near(at(reversed, 2, 3), Point3(2, 0, 3), 1e-15);
  const Point3 p(2, 0, 0);
  UnitVector3 n;
  reversed.normal_at_point(&n, &p, nullptr);
  expect_vector_near(n, Vector3(0, 1, 0), 1e-15);
  EXPECT_EQ(reversed.is_left_handed(), 1);
  // The base surface of the source must still face up; a reversal that reached it through the copy
  // would show here.
  source.base_surface()->normal_at_point(&n, &p, nullptr);
  expect_vector_near(n, Vector3(0, 0, 1), 1e-15);
  EXPECT_EQ(source.is_left_handed(), 0);
}

TEST(NormalRuledSurfaceDef, IsoCurves) {
  const NormalRuledSurfaceDef s = line_on_plane();
  std::unique_ptr<CurveDef> along(s.iso_curve_at_v(0.0));
  ASSERT_NE(along, nullptr);
  EXPECT_EQ(along->equals(s.curve()), 1);
  // Only v = 0 has a curve to return, the base curve. The temporary unique_ptr frees the result
  // should one come back after all.
  EXPECT_EQ(std::unique_ptr<CurveDef>(s.iso_curve_at_v(0.5)), nullptr);
  // A base curve of speed 2: the ruling's parameter runs at 2 units of length per unit.
  const Point3 origin(0, 0, 0);
  const Vector3 up(0, 0, 1);
  const PlaneDef ground(&origin, &up);
  LineDef fast;
  fast.set_from_velocity(origin, Vector3(0, 2, 0));
  const NormalRuledSurfaceDef ruled(&fast, &ground, nullptr);
  // At u = 1.5 the fast line is at (0, 3, 0). The ruling's direction is the normal times the speed
  // 2, so one unit of its parameter leads to (0, 3, 2).
  std::unique_ptr<CurveDef> ruling(ruled.iso_curve_at_u(1.5));
  ASSERT_NE(ruling, nullptr);
  Point3 a, b;
  ruling->point_at(&a, 0.0, 0, 0);
  ruling->point_at(&b, 1.0, 0, 0);
  expect_point_near(a, Point3(0, 3, 0), 1e-14);
  expect_point_near(b, Point3(0, 3, 2), 1e-14);
}

TEST(NormalRuledSurfaceDef, ContainsOnlyTheCurve) {
  const NormalRuledSurfaceDef s = line_on_plane();
  // This point is the surface's own point at (2, 0.5), yet it is refused because it is off the
  // curve.
  const Point3 on_ruling(2, 0, 0.5);
  EXPECT_EQ(s.contains_point(&on_ruling, 1e-9, nullptr, nullptr), 0);
  const Point3 on_curve(2, 0, 0);
  // Starts with values that a hit has to overwrite.
  Param2 uv(7, 7);
  EXPECT_EQ(s.contains_point(&on_curve, 1e-9, nullptr, &uv), 1);
  EXPECT_NEAR(uv.u, 2.0, 1e-12);
  EXPECT_EQ(uv.v, 0.0);
}

// Along a circle on a sphere, with and without the parameter curve's guesses: Su and Sv against
// central differences of P on the curve and off it, and the second derivatives at t = 0 against
// differences of the first.
TEST(NormalRuledSurfaceDef, DerivativesAgainstFiniteDifferences) {
  for (bool with_param_curve : {false, true}) {
    SCOPED_TRACE(with_param_curve);
    const NormalRuledSurfaceDef s = circle_on_sphere(with_param_curve);
    // Central differences err by about h squared, 1e-10, plus rounding near 1e-11, which leaves
    // room under the 1e-8 allowed below.
    constexpr double h = 1e-5;
    for (double u : {0.3, 2.0, 4.5}) {
      // Off the curve the u derivative also contains the turning of the normal. On this sphere the
      // normal is the curve point divided by 2, so at t = 0.4 the circle grows by 1 + 0.4 *
      // sqrt(3) / 2 = 1.35, and its derivative with it.
      for (double t : {0.0, 0.4, -0.25}) {
        SCOPED_TRACE(u);
        SCOPED_TRACE(t);
        const Param2 uv(u, t);
        Vector3 d1[2];
        s.evaluate(&uv, nullptr, d1, nullptr);
        expect_vector_near(d1[0], difference(at(s, u + h, t), at(s, u - h, t), 2 * h), 1e-8);
        expect_vector_near(d1[1], difference(at(s, u, t + h), at(s, u, t - h), 2 * h), 1e-8);
      }
      const Param2 uv(u, 0.0);
      Vector3 d1[2], d2[3], ahead[2], behind[2], up[2], down[2];
      s.evaluate(&uv, nullptr, d1, d2);
      const Param2 uv_ahead(u + h, 0.0), uv_behind(u - h, 0.0), uv_up(u, h), uv_down(u, -h);
      s.evaluate(&uv_ahead, nullptr, ahead, nullptr);
      s.evaluate(&uv_behind, nullptr, behind, nullptr);
      s.evaluate(&uv_up, nullptr, up, nullptr);
      s.evaluate(&uv_down, nullptr, down, nullptr);
      const Point3 o(0, 0, 0);
      Point3 a, b, c, d;
      // difference takes points, so each derivative vector is hung on the origin to become one.
      point3_add_vec(a, o, ahead[0]);
      point3_add_vec(b, o, behind[0]);
      point3_add_vec(c, o, up[0]);
      point3_add_vec(d, o, down[0]);
      // The order in d2 is uu, uv, vv: the first compares the u derivative ahead and behind in u,
      // the second compares the same derivative up and down in v.
      expect_vector_near(d2[0], difference(a, b, 2 * h), 1e-6);
      expect_vector_near(d2[1], difference(c, d, 2 * h), 1e-6);
      // The rulings are straight and run evenly in t, so the second derivative along them is
      // exactly zero and gets no tolerance.
      expect_vector_near(d2[2], Vector3(0, 0, 0), 0.0);
    }
  }
}

namespace {

enum Encoding { ENCODING_TEXT, ENCODING_BINARY, ENCODING_TAGGED };

std::unique_ptr<ModelStream> make_stream(Encoding encoding, FILE *file) {
  switch (encoding) {
    case ENCODING_TEXT:
      return std::make_unique<TextModelStream>(file);
    case ENCODING_BINARY:
      return std::make_unique<BinaryModelStream>(file);
    // Covers ENCODING_TAGGED; as the default branch it also makes every path return a stream.
    default:
      return std::make_unique<TaggedFileStream>(file);
  }
}

// Saves with surface_def_save at the version and reads the field back in the same encoding.
std::unique_ptr<SurfaceDef> model_file_round_trip(const SurfaceDef &def, Encoding encoding,
                                                  int version) {
  // The versions are globals shared by all tests, so both are put back before returning. The
  // function has no early exit between, which is what keeps that true.
  const int saved_save = g_save_version, saved_restore = g_restore_version;
  FILE *file = std::tmpfile();
  g_save_version = version;
  {
    std::unique_ptr<ModelStream> out = make_stream(encoding, file);
    // surface_def_save takes no stream and writes to the current one. The current stream is
    // cleared again before the block destroys it, so no dangling pointer stays behind.
    ms_set_current(out.get());
    surface_def_save(&def);
    ms_set_current(nullptr);
  }
  std::fflush(file);
  // One FILE serves both directions; C requires a flush or a repositioning between writing and
  // reading, and the reader has to start at the beginning.
  std::rewind(file);
  // Must equal the version used for saving, or the reader would expect another record layout.
  g_restore_version = version;
  std::unique_ptr<SurfaceDef> restored;
  {
    std::unique_ptr<ModelStream> in = make_stream(encoding, file);
    ms_set_current(in.get());
    restored.reset(surface_def_restore());
    ms_set_current(nullptr);
  }
  std::fclose(file);
  g_save_version = saved_save;
  g_restore_version = saved_restore;
  return restored;
}

// Returns void because the fatal gtest assertions need it. They leave only this function, so the
// callers go on to their next case and to their own cleanup.
void expect_same_fields(const SurfaceDef *restored, const NormalRuledSurfaceDef &original) {
  ASSERT_NE(restored, nullptr);
  ASSERT_EQ(restored->kind(), SURF_NORMAL_RULED);
  // The cast relies on the kind asserted just above.
  const auto *r = static_cast<const NormalRuledSurfaceDef *>(restored);
  EXPECT_EQ(r->curve()->equals(original.curve()), 1);
  EXPECT_EQ(r->base_surface()->equals(original.base_surface()), 1);
  EXPECT_EQ(r->flipped(), original.flipped());
  // A missing parameter curve must come back missing, and the comparisons below would dereference
  // null.
  if (original.param_curve() == nullptr) {
    EXPECT_EQ(r->param_curve(), nullptr);
    return;
  }
  ASSERT_NE(r->param_curve(), nullptr);
  EXPECT_EQ(r->param_curve()->is_reversed(), original.param_curve()->is_reversed());
  // Compared without tolerance: each encoding, text included, has to bring the double back
  // exactly.
  EXPECT_EQ(r->param_curve()->fit_tolerance(), original.param_curve()->fit_tolerance());
  EXPECT_EQ(ParamCurveData::equals(r->param_curve()->spline(), original.param_curve()->spline(),
                                   0.0),
            1);
}

// Flipped, with a reversed parameter curve, and without one.
std::vector<NormalRuledSurfaceDef> record_cases() {
  std::vector<NormalRuledSurfaceDef> out;
  out.push_back(circle_on_sphere(true));
  out.back().reverse();
  NormalRuledSurfaceDef reversed_image = circle_on_sphere(true);
  // param_curve() hands out a pointer to const, hence the cast. Only the image is reversed and the
  // surface stays unflipped, the converse of the first case, so a record that confused the two
  // senses would be noticed.
  const_cast<ParamCurveDef *>(reversed_image.param_curve())->reverse();
  out.push_back(reversed_image);
  out.push_back(circle_on_sphere(false));
  return out;
}

}  // namespace

TEST(NormalRuledSurfaceDef, ModelFileRoundTrips) {
  struct Case {
    const char *name;
    Encoding encoding;
    int version;
  } cases[] = {
      {"text 102", ENCODING_TEXT, 102},     {"binary 102", ENCODING_BINARY, 102},
      {"text 105", ENCODING_TEXT, 105},     {"binary 105", ENCODING_BINARY, 105},
      {"tagged 105", ENCODING_TAGGED, 105},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    // The vector returned by record_cases() lives until the loop ends, so the reference stays
    // valid.
    for (const NormalRuledSurfaceDef &original : record_cases()) {
      const std::unique_ptr<SurfaceDef> restored =
          model_file_round_trip(original, k.encoding, k.version);
      expect_same_fields(restored.get(), original);
    }
  }
}

TEST(NormalRuledSurfaceDef, JournalRoundTrip) {
  for (const NormalRuledSurfaceDef &original : record_cases()) {
    JournalFile file;
    surface_def_journal_write(file.writer(), &original);
    // The restored surface comes back through the pointer as a raw object that this test owns.
    SurfaceDef *restored = nullptr;
    surface_def_restore_text(file.reader(), &restored);
    expect_same_fields(restored, original);
    // Reached even when a fatal assertion ended the comparison; deleting null is harmless.
    delete restored;
  }
}
