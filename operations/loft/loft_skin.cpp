#include "operations/loft/loft_skin.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "operations/loft/loft_trace.h"
#include "operations/loft/loft_tridiagonal.h"
#include "operations/loft/surface_kink_report.h"
#include "runtime/messages/error.h"
#include "runtime/containers/homogeneous_array.h"
#include "runtime/messages/messages.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/vector_types.h"

namespace {

// The cubic Hermite form: a control row a third of the span from its section, so the
// derivative there is the given vector; its complement weighs the near section of a straight
// end row.
constexpr double HERMITE_FACTOR = 1.0 / 3.0;
constexpr double HERMITE_COMPLEMENT = 2.0 / 3.0;
// The weight 2 s (1 - s) of a quadratic Bezier's middle control point.
constexpr double PARABOLA_CONSTANT = 2.0;
constexpr int SKIN_DEGREE = 3;
constexpr int CLAMPED_END_MULTIPLICITY = 3;
constexpr double PARAM_ZERO = 0.0;
constexpr double PARAM_ONE = 1.0;
constexpr double DEGREES_PER_RADIAN = 180.0 / 3.14159265358979323846;

LoftSection *section_at(GenericArray &sections, int i) { return static_cast<LoftSection *>(sections.get(i)); }

// The rows of s copied into a private array, so rows replaced below stay with this section.
void own_rows(LoftSection &s) {
  GenericArray own;
  s.rows_array().unshare(own);
  s.rows_array() = own;
}

// s·a + t·b point by point, as a new row.
GenericArray combine_rows(double s, GenericArray &a, double t, GenericArray &b) {
  const int n = a.count();
  GenericArray out;
  homogeneous_point_array(out, n, n);
  for (int i = 0; i < n; ++i) {
    HomogeneousPoint x, y;
    homogeneous_point_scaled(x, s, *homogeneous_array_point(a, i));
    homogeneous_point_scaled(y, t, *homogeneous_array_point(b, i));
    homogeneous_point_sum(*homogeneous_array_point(out, i), x, y);
  }
  return out;
}

// s·a + t·b + r·c point by point, as a new row.
GenericArray combine_rows(double s, GenericArray &a, double t, GenericArray &b, double r, GenericArray &c) {
  GenericArray ab = combine_rows(s, a, t, b);
  const int n = c.count();
  for (int i = 0; i < n; ++i) {
    HomogeneousPoint z;
    homogeneous_point_scaled(z, r, *homogeneous_array_point(c, i));
    homogeneous_array_point(ab, i)->add_in_place(z);
  }
  return ab;
}

// The control row a Hermite step of length span from the position row along the vectors.
GenericArray hermite_row(GenericArray &positions, GenericArray &vectors, double span) {
  return combine_rows(1.0, positions, span * HERMITE_FACTOR, vectors);
}

// The control row next to p0 of the cubic that leaves p0 along the parabola through p0, p1 and
// p2; b is the share of the whole parameter range that lies between p1 and p2.
GenericArray parabola_end_row(GenericArray &p0, GenericArray &p1, GenericArray &p2, double b) {
  const double denominator = b * (1.0 - b) * PARABOLA_CONSTANT;
  GenericArray middle = combine_rows(1.0 / denominator, p1, -b * b / denominator, p0,
                                     -(1.0 - b) * (1.0 - b) / denominator, p2);
  return combine_rows((b * PARABOLA_CONSTANT + 1.0) * HERMITE_FACTOR, p0, (1.0 - b) * HERMITE_COMPLEMENT,
                      middle);
}

std::vector<Point3> cartesian_row(GenericArray &row) {
  std::vector<Point3> points(row.count());
  for (int i = 0; i < row.count(); ++i) homogeneous_array_point(row, i)->cartesian(points[i]);
  return points;
}

double distance(const Point3 &a, const Point3 &b) {
  Vector3 d;
  return vec3_length(point3_diff(d, a, b));
}

// Smooth at m: the polygon l m r turns by less than g_direction_tolerance (sine of the angle).
bool smooth_at(const Point3 &l, const Point3 &m, const Point3 &r) {
  Vector3 a, b, c;
  const UnitVector3 ua(point3_diff(a, l, m)), ub(point3_diff(b, r, m));
  if (ua.is_null() || ub.is_null()) return true;
  return vec3_length(vec3_cross(c, ua, ub)) < g_direction_tolerance;
}

// One corner of the repair: A and B smooth at l m r, R not; R's point(s) at m (both seam ends
// for a seam) move to where the line from A(m) towards B meets the line R(l) R(r).
struct RepairCorner {
  int l, m, r;
  int second_m;  // the seam's other end, or -1
};

void repair_corner(GenericArray &row, LoftSection &a, LoftSection &b, const RepairCorner &corner) {
  const std::vector<Point3> A = cartesian_row(a.row(0)), B = cartesian_row(b.row(0)), R = cartesian_row(row);
  const int l = corner.l, m = corner.m, r = corner.r;
  if (!smooth_at(A[l], A[m], A[r]) || !smooth_at(B[l], B[m], B[r]) || smooth_at(R[l], R[m], R[r])) return;
  const double chord_a = distance(A[r], A[l]), chord_b = distance(B[r], B[l]);
  if (chord_a < g_resolution || chord_b < g_resolution) return;
  const double ratio_a = distance(A[m], A[l]) / chord_a;
  const double ratio_b = distance(B[m], B[l]) / chord_b;
  // B's point where A's corner divides its chord in the same ratio.
  Point3 target = B[m];
  if (std::fabs(ratio_a - ratio_b) >= g_resolution) point3_interpolate(target, ratio_a, B[l], B[r]);
  Vector3 to_target, along_row, q, offset, w_cross_h;
  const UnitVector3 e(point3_diff(to_target, target, A[m]));
  const UnitVector3 h(point3_diff(along_row, R[r], R[l]));
  vec3_cross(q, e, h);
  const double q_length = vec3_length(q);
  if (e.is_null() || h.is_null() || q_length <= g_direction_tolerance) return;
  point3_diff(offset, R[l], A[m]);
  // Skew lines do not meet: the offset must lie in the plane of the two directions.
  if (std::fabs(vec3_dot(offset, q)) / q_length >= g_resolution) return;
  const double s = vec3_dot(vec3_cross(w_cross_h, offset, h), q) / (q_length * q_length);
  Point3 moved;
  point3_add_vec(moved, A[m], vec3_scale(to_target, s, e));
  double weight = 0.0;  // no weight: a plain point
  HomogeneousPoint &am = *homogeneous_array_point(a.row(0), m);
  if (am.is_weighted()) {
    const double f = s / vec3_length(point3_diff(offset, target, A[m]));
    weight = am.weight() * (1.0 - f) + homogeneous_array_point(b.row(0), m)->weight() * f;
  }
  *homogeneous_array_point(row, m) = HomogeneousPoint(moved, weight);
  if (corner.second_m >= 0) *homogeneous_array_point(row, corner.second_m) = HomogeneousPoint(moved, weight);
  loft_trace(LOFT_TRACE_DETAIL, "loft_end_row_repair: point %d moved to (%.17g, %.17g, %.17g)", m, moved.x,
             moved.y, moved.z);
}

bool closed_and_smooth(const std::vector<Point3> &p) {
  const int n = static_cast<int>(p.size());
  return distance(p[n - 1], p[0]) < g_resolution && smooth_at(p[n - 2], p[n - 1], p[1]);
}

}  // namespace

