#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/messages/messages.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "surfint/records/ssi_intersect.h"
#include "surfint/records/ssi_pair_routines.h"
#include "surfint/records/ssi_trim_results.h"
#include "tests/geometry/surfaces/bare_surface_def.h"
#include "tests/support/cone_shapes.h"
#include "tests/support/raised_code.h"
#include "tests/surfint/ssi_record_checks.h"

namespace {

using ssi_test::records;

PlaneDef plane(Point3 root, Vector3 normal) { return PlaneDef(&root, &normal); }
SphereDef sphere(Point3 centre, double radius) { return SphereDef(&centre, radius); }

void expect_codes(const SurfaceIntersection *r, int a_left, int a_right, int b_left, int b_right) {
  EXPECT_EQ(r->relation[0][0], a_left);
  EXPECT_EQ(r->relation[1][0], a_right);
  EXPECT_EQ(r->relation[0][1], b_left);
  EXPECT_EQ(r->relation[1][1], b_right);
}

// Signed distance and normal of the two kinds, from their definitions alone.
double signed_distance(const SurfaceDef &s, const Point3 &x) {
  if (s.kind() == SURF_PLANE) {
    const auto &p = static_cast<const PlaneDef &>(s);
    Vector3 d;
    return vec3_dot(point3_diff(d, x, p.root), p.normal);
  }
  const auto &sp = static_cast<const SphereDef &>(s);
  Vector3 d;
  return (vec3_length(point3_diff(d, x, sp.centre)) - std::fabs(sp.radius)) * (sp.radius < 0 ? -1.0 : 1.0);
}
Vector3 normal_at(const SurfaceDef &s, const Point3 &x) {
  if (s.kind() == SURF_PLANE) return static_cast<const PlaneDef &>(s).normal;
  const auto &sp = static_cast<const SphereDef &>(s);
  Vector3 d;
  point3_diff(d, x, sp.centre);
  return vec3_scale_in_place(d, 1.0 / sp.radius);
}

// Every curve record, whatever produced it: samples on both surfaces, the tangent along nA x nB
// and the four codes from the other surface's side at points offset across the curve.
void check_curve_record(const SurfaceIntersection *r, const SurfaceDef &a, const SurfaceDef &b) {
  ASSERT_NE(r->curve, nullptr);
  Interval range;
  r->curve->param_range(&range, nullptr);
  if (!(range.length() > 0)) range = Interval(-10, 10);  // a line: a stretch of it
  constexpr double EPS = 1e-3;
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    const double t = range.low + range.length() * (i + 0.5) / 200;
    Point3 x;
    Vector3 d1, d2;
    r->curve->evaluate(t, &x, &d1, &d2, 0, 0);
    EXPECT_LT(std::fabs(signed_distance(a, x)), g_resolution);
    EXPECT_LT(std::fabs(signed_distance(b, x)), g_resolution);
    ssi_test::expect_tangent_and_side_codes(r, a, b, x, d1, EPS, signed_distance, normal_at);
  }
}

// --- dispatcher -----------------------------------------------------------------------------

int g_checkpoints = 0;
int count_checkpoint() {
  ++g_checkpoints;
  return 0;
}

