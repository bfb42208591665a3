// Geometric predicates: collinear and coplanar points, planarity of curves and composites,
// clamped ends, closure and periodicity, and continuity between curves and at knots.

#include <cmath>

#include "splinelib/core/spl_internal.h"

using spl_detail::curve_width;
using spl_detail::end_knot;
using spl_detail::node_step;
using spl_detail::Scratch;
using spl_detail::start_knot;

namespace {
constexpr double PI = 3.14159265358979323846;
}

// Sorts three points by shape: 2 if two of them coincide relative to the longest side, 1 if
// collinear within angle_tol, 3 if they are not collinear but the longest side is no greater than
// rel_tol itself, 0 for a proper triangle.
int spl_points3_classify(const double *p, const double *q, const double *r, double angle_tol,
                         double rel_tol, int n) {
  // d[i] is the squared side opposite point i, so the index of the largest also names the corner
  // with the widest angle.
  double d[3] = {spl_vec_distance_sq(q, r, n), spl_vec_distance_sq(p, r, n),
                 spl_vec_distance_sq(p, q, n)};
  int imax = 0;
  if (d[1] > d[0]) imax = 1;
  if (d[2] > d[imax]) imax = 2;
  double dmax = d[imax];
  double dmin = std::fmin(d[0], std::fmin(d[1], d[2]));
  // The lengths are squared, hence the squared tolerance. Three equal points satisfy 0 >= 0 and
  // leave here too, so no zero vector is normalised below.
  if (dmax * rel_tol * rel_tol >= dmin) return 2;
  // At the widest corner, collinear points give an angle near PI. For 0, 1 and 2 on a line the
  // squared sides are 1, 4, 1; the vertex is q, its edges point opposite ways and the cosine is
  // -1.
  const double *vertex = imax == 0 ? p : (imax == 1 ? q : r);
  const double *e1 = imax == 0 ? q : p;
  const double *e2 = imax == 2 ? q : r;
  Scratch<10> a(n), b(n);
  spl_vec_sub(e1, vertex, a.get(), n);
  spl_vec_sub(e2, vertex, b.get(), n);
  spl_vec_normalise(a.get(), n);
  spl_vec_normalise(b.get(), n);
  double c = spl_vec_dot(a.get(), b.get(), n);
  // Rounding can push the cosine slightly past 1 or -1, where acos has no value.
  c = std::fmax(-1.0, std::fmin(1.0, c));
  int result = PI - std::acos(c) <= angle_tol ? 1 : 0;
  if (result == 0 && rel_tol * rel_tol >= dmax) return 3;
  return result;
}

// Measures the distance of q from the line through p and r; q need not lie between them. If p and
// r coincide there is no line: the result is 1 wherever q is, so callers that care must look at
// degenerate.
int spl_points_collinear(const double *p, const double *q, const double *r, int n,
                         int *degenerate) {
  double length = spl_vec_distance(p, r, n);
  if (length < g_spl_tol_point) {
    if (degenerate != nullptr) *degenerate = 1;
    return 1;
  }
  if (degenerate != nullptr) *degenerate = 0;
  Scratch<10> u(n);
  spl_vec_sub(r, p, u.get(), n);
  spl_vec_scale(1.0 / length, u.get(), u.get(), n);
  return spl_point_line_distance(q, p, u.get(), n) < g_spl_tol_point ? 1 : 0;
}

// Tests two points of the second line against the first and then p against the second. A distance
// equal to tol still passes.
int spl_lines_coincide(const double *p, const double *u, const double *r, const double *s,
                       const double *v, double tol, int n) {
  if (spl_point_line_distance(s, p, u, n) > tol) return 0;
  if (spl_point_line_distance(r, p, u, n) > tol) return 0;
  if (spl_point_line_distance(p, s, v, n) > tol) return 0;
  return 1;
}

// The normal must have unit length, since the dot product is compared directly with a distance
// tolerance; a normal of length 2 would double the measured distance.
int spl_point_on_plane(const double *x, const double *p, const double *normal) {
  double d[3];
  spl_vec_sub(x, p, d, 3);
  return std::fabs(spl_vec_dot(d, normal, 3)) < g_spl_tol_point ? 1 : 0;
}

