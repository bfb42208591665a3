#pragma once
// Joins of the intersection point lists of consecutive pieces of one curve (the rational pieces
// of an ellipse, the pieces of a plane section): the records either side of a joint that describe
// one meeting become one record, and a run along the surface across the joint becomes one run.

#include "runtime/values/intersection_point.h"

// The touching state of the same side: CS_INSIDE gives CS_TOUCH_INSIDE, CS_OUTSIDE gives
// CS_TOUCH_OUTSIDE; every other code unchanged.
int state_touching(int state);

// A followed by B, where A's last record and B's first lie at the common end of two consecutive
// pieces. Both lists are consumed; records that carry nothing after the join go back to the pool.
IntersectionPoint *csi_hits_merge(IntersectionPoint *a, IntersectionPoint *b);
// The list of a closed curve with its last record joined to its first across the seam.
IntersectionPoint *csi_hits_close_seam(IntersectionPoint *list);
// Folds a run along the surface at the head of the list (an undecided start, then CS_ON) into the
// first record, whose successor then goes back to the pool.
void csi_hits_collapse_leading_on(IntersectionPoint *head);
