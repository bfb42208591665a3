#include "runtime/messages/messages.h"

#include <climits>
#include <cstring>
#include <string>

#include "platform/module_info.h"
#include "runtime/messages/message_file.h"

// The built-in table: codes and names in the order of messages.def; the texts follow at load.
MessageEntry g_message_table[MSG_TABLE_SIZE] = {
#define KERNEL_MESSAGE(code, name, text) {code, #name, nullptr},
#include "runtime/messages/messages.def"
};

const MessageCategory g_message_categories[MSG_CATEGORY_COUNT] = {
#define KERNEL_CATEGORY(number, name) {name, number},
#include "runtime/messages/messages.def"
};

namespace {

constexpr int count_messages() {
  int count = 0;
#define KERNEL_MESSAGE(code, name, text) ++count;
#include "runtime/messages/messages.def"
  return count;
}

constexpr int count_categories() {
  int count = 0;
#define KERNEL_CATEGORY(number, name) ++count;
#include "runtime/messages/messages.def"
  return count;
}

static_assert(count_messages() == MSG_TABLE_SIZE, "messages.def must list exactly 499 messages");
static_assert(count_categories() == MSG_CATEGORY_COUNT, "messages.def must list 52 categories");

// Built-in headings, used when the message file's own are missing or unsafe as formats.
constexpr const char *k_builtin_heading_known =
#define KERNEL_HEADING(number, text) number == MSG_HEADING_KNOWN ? text:
#include "runtime/messages/messages.def"
    "";
constexpr const char *k_builtin_heading_unknown =
#define KERNEL_HEADING(number, text) number == MSG_HEADING_UNKNOWN ? text:
#include "runtime/messages/messages.def"
    "";

constexpr const char *k_placeholder_null_category = "(no category)";
constexpr const char *k_placeholder_unknown_category = "(unknown category)";
constexpr const char *k_placeholder_name = "(no name)";
constexpr const char *k_placeholder_text = "(no text)";
// Format of the second output call of msg_report: the record's text after the known-code heading.
constexpr const char *k_report_text_format = " %s\n";

constexpr const char *k_startup_caption = "Kernel start-up";
constexpr const char *k_startup_missing_format = "cannot open the message file %s";
constexpr const char *k_startup_too_long_format =
    "the message file path is too long (the library lies in %.200s...)";
// Room for the longest path and the fixed words around it.
constexpr std::size_t k_startup_text_capacity = MSG_PATH_CAPACITY + 128;

int g_msg_table_loaded = 0;
MsgOutputCallback g_msg_output_callback = nullptr;
MsgReportCallback g_msg_report_callback = nullptr;

// Owners of the table's texts. They live as long as the library: an unload frees them with it.
std::string &table_text_storage(int position) {
  static std::string texts[MSG_TABLE_SIZE];
  return texts[position];
}

bool is_path_separator(char c) { return c == '/' || c == '\\' || c == ':'; }

// Reports why the library cannot start: on standard output when the host is a console host (it
// exports the probe), else in the message box. The text is bounded; an overlong detail is cut.
void msg_show_startup_error(const char *format, const char *detail) {
  char text[k_startup_text_capacity];
  std::snprintf(text, sizeof text, format, detail);
  if (platform_loaded_module_has(MSG_CONSOLE_PROBE) == 1) {
    std::fprintf(stdout, "kernel: %s\n", text);
    std::fflush(stdout);
  } else {
    platform_message_box(text, k_startup_caption);
  }
}

}  // namespace

std::size_t msg_file_path_for_module(const char *module_path, char *buffer, std::size_t capacity) {
  if (buffer == nullptr || capacity == 0) return 0;
  buffer[0] = '\0';
  std::size_t directory = 0;  // length of the part kept, separator included
  if (module_path != nullptr) {
    std::size_t length = std::strlen(module_path);
    for (std::size_t i = length; i > 0; --i) {
      if (is_path_separator(module_path[i - 1])) {
        directory = i;
        break;
      }
    }
  }
  std::size_t name_length = std::strlen(MSG_FILE_NAME);
  if (directory + name_length + 1 > capacity) return 0;
  if (directory > 0) std::memcpy(buffer, module_path, directory);
  std::memcpy(buffer + directory, MSG_FILE_NAME, name_length + 1);
  return directory + name_length;
}

