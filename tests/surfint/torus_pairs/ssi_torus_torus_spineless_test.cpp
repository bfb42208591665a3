// Torus and torus where a torus has no spine circle: it is the sphere of its tube, and the pair is
// answered as such. Every curve sample lies on both tori, crossing curves run along nA x nB with
// side codes that offset points confirm, and a dense grid over the other torus misses no crossing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/surfaces/torus_def.h"
#include "surfint/records/ssi_pair_routines.h"
#include "tests/support/raised_code.h"
#include "tests/support/sanitized_build.h"
#include "tests/surfint/side_offsets.h"
#include "tests/surfint/ssi_pair_fixtures.h"

namespace {

using ssi_test::normal_by_foot;
using ssi_test::Owned;
using ssi_test::signed_distance_by_foot;
using ssi_test::torus_gap;

const Vector3 Z(0, 0, 1);

// Samples of every curve on both tori within tol, along nA x nB where the normals part, with side
// codes matching offset points on ordinary curves; and wherever neighbours of a grid over grid_torus
// lie on opposite sides of the other torus, a curve passes between them.
void expect_answers(const SurfaceIntersection *list, const TorusDef &a, const TorusDef &b, const TorusDef &grid_torus,
                    double tol) {
  const int samples = sanitized_sample_count(100);
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve == nullptr) continue;
    const Interval range = ssi_test::record_range(r);
    for (int k = 0; k <= samples; ++k) {
      const double u = range.low + (range.high - range.low) * k / samples;
      Point3 p;
      Vector3 d;
      r->curve->point_at(&p, u, 0, 1);
      r->curve->derivative_at(&d, u, 0, 1);
      ASSERT_LE(torus_gap(a, p), tol) << "u " << u;
      ASSERT_LE(torus_gap(b, p), tol) << "u " << u;
      Vector3 cross;
      vec3_cross(cross, normal_by_foot(a, p), normal_by_foot(b, p));
      if (vec3_length(cross) > 1e-2) {
        EXPECT_GT(vec3_dot(cross, d), 0.0) << "u " << u;
      }
      if (r->kind == SSI_ORDINARY && vec3_length(cross) > 0.3 && k % 25 == 10)
        ssi_test::expect_projected_side_codes(r, a, b, p, d, 1e-3);
    }
  }
  const TorusDef &other = &grid_torus == &a ? b : a;
  const std::vector<Point3> on_curves = ssi_test::record_points(list, 400);
  Interval u_range, v_range;
  grid_torus.u_range(&u_range, nullptr);
  grid_torus.v_range(&v_range, nullptr);
  const int n = sanitized_sample_count(120);
  const auto at = [&](int i, int j) {
    const Param2 uv(u_range.low + (u_range.high - u_range.low) * i / n,
                    v_range.low + (v_range.high - v_range.low) * j / n);
    Point3 p;
    grid_torus.evaluate(&uv, &p, nullptr, nullptr);
    return p;
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const Point3 p = at(i, j);
      const bool in_front = signed_distance_by_foot(other, p) > 0.0;
      for (const Point3 &q : {at(i + 1, j), at(i, j + 1)}) {
        if ((signed_distance_by_foot(other, q) > 0.0) == in_front) continue;
        const Point3 mid((p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2);
        ASSERT_LT(ssi_test::nearest(on_curves, mid), distance(p, q) + 0.02)
            << "grid point (" << p.x << ", " << p.y << ", " << p.z << ")";
      }
    }
}

TEST(SsiTorusTorusSpineless, ATorusWithoutSpineMeetsTheOtherAsTheSphereOfItsTube) {
  const Point3 origin(0, 0, 0);
  const TorusDef ring(&origin, &Z, 3.0, 1.0);
  struct Case {
    const char *name;
    Point3 centre;
    Vector3 axis;
    double radius;  // signed: negative turns the ball's normals inwards
    bool second_ball;  // the other torus a ball too: about the origin, radius 2
  } cases[] = {
      {"ball about the centre across the tube", {0, 0, 0}, Z, 3.0, false},
      {"ball on the spine through the tube", {3, 0, 0}, Vector3(0.6, 0, 0.8), 1.5, false},
      {"ball off the axis and the spine", {2, 1, 0.5}, Vector3(0, 0.6, 0.8), 1.2, false},
      {"inward ball off the axis", {3.5, 0, 0.3}, Z, -1.5, false},
      {"two balls", {1, 1, 0}, Vector3(0.6, 0.8, 0), 1.5, true},
  };
  for (const Case &c : cases) {
    const TorusDef ball(&c.centre, &c.axis, 0.0, c.radius);
    const TorusDef other = c.second_ball ? TorusDef(&origin, &Z, 0.0, 2.0) : ring;
    for (const bool ball_first : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (ball_first ? ", ball first" : ", ball second"));
      const TorusDef &a = ball_first ? ball : other;
      const TorusDef &b = ball_first ? other : ball;
      SurfaceIntersection *list = nullptr;
      ASSERT_EQ(raised_code([&] { list = ssi_torus_torus(&a, &b, nullptr); }), 0);
      Owned result(list);
      ASSERT_NE(result.list, nullptr);
      ASSERT_NO_FATAL_FAILURE(expect_answers(result.list, a, b, other, 1e-5));
    }
  }
}

}  // namespace
