// Real roots of polynomials and the line-torus case of the algebraic curve-surface intersection,
// with OpenCASCADE's direct polynomial solver and analytic line-quadric and line-torus
// intersectors on the same inputs when they are installed. Each benchmark reports the heap
// allocations per call; the peer's answers are checked against ours before the peer is timed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/polynomials/poly_roots.h"
#include "surfint/pair_curve_hits/csi_algebraic.h"

#if defined(KERNEL_BENCH_OCCT_INTANA) && __has_include(<IntAna_IntLinTorus.hxx>)
// The peer's headers lean on the geometry types being declared first.
#include <gp_Ax3.hxx>
#include <gp_Cone.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>
#include <gp_Sphere.hxx>
#include <gp_Torus.hxx>
#include <IntAna_IntConicQuad.hxx>
#include <IntAna_IntLinTorus.hxx>
#include <IntAna_Quadric.hxx>
#include <math_DirectPolynomialRoots.hxx>
// Set only when the build asks for the peer and its line-torus header is found. The peer's
// solvers, cross-checks and benchmarks further down hang on it, so without it the kernel's
// benchmarks still build and run alone.
#define BENCH_WITH_OCCT 1
#endif

// Every heap allocation of the process, the kernel's included, is counted here. The replacement
// pairs malloc with free, which the compiler cannot see through the replaceable operators.
static long g_heap_allocations = 0;
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Counts calls, not bytes, and frees are not subtracted, so the counter only grows and a
// difference of two readings gives the allocations between them. A size of zero asks for one byte,
// because malloc(0) may return null, which would be taken for exhaustion and thrown.
void *operator new(std::size_t size) {
  ++g_heap_allocations;
  if (void *p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
// Forwards to the scalar form, so an array allocation is counted once.
void *operator new[](std::size_t size) { return operator new(size); }
// The four forms of delete must all end in free, since the memory came from malloc; the sized ones
// have no use for the size.
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

namespace {

// The timed loops pick their input with i++ & (INPUT_COUNT - 1), which wraps correctly only for a
// power of two: with 256 the mask is 255, and call 256 takes input 0 again.
constexpr int INPUT_COUNT = 256;  // a power of two
constexpr double ROOT_TOLERANCE = 1e-12;
constexpr double TORUS_MAJOR = 2.0, TORUS_MINOR = 0.5;
// The kernel's curves run over t in [0, 20] with the drawn point at t = 10. That point lies at
// most about 4.3 from the origin and the torus at most 2.5, so a crossing is under 7 from it and
// the segment holds every crossing with the torus.
constexpr double LINE_HALF_LENGTH = 10.0;

// Products of `degree` linear factors with zeros in [0, 1], lowest coefficient first, and their
// zeros.
struct Products {
  // Entry k here belongs to entry k of zeros, whose values stay in the order drawn, not sorted.
  std::vector<std::vector<double>> coefficients;
  std::vector<std::vector<double>> zeros;
};

// The seed is fixed, so equal arguments give the same polynomials; the kernel's and the peer's
// quartic benchmarks rely on that to time the same inputs.
Products product_polynomials(int degree, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Products result;
  for (int k = 0; k < INPUT_COUNT; ++k) {
    // The factors are monic, so this constant, between 0.5 and 1.5, ends up as the leading
    // coefficient. It cannot vanish, and the degree is exactly the one asked for.
    std::vector<double> c{0.5 + unit(random)};
    std::vector<double> zeros;
    for (int i = 0; i < degree; ++i) {
      const double z = unit(random);
      zeros.push_back(z);
      // Multiplies c by (x - z): each coefficient goes to its own place times -z and one place up
      // unchanged. From {1}, z = 0.25 gives {-0.25, 1}, and then z = 0.5 gives {0.125, -0.75, 1}.
      // A second vector is needed because c[j] is still read after next[j] has been written.
      std::vector<double> next(c.size() + 1, 0.0);
      for (size_t j = 0; j < c.size(); ++j) {
        next[j] -= z * c[j];
        next[j + 1] += c[j];
      }
      c = next;
    }
    result.coefficients.push_back(c);
    result.zeros.push_back(zeros);
  }
  return result;
}

// The largest distance of a zero of either set from the nearest of the other: zeros closer than
// the value tolerance can show meet in one contact, which this counts as half their distance.
double zeros_error(const std::vector<double> &found, const std::vector<double> &truth) {
  // Distance in one direction. An empty first set gives 0; a first set with zeros against an empty
  // second one gives infinity, so finding nothing where zeros exist cannot pass for a small error.
  const auto one_way = [](const std::vector<double> &from, const std::vector<double> &to) {
    double worst = 0.0;
    for (double t : from) {
      double nearest = INFINITY;
      for (double z : to) nearest = std::min(nearest, std::fabs(t - z));
      worst = std::max(worst, nearest);
    }
    return worst;
  };
  // Both directions are needed: found {0.2} against truth {0.2, 0.7} gives 0 one way, and the
  // missed zero shows only in the other, as 0.5. The order within the sets does not matter.
  return std::max(one_way(found, truth), one_way(truth, found));
}

// The array that poly_real_roots hands back belongs to the caller, so the parameters are copied
// out before delete[]. Starting from null keeps the delete valid if no array is set.
std::vector<double> kernel_zeros(const Polynomial &p) {
  PolyRoot *roots = nullptr;
  const int count = poly_real_roots(p, 0.0, 1.0, ROOT_TOLERANCE, &roots);
  std::vector<double> zeros;
  for (int k = 0; k < count; ++k) zeros.push_back(roots[k].t);
  delete[] roots;
  return zeros;
}

// How far a point lies from the torus.
double torus_distance(const Point3 &p) {
  // The inner hypot less the major radius is the radial offset from the tube's centre circle; with
  // z it gives the distance from that circle, and less the minor radius the distance from the
  // surface. The point (3, 0, 0) gives |1 - 0.5| = 0.5. This holds for a torus about the origin
  // with axis z, as both benchmarks build it.
  return std::fabs(std::hypot(std::hypot(p.x, p.y) - TORUS_MAJOR, p.z) - TORUS_MINOR);
}

// One line in the two forms needed: the kernel's curve begins at start, the peer's line is placed
// at through. The direction has unit length, so parameters on both are lengths and differ by
// LINE_HALF_LENGTH.
struct BenchLine {
  Point3 start;  // at t = -LINE_HALF_LENGTH
  Vector3 direction;
  Point3 through;
};

// Lines through the torus's neighbourhood in random directions.
const std::vector<BenchLine> &torus_lines() {
  // Built once from a fixed seed, so the benchmarks and the cross-check share the same lines in
  // the same order.
  static const std::vector<BenchLine> lines = [] {
    std::mt19937 random(30);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<BenchLine> result;
    while (static_cast<int>(result.size()) < INPUT_COUNT) {
      // The smaller range in z, here and in the point below, keeps the lines fairly flat and near
      // the torus, which reaches only 0.5 above and below its middle plane.
      Vector3 d(unit(random), unit(random), 0.3 * unit(random));
      const double length = vec3_length(d);
      // A very short vector is drawn again, which keeps the division well away from zero. The loop
      // runs on the size of the result, so rejected draws do not reduce the count.
      if (length < 0.2) continue;
      vec3_div_in_place(d, length);
      const Point3 p(3.0 * unit(random), 3.0 * unit(random), 0.6 * unit(random));
      result.push_back({Point3(p.x - LINE_HALF_LENGTH * d.x, p.y - LINE_HALF_LENGTH * d.y, p.z - LINE_HALF_LENGTH * d.z),
                        d, p});
    }
    return result;
  }();
  return lines;
}

// The coordinates are linear in t over a constant denominator of 1, so the rational curve is the
// plain line start + t * direction.
RationalPolyCurve poly_line(const BenchLine &l) {
  return RationalPolyCurve(PolyVector3(Polynomial(l.start.x, l.direction.x, 0.0), Polynomial(l.start.y, l.direction.y, 0.0),
                                       Polynomial(l.start.z, l.direction.z, 0.0)),
                           Polynomial(1.0));
}

// To be called after the timed loop, with a reading of the counter taken just before it; otherwise
// the allocations of the set-up would be charged to the calls.
void report_allocations(benchmark::State &state, long before) {
  state.counters["allocs_per_call"] =
      benchmark::Counter(static_cast<double>(g_heap_allocations - before) / static_cast<double>(state.iterations()));
  state.SetItemsProcessed(state.iterations());
}

void kernel_roots(benchmark::State &state, const Products &inputs) {
  std::vector<Polynomial> polynomials;
  // The constructor takes the number of coefficients, not the degree: 5 for a quartic.
  for (const auto &c : inputs.coefficients) polynomials.emplace_back(static_cast<int>(c.size()), c.data());
  double error = 0.0;
  // Accuracy is measured against the known zeros before the counter is read and the timing starts,
  // so it adds to neither.
  for (int k = 0; k < INPUT_COUNT; ++k) error = std::max(error, zeros_error(kernel_zeros(polynomials[k]), inputs.zeros[k]));
  state.counters["error"] = error;
  int i = 0;
  const long before = g_heap_allocations;
  for (auto _ : state) {
    PolyRoot *roots = nullptr;
    benchmark::DoNotOptimize(poly_real_roots(polynomials[i++ & (INPUT_COUNT - 1)], 0.0, 1.0, ROOT_TOLERANCE, &roots));
    // Releasing the roots is part of the timed call, and it keeps memory from growing over the
    // iterations.
    delete[] roots;
  }
  report_allocations(state, before);
}

// Degree and seed must stay the same as in BM_OcctQuartic, or the two benchmarks no longer time
// the same polynomials.
void BM_KernelQuartic(benchmark::State &state) { kernel_roots(state, product_polynomials(4, 4)); }
BENCHMARK(BM_KernelQuartic)->Name("spl/quartic_roots");

// Has no peer counterpart, as the direct solver is used here for degrees 2 to 4.
void BM_KernelDegree8(benchmark::State &state) { kernel_roots(state, product_polynomials(8, 8)); }
BENCHMARK(BM_KernelDegree8)->Name("spl/degree_8_product_roots");

void BM_KernelLineTorus(benchmark::State &state) {
  const Point3 centre(0, 0, 0);
  const Vector3 axis(0, 0, 1);
  const TorusDef torus(&centre, &axis, TORUS_MAJOR, TORUS_MINOR);
  std::vector<RationalPolyCurve> curves;
  for (const BenchLine &l : torus_lines()) curves.push_back(poly_line(l));
  // This error tells how far the returned hits lie from the torus. A missing hit does not show in
  // it; the number of hits is compared in check_lines_against_peer.
  double error = 0.0;
  for (const RationalPolyCurve &curve : curves) {
    IntersectionPoint *hits = csi_algebraic_torus(curve, 0.0, 2.0 * LINE_HALF_LENGTH, &torus, g_resolution);
    for (IntersectionPoint *p = hits; p != nullptr; p = p->next) error = std::max(error, torus_distance(p->position));
    lib_free_intersection_points(hits);
  }
  state.counters["error"] = error;
  int i = 0;
  const long before = g_heap_allocations;
  for (auto _ : state) {
    IntersectionPoint *hits =
        csi_algebraic_torus(curves[i++ & (INPUT_COUNT - 1)], 0.0, 2.0 * LINE_HALF_LENGTH, &torus, g_resolution);
    benchmark::DoNotOptimize(hits);
    // The list is freed within the timed loop, so the time covers building and releasing the hits.
    lib_free_intersection_points(hits);
  }
  report_allocations(state, before);
}
BENCHMARK(BM_KernelLineTorus)->Name("spl/line_torus");

#ifdef BENCH_WITH_OCCT

// The peer's distinct real zeros of a polynomial of degree 2 to 4 in [lo, hi], ascending.
std::vector<double> occt_zeros(const std::vector<double> &c, double lo, double hi) {
  // The coefficients are stored lowest first while the peer's constructors take the highest first,
  // hence the reversed order below.
  const int degree = static_cast<int>(c.size()) - 1;
  math_DirectPolynomialRoots solver =
      degree == 4   ? math_DirectPolynomialRoots(c[4], c[3], c[2], c[1], c[0])
      : degree == 3 ? math_DirectPolynomialRoots(c[3], c[2], c[1], c[0])
                    : math_DirectPolynomialRoots(c[2], c[1], c[0]);
  std::vector<double> zeros;
  // A failed solve and a polynomial that vanishes everywhere both give an empty result, which
  // callers cannot tell from having no zeros.
  if (!solver.IsDone() || solver.InfiniteRoots()) return zeros;
  for (int k = 1; k <= solver.NbSolutions(); ++k)
    if (solver.Value(k) >= lo && solver.Value(k) <= hi) zeros.push_back(solver.Value(k));
  // Sorting must come first, because unique compares neighbours only and the test b - a takes them
  // as ascending. A double zero reported as 0.5 and 0.5 + 1e-12 becomes one entry.
  std::sort(zeros.begin(), zeros.end());
  zeros.erase(std::unique(zeros.begin(), zeros.end(), [](double a, double b) { return b - a < 1e-9; }), zeros.end());
  return zeros;
}

// Seeded random quadratics, cubics and quartics: the zeros in [-2, 2] agree within 1e-10.
// Polynomials with a zero near an end or two zeros close together are ill-conditioned for both
// solvers and left out. Returns the number of disagreements.
int check_polynomials_against_peer() {
  std::mt19937 random(7217);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  int disagreements = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    // Three, four and five coefficients in turn, so the 3000 trials hold 1000 each of degrees 2, 3
    // and 4.
    std::vector<double> c(3 + trial % 3);
    for (double &x : c) x = unit(random);
    // The wider range lets the test below see zeros just outside [-2, 2] too. One at 2.0000001 is
    // within 1e-6 of the end, where rounding could put it inside for one solver and outside for
    // the other, so that polynomial is passed over.
    const std::vector<double> all = occt_zeros(c, -1e3, 1e3);
    bool conditioned = true;
    for (size_t k = 0; k < all.size(); ++k) {
      if (std::fabs(std::fabs(all[k]) - 2.0) < 1e-6) conditioned = false;
      if (k > 0 && all[k] - all[k - 1] < 1e-3) conditioned = false;
    }
    if (!conditioned) continue;
    const std::vector<double> expected = occt_zeros(c, -2.0, 2.0);
    PolyRoot *roots = nullptr;
    const int count = poly_real_roots(Polynomial(static_cast<int>(c.size()), c.data()), -2.0, 2.0, ROOT_TOLERANCE, &roots);
    // Equal counts are established first, which keeps expected[k] in range. The comparison goes
    // index by index, so it relies on both solvers' zeros being in ascending order.
    bool same = count == static_cast<int>(expected.size());
    for (int k = 0; same && k < count; ++k) same = std::fabs(roots[k].t - expected[k]) <= 1e-10;
    delete[] roots;
    if (!same) ++disagreements;
  }
  return disagreements;
}

// Takes over the list ours and frees it. The result is the number of our points without a peer
// point within the tolerance, plus one if the counts differ: three of ours against two of the
// peer's, with one unmatched, gives 2. Only zero means agreement.
int compare_points(IntersectionPoint *ours, const std::vector<gp_Pnt> &peer, double tolerance) {
  int count = 0, unmatched = 0;
  for (IntersectionPoint *p = ours; p != nullptr; p = p->next, ++count) {
    bool found = false;
    for (const gp_Pnt &q : peer)
      found = found || q.Distance(gp_Pnt(p->position.x, p->position.y, p->position.z)) <= tolerance;
    if (!found) ++unmatched;
  }
  lib_free_intersection_points(ours);
  return unmatched + (count == static_cast<int>(peer.size()) ? 0 : 1);
}

// The same lines against a plane, a cone, a sphere and the torus: every point agrees within 1e-9.
// The peer's cone has both nappes; only the points on the cone's own nappe are compared.
int check_lines_against_peer() {
  const Point3 centre(0, 0, 0);
  const Vector3 z(0, 0, 1), x(1, 0, 0);
  const UnitVector3 z_unit(0, 0, 1);
  const double half_angle = 0.4, base_radius = 1.0;
  const PlaneDef plane(&centre, &z);
  const SphereDef sphere(&centre, 1.5);
  const ConeDef cone(&centre, &z_unit, &x, 1.0, 1.0, std::sin(half_angle), std::cos(half_angle));
  const TorusDef torus(&centre, &z, TORUS_MAJOR, TORUS_MINOR);
  const gp_Ax3 frame(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1));
  const IntAna_Quadric occt_plane{gp_Pln(frame)}, occt_sphere{gp_Sphere(frame, 1.5)},
      occt_cone{gp_Cone(frame, half_angle, base_radius)};
  const gp_Torus occt_torus(frame, TORUS_MAJOR, TORUS_MINOR);
  // The peer's cone has radius 1 at z = 0 and widens upwards, so its radius 1 + z tan(0.4) reaches
  // zero at z = -1 / tan(0.4), about -2.37. Points below that lie on the other nappe.
  const double apex_height = -base_radius / std::tan(half_angle);
  int disagreements = 0;
  for (const BenchLine &l : torus_lines()) {
    const RationalPolyCurve curve = poly_line(l);
    // The peer's parameter is zero at through, where the kernel's is 10. Keeping peer points with
    // a parameter of at most 10 in size therefore matches the kernel's range from 0 to 20.
    const gp_Lin occt_line(gp_Pnt(l.through.x, l.through.y, l.through.z), gp_Dir(l.direction.x, l.direction.y, l.direction.z));
    const struct {
      const SurfaceDef *ours;
      const IntAna_Quadric *peer;
      bool own_nappe_only;
    } quadrics[] = {{&plane, &occt_plane, false}, {&sphere, &occt_sphere, false}, {&cone, &occt_cone, true}};
    for (const auto &q : quadrics) {
      IntAna_IntConicQuad peer(occt_line, *q.peer);
      std::vector<gp_Pnt> points;
      // The state of the result is tested before NbPoints is asked for. A failed intersection, a
      // line lying in the surface or a parallel one leaves points empty, and the kernel must then
      // report no hits either to count as agreeing. The peer numbers its points from 1.
      for (int k = 1; peer.IsDone() && !peer.IsInQuadric() && !peer.IsParallel() && k <= peer.NbPoints(); ++k)
        if (std::fabs(peer.ParamOnConic(k)) <= LINE_HALF_LENGTH && (!q.own_nappe_only || peer.Point(k).Z() > apex_height))
          points.push_back(peer.Point(k));
      disagreements += compare_points(csi_algebraic(curve, 0.0, 2.0 * LINE_HALF_LENGTH, q.ours, g_resolution), points, 1e-9);
    }
    IntAna_IntLinTorus peer(occt_line, occt_torus);
    std::vector<gp_Pnt> points;
    for (int k = 1; peer.IsDone() && k <= peer.NbPoints(); ++k)
      if (std::fabs(peer.ParamOnLine(k)) <= LINE_HALF_LENGTH) points.push_back(peer.Value(k));
    // Torus and quadric disagreements go into one sum, and compare_points frees the kernel's list
    // in both cases.
    disagreements +=
        compare_points(csi_algebraic_torus(curve, 0.0, 2.0 * LINE_HALF_LENGTH, &torus, g_resolution), points, 1e-9);
  }
  return disagreements;
}

// Runs the cross-checks once; a benchmark of the peer is skipped when they fail.
bool peer_agrees(benchmark::State &state) {
  // Function statics run the checks on the first call and keep the results for later ones. They
  // are initialised in order, so both counts are known when the report is printed, once for the
  // process.
  static const int polynomial_disagreements = check_polynomials_against_peer();
  static const int line_disagreements = check_lines_against_peer();
  static const bool reported = [] {
    std::fprintf(stderr, "peer cross-check: %d polynomial and %d line disagreements\n", polynomial_disagreements,
                 line_disagreements);
    return true;
  }();
  (void)reported;
  if (polynomial_disagreements == 0 && line_disagreements == 0) return true;
  // The benchmark is only marked as skipped here; the caller has to return on false before it
  // reaches its timed loop.
  state.SkipWithError("the peer's answers disagree with ours");
  return false;
}

void BM_OcctQuartic(benchmark::State &state) {
  if (!peer_agrees(state)) return;
  const Products products = product_polynomials(4, 4);
  const std::vector<std::vector<double>> &inputs = products.coefficients;
  // The same inputs: the peer's zeros in [0, 1] against the true ones and against ours.
  double error = 0.0;
  int agreeing = 0;
  for (int k = 0; k < INPUT_COUNT; ++k) {
    const std::vector<double> peer = occt_zeros(inputs[k], 0.0, 1.0);
    error = std::max(error, zeros_error(peer, products.zeros[k]));
    const std::vector<double> ours = kernel_zeros(Polynomial(static_cast<int>(inputs[k].size()), inputs[k].data()));
    // Adds one when the two sets of zeros lie within 1e-9 of each other in both directions; the
    // counter "agree" is the share of the 256 inputs for which this holds.
    agreeing += zeros_error(peer, ours) <= 1e-9;
  }
  state.counters["error"] = error;
  state.counters["agree"] = static_cast<double>(agreeing) / INPUT_COUNT;
  int i = 0;
  const long before = g_heap_allocations;
  for (auto _ : state) {
    const std::vector<double> &c = inputs[i++ & (INPUT_COUNT - 1)];
    // The solver is called directly rather than through occt_zeros, so the vector and the sorting
    // there are neither timed nor counted as allocations. Counting the zeros in [0, 1] stands for
    // the range the kernel is given.
    math_DirectPolynomialRoots solver(c[4], c[3], c[2], c[1], c[0]);
    int in_range = 0;
    for (int k = 1; k <= solver.NbSolutions(); ++k) in_range += solver.Value(k) >= 0.0 && solver.Value(k) <= 1.0;
    benchmark::DoNotOptimize(in_range);
  }
  report_allocations(state, before);
}
BENCHMARK(BM_OcctQuartic)->Name("occt/quartic_roots");

void BM_OcctLineTorus(benchmark::State &state) {
  if (!peer_agrees(state)) return;
  const gp_Torus torus(gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), TORUS_MAJOR, TORUS_MINOR);
  std::vector<gp_Lin> lines;
  for (const BenchLine &l : torus_lines())
    lines.emplace_back(gp_Pnt(l.through.x, l.through.y, l.through.z), gp_Dir(l.direction.x, l.direction.y, l.direction.z));
  double error = 0.0;
  for (const gp_Lin &line : lines) {
    IntAna_IntLinTorus intersector(line, torus);
    for (int k = 1; intersector.IsDone() && k <= intersector.NbPoints(); ++k) {
      const gp_Pnt &p = intersector.Value(k);
      // The peer's line has no ends, so hits beyond the kernel's segment are left out to measure
      // both over the same stretch.
      if (std::fabs(intersector.ParamOnLine(k)) <= LINE_HALF_LENGTH) error = std::max(error, torus_distance(Point3(p.X(), p.Y(), p.Z())));
    }
  }
  state.counters["error"] = error;
  // Checked point by point in peer_agrees.
  state.counters["agree"] = 1.0;
  int i = 0;
  const long before = g_heap_allocations;
  for (auto _ : state) {
    // The constructor does the intersecting, so a new object is made for each call.
    IntAna_IntLinTorus intersector(lines[i++ & (INPUT_COUNT - 1)], torus);
    benchmark::DoNotOptimize(intersector.NbPoints());
  }
  report_allocations(state, before);
}
BENCHMARK(BM_OcctLineTorus)->Name("occt/line_torus");

#endif

}  // namespace
