#pragma once
// The crossings of intersection curves with a face's boundary: the edges of the face's loops are
// intersected with a cutting surface that meets them where each curve crosses the boundary.

class CurveSurfaceHit;
class Face;
class SurfaceDef;
struct Box3;
struct SurfaceIntersection;
struct Transform;

// One record's crossings, along its curve. Made here on the heap; the caller owns the list.
struct CurveSurfaceHitHolder {
  CurveSurfaceHitHolder *next;
  CurveSurfaceHit *first;  // null until the edge intersection fills it
};

// The edge-face intersection: every loop of the face (under t) against the cutter inside the
// search box, along the records, into the holders. Installed by the curve interrogation layer,
// which holds the edge-face intersection; the default records nothing, so that until then every
// holder stays empty.
using BodyWiresFaceIntersect = void (*)(Face *face, const Transform *t, const SurfaceDef *cutter,
                                        SurfaceIntersection *records,
                                        CurveSurfaceHitHolder *holders, const Box3 *search_box);
extern BodyWiresFaceIntersect g_body_wires_face_intersect;

// With a cutter: every record at once, one holder each pushed onto *holders (so in reverse record
// order), inside the union of the records' curve boxes within the face box; answers null. Without
// one: the first record is taken off the list (its link cleared) into one new holder, which
// becomes *holders; a record with a curve is cut by the wall surface through its curve on the face
// surface, inside the curve's box within the face box; answers the rest of the list. Null for no
// records.
SurfaceIntersection *face_boundary_intersect_records(Face *face, const Transform *t,
                                                     const SurfaceDef *face_surface,
                                                     SurfaceIntersection *records,
                                                     CurveSurfaceHitHolder **holders,
                                                     const SurfaceDef *cutter);
