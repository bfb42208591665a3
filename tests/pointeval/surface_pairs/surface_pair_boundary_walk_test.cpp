#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <numbers>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "tests/pointeval/patch/nsided_patch_fixtures.h"
#include "tests/pointeval/pointeval_fixtures.h"
#include "pointeval/local_models/conic_arc.h"
#include "pointeval/local_models/marched_chain.h"
#include "pointeval/evaluation/spline_surface_adaptor.h"
#include "pointeval/surface_pairs/surface_pair_boundary.h"
#include "pointeval/surface_pairs/surface_pair_problem.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"

namespace {

const Box3 k_region(Point3(-5, -5, -5), Point3(5, 5, 5));

Vector3 diff(const Point3 &a, const Point3 &b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
double distance(const Point3 &a, const Point3 &b) { return vec3_length(diff(a, b)); }

// The bicubic plane patch S(u, v) = origin + u e1 + v e2 over [0, 1]^2; its normal runs along
// e1 x e2.
SplineSurfaceData *affine_patch(const Point3 &origin, const Vector3 &e1, const Vector3 &e2) {
  Point3 points[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const double u = i / 3.0, v = j / 3.0;
      points[i * 4 + j] = Point3(origin.x + u * e1.x + v * e2.x, origin.y + u * e1.y + v * e2.y,
                                 origin.z + u * e1.z + v * e2.z);
    }
  const double knots[] = {0, 0, 0, 0, 1, 1, 1, 1};
  return SplineSurfaceData::from_arrays(3, 0, 0, nullptr, 4, 3, 0, 0, nullptr, 4, points, nullptr,
                                        0.0, 8, knots, 8, knots, g_direction_tolerance);
}

// Two surfaces with their adaptors and the problem over them.
struct Pair {
  Pair(SurfaceDef *a_, SurfaceDef *b_)
      : a(a_),
        b(b_),
        adaptor_a(make_surface_adaptor(a_, nullptr)),
        adaptor_b(make_surface_adaptor(b_, nullptr)),
        problem(adaptor_a.get(), adaptor_b.get(), k_region, g_resolution) {}

  SurfaceAdaptor *first() { return problem.pair_conic.pair.first.adaptor; }
  SurfaceAdaptor *second() { return problem.pair_conic.pair.second.adaptor; }

  // Every side of the first surface, then each side of the second not marked as done.
  void walk_both() {
    walk_sides(first(), false);
    walk_sides(second(), true);
  }
  void walk_sides(SurfaceAdaptor *owner, bool skip_done) {
    for (int i = 0; i < owner->boundary_count(); ++i) {
      const int held = static_cast<int>(std::size(problem.second_boundary_done));
      if (skip_done && i < held && problem.second_boundary_done[i] != 0) continue;
      intersect_boundary_curve(&problem, owner->boundary(i));
    }
  }
  std::vector<SurfaceIntersection *> records() const {
    std::vector<SurfaceIntersection *> out;
    for (SurfaceIntersection *r = problem.results; r != nullptr; r = r->next) out.push_back(r);
    return out;
  }

  std::unique_ptr<SurfaceDef> a, b;
  std::unique_ptr<SurfaceAdaptor> adaptor_a, adaptor_b;
  SurfacePairProblem problem;
};

Point3 curve_point(const CurveDef *curve, double t) {
  Point3 p;
  curve->point_at(&p, t, 0, 0);
  return p;
}

// The point of a parameter curve's surface at its (u, v) for t.
Point3 image_point(const ParamCurveDef &image, double t) {
  Param2 uv;
  image.uv_at(&uv, t);
  Point3 p;
  image.surface()->position_at(&p, &uv);
  return p;
}

// The distance of p from the segment from p0 to p1.
double segment_distance(const Point3 &p, const Point3 &p0, const Point3 &p1) {
  const Vector3 d = diff(p1, p0), w = diff(p, p0);
  double s = vec3_dot(w, d) / vec3_dot(d, d);
  s = std::fmax(0.0, std::fmin(1.0, s));
  return distance(p, Point3(p0.x + s * d.x, p0.y + s * d.y, p0.z + s * d.z));
}

// The direction in space along which a boundary start's intersection curve enters: the conic's
// tangent, (-c2, c1) forward and (c2, -c1) backward, taken from the first surface's normalised
// parameters into space.
Vector3 entering_direction(const SurfacePairProblem &problem, const FoundPointNode *node,
                           bool forward) {
  const auto *conic = static_cast<const SurfacePairConic *>(node->point);
  const double s = forward ? 1.0 : -1.0;
  const double du = -s * conic->c2 * problem.u_len, dv = s * conic->c1 * problem.v_len;
  SurfacePoint first = conic->pair.first;
  first.evaluate(1);
  return Vector3(du * first.Su.x + dv * first.Sv.x, du * first.Su.y + dv * first.Sv.y,
                 du * first.Su.z + dv * first.Sv.z);
}

std::vector<const FoundPointNode *> nodes(const FoundPointNode *head) {
  std::vector<const FoundPointNode *> out;
  for (; head != nullptr; head = head->next) out.push_back(head);
  return out;
}

}  // namespace

// z = 0 and x = 0.5 over unit squares cross in the line x = 0.5, z = 0 from y = 0 to y = 1,
// whose ends lie on a side of each surface. Each end is filed as a boundary start whose branch
// runs into the faces, whichever way the normals turn.
TEST(IntersectBoundaryCurve, CrossingPlanePatchesGiveBoundaryStartsAtBothEnds) {
  struct Case {
    const char *name;
    bool flip_a, flip_b;
  };
  const Case cases[] = {
      {"normals +z and +x", false, false},
      {"first reversed", true, false},
      {"second reversed", false, true},
      {"both reversed", true, true},
  };
  const Point3 ends[2] = {Point3(0.5, 0.0, 0.0), Point3(0.5, 1.0, 0.0)};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Vector3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    auto *a = new SplineSurfaceDef(c.flip_a ? affine_patch(Point3(0, 0, 0), y, x)
                                            : affine_patch(Point3(0, 0, 0), x, y));
    auto *b = new SplineSurfaceDef(c.flip_b ? affine_patch(Point3(0.5, 0, -0.5), z, y)
                                            : affine_patch(Point3(0.5, 0, -0.5), y, z));
    Pair pair(a, b);
    pair.walk_both();
    bool found[2] = {false, false};
    for (bool forward : {true, false}) {
      for (const FoundPointNode *n :
           nodes(forward ? pair.problem.forward_starts : pair.problem.backward_starts)) {
        auto *conic = static_cast<SurfacePairConic *>(n->point);
        const Point3 at = conic->pair.midpoint();
        const int end = distance(at, ends[0]) < distance(at, ends[1]) ? 0 : 1;
        SCOPED_TRACE(end);
        EXPECT_LT(distance(at, ends[end]), 1e-7);
        found[end] = true;
        // Into both faces: +y from the end at y = 0, -y from the end at y = 1.
        const Vector3 d = entering_direction(pair.problem, n, forward);
        EXPECT_GT((end == 0 ? 1.0 : -1.0) * d.y, 0.0);
        EXPECT_LT(std::fabs(d.x) + std::fabs(d.z), 1e-6 * std::fabs(d.y));
      }
    }
    EXPECT_TRUE(found[0]);
    EXPECT_TRUE(found[1]);
    EXPECT_EQ(pair.problem.isolated_points, nullptr);
    EXPECT_EQ(pair.problem.arcs, nullptr);
    EXPECT_EQ(pair.problem.results, nullptr);
  }
}

