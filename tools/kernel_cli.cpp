// Command-line host: loads the kernel from the lib/ folder beside this program's bin/ folder and
// runs one command.
//   kernel-cli version          the library's version
//   kernel-cli message <code>   the message line of an error or warning code

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host_loader.h"

namespace {

using MsgPrint = void (*)(const char *prefix, int code, FILE *stream);

std::string library_path(const char *argv0) {
  std::string self = argv0;
  std::size_t slash = self.rfind('/');
  std::string dir = slash == std::string::npos ? "." : self.substr(0, slash);
  return dir + "/../lib/" KERNEL_LIBRARY_NAME;
}

int usage() {
  std::fprintf(stderr, "usage: kernel-cli version\n       kernel-cli message <code>\n");
  return 2;
}

bool parse_code(const char *text, int *code) {
  errno = 0;
  char *end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || value < INT_MIN || value > INT_MAX) return false;
  *code = static_cast<int>(value);
  return true;
}

int print_message(KernelLibrary *library, const char *code_text) {
  int code = 0;
  if (!parse_code(code_text, &code)) {
    std::fprintf(stderr, "kernel-cli: not a message code: %s\n", code_text);
    return 2;
  }
  auto print = reinterpret_cast<MsgPrint>(kernel_library_symbol(library, "msg_print"));
  if (print == nullptr) {
    std::fprintf(stderr, "kernel-cli: the library has no msg_print\n");
    return 1;
  }
  print("", code, stdout);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return usage();
  bool is_version = std::strcmp(argv[1], "version") == 0 && argc == 2;
  bool is_message = std::strcmp(argv[1], "message") == 0 && argc == 3;
  if (!is_version && !is_message) return usage();

  char reason[1200];
  KernelLibrary *library = kernel_library_open(library_path(argv[0]).c_str(), reason, sizeof reason);
  if (library == nullptr) {
    std::fprintf(stderr, "kernel-cli: %s\n", reason);
    return 1;
  }
  int status = 0;
  if (is_version)
    std::printf("kernel %s\n", KERNEL_VERSION_TEXT);
  else
    status = print_message(library, argv[2]);
  std::fflush(stdout);
  kernel_library_close(library);
  return status;
}
