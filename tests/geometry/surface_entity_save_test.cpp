// Saved records of the surface entities: every kind saved at every model version in every
// encoding restores as the same surface with its use count, and saves again to the same bytes;
// degenerate records are refused.

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "geometry/cone_surface.h"
#include "geometry/plane_surface.h"
#include "geometry/sphere_surface.h"
#include "geometry/torus_surface.h"
#include "model/change_step.h"
#include "model/model_file.h"
#include "model/model_file_version.h"
#include "model/model_stream_facade.h"
#include "model/recount_uses.h"
#include "runtime/named_option.h"
#include "surface_test_support.h"

namespace {

using surface_test::code_raised_by;

// Saves surface entities to temporary files, restores them and compares the results, once for each
// row of encodings. SetUp puts the row's version and binary form into global save settings and
// opens the change step in which the entities are made; TearDown ends the step and puts the
// settings back. The text flag is not global: it is passed to each save and restore and must be
// the same in both, or the bytes are read in the wrong form. round_trip carries the comparison,
// while the degenerate cases expect the restore to raise a code.
struct Encoding {
  const char *name;
  int text;
  int minor;  // of major 1
  int untagged_binary;
};

// Only the last row clears untagged_binary, so the tagged form is tried at 105 alone.
const Encoding k_encodings[] = {
    {"text 105", 1, 5, 1},   {"text 104", 1, 4, 1},   {"text 103", 1, 3, 1},
    {"text 102", 1, 2, 1},   {"binary 105", 0, 5, 1}, {"binary 104", 0, 4, 1},
    {"binary 103", 0, 3, 1}, {"binary 102", 0, 2, 1}, {"tagged 105", 0, 5, 0},
};

std::string file_bytes(FILE *file) {
  std::string bytes;
  // Saving leaves the position at the end of the file, so reading without this would give nothing.
  std::rewind(file);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    bytes.append(buffer, n);
  return bytes;
}

std::string save_one(ModelObject *object, int text) {
  FILE *file = std::tmpfile();
  EXPECT_EQ(save_object(file, text, object), 1);
  // Read before the close, because a temporary file is deleted when it is closed.
  std::string bytes = file_bytes(file);
  std::fclose(file);
  return bytes;
}

ModelObject *restore_one(const std::string &bytes, int text) {
  FILE *file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  // Going from writing to reading on one stream needs a repositioning in between; this also takes
  // the restore to the first byte.
  std::rewind(file);
  ModelObject *object = restore_object(file, text);
  std::fclose(file);
  return object;
}

// Every object made inside one open step, discarded with it.
class SurfaceEntitySave : public ::testing::TestWithParam<Encoding> {
 protected:
  void SetUp() override {
    // Clears steps that an earlier test may have left open, so that the step begun below is the
    // only one.
    change_abort_open_steps();
    set_save_version(1, GetParam().minor);
    opt_save_untagged_binary.set_int(GetParam().untagged_binary);
    g_recount_uses = 0;
    change_step_begin(0);
  }
  void TearDown() override {
    change_step_end(0, 1);
    ms_set_current(nullptr);
    // The version is global, so a later test would otherwise save in this row's version.
    g_save_version = 0;
    g_save_major = 0;
    g_save_minor = 0;
    opt_save_untagged_binary.set_int(1);
    g_recount_uses = 0;
  }

  bool before_named_defs() const { return 100 + GetParam().minor < MODEL_FILE_VERSION_NAMED_DEFS; }

