#pragma once
// The shared-definition table: numbers the definitions of one model file, so that each is written
// once and referred to by its number afterwards. It holds one reference on each item; the drivers
// reset it before and after every file.

class SharedDef;

// Gives back every reference and empties the table.
void def_table_reset();
// The index of that very definition, or -1.
int def_table_find(const SharedDef *def);
// Appends def (null reserves a number) taking a reference; returns its index.
int def_table_add(SharedDef *def);
// The item, or null for an index outside the table.
SharedDef *def_table_get(int index);
// Stores def at index (index == count appends); 0 for an index outside 0 to count.
int def_table_set(int index, SharedDef *def);
int def_table_count();

// Resets the table when made and again when it goes, errors included.
class DefTableScope {
 public:
  DefTableScope() { def_table_reset(); }
  ~DefTableScope() { def_table_reset(); }
  DefTableScope(const DefTableScope &) = delete;
  DefTableScope &operator=(const DefTableScope &) = delete;
};
