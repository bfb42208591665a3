#include "runtime/polynomials/poly_roots.h"

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <limits>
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

// Each refinement step at least halves the bracket or the step, so a finite function converges
// within twice the exponent range of a double; the bound only guards one that is not finite.
constexpr int REFINE_ITERATION_LIMIT = 4 * (DBL_MAX_EXP - DBL_MIN_EXP);
// The share of a bracket at either end that a refinement's start keeps off.
constexpr double START_MARGIN = 1.0 / 64.0;
// A value the isolation does not know.
constexpr double UNKNOWN_VALUE = std::numeric_limits<double>::quiet_NaN();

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

// Whether any stage prints: the traced paths keep the heap arrays and print every stage.
bool root_tracing() {
  return g_debug_file != nullptr && (trace_polynomials.at(TRACE_ROOTS) || trace_polynomials.at(TRACE_ISOLATION) ||
                                     trace_polynomials.at(TRACE_REFINEMENT));
}

// A polynomial of at most POLY_STACK_DEGREE on the stack, lowest coefficient first, evaluated
// exactly as Polynomial::evaluate, so that both paths find the same zeros to the last bit.
struct StackPolynomial {
  int degree;
  double c[POLY_STACK_DEGREE + 1];

  explicit StackPolynomial(const Polynomial &p) : degree(p.degree()) {
    for (int i = 0; i <= degree; ++i) c[i] = p.coefficient(i);
  }
  // Coefficients left unset: filled before use, and zeroing them costs more than a search step.
  StackPolynomial() : degree(0) {}

  double evaluate(double t) const {
    double value = c[degree];
    for (int i = degree - 1; i >= 0; --i) value = value * t + c[i];
    return value;
  }
  double coefficient(int i) const { return c[i]; }
  // The derivative trimmed of exact zeros at the top, as the quotient rule over 1 leaves it.
  StackPolynomial derivative() const {
    StackPolynomial d;
    d.degree = degree > 0 ? degree - 1 : 0;
    d.c[0] = 0.0;
    for (int i = 1; i <= degree; ++i) d.c[i - 1] = i * c[i];
    while (d.degree > 0 && d.c[d.degree] == 0.0) --d.degree;
    if (d.degree == 0 && d.c[0] == 0.0) d.c[0] = 0.0;
    return d;
  }
};

// The function whose zeros are isolated, as the isolation and the refinement use it: its value and
// the numerator and denominator of its derivative.
struct QuotientFunction {
  const RationalPolynomial &function;
  const RationalPolynomial &derivative;
  const StackPolynomial *slope_numerator_derivative;  // null where it is not on the stack
  double value(double t) const { return function.evaluate(t); }
  double slope_numerator(double t) const { return derivative.numerator.evaluate(t); }
  double slope_denominator(double t) const { return derivative.denominator.evaluate(t); }
  // The second derivative at a zero of the first, where the derivative of the slope's numerator
  // over its denominator is all that remains of the quotient rule.
  double curvature_at_critical(double t) const {
    if (slope_numerator_derivative == nullptr) return UNKNOWN_VALUE;
    return slope_numerator_derivative->evaluate(t) / derivative.denominator.evaluate(t);
  }
};

// A polynomial over the denominator 1: the quotient's divisions by 1, which change nothing, left out.
struct PolynomialFunction {
  const StackPolynomial &function;
  const StackPolynomial &derivative;
  const StackPolynomial &second_derivative;
  double value(double t) const { return function.evaluate(t); }
  double slope_numerator(double t) const { return derivative.evaluate(t); }
  double slope_denominator(double) const { return 1.0; }
  double curvature_at_critical(double t) const { return second_derivative.evaluate(t); }
};

