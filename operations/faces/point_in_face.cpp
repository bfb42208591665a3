#include "operations/faces/point_in_face.h"

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/entities/edge_geometry.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/spline_curve.h"
#include "geometry/spline/curve_on_surface_impl.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "model/objects/debug_list.h"
#include "model/topology/curve_entity.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "model/attributes/curve_surface_hit.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "curveint/area/face_area_integration.h"
#include "operations/faces/point_in_face_rays.h"
#include "operations/faces/surface_local_shape.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_point_in_face("trace_point_in_face");

namespace {

constexpr unsigned PIF_TRACE_LEVEL = 30;

bool tracing() { return trace_point_in_face.at(PIF_TRACE_LEVEL) && g_debug_file != nullptr; }

void trace_point(const char *label, const Point3 &p) {
  std::fprintf(g_debug_file, "%s", label);
  point3_debug_print(p, g_debug_file);
  std::fprintf(g_debug_file, "\n");
}

void trace_result(int code) { std::fprintf(g_debug_file, "point_in_face: result %d\n", code); }

using SurfaceDefHolder = std::unique_ptr<SurfaceDef>;

SurfaceDefHolder face_definition(const Face *face, const Transform *t) {
  return SurfaceDefHolder(face->surface->transformed_definition(t, face->sense() == 1 ? 1 : 0));
}

// The test of the definition's kind against the loops from first_loop.
int point_in_face_by_kind(const Point3 *point, Loop *first_loop, const Transform *t,
                          const SurfaceDef *surface, const Param2 *hint, int all_loops) {
  switch (surface->kind()) {
    case SURF_PLANE:
      return point_in_face_plane(point, first_loop, t, static_cast<const PlaneDef *>(surface),
                                 all_loops);
    case SURF_CONE:
      return point_in_face_cone(point, first_loop, t, static_cast<const ConeDef *>(surface),
                                all_loops);
    case SURF_SPHERE:
      return point_in_face_sphere(point, first_loop, t, static_cast<const SphereDef *>(surface),
                                  all_loops);
    case SURF_TORUS:
      return point_in_face_torus(point, first_loop, t, static_cast<const TorusDef *>(surface),
                                 all_loops);
    case SURF_SPLINE: {
      Param2 uv;
      surface->param_of_point(&uv, point, hint);
      return point_in_face_spline(&uv, first_loop, t, surface, all_loops);
    }
    default:
      raise_error(MSG_POINT_IN_FACE_KIND_UNSUPPORTED);
  }
}

// Where the loop's shape puts a point outside the box the shape is measured in, or PIF_UNDECIDED
// when the full test must run; s is the point's position along the shape's direction and range
// the box's extent along it.
int shape_answer_outside_box(int type, double s, const Interval &range) {
  if (type == SHAPE_FINITE) return PIF_OUTSIDE;
  if (type == SHAPE_OUTER) return PIF_INSIDE;
  if (type == SHAPE_AROUND) {
    if (s < range.low) return PIF_INSIDE;
    if (s > range.high) return PIF_OUTSIDE;
  }
  return PIF_UNDECIDED;
}

// The share of the face box's squared diagonal to which a plane face's area is measured: enough to
// tell a face that encloses area from one whose loops are all holes.
constexpr double PIF_AREA_SIGN_FRACTION = 1.0e-3;

// Whether the face box bounds the face: not so for a plane face whose loops enclose no area (only
// holes, or isolated vertices), which covers the plane beyond them.
bool face_box_bounds_face(Face *face, const Box3 &box) {
  if (face->surface == nullptr) return true;
  const SurfaceDefHolder own = face_definition(face, nullptr);
  if (own->kind() != SURF_PLANE) return true;
  const Vector3 diagonal(box.x.high - box.x.low, box.y.high - box.y.low, box.z.high - box.z.low);
  const double tolerance = PIF_AREA_SIGN_FRACTION * vec3_dot(diagonal, diagonal);
  AreaMoments moments;
  double error = 0.0;
  face_area_plane(&moments, face, static_cast<const PlaneDef *>(own.get()), tolerance, &error, nullptr,
                  nullptr, nullptr);
  return moments.m[0] > tolerance;
}

}  // namespace

