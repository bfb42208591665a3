// Two cones each of whose apexes lies on the other: the line through both apexes is a generator
// of both, and the rest is a curve from apex to apex (cones crossing along the line) or a conic
// (cones touching along it).
#include <cmath>
#include <memory>

#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "surfint/cone_pairs/cone_pair_support.h"
#include "surfint/point_lists/cone_point_lists.h"
#include "surfint/point_lists/point_list_constants.h"
#include "surfint/cone_pairs/ssi_cone_cone_cases.h"
#include "surfint/point_lists/ssi_curve_from_point_list.h"
#include "surfint/records/ssi_pair_routines.h"

namespace {

bool negative(double v) { return v < 0.0; }

bool sigma(const ConeDef *cone) { return negative(cone->sin_half_angle) == negative(cone->cos_half_angle); }

int opposite(int code) { return code == REL_BEHIND ? REL_IN_FRONT : REL_BEHIND; }

// A node at the apex x of cone, along a line where the plane through x with normal n cuts it
// (swapped as ssi_plane_cone takes it): the first line of the section when whether it has a start
// point matches with_start, else the second. Null when that record is not a line.
IntersectionPointNode *apex_node(const Point3 &x, const UnitVector3 &n, const ConeDef *cone, int swapped,
                                 bool with_start) {
  const Vector3 normal = n;
  const PlaneDef plane(&x, &normal);
  SsiRecordList cut(ssi_plane_cone(&plane, cone, swapped, nullptr));
  const SurfaceIntersection *first = cut.head, *second = first != nullptr ? first->next : nullptr;
  const SurfaceIntersection *chosen = first != nullptr && (first->start != nullptr) == with_start ? first : second;
  if (chosen == nullptr || chosen->curve == nullptr || chosen->curve->kind() != CURVE_LINE) return nullptr;
  const Vector3 dir = static_cast<const LineDef *>(chosen->curve)->direction;
  return new IntersectionPointNode(nullptr, x, &dir);
}

// Ends record at the new end point o (parameter t) and puts after it a copy of its curve from o,
// which takes over the old end with the kind, the contact plane and its codes.
SurfaceIntersection *split_record(SurfaceIntersection *record, IntersectionEndPoint *o, double t) {
  auto *rest = new SurfaceIntersection(record->curve->clone(), record->next, o, nullptr);
  rest->start_param = t;
  rest->end = record->end;
  rest->end_param = record->end_param;
  rest->kind = record->kind;
  if (record->contact_surface != nullptr) rest->contact_surface = record->contact_surface->clone();
  rest->contact_codes[0] = record->contact_codes[0];
  rest->contact_codes[1] = record->contact_codes[1];
  ++o->use_count;
  record->end = o;
  record->end_param = t;
  record->next = rest;
  return rest;
}

// Of the two section lines of the plane, the one whose root lies farther from the common line
// (the second on a tie); null without a line.
std::unique_ptr<LineDef> far_line(const PlaneDef *plane, const ConeDef *cone, const LineDef &common) {
  SsiRecordList cut(ssi_plane_cone(plane, cone, 0, nullptr));
  std::unique_ptr<LineDef> best;
  double best_distance = -1.0;
  for (const SurfaceIntersection *r = cut.head; r != nullptr; r = r->next) {
    if (r->curve == nullptr || r->curve->kind() != CURVE_LINE) continue;
    const auto *line = static_cast<const LineDef *>(r->curve);
    Vector3 off, cross;
    const double distance =
        vec3_length(vec3_cross(cross, point3_diff(off, line->root, common.root), common.direction));
    if (distance >= best_distance) {
      best_distance = distance;
      best.reset(static_cast<LineDef *>(line->clone()));
    }
  }
  return best;
}

// The rest of two cones that touch along the common line and bend the same way: the conic in the
// plane through the point of equal curvature and the meeting point of the second generators.
void touching_rest(const ConeDef *a, const ConeDef *b, const LineDef &common, SurfaceIntersection *line_record,
                   const UnitVector3 &n_a, const UnitVector3 &n_b, const LineDef *la, const LineDef *lb,
                   const Box3 *box, SsiRecordList *result) {
  const UnitVector3 &d = common.direction;
  line_record->kind = vec3_dot(n_a, n_b) >= 0.0 ? SSI_SAME_NORMALS : SSI_OPPOSITE_NORMALS;
  line_record->contact_surface = ssi_contact_plane(common.root, d, n_a);
  line_record->contact_codes[0] = 1;
  line_record->contact_codes[1] = line_record->kind == SSI_OPPOSITE_NORMALS ? 2 : 1;
  double kappa_a = a->curvature_across_at_point(&la->root, &d, nullptr);
  double kappa_b = b->curvature_across_at_point(&lb->root, &d, nullptr);
  if (FILE *trace = cone_cone_trace_at(CONE_CONE_TRACE_DETAILS))
    std::fprintf(trace, "cone-cone: curvatures across the line %.17g %.17g\n", kappa_a, kappa_b);
  if (vec3_dot(n_a, n_b) * kappa_a * kappa_b < 0.0) {
    // The cones bend apart: the line is all.
    ssi_set_relation_codes(line_record, negative(b->cos_half_angle) ? REL_BEHIND : REL_IN_FRONT,
                           negative(a->cos_half_angle) ? REL_BEHIND : REL_IN_FRONT);
    return;
  }
  kappa_a = std::fabs(kappa_a);
  kappa_b = std::fabs(kappa_b);
  // The radius of curvature across a generator grows linearly with the distance from the apex.
  const double s_a = common.param_of_point(&la->root, nullptr), s_b = common.param_of_point(&lb->root, nullptr);
  Point3 apex;
  const double q_a = cone_has_apex(a) ? 1.0 / (s_a - common.param_of_point(a->apex(&apex), nullptr)) : 0.0;
  const double q_b = cone_has_apex(b) ? 1.0 / (s_b - common.param_of_point(b->apex(&apex), nullptr)) : 0.0;
  const double delta = q_a / kappa_a - q_b / kappa_b;
  const bool has_m = std::fabs(delta) >= g_direction_tolerance;
  double n_param = 0.0;
  Point3 m;
  if (has_m) {
    n_param = ((q_a * s_a - 1.0) / kappa_a - (q_b * s_b - 1.0) / kappa_b) / delta;
    common.point_at(&m, n_param, 0, 0);
    cone_cone_trace_point("equal curvature at", m);
  }
  HeldEndPoint o(has_m ? &m : nullptr);
  SurfaceIntersection *split_off = nullptr;
  if (has_m && (line_record->start == nullptr || !(line_record->start_param > n_param)))
    split_off = split_record(line_record, o.point, n_param);
  double t = 0.0;
  if (line_record->start != nullptr && line_record->end != nullptr) {
    t = 0.5 * (line_record->start_param + line_record->end_param);
  } else if (line_record->start != nullptr) {
    t = line_record->start_param + 1.0;
  } else if (line_record->end != nullptr) {
    t = line_record->end_param - 1.0;
  }
  Point3 at;
  common.point_at(&at, t, 0, 0);
  const bool big = std::fabs(a->curvature_across_at_point(&at, &d, nullptr)) >=
                   std::fabs(b->curvature_across_at_point(&at, &d, nullptr));
  const int code_a = big ? (negative(b->cos_half_angle) ? REL_IN_FRONT : REL_BEHIND)
                         : (negative(b->cos_half_angle) ? REL_BEHIND : REL_IN_FRONT);
  const int code_b = big ? (negative(a->cos_half_angle) ? REL_BEHIND : REL_IN_FRONT)
                         : (negative(a->cos_half_angle) ? REL_IN_FRONT : REL_BEHIND);
  ssi_set_relation_codes(line_record, code_a, code_b);
  if (split_off != nullptr) ssi_set_relation_codes(split_off, opposite(code_a), opposite(code_b));
  // The second generators of both cones in the contact plane meet on the conic.
  const PlaneDef &contact = *static_cast<const PlaneDef *>(line_record->contact_surface);
  std::unique_ptr<LineDef> u = far_line(&contact, a, common), v = far_line(&contact, b, common);
  bool has_y = false;
  Point3 y;
  if (u != nullptr && v != nullptr) {
    Vector3 uv, off, cross;
    vec3_cross(uv, u->direction, v->direction);
    const double length = vec3_length(uv);
    if (length >= g_direction_tolerance) {
      const double s = vec3_dot(vec3_cross(cross, point3_diff(off, v->root, u->root), v->direction), uv) /
                       (length * length);
      u->point_at(&y, s, 0, 0);
      has_y = true;
      cone_cone_trace_point("second generators meet at", y);
    }
  }
  Point3 r;
  Vector3 e;
  if (has_m && has_y) {
    r = y;
    point3_diff(e, y, m);
  } else if (has_m && u != nullptr) {
    r = m;
    e = u->direction;
  } else if (has_y) {
    r = y;
    e = d;
  } else {
    return;
  }
  Vector3 cross;
  UnitVector3 normal;
  vec3_normalise(normal, vec3_cross(cross, e, contact.normal));
  const Vector3 normal_vector = normal;
  const PlaneDef conic_plane(&r, &normal_vector);
  SsiRecordList conics(ssi_plane_cone(&conic_plane, a, 0, box));
  if (conics.head == nullptr || conics.head->curve == nullptr) return;
  {
    CurveDef *first = conics.head->curve;
    Interval range;
    first->param_range(&range, nullptr);
    double t0 = conics.head->start != nullptr ? conics.head->start_param : range.low;
    Point3 at0;
    Vector3 d1, d2, gap;
    first->evaluate(t0, &at0, &d1, &d2, 0, 0);
    if (has_m && vec3_length(point3_diff(gap, at0, m)) < g_resolution) {
      const double t1 = conics.head->end != nullptr ? conics.head->end_param : range.high;
      t0 = 0.5 * (t0 + t1);
      first->evaluate(t0, &at0, &d1, &d2, 0, 0);
    }
    UnitVector3 na, nb;
    a->normal_at_point(&na, &at0, nullptr);
    b->normal_at_point(&nb, &at0, nullptr);
    Vector3 along;
    if (vec3_dot(vec3_cross(along, na, nb), d1) < 0.0) {
      for (SurfaceIntersection *c = conics.head; c != nullptr; c = c->next) {
        if (c->curve == nullptr) continue;
        c->curve->reverse();
        // The ends stay where they are; their parameters on the reversed curve change.
        if (c->start != nullptr) c->start_param = c->curve->param_of_point(&c->start->position, nullptr);
        if (c->end != nullptr) c->end_param = c->curve->param_of_point(&c->end->position, nullptr);
        std::swap(c->start, c->end);
        std::swap(c->start_param, c->end_param);
      }
    }
  }
  if (has_m) {
    for (SurfaceIntersection *c = conics.head; c != nullptr; c = c->next) {
      if (c->curve == nullptr || c->curve->contains_point(&m, 0.0, nullptr, nullptr) == 0) continue;
      const double pm = c->curve->param_of_point(&m, nullptr);
      const double period = c->curve->period();
      if (period != 0.0) {
        // A closed conic starts and ends at the point of equal curvature.
        if (c->start == nullptr && c->end == nullptr) {
          c->start = c->end = o.point;
          o.point->use_count += 2;
          c->start_param = pm;
          c->end_param = pm + period;
        }
      } else {
        split_record(c, o.point, pm);
      }
      break;
    }
  }
  result->append(conics.release());
}

}  // namespace

