#pragma once
// Discarding the facets of a whole body, region or shell, level by level down to its faces.

class Body;
class Face;
class Region;
class Shell;

// 0 for null; otherwise the next level on every child (regions, shells, faces in shell order)
// and 1.
int facet_discard_body(Body *body);
int facet_discard_region(Region *region);
int facet_discard_shell(Shell *shell);
// 0 for null; otherwise the face's facets are discarded and 1.
int facet_discard_face_entry(Face *face);
