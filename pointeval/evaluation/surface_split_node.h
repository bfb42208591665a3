#pragma once
// SurfaceSplitNode: a node of the lazily split tree of a spline surface: its own piece, the two
// halves after a split at a knot near its middle, the cones of its normals and six half-spaces
// that bound it.

#include "pointeval/evaluation/unset_value.h"
#include "runtime/values/box3.h"
#include "runtime/values/param2.h"
#include "runtime/values/param_box.h"
#include "runtime/values/vector_types.h"

struct SplineSurfaceData;
class CurveSegment;

// One bounding half-space: the points q with (q - point) . normal <= 0.
struct HullPlane {
  Point3 point;
  UnitVector3 normal;  // outward
};

// The half-spaces of a piece: a box oriented by the piece's normal-cone axis and its first edge
// chord, spanned by the control points, so that the convex hull of the net (and with it the
// piece) lies inside.
struct SplitNodeHull {
  SplitNodeHull(SplineSurfaceData *piece, const UnitVector3 &axis);
  // 1 when p lies within tol of the inner side of every plane.
  int contains(const Point3 *p, double tol) const;

  int count = 0;
  HullPlane planes[6];
};

// The six planes of a piece about its normal-cone axis; their count.
int spline_surface_hull_planes(SplineSurfaceData *piece, UnitVector3 axis, HullPlane planes[6]);
// A start for the foot point of p: the Greville abscissae of the control point nearest p.
Param2 *spline_surface_start_param(Param2 *out, const SplineSurfaceData *piece, const Point3 *p);

class SurfaceSplitNode {
 public:
  // Takes the piece over (null: a node without piece).
  explicit SurfaceSplitNode(SplineSurfaceData *piece);
  SurfaceSplitNode(const SurfaceSplitNode &other);
  SurfaceSplitNode &operator=(const SurfaceSplitNode &) = delete;
  virtual ~SurfaceSplitNode();

  virtual ParamBox *param_box(ParamBox *out);
  virtual Interval *u_range(Interval *out);
  virtual Interval *v_range(Interval *out);
  virtual Box3 *box(Box3 *out);
  // 1 when the node has (or now has) its two halves; 0 when the split value falls on an end.
  virtual int split();
  virtual Param2 *start_param(Param2 *out, const Point3 *p);

  // Drops piece, hull and children and takes a copy of src's piece.
  void assign(const SurfaceSplitNode &src);
  // The half-angles of the first normal cone and of the tighter one, each computed once;
  // cone_axis is the axis of the one computed last.
  double u_extent_angle();
  double v_extent_angle();
  // 1 when the next split should be across u.
  int prefers_u_split();
  // 0 when p lies outside the box grown by tol or outside the hull.
  int contains_point(const Point3 *p, double tol);
  // Trims the segment to the hull within tol; 1 when a part of it survives.
  int clip_segment(CurveSegment *segment, double tol);

  int split_hint = 0;  // 0 none, 1 u, 2 v
  int depth = 0;       // +n after n u splits in a row, -n after n v splits
  SplineSurfaceData *piece;
  SurfaceSplitNode *child1 = nullptr;  // the part after the split value
  SurfaceSplitNode *child2 = nullptr;  // the part before it
  UnitVector3 cone_axis;
  double u_extent;
  double v_extent;
  SplitNodeHull *hull = nullptr;
  // How far the surface the piece stands for may lie from it: the box and the containment test
  // are grown by this much; the children inherit it.
  double margin = 0.0;

 private:
  void release();
  SplitNodeHull *ensure_hull();
  // The first normal cone of the piece, computed once: u_extent_angle reports it and the hull is
  // built round its axis.
  void ensure_first_cone();
  UnitVector3 first_cone_axis_;
  double first_cone_extent_ = g_unset_double;
  int first_cone_hint_ = 0;
};

// Normal-cone split hints.
constexpr int SPLIT_HINT_NONE = 0;
constexpr int SPLIT_HINT_U = 1;
constexpr int SPLIT_HINT_V = 2;
