// Stand-in for the curve intersection layer's point pool, which replaces this file. No point
// records exist before that layer does, so there is nothing to return.
#include "model/intersection_point.h"

void intersection_point_release(IntersectionPoint *) {}
