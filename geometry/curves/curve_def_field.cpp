/*
 * Lets a definition compare and print a curve it holds as a field without testing for an empty one
 * itself.
 */
#include "geometry/curves/curve_def_field.h"

#include "geometry/curves/curve_def.h"

// Once either side is null, a == b holds only if both are, so equals always gets two real curves.
bool curve_def_fields_equal(const CurveDef *a, const CurveDef *b) {
  return a == nullptr || b == nullptr ? a == b : a->equals(b) != 0;
}

void curve_def_debug_print_field(const char *label, const char *label2, const char *name,
                                 const CurveDef *curve, int brief, FILE *stream) {
  if (curve == nullptr)
    std::fprintf(stream, "%s%s: none\n", label, name);
  else if (brief != 0)
    std::fprintf(stream, "%s%s: %s\n", label, name, curve->kind_name());
  else {
    std::fprintf(stream, "%s%s:\n", label, name);
    curve->debug_print(label2, stream);
  }
}
