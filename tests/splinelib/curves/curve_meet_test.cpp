#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/splinelib/core/allocation_recorder.h"
#include "tests/splinelib/spline_test_util.h"

using spltest::make_curve;

namespace {

class CurveMeeting : public spltest::RecordingAllocator {
 protected:
  void SetUp() override {
    RecordingAllocator::SetUp();
    saved_param_ = g_spl_tol_param;
    g_spl_tol_param = 1.0e-10;
  }
  void TearDown() override {
    g_spl_tol_param = saved_param_;
    RecordingAllocator::TearDown();
  }
  double saved_param_ = 0.0;
};

struct Meet {
  double s, t;
  double pa[3], pb[3];
  int start, point;
};

// The ring of a two-curve search as a vector, freeing its records.
std::vector<Meet> intersect(SplComposite *a, SplComposite *b, double resolution, int *status) {
  SplIntersectRequest request{{0, 0}, resolution, a, b, nullptr};
  spl_ccurve_intersect(&request, status);
  std::vector<Meet> out;
  SplMeeting *r = request.result;
  while (r != nullptr) {
    SplMeeting *next = r->next == request.result ? nullptr : r->next;
    Meet m{r->param_a, r->param_b, {}, {}, r->start_flag, r->point_flag};
    for (int c = 0; c < 3; ++c) {
      m.pa[c] = r->point_a[c];
      m.pb[c] = r->point_b[c];
    }
    out.push_back(m);
    spl_meeting_free(&r);
    r = next;
  }
  return out;
}

struct SelfMeet {
  double s, t;
  int kind;
};

std::vector<SelfMeet> self_intersect(SplComposite *a, double resolution, int *status) {
  SplSelfIntersectRequest request{{0, 0}, resolution, a, nullptr};
  spl_ccurve_self_intersect(&request, status);
  std::vector<SelfMeet> out;
  SplSelfMeeting *r = request.result;
  while (r != nullptr) {
    SplSelfMeeting *next = r->next == request.result ? nullptr : r->next;
    out.push_back({r->param_first, r->param_second, r->kind});
    spl_self_meeting_free(&r);
    r = next;
  }
  return out;
}

// The parabola (x, x^2) for x in [x0, x1] as a cubic of two spans (x also its parameter): the
// quadratic's Bezier points raised by one degree, a knot inserted in the middle.
SplCurve *parabola(double x0, double x1) {
  const double q[3][2] = {{x0, x0 * x0}, {0.5 * (x0 + x1), x0 * x1}, {x1, x1 * x1}};
  std::vector<double> packed = {q[0][0], q[0][1], (q[0][0] + 2.0 * q[1][0]) / 3.0, (q[0][1] + 2.0 * q[1][1]) / 3.0,
            (2.0 * q[1][0] + q[2][0]) / 3.0, (2.0 * q[1][1] + q[2][1]) / 3.0, q[2][0], q[2][1]};
  SplCurve *c = make_curve(2, 3, packed, {x0, x1});
  spl_curve_insert_knot_default(0.5 * (x0 + x1) + 0.1, 1, c);
  return c;
}

// A straight segment from p to q as a cubic over [t0, t1].
SplCurve *segment(double px, double py, double qx, double qy, double t0, double t1) {
  std::vector<double> pts;
  for (int i = 0; i < 4; ++i) {
    pts.push_back(px + (qx - px) * i / 3.0);
    pts.push_back(py + (qy - py) * i / 3.0);
  }
  return make_curve(2, 3, pts, {t0, t1});
}

TEST_F(CurveMeeting, ClosedFormCrossingsAndTouches) {
  const double golden = 0.5 * (std::sqrt(5.0) - 1.0);
  struct Case {
    const char *name;
    double px, py, qx, qy, t0, t1;  // the segment
    double s, t;                    // the expected meeting
  } cases[] = {
      // x^2 = 1 - x on the parabola, the segment from (0, 1) to (1, 0) over [0, 2].
      {"crossing", 0.0, 1.0, 1.0, 0.0, 0.0, 2.0, golden, 2.0 * golden},
      // The x axis touches the parabola at the origin.
      {"touch", -1.0, 0.0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.5},
  };
  for (double resolution : {1.0e-8, 1.0e-6}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << resolution);
      SplComposite *a = spl_ccurve_from_curve(parabola(-1.0, 1.0));
      SplComposite *b = spl_ccurve_from_curve(segment(c.px, c.py, c.qx, c.qy, c.t0, c.t1));
      int status = 0;
      std::vector<Meet> got = intersect(a, b, resolution, &status);
      EXPECT_EQ(status, 0);
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].point, 1);
      // A touch is found only as well as the resolution allows: the gap grows with the square.
      const double param_tol = c.name[0] == 't' ? 2.0 * std::sqrt(resolution) : 1.0e-9;
      EXPECT_NEAR(got[0].s, c.s, param_tol);
      EXPECT_NEAR(got[0].t, c.t, param_tol);
      EXPECT_LE(std::hypot(got[0].pa[0] - got[0].pb[0], got[0].pa[1] - got[0].pb[1]), resolution);
      spl_ccurve_destroy(&a);
      spl_ccurve_destroy(&b);
    }
  }
  EXPECT_EQ(blocks_left(), 0u);
}

