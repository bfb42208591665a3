#pragma once
// NSidedPatch: the spline-surface implementation of a surface that fills a hole bounded by n
// sides (n >= 3). Side i is a PatchSide; the domain is the regular n-gon whose inscribed circle is
// the unit circle, side i touching it in the direction 2 i alpha (alpha = pi / n) and running from
// corner i to corner i + 1, side 0 the segment u = 1. The surface blends n corner interpolants
// with rational weights over that n-gon; the patch may own an approximating spline (the base's
// spline), which it evaluates beyond the n-gon and blends with in a band just outside it.
//
// The current point's side parameters, interpolants, weights and tables live in the patch and its
// sides, so two evaluations of one patch must not overlap. The tables are allocated with the side
// count: an evaluation allocates nothing.

#include <cstdio>
#include <memory>
#include <vector>

#include "geometry/spline/spline_surface_impl.h"
#include "pointeval/patch/patch_side.h"
#include "pointeval/evaluation/spline_surface_adaptor.h"

class ParamCurveDef;
struct Interval;

extern const char *const NSIDED_PATCH_CLASS_NAME;
// The width of the blending band outside the n-gon until an approximation sets it.
constexpr double NSIDED_PATCH_DEFAULT_BAND = 0.0;
// The largest sample grid of the approximating spline: its two sampling passes hold about 50 MB
// and take about a second. A 3-sided patch whose normal turns at its corners needs grids of
// several hundred for 1e-4.
constexpr int NSIDED_PATCH_LARGEST_FIT_GRID = 1025;

// The region codes of an evaluation.
constexpr int PATCH_REGION_PATCH = 0;   // the patch formula alone
constexpr int PATCH_REGION_SPLINE = 1;  // the approximating spline alone
constexpr int PATCH_REGION_BAND = 2;    // the two blended

// The evaluation cache of one patch, never shared.
struct PatchEvalCache {
  double weight_sum = 0.0;
  double weight_sum_cubed = 0.0;
  unsigned char prepared = 0;  // the corner data of all sides are set up
  Point3 centre = Point3(0, 0, 0);
  unsigned char centre_known = 0;
  int degenerate_side = -1;  // a side whose parameter denominator vanished
  unsigned char second_order_ok = 0;  // no side parameter lies within tolerance of zero
  double product = 0.0;               // prod_i t_i (1 - t_i)
  int zero_side_a = -1, zero_side_b = -1;  // first and second side whose parameter vanishes
  int outside_a = -1, outside_b = -1;
  double band_weight[6] = {0, 0, 0, 0, 0, 0};  // w, w_u, w_v, w_uu, w_uv, w_vv
  // Samples of the patch over its domain for the inversion's further starts, filled on first
  // use: the parameters, their points and the largest distance in space between neighbours.
  std::vector<Param2> start_params;
  std::vector<Point3> start_points;
  double start_spacing = 0.0;
};

class NSidedPatch final : public SplineSurfaceImpl, public PatchDomain {
 public:
  // No sides, for the restore functions.
  NSidedPatch();
  // n empty side slots; none when n < 3.
  explicit NSidedPatch(int n);
  // The source's sides cloned, its spline copied; its own cache.
  NSidedPatch(const NSidedPatch &other);
  NSidedPatch &operator=(const NSidedPatch &other) = delete;
  ~NSidedPatch() override;

  NSidedPatch &assign(const NSidedPatch &source);

  // --- sides and tables ---------------------------------------------------------------------
  void init_fields();
  // Empties the patch and sizes every table for n with n null side slots: 1, or 0 (no tables,
  // n = 0) when n < 3 or an allocation fails.
  int set_side_count(int n);
  // Deletes the sides and the tables: no sides.
  void clear();
  int resize(int n);
  // Clones every side of the source into this patch's slots; copies band and fit_option.
  void copy_sides(const NSidedPatch &source);
  // The side made by its kind's factory in the empty slot index; returns it (null when it
  // cannot be made or index is out of range or taken).
  PatchSide *set_side_kind0(int index, const ParamCurveDef *c, int has_axis, const CurveDef *s,
                            double factor);
  PatchSide *set_side_kind1(int index, const CurveDef *c, const Vector3 *normal, double low,
                            double high, double factor);
  PatchSide *set_side_kind2(int index, const CurveDef *arc, double low, double high, int negate,
                            int has_apex, const Point3 *apex, double factor);
  // The pair {i, j} (either order) of the pair tables, and entry k of it in the triple table:
  // the pairs row by row of the upper triangle, the n entries of a pair side by side.
  double *pair_entry(int i, int j) const { return &weight_second_sums[pair_index(i, j)]; }
  Vector3 *pair_vector_entry(int i, int j) const { return &point_second_partials[pair_index(i, j)]; }
  double *triple_entry(int k, int i, int j) const {
    return i <= j ? &weight_second_partials[k + n_sides * (i + j * (j + 1) / 2)]
                  : &weight_second_partials[k + n_sides * (j + i * (i + 1) / 2)];
  }

