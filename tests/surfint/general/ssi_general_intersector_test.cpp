#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <numbers>

#include "geometry/curves/line_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "runtime/memory/block_pool.h"
#include "runtime/values/intersection_point.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "surfint/general/ssi_general_intersector.h"
#include "surfint/records/ssi_intersect.h"
#include "tests/geometry/curves/param_curve_fixtures.h"
#include "surfint/records/ssi_pair_routines.h"
#include "tests/support/point_distance.h"
#include "tests/support/raised_code.h"
#include "tests/surfint/ssi_record_checks.h"
#include "tests/surfint/spline_pair_fixtures.h"

namespace {

using spline_pair_fixture::square_patch;

// Sets an option for one test and gives it its value back.
class OptionValue {
 public:
  OptionValue(NamedOption &option, int value) : option_(option), kind_(option.kind), value_(option.int_value) {
    option_.set_int(value);
  }
  ~OptionValue() {
    option_.set_int(value_);
    option_.kind = kind_;
  }

 private:
  NamedOption &option_;
  int kind_;
  int value_;
};

int points_in_use() {
  const BlockPoolState *s = g_intersection_point_pool.ready_state();
  return s->per_block * s->block_count - s->free_count;
}

TEST(SsiGeneralOptions, RegisteredAtLoadWithTheirKindsAndValues) {
  struct Case {
    const char *name;
    NamedOption *option;
    int kind;
  };
  const Case cases[] = {{"ssi_analytic_second", &opt_ssi_analytic_second, OPTION_BOOLEAN},
                        {"ssi_spline_second", &opt_ssi_spline_second, OPTION_BOOLEAN},
                        {"march_start_step", &opt_march_start_step, OPTION_DOUBLE}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(option_find(c.name), c.option);
    EXPECT_EQ(c.option->kind, c.kind);
  }
  EXPECT_TRUE(opt_ssi_analytic_second.is_on());
  EXPECT_TRUE(opt_ssi_spline_second.is_on());
  EXPECT_EQ(opt_march_start_step.double_value, SSI_MARCH_START_STEP);
  // Looked up at every call, never registered.
  EXPECT_EQ(option_find("ssi_torus_seeds_off"), nullptr);
}

// Unload destroys the three records in the reverse order of their definitions: each one is
// unlinked, so lookups after it find nothing under its name while the rest of the list, the
// kernel's other options and the three still alive, is found as before. Loading again links them
// anew with their kinds and values. The records are destroyed and made again in place, as the
// library's unload and load would.
TEST(SsiGeneralOptions, UnloadUnlinksThemInReverseAndLoadLinksThemAgain) {
  NamedOption *const in_order[] = {&opt_ssi_analytic_second, &opt_ssi_spline_second, &opt_march_start_step};
  const char *const names[] = {"ssi_analytic_second", "ssi_spline_second", "march_start_step"};
  NamedOption *const neighbour = option_find("spline_surface_brief_print");
  ASSERT_NE(neighbour, nullptr);
  for (int gone = 2; gone >= 0; --gone) {
    SCOPED_TRACE(names[gone]);
    in_order[gone]->~NamedOption();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(option_find(names[k]), k < gone ? in_order[k] : nullptr) << names[k];
    EXPECT_EQ(option_find("spline_surface_brief_print"), neighbour);
  }
  new (&opt_ssi_analytic_second) NamedOption("ssi_analytic_second", 1);
  new (&opt_ssi_spline_second) NamedOption("ssi_spline_second", 1);
  new (&opt_march_start_step) NamedOption("march_start_step", SSI_MARCH_START_STEP);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(option_find(names[k]), in_order[k]) << names[k];
  EXPECT_TRUE(opt_ssi_analytic_second.is_on());
  EXPECT_TRUE(opt_ssi_spline_second.is_on());
  EXPECT_EQ(opt_march_start_step.kind, OPTION_DOUBLE);
  EXPECT_EQ(opt_march_start_step.double_value, SSI_MARCH_START_STEP);
  EXPECT_EQ(option_find("spline_surface_brief_print"), neighbour);
}

// The unit sphere and the plane z = 0.5 as a bicubic over [-1.5, 1.5]^2 (normal +z): the circle
// of radius sqrt(3)/2 at z = 0.5.
struct SpherePatch {
  Point3 origin{0, 0, 0};
  SphereDef sphere{&origin, 1.0};
  SplineSurfaceDef patch{square_patch(1.5, 1, [](int, int) { return 0.5; })};
};

TEST(SsiSplinePairs, DefaultRoadSphereAgainstAFlatPatchIsOneCircleInEitherOrder) {
  SpherePatch f;
  for (const bool sphere_first : {true, false}) {
    SCOPED_TRACE(sphere_first ? "sphere first" : "spline first");
    SurfaceDef *a = sphere_first ? static_cast<SurfaceDef *>(&f.sphere) : &f.patch;
    SurfaceDef *b = sphere_first ? static_cast<SurfaceDef *>(&f.patch) : &f.sphere;
    const int before = points_in_use();
    SurfaceIntersection *list = ssi_intersect(a, nullptr, nullptr, b, nullptr, nullptr, nullptr);
    // The hint made from the sphere's centre goes back unused.
    EXPECT_EQ(points_in_use(), before);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->next, nullptr);
    ASSERT_NE(list->curve, nullptr);
    Interval range;
    list->curve->param_range(&range, nullptr);
    for (int k = 0; k <= 32; ++k) {
      const double t = range.low + (range.high - range.low) * k / 32.0;
      Point3 p;
      Vector3 d1;
      list->curve->evaluate(t, &p, &d1, nullptr, 0, 0);
      EXPECT_NEAR(p.z, 0.5, 1e-5);
      EXPECT_NEAR(std::hypot(p.x, p.y), std::sqrt(0.75), 1e-5);
      ssi_test::expect_tangent_and_side_codes(list, *a, *b, p, d1, 1e-3, spline_pair_fixture::signed_distance,
                                              spline_pair_fixture::normal_at);
    }
    if (list->curve->period() == 0.0) {
      // Open: its ends are where the parameter curve's range ends.
      ASSERT_NE(list->start, nullptr);
      ASSERT_NE(list->end, nullptr);
      Point3 p;
      list->curve->point_at(&p, list->start_param, 0, 0);
      EXPECT_LT(distance(p, list->start->position), 1e-9);
      list->curve->point_at(&p, list->end_param, 0, 0);
      EXPECT_LT(distance(p, list->end->position), 1e-9);
    }
    lib_free_surface_intersections(&list);
  }
}