TEST_F(CurveMeeting, CoincidentCurvesGiveOneStretchFromEndToEnd) {
  spltest::Lcg rng;
  SplCurve *base = spltest::random_cubic(5, 0, rng);
  const double a0 = spltest::start_of(base), a1 = spltest::end_of(base);
  struct Case {
    const char *name;
    double lo, hi;  // the part of A that B retraces
    bool reversed;
  } cases[] = {
      {"identical", a0, a1, false},
      {"a re-parameterised part", a0 + 0.3 * (a1 - a0), a0 + 0.7 * (a1 - a0), false},
      {"a reversed part", a0 + 0.2 * (a1 - a0), a0 + 0.9 * (a1 - a0), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplCurve *part = c.lo == a0 && c.hi == a1 ? spl_curve_copy(base, nullptr, nullptr)
                                              : spl_curve_piece(c.lo, c.hi, base);
    ASSERT_NE(part, nullptr);
    if (c.reversed) spl_curve_reverse(part);
    ASSERT_EQ(spl_curve_prepare_compatible(part), 0);
    SplComposite *a = spl_ccurve_from_curve(spl_curve_copy(base, nullptr, nullptr));
    SplComposite *b = spl_ccurve_from_curve(part);
    int status = 0;
    std::vector<Meet> got = intersect(a, b, 1.0e-8, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].start, 1);
    EXPECT_EQ(got[0].point, 0);
    EXPECT_EQ(got[1].start, 0);
    EXPECT_EQ(got[1].point, 0);
    EXPECT_NEAR(got[0].s, c.lo, 1.0e-6);
    EXPECT_NEAR(got[1].s, c.hi, 1.0e-6);
    EXPECT_NEAR(got[0].t, c.reversed ? 1.0 : 0.0, 1.0e-6);
    EXPECT_NEAR(got[1].t, c.reversed ? 0.0 : 1.0, 1.0e-6);
    spl_ccurve_destroy(&a);
    spl_ccurve_destroy(&b);
  }
  spl_curve_destroy(&base);
  EXPECT_EQ(blocks_left(), 0u);
}

// --- Random pairs against dense sampling ---

struct Plane2 {
  SplCurve *curve;
  // The curve's point in the plane before any rotation.
  void at(double t, double *p, double *d) const {
    std::vector<double> v = spltest::eval(curve, t, 1);
    p[0] = v[0];
    p[1] = v[1];
    if (d != nullptr) {
      d[0] = v[2];
      d[1] = v[3];
    }
  }
};

// A clamped planar cubic of 3 to 6 spans (rational when asked).
SplCurve *random_planar(spltest::Lcg &rng, int rational) {
  const int spans = 3 + static_cast<int>(rng.next() * 4.0);
  std::vector<double> pts;
  for (int i = 0; i < spans + 3; ++i) {
    pts.push_back(rng.next() * 10.0 - 5.0);
    pts.push_back(rng.next() * 10.0 - 5.0);
    if (rational != 0) pts.push_back(0.5 + rng.next());
  }
  std::vector<double> knots = {0.0};
  for (int i = 0; i < spans; ++i) knots.push_back(knots.back() + 0.5 + rng.next());
  return make_curve(2, 3, pts, knots, rational);
}

