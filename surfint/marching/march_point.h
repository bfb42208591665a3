#pragma once
// The records the surface marcher moves between its boxes: MarchCurvePoint (a place where the
// traced intersection is), MarchPoint (one branch of the intersection at such a place, oriented
// along it), MarchLink (a traced chain of branches) and MarchLine (one walk along a line of
// constant parameter). Curve points, branches and links come from their own block pools.
//
// Sides and direction codes: side 0 and side 1 are the two surfaces of a problem; direction code
// 0 is u of side 0, 1 v of side 0, 2 u of side 1, 3 v of side 1 (side = code / 2).

#include <cstddef>
#include <cstdio>

#include "runtime/values/interval.h"
#include "runtime/values/param2.h"
#include "runtime/values/vector_types.h"

class CurveDef;
class SurfaceMarcher;
class MarchPoint;
struct IntersectionEndPoint;

constexpr int MARCH_SIDE_COUNT = 2;

// What a curve point is to the marcher.
enum MarchPointKind : int {
  MARCH_POINT_ORDINARY = 0,  // found on a line
  // Its branches are never joined to other chains through it: a crossing of several branches,
  // or a point on the seam of a surface that is closed but not periodic. Curves ending there
  // share its end point.
  MARCH_POINT_JUNCTION = 1,
  MARCH_POINT_END = 2,          // a branch that stops in the box
  MARCH_POINT_CUT_ONCE_0 = 3,   // a side-0 start point after one cut through it
  MARCH_POINT_CUT_ONCE_1 = 4,   // the same on side 1
  MARCH_POINT_START_0 = 5,      // a start point the box is cut through in side 0's parameters
  MARCH_POINT_START_1 = 6,      // the same in side 1's parameters
  MARCH_POINT_SUPPLIED = 7,     // as ordinary
};

// Where a branch goes from its curve point.
enum MarchBranchDirection : int {
  MARCH_BRANCH_UNDIRECTED = 0,
  MARCH_BRANCH_LEAVING = 1,   // the intersection arrives along the tangent: its box lies behind
  MARCH_BRANCH_ENTERING = 2,  // the intersection goes on along the tangent: its box lies ahead
};

// How a branch lies on the line it was found on.
enum MarchLineState : int {
  MARCH_LINE_CROSSING = 0,
  MARCH_LINE_TOUCHING = 1,     // tangential to the line; given to both halves of the box
  MARCH_LINE_KEPT_AT_END = 2,  // kept at a line's end whose neighbouring edge was walked already
  MARCH_LINE_PLACEHOLDER = 3,  // no branch: tells a box of a curve point on its edge
};

class MarchCurvePoint {
 public:
  // Null parameters are the default pair; both normals the x axis; alone in its copy ring.
  MarchCurvePoint(const Point3 *at, const Param2 *a, const Param2 *b, int point_kind);
  // The same place at other parameters (the far side of a seam): position, parameters, normals,
  // kind and a use of the end point, no branches, linked into the copy ring after source.
  MarchCurvePoint(const MarchCurvePoint &source);
  // Releases the end point and leaves the copy ring; the branches must be gone.
  ~MarchCurvePoint();
  MarchCurvePoint &operator=(const MarchCurvePoint &) = delete;

  static void *operator new(std::size_t size);
  static void operator delete(void *memory);

  // Makes this the branch's owner and links it into the ring after `after` (after the first
  // branch for null).
  void add_branch(MarchPoint *branch, MarchPoint *after);
  // Unlinks the branch; a curve point left without branches is destroyed.
  void remove_branch(MarchPoint *branch);
  // Unlinks the branch and keeps this point even when it is left without branches (a branch
  // moving to a copy of the point): true when the ring is empty.
  bool detach_branch(MarchPoint *branch);
  // Links this lone point into other's copy ring: the same place at other parameters.
  void join_copies(MarchCurvePoint *other);
  // Branches in the ring (0 without any).
  int branch_count() const;

  Point3 position;
  Param2 params[MARCH_SIDE_COUNT];
  Vector3 normals[MARCH_SIDE_COUNT];
  int kind;
  IntersectionEndPoint *end_point = nullptr;  // shared, use-counted
  MarchPoint *branches = nullptr;             // one branch of the ring, or null
  MarchCurvePoint *next_copy;                 // this point when alone
};

class MarchPoint {
 public:
  // Null arguments are the zero vector and the null directions.
  MarchPoint(const UnitVector3 *tangent_, const ParamDir2 *a, const ParamDir2 *b);
  // Leaves the owner, which may destroy it.
  ~MarchPoint();
  MarchPoint(const MarchPoint &) = delete;
  MarchPoint &operator=(const MarchPoint &) = delete;

  static void *operator new(std::size_t size);
  static void operator delete(void *memory);

  // A new branch like this one (tangent, directions, codes, marcher), right after it in its
  // owner's ring; it is in no list.
  MarchPoint *duplicate() const;
  // The branch, its owner's kind, end point and copy, the codes and per present side the owner's
  // parameters and this branch's direction. Nothing for a null stream.
  void debug_print(FILE *stream) const;

  MarchCurvePoint *owner = nullptr;
  UnitVector3 tangent;
  ParamDir2 directions[MARCH_SIDE_COUNT];
  int direction_code = MARCH_BRANCH_UNDIRECTED;  // a MarchBranchDirection
  int line_state = MARCH_LINE_CROSSING;          // a MarchLineState
  MarchPoint *next = nullptr;                    // in the list that holds the branch
  class MarchLink *link = nullptr;
  SurfaceMarcher *marcher = nullptr;
  MarchPoint *next_branch = nullptr;  // the owner's ring
};

// One traced chain, running from first through the branches' next fields.
class MarchLink {
 public:
  // Sets every branch's link and pushes the link onto the marcher's link list.
  MarchLink(SurfaceMarcher *marcher_, MarchPoint *first_);
  // Destroys every branch of the chain.
  ~MarchLink();
  MarchLink(const MarchLink &) = delete;
  MarchLink &operator=(const MarchLink &) = delete;

  static void *operator new(std::size_t size);
  static void operator delete(void *memory);

  // Branches in the chain.
  int count() const;

  MarchLink *next = nullptr;
  SurfaceMarcher *marcher;
  MarchPoint *first;
  int closed = 0;  // 1 when the chain returns to its first point
};

// One walk along a line of constant parameter: made on the stack, its curve owned.
struct MarchLine {
  MarchLine(int direction_, double value_, const Interval &range_)
      : direction(direction_), value(value_), range(range_) {}
  ~MarchLine();
  MarchLine(const MarchLine &) = delete;
  MarchLine &operator=(const MarchLine &) = delete;

  int direction;  // the code of the constant parameter
  double value;   // the constant parameter
  Interval range;  // the other parameter's extent along the line
  CurveDef *curve = nullptr;
};