// Builds the plane from the corner at q and tests s against it. If p, q and r span no plane, any s
// is coplanar with them and the answer is 1.
int spl_points4_coplanar(const double *p, const double *q, const double *r, const double *s) {
  double a[3], b[3], nrm[3];
  spl_vec_sub(p, q, a, 3);
  spl_vec_sub(r, q, b, 3);
  spl_vec_cross3(a, b, nrm);
  if (spl_vec_negligible(nrm, g_spl_tol_numeric, 3) != 0) return 1;
  spl_vec_normalise(nrm, 3);
  return spl_point_on_plane(s, q, nrm);
}

// Examines the corner at p between its neighbours q and s. The result is 1 with a unit normal, 3
// if the corner is degenerate but the three points tested instead form a proper triangle, and 0
// otherwise. The normal is written only with result 1.
int spl_quad_corner_normal(const double *p, const double *q, const double *r, const double *s,
                           double *normal) {
  double a[3], b[3], c[3];
  spl_vec_sub(q, p, a, 3);
  spl_vec_sub(s, p, b, 3);
  int code = spl_vec_cross3_checked(a, b, c);
  if (code == 0) {
    spl_vec_copy(c, normal, 3);
    spl_vec_normalise(normal, 3);
    return 1;
  }
  if (code == 1)
    return spl_points3_classify(q, r, s, g_spl_tol_angle, g_spl_tol_numeric_scaled, 3) == 0 ? 3
                                                                                              : 0;
  if (code == 2)
    return spl_points3_classify(p, q, r, g_spl_tol_angle, g_spl_tol_numeric_scaled, 3) == 0 ? 3
                                                                                              : 0;
  return 0;
}

// Returns 4 for a planar convex quadrilateral, 3 when a degenerate corner leaves a triangle, 0
// otherwise. Each call shifts the points by one place, so all four normals follow the same sense
// of travel.
int spl_quad_planar_convex(const double *p, const double *q, const double *r, const double *s) {
  double np[3], nq[3], nr[3], ns[3];
  int c = spl_quad_corner_normal(p, q, r, s, np);
  if (c != 1) return c;
  c = spl_quad_corner_normal(q, r, s, p, nq);
  if (c != 1) return c;
  // Neighbouring normals must agree in direction, not just be parallel: a reflex corner in a flat
  // quadrilateral turns its normal round and gives a dot product of -1.
  if (spl_vec_dot(np, nq, 3) < g_spl_tol_cos) return 0;
  c = spl_quad_corner_normal(r, s, p, q, nr);
  if (c != 1) return c;
  if (spl_vec_dot(nq, nr, 3) < g_spl_tol_cos) return 0;
  c = spl_quad_corner_normal(s, p, q, r, ns);
  if (c != 1) return c;
  if (spl_vec_dot(ns, nr, 3) < g_spl_tol_cos) return 0;
  if (spl_vec_dot(np, ns, 3) < g_spl_tol_cos) return 0;
  return 4;
}

// Finds the plane of two segments: 1 if they share one, 0 if not, -1 if all four points lie on a
// line, -2 if both segments are too short. The normal is already written when the last test fails,
// so check the result before using it.
int spl_segments_plane(const double *a0, const double *a1, const double *b0, const double *b1,
                       double *normal) {
  // The longer segment serves as base, since its direction suffers least from small errors in its
  // ends. If even this one is too short, so is the other.
  bool a_longer = spl_vec_distance_sq(a0, a1, 3) > spl_vec_distance_sq(b0, b1, 3);
  const double *o = a_longer ? a0 : b0;
  const double *e = a_longer ? a1 : b1;
  const double *x0 = a_longer ? b0 : a0;
  const double *x1 = a_longer ? b1 : a1;
  double dir[3];
  spl_vec_sub(e, o, dir, 3);
  double length = spl_vec_length(dir, 3);
  if (length < g_spl_tol_point) return -2;
  spl_vec_scale(1.0 / length, dir, dir, 3);
  double d0 = spl_point_line_distance(x0, o, dir, 3);
  double d1 = spl_point_line_distance(x1, o, dir, 3);
  // The point farther from the base line fixes the normal and the nearer one is tested. With base
  // (0,0,0)-(4,0,0) and points (0,1,0) and (1,3,0), the distances are 1 and 3; the second gives
  // the normal (0,0,1) and the first lies in that plane.
  const double *f = d0 >= d1 ? x0 : x1;
  const double *g = d0 >= d1 ? x1 : x0;
  if (std::fmax(d0, d1) < g_spl_tol_point) return -1;
  double fo[3];
  spl_vec_sub(f, o, fo, 3);
  spl_vec_cross3(dir, fo, normal);
  if (spl_vec_normalise(normal, 3) == 0) return 0;
  return spl_point_on_plane(g, o, normal);
}

