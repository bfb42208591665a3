// Foot points on analytic surfaces, with the quarter-turn root search of elliptic sections.

#include "pointeval/relations/analytic_foot_point.h"

#include <cmath>
#include <vector>

#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/surface_def.h"

namespace {

constexpr double QUARTER_TURN = 1.57079632679489661923;

// The quarter turn of the signs of (x, y): 0 for x > 0, y > 0, then anticlockwise.
int quarter_of(double x, double y) {
  // The strict tests decide points on an axis: (1, 0) gives 3, (0, 1) gives 1 and (0, 0) gives 2.
  if (y > 0.0) return x > 0.0 ? 0 : 1;
  return x > 0.0 ? 3 : 2;
}

// The roots the searches found, pieces by their start.
std::vector<double> roots_of(const PointRelation &relation) {
  std::vector<double> roots;
  for (const RelationSolution *s = relation.solutions; s != nullptr; s = s->next)
    roots.push_back(s->record->t);
  return roots;
}

double distance_squared(const Point3 &a, const Point3 &b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

Point3 plus(const Point3 &p, double s, const Vector3 &v) {
  return Point3(p.x + s * v.x, p.y + s * v.y, p.z + s * v.z);
}

}  // namespace

// The result points at the member record, which the next call overwrites.
PointRecord *FixedPointRelation::evaluate(double t) {
  const double s = std::sin(t);
  const double c = std::cos(t);
  record.t = t;
  record.value = A * s * c - B * s + C * c;
  record.first = A * (c * c - s * s) - B * c - C * s;
  record.second = B * s - C * c - 4.0 * A * s * c;
  record.flag = RECORD_SAMPLE;
  return &record;
}

void FixedPointRelation::solve_quadrants(double x, double y) {
  const int quarter = quarter_of(x, y);
  // The samples at the quarter's ends take the exact values there: sin and cos of multiples of a
  // quarter turn are not exact in floating point.
  auto end_record = [&](int k) {
    PointRecord r;
    r.t = k * QUARTER_TURN;
    // k is 4 at the end of quarter 3: t is then a full turn while the values wrap to those of k =
    // 0, so the interval's ends stay in increasing order.
    const int where = k % 4;
    const double values[4][3] = {{C, A - B, -C}, {-B, -(A + C), B}, {-C, A + B, C}, {B, C - A, -B}};
    r.value = values[where][0];
    r.first = values[where][1];
    r.second = values[where][2];
    r.flag = RECORD_SAMPLE;
    return r;
  };
  PointRecord a = end_record(quarter);
  PointRecord b = end_record(quarter + 1);
  search_interval(&a, &b);
  // This quarter has a sign change whenever B and C are non-zero: for B > 0 and C > 0, f falls
  // from C at 0 to -B at a quarter turn. The quarter of (x, y) alone need not hold a root.
  if (quarter_of(B, C) != quarter) {
    PointRecord c = end_record(quarter_of(B, C));
    PointRecord d = end_record(quarter_of(B, C) + 1);
    search_interval(&c, &d);
  }
}

Point3 *analytic_foot_point(Point3 *out, const SurfaceDef *surface, const Point3 *p,
                            const Point3 *hint) {
  const ConeDef *cone = surface->kind() == SURF_CONE ? static_cast<const ConeDef *>(surface) : nullptr;
  // Surfaces other than cones, and cones over a circular base, use their own projection; hint is
  // not read.
  if (cone == nullptr || cone->base.ratio == 1.0) {
    surface->project_point(p, out, nullptr, nullptr, nullptr, nullptr);
    return out;
  }
  const EllipseDef &base = cone->base;
  const Point3 &c = base.centre;
  const Vector3 n = base.normal;
  const Vector3 e1 = base.major_axis;
  Vector3 across;
  vec3_cross(across, n, e1);
  Vector3 e2;
  vec3_scale(e2, base.ratio, across);
  const double a2 = vec3_dot(e1, e1);
  const double b2 = vec3_dot(e2, e2);
  const Vector3 r(p->x - c.x, p->y - c.y, p->z - c.z);
  const Vector3 rh(hint->x - c.x, hint->y - c.y, hint->z - c.z);
  // e1 and e2 keep their lengths, so X and Y already carry the factors a and b that the relation's
  // B and C need.
  const double X = vec3_dot(e1, r), Y = vec3_dot(e2, r);
  const double Xh = vec3_dot(e1, rh), Yh = vec3_dot(e2, rh);
  const double h = vec3_dot(r, n);
  if (cone->is_cylinder() != 0) {
    FixedPointRelation relation(a2 - b2, X, Y);
    relation.solve_quadrants(Xh, Yh);
    // If no root is found, best_t stays 0 and the result is the major-axis end at p's height.
    double best_t = 0.0, best = g_unset_double;
    for (const double t : roots_of(relation)) {
      const double ct = std::cos(t), st = std::sin(t);
      // The squared distance from hint within the cross-section, less a term equal for every t.
      // Height is left out because all candidates share h.
      const double d = a2 * ct * ct + b2 * st * st - 2.0 * (Xh * ct + Yh * st);
      if (d < best) {
        best = d;
        best_t = t;
      }
    }
    const Point3 section = plus(c, h, n);
    *out = plus(plus(section, std::cos(best_t), e1), std::sin(best_t), e2);
    return out;
  }
  // The apex lies v below the base plane along n.
  Point3 apex;
  cone->apex(&apex);
  const double v = vec3_dot(Vector3(c.x - apex.x, c.y - apex.y, c.z - apex.z), n);
  // The squared distance from p to the ruling through E, differentiated in t and cleared of common
  // factors, reduces through sin^2 + cos^2 = 1 to the same form f with these coefficients.
  FixedPointRelation relation((a2 - b2) * (h * v + v * v), (v * v + b2) * X, (v * v + a2) * Y);
  relation.solve_quadrants(Xh, Yh);
  // Without a root the apex is the answer. out is written before hint is last read, so the two
  // must not be the same object.
  double best = g_unset_double;
  *out = apex;
  for (const double t : roots_of(relation)) {
    const double ct = std::cos(t), st = std::sin(t);
    Vector3 E;
    vec3_add(E, Vector3(ct * e1.x, ct * e1.y, ct * e1.z), Vector3(st * e2.x, st * e2.y, st * e2.z));
    // The nearest point of the ruling through E.
    const double k = (X * ct + Y * st + h * v + v * v) / (a2 * ct * ct + b2 * st * st + v * v);
    // k scales the ruling from the apex: 1 gives the point on the base ellipse, 0 the apex.
    const Point3 candidate = plus(plus(c, k, E), (k - 1.0) * v, n);
    const double d = distance_squared(candidate, *hint);
    if (d < best) {
      best = d;
      *out = candidate;
    }
  }
  return out;
}
