#pragma once
// Discarding the facets of a whole body, region or shell, level by level down to its faces.

#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

class Body;
class Face;
class Region;
class Shell;

// The facets of every face of the body discarded, inside the kernel: an error raised here goes
// on to the caller's frame.
void facet_discard_body_faces(Body *body);

// The host's forms, exported: 0 for a kernel error raised below, or for an entity null or of another
// class (its argument-check code), facet_last_error keeping the code; otherwise the next level on
// every child (regions, shells, faces in shell order) and 1.
extern "C" {
int facet_discard_body(Body *body);
int facet_discard_region(Region *region);
int facet_discard_shell(Shell *shell);
// The face's facets discarded, and 1.
int facet_discard_face_entry(Face *face);
}

KERNEL_EXPORT_END
