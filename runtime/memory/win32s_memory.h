#pragma once
// The language runtime's two heap-growth parameters, which only the old 16-bit-hosted platform
// (Win32s) needs raised. Here they are plain values that nothing else reads: the heap of this
// platform grows by itself.

// Initial values: the runtime's defaults (0: let the runtime choose).
extern unsigned g_runtime_heap_increment_bytes;
extern unsigned g_runtime_heap_region_bytes;

constexpr unsigned WIN32S_HEAP_INCREMENT_BYTES = 1048576;  // 1 MB
constexpr unsigned WIN32S_HEAP_REGION_BYTES = 16777216;    // 16 MB

// Raises the two parameters when the platform version word says Win32s (high bit set, major
// version in the low byte below 4); otherwise changes nothing. Made at load by a static object.
void win32s_memory_setup();
// The same decision for a given version word.
void win32s_memory_setup_for(unsigned version_word);