// The same curve turned into space by a fixed rotation (weights unchanged).
SplCurve *rotated_into_space(SplCurve *plane) {
  const double r[3][3] = {{0.36, 0.48, -0.8}, {-0.8, 0.6, 0.0}, {0.48, 0.64, 0.6}};
  std::vector<double> pts;
  const int w = plane->dimension + (plane->rational != 0 ? 1 : 0);
  for (SplCurveNode *n = plane->first_node; n != nullptr; n = n->next) {
    const double x = n->point[0], y = n->point[1];
    for (int k = 0; k < 3; ++k) pts.push_back(r[k][0] * x + r[k][1] * y);
    if (plane->rational != 0) pts.push_back(n->point[w - 1]);
  }
  return make_curve(3, plane->degree, pts, spltest::stored_knots(plane), plane->rational, false);
}

struct Crossing {
  double s, t;
};

// Crossings by dense sampling: every crossing of the two polylines of 3000 samples, polished by
// Newton's method on the exact curves. Near-tangent crossings, which sampling cannot settle,
// mark the pair as unfit (returns false).
bool sampled_crossings(const Plane2 &a, const Plane2 &b, std::vector<Crossing> &out) {
  constexpr int N = 3000;
  constexpr int CHUNK = 30;
  const double a0 = spltest::start_of(a.curve), a1 = spltest::end_of(a.curve);
  const double b0 = spltest::start_of(b.curve), b1 = spltest::end_of(b.curve);
  std::vector<double> pa(2 * (N + 1)), pb(2 * (N + 1));
  for (int i = 0; i <= N; ++i) {
    a.at(a0 + (a1 - a0) * i / N, &pa[2 * i], nullptr);
    b.at(b0 + (b1 - b0) * i / N, &pb[2 * i], nullptr);
  }
  auto box = [](const std::vector<double> &p, int lo, double *bx) {
    bx[0] = bx[2] = p[2 * lo];
    bx[1] = bx[3] = p[2 * lo + 1];
    for (int i = lo; i <= lo + CHUNK && i <= N; ++i) {
      bx[0] = std::min(bx[0], p[2 * i]);
      bx[2] = std::max(bx[2], p[2 * i]);
      bx[1] = std::min(bx[1], p[2 * i + 1]);
      bx[3] = std::max(bx[3], p[2 * i + 1]);
    }
  };
  for (int ca = 0; ca < N; ca += CHUNK) {
    double ba[4];
    box(pa, ca, ba);
    for (int cb = 0; cb < N; cb += CHUNK) {
      double bb[4];
      box(pb, cb, bb);
      if (ba[0] > bb[2] || bb[0] > ba[2] || ba[1] > bb[3] || bb[1] > ba[3]) continue;
      for (int i = ca; i < ca + CHUNK && i < N; ++i) {
        for (int j = cb; j < cb + CHUNK && j < N; ++j) {
          const double *p = &pa[2 * i], *q = &pb[2 * j];
          const double ux = p[2] - p[0], uy = p[3] - p[1], vx = q[2] - q[0], vy = q[3] - q[1];
          const double den = ux * vy - uy * vx;
          if (den == 0.0) continue;
          const double wx = q[0] - p[0], wy = q[1] - p[1];
          const double f = (wx * vy - wy * vx) / den, g = (wx * uy - wy * ux) / den;
          if (f < 0.0 || f >= 1.0 || g < 0.0 || g >= 1.0) continue;
          double s = a0 + (a1 - a0) * (i + f) / N, t = b0 + (b1 - b0) * (j + g) / N;
          for (int it = 0; it < 50; ++it) {
            double x[2], dx[2], y[2], dy[2];
            a.at(s, x, dx);
            b.at(t, y, dy);
            const double det = -dx[0] * dy[1] + dx[1] * dy[0];
            const double rx = x[0] - y[0], ry = x[1] - y[1];
            s -= (-dy[1] * rx + dy[0] * ry) / det;
            t -= (-dx[1] * rx + dx[0] * ry) / det;
          }
          double dx[2], dy[2], x[2], y[2];
          a.at(s, x, dx);
          b.at(t, y, dy);
          const double sine = std::fabs(dx[0] * dy[1] - dx[1] * dy[0]) /
                              (std::hypot(dx[0], dx[1]) * std::hypot(dy[0], dy[1]));
          if (sine < 1.0e-3) return false;
          if (s < a0 || s > a1 || t < b0 || t > b1 || std::hypot(x[0] - y[0], x[1] - y[1]) > 1.0e-12)
            continue;
          bool known = false;
          for (const Crossing &c : out) known = known || (std::fabs(c.s - s) < 1.0e-7 && std::fabs(c.t - t) < 1.0e-7);
          if (!known) out.push_back({s, t});
        }
      }
    }
  }
  return true;
}

