// The outline of a torus for a view: circles in closed form for views along the axis and for
// parallel views across it, and marching of the outline through its seeded special points for
// every other view.

#include <cmath>
#include <initializer_list>

#include "geometry/curves/ellipse_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/settings/tolerance.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/curves/line_def.h"
#include "runtime/values/intersection_point.h"
#include "runtime/values/param2.h"
#include "surfint/marching/march_constants.h"
#include "surfint/plane_sections/plane_section.h"
#include "surfint/plane_sections/plane_section_torus.h"
#include "surfint/plane_sections/section_march_problem.h"
#include "surfint/records/ssi_record_list.h"
#include "surfint/marching/surface_marcher.h"

namespace {

// The unit vector perpendicular to the axis from which the closed-form circles start.
UnitVector3 reference_direction(const UnitVector3 &axis) {
  Vector3 d;
  vec3_cross(d, g_y_axis, axis);
  if (vec3_length(d) < SECTION_AXIS_FALLBACK_LENGTH) vec3_cross(d, g_x_axis, axis);
  UnitVector3 out;
  return vec3_normalise(out, d);
}

Point3 along_axis(const Point3 &centre, const Vector3 &axis, double distance) {
  Point3 out;
  Vector3 offset;
  return point3_add_vec(out, centre, vec3_scale(offset, distance, axis));
}

// A circle record of the given centre, normal and major axis (its length the radius), from start
// to end (both null: the whole circle).
SurfaceIntersection *circle_record(const Point3 &centre, const UnitVector3 &normal, const Vector3 &major,
                                   IntersectionEndPoint *start, IntersectionEndPoint *end) {
  auto *circle = new EllipseDef(&centre, &normal, &major, 1.0);
  return new SurfaceIntersection(circle, nullptr, start, end);
}

// The end points of the closed-form arcs, each held once while the records take their uses.
struct EndPoints {
  IntersectionEndPoint *points[6] = {};
  int count = 0;
  EndPoints() = default;
  EndPoints(const EndPoints &) = delete;
  EndPoints &operator=(const EndPoints &) = delete;
  ~EndPoints() {
    for (int i = 0; i < count; ++i) intersection_end_point_release(points[i]);
  }
  IntersectionEndPoint *add(const Point3 &at) {
    IntersectionEndPoint *p = new IntersectionEndPoint(at);
    intersection_end_point_hold(p);
    points[count++] = p;
    return p;
  }
};

// Case 1, the view along the axis: circles about the axis where the view's cone or cylinder
// touches the tube, w cos(phi) + v sin(phi) = q on the tube's cross-section.
SurfaceIntersection *along_axis_circles(const TorusDef *torus, const SectionPlane *view, const Vector3 &g,
                                        PlaneDef **plane) {
  const UnitVector3 &A = torus->axis;
  const double a = torus->major_radius, r = std::fabs(torus->minor_radius);
  const double v = vec3_dot(g, A), w = a * view->curvature, q = view->curvature * r;
  const double F = v * v + w * w;
  // F = 0 only for a parallel view without a direction.
  if (F < q * q || F == 0.0) return nullptr;
  const double B = std::sqrt(F - q * q);
  const double c[2] = {(w * q - v * B) / F, (w * q + v * B) / F};
  const double s[2] = {(v * q + w * B) / F, (v * q - w * B) / F};
  const UnitVector3 D = reference_direction(A);
  UnitVector3 normal = A;
  if (torus->minor_radius < 0.0) unit3_neg(normal, normal);
  SsiRecordList records;
  for (int i = 0; i < 2; ++i) {
    const double radius = a - r * c[i];
    if (radius > SECTION_ZERO_RADIUS) {
      Vector3 major;
      vec3_scale(major, radius, D);
      records.push_front(circle_record(along_axis(torus->centre, A, r * s[i]), normal, major, nullptr, nullptr));
    }
    unit3_neg(normal, normal);
  }
  if (plane != nullptr && records.head != nullptr && std::fabs(s[0] - s[1]) < g_resolution) {
    const Point3 root = along_axis(torus->centre, A, r * s[0]);
    UnitVector3 unit;
    Vector3 back;
    vec3_normalise(unit, vec3_neg(back, g));
    const Vector3 n = unit;
    *plane = new PlaneDef(&root, &n);
  }
  return records.release();
}

// Case 2, a parallel view across the axis: the two meridian circles in the plane through the axis
// across the view and the top and bottom circles of the tube, in arcs between the points where
// they meet (and, on a spindle torus, the apexes).
SurfaceIntersection *across_axis_arcs(const TorusDef *torus, const Vector3 &g) {
  const UnitVector3 &A = torus->axis;
  const Point3 &C = torus->centre;
  const double a = torus->major_radius, r = std::fabs(torus->minor_radius);
  Vector3 across, along;
  vec3_sub(across, g, vec3_scale(along, vec3_dot(g, A), A));
  UnitVector3 A2;
  vec3_normalise(A2, across);
  UnitVector3 minus_A2, minus_A;
  unit3_neg(minus_A2, A2);
  unit3_neg(minus_A, A);
  Vector3 I, B, meridian_major;
  vec3_cross(I, A, A2);
  vec3_scale(B, a, I);
  vec3_scale(meridian_major, r, A);
  Point3 left, right;
  point3_sub_vec(left, C, B);
  point3_add_vec(right, C, B);
  EndPoints ends;
  SsiRecordList records;
  if (a <= 0.0) {
    const double height = std::sqrt(torus->minor_radius * torus->minor_radius - a * a);
    IntersectionEndPoint *top = ends.add(along_axis(C, A, height));
    IntersectionEndPoint *bottom = ends.add(along_axis(C, A, -height));
    records.push_front(circle_record(left, A2, meridian_major, top, bottom));
    records.push_front(circle_record(right, A2, meridian_major, bottom, top));
    return records.release();
  }
  Point3 upper_right, upper_left, lower_right, lower_left;
  point3_add_vec(upper_right, along_axis(C, A, r), B);
  point3_sub_vec(upper_left, along_axis(C, A, r), B);
  point3_add_vec(lower_right, along_axis(C, A, -r), B);
  point3_sub_vec(lower_left, along_axis(C, A, -r), B);
  IntersectionEndPoint *P1 = ends.add(upper_right);
  IntersectionEndPoint *P2 = ends.add(upper_left);
  IntersectionEndPoint *P3 = ends.add(lower_right);
  IntersectionEndPoint *P4 = ends.add(lower_left);
  const UnitVector3 both_normals[2] = {A, minus_A};
  for (const UnitVector3 &normal : both_normals) {
    records.push_front(circle_record(along_axis(C, A, r), normal, B, P1, P2));
    records.push_front(circle_record(along_axis(C, A, -r), normal, B, P4, P3));
  }
  records.push_front(circle_record(left, A2, meridian_major, P2, P4));
  records.push_front(circle_record(right, A2, meridian_major, P3, P1));
  if (r + g_resolution > a) {
    // The inner halves of the meridians cross the axis at the apexes; the lens between them is
    // not part of the outline.
    const double h = torus->apex_height();
    IntersectionEndPoint *upper_apex = ends.add(along_axis(C, A, h));
    IntersectionEndPoint *lower_apex = ends.add(along_axis(C, A, -h));
    records.push_front(circle_record(left, minus_A2, meridian_major, P2, upper_apex));
    records.push_front(circle_record(left, minus_A2, meridian_major, lower_apex, P4));
    records.push_front(circle_record(right, minus_A2, meridian_major, P3, lower_apex));
    records.push_front(circle_record(right, minus_A2, meridian_major, upper_apex, P1));
  } else {
    records.push_front(circle_record(left, minus_A2, meridian_major, P2, P4));
    records.push_front(circle_record(right, minus_A2, meridian_major, P3, P1));
  }
  return records.release();
}


// The marched outline: the line crossings come from the outline of the cone or cylinder that
// touches the torus along the line's circle. The torus's u runs round the tube and v round the
// axis, so a line of constant u is a circle about the axis and one of constant v a circle of the
// tube.
class TorusSectionMarchProblem final : public SectionMarchProblem {
 public:
  TorusSectionMarchProblem(const TorusDef *torus_, const SectionPlane &view_)
      : SectionMarchProblem(torus_, view_), torus(torus_) {}

