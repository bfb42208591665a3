#pragma once
// CurveSurfaceSpan: a stretch of a curve that the split-tree search found against one piece of a
// surface, with the foot points of its two ends, filed in the intersector's span list in order of
// its start parameter.

#include "pointeval/evaluation/curve_segment.h"
#include "pointeval/evaluation/surface_point.h"

class SurfaceSplitNode;

struct CurveSurfaceSpan {
  // A copy of segment; the foot points lie on surface with unset parameters.
  CurveSurfaceSpan(const CurveSegment &segment, SurfaceSplitNode *node, SurfaceAdaptor *surface);

  // Moves foot to the foot point of cp, started from the node's best start; 1 when the search
  // converged no farther from cp than its start.
  int project_end(SurfacePoint *foot, CurvePoint *cp);
  // Takes the next span in when it overlaps this one and lies in the same piece; 1 when merged.
  int merge_next();

  CurveSegment segment;
  SurfaceSplitNode *node;  // not owned
  SurfacePoint foot_start;
  SurfacePoint foot_end;
  CurveSurfaceSpan *next = nullptr;
};

// 1 when p lies in the node's parameter box, on its piece within g_span_tolerance, or near the
// box with a normal inside the node's cone.
int surface_point_in_node(SurfacePoint *p, SurfaceSplitNode *node);
