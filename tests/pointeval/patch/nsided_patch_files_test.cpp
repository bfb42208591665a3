// The model-file record and journal text of n-sided patches: every side kind back equal in every
// encoding and version, the same bytes when saved again, and damaged records refused with their
// codes, the model untouched.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/spline_surface.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "model/files/model_file_version.h"
#include "pointeval/patch/nsided_patch.h"
#include "pointeval/patch/nsided_patch_files.h"
#include "pointeval/patch/patch_side_kinds.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "spline/surfaces/spline_surface_data.h"
#include "tests/geometry/curves/param_curve_fixtures.h"
#include "tests/geometry/def_pair_holder.h"
#include "tests/geometry/entities/entity_save_test_support.h"
#include "tests/geometry/journal_file.h"
#include "tests/pointeval/patch/nsided_patch_fixtures.h"
#include "tests/pointeval/pointeval_fixtures.h"
#include "tests/support/pool_counts.h"
#include "tests/support/raised_code.h"
#include "tests/support/sanitized_build.h"

int g_type_patch_pair_holder = TYPE_CODE_UNREGISTERED;

struct PatchPairTraits {
  using Def = SurfaceDef;
  static constexpr const char *k_class_name = "NSidedPatchPairHolderTest";
  static constexpr int *k_type_code = &g_type_patch_pair_holder;
  static void save(const SurfaceDef *def) { surface_def_save(def); }
  static SurfaceDef *restore() { return surface_def_restore(); }
  static SurfaceDef *clone(const SurfaceDef *def) { return surface_def_clone(def); }
};

using PatchPairHolder = DefPairHolder<PatchPairTraits>;

DEF_PAIR_HOLDER_DEFINE(PatchPairHolder);

