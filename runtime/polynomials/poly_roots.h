#pragma once
// Real zeros of polynomials and rational functions in a parameter interval, each with how the
// function behaves on either side of it, from which the intersectors take containment states.
// Zeros are isolated by the critical points (the derivative's zeros, found the same way one degree
// lower), signs are taken with a tolerance, and each change of sign is refined by Newton's method
// kept inside a bisection bracket. Values within the tolerance of zero count as zero, which gives
// tangential contacts and zero stretches rather than spurious pairs of zeros. No error is raised.
//
// Results are arrays in ascending t, made with new[] and owned by the caller, who deletes them
// with delete[] when the pointer is not null; no zeros give a null pointer. Up to degree
// POLY_STACK_DEGREE every intermediate lives on the stack: only the result is allocated.

#include <cstdio>

#include "runtime/polynomials/polynomial.h"
#include "runtime/polynomials/rational_polynomial.h"

// The highest degree whose search runs on the stack, and the most records such a search gives
// (a degree-n search at most 2n: the derivative's records plus the two ends).
inline constexpr int POLY_STACK_DEGREE = 16;
inline constexpr int POLY_STACK_ROOTS = 2 * POLY_STACK_DEGREE;

// How the function behaves on one side of a zero.
enum RootSign : int {
  ROOT_NEGATIVE = -2,
  ROOT_NEGATIVE_TANGENT = -1,  // negative, the zero reached at a critical point
  ROOT_ZERO = 0,               // within the tolerance of zero: a zero stretch
  ROOT_POSITIVE_TANGENT = 1,
  ROOT_POSITIVE = 2,
  ROOT_OPEN = 3,  // not determined: outside the interval, or zero throughout
};

struct PolyRoot {
  double t;
  int before;  // a RootSign
  int after;
};

// The code's printed name (poly_constants.h); a fixed text for a code outside the table.
const char *root_sign_name(int code);
// "root <t> <before> <after>" and a line end. Nothing for a null stream.
void poly_root_print(const PolyRoot &root, FILE *stream);

// Zeros of p in [lo, hi], lo < hi. A p within tol of zero throughout gives exactly
// {lo, ROOT_OPEN, ROOT_ZERO}, {hi, ROOT_ZERO, ROOT_OPEN}.
int poly_real_roots(const Polynomial &p, double lo, double hi, double tol, PolyRoot **roots);

// Zeros of r on [lo, hi] without poles inside; the end signs (-1, 0, 1: below -tol, within, above)
// come from the caller and are not evaluated, so an end may be a pole. At most the critical points
// plus two records.
int rational_real_roots(const RationalPolynomial &r, double lo, int sign_lo, double hi, int sign_hi, double tol,
                        PolyRoot **roots);

// One zero of r between a and b, where the signs differ and neither is zero; derivative is r's.
// The result is the last iterate, inside [a, b].
double rational_root_refine(const RationalPolynomial &r, const RationalPolynomial &derivative, double a, double b,
                            int sign_a, int sign_b);