// The side v = 0 of z = 0 (the x axis from 0 to 1) lies inside the vertical plane y = 0, which
// it crosses all along: one ordinary record over the whole side, run along +x when the side's
// X = -Sv has a positive dot product with the other normal and along -x otherwise, which is also
// the sense of nA x nB; its images on both surfaces lie on the curve.
TEST(IntersectBoundaryCurve, AStretchInTheOtherSurfaceFollowsXDotN) {
  struct Case {
    const char *name;
    bool normal_plus_y;
    bool plane_is_b;  // the side belongs to the problem's second surface B
    double sense;     // expected x component of the record's tangent, that of nA x nB
  };
  const Case cases[] = {
      {"other normal -y: X . N > 0", false, false, 1.0},
      {"other normal +y: X . N < 0", true, false, -1.0},
      {"side of B, other normal -y", false, true, -1.0},
      {"side of B, other normal +y", true, true, 1.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Vector3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1), wide(2, 0, 0);
    auto *a = new SplineSurfaceDef(affine_patch(Point3(0, 0, 0), x, y));
    auto *b = new SplineSurfaceDef(c.normal_plus_y ? affine_patch(Point3(-0.5, 0, -0.5), z, wide)
                                                   : affine_patch(Point3(-0.5, 0, -0.5), wide, z));
    Pair pair = c.plane_is_b ? Pair(b, a) : Pair(a, b);
    auto *own = static_cast<SplineSurfaceAdaptor *>(
        (c.plane_is_b ? pair.adaptor_b : pair.adaptor_a).get());
    intersect_boundary_curve(&pair.problem, own->boundary(own->index_of_side(BOX_SIDE_V_LOW)));
    const std::vector<SurfaceIntersection *> records = pair.records();
    ASSERT_EQ(records.size(), 1u);
    const SurfaceIntersection *r = records[0];
    EXPECT_EQ(r->kind, SSI_ORDINARY);
    ASSERT_NE(r->curve, nullptr);
    const double t0 = r->start_param, t1 = r->end_param;
    const Point3 p0 = curve_point(r->curve, t0), p1 = curve_point(r->curve, t1);
    EXPECT_LT(distance(p0, Point3(c.sense > 0 ? 0.0 : 1.0, 0, 0)), 1e-9);
    EXPECT_LT(distance(p1, Point3(c.sense > 0 ? 1.0 : 0.0, 0, 0)), 1e-9);
    std::unique_ptr<ParamCurveDef> on_a(r->curve->param_curve(1)), on_b(r->curve->param_curve(2));
    ASSERT_NE(on_a, nullptr);
    ASSERT_NE(on_b, nullptr);
    for (int i = 0; i <= 10; ++i) {
      const double t = t0 + (t1 - t0) * i / 10.0;
      const Point3 p = curve_point(r->curve, t);
      EXPECT_LT(segment_distance(p, Point3(0, 0, 0), Point3(1, 0, 0)), 1e-9);
      Vector3 d;
      r->curve->derivative_at(&d, t, 0, 0);
      EXPECT_GT(c.sense * d.x, 0.0);
      EXPECT_LT(distance(image_point(*on_a, t), p), 1e-7);
      EXPECT_LT(distance(image_point(*on_b, t), p), 1e-7);
    }
    // Crossing all along: no cut, no start, no side of the other surface covered.
    EXPECT_EQ(pair.problem.arcs, nullptr);
    EXPECT_EQ(pair.problem.forward_starts, nullptr);
    EXPECT_EQ(pair.problem.backward_starts, nullptr);
    for (int done : pair.problem.second_boundary_done) EXPECT_EQ(done, 0);
  }
}

