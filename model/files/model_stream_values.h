#pragma once
// Composite values through the stream facade, built from its doubles, vectors and ints.

struct Interval;
struct Matrix3;
struct Transform;
struct UnitVector3;

// Low, then high.
void ms_write_interval(const Interval *interval);
// Two doubles made into an ordered interval: the smaller becomes low.
Interval *ms_read_interval(Interval *out);
// The three rows as vectors.
void ms_write_matrix_rows(const Matrix3 *matrix);
Matrix3 *ms_read_matrix_rows(Matrix3 *out);
// Matrix rows, translation, scale, then the rotation, reflection and shear flags as ints; null is
// written as the identity.
void ms_write_transform(const Transform *transform);
Transform *ms_read_transform(Transform *out);
// A vector normalised on reading (shorter than g_direction_tolerance: the zero vector), unless it
// is of unit length to rounding already: a saved direction then comes back bit for bit.
UnitVector3 *ms_read_unit_vector(UnitVector3 *out);
