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
// Node-by-node filling of a fresh spl_curve_create curve, in chain order; points carry the
// curve's width (dimension, plus the weight when rational). begin sets node 0 with knot t0 on it
// and on the clamped start's phantoms and puts the cursor there; add sets the node after the
// cursor and moves the cursor onto it. A null knot, or one within tolerance of the previous
// node's, shares the previous node's knot value (raising its multiplicity). Both return 0, or
// -1 (nothing set) for a null curve or point or when no node is left.
int spl_curve_begin_nodes(SplCurve *curve, double t0, const double *point, double tolerance);
int spl_curve_add_node(SplCurve *curve, const double *knot, const double *point,
                       double tolerance);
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
// Taylor sums: the sum over i = 0 .. n of x^i / i! times item i of the list (vectors of
// dimension doubles; items past the list's end count as zero) or value i of the array; the empty
// sum (zero) for n < 0.
void spl_taylor_eval_list(double x, SplList *list, int n, double *out, int dimension);
double spl_taylor_eval(double x, const double *values, int n);
int spl_eval_buffers_reserve(int n, int m);
int spl_eval_buffers_release();

// Tangent directions and turning points, from the curve's Bezier spans.
// The axis (dimension doubles) and half angle (radians) of a cone that holds every tangent of the
// curve: the smallest about the normalised mean of the hodographs' control vectors; pi when one
// vanishes or they fill more than a half-space. 0, or 1 for a curve without spans.
int spl_curve_tangent_cone(const SplCurve *curve, double *axis, double *half_angle);
// The interior parameters where C(t) . direction turns, in increasing order, with kind 1 at a
// minimum and 2 at a maximum; none for a constant component or a zero direction. Returns how many
// there are and writes up to capacity of them; span_count x 2 x degree always suffices.
int spl_curve_extreme_params(const SplCurve *curve, const double *direction, double *params,
                             int *kinds, int capacity);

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
// The single span copied into dst (of its degree and width) or, dst null, into a pooled record;
// null for a source of several spans or a dst of another shape.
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
// Readies one curve for spl_curve_make_compatible with curves of other ranges: clamps both ends,
// maps the range onto [SPL_SPAN_START, SPL_SPAN_END] and normalises the weights. 0, or nonzero
// with the curve unchanged when it cannot be clamped (a missing curve, an empty range).
int spl_curve_prepare_compatible(SplCurve *curve);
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
// A curve of rational code -1 gets its weights divided out (code 1); other curves are left
// unchanged. 0, or -1 with the curve unchanged when a weight is zero or not finite.
int spl_curve_dehomogenise(SplCurve *curve);

// ---------------------------------------------------------------------------------------------
// Composite curves
// ---------------------------------------------------------------------------------------------

int spl_curve_shift(double start, SplCurve *curve);
// Moves every control point by offset (dimension coordinates; a point with its weight multiplied
// in moves by the offset times the weight), then drops the derived data and recomputes the box.
void spl_curve_translate(SplCurve *curve, const double *offset);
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

// ---------------------------------------------------------------------------------------------
// Curves derived from curves: planar offsets, vector operations, points and curves from pairs
// and triples of curves
// ---------------------------------------------------------------------------------------------

// Failures of the derived-curve routines (status words; reported as warnings, which come back).
constexpr int SPL_ERR_DERIVED_SPEED = 1540;   // the source stands still or leaves the plane
constexpr int SPL_ERR_DERIVED_KINK = 1541;    // the source's tangent turns at a knot
constexpr int SPL_ERR_DERIVED_CUSP = 1542;    // the offset reaches the radius of curvature
constexpr int SPL_ERR_DERIVED_FIT = 1543;     // no fit within the tolerance and sample budget
constexpr int SPL_ERR_DERIVED_ARGUMENT = 1544;  // a missing curve, a zero normal, a bad mode

// Parameter block of the planar offset. normal: the unit normal of the curve's plane; side 1
// offsets toward unit(C' x normal), any other value toward unit(normal x C'); distance >= 0;
// tolerance: the largest distance allowed between the result and the exact offset; work: 0 on
// entry, released by spl_offset_release.
struct SplOffsetBlock {
  double normal[3];
  int side;
  double distance;
  double tolerance;
  int work;
};

// A composite of one cubic within block->tolerance of the offset of a three-dimensional curve
// in its plane: C(t) + distance unit(+-(C' x normal)). Periodic when the curve is closed with a
// smooth seam (library closure 2), else open. Null with *status set (SPL_ERR_DERIVED_*) where
// the offset does not exist as one smooth curve: a kink of the source, zero speed, a distance
// that reaches the radius of curvature on the inner side (the offset would cusp), or no fit
// within the sample budget. The source is not changed.
SplComposite *spl_curve_offset_planar(SplCurve *curve, SplOffsetBlock *block, int *status);
// Releases the work data an offset left in the block's work word and clears it. The offset
// keeps none after it returns, so this only resets the word.
void spl_offset_release(int *work);

// The orientation curve of a sweep with a moving frame along a three-dimensional curve: at
// every parameter the curve's point plus the vector turned about the unit tangent by the angle
// a (radians) times the parameter fraction (t - t0) / (t1 - t0). For a = 0 this is the curve
// moved by the vector (exact: the control points move); otherwise a cubic within g_spl_tol_fit
// of it. mode must be 1 (the only operation); null with *status set otherwise, for a missing
// curve, or when a twisted curve stands still or cannot be fitted.
SplCurve *spl_curve_vector_op(SplCurve *curve, const double *vector, double a, int mode,
                              int *status);

// The point that three three-dimensional curves determine: the point X closest to all three in
// the least-squares sense (the sum of the squared distances from X to each curve is least),
// which is the common point where the curves meet. end_a (and its twins) pins that curve's
// contribution to its start point (0) or end point (1); any other value lets the foot slide on
// the curve. Gauss-Newton from start. 0 with out set; 1 when flag is set and some foot lies
// farther than g_spl_tol_point from X (the curves do not meet); 2 no convergence; -1 a missing
// curve.
int spl_curves_point_from_three(SplCurve *a, int end_a, SplCurve *b, int end_b, SplCurve *c,
                                int end_c, const double *start, int flag, double *out);
// The cubic blend from P(a) to Q(b): one span over [0, 1] leaving P(a) along +P'(a) (sense_p
// >= 0) or -P'(a), arriving at Q(b) moving along +Q'(b) (sense_q >= 0) or -Q'(b), its two inner
// control points placed along those tangents so that the blend's middle point B(1/2) comes as
// close to point as the tangents allow (least squares). *ok is 1 with the curve; 0 and null
// when a curve or tangent is missing, the tangents are parallel or the point asks for a
// tangent length that is not positive.
SplCurve *spl_curves_curve_from_two(double a, SplCurve *p, int sense_p, double b, SplCurve *q,
                                    int sense_q, const double *point, int *ok);
// The closest pair of points of two three-dimensional curves near a point: each parameter is
// first moved to the foot of near on its curve (Newton from the given value), then both are
// refined together by Newton's method on the squared distance |A(ta) - B(tb)|^2, held within
// the ranges of open curves. 0 with the parameters and both points written; 1 when the
// iteration does not settle; -1 a missing curve.
int spl_curves_points_on_two(SplCurve *a, double *ta, SplCurve *b, double *tb,
                             const double *near, double *out_a, double *out_b);
// Parameters of a composite between two points: a and b are projected onto it (feet held in
// [t0, t1]) and the max parameters that divide [foot of a, foot of b] into max + 1 equal steps
// are written in order from a to b, the ends excluded. flags[i] is 1 when parameter i lies on a
// knot of its member (within g_spl_tol_param), else 0. *count receives the number written;
// a failed projection, a missing composite or t0 > t1 gives *count 0 and *status set.
void spl_curve_points_between(SplComposite *composite, const double *a, const double *b,
                              double t0, double t1, int max, double *params, int *flags,
                              int *count, int *status);

// =============================================================================================
// Point lists, conics and arcs, interpolation and fitting, curve projection and arc length,
// curve comparisons and checks
// =============================================================================================

// ---------------------------------------------------------------------------------------------
// Point lists
// ---------------------------------------------------------------------------------------------