// The side v = 0 of z = 0 (the x axis from 0 to 1) lies in the saddle z = y (x - x0), which is
// tangent to the plane along it only at x = x0, where X . N changes sign. That point becomes a
// conic arc whose slots along the boundary are marked, and the side is cut there into records
// that all leave the arc's shared end point, each along nA x nB: two for a point inside the
// side, one without an empty piece for a point at either end.
TEST(IntersectBoundaryCurve, ATangentPointCutsTheStretchIntoPiecesAtAnArc) {
  const Vector3 x(1, 0, 0), y(0, 1, 0);
  struct Case {
    double x0;
    size_t pieces;
  };
  const Case cases[] = {{0.5, 2}, {0.3, 2}, {0.0, 1}, {1.0, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.x0);
    const Point3 tangent_point(c.x0, 0, 0);
    // S(s, w) = (2s - 1/2, 2w - 1, (2w - 1)(2s - 1/2 - x0)): bilinear, so its Greville values
    // are its control points.
    Point3 points[16];
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        const double s = i / 3.0, w = j / 3.0;
        points[i * 4 + j] = Point3(2 * s - 0.5, 2 * w - 1, (2 * w - 1) * (2 * s - 0.5 - c.x0));
      }
    const double knots[] = {0, 0, 0, 0, 1, 1, 1, 1};
    auto *saddle = new SplineSurfaceDef(SplineSurfaceData::from_arrays(
        3, 0, 0, nullptr, 4, 3, 0, 0, nullptr, 4, points, nullptr, 0.0, 8, knots, 8, knots,
        g_direction_tolerance));
    Pair pair(new SplineSurfaceDef(affine_patch(Point3(0, 0, 0), x, y)), saddle);
    auto *own = static_cast<SplineSurfaceAdaptor *>(pair.adaptor_a.get());
    intersect_boundary_curve(&pair.problem, own->boundary(own->index_of_side(BOX_SIDE_V_LOW)));

    ASSERT_NE(pair.problem.arcs, nullptr);
    const ConicArc *arc = pair.problem.arcs;
    EXPECT_EQ(arc->next_arc(), nullptr);
    EXPECT_LT(distance(static_cast<SurfacePairConic *>(arc->point)->pair.midpoint(), tangent_point),
              1e-7);
    int boundary_slots = 0;
    for (const MarchedChain *slot : arc->slots)
      if (slot == g_arc_slot_boundary) ++boundary_slots;
    EXPECT_EQ(boundary_slots, 2);

    const std::vector<SurfaceIntersection *> records = pair.records();
    ASSERT_EQ(records.size(), c.pieces);
    double covered = 0.0;
    for (const SurfaceIntersection *r : records) {
      EXPECT_EQ(r->kind, SSI_ORDINARY);
      ASSERT_NE(r->start, nullptr);
      EXPECT_EQ(r->start, records[0]->start);
      EXPECT_LT(distance(r->start->position, tangent_point), 1e-7);
      const Point3 p0 = curve_point(r->curve, r->start_param);
      const Point3 p1 = curve_point(r->curve, r->end_param);
      EXPECT_LT(distance(p0, tangent_point), 1e-7);
      covered += distance(p0, p1);
      for (int i = 1; i < 10; ++i) {
        const double t = r->start_param + (r->end_param - r->start_param) * i / 10.0;
        const Point3 p = curve_point(r->curve, t);
        EXPECT_LT(segment_distance(p, Point3(0, 0, 0), Point3(1, 0, 0)), 1e-9);
        // nA = +z; nB along S_s x S_w = (2, 0, 2(2w - 1)) x (0, 2, 2(2s - 1/2 - x0)) at
        // w = 1/2.
        const double s = (p.x + 0.5) / 2.0;
        const Vector3 n_b(0.0, -4.0 * (2 * s - 0.5 - c.x0), 4.0);
        Vector3 across, d;
        vec3_cross(across, Vector3(0, 0, 1), n_b);
        r->curve->derivative_at(&d, t, 0, 0);
        EXPECT_GT(vec3_dot(d, across), 0.0) << t;
      }
    }
    EXPECT_NEAR(covered, 1.0, 1e-7);
  }
}

