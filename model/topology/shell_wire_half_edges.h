#pragma once
// The wire half-edges a shell owns: edges of a sheet or wire that hang off the shell's faces
// without bounding any of them.

class ObjectList;
class Shell;

// Lists once each every wire half-edge the shell owns that is reached from the vertices of its
// faces' loops, then from those half-edges' unpartnered neighbours, until no new one turns up.
void shell_wire_half_edges(ObjectList &list, Shell *shell);
