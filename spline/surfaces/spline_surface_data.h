#pragma once
// SplineSurfaceData: the kernel's holder of one spline library surface of dimension 3, with its
// closure in u and v (SplineClosureKind) and a cache of the single-span patch last used for
// evaluation. The holder owns the surface and the patch.

#include <cstdio>

#include "spline/curves/spline_closure.h"

struct SplSurface;
struct SplGridNode;
struct SplPointList;
struct SplListItem;
struct Interval;
struct Box3;
struct Param2;
struct ParamVec2;
struct ParamDir2;
struct ParamBox;
struct Point3;
struct Vector3;
struct UnitVector3;
struct Transform;
struct SplineCurveData;

// Boundary-flag bits of a direction: the start or end boundary is degenerate there.
constexpr int SPLINE_BOUNDARY_START = 1;
constexpr int SPLINE_BOUNDARY_END = 2;

// The shared derivative grid of every surface evaluation and the order it holds (-1: none).
extern SplGridNode *g_surface_eval_grid;
extern int g_surface_eval_grid_order;

struct SplineSurfaceData {
  SplSurface *surface;
  int closure_u;  // SplineClosureKind
  int closure_v;
  SplSurface *patch;  // cached span patch, or null
  const void *stamp;  // the cursor node the patch was made at; null: no valid patch

  // A new holder of surface (taken over); null, with the surface destroyed, when it cannot be
  // had.
  static SplineSurfaceData *make(SplSurface *surface, int closure_u, int closure_v);
  static SplineSurfaceData *copy(const SplineSurfaceData *holder);
  // Destroys surface, patch and record and sets *holder to null.
  static void destroy(SplineSurfaceData **holder);

  static int closed_u(const SplineSurfaceData *holder);
  static int closed_v(const SplineSurfaceData *holder);
  static int periodic_u(const SplineSurfaceData *holder);
  static int periodic_v(const SplineSurfaceData *holder);
  static Interval &u_range(Interval &out, const SplineSurfaceData *holder);
  static Interval &v_range(Interval &out, const SplineSurfaceData *holder);
  static ParamBox &param_box(ParamBox &out, const SplineSurfaceData *holder);
  static double u_period(const SplineSurfaceData *holder);
  static double v_period(const SplineSurfaceData *holder);
  // 1 when u is exactly a range end whose boundary is marked degenerate.
  static int u_end_flag(double u, const SplineSurfaceData *holder);
  static int v_end_flag(double v, const SplineSurfaceData *holder);
  static Box3 &box(Box3 &out, const SplineSurfaceData *holder);
  // Traced queries: holder non-null.
  static int degree_u(const SplineSurfaceData *holder);
  static int degree_v(const SplineSurfaceData *holder);
  static int u_point_count(const SplineSurfaceData *holder);
  static int v_point_count(const SplineSurfaceData *holder);
  static int rational_u(const SplineSurfaceData *holder);
  static int rational_v(const SplineSurfaceData *holder);
  static int u_clamped(const SplineSurfaceData *holder);
  static int v_clamped(const SplineSurfaceData *holder);
  // The control point i steps in u and j in v from the first corner (negative: backwards).
  static void control_point(const SplineSurfaceData *holder, int i, int j, Point3 *point,
                            double *weight, int *rational, int *dimension);
  static double u_knot_at(const SplineSurfaceData *holder, int i, int j);
  static double v_knot_at(const SplineSurfaceData *holder, int i, int j);

  // Periodic coordinates brought into [first knot, last knot).
  static Param2 &wrap_params(Param2 &out, const Param2 &uv, const SplineSurfaceData *holder);
  // Position, (Su, Sv) and (Suu, Suv, Svv); only the outputs given are written. 103002 when
  // the span patch cannot be made (nothing is cached then).
  static void evaluate(const Param2 &uv, SplineSurfaceData *holder, Point3 *point, Vector3 *d1,
                       Vector3 *d2);
  static Point3 &point_at(Point3 &out, const Param2 &uv, SplineSurfaceData *holder);
  static UnitVector3 &normal_at(UnitVector3 &out, const Param2 &uv, SplineSurfaceData *holder);
  // Principal directions (unit tangents) and curvatures at uv, measured against Su x Sv
  // (positive where the surface bends away from it); outputs may be null.
  static void curvatures(const Param2 &uv, SplineSurfaceData *holder, UnitVector3 *dir1,
                         double *k1, UnitVector3 *dir2, double *k2);
  // The normal curvature, measured as above, along the tangent (Su x Sv) x direction: the
  // curvature across the direction.
  static double curvature_in_direction(const Param2 &uv, const Vector3 &direction,
                                       SplineSurfaceData *holder);

