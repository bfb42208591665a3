// Fuzz target: restores arbitrary bytes as a model file. MODEL_FILE_FUZZ_TEXT=1 reads them as a
// text file; otherwise as a non-text file (tagged first, then binary). The test classes of the
// model-file tests are registered, so records reach real class code. Every restore runs in a
// change-log step: a failed one is committed, as a worker that catches the error and goes on
// would, and must have left no element of any pool in use; one that passes is rolled back, so
// whatever it made is freed again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "model/files/model_file.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "platform/library_entry.h"
#include "platform/structured_exception.h"
#include "runtime/messages/error.h"
#include "tests/model/files/allocation_failure.h"
#include "tests/model/files/model_file_test_classes.h"

namespace {

int g_text = 0;

void report_stranded(const std::map<std::string, long> &before, const std::map<std::string, long> &after) {
  for (const auto &[name, count] : after) {
    auto found = before.find(name);
    const long earlier = found == before.end() ? 0 : found->second;
    if (count != earlier) {
      std::fprintf(stderr, "pool %s: %ld elements in use, %ld before\n", name.c_str(), count, earlier);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  if (dll_entry(nullptr, ENTRY_PROCESS_ATTACH, nullptr) == 0) {
    std::fprintf(stderr, "the kernel refused to start\n");
    std::abort();
  }
  const char *text = std::getenv("MODEL_FILE_FUZZ_TEXT");
  g_text = text != nullptr && text[0] == '1' ? 1 : 0;
  // Closing a history then frees it, so that a committed step leaves only what it kept.
  set_keep_history(0);
  // Notices of unregistered definition classes would drown the fuzzer's own output.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  FILE *file = fmemopen(const_cast<std::uint8_t *>(data), size, "rb");
  if (file == nullptr) return 0;
  model_file_settings_reset();
  clear_warnings();
  // The history of the input before goes first, so that the count holds nothing but the model.
  change_history_close();
  const std::map<std::string, long> before = pool_live_elements();
  change_step_begin(0);
  ObjectList roots;
  int result = 0;
  // The fuzzer stands where the operation frame would: an error code is an outcome, not a fault.
  try {
    result = restore_object_list(file, g_text, &roots);
  } catch (const PlatformException &) {
    result = 0;
  }
  std::fclose(file);
  if (result != 0) {
    change_step_end(0, 1);
    return 0;
  }
  if (roots.count() != 0) {
    std::fprintf(stderr, "a failed restore left %d roots in the caller's list\n", roots.count());
    std::abort();
  }
  // The list itself may keep its empty representation; only what the restore made counts.
  roots.clear();
  change_step_end(1, 0);
  change_history_close();
  const std::map<std::string, long> after = pool_live_elements();
  if (after != before) {
    report_stranded(before, after);
    std::abort();
  }
  return 0;
}