  // --- cache and corners --------------------------------------------------------------------
  PatchEvalCache *cache_block() const { return cache.get(); }
  Point3 *centre_point() const { return &cache->centre; }
  unsigned char *centre_flag() const { return &cache->centre_known; }
  // Forgets the corner preparation and the centre: the patch or its sides changed.
  void reset_cache();
  // The one-time preparation of the corner data of all sides, with twist averaging.
  void side_params() const;
  // The domain corner where side i ends (corner i + 1), the corner data prepared.
  Param2 side_end_point(int i) const override;
  // 1 when every side is simple.
  int sides_simple() const;
  // 1 when every side slot holds a side.
  int sides_complete() const;

  // --- domain queries (nsided_patch_domain.cpp) ------------------------------------------------
  // The bounding ranges of the domain polygon, or the approximating spline's ranges.
  Interval *u_range(Interval *out) const;
  Interval *v_range(Interval *out) const;
  ParamBox *param_box(ParamBox *out) const;
  // 1 when side a meets the line of constant u (v): the crossing's v (u) and its fraction along
  // the side, clamped to [0, 1]; a side on the line gives g_unset_double and no fraction.
  int side_fraction(int a, double u, double *v, double *fraction) const;
  int side_fraction_at_v(int a, double v, double *u, double *fraction) const;
  // The domain's extent along the line of constant u (v); the empty [1, 0] when it misses.
  Interval *v_span_at(Interval *out, double u) const;
  Interval *u_span_at(Interval *out, double v) const;
  // The side whose sector holds p, 0 at the centre; -1 for a coordinate that is not a number.
  int sector_of(const Param2 &p) const;
  // A point outside the inscribed circle and beyond its sector's side moves onto that side: 1;
  // side receives the sector (-1 inside the circle or for a coordinate that is not a number).
  int clamp_to_domain(const Param2 &p, Param2 *out, int *side) const;
  // The share of corner a + 1 in p written over corners a and a + 1; the point at fraction t
  // along side a.
  double side_coordinate(const Param2 &p, int a) const;
  Param2 *point_on_side(Param2 *out, double t, int a) const;

  // --- the adaptor's view (nsided_patch_domain.cpp) ---------------------------------------------
  bool is_sided_patch() const override { return true; }
  int side_count() const override { return n_sides; }
  CurveDef *side_curve(int i, Interval *range) override;
  // A point that is not finite lies on no side.
  int locate_on_boundary(const Param2 &uv, const Vector3 &Su, const Vector3 &Sv, double tol,
                         int *first, int *second, ParamVec2 *offset1,
                         ParamVec2 *offset2) override;
  int domain_contains(const Param2 &p) const override;
  SurfaceSplitNode *split_root(SurfaceAdaptor *adaptor) override;

  // --- point inversion (nsided_patch_inversion.cpp) ---------------------------------------------
  // The start of an inversion from the fan of triangles over the centre and the side ends.
  Param2 *guess_param(Param2 *out, const Point3 &p) const;
  // The position, first derivatives, unit u tangent t and b = unit(n x t) with their u and v
  // derivatives at uv; 0 where Su or Su x Sv vanishes.
  int surface_frame(const Param2 &uv, Point3 *position, Vector3 first[2], Vector3 tangent[3],
                    Vector3 binormal[3]) const;
  // Damped Newton on the tangential residuals from uv (clamped into the domain): 1 converged;
  // uv and the squared distance of the best iterate, or of the start when that was nearer.
  int foot_point_newton(const Point3 &target, Param2 *uv, double *squared_distance) const;
  // 1 when a corner lies nearer than squared_distance; uv and the distance become its.
  int nearest_corner(const Point3 &target, Param2 *uv, double *squared_distance) const;
  // Newton's iteration from the samples of the domain that are nearest among their neighbours
  // and could lie over a point nearer than squared_distance: uv and the distance become the
  // nearest point reached when it is nearer.
  void nearer_from_samples(const Point3 &target, Param2 *uv, double *squared_distance) const;
  // Walks from side's parameter t to the side whose located parameter lies in [0, 1]: 1 when
  // it settles within n steps.
  int walk_boundary(const Point3 &target, double *t, int *side) const;
  // Curvature-corrected projection of target on the fit spline (or on the patch for null)
  // inside the parameter box, from start: 1 converged; else out = start.
  int project_to_surface(const Point3 &target, const Param2 &start, Param2 *out,
                         SplineSurfaceData *fit) const;
  void project_point(const Point3 *p, Point3 *foot, UnitVector3 *normal,
                     CurvatureRecord *curvature, const Param2 *guess,
                     Param2 *param) const override;
  // The tolerance is at least g_resolution.
  int contains_point(const Point3 *p, double tol, const Param2 *guess,
                     Param2 *param) const override;

