// Build-time generator of the message file: writes the texts of runtime/messages.def, numbered by
// their position in the table, and the two headings. Usage: kernel-msggen <output path>

#include <cstdio>

namespace {

int write_message_file(FILE *out) {
  int position = 0;
  std::fputs(
      "# Kernel message file, made from runtime/messages.def at build time.\n"
      "# One text a line: <number> <text>. Numbers 1 to 499 are positions in the built-in\n"
      "# message table, 500 and 501 the headings for a known and an unknown code.\n"
      "# Lines starting with '#' are comments.\n",
      out);
#define KERNEL_CATEGORY(number, name) std::fprintf(out, "\n# %d %s\n", number, name);
#define KERNEL_MESSAGE(code, name, text) std::fprintf(out, "%d %s\n", ++position, text);
#define KERNEL_HEADING(number, text) std::fprintf(out, "%d %s\n", number, text);
  std::fputs("\n# Messages\n", out);
#include "runtime/messages/messages.def"
  return position;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kernel-msggen <output path>\n");
    return 2;
  }
  FILE *out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  write_message_file(out);
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
