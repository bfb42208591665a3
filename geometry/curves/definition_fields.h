#pragma once
// The field forms every definition kind shares: a field of a journal record (the value and the
// separator after it) and a labelled line of a debug print ("<label> <name> <value>\n"). Each kind
// lists its fields through these, so that the separators and the line framing are written once.

#include <cstdio>

#include "runtime/values/vector_types.h"

class TextWriter;

// The value, then CURVE_DEF_JOURNAL_SEPARATOR; the writer is returned.
TextWriter *definition_journal_name(TextWriter *writer, const char *name);
TextWriter *definition_journal_point(TextWriter *writer, const Point3 &p);
TextWriter *definition_journal_vector(TextWriter *writer, const Vector3 &v);
TextWriter *definition_journal_double(TextWriter *writer, double value);
TextWriter *definition_journal_int(TextWriter *writer, int value);

// The label of an entity's field lines: with the blank after it, the fields stand indented by two
// under the entity's own lines.
constexpr const char *ENTITY_FIELD_LABEL = " ";

// "<label> <name> " and the value, then a newline. The label is printed as given (null as
// empty); stream is not null.
void definition_debug_point(FILE *stream, const char *label, const char *name, const Point3 &p);
void definition_debug_vector(FILE *stream, const char *label, const char *name, const Vector3 &v);
void definition_debug_double(FILE *stream, const char *label, const char *name, double value);
// Two values as "<first> , <second>".
void definition_debug_pair(FILE *stream, const char *label, const char *name, double first,
                           double second);
// "<label> <name>\n": a flag that is printed only where it is set.
void definition_debug_flag(FILE *stream, const char *label, const char *name);