int point_in_face(const Point3 *point, Face *face, const Transform *t, const Param2 *hint) {
  if (tracing()) {
    std::fprintf(g_debug_file, "point_in_face: face %p transform %p\n", static_cast<void *>(face),
                 static_cast<const void *>(t));
    trace_point("point_in_face: point ", *point);
  }
  int code = PIF_INSIDE;
  if (face->first_loop != nullptr) {
    Box3 box;
    face_box(&box, face, t);
    if (!box.contains_point(*point) && face_box_bounds_face(face, box)) {
      if (tracing()) std::fprintf(g_debug_file, "point_in_face: point outside the face box\n");
      code = PIF_OUTSIDE;
    } else if (face->surface != nullptr) {
      SurfaceDefHolder surface = face_definition(face, t);
      code = point_in_face_by_kind(point, face->first_loop, t, surface.get(), hint, 1);
    }
  }
  if (tracing()) trace_result(code);
  return code;
}

int point_in_loop(const Point3 *point, Loop *loop, const Transform *t,
                  const SurfaceLocalShape *shape, const Param2 *hint) {
  const Face *face = loop->face;
  if (face == nullptr || face->surface == nullptr) return PIF_INSIDE;
  SurfaceDefHolder surface;
  if (shape != nullptr && shape->type != SHAPE_UNCLASSIFIED) {
    if (shape->box_valid != 0) {
      surface = face_definition(face, t);
      Param2 uv;
      surface->param_of_point(&uv, point, hint);
      if (!shape->box.contains_param(uv)) {
        const ParamDir2 d(shape->direction.x, shape->direction.y);
        Interval range;
        param_box_range_along(range, d, shape->box);
        const int code = shape_answer_outside_box(shape->type, uv.u * d.du + uv.v * d.dv, range);
        if (code != PIF_UNDECIDED) return code;
      }
    } else {
      Box3 box;
      loop_box(&box, loop, t);
      if (!box.contains_point(*point)) {
        const UnitVector3 d(shape->direction);
        Interval range;
        box3_range_along(range, d, box);
        const int code = shape_answer_outside_box(shape->type, point3_dot_unit(*point, d), range);
        if (code != PIF_UNDECIDED) return code;
      }
    }
  }
  if (surface == nullptr) surface = face_definition(face, t);
  return point_in_face_by_kind(point, loop, t, surface.get(), hint, 0);
}

int point_in_face_plane(const Point3 *point, Loop *first_loop, const Transform *t,
                        const PlaneDef *plane, int all_loops) {
  // Point loops and other curve-less half-edges give no sample; a later loop may.
  bool sampled = false;
  Point3 nearest(0.0, 0.0, 0.0);
  double nearest_sq = 0.0;
  for (Loop *loop = first_loop; loop != nullptr && !sampled;
       loop = all_loops != 0 ? loop->next : nullptr) {
    HalfEdge *const first = loop->first_half_edge;
    HalfEdge *half_edge = first;
    do {
      Edge *edge = half_edge->edge;
      if (edge->curve != nullptr) {
        Interval range;
        edge->param_range(&range);
        for (int i = 1; i <= 3; ++i) {
          Point3 sample;
          edge_point_at(&sample, edge, range.low + (range.high - range.low) * i * PIF_SAMPLE_FRACTION,
                        t);
          Vector3 gap;
          point3_diff(gap, sample, *point);
          const double sq = vec3_dot(gap, gap);
          if (!sampled || sq < nearest_sq) {
            sampled = true;
            nearest = sample;
            nearest_sq = sq;
          }
        }
      }
      half_edge = half_edge->next;
    } while (half_edge != nullptr && half_edge != first);
  }
  if (!sampled) return PIF_INSIDE;
  return point_in_face_plane_ray(point, &nearest, first_loop, t, plane, all_loops);
}

int point_in_face_plane_ray(const Point3 *point, const Point3 *nearest, Loop *first_loop,
                            const Transform *t, const PlaneDef *plane, int all_loops) {
  Vector3 d;
  point3_diff(d, *nearest, *point);
  if (vec3_length(d) < g_resolution) return PIF_ON_BOUNDARY;
  const UnitVector3 direction(d);
  // The plane through the ray perpendicular to the face.
  Vector3 across;
  vec3_cross(across, d, plane->normal);
  const Vector3 normal = UnitVector3(across);
  const PlaneDef cutter(point, &normal);
  const PifCrossings crossings(first_loop, all_loops, t, &cutter,
                               new LineDef(point, &direction, PIF_RAY_SCALE), nullptr, nullptr,
                               Box3(*point, *nearest));
  // The ray starts at the point (parameter 0, unit speed). An edge along the ray through the
  // point gives crossings at its ends, one of them behind the point.
  if (pif_along_boundary(crossings.first(), 0.0, g_resolution, false)) return PIF_ON_BOUNDARY;
  const CurveSurfaceHit *hit = crossings.first();
  while (hit != nullptr && hit->param < -g_resolution) hit = hit->next;
  return pif_hit_verdict(hit, *point);
}

