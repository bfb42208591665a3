#pragma once
// Trace options: named levels in one registry sorted by name without regard to case. Modules write
// to g_debug_file only when their option's level reaches a threshold (10, 20, 30, 35, 40).

class TraceOption {
 public:
  explicit TraceOption(const char *name);
  ~TraceOption();
  TraceOption(const TraceOption &) = delete;
  TraceOption &operator=(const TraceOption &) = delete;

  // True when the level, compared unsigned, is at least threshold.
  bool at(unsigned threshold) const { return static_cast<unsigned>(level) >= threshold; }

  TraceOption *next = nullptr;
  char *name = nullptr;
  int level = 0;
};

int name_compare_nocase(const char *a, const char *b);
TraceOption *trace_option_first();
TraceOption *trace_option_find(const char *name);
int trace_level_by_name(const char *name);
const char *trace_level_name(int level);
const char *const *trace_level_names();  // the five names, in ascending order of value
constexpr int TRACE_LEVEL_NAME_COUNT = 5;