// Against an analytic plane the boundary curves go to the curve-surface intersector's list. The
// plane x = 0.5 crosses the patch z = 0 from its side y = 0 to its side y = 1: a boundary start at
// each end entering the face. The plane y = 0 holds the side v = 0: one ordinary record along it
// in the sense of nA x nB, with its image on the patch and none on the plane, which has no
// parameters of its own.
TEST(IntersectBoundaryCurve, AgainstAnAnalyticPlaneTheHitListIsWalked) {
  const Vector3 x(1, 0, 0), y(0, 1, 0);
  struct Case {
    const char *name;
    Point3 root;
    Vector3 normal;
  };
  const Case crossing[] = {{"x = 0.5, normal +x", Point3(0.5, 0, 0), Vector3(1, 0, 0)},
                           {"x = 0.5, normal -x", Point3(0.5, 0, 0), Vector3(-1, 0, 0)}};
  const Point3 ends[2] = {Point3(0.5, 0.0, 0.0), Point3(0.5, 1.0, 0.0)};
  for (const Case &c : crossing) {
    SCOPED_TRACE(c.name);
    const UnitVector3 unit(c.normal);
    const Vector3 n(unit.x, unit.y, unit.z);
    Pair pair(new SplineSurfaceDef(affine_patch(Point3(0, 0, 0), x, y)), new PlaneDef(&c.root, &n));
    pair.walk_both();
    bool found[2] = {false, false};
    for (bool forward : {true, false})
      for (const FoundPointNode *node :
           nodes(forward ? pair.problem.forward_starts : pair.problem.backward_starts)) {
        const Point3 at = static_cast<SurfacePairConic *>(node->point)->pair.midpoint();
        const int end = distance(at, ends[0]) < distance(at, ends[1]) ? 0 : 1;
        SCOPED_TRACE(end);
        EXPECT_LT(distance(at, ends[end]), 1e-7);
        found[end] = true;
        const Vector3 d = entering_direction(pair.problem, node, forward);
        EXPECT_GT((end == 0 ? 1.0 : -1.0) * d.y, 0.0);
      }
    EXPECT_TRUE(found[0]);
    EXPECT_TRUE(found[1]);
    EXPECT_EQ(pair.problem.isolated_points, nullptr);
    EXPECT_EQ(pair.problem.results, nullptr);
  }
  const Case holding[] = {{"y = 0, normal -y", Point3(0, 0, 0), Vector3(0, -1, 0)},
                          {"y = 0, normal +y", Point3(0, 0, 0), Vector3(0, 1, 0)}};
  for (const Case &c : holding) {
    SCOPED_TRACE(c.name);
    Pair pair(new SplineSurfaceDef(affine_patch(Point3(0, 0, 0), x, y)),
              new PlaneDef(&c.root, &c.normal));
    auto *own = static_cast<SplineSurfaceAdaptor *>(pair.adaptor_a.get());
    intersect_boundary_curve(&pair.problem, own->boundary(own->index_of_side(BOX_SIDE_V_LOW)));
    const std::vector<SurfaceIntersection *> records = pair.records();
    ASSERT_EQ(records.size(), 1u);
    const SurfaceIntersection *r = records[0];
    EXPECT_EQ(r->kind, SSI_ORDINARY);
    const double sense = c.normal.y < 0.0 ? 1.0 : -1.0;  // (nA x nB).x
    EXPECT_LT(distance(curve_point(r->curve, r->start_param), Point3(sense > 0 ? 0 : 1, 0, 0)), 1e-9);
    EXPECT_LT(distance(curve_point(r->curve, r->end_param), Point3(sense > 0 ? 1 : 0, 0, 0)), 1e-9);
    Vector3 d;
    r->curve->derivative_at(&d, 0.5 * (r->start_param + r->end_param), 0, 0);
    EXPECT_GT(sense * d.x, 0.0);
    const bool a_is_patch = pair.problem.adaptor_a->surface->is_parametric() != 0;
    std::unique_ptr<ParamCurveDef> on_patch(r->curve->param_curve(a_is_patch ? 1 : 2));
    ASSERT_NE(on_patch, nullptr);
    for (int i = 0; i <= 10; ++i) {
      const double t = r->start_param + (r->end_param - r->start_param) * i / 10.0;
      EXPECT_LT(distance(image_point(*on_patch, t), curve_point(r->curve, t)), 1e-7);
    }
    std::unique_ptr<ParamCurveDef> on_plane(r->curve->param_curve(a_is_patch ? 2 : 1));
    EXPECT_EQ(on_plane, nullptr);
  }
}

