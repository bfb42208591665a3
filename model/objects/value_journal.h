#pragma once
// Journal text forms of the runtime value types: points, vectors, unit vectors, matrices and
// transforms on the journal's TextWriter and TextReader. Writers return the writer; readers return
// the reader, whose status tells whether every value was read (a failed read stops the reading of
// the rest of the value).

#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "runtime/values/matrix3.h"
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"

// x, y, z, each followed by a separator the double reader passes over.
TextWriter *text_write_vec3(TextWriter *writer, const Vector3 &v);
TextWriter *text_write_point3(TextWriter *writer, const Point3 &p);
TextReader *text_read_vec3(TextReader *reader, Vector3 *out);
TextReader *text_read_point3(TextReader *reader, Point3 *out);
// Three doubles, normalised (the null direction for a vector shorter than g_direction_tolerance).
TextReader *text_read_unit3(TextReader *reader, UnitVector3 *out);

// The nine values row by row, each followed by a blank; the second form ends each row with a line
// break instead. Both read back through matrix3_journal_read.
TextWriter *matrix3_journal_write(TextWriter *writer, const Matrix3 &m);
TextWriter *matrix3_journal_write_rows(TextWriter *writer, const Matrix3 &m);
TextReader *matrix3_journal_read(TextReader *reader, Matrix3 *out);

// Matrix, translation, scale, then the rotation, reflection and shear fields as ints; a null
// transform is written as the identity.
TextWriter *text_write_transform(TextWriter *writer, const Transform *t);
// Each flag keeps the low two bits of the int read.
TextReader *text_read_transform(TextReader *reader, Transform *out);