  static void map_u_range(double a, double b, SplineSurfaceData *holder);
  static void map_v_range(double a, double b, SplineSurfaceData *holder);
  static void shift_u(double delta, SplineSurfaceData *holder);
  static void shift_v(double delta, SplineSurfaceData *holder);
  static void transform(SplineSurfaceData *holder, const Transform *t);
  static int insert_knot(double t, int times, SplineSurfaceData *holder, int direction,
                         double tolerance);
  static int equals(const SplineSurfaceData *a, const SplineSurfaceData *b, double tolerance);
  static void debug_print(const SplineSurfaceData *holder, const char *prefix, FILE *stream);

  // --- Split, append, sub-surface ---
  // The part before u (v), or null when nothing lies before it; the holder keeps the part
  // after. When nothing lies after, the whole surface moves to the result and *holder is
  // destroyed and nulled. A periodic direction is first shifted by whole periods.
  static SplineSurfaceData *split_u(SplineSurfaceData **holder, double u);
  static SplineSurfaceData *split_v(SplineSurfaceData **holder, double v);
  // Joins second after first along u (v) and consumes second; the closure becomes closed (never
  // periodic) when the joined ends meet. 103004 when the nets do not fit.
  static SplineSurfaceData *append_u(SplineSurfaceData *first, SplineSurfaceData *second);
  static SplineSurfaceData *append_v(SplineSurfaceData *first, SplineSurfaceData *second);
  // A new holder of the part inside box (a copy for null); null when it misses an open range.
  static SplineSurfaceData *subsurface(const SplineSurfaceData *holder, const ParamBox *box,
                                       double ignored, double *fit_error);

