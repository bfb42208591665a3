#pragma once
// Profiles of lines and arcs for the offset tests, and measures of offset wires: lengths and the
// area a wire encloses in the xy plane by Gauss-Legendre quadrature over the pieces' curves, the
// pieces' kinds, and the nearest point of a half-edge to a point by dense sampling.

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/spline/spline_curve_def.h"
#include "model/topology/point_entity.h"
#include "operations/edges/wire_building.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/body.h"
#include "model/topology/wire.h"
#include "operations/offsets/offset_chain.h"
#include "runtime/values/interval.h"
#include "spline/curves/spline_curve_data.h"

namespace offset_profile_support {

// Nodes and weights of the Gauss-Legendre rule on [-1, 1], by Newton's method on the Legendre
// polynomial.
struct GaussRule {
  static constexpr int SIZE = 24;
  double node[SIZE];
  double weight[SIZE];
  GaussRule() {
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < SIZE; ++i) {
      double x = std::cos(pi * (i + 0.75) / (SIZE + 0.5));
      double derivative = 1.0;
      for (int step = 0; step < 100; ++step) {
        double p0 = 1.0, p1 = x;
        for (int k = 2; k <= SIZE; ++k) {
          const double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
          p0 = p1;
          p1 = p2;
        }
        derivative = SIZE * (x * p1 - p0) / (x * x - 1.0);
        const double dx = p1 / derivative;
        x -= dx;
        if (std::fabs(dx) < 1e-16) break;
      }
      node[i] = x;
      weight[i] = 2.0 / ((1.0 - x * x) * derivative * derivative);
    }
  }
};

// One piece of a profile, from its point to the next step's: a line, or a circular arc about
// centre turning counter-clockwise (turn 1) or clockwise (turn -1) about +z.
struct ProfileStep {
  Point3 from;
  int turn = 0;
  Point3 centre{0, 0, 0};
};

// A wire body of the steps in the xy plane (closed back to the first step's point when closed).
inline Body *profile_body(const std::vector<ProfileStep> &steps, bool closed, Body *body = nullptr) {
  std::vector<PointEntity *> points;
  std::vector<CurveEntity *> curves;
  const int count = static_cast<int>(steps.size());
  for (int i = 0; i < count; ++i) {
    points.push_back(new PointEntity(steps[i].from));
    if (i + 1 == count && !closed) break;
    const ProfileStep &s = steps[i];
    if (s.turn == 0) {
      curves.push_back(topology_construction::line_between(s.from, steps[(i + 1) % count].from));
    } else {
      const UnitVector3 normal(Vector3(0, 0, s.turn));
      const Vector3 major(s.from.x - s.centre.x, s.from.y - s.centre.y, s.from.z - s.centre.z);
      curves.push_back(new EllipseCurve(&s.centre, &normal, &major, 1.0));
    }
  }
  return make_wire_body(body, closed ? 1 : 0, count, points.data(), curves.data());
}

inline const GaussRule &gauss_rule() {
  static const GaussRule rule;
  return rule;
}

struct PieceMeasure {
  double length = 0.0;
  double area = 0.0;  // the half-edge's share of the enclosed area: (x dy - y dx) / 2 along its travel
};

// The piece's measures over `panels` equal panels of its edge's parameter range; a piece without
// curve measures nothing.
inline PieceMeasure measure_piece(HalfEdge *h, int panels = 4) {
  PieceMeasure measure;
  Edge *edge = h->edge;
  if (edge->curve == nullptr) return measure;
  const CurveDef *curve = edge->curve->definition();
  Interval range;
  edge->param_range(&range);
  const double edge_sign = edge->sense != 0 ? -1.0 : 1.0;
  const double travel_sign = h->sense != 0 ? -1.0 : 1.0;
  const GaussRule &rule = gauss_rule();
  const double width = (range.high - range.low) / panels;
  for (int panel = 0; panel < panels; ++panel) {
    const double low = range.low + panel * width;
    for (int i = 0; i < GaussRule::SIZE; ++i) {
      const double t = low + 0.5 * width * (rule.node[i] + 1.0);
      Point3 p;
      Vector3 d1;
      curve->evaluate(edge_sign * t, &p, &d1, nullptr, 0, 0);
      const double w = 0.5 * width * rule.weight[i];
      measure.length += w * std::sqrt(d1.x * d1.x + d1.y * d1.y + d1.z * d1.z);
      // The edge's derivative is the curve's times edge_sign.
      measure.area += w * 0.5 * edge_sign * travel_sign * (p.x * d1.y - p.y * d1.x);
    }
  }
  return measure;
}

