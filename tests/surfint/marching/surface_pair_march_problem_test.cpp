// The surface-pair march problem: its start items (crossings, touching contacts and their branch
// directions, one-sided starts), its line hits, its point results.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "surfint/general/spline_surface_marcher.h"
#include "surfint/marching/surface_pair_march_problem.h"
#include "tests/support/raised_code.h"
#include "tests/surfint/spline_pair_fixtures.h"

namespace {

using spline_pair_fixture::normal_at;
using spline_pair_fixture::signed_distance;
using spline_pair_fixture::square_patch;

// The cubic Bernstein coefficients of (2u - 1)^2 over [0, 1]: x^2 / h^2 on the fixture's square.
constexpr double kSquareCoefficients[4] = {1.0, -1.0 / 3.0, -1.0 / 3.0, 1.0};

// z = a (x^2 - y^2) over [-h, h]^2 as one bicubic span, exact: a saddle whose normal at the origin
// is +z and whose curvatures there are 2a along x and -2a along y.
SplineSurfaceData *saddle(double a, double h) {
  return square_patch(h, 1, [=](int i, int j) { return a * h * h * (kSquareCoefficients[i] - kSquareCoefficients[j]); });
}

std::vector<MarchPoint *> branches_of(const MarchCurvePoint *item) {
  std::vector<MarchPoint *> out;
  if (item->branches == nullptr) return out;
  MarchPoint *b = item->branches;
  do {
    out.push_back(b);
    b = b->next_branch;
  } while (b != item->branches);
  return out;
}

// The point of the intersection near x: x moved onto both surfaces in turn a few times.
Point3 onto_both(const SurfaceDef &a, const SurfaceDef &b, Point3 x) {
  for (int k = 0; k < 50; ++k) {
    Point3 foot;
    a.project_point(&x, &foot, nullptr, nullptr, nullptr, nullptr);
    b.project_point(&foot, &x, nullptr, nullptr, nullptr, nullptr);
  }
  return x;
}

// Destroys a start item through its branches (the last one takes the item with it).
void free_item(MarchCurvePoint *item) {
  for (MarchPoint *b : branches_of(item)) delete b;
}

// z = a x y over [-h, h]^2 (bilinear, so exact at the Greville points): a saddle whose
// principal directions at the origin are the diagonals; against the plane z = 0 the normal
// curvature difference vanishes along the axes, where neither frame direction makes it vanish
// alone (the form's U and W both vanish in a frame along the axes).
SplineSurfaceData *twisted_saddle(double a, double h) {
  return square_patch(h, 1, [=](int i, int j) { return a * (-h + 2 * h * i / 3.0) * (-h + 2 * h * j / 3.0); });
}

struct Frame {
  Point3 origin{0, 0, 0};
  Vector3 up{0, 0, 1};
  Vector3 down{0, 0, -1};
  PlaneDef floor{&origin, &up};
  PlaneDef ceiling{&origin, &down};  // the same plane with the normal turned
  SplineSurfaceDef saddle_patch{saddle(0.5, 1.0)};
  SplineSurfaceDef twisted_patch{twisted_saddle(1.0, 1.0)};
};

// At a saddle touching a plane the intersection is two lines through the contact: y = x and
// y = -x for z = a (x^2 - y^2), the axes for z = a x y. The four branches come as two opposite
// pairs along those lines; along each branch the intersection really runs as its sense says:
// nA x nB a little way out along the branch points along it (sense 2, the curve goes on) or
// against it (sense 1, the curve arrives), whatever the order and the sense of the normals.
TEST(SurfacePairMarchProblem, SaddleContactGivesTwoOppositePairsWithTheirSenses) {
  Frame f;
  struct Case {
    const char *name;
    const SurfaceDef *a, *b;
    bool diagonal;  // the lines of intersection: the diagonals, else the axes
  };
  const Case cases[] = {{"saddle first", &f.saddle_patch, &f.floor, true},
                        {"plane first", &f.floor, &f.saddle_patch, true},
                        {"plane turned, saddle first", &f.saddle_patch, &f.ceiling, true},
                        {"plane turned first", &f.ceiling, &f.saddle_patch, true},
                        {"twisted saddle first", &f.twisted_patch, &f.floor, false},
                        {"plane first, twisted saddle", &f.floor, &f.twisted_patch, false},
                        {"plane turned first, twisted saddle", &f.ceiling, &f.twisted_patch, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (const int kind : {SSI_START_CROSSING, SSI_START_ON_BOTH}) {
      SCOPED_TRACE(kind);
      SurfacePairMarchProblem problem(c.a, c.b, -1);
      MarchCurvePoint *item = problem.make_point(&f.origin, nullptr, nullptr, kind);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->kind, SSI_START_ON_BOTH);
      const std::vector<MarchPoint *> b = branches_of(item);
      ASSERT_EQ(b.size(), 4u);
      for (int pair = 0; pair < 2; ++pair) {
        const MarchPoint *t = b[2 * pair], *minus = b[2 * pair + 1];
        EXPECT_NEAR(vec3_dot(t->tangent, minus->tangent), -1.0, 1e-12);
        EXPECT_EQ(t->direction_code, minus->direction_code);
        if (c.diagonal) {
          EXPECT_NEAR(std::fabs(t->tangent.x), std::sqrt(0.5), 1e-9);
          EXPECT_NEAR(std::fabs(t->tangent.y), std::sqrt(0.5), 1e-9);
        } else {
          EXPECT_NEAR(std::fabs(t->tangent.x) * std::fabs(t->tangent.y), 0.0, 1e-9);
        }
        EXPECT_NEAR(t->tangent.z, 0.0, 1e-9);
      }
      EXPECT_NE(b[0]->direction_code, b[2]->direction_code);
      for (const MarchPoint *branch : b) {
        Point3 out;
        Vector3 step;
        point3_add_vec(out, f.origin, vec3_scale(step, 0.05, branch->tangent));
        const Point3 on = onto_both(*c.a, *c.b, out);
        Vector3 m;
        vec3_cross(m, normal_at(*c.a, on), normal_at(*c.b, on));
        const int expected = vec3_dot(m, branch->tangent) > 0.0 ? MARCH_BRANCH_ENTERING : MARCH_BRANCH_LEAVING;
        EXPECT_EQ(branch->direction_code, expected);
        // The image on the saddle (the spline side) is the tangent's image: (du, dv) along (x, y).
        const ParamDir2 &d = branch->directions[c.a == &f.floor || c.a == &f.ceiling ? 1 : 0];
        EXPECT_NEAR(d.du, branch->tangent.x, 1e-9);
        EXPECT_NEAR(d.dv, branch->tangent.y, 1e-9);
      }
      free_item(item);
    }
  }
}

// Spheres touching at (0, 0, 1), outside each other or one inside the other: the curvature
// difference has one sign in every direction, so the contact is an isolated point (kind 2, one
// empty branch), whichever start kind it came as.
TEST(SurfacePairMarchProblem, SpheresOfDifferentRadiiTouchInAnIsolatedPoint) {
  const Point3 origin(0, 0, 0), above(0, 0, 3), below(0, 0, -1), touch(0, 0, 1);
  const SphereDef unit(&origin, 1.0), outside(&above, 2.0), around(&below, 2.0);
  struct Case {
    const char *name;
    const SurfaceDef *a, *b;
    int kind;
  };
  const Case cases[] = {{"outside, crossing start", &unit, &outside, SSI_START_CROSSING},
                        {"outside, touching start", &outside, &unit, SSI_START_ON_BOTH},
                        {"inside, crossing start", &unit, &around, SSI_START_CROSSING},
                        {"inside, touching start", &around, &unit, SSI_START_ON_BOTH}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SurfacePairMarchProblem problem(c.a, c.b, -1);
    MarchCurvePoint *item = problem.make_point(&touch, nullptr, nullptr, c.kind);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, SSI_START_ISOLATED);
    const std::vector<MarchPoint *> b = branches_of(item);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_TRUE(b[0]->tangent.is_null());
    EXPECT_NEAR(std::fabs(vec3_dot(item->normals[0], item->normals[1])), 1.0, 1e-12);
    free_item(item);
  }
}

