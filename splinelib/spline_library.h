#pragma once
// The spline library: n-dimensional rational B-spline curves, surfaces, composite curves and point
// lists as plain records and free functions. It is self-contained: it reaches the rest of the
// kernel only through the allocation, release and error hooks installed at start-up.
//
// Conventions:
// - A function that can fail takes `int *status` last: 0 means success, and the word is written
//   only when an error is reported (it then holds the library's error number).
// - Destroying functions take a handle, do nothing for a null one and null it.
// - All library memory goes back through spl_free with the byte size it was allocated with.
// - Points are bare arrays of doubles whose count travels beside them; a rational point carries
//   its weight last (rational code 0 none, 1 plain coordinates then weight, -1 coordinates
//   already multiplied by the weight).

#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Records (declared up front: the families of functions refer to each other's records)
// ---------------------------------------------------------------------------------------------

struct SplBox;
struct SplCurveNode;
struct SplCurve;
struct SplComposite;
struct SplNetNode;
struct SplSurface;
struct SplGridNode;
struct SplPointGrid;
struct SplPointNode;
struct SplPointList;
struct SplPointListSet;
struct SplListItem;
struct SplList;
struct SplExitNode;

// Closure of a curve or of a surface direction.
enum ClosureKind { SPL_OPEN = 0, SPL_CLOSED = 1, SPL_PERIODIC = 2 };

// The form field of curves and surfaces.
enum SplFormCode {
  SPL_FORM_GENERAL = 0,
  SPL_FORM_LINE = 1,            // straight segment
  SPL_FORM_PARABOLA = 2,        // parabolic arc
  SPL_FORM_CIRCLE = 3,          // circular arc
  SPL_FORM_ELLIPTIC = 4,        // rational quadratic arc, shape factor above the parabola's
  SPL_FORM_HYPERBOLIC = 5,      // rational quadratic arc, shape factor below it
  SPL_FORM_POWER = 101,         // single span of power-basis coefficients, actual parameters
  SPL_FORM_POWER_UNIT = 102,    // the same with parameters normalised to [0, 1]
  SPL_FORM_BEZIER = 103,        // single span of Bezier control points
  SPL_FORM_BEZIER_UNIT = 104,   // the same with parameters normalised to [0, 1]
};

// Rule of spl_curve_make_knots.
enum SplKnotRule { SPL_KNOTS_CHORD = 0, SPL_KNOTS_UNIFORM = 1, SPL_KNOTS_CENTRIPETAL = 2 };

// Box of n coordinates; n travels beside it. Owns its two arrays.
struct SplBox {
  double *min;
  double *max;
};

// One node of a curve's chain: a control point (null on phantom nodes) and a pointer to a heap
// knot value that consecutive equal knots share.
struct SplCurveNode {
  SplCurveNode *next;
  SplCurveNode *prev;
  double *point;
  double *knot;
};

// B-spline curve. With p = degree and n = span_count the nodes run from index 1 - p (phantoms,
// knot only) to p + n - 1; node i >= 0 carries control point P(i) and every node knot t(i);
// t(0) is the start and t(n) the end of the parameter range.
struct SplCurve {
  int lead;             // not used by the curve operations
  SplCurve *next;       // ring of curves; a lone curve points to itself
  SplCurve *prev;
  int form;             // SplFormCode
  int dimension;        // coordinates of a point, weight not counted
  int degree;
  int span_count;
  int rational;         // 0, 1 or -1
  int closure;          // ClosureKind
  SplCurveNode *first_node;  // node 0
  SplCurveNode *end_node;    // node span_count; null for degree 0
  SplCurveNode *cursor;      // start of the span of the latest search or evaluation
  SplBox *box;               // box of the control points, dimension coordinates
  void *aux;                 // cached derived data; released whenever the shape changes
};

// Chain of curves that together form one curve; owns its member ring and its box.
struct SplComposite {
  int lead;
  int dimension;
  int count;
  int state;            // -1 broken, 0 open chain, 1 closed chain, 2 one periodic member
  SplCurve *first;
  SplCurve *cursor;
  SplBox *box;
};

// Node of a surface control net.
struct SplNetNode {
  SplNetNode *next_u;
  SplNetNode *prev_u;
  SplNetNode *next_v;
  SplNetNode *prev_v;
  double *point;
  double *u_knot;
  double *v_knot;
};

// Tensor-product B-spline surface over a net of SplNetNodes.
struct SplSurface {
  int lead;
  int dimension;
  int form;
  int degree_u;
  int degree_v;
  int span_count_u;
  int span_count_v;
  int rational_u;
  int rational_v;
  int closure_u;
  int closure_v;
  int boundary_flags_u;
  int boundary_flags_v;
  SplNetNode *first_corner;
  SplNetNode *last_corner;
  SplNetNode *cursor;
  SplBox *box;
  void *aux;
};

// Linked grid of vectors (partial derivatives of a surface, point grids).
struct SplGridNode {
  SplGridNode *right;
  SplGridNode *left;
  SplGridNode *up;
  SplGridNode *down;
  double *vector;
};

