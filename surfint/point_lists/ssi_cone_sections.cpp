// Closed plane sections of cones and cylinders, and the enclosing cross-section of a flat cone.
#include <cmath>

#include "geometry/curves/ellipse_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "surfint/point_lists/point_list_constants.h"
#include "surfint/point_lists/ssi_cone_sections.h"

namespace {

constexpr unsigned TRACE_DETAIL = 35;

// The projected quarter arc is an ellipse only for a shape value above one quarter. So near it the
// centre factor o / (2o - 1/2) grows without bound and the ellipse is longer than anything the
// caller's box can hold: below one quarter plus this margin the section counts as open.
constexpr double SECTION_ELLIPSE_MARGIN = 1.0e-9;

bool tracing(unsigned level) { return trace_surface_intersection.at(level) && g_debug_file != nullptr; }

void trace_point_value(const char *label, const Point3 &p, double value) {
  std::fprintf(g_debug_file, "%s ", label);
  point3_debug_print(p, g_debug_file);
  std::fprintf(g_debug_file, " ");
  debug_print_double(value, g_debug_file);
  std::fprintf(g_debug_file, "\n");
}

EllipseDef *new_ellipse(const Point3 &centre, const UnitVector3 &normal, const Vector3 &major, double ratio) {
  return new EllipseDef(&centre, &normal, &major, ratio, 0.0);
}

}  // namespace

Point3 *ssi_cone_project_along_generator(Point3 *out, const Point3 *x, const ConeDef *cone, const PlaneDef *plane,
                                         double *w_out) {
  if (cone == nullptr) {
    *out = *x;
    if (w_out != nullptr) *w_out = SSI_PROJECT_NO_CONE_WEIGHT;
    return out;
  }
  const EllipseDef &base = cone->base;
  const double r = vec3_length(base.major_axis);
  Vector3 g, along;
  point3_diff(g, base.centre, *x);
  vec3_scale_in_place(g, cone->sin_half_angle / r);
  vec3_sub_in_place(g, vec3_scale(along, cone->cos_half_angle, base.normal));
  const double w = vec3_dot(g, plane->normal);
  if (w_out != nullptr) *w_out = w;
  if (tracing(TRACE_DETAIL)) {
    trace_point_value("project along generator", *x, w);
    vec3_debug_print(g, g_debug_file);
    std::fprintf(g_debug_file, "\n");
  }
  if (std::fabs(w) < g_direction_tolerance) {
    *out = *x;
    return out;
  }
  Vector3 to_root;
  const double t = vec3_dot(point3_diff(to_root, plane->root, *x), plane->normal) / w;
  point3_add_vec(*out, *x, vec3_scale_in_place(g, t));
  return out;
}

EllipseDef *ssi_cylinder_section_ellipse(const EllipseDef *base, const PlaneDef *plane) {
  const UnitVector3 &a = base->normal;
  const UnitVector3 &n = plane->normal;
  const Vector3 &M = base->major_axis;
  const Vector3 N0 = base->minor_axis();
  const double ga = vec3_dot(a, n);
  const double mn = vec3_dot(M, n), nn = vec3_dot(N0, n);
  // The base's conjugate semi-diameters slid along the axis into the plane stay conjugate.
  Vector3 M1, N1, shift;
  vec3_sub(M1, M, vec3_scale(shift, mn / ga, a));
  vec3_sub(N1, N0, vec3_scale(shift, nn / ga, a));
  double theta = 0.0;
  // With either one left unslid the two stay perpendicular: they are already the principal axes.
  if (std::fabs(mn) >= g_resolution && std::fabs(nn) >= g_resolution)
    theta = 0.5 * std::atan2(2.0 * vec3_dot(M1, N1), vec3_dot(M1, M1) - vec3_dot(N1, N1));
  const double ct = std::cos(theta), st = std::sin(theta);
  Vector3 U, W, part;
  vec3_add(U, vec3_scale(U, ct, M1), vec3_scale(part, st, N1));
  vec3_add(W, vec3_scale(W, -st, M1), vec3_scale(part, ct, N1));
  double ratio = vec3_length(W) / vec3_length(U);
  if (ratio > 1.0) {
    U = W;
    ratio = 1.0 / ratio;
  }
  if (g_resolution / vec3_length(U) < g_numeric_tolerance) return nullptr;
  Vector3 to_root;
  const double h = vec3_dot(point3_diff(to_root, plane->root, base->centre), n) / ga;
  Point3 centre;
  point3_add_vec(centre, base->centre, vec3_scale(shift, h, a));
  return new_ellipse(centre, n, U, ratio);
}

