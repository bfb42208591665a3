#pragma once
// The host side of loading the kernel: dlopen, then the entry routine with process attach. When the
// entry refuses (it returns 0) the handle is closed again and the load fails.

#include <cstddef>

struct KernelLibrary;

// Loads the library at path. On failure returns null and writes a one-line reason into error
// (capacity bytes, may be null).
KernelLibrary *kernel_library_open(const char *path, char *error, std::size_t capacity);

// Looks up an exported symbol of a loaded library; null when absent.
void *kernel_library_symbol(KernelLibrary *library, const char *name);

// Sends process detach and releases the handle; the library stays mapped until the process ends.
// Null does nothing.
void kernel_library_close(KernelLibrary *library);
