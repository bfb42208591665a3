#pragma once
// DebugList: the debug numbering of one class's objects. Every object is named by its class and
// its number within the class, and a printed reference numbers the object it names, so printing
// a graph prints each reachable object once, class by class, with a summary of counts and bytes.
// The lists live from a class's first numbered object until debug_lists_clear.

#include <cstdio>

#include "model/objects/object_list.h"

class ModelObject;
class NamedOption;

class DebugList {
 public:
  // Appended to g_debug_lists; *owner is set to the new list. name is copied (null allowed: the
  // first object's type name stands in; an empty name hides the objects from printing).
  DebugList(DebugList **owner, const char *name);
  // Clears the owner cell, unlinks the list and gives its numbering back.
  virtual ~DebugList();
  DebugList(const DebugList &) = delete;
  DebugList &operator=(const DebugList &) = delete;

  // The sum of object_size over the listed objects.
  virtual int total_size();
  // Prints one object (its debug_print).
  virtual void print_object(ModelObject *object, FILE *stream);

  // The object's number, adding it when add is set; -1 when it has none.
  int index(ModelObject *object, int add);
  int count() const;
  ModelObject *get(int i);
  // Prints the objects numbered since the last call (a null stream prints nothing but still
  // walks them); 1 when there were any.
  int print_pending(FILE *stream);

  DebugList *next = nullptr;
  DebugList **owner = nullptr;
  char *name = nullptr;
  ObjectList objects;
  int printed = 0;
};

// Every list, in creation order.
extern DebugList *g_debug_lists;
// 1 while a whole graph is printed: references printed by flag number their objects.
extern int g_debug_follow;
// Printed references show the object's pointer too; on at load.
extern NamedOption opt_debug_show_pointers;

// Prints the object and everything its printed references lead to, then the summary, then
// forgets every number. Nothing when either argument is null.
void debug_print_graph(ModelObject *object, FILE *stream);
// The same for every live object of the list, in one numbering: shared objects print once.
void debug_print_graphs(ObjectList *roots, FILE *stream);
// The same walk printing only the summary.
void debug_count_graph(ModelObject *object, FILE *stream);
// Prints every numbered object not yet printed, without following references, then the summary;
// the numbers stay.
void debug_print_listed(FILE *stream);
// Passes over all lists until one prints nothing.
void debug_print_pending(FILE *stream);
void debug_print_summary(FILE *stream);
// Destroys every list.
void debug_lists_clear();