TEST_F(CurveMeeting, RandomPairsMeetWhereDenseSamplingFindsTheirCrossings) {
  spltest::Lcg rng;
  int compared = 0, crossings = 0;
  for (int k = 0; k < 100; ++k) {
    const int rational = k % 3 == 0 ? 1 : 0;
    const bool in_space = k % 2 == 1;
    SplCurve *pa = random_planar(rng, rational);
    SplCurve *pb = random_planar(rng, rational);
    std::vector<Crossing> truth;
    if (!sampled_crossings(Plane2{pa}, Plane2{pb}, truth)) {
      spl_curve_destroy(&pa);
      spl_curve_destroy(&pb);
      continue;
    }
    SCOPED_TRACE(testing::Message() << "pair " << k);
    SplComposite *a = spl_ccurve_from_curve(in_space ? rotated_into_space(pa) : spl_curve_copy(pa, nullptr, nullptr));
    SplComposite *b = spl_ccurve_from_curve(in_space ? rotated_into_space(pb) : spl_curve_copy(pb, nullptr, nullptr));
    int status = 0;
    std::vector<Meet> got = intersect(a, b, 1.0e-8, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(got.size(), truth.size());
    for (const Crossing &c : truth) {
      bool found = false;
      for (const Meet &m : got)
        found = found || (m.point == 1 && std::fabs(m.s - c.s) <= 1.0e-8 && std::fabs(m.t - c.t) <= 1.0e-8);
      EXPECT_TRUE(found) << "crossing at " << c.s << " " << c.t;
    }
    for (const Meet &m : got) {
      const double gap = std::sqrt((m.pa[0] - m.pb[0]) * (m.pa[0] - m.pb[0]) +
                                   (m.pa[1] - m.pb[1]) * (m.pa[1] - m.pb[1]) +
                                   (m.pa[2] - m.pb[2]) * (m.pa[2] - m.pb[2]));
      EXPECT_LE(gap, 1.0e-8);
    }
    ++compared;
    crossings += static_cast<int>(truth.size());
    spl_ccurve_destroy(&a);
    spl_ccurve_destroy(&b);
    spl_curve_destroy(&pa);
    spl_curve_destroy(&pb);
  }
  EXPECT_GE(compared, 90);
  EXPECT_GT(crossings, 100);
  EXPECT_EQ(blocks_left(), 0u);
}

// --- One curve against itself ---

// The figure-eight (sin 2u, sin u) through 24 samples from u = 0.1 (so that the crossing at the
// origin lies away from the ends); it crosses itself once.
SplCurve *figure_eight(bool closed) {
  const int n = 24;
  SplPointList *list = spl_plist_create(nullptr, nullptr, n + 1, 2);
  SplPointNode *node = list->head;
  for (int i = 0; i <= n; ++i, node = node->next) {
    const double u = 2.0 * M_PI * i / n + 0.1;
    node->point[0] = std::sin(2.0 * u);
    node->point[1] = std::sin(u);
  }
  int status = 0;
  SplCurve *c = closed ? spl_curve_interpolate_periodic(list, SPL_KNOTS_CHORD, &status)
                       : spl_curve_interpolate_cubic(list, nullptr, 3, nullptr, 3, SPL_KNOTS_CHORD, &status);
  spl_plist_destroy(&list);
  return c;
}

TEST_F(CurveMeeting, AFigureEightCrossesItselfOnce) {
  for (bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "closed" : "open");
    SplCurve *c = figure_eight(closed);
    ASSERT_NE(c, nullptr);
    SplComposite *x = spl_ccurve_from_curve(c);
    int status = 0;
    std::vector<SelfMeet> got = self_intersect(x, 1.0e-8, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, SPL_SELF_CROSSING);
    EXPECT_LT(got[0].s, got[0].t);
    std::vector<double> p = spltest::eval(c, got[0].s), q = spltest::eval(c, got[0].t);
    // The interpolant passes near the origin, where the sampled curve crosses itself.
    EXPECT_NEAR(p[0], 0.0, 1.0e-2);
    EXPECT_NEAR(p[1], 0.0, 1.0e-2);
    EXPECT_LE(std::hypot(p[0] - q[0], p[1] - q[1]), 1.0e-8);
    spl_ccurve_destroy(&x);
  }
  EXPECT_EQ(blocks_left(), 0u);
}

