#pragma once
// Named options: switches and settings registered at load in one list sorted by name; a '#' in a
// name marks how far it may be abbreviated.

#include <cstdio>

enum NamedOptionKind : int {
  OPTION_BOOLEAN = 0,
  OPTION_INTEGER = 1,
  OPTION_DOUBLE = 2,
  OPTION_STRING = 3,
};

class NamedOption {
 public:
  NamedOption(const char *name, int value);  // boolean for 0 or 1, else integer
  NamedOption(const char *name, double value);
  NamedOption(const char *name, const char *text);  // text copied; null allowed
  ~NamedOption();
  NamedOption(const NamedOption &) = delete;
  NamedOption &operator=(const NamedOption &) = delete;

  // Boolean or integer: stores value (an integer option from then on unless it is 0 or 1) and
  // returns it. Double or string: changes nothing and returns the kind.
  int set_int(int value);
  // Double only; other kinds are left alone.
  void set_double(double value);
  // String only: replaces the text with a copy (null allowed) and returns 1; 0 for other kinds.
  int set_string(const char *text);
  void print_value(FILE *stream) const;

  // On only while the kind is boolean and the value non-zero.
  bool is_on() const { return kind == OPTION_BOOLEAN && int_value != 0; }

  NamedOption *next = nullptr;
  char *name = nullptr;
  int kind = OPTION_BOOLEAN;
  int int_value = 0;
  double double_value = 0.0;
  char *string_value = nullptr;
};

// Links option into the list under a heap copy of name, newest first among equal names; does
// nothing when this very record is already registered. The constructors' work, callable again.
void option_register(NamedOption *option, const char *name);

NamedOption *option_first();
// The newest option whose registered name accepts name, or null.
NamedOption *option_find(const char *name);
// -1, 0 or 1. A '#' on either side makes the rest of that side optional; letters compare in lower
// case, other characters as signed bytes; the end of a name sorts after every character.
int option_name_compare(const char *stored, const char *given);
