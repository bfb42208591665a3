#pragma once
// Closure of a spline holder in one direction, as the kernel goes by it, and its mapping to and
// from the closure field of the spline library's records. (The library's own header already
// uses the name ClosureKind for its record field, hence the kernel's enum name here.)

enum SplineClosureKind {
  CLOSURE_OPEN = 0,
  CLOSURE_CLOSED = 1,    // the ends meet
  CLOSURE_PERIODIC = 2,  // the ends meet with matching derivatives; parameters wrap by the period
  CLOSURE_UNKNOWN = 3,   // a library closure the kernel does not know; behaves as open
};

// 2 -> 2, 1 -> 1, anything else -> 0.
int spl_closure_to_library(int closure);
// 0, 1 and 2 unchanged, anything else -> CLOSURE_UNKNOWN.
int spl_closure_from_library(int library_closure);
// The label of a holder closure for trace lines: open, closed, periodic or other.
const char *spl_closure_name(int closure);
