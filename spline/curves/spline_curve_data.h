#pragma once
// SplineCurveData: the kernel's holder of one spline library curve of dimension 3 with its
// closure (SplineClosureKind). The holder owns its curve. Every operation accepts a null holder
// unless said otherwise and then gives the result named. Splitting returns the part before the
// parameter; the holder passed in keeps the part after it.

#include <cstdio>

#include "spline/curves/spline_closure.h"

struct SplCurve;
struct Interval;
struct Box3;
struct Point3;
struct Vector3;
struct UnitVector3;
struct Transform;
class TextWriter;
class TextReader;
struct ParamCurveData;
struct SplineSurfaceData;
struct SplineCurveData;
struct SweepSurfaceRecord;
struct SweepDirectionRecord;
class SplineCurveDef;

// A plain offset in the plane of the curve's control polygon (or of normal, for a straight
// polygon): distance >= 0, side 1 toward unit(C' x normal), 0 toward the other side.
struct SplineOffsetRecord {
  SplineCurveData *curve;
  double distance;
  int side;
  const Vector3 *normal;  // or null
};

// An offset that carries the curve's start by offset (its part along the start tangent
// dropped): the in-plane part becomes an offset distance, the part along the plane normal a move.
struct SplineOffsetTowardRecord {
  SplineCurveData *curve;
  const Vector3 *offset;
};

// The closest points of two curves near a point: ta and tb seed the search and receive the
// parameters found; out_a and out_b the points.
struct SplineCurvePairRequest {
  SplineCurveData *a;
  double ta;
  SplineCurveData *b;
  double tb;
  const Point3 *near;
  Point3 *out_a;
  Point3 *out_b;
};

// What SplineCurveData::length returns when the library cannot measure the curve.
constexpr double SPLINE_LENGTH_FAILED = -1.0;

struct SplineCurveData {
  SplCurve *curve;
  int closure;  // SplineClosureKind

  // --- Life ---
  // A new holder of curve (taken over) with the closure; null, with the curve destroyed, when
  // the record cannot be had.
  static SplineCurveData *make(SplCurve *curve, int closure);
  // A copy with its own curve; null for null.
  static SplineCurveData *copy(const SplineCurveData *holder);

  // --- Queries ---
  static int is_closed(const SplineCurveData *holder);    // closure 1 or 2
  static int is_periodic(const SplineCurveData *holder);  // closure 2
  // The parameter range; the empty interval for null.
  static Interval &param_range(Interval &out, const SplineCurveData *holder);
  // The range's length when periodic, else 0.
  static double period(const SplineCurveData *holder);
  // The control-point box grown by margin; the empty box for null.
  static Box3 &box(Box3 &out, const SplineCurveData *holder, double margin);
  static int is_rational(const SplineCurveData *holder);  // holder non-null
  static int is_clamped(const SplineCurveData *holder);
  static int clamp_ends(SplineCurveData *holder);

  // --- Parameter and shape edits, in place ---
  static void map_range(double a, double b, SplineCurveData *holder);
  static void shift_params(double delta, SplineCurveData *holder);
  // [a, b] becomes [-b, -a]; the closure stays.
  static void reverse(SplineCurveData *holder);
  // Control points through the transform; weights stay.
  static void transform(SplineCurveData *holder, const Transform *t);
  // Library closure 1, holder periodic; the geometry is not tested. holder non-null.
  static void mark_periodic(SplineCurveData *holder);

  // --- Evaluation (periodic holders wrap t; 102005 for null or t outside an open range) ---
  static void evaluate(double t, const SplineCurveData *holder, Point3 *point, Vector3 *d1,
                       Vector3 *d2);
  static Point3 &point_at(Point3 &out, double t, const SplineCurveData *holder);
  static Vector3 &derivative_at(Vector3 &out, double t, const SplineCurveData *holder);
  // The null direction where the derivative is shorter than g_direction_tolerance.
  static UnitVector3 &unit_tangent_at(UnitVector3 &out, double t, const SplineCurveData *holder);
  static Vector3 &curvature_at(Vector3 &out, double t, const SplineCurveData *holder);

