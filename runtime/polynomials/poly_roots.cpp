#include "runtime/polynomials/poly_roots.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "runtime/messages/debug_print.h"
#include "runtime/polynomials/poly_constants.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"

namespace {

// Trace levels of the three stages.
constexpr unsigned TRACE_ROOTS = 30;
constexpr unsigned TRACE_ISOLATION = 33;
constexpr unsigned TRACE_REFINEMENT = 35;

// An end sign left undecided at a pole; the segments on both sides of it are dropped.
constexpr int SIGN_UNDECIDED = 2;

int value_sign(double v, double tol) {
  if (v < -tol) return -1;
  if (v > tol) return 1;
  return 0;
}

int threshold_sign(double v) {
  if (v < POLY_NEGATIVE_ZERO_THRESHOLD) return -1;
  if (v > POLY_ZERO_THRESHOLD) return 1;
  return 0;
}

// The pair that says "zero throughout [lo, hi]", written into roots (room for two).
int zero_throughout(double lo, double hi, PolyRoot *roots) {
  roots[0] = PolyRoot{lo, ROOT_OPEN, ROOT_ZERO};
  roots[1] = PolyRoot{hi, ROOT_ZERO, ROOT_OPEN};
  return 2;
}

void trace_roots_exit(const char *routine, int count, const PolyRoot *roots) {
  if (!trace_polynomials.at(TRACE_ROOTS) || g_debug_file == nullptr) return;
  std::fprintf(g_debug_file, "%s: %d zeros\n", routine, count);
  for (int i = 0; i < count; ++i) poly_root_print(roots[i], g_debug_file);
}

int poly_real_roots_unlogged(const Polynomial &p, double lo, double hi, double tol, PolyRoot **roots) {
  *roots = nullptr;
  if (p.degree() == 0) {
    if (std::fabs(p.evaluate(0.0)) > tol) return 0;
    *roots = new PolyRoot[2];
    return zero_throughout(lo, hi, *roots);
  }
  if (p.degree() == 1) {
    const bool zero_lo = std::fabs(p.evaluate(lo)) <= tol;
    const bool zero_hi = std::fabs(p.evaluate(hi)) <= tol;
    if (zero_lo && zero_hi) {
      *roots = new PolyRoot[2];
      return zero_throughout(lo, hi, *roots);
    }
    const double c1 = p.coefficient(1);
    double r = -p.coefficient(0) / c1;
    if ((r < lo && !zero_lo) || (r > hi && !zero_hi)) return 0;
    if (r < lo) r = lo;
    if (r > hi) r = hi;
    *roots = new PolyRoot[1];
    (*roots)[0] = c1 < 0.0 ? PolyRoot{r, ROOT_POSITIVE, ROOT_NEGATIVE} : PolyRoot{r, ROOT_NEGATIVE, ROOT_POSITIVE};
    return 1;
  }
  return rational_real_roots(RationalPolynomial(p, Polynomial(1.0)), lo, value_sign(p.evaluate(lo), tol), hi,
                             value_sign(p.evaluate(hi), tol), tol, roots);
}

// The signs just below and just above a pole p of n/d (d(p) within the zero threshold). Where the
// numerator vanishes too, both are differentiated until the quotient of the derivatives decides;
// a denominator can be differentiated only as often as its degree before it is the zero
// polynomial, so after that many rounds both sides stay undecided.
void pole_side_signs(const RationalPolynomial &r, double p, double tol, int &below, int &above) {
  Polynomial n(r.numerator), d(r.denominator);
  const int rounds = d.degree();
  below = above = SIGN_UNDECIDED;
  for (int round = 0; round <= rounds; ++round) {
    const int sign_n = threshold_sign(n.evaluate(p));
    d.derivative(d);
    if (sign_n == 0) {
      n.derivative(n);
      const double dp = d.evaluate(p);
      if (std::fabs(dp) > POLY_ZERO_THRESHOLD) {
        below = above = value_sign(n.evaluate(p) / dp, tol);
        return;
      }
      continue;
    }
    const double g = d.evaluate(p);
    if (g < POLY_NEGATIVE_ZERO_THRESHOLD) {
      below = sign_n;
      above = -sign_n;
    } else if (g > POLY_ZERO_THRESHOLD) {
      below = -sign_n;
      above = sign_n;
    } else {
      Polynomial d2;
      const int sign_g2 = threshold_sign(d.derivative(d2).evaluate(p));
      if (sign_g2 != 0) below = above = sign_g2 * sign_n;
    }
    return;
  }
}

// How far above the rounding of Horner's rule (the unit roundoff times the sum of the terms'
// magnitudes) a value may lie and still count as an exact zero of the polynomial.
constexpr double COMMON_ZERO_ROUNDING = 64.0;

// The order of p as a zero of q that rounding alone explains: the count of q, q', ... that are
// within the rounding of their evaluation at p before the first that is not; -1 when all up to
// q's degree are. A zero merely within the zero threshold, as of a factor a hair from p, has a
// lower order.
int exact_zero_order(const Polynomial &q, double p) {
  Polynomial derivative(q);
  for (int order = 0; order <= q.degree(); ++order) {
    double terms = 0.0, power = 1.0;
    for (int k = 0; k <= derivative.degree(); ++k, power *= std::fabs(p))
      terms += std::fabs(derivative.coefficient(k)) * power;
    if (std::fabs(derivative.evaluate(p)) > COMMON_ZERO_ROUNDING * DBL_EPSILON * terms) return order;
    derivative.derivative(derivative);
  }
  return -1;
}

// q / (t - p)^order by synthetic division, the remainders (rounding noise at a zero of that order)
// dropped.
Polynomial deflated(const Polynomial &q, double p, int order) {
  Polynomial out(q);
  for (int round = 0; round < order; ++round) {
    const int n = out.degree();
    std::vector<double> quotient(n);
    quotient[n - 1] = out.coefficient(n);
    for (int k = n - 1; k > 0; --k) quotient[k - 1] = out.coefficient(k) + p * quotient[k];
    out = Polynomial(n, quotient.data());
  }
  return out;
}

// Where the denominator and the numerator vanish exactly (up to rounding) to the same order at a
// pole p the quotient has a finite non-zero limit there, but near p both are rounding noise:
// neither the quotient nor its derivative can be evaluated, so a sign taken at a critical point
// beside p is arbitrary and a zero between it and the next one is lost. Such a factor is divided
// out of both. A numerator vanishing to a higher order keeps its zero at p, found with the signs
// from the limit; zeros merely close together are left to the pole's side signs.
bool cancel_common_factor(RationalPolynomial &r, const PolyRoot *poles, int np) {
  for (int k = 0; k < np; ++k) {
    const int order = exact_zero_order(r.denominator, poles[k].t);
    if (order <= 0 || exact_zero_order(r.numerator, poles[k].t) != order) continue;
    r = RationalPolynomial(deflated(r.numerator, poles[k].t, order), deflated(r.denominator, poles[k].t, order));
    return true;
  }
  return false;
}

// Appends the records of segment to the collected ones (both arrays are consumed). A zero that
// touches the pole between them from both sides (open after, open before) becomes one record.
int join_segment(PolyRoot *&collected, int count, PolyRoot *segment, int segment_count) {
  if (count == 0) {
    delete[] collected;
    collected = segment;
    return segment_count;
  }
  if (segment_count == 0) {
    delete[] segment;
    return count;
  }
  if (collected[count - 1].after == ROOT_OPEN && segment[0].before == ROOT_OPEN) {
    segment[0].before = collected[count - 1].before;
    --count;
  }
  auto *joined = new PolyRoot[count + segment_count];
  for (int i = 0; i < count; ++i) joined[i] = collected[i];
  for (int i = 0; i < segment_count; ++i) joined[count + i] = segment[i];
  delete[] collected;
  delete[] segment;
  collected = joined;
  return count + segment_count;
}

}  // namespace

