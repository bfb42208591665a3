#include "surfint/cone_pairs/ssi_touching_circles.h"

#include <cmath>
#include <initializer_list>

#include "geometry/curves/curve_bounds.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "surfint/cone_pairs/cone_pair_support.h"
#include "surfint/pair_curve_hits/csi_hit_list.h"
#include "surfint/records/ssi_record_list.h"

SurfaceIntersection *ssi_touching_point_circles(const EllipseDef &great, const SurfaceDef *other,
                                                const Point3 &first, const Point3 &second,
                                                const std::function<Vector3(const Point3 &)> &tangent) {
  CurveBounds whole(&great, nullptr, nullptr);
  CsiHitList hits(g_csi_intersect(&great, other, &whole, nullptr));
  csi_merge_close_hits(hits.head, true);
  if (hits.count() != 4) raise_error(MSG_SSI_DEGENERATE_BRANCHES);
  Point3 f[4];
  int k = 0;
  for (const IntersectionPoint *p = hits.head; p != nullptr; p = p->next) f[k++] = p->position;
  // The pairing whose midpoints lie as far from first as their points: the points of a pair are
  // opposite on a circle through first.
  const int pairings[3][4] = {{0, 1, 2, 3}, {0, 2, 1, 3}, {0, 3, 1, 2}};
  int best = 0;
  double best_error = 1e300;
  for (int i = 0; i < 3; ++i) {
    double error = 0.0;
    for (int j = 0; j < 4; j += 2) {
      const Point3 &p = f[pairings[i][j]], &q = f[pairings[i][j + 1]];
      const Point3 mid((p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2);
      Vector3 v;
      error += std::fabs(vec3_length(point3_diff(v, first, mid)) - vec3_length(point3_diff(v, p, mid)));
    }
    if (error < best_error) {
      best_error = error;
      best = i;
    }
  }
  const HeldEndPoint p1(&first), p2(&second);
  SsiRecordList result;
  for (int j = 0; j < 4; j += 2) {
    const Point3 &p = f[pairings[best][j]], &q = f[pairings[best][j + 1]];
    const Point3 mid((p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2);
    Vector3 half, w;
    point3_diff(half, p, mid);
    UnitVector3 l;
    vec3_normalise(l, vec3_cross(w, great.normal, half));
    // One arc through each point of the pair, each turning along the intersection direction.
    for (const Point3 *through : {&p, &q}) {
      Vector3 radius, turn;
      point3_diff(radius, *through, mid);
      UnitVector3 normal = l;
      if (vec3_dot(vec3_cross(turn, l, radius), tangent(*through)) < 0.0) unit3_neg(normal, normal);
      const auto angle = [&](const Point3 &x) {
        Vector3 r, c;
        point3_diff(r, x, mid);
        return std::atan2(vec3_dot(vec3_cross(c, radius, r), normal), vec3_dot(radius, r));
      };
      // The end points are mirror images across the point's diameter: the arc through the point
      // runs from the one at a negative angle to the other.
      const bool starts_at_first = angle(first) < angle(second);
      result.push_front(new SurfaceIntersection(new EllipseDef(&mid, &normal, &half, 1.0, 0.0), nullptr,
                                                starts_at_first ? p1.point : p2.point,
                                                starts_at_first ? p2.point : p1.point));
    }
  }
  return result.release();
}
