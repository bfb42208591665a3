// The cone-cone configurations, each pair classified by the silhouette lines of each cone seen
// from the other's apex and handed to the routine of its configuration: every sample of every
// curve satisfies both cones' implicit equations, crossing curves run along nA x nB, and the
// shapes (record counts, closed or open, circle radii, lines through the apex) follow from the
// closed forms of the positions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "runtime/values/interval.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "surfint/cone_pairs/cone_pair_support.h"
#include "surfint/cone_pairs/ssi_cone_cone_cases.h"
#include "surfint/records/ssi_pair_routines.h"
#include "tests/surfint/side_offsets.h"
#include "tests/surfint/ssi_record_checks.h"
#include "geometry/surfaces/plane_def.h"
#include "tests/runtime/output_capture.h"
#include "tests/support/cone_shapes.h"
#include "tests/support/cone_silhouettes.h"
#include "tests/support/raised_code.h"
#include "tests/support/sanitized_build.h"

#if defined(KERNEL_TEST_OCCT_INTSS) && __has_include(<GeomAPI_IntSS.hxx>)
#include <GeomAPI_IntSS.hxx>

#include "tests/support/cone_shapes_occt.h"
#include "tests/support/point_distance.h"
#define TEST_WITH_OCCT 1
#endif

namespace {

using cone_shapes::ConeShape;
using cone_shapes::make_cone;
using cone_shapes::PI;
#ifdef TEST_WITH_OCCT
using cone_shapes::peer_surface;
#endif

const int SAMPLES = sanitized_sample_count(200);

// The signed distance of p from the circular cone's (single) nappe, from its implicit equation:
// (distance from the axis - radius at that height) times the cosine of the half angle; and
// whether p lies on the nappe's side of the apex.
double implicit_distance(const ConeDef &cone, const Point3 &p, bool *on_nappe) {
  Vector3 off, radial, along;
  point3_diff(off, p, cone.base.centre);
  const double h = vec3_dot(off, cone.base.normal);
  vec3_sub(radial, off, vec3_scale(along, h, cone.base.normal));
  const double radius_here = vec3_length(cone.base.major_axis) + cone.sin_half_angle / cone.cos_half_angle * h;
  *on_nappe = radius_here > -g_fit_tolerance;
  return (vec3_length(radial) - radius_here) * std::fabs(cone.cos_half_angle);
}

// The parameter range to sample of a record: its ends, a closed curve's period, and for an open
// end of a line three units beyond the other end (or either side of the root).
Interval sample_range(const SurfaceIntersection *r) {
  Interval range;
  r->curve->param_range(&range, nullptr);
  const bool line = r->curve->kind() == CURVE_LINE;
  double low = r->start != nullptr ? r->start_param : line ? (r->end != nullptr ? r->end_param - 3.0 : -3.0) : range.low;
  double high = r->end != nullptr ? r->end_param : line ? low + 3.0 : range.high;
  if (!line && r->start == nullptr && r->end == nullptr && r->curve->period() != 0.0) high = low + r->curve->period();
  return Interval(low, high);
}

struct Sampled {
  int curves = 0;
  int closed = 0;
  int points = 0;      // point records
  int coincident = 0;  // records without curve or point
};

// Checks every record of the list: samples on both cones within g_fit_tolerance, on their nappes,
// and running along nA x nB where the normals are well apart.
Sampled check_records(const SurfaceIntersection *list, const ConeDef &a, const ConeDef &b) {
  Sampled s;
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve == nullptr) {
      if (r->start != nullptr) {
        ++s.points;
        bool nappe;
        EXPECT_LT(std::fabs(implicit_distance(a, r->start->position, &nappe)), g_fit_tolerance);
        EXPECT_LT(std::fabs(implicit_distance(b, r->start->position, &nappe)), g_fit_tolerance);
      } else {
        ++s.coincident;
      }
      continue;
    }
    ++s.curves;
    const bool closed = r->curve->period() != 0.0 &&
                        (r->start == nullptr || (r->start == r->end && r->end_param > r->start_param));
    if (closed) ++s.closed;
    const Interval range = sample_range(r);
    double worst_a = 0.0, worst_b = 0.0;
    int against = 0;
    for (int i = 0; i <= SAMPLES; ++i) {
      const double t = range.low + (range.high - range.low) * i / SAMPLES;
      Point3 p;
      Vector3 d1, d2;
      // The fitted curve itself (approximate evaluation), not its points refined onto both.
      r->curve->evaluate(t, &p, &d1, &d2, 0, 1);
      bool nappe_a, nappe_b;
      worst_a = std::fmax(worst_a, std::fabs(implicit_distance(a, p, &nappe_a)));
      worst_b = std::fmax(worst_b, std::fabs(implicit_distance(b, p, &nappe_b)));
      EXPECT_TRUE(nappe_a && nappe_b) << "sample " << i << " beyond an apex";
      if (r->kind != SSI_ORDINARY) continue;
      UnitVector3 na, nb;
      a.normal_at_point(&na, &p, nullptr);
      b.normal_at_point(&nb, &p, nullptr);
      Vector3 along;
      vec3_cross(along, na, nb);
      if (vec3_length(along) < 0.1 || vec3_length(d1) == 0.0) continue;
      if (vec3_dot(along, d1) < 0.0) ++against;
    }
    EXPECT_LT(worst_a, g_fit_tolerance);
    EXPECT_LT(worst_b, g_fit_tolerance);
    EXPECT_EQ(against, 0) << "samples running against nA x nB";
  }
  return s;
}