namespace {

// The first three plain coordinates of a point of the given storage form; coordinates beyond
// the dimension are 0, so a curve of one or two dimensions lies in the plane z = 0.
void to_point3(const double *point, int rational, int dimension, double *out) {
  Scratch<16> plain(dimension);
  spl_vec_convert_rational(point, rational, plain.get(), 0, dimension);
  for (int i = 0; i < 3; ++i) out[i] = i < dimension ? plain[i] : 0.0;
}

// The end point is passed on as non-rational, so to_point3 just pads it or cuts it to three
// coordinates.
void end_point3(SplCurve *c, int at_end, double *out) {
  Scratch<16> end(c->dimension);
  spl_curve_end_point(c, at_end, end.get());
  to_point3(end.get(), 0, c->dimension, out);
}

// Walks the control points of a ring of members in order, skipping each following member's first
// point (it repeats the previous member's last). Points in plain coordinates.
struct PointWalk {
  SplCurve *first;
  SplCurve *member;
  SplCurveNode *node;
  int remaining_members;
  double work[3];

  PointWalk(SplCurve *c, int count) : first(c), member(c), node(c->first_node),
                                      remaining_members(count) {}
  // The next point, or null when the points run out.
  const double *next() {
    // A loop rather than a single test, because a member with one point has nothing left once its
    // first is skipped.
    while (node == nullptr) {
      if (--remaining_members <= 0) return nullptr;
      member = member->next;
      // Stops when the ring closes, even if the count promised more members.
      if (member == nullptr || member == first) return nullptr;
      node = member->first_node->next;
    }
    const double *p = node->point;
    node = node->next;
    to_point3(p, member->rational, member->dimension, work);
    // The result points to the walk's own buffer, which the next call overwrites; callers copy
    // whatever they keep.
    return work;
  }
};

// Returns 1 with the normal if the control points lie in one plane, 0 if they do not, -1 if they
// are too few or on one line, -2 if they come back to the first point before leaving the line.
// Two-dimensional curves get the z axis at once.
int plane_of_points(SplCurve *first, int count, int dimension, double *normal) {
  if (dimension == 2) {
    spl_vec3_set(normal, 0.0, 0.0, 1.0);
    return 1;
  }
  if (first->degree + first->span_count < 3 && count <= 1) return -1;
  PointWalk walk(first, count);
  double p0[3], p1[3], r[3];
  const double *x = walk.next();
  if (x == nullptr) return -1;
  spl_vec_copy(x, p0, 3);
  x = walk.next();
  if (x == nullptr) return -1;
  spl_vec_copy(x, p1, 3);
  // Looks for the first point that forms a triangle with p0 and p1. Those passed over were found
  // collinear, so the test further down starts after r.
  for (;;) {
    x = walk.next();
    if (x == nullptr) return -1;
    spl_vec_copy(x, r, 3);
    int degenerate = 0;
    if (spl_points_collinear(p0, p1, r, 3, &degenerate) == 0) break;
    // The path has returned to p0 without leaving its line, as in (0,0,0), (1,0,0), (0,0,0).
    if (degenerate != 0) return -2;
  }
  spl_vec_plane_normal3(p0, p1, r, normal);
  for (x = walk.next(); x != nullptr; x = walk.next())
    if (spl_point_on_plane(x, p0, normal) == 0) return 0;
  return 1;
}

int points_on_plane(SplCurve *first, int count, const double *point, const double *normal) {
  PointWalk walk(first, count);
  for (const double *x = walk.next(); x != nullptr; x = walk.next())
    if (spl_point_on_plane(x, point, normal) == 0) return 0;
  return 1;
}

// Finds a common plane in stages. Two planar curves need parallel normals and both must lie in the
// middle plane; if one is straight it is tested against the other's plane; if neither has a plane,
// their end points are handed to spl_segments_plane, whose negative codes pass through.
int pair_plane(SplCurve *a, int count_a, SplCurve *b, int count_b, int dimension,
               double *normal) {
  double na[3], nb[3];
  int ra = plane_of_points(a, count_a, dimension, na);
  int rb = plane_of_points(b, count_b, dimension, nb);
  if (ra == 0 || rb == 0) return 0;
  double pa[3], pb[3], point[3];
  to_point3(a->first_node->point, a->rational, a->dimension, pa);
  to_point3(b->first_node->point, b->rational, b->dimension, pb);
  // Halfway between the first control points, so any offset is split between the curves. Planes z
  // = 0 and z = 1 are both tested against z = 0.5 and fail.
  spl_vec_midpoint(pa, pb, point, 3);
  if (ra > 0 && rb > 0) {
    double c[3];
    spl_vec_cross3(na, nb, c);
    // For unit normals this length is the sine of the angle between them, close to the angle
    // itself when small.
    if (spl_vec_length(c, 3) >= g_spl_tol_angle) return 0;
    // Opposite normals describe the same plane, but their mean would be zero.
    if (spl_vec_dot(na, nb, 3) < 0.0) spl_vec_negate(nb, nb, 3);
    spl_vec_midpoint(na, nb, normal, 3);
    return points_on_plane(a, count_a, point, normal) != 0 &&
                   points_on_plane(b, count_b, point, normal) != 0
               ? 1
               : 0;
  }
  if (ra > 0) {
    spl_vec_copy(na, normal, 3);
    return points_on_plane(b, count_b, point, normal);
  }
  if (rb > 0) {
    spl_vec_copy(nb, normal, 3);
    return points_on_plane(a, count_a, point, normal);
  }
  double a0[3], a1[3], b0[3], b1[3];
  end_point3(a, 0, a0);
  // With several members, the one before the first in the ring is the last, so the members must be
  // linked as a ring.
  end_point3(count_a > 1 ? a->prev : a, 1, a1);
  end_point3(b, 0, b0);
  end_point3(count_b > 1 ? b->prev : b, 1, b1);
  return spl_segments_plane(a0, a1, b0, b1, normal);
}

}  // namespace