struct SplPointGrid {
  int dimension;
  int columns;
  int rows;
  SplGridNode *corner;
  SplGridNode *far_corner;
  SplBox *box;
};

struct SplPointNode {
  SplPointNode *next;
  SplPointNode *prev;
  double *point;
};

struct SplPointList {
  SplPointList *next;
  SplPointList *prev;
  int dimension;
  int count;
  SplPointNode *head;
  SplPointNode *tail;
  SplBox *box;
};

struct SplPointListSet {
  int count;
  SplPointList *first;
  SplPointList *last;
  SplBox *box;
};

// Generic list: header {count, first, last}; item {next, second link, data}.
struct SplListItem {
  SplListItem *next;
  SplListItem *link;
  void *data;
};

struct SplList {
  int count;
  SplListItem *first;
  SplListItem *last;
};

using SplAllocHook = void *(*)(int bytes);
using SplFreeHook = void (*)(void *block, int bytes);
// Reports a kernel message code; severity 2 and above is an error that does not come back.
using SplErrorHook = void (*)(int message_code, int severity);
using SplExitCallback = int (*)();

struct SplExitNode {
  SplExitCallback callback;
  SplExitNode *next;
};

// ---------------------------------------------------------------------------------------------
// Frame: hooks, start-up, tolerances, tables, at-exit list, errors
// ---------------------------------------------------------------------------------------------

extern SplAllocHook g_spl_alloc_hook;
extern SplFreeHook g_spl_free_hook;
extern SplErrorHook g_spl_error_hook;

constexpr int SPL_BINOMIAL_ROWS = 52;
constexpr int SPL_BINOMIAL_ENTRIES = SPL_BINOMIAL_ROWS * (SPL_BINOMIAL_ROWS + 1) / 2;  // 1,378
// Row i of Pascal's triangle, C(i, 0) .. C(i, i). 64-bit entries: rows above 33 overflow 32 bits.
extern int64_t *g_spl_binomial_rows[SPL_BINOMIAL_ROWS];
extern int g_spl_module_table[256];

extern double g_spl_tol_point;
extern double g_spl_tol_point_sq;
extern double g_spl_tol_point_scaled;
extern double g_spl_tol_angle;
extern double g_spl_tol_angle_sq;
extern double g_spl_tol_cos;
extern double g_spl_tol_param;
extern double g_spl_tol_param_sq;
extern double g_spl_tol_numeric;
extern double g_spl_tol_numeric_sq;
extern double g_spl_tol_numeric_scaled;
extern double g_spl_tol_fit;
extern double g_spl_tol_param_alt;

extern SplExitNode *g_spl_exit_head;
extern SplExitNode *g_spl_exit_tail;

// The library's own error numbers for the places of failure.
constexpr int SPL_ERR_ALLOC = 1001;        // the allocation hook returned no block
constexpr int SPL_ERR_WORK_AREA = 1002;    // a request exceeds a fixed work area
constexpr int SPL_ERR_END_DIRECTION = 1345;
constexpr int SPL_ERR_ZERO_VECTOR = 7072;
constexpr int SPL_ERR_ZERO_SUM = 7122;
// Error categories (the category argument of spl_report_error).
constexpr int SPL_CAT_ALLOC = 901;
constexpr int SPL_CAT_ZERO_SUM = 902;
constexpr int SPL_CAT_DEGENERATE = 904;
constexpr int SPL_CAT_BUFFER_FULL = 906;

// Stores the hooks (either may be null: the runtime heap serves), builds the tables and sets the
// start-up tolerances. Returns 0.
int spl_startup(SplAllocHook alloc_hook, SplFreeHook free_hook);
// The kernel's error reporter; null reports nothing (the status word still receives the number).
void spl_set_error_hook(SplErrorHook hook);
void spl_init_tables();
void spl_set_tolerances(double point, double angle, double numeric, double fit);
void spl_set_tolerances_alt(double point, double angle, double numeric, double fit);
// A block of bytes through the hook. A failed allocation is reported (category 901) and never
// handed back: the call unwinds.
void *spl_alloc(int bytes);
// Releases *block with its allocation size and nulls the pointer; returns 0.
int spl_free(void **block, int bytes);
// Maps category to a kernel message code and reports it; when control comes back the error
// number is stored in *status. Returns 0.
int spl_report_error(int error_number, int count, int category, int severity, int *status);
// The kernel message code that a category selects.
int spl_error_message_code(int category);
int spl_at_exit(SplExitCallback callback);
int spl_run_at_exit();
// C(i, j) as a double; 0 outside the table.
double spl_binomial(int i, int j);

// ---------------------------------------------------------------------------------------------
// Support routines
// ---------------------------------------------------------------------------------------------

