// The nearest point on random surfaces against a brute-force reference: degrees 1 to 7, plain
// and rational, interior knots up to full multiplicity, query points from on the surface to
// ten box diagonals away.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/splinelib/surfaces/surface_test_util.h"

using namespace spltest;

namespace {

struct RandomSurface {
  SplSurface *s = nullptr;
  std::vector<double> u_cuts, v_cuts;  // distinct knots of each direction
  ~RandomSurface() { spl_surf_destroy(&s); }
};

// Stored knots p x 0, the interior knots (each with a multiplicity from 1 to p), p x end.
std::vector<double> random_knots(int p, Lcg &rng, std::vector<double> *cuts, int *spans) {
  std::vector<double> k(p, 0.0);
  cuts->assign(1, 0.0);
  const int interior = static_cast<int>(rng.next() * 3);
  double t = 0.0;
  for (int i = 0; i < interior; ++i) {
    t += 0.3 + rng.next();
    const int mult = 1 + static_cast<int>(rng.next() * p);
    for (int m = 0; m < mult; ++m) k.push_back(t);
    cuts->push_back(t);
  }
  t += 0.3 + rng.next();
  for (int i = 0; i < p; ++i) k.push_back(t);
  cuts->push_back(t);
  *spans = static_cast<int>(k.size()) - 2 * p + 1;
  return k;
}

void make_random(RandomSurface &r, int du, int dv, bool rational, Lcg &rng) {
  int nu = 0, nv = 0;
  std::vector<double> uk = random_knots(du, rng, &r.u_cuts, &nu);
  std::vector<double> vk = random_knots(dv, rng, &r.v_cuts, &nv);
  const int cols = du + nu, rows = dv + nv;
  std::vector<double> pts;
  for (int i = 0; i < cols; ++i)
    for (int j = 0; j < rows; ++j) {
      pts.push_back(i + 0.6 * rng.next());
      pts.push_back(j + 0.6 * rng.next());
      pts.push_back(2.0 * rng.next() - 1.0);
      if (rational) pts.push_back(0.4 + 1.6 * rng.next());
    }
  r.s = spl_surf_from_arrays(3, 0, du, dv, nu, nv, 0, 0, rational ? 1 : 0, rational ? 1 : 0,
                             pts.data(), uk.data(), vk.data());
}

double distance_at(SplSurface *s, double u, double v, const double *p) {
  return dist(point(s, u, v), std::vector<double>(p, p + 3));
}

// Dense sampling of every span, then the best samples refined by a shrinking pattern search.
double brute_force(const RandomSurface &r, const double *p) {
  constexpr int GRID = 24;
  struct Sample {
    double d, u, v, hu, hv, ulo, uhi, vlo, vhi;
  };
  std::vector<Sample> samples;
  for (size_t a = 0; a + 1 < r.u_cuts.size(); ++a)
    for (size_t b = 0; b + 1 < r.v_cuts.size(); ++b) {
      const double ulo = r.u_cuts[a], uhi = r.u_cuts[a + 1], vlo = r.v_cuts[b], vhi = r.v_cuts[b + 1];
      Sample best{1e300, 0, 0, (uhi - ulo) / GRID, (vhi - vlo) / GRID, ulo, uhi, vlo, vhi};
      for (int i = 0; i <= GRID; ++i)
        for (int j = 0; j <= GRID; ++j) {
          const double u = ulo + (uhi - ulo) * i / GRID, v = vlo + (vhi - vlo) * j / GRID;
          const double d = distance_at(r.s, u, v, p);
          if (d < best.d) {
            best.d = d;
            best.u = u;
            best.v = v;
          }
        }
      samples.push_back(best);
    }
  std::sort(samples.begin(), samples.end(), [](const Sample &x, const Sample &y) { return x.d < y.d; });
  double answer = samples.front().d;
  for (size_t k = 0; k < samples.size() && k < 4; ++k) {
    Sample c = samples[k];
    for (int step = 0; step < 400 && (c.hu > 1e-14 || c.hv > 1e-14); ++step) {
      bool moved = false;
      for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) {
          const double u = std::clamp(c.u + i * c.hu, c.ulo, c.uhi);
          const double v = std::clamp(c.v + j * c.hv, c.vlo, c.vhi);
          const double d = distance_at(r.s, u, v, p);
          if (d < c.d) {
            c.d = d;
            c.u = u;
            c.v = v;
            moved = true;
          }
        }
      if (!moved) {
        c.hu *= 0.5;
        c.hv *= 0.5;
      }
    }
    answer = std::min(answer, c.d);
  }
  return answer;
}

}  // namespace

