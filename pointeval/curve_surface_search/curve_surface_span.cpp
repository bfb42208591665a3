// The spans of the split-tree search of a curve against a surface: projection of their ends and
// the merging of overlapping spans found against one piece.

#include "pointeval/curve_surface_search/curve_surface_span.h"

#include <cmath>

#include "pointeval/curve_surface_search/curve_surface_constants.h"
#include "pointeval/curve_surface_search/curve_surface_intersector.h"
#include "pointeval/evaluation/surface_split_node.h"
#include "runtime/settings/tolerance.h"

// Spans start with unset foot parameters, so both ends go through project_end before a span is
// filed. merge_next then joins neighbours of the sorted list, asking surface_point_in_node whether
// their feet share a node. That test reads g_span_tolerance, which add_span sets first.
CurveSurfaceSpan::CurveSurfaceSpan(const CurveSegment &segment_, SurfaceSplitNode *node_,
                                   SurfaceAdaptor *surface)
    : segment(segment_),
      node(node_),
      foot_start(surface, g_unset_param2),
      foot_end(surface, g_unset_param2) {}

namespace {

double distance(const Point3 &a, const Point3 &b) {
  Vector3 d;
  return vec3_length(point3_diff(d, a, b));
}

}  // namespace

int CurveSurfaceSpan::project_end(SurfacePoint *foot, CurvePoint *cp) {
  cp->evaluate(0);
  Param2 start;
  node->start_param(&start, &cp->position);
  foot->set_param(start);
  foot->evaluate(2);
  const double start_distance = distance(cp->position, foot->position);
  if (foot->foot_point_newton(cp->position) == 0) return 0;
  foot->evaluate(0);
  // Newton can settle on a more distant foot, so it must end no farther away than its seed;
  // g_resolution lets a seed already at the foot pass.
  return distance(cp->position, foot->position) < start_distance + g_resolution ? 1 : 0;
}

int CurveSurfaceSpan::merge_next() {
  CurveSurfaceSpan *y = next;
  if (y == nullptr) return 0;
  // Spans that merely touch, such as [0, 1] and [1, 2], stay separate.
  if (y->segment.start.t > segment.end.t - g_resolution) return 0;
  if (surface_point_in_node(&y->foot_start, node) == 0) return 0;
  if (segment.end.t >= y->segment.end.t) {
    if (surface_point_in_node(&y->foot_end, node) == 0) return 0;
  } else {
    // With [0, 2] and [1, 3] this end must also lie in the neighbour's node; the result is [0, 3],
    // still under this node.
    if (surface_point_in_node(&foot_end, y->node) == 0) return 0;
    segment.end = y->segment.end;
    foot_end = y->foot_end;
  }
  next = y->next;
  delete y;
  return 1;
}

int surface_point_in_node(SurfacePoint *p, SurfaceSplitNode *node) {
  ParamBox box;
  node->param_box(&box);
  if (box.contains_param(p->uv) != 0) return 1;
  p->evaluate(1);
  if (node->contains_point(&p->position, g_span_tolerance) != 0) return 1;
  const double du = CSI_NODE_BOX_ENLARGEMENT * (box.u.high - box.u.low);
  const double dv = CSI_NODE_BOX_ENLARGEMENT * (box.v.high - box.v.low);
  if (p->uv.u < box.u.low - du || p->uv.u > box.u.high + du || p->uv.v < box.v.low - dv ||
      p->uv.v > box.v.high + dv)
    return 0;
  const double cone = node->v_extent != g_unset_double ? node->v_extent : node->u_extent_angle();
  Vector3 n;
  p->normal(n);
  // The dot product keeps its sign, so a reversed normal does not count as parallel to the axis.
  return vec3_dot(n, node->cone_axis) >= std::cos(cone) - g_direction_tolerance ? 1 : 0;
}
