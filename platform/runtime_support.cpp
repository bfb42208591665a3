#include "platform/runtime_support.h"

#include "platform/library_entry.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<RuntimeTeardown> &teardowns() {
  static std::vector<RuntimeTeardown> list;
  return list;
}

}  // namespace

int runtime_startup(void *, int, void *) { return 1; }

int runtime_termination(void *, int reason, void *) {
  if (reason != ENTRY_PROCESS_DETACH) return 1;
  auto &list = teardowns();
  // A teardown may register another; take them one at a time from the back.
  while (!list.empty()) {
    RuntimeTeardown teardown = list.back();
    list.pop_back();
    teardown();
  }
  return 1;
}

void runtime_at_exit(RuntimeTeardown teardown) {
  auto &list = teardowns();
  if (std::find(list.begin(), list.end(), teardown) == list.end()) list.push_back(teardown);
}
