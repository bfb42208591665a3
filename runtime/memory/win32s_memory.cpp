/*
 * Splits the load-time choice of two heap-growth values in two: one routine fetches the platform's
 * version word, the other decides from the word alone.
 */
#include "runtime/memory/win32s_memory.h"

#include "platform/module_info.h"

// Constant-initialised, so the static object's constructor below cannot have its values
// overwritten by a later initialisation.
unsigned g_runtime_heap_increment_bytes = 0;
unsigned g_runtime_heap_region_bytes = 0;

namespace {

constexpr unsigned k_version_not_nt_bit = 0x80000000u;
constexpr unsigned k_version_major_mask = 0xffu;
constexpr unsigned k_first_full_major_version = 4;

// Runs the set-up at load, among the other static registrations.
struct Win32sMemorySetup {
  Win32sMemorySetup() { win32s_memory_setup(); }
};
Win32sMemorySetup g_win32s_memory_setup;

}  // namespace

void win32s_memory_setup_for(unsigned version_word) {
  bool not_nt = (version_word & k_version_not_nt_bit) != 0;
  bool old_major = (version_word & k_version_major_mask) < k_first_full_major_version;
  // 0x80000003 passes both tests; 0x80000004 and 0x00000003 each fail one and leave both values
  // untouched.
  if (!not_nt || !old_major) return;
  g_runtime_heap_increment_bytes = WIN32S_HEAP_INCREMENT_BYTES;
  g_runtime_heap_region_bytes = WIN32S_HEAP_REGION_BYTES;
}

void win32s_memory_setup() { win32s_memory_setup_for(platform_version_word()); }