  IntersectionPoint *line_hits(MarchLine *line, SurfaceMarcher *marcher) override;

  const TorusDef *torus;
};

IntersectionPoint *TorusSectionMarchProblem::line_hits(MarchLine *line, SurfaceMarcher *) {
  const UnitVector3 &A = torus->axis;
  const double a = torus->major_radius, r = std::fabs(torus->minor_radius);
  const bool about_axis = line->direction % 2 == 0;
  // A point of the line's circle, and the circle's centre, normal and radius.
  const Param2 on_line = about_axis ? Param2(line->value, 0.0) : Param2(0.0, line->value);
  Point3 X;
  torus->point_at_param(&X, &on_line);
  Vector3 to_point, along, radial;
  point3_diff(to_point, X, torus->centre);
  const double height = vec3_dot(to_point, A);
  vec3_sub(radial, to_point, vec3_scale(along, height, A));
  const double rho = vec3_length(radial);
  UnitVector3 g;
  vec3_normalise(g, radial);
  ConeDef touching;
  double circle_radius = 0.0;
  if (about_axis) {
    // The cone through the circle along the tube's tangents there: its generators run along
    // (rho - a) A - height g, across the tube's normal (rho - a) g + height A.
    if (rho <= SECTION_ZERO_RADIUS) return nullptr;
    const Point3 centre = along_axis(torus->centre, A, height);
    Vector3 major;
    vec3_scale(major, rho, g);
    touching = ConeDef(&centre, &A, &major, 1.0, ELLIPSE_DEF_DEFAULT_RESERVED_SCALE, -height / r, (rho - a) / r);
    circle_radius = rho;
  } else {
    // The cylinder through the tube's circle, along the spine's tangent.
    Point3 centre;
    Vector3 spine, major, tangent;
    point3_add_vec(centre, torus->centre, vec3_scale(spine, a, g));
    point3_diff(major, X, centre);
    UnitVector3 normal;
    vec3_normalise(normal, vec3_cross(tangent, A, g));
    touching = ConeDef(&centre, &normal, &major, 1.0, ELLIPSE_DEF_DEFAULT_RESERVED_SCALE, 0.0, 1.0);
    circle_radius = r;
  }
  SsiRecordList generators(plane_section_cone(&touching, &view, nullptr));
  const double tol = g_resolution / circle_radius;
  const double period = 2.0 * M_PI;
  IntersectionPoint *list = nullptr;
  for (const SurfaceIntersection *rec = generators.head; rec != nullptr; rec = rec->next) {
    const Point3 &base = static_cast<const LineDef *>(rec->curve)->root;
    double x = 0.0;
    if (about_axis) {
      Param2 uv;
      torus->param_of_point(&uv, &base, &on_line);
      x = uv.v;
    } else {
      // The angle round the tube from its own frame: on a spindle the point may also lie on the
      // part of the torus inside the axis, whose parameters the torus would answer instead.
      Point3 tube_centre;
      Vector3 spine, offset;
      point3_add_vec(tube_centre, torus->centre, vec3_scale(spine, a, g));
      point3_diff(offset, base, tube_centre);
      x = std::atan2(vec3_dot(offset, A), vec3_dot(offset, g));
    }
    if (x <= line->range.low - tol) x += period * std::ceil((line->range.low - tol - x) / period);
    if (x < line->range.low + tol) x = line->range.low;
    if (x >= line->range.high + tol) continue;
    if (x > line->range.high - tol) x = line->range.high;
    const Param2 at = about_axis ? Param2(line->value, x) : Param2(x, line->value);
    Point3 P;
    torus->point_at_param(&P, &at);
    list = new IntersectionPoint(list, P, x, CS_UNDECIDED, CS_UNDECIDED);
    list->relation_after = CS_UNDECIDED;
    list->surface_param = at;
  }
  return list;
}

// A branch of the torus outline at a point with its parameter direction, pushed onto the
// marcher's point list.
MarchPoint *push_branch(SurfaceMarcher *marcher, MarchCurvePoint *point, const UnitVector3 &tangent,
                        const ParamDir2 &direction, int code) {
  auto *branch = new MarchPoint(&tangent, &direction, nullptr);
  branch->direction_code = code;
  point->add_branch(branch, nullptr);
  marcher->push_point(branch);
  return branch;
}

ParamDir2 torus_direction(const TorusDef *torus, const UnitVector3 &t, const Param2 &at) {
  ParamDir2 d;
  const Vector3 v = t;
  torus->param_direction(&d, &v, &at);
  return d;
}

// Step 3 of the marched case: the outline passes through the apexes of a spindle torus along the
// generators of the cone that touches the torus there.
void seed_apexes(TorusSectionMarchProblem *problem, SurfaceMarcher *marcher) {
  const TorusDef *torus = problem->torus;
  const UnitVector3 &A = torus->axis;
  const double a = torus->major_radius, b = torus->minor_radius;
  const double h = torus->apex_height();
  const double length = std::sqrt(h * h + a * a);
  double c = h / length, s = a / length;
  if (b >= 0.0) {
    c = -c;
    s = -s;
  }
  double l = std::fabs(s);
  if (a <= 0.0) l = -l;
  const UnitVector3 D = reference_direction(A);
  UnitVector3 F;
  unit3_neg(F, A);
  for (int pass = 0; pass < 2; ++pass, unit3_neg(F, F)) {
    const Point3 G = along_axis(torus->centre, F, h);
    const Point3 base = along_axis(torus->centre, F, h + l);
    Vector3 major;
    vec3_scale(major, c, D);
    const ConeDef cone(&base, &F, &major, 1.0, ELLIPSE_DEF_DEFAULT_RESERVED_SCALE, c, s);
    SsiRecordList generators(plane_section_cone(&cone, &problem->view, nullptr));
    Param2 apex_params;
    torus->param_of_point(&apex_params, &G, nullptr);
    int count = 0;
    for (const SurfaceIntersection *rec = generators.head; rec != nullptr; rec = rec->next) ++count;
    if (count == 0) continue;
    IntersectionEndPoint *end_point = nullptr;
    if (count >= 2) {
      end_point = new IntersectionEndPoint(G);
      intersection_end_point_hold(end_point);
    }
    for (const SurfaceIntersection *rec = generators.head; rec != nullptr; rec = rec->next) {
      UnitVector3 J = static_cast<const LineDef *>(rec->curve)->direction;
      const bool from_apex = rec->start != nullptr;
      if (count == 1 && from_apex) unit3_neg(J, J);
      // The branch point: a unit along the generator on the side the curve runs, off the apex.
      UnitVector3 off_apex = J;
      if (count >= 2 && !from_apex) unit3_neg(off_apex, J);
      Point3 towards;
      point3_add_vec(towards, G, off_apex);
      Param2 branch_params;
      torus->param_of_point(&branch_params, &towards, nullptr);
      const Param2 uv(apex_params.u, branch_params.v);
      auto *point = new MarchCurvePoint(&G, &uv, nullptr, MARCH_POINT_JUNCTION);
      point->normals[0] = g_z_axis;
      const ParamDir2 d = torus_direction(torus, J, uv);
      if (count >= 2) {
        point->end_point = end_point;
        intersection_end_point_hold(end_point);
        push_branch(marcher, point, J, d, from_apex ? MARCH_BRANCH_ENTERING : MARCH_BRANCH_LEAVING);
      } else {
        push_branch(marcher, point, J, d, MARCH_BRANCH_LEAVING);
        UnitVector3 back;
        unit3_neg(back, J);
        push_branch(marcher, point, back, ParamDir2(-d.du, -d.dv), MARCH_BRANCH_ENTERING);
      }
    }
    intersection_end_point_release(end_point);
  }
}

// Step 4: where the view vector at the top (or bottom) point of the axis's tube section is
// perpendicular to the axis, the outline crosses itself on that circle of the torus.
void seed_crossings(TorusSectionMarchProblem *problem, SurfaceMarcher *marcher, bool below, bool above) {
  const TorusDef *torus = problem->torus;
  const UnitVector3 &A = torus->axis;
  const double a = torus->major_radius, b = torus->minor_radius, r = std::fabs(b);
  const double k = problem->view.curvature;
  if (!above && !below) return;
  const double e = above ? 1.0 : -1.0;
  const Point3 Dp = along_axis(torus->centre, A, e * r);
  Vector3 Vp;
  problem->view.view_vector(Vp, Dp);
  const double length = vec3_length(Vp);
  const double delta = length - a * k, tol = k * g_resolution;
  if (delta < -tol) return;
  UnitVector3 E, eA = A, Fp;
  vec3_normalise(E, Vp);
  if (e < 0.0) unit3_neg(eA, A);
  Vector3 cross;
  vec3_normalise(Fp, vec3_cross(cross, eA, E));
  const auto make_point = [&](const Point3 &P, const UnitVector3 &t1, const UnitVector3 &t2) {
    Param2 uv;
    torus->param_of_point(&uv, &P, nullptr);
    return torus_section_crossing_point(marcher, &P, &uv, &t1, nullptr, &t2, nullptr);
  };
  const auto unit_of = [](double p, const Vector3 &x, double q, const Vector3 &y) {
    Vector3 px, qy, sum;
    vec3_add(sum, vec3_scale(px, p, x), vec3_scale(qy, q, y));
    UnitVector3 out;
    return vec3_normalise(out, sum);
  };
  if (delta >= tol) {
    const double m = a * a * k / length, y = std::sqrt(a * a - m * m);
    Point3 G1, G2;
    Vector3 mE, yF;
    vec3_scale(mE, m, E);
    vec3_scale(yF, y, Fp);
    point3_add_vec(G1, Dp, mE);
    point3_add_vec(G2, G1, vec3_neg(cross, yF));
    point3_add_vec(G1, G1, yF);
    UnitVector3 t1 = unit_of(m, Fp, -y, E), t2 = unit_of(m, Fp, y, E);
    if (b < 0.0) {
      unit3_neg(t1, t1);
      unit3_neg(t2, t2);
    }
    Vector3 out1, out2;
    UnitVector3 radial1, radial2;
    vec3_normalise(radial1, point3_diff(out1, G1, Dp));
    vec3_normalise(radial2, point3_diff(out2, G2, Dp));
    MarchCurvePoint *first = make_point(G1, t1, radial1);
    MarchCurvePoint *second = make_point(G2, radial2, t2);
    for (MarchCurvePoint *point : {first, second}) {
      const int kept = point == first ? MARCH_BRANCH_ENTERING : MARCH_BRANCH_LEAVING;
      MarchPoint *branch = point->branches;
      for (int i = 0; i < 4; ++i, branch = branch->next_branch)
        if (branch->direction_code == kept) branch->line_state = MARCH_LINE_KEPT_AT_END;
    }
    return;
  }
  Point3 H;
  Vector3 aV;
  point3_add_vec(H, Dp, vec3_scale(aV, a, E));
  UnitVector3 t = Fp;
  if (b < 0.0) unit3_neg(t, t);
  MarchCurvePoint *point = make_point(H, t, t);
  if (e < 0.0) unit3_neg(t, t);
  MarchPoint *branch = point->branches;
  for (int i = 0; i < 4; ++i, branch = branch->next_branch)
    if (vec3_dot(branch->tangent, t) > 0.0) branch->line_state = MARCH_LINE_KEPT_AT_END;
}

SurfaceIntersection *plane_section_torus_marched(const TorusDef *torus, const SectionPlane *view, const Box3 *box,
                                                 bool below, bool above) {
  const UnitVector3 &A = torus->axis;
  const double a = torus->major_radius, r = std::fabs(torus->minor_radius);
  TorusSectionMarchProblem problem(torus, *view);
  SurfaceMarcher *marcher = new SurfaceMarcher(&problem);
  problem.quiet = 1;
  Vector3 g;
  view->view_vector(g, torus->centre);
  if (std::fabs(vec3_dot(g, A)) < view->curvature * r) {
    // The eye lies within the torus's slab: the torus point nearest to it starts a loop of the
    // outline that may touch no line.
    Point3 eye, foot;
    Vector3 offset;
    point3_add_vec(eye, torus->centre, vec3_scale(offset, 1.0 / view->curvature, g));
    Param2 uv;
    torus->project_point(&eye, &foot, nullptr, nullptr, nullptr, &uv);
    MarchCurvePoint *start = marcher->add_start_point(&foot, &uv, nullptr, MARCH_POINT_CUT_ONCE_0);
    if (start != nullptr) marcher->push_point(start->branches);
  }
  if (r + g_resolution > a) seed_apexes(&problem, marcher);
  if (a > 0.0) seed_crossings(&problem, marcher, below, above);
  return marcher_run(&problem, box);
}

}  // namespace