namespace {

// The surface parameter of p taken near guess, across the seams of a periodic surface.
Param2 spline_param_near(const SurfaceDef *surface, const Point3 &p, const Param2 &guess) {
  Param2 uv;
  surface->param_of_point(&uv, &p, &guess);
  if (surface->is_periodic_u() != 0) {
    const double period = surface->period_u();
    uv.u += period * std::round((guess.u - uv.u) / period);
  }
  if (surface->is_periodic_v() != 0) {
    const double period = surface->period_v();
    uv.v += period * std::round((guess.v - uv.v) / period);
  }
  return uv;
}

// The spline face's boundary as edges of a plane face z = 0 over its parameter plane: made with
// the ordinary constructors and lost in the order the objects hang together on every way out.
class ParamPlaneImage {
 public:
  ParamPlaneImage() = default;
  ParamPlaneImage(const ParamPlaneImage &) = delete;
  ParamPlaneImage &operator=(const ParamPlaneImage &) = delete;
  ~ParamPlaneImage() {
    if (face_ != nullptr) face_->lose();
    for (Loop *loop : loops_) loop->lose();
    for (HalfEdge *half_edge : half_edges_) {
      Edge *edge = half_edge->edge;
      half_edge->lose();
      edge->lose();
    }
    for (Vertex *vertex : vertices_) vertex->lose();
  }

  Vertex *vertex_at(const Param2 &uv) {
    vertices_.push_back(new Vertex(new PointEntity(uv.u, uv.v, 0.0)));
    return vertices_.back();
  }
  HalfEdge *half_edge(Vertex *start, Vertex *end, const SplineCurveDef &curve,
                      HalfEdge *previous) {
    Edge *edge = new Edge(start, end, new SplineCurve(&curve), 0);
    half_edges_.push_back(new HalfEdge(edge, 0, previous, nullptr));
    return half_edges_.back();
  }
  Loop *loop(HalfEdge *first) {
    Loop *front = loops_.empty() ? nullptr : loops_.back();
    loops_.push_back(new Loop(first, front));
    return loops_.back();
  }
  Loop *first_loop() const { return loops_.empty() ? nullptr : loops_.back(); }
  Face *face(int reversed) {
    const Point3 root(0.0, 0.0, 0.0);
    const UnitVector3 normal = g_z_axis;
    PlaneSurface *plane = new PlaneSurface(&root, &normal);
    if (reversed != 0) plane->definition_for_update()->reverse();
    face_ = new Face(first_loop(), nullptr, plane, 0);
    return face_;
  }

 private:
  Face *face_ = nullptr;
  std::vector<Loop *> loops_;
  std::vector<HalfEdge *> half_edges_;
  std::vector<Vertex *> vertices_;
};

// The piece of half_edge's parameter curve between its parameters t0 and t1, cut at the surface
// parameters of its vertices (start, end) and moved to start at *previous_end when one is given;
// 37001 when nothing is left of it.
ParamCurveDef cut_param_curve(const HalfEdge *half_edge, const Transform *t,
                              const SurfaceDef *surface, double t0, double t1,
                              const Param2 *previous_end, Param2 *start, Param2 *end) {
  if (half_edge->param_curve == nullptr) raise_error(MSG_SPLINE_FACE_TRIM_FAILED);
  ParamCurveDef curve;
  half_edge->param_curve->definition(&curve);
  if (curve.implementation() == nullptr) raise_error(MSG_SPLINE_FACE_TRIM_FAILED);
  const auto move_start = [previous_end](ParamCurveDef *moved, const Param2 &from) {
    const ParamVec2 shift(previous_end->u - from.u, previous_end->v - from.v);
    ParamCurveDef shifted;
    moved->shifted(&shifted, &shift);
    *moved = shifted;
  };
  Point3 start_point, end_point;
  half_edge_start_point(&start_point, half_edge, t);
  half_edge_end_point(&end_point, half_edge, t);
  Param2 on_curve;
  *start = spline_param_near(surface, start_point, *curve.uv_at(&on_curve, t0));
  if (previous_end != nullptr) {
    move_start(&curve, *start);
    *start = *previous_end;
  }
  *end = spline_param_near(surface, end_point, *curve.uv_at(&on_curve, t1));
  ParamCurveDef working(curve);
  const std::unique_ptr<ParamCurveDef> before(working.split_at(t0, start));
  if (before == nullptr || working.implementation() == nullptr) {
    raise_error(MSG_SPLINE_FACE_TRIM_FAILED);
  }
  std::unique_ptr<ParamCurveDef> piece(working.split_at(t1, end));
  if (piece == nullptr || piece->implementation() == nullptr) {
    raise_error(MSG_SPLINE_FACE_TRIM_FAILED);
  }
  // The cut may land a whole period away from where the piece was moved to.
  if (previous_end != nullptr) move_start(piece.get(), *piece->uv_at(&on_curve, t0));
  return *piece;
}

}  // namespace