// New list of count nodes (values not set) linked between the two lists when given; box null.
SplPointList *spl_plist_create(SplPointList *next, SplPointList *prev, int count, int dimension);
// New list around an existing chain (next links to the null link, or once round a ring).
SplPointList *spl_plist_from_nodes(SplPointNode *first, int dimension);
int spl_plist_destroy(SplPointList **list);
SplPointNode *spl_plist_node_create(SplPointNode *next, SplPointNode *prev, int dimension);
// Inserts count new nodes between the two; count <= 0 links them to each other, returns null.
SplPointNode *spl_plist_insert_nodes(SplPointNode *next, SplPointNode *prev, int count,
                                     int dimension);
// Frees the whole chain (or ring) holding the node; nulls the pointer.
int spl_plist_free_nodes(SplPointNode **node, int dimension);
int spl_plist_node_destroy(SplPointNode **node, int dimension);
SplPointNode *spl_plist_append_point(SplPointList *list, const double *point, int dimension);
// Appends a chain behind the tail; returns the number of nodes added.
int spl_plist_append_nodes(SplPointList *list, SplPointNode *first);
// Copies the points into dst (made when null) in the given dimension (padding with zeros).
SplPointList *spl_plist_copy(const SplPointList *src, SplPointList *dst, int dimension);
// Removes points equal to their predecessor within g_spl_tol_point_sq; returns the count removed.
int spl_plist_remove_duplicates(SplPointList *list);
// The longest of the consecutive pairs (1-2, 3-4, ...); 1 when its squared length >= limit.
int spl_plist_longest_pair(const SplPointList *list, double **a, double **b, double limit);
int spl_plist_reverse(SplPointList *list);
int spl_plist_box(SplPointList *list);
SplBox *spl_plist_get_box(SplPointList *list);
// Unit normal of a 3-D point polygon (the third axis when there is none); the normalisation's
// result (0 for a zero sum).
int spl_plist_normal3(const SplPointList *list, double *out);
SplPointListSet *spl_plist_pair_create(int count, SplPointList *first, SplPointList *last);
int spl_plist_pair_destroy(SplPointListSet **set);
int spl_plist_pair_box(SplPointListSet *set);
SplBox *spl_plist_pair_get_box(SplPointListSet *set);

// ---------------------------------------------------------------------------------------------
// Conics and arcs: rational quadratic arcs, start and end at weight 1, apex at weight w
// ---------------------------------------------------------------------------------------------

// Evaluates the curve a conic fit reproduces: point and unit tangent at t; a non-zero status
// stops the fit.
using SplPointTangentFn = void (*)(double t, void *context, double *point, double *tangent,
                                   int *status);

double spl_conic_param_length(const double *p0, const double *apex, const double *p1, double w,
                              int dimension);
// Arc with knots *k0 (0 when null) and *k1 (k0 + parameter length when null); a negative form
// is replaced by the classification of w (4 elliptic, 5 hyperbolic, 2 parabolic with w = 1).
// Null for a weight that is not finite.
SplCurve *spl_conic_arc(const double *p0, const double *apex, const double *p1, double w,
                        const double *k0, const double *k1, int dimension, int form);
SplComposite *spl_ccurve_conic_arc(const double *p0, const double *apex, const double *p1,
                                   double w, const double *k0, const double *k1, int dimension,
                                   int form);
// Arc with shape factor rho = w / (1 + w).
SplCurve *spl_curve_make_arc(const double *p0, const double *apex, const double *p1, double rho,
                             int dimension);
SplComposite *spl_ccurve_make_arc(const double *p0, const double *apex, const double *p1,
                                  double rho, int dimension);
// The arc through the middle point q.
SplCurve *spl_conic_from_points(const double *p0, const double *apex, const double *p1,
                                const double *q, int dimension);
SplComposite *spl_ccurve_conic_from_points(const double *p0, const double *apex,
                                           const double *p1, const double *q, int dimension);
// c + cos(a) u + sin(a) v for a from a0 to a1 (radians), in pieces of at most a quarter turn
// joined into one curve; a closed result is periodic. Null for an empty sweep.
SplCurve *spl_ellipse_arc(const double *c, const double *u, const double *v, double a0,
                          double a1, int dimension, int *status);
SplComposite *spl_ccurve_ellipse_arc(const double *c, const double *u, const double *v,
                                     double a0, double a1, int dimension, int *status);
// The arc of the ellipse with semi-axes a u and b v (u, v unit) from start's angle to end's.
SplCurve *spl_ellipse_arc_between(const double *c, const double *u, double a, const double *v,
                                  double b, const double *start, const double *end,
                                  int dimension, int *status);
SplComposite *spl_ccurve_ellipse_arc_between(const double *c, const double *u, double a,
                                             const double *v, double b, const double *start,
                                             const double *end, int dimension, int *status);
// vertex + s u + s^2 v for s from s0 to s1.
SplCurve *spl_parabola_arc(const double *vertex, const double *u, const double *v, double s0,
                           double s1, int dimension);
SplComposite *spl_ccurve_parabola_arc(const double *vertex, const double *u, const double *v,
                                      double s0, double s1, int dimension);
// Parabola with axis direction u, opening direction v and focal parameter f between two points.
SplComposite *spl_parabola_arc_between(const double *vertex, const double *u, const double *v,
                                       double f, const double *start, const double *end,
                                       int dimension);
SplCurve *spl_parabola_arc_between_curve(const double *vertex, const double *u, const double *v,
                                         double f, const double *start, const double *end,
                                         int dimension);
// c + s u + sqrt(s^2 + 1) v for s from s0 to s1.
SplCurve *spl_hyperbola_arc(const double *c, const double *u, const double *v, double s0,
                            double s1, int dimension);
SplComposite *spl_ccurve_hyperbola_arc(const double *c, const double *u, const double *v,
                                       double s0, double s1, int dimension);
SplComposite *spl_hyperbola_arc_between(const double *c, const double *u, double a,
                                        const double *v, double b, const double *start,
                                        const double *end, int dimension);
SplCurve *spl_hyperbola_arc_between_curve(const double *c, const double *u, double a,
                                          const double *v, double b, const double *start,
                                          const double *end, int dimension);
// Chain of conic arcs reproducing an evaluated curve on [t0, t1].
SplCurve *spl_conic_fit(double t0, double t1, SplPointTangentFn eval, void *context,
                        int dimension, int *status);
SplComposite *spl_ccurve_to_conics(double t0, double t1, SplComposite *composite, int *status);
int spl_conic_unit_end_weights(SplCurve *curve);
// Where the end tangents of the control polygon meet (node 1 of a one-span curve); 0 when not.
int spl_curve_tangent_apex(const SplCurve *curve, double *out);
// foot = p + ((q - p).d) d; perp = q + (p - foot).
void spl_vec_project_to_line(const double *p, const double *q, double *foot, double *perp,
                             const double *d, int n);

// ---------------------------------------------------------------------------------------------
// Curve projection and arc length
// ---------------------------------------------------------------------------------------------

// Candidate routine of the projection: given a form-102 span over [0, 1] and its data, returns
// the count of candidate parameters through *candidates, or -1 for the default candidates.
using SplProjectCandidatesFn = int (*)(SplCurve *span, void *data, double **candidates);

// 1 when a nearest point was found (its parameter in *result); the cursor is left at its span.
int spl_curve_project_point(SplCurve *curve, const double *point, double *result, int *status);
int spl_ccurve_project_point(SplComposite *composite, const double *point, double *result,
                             int *status);
// Nearest of the points whose tangent is square to the vector (a missing vector finds nothing;
// one that is not finite reports 7072, category 904).
int spl_curve_project_candidates_a(SplCurve *curve, const double *vector, const double *point,
                                   double *result, int *status);
int spl_ccurve_project_candidates_a(SplComposite *composite, const double *vector,
                                    const double *point, double *result, int *status);
// Nearest of the points closest to the line through the point along the vector.
int spl_curve_project_candidates_b(SplCurve *curve, const double *vector, const double *point,
                                   double *result, int *status);
int spl_ccurve_project_candidates_b(SplComposite *composite, const double *vector,
                                    const double *point, double *result, int *status);
// General drivers: *best holds the smallest squared distance so far (negative: no bound); data
// goes to the callback untouched.
int spl_curve_project_driver(SplCurve *curve, SplProjectCandidatesFn callback, void *data,
                             const double *point, double *best, double *result, int *status);
int spl_ccurve_project_driver(SplComposite *composite, SplProjectCandidatesFn callback,
                              void *data, const double *point, double *best, double *result,
                              int *status);
int spl_curve_project_span(SplCurve *curve, SplProjectCandidatesFn callback, void *data,
                           const double *point, double *best, double *result);