MarchCurvePoint *torus_section_crossing_point(SurfaceMarcher *marcher, const Point3 *P, const Param2 *uv,
                                              const UnitVector3 *t1, const ParamDir2 *d1, const UnitVector3 *t2,
                                              const ParamDir2 *d2) {
  const auto *torus = static_cast<const TorusDef *>(marcher->problem->sides[0].surface);
  auto *point = new MarchCurvePoint(P, uv, nullptr, MARCH_POINT_JUNCTION);
  UnitVector3 normal;
  torus->normal_at_point(&normal, P, uv);
  point->normals[0] = normal;
  const ParamDir2 dir1 = d1 != nullptr ? *d1 : torus_direction(torus, *t1, *uv);
  const ParamDir2 dir2 = d2 != nullptr ? *d2 : torus_direction(torus, *t2, *uv);
  UnitVector3 back1, back2;
  unit3_neg(back1, *t1);
  unit3_neg(back2, *t2);
  push_branch(marcher, point, *t1, dir1, MARCH_BRANCH_ENTERING);
  push_branch(marcher, point, back1, ParamDir2(-dir1.du, -dir1.dv), MARCH_BRANCH_ENTERING);
  push_branch(marcher, point, *t2, dir2, MARCH_BRANCH_LEAVING);
  push_branch(marcher, point, back2, ParamDir2(-dir2.du, -dir2.dv), MARCH_BRANCH_LEAVING);
  return point;
}