// Classifies the pair by its silhouette counts and calls the routine of its configuration, as the
// pair intersector does (the exchanged configurations with the cones exchanged).
SurfaceIntersection *intersect_by_configuration(const ConeDef &a, const ConeDef &b, const Box3 *box,
                                                 int *count_a, int *count_b, bool *exchanged) {
  SurfaceIntersection *sa = cone_silhouettes(a, b), *sb = cone_silhouettes(b, a);
  const int na = cone_silhouette_count(sa), nb = cone_silhouette_count(sb);
  *count_a = na;
  *count_b = nb;
  *exchanged = false;
  SurfaceIntersection *result = nullptr;
  auto call = [&]() -> SurfaceIntersection * {
    if (na == 0 && nb == 0) return ssi_cone_cone_apexes_inside(&a, &b, box);
    if (na == 1 && nb == 0) return ssi_cone_cone_apex_on_inside(&a, &b, sa, box);
    if (na == 0 && nb == 1) return *exchanged = true, ssi_cone_cone_apex_on_inside(&b, &a, sb, box);
    if (na == 2 && nb == 0) return ssi_cone_cone_apex_outside_inside(&a, &b, sa, box);
    if (na == 0 && nb == 2) return *exchanged = true, ssi_cone_cone_apex_outside_inside(&b, &a, sb, box);
    if (na == 2 && nb == 1) return ssi_cone_cone_apex_outside_on(&a, &b, sa, sb, box);
    if (na == 1 && nb == 2) return *exchanged = true, ssi_cone_cone_apex_outside_on(&b, &a, sb, sa, box);
    if (na == 1 && nb == 1) return ssi_cone_cone_apexes_on(&a, &b, sa, sb, box);
    return ssi_cone_cone_apexes_outside(&a, &b, sa, sb, box);
  };
  const int code = raised_code([&] { result = call(); });
  EXPECT_EQ(code, 0);
  lib_free_surface_intersections(&sa);
  lib_free_surface_intersections(&sb);
  return result;
}

struct PairCase {
  const char *name;
  ConeShape a, b;
  int count_a, count_b;  // silhouette lines
  int curves, closed, points, coincident;
  // The peer's cones have both nappes, and it cuts the closed branches of two cylinders that
  // cross twice at the crossings: its branch count is ours only for the other cylinder pairs.
  bool compare_with_peer;
};

const Vector3 Z(0, 0, 1), X(1, 0, 0);
const double T40 = 40.0 * PI / 180.0;
// A's generator at 30 degrees in the xz plane, B's apex two units along it, and B's axis 25
// degrees off the way back to A's apex: towards y (the cones cross along the generator), towards
// A's axis (they touch along it, bending alike) or away from it (touching, bending apart).
const double S30 = 0.5, C30 = std::sqrt(3.0) / 2.0;
const Point3 APEX_ON_GENERATOR(2 * S30, 0, 2 * C30);
const double C25 = std::cos(25.0 * PI / 180.0), S25 = std::sin(25.0 * PI / 180.0);
const Vector3 AXIS_ACROSS(-S30 * C25, S25, -C30 * C25);
const Vector3 AXIS_INWARD(-S30 * C25 - C30 * S25, 0, -C30 * C25 + S30 * S25);
const Vector3 AXIS_OUTWARD(-S30 * C25 + C30 * S25, 0, -C30 * C25 - S30 * S25);

const PairCase PAIR_CASES[] = {
    {"identical cones", {{0, 0, 0}, Z, 30, 0}, {{0, 0, 0}, Z, 30, 0}, 0, 0, 0, 0, 0, 1, false},
    // The peer's cones have both nappes, which meet again beyond the apexes.
    {"coaxial cones of different slopes", {{0, 0, 0}, Z, 30, 0}, {{0, 0, -1}, Z, 20, 0}, 0, 0, 1, 1, 0, 0, false},
    {"coaxial cones of equal slopes", {{0, 0, 0}, Z, 30, 0}, {{0, 0, -1}, Z, 30, 0}, 0, 0, 0, 0, 0, 0, false},
    {"common apex", {{0, 0, 0}, Z, 30, 0}, {{0, 0, 0}, {std::sin(T40), 0, std::cos(T40)}, 30, 0}, 0, 0, 2, 0, 0, 0,
     false},
    // The radii agree only at z = -1.709, beyond both apexes.
    {"coaxial cones meeting beyond their apexes", {{0, 0, 0}, Z, 30, 0}, {{0, 0, 1}, Z, 20, 0}, 0, 0, 0, 0, 0, 0, false},
    {"coaxial cones opening apart", {{0, 0, 0}, Z, 30, 0}, {{0, 0, -1}, {0, 0, -1}, 30, 0}, 0, 0, 0, 0, 0, 0, false},
    {"parallel cylinders apart", {{0, 0, 0}, Z, 0, 1}, {{3, 0, 0}, Z, 0, 1}, 0, 0, 0, 0, 0, 0, true},
    {"perpendicular cylinders of radii 1 and 0.6", {{0, 0, 0}, Z, 0, 1}, {{0, 0, 0}, X, 0, 0.6}, 2, 2, 2, 2, 0, 0,
     true},
    {"one loop around both cylinders", {{0, 0, 0}, Z, 0, 1}, {{0, 1, 0}, X, 0, 1}, 2, 2, 1, 1, 0, 0, true},
    {"cone through a cylinder", {{0, 0, -3}, Z, 20, 0}, {{0, 0, 0}, X, 0, 0.5}, 2, 2, 2, 2, 0, 0, true},
    {"cylinder inside a cone, one loop", {{0, 0, 0}, Z, 45, 0}, {{0.2, 0, 0}, Z, 0, 0.3}, 0, 0, 1, 1, 0, 0, false},
    {"cylinder around a cone's apex", {{0, 0, 0}, Z, 30, 0}, {{0, 0, 0.2}, X, 0, 0.5}, 2, 0, 1, 1, 0, 0, false},
    {"apex on a cone whose apex lies inside it", {{0, 0, 0}, Z, 30, 0}, {{S30, 0, C30}, {-S30, 0, -C30}, 40, 0}, 1, 0,
     1, 0, 0, 0, false},
    // The cylinder passes through the cone's apex, where the two only touch.
    {"cylinder through a cone's apex", {{0, 0, 0}, Z, 30, 0}, {{0, 0, 0.5}, X, 0, 0.5}, 2, 1, 1, 1, 1, 0, false},
    {"cylinders touching once inside", {{0, 0, 0}, Z, 0, 1}, {{0, 0.5, 0}, X, 0, 0.5}, 2, 2, 2, 0, 0, 0, true},
    {"cylinders touching once outside", {{0, 0, 0}, Z, 0, 1}, {{0, 2, 0}, X, 0, 1}, 2, 2, 0, 0, 1, 0, true},
    {"crossing equal cylinders", {{0, 0, 0}, Z, 0, 1}, {{0, 0, 0}, X, 0, 1}, 2, 2, 4, 0, 0, 0, false},
    {"cones crossing along a common generator", {{0, 0, 0}, Z, 30, 0}, {APEX_ON_GENERATOR, AXIS_ACROSS, 25, 0}, 1, 1,
     2, 0, 0, 0, false},
    // The line split at the point of equal curvature, and the conic closed there.
    {"cones touching along a generator, bending alike", {{0, 0, 0}, Z, 30, 0}, {APEX_ON_GENERATOR, AXIS_INWARD, 25, 0},
     1, 1, 3, 1, 0, 0, false},
    {"cones touching along a generator, bending apart", {{0, 0, 0}, Z, 30, 0},
     {APEX_ON_GENERATOR, AXIS_OUTWARD, 25, 0}, 1, 1, 1, 0, 0, 0, false},
};

