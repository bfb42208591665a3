#pragma once
// Which way a closed shell faces, and turning one that faces inward over. A closed shell made by
// joining pieces (stitching sheets, a profile swept against its normal) can enclose its solid
// inside out; the booleans and point containment need it facing outward.

class Shell;

// How far beyond the shell's box, in box diagonals, the point tested lies.
constexpr double SHELL_ORIENTATION_REACH = 1.0;

// True when a point beyond the shell's box classifies as outside the shell. Raises the errors of
// point containment.
bool shell_faces_outward(Shell *shell);
// Every half-edge of the shell's single-sided faces has an edge whose uses alternate in sense round
// it: one use each way, or where solids touch along an edge two or more each way, in turn.
bool shell_is_closed(const Shell *shell);
// Every face of the shell turned over (face_reverse).
void shell_turn_over(Shell *shell);
// A closed shell (every edge used once each way by single-sided faces) that faces inward has every
// face turned over; true when it was. An open shell is left as it is.
bool shell_turn_outward(Shell *shell);
