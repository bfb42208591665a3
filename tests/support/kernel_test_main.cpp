// Test main: the library is linked in directly, so the entry routine is called here as the host
// loader would call it.

#include <gtest/gtest.h>

#include "platform/library_entry.h"

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  if (dll_entry(nullptr, ENTRY_PROCESS_ATTACH, nullptr) == 0) {
    std::fprintf(stderr, "the kernel refused to start\n");
    return 2;
  }
  int status = RUN_ALL_TESTS();
  dll_entry(nullptr, ENTRY_PROCESS_DETACH, nullptr);
  return status;
}
