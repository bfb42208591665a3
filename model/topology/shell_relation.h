#pragma once
// ShellRelation: the relation of one shell to the other body of an intersection, handed from the
// body intersection to the boolean stage in a DataAttribute.

class Shell;
class Region;

// The relation of a shell (or a half-edge's face) to the other body.
enum ShellRelationCode : int {
  SHELL_RELATION_UNSET = 0,
  SHELL_RELATION_FIRST_SIDE = 1,  // 1 and 2: the two sides relative to the other body
  SHELL_RELATION_SECOND_SIDE = 2,
  SHELL_RELATION_COINCIDENT_OPPOSITE = 3,  // 3 and 4: a coincident pair of opposite or same orientation
  SHELL_RELATION_COINCIDENT_SAME = 4,
  SHELL_RELATION_CROSSING_FIRST = 5,  // 5 and 6: taken over from the intersection's relation codes
  SHELL_RELATION_CROSSING_SECOND = 6,
};
constexpr int SHELL_RELATION_COUNT = 7;

// The printed name of a relation code; a fixed text for one out of range.
const char *shell_relation_name(int relation);

struct ShellRelation {
  ShellRelation *next;
  Shell *shell;
  int flag;  // 0: a shell of the first body of the intersection; 1: of the second
  Shell *other_shell;
  int relation;  // a ShellRelationCode
};

// Fills record; relation 0 becomes 1 when other_shell is given.
void data_item_init(ShellRelation *record, ShellRelation *next, Shell *shell, int flag, Shell *other_shell, int relation);
// The same with other_shell the first shell of region (null without a region); 0 becomes 1 with a
// region.
void data_item_init_from_owner(ShellRelation *record, ShellRelation *next, Shell *shell, int flag, Region *region,
                               int relation);