double loft_section_distance(LoftSection &a, LoftSection &b) {
  const int n = a.point_count() < b.point_count() ? a.point_count() : b.point_count();
  if (n == 0) return 0.0;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    Point3 p, q;
    sum += distance(a.position(i).cartesian(p), b.position(i).cartesian(q));
  }
  return sum / n;
}

KnotArray &loft_section_params(KnotArray &out, GenericArray &sections) {
  const int count = sections.count();
  out = KnotArray(count, 0);
  double t = PARAM_ZERO;
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      const double gap = loft_section_distance(*section_at(sections, i - 1), *section_at(sections, i));
      if (gap < g_resolution) raise_error(MSG_SKIN_CURVES_INCOMPATIBLE);
      t += gap;
    }
    const int multiplicity = i == 0 || i == count - 1 ? CLAMPED_END_MULTIPLICITY : section_at(sections, i)->row_count();
    out.append(t, multiplicity);
  }
  return out;
}

void loft_derivatives_to_rows(GenericArray &sections, KnotArray &params) {
  const int count = sections.count();
  if (count < 2) return;
  std::vector<double> t(count);
  for (int i = 0; i < count; ++i) t[i] = *params.value(i);
  for (int i = 0; i < count; ++i) own_rows(*section_at(sections, i));
  for (int i = 0; i + 1 < count; ++i) {
    LoftSection &s = *section_at(sections, i);
    if (s.has_row(1)) {
      GenericArray row = hermite_row(s.row(0), s.row(1), t[i + 1] - t[i]);
      s.row(1) = row;
    } else if (i == 0 && count == 2) {
      LoftSection &next = *section_at(sections, 1);
      GenericArray row = combine_rows(HERMITE_COMPLEMENT, s.row(0), HERMITE_FACTOR, next.row(0));
      loft_end_row_repair(row, s, next);
      s.row(1) = row;
    } else if (i == 0) {
      const double b = (t[2] - t[1]) / (t[2] - t[0]);
      GenericArray row = parabola_end_row(s.row(0), section_at(sections, 1)->row(0), section_at(sections, 2)->row(0), b);
      s.row(1) = row;
    }
  }
  for (int i = 1; i < count; ++i) {
    LoftSection &s = *section_at(sections, i);
    if (s.has_row(-1)) {
      GenericArray row = hermite_row(s.row(0), s.row(-1), -(t[i] - t[i - 1]));
      s.row(-1) = row;
    } else if (i == count - 1 && count == 2) {
      LoftSection &previous = *section_at(sections, 0);
      GenericArray row = combine_rows(HERMITE_COMPLEMENT, s.row(0), HERMITE_FACTOR, previous.row(0));
      loft_end_row_repair(row, s, previous);
      s.row(-1) = row;
    } else if (i == count - 1) {
      const double b = (t[count - 2] - t[count - 3]) / (t[count - 1] - t[count - 3]);
      GenericArray row = parabola_end_row(s.row(0), section_at(sections, count - 2)->row(0),
                                          section_at(sections, count - 3)->row(0), b);
      s.row(-1) = row;
    }
  }
}