TEST_F(CurveMeeting, ACurveRetracingItselfGivesAStretch) {
  // Out and back along one path: the control polygon and the knots are symmetric, so that
  // C(1 - s) = C(s).
  std::vector<double> pts = {0, 0, 1, 2, 3, 1, 4, 3, 3, 1, 1, 2, 0, 0};
  SplCurve *c = make_curve(2, 3, pts, {0.0, 0.25, 0.5, 0.75, 1.0});
  SplComposite *x = spl_ccurve_from_curve(c);
  int status = 0;
  std::vector<SelfMeet> got = self_intersect(x, 1.0e-8, &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].kind, SPL_SELF_STRETCH_START);
  EXPECT_EQ(got[1].kind, SPL_SELF_STRETCH_END);
  EXPECT_NEAR(got[0].s, 0.0, 1.0e-6);
  EXPECT_NEAR(got[0].t, 1.0, 1.0e-6);
  EXPECT_NEAR(got[1].s, 0.5, 1.0e-3);
  EXPECT_NEAR(got[1].t, 0.5, 1.0e-3);
  spl_ccurve_destroy(&x);
  EXPECT_EQ(blocks_left(), 0u);
}

TEST_F(CurveMeeting, BadRequestsReportAStatusAndNoRecords) {
  SplComposite *a = spl_ccurve_from_curve(parabola(-1.0, 1.0));
  SplCurve *zero_weight = make_curve(2, 2, {0, 0, 1, 1, 0, 0, 2, 0, 1}, {0.0, 1.0}, 1);
  SplComposite *w = spl_ccurve_from_curve(zero_weight);
  struct Case {
    const char *name;
    SplComposite *b;
    double resolution;
  } cases[] = {{"missing curve", nullptr, 1.0e-8}, {"zero resolution", a, 0.0}, {"zero weight", w, 1.0e-8}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int status = 0;
    EXPECT_TRUE(intersect(a, c.b, c.resolution, &status).empty());
    EXPECT_NE(status, 0);
    status = 0;
    if (c.b != a) {
      EXPECT_TRUE(self_intersect(c.b, c.resolution, &status).empty());
      EXPECT_NE(status, 0);
    }
  }
  spl_ccurve_destroy(&a);
  spl_ccurve_destroy(&w);
  EXPECT_EQ(blocks_left(), 0u);
}

}  // namespace