int spl_curve_project_best(SplCurve *span, SplProjectCandidatesFn callback, void *data,
                           const double *point, double *best, double *result);
int spl_curve_project_candidates(SplCurve *span, const double *point, double *result);
// Nearest parameter over the whole first span of a curve.
int spl_curve_project_single_span(SplCurve *curve, const double *point, double *t, int *status);
// Distance to the nearest point of a form-102 span over [a, b]; *unique says whether every
// other candidate is farther by more than the margin. Another form, or a missing span, point or
// parameter output, reports 1359 (category 904) and gives 1.
double spl_curve_nearest_unique(const double *point, SplCurve *span, double range_a,
                                double range_b, double margin, double *t, int *unique,
                                int *status);
int spl_candidates_default_callback(SplCurve *span, void *data, double **candidates);
int spl_candidates_a_callback(SplCurve *span, void *data, double **candidates);
int spl_candidates_b_callback(SplCurve *span, void *data, double **candidates);

double spl_curve_arc_length(SplCurve *curve, double tolerance, int *status);
double spl_ccurve_arc_length(SplComposite *composite, double tolerance, int *status);
double spl_curve_length_to(SplCurve *curve, double t, double tolerance, int *status);
double spl_ccurve_length_to(SplComposite *composite, double t, double tolerance, int *status);
// 2 at the start, 3 at the end, 1 found inside, 0 failure.
int spl_curve_param_at_length(SplCurve *curve, double s, double tolerance, double *point,
                              double *t, int *status);
int spl_ccurve_point_at_length(SplComposite *composite, double s, double tolerance,
                               double *point, double *t, int *status);
int spl_ccurve_point_at_fraction(SplComposite *composite, double f, double tolerance,
                                 double *point, double *t, int *status);
int spl_ccurve_point_at_distance(SplComposite *composite, double t, double d, double tolerance,
                                 double *point, double *t_out, int *status);
// Per span: the next four work on the span at the cursor (t within it) and leave the cursor.
double spl_curve_span_length(SplCurve *curve, double tolerance, int *status);
double spl_curve_span_length_to(SplCurve *curve, double t, double tolerance, int *status);
int spl_curve_span_param_at_length(SplCurve *curve, double a, double b, double tolerance,
                                   double *point, double *t, int *status);
double spl_curve_speed(SplCurve *curve, double t);
// The length over any range [t0, t1] within the curve, cut at the knots inside it, to the
// tolerance; the cursor is kept. A tolerance that is not positive or cannot be met, or a range
// that is not finite, reports 1127 (category 904).
double spl_curve_integrate_speed(SplCurve *curve, double t0, double t1, double tolerance,
                                 int *status);
double spl_arc_length3(const double *p, const double *q, const double *r, int n);
// Parameter fraction on a rational quadratic circular arc (Bezier points and weights) at a
// fraction of its length; a degenerate arc reports error 1126.
double spl_arc_param_at_length(const double *p0, const double *apex, const double *p1,
                               double w0, double w1, double w2, int n, double fraction,
                               int *status);

// ---------------------------------------------------------------------------------------------
// Interpolation and fitting
// ---------------------------------------------------------------------------------------------

// End condition types of the cubic interpolation, per end: 0 three-point tangent estimate,
// 1 four-point estimate, 2 the caller's tangent (a derivative in the curve's parameter),
// 3 or more a free end (zero second derivative). NaN or infinite data are reported (status).
SplCurve *spl_curve_interpolate_cubic(SplPointList *list, const double *start_tangent,
                                      int start_type, const double *end_tangent, int end_type,
                                      int rule, int *status);
SplCurve *spl_curve_interpolate_tangents(SplPointList *list, const double *start_tangent,
                                         int start_type, const double *end_tangent, int end_type,
                                         int *status);
SplComposite *spl_ccurve_interpolate_cubic(SplPointList *list, const double *start_tangent,
                                           int start_type, const double *end_tangent,
                                           int end_type, int rule, int *status);
SplComposite *spl_ccurve_interpolate_tangents(SplPointList *list, const double *start_tangent,
                                              int start_type, const double *end_tangent,
                                              int end_type, int *status);
// Open cubic with few spans within the tolerance of the exact interpolant (which is returned
// when refining reaches its span count).
SplCurve *spl_curve_interpolate(SplPointList *list, double tolerance,
                                const double *start_tangent, int start_type,
                                const double *end_tangent, int end_type, int rule,
                                int *status);
SplCurve *spl_curve_interpolate_default(SplPointList *list, double tolerance,
                                        const double *start_tangent, int start_type,
                                        const double *end_tangent, int end_type, int *status);
SplComposite *spl_ccurve_interpolate(SplPointList *list, double tolerance,
                                     const double *start_tangent, int start_type,
                                     const double *end_tangent, int end_type, int rule,
                                     int *status);
SplComposite *spl_ccurve_interpolate_default(SplPointList *list, double tolerance,
                                             const double *start_tangent, int start_type,
                                             const double *end_tangent, int end_type,
                                             int *status);
// Periodic cubic through a closed list (its last point repeats the first).
SplCurve *spl_curve_interpolate_periodic(SplPointList *list, int rule, int *status);
SplCurve *spl_curve_interpolate_periodic_default(SplPointList *list, int *status);
SplComposite *spl_ccurve_interpolate_periodic(SplPointList *list, int rule, int *status);
SplComposite *spl_ccurve_interpolate_periodic_default(SplPointList *list, int *status);
int spl_curve_periodic_knots(SplCurve *curve);
// Periodic cubic with few spans within the tolerance of the periodic interpolant.
SplCurve *spl_curve_approximate(SplPointList *list, double tolerance, int rule, int *status);
SplCurve *spl_curve_approximate_default(SplPointList *list, double tolerance, int *status);
SplComposite *spl_ccurve_approximate(SplPointList *list, double tolerance, int rule,
                                     int *status);
SplComposite *spl_ccurve_approximate_default(SplPointList *list, double tolerance,
                                             int *status);
// 1 when the span at the curve's cursor lies within the tolerance of the reference curve.
int spl_curve_span_within(SplCurve *span_curve, SplCurve *reference, double tolerance);
// Samples of spl_curve_resample for a tolerance: 17, 1025, or one half over the tolerance.
int spl_curve_resample_count(double tolerance);
SplCurve *spl_curve_resample(SplCurve *curve, double tolerance, int *status);
// Degree 2 order + 1 curve through count rows of order + 1 derivatives (grid rows by `up`).
// Null when the grid holds fewer rows, vectors or coordinates, the parameters do not increase
// or the order is above 25.
SplCurve *spl_curve_hermite(int count, int order, int dimension, const double *t,
                            const SplPointGrid *grid);
SplComposite *spl_ccurve_hermite(int count, int order, int dimension, const double *t,
                                 const SplPointGrid *grid);
// Conditions: code magnitude the derivative order, negative a left limit. v holds count
// vectors of dimension doubles. *result: 1..5 as the local result codes.
SplCurve *spl_curve_interpolate_conditions(int count, int dimension, const double *t,
                                           const double *v, const int *code, int degree,
                                           int *result);
// Sorts and solves in place; knots addresses t(1 - p) .. t(n + p - 1).
int spl_collocation_solve(double *t, double *v, int dimension, int *code, int count,
                          const double *knots, int degree, int *result);
// Replaces the free control points (indices f0 .. c - f1 - 1) by the least-squares fit of the m
// points q (dimension doubles each) at parameters t (ascending).
int spl_curve_least_squares(SplCurve *curve, int m, const double *t, const double *q, int f0,
                            int f1, int *result);
int spl_curve_end_derivs_to_points(SplCurve *curve, int k, double *vectors, int at_end);
// Cubic through the points whose end tangents have the given directions and whose ends have
// the given curvatures (one knot inserted in the first and the last span).
SplCurve *spl_curve_interpolate_curvature(SplPointList *list, const double *start_tangent,
                                          double start_curvature, const double *end_tangent,
                                          double end_curvature, int rule, int *status);
SplComposite *spl_ccurve_interpolate_curvature(SplPointList *list, const double *start_tangent,
                                               double start_curvature, const double *end_tangent,
                                               double end_curvature, int rule, int *status);