  // --- Construction ---
  // The surface swept by translating a along b: A(u) + B(v) - first control point of b.
  static SplineSurfaceData *make_translational(const SplineCurveData *a, const SplineCurveData *b,
                                               double ignored, double *fit_error);
  // The exact surface of revolution of the profile about the axis (a point and a unit
  // direction) from angle a to angle b (radians; b == a is a full turn), v running over [a, b].
  static SplineSurfaceData *make_revolved(const SplineCurveData *profile, const Point3 &axis_point,
                                          const UnitVector3 &axis_direction, double a, double b,
                                          double *fit_error);
  // A new holder of a surface a library routine has just made, its closures imported (a
  // library-periodic direction is trimmed to its knot range); null for null.
  static SplineSurfaceData *import_surface(SplSurface *surface);
  // The bicubic surface through a grid of rows x columns points (point (r, c) at c * rows + r):
  // u runs over the rows r = 0, 1, ..., v over the columns c = 0, 1, ... (the indices are the
  // parameters). Optional boundary derivatives: dS/du at the first and last row, one vector per
  // column; dS/dv at the first and last column, one vector per row. Null when the library refuses
  // the grid (fewer than two rows or columns, non-finite points).
  static SplineSurfaceData *interpolate_grid(int rows, int columns, const Point3 points[],
                                             const Vector3 *u_start, const Vector3 *u_end,
                                             const Vector3 *v_start, const Vector3 *v_end);
  // The bicubic surface through row_count rows of points_per_row points (row after row): u runs
  // along the rows, v across them, each way by its knot rule (SplKnotRule: 0 chord length,
  // 1 uniform, 2 centripetal). Optional dS/du at the start and end of every row, one vector per
  // row. Null when the library refuses the rows.
  static SplineSurfaceData *interpolate_rows(int rule_along, int rule_across, int row_count,
                                             int points_per_row, const Point3 points[],
                                             const Vector3 *u_start, const Vector3 *u_end);
  // The ruled surface between two curves, made compatible first (both curves may change).
  static SplineSurfaceData *from_two_curves(SplineCurveData **first, SplineCurveData **second);
  // The height field z = f(u) + g(v) over u_range x v_range with x = u, y = v, where
  // f = c0 + c1 u + c2 u^2 + c3 u^3 and g = c4 v + c5 v^2 + c6 v^3 for the seven values c; a
  // bicubic patch. Null for an empty or degenerate range.
  static SplineSurfaceData *from_param_lists(const Interval &u_range, const Interval &v_range,
                                             const double values[7]);
  // The C1 surface of bicubic Hermite patches through a rows x columns net of corner data:
  // positions, derivatives in u and v and twists, entry (i, j) at i * columns + j, row i at
  // u = row_params[i] and column j at v = column_params[j] (both increasing). A patch that
  // cannot be made has its status printed on the standard output; the result is then null, as
  // for a net with fewer than two rows or columns.
  static SplineSurfaceData *from_patch_net(int rows, int columns, const double row_params[],
                                           const double column_params[], const Point3 positions[],
                                           const Vector3 du[], const Vector3 dv[],
                                           const Vector3 twist[]);
  // The Coons surface bounded by four curves in loop order (v0 side, u1, v1, u0), or by three
  // whose fourth side collapses to the point where the third meets the first. The curves are
  // not changed. Null when the curves do not close a loop within the resolution.
  static SplineSurfaceData *from_four_boundaries(SplineCurveData **c1, SplineCurveData **c2,
                                                 SplineCurveData **c3, SplineCurveData **c4);
  static SplineSurfaceData *from_three_boundaries(SplineCurveData **c1, SplineCurveData **c2,
                                                  SplineCurveData **c3);
  // The offset of the holder's surface by distance along its unit normal (of Su x Sv), within
  // tolerance, with the holder's closures. Null when it cannot be fitted.
  static SplineSurfaceData *derived(const SplineSurfaceData *holder, double distance,
                                    double tolerance);
  // From plain arrays: points (i, j) at i * count_v + j, weights when either rational flag is
  // set, knot vectors full (clamped) or stored. closure 0, 1 or 2 forces it, anything else
  // detects it; boundary flags given both or neither.
  static SplineSurfaceData *from_arrays(int degree_u, int rational_u, int closure_u,
                                        const int *flags_u, int count_u, int degree_v,
                                        int rational_v, int closure_v, const int *flags_v,
                                        int count_v, const Point3 points[], const double weights[],
                                        double ignored, int u_knot_count, const double u_knots[],
                                        int v_knot_count, const double v_knots[],
                                        double knot_tolerance);
  // The arrays of a holder (std::malloc; the caller frees points, weights and knots).
  static void to_arrays(const SplineSurfaceData *holder, int *dimension, int *rational_u,
                        int *rational_v, int *closure_u, int *closure_v, int *flags_u, int *flags_v,
                        int *count_u, int *count_v, Point3 **points, double **weights,
                        int *degree_u, int *u_knot_count, double **u_knots, int *degree_v,
                        int *v_knot_count, double **v_knots);
  // Library closure 1 and the holder periodic in that direction, without a test.
  static SplineSurfaceData *mark_periodic_u(SplineSurfaceData *holder);
  static SplineSurfaceData *mark_periodic_v(SplineSurfaceData *holder);
  // --- Skinning and sweeping (spline_surface_skin.cpp) ---
  // The surface through count curves in order (u along them, v across), skinned through copies
  // raised to one degree and rational form; the curves are not changed. Null for fewer than two
  // curves or a library failure; 302001 when the copies cannot be made compatible.
  static SplineSurfaceData *skin_curves(int count, const SplineCurveData *const curves[]);
  // A surface from a to b (made compatible first; both may change): ruled when their starts
  // coincide, else through two inner copies moved towards each other.
  static SplineSurfaceData *blend_two_curves(SplineCurveData *a, SplineCurveData *b);
  // The surface from the curve to the point P (the side at P collapsed).
  static SplineSurfaceData *from_curve_and_point(const Point3 &P, const SplineCurveData *curve);
  // The profile (in the path's start frame) swept along the path, the frame oriented by the
  // guide; u along the profile, v along the path.
  static SplineSurfaceData *sweep_core(const SplineCurveData *profile, const SplineCurveData *path,
                                       const SplineCurveData *guide);
  // The profile swept along a planar path with the guide; a straight path takes the fallback
  // normal when given. Null for a path polygon without a plane.
  static SplineSurfaceData *sweep_with_guide(const SplineCurveData *profile, SplineCurveData *path,
                                             const SplineCurveData *guide,
                                             const UnitVector3 *fallback_normal);
  // The profile swept along a planar path, the frame turning with the path in its plane.
  static SplineSurfaceData *sweep_along_path(const SplineCurveData *profile, SplineCurveData *path);
  // The curve of the control points (i, 0) moved along d onto the plane through O with normal n
  // (by the signed distance along d when d lies in the plane), weights and u knots kept.
  static SplineCurveData *projected_boundary_curve(const SplineSurfaceData *holder,
                                                   const Vector3 &d, const Point3 &O,
                                                   const Vector3 &n);
  // The model-file and journal record (spline_surface_record.cpp).
  static void save(const SplineSurfaceData *holder);
  static SplineSurfaceData *restore();