double spl_vec_distance(const double *a, const double *b, int n);
double spl_vec_distance_sq(const double *a, const double *b, int n);
double spl_vec_length(const double *v, int n);
double spl_vec_length_sq(const double *v, int n);
double spl_vec_dot(const double *a, const double *b, int n);
double spl_vec_triple3(const double *a, const double *b, const double *c);
double spl_vec_cross2(const double *a, const double *b);
int spl_points_equal_sq(const double *a, const double *b, double tol_sq, int n);
int spl_points_coincide(const double *a, const double *b, double tol, int n);
int spl_vec_equal(const double *a, const double *b, double tol, int n);
int spl_vec_negligible(const double *v, double tol, int n);
// Distance of a point from the line through q with unit direction u.
double spl_point_line_distance(const double *p, const double *q, const double *u, int n);
// Brings *t into [start, end] by whole multiples of end - start in one step; 1 when it moved.
int spl_wrap_param(double start, double end, double *t);
// Sets the curve's cursor to the node k with t(k) <= t < t(k + 1) (the last span for t beyond
// the end, the first for t before the start). 0 for a null or empty curve.
int spl_curve_find_span(double t, SplCurve *curve);
// Zero-filled records; freed with spl_free and sizeof the record.
SplCurve *spl_curve_record_alloc();
SplSurface *spl_surface_record_alloc();
SplComposite *spl_composite_record_alloc();
SplCurveNode *spl_node_create(SplCurveNode *next, SplCurveNode *prev, double *point,
                              double *knot);
// Unlinks one node and frees it, its point of width doubles and its knot value when no
// neighbour shares the pointer (unless the pointer was cleared).
void spl_node_release(SplCurveNode **node, int width);
// Frees the chain reachable from *first in both directions, each shared knot value once.
void spl_chain_release(SplCurveNode **first, int width);
// Frees a curve's auxiliary data and nulls the field.
void spl_aux_release(void **aux);
// Non-zero when aux holds a special representation that takes over evaluation.
int spl_curve_is_special(const SplCurve *curve);
int spl_surf_is_special(const SplSurface *surface);
// Width of the stored points: dimension plus one for a weight.
int spl_curve_width(const SplCurve *curve);
double *spl_knot_create(double value);
void spl_knot_free(double **knot);
SplList *spl_list_create();
SplListItem *spl_list_append(SplList *list, SplListItem *after, void *data);
void spl_list_destroy(SplList **list);
void spl_index_sort(const double *values, int *order, int count);

// ---------------------------------------------------------------------------------------------
// n-vectors, boxes, net nodes, rings
// ---------------------------------------------------------------------------------------------

double *spl_alloc_doubles(int n);
int spl_free_doubles(double **array, int n);

void spl_vec_sub(const double *a, const double *b, double *out, int n);
void spl_vec_add(const double *a, const double *b, double *out, int n);
void spl_vec_sub_scaled(const double *a, double x, const double *b, double *out, int n);
void spl_vec_add_scaled(const double *a, double x, const double *b, double *out, int n);
void spl_vec_scale(double x, const double *a, double *out, int n);
void spl_vec_add_scalar(double x, const double *a, double *out, int n);
void spl_vec_lincomb2(double x, const double *a, double y, const double *b, double *out, int n);
void spl_vec_add_lincomb2(const double *a, double x, const double *b, double y, const double *c,
                          double *out, int n);
void spl_vec_lincomb3(double x, const double *a, double y, const double *b, double z,
                      const double *c, double *out, int n);
void spl_vec_lincomb4(double x, const double *a, double y, const double *b, double z,
                      const double *c, double w, const double *d, double *out, int n);
void spl_vec_lincomb2_add(double x, const double *a, double y, const double *b, const double *c,
                          double *out, int n);
void spl_vec_lincomb2_sub(double x, const double *a, double y, const double *b, const double *c,
                          double *out, int n);
void spl_vec_scaled_diff(double x, const double *a, double y, const double *b, double *out,
                         int n);
void spl_vec_scale_add(double x, const double *a, const double *b, double *out, int n);
void spl_vec_scale_sub(double x, const double *a, const double *b, double *out, int n);
void spl_vec_scale_add_into(double x, const double *a, double *b, int n);
void spl_vec_sub_scaled_into(double x, const double *a, double *b, int n);
void spl_vec_midpoint(const double *a, const double *b, double *out, int n);
void spl_vec_negate(const double *src, double *dst, int n);
int spl_vec_copy(const double *src, double *dst, int n);
void spl_vec_fill(double *out, double x, int n);
void spl_vec_zero(double *out, int n);
int spl_vec_swap(double *a, double *b, int n);
void spl_vec_chop(const double *in, double *out, int n);
int spl_vec_clamp(const double *values, const double *lo, const double *hi, double *out, int n);
void spl_vec_to_homogeneous(const double *p, double *out, int n);
void spl_vec_from_homogeneous(const double *p, double *out, int n);

