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
  NamedOption(const char *name, const char *text);
  ~NamedOption();
  NamedOption(const NamedOption &) = delete;
  NamedOption &operator=(const NamedOption &) = delete;

  int set_int(int value);
  void set_double(double value);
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

NamedOption *option_first();
NamedOption *option_find(const char *name);
int option_name_compare(const char *stored, const char *given);
