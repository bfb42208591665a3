#pragma once
// The driver behind every sweep: it prepares the profile, checks the arguments against each
// other, sweeps every loop of the profile along every segment of the path and tidies the result.

#include "runtime/values/vector_types.h"

class Body;
class Face;
class HalfEdge;
class Loop;
class ObjectList;
class SurfaceDef;
class TraceOption;

// Levels 10 (calls), 20 (loops and segments), 30 (arguments), 40 (details).
extern TraceOption trace_sweep_driver;

inline constexpr double k_sweep_zero = 0.0;
inline constexpr double k_sweep_one = 1.0;
inline constexpr double k_sweep_half = 0.5;
inline constexpr double k_sweep_full_turn = 6.283185307179586476925286766559;
// Draft angles lie strictly between these (radians).
inline constexpr double k_sweep_draft_min = -1.5707963267948966192313216916398;
inline constexpr double k_sweep_draft_max = 1.5707963267948966192313216916398;
// The names of the options the sweep reads and does not register: merging coincident edges and
// vertices afterwards, and trimming the faces' surfaces.
inline constexpr const char *SWEEP_MERGE_OPTION_NAME = "sweep_merge";
inline constexpr const char *SWEEP_TRIM_SURFACES_OPTION_NAME = "sweep_trim_surfaces";

// Sweeps the profile (a half-edge of a face's loop or of a wire) along the path (the first
// half-edge of a wire). side chooses the face of a double-sided profile face; draft_angle may be
// null (no draft); mode 1 translates the profile. Returns 1, or 0 when a step reports failure
// without raising; argument faults raise (300010, 300013, 300015, 300016, 300017, 300001, 300022,
// 300029) and the steps' errors pass through.
int sweep_profile(HalfEdge *profile, int side, HalfEdge *path, const SurfaceDef *end_surface,
                  const double *draft_angle, int draft_option, int mode, double path_measure);

// The profile made ready to sweep: a wire's open chain made to start at its first half-edge, a
// double-sided face replaced by its two one-sided faces (the profile on the one side chooses).
void sweep_prepare_profile(HalfEdge **profile, int side, ObjectList *new_half_edges, ObjectList *old_half_edges);

// 1 for a loop of one half-edge without curve at one vertex.
int sweep_is_vertex_loop(const Loop *loop);
// Drops the cached boxes of the face, its owners, its loops and their edges.
void sweep_clear_face_boxes(Face *face);
// A wire body becomes a body of one face without surface, one loop per wire.
void sweep_wire_body_to_face(Body *body);
// For an open chain starting at first, the straight closing half-edge from its end to its start,
// in first's loop; null when the chain is closed.
HalfEdge *sweep_close_open_profile(HalfEdge *first);
// Takes the face out of the model: out of its shell's list, its first loop's half-edges out of
// their partner rings and off their edges' vertices. The caller then deletes it.
void sweep_remove_face(Face *face);
// Tells the attributes of the face and of its half-edges that they were moved (by nothing).
void sweep_notify_face_attributes(Face *face);
// Unlinks the half-edge from its neighbours, its partner ring, its edge and its owner, and deletes
// it.
void sweep_remove_half_edge(HalfEdge *half_edge);
// Turns the ring round: every half-edge's sense and parameter curve reversed, next and previous
// swapped.
void sweep_reverse_ring(HalfEdge *first);
