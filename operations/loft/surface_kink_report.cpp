#include "operations/loft/surface_kink_report.h"

#include <cmath>

#include "operations/loft/spline_surface_ref.h"
#include "runtime/containers/homogeneous_point.h"
#include "runtime/containers/knot_array.h"
#include "runtime/settings/tolerance.h"
#include "splinelib/spline_library.h"

namespace {

// The two vectors of an entry at a knot beyond the degree, where the net says nothing about
// the sides: opposite and of one length, so the entry is never read as a crease.
constexpr double KINK_MARKER_FLAT = 0.0;
constexpr double KINK_MARKER_UP = 1.0;
constexpr double KINK_MARKER_DOWN = -1.0;

std::vector<double> flat_knots(KnotArray &k) {
  std::vector<double> flat;
  for (int i = 0; i < k.count(); ++i)
    for (int m = 0; m < *k.multiplicity(i); ++m) flat.push_back(*k.value(i));
  return flat;
}

// The basis weights of n control points of degree p on the flat knots at x (the clamped full
// vector is the flat one with one more copy of each end).
std::vector<double> basis_at(const std::vector<double> &flat, int p, int n, double x) {
  std::vector<double> full;
  full.reserve(flat.size() + 2);
  full.push_back(flat.front());
  full.insert(full.end(), flat.begin(), flat.end());
  full.push_back(flat.back());
  int span = p;
  while (span < n - 1 && x >= full[span + 1]) ++span;
  std::vector<double> local(p + 1);
  spl_basis_funs_deriv(&full[span], p, x, local.data(), 0);
  std::vector<double> out(n, 0.0);
  for (int j = 0; j <= p; ++j) out[span - p + j] = local[j];
  return out;
}

// A point of the net read along the line: (line, k) across u lines, (k, line) across v lines.
struct NetLine {
  const SplineSurfaceRef &ref;
  int along_v;  // the knot lines are lines of constant v: walk each u row along v
  HomogeneousPoint at(int line, int k) const { return along_v ? ref.control_point(line, k) : ref.control_point(k, line); }
};

Vector3 cartesian(const HomogeneousPoint &h) { return Vector3(h.x(), h.y(), h.z()); }

Vector3 unit_or_null(const Vector3 &v) {
  const double l = vec3_length(v);
  return l > 0.0 ? Vector3(v.x / l, v.y / l, v.z / l) : Vector3(0, 0, 0);
}

// Homogeneous (x w, y w, z w, w) of a control point.
struct Homogeneous {
  double c[4] = {0, 0, 0, 0};
};

Homogeneous homogeneous_of(const HomogeneousPoint &h) {
  Homogeneous out;
  const double w = h.is_weighted() ? h.weight() : 1.0;
  out.c[0] = h.x() * w;
  out.c[1] = h.y() * w;
  out.c[2] = h.z() * w;
  out.c[3] = w;
  return out;
}

// The entries of the knot lines of one direction: the walk runs along that direction (v when
// along_v) through every control line of the other.
void collect(const SplineSurfaceRef &ref, int along_v, std::vector<SurfaceKinkReport::Entry> &out) {
  KnotArray knots, across;
  along_v ? ref.knots_v(knots) : ref.knots_u(knots);
  along_v ? ref.knots_u(across) : ref.knots_v(across);
  const int p = along_v ? ref.degree_v() : ref.degree_u();
  const int q = along_v ? ref.degree_u() : ref.degree_v();
  const int lines = along_v ? ref.count_u() : ref.count_v();
  const std::vector<double> flat = flat_knots(knots);
  const std::vector<double> across_flat = flat_knots(across);
  const NetLine net{ref, along_v};
  const int start = knots.index_at_count(p), end = knots.index_at_count_from_end(p);
  for (int d = start + 1; d < end; ++d) {
    const int m = *knots.multiplicity(d);
    if (m < p) continue;
    const double knot = *knots.value(d);
    int f = 0;  // flat index of the knot's first copy: the curve passes through point f there
    for (int i = 0; i < d; ++i) f += *knots.multiplicity(i);
    for (int line = 0; line < lines; ++line) {
      // The parameter across at which control line `line` weighs most: its Greville abscissa.
      double across_param = 0.0;
      for (int k = 0; k < q; ++k) across_param += across_flat[line + k];
      across_param /= q;
      const Param2 uv = along_v ? Param2(across_param, knot) : Param2(knot, across_param);
      if (m > p) {
        out.push_back({uv, Vector3(KINK_MARKER_FLAT, KINK_MARKER_FLAT, KINK_MARKER_UP),
                       Vector3(KINK_MARKER_FLAT, KINK_MARKER_FLAT, KINK_MARKER_DOWN), m});
        continue;
      }
      if (p <= 1) continue;
      const Vector3 dpoint = cartesian(net.at(line, f));
      Vector3 to_next, to_previous, crossing;
      const Vector3 g = unit_or_null(vec3_sub(to_next, cartesian(net.at(line, f + 1)), dpoint));
      const Vector3 h = unit_or_null(vec3_sub(to_previous, cartesian(net.at(line, f - 1)), dpoint));
      if (vec3_length(vec3_cross(crossing, g, h)) > g_direction_tolerance) {
        out.push_back({uv, h, g, m});
        continue;
      }
      // The legs are in line: the one-sided derivatives of the surface's curve across the knot
      // line at this parameter tell whether the speed jumps.
      const std::vector<double> weights = basis_at(across_flat, q, lines, across_param);
      Homogeneous before, at, after;
      for (int other = 0; other < lines; ++other) {
        if (weights[other] == 0.0) continue;
        const Homogeneous b = homogeneous_of(net.at(other, f - 1)), a = homogeneous_of(net.at(other, f)),
                          c = homogeneous_of(net.at(other, f + 1));
        for (int k = 0; k < 4; ++k) {
          before.c[k] += weights[other] * b.c[k];
          at.c[k] += weights[other] * a.c[k];
          after.c[k] += weights[other] * c.c[k];
        }
      }
      const double left_span = knot - flat[f - 1], right_span = flat[f + p] - knot;
      const double w = at.c[3];
      const double lw = p * (at.c[3] - before.c[3]) / left_span, rw = p * (after.c[3] - at.c[3]) / right_span;
      double lc[3], rc[3];
      for (int k = 0; k < 3; ++k) {
        const double position = at.c[k] / w;
        lc[k] = (p * (at.c[k] - before.c[k]) / left_span - lw * position) / w;
        rc[k] = (p * (after.c[k] - at.c[k]) / right_span - rw * position) / w;
      }
      const Vector3 left(lc[0], lc[1], lc[2]), right(rc[0], rc[1], rc[2]);
      if (std::fabs(vec3_length(left) - vec3_length(right)) > g_resolution)
        out.push_back({uv, Vector3(-left.x, -left.y, -left.z), right, m});
    }
  }
}

bool is_break(const SurfaceKinkReport::Entry &e) {
  Vector3 crossing;
  return vec3_length(vec3_cross(crossing, e.first, e.second)) > g_resolution ||
         std::fabs(vec3_length(e.first) - vec3_length(e.second)) > g_resolution;
}

int list_breaks(const std::vector<SurfaceKinkReport::Entry> &entries, std::vector<Param2> &params,
                std::vector<Vector3> &first, std::vector<Vector3> &second) {
  params.clear();
  first.clear();
  second.clear();
  for (const SurfaceKinkReport::Entry &e : entries)
    if (is_break(e)) {
      params.push_back(e.uv);
      first.push_back(e.first);
      second.push_back(e.second);
    }
  return static_cast<int>(params.size());
}

int list_over_degree(const std::vector<SurfaceKinkReport::Entry> &entries, int degree, std::vector<Param2> &params) {
  params.clear();
  for (const SurfaceKinkReport::Entry &e : entries)
    if (e.multiplicity > degree) params.push_back(e.uv);
  return static_cast<int>(params.size());
}

}  // namespace

SurfaceKinkReport::SurfaceKinkReport(SplineSurfaceData *surface) {
  if (surface == nullptr) return;
  SplineSurfaceRef ref;
  ref.wrap(surface);
  if (!ref.is_filled()) return;
  degree_u = ref.degree_u();
  degree_v = ref.degree_v();
  collect(ref, 0, u_entries);
  collect(ref, 1, v_entries);
}

int SurfaceKinkReport::u_line_breaks(std::vector<Param2> &params, std::vector<Vector3> &first,
                                     std::vector<Vector3> &second) const {
  return list_breaks(u_entries, params, first, second);
}

int SurfaceKinkReport::v_line_breaks(std::vector<Param2> &params, std::vector<Vector3> &first,
                                     std::vector<Vector3> &second) const {
  return list_breaks(v_entries, params, first, second);
}

int SurfaceKinkReport::u_lines_over_degree(std::vector<Param2> &params) const {
  return list_over_degree(u_entries, degree_u, params);
}

int SurfaceKinkReport::v_lines_over_degree(std::vector<Param2> &params) const {
  return list_over_degree(v_entries, degree_v, params);
}