void spl_vec_cross3(const double *a, const double *b, double *out);
void spl_vec_triple_cross3(const double *a, const double *b, const double *c, double *out);
int spl_vec_cross3_checked(const double *a, const double *b, double *out);
void spl_vec_perpendicular_pair(const double *v, double *r, double *q, double *s);
void spl_vec2_set(double *v, double a, double b);
void spl_vec3_set(double *v, double a, double b, double c);
void spl_vec4_set(double *v, double a, double b, double c, double d);
void spl_vec2_add_into(double *a, const double *b);
void spl_vec3_add_into(double *a, const double *b);
void spl_vec2_mul_into(double *a, const double *b);
void spl_vec3_mul_into(double *a, const double *b);

int spl_vec_normalise(double *v, int n);
int spl_vec_unit_checked(const double *src, double *dst, int n, int *status);
int spl_vec_unit_min(const double *src, double *dst, int n, double min_length);
void spl_vec_normalise_sum(const double *values, double *out, int n, int *status);
// Rounds every value to the nearest whole multiple of the period (halves upward) in one step.
// Returns 0, or -1 without changing anything for a period that is not positive and finite or a
// value that is not finite.
int spl_vec_round_to_period(double *v, double period, int n);
void spl_vec_blend_rational(double a, double b, const double *p, const double *q, double *out,
                            int rational, int n);
void spl_vec_side_normal(const double *axis, int negate, const double *v, double *out,
                         int dimension);
void spl_vec_convert_rational(const double *p, int from, double *out, int to, int n);
// Returns 0, or -1 for n above 3 (the difference lives in a three-double work vector).
int spl_vec_plane_map(const double *p, const double *q, const double *r, double *out, int n);
void spl_vec_plane_normal3(const double *p, const double *q, const double *r, double *out);

// Empty-box constants: a new box has every min at SPL_BOX_EMPTY_MIN, every max at
// SPL_BOX_EMPTY_MAX, so that the first point added sets both.
constexpr double SPL_BOX_EMPTY_MIN = 1.0e300;
constexpr double SPL_BOX_EMPTY_MAX = -1.0e300;

SplBox *spl_box_create(int n);
void spl_box_destroy(SplBox **box, int n);
SplBox *spl_box_pool_get(int dimension);
int spl_box_pool_put(SplBox **box, int dimension);
int spl_box_pool_flush();
int spl_box_pool_flush_alt();
void spl_box_init(SplBox *box, double *min, double *max, int n);
void spl_box_union(const SplBox *a, const SplBox *b, SplBox *out, int n);
int spl_box_intersect(const SplBox *a, const SplBox *b, SplBox *out, int n);
void spl_box_add_point(const SplBox *box, const double *p, SplBox *out, int n);
void spl_box_copy(const SplBox *src, SplBox *dst, int n);
int spl_box_contains_point(const double *p, const SplBox *box, int n);
double spl_box_coord_dist(double x, double min, double max);
double spl_box_dist_sq(const SplBox *box, const double *p, int n);
int spl_box_near_point(const SplBox *box, const double *p, double limit, int n);
void spl_box_farthest_corner(const SplBox *box, const double *p, double *out, int n);
void spl_box_translate_neg(const SplBox *box, const double *v, SplBox *out, int n);
int spl_box_translate(SplBox *box, const double *v, int n);
int spl_box_scale_about(SplBox *box, const double *p, double s, int n);
int spl_box_mirror(SplBox *box, const double *p, const double *d, int n);
int spl_box_overlap(const SplBox *a, const SplBox *b, int n);
int spl_box_overlap_tol(const SplBox *a, const SplBox *b, double tol, int n);
int spl_box_within(const SplBox *a, const SplBox *b, int n);
int spl_box_equal(const SplBox *a, const SplBox *b, double tol, int n);
double spl_box_axis_gap(double a_min, double a_max, double b_min, double b_max);
double spl_box_gap_l1(const SplBox *a, const SplBox *b, int n);
double spl_box_gap_sq(const SplBox *a, const SplBox *b, int n);
double spl_box_axis_max_dist(double a_min, double a_max, double b_min, double b_max);
double spl_box_max_dist_sq(const SplBox *a, const SplBox *b, int n);
int spl_box_near_plane(const double *p, const double *nrm, const SplBox *box, double w);
void spl_box_center(const SplBox *box, double *out, int n);
double spl_box_volume3(const SplBox *box);
double spl_box_surface_measure(const SplBox *box, int n);
void spl_box_make_cube(SplBox *box, int n);

SplNetNode *spl_net_node_create(SplNetNode *next_u, SplNetNode *prev_u, SplNetNode *next_v,
                                SplNetNode *prev_v, double *point, double *u_knot,
                                double *v_knot);
void spl_net_node_remove(SplNetNode **node, int width);
void spl_net_line_destroy(SplNetNode *node, int along_u, int width);

void *spl_ring_insert(void *next, void *prev, int bytes);
using SplRingDestroyCallback = void (*)(void **element);
void spl_ring_destroy(void **ring, SplRingDestroyCallback callback);

// ---------------------------------------------------------------------------------------------
// Curve records, composite records and the curve pool
// ---------------------------------------------------------------------------------------------