inline double point_distance(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// The half-edge's parameters, from its start to its end.
inline Interval half_edge_range(const HalfEdge *h) {
  Interval range;
  h->edge->param_range(&range);
  if (h->sense != 0) return Interval(-range.high, -range.low);
  return range;
}

inline Point3 point_along(const HalfEdge *h, double t) {
  Point3 p;
  return *half_edge_point_at(&p, h, t, nullptr);
}

// The nearest point of the half-edge to p (dense samples, then golden section) and the signed side
// of p from it along travel x n.
struct Foot {
  double distance;
  double side;
};

inline Foot foot_on(const HalfEdge *h, const Point3 &p, const Vector3 &n) {
  const Interval range = half_edge_range(h);
  const int samples = 400;
  const double step = (range.high - range.low) / samples;
  double best = range.low, best_distance = point_distance(point_along(h, best), p);
  for (int i = 1; i <= samples; ++i) {
    const double t = range.low + step * i;
    const double d = point_distance(point_along(h, t), p);
    if (d < best_distance) best = t, best_distance = d;
  }
  double a = std::max(range.low, best - step), b = std::min(range.high, best + step);
  const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
  for (int i = 0; i < 80; ++i) {
    const double x1 = b - ratio * (b - a), x2 = a + ratio * (b - a);
    if (point_distance(point_along(h, x1), p) < point_distance(point_along(h, x2), p))
      b = x2;
    else
      a = x1;
  }
  const double t = 0.5 * (a + b);
  const Point3 q = point_along(h, t);
  UnitVector3 tangent;
  half_edge_tangent_at(&tangent, h, t, nullptr);
  const Vector3 side(tangent.y * n.z - tangent.z * n.y, tangent.z * n.x - tangent.x * n.z,
                     tangent.x * n.y - tangent.y * n.x);
  const double along_side = (p.x - q.x) * side.x + (p.y - q.y) * side.y + (p.z - q.z) * side.z;
  return Foot{point_distance(p, q), along_side};
}

// The half-edges of the wire's chain: from the start of an open chain, or from the first.
inline std::vector<HalfEdge *> wire_pieces(const Wire *wire, int limit = 4096) {
  std::vector<HalfEdge *> pieces;
  HalfEdge *start = wire_chain_start(wire);
  for (HalfEdge *h = start; h != nullptr && static_cast<int>(pieces.size()) < limit;) {
    pieces.push_back(h);
    if (h->next == h || h->next == start) break;
    h = h->next;
  }
  return pieces;
}

// A ring of several half-edges, or one closed half-edge that is its own ring.
inline bool wire_is_ring(const Wire *wire) {
  const HalfEdge *start = wire_chain_start(wire);
  return start != nullptr && (start->previous != start || start->start_vertex() == start->end_vertex());
}

inline PieceMeasure measure_wire(const Wire *wire) {
  PieceMeasure total;
  for (HalfEdge *h : wire_pieces(wire)) {
    const PieceMeasure piece = measure_piece(h);
    total.length += piece.length;
    total.area += piece.area;
  }
  return total;
}

inline int wire_count(const Body *body) {
  int count = 0;
  for (const Wire *wire = body->first_wire; wire != nullptr; wire = wire->next) ++count;
  return count;
}

// A periodic cubic about (0, 0) through a wavy ring of eight control points.
inline CurveEntity *wavy_ring() {
  const double pi = 3.14159265358979323846;
  Point3 points[11];
  for (int i = 0; i < 8; ++i) {
    const double a = 2.0 * pi * i / 8.0, r = i % 2 == 0 ? 2.0 : 2.4;
    points[i] = Point3(r * std::cos(a), r * std::sin(a), 0);
  }
  for (int i = 0; i < 3; ++i) points[8 + i] = points[i];
  double knots[15];
  for (int i = 0; i < 15; ++i) knots[i] = i - 3.0;
  SplineCurveData *data = SplineCurveData::from_arrays(3, 0, 1, 1, 11, points, nullptr, 0.0, 15, knots, 1e-12, nullptr);
  if (data == nullptr) return nullptr;
  auto *def = new SplineCurveDef(data, 0.0, nullptr, nullptr, nullptr, nullptr);
  CurveEntity *entity = curve_def_make_entity(def);
  delete def;
  return entity;
}

inline int count_of_kind(const Wire *wire, CurveKind kind) {
  int count = 0;
  for (HalfEdge *h : wire_pieces(wire))
    if (h->edge->curve != nullptr && h->edge->curve->definition()->kind() == kind) ++count;
  return count;
}

}  // namespace offset_profile_support
