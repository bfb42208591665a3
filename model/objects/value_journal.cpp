/*
 * Writes vectors, points, matrices and transforms as plain numbers and reads them back in the same
 * order. Each number is followed by a separator, so values can be written back to back without
 * running together. The readers collect into locals and store to the output only after every
 * number has been read; the outcome is in the reader's status.
 */
#include "model/objects/value_journal.h"

namespace {

// Blanks and line breaks are what the formatted readers skip before a number.
constexpr const char *VALUE_SEPARATOR = " ";
constexpr const char *ROW_SEPARATOR = "\n";

TextWriter *write_three(TextWriter *writer, double x, double y, double z) {
  text_write_string(text_write_double(writer, x), VALUE_SEPARATOR);
  text_write_string(text_write_double(writer, y), VALUE_SEPARATOR);
  return text_write_string(text_write_double(writer, z), VALUE_SEPARATOR);
}

// Reads into values[0 .. count) and stops at the first failure, leaving it in the status.
TextReader *read_doubles(TextReader *reader, double *values, int count) {
  for (int i = 0; i < count; ++i) {
    // The elements from the failed one on may be unset, so callers must test the status before
    // using the array.
    if (!text_read_double(reader, &values[i])->ok()) return reader;
  }
  return reader;
}

}  // namespace

TextWriter *text_write_vec3(TextWriter *writer, const Vector3 &v) {
  return write_three(writer, v.x, v.y, v.z);
}

TextWriter *text_write_point3(TextWriter *writer, const Point3 &p) {
  return write_three(writer, p.x, p.y, p.z);
}

TextReader *text_read_vec3(TextReader *reader, Vector3 *out) {
  double values[3];
  if (read_doubles(reader, values, 3)->ok()) *out = Vector3(values[0], values[1], values[2]);
  return reader;
}

TextReader *text_read_point3(TextReader *reader, Point3 *out) {
  double values[3];
  if (read_doubles(reader, values, 3)->ok()) *out = Point3(values[0], values[1], values[2]);
  return reader;
}

TextReader *text_read_unit3(TextReader *reader, UnitVector3 *out) {
  double values[3];
  // The components are passed on as read, with no scaling to unit length here.
  if (read_doubles(reader, values, 3)->ok()) out->assign_stored(Vector3(values[0], values[1], values[2]));
  return reader;
}

TextWriter *matrix3_journal_write(TextWriter *writer, const Matrix3 &m) {
  for (double value : m.m) text_write_string(text_write_double(writer, value), VALUE_SEPARATOR);
  return writer;
}

TextWriter *matrix3_journal_write_rows(TextWriter *writer, const Matrix3 &m) {
  for (int i = 0; i < 9; ++i) {
    // Indices 2, 5 and 8 end a row; the numbers and their order match the one-line form, so
    // matrix3_journal_read takes either.
    text_write_string(text_write_double(writer, m.m[i]), i % 3 == 2 ? ROW_SEPARATOR : VALUE_SEPARATOR);
  }
  return writer;
}

TextReader *matrix3_journal_read(TextReader *reader, Matrix3 *out) {
  double values[9];
  if (read_doubles(reader, values, 9)->ok()) {
    for (int i = 0; i < 9; ++i) out->m[i] = values[i];
  }
  return reader;
}

// Sixteen numbers: nine of the matrix, three of the translation, the scale, then the rotation,
// reflection and shear flags. text_read_transform relies on this order.
TextWriter *text_write_transform(TextWriter *writer, const Transform *t) {
  const Transform placement = Transform::copy_of(t);
  matrix3_journal_write(writer, placement.matrix);
  // The matrix already ended with a blank, so two stand here; the reader skips both.
  text_write_string(writer, VALUE_SEPARATOR);
  text_write_vec3(writer, placement.translation);
  text_write_string(writer, VALUE_SEPARATOR);
  text_write_string(text_write_double(writer, placement.scale), VALUE_SEPARATOR);
  text_write_string(text_write_int(writer, placement.rotation), VALUE_SEPARATOR);
  text_write_string(text_write_int(writer, placement.reflection), VALUE_SEPARATOR);
  return text_write_string(text_write_int(writer, placement.shear), VALUE_SEPARATOR);
}

TextReader *text_read_transform(TextReader *reader, Transform *out) {
  Matrix3 matrix;
  Vector3 translation;
  double scale = 1.0;
  int flags[3] = {0, 0, 0};
  // Each early return leaves out untouched, though the reader has already moved past the numbers
  // it consumed.
  if (!matrix3_journal_read(reader, &matrix)->ok()) return reader;
  if (!text_read_vec3(reader, &translation)->ok()) return reader;
  if (!text_read_double(reader, &scale)->ok()) return reader;
  for (int &flag : flags) {
    if (!text_read_int(reader, &flag)->ok()) return reader;
  }
  *out = Transform(matrix, translation, scale, flags[0], flags[1], flags[2]);
  return reader;
}