// Highest degree and width (dimension plus weight) the curve pool keeps.
constexpr int SPL_POOL_MAX_DEGREE = 25;
constexpr int SPL_POOL_MAX_WIDTH = 4;
constexpr int SPL_POOL_PER_SHAPE = 10;
// Default span interval of created single spans and pooled curves.
constexpr double SPL_SPAN_START = 0.0;
constexpr double SPL_SPAN_END = 1.0;

extern SplCurve *g_spl_curve_pool_heads[(SPL_POOL_MAX_DEGREE + 1) * 5];
extern int g_spl_curve_pool_counts[(SPL_POOL_MAX_DEGREE + 1) * 5];
extern int g_spl_curve_pool_uncleared;
extern int g_spl_curve_pool_registered;

SplCurve *spl_curve_create(int dimension, SplCurve *next, SplCurve *prev, int form, int degree,
                           int span_count, int rational, int closure);
SplCurve *spl_curve_alloc(int dimension, SplCurve *next, SplCurve *prev, int form, int degree,
                          int span_count, int rational, int closure);
int spl_curve_destroy(SplCurve **curve);
int spl_curve_ring_destroy(SplCurve **first);
int spl_curve_ring_destroy_n(SplCurve **curve, int count);
SplCurveNode *spl_curve_first_node(const SplCurve *curve);
SplCurveNode *spl_curve_last_node(const SplCurve *curve);
SplCurve *spl_curve_create_span(int dimension, int form, int degree, int rational, int closure);
SplCurve *spl_curve_create_like(SplCurve *source, int dimension, SplCurve *next, SplCurve *prev,
                                int form, int rational, int closure, double tolerance);
SplCurve *spl_surf_u_knot_curve(SplSurface *surface, int dimension);
SplCurve *spl_surf_v_knot_curve(SplSurface *surface, int dimension);
// points: dimension (+1) doubles per control point; knots: 2p + n - 1 values, or the n + 1 span
// boundaries when interior_knots is set (both ends then clamped).
SplCurve *spl_curve_from_arrays(int dimension, int form, int degree, int span_count,
                                int interior_knots, int rational, const double *points,
                                const double *knots);
SplComposite *spl_ccurve_create(int dimension);
int spl_ccurve_destroy(SplComposite **composite);
SplCurve *spl_curve_pool_get(int degree, int rational, int form, int dimension);
int spl_curve_pool_put(SplCurve **curve);
int spl_curve_pool_flush();
int spl_curve_pool_at_exit();

// ---------------------------------------------------------------------------------------------
// Evaluation
// ---------------------------------------------------------------------------------------------

// Returned by the signed-curvature routines when there is no curvature to report.
constexpr double SPL_NO_CURVATURE = 0.0;

// Core evaluators: the curve's cursor must hold the span to use. out[i] receives derivative i
// (dimension doubles; null entries are skipped). 0, -1 empty span or zero weight, -3 special
// representation failed.
int spl_curve_eval(double t, int n, SplCurve *curve, double **out);
int spl_curve_point(double t, SplCurve *curve, double *point);
int spl_curve_point_d1(double t, SplCurve *curve, double *point, double *d1);
int spl_curve_point_d2(double t, SplCurve *curve, double *point, double *d1, double *d2);
int spl_curve_eval_list(double t, int n, SplCurve *curve, SplList *out);
int spl_curve_eval_homogeneous(double t, int n, SplCurve *curve, SplList *out);
// rows: n + 1 homogeneous rows (coordinates then weight); turned into plain derivatives.
int spl_rational_derivs(int n, double **rows, int dimension);
int spl_curve_eval_mapped(double t, int n, SplCurve *curve, SplList *out);
int spl_curve_power_d1(double t, SplCurve *curve, double *out);
int spl_curve_eval_bezier(double t, int n, SplCurve *curve, SplList *out);

// Locating: -1 missing arguments, 1 t in range, 0 outside (the nearest span is used). t is
// wrapped into the range on closed and periodic objects and written back.
int spl_ccurve_locate(SplComposite *composite, double *t);
int spl_curve_locate(SplCurve *curve, double *t);
SplComposite *spl_ccurve_wrap_static(SplCurve *curve);

int spl_ccurve_eval_list(double t, int n, SplComposite *composite, SplList *out);
int spl_curve_derivs_checked(double t, int n, SplCurve *curve, SplList *out);
// Array form of the checked evaluation: out[0..n].
int spl_ccurve_derivs(double t, int n, SplComposite *composite, double **out);
int spl_curve_derivs_array_checked(double t, int n, SplCurve *curve, double **out);
int spl_ccurve_point(double t, SplComposite *composite, double *point);
int spl_curve_point_checked(double t, SplCurve *curve, double *point);
int spl_ccurve_point_d1(double t, SplComposite *composite, double *point, double *d1);
int spl_curve_point_d1_checked(double t, SplCurve *curve, double *point, double *d1);
int spl_ccurve_eval(double t, SplComposite *composite, double *point, double *d1, double *d2);
int spl_curve_point_d2_checked(double t, SplCurve *curve, double *point, double *d1, double *d2);
int spl_curve_eval_checked(double t, SplCurve *curve, double *point, double *d1, double *d2);
int spl_ccurve_frame_eval(double t, SplComposite *composite, double *point, double *d1,
                          double *d2, double *tangent, double *curvature);