// The cylinder r = 1, 0 <= z <= 3 as a revolved spline has two periodic end circles. The one at
// z = 3 lies wholly in the plane z = 3, which it crosses everywhere: one closed ordinary record
// around the whole circle in the sense of nA x nB; the other end meets nothing.
TEST(IntersectBoundaryCurve, APeriodicSideInThePlaneGivesOneClosedRecord) {
  for (double normal_z : {1.0, -1.0}) {
    SCOPED_TRACE(normal_z);
    const Point3 root(0, 0, 3);
    const Vector3 normal(0, 0, normal_z);
    Pair pair(new SplineSurfaceDef(pointeval_fixture::spline_cylinder(1.0)),
              new PlaneDef(&root, &normal));
    SurfaceAdaptor *cylinder = pair.adaptor_a.get();
    ASSERT_EQ(cylinder->boundary_count(), 2);
    pair.walk_sides(cylinder, false);
    const std::vector<SurfaceIntersection *> records = pair.records();
    ASSERT_EQ(records.size(), 1u);
    const SurfaceIntersection *r = records[0];
    EXPECT_EQ(r->kind, SSI_ORDINARY);
    EXPECT_LT(distance(curve_point(r->curve, r->start_param), curve_point(r->curve, r->end_param)),
              1e-9);
    for (int i = 0; i < 16; ++i) {
      const double t = r->start_param + (r->end_param - r->start_param) * (i + 0.5) / 16.0;
      const Point3 p = curve_point(r->curve, t);
      EXPECT_NEAR(p.z, 3.0, 1e-9);
      EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-9);
      UnitVector3 n_a, n_b;
      pair.a->normal_at_point(&n_a, &p, nullptr);
      pair.b->normal_at_point(&n_b, &p, nullptr);
      Vector3 across, d;
      vec3_cross(across, Vector3(n_a.x, n_a.y, n_a.z), Vector3(n_b.x, n_b.y, n_b.z));
      r->curve->derivative_at(&d, t, 0, 0);
      EXPECT_GT(vec3_dot(d, across), 0.0) << t;
    }
  }
}