namespace {

using entity_save_test::encoding_test_name;
using entity_save_test::k_encodings;
using entity_save_test::restore_one;
using entity_save_test::save_one;
using namespace nsided_fixture;

constexpr double FIT_TOLERANCE = 1e-3;

// A spherical triangle whose sides all carry a negative radius (the ribbon normal points inwards).
std::unique_ptr<NSidedPatch> inward_spherical_triangle() {
  auto patch = std::make_unique<NSidedPatch>(3);
  const Point3 p[3] = {on_sphere(0.6, 0.0), on_sphere(0.7, 2.1), on_sphere(0.55, 4.2)};
  for (int k = 0; k < 3; ++k) {
    double angle = 0.0;
    const EllipseDef arc = great_circle(p[k], p[(k + 1) % 3], &angle);
    EXPECT_NE(patch->set_side_kind2(k, &arc, 0.0, angle, 1, 0, nullptr, 0.75), nullptr);
  }
  return patch;
}

// A quadrilateral in the parameter plane of a spline cylinder, kind-0 sides, one reversed.
std::unique_ptr<NSidedPatch> cylinder_patch() {
  const SplineSurfaceDef cylinder(pointeval_fixture::spline_cylinder(1.0));
  std::unique_ptr<SurfaceAdaptor> adaptor(make_surface_adaptor(&cylinder, nullptr));
  const ParamBox &box = adaptor->box;
  const auto at = [&](double fu, double fv) {
    return Param2(box.u.low + fu * (box.u.high - box.u.low), box.v.low + fv * (box.v.high - box.v.low));
  };
  const Param2 hole[4] = {at(0.3, 0.2), at(0.7, 0.25), at(0.65, 0.45), at(0.35, 0.4)};
  auto patch = std::make_unique<NSidedPatch>(4);
  for (int k = 0; k < 4; ++k) {
    const Param2 &a = hole[k], &b = hole[(k + 1) % 4];
    ParamCurveDef side = k == 2 ? ParamCurveDef(param_curve_fixture::segment(b.u, b.v, a.u, a.v, 0.0, 1.0),
                                                0.0, &cylinder)
                                : ParamCurveDef(param_curve_fixture::segment(a.u, a.v, b.u, b.v, 0.0, 1.0),
                                                0.0, &cylinder);
    if (k == 2) side.reverse();
    EXPECT_NE(patch->set_side_kind0(k, &side, k % 2, nullptr, 1.0), nullptr);
  }
  return patch;
}

struct PatchCase {
  const char *name;
  std::unique_ptr<NSidedPatch> (*make)();
};

const PatchCase k_patches[] = {
    {"straight sides round a skew pentagon", [] { return skew_line_patch(skew_polygon(5)); }},
    {"arcs with an apex and a reversed arc", [] { return spherical_patch(4, 1, 2); }},
    {"arcs of negative radius", inward_spherical_triangle},
    {"parameter curves on a cylinder", cylinder_patch},
};

// The patch after a fit, the first field of a holder.
SplineSurfaceDef *fitted(std::unique_ptr<NSidedPatch> patch) {
  int count = 0;
  patch->fit_spline(FIT_TOLERANCE, &count, 0, -1.0);
  return new SplineSurfaceDef(patch.release());
}

const NSidedPatch *patch_of(const SurfaceDef *def) {
  const auto *surface = dynamic_cast<const SplineSurfaceDef *>(def);
  if (surface == nullptr) return nullptr;
  return dynamic_cast<const NSidedPatch *>(surface->implementation());
}

void expect_equal_sides(const PatchSide *a, const PatchSide *b) {
  EXPECT_EQ(a->factor, b->factor);
  EXPECT_EQ(a->has_axis(), b->has_axis());
  if (const auto *s = dynamic_cast<const PatchSideKind1 *>(a)) {
    const auto *t = dynamic_cast<const PatchSideKind1 *>(b);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(s->ribbon_normal.x, t->ribbon_normal.x);
    EXPECT_EQ(s->ribbon_normal.y, t->ribbon_normal.y);
    EXPECT_EQ(s->ribbon_normal.z, t->ribbon_normal.z);
    EXPECT_EQ(s->range_low, t->range_low);
    EXPECT_EQ(s->range_high, t->range_high);
  } else if (const auto *s = dynamic_cast<const PatchSideKind2 *>(a)) {
    const auto *t = dynamic_cast<const PatchSideKind2 *>(b);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(s->range_low, t->range_low);
    EXPECT_EQ(s->range_high, t->range_high);
    EXPECT_EQ(s->radius, t->radius);
    EXPECT_EQ(s->has_apex, t->has_apex);
    EXPECT_EQ(separation(s->apex, t->apex), 0.0);
  } else {
    const auto *k0 = dynamic_cast<const PatchSideKind0 *>(a);
    const auto *t0 = dynamic_cast<const PatchSideKind0 *>(b);
    ASSERT_NE(k0, nullptr);
    ASSERT_NE(t0, nullptr);
    EXPECT_EQ(k0->curve->is_reversed(), t0->curve->is_reversed());
  }
}

// Equal sides, the same surface on the n-gon and within the fit tolerance beyond it.
void expect_same_patch(const NSidedPatch &a, const NSidedPatch &b) {
  ASSERT_EQ(a.n_sides, b.n_sides);
  EXPECT_STREQ(b.class_name(), NSIDED_PATCH_CLASS_NAME);
  for (int k = 0; k < a.n_sides; ++k) {
    SCOPED_TRACE(k);
    expect_equal_sides(a.sides[k], b.sides[k]);
  }
  ASSERT_EQ(a.spline != nullptr, b.spline != nullptr);
  if (a.spline != nullptr) {
    EXPECT_EQ(a.fit_option, b.fit_option);
  }
  for (int k = 0; k < a.n_sides; ++k)
    for (double scale : {0.3, 0.9, 1.15}) {
      if (scale > 1.0 && a.spline == nullptr) continue;
      const Param2 side_point = on_domain_side(a, k, 0.4);
      const Param2 uv(scale * side_point.u, scale * side_point.v);
      Point3 p, q;
      a.evaluate(&uv, &p, nullptr, nullptr);
      b.evaluate(&uv, &q, nullptr, nullptr);
      EXPECT_LT(separation(p, q), scale < 1.0 ? 1e-12 : FIT_TOLERANCE) << uv.u << " " << uv.v;
    }
}

class NSidedPatchFiles : public entity_save_test::EntitySaveTest {
 protected:
  std::string save_holder(SurfaceDef *first) {
    auto *holder = new PatchPairHolder;
    holder->first = first;
    return save_one(holder, GetParam().text);
  }
};

TEST_P(NSidedPatchFiles, EverySideKindComesBackAndSavesToTheSameBytes) {
  const int version = 100 + GetParam().minor;
  for (const PatchCase &c : k_patches) {
    SCOPED_TRACE(c.name);
    SplineSurfaceDef *surface = fitted(c.make());
    const NSidedPatch *original = patch_of(surface);
    // A spline surface handle reads an implementation without spline back as no surface: every
    // patch here must fit.
    ASSERT_NE(original->spline, nullptr);
    const std::string bytes = save_holder(surface);
    const auto *back = static_cast<const PatchPairHolder *>(restore_one(bytes, GetParam().text));
    ASSERT_NE(back, nullptr);
    if (version < MODEL_FILE_VERSION_NAMED_DEFS) {
      // The approximating spline alone, point for point.
      const auto *spline = dynamic_cast<const SplineSurfaceDef *>(back->first);
      ASSERT_NE(spline, nullptr);
      ASSERT_NE(spline->spline(), nullptr);
      const Param2 uv(0.1, -0.2);
      Point3 p, q;
      SplineSurfaceData::point_at(p, uv, original->spline);
      SplineSurfaceData::point_at(q, uv, spline->spline());
      EXPECT_LT(separation(p, q), 1e-14);
      continue;
    }
    const NSidedPatch *restored = patch_of(back->first);
    ASSERT_NE(restored, nullptr);
    expect_same_patch(*original, *restored);
    // An ellipse read back has its axes made unit again, so the first record of an arc side may
    // differ in the last digit; from the restored patch on, saving repeats itself byte for byte.
    const std::string again = save_holder(surface_def_clone(back->first));
    const auto *third = static_cast<const PatchPairHolder *>(restore_one(again, GetParam().text));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(save_holder(surface_def_clone(third->first)), again);
  }
}

TEST_P(NSidedPatchFiles, AFileCutAnywhereIsRefused) {
  const std::string bytes = save_holder(fitted(planar_square()));
  const std::size_t step = static_cast<std::size_t>(sanitized_sample_count(10) > 1 ? 1 : 7);
  const auto live = pool_live_elements();
  for (std::size_t length = 0; length < bytes.size(); length += step) {
    SCOPED_TRACE(length);
    ModelObject *back = nullptr;
    const int code = raised_code([&] { back = restore_one(bytes.substr(0, length), GetParam().text); });
    EXPECT_TRUE(code != 0 || back == nullptr);
    EXPECT_EQ(pool_live_elements(), live);
  }
}

TEST_P(NSidedPatchFiles, APatchThatCannotBeFittedAgainIsRefusedAndTheModelKept) {
  // The inward triangle is given a spline unmeasured on a 9 by 9 grid; its record then asks for
  // the default fit (grid 0), which no grid within the attempt limit achieves, for a grid
  // beyond the limit, or for a grid with a deviation no fit saves.
  const struct {
    const char *name;
    int grid;
    double deviation;
    int code;
  } cases[] = {
      {"the default fit fails", 0, 0.0, MSG_PATCH_APPROXIMATION_FAILED},
      {"a grid beyond the limit", NSIDED_PATCH_GRID_LIMIT + 1, 0.0, MSG_STREAM_BAD_REAL},
      {"a grid of 10^9", 1000000000, 0.0, MSG_STREAM_BAD_REAL},
      {"a negative deviation beside a grid", 9, -1.0, MSG_STREAM_BAD_REAL},
  };
  // Older versions write the patch as its spline alone, which needs no fit.
  if (100 + GetParam().minor < MODEL_FILE_VERSION_NAMED_DEFS) return;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The failing fit runs every attempt and reads nothing: the latest version of each encoding
    // shows it.
    if (c.code == MSG_PATCH_APPROXIMATION_FAILED && GetParam().minor != 5) continue;
    auto patch = inward_spherical_triangle();
    int count = 9;
    ASSERT_NE(patch->fit_spline(FIT_TOLERANCE, &count, 0, 0.0), nullptr);
    patch->fit_option = c.grid;
    patch->fit_tolerance = c.deviation;
    const std::string bytes = save_holder(new SplineSurfaceDef(patch.release()));
    const auto live = pool_live_elements();
    ModelObject *back = nullptr;
    EXPECT_EQ(raised_code([&] { back = restore_one(bytes, GetParam().text); }), c.code);
    EXPECT_EQ(back, nullptr);
    EXPECT_EQ(pool_live_elements(), live);
  }
}