int spl_curve_frame_eval(double t, SplCurve *curve, double *point, double *d1, double *d2,
                         double *tangent, double *curvature);
int spl_ccurve_tangent(double t, SplComposite *composite, double *tangent);
int spl_curve_tangent(double t, SplCurve *curve, double *tangent);
int spl_ccurve_point_tangent(double t, SplComposite *composite, double *point, double *tangent);
int spl_curve_point_tangent(double t, SplCurve *curve, double *point, double *tangent);
int spl_ccurve_point_d1_tangent(double t, SplComposite *composite, double *point, double *d1,
                                double *tangent);
int spl_curve_point_d1_tangent(double t, SplCurve *curve, double *point, double *d1,
                               double *tangent);
int spl_ccurve_point_d2_tangent(double t, SplComposite *composite, double *point, double *d1,
                                double *d2, double *tangent);
int spl_curve_point_d2_tangent(double t, SplCurve *curve, double *point, double *d1, double *d2,
                               double *tangent);
int spl_ccurve_point_tangent_curvature(double t, SplComposite *composite, double *point,
                                       double *tangent, double *curvature);
int spl_curve_point_tangent_curvature(double t, SplCurve *curve, double *point, double *tangent,
                                      double *curvature);
int spl_ccurve_point_d1_tangent_curvature(double t, SplComposite *composite, double *point,
                                          double *d1, double *tangent, double *curvature);
int spl_curve_point_d1_tangent_curvature(double t, SplCurve *curve, double *point, double *d1,
                                         double *tangent, double *curvature);
int spl_ccurve_eval_side(double t, int n, SplComposite *composite, SplList *out, int side);
int spl_curve_eval_side(double t, int n, SplCurve *curve, SplList *out, int side);
double spl_ccurve_curvature_along(double t, SplComposite *composite, const double *direction,
                                  int negate);
double spl_curve_curvature_along(double t, SplCurve *curve, const double *direction,
                                 int negate);
int spl_ccurve_curvature_side(double t, SplComposite *composite, int prev_side,
                              double *curvature, double *k_vector);
int spl_curve_curvature_side(double t, SplCurve *curve, int prev_side, double *curvature,
                             double *k_vector);
int spl_ccurve_frenet(double t, SplComposite *composite, double *tangent, double *curvature,
                      double *normal, double *binormal, double *torsion);
int spl_curve_frenet(double t, SplCurve *curve, double *tangent, double *curvature,
                     double *normal, double *binormal, double *torsion);
int spl_ccurve_knot_discontinuity(int k, double t, SplComposite *composite);
int spl_curve_knot_discontinuity(int k, double t, SplCurve *curve);
double spl_ccurve_param_at_fraction(SplComposite *composite, double f);
double spl_curve_signed_curvature(double t, SplCurve *curve, const double *axis, int negate);
double spl_vec_signed_curvature(const double *d1, const double *d2, const double *axis,
                                int negate);
int spl_vec_tangent_curvature(const double *d1, const double *d2, double eps, int n,
                              double *tangent, double *curvature);
int spl_vec_frenet3(const double *d1, const double *d2, const double *d3, double eps,
                    double *tangent, double *normal, double *binormal, double *curvature,
                    double *torsion);
// U points at u(0) inside a window u(1 - p) .. u(p); N[0..p] the a-th derivatives.
void spl_basis_funs_deriv(const double *U, int p, double x, double *N, int a);
// table[j][c]: column n - i holds derivative i of basis function j (n + 1 columns).
void spl_basis_funs_all_derivs(const double *U, int p, double x, double **table, int n);
void spl_taylor_eval_list(double x, SplList *list, int n, double *out, int dimension);
double spl_taylor_eval(double x, const double *values, int n);
int spl_eval_buffers_reserve(int n, int m);
int spl_eval_buffers_release();

// ---------------------------------------------------------------------------------------------
// Knot insertion, removal and knot vectors
// ---------------------------------------------------------------------------------------------

