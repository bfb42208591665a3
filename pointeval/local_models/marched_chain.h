#pragma once
// A traced branch of an intersection: a chain of marched points from its first to its last
// point, in the normalised parameter plane of a found-point set. The chain owns its points.

#include "pointeval/evaluation/unset_value.h"
#include "runtime/values/param2.h"
#include "runtime/values/vector_types.h"

// One point of a chain.
struct MarchedPoint {
  Param2 param;         // normalised parameters
  ParamDir2 direction;  // unit direction of the branch there, normalised parameters
  MarchedPoint *next;
  // What a surface-pair problem records of the point; unset for a problem that only searches.
  Point3 position = Point3(g_unset_double, g_unset_double, g_unset_double);
  UnitVector3 tangent = UnitVector3();
  Param2 first_param = g_unset_param2;  // on the first surface, its own parameters
  ParamDir2 first_direction = ParamDir2();  // unit
  Param2 second_param = g_unset_param2;
  ParamDir2 second_direction = ParamDir2();  // unit; null when the second surface is not parametric
  // Tangent magnitudes at the start and at this end of the segment that ends here.
  double start_magnitude = g_unset_double;
  double end_magnitude = g_unset_double;
};

class MarchedChain {
 public:
  MarchedChain() = default;
  MarchedChain(const MarchedChain &) = delete;
  MarchedChain &operator=(const MarchedChain &) = delete;
  virtual ~MarchedChain();  // frees every point

  // Each returns p, which the chain then owns.
  MarchedPoint *push_front(MarchedPoint *p);
  MarchedPoint *push_back(MarchedPoint *p);
  // p takes the place of the first point, which is freed; the chain must not be empty.
  void replace_head(MarchedPoint *p);
  // p takes the place of the last point, which is freed; the chain must hold two points or more.
  void replace_tail(MarchedPoint *p);
  // Links p after a, which must not be the last point; returns a.
  MarchedPoint *insert_after(MarchedPoint *a, MarchedPoint *p);

  MarchedPoint *first = nullptr;
  MarchedPoint *last = nullptr;
  MarchedChain *next = nullptr;  // the next (older) chain of the set's list
  int tangency = 0;              // nonzero when traced where the surfaces touch along the branch
};

// The slot marks of conic arcs: addresses of two empty chains made at load, which no traced
// chain can equal. A boundary slot continues along a coincident boundary piece; a closed slot has
// no branch leaving through it.
extern MarchedChain *const g_arc_slot_boundary;
extern MarchedChain *const g_arc_slot_closed;

// 1 when the piece from p0 to p1 passes q: q lies within the piece's reach (reach2 its squared
// length) ahead of p0, and within the angle whose cosine is c of the directions at both ends.
int chain_piece_passes_point(const MarchedPoint *p0, const MarchedPoint *p1, double reach2, double c,
                             const Param2 &q);