// A crossing start gets an arriving and then a leaving branch along unit(nA x nB) with the
// normals stored; the same point given as a touching start (its normals cross) gives nothing.
TEST(SurfacePairMarchProblem, CrossingStartHasArrivingThenLeavingBranchAlongTheTangent) {
  const Point3 origin(0, 0, 0), at(std::sqrt(0.75), 0.0, 0.5);
  const Vector3 up(0, 0, 1);
  const SphereDef sphere(&origin, 1.0);
  const PlaneDef plane(&at, &up);
  for (const bool sphere_first : {true, false}) {
    SCOPED_TRACE(sphere_first ? "sphere first" : "plane first");
    const SurfaceDef *a = sphere_first ? static_cast<const SurfaceDef *>(&sphere) : &plane;
    const SurfaceDef *b = sphere_first ? static_cast<const SurfaceDef *>(&plane) : &sphere;
    SurfacePairMarchProblem problem(a, b, -1);
    MarchCurvePoint *item = problem.make_point(&at, nullptr, nullptr, SSI_START_CROSSING);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, SSI_START_CROSSING);
    Vector3 m;
    UnitVector3 t;
    vec3_normalise(t, vec3_cross(m, normal_at(*a, at), normal_at(*b, at)));
    // The circle about z through (r, 0, 0.5) runs along +-y there.
    EXPECT_NEAR(std::fabs(t.y), 1.0, 1e-12);
    const std::vector<MarchPoint *> br = branches_of(item);
    ASSERT_EQ(br.size(), 2u);
    EXPECT_EQ(br[0]->direction_code, MARCH_BRANCH_LEAVING);
    EXPECT_EQ(br[1]->direction_code, MARCH_BRANCH_ENTERING);
    for (const MarchPoint *branch : br) EXPECT_NEAR(vec3_dot(branch->tangent, t), 1.0, 1e-12);
    free_item(item);
    EXPECT_EQ(problem.make_point(&at, nullptr, nullptr, SSI_START_ON_BOTH), nullptr);
  }
}