// With its option off (or turned into an integer option) a pair goes to the marching road: the
// curves it marches lie on both surfaces, its hints are freed, and the road applies neither end
// points nor the coincidence test (a marched circle comes back closed, without end points, where
// the default road cuts it into arcs that end at the patch's parameter curve ends).
TEST(SsiSplinePairs, OptionsOffChooseTheMarchingRoad) {
  SpherePatch f;
  SplineSurfaceDef other(square_patch(1.5, 1, [](int i, int) { return 0.2 * i; }));
  struct Case {
    const char *name;
    NamedOption *option;
    int value;
    SurfaceDef *a;
    SurfaceDef *b;
  };
  const Case cases[] = {{"analytic off", &opt_ssi_analytic_second, 0, &f.sphere, &f.patch},
                        {"analytic given 2", &opt_ssi_analytic_second, 2, &f.patch, &f.sphere},
                        {"spline off", &opt_ssi_spline_second, 0, &f.patch, &other}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const int before = points_in_use();
    {
      OptionValue off(*c.option, c.value);
      SurfaceIntersection *list = ssi_intersect(c.a, nullptr, nullptr, c.b, nullptr, nullptr, nullptr);
      ASSERT_NE(list, nullptr);
      for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
        spline_pair_fixture::expect_curve_on_both(r, *c.a, *c.b, 1e-4);
        if (r->curve->period() != 0.0) {
          EXPECT_EQ(r->start, nullptr);
          EXPECT_EQ(r->end, nullptr);
        }
      }
      lib_free_surface_intersections(&list);
    }
    EXPECT_EQ(points_in_use(), before);
    // Back on, the same pair has its answer.
    SurfaceIntersection *list = ssi_intersect(c.a, nullptr, nullptr, c.b, nullptr, nullptr, nullptr);
    EXPECT_NE(list, nullptr);
    lib_free_surface_intersections(&list);
  }
}

// A record over the line x = t (z = 0) with the given parameter curves.
SurfaceIntersection *line_record(ParamCurveDef *pa, ParamCurveDef *pb, IntersectionEndPoint *start,
                                 SurfaceIntersection *next = nullptr) {
  const Point3 root(0, 0, 0);
  const UnitVector3 x(1, 0, 0);
  auto *r = new SurfaceIntersection(new LineDef(&root, &x, 1.0), next, start, nullptr);
  r->param_curve_a = pa;
  r->param_curve_b = pb;
  return r;
}

