#pragma once
// Gathering the meshes of a body, region or shell into one handle, and handing out a copy of one
// face's mesh. The faces keep their own meshes: the gathered handle holds copies whose vertices
// are shared with them. With boundary merging, neighbouring faces' copies meet on the same
// vertices along their common edges (the points the faces across an edge placed on it are put
// into each border, and border vertices standing together are welded into one), so a closed
// shell gives a mesh closed by vertex identity: one that still does not close (every face
// faceted, vertex merging on) is refused rather than handed out. Without it each face keeps its
// own border vertices, standing at the points its edges share with the faces across them: such a
// mesh is closed only by position, and only where no face adds border points of its own along an
// edge (a face on a curved surface may, where its cells meet the edge).

#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

class Body;
class Face;
class MeshHandle;
class Region;
class Shell;

extern "C" {
// *out := a new handle (null when none could be made) holding the copies of every face below the
// entity, and 1; 0 with *out untouched for one with nothing below it, or for an entity null or of
// another class (facet_last_error: its argument-check code). A handle
// without a mesh when no face below has been faceted. 0 on a kernel error raised below, and 0
// (MSG_FACET_TRIANGULATION_FAILED) with boundary merging when a closed shell's mesh stays open.
int facet_body_mesh(Body *body, MeshHandle **out, int with_boundary);
int facet_region_mesh(Region *region, MeshHandle **out, int with_boundary);
int facet_shell_mesh(Shell *shell, MeshHandle **out, int with_boundary);
// *out := a copy of the face's mesh handle and 1; null and 0 for a null face or one without mesh.
int facet_face_mesh_entry(Face *face, MeshHandle **out, int with_boundary);
}

KERNEL_EXPORT_END
