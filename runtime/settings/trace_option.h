#pragma once
// Trace options: named levels in one registry sorted by name without regard to case. Modules write
// to g_debug_file only when their option's level reaches a threshold (10, 20, 30, 35, 40).

class TraceOption {
 public:
  // Registers the option with level 0; the name is copied.
  explicit TraceOption(const char *name);
  // Unlinks the option and frees its name copy.
  ~TraceOption();
  TraceOption(const TraceOption &) = delete;
  TraceOption &operator=(const TraceOption &) = delete;

  // True when the level, compared unsigned, is at least threshold.
  bool at(unsigned threshold) const { return static_cast<unsigned>(level) >= threshold; }

  TraceOption *next = nullptr;
  char *name = nullptr;
  int level = 0;
};

// Links option into the registry under a heap copy of name and sets its level to 0; does nothing
// when this very record is already registered. The constructor's work, callable again.
void trace_option_register(TraceOption *option, const char *name);

// -1, 0 or 1; ASCII letters compare without regard to case, other bytes as unsigned values.
int name_compare_nocase(const char *a, const char *b);
TraceOption *trace_option_first();
// The option with exactly that name (any case), or null.
TraceOption *trace_option_find(const char *name);
// The value of the named level, any case; -1 when no level has that name.
int trace_level_by_name(const char *name);
// The level's name, or "name+difference" from the nearest lower named level. The text lives in a
// static buffer that the next call overwrites.
const char *trace_level_name(int level);
const char *const *trace_level_names();  // the five names, in ascending order of value
constexpr int TRACE_LEVEL_NAME_COUNT = 5;
