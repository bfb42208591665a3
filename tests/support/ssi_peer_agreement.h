// How far our surface intersections lie from OpenCASCADE's GeomAPI_IntSS on the same pair: the
// two-way (Hausdorff) distance between the curves of both answers, by sampling each curve and
// projecting the samples onto the other answer's curves. Shared by the comparison test and the
// benchmark, which checks the peer's answer before timing it. Include only where OpenCASCADE is
// linked in.
#pragma once

#include <GeomAPI_IntSS.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_Curve.hxx>
#include <Precision.hxx>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/values/interval.h"

namespace ssi_peer {

// Unbounded curves (the line of two planes) are sampled over this much of their parameter.
constexpr double SAMPLE_REACH = 10.0;

inline double unreachable() { return std::numeric_limits<double>::infinity(); }

// The distance from x to the nearest of the peer's curves.
inline double peer_distance(const GeomAPI_IntSS &peer, const Point3 &x) {
  double nearest = unreachable();
  for (int c = 1; c <= peer.NbLines(); ++c) {
    GeomAPI_ProjectPointOnCurve projection(gp_Pnt(x.x, x.y, x.z), peer.Line(c));
    if (projection.NbPoints() > 0) nearest = std::fmin(nearest, projection.LowerDistance());
  }
  return nearest;
}

// The distance from x to the nearest of our curves (a curve-less record is a point or a
// coincidence and has no samples).
inline double kernel_distance(const SurfaceIntersection *list, const Point3 &x) {
  double nearest = unreachable();
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve == nullptr) continue;
    Point3 foot;
    r->curve->project_point(&x, &foot, nullptr, nullptr, nullptr, nullptr);
    Vector3 d;
    nearest = std::fmin(nearest, vec3_length(point3_diff(d, x, foot)));
  }
  return nearest;
}

inline double clamp_reach(double t) { return std::clamp(t, -SAMPLE_REACH, SAMPLE_REACH); }

// The Hausdorff distance between the curves of both answers, from samples + 1 points on each
// curve; 0 when neither has a curve, infinite when only one has.
inline double hausdorff_distance(const SurfaceIntersection *list, const GeomAPI_IntSS &peer, int samples) {
  double worst = 0;
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve == nullptr) continue;
    Interval range;
    r->curve->param_range(&range, nullptr);
    const double low = clamp_reach(range.low), high = clamp_reach(range.high);
    for (int k = 0; k <= samples; ++k) {
      Point3 x;
      r->curve->point_at(&x, low + (high - low) * k / samples, 0, 0);
      worst = std::fmax(worst, peer_distance(peer, x));
    }
  }
  for (int c = 1; c <= peer.NbLines(); ++c) {
    const Handle(Geom_Curve) curve = peer.Line(c);
    const double low = clamp_reach(curve->FirstParameter()), high = clamp_reach(curve->LastParameter());
    for (int k = 0; k <= samples; ++k) {
      const gp_Pnt p = curve->Value(low + (high - low) * k / samples);
      worst = std::fmax(worst, kernel_distance(list, Point3(p.X(), p.Y(), p.Z())));
    }
  }
  return worst;
}

// The number of the peer's curves once arcs that meet end to end are joined: it cuts a closed
// curve at a surface's seam into pieces, where ours is one curve.
inline int joined_curve_count(const GeomAPI_IntSS &peer, double tol) {
  const int n = peer.NbLines();
  std::vector<int> root(n);
  std::iota(root.begin(), root.end(), 0);
  auto find = [&](int i) {
    while (root[i] != i) i = root[i] = root[root[i]];
    return i;
  };
  auto ends = [&](int c, gp_Pnt out[2]) {
    const Handle(Geom_Curve) curve = peer.Line(c + 1);
    if (Precision::IsInfinite(curve->FirstParameter()) || Precision::IsInfinite(curve->LastParameter())) return false;
    out[0] = curve->Value(curve->FirstParameter());
    out[1] = curve->Value(curve->LastParameter());
    return true;
  };
  for (int i = 0; i < n; ++i) {
    gp_Pnt a[2];
    if (!ends(i, a)) continue;
    for (int j = i + 1; j < n; ++j) {
      gp_Pnt b[2];
      if (!ends(j, b)) continue;
      bool meet = false;
      for (const gp_Pnt &p : a)
        for (const gp_Pnt &q : b) meet = meet || p.Distance(q) < tol;
      if (meet) root[find(i)] = find(j);
    }
  }
  int count = 0;
  for (int i = 0; i < n; ++i) count += find(i) == i;
  return count;
}

}  // namespace ssi_peer