// A face's surface entity on a patch: the record the restore of a model reads. With
// MODEL_FILE_SEED_DIR set, its files are kept there for the fuzzed restore.
TEST_P(NSidedPatchFiles, ASurfaceEntityOnAPatchComesBack) {
  const std::unique_ptr<SplineSurfaceDef> surface(fitted(spherical_patch(5, 1, 2)));
  const std::string bytes = save_one(new SplineSurface(surface.get()), GetParam().text);
  if (const char *dir = std::getenv("MODEL_FILE_SEED_DIR")) {
    std::string name = std::string(GetParam().name) + "_nsided_patch_surface";
    for (char &ch : name) ch = ch == ' ' ? '_' : ch;
    std::ofstream(std::string(dir) + "/" + name, std::ios::binary) << bytes;
  }
  const auto *back = dynamic_cast<const SplineSurface *>(restore_one(bytes, GetParam().text));
  ASSERT_NE(back, nullptr);
  const int version = 100 + GetParam().minor;
  if (version < MODEL_FILE_VERSION_NAMED_DEFS) return;  // written as its spline alone
  const NSidedPatch *restored = patch_of(back->spline_definition());
  ASSERT_NE(restored, nullptr);
  expect_same_patch(*patch_of(surface.get()), *restored);
}

INSTANTIATE_TEST_SUITE_P(Encodings, NSidedPatchFiles, ::testing::ValuesIn(k_encodings),
                         encoding_test_name);

