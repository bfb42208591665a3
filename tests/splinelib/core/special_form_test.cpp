#include <gtest/gtest.h>

#include "splinelib/core/spl_internal.h"
#include "tests/splinelib/surfaces/surface_test_util.h"

namespace {

// Hangs an auxiliary record carrying a special representation on aux, as a producer of one
// would; the record goes with the curve or surface (spl_aux_release).
void attach_special(void **aux, void *representation) {
  auto *a = static_cast<spl_detail::CurveAux *>(spl_alloc(sizeof(spl_detail::CurveAux)));
  *a = spl_detail::CurveAux{};
  a->special = representation;
  *aux = a;
}

}  // namespace

TEST(SpecialForm, TestReadsTheAuxiliaryRecordOfCurvesAndSurfaces) {
  int representation = 0;
  double pts[4 * 3] = {0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 2};
  double k[2] = {0.0, 2.0};
  SplSurface *s = spl_surf_from_arrays(3, 1, 1, 1, 1, 1, 1, 1, 0, 0, pts, k, k);
  SplCurve *c = spltest::make_curve(3, 1, {0, 0, 0, 1, 1, 1}, {0.0, 1.0});
  ASSERT_NE(s, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(spl_surf_is_special(nullptr), 0);
  EXPECT_EQ(spl_curve_is_special(nullptr), 0);
  EXPECT_EQ(spl_surf_is_special(s), 0);
  EXPECT_EQ(spl_curve_is_special(c), 0);
  EXPECT_EQ(spl_surf_is_bilinear(s), 1);

  // Cached data alone is not a special representation.
  spl_aux_release(&s->aux);
  attach_special(&s->aux, nullptr);
  EXPECT_EQ(spl_surf_is_special(s), 0);
  spl_aux_release(&s->aux);

  attach_special(&s->aux, &representation);
  attach_special(&c->aux, &representation);
  EXPECT_EQ(spl_surf_is_special(s), 1);
  EXPECT_EQ(spl_curve_is_special(c), 1);
  EXPECT_EQ(spl_surf_is_bilinear(s), 0) << "a special surface never takes the bilinear fast path";

  // Any change of shape releases the record and with it the special form.
  spl_aux_release(&s->aux);
  spl_aux_release(&c->aux);
  EXPECT_EQ(spl_surf_is_special(s), 0);
  EXPECT_EQ(spl_surf_is_bilinear(s), 1);
  spl_surf_destroy(&s);
  spl_curve_destroy(&c);
}
