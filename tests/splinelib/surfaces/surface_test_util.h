#pragma once
// Small surface fixtures and an independent reference evaluation for the spline library tests.

#include <cmath>
#include <vector>

#include "splinelib/spline_library.h"
#include "tests/splinelib/spline_test_util.h"

namespace spltest {

// Clamped knot vector of a direction as span boundaries: 0, 1, ..., spans (uniform) or given.
struct SurfaceShape {
  int dim = 3;
  int du = 3, dv = 3;
  std::vector<double> uk;  // span boundaries
  std::vector<double> vk;
  std::vector<double> points;  // v fastest, dim (+1) each
  int rational = 0;
  int nu() const { return static_cast<int>(uk.size()) - 1; }
  int nv() const { return static_cast<int>(vk.size()) - 1; }
  int cols() const { return du + nu(); }
  int rows() const { return dv + nv(); }
};

inline SplSurface *make_surface(const SurfaceShape &s) {
  return spl_surf_from_arrays(s.dim, 0, s.du, s.dv, s.nu(), s.nv(), 1, 1, s.rational, s.rational,
                              s.points.data(), s.uk.data(), s.vk.data());
}

// A wavy bicubic over [0, nu] x [0, nv] with control points (i, j, h(i, j)).
inline SurfaceShape wavy_shape(int nu, int nv, double amplitude, int rational = 0) {
  SurfaceShape s;
  s.rational = rational;
  for (int i = 0; i <= nu; ++i) s.uk.push_back(i);
  for (int j = 0; j <= nv; ++j) s.vk.push_back(j * 0.8);
  Lcg rng;
  for (int i = 0; i < s.cols(); ++i)
    for (int j = 0; j < s.rows(); ++j) {
      s.points.push_back(i * 0.7);
      s.points.push_back(j * 0.6 + 0.1 * std::sin(i));
      s.points.push_back(amplitude * std::sin(1.3 * i) * std::cos(1.1 * j) + 0.05 * rng.next());
      if (rational != 0) s.points.push_back(0.6 + 0.8 * rng.next());
    }
  return s;
}

// Full clamped knot vector from boundaries.
inline std::vector<double> full_vector(const std::vector<double> &b, int p) {
  std::vector<double> U;
  for (int i = 0; i < p; ++i) U.push_back(b.front());
  for (double x : b) U.push_back(x);
  for (int i = 0; i < p; ++i) U.push_back(b.back());
  return U;
}

// Cox-de Boor basis function N_{i,p}(t), with the end of the range in the last span.
inline double basis(const std::vector<double> &U, int i, int p, double t) {
  if (p == 0) {
    double a = U[i], b = U[i + 1];
    if (t >= a && t < b) return 1.0;
    if (t == U.back() && b == U.back() && a < b) return 1.0;
    return 0.0;
  }
  double r = 0.0;
  if (U[i + p] > U[i]) r += (t - U[i]) / (U[i + p] - U[i]) * basis(U, i, p - 1, t);
  if (U[i + p + 1] > U[i + 1]) r += (U[i + p + 1] - t) / (U[i + p + 1] - U[i + 1]) * basis(U, i + 1, p - 1, t);
  return r;
}

// The surface point by the definition (rational: weighted sum over the weight sum).
inline std::vector<double> reference_point(const SurfaceShape &s, double u, double v) {
  std::vector<double> U = full_vector(s.uk, s.du), V = full_vector(s.vk, s.dv);
  int w = s.dim + (s.rational != 0 ? 1 : 0);
  std::vector<double> num(s.dim, 0.0);
  double den = 0.0;
  for (int i = 0; i < s.cols(); ++i) {
    double bu = basis(U, i, s.du, u);
    if (bu == 0.0) continue;
    for (int j = 0; j < s.rows(); ++j) {
      double b = bu * basis(V, j, s.dv, v);
      const double *p = &s.points[(i * s.rows() + j) * w];
      double wt = s.rational != 0 ? p[s.dim] : 1.0;
      for (int c = 0; c < s.dim; ++c) num[c] += b * wt * p[c];
      den += b * wt;
    }
  }
  for (double &x : num) x /= den;
  return num;
}

// The derivative set for orders (ou, ov) as vectors in list order.
inline std::vector<std::vector<double>> derivs(SplSurface *s, double u, double v, int ou, int ov) {
  int n = spl_surf_derivative_count(ou, ov);
  std::vector<std::vector<double>> out(n, std::vector<double>(s->dimension));
  std::vector<double *> ptrs;
  for (auto &x : out) ptrs.push_back(x.data());
  spl_surf_locate(u, v, s);
  spl_surf_eval_derivs(u, v, ou, ov, s, ptrs.data());
  return out;
}

// Index of D(i, j) in the list order of orders (ou, ov).
inline int deriv_index(int i, int j, int ou, int ov) {
  int m = ou > ov ? ou : ov, n = 0;
  for (int jj = 0; jj <= ov; ++jj)
    for (int ii = 0; ii <= ou && ii + jj <= m; ++ii, ++n)
      if (ii == i && jj == j) return n;
  return -1;
}

inline std::vector<double> point(SplSurface *s, double u, double v) {
  std::vector<double> p(s->dimension);
  spl_surf_eval_point(u, v, s, p.data());
  return p;
}

inline double dist(const std::vector<double> &a, const std::vector<double> &b) {
  double d = 0.0;
  for (size_t i = 0; i < a.size(); ++i) d += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(d);
}

// A sphere octant of radius R about the origin as a rational biquadratic: the quarter circle
// in the xz plane revolved a quarter turn about z.
inline SplSurface *sphere_octant(double R) {
  double h = std::sqrt(0.5);
  // Profile: from the pole (0, 0, R) to the equator (R, 0, 0), weights 1, h, 1.
  double prof[3][4] = {{0, 0, R, 1}, {R, 0, R, h}, {R, 0, 0, 1}};
  double ring[3][3] = {{1, 0, 1}, {1, 1, h}, {0, 1, 1}};  // (x, y) directions and weights
  std::vector<double> pts;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double r = prof[i][0];
      pts.push_back(r * ring[j][0]);
      pts.push_back(r * ring[j][1]);
      pts.push_back(prof[i][2]);
      pts.push_back(prof[i][3] * ring[j][2]);
    }
  double k[2] = {0.0, 1.0};
  return spl_surf_from_arrays(3, 0, 2, 2, 1, 1, 1, 1, 1, 1, pts.data(), k, k);
}

}  // namespace spltest
