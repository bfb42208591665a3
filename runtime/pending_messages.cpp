// Placeholder until the message table lands: keeps the library linkable.
#include "runtime/messages.h"

int msg_load_table(void *) { return 1; }
void msg_print(const char *prefix, int code, FILE *stream) {
  if (stream != nullptr) std::fprintf(stream, "%s%d\n", prefix, code);
}