// The two control points after an end point p0 (next data point p1, tangent v, knots k0 at the
// end, k1 and k2 inward) giving tangent v and the curvature; *failed 0 on success.
int spl_curve_end_control_points(double curvature, const double *p0, const double *p1,
                                 const double *v, double k0, double k1, double k2, double *q1,
                                 double *q2, int n, int mode, int *failed);
// Single span of the given degree: start derivatives 0 .. start_count - 1 and end derivatives
// 0 .. degree - start_count (dimension doubles each) over the curve's (or [0, 1]) range.
SplCurve *spl_curve_from_end_derivs(SplCurve *curve, const double *start, const double *end,
                                    int start_count, int degree, int dimension);
// The single span matching the curve's derivatives 0 .. order at t over [t, t + 1] (or
// [t - 1, t] at the end). Orders above 25 or more than 4 coordinates exceed the work area and
// are refused with a status.
SplCurve *spl_curve_taylor_piece(SplCurve *curve, int order, double t, int at_end,
                                 SplCurve *work, int *status);
SplCurve *spl_curve_taylor_piece_on(SplCurve *curve, int order, double t, double a, double b,
                                    SplCurve *work, int *status);
// Solves the control points of the window i0 .. i1 (wrapping when i1 < i0) of a periodic cubic
// again so that it passes through the data chain at the knots t(i0) .. t(i1); with recompute
// set (plain curves, windows inside the period) those knots are first re-spaced by chord length.
// 1 on success.
int spl_curve_reinterpolate_window(SplCurve *curve, int i0, int i1, int recompute,
                                   SplPointNode *data, int *status);
SplCurve *spl_curve_rational_cubic(const double *p0, const double *p1, const double *p2,
                                   const double *p3, double w1, double w2, double start,
                                   double end, int dimension);
SplComposite *spl_ccurve_rational_cubic(const double *p0, const double *p1, const double *p2,
                                        const double *p3, double w1, double w2, double start,
                                        double end, int dimension);

// ---------------------------------------------------------------------------------------------
// Curve comparisons and consistency checks
// ---------------------------------------------------------------------------------------------

// Diagnostic reporters of the comparison routines: a code with the negated result, and the two
// records' differing values. Null (the default) reports nothing.
using SplDiagValueHook = void (*)(int code, int value);
using SplDiagArrayHook = void (*)(const char *label, const double *values, int count);
extern SplDiagValueHook g_spl_diag_value_hook;
extern SplDiagArrayHook g_spl_diag_array_hook;

// Degree, span count, rational flag, knots (g_spl_tol_param) and weights (g_spl_tol_angle).
int spl_curve_compatible(const SplCurve *a, const SplCurve *b);
int spl_ccurve_all_compatible(const SplComposite *composite);
// 1 the same records in the same direction, -1 in the opposite direction, 0 different.
int spl_curve_equal(const SplCurve *a, const SplCurve *b, double tol, int *out);
int spl_ccurve_equal(const SplComposite *a, const SplComposite *b, double tol, int *out);
int spl_curve_end_points_coincide(const SplCurve *a, const SplCurve *b, double tol, int a_last,
                                  int b_last);
// 1 when the curves trace the same geometry within tol, b in the given direction (1 or -1).
// Both curves may be changed (made rational, raised in degree).
int spl_curve_same_geometry(SplCurve *a, SplCurve *b, double tol, int orientation, int *status);
// 1 / -1 when a and b coincide over their whole ranges in the same / opposite direction.
int spl_curve_overlap(SplCurve *a, SplCurve *b, double tol, int *status);
// First difference between two records (0 when equal), reported when report is set.
int spl_ccurve_compare(const SplComposite *a, const SplComposite *b, double tol, int report);
int spl_curve_compare(const SplCurve *a, const SplCurve *b, double tol, int report);
int spl_curve_node_compare(const SplCurveNode *a, const SplCurveNode *b, double tol, int n,
                           int report);
int spl_box_compare(const SplBox *a, const SplBox *b, double tol, int n, int report);
int spl_plist_compare(const SplPointList *a, const SplPointList *b, double tol, int report);
int spl_grid_compare(const SplPointGrid *a, const SplPointGrid *b, double tol, int report);
// 0 or the code (1 .. 27) of the first failed consistency check.
int spl_curve_check(SplCurve *curve, int report);
int spl_ccurve_check(SplComposite *composite, int report);
// -1 at the start point, 1 at the end point (parameter in *param), else 0.
int spl_ccurve_end_param_of_point(const double *point, SplComposite *composite, double tol,
                                  double *param);
// 1 when the point lies within tol of the composite (its parameter in *param).
int spl_ccurve_point_param(const double *point, SplComposite *composite, double tol,
                           double *param, int *status);
// Moves the cursor to the next knot value (direction 1 or -1); 0 when the chain ends first.
int spl_curve_cursor_next_knot(SplCurve *curve, int direction);
int spl_span_equal(const SplCurve *a, const SplCurve *b, double tol, int orientation);
// Number of self-intersections of a composite (the closing point of a closed chain not counted).
// With replace set and crossings found, *composite is replaced by a copy cut at the crossings.
int spl_ccurve_self_intersection_count(SplComposite **composite, int replace, int *status);

// ---------------------------------------------------------------------------------------------
// Where curves meet: two composites, and one composite with itself
// ---------------------------------------------------------------------------------------------

// Coordinates of the points of a meeting record: a two-dimensional curve's third one is zero.
constexpr int SPL_MEETING_MAX_DIMENSION = 3;
// Failures of the meeting searches (status words; reported as warnings, which come back).
constexpr int SPL_ERR_MEETING_INPUT = 1550;  // a missing or unusable curve, a weight not above 0,
                                             // a resolution not above 0
constexpr int SPL_ERR_MEETING_LIMIT = 1551;  // more span pairs alive than the search keeps

// One place where two composites meet. The records of a result form a ring through next: the
// isolated points first (point_flag 1), then each coincident stretch as a start record
// (start_flag 1) followed by its end record (both flags 0); a point never follows a stretch.
struct SplMeeting {
  SplMeeting *next;
  double param_a;
  double param_b;
  double point_a[SPL_MEETING_MAX_DIMENSION];
  double point_b[SPL_MEETING_MAX_DIMENSION];
  int start_flag;
  int point_flag;
};

// work: set by the search (span pairs examined, records made). resolution: the distance within
// which the curves meet. result: null on entry, the ring (or null when the curves do not meet).
struct SplIntersectRequest {
  int work[2];
  double resolution;
  SplComposite *a;
  SplComposite *b;
  SplMeeting *result;
};

// Kinds of the records of a curve meeting itself.
enum SplSelfMeetingKind {
  SPL_SELF_CROSSING = 0,
  SPL_SELF_STRETCH_START = 1,  // the curve retraces itself from here to the next record
  SPL_SELF_STRETCH_END = 2,
};

// One place where a composite meets itself: param_first < param_second for a crossing; a
// stretch runs over the first parameters of its start and end records.
struct SplSelfMeeting {
  SplSelfMeeting *next;
  double param_first;
  double param_second;
  double point[SPL_MEETING_MAX_DIMENSION];
  int kind;  // SplSelfMeetingKind
};

struct SplSelfIntersectRequest {
  int work[2];
  double resolution;
  SplComposite *curve;
  SplSelfMeeting *result;
};

// The meetings of two composites of dimension 2 or 3 with positive weights. Bezier spans are
// halved in pairs while their control-polygon boxes, grown by the resolution, overlap, until
// both lie within the resolution of their chords; each flat pair is settled by Newton's method
// on |A(s) - B(t)| and kept when the points come within the resolution, meetings within
// g_spl_tol_param (which the caller sets) counting once. A flat pair whose ends lie on the other
// curve with parallel tangents is followed to both ends of the coincident stretch. The curves
// are not changed; the caller frees the ring's records with spl_meeting_free.
void spl_ccurve_intersect(SplIntersectRequest *request, int *status);
void spl_meeting_free(SplMeeting **record);
// The same over the non-adjacent span pairs of one composite (neighbouring spans meet at their
// joint, which is no crossing; so do the first and last spans of a closed one). A stretch that
// the curve runs twice comes out as a SPL_SELF_STRETCH_START record followed by its end.
void spl_ccurve_self_intersect(SplSelfIntersectRequest *request, int *status);
void spl_self_meeting_free(SplSelfMeeting **record);

// ---------------------------------------------------------------------------------------------
// Surfaces: records, evaluation, span patches, construction, knots, degree, normals and
// curvature, tessellation, iso-parameter curves, projection, knot removal
// ---------------------------------------------------------------------------------------------