// Where Newton's method starts in a bracket [a, b] of one zero of f: from the end that is a
// critical point with the smaller value, the zero of f's osculating parabola there (f' vanishes,
// so f ~ f(c) + f''(c) (t - c)^2 / 2), which lies far nearer the zero than the middle does when the
// zero is near that end; the middle where no end gives a parabola with a zero inside.
template <typename Function>
double refine_start(const Function &f, double a, double b, bool a_critical, double value_a, bool b_critical,
                    double value_b) {
  const double margin = START_MARGIN * (b - a);
  const auto parabola_zero = [&](double c, double value, double direction) {
    const double square = -2.0 * value / f.curvature_at_critical(c);
    if (!(square > 0.0)) return UNKNOWN_VALUE;
    const double t = c + direction * std::sqrt(square);
    return a + margin <= t && t <= b - margin ? t : UNKNOWN_VALUE;
  };
  const bool from_a_first = a_critical && (!b_critical || std::fabs(value_a) <= std::fabs(value_b));
  double start = UNKNOWN_VALUE;
  if (from_a_first) start = parabola_zero(a, value_a, 1.0);
  if (std::isnan(start) && b_critical) start = parabola_zero(b, value_b, -1.0);
  if (std::isnan(start) && a_critical && !from_a_first) start = parabola_zero(a, value_a, 1.0);
  return std::isnan(start) ? 0.5 * (a + b) : start;
}

