// The plane-cone intersection in closed form: lines through the apex, a touching point at it, a
// closed ellipse, or the box-bounded piece of an open branch as exact conic arcs.
#include <cmath>

#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "surfint/pair_curve_hits/csi_hit_list.h"
#include "surfint/point_lists/ssi_cone_sections.h"
#include "surfint/records/ssi_pair_routines.h"
#include "surfint/records/ssi_record_list.h"
#include "surfint/records/ssi_trim_results.h"

namespace {

constexpr unsigned TRACE_CASES = 30;

// With nearly parallel tangents the tangents' meeting point is far and ill-defined; it is then
// moved along the tangents by this fraction of the chord's length, weighted by how lopsided the
// chord lies between the two tangents.
constexpr double PARALLEL_TANGENT_FACTOR = 0.5;
// The shoulder fraction of a parabola, taken when the shoulder point cannot be found.
constexpr double PARABOLA_SHOULDER = 0.5;

bool tracing() { return trace_surface_intersection.at(TRACE_CASES) && g_debug_file != nullptr; }

void trace_line(const char *text) {
  if (tracing()) std::fprintf(g_debug_file, "plane-cone: %s\n", text);
}

// The owner of an arc's spline, which an error raised part-way would strand.
struct Arc {
  SplineCurveData *data = nullptr;
  Arc() = default;
  explicit Arc(SplineCurveData *d) : data(d) {}
  Arc(const Arc &) = delete;
  Arc &operator=(const Arc &) = delete;
  ~Arc() { spl_host_curve_holder_destroy(&data); }
  SplineCurveData *release() {
    SplineCurveData *d = data;
    data = nullptr;
    return d;
  }
};

// A section point with the direction of the caller's nA x nB there.
struct SectionPoint {
  Point3 at;
  UnitVector3 tangent;
};

SectionPoint section_point(const Point3 &at, const PlaneDef *plane, const ConeDef *cone, int swapped) {
  SectionPoint p{at, UnitVector3()};
  ssi_tangent_direction(&p.tangent, &at, plane, cone, 0, 0);
  if (swapped) unit3_neg(p.tangent, p.tangent);
  return p;
}

// The curve of an arc from p to q, or, for a straight one, the line through the chord's midpoint
// along it.
CurveDef *arc_curve(Arc &arc, const Point3 &p, const Point3 &q) {
  if (arc.data != nullptr) return new SplineCurveDef(arc.release(), 0.0, nullptr, nullptr, nullptr, nullptr);
  Point3 mid;
  point3_interpolate(mid, 0.5, p, q);
  Vector3 chord;
  UnitVector3 direction;
  vec3_normalise(direction, point3_diff(chord, q, p));
  return new LineDef(&mid, &direction, 1.0);
}

// Orders two section points so that the second lies ahead of the first along its direction.
bool order_pair(SectionPoint &p, SectionPoint &q) {
  Vector3 ahead;
  if (vec3_dot(point3_diff(ahead, q.at, p.at), p.tangent) >= 0.0) return false;
  const SectionPoint first = p;
  p = q;
  q = first;
  return true;
}

// Case 1: the plane through the apex, or a cylinder's plane along its axis.
SurfaceIntersection *through_apex(const PlaneDef *plane, const ConeDef *cone, int swapped, const Box3 *box) {
  trace_line("through the apex");
  const EllipseDef &base = cone->base;
  const double s = cone->sin_half_angle, c = cone->cos_half_angle;
  const double r = vec3_length(base.major_axis);
  const UnitVector3 &n = plane->normal;
  CurveBounds bounds(&base, nullptr, nullptr);
  CsiHitList hits(g_csi_ellipse_plane(&base, plane, &bounds, nullptr));
  const bool cylinder = std::fabs(s) < g_direction_tolerance;
  const int plane_code = c < 0.0 ? REL_BEHIND : REL_IN_FRONT;
  Vector3 to_root;
  const double centre_offset = vec3_dot(point3_diff(to_root, base.centre, plane->root), n);
  if (hits.head == nullptr) {
    if (cylinder) return nullptr;
    Point3 apex;
    cone->apex(&apex);
    if (!Box3::contains_point(box, apex)) return nullptr;
    Vector3 to_centre;
    const int cone_code = vec3_dot(point3_diff(to_centre, base.centre, apex), n) >= 0.0 ? REL_IN_FRONT : REL_BEHIND;
    return swapped ? ssi_touching_point_record(apex, SSI_ORDINARY, cone_code, plane_code)
                   : ssi_touching_point_record(apex, SSI_ORDINARY, plane_code, cone_code);
  }
  SsiRecordList records;
  IntersectionEndPoint *apex_point = nullptr;
  if (!cylinder) {
    Point3 apex;
    apex_point = new IntersectionEndPoint(*cone->apex(&apex));
  }
  for (const IntersectionPoint *hit = hits.head; hit != nullptr; hit = hit->next) {
    // The ruling through the hit, turned to run along the caller's nA x nB.
    Vector3 L, along;
    point3_diff(L, hit->position, base.centre);
    vec3_scale_in_place(L, s);
    vec3_add_in_place(L, vec3_scale(along, r * c, base.normal));
    const int before = hit->relation_before;
    if ((before == CS_INSIDE && !swapped) || (before == CS_OUTSIDE && swapped)) vec3_neg(L, L);
    UnitVector3 direction;
    vec3_normalise(direction, L);
    auto *line = new LineDef(&hit->position, &direction, 1.0);
    SurfaceIntersection *record = new SurfaceIntersection(line, nullptr, nullptr, nullptr);
    records.push_front(record);
    if (apex_point != nullptr) {
      const double t = line->param_of_point(&apex_point->position, nullptr);
      if (t < 0.0) {
        record->start = apex_point;
        record->start_param = t;
      } else {
        record->end = apex_point;
        record->end_param = t;
      }
      ++apex_point->use_count;
    }
    if (before != CS_INSIDE && before != CS_OUTSIDE) {
      // The plane touches the cone along this ruling.
      record->kind = (c < 0.0) == (centre_offset < 0.0) ? SSI_OPPOSITE_NORMALS : SSI_SAME_NORMALS;
      const int cone_code = before == CS_TOUCH_INSIDE ? REL_BEHIND : REL_IN_FRONT;
      const int code_a = swapped ? cone_code : plane_code, code_b = swapped ? plane_code : cone_code;
      ssi_set_relation_codes(record, code_a, code_b);
      record->contact_surface = ssi_contact_plane(hit->position, direction, n);
      const int cone_contact = record->kind == SSI_SAME_NORMALS ? 1 : 2;
      record->contact_codes[0] = swapped ? cone_contact : 1;
      record->contact_codes[1] = swapped ? 1 : cone_contact;
    }
  }
  return ssi_trim_results(records.release(), box);
}

// The point after the first of a hit list, or the first again when it is alone.
const IntersectionPoint *second_or_first(const CsiHitList &list) {
  return list.head->next != nullptr ? list.head->next : list.head;
}

// Both end sections are crossed: one or two pieces between them.
SurfaceIntersection *between_end_sections(const PlaneDef *plane, const ConeDef *cone, int swapped,
                                          const CsiHitList &low, const CsiHitList &high) {
  trace_line("branch across both end sections");
  SectionPoint pA = section_point(low.head->position, plane, cone, swapped);
  SectionPoint pB = section_point(high.head->position, plane, cone, swapped);
  const bool exchanged = order_pair(pA, pB);
  Arc arc1(ssi_cone_section_arc(&pA.at, &pA.tangent, &pB.at, &pB.tangent, cone));
  SectionPoint qA = section_point(second_or_first(low)->position, plane, cone, swapped);
  SectionPoint qB = section_point(second_or_first(high)->position, plane, cone, swapped);
  order_pair(qA, qB);
  Arc arc2(ssi_cone_section_arc(&qA.at, &qA.tangent, &qB.at, &qB.tangent, cone));
  SsiRecordList records;
  const int low_count = low.count(), high_count = high.count();
  if (low_count == 1 || high_count == 1) {
    // The branch touches one end section: the two arcs meet there and make one curve.
    const bool arc1_first = low_count == 1 ? exchanged : !exchanged;
    SplineCurveData *first = arc1_first ? arc1.release() : arc2.release();
    SplineCurveData *second = arc1_first ? arc2.release() : arc1.release();
    Arc joined(SplineCurveData::append(first, second));
    const Point3 &from = arc1_first ? pA.at : qA.at, &to = arc1_first ? qB.at : pB.at;
    records.push_front(new SurfaceIntersection(arc_curve(joined, from, to), nullptr, nullptr, nullptr));
    return records.release();
  }
  records.push_front(new SurfaceIntersection(arc_curve(arc2, qA.at, qB.at), nullptr, nullptr, nullptr));
  records.push_front(new SurfaceIntersection(arc_curve(arc1, pA.at, pB.at), nullptr, nullptr, nullptr));
  return records.release();
}

// One end section is crossed twice: the branch enters and leaves through it.
SurfaceIntersection *through_one_end_section(const PlaneDef *plane, const ConeDef *cone, int swapped,
                                             const CsiHitList &hits, bool low_end, bool flat) {
  trace_line("branch through one end section");
  const UnitVector3 &a = cone->base.normal;
  SectionPoint p1 = section_point(hits.head->position, plane, cone, swapped);
  SectionPoint p2 = section_point(hits.head->next->position, plane, cone, swapped);
  const double rise = vec3_dot(p1.tangent, a);
  const bool exchange = flat ? ((rise >= 0.0) != (cone->cos_half_angle < 0.0)) != (cone->sin_half_angle < 0.0)
                             : (rise < 0.0) == low_end;
  if (exchange) {
    const SectionPoint first = p1;
    p1 = p2;
    p2 = first;
  }
  // p1 is now where the curve enters the slab between the end sections.
  Vector3 d;
  point3_diff(d, p2.at, p1.at);
  SsiRecordList records;
  if (vec3_dot(p1.tangent, d) >= 0.0 && vec3_dot(p2.tangent, d) >= 0.0) {
    Arc arc(ssi_cone_section_arc(&p1.at, &p1.tangent, &p2.at, &p2.tangent, cone));
    records.push_front(new SurfaceIntersection(arc_curve(arc, p1.at, p2.at), nullptr, nullptr, nullptr));
    return records.release();
  }
  // The branch turns between the points: split it where the ray from the chord's midpoint
  // between the two tangents meets the cone.
  trace_line("branch turns between its end points");
  Point3 mid;
  point3_interpolate(mid, 0.5, p1.at, p2.at);
  Vector3 between;
  vec3_sub(between, p1.tangent, p2.tangent);
  vec3_scale_in_place(between, 0.5);
  UnitVector3 direction;
  vec3_normalise(direction, between);
  const LineDef ray(&mid, &direction, 1.0);
  CurveBounds from_mid(&mid, 0.0, nullptr, 0.0);
  CsiHitList turn(g_csi_intersect(&ray, cone, &from_mid, nullptr));
  if (turn.head == nullptr) raise_error(MSG_SSI_STEP_SEARCH_FAILED);
  const SectionPoint X = section_point(turn.head->position, plane, cone, swapped);
  Arc before(ssi_cone_section_arc(&p1.at, &p1.tangent, &X.at, &X.tangent, cone));
  Arc after(ssi_cone_section_arc(&X.at, &X.tangent, &p2.at, &p2.tangent, cone));
  SplineCurveData *first = before.release();
  Arc joined(SplineCurveData::append(first, after.release()));
  records.push_front(new SurfaceIntersection(arc_curve(joined, p1.at, p2.at), nullptr, nullptr, nullptr));
  return records.release();
}

// The meetings of the cutting plane with the plane across the axis at height h along it.
IntersectionPoint *end_section_hits(const PlaneDef *plane, const ConeDef *cone, double h) {
  const EllipseDef &base = cone->base;
  Point3 at;
  Vector3 shift;
  point3_add_vec(at, base.centre, vec3_scale(shift, h - point3_dot_unit(base.centre, base.normal), base.normal));
  const Vector3 axis = base.normal;
  const PlaneDef across(&at, &axis);
  SsiRecordList line;
  line.head = ssi_plane_plane(plane, &across, nullptr);
  if (line.head == nullptr || line.head->curve == nullptr) return nullptr;
  CurveBounds whole(nullptr, 0.0, nullptr, 0.0);
  return g_csi_intersect(line.head->curve, cone, &whole, nullptr);
}

// Case 2 without an ellipse: the open branch inside the box's extent along the axis.
SurfaceIntersection *open_branch(const PlaneDef *plane, const ConeDef *cone, int swapped, const Box3 *box) {
  const UnitVector3 &a = cone->base.normal;
  const bool flat = std::fabs(cone->cos_half_angle) < SSI_FLAT_CONE_THRESHOLD;
  CsiHitList low, high;
  if (flat) {
    // Planes across the axis hardly bound a flat cone's section: its cross-section around the
    // box does.
    EllipseDef end;
    ssi_flat_cone_box_circle(&end, cone, box, 0.0);
    CurveBounds whole(&end, nullptr, nullptr);
    high.head = g_csi_ellipse_plane(&end, plane, &whole, nullptr);
  } else {
    Interval range;
    box3_range_along(range, a, *box);
    if (!(range.length() > g_resolution)) return nullptr;
    low.head = end_section_hits(plane, cone, range.low);
    high.head = end_section_hits(plane, cone, range.high);
  }
  const int low_count = low.count(), high_count = high.count();
  if (low_count < 2 && high_count < 2) return nullptr;
  SurfaceIntersection *list = low_count > 0 && high_count > 0
                                  ? between_end_sections(plane, cone, swapped, low, high)
                                  : through_one_end_section(plane, cone, swapped, low_count >= 2 ? low : high,
                                                            low_count >= 2, flat);
  return ssi_trim_results(list, box);
}

}  // namespace

