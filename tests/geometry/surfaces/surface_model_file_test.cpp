// Surface definition fields in model files: every kind, and a null field, saved at each model
// version in each of the three encodings reads back as the same surface; older versions restore
// the defaults of the fields they lack; unknown tags and degenerate records are refused.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "geometry/surfaces/torus_def.h"
#include "model/files/binary_model_stream.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/tagged_model_stream.h"
#include "model/files/text_model_stream.h"
#include "surface_test_support.h"

namespace {

using surface_test::expect_point_near;
using surface_test::expect_vector_near;

// The order counts: version_case_name uses the value as an index into its array of names. A new
// encoding needs a name at the same place there and a case of its own in make_stream.
enum Encoding { ENCODING_TEXT, ENCODING_BINARY, ENCODING_TAGGED };

std::unique_ptr<ModelStream> make_stream(Encoding encoding, FILE *file) {
  switch (encoding) {
    case ENCODING_TEXT:
      return std::make_unique<TextModelStream>(file);
    case ENCODING_BINARY:
      return std::make_unique<BinaryModelStream>(file);
    // ENCODING_TAGGED arrives here. Being the default, it gives every path of the function a
    // stream to return.
    default:
      return std::make_unique<TaggedFileStream>(file);
  }
}

// Writes through one stream over a temporary file, then reads through a fresh one from its start.
class StreamFile {
 public:
  // The versions in force are kept so that the destructor can put them back. They are globals, so
  // a test at version 102 would otherwise leave its version to the tests after it.
  StreamFile(Encoding encoding, int version) : encoding_(encoding), version_(version) {
    file_ = std::tmpfile();
    saved_save_ = g_save_version;
    saved_restore_ = g_restore_version;
  }
  // Teardown runs from the user to the used: the stream stops being current before it is
  // destroyed, and it is destroyed before the FILE it was built over is closed. Without the
  // explicit reset, the member would outlive the fclose, since members are destroyed after this
  // body.
  ~StreamFile() {
    ms_set_current(nullptr);
    stream_.reset();
    std::fclose(file_);
    g_save_version = saved_save_;
    g_restore_version = saved_restore_;
  }
  StreamFile(const StreamFile &) = delete;
  StreamFile &operator=(const StreamFile &) = delete;

  // Call this once, before start_reading. When it returns no stream is current and the file stands
  // at its start. The save version is set before the stream is made, so the stream and the writer
  // both run under it.
  void write(const std::function<void()> &writer) {
    g_save_version = version_;
    stream_ = make_stream(encoding_, file_);
    ms_set_current(stream_.get());
    writer();
    ms_set_current(nullptr);
    // The writing stream is gone before the rewind, so nothing can come through it over the
    // records already written.
    stream_.reset();
    // C allows reading after writing on the same FILE only with a flush or a repositioning between
    // them.
    std::fflush(file_);
    std::rewind(file_);
  }
  // The reading stream stays current until the destructor, so the reads that follow must happen
  // while this object lives. Restored surfaces may outlive it.
  void start_reading() {
    g_restore_version = version_;
    stream_ = make_stream(encoding_, file_);
    ms_set_current(stream_.get());
  }