// The same end circle is the equator of the unit sphere about (0, 0, 3), which touches the
// cylinder all along it with different normal curvatures across the circle: one coincidence
// record around the whole circle, of the kind the two normals give, and no cut.
TEST(IntersectBoundaryCurve, ASideTouchingTheOtherSurfaceAllAlongIsOneCoincidenceRecord) {
  const Point3 centre(0, 0, 3);
  Pair pair(new SplineSurfaceDef(pointeval_fixture::spline_cylinder(1.0)), new SphereDef(&centre, 1.0));
  SurfaceAdaptor *cylinder = pair.adaptor_a.get();
  pair.walk_sides(cylinder, false);
  const Point3 on_circle(1, 0, 3);
  UnitVector3 n_a, n_b;
  pair.a->normal_at_point(&n_a, &on_circle, nullptr);
  pair.b->normal_at_point(&n_b, &on_circle, nullptr);
  const double agree = n_a.x * n_b.x + n_a.y * n_b.y + n_a.z * n_b.z;
  ASSERT_GT(std::fabs(agree), 0.99);
  const std::vector<SurfaceIntersection *> records = pair.records();
  ASSERT_EQ(records.size(), 1u);
  const SurfaceIntersection *r = records[0];
  EXPECT_EQ(r->kind, agree > 0 ? SSI_SAME_NORMALS : SSI_OPPOSITE_NORMALS);
  EXPECT_EQ(r->start, nullptr);
  EXPECT_EQ(r->end, nullptr);
  for (int i = 0; i < 16; ++i) {
    const Point3 p = curve_point(r->curve, r->start_param + (r->end_param - r->start_param) * i / 16.0);
    EXPECT_NEAR(p.z, 3.0, 1e-9);
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-9);
  }
  EXPECT_EQ(pair.problem.arcs, nullptr);
}

