#pragma once
// The box pairing of body intersection: every face of A is tried against the faces of B whose
// boxes overlap its own, A-major, skipping a face as soon as one enclosing box (body, shell, face
// group) fails, so that no pair is visited twice.
class Body;
class Face;
struct Box3;
struct Transform;

// The work for one overlapping pair: the face of A placed by ta (null: identity), the face of B
// placed by tb, and the intersection of the two face boxes in B's frame.
using BiFacePairVisit = void (*)(Face *a, Transform *ta, Face *b, Transform *tb, Box3 *box);

// Calls visit for every pair of a face of a (placed into b's frame by t, null: identity) and a
// face of b whose boxes overlap, with tb null.
void bi_pair_faces(Body *a, Transform *t, Body *b, BiFacePairVisit visit);

// One step of the walk on its own: visit for the face of A (its box a_box, under ta) and the face
// of B when B's face box overlaps a_box, with the intersection of the two boxes.
void bi_pair_face_b(Face *a, const Box3 &a_box, Transform *ta, Face *b, BiFacePairVisit visit);