namespace {

// A straight piece is flat from the start; unless it is halved too, its box overlaps every small
// piece of a wavy curve near it, and each of those is settled by Newton's method on its own.
TEST_F(CurveMeeting, AStraightPieceAcrossAWaveIsHalvedWithIt) {
  constexpr int SPANS = 20;
  std::vector<double> wave, knots;
  for (int i = 0; i < SPANS + 3; ++i) {
    const double x = 20.0 * i / (SPANS + 2);
    wave.insert(wave.end(), {x, std::sin(0.9 * x)});
  }
  for (int i = 0; i <= SPANS; ++i) knots.push_back(i);
  SplComposite *a = spl_ccurve_from_curve(make_curve(2, 3, wave, knots));
  // Degree 1: the segment from (0, 0.1) to (20, -0.1).
  SplComposite *b = spl_ccurve_from_curve(make_curve(2, 1, {0.0, 0.1, 20.0, -0.1}, {0.0, 1.0}));
  SplIntersectRequest request{{0, 0}, 1.0e-8, a, b, nullptr};
  int status = 0;
  spl_ccurve_intersect(&request, &status);
  EXPECT_EQ(status, 0);
  int crossings = 0;
  for (SplMeeting *r = request.result; r != nullptr;) {
    SplMeeting *next = r->next == request.result ? nullptr : r->next;
    EXPECT_EQ(r->point_flag, 1);
    EXPECT_LE(std::hypot(r->point_a[0] - r->point_b[0], r->point_a[1] - r->point_b[1]), 1.0e-8);
    ++crossings;
    spl_meeting_free(&r);
    r = next;
  }
  // sin(0.9 x) of the control polygon's smoothing crosses the segment near x = k pi / 0.9.
  EXPECT_EQ(crossings, 6);
  // Each crossing costs a few pairs per halving (about 30 halvings to the resolution); a flat
  // segment that is never halved costs thousands of settled pairs more.
  EXPECT_LT(request.work[0], crossings * 30 * 4);
  spl_ccurve_destroy(&a);
  spl_ccurve_destroy(&b);
  EXPECT_EQ(blocks_left(), 0u);
}

// A wave through control points (i, +-1) over equal knots, against the x axis as a segment with
// x its parameter: away from the clamped ends the crossings fall at equal steps of both
// parameters, so the points a quarter, a half and three quarters of the way between two
// crossings four steps apart are crossings as well. Every crossing is still its own meeting, up
// to 50 of them, at several resolutions: as many as the wave's sign changes under dense sampling,
// each on both curves.
TEST_F(CurveMeeting, CrossingsAtEqualStepsAreEachKept) {
  constexpr int SAMPLES_PER_SPAN = 1000;
  for (int spans : {8, 20, 48}) {
    for (double resolution : {1.0e-6, 1.0e-8, 1.0e-10}) {
      SCOPED_TRACE(testing::Message() << spans << " spans, resolution " << resolution);
      std::vector<double> wave, knots;
      for (int i = 0; i < spans + 3; ++i) wave.insert(wave.end(), {double(i), i % 2 == 0 ? 1.0 : -1.0});
      for (int i = 0; i <= spans; ++i) knots.push_back(i);
      SplCurve *curve = make_curve(2, 3, wave, knots);
      int sign_changes = 0;
      double previous = spltest::eval(curve, 0.0)[1];
      for (int k = 1; k <= spans * SAMPLES_PER_SPAN; ++k) {
        const double y = spltest::eval(curve, double(k) / SAMPLES_PER_SPAN)[1];
        sign_changes += (y < 0.0) != (previous < 0.0);
        previous = y;
      }
      SplComposite *a = spl_ccurve_from_curve(curve);
      SplComposite *b = spl_ccurve_from_curve(make_curve(2, 1, {-1.0, 0.0, spans + 3.0, 0.0}, {-1.0, spans + 3.0}));
      int status = 0;
      const std::vector<Meet> got = intersect(a, b, resolution, &status);
      EXPECT_EQ(status, 0);
      EXPECT_GE(sign_changes, spans);
      EXPECT_EQ(static_cast<int>(got.size()), sign_changes);
      for (size_t k = 0; k < got.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(got[k].point, 1);
        EXPECT_LE(std::fabs(got[k].pa[1]), resolution);
        EXPECT_LE(std::hypot(got[k].pa[0] - got[k].pb[0], got[k].pa[1] - got[k].pb[1]), resolution);
        if (k > 0) {
          EXPECT_GT(got[k].s - got[k - 1].s, 0.5);
        }
      }
      spl_ccurve_destroy(&a);
      spl_ccurve_destroy(&b);
      EXPECT_EQ(blocks_left(), 0u);
    }
  }
}

// A cubic and its mirror image meet at both ends and touch half-way between, at the middle knot:
// three places, though the curves meet again half-way between the two ends.
TEST_F(CurveMeeting, MeetingsWithATouchHalfWayBetweenAreKeptApart) {
  const std::vector<double> knots = {0.0, 1.0, 2.0};
  SplComposite *a = spl_ccurve_from_curve(make_curve(2, 3, {0, 0, 1, 2, 2, -2, 3, 2, 4, 0}, knots));
  SplComposite *b = spl_ccurve_from_curve(make_curve(2, 3, {0, 0, 1, -2, 2, 2, 3, -2, 4, 0}, knots));
  int status = 0;
  std::vector<Meet> got = intersect(a, b, 1.0e-8, &status);
  EXPECT_EQ(status, 0);
  const double expected[] = {0.0, 1.0, 2.0};
  ASSERT_EQ(got.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(got[i].s, expected[i], 1.0e-4);
    EXPECT_NEAR(got[i].t, expected[i], 1.0e-4);
  }
  spl_ccurve_destroy(&a);
  spl_ccurve_destroy(&b);
  EXPECT_EQ(blocks_left(), 0u);
}

}  // namespace