// The one-sided starts and the invalid kind, on a problem whose side A is active and side B
// passive (and the reverse).
TEST(SurfacePairMarchProblem, OneSidedStartsNeedTheirSideActive) {
  const Point3 origin(0, 0, 0), at(0.2, -0.1, 0.5);
  const SphereDef sphere(&origin, 1.0);
  const SplineSurfaceDef patch(square_patch(1.5, 1, [](int, int) { return 0.5; }));
  struct Case {
    int which;  // the active side
    int kind;
    bool made;
  };
  const Case cases[] = {{0, SSI_START_ON_A, true},    {0, SSI_START_SEED_A, true},  {0, SSI_START_ON_B, false},
                        {0, SSI_START_SEED_B, false}, {1, SSI_START_ON_B, true},    {1, SSI_START_SEED_B, true},
                        {1, SSI_START_ON_A, false},   {1, SSI_START_SEED_A, false}, {0, SSI_START_INVALID, false},
                        {-1, SSI_START_INVALID, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "active " << c.which << " kind " << c.kind);
    // The patch is on the active side, the sphere on the passive one.
    SurfacePairMarchProblem problem(c.which == 1 ? static_cast<const SurfaceDef *>(&sphere) : &patch,
                                    c.which == 1 ? static_cast<const SurfaceDef *>(&patch) : &sphere, c.which);
    MarchCurvePoint *item = problem.make_point(&at, nullptr, nullptr, c.kind);
    ASSERT_EQ(item != nullptr, c.made);
    if (item == nullptr) continue;
    const int s = c.which;
    EXPECT_EQ(item->kind, c.kind);
    // The patch's parameters are found from the point: (u, v) = ((x + 1.5) / 3, (y + 1.5) / 3).
    EXPECT_NEAR(item->params[s].u, (0.2 + 1.5) / 3.0, 1e-9);
    EXPECT_NEAR(item->params[s].v, (-0.1 + 1.5) / 3.0, 1e-9);
    EXPECT_NEAR(item->normals[s].z, 1.0, 1e-12);
    EXPECT_EQ(item->normals[1 - s].x, 1.0);  // the other normal left as made
    const std::vector<MarchPoint *> b = branches_of(item);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_TRUE(b[0]->tangent.is_null());
    free_item(item);
  }
}

