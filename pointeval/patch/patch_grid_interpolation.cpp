// The interpolation works relative to the first point, so that far-off grids keep their digits,
// and solves only for the inner control points: the outer two carry the end conditions.

#include "pointeval/patch/patch_grid_interpolation.h"

#include <vector>

#include "runtime/settings/tolerance.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"

namespace {

// The degree passed to the spline library in both directions, and the factor in the end slope of a
// clamped cubic, 3 (c1 - c0) / h.
constexpr int CUBIC = 3;

// A vector no longer than g_resolution counts as missing, just like null, so a caller cannot ask
// for a zero slope: it gets a zero second derivative instead.
bool derivative_missing(const Vector3 *d) {
  return d == nullptr || vec3_length(*d) <= g_resolution;
}

Vector3 as_vector(const Point3 &p) { return Vector3(p.x, p.y, p.z); }
Point3 as_point(const Vector3 &v) { return Point3(v.x, v.y, v.z); }

// The control points of the interpolation of the n vectors q (q[0] the origin of the work),
// written into c (n + 2). t is addressed from -2.
void interpolate_relative(int n, const Vector3 *q, const Vector3 *d0, const Vector3 *d1,
                          const double *t, Vector3 *c) {
  // The first and last control points are the end points themselves, c[1] and c[n] come from the
  // end conditions, and c[2] to c[n - 1] are solved for. The knots on both sides of the n
  // parameters must already be filled in.
  const bool start_free = derivative_missing(d0), end_free = derivative_missing(d1);
  c[0] = q[0];
  c[n + 1] = q[n - 1];
  if (start_free) {
    // A placeholder until the solve is done. It must equal c[0], because the elimination of the
    // free end below multiplies c[1] by the share that belongs to c[0].
    c[1] = c[0];
  } else {
    // The start slope of a clamped cubic is 3 (c[1] - c[0]) / h, solved here for c[1]: h = 0.6 and
    // a derivative of 5 give an offset of 1. The far end does the same with the sign reversed.
    Vector3 step;
    vec3_scale(step, (t[1] - t[0]) / 3.0, *d0);
    vec3_add(c[1], c[0], step);
  }
  if (end_free) {
    c[n] = c[n + 1];
  } else {
    Vector3 step;
    vec3_scale(step, (t[n - 1] - t[n - 2]) / 3.0, *d1);
    vec3_sub(c[n], c[n + 1], step);
  }
  // Two points without slopes give a straight line with control points at its thirds: 0 and 3
  // yield 1 and 2. The general code below would use c[2] before it is settled and give 1.5 and
  // 2.25.
  if (n == 2 && start_free && end_free) {
    Vector3 third;
    vec3_sub(third, c[3], c[0]);
    vec3_div_in_place(third, 3.0);
    vec3_add(c[1], c[0], third);
    vec3_sub(c[2], c[3], third);
    return;
  }
  if (n > 2) {
    // One equation for each inner point, with c[2] to c[n - 1] as unknowns. With two points there
    // are none, and the end conditions settle everything.
    const int m = n - 2;
    std::vector<double> below(m), diagonal(m), above(m);
    std::vector<Vector3> rhs(q + 1, q + n - 1);
    cubic_interpolation_system(m, t, below.data(), diagonal.data(), above.data());
    // A free end makes c[1] a mix of c[0] and the unknown c[2], so its coefficient is split: the
    // share of c[2] joins the diagonal, that of c[0] stays in below. With h1 = 1 and h2 = 2 the
    // shares are 1/3 and 2/3.
    if (start_free) {
      const double h1 = t[1] - t[0], h2 = t[2] - t[0];
      diagonal[0] += below[0] * h1 / (h1 + h2);
      below[0] *= h2 / (h1 + h2);
    }
    if (end_free) {
      const double h1 = t[n - 1] - t[n - 2], h2 = t[n - 1] - t[n - 3];
      diagonal[m - 1] += above[m - 1] * h1 / (h1 + h2);
      above[m - 1] *= h2 / (h1 + h2);
    }
    Vector3 known;
    // Moves the control points that are already known to the right-hand side, since the solver
    // does not read below[0] or above[m - 1]. With a single inner point both subtractions fall on
    // the same row.
    vec3_sub_in_place(rhs[0], vec3_scale(known, below[0], c[1]));
    vec3_sub_in_place(rhs[m - 1], vec3_scale(known, above[m - 1], c[n]));
    tridiagonal_solve_vec3(m, below.data(), diagonal.data(), above.data(), rhs.data(), c + 2);
  }
  // Zero second derivative at a free end: the end's control point on the line through its
  // neighbours, at the ratio of the first two knot intervals.
  if (start_free) {
    // This has to follow the solve, as c[2] is known only now, and it uses the same weights as the
    // elimination above. With two points the repeated knot makes h2 equal h1, so c[1] is the
    // midpoint of c[0] and c[2].
    const double h1 = t[1] - t[0], h2 = t[2] - t[0];
    const double w = h2 / (h2 + h1);
    Vector3 a, b;
    vec3_add(c[1], vec3_scale(a, w, c[0]), vec3_scale(b, 1.0 - w, c[2]));
  }
  if (end_free) {
    const double h1 = t[n - 1] - t[n - 2], h2 = t[n - 1] - t[n - 3];
    const double w = h2 / (h2 + h1);
    Vector3 a, b;
    vec3_add(c[n], vec3_scale(a, w, c[n + 1]), vec3_scale(b, 1.0 - w, c[n - 1]));
  }
}

// Shifting all values by a constant shifts the control points equally and leaves derivatives
// alone, so the first value is subtracted before the solve and added back after. The values may be
// derivatives as well as positions.
void interpolate_vectors(int n, const Vector3 *values, const Vector3 *d0, const Vector3 *d1,
                         const double *t, Vector3 *c) {
  std::vector<Vector3> q(n);
  for (int i = 0; i < n; ++i) vec3_sub(q[i], values[i], values[0]);
  interpolate_relative(n, q.data(), d0, d1, t, c);
  for (int i = 0; i < n + 2; ++i) vec3_add_in_place(c[i], values[0]);
}

// A missing column end derivative replaced by the end slope of the natural-end interpolant.
Vector3 natural_end_derivative(const Vector3 &inner, const Vector3 &outer, double h) {
  // The result is the first argument minus the second, scaled by 3 / h. At the far end the caller
  // therefore passes the last control point first, which keeps the slope in the direction of
  // increasing parameter.
  Vector3 d;
  vec3_sub(d, inner, outer);
  return vec3_scale_in_place(d, CUBIC / h);
}

}  // namespace

