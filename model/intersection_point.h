#pragma once
// What the intersection attributes need of the curve intersection layer's point records: the
// record itself and its return to the record pool. The layer defines both;
// model/pending_intersection_point.cpp stands in for the release until it lands.
struct IntersectionPoint;

// Returns one record to the pool of intersection points; null does nothing.
void intersection_point_release(IntersectionPoint *point);
