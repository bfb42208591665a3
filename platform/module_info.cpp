/*
 * Answers the kernel's questions about its own file and the symbols already loaded, through the
 * dynamic linker, and prints start-up errors.
 */
#include "platform/module_info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <limits.h>

std::size_t platform_module_file_name(char *buffer, std::size_t capacity) {
  if (buffer == nullptr || capacity == 0) return 0;
  Dl_info info{};
  // Any symbol of this library names this library's file.
  if (dladdr(reinterpret_cast<void *>(&platform_module_file_name), &info) == 0 ||
      info.dli_fname == nullptr)
    return 0;
  char resolved[PATH_MAX];
  // realpath makes the name absolute and follows symbolic links; if it fails, the linker's own
  // name is used as it stands.
  const char *name = realpath(info.dli_fname, resolved) != nullptr ? resolved : info.dli_fname;
  std::size_t length = std::strlen(name);
  // The terminator needs a byte too: a name of 9 characters fits a capacity of 10 but not 9, and
  // nothing is written when it does not fit.
  if (length + 1 > capacity) return 0;
  std::memcpy(buffer, name, length + 1);
  return length;
}

int platform_loaded_module_has(const char *function_name) {
  void *self = dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
  if (self == nullptr) return 0;
  int found = dlsym(self, function_name) != nullptr ? 1 : 0;
  // Gives back the reference that dlopen took.
  dlclose(self);
  return found;
}

void platform_message_box(const char *text, const char *caption) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
  std::fflush(stderr);
}

unsigned platform_version_word() { return 0; }