void cubic_interpolation_system(int m, const double *t, double *below, double *diagonal,
                                double *above) {
  // Row i holds the basis values at t[i + 1], which add up to 1. Uniform knots give 1/6, 2/3, 1/6;
  // next to the repeated start knot, with 0, 0, 1, 2, 3, they are 1/4, 7/12, 1/6. Strictly
  // increasing parameters keep the divisors positive.
  for (int i = 0; i < m; ++i) {
    const double tm = t[i - 1], t0 = t[i], t1 = t[i + 1], t2 = t[i + 2], t3 = t[i + 3];
    below[i] = (t2 - t1) * (t2 - t1) / ((t2 - t0) * (t2 - tm));
    diagonal[i] = (t1 - tm) * (t2 - t1) / ((t2 - t0) * (t2 - tm)) +
                  (t3 - t1) * (t1 - t0) / ((t2 - t0) * (t3 - t0));
    above[i] = (t1 - t0) * (t1 - t0) / ((t2 - t0) * (t3 - t0));
  }
}

void tridiagonal_solve_vec3(int m, const double *below, double *diagonal, const double *above,
                            Vector3 *rhs, Vector3 *solution) {
  // The forward sweep removes the lower band, then the rows are solved from the last upwards. It
  // needs m >= 1. The terms of below[0] and above[m - 1] must already be in rhs.
  Vector3 scaled;
  for (int i = 1; i < m; ++i) {
    const double x = below[i] / diagonal[i - 1];
    diagonal[i] -= x * above[i - 1];
    vec3_sub_in_place(rhs[i], vec3_scale(scaled, x, rhs[i - 1]));
  }
  vec3_div(solution[m - 1], rhs[m - 1], diagonal[m - 1]);
  for (int i = m - 2; i >= 0; --i) {
    vec3_sub(solution[i], rhs[i], vec3_scale(scaled, above[i], solution[i + 1]));
    vec3_div_in_place(solution[i], diagonal[i]);
  }
}