  // --- evaluation ---------------------------------------------------------------------------
  // Position, {Su, Sv} and {Suu, Suv, Svv}, each when asked. Raises 24008 when a side is unset.
  void evaluate(const Param2 *uv, Point3 *point, Vector3 *d1, Vector3 *d2) const override;
  // Brings the patch to the point p for derivatives of order (0..2): the region code.
  int evaluate_domain(const Param2 *p, int order) const;
  void domain_params(const Param2 *p, int order) const;
  int region_code() const;
  void blend_weights(int order) const;
  void evaluate_sides(int order) const;
  void corner_interpolants(int order) const;
  void band_weight(int order) const;
  void blend_position(Point3 *out) const;
  void blend_derivatives(Vector3 *first, Vector3 *second) const;

  // w_k, dw_k / dt_j and d2 w_k / dt_j dt_l at the current point, from the tables.
  double corner_weight(int k) const { return weights[k]; }
  double corner_weight_partial(int k, int j) const { return weight_partials[j + k * n_sides]; }
  double corner_weight_second_partial(int k, int j, int l) const { return *triple_entry(k, j, l); }
  // The quotient form of d2 w_k / dt_j dt_l with factor standing for w_k: factor times
  // (a_j / t_j - b_j / (1 - t_j)) (a_l / t_l - b_l / (1 - t_l)) for j != l, and factor times
  // -2 / (t_j (1 - t_j)) when t_j enters w_k twice (a, b: whether t_j, 1 - t_j is a factor of
  // w_k). Cheap once w_k is known, but undefined where a divisor vanishes: a divisor within
  // g_direction_tolerance of zero drops its term.
  double corner_weight_second_partial(int k, int j, int l, double factor) const;
  // d2 w_k / dt_j dt_l as the direct product of the factors of w_k other than those of t_j and
  // t_l, times their derivatives: exact where side parameters vanish.
  double corner_weight_second_partial_near_zero(int k, int j, int l) const;
  // w_k / W and its second partial in t_j, t_l.
  double normalised_weight(int k) const { return weights[k] / cache->weight_sum; }
  double normalised_weight_second_partial(int k, int j, int l) const;
  // dP / dt_j and d2 P / dt_j dt_l.
  Vector3 *blend_first_partial(Vector3 *out, int j) const;
  Vector3 *blend_second_partial(Vector3 *out, int j, int l) const;
  // T_a = ((1 - t_{a-1}) t_{a+1})^2 of outside side a and its derivatives (u, v, uu, uv, vv)
  // added into sums[0..5].
  void band_term(int side, int order, double *sums) const;

  // --- approximation by a bicubic spline (nsided_patch_fit.cpp, nsided_patch_fit_grid.cpp) -------
  // Fits the spline to tol (at least g_resolution), growing the grid from 9, or from *count when
  // it is at least 2 (then deviation, when not negative, is taken as the first attempt's without
  // measuring). Mode 1 or 2 extends the patch beyond the n-gon by the row or the column pass
  // alone, any other mode blends them. The spline (or null when every attempt failed) stays in
  // the patch with its deviation as the fit tolerance; *count and fit_option receive the count.
  SplineSurfaceData *fit_spline(double tol, int *count, int mode, double deviation);
  // One attempt on a b by b grid; *deviation is measured when negative.
  SplineSurfaceData *fit_on_grid(double tol, int b, int mode, double *deviation);
  // The largest deviation estimate of fit from the patch over the a by b grid, stopping once it
  // exceeds tol: cell midpoints for n = 4, else points along the boundary of the n-gon.
  void fit_error(int a, int b, const double *u, const double *v, SplineSurfaceData *fit,
                 double tol, double *deviation) const;
  // The fit spline at uv, with first (and second) derivatives when asked, from the spline
  // library's table of span forms: the estimates and projections visit points scattered over
  // every cell, and a span extracted afresh for each would cost more than the table of all.
  static void fit_evaluate(const SplineSurfaceData *fit, const Param2 &uv, Point3 *point,
                           Vector3 *d1, Vector3 *d2);
  // The distance of the patch point at uv from the fit spline.
  double fit_deviation(SplineSurfaceData *fit, const Param2 &uv) const;
  // The distance of on_patch, the patch point at uv, from the fit spline.
  double distance_to_fit(SplineSurfaceData *fit, const Point3 &on_patch, const Param2 &uv) const;
  // The distance at equal parameters when it is at most floor (it bounds the distance to the
  // surface from above, so a smaller one cannot raise a maximum of floor), else fit_deviation.
  double bounded_deviation(SplineSurfaceData *fit, const Param2 &uv, double floor) const;
  // Moves point on side k to the next crossing of a line of the a by b grid (u, v) or to the
  // side's end, following the grid cell (column, row) it lies in.
  void boundary_step(int a, int b, const double *u, const double *v, int side, int column,
                     int row, int *side_out, Param2 *point, int *column_out, int *row_out) const;
  // The patch at (s, t) when along_u is set, else at (t, s); derivatives with respect to s.
  void eval_along(double s, double t, int along_u, Point3 *out, Vector3 *d1, Vector3 *d2) const;
  // One sampling pass over b rows of a columns: row r at the fixed parameter Q[r] with span
  // S[r], columns at P (indexed from -2, borrowed and written back). Inside the span the points
  // are the patch's (copied from previous, the first pass's grid, when given: then the pass
  // runs along v); outside, extensions of the row. ends: the derivative at the first (r) and
  // last (b + r) sample of each row, zero where the row was extended. Returns 1.
  int sample_pass(int a, int b, int mode, double *P, const double *Q, const Interval *S,
                  double tol, const Point3 *previous, Point3 *grid, Vector3 *ends,
                  double *tol_out) const;
  // The twist d2S/dudv at the four corners of the b by b grid (index 2 iv + iu), zero where the
  // corner lies outside the domain.
  void corner_twists(int a, int b, const double *u, const double *v,
                     const Interval *column_spans, Vector3 twists[4]) const;