int spl_curve_plane(SplCurve *curve, double *normal) {
  if (curve == nullptr) return 0;
  return plane_of_points(curve, 1, curve->dimension, normal);
}

int spl_ccurve_plane(SplComposite *x, double *normal) {
  if (x == nullptr || x->first == nullptr) return 0;
  return plane_of_points(x->first, x->count, x->dimension, normal);
}

int spl_curve_on_plane(const SplCurve *curve, const double *point, const double *normal) {
  if (curve == nullptr) return 0;
  // The cast is needed because PointWalk holds plain pointers; the walk itself just reads.
  return points_on_plane(const_cast<SplCurve *>(curve), 1, point, normal);
}

int spl_ccurve_on_plane(const SplComposite *x, const double *point, const double *normal) {
  if (x == nullptr || x->first == nullptr) return 0;
  return points_on_plane(x->first, x->count, point, normal);
}

// The dimension of a is applied to both curves, so they should agree in it.
int spl_curve_pair_plane(SplCurve *a, SplCurve *b, double *normal) {
  if (a == nullptr || b == nullptr) return 0;
  return pair_plane(a, 1, b, 1, a->dimension, normal);
}

int spl_ccurve_pair_plane(SplComposite *a, SplComposite *b, double *normal) {
  if (a == nullptr || b == nullptr || a->first == nullptr || b->first == nullptr) return 0;
  return pair_plane(a->first, a->count, b->first, b->count, a->dimension, normal);
}

