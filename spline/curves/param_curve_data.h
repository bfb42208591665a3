#pragma once
// ParamCurveData: the kernel's holder of one spline library curve of dimension 2 in the
// parameter plane of a surface, with its closure (SplineClosureKind). A periodic 2-D curve may
// end one surface period D away from its start: evaluation and splitting carry D along. The
// holder owns its curve; a null holder gives the result named.

#include <cstdio>

#include "spline/curves/spline_closure.h"

struct SplCurve;
struct Interval;
struct Param2;
struct ParamVec2;
struct ParamDir2;
struct ParamBox;
struct Point3;
class TextWriter;
class TextReader;
struct SplineCurveData;
struct SplineSurfaceData;

struct ParamCurveData {
  SplCurve *curve;
  int closure;  // SplineClosureKind

  // A new holder of curve (taken over); null, with the curve destroyed, when it cannot be had.
  static ParamCurveData *make(SplCurve *curve, int closure);
  static ParamCurveData *copy(const ParamCurveData *holder);
  // Destroys the curve and the record; the caller's pointer is set to null.
  static void destroy(ParamCurveData **holder);

  static int is_closed(const ParamCurveData *holder);
  static int is_periodic(const ParamCurveData *holder);
  static Interval &param_range(Interval &out, const ParamCurveData *holder);
  static double period(const ParamCurveData *holder);
  static ParamBox &param_box(ParamBox &out, const ParamCurveData *holder, double margin);

  static void map_range(double a, double b, ParamCurveData *holder);
  static void shift_params(double delta, ParamCurveData *holder);
  static void reverse(ParamCurveData *holder);
  // Library closure 1 and the holder closure; the geometry is not tested. holder non-null.
  static void mark_closed(ParamCurveData *holder);
  static void mark_periodic(ParamCurveData *holder);

  // 101001 for null. A periodic holder wraps t and moves the point by the whole periods D.
  static void evaluate(double t, const ParamCurveData *holder, Param2 *point, ParamVec2 *d1,
                       ParamVec2 *d2);
  static Param2 &point_at(Param2 &out, double t, const ParamCurveData *holder);
  static ParamVec2 &derivative_at(ParamVec2 &out, double t, const ParamCurveData *holder);
  static ParamDir2 &unit_tangent_at(ParamDir2 &out, double t, const ParamCurveData *holder);

  // As SplineCurveData::split; t within g_numeric_tolerance of an end snaps to it.
  static ParamCurveData *split(ParamCurveData **holder, double t, const Param2 *point, int ignored);
  static ParamCurveData *subcurve(const ParamCurveData *holder, const Interval *range,
                                  double ignored, double *fit_error);
  // The second is translated onto the first's end when their ends differ, joined and consumed.
  static ParamCurveData *append(ParamCurveData *first, ParamCurveData *second);
  static int equals(const ParamCurveData *a, const ParamCurveData *b, double tolerance);

  static void save(const ParamCurveData *holder);
  static ParamCurveData *restore();
  static TextWriter *journal_write(TextWriter *writer, const ParamCurveData *holder);
  static TextReader *journal_read(TextReader *reader, ParamCurveData **out);
  static void debug_print(const ParamCurveData *holder, const char *title, FILE *stream);

  // From arrays (points use x and y); closed and periodic flags give the closure.
  static ParamCurveData *from_arrays(int degree, int rational, int closed, int periodic,
                                     int point_count, const Point3 points[], const double weights[],
                                     double ignored, int knot_count, const double knots[],
                                     double knot_tolerance);
  // As SplineCurveData::to_arrays, the points with 0 as third coordinate.
  static void to_arrays(const ParamCurveData *holder, int *dimension, int *degree, int *rational,
                        int *point_count, Point3 **points, double **weights, int *knot_count,
                        double **knots);
  // The straight parameter line across the surface's u range at v (v range at u), with the
  // closure of that direction.
  static ParamCurveData *iso_line_at_v(const SplineSurfaceData *surface, double v);
  static ParamCurveData *iso_line_at_u(const SplineSurfaceData *surface, double u);
  // The 2-D holder of a 3-D holder's curve, its third coordinate dropped.
  static ParamCurveData *from_spline_curve(const SplineCurveData *source);
};