// Constants written by spl_surf_to_arrays: the third coordinate of a two-dimensional surface's
// points and the weight of a non-rational one.
constexpr double SPL_ARRAY_THIRD_COORD = 0.0;
constexpr double SPL_DEFAULT_WEIGHT = 1.0;

// Records. A new surface has its complete net (points unset, knots unset) and a new box.
SplSurface *spl_surf_create(int dimension, int form, int degree_u, int degree_v,
                            int span_count_u, int span_count_v, int rational_u, int rational_v,
                            int closure_u, int closure_v);
int spl_surf_destroy(SplSurface **surface);
// One span each way with clamped knots [SPL_SPAN_START, SPL_SPAN_END].
SplSurface *spl_surf_create_patch(int dimension, int form, int degree_u, int degree_v,
                                  int rational_u, int rational_v, int closure_u, int closure_v);
// Shape and knot vectors of two curves (u from curve_u, v from curve_v); points unset.
SplSurface *spl_surf_tensor_knots(int dimension, SplCurve *curve_u, SplCurve *curve_v);
// points: one record per control point (dimension doubles, then the weight when rational), v
// varying fastest. Knots: every stored knot, or the span boundaries when interior_knots is set.
SplSurface *spl_surf_from_arrays(int dimension, int form, int degree_u, int degree_v,
                                 int span_count_u, int span_count_v, int interior_knots_u,
                                 int interior_knots_v, int rational_u, int rational_v,
                                 const double *points, const double *u_knots,
                                 const double *v_knots);
// points: dimension doubles per control point, u varying fastest; weights in the same order.
SplSurface *spl_surf_from_arrays_weighted(int dimension, int form, int degree_u, int degree_v,
                                          int span_count_u, int span_count_v,
                                          int interior_knots_u, int interior_knots_v,
                                          int rational_u, int rational_v, const double *points,
                                          const double *weights, int closure_u, int closure_v,
                                          const double *u_knots, const double *v_knots);
// Points row by row (u fastest), weights, and full knot vectors (2 p + n + 1 values each).
int spl_surf_to_arrays(const SplSurface *surface, double *points, double *weights,
                       double *u_knots, double *v_knots);
// Marks boundaries whose control points all coincide (degenerate sides).
void spl_surf_set_boundary_flags(SplSurface *surface);
// The two boundary-flag words of a new surface: per direction, bit value 1 when the start side
// collapses to a point, 2 when the end side does.
void spl_surf_mark_boundaries(SplSurface *surface);
// Sets closure_u and closure_v from the net: closed when the first and last point lines coincide.
void spl_surf_update_closure(SplSurface *surface);

SplSurface *spl_surf_pool_get(int degree_u, int degree_v, int rational_u, int rational_v,
                              int dimension);
int spl_surf_pool_put(SplSurface **surface);
int spl_surf_pool_flush();

SplPointGrid *spl_grid_create(int columns, int rows, int dimension);
int spl_grid_destroy(SplPointGrid **grid);
SplGridNode *spl_grid_create_nodes(int columns, int rows, int dimension);
void spl_grid_free_nodes(SplGridNode **corner, int dimension);

// The control-point box (recomputed; releases aux); the box of the span at the cursor.
int spl_surf_box(SplSurface *surface);
SplBox *spl_surf_span_box(SplSurface *surface, SplBox *box);
// dst filled from src (same shape), or a new copy when dst is null.
SplSurface *spl_surf_copy(SplSurface *src, SplSurface *dst);
int spl_surf_swap_uv(SplSurface *surface);
void spl_surf_ranges(const SplSurface *surface, double u_range[2], double v_range[2]);
int spl_surf_shift_u(double start, SplSurface *surface);
int spl_surf_shift_v(double start, SplSurface *surface);
int spl_surf_reparam_u(SplSurface *surface, double a, double b);
int spl_surf_reparam_v(SplSurface *surface, double a, double b);
int spl_surf_reparam(SplSurface *surface, int in_v, double a, double b);

// Evaluation. A derivative set for orders (ou, ov) lists D(i, j), i <= ou, j <= ov,
// i + j <= max(ou, ov), j-major: for (2, 2) D00, D10, D20, D01, D11, D02. Orders up to 25;
// rational derivatives are exact at every order.
void spl_surf_work_reserve(int degree_u, int degree_v);
void spl_surf_work_free();
// 1 when (u, v) lies in the ranges; the cursor moves to the span found (the nearest one).
int spl_surf_locate(double u, double v, SplSurface *surface);
int spl_surf_locate_wrapped(SplSurface *surface, double *u, double *v);
int spl_surf_locate_directed(double u, double v, double du, double dv, SplSurface *surface);
int spl_surf_set_cursor(int i, int j, SplSurface *surface);
SplNetNode *spl_surf_find_span(SplSurface *surface, double u, double v);
// The core at the cursor; out lists spl_surf_derivative_count vectors (null entries skipped).
// A request beyond the orders served reports 1002 (category 906) and delivers nothing.
int spl_surf_eval_derivs_checked(double u, double v, int order_u, int order_v,
                                 SplSurface *surface, double **out, int *status);
int spl_surf_eval_derivs(double u, double v, int order_u, int order_v, SplSurface *surface,
                         double **out);
int spl_surf_derivative_count(int order_u, int order_v);
int spl_surf_eval_grid(double u, double v, int order_u, int order_v, SplSurface *surface,
                       SplGridNode *corner);
void spl_surf_eval_grid_at_cursor(double u, double v, int order_u, int order_v,
                                  SplSurface *surface, SplGridNode *corner);
int spl_surf_is_bilinear(const SplSurface *surface);
int spl_surf_eval_bilinear(double u, double v, SplSurface *surface, double *out);
int spl_surf_eval_point(double u, double v, SplSurface *surface, double *point);
int spl_surf_eval_d1(double u, double v, SplSurface *surface, double *point, double *du,
                     double *dv);
void spl_surf_eval_d1_at_cursor(double u, double v, SplSurface *surface, double *point,
                                double *du, double *dv);
int spl_surf_eval_d2(double u, double v, SplSurface *surface, double *point, double *du,
                     double *dv, double *duu, double *duv, double *dvv);
// Every point's first two coordinates (u, v) replaced by the surface point there, as many
// coordinates as the list holds; 0 for missing records or a list of fewer than two coordinates.
int spl_surf_eval_plist(SplSurface *surface, SplPointList *list);
// The parameter pair at a place of the unit square, and back (1 when a range has no length: that
// coordinate is one half; also 1, nothing written, for missing arguments).
void spl_surf_param_from_unit(const double unit[2], const SplSurface *surface, double out[2]);
int spl_surf_param_to_unit(double out[2], const SplSurface *surface, const double uv[2]);
// 0 on success, 1 on any failure. Parameters of closed directions are wrapped into the range.
int spl_surf_eval_on_pcurve(double t, SplCurve *pcurve, SplSurface *surface, double *out);
int spl_surf_eval_on_pcurve_d1(double t, SplCurve *pcurve, SplSurface *surface, double *point,
                               double *tangent);

// Span patches and basis forms. A patch is a single-span surface whose corner knots hold the
// span's interval; forms 103/104 Bezier points, 101/102 power coefficients (homogeneous).
SplSurface *spl_surf_extract_span(SplSurface *surface, SplSurface *patch, int *status);
SplSurface *spl_surf_span_patch(SplSurface *surface, SplSurface *patch, int *status);
SplSurface *spl_surf_bezier_to_power(SplSurface *patch);
SplSurface *spl_surf_power_to_bezier(SplSurface *patch);
// Derivative set of a power-basis patch into the grid (D(i, j) at i right, j up).
int spl_surf_derivatives(double u, double v, int order_u, int order_v, SplSurface *patch,
                         SplGridNode *corner);
// left receives [t0, split], the patch keeps [split, t1].
int spl_surf_split_patch_u(SplSurface *patch, double t, SplSurface *left);
int spl_surf_split_patch_v(SplSurface *patch, double t, SplSurface *left);
void spl_surf_weight_points(SplSurface *surface);
void spl_surf_unweight_points(SplSurface *surface);
SplSurface *spl_surf_make_rational(SplSurface *surface);

