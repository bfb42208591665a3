#pragma once
// Imprinting on a face the iso line of its surface through the general imprint: a temporary body
// of one planar disc holding the line and covering the face is intersected with the face, the
// intersection edges are imprinted into the face, and the imprint's attributes and the disc go
// again. Only iso lines whose sheet is a plane (straight lines, and circles in planes normal to the
// surface) can be imprinted so. The traces print under the edge split's option (level 20: the
// arguments and progress; 30: the disc).

class Body;
class Face;
class ObjectList;
class SurfaceDef;
struct Box3;

// The disc's radius over the face box's diagonal: from its centre on the sheet, the foot of the
// box's centre, a disc of the diagonal covers the whole box.
constexpr double k_iso_disc_radius_factor = 1.0;

// Imprints the face's iso line at fraction t of its surface's range (constant u when along_u is
// non-zero; the fraction as for face_split_at_iso_param). 304001 when no sheet stands on the
// line, 304002 when the sheet is not a plane; a line that misses the face changes nothing.
void face_imprint_iso_line(int along_u, double t, Face *face);

// A new body of one face: the disc on the plane sheet of the surface's iso line, covering box.
// 304001 or 304002 as above.
Body *iso_cutting_disc_body(int along_u, double t, const SurfaceDef *surface, const Box3 &box);

// Clears the imprint's pair, ring and vertex attributes from each listed edge and its twin, losing
// an edge left without half-edge; attributes already gone are skipped. Deletes the list.
void imprint_attributes_clear(ObjectList *edges);
