#pragma once
// The chord walk shared by the refinements of point lists on tori and on cones: along each of two
// lists, every chord between consecutive nodes is tested for whether a fitted curve could follow
// it, and a chord that fails gets a new intersection point between its ends, found by the
// surface's own rule for a parameter, until every chord passes.
#include <cstdio>
#include <functional>

#include "runtime/values/interval.h"
#include "surfint/records/intersection_point_node.h"

// Assigns param to every node of both lists from param_of, unwrapped by whole periods so that
// it increases along a list of sense 1 and decreases along one of sense 0, and returns the
// intervals the lists cover: one full period for a closed list, empty for an empty one. A list 1
// that runs into list 2 carries its unwrapping on into list 2; list 1's head, met at the end of
// list 2, keeps the value list 1's walk gave it.
void point_lists_set_params(const std::function<double(const IntersectionPointNode &)> &param_of, double period,
                            const Interval &empty, IntersectionPointNode *head1, IntersectionPointNode *head2,
                            int sense1, int sense2, Interval *interval1, Interval *interval2);

// Why a chord is refined, in the order the tests run.
enum ChordReason : int {
  CHORD_PASSES = 0,
  CHORD_ONE_NODE_RING,       // the node is its own successor
  CHORD_POINTS_COINCIDE,     // the ends are closer than g_resolution
  CHORD_GAP_TOO_WIDE,        // the parameter gap exceeds the surface's step
  CHORD_AGAINST_TANGENTS,    // the chord does not run with both tangents
  CHORD_TANGENTS_MISS,       // the tangent lines do not meet between the ends
  CHORD_TANGENTS_TURN,       // the tangents turn too far
  CHORD_LOPSIDED,            // the ends lie too unevenly about the tangents' meeting point
};
const char *chord_reason_name(int reason);

// The tangent-line meeting test of a chord (ssi_tangent_lines_meet or a variant).
using TangentMeetFn = int (*)(const Point3 &p0, const Vector3 &d0, const Point3 &p1, const Vector3 &d1, Point3 *q0,
                              Point3 *q1);

struct ChordTest {
  double max_gap;     // parameter gap beyond which a chord is refined
  double min_cosine;  // of the angle between the end tangents
  TangentMeetFn meet;
};

// The reason to refine the chord from p to q, whose parameters for the comparison are t0 and t1
// (p == q: a one-node ring); in *weight the blend weight of the new point's parameter, between 0
// (at t0) and 1 (at t1).
int ssi_chord_refinement(const IntersectionPointNode *p, const IntersectionPointNode *q, double t0, double t1,
                         const ChordTest &test, double *weight);

// What a refinement needs of the surface that orders the lists.
class PointListRefiner {
 public:
  virtual ~PointListRefiner() = default;
  // The new intersection points at parameter t (a list, possibly empty); null when the chord is
  // to be left as it is. May raise.
  virtual IntersectionPointNode *points_at(double t) = 0;
  // The orientation test of a new point: true when its branch runs with increasing parameter.
  virtual bool runs_forward(const IntersectionPointNode &node) const = 0;
  // Inserts a node of the other list by parameter, merging it into a node it duplicates.
  virtual void insert(IntersectionPointNode *node, IntersectionPointNode **list, int sense) = 0;
  // Below this parameter gap a chord is not refined any further.
  virtual double param_tolerance(const IntersectionPointNode &node) const = 0;
  virtual double period() const = 0;
  virtual const ChordTest &chord_test() const = 0;
  // The trace stream, or null when the caller's trace level is below its threshold.
  virtual FILE *trace() const = 0;
};

// Refines both lists in place (their heads are kept; either may be null) with the parameters
// already assigned and the intervals they cover. A chord is left as it is once its parameter gap
// is below the tolerance of its first node or its list holds SSI_POINT_LIST_MAX_NODES nodes.
// Raises 20005 when a new point is found only for the partner list.
void point_list_refine(PointListRefiner &refiner, IntersectionPointNode *head1, IntersectionPointNode *head2,
                       int sense1, int sense2, const Interval &interval1, const Interval &interval2);
