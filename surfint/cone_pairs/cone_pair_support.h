#pragma once
// What the cone-cone configuration routines share: the quantities of a cone (apex, opening side),
// the opening flags of a pair, the hits of a silhouette line on the other cone and the nodes made
// from them, owners of what an error raised part-way would strand, and their tracing.
#include <cstdio>

#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/values/box3.h"
#include "runtime/values/intersection_point.h"
#include "surfint/records/intersection_point_node.h"
#include "surfint/records/ssi_record_list.h"

class ConeDef;
class LineDef;

// 1 when the cone has an apex (|sin_half_angle| at least g_direction_tolerance).
bool cone_has_apex(const ConeDef *cone);
// 1 when p lies on the side of the apex into which the cone opens.
bool cone_opening_side(const ConeDef *cone, const Point3 &p);
// The orientation of a node with respect to the cone: ((direction x axis).(point - centre) > 0).
bool cone_node_orientation(const ConeDef *cone, const IntersectionPointNode &node);

// fA (b's apex on a's opening side) and fB (a's apex on b's opening side). With one cylinder the
// flags follow from the signs of the shape values and whether the axes run the same way: a
// cylinder's apex lies at infinity along its axis. Not for two cylinders.
void cone_pair_opening_flags(const ConeDef *a, const ConeDef *b, bool *f_a, bool *f_b);

// The line of a silhouette record (a line record of a plane section through the apex); 20004
// for a record without a line.
const LineDef *cone_silhouette_line(const SurfaceIntersection *record);
// The hits of the silhouette line, bounded by the record's end points, on the other cone.
IntersectionPoint *cone_silhouette_hits(const SurfaceIntersection *record, const ConeDef *other);

// A new node at the hit with the tangent direction of k and l there.
IntersectionPointNode *cone_pair_node(const Point3 &at, const ConeDef *k, const ConeDef *l);

// An end point held while a routine runs and released when it returns or unwinds: the records
// made meanwhile hold their own uses. A null position holds none.
struct HeldEndPoint {
  IntersectionEndPoint *point;
  explicit HeldEndPoint(const Point3 *at);
  HeldEndPoint(const HeldEndPoint &) = delete;
  HeldEndPoint &operator=(const HeldEndPoint &) = delete;
  ~HeldEndPoint();
};

// The point of line k nearest line l; where the lines run parallel within g_direction_tolerance,
// the projection of l's root onto k.
Point3 cone_pair_nearest_point(const LineDef *k, const LineDef *l);

// The trace levels of the cone-cone routines: which configuration runs, then what it finds.
constexpr unsigned CONE_CONE_TRACE_ENTRIES = 20;
constexpr unsigned CONE_CONE_TRACE_DETAILS = 30;
// The debug file when surface intersection is traced at level or above, else null.
FILE *cone_cone_trace_at(unsigned level);
// "cone-cone: text" at the entry level (the name of a configuration) or the detail level.
void cone_cone_trace_entry(const char *name);
void cone_cone_trace_text(const char *text);
// "cone-cone: label" and the point, at the detail level.
void cone_cone_trace_point(const char *label, const Point3 &p);
// The opening flags fA and fB of a pair, at the detail level.
void cone_cone_trace_flags(bool f_a, bool f_b);
