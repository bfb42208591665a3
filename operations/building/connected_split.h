#pragma once
// Regrouping a body's faces after topology edits: every set of faces joined through edges or
// shared vertices gets a shell of its own, every outer shell a region of its own, and each cavity
// shell goes into the region of the outer shell around it. Every change is logged.

class Body;
class Face;
class ObjectList;
class Shell;

// How far below the low corner of a shell's box its outside test point lies, on each axis.
constexpr double SPLIT_TEST_POINT_OFFSET = 1.0e-2;

// Splits every shell of every region into connected shells, each new chain right after its shell.
void split_shells_into_connected(Body *body);
// Splits every region of two or more shells into one region per outer shell, the cavity shells
// going with the outer shell containing them; raises 4024 when such a region has no outer shell.
void split_regions_into_connected(Body *body);
// The faces not connected to the shell's first face leave it for new shells, each new shell split
// again in turn; the head of the chain of new shells (the last made), or null.
Shell *split_shell_connected(Shell *shell);
// Adds the face and every face of a loop reached from it through partner rings and the edges
// meeting at its loops' vertices.
void collect_connected_faces(Face *face, ObjectList *faces);
// 1 when a single-sided face of the shell has a half-edge without partner on a real edge (one with
// a curve or with two distinct vertices), else 0.
int shell_is_open(Shell *shell);