int spl_curve_insert_knot(double t, int times, SplCurve *curve, double tolerance);
int spl_curve_insert_knot_default(double t, int times, SplCurve *curve);
int spl_curve_insert_knot_open(double t, int times, SplCurve *curve, double tolerance);
int spl_curve_insert_knot_periodic(double t, int times, SplCurve *curve, double tolerance);
int spl_curve_insert_knot_nodes(double t, int times, SplCurve *curve);
int spl_curve_remove_knot(SplCurve *curve, double tolerance, int apply);
int spl_curve_clamp_ends(SplCurve *curve, int end);
int spl_knot_multiplicity(const SplCurveNode *node);
// out addresses the place of t(0); p - 1 places before it receive the phantom knots.
void spl_curve_get_knots(const SplCurve *curve, double *out);
int spl_curve_get_span_knots(const SplCurve *curve, double *out);
int spl_ccurve_get_span_knots(const SplComposite *composite, double *out);
double spl_curve_copy_knots(SplCurve *dst, const SplCurve *src);
void spl_curve_set_uniform_knots(double a, double b, SplCurve *curve);
void spl_curve_make_knots(SplCurve *curve, SplPointNode *points, int rule);
void spl_curve_chord_knots_between(SplCurve *curve, int count, SplPointNode *points);
void spl_curve_average_knots(int count, SplCurve *first, SplCurve *target);
void spl_curve_knots_from_sections(SplCurve *first, SplCurve *target);
void spl_curve_knots_from_grid_u(SplPointGrid *grid, SplCurve *target);
void spl_curve_knots_from_grid_v(SplPointGrid *grid, SplCurve *target);

// ---------------------------------------------------------------------------------------------
// Curve editing
// ---------------------------------------------------------------------------------------------

SplCurve *spl_curve_copy(const SplCurve *curve, SplCurve *next, SplCurve *prev);
SplCurve *spl_curve_copy_span(const SplCurve *span, SplCurve *dst);
int spl_curve_replace(SplCurve *curve, SplCurve **source);
SplCurve *spl_curve_piece(double a, double b, SplCurve *curve);
int spl_curve_subcurve(double a, double b, SplCurve *curve);
int spl_curve_set_range(SplCurve *curve, double a, double b);
int spl_bezier_trim_start(SplCurve *curve, double a);
int spl_bezier_trim_end(SplCurve *curve, double b);
int spl_bezier_keep_after(SplCurve *curve, double s);
int spl_bezier_keep_before(SplCurve *curve, double s);
int spl_bezier_split(SplCurve *src, double u, SplCurve *dst);
int spl_curve_to_bezier_spans(SplCurve *curve);
int spl_curve_make_rational(SplCurve *curve);
int spl_curve_raise_degree_bezier(SplCurve *curve);
SplCurve *spl_curve_raise_order(const SplCurve *curve);
int spl_curve_raise_to_degree(SplCurve *curve, int degree);
int spl_curve_add_coordinate(SplCurve *curve, double value);
int spl_ccurve_add_coordinate(SplComposite *composite, double value);
int spl_curve_normalise_weights(SplCurve *curve);
int spl_bezier_unit_end_weights(SplCurve *curve);
int spl_curve_meet_midpoint(SplCurve *a, SplCurve *b);
int spl_curve_legs_agree(const SplCurve *a, const SplCurve *b);
int spl_curve_make_compatible(SplCurve *a, SplCurve *b);
int spl_curve_make_compatible_tol(SplCurve *a, double tol_a, SplCurve *b, double tol_b);
int spl_curve_match_knots(SplCurve *a, SplCurve *b, double tol);
int spl_curve_match_multiplicities(SplCurve *a, SplCurve *b, double tol);
int spl_curve_snap_knots(SplCurve *a, double tol_a, SplCurve *b, double tol_b);
SplCurve *spl_curve_blend(double t, SplCurve *a, SplCurve *b, int homogeneous);
int spl_curve_shift_seam_next(SplCurve *curve);
int spl_curve_shift_seam_prev(SplCurve *curve);
int spl_curve_step_node(SplCurve *curve, SplCurveNode **node, int step);
int spl_curve_finish(SplCurve *curve);
// Conversions between plain (rational 1) and stored homogeneous (-1) coordinates.
void spl_curve_to_homogeneous(SplCurve *curve);
void spl_curve_from_homogeneous(SplCurve *curve);

// ---------------------------------------------------------------------------------------------
// Composite curves
// ---------------------------------------------------------------------------------------------

int spl_curve_shift(double start, SplCurve *curve);
SplCurveNode *spl_curve_reverse(SplCurve *curve);
SplCurveNode *spl_curve_reverse_keep_start(SplCurve *curve);
int spl_curve_append(SplCurve *first, SplCurve **second);
int spl_curve_try_append(SplCurve *first, SplCurve **second);
SplCurve *spl_curve_split(SplCurve *curve, double t);
int spl_curve_ring_splice(SplCurve *a, SplCurve *b);
SplCurve *spl_curve_ring_copy(const SplCurve *curve);
int spl_curve_update_closure(SplCurve *curve);

SplComposite *spl_ccurve_from_curve(SplCurve *curve);
SplComposite *spl_ccurve_copy(const SplComposite *composite, SplComposite *dst);
int spl_ccurve_append(SplComposite *composite, SplCurve *curve);
int spl_ccurve_append_ring(SplComposite *composite, SplCurve *curve);
SplComposite *spl_ccurve_concat(SplComposite *a, SplComposite *b);
SplComposite *spl_ccurve_join(SplComposite **a, SplComposite **b);
int spl_ccurve_set_start(double start, SplComposite *composite);
int spl_ccurve_merge(double start, SplComposite *composite);
int spl_ccurve_merge_all(SplComposite *composite);
SplCurve *spl_ccurve_to_curve(const SplComposite *composite);
SplList *spl_ccurve_split_chains(double start, SplComposite *composite, int merge,
                                 SplList **list);