int msg_load_table(void *) {
  if (g_msg_table_loaded) return 1;

  // The module's own name may be longer than the message path allows; ask with room for any
  // absolute name so that "too long" is told apart from "unknown".
  char module[PATH_MAX + 1];
  std::size_t module_length = platform_module_file_name(module, sizeof module);
  char path[MSG_PATH_CAPACITY];
  if (msg_file_path_for_module(module_length > 0 ? module : nullptr, path, sizeof path) == 0) {
    msg_show_startup_error(k_startup_too_long_format, module);
    return 0;
  }

  FILE *probe = std::fopen(path, "r");
  if (probe == nullptr) {
    msg_show_startup_error(k_startup_missing_format, path);
    return 0;
  }
  std::fclose(probe);
  if (msg_file_open(path, msg_file_skip_line) == 0) {
    msg_show_startup_error(k_startup_missing_format, path);
    return 0;
  }

  for (int k = 1; k <= MSG_TABLE_SIZE; ++k) {
    std::string &text = table_text_storage(k - 1);
    text = msg_file_text(k);
    g_message_table[k - 1].text = text.data();
  }
  // Set only once the table is filled: a refused load must not count as loaded the next time.
  g_msg_table_loaded = 1;
  return 1;
}

int msg_entry_code(const MessageEntry *entry) { return entry != nullptr ? entry->code : 0; }

const char *msg_category_name(const MessageEntry *entry) {
  if (entry == nullptr) return k_placeholder_null_category;
  // Integer division truncates towards zero, as the category rule wants for negative codes.
  int category = entry->code / 1000;
  for (const MessageCategory &record : g_message_categories)
    if (record.category == category) return record.name;
  return k_placeholder_unknown_category;
}

const char *msg_entry_name(const MessageEntry *entry) {
  return entry != nullptr ? entry->name : k_placeholder_name;
}

const char *msg_entry_text(const MessageEntry *entry) {
  if (entry == nullptr) return k_placeholder_text;
  // Before the table is filled a known code has no text yet: the empty text, as for a text the
  // file does not give.
  return entry->text != nullptr ? entry->text : "";
}

MessageEntry *msg_find(int code) {
  for (MessageEntry &entry : g_message_table)
    if (entry.code == code) return &entry;
  return nullptr;
}

const char *msg_text(int code) { return msg_entry_text(msg_find(code)); }

extern "C" void msg_print(const char *prefix, int code, FILE *stream) {
  if (stream == nullptr) return;
  const MessageEntry *entry = msg_find(code);
  std::fprintf(stream, "%s[%s] %s: %s", prefix != nullptr ? prefix : "", msg_category_name(entry),
               msg_entry_name(entry), msg_entry_text(entry));
  if (entry == nullptr) std::fprintf(stream, " %d", code);
  std::fputs("\n", stream);
}

bool msg_format_takes_one_int(const char *format) {
  if (format == nullptr) return false;
  int conversions = 0;
  for (const char *p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    // Anything else here (end of text, '*', a length modifier, another conversion) could read an
    // argument that is not there or of another type.
    if (*p == '\0' || std::strchr("diouxX", *p) == nullptr) return false;
    ++conversions;
  }
  return conversions == 1;
}

const char *msg_heading(int number) {
  const char *builtin =
      number == MSG_HEADING_KNOWN ? k_builtin_heading_known : k_builtin_heading_unknown;
  if (number != MSG_HEADING_KNOWN && number != MSG_HEADING_UNKNOWN) return builtin;
  const char *text = msg_file_text(number);
  return msg_format_takes_one_int(text) ? text : builtin;
}

extern "C" void msg_report(int code) {
  const MessageEntry *entry = msg_find(code);
  if (g_msg_output_callback != nullptr) {
    if (entry != nullptr) {
      g_msg_output_callback(msg_heading(MSG_HEADING_KNOWN), code);
      g_msg_output_callback(k_report_text_format, msg_entry_text(entry));
    } else {
      g_msg_output_callback(msg_heading(MSG_HEADING_UNKNOWN), code);
    }
  }
  if (g_msg_report_callback != nullptr) g_msg_report_callback(msg_heading(MSG_HEADING_UNKNOWN), code);
}

extern "C" MsgOutputCallback msg_set_output_callback(MsgOutputCallback callback) {
  g_msg_output_callback = callback;
  return callback;
}

extern "C" MsgReportCallback msg_set_report_callback(MsgReportCallback callback) {
  g_msg_report_callback = callback;
  return callback;
}

extern "C" CheckpointCallback set_checkpoint_callback(CheckpointCallback callback) {
  g_checkpoint_callback = callback;
  return callback;
}

CheckpointCallback g_checkpoint_callback = nullptr;