void PrintTo(const PairCase &c, std::ostream *os) { *os << c.name; }

class ConeConePairs : public testing::TestWithParam<PairCase> {};

TEST_P(ConeConePairs, ShapesFollowTheConfigurationAndLieOnBothCones) {
  const PairCase &c = GetParam();
  const ConeDef a = make_cone(c.a), b = make_cone(c.b);
  for (const double tolerance : {1e-4, 1e-6, 1e-7}) {
    SCOPED_TRACE(testing::Message() << "fit tolerance " << tolerance);
    const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
    int na, nb;
    bool exchanged;
    SurfaceIntersection *result = intersect_by_configuration(a, b, nullptr, &na, &nb, &exchanged);
    EXPECT_EQ(na, c.count_a);
    EXPECT_EQ(nb, c.count_b);
    const Sampled s = exchanged ? check_records(result, b, a) : check_records(result, a, b);
    EXPECT_EQ(s.curves, c.curves);
    EXPECT_EQ(s.closed, c.closed);
    EXPECT_EQ(s.points, c.points);
    EXPECT_EQ(s.coincident, c.coincident);
#ifdef TEST_WITH_OCCT
    if (c.compare_with_peer) {
      GeomAPI_IntSS peer(peer_surface(c.a), peer_surface(c.b), g_resolution);
      ASSERT_TRUE(peer.IsDone());
      EXPECT_EQ(s.curves, peer.NbLines());
    }
#endif
    lib_free_surface_intersections(&result);
  }
}

