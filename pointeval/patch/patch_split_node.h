#pragma once
// PatchSplitNode: a node of the split tree of an n-sided patch. The patch has no spline pieces of
// its own, so its nodes subdivide the polygonal parameter domain: each owns a ParamPolygon, and a
// node whose polygon is a quadrilateral stands for the patch over it by one bicubic piece fitted
// to the patch's corner data there.

#include "pointeval/evaluation/surface_split_node.h"

class NSidedPatch;
class ParamPolygon;
class SurfaceAdaptor;

// The one-span knot vector of a node's bicubic piece in both directions: the unit square of the
// quad map.
inline constexpr double PATCH_PIECE_KNOTS[8] = {0, 0, 0, 0, 1, 1, 1, 1};

class PatchSplitNode : public SurfaceSplitNode {
 public:
  // Over the polygon, taken over; null: the patch's whole domain. adaptor is the patch
  // surface's, not owned.
  PatchSplitNode(SurfaceAdaptor *adaptor, ParamPolygon *polygon);
  PatchSplitNode(const PatchSplitNode &) = delete;
  PatchSplitNode &operator=(const PatchSplitNode &) = delete;
  ~PatchSplitNode() override;

  // The bounding box of the quadrilateral's corners; empty for other nodes.
  ParamBox *param_box(ParamBox *out) override;
  Interval *u_range(Interval *out) override;
  Interval *v_range(Interval *out) override;
  // The piece's box, or the whole surface's for a node without piece.
  Box3 *box(Box3 *out) override;
  // Cuts the polygon across u (after a v cut) or across v at its split position; the first
  // child keeps what remains of this node's polygon, the second the part cut off. 1 when the
  // children exist; 0 when the line misses the polygon or no cut has room.
  int split() override;
  // The domain parameter of the piece's foot of p; without piece, the patch's own guess.
  Param2 *start_param(Param2 *out, const Point3 *p) override;

  // (s, t) of the domain point uv under the inverse quad map.
  Param2 *piece_param(Param2 *out, const Param2 &uv) const;
  // The domain point m(s, t) of the quad map from the unit square onto A, C, B, D.
  Param2 *domain_param(Param2 *out, const Param2 &st) const;
  // The bicubic piece from the patch's corner data, mapped through the quad map.
  void fit_piece();

  SurfaceAdaptor *adaptor;
  NSidedPatch *patch;
  ParamPolygon *polygon;  // owned; handed to the first child on a split
  ParamBox corners_box;
  // A is where the polygon's list starts, its edges along the axes; B its neighbour along the
  // edge parallel to v, C along the edge parallel to u, D the opposite vertex.
  Param2 A = Param2(0, 0), B = Param2(0, 0), C = Param2(0, 0), D = Param2(0, 0);

 private:
  // m(s, t) and its derivatives d/ds, d/dt and d2/ds dt.
  void quad_map(const Param2 &st, Param2 *uv, ParamVec2 *d_s, ParamVec2 *d_t,
                ParamVec2 *d_st) const;
};

// The one-span bicubic with the corner positions P, first derivatives Ds and Dt and mixed
// derivatives Dst at the corners (s, t) = (0, 0), (1, 0), (0, 1), (1, 1), in this order; the
// library's first parameter runs along t and its second along s. Null when it cannot be made.
SplineSurfaceData *bicubic_from_corner_data(const Point3 P[4], const Vector3 Ds[4],
                                            const Vector3 Dt[4], const Vector3 Dst[4]);
