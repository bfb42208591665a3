#pragma once
// ChangeHistory: the logs of consecutive steps, newest first, between two model state ids. Applying
// it moves the model from its end state to its start state and turns it round, so applying it
// again moves the model back.

#include <cstddef>
#include <cstdio>

class ChangeLog;

class ChangeHistory {
 public:
  ChangeHistory() = default;
  // Destroys every log.
  ~ChangeHistory();
  ChangeHistory(const ChangeHistory &) = delete;
  ChangeHistory &operator=(const ChangeHistory &) = delete;

  static void *operator new(std::size_t size);
  static void operator delete(void *memory);

  void add_log(ChangeLog *log);     // as the newest
  void remove_log(ChangeLog *log);  // 5002 when the log is not in the history
  // Undoes every log newest first, reverses their order and exchanges the two state ids.
  void apply();
  void debug_print(FILE *stream) const;

  int end_state = 0;    // id of the model state after the logs, set when the history is closed
  int start_state = 0;  // id of the model state before the logs
  ChangeLog *first_log = nullptr;
};
