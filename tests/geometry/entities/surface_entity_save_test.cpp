// Saved records of the surface entities: every kind saved at every model version in every
// encoding restores as the same surface with its use count, and saves again to the same bytes;
// degenerate records are refused.

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "geometry/entities/cone_surface.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/sphere_surface.h"
#include "geometry/entities/torus_surface.h"
#include "tests/geometry/entities/entity_save_test_support.h"
#include "tests/geometry/surfaces/surface_test_support.h"

namespace {


using entity_save_test::encoding_test_name;
using entity_save_test::k_encodings;
using entity_save_test::restore_one;
using entity_save_test::save_one;

class SurfaceEntitySave : public entity_save_test::EntitySaveTest {
 protected:
  bool before_named_defs() const { return 100 + GetParam().minor < MODEL_FILE_VERSION_NAMED_DEFS; }

  // Saves, restores and saves again to the same bytes; checks the kind, the use count and the
  // surface: equal from version 103, the same point set before (whose files lack the later fields).
  void round_trip(SurfaceEntity *entity) {
    const std::string first = save_one(entity, GetParam().text);
    ModelObject *restored = restore_one(first, GetParam().text);
    ASSERT_NE(restored, nullptr);
    ASSERT_EQ(restored->type_code(0), entity->type_code(0));
    auto *back = static_cast<SurfaceEntity *>(restored);
    EXPECT_EQ(back->uses(), entity->uses());
    const SurfaceDef *original = entity->definition();
    const SurfaceDef *copy = back->definition();
    if (!before_named_defs()) {
      EXPECT_EQ(copy->equals(original), 1);
    } else {
      surface_test::expect_same_point_set(*original, *copy);
    }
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
  plane->add_use();
  plane->add_use();
  round_trip(plane);

  auto *sphere = new SphereSurface(&root, -2.5);
  sphere->transform(&mirror);
  sphere->add_use();
  round_trip(sphere);

  const Vector3 axis = UnitVector3(1, 1, 1);
  round_trip(new TorusSurface(&root, &axis, 4.0, -1.25));

  const Vector3 major(2, 0, 0);
  auto *cone = new ConeSurface(&root, &up, &major, 0.5, 3.0, -4.0);
  cone->transform(&mirror);
  round_trip(cone);
}

TEST_P(SurfaceEntitySave, DegenerateRecordsAreRefused) {
  const Point3 origin(0, 0, 0);
  const UnitVector3 none;
  const std::string plane_bytes = save_one(new PlaneSurface(&origin, &none), GetParam().text);
  EXPECT_EQ(raised_code([&] { restore_one(plane_bytes, GetParam().text); }),
            MSG_SURFACE_PLANE_ZERO_NORMAL);
  const Vector3 zero(0, 0, 0);
  const std::string torus_bytes = save_one(new TorusSurface(&origin, &zero, 3, 1), GetParam().text);
  EXPECT_EQ(raised_code([&] { restore_one(torus_bytes, GetParam().text); }),
            MSG_SURFACE_TORUS_ZERO_AXIS);
  const std::string sphere_bytes = save_one(new SphereSurface(&origin, 0.0), GetParam().text);
  EXPECT_EQ(raised_code([&] { restore_one(sphere_bytes, GetParam().text); }),
            MSG_SURFACE_RADIUS);
}

INSTANTIATE_TEST_SUITE_P(EveryEncodingAndVersion, SurfaceEntitySave,
                         ::testing::ValuesIn(k_encodings), encoding_test_name);

}  // namespace