  // --- Point inversion ---
  // The foot of P on the surface, its unit normal and parameters; from start when given (a
  // start that does not settle falls back to the library's search). 103003 when no foot is
  // found, also at a degenerate point (a pole) where the iteration cannot truly converge.
  static void invert_point(const Point3 &P, SplineSurfaceData *holder, Point3 *foot,
                           UnitVector3 *normal, const Param2 *start, Param2 *uv);
  static Param2 &param_of_point(Param2 &out, const Point3 &P, SplineSurfaceData *holder,
                                const Param2 *start);
  // 1 when P lies within max(tolerance, g_resolution) of the surface; 0 for null.
  static int point_on_surface(const Point3 &P, double tolerance, SplineSurfaceData *holder,
                              const Param2 *start, Param2 *uv);
  // (du, dv) with V's tangential part du Su + dv Sv at uv.
  static ParamVec2 &param_components(ParamVec2 &out, const Vector3 &V, const Param2 &uv,
                                     SplineSurfaceData *holder);
  static ParamDir2 &param_direction(ParamDir2 &out, const Vector3 &V, const Param2 &uv,
                                    SplineSurfaceData *holder);

  // --- Normal cone (spline_surface_normal_cone.cpp) ---
  // A cone holding every unit normal (of Su x Sv) of the surface: its unit axis, its half angle
  // (radians; pi where no narrower cone is proven, as for a weight not above 0) and the direction
  // whose halving narrows it most (1 u, 2 v, 0 neither). Tag 1 bounds the spans' Bezier nets as
  // they are; tag 0 halves every span both ways first, for a tighter cone.
  static void normal_cone(SplineSurfaceData *holder, int tag, UnitVector3 *axis,
                          double *half_angle, int *split);
};

// A library point list of dimension 3 holding copies of count points.
SplPointList *point_list_from_points(int count, const Point3 points[]);
// The same for vectors (tangent lists).
SplPointList *point_list_from_vectors(int count, const Vector3 vectors[]);
// Links count caller-made nodes (an array from spl_alloc of count SplListItems) in order, next and
// link (previous) null at the ends; node k's data becomes a new block (spl_alloc_doubles(1))
// holding a + k (b - a) / (count - 1) (a alone for one node).
void param_value_list_fill(SplListItem *nodes, double a, double b, int count);
// Frees the value blocks and the node array of param_value_list_fill; null does nothing.
void param_value_list_free(SplListItem *nodes, int count);

// The part of the record before u (v) as a new record, the record keeping the part after; null
// when u lies within tol of the start, the record itself within tol of the end.
SplSurface *spline_surface_split_record_u(SplSurface *surface, double u, double tol);
SplSurface *spline_surface_split_record_v(SplSurface *surface, double v, double tol);

// Frees the shared evaluation grid and empties the library's surface pool.
void spline_surface_module_shutdown();
