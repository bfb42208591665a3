#pragma once
// The drafted sweep of one profile loop along one straight path segment: the far section is the
// profile offset in its plane by the path length times the tangent of the draft angle, so the side
// faces lean inward or outward. One sweep runs at a time.

#include "runtime/values/vector_types.h"

class Face;
class HalfEdge;
class ObjectList;
class SurfaceDef;
class Transform;

// The offset tolerance of a drafted sweep is this many times |draft distance| where the distance
// is below the resolution; the drafted section's edge boxes grow by it relative to their size.
inline constexpr double k_draft_box_growth = 1.0e-3;
// Profile edge boxes grow by this many resolutions so that sections near a box face are kept.
inline constexpr double k_draft_box_margin = 10.0;
// The apex point of a collapsed section moves this fraction of the way to every retry half-edge's
// mid point in turn.
inline constexpr double k_draft_apex_blend = 0.5;

extern Face *g_draft_profile_face;       // the profile face; it becomes the far cap
extern int g_draft_normal_flipped;       // the profile normal points against the path's start
extern int g_draft_end_normal_flipped;   // the end surface's normal points against the path's end

// Sweeps the *count half-edges of the profile ring (*swept_count of them for an open profile)
// along the straight path half-edge moved by path_to_profile, with the draft angle (radians) and
// the draft option (0: mitred corners, else round). next_profile receives the profile of the next
// segment; the counts become those of the drafted section; half-edges of faces on spline surfaces
// go to param_curve_half_edges. Returns 1; failures raise (300001, 300005-300009, 300013,
// 300023, 300024, 300028). opt_sweep_tolerance is the resolution again on every way out.
int sweep_segment_drafted(HalfEdge *profile, HalfEdge *path, HalfEdge *first_path, HalfEdge *last_path,
                          const Transform *path_to_profile, int *count, int *swept_count, SurfaceDef *end_surface,
                          double draft_angle, int draft_option, HalfEdge **next_profile,
                          ObjectList *param_curve_half_edges);