// Tests neighbouring composites pair by pair, n items giving n - 1 tests. A result of 0 or -2 ends
// the search; otherwise one pair with a plane is enough for 1, and without any the last code is
// returned. The normal is the one most recently written by a pair.
int spl_ccurve_list_plane(SplList *list, double *normal) {
  if (list == nullptr || list->first == nullptr) return 0;
  if (list->count == 1) return spl_ccurve_plane(static_cast<SplComposite *>(list->first->data), normal);
  int any_planar = 0;
  int last = -1;
  SplListItem *item = list->first;
  for (int i = 0; i + 1 < list->count && item != nullptr && item->next != nullptr;
       ++i, item = item->next) {
    last = spl_ccurve_pair_plane(static_cast<SplComposite *>(item->data),
                                 static_cast<SplComposite *>(item->next->data), normal);
    if (last == 0 || last == -2) return last;
    if (last == 1) any_planar = 1;
  }
  return any_planar != 0 ? 1 : last;
}

// An end is clamped when the degree - 1 nodes beyond it share its knot record; equal values in
// separate records do not count. Degree 3 needs two such nodes. Up to degree 1 none are needed and
// the answer is 1.
int spl_curve_end_clamped(const SplCurve *curve, int at_end) {
  if (curve == nullptr || curve->first_node == nullptr) return 0;
  if (curve->degree <= 1) return 1;
  const SplCurveNode *n = at_end != 0 ? curve->end_node : curve->first_node;
  if (n == nullptr) return 0;
  const SplCurveNode *x = n;
  for (int i = 1; i < curve->degree; ++i) {
    x = at_end != 0 ? x->next : x->prev;
    if (x == nullptr || x->knot != n->knot) return 0;
  }
  return 1;
}

int spl_curve_is_clamped(const SplCurve *curve) {
  if (curve == nullptr || curve->first_node == nullptr) return 0;
  if (curve->degree == 0) return 1;
  return spl_curve_end_clamped(curve, 0) != 0 && spl_curve_end_clamped(curve, 1) != 0 ? 1 : 0;
}

// The Bezier forms qualify by definition and the power forms are ruled out; any other form
// qualifies if its single span is clamped at both ends.
int spl_curve_is_bezier_span(const SplCurve *curve) {
  if (curve == nullptr || curve->span_count != 1) return 0;
  if (curve->form == SPL_FORM_BEZIER || curve->form == SPL_FORM_BEZIER_UNIT) return 1;
  if (curve->form == SPL_FORM_POWER || curve->form == SPL_FORM_POWER_UNIT) return 0;
  return spl_curve_is_clamped(curve);
}

// Compares each interior knot with its successor by record, the last one with the end knot. With 3
// spans, nodes 1 and 2 are checked. A curve without interior knots gives 1.
int spl_curve_interior_knots_simple(const SplCurve *curve) {
  if (curve == nullptr || curve->end_node == nullptr) return 0;
  const SplCurveNode *n = curve->first_node->next;
  for (int i = 1; i < curve->span_count && n != nullptr && n != curve->end_node; ++i, n = n->next)
    if (n->next == nullptr || n->next->knot == n->knot) return 0;
  return 1;
}

// Returns -1 at the start, 1 at the end and 0 elsewhere. The start is tested first and wins if the
// domain is shorter than the tolerance.
int spl_curve_param_at_end(const SplCurve *curve, double t) {
  if (curve == nullptr || curve->first_node == nullptr) return 0;
  if (std::fabs(t - start_knot(curve)) <= g_spl_tol_param) return -1;
  if (std::fabs(t - end_knot(curve)) <= g_spl_tol_param) return 1;
  return 0;
}

// Relies on ascending knots: the first one not below t - tolerance decides. For knots 0, 1, 2 and
// t = 1.5, knot 2 is reached and the answer is 0. Nodes after end_node are searched as well.
int spl_curve_param_is_knot(double t, const SplCurve *curve) {
  if (curve == nullptr) return 0;
  for (const SplCurveNode *n = curve->first_node; n != nullptr; n = n->next)
    if (!(*n->knot < t - g_spl_tol_param)) return *n->knot < t + g_spl_tol_param ? 1 : 0;
  return 0;
}

// Compares positions alone; how the curve runs through the joint is judged by spl_curve_closure.
int spl_curve_ends_meet(SplCurve *curve) {
  if (curve == nullptr || curve->first_node == nullptr) return 0;
  const int d = curve->dimension;
  Scratch<16> a(d), b(d);
  spl_curve_end_point(curve, 0, a.get());
  spl_curve_end_point(curve, 1, b.get());
  return spl_points_equal_sq(a.get(), b.get(), g_spl_tol_point_sq, d);
}