INSTANTIATE_TEST_SUITE_P(Configurations, ConeConePairs, testing::ValuesIn(PAIR_CASES),
                         [](const testing::TestParamInfo<PairCase> &info) {
                           std::string name = info.param.name;
                           for (char &ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// The closed forms behind some of the shapes: where the circle of coaxial cones lies, where lines
// and branches start and end.
TEST(ConeConeCases, ShapesMeetTheirClosedForms) {
  int na, nb;
  bool exchanged;
  {
    SCOPED_TRACE("coaxial cones: the circle at the height where z tan 30 = (z + 1) tan 20");
    const ConeDef a = make_cone({{0, 0, 0}, Z, 30, 0}), b = make_cone({{0, 0, -1}, Z, 20, 0});
    SurfaceIntersection *r = intersect_by_configuration(a, b, nullptr, &na, &nb, &exchanged);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->curve->kind(), CURVE_ELLIPSE);
    const auto *circle = static_cast<const EllipseDef *>(r->curve);
    const double t20 = std::tan(20 * PI / 180), t30 = std::tan(30 * PI / 180), z = t20 / (t30 - t20);
    EXPECT_NEAR(circle->centre.z, z, g_resolution);
    EXPECT_NEAR(vec3_length(circle->major_axis), z * t30, g_resolution);
    lib_free_surface_intersections(&r);
  }
  {
    SCOPED_TRACE("common apex: two half lines from the apex");
    const ConeDef a = make_cone({{0, 0, 0}, Z, 30, 0}), b = make_cone({{0, 0, 0}, {std::sin(T40), 0, std::cos(T40)}, 30, 0});
    SurfaceIntersection *r = intersect_by_configuration(a, b, nullptr, &na, &nb, &exchanged);
    int lines = 0;
    for (const SurfaceIntersection *l = r; l != nullptr; l = l->next, ++lines) {
      const IntersectionEndPoint *apex_end = l->start != nullptr ? l->start : l->end;
      ASSERT_NE(apex_end, nullptr);
      EXPECT_LT(distance(apex_end->position, Point3(0, 0, 0)), g_resolution);
      EXPECT_TRUE(l->start == nullptr || l->end == nullptr);
    }
    EXPECT_EQ(lines, 2);
    lib_free_surface_intersections(&r);
  }
  {
    SCOPED_TRACE("crossing equal cylinders: the ellipses x = z and x = -z, split at (0, +-1, 0)");
    const ConeDef a = make_cone({{0, 0, 0}, Z, 0, 1}), b = make_cone({{0, 0, 0}, X, 0, 1});
    SurfaceIntersection *r = intersect_by_configuration(a, b, nullptr, &na, &nb, &exchanged);
    int in_plane[2] = {0, 0};
    for (const SurfaceIntersection *e = r; e != nullptr; e = e->next) {
      ASSERT_NE(e->start, nullptr);
      ASSERT_NE(e->end, nullptr);
      EXPECT_NEAR(std::fabs(e->start->position.y), 1.0, g_resolution);
      EXPECT_NEAR(e->start->position.y, -e->end->position.y, g_resolution);
      Point3 mid;
      e->curve->point_at(&mid, 0.5 * (e->start_param + e->end_param), 0, 0);
      ++in_plane[mid.x * mid.z > 0.0 ? 0 : 1];
    }
    EXPECT_EQ(in_plane[0], 2);
    EXPECT_EQ(in_plane[1], 2);
    lib_free_surface_intersections(&r);
  }
  {
    SCOPED_TRACE("identical cones: one coincidence, its kind by the relative sense");
    const ConeDef a = make_cone({{0, 0, 0}, Z, 30, 0});
    ConeDef reversed;
    a.reversed(&reversed);
    for (const ConeDef *b : {&a, static_cast<const ConeDef *>(&reversed)}) {
      SurfaceIntersection *r = intersect_by_configuration(a, *b, nullptr, &na, &nb, &exchanged);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->next, nullptr);
      EXPECT_EQ(r->curve, nullptr);
      EXPECT_EQ(r->kind, b == &a ? SSI_SAME_NORMALS : SSI_OPPOSITE_NORMALS);
      for (const auto &half : r->relation) {
        EXPECT_EQ(half[0], REL_ON);
        EXPECT_EQ(half[1], REL_ON);
      }
      lib_free_surface_intersections(&r);
    }
  }
  {
    SCOPED_TRACE("cones touching along a generator and bending alike: split where the curvatures agree");
    const ConeDef a = make_cone({{0, 0, 0}, Z, 30, 0}), b = make_cone({APEX_ON_GENERATOR, AXIS_INWARD, 25, 0});
    SurfaceIntersection *r = intersect_by_configuration(a, b, nullptr, &na, &nb, &exchanged);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->next, nullptr);
    const SurfaceIntersection *rest = r->next, *conic = rest->next;
    ASSERT_NE(conic, nullptr);
    ASSERT_NE(r->end, nullptr);
    const IntersectionEndPoint *o = r->end;
    EXPECT_EQ(rest->start, o);
    EXPECT_EQ(conic->start, o);
    EXPECT_EQ(conic->end, o);
    const auto *line = static_cast<const LineDef *>(r->curve);
    const double kappa_a = a.curvature_across_at_point(&o->position, &line->direction, nullptr);
    const double kappa_b = b.curvature_across_at_point(&o->position, &line->direction, nullptr);
    EXPECT_NEAR(std::fabs(kappa_a), std::fabs(kappa_b), 1e-9);
    // Either side of the split the cone that bends more is the other one.
    EXPECT_EQ(r->relation[0][0], rest->relation[0][0] == REL_BEHIND ? REL_IN_FRONT : REL_BEHIND);
    lib_free_surface_intersections(&r);
  }
  {
    SCOPED_TRACE("a cylinder touching a wider one inside: two loops from the touching point back to it");
    const ConeDef a = make_cone({{0, 0, 0}, Z, 0, 1}), b = make_cone({{0, 0.5, 0}, X, 0, 0.5});
    SurfaceIntersection *r = intersect_by_configuration(a, b, nullptr, &na, &nb, &exchanged);
    int loops = 0;
    for (const SurfaceIntersection *e = r; e != nullptr; e = e->next, ++loops) {
      ASSERT_NE(e->start, nullptr);
      EXPECT_EQ(e->start, e->end);
      EXPECT_LT(distance(e->start->position, Point3(0, 1, 0)), g_resolution);
    }
    EXPECT_EQ(loops, 2);
    lib_free_surface_intersections(&r);
  }
  {
    SCOPED_TRACE("cones crossing along a common generator: the line, then a curve from apex to apex");
    const ConeDef a = make_cone({{0, 0, 0}, Z, 30, 0}), b = make_cone({APEX_ON_GENERATOR, AXIS_ACROSS, 25, 0});
    SurfaceIntersection *r = intersect_by_configuration(a, b, nullptr, &na, &nb, &exchanged);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->curve->kind(), CURVE_LINE);
    ASSERT_NE(r->start, nullptr);
    ASSERT_NE(r->end, nullptr);
    const SurfaceIntersection *rest = r->next;
    ASSERT_NE(rest, nullptr);
    ASSERT_NE(rest->start, nullptr);
    ASSERT_NE(rest->end, nullptr);
    // The curve runs the other way: from the line's end back to its start.
    EXPECT_EQ(rest->start, r->end);
    EXPECT_EQ(rest->end, r->start);
    lib_free_surface_intersections(&r);
  }
}

