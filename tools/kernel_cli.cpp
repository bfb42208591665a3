// Command-line host: loads the kernel from the lib/ folder beside this program's bin/ folder and
// runs one command.
//   kernel-cli version                       the library's version and its version report
//   kernel-cli message <code>                the message line of an error or warning code
//   kernel-cli list <model-file>             restores the file (any encoding) and prints the debug
//                                            listing of its objects
//   kernel-cli convert <in> <out> <text|binary|tagged> [<version>]
//                                            restores the file and saves it in that encoding, at
//                                            that save version (major * 100 + minor)
//   kernel-cli replay <journal>              replays a journal, one line per call: name and code
// An error prints the kernel's message for its code on standard error and exits with 1; a usage
// error exits with 2.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host_loader.h"

class ObjectList;
class ModelObject;
struct OpResult {
  int code;
  void *change_log;
};

namespace {

using MsgPrint = void (*)(const char *prefix, int code, FILE *stream);
using ListNew = ObjectList *(*)();
using ListFree = void (*)(ObjectList *);
using ListCount = int (*)(ObjectList *);
using PrintObjects = void (*)(ObjectList *, FILE *);
using SetOption = int (*)(const char *, int);
using SetSaveVersion = int (*)(int, int);
using NamedFileOperation = OpResult *(*)(OpResult *, const char *, int, ObjectList *);
using ReplayOpen = int (*)(const char *);
using ReplayClose = void (*)();
using ReplayReadInt = int (*)();
using PeekCommand = int (*)(char **);
using ReplayNext = int (*)();

// Replay codes that end a replay: the end of the journal, and the errors that leave it unreadable.
constexpr int REPLAY_END_OF_JOURNAL = 27001;
constexpr int REPLAY_CATEGORY = 27;
constexpr int CODES_PER_CATEGORY = 1000;
// The journal versions this host can replay.
constexpr int JOURNAL_VERSION = 105;
// The option that makes a non-text save write the untagged binary encoding.
constexpr const char *UNTAGGED_BINARY_OPTION = "save_untagged_binary";

std::string library_path(const char *argv0) {
  std::string self = argv0;
  std::size_t slash = self.rfind('/');
  std::string dir = slash == std::string::npos ? "." : self.substr(0, slash);
  return dir + "/../lib/" KERNEL_LIBRARY_NAME;
}

int usage() {
  std::fprintf(stderr,
               "usage: kernel-cli version\n"
               "       kernel-cli message <code>\n"
               "       kernel-cli list <model-file>\n"
               "       kernel-cli convert <in> <out> <text|binary|tagged> [<version>]\n"
               "       kernel-cli replay <journal>\n");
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

// The kernel's exported functions this host calls.
struct Kernel {
  KernelLibrary *library = nullptr;
  bool missing = false;

  template <class F>
  F get(const char *name) {
    auto function = reinterpret_cast<F>(kernel_library_symbol(library, name));
    if (function == nullptr) {
      std::fprintf(stderr, "kernel-cli: the library has no %s\n", name);
      missing = true;
    }
    return function;
  }
};

// Prints the kernel's message for code and gives the failure status.
int fail_with_code(Kernel &kernel, const char *what, int code) {
  auto print = kernel.get<MsgPrint>("msg_print");
  std::fprintf(stderr, "kernel-cli: %s failed with code %d\n", what, code);
  if (print != nullptr) print("kernel-cli: ", code, stderr);
  return 1;
}

int print_message(Kernel &kernel, const char *code_text) {
  int code = 0;
  if (!parse_code(code_text, &code)) {
    std::fprintf(stderr, "kernel-cli: not a message code: %s\n", code_text);
    return 2;
  }
  auto print = kernel.get<MsgPrint>("msg_print");
  if (print == nullptr) return 1;
  print("", code, stdout);
  return 0;
}

// A list on the kernel's heap, freed by the kernel.
class KernelList {
 public:
  explicit KernelList(Kernel &kernel)
      : free_(kernel.get<ListFree>("host_object_list_free")) {
    auto make = kernel.get<ListNew>("host_object_list_new");
    if (make != nullptr && free_ != nullptr) list_ = make();
  }
  ~KernelList() {
    if (list_ != nullptr) free_(list_);
  }
  KernelList(const KernelList &) = delete;
  KernelList &operator=(const KernelList &) = delete;
  ObjectList *get() const { return list_; }

 private:
  ListFree free_;
  ObjectList *list_ = nullptr;
};

// Restores the file into list: the binary encodings are recognised by their headers, and a file
// neither of them reads is tried as text. The code of the last try.
int restore_any(Kernel &kernel, const char *file_name, ObjectList *list) {
  auto restore = kernel.get<NamedFileOperation>("restore_objects_from_named_file");
  auto count = kernel.get<ListCount>("host_object_list_count");
  if (restore == nullptr || count == nullptr) return -1;
  OpResult result{};
  restore(&result, file_name, 0, list);
  if (result.code != 0 && result.code != 1 && count(list) == 0) restore(&result, file_name, 1, list);
  return result.code;
}

int list_model_file(Kernel &kernel, const char *file_name) {
  KernelList list(kernel);
  auto print = kernel.get<PrintObjects>("host_debug_print_objects");
  auto count = kernel.get<ListCount>("host_object_list_count");
  if (kernel.missing || list.get() == nullptr) return 1;
  const int code = restore_any(kernel, file_name, list.get());
  if (code == 1) {
    std::fprintf(stderr, "kernel-cli: cannot open %s\n", file_name);
    return 1;
  }
  if (code != 0) return fail_with_code(kernel, "restoring the model file", code);
  std::printf("%s: %d objects restored\n", file_name, count(list.get()));
  print(list.get(), stdout);
  return 0;
}

int convert_model_file(Kernel &kernel, int argc, char **argv) {
  const char *in = argv[2];
  const char *out = argv[3];
  const char *encoding = argv[4];
  const bool text = std::strcmp(encoding, "text") == 0;
  const bool binary = std::strcmp(encoding, "binary") == 0;
  const bool tagged = std::strcmp(encoding, "tagged") == 0;
  int version = 0;
  if ((!text && !binary && !tagged) || (argc == 6 && !parse_code(argv[5], &version))) return usage();

  KernelList list(kernel);
  auto save = kernel.get<NamedFileOperation>("save_objects_to_named_file");
  auto set_option = kernel.get<SetOption>("host_set_named_option");
  if (kernel.missing || list.get() == nullptr) return 1;

  int code = restore_any(kernel, in, list.get());
  if (code == 1) {
    std::fprintf(stderr, "kernel-cli: cannot open %s\n", in);
    return 1;
  }
  if (code != 0) return fail_with_code(kernel, "restoring the model file", code);
  if (version != 0) {
    auto set_version = kernel.get<SetSaveVersion>("host_set_save_version");
    if (set_version == nullptr) return 1;
    code = set_version(version / 100, version % 100);
    if (code != 0) return fail_with_code(kernel, "setting the save version", code);
  }
  if (!text) set_option(UNTAGGED_BINARY_OPTION, binary ? 1 : 0);
  OpResult result{};
  save(&result, out, text ? 1 : 0, list.get());
  if (result.code == 1) {
    std::fprintf(stderr, "kernel-cli: cannot create %s\n", out);
    return 1;
  }
  if (result.code != 0) return fail_with_code(kernel, "saving the model file", result.code);
  return 0;
}

int replay_journal(Kernel &kernel, const char *journal) {
  auto open = kernel.get<ReplayOpen>("journal_replay_open");
  auto close = kernel.get<ReplayClose>("journal_replay_close");
  auto read_int = kernel.get<ReplayReadInt>("journal_replay_read_int");
  auto peek = kernel.get<PeekCommand>("journal_peek_command");
  auto next = kernel.get<ReplayNext>("journal_replay_next");
  if (kernel.missing) return 1;
  if (open(journal) == 0) {
    std::fprintf(stderr, "kernel-cli: cannot open %s\n", journal);
    return 1;
  }
  const int version = read_int();
  if (version <= 0 || version > JOURNAL_VERSION) {
    close();
    std::fprintf(stderr, "kernel-cli: %s does not begin with a journal version this kernel replays\n", journal);
    return 1;
  }
  int status = 0;
  // Every call consumes a record of the file, so the end of the journal ends the loop.
  for (;;) {
    char *name = nullptr;
    const int peeked = peek(&name);
    const std::string command = peeked == 0 && name != nullptr ? name : "";
    const int code = next();
    if (code == REPLAY_END_OF_JOURNAL) break;
    if (code / CODES_PER_CATEGORY == REPLAY_CATEGORY) {
      status = fail_with_code(kernel, command.empty() ? "replaying the journal" : command.c_str(), code);
      break;
    }
    std::printf("%s %d\n", command.c_str(), code);
  }
  close();
  return status;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  const bool valid = (command == "version" && argc == 2) || (command == "message" && argc == 3) ||
                     (command == "list" && argc == 3) || (command == "convert" && (argc == 5 || argc == 6)) ||
                     (command == "replay" && argc == 3);
  if (!valid) return usage();

  char reason[1200];
  Kernel kernel;
  kernel.library = kernel_library_open(library_path(argv[0]).c_str(), reason, sizeof reason);
  if (kernel.library == nullptr) {
    std::fprintf(stderr, "kernel-cli: %s\n", reason);
    return 1;
  }
  int status = 0;
  if (command == "version") {
    std::printf("kernel %s\n", KERNEL_VERSION_TEXT);
    auto report = reinterpret_cast<void (*)(FILE *)>(kernel_library_symbol(kernel.library, "version_print"));
    if (report != nullptr) report(stdout);
  } else if (command == "message") {
    status = print_message(kernel, argv[2]);
  } else if (command == "list") {
    status = list_model_file(kernel, argv[2]);
  } else if (command == "convert") {
    status = convert_model_file(kernel, argc, argv);
  } else {
    status = replay_journal(kernel, argv[2]);
  }
  std::fflush(stdout);
  kernel_library_close(kernel.library);
  return status;
}