 private:
  Encoding encoding_;
  int version_;
  FILE *file_;
  std::unique_ptr<ModelStream> stream_;
  int saved_save_ = 0, saved_restore_ = 0;
};

// One surface of each kind, with values away from the plain case: negative radii for sphere and
// torus, a cone whose last two arguments are 0.6 and -0.8 (their squares add to 1), and a mirror
// applied to all but the torus. A field that a record dropped or changed would then show in the
// comparison.
std::vector<std::unique_ptr<SurfaceDef>> sample_surfaces() {
  std::vector<std::unique_ptr<SurfaceDef>> out;
  Transform mirror;
  transform_make_reflection(mirror, Vector3(1, 2, 0));
  const Point3 root(1.5, -2, 0.25);
  // Normalising (0, 3, 4) divides by 5 and gives (0, 0.6, 0.8).
  const Vector3 n = UnitVector3(0, 3, 4);
  auto plane = std::make_unique<PlaneDef>(&root, &n);
  // Perpendicular to the normal but of length 2, so the length of the u axis has to survive the
  // file as well as its direction. It is set before the mirror, which therefore acts on it too.
  plane->u_axis = Vector3(2, 0, 0);
  plane->transform(&mirror);
  out.push_back(std::move(plane));
  auto sphere = std::make_unique<SphereDef>(&root, -2.5);
  sphere->transform(&mirror);
  out.push_back(std::move(sphere));
  const Vector3 axis = UnitVector3(1, 1, 1);
  out.push_back(std::make_unique<TorusDef>(&root, &axis, 4.0, -1.25));
  const UnitVector3 up(0, 0.6, 0.8);
  const Vector3 major(2, 0, 0);
  auto cone = std::make_unique<ConeDef>(&root, &up, &major, 0.5, 0.0, 0.6, -0.8);
  cone->transform(&mirror);
  out.push_back(std::move(cone));
  return out;
}

struct VersionCase {
  Encoding encoding;
  int version;
};

class SurfaceModelFile : public ::testing::TestWithParam<VersionCase> {};

TEST_P(SurfaceModelFile, EveryKindAndANullFieldReadBack) {
  const VersionCase c = GetParam();
  // The same list drives the writing and the reading. Records carry no index here, so they must be
  // restored in the order in which they were saved.
  const std::vector<std::unique_ptr<SurfaceDef>> originals = sample_surfaces();
  StreamFile file(c.encoding, c.version);
  file.write([&] {
    for (const auto &s : originals) surface_def_save(s.get());
    surface_def_save(nullptr);
    ms_write_int(12345);  // a sentinel: every record was read to its end
  });
  file.start_reading();
  for (const auto &original : originals) {
    SCOPED_TRACE(original->kind_name());
    // The caller owns what surface_def_restore returns, hence the unique_ptr.
    std::unique_ptr<SurfaceDef> restored(surface_def_restore());
    // An ASSERT, because the lines below dereference the pointer.
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->kind(), original->kind());
    if (c.version >= MODEL_FILE_VERSION_NAMED_DEFS) {
      EXPECT_EQ(restored->equals(original.get()), 1);
    } else {
      // The fields of later versions come back as their defaults: the same point set, perhaps
      // parametrised otherwise.
      surface_test::expect_same_point_set(*original, *restored);
    }
  }
  // The null field has a record of its own: it reads back as a null pointer and leaves the stream
  // at the sentinel.
  EXPECT_EQ(surface_def_restore(), nullptr);
  EXPECT_EQ(ms_read_int(), 12345);
}

// The side normals of a 100-gon: unit to rounding, and for many of them normalising once more
// moves a component by an ulp. Each comes back bit for bit, so a restored body saves again as it
// was.
TEST_P(SurfaceModelFile, UnitNormalsComeBackBitForBit) {
  const VersionCase c = GetParam();
  constexpr int sides = 100;
  std::vector<std::unique_ptr<PlaneDef>> planes;
  int moved_by_renormalising = 0;
  for (int i = 0; i < sides; ++i) {
    // The half step puts each normal at the middle of a side: i = 0 gives 0.01 pi, and i = 99
    // gives 1.99 pi.
    const double angle = 2.0 * std::numbers::pi * (i + 0.5) / sides;
    const Point3 root(std::cos(angle), std::sin(angle), 0.0);
    // The factor 3 makes the constructor divide by a length near 3, so the components pick up the
    // rounding of a real normalisation.
    const Vector3 n = UnitVector3(std::cos(angle) * 3.0, std::sin(angle) * 3.0, 0.0);
    planes.push_back(std::make_unique<PlaneDef>(&root, &n));
    const UnitVector3 again(n);
    // z is exactly 0 and stays so, which leaves x and y to compare.
    if (again.x != n.x || again.y != n.y) ++moved_by_renormalising;
  }
  // If no normal moved, the test would pass even with a restore that normalises again, and would
  // show nothing.
  ASSERT_GT(moved_by_renormalising, 0) << "the case needs normals that renormalising moves";
  StreamFile file(c.encoding, c.version);
  file.write([&] {
    for (const auto &plane : planes) surface_def_save(plane.get());
  });
  file.start_reading();
  for (const auto &plane : planes) {
    std::unique_ptr<SurfaceDef> restored(surface_def_restore());
    ASSERT_NE(restored, nullptr);
    const UnitVector3 &n = static_cast<const PlaneDef *>(restored.get())->normal;
    // Exact equality on purpose: a tolerance would hide the ulp in question. For the text encoding
    // this also requires enough digits to tell neighbouring doubles apart.
    EXPECT_EQ(n.x, plane->normal.x);
    EXPECT_EQ(n.y, plane->normal.y);
    EXPECT_EQ(n.z, plane->normal.z);
  }
}

// Nine cases: text and binary at each of four versions, and the tagged encoding at 105 alone.
std::vector<VersionCase> version_cases() {
  std::vector<VersionCase> out;
  for (int version : {102, 103, 104, 105}) {
    out.push_back(VersionCase{ENCODING_TEXT, version});
    out.push_back(VersionCase{ENCODING_BINARY, version});
  }
  out.push_back(VersionCase{ENCODING_TAGGED, 105});
  return out;
}

// Gives names such as "text_102". GoogleTest wants them unique and made of letters, digits and
// underscores; they are unique as long as version_cases repeats no pair.
std::string version_case_name(const ::testing::TestParamInfo<VersionCase> &info) {
  const char *names[] = {"text", "binary", "tagged"};
  return std::string(names[info.param.encoding]) + "_" + std::to_string(info.param.version);
}

