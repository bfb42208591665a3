#pragma once
// The translating sweep: the profile face moves bodily along the path. Every profile vertex gets a
// lateral spur that is a translated copy of the path, every profile half-edge a side face on the
// surface its curve sweeps while translated, so that the profile loop ends up running along the
// translated copies of its half-edges.

class Face;
class HalfEdge;
class ObjectList;
class SurfaceDef;
class TraceOption;
struct Transform;

// Levels 20 (pieces), 30 (surface cases), 40 (points).
extern TraceOption trace_sweep_translate;

// Factor of the parallel test of a spline section's polygon normal.
inline constexpr double k_sweep_translate_one = 1.0;

// The profile's wire body with its wires reversed, as the translating sweep takes a wire profile;
// the profile half-edge, or for an open chain that it now ends, the chain's new first half-edge
// (which becomes the wire's first).
HalfEdge *sweep_translate_reverse_wire(HalfEdge *profile);

// After each of count half-edges from the one before profile, a lateral spur out of its end vertex
// on the path curve (carried by path_to_profile) translated to start there; each visited
// half-edge loses its parameter curve. The ring then alternates profile half-edge, outgoing
// lateral, returning lateral. A path or profile curve of a kind the sweep does not take is
// refused first (2002).
void sweep_translate_profile_edges(HalfEdge *profile, int count, const HalfEdge *path,
                                   const Transform *path_to_profile);

// For each of swept_count profile half-edges from profile (after the spurs), the side face
// between its two laterals and its translated copy, on sweep_translation_surface; 300028 where no
// surface can be made.
void sweep_translate_profile_faces(HalfEdge *profile, int swept_count, const HalfEdge *path,
                                   const Transform *path_to_profile);

// The surface the profile half-edge's curve sweeps along the lateral half-edge's curve: a plane,
// an elliptic cylinder, or else a translational spline surface; null when none can be made. The
// caller owns it.
SurfaceDef *sweep_translation_surface(const HalfEdge *profile, const HalfEdge *lateral);

// For each of swept_count pieces from profile: on a spline side face its four half-edges lose
// their parameter curves and go to param_curve_half_edges; otherwise the profile and outgoing
// lateral edges go to edges and their vertices to vertices.
void sweep_collect_piece_lists(HalfEdge *profile, int swept_count, ObjectList *edges, ObjectList *vertices,
                               ObjectList *param_curve_half_edges);

// The face moved by the path's translation (last end minus first start, carried by
// path_to_profile): its surface replaced by a moved copy, the points of its vertex loops moved,
// parameter curves remade on a spline surface, its cached boxes dropped.
void sweep_translate_profile_face(Face *face, const HalfEdge *first_path, const HalfEdge *last_path,
                                  const Transform *path_to_profile);
