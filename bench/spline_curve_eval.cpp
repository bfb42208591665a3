// Spline curve evaluation with 0, 1 and 2 derivatives on plain and rational cubics of 100 control
// points, at parameters in order and at random, and knot insertion. Where the SINTEF spline
// library or OpenCASCADE is installed, the same curve runs on it in the same program, its answers
// checked against the kernel's before it is timed.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "splinelib/spline_library.h"

#if defined(KERNEL_BENCH_SISL) && __has_include(<sisl.h>)
#include <sisl.h>
// Needs both the build option and the header. Without either one, the SISL curve builder, its
// benchmarks and its checks drop out together, and the kernel benchmarks still build.
#define BENCH_WITH_SISL 1
#endif

#if defined(KERNEL_BENCH_OCCT) && __has_include(<Geom_BSplineCurve.hxx>)
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>
#define BENCH_WITH_OCCT 1
#endif

namespace {

// A cubic with 100 control points has 100 - 3 = 97 spans, so the parameter range is [0, 97]. Both
// peers' knot vectors are sized from these constants too.
constexpr int CONTROL_POINTS = 100;
constexpr int DEGREE = 3;
constexpr int SPANS = CONTROL_POINTS - DEGREE;
constexpr int PARAMS = 4096;  // a power of two: the index wraps with a mask

// The shared test curve: a wavy space curve with uniform interior knots 0 .. SPANS and weights
// between 0.5 and 1.5 for the rational variant.
struct CurveData {
  std::vector<double> points;   // x, y, z per control point
  std::vector<double> weights;  // one per control point
  std::vector<double> ordered;  // parameters in order
  std::vector<double> random;   // parameters at random

