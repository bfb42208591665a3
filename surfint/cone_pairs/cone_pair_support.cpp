/*
 * Answers the small geometric questions the cone-cone routines ask, from the signs of a cone's
 * stored sine and cosine and from dot products with its axis. The two signs are read as a pair:
 * alike, the radius grows along base.normal; unlike, it shrinks. Seeds for a curve come in two
 * steps, the hits of a silhouette line on the other cone and then a node at a hit. All tracing
 * passes one gate, which gives a null file below the requested level.
 */
#include "surfint/cone_pairs/cone_pair_support.h"

#include <cmath>

#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"

// A cylinder has a sine near zero and no finite apex, so this has to be tested before apex() is
// relied on.
bool cone_has_apex(const ConeDef *cone) { return std::fabs(cone->sin_half_angle) >= g_direction_tolerance; }

// Example: sine -0.6 and cosine 0.8 make the radius shrink along the axis, so a point ahead of the
// apex gives true == false, hence false, and one behind gives true. The apex itself counts as
// behind.
bool cone_opening_side(const ConeDef *cone, const Point3 &p) {
  Point3 apex;
  cone->apex(&apex);
  Vector3 off;
  const bool ahead = vec3_dot(point3_diff(off, p, apex), cone->base.normal) > 0.0;
  const bool grows_along_axis = (cone->sin_half_angle < 0.0) == (cone->cos_half_angle < 0.0);
  return ahead == grows_along_axis;
}

bool cone_node_orientation(const ConeDef *cone, const IntersectionPointNode &node) {
  Vector3 cross, off;
  vec3_cross(cross, node.direction, cone->base.normal);
  return vec3_dot(cross, point3_diff(off, node.point, cone->base.centre)) > 0.0;
}

// With a cylinder, matching sign pairs and axes the same way put its infinitely far apex behind
// the cone's opening side: (true == true) != true gives false. Turning one axis round gives true.
// The last branch takes b to have an apex.
void cone_pair_opening_flags(const ConeDef *a, const ConeDef *b, bool *f_a, bool *f_b) {
  const bool same_way = vec3_dot(a->base.normal, b->base.normal) >= 0.0;
  const bool sigma_a = (a->sin_half_angle < 0.0) == (a->cos_half_angle < 0.0);
  const bool sigma_b = (b->sin_half_angle < 0.0) == (b->cos_half_angle < 0.0);
  if (cone_has_apex(a) && cone_has_apex(b)) {
    Point3 apex_a, apex_b;
    *f_a = cone_opening_side(a, *b->apex(&apex_b));
    *f_b = cone_opening_side(b, *a->apex(&apex_a));
  } else if (cone_has_apex(a)) {
    *f_b = true;
    *f_a = (sigma_b == sigma_a) != same_way;
  } else {
    *f_a = true;
    const bool signs = (a->sin_half_angle < 0.0) != (a->cos_half_angle < 0.0);
    const bool signs_b = (b->sin_half_angle < 0.0) != (b->cos_half_angle < 0.0);
    *f_b = !((signs != signs_b) != same_way);
  }
}

const LineDef *cone_silhouette_line(const SurfaceIntersection *record) {
  if (record->curve == nullptr || record->curve->kind() != CURVE_LINE) raise_error(MSG_SSI_CONE_PAIR_UNRESOLVED);
  return static_cast<const LineDef *>(record->curve);
}

IntersectionPoint *cone_silhouette_hits(const SurfaceIntersection *record, const ConeDef *other) {
  const LineDef *line = cone_silhouette_line(record);
  CurveBounds bounds(record->start != nullptr ? &record->start->position : nullptr, record->start_param,
                     record->end != nullptr ? &record->end->position : nullptr, record->end_param);
  return g_csi_intersect(line, other, &bounds, nullptr);
}

IntersectionPointNode *cone_pair_node(const Point3 &at, const ConeDef *k, const ConeDef *l) {
  UnitVector3 tangent;
  ssi_tangent_direction(&tangent, &at, k, l, 0, 0);
  const Vector3 direction = tangent;
  return new IntersectionPointNode(nullptr, at, &direction);
}

HeldEndPoint::HeldEndPoint(const Point3 *at) : point(at == nullptr ? nullptr : new IntersectionEndPoint(*at)) {
  if (point != nullptr) point->use_count = 1;
}

// Drops only this holder's use; the point and its attachment go when no record still counts one.
HeldEndPoint::~HeldEndPoint() {
  if (point == nullptr || --point->use_count > 0) return;
  delete point->attachment;
  delete point;
}

Point3 cone_pair_nearest_point(const LineDef *k, const LineDef *l) {
  const UnitVector3 &g = k->direction, &h = l->direction;
  const double c = vec3_dot(g, h);
  // The squared sine of the angle between the lines, from the cross product: 1 - c^2 loses the
  // digits of a small angle, and lines a small angle apart meet far out, where it counts.
  Vector3 normal, between, along;
  const double denominator = vec3_dot(vec3_cross(normal, g, h), normal);
  point3_diff(between, l->root, k->root);
  double t;
  // The denominator is a squared sine, hence the squared tolerance.
  if (denominator < g_direction_tolerance * g_direction_tolerance) {
    // Parallel lines touch all along: any point of k serves, and l's root is the nearest to both.
    t = vec3_dot(between, g);
  } else {
    // Minimising the distance over both lines gives t = between . (g - c h) / sin^2. With g =
    // (1,0,0), h = (0,1,0) and roots (0,0,0) and (3,5,2), c is 0, skew is g and t is 3, so the
    // result is (3,0,0).
    Vector3 skew;
    vec3_sub(skew, g, vec3_scale(along, c, h));
    t = vec3_dot(between, skew) / denominator;
  }
  Point3 nearest;
  point3_add_vec(nearest, k->root, vec3_scale(along, t, g));
  return nearest;
}

FILE *cone_cone_trace_at(unsigned level) { return trace_surface_intersection.at(level) ? g_debug_file : nullptr; }

void cone_cone_trace_entry(const char *name) {
  if (FILE *trace = cone_cone_trace_at(CONE_CONE_TRACE_ENTRIES)) std::fprintf(trace, "cone-cone: %s\n", name);
}

void cone_cone_trace_text(const char *text) {
  if (FILE *trace = cone_cone_trace_at(CONE_CONE_TRACE_DETAILS)) std::fprintf(trace, "cone-cone: %s\n", text);
}

void cone_cone_trace_point(const char *label, const Point3 &p) {
  if (FILE *trace = cone_cone_trace_at(CONE_CONE_TRACE_DETAILS)) {
    std::fprintf(trace, "cone-cone: %s ", label);
    point3_debug_print(p, trace);
    std::fputc('\n', trace);
  }
}

void cone_cone_trace_flags(bool f_a, bool f_b) {
  if (FILE *trace = cone_cone_trace_at(CONE_CONE_TRACE_DETAILS))
    std::fprintf(trace, "cone-cone: flags fA %d fB %d\n", f_a, f_b);
}