// Degrees beyond the bicubic and quintic ones the common surfaces have: the search is global at
// every degree the library takes.
constexpr int MAX_TESTED_DEGREE = 7;

TEST(SurfaceNearest, NeverFartherThanBruteForceAndInvertsEvaluation) {
  Lcg rng;
  for (int du = 1; du <= MAX_TESTED_DEGREE; ++du)
    for (int dv = 1; dv <= MAX_TESTED_DEGREE; ++dv)
      for (bool rational : {false, true}) {
        SCOPED_TRACE(testing::Message() << "degrees " << du << " " << dv << " rational " << rational);
        RandomSurface r;
        make_random(r, du, dv, rational, rng);
        ASSERT_NE(r.s, nullptr);
        double box_lo[3] = {1e300, 1e300, 1e300}, box_hi[3] = {-1e300, -1e300, -1e300};
        for (int k = 0; k < 64; ++k) {
          std::vector<double> q = point(r.s, r.u_cuts.front() + (r.u_cuts.back() - r.u_cuts.front()) * rng.next(),
                                        r.v_cuts.front() + (r.v_cuts.back() - r.v_cuts.front()) * rng.next());
          for (int c = 0; c < 3; ++c) {
            box_lo[c] = std::min(box_lo[c], q[c]);
            box_hi[c] = std::max(box_hi[c], q[c]);
          }
        }
        const double diag = std::sqrt((box_hi[0] - box_lo[0]) * (box_hi[0] - box_lo[0]) +
                                      (box_hi[1] - box_lo[1]) * (box_hi[1] - box_lo[1]) +
                                      (box_hi[2] - box_lo[2]) * (box_hi[2] - box_lo[2]));
        // Points on the surface come back to themselves.
        for (int k = 0; k < 6; ++k) {
          const double u0 = r.u_cuts.front() + (r.u_cuts.back() - r.u_cuts.front()) * rng.next();
          const double v0 = r.v_cuts.front() + (r.v_cuts.back() - r.v_cuts.front()) * rng.next();
          std::vector<double> p = point(r.s, u0, v0);
          double u = 0, v = 0;
          int status = 0;
          EXPECT_EQ(spl_surf_project_point(r.s, p.data(), &u, &v, g_spl_tol_point, &status), 1);
          EXPECT_LT(distance_at(r.s, u, v, p.data()), 1e-9);
        }
        // Points off the surface, from close to far.
        for (double scale : {0.01, 0.1, 0.5, 2.0, 10.0}) {
          for (int k = 0; k < 3; ++k) {
            double p[3];
            double dir[3] = {rng.next() - 0.5, rng.next() - 0.5, rng.next() - 0.5};
            const double len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
            std::vector<double> base = point(r.s, r.u_cuts.front() + (r.u_cuts.back() - r.u_cuts.front()) * rng.next(),
                                             r.v_cuts.front() + (r.v_cuts.back() - r.v_cuts.front()) * rng.next());
            for (int c = 0; c < 3; ++c) p[c] = base[c] + scale * diag * dir[c] / len;
            SCOPED_TRACE(testing::Message() << "point " << p[0] << " " << p[1] << " " << p[2]);
            double u = 0, v = 0;
            int status = 0;
            spl_surf_project_point(r.s, p, &u, &v, g_spl_tol_point, &status);
            EXPECT_EQ(status, 0);
            EXPECT_LE(distance_at(r.s, u, v, p), brute_force(r, p) + 1e-9);
          }
        }
      }
}

