/*
 * Keeps the options in a singly linked list ordered by option_name_compare, which registration and
 * lookup both use, so a change to that order affects both. A constructor sets the kind and value,
 * then links the record itself; the list does not own records. The name and any text are heap
 * copies that the destructor frees.
 */
#include "runtime/settings/named_option.h"

#include <cstdlib>
#include <cstring>

namespace {

// Constant-initialised, so the list exists before any module's static constructor runs.
NamedOption *g_option_list = nullptr;

constexpr const char *OPTION_TRUE_WORD = "on";
constexpr const char *OPTION_FALSE_WORD = "off";
constexpr const char *OPTION_NULL_TEXT = "(null)";

char *copy_text(const char *text) { return text != nullptr ? strdup(text) : nullptr; }

signed char lower_signed(char c) {
  // Bytes above 127 turn negative, so 0xE9 becomes -23 and sorts before every ASCII character.
  return static_cast<signed char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
}

}  // namespace

// Stored "verb#ose" accepts "verb", "verbo" and "verbose", but not "ver", which ends before the
// mark. Marks at the same place on both sides cancel, so "ab#cd" against "ab#c" compares in full
// and gives -1.
int option_name_compare(const char *stored, const char *given) {
  bool stored_open = false;  // a '#' on the stored side: the given name may stop here
  bool given_open = false;   // a '#' on the given side: the stored name may stop here
  for (;;) {
    char s = *stored++;
    char g = *given++;
    // Every step advances a pointer over a terminated string, so the loops end.
    while (s == '#') {
      if (given_open) {
        given_open = false;
      } else {
        stored_open = true;
      }
      s = *stored++;
    }
    while (g == '#') {
      if (stored_open) {
        stored_open = false;
      } else {
        given_open = true;
      }
      g = *given++;
    }
    if (s == '\0') return (g == '\0' || given_open) ? 0 : 1;
    // The end sorts last so that a search for "verb" gets -1 from "verbatim" and goes on to
    // "verb#ose" instead of stopping early.
    if (g == '\0') return stored_open ? 0 : -1;
    signed char ls = lower_signed(s);
    signed char lg = lower_signed(g);
    if (ls < lg) return -1;
    if (ls > lg) return 1;
  }
}

void option_register(NamedOption *option, const char *name) {
  if (name == nullptr) name = "";
  // link addresses the pointer to be changed, so inserting at the head needs no separate case.
  NamedOption **link = &g_option_list;
  for (; *link != nullptr; link = &(*link)->next) {
    if (*link == option) return;
    // Before equal names, so the newest of them is the one found.
    if (option_name_compare((*link)->name, name) >= 0) break;
  }
  option->name = strdup(name);
  option->next = *link;
  *link = option;
}

NamedOption::NamedOption(const char *option_name, int value)
    : kind(value == 0 || value == 1 ? OPTION_BOOLEAN : OPTION_INTEGER), int_value(value) {
  option_register(this, option_name);
}

NamedOption::NamedOption(const char *option_name, double value)
    : kind(OPTION_DOUBLE), double_value(value) {
  option_register(this, option_name);
}

NamedOption::NamedOption(const char *option_name, const char *text)
    : kind(OPTION_STRING), string_value(copy_text(text)) {
  option_register(this, option_name);
}

NamedOption::~NamedOption() {
  // Unlinking comes before the name is freed, because later searches read the name of each record
  // they pass.
  for (NamedOption **link = &g_option_list; *link != nullptr; link = &(*link)->next) {
    if (*link == this) {
      *link = next;
      break;
    }
  }
  next = nullptr;
  if (kind == OPTION_STRING) {
    std::free(string_value);
    string_value = nullptr;
  }
  std::free(name);
  name = nullptr;
}

// After set_int(5), set_int(1) leaves an integer option: is_on() stays false and print_value
// writes "1", not "on".
int NamedOption::set_int(int value) {
  if (kind != OPTION_BOOLEAN && kind != OPTION_INTEGER) return kind;
  int_value = value;
  // Once an integer, always an integer: a later 0 or 1 does not make it a switch again.
  if (value != 0 && value != 1) kind = OPTION_INTEGER;
  return value;
}

void NamedOption::set_double(double value) {
  if (kind == OPTION_DOUBLE) double_value = value;
}

int NamedOption::set_string(const char *text) {
  if (kind != OPTION_STRING) return 0;
  // The copy is made before the old text is freed, so text may point into string_value itself.
  char *copy = copy_text(text);
  std::free(string_value);
  string_value = copy;
  return 1;
}

void NamedOption::print_value(FILE *stream) const {
  if (stream == nullptr) return;
  switch (kind) {
    case OPTION_BOOLEAN:
      std::fputs(int_value != 0 ? OPTION_TRUE_WORD : OPTION_FALSE_WORD, stream);
      break;
    case OPTION_INTEGER:
      std::fprintf(stream, "%d", int_value);
      break;
    case OPTION_DOUBLE:
      // Fourteen digits print 0.1 as "0.1"; seventeen would show its binary rounding.
      std::fprintf(stream, "%.14g", double_value);
      break;
    case OPTION_STRING:
      std::fputs(string_value != nullptr ? string_value : OPTION_NULL_TEXT, stream);
      break;
    default:
      break;
  }
}

NamedOption *option_first() { return g_option_list; }

NamedOption *option_find(const char *name) {
  if (name == nullptr) return nullptr;
  for (NamedOption *option = g_option_list; option != nullptr; option = option->next) {
    int order = option_name_compare(option->name, name);
    if (order == 0) return option;
    // The list is sorted, so no later name can match.
    if (order > 0) return nullptr;
  }
  return nullptr;
}
