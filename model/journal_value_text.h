#pragma once
// Text forms of the value types on the journal's streams: each value as its components in order,
// doubles as text_write_double writes them, separated by single spaces. A Transform is its nine
// matrix elements row by row, its translation, its scale and its three flags.

#include "runtime/matrix3.h"
#include "runtime/transform.h"
#include "runtime/vector_types.h"

class TextReader;
class TextWriter;

TextWriter *text_write_vec3(TextWriter *writer, const Vector3 &value);
TextWriter *text_write_unit3(TextWriter *writer, const UnitVector3 &value);
TextWriter *text_write_point3(TextWriter *writer, const Point3 &value);
TextWriter *text_write_matrix3(TextWriter *writer, const Matrix3 &value);
// A null transform writes the identity.
TextWriter *text_write_transform(TextWriter *writer, const Transform *value);
// A string: its length, then the code of each character, separated by spaces.
TextWriter *text_write_char_array(TextWriter *writer, const char *text);

// Each reader leaves the status of its last component read; the value is written only when all
// components were read.
TextReader *text_read_vec3(TextReader *reader, Vector3 *value);
TextReader *text_read_unit3(TextReader *reader, UnitVector3 *value);  // normalised
TextReader *text_read_point3(TextReader *reader, Point3 *value);
TextReader *text_read_matrix3(TextReader *reader, Matrix3 *value);
TextReader *text_read_transform(TextReader *reader, Transform *value);