  // --- Splitting and joining ---
  // The part before t, or null when nothing lies before it. When nothing lies after t the
  // whole curve moves to the result, *holder is destroyed and set to null. A given point (and
  // unit tangent) becomes the exact meeting point (and direction) of both parts.
  static SplineCurveData *split(SplineCurveData **holder, double t, const Point3 *point,
                                const Vector3 *tangent);
  // A new holder of the part over range (a copy for a null range); null when it misses an open
  // curve. fit_error receives 0.
  static SplineCurveData *subcurve(const SplineCurveData *holder, const Interval *range,
                                   double ignored, double *fit_error);
  // Joins second onto the end of first and consumes second; returns first (second for a null
  // first).
  static SplineCurveData *append(SplineCurveData *first, SplineCurveData *second);
  // 1 when closure, degree, rational flag, span count, knots, points and weights agree.
  static int equals(const SplineCurveData *a, const SplineCurveData *b, double tolerance);

  // --- Geometric queries (102005 for a null curve) ---
  // The curve point closest to p, its unit tangent and parameter; start, when given, seeds the
  // iteration instead of the library's projection.
  static void closest_point(const Point3 *p, const SplineCurveData *curve, Point3 *foot,
                            UnitVector3 *tangent, const double *start, double *parameter);
  static double closest_param(const Point3 *p, double ignored, const SplineCurveData *curve,
                              const double *start);
  // 1 when p lies within max(tolerance, g_resolution) of the curve; 0 for null.
  static int point_on_curve(const Point3 *p, double tolerance, const SplineCurveData *curve,
                            const double *start, double *parameter);
  // The parameter of p on the definition's spline, iterated with the definition's own evaluation
  // (start seeds it); an open curve's answer stays in its range. 102006 when it does not settle.
  // Defined with the definitions, in geometry/.
  static double param_of_point(const Point3 *p, const SplineCurveDef *definition,
                               const double *start);
  // Arc length over range (the whole curve for null), or the control polygon's with polygon
  // set; SPLINE_LENGTH_FAILED when the library cannot measure it.
  static double length(const SplineCurveData *curve, const Interval *range, int polygon);
  // Signed arc length from a to b, whole turns of a periodic curve counted.
  static double length_between(const SplineCurveData *curve, double a, double b);
  // The parameter reached after travelling distance along the curve from t.
  static double param_at_length(const SplineCurveData *curve, double t, double distance);
  // 1 planar (normal out), 0 not, -1 straight or fewer than three points, -2 the first points
  // coincide; 0 for null.
  static int polygon_plane(SplineCurveData **holder, UnitVector3 *normal);
  static Point3 &start_point(Point3 &out, const SplineCurveData *holder);
  static Point3 &end_point(Point3 &out, const SplineCurveData *holder);
  static Point3 &mid_point(Point3 &out, const SplineCurveData *holder);
  static UnitVector3 &start_tangent(UnitVector3 &out, const SplineCurveData *holder);
  static UnitVector3 &end_tangent(UnitVector3 &out, const SplineCurveData *holder);
  static UnitVector3 &mid_tangent(UnitVector3 &out, const SplineCurveData *holder);

  // --- Persistence (model file, journal, debug stream) ---
  static void save(const SplineCurveData *holder);
  static SplineCurveData *restore();
  static TextWriter *journal_write(TextWriter *writer, const SplineCurveData *holder);
  static TextReader *journal_read(TextReader *reader, SplineCurveData **out);
  static void debug_print(const SplineCurveData *holder, const char *title, FILE *stream);

