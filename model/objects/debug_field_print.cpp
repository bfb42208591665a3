/*
 * Prints the labelled fields and object references that the classes' debug listings are made of.
 * The reference printers all go through debug_format_ref, whose add argument reaches the object's
 * debug_index: 0 only looks a number up, 1 gives one if needed, and g_debug_follow leaves the
 * choice to the walk in progress. Numbering is also how an object gets queued for
 * debug_print_pending, so these calls matter even when the stream is null and no text is written.
 */
#include "model/objects/debug_field_print.h"

#include <cstring>

#include "model/objects/debug_list.h"
#include "model/objects/model_object.h"
#include "runtime/values/box3.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/named_option.h"
#include "runtime/values/transform.h"

static const char *const DEBUG_NULL_TEXT = "(null)";
static const char *const DEBUG_DEFAULT_LABEL = "value";
static const char *const DEBUG_INDENT_TEXT = "    ";
static const char *const DEBUG_UNNUMBERED_TEXT = "(unnumbered)";

// Type names are short, and format_pointer's text has its own bound.
constexpr int DEBUG_REF_BUFFER = 160;

const char *debug_indent_text() { return DEBUG_INDENT_TEXT; }

const char *debug_format_ref(ModelObject *object, int add) {
  // The buffer is shared by all calls, so two references needed in one statement must be copied or
  // written one after the other.
  static char text[DEBUG_REF_BUFFER];
  if (object == nullptr) {
    std::snprintf(text, sizeof text, "%s", DEBUG_NULL_TEXT);
    return text;
  }
  const int number = object->debug_index(add);
  int length = 0;
  if (number >= 0) {
    length = std::snprintf(text, sizeof text, "%s %d", object->type_name(), number);
  } else {
    length = std::snprintf(text, sizeof text, "%s %s", object->type_name(), DEBUG_UNNUMBERED_TEXT);
  }
  // snprintf returns the length it wanted, so a value of 160 or more means the text was cut.
  // Appending then would start past the buffer and make the remaining size wrap around. With "face
  // 3" the length is 6 and 154 bytes remain for the pointer part.
  if (opt_debug_show_pointers.is_on() && length > 0 && length < DEBUG_REF_BUFFER) {
    char pointer[FORMAT_POINTER_BUFFER];
    std::snprintf(text + length, sizeof text - length, " at %s", format_pointer(object, pointer));
  }
  return text;
}

void debug_print_ref_to(ModelObject *object, int add, FILE *stream) {
  // Formatted before the stream is tested, because formatting is what numbers the object.
  const char *text = debug_format_ref(object, add);
  if (stream != nullptr) std::fputs(text, stream);
}

void debug_print_label(const char *label, FILE *stream) {
  if (stream == nullptr) return;
  std::fprintf(stream, "  %s ", label != nullptr ? label : DEBUG_DEFAULT_LABEL);
}

static void debug_print_ref_line(const char *label, ModelObject *object, int add, FILE *stream) {
  debug_print_label(label, stream);
  debug_print_ref_to(object, add, stream);
  if (stream != nullptr) std::fputc('\n', stream);
}

void debug_print_ref(ModelObject *object, FILE *stream) {
  debug_print_ref_to(object, 0, stream);
  if (stream != nullptr) std::fputc('\n', stream);
}

void debug_print_ref_field(const char *label, ModelObject *object, FILE *stream) {
  debug_print_ref_line(label, object, 0, stream);
}

void debug_print_queued_ref_field(const char *label, ModelObject *object, FILE *stream) {
  debug_print_ref_line(label, object, 1, stream);
}

void debug_print_ref_field_by_flag(const char *label, ModelObject *object, FILE *stream) {
  // Outside a graph walk the flag is 0 and an object without a number stays without one.
  debug_print_ref_line(label, object, g_debug_follow, stream);
}

void debug_print_string_field(const char *label, const char *text, FILE *stream) {
  if (stream == nullptr) return;
  debug_print_label(label, stream);
  std::fprintf(stream, "%s\n", text != nullptr ? text : DEBUG_NULL_TEXT);
}

void debug_print_real_field(const char *label, double value, FILE *stream) {
  if (stream == nullptr) return;
  debug_print_label(label, stream);
  debug_print_double(value, stream);
  std::fputc('\n', stream);
}

void debug_print_int_field(const char *label, int value, FILE *stream) {
  if (stream == nullptr) return;
  debug_print_label(label, stream);
  std::fprintf(stream, "%d\n", value);
}

void debug_print_box_field(const char *label, const Box3 *box, FILE *stream) {
  if (stream == nullptr) return;
  debug_print_label(label, stream);
  if (box == nullptr) {
    std::fprintf(stream, "%s\n", DEBUG_NULL_TEXT);
    return;
  }
  // The box printer starts on its own line, below the label.
  std::fputc('\n', stream);
  Box3::debug_print(box, DEBUG_INDENT_TEXT, stream);
  std::fputc('\n', stream);
}

void debug_print_box_of(const Box3 *box, FILE *stream) { debug_print_box_field("box", box, stream); }

void debug_print_transform_field(ModelObject *entity, const Transform *transform, FILE *stream) {
  debug_print_label("transform", stream);
  // Runs before the null stream test so that a counting walk still queues the entity.
  debug_print_ref_to(entity, 1, stream);
  if (stream == nullptr) return;
  std::fputc('\n', stream);
  // With a null transform the field is just the line that names the entity.
  if (transform != nullptr) {
    transform->debug_print(DEBUG_INDENT_TEXT, stream);
    std::fputc('\n', stream);
  }
}

void debug_number(ModelObject *object) {
  if (object != nullptr) object->debug_index(1);
}