int spl_ccurve_ends_meet(SplComposite *x) {
  if (x == nullptr || x->first == nullptr) return 0;
  const int d = x->dimension;
  Scratch<16> a(d), b(d);
  spl_ccurve_end_point(x, 0, a.get());
  spl_ccurve_end_point(x, 1, b.get());
  return spl_points_equal_sq(a.get(), b.get(), g_spl_tol_point_sq, d);
}

// Tells open, closed and periodic curves apart. If the knot before the start is missing or equal
// to the start, the curve can at best be closed; otherwise knots and control points must repeat
// beyond the ends. Curves below degree 2 count as open, and a negative param_tol acts as 0.
int spl_curve_closure(const SplCurve *curve, double param_tol, double point_tol) {
  if (curve == nullptr || curve->degree < 2 || curve->end_node == nullptr) return SPL_OPEN;
  const double h = param_tol > 0.0 ? param_tol : 0.0;
  const double l = point_tol * point_tol;
  const SplCurveNode *n0 = curve->first_node;
  const SplCurveNode *ne = curve->end_node;
  const int d = curve->dimension;
  const int w = curve_width(curve);
  const double t0 = *n0->knot;
  const double tn = *ne->knot;
  if (n0->prev == nullptr || std::fabs(t0 - *n0->prev->knot) <= h) {
    // All outer knots must agree with their end knot, because only then can the first and last
    // control points stand for the ends of the curve.
    for (const SplCurveNode *x = n0->prev; x != nullptr; x = x->prev)
      if (x->knot != n0->knot && std::fabs(*x->knot - t0) > h) return SPL_OPEN;
    for (const SplCurveNode *x = ne->next; x != nullptr; x = x->next)
      if (x->knot != ne->knot && std::fabs(*x->knot - tn) > h) return SPL_OPEN;
    Scratch<4> a(d), b(d);
    spl_vec_convert_rational(n0->point, curve->rational, a.get(), 0, d);
    spl_vec_convert_rational(spl_curve_last_node(curve)->point, curve->rational, b.get(), 0, d);
    return spl_vec_distance_sq(a.get(), b.get(), d) <= l ? SPL_CLOSED : SPL_OPEN;
  }
  // Here points are compared in stored form over the full width, without conversion to plain
  // coordinates.
  if (spl_vec_distance_sq(n0->point, ne->point, w) > l) return SPL_OPEN;
  const SplCurveNode *after = ne->next;
  const SplCurveNode *start_k = n0->next;
  const SplCurveNode *before = n0->prev;
  const SplCurveNode *before_end = ne->prev;
  // Walks outwards past the end and inwards from the start together, comparing offsets. With knots
  // 0 to 4 and degree 3, the knots 5 and 6 lie 1 and 2 past the end, as 1 and 2 do past the start;
  // in front, -1 and -2 must match 3 and 2 seen from 4.
  for (int k = 1; after != nullptr; ++k) {
    if (start_k == nullptr) return SPL_OPEN;
    if (std::fabs((*after->knot - tn) - (*start_k->knot - t0)) > h) return SPL_OPEN;
    if (before != nullptr && before_end != nullptr &&
        std::fabs((*before->knot - t0) - (*before_end->knot - tn)) > h)
      return SPL_OPEN;
    if (spl_vec_distance_sq(after->point, start_k->point, w) > l) return SPL_OPEN;
    after = after->next;
    start_k = start_k->next;
    if (before != nullptr) before = before->prev;
    if (before_end != nullptr) before_end = before_end->prev;
    (void)k;
  }
  return SPL_PERIODIC;
}

