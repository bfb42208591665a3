#pragma once
// Point lists of intersection branches on a torus (with a plane or a sphere): their seeding at
// parameter zero, their parameters, ordered insertion, and their refinement until a curve can be
// fitted through each. A list's parameter is either the tube angle of its points or, given a
// reference direction D perpendicular to the axis, their turn angle about the axis from D.
#include "runtime/values/interval.h"
#include "surfint/records/intersection_point_node.h"

class SurfaceDef;
class TorusDef;

// The parameter of node on the torus: the turn angle about the axis from *reference, or the tube
// angle atan2(-h, rho - R) (h the height above the centre, rho the distance from the axis)
// without one. A point on the axis takes its turn angle from its direction.
double torus_point_param(const TorusDef *torus, const UnitVector3 *reference, const IntersectionPointNode &node);

// The points where one torus circle at parameter t meets other: the tube circle at turn angle t
// (use_reference 1; only the part between the apexes of a self-intersecting torus) or the parallel
// circle at tube angle t (use_reference 0; none where that circle has no radius). Only crossings
// count, and none at an apex. Each new node carries the tangent of torus and other; the list is
// new and open, possibly empty (null).
IntersectionPointNode *ssi_torus_points_at_param(const TorusDef *torus, int use_reference,
                                                 const UnitVector3 &reference, double t, const SurfaceDef *other);

// Assigns param to every node of both lists, unwrapped so that it increases along a list of
// sense 1 and decreases along one of sense 0, and returns the intervals they cover: one full
// period for a closed list, [-pi, pi] for an empty one.
void torus_point_lists_set_params(const TorusDef *torus, const UnitVector3 *reference, IntersectionPointNode *head1,
                                  IntersectionPointNode *head2, int sense1, int sense2, Interval *interval1,
                                  Interval *interval2);

// Inserts node into *list by its param in the list's sense. A node within tolerance of an
// existing node's param is freed, that node taking over its slab_event_a; one that precedes the
// head by more than the tolerance becomes the head; one linked in after an outside node is
// outside too. Returns the node that now stands for it.
IntersectionPointNode *torus_point_list_insert(IntersectionPointNode *node, double tolerance,
                                               IntersectionPointNode **list, int sense);

// One-node closed lists of the points at parameter zero: the first in *head1, the second (if any)
// in *head2; *sense1 is 1 when the first runs with increasing parameter, *sense2 its negation.
// Without a point both heads are null, *sense1 1 and *sense2 0.
void ssi_torus_seed_point_lists(const TorusDef *torus, const SurfaceDef *other, const UnitVector3 &reference,
                                int use_reference, IntersectionPointNode **head1, IntersectionPointNode **head2,
                                int *sense1, int *sense2);

// Refines both lists in place (either may be null; the heads stay) until every chord can carry a
// fitted span. Raises 20005 when a new point is found only on the partner branch.
void ssi_refine_point_list(const TorusDef *torus, const SurfaceDef *other, const UnitVector3 &reference,
                           int use_reference, IntersectionPointNode *head1, IntersectionPointNode *head2, int sense1,
                           int sense2);