  // --- Construction ---
  // The rational conic arc start-apex-end of the shape value, spans split until the
  // parameterisation is even. fit_error receives 0.
  static SplineCurveData *make_arc(const Point3 *start, const Point3 *apex, const Point3 *end,
                                   double shape, double ignored, double *fit_error);
  // A curve through the points (those within g_resolution of their predecessor dropped; 102003
  // for fewer than two), with optional end tangents; re-approximated within tolerance unless 0.
  static SplineCurveData *interpolate(int count, const Point3 points[],
                                      const Vector3 *start_tangent, const Vector3 *end_tangent,
                                      double tolerance, double *fit_error);
  // From plain arrays: points (and weights when rational) and knots, the full clamped vector or
  // the stored knots. dimension: 3 when null. Closure from the curve's ends.
  static SplineCurveData *from_arrays(int degree, int rational, int closed, int periodic,
                                      int point_count, const Point3 points[],
                                      const double weights[], double ignored, int knot_count,
                                      const double knots[], double knot_tolerance,
                                      const int *dimension);
  // Arrays of the curve, from the runtime heap (std::malloc; the caller frees them): points,
  // weights (null unless rational) and knots (the full vector when clamped).
  static void to_arrays(const SplineCurveData *holder, int *dimension, int *degree, int *rational,
                        int *point_count, Point3 **points, double **weights, int *knot_count,
                        double **knots);
  // A 3-D holder of a 2-D holder's curve in the plane z = 0 (copied node by node, or through
  // the arrays).
  static SplineCurveData *from_param_curve(const ParamCurveData *source);
  static SplineCurveData *from_param_curve_arrays(const ParamCurveData *source);
  // The surface's curve along u at v (along v at u); a periodic other direction wraps the
  // parameter first. Closure from the direction the curve runs in.
  static SplineCurveData *from_surface_at_v(const SplineSurfaceData *surface, double v);
  static SplineCurveData *from_surface_at_u(const SplineSurfaceData *surface, double u);
  // A new curve re-fitted within g_fit_tolerance through samples of this one; null for a
  // tolerance not above 0 or a library failure.
  static SplineCurveData *refit(const SplineCurveData *holder, double tolerance);

  // --- Offsets and derived curves (new holders; null where the library finds none) ---
  // The planar offset within g_fit_tolerance: a copy for a distance below the minimum (the
  // double option "sweep_tolerance" when registered, else g_resolution); null for a polygon
  // that is not planar or degenerate, or straight without a normal; 303002 above degree 3.
  static SplineCurveData *offset(SplineOffsetRecord request);
  // The offset through the point start + offset (the tangential part of offset dropped); a copy
  // for an offset shorter than g_resolution.
  static SplineCurveData *offset_toward(SplineOffsetTowardRecord request);
  // The orientation curve of a moving-frame sweep: the curve moved by -(x, y, z), turned about
  // its tangent by the twist a (radians) growing along the parameter.
  static SplineCurveData *apply_vector_op(const SplineCurveData *holder, double x, double y,
                                          double z, double a);
  // Every control point moved along the direction onto the surface record's plane (a direction
  // parallel to the plane leaves the point); weights and knots stay.
  static SplineCurveData *map_points(const SplineCurveData *holder,
                                     const SweepSurfaceRecord *surface,
                                     const SweepDirectionRecord *direction);

  // --- Points and curves from pairs and triples of curves (holders non-null) ---
  // The least-squares common point of three curves from start (each int pins that curve to its
  // start 0 or end 1, else its foot slides); flag demands that the curves meet there. 0 with
  // out written; nonzero as the library answers.
  static int point_from_three_curves(const SplineCurveData *a, int ia, const SplineCurveData *b,
                                     int ib, const SplineCurveData *c, int ic, const Point3 *start,
                                     int flag, Point3 *out);
  // The cubic blend from p at a to q at b along their tangents (i, j: the senses, negative
  // against the curve), its middle drawn toward point; null when none fits. Closure 3.
  static SplineCurveData *curve_from_two_curves(const SplineCurveData *p, double a, int i,
                                                const SplineCurveData *q, double b, int j,
                                                const Point3 *point);
  // The closest points of two curves near request.near; 1 with the request's outputs written,
  // else 0.
  static int points_on_two_curves(SplineCurvePairRequest *request);
  // The max_count points of *curve evenly spaced in parameter strictly between the feet of a
  // and b, in order from a; 1 with *count written, 0 when the library fails.
  static int points_between(const Point3 *a, SplCurve **curve, const Point3 *b, int max_count,
                            int *count, Point3 points_out[]);
  static int make_compatible(SplineCurveData *a, SplineCurveData *b);
  static int insert_knot(SplineCurveData *holder, double t, int times, double tolerance);
  // Multiplicity of the knots within tolerance of t; 0 at the range ends or off the knots.
  static int knot_multiplicity_at(const SplineCurveData *holder, double t, double tolerance);
  static int raise_degree(SplineCurveData **holder);
  // Joins *second onto *first; 0 and nothing changed when the library refuses, else 1 with
  // *second consumed and set to null.
  static int append_with_status(SplineCurveData **first, SplineCurveData **second);
};
