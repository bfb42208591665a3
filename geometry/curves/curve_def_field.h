#pragma once
// The comparison and debug print of a curve definition held as a field of another definition
// (a profile, a path, a driving curve), where the field may be empty.

#include <cstdio>

class CurveDef;

// Curves compared by CurveDef::equals; a missing curve equals only a missing one.
bool curve_def_fields_equal(const CurveDef *a, const CurveDef *b);
// The debug lines of a curve field called name: "none", its kind name when brief, else its
// print under label2.
void curve_def_debug_print_field(const char *label, const char *label2, const char *name,
                                 const CurveDef *curve, int brief, FILE *stream);
