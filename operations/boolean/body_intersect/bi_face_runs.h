#pragma once
// Body intersection runs over chosen faces rather than whole bodies: a run begins with an empty
// wire body, any pairs of faces are intersected into it, and the run is finished as the body
// intersection finishes its own (coincident pairs' codes, linking, no hit left behind). One run
// is under way at a time; a run left unfinished by an error is cleared by the next one to begin.

class Body;
class Face;
class TraceOption;
struct Box3;
struct Transform;

// Level 30: the entry of each run's steps; 35: the wire body's graph after the pairing.
extern TraceOption trace_bi_face_runs;

// A new empty wire body placed by t (the identity for null) becomes the run's result body; the
// point and face pairs are emptied.
void bi_collect_begin(const Transform *t);
// Finishes the run with A's faces placed by t: the result body, or null (the body lost) when it
// holds no wire. The face pairs are emptied.
Body *bi_collect_finish(Transform *t);
// One run over the pair of a (placed by ta, its box a_box) and b: the wire body of their
// intersection edges placed by result_t, or null.
Body *bi_intersect_face_pair(Face *a, Transform *ta, Face *b, const Transform *result_t, const Box3 &a_box);