// With a box the branches are clipped at the box's slabs: the curves made lie inside it (within
// the fit tolerance), still on both cones, and a point record only where the box holds it.
TEST(ConeConeCases, BoxesClipTheBranches) {
  struct Case {
    const char *name;
    ConeShape a, b;
    Box3 box;
    int branches;  // pieces that meet end to end count once
    int closed, points;
  } cases[] = {
      {"perpendicular cylinders, the rings cut at z = 0.3", {{0, 0, 0}, Z, 0, 1}, {{0, 0, 0}, X, 0, 0.6},
       Box3(Point3(-2, -2, -2), Point3(2, 2, 0.3)), 2, 0, 0},
      {"perpendicular cylinders, the box around one ring", {{0, 0, 0}, Z, 0, 1}, {{0, 0, 0}, X, 0, 0.6},
       Box3(Point3(0.1, -2, -2), Point3(2, 2, 2)), 1, 1, 0},
      {"cylinder through a cone's apex, the apex outside the box", {{0, 0, 0}, Z, 30, 0}, {{0, 0, 0.5}, X, 0, 0.5},
       Box3(Point3(-2, -2, 0.2), Point3(2, 2, 2)), 1, 1, 0},
      {"cylinder inside a cone, the loop cut by the box", {{0, 0, 0}, Z, 45, 0}, {{0.2, 0, 0}, Z, 0, 0.3},
       Box3(Point3(-2, -2, -2), Point3(0.2, 2, 2)), 1, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const ConeDef a = make_cone(c.a), b = make_cone(c.b);
    int na, nb;
    bool exchanged;
    SurfaceIntersection *r = intersect_by_configuration(a, b, &c.box, &na, &nb, &exchanged);
    const Sampled s = exchanged ? check_records(r, b, a) : check_records(r, a, b);
    EXPECT_EQ(s.closed, c.closed);
    EXPECT_EQ(s.points, c.points);
    std::vector<Point3> starts, ends;
    for (const SurfaceIntersection *e = r; e != nullptr; e = e->next) {
      if (e->curve == nullptr || s.closed > 0) continue;
      const Interval range = sample_range(e);
      Point3 p, q;
      e->curve->point_at(&p, range.low, 0, 1);
      e->curve->point_at(&q, range.high, 0, 1);
      starts.push_back(p);
      ends.push_back(q);
    }
    int joins = 0;
    for (size_t i = 0; i < ends.size(); ++i)
      for (size_t j = 0; j < starts.size(); ++j)
        if (i != j && distance(ends[i], starts[j]) < g_fit_tolerance) ++joins;
    EXPECT_EQ(s.closed > 0 ? s.closed : s.curves - joins, c.branches);
    const double slack = g_fit_tolerance;
    for (const SurfaceIntersection *e = r; e != nullptr; e = e->next) {
      if (e->curve == nullptr) continue;
      const Interval range = sample_range(e);
      for (int i = 0; i <= SAMPLES; ++i) {
        Point3 p;
        e->curve->point_at(&p, range.low + (range.high - range.low) * i / SAMPLES, 0, 1);
        EXPECT_TRUE(p.x > c.box.x.low - slack && p.x < c.box.x.high + slack && p.y > c.box.y.low - slack &&
                    p.y < c.box.y.high + slack && p.z > c.box.z.low - slack && p.z < c.box.z.high + slack)
            << "sample " << i << " at " << p.x << " " << p.y << " " << p.z;
      }
    }
    lib_free_surface_intersections(&r);
  }
}

// The touching point of two silhouette lines: the point of the first nearest the second, and
// for parallel lines the projection of the second's root.
TEST(ConeConeCases, NearestPointOfTwoLines) {
  struct Case {
    Point3 root_k;
    Vector3 dir_k;
    Point3 root_l;
    Vector3 dir_l;
    Point3 nearest;
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {2, 1, 5}, {0, 1, 0}, {2, 0, 0}},
      {{1, 1, 1}, {0, 0, 1}, {0, 0, 3}, {1, 1, 0}, {1, 1, 3}},
      {{0, 0, 0}, {1, 0, 0}, {3, 2, 0}, {1, 0, 0}, {3, 0, 0}},
      {{0, 0, 0}, {1, 0, 0}, {-4, 0, 1}, {-1, 0, 1e-12}, {-4, 0, 0}},
  };
  for (const Case &c : cases) {
    const UnitVector3 g(c.dir_k), h(c.dir_l);
    const LineDef k(&c.root_k, &g, 1.0), l(&c.root_l, &h, 1.0);
    const Point3 p = cone_pair_nearest_point(&k, &l);
    EXPECT_LT(distance(p, c.nearest), 1e-12) << p.x << " " << p.y << " " << p.z;
  }
}

// At trace level 30 each configuration routine names itself and prints its apexes and flags.
TEST(ConeConeCases, TracingNamesTheConfigurations) {
  struct Case {
    ConeShape a, b;
    const char *entry;
  } cases[] = {
      {{{0, 0, 0}, Z, 0, 1}, {{0, 0, 0}, X, 0, 1}, "two touches"},
      {{{0, 0, 0}, Z, 0, 1}, {{0, 0, 0}, X, 0, 0.6}, "two rings"},
      {{{0, 0, 0}, Z, 45, 0}, {{0.2, 0, 0}, Z, 0, 0.3}, "single loop"},
      {{{0, 0, 0}, Z, 30, 0}, {APEX_ON_GENERATOR, AXIS_ACROSS, 25, 0}, "crossing along the common line"},
  };
  FILE *trace = std::tmpfile();
  ASSERT_NE(trace, nullptr);
  FILE *const previous_file = g_debug_file;
  const int previous_level = trace_surface_intersection.level;
  g_debug_file = trace;
  trace_surface_intersection.level = 30;
  for (const Case &c : cases) {
    const ConeDef a = make_cone(c.a), b = make_cone(c.b);
    int na, nb;
    bool exchanged;
    std::rewind(trace);
    SurfaceIntersection *r = intersect_by_configuration(a, b, nullptr, &na, &nb, &exchanged);
    lib_free_surface_intersections(&r);
    std::fflush(trace);
    const long length = std::ftell(trace);
    std::string text(static_cast<size_t>(length), '\0');
    std::rewind(trace);
    ASSERT_EQ(std::fread(text.data(), 1, text.size(), trace), text.size());
    EXPECT_NE(text.find(std::string("cone-cone: ") + c.entry), std::string::npos) << text;
  }
  trace_surface_intersection.level = previous_level;
  g_debug_file = previous_file;
  std::fclose(trace);
}

