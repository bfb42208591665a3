/*
 * Fills shell relation records and names their codes for printing. Both fill functions write every
 * field of the record, so it needs no clearing beforehand.
 */
#include "model/topology/shell_relation.h"

#include "model/topology/region.h"

const char *shell_relation_name(int relation) {
  static const char *const names[SHELL_RELATION_COUNT] = {"unset",           "first side",     "second side",
                                                          "coincident opposite", "coincident same", "crossing first",
                                                          "crossing second"};
  // Codes 0 to 6 index the table; -1 and 7 get the fixed text.
  if (relation < 0 || relation >= SHELL_RELATION_COUNT) return "bad relation";
  return names[relation];
}

void data_item_init(ShellRelation *record, ShellRelation *next, Shell *shell, int flag, Shell *other_shell, int relation) {
  record->next = next;
  record->shell = shell;
  record->flag = flag;
  record->other_shell = other_shell;
  // Relation 0 with another shell is stored as 1, while 0 without one stays 0 and a code such as 4
  // is kept.
  record->relation = relation == SHELL_RELATION_UNSET && other_shell != nullptr ? SHELL_RELATION_FIRST_SIDE : relation;
}

void data_item_init_from_owner(ShellRelation *record, ShellRelation *next, Shell *shell, int flag, Region *region,
                               int relation) {
  data_item_init(record, next, shell, flag, region == nullptr ? nullptr : region->first_shell, relation);
  // Covers a region whose first shell is null: the call above then leaves 0, and the region alone
  // makes it 1.
  if (region != nullptr && record->relation == SHELL_RELATION_UNSET) record->relation = SHELL_RELATION_FIRST_SIDE;
}
