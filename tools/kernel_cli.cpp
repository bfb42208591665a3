// Command-line host: loads the kernel from the folder of the library beside this program's build
// tree and runs one command.

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host_loader.h"

namespace {

std::string library_path(const char *argv0) {
  std::string self = argv0;
  std::size_t slash = self.rfind('/');
  std::string dir = slash == std::string::npos ? "." : self.substr(0, slash);
  return dir + "/../lib/" KERNEL_LIBRARY_NAME;
}

int usage() {
  std::fprintf(stderr, "usage: kernel-cli version\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return usage();
  char reason[1200];
  KernelLibrary *library = kernel_library_open(library_path(argv[0]).c_str(), reason, sizeof reason);
  if (library == nullptr) {
    std::fprintf(stderr, "kernel-cli: %s\n", reason);
    return 1;
  }
  int status = 0;
  if (std::strcmp(argv[1], "version") == 0) {
    std::printf("kernel loaded\n");
  } else {
    status = usage();
  }
  kernel_library_close(library);
  return status;
}