// One zero of f between a and b, where the signs differ and neither is zero: Newton's method kept
// inside a bisection bracket. The result is the last iterate, inside [a, b].
template <typename Function>
double refine_zero(const Function &f, double a, double b, int sign_a, int sign_b, double start) {
  const bool tracing = trace_polynomials.at(TRACE_REFINEMENT) && g_debug_file != nullptr;
  if (tracing) std::fprintf(g_debug_file, "rational_root_refine: [%.14g (%d), %.14g (%d)]\n", a, sign_a, b, sign_b);
  double x = start;
  double step = b - a, previous_step = b - a;
  for (int iteration = 0; iteration < REFINE_ITERATION_LIMIT; ++iteration) {
    const double value = f.value(x);
    if (value == 0.0) {
      if (tracing) std::fprintf(g_debug_file, "  %.14g is an exact zero\n", x);
      return x;
    }
    if ((value < 0.0) == (sign_a < 0))
      a = x;
    else
      b = x;
    // The Newton step is formed only where the derivative can be evaluated; elsewhere, and where
    // it would leave the bracket or not shrink fast enough, the bracket is halved.
    const double derivative_denominator = f.slope_denominator(x);
    bool newton_taken = false;
    if (std::fabs(derivative_denominator) >= g_numeric_tolerance) {
      const double slope = f.slope_numerator(x) / derivative_denominator;
      const double newton = value / slope;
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
  return x;
}

// The zeros of f on [lo, hi] between its critical points (ascending, nc of them), into result,
// which has room for nc + 2; the end signs come from the caller. Returns the count.
template <typename Function>
int isolate_zeros(const Function &f, double lo, int sign_lo, double hi, int sign_hi, double tol,
                  const PolyRoot *critical, int nc, PolyRoot *result, bool tracing) {
  int n = 0;
  double current = lo;
  double current_value = UNKNOWN_VALUE;
  int current_sign = sign_lo;
  bool current_critical = false;
  bool all_zero = sign_lo == 0;
  for (int i = 0; i <= nc; ++i) {
    const double previous = current;
    const double previous_value = current_value;
    const int previous_sign = current_sign;
    const bool previous_critical = current_critical;
    current_critical = i < nc;
    current = current_critical ? critical[i].t : hi;
    if (!(current > previous)) continue;
    current_value = current == hi ? UNKNOWN_VALUE : f.value(current);
    current_sign = current == hi ? sign_hi : value_sign(current_value, tol);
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
      const double start =
          refine_start(f, previous, current, previous_critical, previous_value, current_critical, current_value);
      const double t = refine_zero(f, previous, current, previous_sign, current_sign, start);
      result[n++] = current_sign > previous_sign ? PolyRoot{t, ROOT_NEGATIVE, ROOT_POSITIVE}
                                                 : PolyRoot{t, ROOT_POSITIVE, ROOT_NEGATIVE};
    }
  }
  if (all_zero) n = zero_throughout(lo, hi, result);
  return n;
}

// The zeros of p on the stack: p's critical points are its derivative's zeros, found the same way
// one degree lower. roots has room for POLY_STACK_ROOTS.
int stack_polynomial_zeros(const StackPolynomial &p, double lo, double hi, double tol, PolyRoot *roots) {
  if (p.degree == 0) {
    if (std::fabs(p.evaluate(0.0)) > tol) return 0;
    return zero_throughout(lo, hi, roots);
  }
  if (p.degree == 1) {
    const bool zero_lo = std::fabs(p.evaluate(lo)) <= tol;
    const bool zero_hi = std::fabs(p.evaluate(hi)) <= tol;
    if (zero_lo && zero_hi) return zero_throughout(lo, hi, roots);
    const double c1 = p.coefficient(1);
    double r = -p.coefficient(0) / c1;
    if ((r < lo && !zero_lo) || (r > hi && !zero_hi)) return 0;
    if (r < lo) r = lo;
    if (r > hi) r = hi;
    roots[0] = c1 < 0.0 ? PolyRoot{r, ROOT_POSITIVE, ROOT_NEGATIVE} : PolyRoot{r, ROOT_NEGATIVE, ROOT_POSITIVE};
    return 1;
  }
  const StackPolynomial derivative = p.derivative();
  PolyRoot critical[POLY_STACK_ROOTS];
  const int nc = stack_polynomial_zeros(derivative, lo, hi, POLY_ZERO_THRESHOLD, critical);
  const StackPolynomial second_derivative = derivative.derivative();
  return isolate_zeros(PolynomialFunction{p, derivative, second_derivative}, lo, value_sign(p.evaluate(lo), tol), hi,
                       value_sign(p.evaluate(hi), tol), tol, critical, nc, roots, false);
}

// count records in a new array, or null for none.
PolyRoot *heap_copy(const PolyRoot *roots, int count) {
  if (count == 0) return nullptr;
  auto *copy = new PolyRoot[count];
  for (int i = 0; i < count; ++i) copy[i] = roots[i];
  return copy;
}

int poly_real_roots_unlogged(const Polynomial &p, double lo, double hi, double tol, PolyRoot **roots) {
  *roots = nullptr;
  if (p.degree() <= 1 || (p.degree() <= POLY_STACK_DEGREE && !root_tracing())) {
    PolyRoot found[POLY_STACK_ROOTS];
    const int count = stack_polynomial_zeros(StackPolynomial(p), lo, hi, tol, found);
    *roots = heap_copy(found, count);
    return count;
  }
  return rational_real_roots(RationalPolynomial(p, Polynomial(1.0)), lo, value_sign(p.evaluate(lo), tol), hi,
                             value_sign(p.evaluate(hi), tol), tol, roots);
}

// Records with inline room for the common case and the heap beyond it.
class RootList {
 public:
  RootList() = default;
  RootList(const RootList &) = delete;
  RootList &operator=(const RootList &) = delete;
  ~RootList() { delete[] heap_; }

  int size() const { return size_; }
  PolyRoot *data() { return data_; }
  PolyRoot &back() { return data_[size_ - 1]; }
  void resize(int size) { size_ = size; }
  // Room for extra records beyond the size, at the returned address.
  PolyRoot *reserve_more(int extra) {
    if (size_ + extra > room_) {
      const int room = std::max(size_ + extra, 2 * room_);
      auto *grown = new PolyRoot[room];
      for (int i = 0; i < size_; ++i) grown[i] = data_[i];
      delete[] heap_;
      heap_ = data_ = grown;
      room_ = room;
    }
    return data_ + size_;
  }

 private:
  PolyRoot inline_[POLY_STACK_ROOTS + 2];
  PolyRoot *heap_ = nullptr;
  PolyRoot *data_ = inline_;
  int size_ = 0;
  int room_ = POLY_STACK_ROOTS + 2;
};

// The zeros of a polynomial, on the stack when its degree allows and nothing is traced, else
// through poly_real_roots.
void polynomial_zeros(const Polynomial &p, double lo, double hi, double tol, RootList &out) {
  if (p.degree() <= POLY_STACK_DEGREE && !root_tracing()) {
    out.resize(out.size() + stack_polynomial_zeros(StackPolynomial(p), lo, hi, tol, out.reserve_more(POLY_STACK_ROOTS)));
    return;
  }
  PolyRoot *found = nullptr;
  const int count = poly_real_roots(p, lo, hi, tol, &found);
  PolyRoot *end = out.reserve_more(count);
  for (int i = 0; i < count; ++i) end[i] = found[i];
  out.resize(out.size() + count);
  delete[] found;
}

// The zeros of r on [lo, hi] without poles inside, appended to out; derivative is r's.
void quotient_zeros(const RationalPolynomial &r, const RationalPolynomial &derivative, double lo, int sign_lo,
                    double hi, int sign_hi, double tol, RootList &out) {
  const bool tracing = trace_polynomials.at(TRACE_ISOLATION) && g_debug_file != nullptr;
  if (tracing) {
    std::fputs("rational_real_roots: ", g_debug_file);
    r.print(g_debug_file);
    std::fprintf(g_debug_file, " on [%.14g (%d), %.14g (%d)] tol %.14g\n", lo, sign_lo, hi, sign_hi, tol);
  }
  RootList critical;
  polynomial_zeros(derivative.numerator, lo, hi, POLY_ZERO_THRESHOLD, critical);
  PolyRoot *result = out.reserve_more(critical.size() + 2);
  StackPolynomial slope_numerator_derivative;
  const bool on_stack = derivative.numerator.degree() <= POLY_STACK_DEGREE;
  if (on_stack) slope_numerator_derivative = StackPolynomial(derivative.numerator).derivative();
  const int n = isolate_zeros(QuotientFunction{r, derivative, on_stack ? &slope_numerator_derivative : nullptr}, lo, sign_lo, hi, sign_hi, tol, critical.data(),
                              critical.size(), result, tracing);
  out.resize(out.size() + n);
  if (tracing) {
    std::fprintf(g_debug_file, "rational_real_roots: %d zeros\n", n);
    for (int i = 0; i < n; ++i) poly_root_print(result[i], g_debug_file);
  }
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

// Appends the records of a segment to the collected ones. A zero that touches the pole between
// them from both sides (open after, open before) becomes one record.
void join_segment(RootList &collected, RootList &segment) {
  if (segment.size() == 0) return;
  PolyRoot *records = segment.data();
  if (collected.size() > 0 && collected.back().after == ROOT_OPEN && records[0].before == ROOT_OPEN) {
    records[0].before = collected.back().before;
    collected.resize(collected.size() - 1);
  }
  PolyRoot *end = collected.reserve_more(segment.size());
  for (int i = 0; i < segment.size(); ++i) end[i] = records[i];
  collected.resize(collected.size() + segment.size());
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
  RootList found;
  quotient_zeros(r, r.derivative(), lo, sign_lo, hi, sign_hi, tol, found);
  *roots = heap_copy(found.data(), found.size());
  return found.size();
}

double rational_root_refine(const RationalPolynomial &r, const RationalPolynomial &derivative, double a, double b,
                            int sign_a, int sign_b) {
  return refine_zero(QuotientFunction{r, derivative, nullptr}, a, b, sign_a, sign_b, 0.5 * (a + b));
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
  RootList pole_list;
  polynomial_zeros(denominator, lo, hi, POLY_ZERO_THRESHOLD, pole_list);
  const PolyRoot *poles = pole_list.data();
  const int np = pole_list.size();
  RationalPolynomial reduced(*this);
  if (cancel_common_factor(reduced, poles, np)) {
    // Each cancellation lowers the denominator's degree, so this ends.
    count = reduced.real_roots(lo, hi, tol, roots);
    trace_roots_exit("RationalPolynomial::real_roots", count, *roots);
    return count;
  }
  const bool denominator_vanishes = np == 2 && poles[0].t == lo && poles[0].before == ROOT_OPEN &&
                                    poles[0].after == ROOT_ZERO && poles[1].t == hi && poles[1].before == ROOT_ZERO &&
                                    poles[1].after == ROOT_OPEN;
  RootList collected;
  if (!denominator_vanishes) {
    // The same on every segment: made once.
    const RationalPolynomial derivative = this->derivative();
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
        RootList segment;
        quotient_zeros(*this, derivative, start, start_sign, end, end_sign, tol, segment);
        join_segment(collected, segment);
      }
      start = end;
      start_sign = next_start_sign;
      skip_start = false;
    }
  }
  count = collected.size();
  *roots = heap_copy(collected.data(), count);
  trace_roots_exit("RationalPolynomial::real_roots", count, *roots);
  return count;
}