// Returns 1 if b starts where a ends and goes on in the same direction. Speeds may differ, since
// directions alone are compared.
int spl_curve_meets(SplCurve *a, SplCurve *b) {
  if (a == nullptr || b == nullptr || a->dimension != b->dimension) return 0;
  const int d = a->dimension;
  Scratch<16> pe(d), ps(d);
  spl_curve_end_point(a, 1, pe.get());
  spl_curve_end_point(b, 0, ps.get());
  if (spl_points_equal_sq(pe.get(), ps.get(), g_spl_tol_point_sq, d) == 0) return 0;
  // Without clamping the control polygon does not touch the curve's end, so the tangents have to
  // be evaluated.
  if (spl_curve_end_clamped(a, 1) == 0 || spl_curve_end_clamped(b, 0) == 0) {
    Scratch<16> ta(d), tb(d);
    if (spl_curve_tangent(end_knot(a), a, ta.get()) != 0) return 0;
    if (spl_curve_tangent(start_knot(b), b, tb.get()) != 0) return 0;
    return spl_vec_dot(ta.get(), tb.get(), d) >= g_spl_tol_cos ? 1 : 0;
  }
  // At a clamped end the tangent runs along the last leg of the control polygon, so the joint and
  // its two neighbouring control points are enough.
  Scratch<16> q(d), p(d), r(d);
  SplCurveNode *last = spl_curve_last_node(a);
  spl_vec_convert_rational(last->prev->point, a->rational, q.get(), 0, d);
  spl_vec_convert_rational(last->point, a->rational, p.get(), 0, d);
  spl_vec_convert_rational(b->first_node->next->point, b->rational, r.get(), 0, d);
  int degenerate = 0;
  // A degenerate result means q and r coincide: the path folds straight back on itself.
  if (spl_points_collinear(q.get(), p.get(), r.get(), d, &degenerate) == 0 || degenerate != 0)
    return 0;
  // The sign separates going on from turning back. On a line with q = 0 and p = 1, r = 3 gives 2
  // and passes, while r = 0.5 gives -0.5 and fails.
  double sum = 0.0;
  for (int i = 0; i < d; ++i) sum += (r[i] - p[i]) * (p[i] - q[i]);
  return sum < 0.0 ? 0 : 1;
}

namespace {

// Point and derivatives of the two sides of the cursor's knot; false when a neighbour is
// missing. Cursors are restored.
struct Sides {
  // Each side names a curve, the node whose span is to be evaluated and the parameter there; the
  // two parameters can differ where separate curves meet.
  SplCurve *left;
  SplCurveNode *left_span;
  double left_t;
  SplCurve *right;
  SplCurveNode *right_span;
  double right_t;
};

// At the first or last knot the other side comes from the neighbouring member, in the interior
// from the same curve. A curve without a neighbour, or linked to itself, has no second side and
// gives false.
bool knot_sides(SplCurve *c, Sides *s) {
  SplCurveNode *k = c->cursor;
  if (k == c->first_node) {
    SplCurve *prev = c->prev;
    if (prev == nullptr || prev == c) return false;
    *s = Sides{prev, spl_detail::last_span_node(prev), end_knot(prev), c, c->first_node,
               start_knot(c)};
    return true;
  }
  // Compares records, so a node that shares the end knot counts as the end too.
  if (k->knot == c->end_node->knot) {
    SplCurve *next = c->next;
    if (next == nullptr || next == c) return false;
    *s = Sides{c, spl_detail::last_span_node(c), end_knot(c), next, next->first_node,
               start_knot(next)};
    return true;
  }
  SplCurveNode *left = k;
  spl_curve_step_node(c, &left, -1);
  *s = Sides{c, left, *k->knot, c, k, *k->knot};
  return true;
}

// |a|^2 |b|^2 - (a.b)^2 as the sum of the squared 2 x 2 minors (Lagrange's identity). For
// nearly parallel vectors that difference is lost to rounding when formed directly; the minors
// keep it.
double parallel_defect(const double *a, const double *b, int n) {
  // For (1, 0) and (1, 1e-9) the direct difference rounds to 0 in double precision, while the
  // single minor 1e-9 yields 1e-18.
  double sum = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      double minor = a[i] * b[j] - a[j] * b[i];
      sum += minor * minor;
    }
  return sum;
}

int eval_at(SplCurve *c, SplCurveNode *span, double t, int n, double **out) {
  SplCurveNode *saved = c->cursor;
  // At a knot the parameter alone does not say which side is meant; the span chosen through the
  // cursor does.
  c->cursor = span;
  int r = spl_curve_eval(t, n, c, out);
  c->cursor = saved;
  return r;
}

}  // namespace

