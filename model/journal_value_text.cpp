/*
 * Turns vectors, matrices, transforms and strings into runs of numbers on the journal's text
 * streams and reads all but strings back. Writers and readers share one helper each for runs of
 * doubles, so both sides agree on the order of components. Readers collect into locals and assign
 * the result at the end, so a failed read leaves the caller's value as it was.
 */
#include "model/journal_value_text.h"

#include <cstring>

#include "model/text_reader.h"
#include "model/text_writer.h"

static TextWriter *text_write_doubles(TextWriter *writer, const double *values, int count) {
  for (int i = 0; i < count; ++i) {
    // A space goes between values only, so the caller decides what follows the last one.
    if (i > 0) text_write_string(writer, " ");
    text_write_double(writer, values[i]);
  }
  return writer;
}

// Reads count doubles; false as soon as one cannot be read.
static bool text_read_doubles(TextReader *reader, double *values, int count) {
  for (int i = 0; i < count; ++i) {
    // Stopping here keeps the failing status in the reader for the caller's ok() test.
    if (text_read_double(reader, &values[i])->ok() == 0) return false;
  }
  return true;
}

TextWriter *text_write_vec3(TextWriter *writer, const Vector3 &value) {
  const double v[3] = {value.x, value.y, value.z};
  return text_write_doubles(writer, v, 3);
}

TextWriter *text_write_unit3(TextWriter *writer, const UnitVector3 &value) {
  const double v[3] = {value.x, value.y, value.z};
  return text_write_doubles(writer, v, 3);
}

TextWriter *text_write_point3(TextWriter *writer, const Point3 &value) {
  const double v[3] = {value.x, value.y, value.z};
  return text_write_doubles(writer, v, 3);
}

TextWriter *text_write_matrix3(TextWriter *writer, const Matrix3 &value) { return text_write_doubles(writer, value.m, 9); }

TextWriter *text_write_transform(TextWriter *writer, const Transform *value) {
  // Works on a copy, which is the identity for a null value, so the lines below need no null test.
  const Transform t = Transform::copy_of(value);
  text_write_matrix3(writer, t.matrix);
  text_write_string(writer, " ");
  text_write_vec3(writer, t.translation);
  text_write_string(writer, " ");
  text_write_double(writer, t.scale);
  text_write_string(text_write_int(text_write_string(writer, " "), t.rotation), " ");
  text_write_string(text_write_int(writer, t.reflection), " ");
  return text_write_int(writer, t.shear);
}

TextWriter *text_write_char_array(TextWriter *writer, const char *text) {
  // Null and an empty string both write just 0.
  const int length = text == nullptr ? 0 : static_cast<int>(std::strlen(text));
  text_write_int(writer, length);
  for (int i = 0; i < length; ++i) {
    // The cast keeps codes in 0 to 255 where char is signed: byte 0xE9 gives 233, not -23. "AB"
    // becomes 2 65 66.
    text_write_int(text_write_string(writer, " "), static_cast<unsigned char>(text[i]));
  }
  return writer;
}

TextReader *text_read_vec3(TextReader *reader, Vector3 *value) {
  double v[3];
  if (text_read_doubles(reader, v, 3)) *value = Vector3(v[0], v[1], v[2]);
  return reader;
}

TextReader *text_read_unit3(TextReader *reader, UnitVector3 *value) {
  double v[3];
  if (text_read_doubles(reader, v, 3)) *value = UnitVector3(v[0], v[1], v[2]);
  return reader;
}

TextReader *text_read_point3(TextReader *reader, Point3 *value) {
  double v[3];
  if (text_read_doubles(reader, v, 3)) *value = Point3(v[0], v[1], v[2]);
  return reader;
}

TextReader *text_read_matrix3(TextReader *reader, Matrix3 *value) {
  Matrix3 m;
  if (text_read_doubles(reader, m.m, 9)) *value = m;
  return reader;
}

TextReader *text_read_transform(TextReader *reader, Transform *value) {
  Matrix3 matrix;
  double translation[3];
  double scale = 1.0;
  int flags[3] = {0, 0, 0};
  // The order must match text_write_transform: matrix, translation, scale, then the flags for
  // rotation, reflection and shear. The || stops at the first failed group.
  if (!text_read_doubles(reader, matrix.m, 9) || !text_read_doubles(reader, translation, 3) ||
      !text_read_doubles(reader, &scale, 1)) {
    return reader;
  }
  for (int &flag : flags) {
    if (text_read_int(reader, &flag)->ok() == 0) return reader;
  }
  *value = Transform(matrix, Vector3(translation[0], translation[1], translation[2]), scale, flags[0], flags[1],
                     flags[2]);
  return reader;
}
