#pragma once
// Split positions of a face's cell tree in model deviation (of a trimmed face's, across its
// closed directions only). A cell side is split in the middle only when the surface asks for a
// power of two: where the needed number of cells along a direction lies between two, halving
// overshoots by up to twice in each direction. The face is given a lattice in each direction
// whose spacing is estimated from the surface's bending at the deviation, and a side spanning
// several lattice steps is split at the lattice line nearest its middle; refinement below one
// step halves again. The split of a side depends on its two ends only, so a side shared by two
// cells is split alike from both, and cells stay rectangles.

struct FctLattice {
  double origin[2];
  double step[2];
  double per_step[2];  // 1 / step
  int steps[2];  // lattice steps across the box per direction; below 3 the middle is used
};

// The lattice of the face being tessellated, its steps 0 while none is set.
extern FctLattice g_fct_lattice;

// Estimates the lattice of the current face (g_fct_face) at its model deviation.
void fct_lattice_plan();
void fct_lattice_clear();
// Splits along the axis are made in the middle again.
void fct_lattice_drop(int axis);
// The split coordinate between a and b along direction axis (0 u, 1 v).
double fct_lattice_split(int axis, double a, double b);