// A point kept on its own becomes a contact record: where the normals cross all four codes are
// REL_NONE; where they touch, the codes say on which side of the other each surface lies, known
// here from the geometry (a sphere inside another lies behind it; spheres apart lie in front of
// each other; a sphere on a plane lies in front of it).
TEST(SurfacePairMarchProblem, PointResultCodesFollowTheContact) {
  const Point3 origin(0, 0, 0), above(0, 0, 3), below(0, 0, -1), touch(0, 0, 1), on_circle(std::sqrt(0.75), 0, 0.5);
  const Vector3 up(0, 0, 1), down(0, 0, -1);
  const SphereDef unit(&origin, 1.0), outside(&above, 2.0), around(&below, 2.0);
  const PlaneDef top(&touch, &up), top_down(&touch, &down), cut(&on_circle, &up);
  struct Case {
    const char *name;
    const SurfaceDef *a, *b;
    Point3 at;
    int kind;
    int code_a, code_b;
  };
  const Case cases[] = {
      {"normals cross", &unit, &cut, on_circle, SSI_ORDINARY, REL_NONE, REL_NONE},
      {"small inside large", &unit, &around, touch, SSI_SAME_NORMALS, REL_BEHIND, REL_IN_FRONT},
      {"large around small", &around, &unit, touch, SSI_SAME_NORMALS, REL_IN_FRONT, REL_BEHIND},
      {"spheres apart", &unit, &outside, touch, SSI_OPPOSITE_NORMALS, REL_IN_FRONT, REL_IN_FRONT},
      {"sphere under a plane facing away", &unit, &top, touch, SSI_SAME_NORMALS, REL_BEHIND, REL_IN_FRONT},
      {"sphere under a plane facing it", &unit, &top_down, touch, SSI_OPPOSITE_NORMALS, REL_IN_FRONT, REL_IN_FRONT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SurfacePairMarchProblem problem(c.a, c.b, -1);
    MarchCurvePoint *item = problem.make_point(&c.at, nullptr, nullptr, SSI_START_ISOLATED);
    ASSERT_NE(item, nullptr);
    SurfaceIntersection *record = problem.point_result(item->branches, nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->curve, nullptr);
    ASSERT_NE(record->start, nullptr);
    EXPECT_EQ(record->start, record->end);
    EXPECT_NEAR(record->start->position.z, c.at.z, 1e-12);
    EXPECT_EQ(record->kind, c.kind);
    for (int half = 0; half < 2; ++half) {
      EXPECT_EQ(record->relation[half][0], c.code_a) << "half " << half;
      EXPECT_EQ(record->relation[half][1], c.code_b) << "half " << half;
    }
    // Outside the box there is no record.
    const Box3 away(Interval(5, 6), Interval(5, 6), Interval(5, 6));
    EXPECT_EQ(problem.point_result(item->branches, &away), nullptr);
    lib_free_surface_intersections(&record);
    free_item(item);
  }
}

// The hits of a parameter line of the patch with the sphere are where the line's curve meets it:
// on the circle of radius sqrt(3)/2 at z = 0.5, each with its parameter on the line.
TEST(SurfacePairMarchProblem, LineHitsAreTheLinesCrossingsWithTheOtherSurface) {
  const Point3 origin(0, 0, 0);
  const SphereDef sphere(&origin, 1.0);
  const SplineSurfaceDef patch(square_patch(1.5, 1, [](int, int) { return 0.5; }));
  for (const int which : {0, -1}) {
    SCOPED_TRACE(which);
    SurfacePairMarchProblem problem(&patch, &sphere, which);
    SplineSurfaceMarcher marcher(&problem);
    problem.marcher = nullptr;  // on the stack here, not the problem's to delete
    // The line u = 0.5 (x = 0) of the patch over its whole v range.
    MarchLine line(0, 0.5, Interval(0.0, 1.0));
    problem.make_line_curve(&line);
    ASSERT_NE(line.curve, nullptr);
    IntersectionPoint *hits = problem.line_hits(&line, &marcher);
    std::vector<double> ys;
    for (const IntersectionPoint *h = hits; h != nullptr; h = h->next) {
      EXPECT_NEAR(h->position.z, 0.5, 1e-9);
      EXPECT_NEAR(std::fabs(h->position.y), std::sqrt(0.75), 1e-9);
      EXPECT_NEAR(h->parameter, (h->position.y + 1.5) / 3.0, 1e-9);
      ys.push_back(h->position.y);
    }
    ASSERT_EQ(ys.size(), 2u);
    EXPECT_LT(ys[0] * ys[1], 0.0);
    lib_free_intersection_points(hits);
  }
}

// The problem keeps only the first hit of the first line it is asked about: the marcher is left
// with one lone branch crossing into its box, which it cannot join to anything. The marcher's
// error comes out of the run with its code, or, with the problem quiet, the box is given up and
// nothing comes back.
class OneHitProblem : public SurfacePairMarchProblem {
 public:
  using SurfacePairMarchProblem::SurfacePairMarchProblem;
  IntersectionPoint *line_hits(MarchLine *line, SurfaceMarcher *marcher_) override {
    IntersectionPoint *hits = SurfacePairMarchProblem::line_hits(line, marcher_);
    if (hits == nullptr) return nullptr;
    if (kept) {
      lib_free_intersection_points(hits);
      return nullptr;
    }
    kept = true;
    lib_free_intersection_points(hits->next);
    hits->next = nullptr;
    return hits;
  }
  bool kept = false;
};

TEST(SurfacePairMarchProblem, MarcherErrorsComeOutOfTheRunWithTheirCodes) {
  const Point3 origin(0, 0, 0);
  const SphereDef sphere(&origin, 1.0);
  // Every edge of the patch crosses the circle of radius sqrt(3)/2 twice.
  const SplineSurfaceDef patch(square_patch(0.7, 1, [](int, int) { return 0.5; }));
  for (const int quiet : {0, 1}) {
    SCOPED_TRACE(quiet);
    OneHitProblem problem(&patch, &sphere, 0);
    problem.quiet = quiet;
    new SplineSurfaceMarcher(&problem);
    SurfaceIntersection *list = nullptr;
    EXPECT_EQ(raised_code([&] { list = marcher_run(&problem, nullptr); }), quiet ? 0 : MSG_MARCH_LONE_SINGLE);
    EXPECT_TRUE(problem.kept);
    EXPECT_EQ(list, nullptr);
  }
}

}  // namespace