const char *root_sign_name(int code) {
  return debug_code_name(ROOT_SIGN_NAMES, code - ROOT_NEGATIVE, ROOT_SIGN_UNKNOWN);
}

void poly_root_print(const PolyRoot &root, FILE *stream) {
  if (stream == nullptr) return;
  std::fprintf(stream, POLY_ROOT_PRINT, root.t, root_sign_name(root.before), root_sign_name(root.after));
}

int poly_real_roots(const Polynomial &p, double lo, double hi, double tol, PolyRoot **roots) {
  if (trace_polynomials.at(TRACE_ROOTS) && g_debug_file != nullptr) {
    std::fputs("poly_real_roots: ", g_debug_file);
    p.print(g_debug_file);
    std::fprintf(g_debug_file, " on [%.14g, %.14g] tol %.14g\n", lo, hi, tol);
  }
  const int count = poly_real_roots_unlogged(p, lo, hi, tol, roots);
  trace_roots_exit("poly_real_roots", count, *roots);
  return count;
}

int rational_real_roots(const RationalPolynomial &r, double lo, int sign_lo, double hi, int sign_hi, double tol,
                        PolyRoot **roots) {
  const bool tracing = trace_polynomials.at(TRACE_ISOLATION) && g_debug_file != nullptr;
  if (tracing) {
    std::fputs("rational_real_roots: ", g_debug_file);
    r.print(g_debug_file);
    std::fprintf(g_debug_file, " on [%.14g (%d), %.14g (%d)] tol %.14g\n", lo, sign_lo, hi, sign_hi, tol);
  }
  const RationalPolynomial derivative = r.derivative();
  PolyRoot *critical = nullptr;
  const int nc = poly_real_roots(derivative.numerator, lo, hi, POLY_ZERO_THRESHOLD, &critical);
  auto *result = new PolyRoot[nc + 2];
  int n = 0;
  double current = lo;
  int current_sign = sign_lo;
  bool current_critical = false;
  bool all_zero = sign_lo == 0;
  for (int i = 0; i <= nc; ++i) {
    const double previous = current;
    const int previous_sign = current_sign;
    const bool previous_critical = current_critical;
    current_critical = i < nc;
    current = current_critical ? critical[i].t : hi;
    if (!(current > previous)) continue;
    current_sign = current == hi ? sign_hi : value_sign(r.evaluate(current), tol);
    if (all_zero) all_zero = current_sign == 0;
    if (tracing)
      std::fprintf(g_debug_file, "  at %.14g%s: sign %d after %d\n", current, current_critical ? " (critical)" : "",
                   current_sign, previous_sign);
    if (previous_sign == 0) {
      if (n == 0 && (previous_critical || !current_critical || current_sign != 0))
        result[n++] = PolyRoot{previous, ROOT_OPEN, ROOT_OPEN};
      if (n > 0) {
        const int direction = current_sign < 0 ? -1 : 1;
        result[n - 1].after = direction * (previous_critical ? ROOT_POSITIVE_TANGENT : ROOT_POSITIVE);
      }
      if (current_sign != 0) continue;
      // The zero stretch goes on through the current point.
      if (n > 0) {
        if (result[n - 1].before == ROOT_ZERO)
          --n;
        else
          result[n - 1].after = ROOT_ZERO;
      }
      if (!previous_critical || current_critical) result[n++] = PolyRoot{current, ROOT_ZERO, ROOT_OPEN};
    } else if (current_sign == 0) {
      const int before = previous_sign < 0 ? -1 : 1;
      result[n++] = PolyRoot{current, before * (current_critical ? ROOT_POSITIVE_TANGENT : ROOT_POSITIVE), ROOT_OPEN};
    } else if (current_sign != previous_sign) {
      // Where the derivative vanishes along a whole side there is no isolated zero to refine.
      if ((i > 0 && critical[i - 1].after == ROOT_ZERO) || (i < nc && critical[i].before == ROOT_ZERO)) continue;
      const double t = rational_root_refine(r, derivative, previous, current, previous_sign, current_sign);
      result[n++] = current_sign > previous_sign ? PolyRoot{t, ROOT_NEGATIVE, ROOT_POSITIVE}
                                                 : PolyRoot{t, ROOT_POSITIVE, ROOT_NEGATIVE};
    }
  }
  delete[] critical;
  if (all_zero) n = zero_throughout(lo, hi, result);
  *roots = result;
  if (tracing) {
    std::fprintf(g_debug_file, "rational_real_roots: %d zeros\n", n);
    for (int i = 0; i < n; ++i) poly_root_print(result[i], g_debug_file);
  }
  return n;
}