namespace {

// A line's copy (degree 1, its parameter the x coordinate) along the x axis meets a spline that
// lies on the axis over part of its length: whichever curve ends first and whichever is searched
// first, the common part comes back as one stretch with both its ends, never as a point.
TEST_F(CurveMeeting, ALineCopyAlongPartOfASplineGivesAStretchWithBothEnds) {
  // Straight: a cubic from (-1, 0) to (1, 0) over [0, 2]. Curved: its first span lies on the axis
  // from (-1, 0) to the point at parameter 1, its second leaves it towards (1, 1), the gap
  // growing with the cube of the distance from that point.
  const std::vector<double> straight = {-1.0, 0.0, -1.0 / 3.0, 0.0, 1.0 / 3.0, 0.0, 1.0, 0.0};
  const std::vector<double> curved = {-1.0, 0.0, -0.5, 0.0, 0.0, 0.0, 0.5, 0.0, 1.0, 1.0};
  SplCurve *probe = make_curve(2, 3, curved, {0.0, 1.0, 2.0});
  const double bend = spltest::eval(probe, 1.0)[0];
  struct Case {
    const char *name;
    bool is_curved;
    double l0, l1;   // the line's copy along the axis
    double x0, x1;   // the common part
    bool fuzzy_end;  // the common part ends where the curved spline leaves the axis
  } cases[] = {
      {"full overlap", false, -1.0, 1.0, -1.0, 1.0, false},
      {"overlap at the spline's start", false, -2.0, 0.5, -1.0, 0.5, false},
      {"overlap at the spline's end", false, -0.5, 2.0, -0.5, 1.0, false},
      {"line strictly inside", false, -0.6, 0.3, -0.6, 0.3, false},
      {"spline strictly inside", false, -3.0, 3.0, -1.0, 1.0, false},
      {"line cut short inside the straight span", true, -0.9, bend - 0.1, -0.9, bend - 0.1, false},
      {"line past the bend", true, -2.0, 2.0, -1.0, bend, true},
      {"line from inside past the bend", true, -0.5, 2.0, -0.5, bend, true},
  };
  for (double resolution : {1.0e-8, 1.0e-6}) {
    // Where the curved spline's gap from the axis reaches the resolution, by halving.
    double lo = 1.0, hi = 2.0;
    for (int i = 0; i < 80; ++i) {
      const double mid = 0.5 * (lo + hi);
      (spltest::eval(probe, mid)[1] <= resolution ? lo : hi) = mid;
    }
    const double leave = spltest::eval(probe, hi)[0];
    for (const Case &c : cases) {
      for (bool line_first : {true, false}) {
        SCOPED_TRACE(testing::Message() << c.name << (line_first ? ", line first" : ", spline first")
                                        << " at " << resolution);
        SplCurve *line = make_curve(2, 1, {c.l0, 0.0, c.l1, 0.0}, {c.l0, c.l1});
        SplCurve *spline = c.is_curved ? make_curve(2, 3, curved, {0.0, 1.0, 2.0})
                                       : make_curve(2, 3, straight, {0.0, 2.0});
        SplComposite *a = spl_ccurve_from_curve(line_first ? line : spline);
        SplComposite *b = spl_ccurve_from_curve(line_first ? spline : line);
        int status = 0;
        std::vector<Meet> got = intersect(a, b, resolution, &status);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].start, 1);
        EXPECT_EQ(got[0].point, 0);
        EXPECT_EQ(got[1].start, 0);
        EXPECT_EQ(got[1].point, 0);
        double xs[2] = {got[0].pa[0], got[1].pa[0]};
        if (xs[0] > xs[1]) std::swap(xs[0], xs[1]);
        EXPECT_NEAR(xs[0], c.x0, 1.0e-6);
        if (c.fuzzy_end) {
          // Anywhere between the bend and the place where the gap passes the resolution.
          EXPECT_GE(xs[1], c.x1 - 1.0e-6);
          EXPECT_LE(xs[1], leave + 1.0e-6);
        } else {
          EXPECT_NEAR(xs[1], c.x1, 1.0e-6);
        }
        for (const Meet &m : got) EXPECT_LE(std::hypot(m.pa[0] - m.pb[0], m.pa[1] - m.pb[1]), resolution);
        spl_ccurve_destroy(&a);
        spl_ccurve_destroy(&b);
      }
    }
  }
  spl_curve_destroy(&probe);
  EXPECT_EQ(blocks_left(), 0u);
}

}  // namespace
