/*
 * Numbers objects per class and prints them by draining those numberings like queues. Each class
 * has a cell pointing to its DebugList, made on demand by debug_list_index, and the lists are
 * chained from g_debug_lists. Printing an object can number others, which land behind the printed
 * counter of their own list and are picked up later. debug_walk_graph runs the whole cycle: clear,
 * number the roots, print until nothing is pending, summarise, clear again.
 */
#include "model/objects/debug_list.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "model/objects/model_object.h"
#include "runtime/settings/named_option.h"

DebugList *g_debug_lists = nullptr;
int g_debug_follow = 0;
NamedOption opt_debug_show_pointers("debug_show_point#ers", 1);

static char *debug_copy_name(const char *name) {
  if (name == nullptr) return nullptr;
  const std::size_t length = std::strlen(name);
  char *copy = static_cast<char *>(std::malloc(length + 1));
  if (copy != nullptr) std::memcpy(copy, name, length + 1);
  return copy;
}

DebugList::DebugList(DebugList **owner_cell, const char *list_name)
    : owner(owner_cell), name(debug_copy_name(list_name)) {
  // Walking the address of each next pointer lets an append to an empty chain and to a filled one
  // be the same assignment.
  DebugList **link = &g_debug_lists;
  while (*link != nullptr) link = &(*link)->next;
  *link = this;
  if (owner != nullptr) *owner = this;
}

DebugList::~DebugList() {
  // Resetting the cell makes the next debug_list_index call create a new list instead of using the
  // destroyed one. A cell that already points to another list is left alone.
  if (owner != nullptr && *owner == this) *owner = nullptr;
  std::free(name);
  for (DebugList **link = &g_debug_lists; *link != nullptr; link = &(*link)->next) {
    if (*link == this) {
      *link = next;
      break;
    }
  }
}

int DebugList::total_size() {
  int total = 0;
  const int n = objects.count();
  for (int i = 0; i < n; ++i) {
    // OBJECT_LIST_REMOVED is a marker and not an object, so no method may be called through it.
    ModelObject *object = objects.get(i);
    if (object != nullptr && object != OBJECT_LIST_REMOVED) total += object->object_size();
  }
  return total;
}

void DebugList::print_object(ModelObject *object, FILE *stream) { object->debug_print(stream); }

int DebugList::index(ModelObject *object, int add) { return objects.add_or_find(object, add); }

int DebugList::count() const { return objects.count(); }

ModelObject *DebugList::get(int i) { return objects.get(i); }

// The name a heading or summary line shows: the list's own, else the type name of its first
// object.
static const char *debug_list_shown_name(DebugList *list) {
  if (list->name != nullptr && list->name[0] != '\0') return list->name;
  ModelObject *first = list->get(0);
  return first != nullptr && first != OBJECT_LIST_REMOVED ? first->type_name() : "object";
}

static void debug_print_cased(const char *text, bool upper, FILE *stream) {
  for (const char *c = text; *c != '\0'; ++c) {
    // toupper and tolower are defined only for unsigned char values and EOF, so a plain negative
    // char must be converted first.
    const int letter = static_cast<unsigned char>(*c);
    std::fputc(upper ? std::toupper(letter) : std::tolower(letter), stream);
  }
}

int DebugList::print_pending(FILE *stream) {
  // The result has to be 0 here: a hidden list never advances printed, and reporting work would
  // keep debug_print_pending looping forever.
  if (name != nullptr && name[0] == '\0') return 0;
  if (get(printed) == nullptr) return 0;
  if (stream != nullptr) {
    std::fprintf(stream, "==== ");
    debug_print_cased(debug_list_shown_name(this), true, stream);
    std::fprintf(stream, " ====\n");
  }
  // Printing numbers the objects the printed references name, so the list may grow while it is
  // walked; each object is numbered once, so the walk ends with the graph.
  for (ModelObject *object = get(printed); object != nullptr; object = get(printed)) {
    // Advanced before the removed entry test, otherwise the continue would fetch the same entry
    // again.
    ++printed;
    if (object == OBJECT_LIST_REMOVED) continue;
    print_object(object, stream);
    if (stream != nullptr) std::fprintf(stream, "----\n");
  }
  return 1;
}