void cubic_interpolate_ends(int n, const Point3 *points, const Vector3 *start_derivative,
                            const Vector3 *end_derivative, const double *t, Point3 *control) {
  std::vector<Vector3> values(n), c(n + 2);
  for (int i = 0; i < n; ++i) values[i] = as_vector(points[i]);
  interpolate_vectors(n, values.data(), start_derivative, end_derivative, t, c.data());
  for (int i = 0; i < n + 2; ++i) control[i] = as_point(c[i]);
}

SplineCurveData *patch_row_curve(int n, const Point3 *points, double *parameters,
                                 const Vector3 *start_derivative, const Vector3 *end_derivative) {
  if (n < 2) return nullptr;
  // The array must have two writable entries on each side of the n parameters. Parameters 0, 1, 2,
  // 3 become the knots 0, 0, 0, 1, 2, 3, 3, 3 while the curve is built.
  const double saved[4] = {parameters[-2], parameters[-1], parameters[n], parameters[n + 1]};
  parameters[-2] = parameters[-1] = parameters[0];
  parameters[n] = parameters[n + 1] = parameters[n - 1];
  std::vector<Point3> control(n + 2);
  cubic_interpolate_ends(n, points, start_derivative, end_derivative, parameters, control.data());
  SplCurve *curve = spl_curve_from_arrays(3, SPL_FORM_GENERAL, CUBIC, n - 1, 0, 0,
                                          &control[0].x, parameters - 2);
  parameters[-2] = saved[0];
  parameters[-1] = saved[1];
  parameters[n] = saved[2];
  parameters[n + 1] = saved[3];
  return SplineCurveData::make(curve, CLOSURE_OPEN);
}

SplineSurfaceData *patch_grid_surface(int a, int b, const Point3 *grid, const double *u_knots,
                                      const double *v_knots, const Vector3 *row_ends,
                                      const Vector3 *column_ends, const Vector3 twists[4]) {
  // The surface is built by curve interpolation in one direction and then the other. Each row
  // along u gains two control points, and each column along v gains two more, hence a + 2 by b +
  // 2.
  const int rows = b + 2, cols = a + 2;
  // Net rows 0 .. b-1 interpolate the grid rows along u; rows b and b+1 the column start and end
  // derivatives along u, so that the final pass along v can use them as end conditions.
  std::vector<Vector3> net(static_cast<size_t>(rows) * cols);
  std::vector<Vector3> line(std::max(a, b)), starts(a), ends(a);
  for (int r = 0; r < b; ++r) {
    for (int c = 0; c < a; ++c) line[c] = as_vector(grid[r * a + c]);
    interpolate_vectors(a, line.data(), &row_ends[r], &row_ends[b + r], u_knots,
                        &net[static_cast<size_t>(r) * cols]);
  }
  std::vector<Vector3> column(b + 2);
  for (int c = 0; c < a; ++c) {
    // The column derivatives are themselves interpolated along u further down, where a zero would
    // be taken as a real value. A missing one is therefore first replaced by the slope its column
    // has with a natural end.
    starts[c] = column_ends[c];
    ends[c] = column_ends[a + c];
    const bool start_short = vec3_dot(starts[c], starts[c]) <= g_resolution * g_resolution;
    const bool end_short = vec3_dot(ends[c], ends[c]) <= g_resolution * g_resolution;
    // The extra fit of the column is needed only if one of its ends lacks a derivative.
    if (!start_short && !end_short) continue;
    for (int r = 0; r < b; ++r) line[r] = as_vector(grid[r * a + c]);
    interpolate_vectors(b, line.data(), &starts[c], &ends[c], v_knots, column.data());
    if (start_short) starts[c] = natural_end_derivative(column[1], column[0], v_knots[1] - v_knots[0]);
    if (end_short)
      ends[c] = natural_end_derivative(column[b + 1], column[b], v_knots[b - 1] - v_knots[b - 2]);
  }
  // The twists are the u derivatives of the column end derivatives, so they serve as end
  // conditions here: 0 and 1 at the start of v, 2 and 3 at its end.
  interpolate_vectors(a, starts.data(), &twists[0], &twists[1], u_knots,
                      &net[static_cast<size_t>(b) * cols]);
  interpolate_vectors(a, ends.data(), &twists[2], &twists[3], u_knots,
                      &net[static_cast<size_t>(b + 1) * cols]);
  std::vector<Point3> control(static_cast<size_t>(rows) * cols);
  // Interpolates the control values of the first pass along v, including the two columns that
  // carry the row end slopes. The result is stored with v running fastest: with b = 4 there are 6
  // rows, so k = 2, l = 1 goes to index 13.
  for (int k = 0; k < cols; ++k) {
    for (int r = 0; r < b; ++r) line[r] = net[static_cast<size_t>(r) * cols + k];
    interpolate_vectors(b, line.data(), &net[static_cast<size_t>(b) * cols + k],
                        &net[static_cast<size_t>(b + 1) * cols + k], v_knots, column.data());
    for (int l = 0; l < rows; ++l) control[static_cast<size_t>(k) * rows + l] = as_point(column[l]);
  }
  SplSurface *surface = spl_surf_from_arrays(3, SPL_FORM_GENERAL, CUBIC, CUBIC, a - 1, b - 1, 0, 0,
                                             0, 0, &control[0].x, u_knots - 2, v_knots - 2);
  return SplineSurfaceData::make(surface, CLOSURE_OPEN, CLOSURE_OPEN);
}