// Knot insertion (returns the number of insertions) and clamping at a (first span), b (last).
int spl_surf_insert_knot(double t, int times, SplSurface *surface, int in_v, double tolerance);
int spl_surf_insert_knot_u(double t, int times, SplSurface *surface, double tolerance);
int spl_surf_insert_knot_v(double t, int times, SplSurface *surface, double tolerance);
int spl_surf_insert_curve_knots(SplSurface *surface, SplCurve *curve, int in_v);
void spl_surf_trim_u(double a, double b, SplSurface *surface);
void spl_surf_trim_v(double a, double b, SplSurface *surface);

// Degree raising (new records; null above degree 24) and control-point edits.
SplSurface *spl_surf_patch_raise_degree(SplSurface *patch, int in_v);
SplSurface *spl_surf_raise_degree_u(SplSurface *surface);
SplSurface *spl_surf_raise_degree_v(SplSurface *surface);
SplSurface *spl_surf_raise_degree_uv(SplSurface *surface);
void spl_net_copy_points(SplNetNode *from, SplNetNode *to, int along_u, int count,
                         int coordinates);
// Weight lists: items whose data points to a double; null means the single weight 1.
void spl_net_displace_block(SplNetNode *corner, const double *d, const SplList *u_weights,
                            const SplList *v_weights, double x);
// Moves the block so the point at (u, v) reaches target; 4324 when the block does not move it.
void spl_surf_move_to_point(SplSurface *surface, SplNetNode *corner, double u, double v,
                            const SplList *u_weights, const SplList *v_weights,
                            const double *target, int *status);

// Normals: 0 good, 1 good but flagged derivatives, -1 zero normal. Three-dimensional only.
int spl_surf_normal_from_derivs(double u, double v, SplSurface *surface, const double *du,
                                const double *dv, const double *duv, double *normal);
int spl_surf_eval_normal(double u, double v, SplSurface *surface, double *point, double *du,
                         double *dv, double *normal);
int spl_surf_normal_at(double u, double v, SplSurface *surface, double *normal);
int spl_surf_point_normal(double u, double v, SplSurface *surface, double *point,
                          double *normal);
int spl_surf_eval_normal_d2(double u, double v, SplSurface *surface, double *point, double *du,
                            double *dv, double *duu, double *duv, double *dvv, double *normal);
int spl_surf_mid_normal(SplSurface *surface, double *point, double *normal);
// From a grid of derivatives to order 2; 4245 (category 904) for a degenerate frame.
int spl_surf_normal_curvature_in_dir(double a, double b, int flip, SplGridNode *corner,
                                     double *k, int *status);
// Normal curvature across the spatial direction p at uv.
int spl_surf_normal_curvature(const double uv[2], const double *p, int reverse, int swap,
                              SplSurface *surface, double *k, int *status);
// Principal curvatures (k1 >= k2) and unit directions (3 each); normal, mean and Gaussian
// curvature as further outputs (any may be null). 1 on success.
int spl_surf_curvature(SplSurface *surface, const double uv[2], double curvatures[2],
                       double directions[6], double *normal, double *mean, double *gauss,
                       int *status);
int spl_surf_pair_orientation(const double *p, int flip1, const double uv1[2], SplSurface *s1,
                              int flip2, const double uv2[2], SplSurface *s2, int *out1,
                              int *out2, int *status);

// Primitive curves and tessellation. Tessellators return the number of intervals and write
// ascending parameters; a full buffer or a subdivision deeper than 50 reports category 906.
SplCurve *spl_curve_make_line(const double *p, const double *q, int dimension);
// The segment over [t0, t1]; null unless t1 > t0.
SplCurve *spl_curve_make_line_knots(double t0, double t1, const double *p, const double *q,
                                    int dimension);
SplComposite *spl_ccurve_make_line(const double *p, const double *q, int dimension);
SplComposite *spl_ccurve_make_line_knots(double t0, double t1, const double *p, const double *q,
                                         int dimension);
SplComposite *spl_ccurve_make_polyline3(const double *p, const double *q, const double *r,
                                        int dimension);
SplCurve *spl_curve_from_polyline(SplPointList *list);
SplComposite *spl_ccurve_from_polyline(SplPointList *list);
void spl_unit_circle_point(int i, int n, double *c, double *s);
SplPointList *spl_plist_regular_polygon(int n, const double *centre, const double *radius,
                                        const double *normal);
int spl_curve_tessellate(SplCurve *curve, double t0, double t1, double rel, double abs_tol,
                         double *params, int capacity, int *status);
int spl_ccurve_tessellate(SplComposite *composite, double t0, double t1, double rel,
                          double abs_tol, double *params, int capacity, int *status);
int spl_surf_segment_tessellate(SplSurface *surface, const double uv0[2], const double uv1[2],
                                double rel, double abs_tol, double *params, int capacity,
                                int *status);
int spl_surf_curve_tessellate(SplSurface *surface, SplCurve *uv_curve, double t0, double t1,
                              double rel, double abs_tol, double *params, int capacity,
                              int *status);

// Iso-parameter curves, boundaries, corners, curves fitted on surfaces. Sides: 0 v start,
// 1 u end, 2 v end, 3 u start, running counter-clockwise.
SplCurve *spl_surf_curve_at_u(double u, SplSurface *surface, SplCurve *curve);
SplCurve *spl_surf_curve_at_v(double v, SplSurface *surface, SplCurve *curve);
SplComposite *spl_surf_ccurve_at_u(double u, SplSurface *surface, SplCurve *curve);
SplComposite *spl_surf_ccurve_at_v(double v, SplSurface *surface, SplCurve *curve);
SplCurve *spl_surf_param_side(SplSurface *surface, int side);
SplComposite *spl_surf_param_side_ccurve(SplSurface *surface, int side);
SplComposite *spl_surf_param_boundary(SplSurface *surface);
SplCurve *spl_surf_side_curve(SplSurface *surface, int side);
SplComposite *spl_surf_side_ccurve(SplSurface *surface, int side);
SplComposite *spl_surf_boundary(SplSurface *surface);
int spl_surf_param_side_of_line(const SplCurve *line, SplSurface *surface);
SplPointList *spl_surf_corners(SplSurface *surface, int dimension);
// Result: 0 success, 1 a point does not project (or a status), 2 success after duplicates were
// removed, 3 fewer than two distinct points, 4 no curve. The option words are not read.
int spl_surf_fit_curve(SplSurface *surface, SplPointList *points, SplComposite **param_curve,
                       SplComposite **space_curve, int a, int b, int c, int d, int *status);

// Projection. The search visits spans nearest first by their control boxes, drops those that
// cannot beat the best distance found, and searches each of the others globally; it returns
// the global nearest point.
// Callback of the search: the surface with its cursor on the span to search; uv receives the
// surface parameters; *dist holds the best squared distance so far (negative: none) and
// receives the one found. Non-zero when a point nearer than that bound was found; the value
// SPL_SEARCH_UNPROVED says that the span may hold a nearer point than the one given (or than
// the bound, *dist then unchanged), which the search could not rule out.
using SplSurfSpanSearchFn = int (*)(SplSurface *surface, int passed, const double *point,
                                    double *uv, double *dist);
constexpr int SPL_SEARCH_UNPROVED = 2;
// Reported as a warning (category 904, severity 1) by the projections when the point they
// answer with is the best found but not proved the nearest.
constexpr int SPL_ERR_NEAREST_UNPROVED = 5118;
// The nearest point of the span at the cursor: its Bezier net is halved until every piece is
// farther than the best point, holds no minimum, or holds one that Newton's method finds (proved
// by interval bounds on the distance's gradient and Hessian). Pieces whose weights are not all
// positive are bounded by their homogeneous nets and halved until they are. Spans beyond the
// pool's degrees start Newton's method from a sample grid, unproved.
int spl_surf_patch_search(SplSurface *surface, int passed, const double *point, double *uv,
                          double *dist);
// The nearest of the points found by projecting the point onto the iso-parameter curves at
// samples_u values of u and samples_v values of v, evenly spaced over the surface's ranges ends
// included: (u, v) and the squared distance. 1 when one was found.
int spl_surf_iso_sample_search(SplSurface *surface, const double *point, int samples_u, int samples_v,
                               double uv[2], double *dist);
// From (u, v), projects the point onto the iso-curve at u for v and then onto the one at v for u,
// at most steps times, until the surface point moves by no more than tolerance; uv and the
// squared distance are updated. 1 when it settled within the steps.
int spl_surf_alternating_project(SplSurface *surface, const double *point, double tolerance, int steps,
                                 double uv[2], double *dist);