// Looking up with add 0 gives -1 without creating a list, so plain references leave no empty lists
// in the summary.
int debug_list_index(DebugList **cell, const char *class_name, ModelObject *object, int add) {
  if (*cell == nullptr) {
    if (add == 0) return -1;
    // The constructor stores the new list in *cell, which the return line then reads.
    new DebugList(cell, class_name);
  }
  return (*cell)->index(object, add);
}

void debug_print_pending(FILE *stream) {
  // A pass that prints something prints at least one newly numbered object, and every object is
  // numbered once: the passes end when the graph is exhausted.
  bool printed_any = true;
  // More than one pass is needed when a later list numbers an object of an earlier one. If list 2
  // queues an object in list 1, list 1 has already been visited and prints it on the next pass.
  // Lists created during a pass are appended and so still reached in it.
  while (printed_any) {
    printed_any = false;
    for (DebugList *list = g_debug_lists; list != nullptr; list = list->next) {
      if (list->print_pending(stream) != 0) printed_any = true;
    }
  }
}

void debug_print_summary(FILE *stream) {
  if (stream == nullptr) return;
  int total = 0;
  std::fprintf(stream, "==== SUMMARY ====\n");
  for (DebugList *list = g_debug_lists; list != nullptr; list = list->next) {
    const int n = list->count();
    const int size = list->total_size();
    total += size;
    std::fprintf(stream, "%d ", n);
    // A list with an empty name is hidden from printing but still counted here, under its first
    // object's type name.
    debug_print_cased(debug_list_shown_name(list), false, stream);
    std::fprintf(stream, " %s, %d bytes\n", n == 1 ? "object" : "objects", size);
  }
  std::fprintf(stream, "total %d bytes\n", total);
}

void debug_lists_clear() {
  // Each destructor unlinks its list from the head.
  while (g_debug_lists != nullptr) delete g_debug_lists;
}

// Numbers the roots, prints what they lead to and the summary, and forgets the numbering.
template <class NumberRoots>
static void debug_walk_graph(NumberRoots &&number_roots, FILE *print_stream, FILE *summary_stream) {
  // Numbers left from earlier printing are dropped first, so that numbering and the summary cover
  // this graph alone.
  debug_lists_clear();
  number_roots();
  // The previous flag is put back after the walk.
  const int follow = g_debug_follow;
  g_debug_follow = 1;
  debug_print_pending(print_stream);
  debug_print_summary(summary_stream);
  g_debug_follow = follow;
  debug_lists_clear();
}

static void debug_walk_graph(ModelObject *object, FILE *print_stream, FILE *summary_stream) {
  // The lambda matches only the template, so this call does not come back to this overload.
  debug_walk_graph([object] { object->debug_index(1); }, print_stream, summary_stream);
}

void debug_print_graphs(ObjectList *roots, FILE *stream) {
  if (roots == nullptr || stream == nullptr) return;
  debug_walk_graph(
      [roots] {
        const int n = roots->count();
        for (int i = 0; i < n; ++i) {
          ModelObject *object = roots->get(i);
          if (object != nullptr && object != OBJECT_LIST_REMOVED) object->debug_index(1);
        }
      },
      stream, stream);
}

void debug_print_graph(ModelObject *object, FILE *stream) {
  if (object == nullptr || stream == nullptr) return;
  debug_walk_graph(object, stream, stream);
}

void debug_count_graph(ModelObject *object, FILE *stream) {
  if (object == nullptr || stream == nullptr) return;
  // With a null print stream each object's debug_print still runs and numbers what it refers to,
  // which is how the count reaches the whole graph.
  debug_walk_graph(object, nullptr, stream);
}

void debug_print_listed(FILE *stream) {
  // Fields printed by flag now number nothing new. Fields that pass a fixed add of 1 still do, and
  // those objects are printed in the same run. The flag stays 0 afterwards.
  g_debug_follow = 0;
  debug_print_pending(stream);
  debug_print_summary(stream);
}
