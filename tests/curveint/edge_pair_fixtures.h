#pragma once
// Edges of lines, ellipse arcs and spline curves built in code for the curve-pair and edge-edge
// tests.

#include <cmath>
#include <random>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/line_curve.h"
#include "geometry/entities/spline_curve.h"
#include "geometry/spline/spline_curve_def.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "runtime/values/interval.h"
#include "runtime/values/vector_types.h"
#include "spline/curves/spline_closure.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/spline_library.h"

namespace edge_pairs {

constexpr double PI_ = 3.14159265358979323846;

inline double gap(const Point3 &p, const Point3 &q) {
  Vector3 d;
  return vec3_length(point3_diff(d, p, q));
}

inline Vertex *vertex_at(const Point3 &p) { return new Vertex(new PointEntity(p)); }

inline const CurveDef *curve_of(const Edge *edge) { return edge->curve->definition(); }

inline Point3 point_on(const CurveDef *curve, double t) {
  Point3 p;
  return *curve->point_at(&p, t, 0, 0);
}

// The segment from p to q on a line whose parameter is the distance from p.
inline Edge *line_edge(const Point3 &p, const Point3 &q) {
  Vector3 d;
  const UnitVector3 direction(point3_diff(d, q, p));
  return new Edge(vertex_at(p), vertex_at(q), new LineCurve(&p, &direction), 0);
}

// The arc of the ellipse from its parameter t0 to t1 (t1 > t0), running with the curve (sense 0)
// or against it (sense 1: the edge starts at t1).
inline Edge *arc_edge(const Point3 &centre, const UnitVector3 &normal, const Vector3 &major, double ratio, double t0,
                      double t1, int sense = 0) {
  auto *curve = new EllipseCurve(&centre, &normal, &major, ratio);
  const Point3 p0 = point_on(curve->definition(), t0), p1 = point_on(curve->definition(), t1);
  if (std::fabs(t1 - t0 - 2.0 * PI_) < 1e-12) {
    Vertex *v = vertex_at(p0);
    return new Edge(v, v, curve, sense);
  }
  return sense == 0 ? new Edge(vertex_at(p0), vertex_at(p1), curve, 0) : new Edge(vertex_at(p1), vertex_at(p0), curve, 1);
}

// An exact clamped B-spline definition of the degree over uniform spans [0, spans] through the
// control points (degree + spans of them).
inline SplineCurveDef spline_def(const std::vector<Point3> &controls, int degree) {
  const int spans = static_cast<int>(controls.size()) - degree;
  std::vector<double> packed, boundaries;
  for (const Point3 &c : controls) packed.insert(packed.end(), {c.x, c.y, c.z});
  for (int i = 0; i <= spans; ++i) boundaries.push_back(i);
  SplCurve *curve = spl_curve_from_arrays(3, 0, degree, spans, 1, 0, packed.data(), boundaries.data());
  return SplineCurveDef(SplineCurveData::make(curve, CLOSURE_OPEN), 0.0, nullptr, nullptr, nullptr, nullptr);
}

// The edge over the whole of the spline, with or against it.
inline Edge *spline_edge(const SplineCurveDef &def, int sense = 0) {
  Interval range;
  def.param_range(&range, nullptr);
  const Point3 p0 = point_on(&def, range.low), p1 = point_on(&def, range.high);
  auto *curve = new SplineCurve(&def);
  return sense == 0 ? new Edge(vertex_at(p0), vertex_at(p1), curve, 0) : new Edge(vertex_at(p1), vertex_at(p0), curve, 1);
}

// The edge's range in its curve's parameter.
inline Interval curve_range(Edge *edge) {
  Interval range;
  edge->param_range(&range);
  if (edge->sense != 0) interval_neg(range, range);
  return range;
}

enum EdgeKind { LINE, ARC, CUBIC, QUINTIC };
inline const char *const KIND_NAMES[] = {"line", "arc", "cubic", "quintic"};

// A random edge in the plane z = 0 and what it was made from (the spline's control points and
// degree), so that a peer library can make the same edge.
struct RandomEdge {
  Edge *edge;
  std::vector<Point3> controls;
  int degree;
};

// Seeded random edges of each kind inside the square [-2, 2]^2 of the plane z = 0: segments,
// elliptic arcs of either normal over ranges that often run over the seam, and clamped splines
// over up to 4 uniform spans; arcs and splines used in either sense.
struct EdgeGenerator {
  std::mt19937 random;
  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); }
  Point3 point() { return Point3(uniform(-2, 2), uniform(-2, 2), 0); }

  RandomEdge edge(EdgeKind kind) {
    switch (kind) {
      case LINE: return {line_edge(point(), point()), {}, 0};
      case ARC: {
        const double angle = uniform(0, 2 * PI_);
        const Vector3 major(uniform(0.5, 2.0) * std::cos(angle), uniform(0.5, 2.0) * std::sin(angle), 0);
        const UnitVector3 normal(0, 0, uniform(0, 1) < 0.5 ? 1 : -1);
        const double t0 = uniform(-PI_, PI_);
        return {arc_edge(point(), normal, major, uniform(0.4, 1.0), t0, t0 + uniform(0.5, 6.0),
                         uniform(0, 1) < 0.5 ? 0 : 1),
                {},
                0};
      }
      default: {
        const int degree = kind == CUBIC ? 3 : 5;
        std::vector<Point3> controls;
        const int count = degree + 1 + static_cast<int>(uniform(0, 4));
        for (int i = 0; i < count; ++i) controls.push_back(point());
        return {spline_edge(spline_def(controls, degree), uniform(0, 1) < 0.5 ? 0 : 1), controls, degree};
      }
    }
  }
};

}  // namespace edge_pairs
