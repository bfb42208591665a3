#pragma once
// Unhooking topology for deletion: upwards from a loop or a face through the face groups, the shell
// and the region to the body, every level drops its cached box and every owner left empty is
// taken out of its list and lost. Every change is logged, so the removal rolls back with the step.

class FaceGroup;
class Face;
class Loop;
class Region;
class Shell;

// Takes loop out of face's list of loops, leaving the loop's own links and every box as they
// were; false (and no change) when the face does not list it.
bool face_unlink_loop(Face *face, Loop *loop);
// Drops the boxes above the loop, then takes the loop out of its face's list and loses it.
void unhook_loop(Loop *loop);
// Drops the face's box and its owners'; a face without loops is taken out and lost.
void unhook_face(Face *face);
// unhook_face for each of the faces, which all have no loops (a face listed twice counts once),
// with one walk of each face list they are in.
void unhook_empty_faces(Face *const *faces, int count);
// Up the group's parent chain: drops each box, takes out and loses each group left without faces
// and children; then unhook_shell.
void unhook_face_group(FaceGroup *group, Shell *shell);
// Drops the box; an empty shell is taken out and lost; then unhook_region.
void unhook_shell(Shell *shell);
// Drops the box; a region without shells is taken out and lost; then drops the body's box.
void unhook_region(Region *region);