// 1 when found; *best (squared distance; negative: no bound) is updated.
int spl_surf_project_driver(SplSurface *surface, SplSurfSpanSearchFn callback, int passed,
                            const double *point, double uv[2], double *best, int *status);
int spl_surf_project_point_search(SplSurface *surface, const double *point, double uv[2],
                                  int *status);
// 1 when the point lies within tolerance of the surface; (u, v) of its foot.
int spl_surf_project_point(SplSurface *surface, const double *point, double *u, double *v,
                           double tolerance, int *status);
// 1 when the point lies within tolerance of the surface, (u, v) of its foot then; the search
// visits only the spans within the tolerance, so a point farther off costs little and leaves (u, v)
// as they were.
int spl_surf_point_within(SplSurface *surface, const double *point, double *u, double *v,
                          double tolerance, int *status);
// 1 when the point lies within tolerance of the surface: it is then replaced by its foot.
int spl_surf_project_onto(SplSurface *surface, double *point, double *u, double *v,
                          double tolerance, int *status);
// Newton's method with exact second derivatives from (u, v) within [range_min, range_max] (u
// then v); a parameter held on a bound leaves a curve problem along the other. 1 when it
// converged.
int spl_surf_newton_project_in(SplSurface *surface, const double *point, double *u, double *v,
                               const double range_min[2], const double range_max[2],
                               double *foot, double tolerance);
int spl_surf_newton_project(SplSurface *surface, const double *point, double *u, double *v,
                            double *foot, double tolerance);
// Value of a signed distance that could not be computed.
constexpr double SPL_UNSET_DISTANCE = -1.0e300;
// The component of point - foot along the unit normal at the foot that Newton's method reaches
// from (u, v). *code: 0; 1 no convergence and 2 no normal (both SPL_UNSET_DISTANCE); 3 a normal
// from flagged derivatives (the distance is still given).
double spl_surf_signed_distance(SplSurface *surface, const double *point, double *foot,
                                double *u, double *v, double tolerance, int *code);
double spl_surf_signed_distance_search(SplSurface *surface, const double *point, double *foot,
                                       double *u, double *v, int *status);
int spl_surf_project_plist(SplSurface *surface, SplPointList *list, int *failures, int *status);

// Knot removal: every interior knot whose removal moves the surface by less than tolerance
// (distance of points) in u (directions 1), v (2) or both (3).
void spl_surf_remove_knots(SplSurface *surface, double tolerance, int directions, int *status);
// Mode must be -1 (else *status = 1). Measuring returns the removal error of the knot at the
// cursor; otherwise one occurrence is removed and 0 returned.
double spl_surf_remove_knot_at_cursor(SplSurface *surface, int direction, int mode,
                                      int measure_only, int *status);

// Construction from curves: the profile moved along the path (relative to the path's first
// control point); the profile turned about an axis from angle a to b (the exact rational arc,
// form 6, when tolerance <= 0; reverse exchanges u and v of the result).
SplSurface *spl_surf_make_translational(SplCurve *profile, SplCurve *path);
SplSurface *spl_surf_make_translational_checked(SplCurve *profile, SplCurve *path);
SplSurface *spl_surf_make_revolved(SplCurve *profile, const double *axis_point,
                                   const double *axis_dir, double a, double b, int reverse,
                                   double tolerance, int *status);
SplSurface *spl_surf_make_full_revolution(SplCurve *profile, const double *axis_point,
                                          const double *axis_dir, int reverse, double tolerance,
                                          int *status);
// Bicubic interpolation of nets of points; null with *status set (a warning: SPL_CAT_DEGENERATE)
// for a net of a bad shape (fewer than two points a line, rows of different lengths, tangent
// lists of the wrong count or dimension, a type 2 end without its list; 1362) or bad data
// (points not finite, knots that coincide; 1360). Each end of a direction takes the end types of
// spl_curve_interpolate_cubic: where a tangent list is given it fixes the first derivatives
// along that boundary, else the type picks the estimate (0 three-point, 1 four-point, exact for
// cubic data) or a free end (3 or more). A positive tolerance of a direction then removes the
// interior knots whose removal moves the surface by less than it.
// Grid: u runs along `right` over grid->columns points, v along `up` over grid->rows; knots
// 0, 1, 2, ... both ways (the grid index is the parameter). start_u / end_u hold dS/du at the
// first / last u, one vector per v (grid->rows); start_v / end_v dS/dv, one per u.
SplSurface *spl_surf_interpolate_grid(SplPointGrid *grid, double tolerance_u,
                                      SplPointList *start_u, SplPointList *end_u,
                                      int start_type_u, int end_type_u, double tolerance_v,
                                      SplPointList *start_v, SplPointList *end_v,
                                      int start_type_v, int end_type_v, int *status);
// Rows: u runs along each list (all of one count), v across the rows->count lists in their ring
// order; the knots of each direction follow the rule (SplKnotRule; chord and centripetal
// parameters averaged over the lines, in length units). start_u / end_u hold dS/du at the ends of
// every row, one vector per row; the v ends take estimates only. One tolerance for both ways.
SplSurface *spl_surf_interpolate_rows(SplPointListSet *rows, int rule_along, int rule_across,
                                      SplPointList *start_u, SplPointList *end_u,
                                      int start_type_u, int end_type_u, double tolerance,
                                      int start_type_v, int end_type_v, int *status);
// Control points a + b (add) or a - b of two surfaces of one net shape; weights multiply.
SplSurface *spl_surf_combine(SplSurface *a, SplSurface *b, int add);
// Joining along a common boundary: the last point column (row) of first equals the first of
// second; append joins second onto first's u (v) end, C0 at the junction, and destroys second.
int spl_surf_meets_u(SplSurface *first, SplSurface *second);
int spl_surf_meets_v(SplSurface *first, SplSurface *second);
int spl_surf_append_u(SplSurface *first, SplSurface **second);
int spl_surf_append_v(SplSurface *first, SplSurface **second);

// Surfaces from patches, boundaries and other surfaces. Failures return null; those with a status
// report it (severity 1) there.
// Work doubles a corner patch needs for its net.
constexpr int SPL_PATCH_WORK_DOUBLES = 16 * 3;
// The bicubic patch over [u0, u1] x [v0, v1] (u1 > u0, v1 > v0) that takes at its corners the
// positions, first derivatives in u and v and the twists (cross derivatives) given, corner k at
// (u[k / 2], v[k % 2]); each vector has dimension doubles. work: 16 * dimension doubles.
SplSurface *spl_surf_patch_from_corners(const double u[2], const double v[2],
                                        const double *const positions[4],
                                        const double *const du[4], const double *const dv[4],
                                        const double *const twist[4], double *work, int dimension,
                                        int *status);
// The table's rows x columns patches (patch (i, j) at i * columns + j; i runs along u, j along v)
// joined into one surface; neighbours must meet along their common boundary with the same
// degrees and knots there. Every patch is consumed (destroyed and its entry nulled), whatever
// the outcome; null when the table is empty, holds a null entry or neighbours do not meet.
SplSurface *spl_surf_join_patches(SplSurface **table, int rows, int columns);
// The height field z = f(u) + g(v) over the parameter rectangle, x = u and y = v, with
// f = a0 + a1 u + a2 u^2 + a3 u^3 (u_poly) and g = b1 v + b2 v^2 + b3 v^3 (v_poly), as one exact
// Bezier patch. Each list (items whose data points to a double) holds from 4 to max_values evenly
// spaced increasing values: the patch's degree in that direction is the count less one and the
// values are its control abscissae. work: max_values * max_values * 3 doubles.
SplSurface *spl_surf_from_param_lists(const double u_poly[4], const SplListItem *u_values,
                                      const SplListItem *v_values, const double v_poly[3],
                                      int max_values, double *work, int *status);
// The Coons surface bounded by four curves in loop order (each starting where the one before
// ends, within the point tolerance; a curve running the other way is turned round): side v0 is
// c1, u1 is c2, v1 is c3 and u0 is c4, u over c1's range and v over c2's. The three-curve form
// collapses the fourth side (u0) to the point where c3 ends and c1 starts. The curves are not
// changed. Null for a loop that does not close, or rational curves whose weights cannot agree
// at the corners.
SplSurface *spl_surf_from_four_boundaries(SplCurve *c1, SplCurve *c2, SplCurve *c3, SplCurve *c4);
SplSurface *spl_surf_from_three_boundaries(SplCurve *c1, SplCurve *c2, SplCurve *c3);
// The offset S + distance N (N the unit normal of Su x Sv) as a bicubic within tolerance (at
// least the point tolerance) of the true offset, over the same ranges, with at most max_spans
// spans for each span of surface in each direction; the library closures of surface are kept.
SplSurface *spl_surf_derived(SplSurface *surface, double distance, double tolerance, int max_spans,
                             int *status);