SurfaceIntersection *ssi_cone_cone_apexes_on(const ConeDef *a, const ConeDef *b, const SurfaceIntersection *silhouette_a,
                                             const SurfaceIntersection *silhouette_b, const Box3 *box) {
  const bool apex_a = cone_has_apex(a), apex_b = cone_has_apex(b);
  if (!apex_a && !apex_b) raise_error(MSG_SSI_CONE_PAIR_UNRESOLVED);
  if (silhouette_a == nullptr || silhouette_b == nullptr) raise_error(MSG_SSI_CONE_PAIR_UNRESOLVED);
  Point3 xa, xb;
  if (apex_a) a->apex(&xa);
  if (apex_b) b->apex(&xb);
  if (apex_a && apex_b) {
    cone_cone_trace_point("apex of A", xa);
    cone_cone_trace_point("apex of B", xb);
  }
  bool f_a, f_b;
  cone_pair_opening_flags(a, b, &f_a, &f_b);
  cone_cone_trace_flags(f_a, f_b);
  if (!f_a && !f_b) {
    const bool s = negative(a->sin_half_angle) != negative(b->cos_half_angle);
    PointListPair lists;
    ssi_curves_from_points(a, b, box, &lists.head1, nullptr, !s, s);
    IntersectionPointNode *list = lists.head1;
    lists.head1 = nullptr;
    return ssi_curve_from_point_list(list, a, b, box, nullptr, nullptr);
  }
  // The common line, along nA x nB.
  const LineDef *la = cone_silhouette_line(silhouette_a), *lb = cone_silhouette_line(silhouette_b);
  UnitVector3 n_a, n_b;
  a->normal_at_point(&n_a, &la->root, nullptr);
  b->normal_at_point(&n_b, &lb->root, nullptr);
  Vector3 w;
  vec3_cross(w, n_a, n_b);
  cone_cone_trace_point("nA x nB", Point3(w.x, w.y, w.z));
  UnitVector3 d;
  if (!apex_a) {
    d = a->base.normal;
  } else if (!apex_b) {
    d = b->base.normal;
  } else {
    Vector3 apart;
    vec3_normalise(d, point3_diff(apart, xb, xa));
  }
  if (vec3_dot(d, w) < 0.0) unit3_neg(d, d);
  Point3 root;
  point3_interpolate(root, 0.5, la->root, lb->root);
  const LineDef common(&root, &d, SSI_GENERATOR_LINE_SCALE);
  bool g;
  if (!apex_a) {
    g = (vec3_dot(a->base.normal, d) > 0.0) == sigma(a);
  } else if (!apex_b) {
    g = sigma(b) != !(vec3_dot(b->base.normal, d) < 0.0);
  } else {
    Vector3 apart;
    g = vec3_dot(point3_diff(apart, xb, xa), d) > 0.0;
  }
  bool orientation = f_a && f_b ? g : !g;
  HeldEndPoint end_a(f_b && apex_a ? &xa : nullptr), end_b(f_a && apex_b ? &xb : nullptr);
  SsiRecordList result(orientation ? new SurfaceIntersection(common.clone(), nullptr, end_a.point, end_b.point)
                                     : new SurfaceIntersection(common.clone(), nullptr, end_b.point, end_a.point));
  SurfaceIntersection *line_record = result.head;
  const bool crossing = std::fabs(vec3_dot(w, d)) >= g_direction_tolerance;
  if (!crossing) {
    cone_cone_trace_text("touching along the common line");
    touching_rest(a, b, common, line_record, n_a, n_b, la, lb, box, &result);
    return result.release();
  }
  cone_cone_trace_text("crossing along the common line");
  orientation = !orientation;
  // The curve leaves one apex and arrives at the other along the generators of the tangent
  // planes there.
  // Each cone's normal is the same all along its generator through the other's apex.
  IntersectionPointNode *node_a = nullptr, *node_b = nullptr;
  PointListPair lists;
  if (f_b && apex_a) node_a = apex_node(xa, n_b, a, 1, orientation);
  lists.head1 = node_a;
  if (f_a && apex_b) node_b = apex_node(xb, n_a, b, 0, !orientation);
  lists.head2 = node_b;
  if (node_a == nullptr && node_b == nullptr) return result.release();
  if (node_a == nullptr) node_a = lists.head1 = new IntersectionPointNode(nullptr, node_b->point, &node_b->direction);
  if (node_b == nullptr) node_b = lists.head2 = new IntersectionPointNode(nullptr, node_a->point, &node_a->direction);
  // One open list of two nodes from here on.
  lists.head1 = orientation ? node_a : node_b;
  lists.head1->next = orientation ? node_b : node_a;
  lists.head2 = nullptr;
  if (!f_a || !apex_b) {
    Vector3 cross, off;
    vec3_cross(cross, node_a->direction, point3_diff(off, node_a->point, b->base.centre));
    const bool s = !(vec3_dot(cross, b->base.normal) < 0.0);
    ConeDef reversed_a;
    a->reversed(&reversed_a);
    ssi_curves_from_points(b, &reversed_a, box, &lists.head1, nullptr, !s, s);
  } else {
    Vector3 cross, off;
    vec3_cross(cross, node_b->direction, point3_diff(off, node_b->point, a->base.centre));
    const bool s = !(vec3_dot(cross, a->base.normal) < 0.0);
    ssi_curves_from_points(a, b, box, &lists.head1, nullptr, !s, s);
  }
  IntersectionPointNode *list = lists.head1;
  lists.head1 = nullptr;
  result.append(ssi_curve_from_point_list(list, a, b, box, orientation ? end_a.point : end_b.point,
                                          orientation ? end_b.point : end_a.point));
  return result.release();
}
