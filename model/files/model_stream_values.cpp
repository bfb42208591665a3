/*
 * Breaks intervals, matrices and transforms into the doubles, vectors and ints of the stream
 * facade and puts them together again on reading; unit vectors are only read here. Nothing written
 * marks where one part ends and the next begins, so a reader must take its parts in exactly the
 * order its writer put them out. The readers fill the caller's object and return that same
 * pointer.
 */
#include "model/files/model_stream_values.h"

#include "model/files/model_stream_facade.h"
#include "runtime/values/interval.h"
#include "runtime/values/matrix3.h"
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"

void ms_write_interval(const Interval *interval) {
  ms_write_double(interval->low);
  ms_write_double(interval->high);
}

Interval *ms_read_interval(Interval *out) {
  // Two statements fix the order of the reads: as arguments of one constructor call they could be
  // evaluated in either order.
  double a = ms_read_double();
  double b = ms_read_double();
  *out = Interval(a, b);
  return out;
}

void ms_write_matrix_rows(const Matrix3 *matrix) {
  for (int row = 0; row < 3; ++row) {
    Vector3 v(matrix->at(row, 0), matrix->at(row, 1), matrix->at(row, 2));
    ms_write_vector(&v);
  }
}

Matrix3 *ms_read_matrix_rows(Matrix3 *out) {
  Vector3 rows[3];
  for (Vector3 &row : rows) ms_read_vector(&row);
  *out = Matrix3(rows[0], rows[1], rows[2]);
  return out;
}

void ms_write_transform(const Transform *transform) {
  Transform t = Transform::copy_of(transform);
  ms_write_matrix_rows(&t.matrix);
  ms_write_vector(&t.translation);
  ms_write_double(t.scale);
  ms_write_int(t.rotation);
  ms_write_int(t.reflection);
  ms_write_int(t.shear);
}

Transform *ms_read_transform(Transform *out) {
  Matrix3 matrix;
  ms_read_matrix_rows(&matrix);
  Vector3 translation;
  ms_read_vector(&translation);
  double scale = ms_read_double();
  int rotation = ms_read_int();
  int reflection = ms_read_int();
  int shear = ms_read_int();
  *out = Transform(matrix, translation, scale, rotation, reflection, shear);
  return out;
}

UnitVector3 *ms_read_unit_vector(UnitVector3 *out) {
  Vector3 v;
  ms_read_vector(&v);
  out->assign_normalised(v);
  return out;
}