  // One generator with a fixed seed feeds everything, so each run and each library sees the same
  // data. The draws go x, y, weight for each control point, then the random parameters. Adding or
  // reordering a draw changes every later value, and timings taken before and after are then on
  // different curves.
  CurveData() {
    unsigned long long state = 12345;
    auto next = [&state]() {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      // The shift keeps the top 53 of the 64 bits, as many as a double holds exactly, and the
      // divisor is 2^53. The result lies in [0, 1), with 1 itself excluded.
      return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    for (int i = 0; i < CONTROL_POINTS; ++i) {
      points.push_back(i + 0.3 * next());
      points.push_back(std::sin(0.3 * i) + 0.2 * next());
      points.push_back(std::cos(0.2 * i) * 2.0);
      weights.push_back(0.5 + next());
    }
    for (int i = 0; i < PARAMS; ++i) {
      // Midpoints of 4096 equal cells over [0, 97]: the first is 97 * 0.5 / 4096, about 0.0118,
      // and the last about 96.988. The value is an odd number over 8192, so none falls on a knot
      // or at an end of the range, where libraries may pick different sides.
      ordered.push_back(SPANS * (i + 0.5) / PARAMS);
      random.push_back(SPANS * next());
    }
  }
};

// Built on the first call and kept until the program ends, so references into it, such as those
// from params, stay valid across benchmarks.
const CurveData &data() {
  static CurveData d;
  return d;
}

// Each control point is packed as x, y, z, followed by its weight in the rational case, giving a
// stride of 3 or 4. The coordinates go in unmultiplied, unlike in make_sisl_curve. The caller
// releases the curve with spl_curve_destroy.
SplCurve *make_spl_curve(bool rational) {
  const CurveData &d = data();
  std::vector<double> packed;
  for (int i = 0; i < CONTROL_POINTS; ++i) {
    for (int k = 0; k < 3; ++k) packed.push_back(d.points[3 * i + k]);
    if (rational) packed.push_back(d.weights[i]);
  }
  // Only the 98 distinct breakpoints 0 .. 97 are passed here; the repeated end knots are spelled
  // out for the peers alone.
  std::vector<double> knots;
  for (int i = 0; i <= SPANS; ++i) knots.push_back(i);
  return spl_curve_from_arrays(3, 0, DEGREE, SPANS, 1, rational ? 1 : 0, packed.data(),
                               knots.data());
}

const std::vector<double> &params(bool random) { return random ? data().random : data().ordered; }

#if defined(BENCH_WITH_SISL) || defined(BENCH_WITH_OCCT)
// Share of the parameters at which a peer's point and derivatives (order + 1 rows of three,
// filled by peer; false when the peer reports a failure) match the kernel's.
template <typename Peer>
double agreement(int order, bool rational, bool random, Peer peer) {
  SplCurve *curve = make_spl_curve(rational);
  const std::vector<double> &ts = params(random);
  int agreed = 0;
  for (double t : ts) {
    // Room for a point and two derivatives. The kernel fills all nine values whatever the order,
    // while a peer need fill only the first 3 * (order + 1), the ones compared below.
    double mine[9], theirs[9];
    spl_curve_point_d2_checked(t, curve, mine, mine + 3, mine + 6);
    bool same = peer(t, theirs);
    // A failed peer call leaves same false, so the loop does not read values the peer may not have
    // written. The tolerance is absolute near zero and relative for large values: at a coordinate
    // of 96 it is 1e-9 * 97, about 1e-7.
    for (int k = 0; same && k < 3 * (order + 1); ++k)
      same = std::fabs(mine[k] - theirs[k]) <= 1e-9 * (1.0 + std::fabs(mine[k]));
    agreed += same ? 1 : 0;
  }
  spl_curve_destroy(&curve);
  return static_cast<double>(agreed) / static_cast<double>(ts.size());
}
#endif

// The order is a template argument, so the tests on it inside the timed loop are constants and the
// choice of evaluator need not cost a branch per call.
template <int Order, bool Rational, bool Random>
void BM_SplineLibrary(benchmark::State &state) {
  SplCurve *curve = make_spl_curve(Rational);
  const std::vector<double> &ts = params(Random);
  double p[3], d1[3], d2[3];
  int i = 0;
  for (auto _ : state) {
    // The mask wraps the index without a division: after 4095 comes 4096 & 4095 = 0.
    double t = ts[i++ & (PARAMS - 1)];
    if (Order == 0) spl_curve_point_checked(t, curve, p);
    if (Order == 1) spl_curve_point_d1_checked(t, curve, p, d1);
    if (Order == 2) spl_curve_point_d2_checked(t, curve, p, d1, d2);
    // Marks the results as used; otherwise the optimizer could drop evaluations whose output
    // nobody reads.
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(d1);
    benchmark::DoNotOptimize(d2);
  }
  state.SetItemsProcessed(state.iterations());
  spl_curve_destroy(&curve);
}

// The arguments become both template parameters and text: (0, false, true) registers
// "spl/d0/false_rational/true_random". The peers' macros differ only in the prefix, so matching
// cases can be paired by name.
#define SPL_EVAL_BENCH(order, rational, random)                 \
  BENCHMARK_TEMPLATE(BM_SplineLibrary, order, rational, random) \
      ->Name("spl/d" #order "/" #rational "_rational/" #random "_random")

// About 42 successive ordered parameters fall in one span (4096 / 97), while random ones jump
// between spans. The two groups therefore separate the cost of finding the span from that of
// evaluating in it.
SPL_EVAL_BENCH(0, false, false);
SPL_EVAL_BENCH(1, false, false);
SPL_EVAL_BENCH(2, false, false);
SPL_EVAL_BENCH(0, false, true);
SPL_EVAL_BENCH(1, false, true);
SPL_EVAL_BENCH(2, false, true);
SPL_EVAL_BENCH(0, true, false);
SPL_EVAL_BENCH(1, true, false);
SPL_EVAL_BENCH(2, true, false);
SPL_EVAL_BENCH(0, true, true);
SPL_EVAL_BENCH(1, true, true);
SPL_EVAL_BENCH(2, true, true);

// Knot insertion: ten knots at random parameters into a fresh copy of the plain curve; the copy
// and its release are measured alone in the second benchmark.
constexpr int INSERTIONS = 10;

// Insertion changes the curve, so each iteration works on a new copy; reusing one would let it
// grow and slow down as the run goes on. Items are counted per insertion, with the copy's cost
// spread over the ten.
void BM_SplineKnotInsertion(benchmark::State &state) {
  SplCurve *curve = make_spl_curve(false);
  const std::vector<double> &ts = data().random;
  int i = 0;
  for (auto _ : state) {
    SplCurve *copy = spl_curve_copy(curve, nullptr, nullptr);
    // Ten does not divide 4096, so successive copies receive different knots; the sequence repeats
    // only after 2048 iterations.
    for (int k = 0; k < INSERTIONS; ++k)
      spl_curve_insert_knot(ts[i++ & (PARAMS - 1)], 1, copy, g_spl_tol_param);
    spl_curve_destroy(&copy);
  }
  state.SetItemsProcessed(state.iterations() * INSERTIONS);
  spl_curve_destroy(&curve);
}
BENCHMARK(BM_SplineKnotInsertion)->Name("spl/knot_insertion_x10_with_copy");

// The baseline for the insertion benchmark: subtract its time per iteration, not per item, since
// there one iteration counts as ten items.
void BM_SplineCurveCopy(benchmark::State &state) {
  SplCurve *curve = make_spl_curve(false);
  for (auto _ : state) {
    SplCurve *copy = spl_curve_copy(curve, nullptr, nullptr);
    spl_curve_destroy(&copy);
  }
  state.SetItemsProcessed(state.iterations());
  spl_curve_destroy(&curve);
}
BENCHMARK(BM_SplineCurveCopy)->Name("spl/curve_copy");

#ifdef BENCH_WITH_SISL
// SISL takes the full knot vector, with each end repeated DEGREE + 1 times: 4 + 96 + 4 = 104
// knots, which equals 100 control points plus order 4.
SISLCurve *make_sisl_curve(bool rational) {
  const CurveData &d = data();
  std::vector<double> knots;
  for (int i = 0; i <= DEGREE; ++i) knots.push_back(0.0);
  for (int i = 1; i < SPANS; ++i) knots.push_back(i);
  for (int i = 0; i <= DEGREE; ++i) knots.push_back(SPANS);
  std::vector<double> coef;
  for (int i = 0; i < CONTROL_POINTS; ++i) {
    // Rational coefficients are homogeneous here: the coordinates are multiplied by the weight,
    // and the weight follows them.
    double w = rational ? d.weights[i] : 1.0;
    for (int k = 0; k < 3; ++k) coef.push_back(d.points[3 * i + k] * w);
    if (rational) coef.push_back(w);
  }
  // The last argument makes SISL copy the arrays, which is needed because both vectors are
  // destroyed on return.
  return newCurve(CONTROL_POINTS, DEGREE + 1, knots.data(), coef.data(), rational ? 2 : 1, 3, 1);
}

template <int Order, bool Rational, bool Random>
void BM_Sisl(benchmark::State &state) {
  SISLCurve *curve = make_sisl_curve(Rational);
  const std::vector<double> &ts = params(Random);
  double out[9];
  // The knot interval s1221 found last, handed back to it as the starting guess for the next
  // search. The check and the timed loop share it, so the loop starts from where the check ended.
  int left = 0;
  int status = 0;
  int i = 0;
  state.counters["agree"] = agreement(Order, Rational, Random, [&](double t, double *o) {
    int st = 0;
    s1221(curve, Order, t, &left, o, &st);
    // Negative statuses are errors; a positive one is a warning, and its values are still
    // compared.
    return st >= 0;
  });
  for (auto _ : state) {
    double t = ts[i++ & (PARAMS - 1)];
    s1221(curve, Order, t, &left, out, &status);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
  freeCurve(curve);
}

#define SISL_EVAL_BENCH(order, rational, random)       \
  BENCHMARK_TEMPLATE(BM_Sisl, order, rational, random) \
      ->Name("sisl/d" #order "/" #rational "_rational/" #random "_random")

SISL_EVAL_BENCH(0, false, false);
SISL_EVAL_BENCH(1, false, false);
SISL_EVAL_BENCH(2, false, false);
SISL_EVAL_BENCH(0, false, true);
SISL_EVAL_BENCH(1, false, true);
SISL_EVAL_BENCH(2, false, true);
SISL_EVAL_BENCH(0, true, false);
SISL_EVAL_BENCH(1, true, false);
SISL_EVAL_BENCH(2, true, false);
SISL_EVAL_BENCH(0, true, true);
SISL_EVAL_BENCH(1, true, true);
SISL_EVAL_BENCH(2, true, true);
#endif

#ifdef BENCH_WITH_OCCT
// Poles go in unmultiplied, with the weights in their own array, which the plain curve ignores.
// OpenCASCADE arrays start at 1, hence the i + 1.
Handle(Geom_BSplineCurve) make_occt_curve(bool rational) {
  const CurveData &d = data();
  TColgp_Array1OfPnt poles(1, CONTROL_POINTS);
  TColStd_Array1OfReal weights(1, CONTROL_POINTS);
  for (int i = 0; i < CONTROL_POINTS; ++i) {
    poles.SetValue(i + 1, gp_Pnt(d.points[3 * i], d.points[3 * i + 1], d.points[3 * i + 2]));
    weights.SetValue(i + 1, d.weights[i]);
  }
  TColStd_Array1OfReal knots(1, SPANS + 1);
  TColStd_Array1OfInteger mults(1, SPANS + 1);
  for (int i = 0; i <= SPANS; ++i) {
    knots.SetValue(i + 1, i);
    // Distinct knots with multiplicities 4, 1, ..., 1, 4 sum to 104, the poles plus degree plus
    // one. The constructor rejects any other total.
    mults.SetValue(i + 1, (i == 0 || i == SPANS) ? DEGREE + 1 : 1);
  }
  if (rational) return new Geom_BSplineCurve(poles, weights, knots, mults, DEGREE);
  return new Geom_BSplineCurve(poles, knots, mults, DEGREE);
}

template <int Order, bool Rational, bool Random>
void BM_Occt(benchmark::State &state) {
  Handle(Geom_BSplineCurve) curve = make_occt_curve(Rational);
  const std::vector<double> &ts = params(Random);
  gp_Pnt p;
  gp_Vec d1, d2;
  int i = 0;
  // The check evaluates with D2 whatever the order, and agreement then compares only the rows the
  // order asks for.
  state.counters["agree"] = agreement(Order, Rational, Random, [&](double t, double *o) {
    curve->D2(t, p, d1, d2);
    const double rows[9] = {p.X(), p.Y(), p.Z(), d1.X(), d1.Y(), d1.Z(), d2.X(), d2.Y(), d2.Z()};
    for (int k = 0; k < 9; ++k) o[k] = rows[k];
    return true;
  });
  for (auto _ : state) {
    double t = ts[i++ & (PARAMS - 1)];
    if (Order == 0) curve->D0(t, p);
    if (Order == 1) curve->D1(t, p, d1);
    if (Order == 2) curve->D2(t, p, d1, d2);
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(d1);
    benchmark::DoNotOptimize(d2);
  }
  state.SetItemsProcessed(state.iterations());
}

#define OCCT_EVAL_BENCH(order, rational, random)       \
  BENCHMARK_TEMPLATE(BM_Occt, order, rational, random) \
      ->Name("occt/d" #order "/" #rational "_rational/" #random "_random")

OCCT_EVAL_BENCH(0, false, false);
OCCT_EVAL_BENCH(1, false, false);
OCCT_EVAL_BENCH(2, false, false);
OCCT_EVAL_BENCH(0, false, true);
OCCT_EVAL_BENCH(1, false, true);
OCCT_EVAL_BENCH(2, false, true);
OCCT_EVAL_BENCH(0, true, false);
OCCT_EVAL_BENCH(1, true, false);
OCCT_EVAL_BENCH(2, true, false);
OCCT_EVAL_BENCH(0, true, true);
OCCT_EVAL_BENCH(1, true, true);
OCCT_EVAL_BENCH(2, true, true);
#endif

}  // namespace
