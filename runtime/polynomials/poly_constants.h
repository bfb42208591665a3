#pragma once
// The fixed numbers and texts of the polynomial algebra, its root finders and the algebraic
// curve-surface intersection, gathered so that a reader sees every choice in one place.

// Values within these of zero count as zero where no caller's tolerance applies: the values of a
// derivative at a critical point, of a denominator at a pole, and of a numerator at a pole (a
// removable point). Small against the unit scale that normalised denominators give, large
// against the rounding of a few dozen products.
constexpr double POLY_ZERO_THRESHOLD = 1.0e-12;
constexpr double POLY_NEGATIVE_ZERO_THRESHOLD = -POLY_ZERO_THRESHOLD;

// The parameter step below which the safeguarded Newton refinement of a zero stops. Small
// against any parameter interval the intersectors search; positive, so that the refinement ends.
constexpr double POLY_REFINE_ACCURACY = 1.0e-14;

// A denominator whose largest coefficient magnitude is not above this is left unscaled: dividing
// the numerator by anything smaller could overflow it.
constexpr double POLY_NORMALISE_THRESHOLD = 1.0e-300;

// A cone whose half angle's cosine is below this in magnitude is nearly flat: its implicit
// function loses precision, so its zeros are corrected on the surface and their crossings checked.
constexpr double CSI_FLAT_CONE_THRESHOLD = 1.0e-3;

// Print formats: a polynomial is "[c0, c1, ..., cn]", lowest degree first, 14 significant
// digits; a rational function prints its numerator, POLY_PRINT_QUOTIENT and its denominator; a
// polynomial vector its three components separated by POLY_PRINT_COMPONENT.
constexpr const char *POLY_PRINT_FIRST = "[%.14g";
constexpr const char *POLY_PRINT_NEXT = ", %.14g";
constexpr const char *POLY_PRINT_CLOSE = "]";
constexpr const char *POLY_PRINT_QUOTIENT = " / ";
constexpr const char *POLY_PRINT_COMPONENT = " ; ";
// A zero prints as "root <t> <name before> <name after>" with the names below, indexed by
// RootSign code + 2.
constexpr const char *POLY_ROOT_PRINT = "root %.14g %s %s\n";
constexpr const char *const ROOT_SIGN_NAMES[6] = {
    "negative", "negative tangent", "zero", "positive tangent", "positive", "open",
};
constexpr const char *ROOT_SIGN_UNKNOWN = "unknown sign";