INSTANTIATE_TEST_SUITE_P(EncodingsAndVersions, SurfaceModelFile,
                         ::testing::ValuesIn(version_cases()), version_case_name);

TEST(SurfaceModelFileVersions, AVersion102PlaneTakesTheDerivedAxisAndSavesItLater) {
  const Point3 root(0, 0, 0);
  const Vector3 n = UnitVector3(0, 0, 1);
  PlaneDef plane(&root, &n);
  plane.u_axis = Vector3(2, 0, 0);  // not written before version 103
  std::unique_ptr<SurfaceDef> old;
  {
    StreamFile file(ENCODING_BINARY, 102);
    file.write([&] { surface_def_save(&plane); });
    file.start_reading();
    old.reset(surface_def_restore());
  }
  const PlaneDef &restored = static_cast<const PlaneDef &>(*old);
  // Length zero stands for an axis that was not given. The plane still evaluates: parameters (1,
  // 2) land on (1, 2, 0), so the axis it derives for the normal (0, 0, 1) is (1, 0, 0).
  EXPECT_EQ(vec3_length(restored.u_axis), 0.0);
  Point3 p;
  const Param2 uv(1, 2);
  expect_point_near(*restored.point_at_param(&p, &uv), Point3(1, 2, 0), 1e-12);
  // Saved again at version 105: the u axis it evaluates with, of length 1.
  std::unique_ptr<SurfaceDef> again;
  {
    StreamFile file(ENCODING_TEXT, 105);
    file.write([&] { surface_def_save(old.get()); });
    file.start_reading();
    again.reset(surface_def_restore());
  }
  expect_vector_near(static_cast<const PlaneDef &>(*again).u_axis, Vector3(1, 0, 0), 1e-15);
}

// The records are written by hand, value by value, since they hold what a sound surface would not
// save. Each bad record gets a fresh file, because a refused restore may stop partway through it.
TEST(SurfaceModelFileVersions, Version102CodesAndUnknownTags) {
  struct Case {
    std::function<void()> write;
    int code;
  };
  const Case cases[] = {
      {[] { ms_write_int(99); }, MSG_SURFACE_KIND_UNKNOWN},
      {[] {
         ms_write_int(SURF_PLANE);
         const Point3 p(0, 0, 0);
         const Vector3 zero(0, 0, 0);
         ms_write_point(&p);
         ms_write_vector(&zero);
       },
       MSG_SURFACE_PLANE_ZERO_NORMAL},
      {[] {
         ms_write_int(SURF_TORUS);
         const Point3 p(0, 0, 0);
         const Vector3 zero(0, 0, 0);
         ms_write_point(&p);
         ms_write_vector(&zero);
         ms_write_double(3);
         ms_write_double(1);
       },
       MSG_SURFACE_TORUS_ZERO_AXIS},
  };
  for (const Case &c : cases) {
    StreamFile file(ENCODING_BINARY, 102);
    file.write(c.write);
    file.start_reading();
    // The delete frees the surface should the restore return one instead of raising.
    EXPECT_EQ(raised_code([] { delete surface_def_restore(); }), c.code);
  }
  // From version 103 the tag is a name, compared byte for byte, and no longer than its buffer.
  {
    StreamFile file(ENCODING_TEXT, 105);
    file.write([] { ms_write_name("Sphere"); });
    file.start_reading();
    EXPECT_EQ(raised_code([] { delete surface_def_restore(); }), MSG_SURFACE_KIND_UNKNOWN);
  }
  {
    StreamFile file(ENCODING_TEXT, 105);
    // Ten characters more than the whole buffer. The expected code is the stream's, not the
    // unknown kind's: the name is refused while it is read, before it is compared with any kind.
    const std::string long_name(SURFACE_KIND_NAME_BUFFER + 10, 's');
    file.write([&] { ms_write_name(long_name.c_str()); });
    file.start_reading();
    EXPECT_EQ(raised_code([] { delete surface_def_restore(); }), MSG_STREAM_TEXT_TOO_LONG);
  }
}

TEST(SurfaceModelFileVersions, AVersion102ConeCarriesItsCodeTwice) {
  const Point3 centre(0, 0, 0);
  const UnitVector3 up(0, 0, 1);
  const Vector3 major(1, 0, 0);
  ConeDef cone(&centre, &up, &major, 1.0, 0.0, 0.6, 0.8);
  StreamFile file(ENCODING_BINARY, 102);
  file.write([&] { surface_def_save(&cone); });
  file.start_reading();
  // The raw integers are read in place of a restore, to pin the layout itself: a reader of version
  // 102 has to take the code twice before it comes to the cone's fields.
  EXPECT_EQ(ms_read_int(), SURF_CONE);
  EXPECT_EQ(ms_read_int(), SURF_CONE);
}

}  // namespace
