#include "runtime/startup/entry_steps.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Enough for every layer's start-up; kept as plain static storage, which is zero before any static
// constructor runs, so a layer may register from its own constructor in any file order.
constexpr int ENTRY_STEP_CAPACITY = 16;
EntryStep g_entry_steps[ENTRY_STEP_CAPACITY];
int g_entry_step_count = 0;

}  // namespace

void entry_steps_register(EntryStep step) {
  if (g_entry_step_count == ENTRY_STEP_CAPACITY) {
    std::fputs("kernel: too many start-up steps registered\n", stderr);
    std::abort();
  }
  g_entry_steps[g_entry_step_count++] = step;
}

void entry_steps_run() {
  for (int i = 0; i < g_entry_step_count; ++i) g_entry_steps[i]();
}
