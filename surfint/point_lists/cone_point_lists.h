#pragma once
// Point lists of intersection branches on a cone (with a sphere or another cone): clipping to the
// box of interest by the end planes of the box's extent along the axis, parameters, ordered
// insertion, and refinement along the cone's straight generators until a curve can be fitted
// through each list. A node's parameter is the base ellipse's parameter of its point.
#include "runtime/values/box3.h"
#include "runtime/values/interval.h"
#include "surfint/records/intersection_point_node.h"

class ConeDef;
class PlaneDef;
class SurfaceDef;

// The cone parameter of node: the base ellipse's parameter of its point; a point on the axis
// takes that of the point one direction length on, into the nappe on which the radius grows.
double cone_point_param(const ConeDef *cone, const IntersectionPointNode &node);
// g_resolution over the base ellipse's speed at the node's parameter.
double cone_param_tolerance(const ConeDef *cone, const IntersectionPointNode &node);

// As ssi_tangent_lines_meet, except that parallel tangents succeed, with both points the
// midpoint of p0 and p1, when p1 lies on the line through p0 along d0 within g_resolution.
int ssi_tangent_lines_meet_or_parallel(const Point3 &p0, const Vector3 &d0, const Point3 &p1, const Vector3 &d1,
                                       Point3 *q0, Point3 *q1);

// Assigns unwrapped cone parameters to both lists and returns the intervals they cover (the base
// ellipse's period for a closed list, its full range for an empty one).
void cone_point_lists_set_params(const ConeDef *cone, IntersectionPointNode *head1, IntersectionPointNode *head2,
                                 int sense1, int sense2, Interval *interval1, Interval *interval2);

// Inserts node into *list by its param in the list's sense, merging it (its non-zero slab events
// copied over) into a node within g_resolution of its position where it would stand; a node
// linked in after an outside node is outside too. Returns the node that now stands for it.
IntersectionPointNode *cone_point_list_insert(IntersectionPointNode *node, IntersectionPointNode **list, int sense);

// Walks the list (to its end, back to its head, or to stop) to the first node farther than
// g_resolution from the plane: when it lies in front, every node of the list is marked outside
// and 0 is returned; else (behind, or no such node) 1.
int point_list_mark_beyond_plane(IntersectionPointNode *head, const IntersectionPointNode *stop,
                                 const PlaneDef *plane);

// The new points along the generator of cone through base_point (a point of the base ellipse),
// up to the apex: where it meets other, each with the tangent of cone and other and whether the
// hit was a clean crossing. A new open list, possibly empty.
IntersectionPointNode *ssi_cone_generator_points(const ConeDef *cone, const Point3 &base_point,
                                                 const SurfaceDef *other);

// Adds the points where the branches cross the end planes of box's extent along the cone's axis
// (and along the other cone's, when other is one) and marks the nodes outside the box's slabs
// outside. A null list is not wanted; a wanted list may start empty. Nothing without a box.
void ssi_cone_lists_clip_to_box(const ConeDef *cone, const SurfaceDef *other, const Box3 *box,
                                IntersectionPointNode **list1, IntersectionPointNode **list2, int sense1, int sense2);

// Refines both lists in place (either may be null; the heads stay). Raises 20005 when a generator
// misses the other surface, or meets it only on the partner branch.
void ssi_refine_cone_point_lists(const ConeDef *cone, const SurfaceDef *other, IntersectionPointNode *head1,
                                 IntersectionPointNode *head2, int sense1, int sense2);

// Clips both lists to box, then refines them. The lists stay the caller's.
void ssi_curves_from_points(const ConeDef *cone, const SurfaceDef *other, const Box3 *box,
                            IntersectionPointNode **list1, IntersectionPointNode **list2, int sense1, int sense2);