TEST(SsiIntersect, CoincidenceAndUnsupportedKinds) {
  PlaneDef z0 = plane({0, 0, 0}, {0, 0, 1});
  PlaneDef z0_again = plane({0, 0, 0}, {0, 0, 1});
  PlaneDef z0_down;
  z0.reversed_copy(&z0_down);
  BareSurfaceDef ruled;
  const CheckpointCallback previous = set_checkpoint_callback(count_checkpoint);
  struct Case {
    const char *name;
    SurfaceDef *a, *b;
    int kind;  // -1: no record
  };
  const Case cases[] = {
      {"equal planes", &z0, &z0_again, SSI_SAME_NORMALS},
      {"reversed copy", &z0, &z0_down, SSI_OPPOSITE_NORMALS},
      {"null surface", &z0, nullptr, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    g_checkpoints = 0;
    SurfaceIntersection *list = ssi_intersect(c.a, nullptr, nullptr, c.b, nullptr, nullptr, nullptr);
    EXPECT_EQ(g_checkpoints, 1);
    if (c.kind < 0) {
      EXPECT_EQ(list, nullptr);
      continue;
    }
    ASSERT_EQ(records(list).size(), 1u);
    EXPECT_EQ(list->kind, c.kind);
    expect_codes(list, REL_ON, REL_ON, REL_ON, REL_ON);
    EXPECT_EQ(list->curve, nullptr);
    EXPECT_EQ(list->start, nullptr);
    EXPECT_EQ(list->end, nullptr);
    lib_free_surface_intersections(&list);
  }

  // Kind 20 on either side: nothing, said by a warning and, at level 30, the trace.
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side);
    clear_warnings();
    char *text = nullptr;
    size_t size = 0;
    FILE *saved = g_debug_file;
    g_debug_file = open_memstream(&text, &size);
    trace_surface_intersection.level = 30;
    g_checkpoints = 0;
    SurfaceIntersection *list = side == 0 ? ssi_intersect(&ruled, nullptr, nullptr, &z0, nullptr, nullptr, nullptr)
                                          : ssi_intersect(&z0, nullptr, nullptr, &ruled, nullptr, nullptr, nullptr);
    trace_surface_intersection.level = 0;
    std::fclose(g_debug_file);
    g_debug_file = saved;
    const std::string trace(text, size);
    std::free(text);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(g_checkpoints, 1);
    int *codes = nullptr;
    const int count = get_warnings(&codes);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(codes[0], MSG_SSI_KIND_PAIR_UNSUPPORTED);
    EXPECT_EQ(trace.find("ssi_intersect\n"), 0u);
    EXPECT_NE(trace.find("ruled"), std::string::npos);
    EXPECT_NE(trace.find("no intersections\n"), std::string::npos);
    EXPECT_EQ(trace.find("intersections\nno curve"), std::string::npos);
  }
  clear_warnings();
  set_checkpoint_callback(previous);
}

// A configuration whose routine is not built yet says so through the entry instead of answering
// that the surfaces miss.
TEST(SsiIntersect, APairNotBuiltYetRaises2001) {
  // At the spindle torus's upper pole p = (0, 0, sqrt 3) its tangent cone holds the generator
  // g = (sqrt 0.75 e, 0.5) for e = (cos 35, sin 35, 0), across which n = (-0.5 e, sqrt 0.75) points
  // to the cone's side. The ring torus(p - 4 n, a, 3, 1) touches the plane across n at p on its
  // outer equator; with its axis a at cos(gamma) = (1 + 1e-6) / sqrt 3 from g it bends along g a
  // hair more than the spindle: the two curves this lets out close again within about 1e-6 of p,
  // nearer than the sections beside p can show.
  const double phi = 35.0 * M_PI / 180.0, cos_gamma = (1 + 1e-6) / std::sqrt(3.0);
  const double sin_gamma = std::sqrt(1 - cos_gamma * cos_gamma);
  const Vector3 e(std::cos(phi), std::sin(phi), 0);
  const Vector3 g(std::sqrt(0.75) * e.x, std::sqrt(0.75) * e.y, 0.5), n(-0.5 * e.x, -0.5 * e.y, std::sqrt(0.75));
  Vector3 w;
  vec3_cross(w, n, g);
  const Vector3 axis(cos_gamma * g.x + sin_gamma * w.x, cos_gamma * g.y + sin_gamma * w.y,
                     cos_gamma * g.z + sin_gamma * w.z);
  const Point3 origin(0, 0, 0), centre(-4 * n.x, -4 * n.y, std::sqrt(3.0) - 4 * n.z);
  const Vector3 z(0, 0, 1);
  TorusDef spindle(&origin, &z, 1.0, 2.0), ring(&centre, &axis, 3.0, 1.0);
  EXPECT_EQ(raised_code([&] { ssi_intersect(&ring, nullptr, nullptr, &spindle, nullptr, nullptr, nullptr); }),
            MSG_OPERATION_FAILED);
}

