// Closure mapping between the kernel's holders and the spline library's records.

#include "spline/curves/spline_closure.h"

// Translates closure codes between the kernel and the library and names them; an unknown code
// becomes open on the way to the library but CLOSURE_UNKNOWN on the way back.
int spl_closure_to_library(int closure) {
  if (closure == CLOSURE_PERIODIC) return 2;
  if (closure == CLOSURE_CLOSED) return 1;
  return 0;
}

int spl_closure_from_library(int library_closure) {
  if (library_closure >= 0 && library_closure <= 2) return library_closure;
  return CLOSURE_UNKNOWN;
}

const char *spl_closure_name(int closure) {
  switch (closure) {
    case CLOSURE_OPEN:
      return "open";
    case CLOSURE_CLOSED:
      return "closed";
    case CLOSURE_PERIODIC:
      return "periodic";
    default:
      return "other";
  }
}