  // --- the spline-surface implementation ----------------------------------------------------
  const char *class_name() const override { return NSIDED_PATCH_CLASS_NAME; }
  // 1 only for the patch itself: the sides define the surface and are not compared, so two
  // patches without approximating splines must not pass the base's spline comparison.
  int equals(const SharedDef *other) const override { return other == this ? 1 : 0; }
  void save() const override;
  TextWriter *journal_write(TextWriter *writer) const override;
  NSidedPatch *clone() const override { return new NSidedPatch(*this); }
  // Every side's box and the patch's stationary heights along the axes (found in a square that
  // holds the domain), cut to the approximating spline's box when there is one.
  Box3 *box(Box3 *out) const override;
  // The approximating spline and the sides move; the corner data are prepared afresh.
  void transform(const Transform *t) override;
  // The approximating spline is split; both pieces keep every side.
  int split_u(double u, SplineSurfaceImplPair *pair) override;
  int split_v(double v, SplineSurfaceImplPair *pair) override;
  Param2 *param_of_point(Param2 *out, const Point3 *p, const Param2 *guess) const override;
  // The side count and the domain's parameter box; nothing for a null stream.
  void debug_print_body(const char *label, int brief, FILE *stream) const override;

  std::unique_ptr<PatchEvalCache> cache;
  // The current point's tables (see the source for their layout).
  double *weights = nullptr;                 // [n]: w_k
  double *weight_partials = nullptr;         // [n n]: dw_k / dt_j at j + k n
  double *weight_partial_sums = nullptr;     // [n]: sum_k dw_k / dt_j
  double *normalised_partials = nullptr;     // [n n]: d(w_k / W) / dt_j at j + k n
  double *weight_second_partials = nullptr;  // [n n(n+1)/2]: d2 w_k / dt_i dt_j per pair
  double *weight_second_sums = nullptr;      // [n(n+1)/2]: sum_k d2 w_k / dt_i dt_j
  Vector3 *point_second_partials = nullptr;  // [n(n+1)/2]: d2 P / dt_i dt_j
  // Per-side factors of the weights, so that every partial is a product without division (exact
  // where side parameters vanish): g_j = t_j (1 - t_j) and its first and second derivatives,
  // and the prefix and suffix products of one corner's factors.
  double *work_factor = nullptr;      // [n]
  double *work_factor_d1 = nullptr;   // [n]
  double *work_factor_d2 = nullptr;   // [n]
  double *work_prefix = nullptr;      // [n + 1]
  double *work_suffix = nullptr;      // [n + 1]
  int n_sides = 0;
  double alpha = 0.0;
  double cos_alpha = 1.0, sin_alpha = 0.0;
  double band = NSIDED_PATCH_DEFAULT_BAND;
  int fit_option = 0;
  PatchSide **sides = nullptr;  // [n], owned, null until set

 private:
  int pair_index(int i, int j) const {
    return i <= j ? j + i * (n_sides - 1) - i * (i - 1) / 2 : i + j * (n_sides - 1) - j * (j - 1) / 2;
  }
  void free_tables();
};