// The patch side along the x axis touches the unit sphere about (1/2, +-1, 0) at (1/2, 0, 0): the
// circle the sphere cuts from z = 0 runs into the face from there when the sphere lies on the
// face's side (y > 0), a start point; otherwise it only touches the face from outside, an
// isolated point. The same whichever way the patch's normal and the side run.
TEST(IntersectBoundaryCurve, ATouchingHitIsAStartInsideAndIsolatedOutside) {
  const Vector3 x(1, 0, 0), y(0, 1, 0);
  struct Case {
    const char *name;
    bool flipped;     // the patch parameterised with u along y, so its normal is -z
    double centre_y;  // +1: the sphere on the face's side
    bool start;
  };
  const Case cases[] = {
      {"inside", false, 1.0, true},
      {"outside", false, -1.0, false},
      {"inside, flipped patch", true, 1.0, true},
      {"outside, flipped patch", true, -1.0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Point3 centre(0.5, c.centre_y, 0.0);
    Pair pair(new SplineSurfaceDef(c.flipped ? affine_patch(Point3(0, 0, 0), y, x)
                                             : affine_patch(Point3(0, 0, 0), x, y)),
              new SphereDef(&centre, 1.0));
    auto *own = static_cast<SplineSurfaceAdaptor *>(pair.adaptor_a.get());
    intersect_boundary_curve(&pair.problem,
                             own->boundary(own->index_of_side(c.flipped ? BOX_SIDE_U_LOW : BOX_SIDE_V_LOW)));
    const std::vector<const FoundPointNode *> starts = nodes(pair.problem.start_points);
    const std::vector<const FoundPointNode *> isolated = nodes(pair.problem.isolated_points);
    EXPECT_EQ(starts.size(), c.start ? 1u : 0u);
    EXPECT_EQ(isolated.size(), c.start ? 0u : 1u);
    for (const FoundPointNode *n : c.start ? starts : isolated)
      EXPECT_LT(distance(static_cast<SurfacePairConic *>(n->point)->pair.midpoint(),
                         Point3(0.5, 0, 0)),
                1e-6);
    EXPECT_EQ(pair.problem.forward_starts, nullptr);
    EXPECT_EQ(pair.problem.backward_starts, nullptr);
    EXPECT_EQ(pair.problem.results, nullptr);
  }
}

// Two copies of one plane patch, with the same or the opposite normal: every side of the first
// lies along a side of the second, so each gives one coincidence record over the whole side and
// marks the second's side as done, and the second's sides are not walked again.
TEST(IntersectBoundaryCurve, IdenticalSurfacesCoincideAlongEverySide) {
  struct Case {
    const char *name;
    bool opposite;
    int kind;
  };
  const Case cases[] = {
      {"same normals", false, SSI_SAME_NORMALS},
      {"opposite normals", true, SSI_OPPOSITE_NORMALS},
  };
  const Point3 side_middles[4] = {Point3(0.5, 0, 0), Point3(1, 0.5, 0), Point3(0.5, 1, 0),
                                  Point3(0, 0.5, 0)};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Vector3 x(1, 0, 0), y(0, 1, 0);
    auto *a = new SplineSurfaceDef(affine_patch(Point3(0, 0, 0), x, y));
    auto *b = new SplineSurfaceDef(c.opposite ? affine_patch(Point3(0, 0, 0), y, x)
                                              : affine_patch(Point3(0, 0, 0), x, y));
    Pair pair(a, b);
    pair.walk_both();
    for (int done : pair.problem.second_boundary_done) EXPECT_EQ(done, 1);
    const std::vector<SurfaceIntersection *> records = pair.records();
    ASSERT_EQ(records.size(), 4u);
    bool covered[4] = {false, false, false, false};
    for (const SurfaceIntersection *r : records) {
      EXPECT_EQ(r->kind, c.kind);
      ASSERT_NE(r->curve, nullptr);
      const Point3 mid = curve_point(r->curve, 0.5 * (r->start_param + r->end_param));
      for (int k = 0; k < 4; ++k)
        if (distance(mid, side_middles[k]) < 1e-9) covered[k] = true;
      const double length = distance(curve_point(r->curve, r->start_param),
                                     curve_point(r->curve, r->end_param));
      EXPECT_NEAR(length, 1.0, 1e-9);
    }
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(covered[k]) << k;
  }
}

// Walking the second surface's sides finds stretches along the first surface's sides: their
// indices name sides of the first surface, so nothing may be marked.
TEST(IntersectBoundaryCurve, StretchesFoundOnTheSecondsSidesMarkNothing) {
  const Vector3 x(1, 0, 0), y(0, 1, 0);
  Pair pair(new SplineSurfaceDef(affine_patch(Point3(0, 0, 0), x, y)),
            new SplineSurfaceDef(affine_patch(Point3(0, 0, 0), x, y)));
  pair.walk_sides(pair.second(), false);
  EXPECT_EQ(pair.records().size(), 4u);
  for (int done : pair.problem.second_boundary_done) EXPECT_EQ(done, 0);
}