TEST(SsiTangentDirection, CrossOfTheNormalsOrNullWhenParallel) {
  PlaneDef z0 = plane({0, 0, 0}, {0, 0, 1});
  PlaneDef x0 = plane({0, 0, 0}, {1, 0, 0});
  SphereDef unit = sphere({0, 0, 0}, -2);  // inward normals
  struct Case {
    const char *name;
    const SurfaceDef *a, *b;
    Point3 at;
    Vector3 expected;
  };
  const Case cases[] = {
      {"two planes", &z0, &x0, {0, 5, 0}, {0, 1, 0}},
      {"exchanged", &x0, &z0, {0, 5, 0}, {0, -1, 0}},
      {"plane and inward sphere", &z0, &unit, {2, 0, 0}, {0, -1, 0}},
      {"parallel", &z0, &z0, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    UnitVector3 t;
    ssi_tangent_direction(&t, &c.at, c.a, c.b, 0, 0);
    EXPECT_NEAR(t.x, c.expected.x, 1e-15);
    EXPECT_NEAR(t.y, c.expected.y, 1e-15);
    EXPECT_NEAR(t.z, c.expected.z, 1e-15);
  }
}

// --- plane-plane ----------------------------------------------------------------------------

TEST(SsiPlanePlane, CrossingLineThroughTheMidpointFoot) {
  PlaneDef a = plane({3, 5, 0}, {0, 0, 1});
  PlaneDef b = plane({0, -2, 7}, {1, 0, 0});
  for (int exchange = 0; exchange < 2; ++exchange) {
    SCOPED_TRACE(exchange);
    const PlaneDef &first = exchange ? b : a;
    const PlaneDef &second = exchange ? a : b;
    SurfaceIntersection *list = ssi_intersect(const_cast<PlaneDef *>(&first), nullptr, nullptr,
                                              const_cast<PlaneDef *>(&second), nullptr, nullptr, nullptr);
    ASSERT_EQ(records(list).size(), 1u);
    ASSERT_EQ(list->curve->kind(), CURVE_LINE);
    const auto &line = *static_cast<const LineDef *>(list->curve);
    EXPECT_NEAR(line.direction.y, exchange ? -1.0 : 1.0, 1e-15);
    // The point of the line nearest the midpoint (1.5, 1.5, 3.5) of the roots.
    EXPECT_NEAR(line.root.x, 0.0, 1e-12);
    EXPECT_NEAR(line.root.y, 1.5, 1e-12);
    EXPECT_NEAR(line.root.z, 0.0, 1e-12);
    EXPECT_EQ(list->kind, SSI_ORDINARY);
    expect_codes(list, REL_BEHIND, REL_IN_FRONT, REL_IN_FRONT, REL_BEHIND);
    check_curve_record(list, first, second);
    lib_free_surface_intersections(&list);
  }
}

TEST(SsiPlanePlane, ParallelPlanes) {
  const double res = g_resolution;
  struct Case {
    const char *name;
    double gap, normal_sign;
    int kind;  // -1 null
  };
  const Case cases[] = {
      {"exactly the resolution apart", res, 1, -1},
      {"closer, same normals", 0.5 * res, 1, SSI_SAME_NORMALS},
      {"closer, opposite normals", 0.5 * res, -1, SSI_OPPOSITE_NORMALS},
      {"far apart", 1.0, 1, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PlaneDef a = plane({0, 0, 0}, {0, 0, 1});
    PlaneDef b = plane({0, 0, c.gap}, {0, 0, c.normal_sign});
    SurfaceIntersection *list = ssi_plane_plane(&a, &b, nullptr);
    if (c.kind < 0) {
      EXPECT_EQ(list, nullptr);
      continue;
    }
    ASSERT_EQ(records(list).size(), 1u);
    EXPECT_EQ(list->kind, c.kind);
    expect_codes(list, REL_ON, REL_ON, REL_ON, REL_ON);
    lib_free_surface_intersections(&list);
  }
  // A tilt below the angular tolerance is parallel without a box, but a large box asks for
  // a resolution's accuracy over its diagonal.
  const double tilt = 0.5 * g_direction_tolerance;
  PlaneDef a = plane({0, 0, 0}, {0, 0, 1});
  Vector3 tilted(tilt, 0, 1);
  vec3_scale_in_place(tilted, 1.0 / vec3_length(tilted));
  PlaneDef b = plane({0, 0, 0}, tilted);
  SurfaceIntersection *without_box = ssi_plane_plane(&a, &b, nullptr);
  ASSERT_NE(without_box, nullptr);
  EXPECT_EQ(without_box->curve, nullptr);
  lib_free_surface_intersections(&without_box);
  const Box3 large(Point3(-1e4, -1e4, -1e4), Point3(1e4, 1e4, 1e4));
  SurfaceIntersection *with_box = ssi_plane_plane(&a, &b, &large);
  ASSERT_NE(with_box, nullptr);
  EXPECT_NE(with_box->curve, nullptr);
  lib_free_surface_intersections(&with_box);
}

// --- plane-sphere ---------------------------------------------------------------------------

TEST(SsiPlaneSphere, CirclesTouchingPointsAndMisses) {
  struct Case {
    const char *name;
    double height, radius;
    bool sphere_first;
    int kind;                   // -1 null
    double circle_normal_z;     // 0: a point record
    int a_code, b_code;         // point records
  };
  const Case cases[] = {
      {"circle, A the plane", 0.5, 1, false, SSI_ORDINARY, 1, 0, 0},
      {"circle, A the sphere", 0.5, 1, true, SSI_ORDINARY, -1, 0, 0},
      {"circle, negative sphere", 0.5, -1, false, SSI_ORDINARY, -1, 0, 0},
      {"circle, negative sphere as A", 0.5, -1, true, SSI_ORDINARY, 1, 0, 0},
      {"great circle", 0.0, 1, false, SSI_ORDINARY, 1, 0, 0},
      {"touching", 1.0, 1, false, SSI_SAME_NORMALS, 0, REL_IN_FRONT, REL_BEHIND},
      {"touching, A the sphere", 1.0, 1, true, SSI_SAME_NORMALS, 0, REL_BEHIND, REL_IN_FRONT},
      {"touching a negative sphere", 1.0, -1, false, SSI_OPPOSITE_NORMALS, 0, REL_BEHIND, REL_BEHIND},
      {"touching from below", -1.0, 1, false, SSI_OPPOSITE_NORMALS, 0, REL_IN_FRONT, REL_IN_FRONT},
      {"missing", 1.1, 1, false, -1, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PlaneDef p = plane({0.3, -0.2, c.height}, {0, 0, 1});
    SphereDef s = sphere({0, 0, 0}, c.radius);
    SurfaceDef *a = c.sphere_first ? static_cast<SurfaceDef *>(&s) : &p;
    SurfaceDef *b = c.sphere_first ? static_cast<SurfaceDef *>(&p) : &s;
    SurfaceIntersection *list = ssi_intersect(a, nullptr, nullptr, b, nullptr, nullptr, nullptr);
    if (c.kind < 0) {
      EXPECT_EQ(list, nullptr);
      continue;
    }
    ASSERT_EQ(records(list).size(), 1u);
    EXPECT_EQ(list->kind, c.kind);
    if (c.circle_normal_z != 0) {
      ASSERT_EQ(list->curve->kind(), CURVE_ELLIPSE);
      const auto &circle = *static_cast<const EllipseDef *>(list->curve);
      EXPECT_NEAR(circle.centre.x, 0, 1e-15);
      EXPECT_NEAR(circle.centre.z, c.height, 1e-15);
      EXPECT_NEAR(vec3_length(circle.major_axis), std::sqrt(1 - c.height * c.height), 1e-15);
      EXPECT_EQ(circle.normal.z, c.circle_normal_z);
      EXPECT_EQ(circle.ratio, 1.0);
      check_curve_record(list, *a, *b);
    } else {
      EXPECT_EQ(list->curve, nullptr);
      ASSERT_NE(list->start, nullptr);
      EXPECT_EQ(list->start, list->end);
      EXPECT_EQ(list->start->use_count, 2);
      EXPECT_NEAR(list->start->position.z, c.height, 1e-15);
      EXPECT_EQ(list->start->position.x, 0.0);
      expect_codes(list, c.a_code, c.a_code, c.b_code, c.b_code);
    }
    lib_free_surface_intersections(&list);
  }
}

// --- sphere-sphere --------------------------------------------------------------------------

TEST(SsiSphereSphere, TouchingCrossingCoincidentAndNested) {
  const double res = g_resolution;
  struct Case {
    const char *name;
    double ra, rb, distance;
    int kind;        // -1 null
    bool circle;     // else a point record, or a coincidence when at_x is NAN
    double at_x;     // touching point or circle centre along x
    int a_code, b_code;
  };
  const Case cases[] = {
      {"outer touching", 1, 1, 2, SSI_OPPOSITE_NORMALS, false, 1, REL_IN_FRONT, REL_IN_FRONT},
      {"outer touching, B negative", 1, -1, 2, SSI_SAME_NORMALS, false, 1, REL_BEHIND, REL_IN_FRONT},
      {"inner touching", 3, 1, 2, SSI_SAME_NORMALS, false, 3, REL_IN_FRONT, REL_BEHIND},
      {"inner touching, small one as A", 1, 3, 2, SSI_SAME_NORMALS, false, -1, REL_BEHIND, REL_IN_FRONT},
      {"crossing", 1, 1, 1, SSI_ORDINARY, true, 0.5, 0, 0},
      {"crossing, B negative", 1, -1, 1, SSI_ORDINARY, true, 0.5, 0, 0},
      {"crossing beyond B's centre", 2, 1, 2, SSI_ORDINARY, true, 1.75, 0, 0},
      {"crossing before A's centre", 1, 2, 2, SSI_ORDINARY, true, 0.25, 0, 0},
      {"concentric equal", 1, 1, 0, SSI_SAME_NORMALS, false, NAN, 0, 0},
      {"concentric equal, opposite", 1, -1, 0, SSI_OPPOSITE_NORMALS, false, NAN, 0, 0},
      {"equal radii the resolution apart", 1, 1, res, SSI_SAME_NORMALS, false, NAN, 0, 0},
      {"equal radii nearly the resolution apart", 1, 1 + 0.5 * res, 1.2 * res, SSI_SAME_NORMALS, false, NAN, 0, 0},
      {"nested", 3, 1, 0.5, -1, false, 0, 0, 0},
      {"concentric different", 3, 1, 0, -1, false, 0, 0, 0},
      {"apart", 1, 1, 2.1, -1, false, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SphereDef a = sphere({0, 0, 0}, c.ra);
    SphereDef b = sphere({c.distance, 0, 0}, c.rb);
    // A box that excludes every answer: only the circles are trimmed by it.
    const Box3 far_away(Point3(10, 10, 10), Point3(11, 11, 11));
    for (int boxed = 0; boxed < 2; ++boxed) {
      SCOPED_TRACE(boxed);
      SurfaceIntersection *list = ssi_sphere_sphere(&a, &b, boxed ? &far_away : nullptr);
      if (c.kind < 0 || (boxed && c.circle)) {
        EXPECT_EQ(list, nullptr);
        continue;
      }
      ASSERT_EQ(records(list).size(), 1u);
      EXPECT_EQ(list->kind, c.kind);
      if (c.circle) {
        const auto &circle = *static_cast<const EllipseDef *>(list->curve);
        EXPECT_NEAR(circle.centre.x, c.at_x, 1e-14);
        check_curve_record(list, a, b);
      } else if (std::isnan(c.at_x)) {
        expect_codes(list, REL_ON, REL_ON, REL_ON, REL_ON);
        EXPECT_EQ(list->start, nullptr);
      } else {
        ASSERT_NE(list->start, nullptr);
        EXPECT_EQ(list->start, list->end);
        EXPECT_NEAR(list->start->position.x, c.at_x, 1e-15);
        expect_codes(list, c.a_code, c.a_code, c.b_code, c.b_code);
      }
      lib_free_surface_intersections(&list);
    }
  }
  // The mid-plane circle of two unit spheres a unit apart.
  SphereDef a = sphere({0, 0, 0}, 1), b = sphere({1, 0, 0}, 1);
  SurfaceIntersection *list = ssi_sphere_sphere(&a, &b, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_NEAR(vec3_length(static_cast<const EllipseDef *>(list->curve)->major_axis), std::sqrt(3.0) / 2, 1e-15);
  lib_free_surface_intersections(&list);
}

// --- pruning --------------------------------------------------------------------------------

// The unit circle in the xy plane over [-pi, pi], parameter 0 at (1, 0, 0) and pi / 2 at (0, 1, 0).
SurfaceIntersection *circle_record(SurfaceIntersection *next = nullptr, IntersectionEndPoint *start = nullptr,
                                   IntersectionEndPoint *end = nullptr) {
  const Point3 centre(0, 0, 0);
  const UnitVector3 normal = g_z_axis;
  const Vector3 major(1, 0, 0);
  return new SurfaceIntersection(new EllipseDef(&centre, &normal, &major, 1.0, 0.0), next, start, end);
}

std::vector<double> splits(const SurfaceIntersection *r) {
  return std::vector<double>(r->split_params, r->split_params + r->split_count);
}

TEST(SsiTrimResults, BoxesAgainstTheUnitCircle) {
  constexpr double PI = 3.14159265358979323846;
  struct Case {
    const char *name;
    Box3 box;
    bool removed;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"inside", Box3(Point3(-2, -2, -1), Point3(2, 2, 1)), false, {}},
      {"outside", Box3(Point3(5, 5, 5), Point3(6, 6, 6)), true, {}},
      {"crossing in x", Box3(Point3(-0.5, -2, -1), Point3(0.5, 2, 1)), false, {-PI, 0.0}},
      {"crossing in x on one side", Box3(Point3(-2, -2, -1), Point3(0.5, 2, 1)), false, {0.0}},
      // The x and y extremes (1, 0) and (0, 1) lie outside; the others inside.
      {"corner", Box3(Point3(-1.5, -1.5, -1), Point3(0.5, 0.5, 1)), false, {0.0, PI / 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Point3 at(0, 0, 0);
    // A point record behind the circle passes whatever the box.
    SurfaceIntersection *list = circle_record(new SurfaceIntersection(&at, nullptr));
    list = ssi_trim_results(list, &c.box);
    const auto got = records(list);
    ASSERT_EQ(got.size(), c.removed ? 1u : 2u);
    if (!c.removed) {
      const auto found = splits(got[0]);
      ASSERT_EQ(found.size(), c.expected.size());
      for (size_t i = 0; i < found.size(); ++i) EXPECT_NEAR(found[i], c.expected[i], 1e-12);
      // A second call changes nothing, and neither does a null box.
      EXPECT_EQ(ssi_trim_results(list, &c.box), list);
      EXPECT_EQ(ssi_trim_results(list, nullptr), list);
      EXPECT_EQ(splits(got[0]), found);
    }
    EXPECT_EQ(got.back()->curve, nullptr);
    lib_free_surface_intersections(&list);
  }
}

TEST(SsiTrimResults, ArcsOnPeriodicCurves) {
  constexpr double PI = 3.14159265358979323846;
  // Its x extremes lie at 0 and -pi, outside a narrow box.
  const Box3 narrow(Point3(-0.5, -2, -1), Point3(0.5, 2, 1));
  // From -pi / 2 to pi / 2: the extreme at 0, while the one at -pi lies before the start and one
  // period later beyond the end.
  SurfaceIntersection *arc = circle_record(nullptr, new IntersectionEndPoint(Point3(0, -1, 0)),
                                           new IntersectionEndPoint(Point3(0, 1, 0)));
  arc = ssi_trim_results(arc, &narrow);
  ASSERT_EQ(arc->split_count, 1);
  EXPECT_NEAR(arc->split_params[0], 0.0, 1e-12);
  lib_free_surface_intersections(&arc);
  // From pi / 2 round to -pi / 2 + 2 pi: the extreme at -pi is met one period later, at pi.
  SurfaceIntersection *wrapping = circle_record(nullptr, new IntersectionEndPoint(Point3(0, 1, 0)),
                                                new IntersectionEndPoint(Point3(0, -1, 0)));
  EXPECT_NEAR(wrapping->end_param, 1.5 * PI, 1e-12);
  wrapping = ssi_trim_results(wrapping, &narrow);
  ASSERT_EQ(wrapping->split_count, 1);
  EXPECT_NEAR(wrapping->split_params[0], PI, 1e-12);
  lib_free_surface_intersections(&wrapping);
  // An open line has no turning points; one that leaves the box keeps none.
  const Point3 root(0, 0, 0);
  const UnitVector3 along = g_x_axis;
  SurfaceIntersection *line = new SurfaceIntersection(new LineDef(&root, &along, 1.0), nullptr, nullptr, nullptr);
  line = ssi_trim_results(line, &narrow);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->split_count, 0);
  lib_free_surface_intersections(&line);
  // A circle in the plane x = y turns in x and in y at the same two parameters: each is kept once.
  const Point3 centre(0, 0, 0);
  Vector3 normal_v(1, 1, 0);
  vec3_scale_in_place(normal_v, 1 / std::sqrt(2.0));
  const UnitVector3 normal = UnitVector3::from_unit_components(normal_v.x, normal_v.y, normal_v.z);
  const Vector3 major(0, 0, 1);
  SurfaceIntersection *tilted = new SurfaceIntersection(new EllipseDef(&centre, &normal, &major, 1.0, 0.0), nullptr,
                                                        nullptr, nullptr);
  const Box3 thin_xy(Point3(-0.5, -0.5, -2), Point3(0.5, 0.5, 2));
  tilted = ssi_trim_results(tilted, &thin_xy);
  const auto found = splits(tilted);
  // Its x and y turning points (+-0.707, -+0.707, 0) are shared and lie outside the box; the
  // z ones (0, 0, +-1) lie inside: exactly the two shared parameters remain.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_LT(found[0], found[1]);
  lib_free_surface_intersections(&tilted);
}

}  // namespace
