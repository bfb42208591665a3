/*
 * Builds the record of a curve piece with its two ends, and prints it. Two constructors store the
 * parameters they are handed, while the third asks the curve for its range, the parameters of
 * given points and its period. The function pointers are slots that a higher layer fills.
 */
#include "geometry/curves/curve_bounds.h"

#include "geometry/curves/curve_def.h"
#include "runtime/messages/debug_print.h"
#include "runtime/values/interval.h"

CsiIntersectFn g_csi_intersect = nullptr;
CsiEllipsePlaneFn g_csi_ellipse_plane = nullptr;

namespace {

// An open end keeps the origin and the given parameter, so that it never prints unset values.
CurveBoundEnd given_end(const Point3 *p, double t, int kind) {
  CurveBoundEnd end{Point3(0.0, 0.0, 0.0), t, BOUND_OPEN};
  // kind counts only with a point: a null p stays BOUND_OPEN even when the caller's on flag is
  // set.
  if (p != nullptr) {
    end.point = *p;
    end.kind = kind;
  }
  return end;
}

// The end at p (its parameter on the curve), or the range end at t when p is null.
CurveBoundEnd curve_end(const CurveDef *curve, const Point3 *p, double t) {
  CurveBoundEnd end;
  if (p == nullptr) {
    curve->point_at(&end.point, t, 0, 0);
    end.parameter = t;
    // The end stays open although point and parameter are filled, so bounded() is false and the
    // print shows only "open".
    end.kind = BOUND_OPEN;
  } else {
    end.point = *p;
    end.parameter = curve->param_of_point(p, nullptr);
    end.kind = BOUND_POINT;
  }
  return end;
}

void print_end(const char *label, const CurveBoundEnd &end, FILE *stream) {
  std::fprintf(stream, "  %s: ", label);
  if (!end.bounded()) {
    std::fprintf(stream, "open\n");
    return;
  }
  point3_debug_print(end.point, stream);
  std::fprintf(stream, " at ");
  debug_print_double(end.parameter, stream);
  std::fprintf(stream, " %s\n", bound_kind_name(end.kind));
}

}  // namespace

CurveBounds::CurveBounds(const Point3 *p0, double t0, const Point3 *p1, double t1)
    : start(given_end(p0, t0, BOUND_POINT)), end(given_end(p1, t1, BOUND_POINT)) {}

CurveBounds::CurveBounds(int on0, const Point3 *p0, double t0, int on1, const Point3 *p1, double t1)
    : start(given_end(p0, t0, on0 != 0 ? BOUND_ON : BOUND_OFF)), end(given_end(p1, t1, on1 != 0 ? BOUND_ON : BOUND_OFF)) {}

CurveBounds::CurveBounds(const CurveDef *curve, const Point3 *p0, const Point3 *p1) {
  Interval range;
  curve->param_range(&range, nullptr);
  start = curve_end(curve, p0, range.low);
  end = curve_end(curve, p1, range.high);
  const double period = curve->period();
  // With period 6.28, a start at 5 and an end at 1 become 5 to 7.28. Only the parameter moves,
  // since one period on is the same point. An end already past the start is left alone.
  if (period != 0.0 && end.parameter <= start.parameter) end.parameter += period;
}

const char *bound_kind_name(int kind) {
  static const char *const names[] = {"open", "point", "off the surface", "on the surface"};
  // Indexed by BoundKind, so the order must follow the enum: 2 gives "off the surface".
  return debug_code_name(names, kind, "unknown bound kind");
}

void curve_bounds_debug_print(const CurveBounds *bounds, FILE *stream) {
  // Tested first, because the text for null bounds also goes to the stream.
  if (stream == nullptr) return;
  if (bounds == nullptr) {
    std::fprintf(stream, "curve bounds: none\n");
    return;
  }
  std::fprintf(stream, "curve bounds:\n");
  print_end("start", bounds->start, stream);
  print_end("end", bounds->end, stream);
}