namespace {

// The straight segment from a to b as a cubic spline whose parameter runs over [0, |b - a|]
// at unit speed.
SplineCurveDef straight_spline(const Point3 &a, const Point3 &b) {
  Point3 points[4];
  for (int i = 0; i < 4; ++i) {
    const double f = i / 3.0;
    points[i] = Point3(a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z));
  }
  const double l = distance(a, b);
  const double knots[] = {0, 0, 0, 0, l, l, l, l};
  return SplineCurveDef(SplineCurveData::from_arrays(3, 0, 0, 0, 4, points, nullptr, 0.0, 8, knots,
                                                     g_numeric_tolerance, nullptr),
                        0.0, nullptr, nullptr, nullptr, nullptr);
}

// A regular hexagon of circumradius 2 in z = 0 as an n-sided patch whose straight sides are
// splines, with its approximating spline, through which the searches evaluate it beyond the
// n-gon.
SurfaceDef *planar_hexagon() {
  constexpr int n = 6;
  auto patch = std::make_unique<NSidedPatch>(n);
  std::vector<Point3> corners;
  for (int k = 0; k < n; ++k) {
    const double angle = 2.0 * std::numbers::pi * k / n;
    corners.emplace_back(2.0 * std::cos(angle), 2.0 * std::sin(angle), 0.0);
  }
  for (int k = 0; k < n; ++k) {
    const SplineCurveDef side = straight_spline(corners[k], corners[(k + 1) % n]);
    const Vector3 up(0, 0, 1);
    EXPECT_NE(patch->set_side_kind1(k, &side, &up, 0.0, distance(corners[k], corners[(k + 1) % n]), 1.0),
              nullptr);
  }
  int count = 0;
  EXPECT_NE(patch->fit_spline(1e-3, &count, 0, -1.0), nullptr);
  return new SplineSurfaceDef(patch.release());
}

// Copies of one hexagon, whose approximating spline is fitted once.
SurfaceDef *hexagon_copy() {
  static const std::unique_ptr<SurfaceDef> hexagon(planar_hexagon());
  return hexagon->clone();
}

}  // namespace

// Two copies of one hexagonal patch. Walking all six sides of the first finds each lying in the
// second along the side of the same index; only the four entries of the done array are marked
// and the fields after it keep their values; the second's two sides past the fourth are walked
// and give their own records.
TEST(IntersectBoundaryCurve, SixSidedPatchesWalkEverySideAndMarkOnlyTheFirstFour) {
  Pair pair(hexagon_copy(), hexagon_copy());
  ASSERT_EQ(pair.first()->boundary_count(), 6);
  ASSERT_EQ(pair.second()->boundary_count(), 6);
  pair.walk_sides(pair.first(), false);
  EXPECT_EQ(pair.records().size(), 6u);
  // Side k of the first runs along side k of the second, corner to corner.
  for (int done : pair.problem.second_boundary_done) EXPECT_EQ(done, 1);
  EXPECT_EQ(pair.problem.last_start_magnitude, g_unset_double);
  EXPECT_EQ(pair.problem.last_end_magnitude, g_unset_double);
  pair.walk_sides(pair.second(), true);
  EXPECT_EQ(pair.records().size(), 8u);
  for (const SurfaceIntersection *r : pair.records()) EXPECT_EQ(r->kind, SSI_SAME_NORMALS);
}

// Walking the second hexagon's sides instead, among them the one whose stretch runs along the
// first's side 5, marks nothing.
TEST(IntersectBoundaryCurve, SixSidedPatchesStretchesFoundOnTheSecondsSidesMarkNothing) {
  Pair pair(hexagon_copy(), hexagon_copy());
  for (int i : {2, 5}) {
    SCOPED_TRACE(i);
    intersect_boundary_curve(&pair.problem, pair.second()->boundary(i));
    for (int done : pair.problem.second_boundary_done) EXPECT_EQ(done, 0);
  }
  EXPECT_EQ(pair.records().size(), 2u);
  EXPECT_EQ(pair.problem.last_start_magnitude, g_unset_double);
}
