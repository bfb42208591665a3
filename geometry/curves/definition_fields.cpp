/*
 * Small writers that give the fields of definitions one common layout, in the journal and in debug
 * prints. The journal functions return the writer, so calls can be chained or nested; the debug
 * functions print one labelled line each.
 */
#include "geometry/curves/definition_fields.h"

#include "geometry/curves/curve_def.h"
#include "model/files/text_writer.h"
#include "model/objects/value_journal.h"
#include "runtime/messages/debug_print.h"

// The inner call runs first and hands its writer to the outer one, which adds the separator. As
// each field ends this way, 12 followed by 7 does not read back as 127.
TextWriter *definition_journal_name(TextWriter *writer, const char *name) {
  return text_write_string(text_write_string(writer, name), CURVE_DEF_JOURNAL_SEPARATOR);
}

TextWriter *definition_journal_point(TextWriter *writer, const Point3 &p) {
  return text_write_string(text_write_point3(writer, p), CURVE_DEF_JOURNAL_SEPARATOR);
}

TextWriter *definition_journal_vector(TextWriter *writer, const Vector3 &v) {
  return text_write_string(text_write_vec3(writer, v), CURVE_DEF_JOURNAL_SEPARATOR);
}

TextWriter *definition_journal_double(TextWriter *writer, double value) {
  return text_write_string(text_write_double(writer, value), CURVE_DEF_JOURNAL_SEPARATOR);
}

TextWriter *definition_journal_int(TextWriter *writer, int value) {
  return text_write_string(text_write_int(writer, value), CURVE_DEF_JOURNAL_SEPARATOR);
}

namespace {

// A definition printed without a label prints its lines unlabelled.
const char *label_text(const char *label) { return label != nullptr ? label : ""; }

}  // namespace

// The blank after the label is printed even when the label is empty, so an unlabelled line starts
// with a blank.
void definition_debug_point(FILE *stream, const char *label, const char *name, const Point3 &p) {
  std::fprintf(stream, "%s %s ", label_text(label), name);
  point3_debug_print(p, stream);
  debug_newline(stream);
}

void definition_debug_vector(FILE *stream, const char *label, const char *name, const Vector3 &v) {
  std::fprintf(stream, "%s %s ", label_text(label), name);
  vec3_debug_print(v, stream);
  debug_newline(stream);
}

void definition_debug_double(FILE *stream, const char *label, const char *name, double value) {
  std::fprintf(stream, "%s %s ", label_text(label), name);
  debug_print_double(value, stream);
  debug_newline(stream);
}

// Both values share one line, as in "label name 0 , 1".
void definition_debug_pair(FILE *stream, const char *label, const char *name, double first,
                           double second) {
  std::fprintf(stream, "%s %s ", label_text(label), name);
  debug_print_double(first, stream);
  std::fprintf(stream, " , ");
  debug_print_double(second, stream);
  debug_newline(stream);
}

// No value follows the name: the presence of the line is all it tells.
void definition_debug_flag(FILE *stream, const char *label, const char *name) {
  std::fprintf(stream, "%s %s\n", label_text(label), name);
}