SurfaceIntersection *plane_section_torus(const TorusDef *torus, const SectionPlane *view, const Box3 *box,
                                         PlaneDef **plane) {
  if (plane != nullptr) *plane = nullptr;
  const UnitVector3 &A = torus->axis;
  const Point3 &C = torus->centre;
  const double a = torus->major_radius, r = std::fabs(torus->minor_radius);
  Vector3 g;
  view->view_vector(g, C);
  UnitVector3 g_unit;
  vec3_normalise(g_unit, g);
  Vector3 off_axis;
  if (vec3_length(vec3_cross(off_axis, g_unit, A)) < std::sqrt(SECTION_TORUS_AXIS_FACTOR * g_resolution / r))
    return along_axis_circles(torus, view, g, plane);
  const double rho = r + g_resolution > a ? r : a;
  const auto meets_axis_across = [&](double height) {
    Vector3 v;
    view->view_vector(v, along_axis(C, A, height));
    UnitVector3 unit;
    vec3_normalise(unit, v);
    return std::fabs(vec3_dot(unit, A)) * rho * SECTION_TORUS_ACROSS_FACTOR < g_resolution;
  };
  const bool below = meets_axis_across(-r), above = meets_axis_across(r);
  if (below && above) return across_axis_arcs(torus, g);
  return plane_section_torus_marched(torus, view, box, below, above);
}
