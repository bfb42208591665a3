#pragma once
// ParamPolygon: a closed chain of (u, v) vertices that the split tree of an n-sided patch cuts
// into smaller convex polygons until they are quadrilaterals. It is made from a parameter box or
// from a patch's domain corners, says where to cut itself, and is cut in two by a line.

#include "runtime/values/param2.h"
#include "runtime/values/param_box.h"

class PatchDomain;

// One vertex of a chain; the last vertex of a polygon connects back to the first.
struct ParamPointNode {
  double u, v;
  ParamPointNode *next;
};

// A new node at p followed by next (next itself is not changed); null when allocation fails.
ParamPointNode *param_node_new(ParamPointNode *next, const Param2 &p);
// A new node at p linked after node (alone when node is null); null when allocation fails.
ParamPointNode *param_node_insert_after(ParamPointNode *node, const Param2 &p);
// A copy of the chain in order; null when allocation fails (nothing is then left allocated).
ParamPointNode *param_nodes_copy(const ParamPointNode *first);
void param_nodes_free(ParamPointNode *first);

// The crossing of the segment a -> b with the line through p along the unit direction d:
// 0 none, 1 at or near a, 2 inside, 3 at or near b. A segment lying on the line crosses at a
// with code 1. rightward is 1 when the segment runs towards the right of the line (for a
// segment on the line: along d).
enum SegmentCrossing : int {
  SEGMENT_CROSSING_NONE = 0,
  SEGMENT_CROSSING_START = 1,
  SEGMENT_CROSSING_INSIDE = 2,
  SEGMENT_CROSSING_END = 3
};
int segment_line_crossing(const Param2 &p, const ParamDir2 &d, const Param2 &a, const Param2 &b,
                          Param2 *out, int *rightward);

// A chain of parameter points; owns its nodes.
class ParamPointList {
 public:
  ParamPointList() = default;
  // Takes the chain over.
  explicit ParamPointList(ParamPointNode *first_) : first(first_) {}
  ParamPointList(const ParamPointList &) = delete;
  ParamPointList &operator=(const ParamPointList &) = delete;
  virtual ~ParamPointList();
  // A list with copied nodes; null when allocation fails.
  virtual ParamPointList *clone() const;

  ParamPointNode *first = nullptr;
};

class ParamPolygon : public ParamPointList {
 public:
  using ParamPointList::ParamPointList;
  ParamPolygon *clone() const override;

  // (u.low, v.low), (u.high, v.low), (u.high, v.high), (u.low, v.high); null when allocation
  // fails.
  static ParamPolygon *from_box(const ParamBox &box);
  // The patch's domain corners in loop order, the end points of sides 0 .. n-1; null when
  // allocation fails.
  static ParamPolygon *from_patch(PatchDomain &patch);

  int vertex_count() const;
  // The following node, the first after the last.
  ParamPointNode *next_node(const ParamPointNode *node) const;
  // The point of the following node.
  Param2 next_point(const ParamPointNode *node) const;
  // The node whose successor node is, walking from the first; the last node when none is.
  ParamPointNode *node_before(const ParamPointNode *node) const;
  // The edge from node to the following vertex.
  void edge(const ParamPointNode *node, Param2 *a, Param2 *b) const;

  // Where to cut: between the neighbours of the extreme vertices in u and in v; a coordinate is
  // g_unset_double when the polygon has no room across it.
  Param2 *split_position(Param2 *out) const;
  // Keeps the part on the left of the directed line through p along d and returns a new polygon
  // with the part on its right. A part with no vertex strictly on its side is empty. Null when
  // allocation fails; this polygon is then unchanged.
  ParamPolygon *split_by_line(const Param2 &p, const ParamDir2 &d);
  // As split_by_line along d normalised; d shorter than g_direction_tolerance gives no line and
  // so leaves the whole polygon here (an empty new one).
  ParamPolygon *split_along(const Param2 &p, const ParamVec2 &d);
  // Keeps u <= u_cut and returns u >= u_cut.
  ParamPolygon *split_at_u(double u_cut);
  // Keeps v >= v_cut and returns v <= v_cut.
  ParamPolygon *split_at_v(double v_cut);
  // Rotates the list to start at the first vertex whose two edges run along the two axes; 1 when
  // one qualifies, 0 (unchanged) when none does.
  int start_at_axis_corner();
};
