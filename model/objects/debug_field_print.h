#pragma once
// Labelled field printers for the classes' debug_print operations. Each writes its label (a
// default one for null) and then the value, and nothing when the stream is null; the reference
// printers number the object they name even without a stream, so that counting a graph reaches
// what printing it would.

#include <cstdio>

class ModelObject;
struct Box3;
struct Transform;

// Numbers the object (its debug_index with add) and writes its type name and number, a fixed
// text for an object without a number, and with opt_debug_show_pointers on its pointer; a null
// object writes the null text.
void debug_print_ref_to(ModelObject *object, int add, FILE *stream);
// The text debug_print_ref_to writes, in a static buffer the next call overwrites.
const char *debug_format_ref(ModelObject *object, int add);

void debug_print_label(const char *label, FILE *stream);
// The reference without numbering a new object, then a newline.
void debug_print_ref(ModelObject *object, FILE *stream);
// Reference fields, each ending with a newline: without numbering; numbering, so that a graph
// printing prints the object later; numbering only while a graph is printed (g_debug_follow).
void debug_print_ref_field(const char *label, ModelObject *object, FILE *stream);
void debug_print_queued_ref_field(const char *label, ModelObject *object, FILE *stream);
void debug_print_ref_field_by_flag(const char *label, ModelObject *object, FILE *stream);
void debug_print_string_field(const char *label, const char *text, FILE *stream);
void debug_print_real_field(const char *label, double value, FILE *stream);
void debug_print_int_field(const char *label, int value, FILE *stream);
// The box through its own printer with the indentation text, or the null text.
void debug_print_box_field(const char *label, const Box3 *box, FILE *stream);
void debug_print_box_of(const Box3 *box, FILE *stream);
// The transform field of an object: the entity numbered for later printing, then its transform
// (the entity's value, given by its class) with the indentation text.
void debug_print_transform_field(ModelObject *entity, const Transform *transform, FILE *stream);
// Numbers the object for printing; nothing for null.
void debug_number(ModelObject *object);
const char *debug_indent_text();