// The errors of the configurations that cannot be resolved, each in its configuration.
TEST(ConeConeCases, UnresolvableConfigurationsRaiseTheirCodes) {
  const ConeDef cylinder_z = make_cone({{0, 0, 0}, Z, 0, 1});
  const ConeDef cylinder_x = make_cone({{0, 0, 0}, X, 0, 1});
  {
    SCOPED_TRACE("a seed generator meeting the other cone twice");
    // The cylinder's seed generator runs along z through (0, -1, 0); the cone about y crosses it
    // at z = +-2 tan 30.
    const ConeDef across = make_cone({{0, -3, 0}, {0, 1, 0}, 30, 0});
    EXPECT_EQ(raised_code([&] {
                SurfaceIntersection *r = ssi_cone_cone_single_loop(&cylinder_z, &across, nullptr);
                lib_free_surface_intersections(&r);
              }),
              MSG_SSI_GENERATOR_HIT_COUNT);
  }
  {
    SCOPED_TRACE("a silhouette line of the apex-outside-on configuration missing the other cone");
    const ConeDef a = make_cone({{0, 0, 0}, Z, 30, 0}), b = make_cone({{0, 0, -1}, Z, 30, 0});
    const Point3 far(100, 0, 0);
    const UnitVector3 up(0, 0, 1);
    SurfaceIntersection *line = new SurfaceIntersection(new LineDef(&far, &up, 1.0), nullptr, nullptr, nullptr);
    line->next = new SurfaceIntersection(new LineDef(&far, &up, 1.0), nullptr, nullptr, nullptr);
    EXPECT_EQ(raised_code([&] {
                SurfaceIntersection *r = ssi_cone_cone_apex_outside_on(&a, &b, line, nullptr, nullptr);
                lib_free_surface_intersections(&r);
              }),
              MSG_SSI_GENERATOR_MISSES);
    lib_free_surface_intersections(&line);
  }
  {
    SCOPED_TRACE("both apexes on the other cone, both cylinders");
    SurfaceIntersection *sa = cone_silhouettes(cylinder_z, cylinder_x), *sb = cone_silhouettes(cylinder_x, cylinder_z);
    EXPECT_EQ(raised_code([&] {
                SurfaceIntersection *r = ssi_cone_cone_apexes_on(&cylinder_z, &cylinder_x, sa, sb, nullptr);
                lib_free_surface_intersections(&r);
              }),
              MSG_SSI_CONE_PAIR_UNRESOLVED);
    SCOPED_TRACE("both of A's lines touching while B's line crosses");
    // B's second line replaced by the x axis, which crosses the cylinder about z twice.
    const Point3 origin(0, 0, 0);
    const UnitVector3 along_x(1, 0, 0);
    lib_free_surface_intersections(&sb->next);
    sb->next = new SurfaceIntersection(new LineDef(&origin, &along_x, 1.0), nullptr, nullptr, nullptr);
    EXPECT_EQ(raised_code([&] {
                SurfaceIntersection *r = ssi_cone_cone_apexes_outside(&cylinder_z, &cylinder_x, sa, sb, nullptr);
                lib_free_surface_intersections(&r);
              }),
              MSG_SSI_CONE_PAIR_UNRESOLVED);
    lib_free_surface_intersections(&sa);
    lib_free_surface_intersections(&sb);
  }
  {
    SCOPED_TRACE("a touching point where the cones bend apart");
    // The cylinder about x through (0, 2, 0) touches the one about z at (0, 1, 0) from outside.
    const ConeDef outside = make_cone({{0, 2, 0}, X, 0, 1});
    const Point3 touch(0, 1, 0);
    const UnitVector3 up(0, 0, 1), along_x(1, 0, 0);
    const LineDef on_z(&touch, &up, 1.0), on_x(&touch, &along_x, 1.0);
    EXPECT_EQ(raised_code([&] {
                SurfaceIntersection *r = ssi_cone_cone_one_touch(&cylinder_z, &outside, &on_z, &on_x, nullptr, nullptr);
                lib_free_surface_intersections(&r);
              }),
              MSG_SSI_DEGENERATE_BRANCHES);
  }
}

