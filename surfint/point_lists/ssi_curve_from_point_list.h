#pragma once
// The last step of a point-list intersection: the intersection curves of one refined list.
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/values/box3.h"
#include "surfint/records/intersection_point_node.h"

class SurfaceDef;

// Consumes the list (open or closed; every node is freed) and fits one curve onto a and b
// through each run of ordinary nodes, the run ending at the first outside node after it; each
// usable piece of a fit inside box (null: no limit) becomes a record. A closed list without
// outside nodes gives one closed curve. The known end points (null: none) are attached where a
// run of an open list begins at its head or ends at its last node and the fitted piece reaches
// that end. Null when no run of two points is left. The caller owns the records.
SurfaceIntersection *ssi_curve_from_point_list(IntersectionPointNode *list, const SurfaceDef *a, const SurfaceDef *b,
                                               const Box3 *box, IntersectionEndPoint *start,
                                               IntersectionEndPoint *end);