  // Saves, restores and saves again to the same bytes; checks the kind, the use count and the
  // surface: equal from version 103, the same point set before (whose files lack the later fields).
  void round_trip(SurfaceEntity *entity) {
    const std::string first = save_one(entity, GetParam().text);
    ModelObject *restored = restore_one(first, GetParam().text);
    ASSERT_NE(restored, nullptr);
    // The type code has to match before the cast below, which is not checked.
    ASSERT_EQ(restored->type_code(0), entity->type_code(0));
    auto *back = static_cast<SurfaceEntity *>(restored);
    EXPECT_EQ(back->uses(), entity->uses());
    const SurfaceDef *original = entity->definition();
    const SurfaceDef *copy = back->definition();
    if (!before_named_defs()) {
      EXPECT_EQ(copy->equals(original), 1);
    } else {
      // Nine points of the original are tested for lying on the copy, with no regard to their
      // parameters there.
      for (double u : {-0.3, 0.2, 0.7}) {
        for (double v : {-2.0, 0.5, 2.5}) {
          Point3 p;
          const Param2 uv(u, v);
          original->point_at_param(&p, &uv);
          EXPECT_EQ(copy->contains_point(&p, 1e-9, nullptr, nullptr), 1);
        }
      }
    }
    // Equal bytes also catch a stored field that was lost or changed but that the comparisons
    // above do not look at.
    EXPECT_EQ(save_one(restored, GetParam().text), first);
  }
};

TEST_P(SurfaceEntitySave, EverySurfaceEntityRestores) {
  Transform mirror;
  transform_make_reflection(mirror, Vector3(1, 2, 0));
  const Point3 root(1.5, -2, 0.25);
  const UnitVector3 up(0, 0.6, 0.8);
  auto *plane = new PlaneSurface(&root, &up);
  plane->transform(&mirror);
  // Two uses here, one on the sphere and none on the torus and cone, so the restored count is
  // checked at different values.
  plane->add_use();
  plane->add_use();
  round_trip(plane);

  // The negative radius must keep its sign through the file, as must the torus's -1.25.
  auto *sphere = new SphereSurface(&root, -2.5);
  sphere->transform(&mirror);
  sphere->add_use();
  round_trip(sphere);

  const Vector3 axis = UnitVector3(1, 1, 1);
  round_trip(new TorusSurface(&root, &axis, 4.0, -1.25));

  // Perpendicular to up, as the dot product 2 * 0 + 0 * 0.6 + 0 * 0.8 = 0 shows.
  const Vector3 major(2, 0, 0);
  auto *cone = new ConeSurface(&root, &up, &major, 0.5, 3.0, -4.0);
  cone->transform(&mirror);
  round_trip(cone);
}

TEST_P(SurfaceEntitySave, DegenerateRecordsAreRefused) {
  const Point3 origin(0, 0, 0);
  const UnitVector3 none;
  // Construction and saving stay outside the checked call, so only a code raised by the restore
  // counts as the refusal.
  const std::string plane_bytes = save_one(new PlaneSurface(&origin, &none), GetParam().text);
  EXPECT_EQ(code_raised_by([&] { restore_one(plane_bytes, GetParam().text); }),
            MSG_SURFACE_PLANE_ZERO_NORMAL);
  const Vector3 zero(0, 0, 0);
  const std::string torus_bytes = save_one(new TorusSurface(&origin, &zero, 3, 1), GetParam().text);
  EXPECT_EQ(code_raised_by([&] { restore_one(torus_bytes, GetParam().text); }),
            MSG_SURFACE_TORUS_ZERO_AXIS);
  const std::string sphere_bytes = save_one(new SphereSurface(&origin, 0.0), GetParam().text);
  EXPECT_EQ(code_raised_by([&] { restore_one(sphere_bytes, GetParam().text); }),
            MSG_SURFACE_RADIUS);
}

INSTANTIATE_TEST_SUITE_P(EveryEncodingAndVersion, SurfaceEntitySave,
                         ::testing::ValuesIn(k_encodings), [](const auto &info) {
                           // Test names may hold only letters, digits and underscores, so "text
                           // 105" becomes "text_105".
                           std::string name = info.param.name;
                           for (char &c : name) c = c == ' ' ? '_' : c;
                           return name;
                         });

}  // namespace