// The text model file with the patch's side count, or its first side's kind, replaced.
std::string with_token_after_name(const std::string &bytes, int skip, const std::string &token) {
  std::size_t at = bytes.find(NSIDED_PATCH_CLASS_NAME);
  EXPECT_NE(at, std::string::npos);
  at += std::string(NSIDED_PATCH_CLASS_NAME).size();
  for (int i = 0; i <= skip; ++i) {
    while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    if (i == skip) break;
    while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
  }
  std::size_t end = at;
  while (end < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[end]))) ++end;
  return bytes.substr(0, at) + token + bytes.substr(end);
}

// The whole text of the reader's file, the reader left at its start.
std::string all_text(TextReader *reader) {
  std::string text;
  for (int c = std::fgetc(reader->file); c != EOF; c = std::fgetc(reader->file))
    text.push_back(static_cast<char>(c));
  std::rewind(reader->file);
  return text;
}

class NSidedPatchDamagedFile : public entity_save_test::EntitySaveTest {};

TEST_P(NSidedPatchDamagedFile, BadSideCountsAndKindsRaiseTheirCodes) {
  auto *holder = new PatchPairHolder;
  holder->first = fitted(planar_square());
  const std::string bytes = save_one(holder, 1);
  ASSERT_EQ(with_token_after_name(bytes, 0, "4"), bytes) << bytes;
  const struct {
    const char *name;
    int skip;
    const char *token;
    int code;
  } cases[] = {
      {"n of -1", 0, "-1", MSG_PATCH_TOO_FEW_SIDES},
      {"n of 0", 0, "0", MSG_PATCH_TOO_FEW_SIDES},
      {"n of 2", 0, "2", MSG_PATCH_TOO_FEW_SIDES},
      {"n of 10^9", 0, "1000000000", MSG_PATCH_TOO_MANY_SIDES},
      {"n one beyond the limit of 64", 0, "65",
       MSG_PATCH_TOO_MANY_SIDES},
      {"side kind 3", 1, "3", MSG_PATCH_SIDE_KIND_UNKNOWN},
      {"side kind -1", 1, "-1", MSG_PATCH_SIDE_KIND_UNKNOWN},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto live = pool_live_elements();
    ModelObject *back = nullptr;
    const int code = raised_code([&] { back = restore_one(with_token_after_name(bytes, c.skip, c.token), 1); });
    EXPECT_EQ(back, nullptr);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(pool_live_elements(), live);
  }
}

INSTANTIATE_TEST_SUITE_P(Text, NSidedPatchDamagedFile, ::testing::Values(k_encodings[0]),
                         encoding_test_name);

TEST(NSidedPatchJournal, EverySideKindReadsBackAndWritesTheSameText) {
  for (const PatchCase &c : k_patches) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<SplineSurfaceDef> surface(fitted(c.make()));
    JournalFile file, again;
    surface_def_journal_write(file.writer(), surface.get());
    TextReader *reader = file.reader();
    const std::string text = all_text(reader);
    SurfaceDef *read = nullptr;
    surface_def_restore_text(reader, &read);
    std::unique_ptr<SurfaceDef> restored(read);
    const NSidedPatch *back = patch_of(restored.get());
    ASSERT_NE(back, nullptr);
    expect_same_patch(*patch_of(surface.get()), *back);
    // As in the model file, arcs settle after one reading.
    surface_def_journal_write(again.writer(), restored.get());
    TextReader *again_reader = again.reader();
    const std::string again_text = all_text(again_reader);
    read = nullptr;
    surface_def_restore_text(again_reader, &read);
    std::unique_ptr<SurfaceDef> third(read);
    ASSERT_NE(third, nullptr);
    JournalFile last;
    surface_def_journal_write(last.writer(), third.get());
    EXPECT_EQ(all_text(last.reader()), again_text);
  }
}

TEST(NSidedPatchJournal, BadSideCountsAndKindsRaiseTheirCodes) {
  const struct {
    const char *text;
    int code;
  } cases[] = {
      {" n-sided patch with sides -1 ", MSG_PATCH_TOO_FEW_SIDES},
      {" n-sided patch with sides 0 ", MSG_PATCH_TOO_FEW_SIDES},
      {" n-sided patch with sides 2 ", MSG_PATCH_TOO_FEW_SIDES},
      {" n-sided patch with sides 1000000000 ", MSG_PATCH_TOO_MANY_SIDES},
      {" n-sided patch with sides 3 kind 7 factor 1 ", MSG_PATCH_SIDE_KIND_UNKNOWN},
      {" n-sided patch with sides 3 kind 1 factor ", MSG_REPLAY_BAD_INPUT},
      {" n-sided patch with ", MSG_REPLAY_BAD_INPUT},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    JournalFile file;
    TextReader *reader = file.reader_of(c.text);
    EXPECT_EQ(raised_code([&] { delete nsided_patch_make_from_text(reader); }), c.code);
  }
}

}  // namespace