int point_in_face_spline(const Param2 *uv, Loop *first_loop, const Transform *t,
                         const SurfaceDef *surface, int all_loops) {
  ParamPlaneImage image;
  for (Loop *loop = first_loop; loop != nullptr; loop = all_loops != 0 ? loop->next : nullptr) {
    HalfEdge *const first = loop->first_half_edge;
    HalfEdge *half_edge = first;
    HalfEdge *previous_new = nullptr;
    HalfEdge *first_new = nullptr;
    Vertex *first_vertex = nullptr;
    Vertex *previous_vertex = nullptr;
    Param2 previous_end(0.0, 0.0);
    do {
      Edge *edge = half_edge->edge;
      HalfEdge *const next = half_edge->next;
      if (edge->curve == nullptr && edge->start_vertex == edge->end_vertex) {
        // A pole: the point on it is on the boundary.
        Point3 at_uv;
        loop->face->surface->definition()->point_at_param(&at_uv, uv);
        Point3 pole;
        edge_start_point(&pole, edge, nullptr);
        Vector3 gap;
        if (vec3_length(point3_diff(gap, at_uv, pole)) < g_resolution) return PIF_ON_BOUNDARY;
      } else {
        double t0 = 0.0, t1 = 0.0;
        edge->start_param(&t0);
        edge->end_param(&t1);
        if (half_edge->sense == 1) {
          const double start_param = t0;
          t0 = -t1;
          t1 = -start_param;
        }
        Param2 start, end;
        const ParamCurveDef piece =
            cut_param_curve(half_edge, t, surface, t0, t1,
                            first_new == nullptr ? nullptr : &previous_end, &start, &end);
        const std::unique_ptr<CurveDef> curve(
            edge->curve->transformed_definition(nullptr, half_edge->sense != edge->sense ? 1 : 0));
        const SplineCurveDef on_surface(new CurveOnSurfaceImpl(curve.get(), &piece));
        if (first_vertex == nullptr) first_vertex = previous_vertex = image.vertex_at(start);
        const bool last = next == nullptr || next == first;
        Vertex *end_vertex = last ? first_vertex : image.vertex_at(end);
        previous_new = image.half_edge(previous_vertex, end_vertex, on_surface, previous_new);
        if (first_new == nullptr) first_new = previous_new;
        previous_vertex = end_vertex;
        previous_end = end;
      }
      half_edge = next;
    } while (half_edge != nullptr && half_edge != first);
    if (first_new == nullptr) continue;
    if (half_edge == first) {
      previous_new->set_next(first_new);
      first_new->set_previous(previous_new);
    }
    image.loop(first_new);
  }
  if (image.first_loop() == nullptr) return PIF_INSIDE;

  Face *face = image.face(surface->kind() == SURF_SPLINE &&
                                  static_cast<const SplineSurfaceDef *>(surface)->is_reversed()
                              ? 1
                              : 0);
  // A point a whole period away is the same point of the surface: bring it into the image.
  Point3 point(uv->u, uv->v, 0.0);
  if (surface->is_periodic_u() != 0 || surface->is_periodic_v() != 0) {
    Box3 box;
    face_box(&box, face, nullptr);
    const auto bring_into = [](double *value, const Interval &range, double period) {
      if (period <= 0.0) return;
      while (*value < range.low) *value += period;
      while (*value > range.high) *value -= period;
    };
    if (surface->is_periodic_u() != 0) bring_into(&point.x, box.x, surface->period_u());
    if (surface->is_periodic_v() != 0) bring_into(&point.y, box.y, surface->period_v());
  }
  if (tracing()) {
    trace_point("point_in_face_spline: parameter point ", point);
    debug_print_graph(face, g_debug_file);
  }
  const PlaneDef *plane = static_cast<const PlaneDef *>(face->surface->definition());
  return point_in_face_plane(&point, image.first_loop(), nullptr, plane, all_loops);
}