TEST(SurfaceNearest, NewtonConvergesOnAnEdgeForFarPoints) {
  // Far beyond the side v = 0 the distance is least on that edge: Newton's method held there
  // must converge, with the curvature of the edge, within its step limit, to a point where the
  // distance is stationary along the edge (or to an end of it, the gradient pointing out).
  SurfaceShape shape = wavy_shape(4, 4, 0.8);
  SplSurface *s = make_surface(shape);
  double ur[2], vr[2];
  spl_surf_ranges(s, ur, vr);
  for (double far : {5.0, 50.0, 500.0}) {
    for (double x : {0.4, 1.3, 2.2}) {
      SCOPED_TRACE(testing::Message() << far << " " << x);
      const double p[3] = {x, -far, 0.3};
      double u = 0.5 * (ur[0] + ur[1]), v = 0.5 * (vr[0] + vr[1]), foot[3];
      ASSERT_EQ(spl_surf_newton_project(s, p, &u, &v, foot, g_spl_tol_point), 1);
      EXPECT_EQ(v, vr[0]);
      std::vector<std::vector<double>> d = derivs(s, u, v, 1, 1);
      double r[3], gu = 0.0, gv = 0.0, len = 0.0, su = 0.0;
      for (int c = 0; c < 3; ++c) {
        r[c] = d[0][c] - p[c];
        gu += r[c] * d[deriv_index(1, 0, 1, 1)][c];
        gv += r[c] * d[deriv_index(0, 1, 1, 1)][c];
        len += r[c] * r[c];
        su += d[deriv_index(1, 0, 1, 1)][c] * d[deriv_index(1, 0, 1, 1)][c];
      }
      EXPECT_GT(gv, 0.0);
      if (u > ur[0] && u < ur[1]) EXPECT_LE(std::fabs(gu), 1e-9 * std::sqrt(len * su));
      else EXPECT_GT(u == ur[0] ? gu : -gu, 0.0);
    }
  }
  spl_surf_destroy(&s);
}

// Nets with weights that are not positive: a zero weight inside, a negative weight where the
// weight function stays positive, and a net whose weights are all negative (the same surface as
// with them all positive). Control boxes bound nothing there, so the search must still be global.
// A zero weight at a corner makes the corner a zero of both the weight and the homogeneous point,
// where no bound closes: the answer is then the best found, reported as not proved the nearest.
TEST(SurfaceNearest, GlobalWhereWeightsAreNotPositive) {
  struct Case {
    const char *name;
    std::vector<std::pair<int, double>> weights;  // control point index and its weight
    bool negate_all;
    int status;
  };
  const Case cases[] = {
      {"a zero weight inside", {{2 * 5 + 2, 0.0}}, false, 0},
      {"two zero weights", {{1 * 5 + 1, 0.0}, {3 * 5 + 3, 0.0}}, false, 0},
      {"a negative weight", {{2 * 5 + 2, -0.25}}, false, 0},
      {"every weight negative", {}, true, 0},
      {"a zero weight at a corner", {{0, 0.0}}, false, SPL_ERR_NEAREST_UNPROVED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SurfaceShape shape = wavy_shape(3, 2, 0.7, 1);
    const int rows = shape.rows();
    ASSERT_EQ(rows, 5);
    for (auto [index, w] : c.weights) shape.points[index * 4 + 3] = w;
    if (c.negate_all)
      for (std::size_t i = 3; i < shape.points.size(); i += 4) shape.points[i] = -shape.points[i];
    RandomSurface r;
    r.s = make_surface(shape);
    ASSERT_NE(r.s, nullptr);
    r.u_cuts = shape.uk;
    r.v_cuts = shape.vk;
    Lcg rng;
    for (double scale : {0.05, 0.3, 1.0, 3.0})
      for (int k = 0; k < 10; ++k) {
        // Near the zero-weight corner for that case, anywhere for the others.
        const double reach = c.status != 0 ? 0.3 : 1.0;
        const double u0 = reach * r.u_cuts.back() * rng.next(), v0 = reach * r.v_cuts.back() * rng.next();
        std::vector<double> base = point(r.s, u0, v0);
        double dir[3] = {rng.next() - 0.5, rng.next() - 0.5, rng.next() - 0.5};
        const double len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        double p[3];
        for (int q = 0; q < 3; ++q) p[q] = base[q] + scale * 2.5 * dir[q] / len;
        SCOPED_TRACE(testing::Message() << "point " << p[0] << " " << p[1] << " " << p[2]);
        double u = 0, v = 0;
        int status = 0;
        spl_surf_project_point(r.s, p, &u, &v, g_spl_tol_point, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_LE(distance_at(r.s, u, v, p), brute_force(r, p) + 1e-9);
      }
  }
}
