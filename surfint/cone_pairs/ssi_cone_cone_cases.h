#pragma once
// The configurations of two cones (or cylinders, whose apex lies at infinity along the axis),
// told apart by where each apex lies with respect to the other cone: inside it, on it or outside
// it. The classifier hands each routine the silhouette lines of a cone seen from the other's apex
// (line records through the apex, directed along the cone's axis, the apex as start or end point;
// none when that apex lies inside, one when on, two when outside). The silhouette records stay
// the caller's; the result records are new and the caller's. The box of interest may be null.
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/values/box3.h"
#include "runtime/values/intersection_point.h"

class ConeDef;
class LineDef;

// Each apex inside the other cone: a common apex, coaxial cones, one loop about both, or what
// the box crossings alone give.
SurfaceIntersection *ssi_cone_cone_apexes_inside(const ConeDef *a, const ConeDef *b, const Box3 *box);
// Cones with the common apex (null for two cylinders): the lines through it where a's base
// ellipse meets b, the coincidence of identical cones, or the apex alone.
SurfaceIntersection *ssi_cone_cone_common_apex(const ConeDef *a, const ConeDef *b, const Point3 *apex,
                                               const Box3 *box);
// Cones on one axis: the circle where their radii agree, or null for equal slopes.
SurfaceIntersection *ssi_cone_cone_coaxial(const ConeDef *a, const ConeDef *b);
// One loop on k crossing every generator of k once. Raises 20009 when k's seed generator meets l
// more than once.
SurfaceIntersection *ssi_cone_cone_single_loop(const ConeDef *k, const ConeDef *l, const Box3 *box);
// b's apex on a, a's apex inside b. The silhouette record is not read.
SurfaceIntersection *ssi_cone_cone_apex_on_inside(const ConeDef *a, const ConeDef *b,
                                                  const SurfaceIntersection *silhouette_a, const Box3 *box);
// b's apex outside a (a's two silhouette records, linked), a's apex inside b.
SurfaceIntersection *ssi_cone_cone_apex_outside_inside(const ConeDef *a, const ConeDef *b,
                                                       const SurfaceIntersection *silhouettes_a, const Box3 *box);
// b's apex outside a (a's two silhouette records), a's apex on b (b's one). Raises 20005 when a
// silhouette line of a misses b.
SurfaceIntersection *ssi_cone_cone_apex_outside_on(const ConeDef *a, const ConeDef *b,
                                                   const SurfaceIntersection *silhouettes_a,
                                                   const SurfaceIntersection *silhouette_b, const Box3 *box);
// The loop of a's branch through a's apex (on b), through the hit point (or null) when given,
// appended to *out. 1 when it made the loop, 0 when the tangent plane of b at the apex misses a.
int ssi_cone_cone_loop_through_apex(SurfaceIntersection **out, const Point3 &apex_a, const ConeDef *a,
                                    const ConeDef *b, const Point3 *hit, int sense, const Box3 *box);

// Each apex on the other cone: the common generator through both apexes (split where the cones
// touching along it bend alike), then the curve from apex to apex of crossing cones or the conic
// of touching ones. Raises 20004 for two cylinders.
SurfaceIntersection *ssi_cone_cone_apexes_on(const ConeDef *a, const ConeDef *b, const SurfaceIntersection *silhouette_a,
                                             const SurfaceIntersection *silhouette_b, const Box3 *box);

// Each apex outside the other cone (two linked silhouette records each): the shape follows from
// how often each silhouette line meets the other cone. Raises 20004 for a pattern of hits that
// no builder handles.
SurfaceIntersection *ssi_cone_cone_apexes_outside(const ConeDef *a, const ConeDef *b,
                                                  const SurfaceIntersection *silhouettes_a,
                                                  const SurfaceIntersection *silhouettes_b, const Box3 *box);
// Two separate loops on k, through the hits of k's two silhouette lines on l.
SurfaceIntersection *ssi_cone_cone_two_rings(const ConeDef *k, const ConeDef *l, const IntersectionPoint *hits1,
                                             const IntersectionPoint *hits2, const Box3 *box);
// One loop around both cones, through the hits p of one of a's lines on b and q of one of b's
// lines on a.
SurfaceIntersection *ssi_cone_cone_one_ring(const ConeDef *a, const ConeDef *b, const IntersectionPoint *p,
                                            const IntersectionPoint *q, const Box3 *box);
// The curve with a double point where k's line touch_k touches l along l's line touch_l, through
// the hits of a crossing line. Raises 20002 when the branches at the touching point are not two.
SurfaceIntersection *ssi_cone_cone_one_touch(const ConeDef *k, const ConeDef *l, const LineDef *touch_k,
                                             const LineDef *touch_l, const IntersectionPoint *hits,
                                             const Box3 *box);
// The two conics through the two points where the cones touch, split at them.
SurfaceIntersection *ssi_cone_cone_two_touches(const ConeDef *a, const ConeDef *b, const LineDef *a1,
                                               const LineDef *a2, const LineDef *b1, const LineDef *b2,
                                               const Box3 *box);
// The directions (0, 1 or 2, into *d1 and *d2) in which the branches leave t, a point where k
// and l touch, with g and h the unit directions of their generators through t: where the normal
// curvatures of the two cones agree.
int cone_pair_branch_directions(const Point3 &t, const ConeDef *k, const ConeDef *l, const UnitVector3 &g,
                                const UnitVector3 &h, UnitVector3 *d1, UnitVector3 *d2);