// Branch directions at a touching point against the normal curvatures there: along each
// direction both cones bend alike.
TEST(ConeConeCases, BranchDirectionsWhereTheCurvaturesAgree) {
  struct Case {
    const char *name;
    ConeShape k, l;
    Point3 touch;
    Vector3 g, h;
    int count;
  };
  const Case cases[] = {
      {"equal cylinders crossing", {{0, 0, 0}, Z, 0, 1}, {{0, 0, 0}, X, 0, 1}, {0, 1, 0}, Z, X, 2},
      {"cylinder inside a wider one", {{0, 0, 0}, Z, 0, 1}, {{0, -1, 0}, X, 0, 2}, {0, 1, 0}, Z, X, 2},
      {"cylinders bending apart", {{0, 0, 0}, Z, 0, 1}, {{0, 2, 0}, X, 0, 1}, {0, 1, 0}, Z, X, 0},
      {"parallel generators", {{0, 0, 0}, Z, 0, 1}, {{0, 2, 0}, Z, 0, 1}, {0, 1, 0}, Z, Z, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const ConeDef k = make_cone(c.k), l = make_cone(c.l);
    const Point3 t = c.touch;
    const UnitVector3 g(c.g), h(c.h);
    UnitVector3 d1, d2;
    const int n = cone_pair_branch_directions(t, &k, &l, g, h, &d1, &d2);
    EXPECT_EQ(n, c.count);
    UnitVector3 nk;
    k.normal_at_point(&nk, &t, nullptr);
    for (int i = 0; i < n && n == 2; ++i) {
      const Vector3 d = i == 0 ? Vector3(d1) : Vector3(d2);
      EXPECT_NEAR(vec3_dot(d, nk), 0.0, 1e-12);
      EXPECT_NEAR(std::fabs(k.normal_curvature(&t, &d, nullptr)), std::fabs(l.normal_curvature(&t, &d, nullptr)), 1e-9);
    }
    if (n == 2) {
      EXPECT_LT(std::fabs(vec3_dot(d1, d2)), 1.0 - 1e-6);
    }
  }
}


// The pair entry classifies each pair as the configurations say, in either order: the same
// shapes, curves along nA x nB of the caller's order and the side codes of each curve against
// points offset to either side (so the codes of the exchanged configurations are in place).
class ConeConeEntry : public testing::TestWithParam<PairCase> {};

TEST_P(ConeConeEntry, EitherOrderGivesTheShapesWithTheCallersCodes) {
  const PairCase &c = GetParam();
  const ConeDef a = make_cone(c.a), b = make_cone(c.b);
  for (const double tolerance : {1e-4, 1e-6, 1e-7}) {
    const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
    for (const bool exchange : {false, true}) {
      SCOPED_TRACE(testing::Message() << "fit tolerance " << tolerance << (exchange ? ", B first" : ", A first"));
      const ConeDef &first = exchange ? b : a, &second = exchange ? a : b;
      SurfaceIntersection *result = nullptr;
      EXPECT_EQ(raised_code([&] { result = ssi_cone_cone(&first, &second, nullptr); }), 0);
      const Sampled s = check_records(result, first, second);
      EXPECT_EQ(s.curves, c.curves);
      EXPECT_EQ(s.closed, c.closed);
      EXPECT_EQ(s.points, c.points);
      EXPECT_EQ(s.coincident, c.coincident);
      for (const SurfaceIntersection *r = result; r != nullptr; r = r->next) {
        if (r->curve == nullptr || r->kind != SSI_ORDINARY) continue;
        const Interval range = sample_range(r);
        for (int i = 1; i < 8; ++i) {
          Point3 p;
          Vector3 d1, d2;
          r->curve->evaluate(range.low + (range.high - range.low) * i / 8, &p, &d1, &d2, 0, 1);
          UnitVector3 na, nb;
          first.normal_at_point(&na, &p, nullptr);
          second.normal_at_point(&nb, &p, nullptr);
          Vector3 across;
          if (vec3_length(vec3_cross(across, na, nb)) < 0.3) continue;
          ssi_test::expect_tangent_and_side_codes(r, first, second, p, d1, 1e-3, ssi_test::signed_distance_by_foot,
                                                  ssi_test::normal_by_foot);
        }
      }
      lib_free_surface_intersections(&result);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Configurations, ConeConeEntry, testing::ValuesIn(PAIR_CASES),
                         [](const testing::TestParamInfo<PairCase> &info) {
                           std::string name = info.param.name;
                           for (char &ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// A cone of half angle 90 degrees about axis through centre: the plane through centre facing
// against the axis (along it for a reversed one).
ConeDef flat_cone(const Point3 &centre, const Vector3 &axis, bool reversed) {
  const UnitVector3 n(axis);
  const Vector3 trial = std::fabs(n.z) < 0.9 ? Vector3(0, 0, 1) : Vector3(1, 0, 0);
  Vector3 major;
  vec3_cross(major, trial, n);
  const double sign = reversed ? -1.0 : 1.0;
  return ConeDef(&centre, &n, &major, 1.0, 1.0, sign, 0.0);
}

// Flat cones are planes: two give their line of crossing (or nothing, or the coincidence), one
// with a proper cone its plane section, the cone's codes in the proper cone's places.
TEST(ConeConeEntryFlat, FlatConesGoThroughThePlaneRoutines) {
  {
    SCOPED_TRACE("two flat cones: the planes z = 1 (normal +z) and x = 2 (normal -x) cross along y");
    const ConeDef a = flat_cone({0, 0, 1}, {0, 0, -1}, false), b = flat_cone({2, 0, 0}, {1, 0, 0}, false);
    SurfaceIntersection *r = ssi_cone_cone(&a, &b, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->next, nullptr);
    ASSERT_EQ(r->curve->kind(), CURVE_LINE);
    const auto *line = static_cast<const LineDef *>(r->curve);
    // nA x nB = z x -x = -y.
    EXPECT_NEAR(line->direction.y, -1.0, 1e-12);
    EXPECT_NEAR(line->root.x, 2.0, 1e-12);
    EXPECT_NEAR(line->root.z, 1.0, 1e-12);
    lib_free_surface_intersections(&r);
  }
  {
    SCOPED_TRACE("two flat cones on one plane, one reversed: a coincidence of opposite normals");
    const ConeDef a = flat_cone({0, 0, 1}, {0, 0, 1}, false), b = flat_cone({3, 4, 1}, {0, 0, 1}, true);
    SurfaceIntersection *r = ssi_cone_cone(&a, &b, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->curve, nullptr);
    EXPECT_EQ(r->kind, SSI_OPPOSITE_NORMALS);
    lib_free_surface_intersections(&r);
    const ConeDef apart = flat_cone({0, 0, 2}, {0, 0, 1}, false);
    EXPECT_EQ(ssi_cone_cone(&a, &apart, nullptr), nullptr);
  }
  {
    SCOPED_TRACE("a flat cone across a proper one: the circle of radius tan 30 at z = 1");
    const ConeDef flat = flat_cone({0, 0, 1}, {0, 0, -1}, false), cone = make_cone({{0, 0, 0}, Z, 30, 0});
    const Vector3 up(0, 0, 1);
    const Point3 at(0, 0, 1);
    const PlaneDef plane(&at, &up);
    for (const bool flat_first : {true, false}) {
      SCOPED_TRACE(flat_first ? "flat cone first" : "flat cone second");
      SurfaceIntersection *r = flat_first ? ssi_cone_cone(&flat, &cone, nullptr) : ssi_cone_cone(&cone, &flat, nullptr);
      SurfaceIntersection *expected = ssi_plane_cone(&plane, &cone, flat_first ? 0 : 1, nullptr);
      ASSERT_NE(r, nullptr);
      ASSERT_NE(expected, nullptr);
      EXPECT_EQ(r->next, nullptr);
      ASSERT_EQ(r->curve->kind(), CURVE_ELLIPSE);
      const auto *circle = static_cast<const EllipseDef *>(r->curve);
      EXPECT_NEAR(circle->centre.z, 1.0, 1e-12);
      EXPECT_NEAR(vec3_length(circle->major_axis), std::tan(PI / 6), 1e-12);
      for (int half = 0; half < 2; ++half)
        for (int s = 0; s < 2; ++s) EXPECT_EQ(r->relation[half][s], expected->relation[half][s]);
      const ConeDef &first = flat_first ? flat : cone, &second = flat_first ? cone : flat;
      const PlaneDef *plane_first = flat_first ? &plane : nullptr;
      Point3 p;
      Vector3 d1, d2;
      r->curve->evaluate(0.3, &p, &d1, &d2, 0, 1);
      UnitVector3 na, nb;
      if (plane_first != nullptr) {
        na = plane.normal;
        second.normal_at_point(&nb, &p, nullptr);
      } else {
        first.normal_at_point(&na, &p, nullptr);
        nb = plane.normal;
      }
      Vector3 along;
      EXPECT_GT(vec3_dot(d1, vec3_cross(along, na, nb)), 0.0);
      lib_free_surface_intersections(&r);
      lib_free_surface_intersections(&expected);
    }
  }
}

// A flat cone's plane meeting a proper cone in a hyperbola or parabola runs off to infinity:
// without a box that raises 20005, as every other cone pair whose intersection runs off does; in a
// box it is the plane section. A closed section, lines of a cylinder and a miss are answered as
// the plane routine answers them. Truth for "unbounded": the proper cone's circle far out still
// crosses the plane.
TEST(ConeConeEntryFlat, FlatConesWhoseSectionRunsOffRaise20005WithoutABox) {
  struct Row {
    const char *name;
    double tilt_deg;  // of the flat cone's axis from z, in the xz plane
    Point3 centre;    // of the flat cone
    ConeShape cone;
  };
  const ConeShape cone{{0, 0, -1}, Z, 30, 0}, cylinder{{0, 0, 0}, Z, 0, 0.3};
  const Row rows[] = {
      {"an ellipse", 59.0, {0, 0, 0}, cone},
      {"a long ellipse", 60.0 - 1e-3, {0, 0, 0}, cone},
      {"a parabola", 60.0, {0, 0, 0}, cone},
      {"a hyperbola just past the parabola", 60.0 + 1e-6, {0, 0, 0}, cone},
      {"a hyperbola", 75.0, {0, 0, 0}, cone},
      {"a hyperbola in a plane along the axis", 90.0, {0.5, 0, 0}, cone},
      {"a plane missing the nappe", 180.0, {0, 0, -2}, cone},
      {"two lines of a cylinder", 90.0, {0.1, 0, 0}, cylinder},
      {"a plane beside a cylinder", 90.0, {1, 0, 0}, cylinder},
  };
  const Box3 box(Interval(-6, 6), Interval(-6, 6), Interval(-6, 6));
  for (const Row &row : rows) {
    const double tilt = row.tilt_deg * PI / 180.0;
    const Vector3 axis(std::sin(tilt), 0, std::cos(tilt));
    const ConeDef flat = flat_cone(row.centre, axis, false), other = make_cone(row.cone);
    // The far circle of the proper cone crosses the plane when the section runs off (far enough
    // out that the long ellipse closes before it).
    bool unbounded = false;
    if (row.cone.half_angle_deg != 0.0) {
      constexpr double FAR = 1e12;
      const double r = FAR * std::tan(row.cone.half_angle_deg * PI / 180.0);
      double low = 1e300, high = -1e300;
      for (int k = 0; k < 3600; ++k) {
        const double v = 2.0 * PI * k / 3600;
        const Point3 p(r * std::cos(v), r * std::sin(v), row.cone.apex.z + FAR);
        const double f = (p.x - row.centre.x) * axis.x + (p.y - row.centre.y) * axis.y + (p.z - row.centre.z) * axis.z;
        low = std::fmin(low, f), high = std::fmax(high, f);
      }
      unbounded = low < 0.0 && high > 0.0;
    }
    const bool expect_unbounded = std::string(row.name).find("hyperbola") != std::string::npos ||
                                  std::string(row.name).find("parabola") != std::string::npos;
    EXPECT_EQ(unbounded, expect_unbounded) << row.name << ": the fixture's truth";
    for (const bool flat_first : {true, false}) {
      for (const Box3 *limit : {static_cast<const Box3 *>(nullptr), &box}) {
        SCOPED_TRACE(testing::Message() << row.name << (flat_first ? ", flat cone first" : ", flat cone second")
                                        << (limit != nullptr ? ", in a box" : ", no box"));
        SurfaceIntersection *r = nullptr;
        const int code = raised_code(
            [&] { r = flat_first ? ssi_cone_cone(&flat, &other, limit) : ssi_cone_cone(&other, &flat, limit); });
        if (unbounded && limit == nullptr) {
          EXPECT_EQ(code, MSG_SSI_GENERATOR_MISSES);
          EXPECT_EQ(r, nullptr);
          continue;
        }
        ASSERT_EQ(code, 0);
        const bool misses = std::string(row.name).find("missing") != std::string::npos ||
                            std::string(row.name).find("beside") != std::string::npos;
        EXPECT_EQ(r == nullptr, misses);
        // Every record lies on the plane and on the proper cone.
        for (const SurfaceIntersection *x = r; x != nullptr; x = x->next) {
          ASSERT_NE(x->curve, nullptr);
          Interval range;
          x->curve->param_range(&range, nullptr);
          const double low = std::fmax(range.low, -10.0), high = std::fmin(range.high, 10.0);
          for (int k = 0; k <= 20; ++k) {
            Point3 p, foot;
            Vector3 d1;
            x->curve->evaluate(low + (high - low) * k / 20, &p, &d1, nullptr, 0, 1);
            // Relative to the point's size: the long ellipse reaches 1e5 out.
            const double size = std::fmax(1.0, std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z))));
            const double f = (p.x - row.centre.x) * axis.x + (p.y - row.centre.y) * axis.y + (p.z - row.centre.z) * axis.z;
            EXPECT_NEAR(f, 0.0, g_resolution * size);
            other.project_point(&p, &foot, nullptr, nullptr, nullptr, nullptr);
            Vector3 gap;
            EXPECT_LE(vec3_length(point3_diff(gap, p, foot)), g_resolution * size);
          }
        }
        lib_free_surface_intersections(&r);
      }
    }
  }
}

// At trace level 20 the pair entry prints how many silhouette lines each cone shows the other.
TEST(ConeConeEntryTrace, TheSilhouetteCountsArePrinted) {
  struct Case {
    ConeShape a, b;
    const char *line;
  } cases[] = {
      {{{0, 0, 0}, Z, 0, 1}, {{0, 0, 0}, X, 0, 0.6}, "cone-cone: silhouette lines 2 and 2\n"},
      {{{0, 0, 0}, Z, 30, 0}, {{0, 0, 0.2}, X, 0, 0.5}, "cone-cone: silhouette lines 2 and 0\n"},
      {{{0, 0, 0}, Z, 30, 0}, {{0, 0, -1}, Z, 20, 0}, "cone-cone: silhouette lines 0 and 0\n"},
  };
  FILE *trace = std::tmpfile();
  ASSERT_NE(trace, nullptr);
  FILE *const previous_file = g_debug_file;
  const int previous_level = trace_surface_intersection.level;
  g_debug_file = trace;
  trace_surface_intersection.level = 20;
  for (const Case &c : cases) {
    const ConeDef a = make_cone(c.a), b = make_cone(c.b);
    std::rewind(trace);
    SurfaceIntersection *r = ssi_cone_cone(&a, &b, nullptr);
    lib_free_surface_intersections(&r);
    std::fflush(trace);
    const long length = std::ftell(trace);
    std::string text(static_cast<size_t>(length), '\0');
    std::rewind(trace);
    ASSERT_EQ(std::fread(text.data(), 1, text.size(), trace), text.size());
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
  }
  trace_surface_intersection.level = previous_level;
  g_debug_file = previous_file;
  std::fclose(trace);
}

}  // namespace
