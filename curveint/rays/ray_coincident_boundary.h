#pragma once
// The boundary a ray meets while it runs in a face's surface (along a cone's ruling, in a plane),
// where the crossing of the ray with the surface gives only the ends of a coincident stretch.
class Face;
class SurfaceDef;
struct IntersectionPoint;
struct Interval;
struct RayHit;
struct RayQuery;

// The hits, within the stretches of the crossing list (ordered along the ray, over span) that run
// in the face's surface, on the boundary only this face owns: edges without a partner, such as a
// sheet's free edge or the curveless edge at a cone's apex. A shared edge is left to the face on
// its other side, which the ray crosses there. surface is the face's definition with its sense.
RayHit *ray_fire_coincident_boundary(RayQuery *query, Face *face, const SurfaceDef *surface,
                                     const IntersectionPoint *crossings, const Interval &span);