SplineSurfaceData *patch_rows_surface(SplCurve *const *columns, double *parameters,
                                      double tolerance, int a, double *tolerance_out) {
  SplSurface *surface = nullptr;
  std::vector<SplCurveNode *> nodes(a + 2);
  // All columns are walked in step, one node of each per row. The loop watches only the first
  // column, so a shorter one would be followed past its end.
  for (int c = 0; c < a + 2; ++c) nodes[c] = columns[c]->first_node;
  std::vector<Point3> row(a);
  SplNetNode *net_row = nullptr;
  while (nodes[0] != nullptr) {
    for (int c = 0; c < a; ++c) row[c] = Point3(nodes[c]->point[0], nodes[c]->point[1], nodes[c]->point[2]);
    const Vector3 start(nodes[a]->point[0], nodes[a]->point[1], nodes[a]->point[2]);
    const Vector3 end(nodes[a + 1]->point[0], nodes[a + 1]->point[1], nodes[a + 1]->point[2]);
    // The last two columns hold derivatives, so their nodes act as end conditions rather than
    // points. The owner releases the row curve at the end of each pass, after its points have been
    // copied into the net.
    const SplineCurveHolderOwner row_curve(patch_row_curve(a, row.data(), parameters, &start, &end));
    // The surface can be created only once a row curve exists. It is made from that first row and
    // the first column, so the other columns must share that column's knots.
    if (surface == nullptr) {
      surface = spl_surf_tensor_knots(3, row_curve.holder->curve, columns[0]);
      net_row = surface->first_corner;
    }
    SplNetNode *net = net_row;
    for (SplCurveNode *n = row_curve.holder->curve->first_node; n != nullptr && net != nullptr;
         n = n->next, net = net->next_u)
      for (int k = 0; k < 3; ++k) net->point[k] = n->point[k];
    net_row = net_row->next_v;
    for (int c = 0; c < a + 2; ++c) nodes[c] = nodes[c]->next;
  }
  // These steps come after the loop because closure and box depend on the final net points.
  spl_surf_set_boundary_flags(surface);
  spl_surf_update_closure(surface);
  spl_surf_box(surface);
  *tolerance_out = tolerance;
  return SplineSurfaceData::make(surface, CLOSURE_OPEN, CLOSURE_OPEN);
}