TEST(SsiAddEndPoints, OpenCurvesGetEndsAtTheirParameterCurvesRange) {
  const Point3 o(0, 0, 0);
  const Vector3 z(0, 0, 1);
  const PlaneDef floor(&o, &z);
  const auto segment = [&] {
    return new ParamCurveDef(param_curve_fixture::segment(0.25, 0, 2, 0, 0.25, 2), 0.0, &floor);
  };
  const auto seam = [&] { return new ParamCurveDef(param_curve_fixture::seam_line(0.5), 0.0, &floor); };
  struct Case {
    const char *name;
    std::function<SurfaceIntersection *()> make;
    bool gets_start, gets_end;
    double start_param, end_param;
  };
  const Case cases[] = {
      {"on A", [&] { return line_record(segment(), nullptr, nullptr); }, true, true, 0.25, 2},
      {"on B only", [&] { return line_record(nullptr, segment(), nullptr); }, true, true, 0.25, 2},
      {"A's range holds over B's", [&] { return line_record(segment(), seam(), nullptr); }, true, true, 0.25, 2},
      {"periodic", [&] { return line_record(seam(), nullptr, nullptr); }, false, false, 0, 0},
      {"no parameter curve", [&] { return line_record(nullptr, nullptr, nullptr); }, false, false, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SurfaceIntersection *r = c.make();
    IntersectionEndPoint *start_before = r->start;
    ASSERT_EQ(ssi_add_end_points(r), r);
    if (c.gets_start) {
      ASSERT_NE(r->start, nullptr);
      EXPECT_EQ(r->start->use_count, 1);
      EXPECT_EQ(r->start_param, c.start_param);
      EXPECT_LT(distance(r->start->position, Point3(c.start_param, 0, 0)), 1e-12);
      ASSERT_NE(r->end, nullptr);
      EXPECT_EQ(r->end->use_count, 1);
      EXPECT_EQ(r->end_param, c.end_param);
      EXPECT_LT(distance(r->end->position, Point3(c.end_param, 0, 0)), 1e-12);
    } else {
      EXPECT_EQ(r->start, start_before);
      EXPECT_EQ(r->end, nullptr);
    }
    lib_free_surface_intersections(&r);
  }
  // A start it has is kept with its parameter; only the end is added. Point records pass.
  IntersectionEndPoint *given = new IntersectionEndPoint(Point3(0.5, 0, 0));
  SurfaceIntersection *r = line_record(segment(), nullptr, given);
  r->start_param = 0.5;
  const Point3 at(3, 0, 0);
  r->next = new SurfaceIntersection(&at, nullptr);
  ssi_add_end_points(r);
  EXPECT_EQ(r->start, given);
  EXPECT_EQ(r->start_param, 0.5);
  ASSERT_NE(r->end, nullptr);
  EXPECT_EQ(r->end_param, 2.0);
  EXPECT_EQ(r->next->start, r->next->end);
  EXPECT_LT(distance(r->next->start->position, at), 1e-12);
  lib_free_surface_intersections(&r);
}

// A crossing line record (codes 1 and 2), or a point record with every code set to code.
SurfaceIntersection *coded(int kind, int code, bool crossing, SurfaceIntersection *next) {
  const Point3 at(0, 0, 0);
  SurfaceIntersection *r = crossing ? line_record(nullptr, nullptr, nullptr, next) : new SurfaceIntersection(&at, next);
  r->kind = kind;
  if (!crossing) ssi_set_relation_codes(r, code, code);
  return r;
}

TEST(SsiCheckCoincidence, CoincidentRecordsOfOneKindBecomeOne) {
  EXPECT_EQ(ssi_check_coincidence(nullptr), nullptr);
  struct Case {
    const char *name;
    std::function<SurfaceIntersection *()> make;
    int outcome;  // -1 the list unchanged, 20008, or the kind of the one record
  };
  const auto on = [](int kind, SurfaceIntersection *next) {
    SurfaceIntersection *r = coded(kind, REL_NONE, false, next);
    r->relation[0][1] = REL_ON;
    return r;
  };
  const auto all_on = [](int kind, SurfaceIntersection *next) { return coded(kind, REL_ON, false, next); };
  const Case cases[] = {
      {"crossings only", [&] { return coded(0, 0, true, coded(0, 0, true, nullptr)); }, -1},
      {"coincident of kind 1 twice", [&] { return all_on(1, on(1, nullptr)); }, 1},
      {"coincident of kind 2 with a point of no codes", [&] { return on(2, coded(0, REL_NONE, false, nullptr)); }, 2},
      {"kinds 1 and 2", [&] { return on(1, on(2, nullptr)); }, MSG_SSI_MIXED_COINCIDENT_RESULT},
      {"coincident and a crossing", [&] { return coded(0, 0, true, on(1, nullptr)); },
       MSG_SSI_MIXED_COINCIDENT_RESULT},
      {"coincident and a touching point", [&] { return on(1, coded(1, REL_BEHIND, false, nullptr)); },
       MSG_SSI_MIXED_COINCIDENT_RESULT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SurfaceIntersection *list = c.make();
    if (c.outcome == MSG_SSI_MIXED_COINCIDENT_RESULT) {
      // The list is freed before the error unwinds (the leak checker sees it otherwise).
      EXPECT_EQ(raised_code([&] { ssi_check_coincidence(list); }), MSG_SSI_MIXED_COINCIDENT_RESULT);
      continue;
    }
    SurfaceIntersection *out = ssi_check_coincidence(list);
    if (c.outcome < 0) {
      EXPECT_EQ(out, list);
    } else {
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(out->next, nullptr);
      EXPECT_EQ(out->curve, nullptr);
      EXPECT_EQ(out->start, nullptr);
      EXPECT_EQ(out->end, nullptr);
      EXPECT_EQ(out->kind, c.outcome);
      for (const auto &half : out->relation)
        for (int code : half) EXPECT_EQ(code, REL_ON);
    }
    lib_free_surface_intersections(&out);
  }
}

}  // namespace