double rational_root_refine(const RationalPolynomial &r, const RationalPolynomial &derivative, double a, double b,
                            int sign_a, int sign_b) {
  const bool tracing = trace_polynomials.at(TRACE_REFINEMENT) && g_debug_file != nullptr;
  if (tracing)
    std::fprintf(g_debug_file, "rational_root_refine: [%.14g (%d), %.14g (%d)]\n", a, sign_a, b, sign_b);
  double x = 0.5 * (a + b);
  double step = b - a, previous_step = b - a;
  for (;;) {
    const double f = r.evaluate(x);
    if (f == 0.0) {
      if (tracing) std::fprintf(g_debug_file, "  %.14g is an exact zero\n", x);
      return x;
    }
    if ((f < 0.0) == (sign_a < 0))
      a = x;
    else
      b = x;
    // The Newton step is formed only where the derivative can be evaluated; elsewhere, and where
    // it would leave the bracket or not shrink fast enough, the bracket is halved.
    const double derivative_denominator = derivative.denominator.evaluate(x);
    bool newton_taken = false;
    if (std::fabs(derivative_denominator) >= g_numeric_tolerance) {
      const double slope = derivative.numerator.evaluate(x) / derivative_denominator;
      const double newton = f / slope;
      const double x_new = x - newton;
      if (a <= x_new && x_new <= b && std::fabs(newton) <= 0.5 * std::fabs(previous_step)) {
        previous_step = step;
        step = newton;
        x = x_new;
        newton_taken = true;
      }
    }
    if (!newton_taken) {
      previous_step = step;
      const double middle = 0.5 * (a + b);
      step = middle - x;
      x = middle;
    }
    if (tracing) std::fprintf(g_debug_file, "  %s to %.14g\n", newton_taken ? "newton" : "bisection", x);
    // Also ends on a step that is not a number (a bracket or function that is not finite).
    if (!(std::fabs(step) >= POLY_REFINE_ACCURACY)) {
      if (tracing) std::fprintf(g_debug_file, "  converged at %.14g\n", x);
      return x;
    }
  }
}