// Judges the cursor's knot: 1 for a continuous direction, 0 for a kink, -1 for a gap. If there is
// no second side or an evaluation fails, the answer is 1 as well, so 1 does not prove that a joint
// was tested.
int spl_curve_tangent_continuous(SplCurve *curve) {
  if (curve == nullptr || curve->cursor == nullptr || curve->end_node == nullptr) return 1;
  Sides s;
  if (!knot_sides(curve, &s)) return 1;
  const int d = curve->dimension;
  Scratch<16> pl(d), dl(d), pr(d), dr(d);
  double *ol[2] = {pl.get(), dl.get()};
  double *orr[2] = {pr.get(), dr.get()};
  if (eval_at(s.left, s.left_span, s.left_t, 1, ol) != 0) return 1;
  if (eval_at(s.right, s.right_span, s.right_t, 1, orr) != 0) return 1;
  if (spl_points_coincide(pl.get(), pr.get(), g_spl_tol_point, d) == 0) return -1;
  // Rules out opposite directions, which the parallel test below would accept, and vanishing
  // derivatives.
  if (spl_vec_dot(dl.get(), dr.get(), d) <= 0.0) return 0;
  // (dl.dr)^2 >= (1 - tol^2) |dl|^2 |dr|^2, tested as defect <= tol^2 |dl|^2 |dr|^2.
  double ll = spl_vec_length_sq(dl.get(), d);
  double lr = spl_vec_length_sq(dr.get(), d);
  return parallel_defect(dl.get(), dr.get(), d) <= g_spl_tol_point_sq * ll * lr ? 1 : 0;
}

// Returns 1 if the bending at the cursor's knot vanishes or changes sides, 0 if it keeps its side
// or cannot be determined.
int spl_curve_bend_changes(SplCurve *curve) {
  if (curve == nullptr || curve->cursor == nullptr || curve->end_node == nullptr) return 0;
  const int d = curve->dimension;
  // In the plane the result carries a sign and also stands in vec[0]; in space it is a length
  // without sign, and the direction is in vec.
  auto bending = [d](const double *d1, const double *d2, double *vec) {
    if (d == 3) {
      spl_vec_cross3(d1, d2, vec);
      return spl_vec_length(vec, 3);
    }
    // A curve of one coordinate does not bend.
    vec[0] = d >= 2 ? spl_vec_cross2(d1, d2) : 0.0;
    return vec[0];
  };
  Scratch<16> p(d), d1(d), d2(d);
  double vec[3];
  double *out[3] = {p.get(), d1.get(), d2.get()};
  bool at_start = curve->cursor == curve->first_node;
  bool at_end = curve->cursor->knot == curve->end_node->knot;
  // At an end the curve's own side is examined first, so a vanishing bend is reported even when no
  // neighbour exists.
  if (at_start || at_end) {
    SplCurveNode *span = at_start ? curve->first_node : spl_detail::last_span_node(curve);
    if (eval_at(curve, span, at_start ? start_knot(curve) : end_knot(curve), 2, out) != 0)
      return 0;
    if (std::fabs(bending(d1.get(), d2.get(), vec)) < g_spl_tol_point_sq) return 1;
  }
  Sides s;
  if (!knot_sides(curve, &s)) return 0;
  Scratch<16> pl(d), dl1(d), dl2(d), pr(d), dr1(d), dr2(d);
  double *ol[3] = {pl.get(), dl1.get(), dl2.get()};
  double *orr[3] = {pr.get(), dr1.get(), dr2.get()};
  if (eval_at(s.left, s.left_span, s.left_t, 2, ol) != 0) return 0;
  if (eval_at(s.right, s.right_span, s.right_t, 2, orr) != 0) return 0;
  // Needed at joints alone, where two separate curves may leave a gap.
  if ((at_start || at_end) && spl_points_coincide(pl.get(), pr.get(), g_spl_tol_point, d) == 0)
    return 0;
  double vl[3], vr[3];
  double bl = bending(dl1.get(), dl2.get(), vl);
  double br = bending(dr1.get(), dr2.get(), vr);
  // In space the dot product of the bending vectors supplies the sign that their lengths lack. In
  // the plane, bends 2 and -3 give -6 and count as a change, 2 and 3 give 6 and do not.
  double product = d == 3 ? spl_vec_dot(vl, vr, 3) : bl * br;
  return product < g_spl_tol_point_sq ? 1 : 0;
}