// Full knot vectors (first and last stored knots repeated) and points multiplied by their
// weights, the weight after them. Periodic curves and closed surfaces are clamped on a copy.
int spl_curve_export_full(SplCurve *curve, int *knot_count, double *knots, double *points,
                          int swap_xy, double scale);
int spl_surf_export_full(SplSurface *surface, const double *origin, int *knot_count_u,
                         double *u_knots, int *knot_count_v, double *v_knots, double *points,
                         const double *offset, double offset_scale);
// Periodic insertion keeps a periodic net periodic (1 when t was inserted once, else 0);
// spl_surf_insert_knot chooses it for directions that hold a periodic net.
int spl_surf_insert_knot_periodic_u(double t, SplSurface *surface, double tolerance);
int spl_surf_insert_knot_periodic_v(double t, SplSurface *surface, double tolerance);

// =============================================================================================
// Holder support: one-sided evaluation at knots
// =============================================================================================

// Positions the cursor for a one-sided evaluation at the knot of the cursor node, for the core
// evaluators that use the cursor's span: -1 the span that ends at the knot (the left-hand
// limit), +1 the span that starts there (the right-hand limit). 0, or -1 with the cursor
// unchanged when the curve has no such span.
int spl_curve_set_side(SplCurve *curve, int side);

// Surface clamping tests: 1 when the knots of that direction have full multiplicity at both
// ends (the stored knots before the first and after the last span all equal the range ends).
int spl_surf_u_clamped(const SplSurface *surface);
int spl_surf_v_clamped(const SplSurface *surface);


// The surface between two compatible curves (same dimension, degree, knots and rational form):
// u runs along the curves, v from the first (at v0) to the second (at v1) with the given degree
// (1: ruled; higher degrees repeat the blend's control rows evenly). Null when they do not fit.
SplSurface *spl_surf_from_two_curves(SplCurve *first, SplCurve *second, double v0, double v1,
                                     int degree_v);

// Failure of the skinning and sweeping routines (status words; reported as warnings).
constexpr int SPL_ERR_SKIN_INPUT = 1552;   // sections that do not fit, flags not served
constexpr int SPL_ERR_SWEEP_FIT = 1553;    // the sweep stays beyond its tolerance at the cap

// The surface through count compatible curves linked by next from first (one dimension, degree,
// span count, rational form and knot vector; the weights may differ). Each column of
// homogeneous control points is interpolated across the members, cubic (degree count - 1 below
// four), with parameters across by the mean distance of corresponding control points (chord
// length) on [0, 1], so that every member is exactly the iso-curve at its parameter; u runs
// along the members, v across them. min_gap: the least mean distance of consecutive members.
// start_tangents and end_tangents must be 0 (no cross tangents are given), open_start and
// open_end 1 (the surface is open across); other values, or members that are not compatible,
// give null with *status set. The members are not changed.
SplSurface *spl_surf_skin_curves(int count, SplCurve *first, double min_gap, int start_tangents,
                                 int end_tangents, int open_start, int open_end, int *status);
// The same through a ring of count sections from first; two sections give the ruled surface.
// Null when they do not fit.
SplSurface *spl_surf_skin_ring(int count, SplCurve *first);
// S(u, v) = C(u) + f(v) (point - C(u)), f running linearly from f0 to f1 as v runs over [a, b]:
// degree 1 in v, u along the curve. With f1 = 1 the side v = b collapses to the point and its
// boundary flag (bit 2 of boundary_flags_v) is set. Null for a missing curve or b <= a.
SplSurface *spl_surf_from_curve_and_point(SplCurve *curve, const double *point, double a,
                                          double b, double f0, double f1);
// The profile swept along the path with a moving frame: at path parameter t, with T the unit
// path tangent and G = guide(t) - path(t), the axes X = unit(G x T), Y = the unit part of G
// across X and Z = X x Y place the profile, given in the start frame's coordinates, at path(t).
// Copies placed at the path's knots and span midpoints are skinned along the path at their path
// parameters, and copies are added half-way where the skin strays from the placed profile by
// more than tolerance, up to a cap (SPL_ERR_SWEEP_FIT when it is not met). u runs along the
// path over its range, v along the profile. Three-dimensional curves; null with *status set
// when a frame cannot be made (G parallel to T or zero).
SplSurface *spl_surf_sweep(SplCurve *path, SplCurve *guide, SplCurve *profile, double tolerance,
                           int *status);

// ---------------------------------------------------------------------------------------------
// Box moments and dump, primitive composites, patch curves
// ---------------------------------------------------------------------------------------------

// The library's text output hook: one line without its newline. Null prints nothing.
using SplPrintHook = void (*)(const char *line);
extern SplPrintHook g_spl_print_hook;

// Moments of a three-dimensional box, modes 1 and -1 as its surface, others as a solid. out
// receives 10 doubles: measure; first moments q_i * measure (mode > 0) or the square roots of
// the second moments (mode <= 0); second moments q_i^2 * measure + central moment; products
// q0 q1, q0 q2, q1 q2 times the measure. q is the box centre minus p (zero when p is null).
void spl_box_moments(const SplBox *box, const double *p, int mode, double *out);
// Prints the box through g_spl_print_hook; 0 when the box and both vectors exist and n > 0.
int spl_box_dump(const SplBox *box, int n);

// Composite primitives, three-dimensional. The skeleton: n closed-ring segments with knots i and
// i + 1 whose start points hold (cos, sin) of vertex i in their first two coordinates; the rest
// is the caller's. The regular polygon: vertex i = centre + c_i radius + s_i (N x radius).
// The arrow: a shaft from base to base + length dir (none for a negative length, the tip then at
// base) and four barbs from the tip; state -1. Null for degenerate input.
SplComposite *spl_ccurve_polygon_skeleton(int n);
SplComposite *spl_ccurve_regular_polygon(int n, const double *centre, const double *radius,
                                         const double *normal);
SplComposite *spl_ccurve_arrow(const double *base, const double *dir, const double *side1,
                               const double *side2, double length);
// The full revolution of the profile joined into one curve; null for a null composite.
SplSurface *spl_ccurve_make_full_revolution(SplComposite *profile, const double *axis_point,
                                            const double *axis_dir, int reverse,
                                            double tolerance, int *status);

// degree + 1 net points from node along u (along_u) or v into out, four doubles apart, in order
// (forward) or reversed; homogeneous (coordinates times weight, then the weight) when rational.
void spl_net_gather_points(int degree, SplNetNode *node, int forward, int rational, int along_u,
                           double *out, int dimension);
// De Boor's algorithm at x of multiplicity s over d + 1 gathered points (changed in place) with
// span knots knots[1 - d] .. knots[d]. out: the point, divided by its weight and followed by it
// when rational.
void spl_deboor_point(double x, int s, const double *knots, double *points, int d, int rational,
                      double *out, int dimension);

// The curve along v at u (at_u) or along u at v of a power-basis patch (form 101 or 102): a
// single power-basis span of that form over the patch's interval in the other direction, into
// curve when given (of that shape), else pooled. Null for other forms.
SplCurve *spl_patch_curve_at_u(double u, SplSurface *patch, SplCurve *curve);
SplCurve *spl_patch_curve_at_v(double v, SplSurface *patch, SplCurve *curve);

// Context of the patch normal callbacks: the patch, its parameter pair, the grid's vectors for
// the point and derivatives (second ones for the d2 variant only), the normal output and the
// grid corner the derivatives are evaluated into.
struct SplPatchNormalContext {
  SplSurface *surface;
  const double *uv;
  double *point;
  double *du;
  double *dv;
  double *duu;
  double *duv;
  double *dvv;
  double *normal;
  SplGridNode *corner;
};
// Derivatives to order (1, 1) or (2, 2) into the grid (power-basis patches by their coefficients,
// others at the cursor), then normal = du x dv: 1 when it could be normalised, else 0 with the
// normal left as computed. context is a SplPatchNormalContext.
int spl_surf_patch_normal_cb(void *context);
int spl_surf_patch_normal_d2_cb(void *context);