SplListItem *spl_ccurve_list_append(SplList *list, SplComposite *composite);
SplComposite *spl_ccurve_split(SplComposite *composite, double t);
SplComposite *spl_ccurve_subrange(const SplComposite *composite, double a, double b);
SplComposite *spl_ccurve_cut_out(const SplComposite *composite, double a, double b);
int spl_ccurve_reverse(SplComposite *composite);
int spl_ccurve_reverse_keep_start(SplComposite *composite);
int spl_ccurve_reflect_params(SplComposite *composite);
int spl_ccurve_update_closure(SplComposite *composite);
int spl_ccurve_recount(SplComposite *composite);

// ---------------------------------------------------------------------------------------------
// Curve and composite boxes, ends and spans
// ---------------------------------------------------------------------------------------------

// Weight threshold of the rational box scan, also the third coordinate of planar 3-D boxes.
constexpr double SPL_BOX_WEIGHT_LIMIT = 0.0;

int spl_curve_end_point(SplCurve *curve, int at_end, double *out);
int spl_curve_box(SplCurve *curve);
SplBox *spl_curve_get_box(SplCurve *curve);
int spl_curve_classify_form(SplCurve *curve);
int spl_ccurve_end_point(SplComposite *composite, int at_end, double *out);
int spl_ccurve_end_direction(SplComposite *composite, int at_end, double *out, int *status);
int spl_ccurve_param_range(const SplComposite *composite, double *out);
int spl_ccurve_clamp_param(const SplComposite *composite, double *t);
int spl_ccurve_snap_to_end(SplComposite *composite, double *t, double *out);
int spl_ccurve_find_prev_span(SplComposite *composite, SplCurve **member, SplCurveNode **node);
int spl_ccurve_find_next_span(SplComposite *composite, SplCurve **member, SplCurveNode **node);
int spl_ccurve_prev_span(SplComposite *composite);
int spl_ccurve_next_span(SplComposite *composite);
int spl_ccurve_box(SplComposite *composite);
SplBox *spl_ccurve_get_box(SplComposite *composite);
int spl_ccurve_box3(SplComposite *composite, SplBox *out);
int spl_ccurve_list_box3(SplList *composites, SplBox *out);
int spl_surf_list_box(SplList *surfaces, SplBox *out);
int spl_grid_box(SplPointGrid *grid);

// ---------------------------------------------------------------------------------------------
// Geometric predicates
// ---------------------------------------------------------------------------------------------

int spl_points3_classify(const double *p, const double *q, const double *r, double angle_tol,
                         double rel_tol, int n);
int spl_points_collinear(const double *p, const double *q, const double *r, int n,
                         int *degenerate);
int spl_lines_coincide(const double *p, const double *u, const double *r, const double *s,
                       const double *v, double tol, int n);
int spl_point_on_plane(const double *x, const double *p, const double *normal);
int spl_points4_coplanar(const double *p, const double *q, const double *r, const double *s);
int spl_quad_corner_normal(const double *p, const double *q, const double *r, const double *s,
                           double *normal);
int spl_quad_planar_convex(const double *p, const double *q, const double *r, const double *s);
int spl_segments_plane(const double *a0, const double *a1, const double *b0, const double *b1,
                       double *normal);
int spl_curve_plane(SplCurve *curve, double *normal);
int spl_ccurve_plane(SplComposite *composite, double *normal);
int spl_curve_on_plane(const SplCurve *curve, const double *point, const double *normal);
int spl_ccurve_on_plane(const SplComposite *composite, const double *point,
                        const double *normal);
int spl_curve_pair_plane(SplCurve *a, SplCurve *b, double *normal);
int spl_ccurve_pair_plane(SplComposite *a, SplComposite *b, double *normal);
int spl_ccurve_list_plane(SplList *composites, double *normal);
int spl_curve_end_clamped(const SplCurve *curve, int at_end);
int spl_curve_is_clamped(const SplCurve *curve);
int spl_curve_is_bezier_span(const SplCurve *curve);
int spl_curve_interior_knots_simple(const SplCurve *curve);
int spl_curve_param_at_end(const SplCurve *curve, double t);
int spl_curve_param_is_knot(double t, const SplCurve *curve);
int spl_curve_ends_meet(SplCurve *curve);
int spl_ccurve_ends_meet(SplComposite *composite);
int spl_curve_closure(const SplCurve *curve, double param_tol, double point_tol);
int spl_curve_meets(SplCurve *a, SplCurve *b);
int spl_curve_tangent_continuous(SplCurve *curve);
int spl_curve_bend_changes(SplCurve *curve);