int RationalPolynomial::real_roots(double lo, double hi, double tol, PolyRoot **roots) const {
  if (trace_polynomials.at(TRACE_ROOTS) && g_debug_file != nullptr) {
    std::fputs("RationalPolynomial::real_roots: ", g_debug_file);
    print(g_debug_file);
    std::fprintf(g_debug_file, " on [%.14g, %.14g] tol %.14g\n", lo, hi, tol);
  }
  *roots = nullptr;
  int count = 0;
  if (denominator.degree() == 0) {
    const double d = denominator.evaluate(0.0);
    if (std::fabs(d) >= POLY_ZERO_THRESHOLD) count = poly_real_roots(poly_divide_scalar(numerator, d), lo, hi, tol, roots);
    trace_roots_exit("RationalPolynomial::real_roots", count, *roots);
    return count;
  }
  PolyRoot *poles = nullptr;
  const int np = poly_real_roots(denominator, lo, hi, POLY_ZERO_THRESHOLD, &poles);
  RationalPolynomial reduced(*this);
  if (cancel_common_factor(reduced, poles, np)) {
    // Each cancellation lowers the denominator's degree, so this ends.
    delete[] poles;
    count = reduced.real_roots(lo, hi, tol, roots);
    trace_roots_exit("RationalPolynomial::real_roots", count, *roots);
    return count;
  }
  const bool denominator_vanishes = np == 2 && poles[0].t == lo && poles[0].before == ROOT_OPEN &&
                                    poles[0].after == ROOT_ZERO && poles[1].t == hi && poles[1].before == ROOT_ZERO &&
                                    poles[1].after == ROOT_OPEN;
  if (!denominator_vanishes) {
    double start = lo;
    int start_sign = value_sign(evaluate(lo), tol);
    bool skip_start = std::fabs(denominator.evaluate(lo)) < POLY_ZERO_THRESHOLD;
    for (int k = 0; k <= np; ++k) {
      double end;
      int end_sign, next_start_sign = SIGN_UNDECIDED;
      bool skip = skip_start;
      if (k < np) {
        end = poles[k].t;
        pole_side_signs(*this, end, tol, end_sign, next_start_sign);
      } else {
        end = hi;
        end_sign = value_sign(evaluate(hi), tol);
        if (std::fabs(denominator.evaluate(hi)) < POLY_ZERO_THRESHOLD) skip = true;
      }
      if (!skip && start_sign != SIGN_UNDECIDED && end_sign != SIGN_UNDECIDED && end > start) {
        PolyRoot *segment = nullptr;
        const int segment_count = rational_real_roots(*this, start, start_sign, end, end_sign, tol, &segment);
        count = join_segment(*roots, count, segment, segment_count);
      }
      start = end;
      start_sign = next_start_sign;
      skip_start = false;
    }
  }
  delete[] poles;
  trace_roots_exit("RationalPolynomial::real_roots", count, *roots);
  return count;
}
