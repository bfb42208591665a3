#pragma once
// What the kernel asks of the platform about its own module and its neighbours.

#include <cstddef>

// Writes the absolute file name of the library's own module into buffer (capacity bytes, NUL
// included). Returns the length written, or 0 when the name is unknown or does not fit.
std::size_t platform_module_file_name(char *buffer, std::size_t capacity);

// 1 when an already loaded module exports the named function (no loading is done), else 0.
int platform_loaded_module_has(const char *function_name);

// Shows a start-up error to a person. Here: one line on standard error.
void platform_message_box(const char *text, const char *caption);

// The platform version word: high bit set on the old 16-bit-hosted platforms, major version in the
// low byte. This platform is never such a host.
unsigned platform_version_word();