void loft_end_row_repair(GenericArray &row, LoftSection &a, LoftSection &b) {
  const int n = row.count();
  if (n < 3 || a.point_count() != n || b.point_count() != n) return;
  loft_trace(LOFT_TRACE_STEPS, "loft_end_row_repair: %d points", n);
  // Three points close into a seam whose two neighbours are one point: no ratio to keep.
  if (n > 3 && closed_and_smooth(cartesian_row(a.row(0))) && closed_and_smooth(cartesian_row(b.row(0))))
    repair_corner(row, a, b, RepairCorner{n - 2, n - 1, 1, 0});
  KnotArray &knots = a.knots();
  int m = *knots.multiplicity(0);
  for (int k = 1; k + 1 < knots.count(); ++k) {
    if (*knots.multiplicity(k) == a.degree() && m >= 1 && m + 1 < n)
      repair_corner(row, a, b, RepairCorner{m - 1, m, m + 1, -1});
    m += *knots.multiplicity(k);
  }
}

void loft_skin_report(SplineSurfaceRef &surface) {
  if (!trace_spline_definitions.at(LOFT_TRACE_STEPS)) return;
  const SurfaceKinkReport report(surface.data());
  std::vector<Param2> params;
  std::vector<Vector3> first, second;
  for (int across_v = 0; across_v < 2; ++across_v) {
    const int count = across_v ? report.v_line_breaks(params, first, second) : report.u_line_breaks(params, first, second);
    for (int i = 0; i < count; ++i) {
      Vector3 cross;
      const double sine = vec3_length(vec3_cross(cross, first[i], second[i]));
      if (sine > g_direction_tolerance)
        loft_trace(LOFT_TRACE_STEPS, "loft_skin_report: (%.17g, %.17g) turns by %.6g degrees", params[i].u, params[i].v,
                   std::asin(std::min(1.0, sine / (vec3_length(first[i]) * vec3_length(second[i])))) * DEGREES_PER_RADIAN);
      else
        loft_trace(LOFT_TRACE_STEPS, "loft_skin_report: (%.17g, %.17g) lengths differ by %.6g", params[i].u, params[i].v,
                   vec3_length(first[i]) - vec3_length(second[i]));
    }
    const int over = across_v ? report.v_lines_over_degree(params) : report.u_lines_over_degree(params);
    for (int i = 0; i < over; ++i)
      loft_trace(LOFT_TRACE_STEPS, "loft_skin_report: (%.17g, %.17g) beyond the degree", params[i].u, params[i].v);
  }
}