SurfaceIntersection *ssi_plane_cone(const PlaneDef *plane, const ConeDef *cone, int swapped, const Box3 *box) {
  const EllipseDef &base = cone->base;
  const UnitVector3 &n = plane->normal;
  const double s = cone->sin_half_angle, c = cone->cos_half_angle;
  Vector3 to_root;
  double P = vec3_dot(point3_diff(to_root, base.centre, plane->root), n) * s;
  double Q = vec3_length(base.major_axis) * vec3_dot(base.normal, n) * c;
  // P - Q is s times the apex's signed distance from the plane, or for a cylinder its tilt.
  if (std::fabs(P - Q) < g_resolution) return through_apex(plane, cone, swapped, box);
  if (Q < 0.0) {
    P = -P;
    Q = -Q;
  }
  if (Q > P) {
    if (EllipseDef *ellipse = ssi_cone_section_ellipse(cone, plane)) {
      trace_line("closed section");
      if ((c < 0.0) != (swapped != 0)) ellipse->reverse();
      return ssi_trim_results(new SurfaceIntersection(ellipse, nullptr, nullptr, nullptr), box);
    }
  }
  if (box == nullptr) return nullptr;
  return open_branch(plane, cone, swapped, box);
}

SplineCurveData *ssi_cone_section_arc(const Point3 *p0, const UnitVector3 *t0, const Point3 *p1,
                                      const UnitVector3 *t1, const ConeDef *cone) {
  if (tracing()) {
    std::fprintf(g_debug_file, "cone section arc ");
    point3_debug_print(*p0, g_debug_file);
    vec3_debug_print(*t0, g_debug_file);
    std::fprintf(g_debug_file, " to ");
    point3_debug_print(*p1, g_debug_file);
    vec3_debug_print(*t1, g_debug_file);
    std::fprintf(g_debug_file, "\n");
  }
  Vector3 d, c0, c1;
  point3_diff(d, *p1, *p0);
  const double off0 = vec3_length(vec3_cross(c0, d, *t0)), off1 = vec3_length(vec3_cross(c1, d, *t1));
  if (off0 < g_resolution && off1 < g_resolution) return nullptr;
  Point3 m;
  point3_interpolate(m, 0.5, *p0, *p1);
  const double g = vec3_dot(*t0, *t1);
  const double d0 = vec3_dot(d, *t0), d1 = vec3_dot(d, *t1);
  Vector3 e, part;
  vec3_sub(e, vec3_scale(e, d0, *t0), vec3_scale(part, d1, *t1));
  vec3_div_in_place(e, 2.0 * (1.0 + g));
  if (vec3_length(e) < g_resolution) return nullptr;
  double tau;
  if (1.0 - g > g_direction_tolerance) {
    tau = 0.5 * (d0 - d1) * g / ((1.0 + g) * (1.0 - g));
  } else {
    tau = vec3_length(d) * (off1 - off0) / (off1 + off0) * PARALLEL_TANGENT_FACTOR;
  }
  // X, where the two tangents meet.
  Point3 X;
  Vector3 sum;
  point3_add_vec(X, m, e);
  point3_add_vec_in_place(X, vec3_scale_in_place(vec3_add(sum, *t0, *t1), tau));
  if (tracing()) {
    std::fprintf(g_debug_file, "tangents meet at ");
    point3_debug_print(X, g_debug_file);
    std::fprintf(g_debug_file, "\n");
  }
  Vector3 rise, off;
  UnitVector3 chord;
  vec3_normalise(chord, d);
  point3_diff(rise, X, m);
  if (vec3_length(vec3_cross(off, rise, chord)) < g_resolution) return nullptr;
  // The shoulder: where the line from the chord's midpoint towards X meets the cone.
  double shoulder = PARABOLA_SHOULDER;
  const double height = vec3_length(rise);
  if (height > g_resolution) {
    UnitVector3 up;
    vec3_normalise(up, rise);
    const LineDef line(&m, &up, 1.0);
    CurveBounds whole(nullptr, 0.0, nullptr, 0.0);
    const Box3 span(m, X);
    CsiHitList hits(g_csi_intersect(&line, cone, &whole, &span));
    const int count = hits.count();
    if (count == 1) {
      shoulder = hits.head->parameter / height;
    } else if (count == 0 && std::fabs(cone->cos_half_angle) >= SSI_FLAT_CONE_THRESHOLD) {
      raise_error(MSG_SSI_CHORD_MISSES_CONE);
    }
  }
  if (tracing()) std::fprintf(g_debug_file, "shoulder %.14g\n", shoulder);
  return SplineCurveData::make_arc(p0, &X, p1, shoulder, 0.0, nullptr);
}