EllipseDef *ssi_cone_section_ellipse(const ConeDef *cone, const PlaneDef *plane) {
  const EllipseDef &base = cone->base;
  const UnitVector3 &a = base.normal;
  const UnitVector3 &n = plane->normal;
  const double s = cone->sin_half_angle, c = cone->cos_half_angle;
  const double r = vec3_length(base.major_axis);
  Vector3 across;
  if (vec3_length(vec3_cross(across, n, a)) < g_direction_tolerance) {
    // A cross-section: the base scaled about the axis.
    Vector3 to_root, shift, major;
    const double h = vec3_dot(point3_diff(to_root, plane->root, base.centre), a);
    const double radius = std::fabs(h) < g_resolution ? r : r + (s / c) * h;
    Point3 centre;
    point3_add_vec(centre, base.centre, vec3_scale(shift, h, a));
    return new_ellipse(centre, n, vec3_scale(major, radius / r, base.major_axis), base.ratio);
  }
  if (std::fabs(s) < g_direction_tolerance) return ssi_cylinder_section_ellipse(&base, plane);

  // The quarter of the base from its major point PM to its minor point PN is the rational arc
  // PM, PC, PN with weights 1, sqrt(1/2), 1; the projection from the apex keeps it one, with
  // control points QM, QC, QN and weights in proportion to wM, wC sqrt(1/2), wN.
  const Vector3 N0 = base.minor_axis();
  Point3 PM, PN, PC;
  point3_add_vec(PM, base.centre, base.major_axis);
  point3_add_vec(PN, base.centre, N0);
  point3_add_vec(PC, PN, base.major_axis);
  Point3 QM, QN, QC;
  double wM, wN, wC;
  ssi_cone_project_along_generator(&QM, &PM, cone, plane, &wM);
  ssi_cone_project_along_generator(&QN, &PN, cone, plane, &wN);
  ssi_cone_project_along_generator(&QC, &PC, cone, plane, &wC);
  if (tracing(TRACE_DETAIL)) {
    trace_point_value("section major point", QM, wM);
    trace_point_value("section minor point", QN, wN);
    trace_point_value("section corner", QC, wC);
  }
  if (std::fabs(wC) < g_direction_tolerance) return nullptr;
  const double o = 0.5 * wM * wN / (wC * wC);
  if (o < 0.25 + SECTION_ELLIPSE_MARGIN) return nullptr;

  // In the affine frame (QC; va, vb) the image reads o x^2 + (2o - 1) x y + o y^2 - 2o x - 2o y
  // + o = 0, with its centre at x = y = lambda and the quadratic form lambda / 2 about it.
  const double lambda = o / (2.0 * o - 0.5);
  Vector3 va, vb, sum;
  point3_diff(va, QM, QC);
  point3_diff(vb, QN, QC);
  Point3 centre;
  point3_add_vec(centre, QC, vec3_scale_in_place(vec3_add(sum, va, vb), lambda));
  const double aa = vec3_dot(va, va), ab = vec3_dot(va, vb), bb = vec3_dot(vb, vb);
  const double G = aa * bb - ab * ab;
  const double H = (-2.0 * ab + bb + aa) * o + ab;
  const double delta = H * H - (4.0 * o - 1.0) * G;
  const double root = std::fabs(delta) < g_direction_tolerance ? 0.0 : std::sqrt(delta);
  const double e1 = (H - root) / G, e2 = (H + root) / G;
  const double A1 = std::sqrt(lambda / e1), A2 = std::sqrt(lambda / e2);
  if (tracing(TRACE_DETAIL)) std::fprintf(g_debug_file, "section semi-axes %.14g %.14g\n", A1, A2);
  Vector3 major;
  double ratio = 1.0;
  if (A1 - A2 < g_resolution) {
    point3_diff(major, QM, centre);
  } else {
    // The eigenvector for e1 from the better conditioned row of the generalised eigenproblem.
    double k1 = ab * e1 - 2.0 * o + 1.0, k2 = 2.0 * o - aa * e1;
    const double k3 = 2.0 * o - bb * e1;
    if (std::fabs(k2) < std::fabs(k3)) {
      k2 = k1;
      k1 = k3;
    }
    Vector3 part;
    vec3_add(major, vec3_scale(major, k1, va), vec3_scale(part, k2, vb));
    vec3_scale_in_place(major, A1 / vec3_length(major));
    ratio = A2 / A1;
  }
  return new_ellipse(centre, n, major, ratio);
}

EllipseDef *ssi_flat_cone_box_circle(EllipseDef *out, const ConeDef *cone, const Box3 *box, double tolerance) {
  const EllipseDef &base = cone->base;
  const double s = cone->sin_half_angle, c = cone->cos_half_angle;
  const double r = vec3_length(base.major_axis);
  // V points from the apex's side into the side the cone leaves: -V is towards the nappe.
  UnitVector3 V = base.normal;
  if ((s < 0.0) == (c < 0.0)) unit3_neg(V, V);
  Point3 apex;
  Vector3 shift;
  point3_sub_vec(apex, base.centre, vec3_scale(shift, r * c / s, base.normal));
  // The largest corner level starts from the resolution: a circle of no radius is no section.
  double level = g_resolution * SSI_NO_RADIUS_FACTOR;
  for (int corner = 0; corner < 8; ++corner) {
    const Point3 p((corner & 1) ? box->x.high : box->x.low, (corner & 2) ? box->y.high : box->y.low,
                   (corner & 4) ? box->z.high : box->z.low);
    Point3 on_base;
    base.point_at(&on_base, base.param_of_point(&p, nullptr), 0, 0);
    Vector3 towards, cross, off_axis, along;
    UnitVector3 g;
    vec3_normalise(g, point3_diff(towards, on_base, apex));
    point3_diff(off_axis, p, base.centre);
    vec3_sub_in_place(off_axis, vec3_scale(along, vec3_dot(off_axis, base.normal), base.normal));
    const double rho = vec3_length(off_axis);
    // The height above the apex at which the ruling towards the corner is rho from the axis.
    const double corner_level = rho * -vec3_dot(g, V) / vec3_length(vec3_cross(cross, g, V));
    if (corner_level > level) level = corner_level;
  }
  level += tolerance;
  Point3 centre;
  point3_sub_vec(centre, apex, vec3_scale(shift, level, V));
  Vector3 major;
  vec3_scale(major, level / (r * std::fabs(c / s)), base.major_axis);
  *out = EllipseDef(&centre, &base.normal, &major, base.ratio, 0.0);
  return out;
}