SplineSurfaceRef &loft_skin(SplineSurfaceRef &out, GenericArray &sections) {
  out.release();
  const int count = sections.count();
  loft_trace(LOFT_TRACE_STEPS, "loft_skin: %d sections", count);
  if (count < 2) return out;
  const int degree = section_at(sections, 0)->degree();
  // Sections of other degrees cannot share one knot vector; empty ones have nothing to give.
  for (int i = 0; i < count; ++i)
    if (!section_at(sections, i)->is_filled() || section_at(sections, i)->degree() != degree)
      raise_error(MSG_SKIN_CURVES_INCOMPATIBLE);
  KnotArray along;
  loft_sections_common_knots(sections, along);
  KnotArray across;
  loft_section_params(across, sections);
  const int total = across.total_count();
  const int points = section_at(sections, 0)->point_count();
  for (int i = 1; i < count; ++i)
    if (section_at(sections, i)->point_count() != points) raise_error(MSG_SKIN_CURVES_INCOMPATIBLE);
  loft_trace(LOFT_TRACE_STEPS, "loft_skin: degree %d, %d points per row", degree, points);
  const bool rational = loft_sections_make_rational(sections);
  loft_derivatives_to_rows(sections, across);
  TridiagonalMatrix matrix(total - 2);
  if (!cubic_interpolation_matrix(matrix, across)) raise_error(MSG_SKIN_CURVES_INCOMPATIBLE);
  GenericArray net(total - 2, &g_generic_array_type, 0);
  for (int i = 0; i < total - 2; ++i) {
    GenericArray row;
    homogeneous_point_array(row, points, points);
    net.append(&row);
  }
  for (int j = 0; j < points; ++j) {
    GenericArray column, control;
    loft_sections_column(sections, column, j);
    // A section with rows on the wrong side, or rows of other lengths, does not fit the knots.
    if (column.count() != total - 2 || !tridiagonal_solve(matrix, control, column, 0))
      raise_error(MSG_SKIN_CURVES_INCOMPATIBLE);
    homogeneous_net_set_column(net, control, j);
  }
  across.map_range(CLAMPED_END_MULTIPLICITY, PARAM_ZERO, PARAM_ONE);
  bool closed = true;
  for (int i = 0; i < count; ++i) closed = closed && section_at(sections, i)->closed() != 0;
  SplineNetInit record{SKIN_DEGREE, degree, rational ? 1 : 0, net, across, along, 0, closed ? 1 : 0};
  if (!out.from_net(record)) raise_error(MSG_SKIN_CURVES_INCOMPATIBLE);
  loft_trace(LOFT_TRACE_STEPS, "loft_skin: %d x %d control points", out.count_u(), out.count_v());
  loft_skin_report(out);
  return out;
}
