#include "runtime/settings/trace_option.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Constant-initialised, so the registry exists before any module's static constructor runs.
TraceOption *g_trace_option_list = nullptr;

struct TraceLevel {
  const char *name;
  unsigned value;
};

// Ascending; the lowest is 0 so every level has a named value at or below it. The values are the
// thresholds the kernel's modules test.
constexpr TraceLevel TRACE_LEVELS[TRACE_LEVEL_NAME_COUNT] = {
    {"none", 0}, {"summary", 10}, {"events", 20}, {"detail", 30}, {"full", 40},
};

constexpr const char *TRACE_LEVEL_NAMES[TRACE_LEVEL_NAME_COUNT] = {
    TRACE_LEVELS[0].name, TRACE_LEVELS[1].name, TRACE_LEVELS[2].name,
    TRACE_LEVELS[3].name, TRACE_LEVELS[4].name,
};

// Holds the longest name, '+' and the ten digits of any unsigned difference.
char g_trace_level_text[32];

unsigned lower_ascii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

}  // namespace

int name_compare_nocase(const char *a, const char *b) {
  for (;; ++a, ++b) {
    unsigned ca = lower_ascii(static_cast<unsigned char>(*a));
    unsigned cb = lower_ascii(static_cast<unsigned char>(*b));
    if (cb > ca) return -1;
    if (ca > cb) return 1;
    if (ca == 0) return 0;
  }
}

void trace_option_register(TraceOption *option, const char *name) {
  if (name == nullptr) name = "";
  TraceOption **link = &g_trace_option_list;
  for (; *link != nullptr; link = &(*link)->next) {
    if (*link == option) return;
    // Equal names go after the existing ones.
    if (name_compare_nocase((*link)->name, name) > 0) break;
  }
  option->next = *link;
  *link = option;
  option->name = strdup(name);
  option->level = 0;
}

TraceOption::TraceOption(const char *option_name) { trace_option_register(this, option_name); }

TraceOption::~TraceOption() {
  for (TraceOption **link = &g_trace_option_list; *link != nullptr; link = &(*link)->next) {
    if (*link == this) {
      *link = next;
      break;
    }
  }
  next = nullptr;
  if (name != nullptr) {
    std::free(name);
    name = nullptr;
  }
}

TraceOption *trace_option_first() { return g_trace_option_list; }

TraceOption *trace_option_find(const char *name) {
  if (name == nullptr) return nullptr;
  for (TraceOption *option = g_trace_option_list; option != nullptr; option = option->next) {
    int order = name_compare_nocase(option->name, name);
    if (order == 0) return option;
    if (order > 0) return nullptr;
  }
  return nullptr;
}

int trace_level_by_name(const char *name) {
  if (name == nullptr) return -1;
  for (const TraceLevel &level : TRACE_LEVELS) {
    if (name_compare_nocase(level.name, name) == 0) return static_cast<int>(level.value);
  }
  return -1;
}

const char *trace_level_name(int level) {
  // Unsigned, as the modules compare: a negative level lies above every named value.
  unsigned value = static_cast<unsigned>(level);
  int stop = 0;
  for (; stop < TRACE_LEVEL_NAME_COUNT; ++stop) {
    if (TRACE_LEVELS[stop].value == value) return TRACE_LEVELS[stop].name;
    if (TRACE_LEVELS[stop].value > value) break;
  }
  // TRACE_LEVELS[0].value is 0, so stop is at least 1 here.
  const TraceLevel &below = TRACE_LEVELS[stop - 1];
  std::snprintf(g_trace_level_text, sizeof g_trace_level_text, "%s+%u", below.name,
                value - below.value);
  return g_trace_level_text;
}

const char *const *trace_level_names() { return TRACE_LEVEL_NAMES; }
