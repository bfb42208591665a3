#pragma once
// Dissolving face groups: every face of a shell ends up in the shell's own face list, in shell
// order (its own faces, then each group's subtree depth first), and the groups are lost. Moving
// faces between shells or splitting shells flattens first, so that a face has one list to leave.

class Body;
class FaceGroup;
class Region;
class Shell;

// 0 when the shell has no groups, else 1.
int shell_flatten_groups(Shell *shell);
void region_flatten_groups(Region *region);
void body_flatten_groups(Body *body);
// Dissolves the group's child groups into its own face list, each face taking the group.
void face_group_flatten(FaceGroup *group);
