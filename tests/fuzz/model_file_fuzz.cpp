// Fuzz target: restores arbitrary bytes as a model file. MODEL_FILE_FUZZ_TEXT=1 reads them as a
// text file; otherwise as a non-text file (tagged first, then binary). The test classes of the
// model-file tests are registered, so records reach real class code. Every restore runs in a
// change-log step that is rolled back, so whatever it made is freed again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "model/files/model_file.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "platform/library_entry.h"
#include "platform/structured_exception.h"
#include "runtime/error.h"
#include "tests/model/files/model_file_test_classes.h"

namespace {

int g_text = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  if (dll_entry(nullptr, ENTRY_PROCESS_ATTACH, nullptr) == 0) {
    std::fprintf(stderr, "the kernel refused to start\n");
    std::abort();
  }
  const char *text = std::getenv("MODEL_FILE_FUZZ_TEXT");
  g_text = text != nullptr && text[0] == '1' ? 1 : 0;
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
  change_step_begin(0);
  // The fuzzer stands where the operation frame would: an error code is an outcome, not a fault.
  try {
    ObjectList roots;
    restore_object_list(file, g_text, &roots);
  } catch (const PlatformException &) {
  }
  change_step_end(0, 1);
  std::fclose(file);
  return 0;
}
