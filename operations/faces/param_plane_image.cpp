// The spline face's boundary as the loops of a plane face over its parameter plane, and the
// images kept from one point-in-face call to the next while the model stands.
#include "operations/faces/param_plane_image.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/spline_curve.h"
#include "geometry/spline/curve_on_surface_impl.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/plane_def.h"
#include "model/objects/change_step.h"
#include "model/objects/model_change_count.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/vertex.h"
#include "operations/faces/point_in_face.h"
#include "model/objects/debug_list.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/box3.h"
#include "runtime/values/transform.h"

namespace {

constexpr unsigned PIF_TRACE_LEVEL = 30;

bool tracing() { return trace_point_in_face.at(PIF_TRACE_LEVEL) && g_debug_file != nullptr; }

// Change logging held off while an image's objects are made, read or lost, and restored after.
class ImageLoggingOff {
 public:
  ImageLoggingOff() : before_(g_change_logging_on) { set_change_logging(0); }
  ~ImageLoggingOff() { set_change_logging(before_); }
  ImageLoggingOff(const ImageLoggingOff &) = delete;
  ImageLoggingOff &operator=(const ImageLoggingOff &) = delete;

 private:
  int before_;
};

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

ParamPlaneImage::~ParamPlaneImage() {
  // Lost in the order the objects hang together.
  const ImageLoggingOff logging_off;
  if (face_ != nullptr) face_->lose();
  for (Loop *loop : loops_) loop->lose();
  for (HalfEdge *half_edge : half_edges_) {
    Edge *edge = half_edge->edge;
    half_edge->lose();
    edge->lose();
  }
  for (Vertex *vertex : vertices_) vertex->lose();
}

Vertex *ParamPlaneImage::vertex_at(const Param2 &uv) {
  vertices_.push_back(new Vertex(new PointEntity(uv.u, uv.v, 0.0)));
  return vertices_.back();
}

HalfEdge *ParamPlaneImage::half_edge(Vertex *start, Vertex *end, const SplineCurveDef &curve, HalfEdge *previous) {
  Edge *edge = new Edge(start, end, new SplineCurve(&curve), 0);
  half_edges_.push_back(new HalfEdge(edge, 0, previous, nullptr));
  return half_edges_.back();
}

Loop *ParamPlaneImage::loop(HalfEdge *first) {
  Loop *front = loops_.empty() ? nullptr : loops_.back();
  loops_.push_back(new Loop(first, front));
  return loops_.back();
}

Face *ParamPlaneImage::make_face(int reversed) {
  const Point3 root(0.0, 0.0, 0.0);
  const UnitVector3 normal = g_z_axis;
  PlaneSurface *plane = new PlaneSurface(&root, &normal);
  if (reversed != 0) plane->definition_for_update()->reverse();
  face_ = new Face(first_loop(), nullptr, plane, 0);
  return face_;
}

std::unique_ptr<ParamPlaneImage> ParamPlaneImage::build(Loop *first_loop, const Transform *t,
                                                        const SurfaceDef *surface, int all_loops) {
  const ImageLoggingOff logging_off;
  std::unique_ptr<ParamPlaneImage> image(new ParamPlaneImage());
  image->source_face_ = first_loop != nullptr ? first_loop->face : nullptr;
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
        // A pole: a point on it is on the boundary.
        Point3 pole;
        edge_start_point(&pole, edge, nullptr);
        image->poles_.push_back(pole);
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
            cut_param_curve(half_edge, t, surface, t0, t1, first_new == nullptr ? nullptr : &previous_end, &start,
                            &end);
        const std::unique_ptr<CurveDef> curve(
            edge->curve->transformed_definition(nullptr, half_edge->sense != edge->sense ? 1 : 0));
        const SplineCurveDef on_surface(new CurveOnSurfaceImpl(curve.get(), &piece));
        if (first_vertex == nullptr) first_vertex = previous_vertex = image->vertex_at(start);
        const bool last = next == nullptr || next == first;
        Vertex *end_vertex = last ? first_vertex : image->vertex_at(end);
        previous_new = image->half_edge(previous_vertex, end_vertex, on_surface, previous_new);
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
    image->loop(first_new);
  }
  if (image->first_loop() == nullptr) return image;
  image->make_face(surface->kind() == SURF_SPLINE && static_cast<const SplineSurfaceDef *>(surface)->is_reversed()
                       ? 1
                       : 0);
  // The boxes are cached now, so that reading the image later writes nothing.
  Box3 box;
  face_box(&box, image->face_, nullptr);
  for (Loop *loop : image->loops_) loop_box(&box, loop, nullptr);
  for (HalfEdge *half_edge : image->half_edges_) edge_box(&box, half_edge->edge, nullptr);
  return image;
}

int ParamPlaneImage::classify(const Param2 *uv, const SurfaceDef *surface, int all_loops) const {
  if (!poles_.empty()) {
    Point3 at_uv;
    source_face_->surface->definition()->point_at_param(&at_uv, uv);
    for (const Point3 &pole : poles_) {
      Vector3 gap;
      if (vec3_length(point3_diff(gap, at_uv, pole)) < g_resolution) return PIF_ON_BOUNDARY;
    }
  }
  if (first_loop() == nullptr) return PIF_INSIDE;
  const ImageLoggingOff logging_off;
  // A point a whole period away is the same point of the surface: bring it into the image.
  Point3 point(uv->u, uv->v, 0.0);
  if (surface->is_periodic_u() != 0 || surface->is_periodic_v() != 0) {
    Box3 box;
    face_box(&box, face_, nullptr);
    const auto bring_into = [](double *value, const Interval &range, double period) {
      if (period <= 0.0) return;
      while (*value < range.low) *value += period;
      while (*value > range.high) *value -= period;
    };
    if (surface->is_periodic_u() != 0) bring_into(&point.x, box.x, surface->period_u());
    if (surface->is_periodic_v() != 0) bring_into(&point.y, box.y, surface->period_v());
  }
  if (tracing()) {
    std::fprintf(g_debug_file, "point_in_face_spline: parameter point ");
    point3_debug_print(point, g_debug_file);
    std::fprintf(g_debug_file, "\n");
    debug_print_graph(face_, g_debug_file);
  }
  const PlaneDef *plane = static_cast<const PlaneDef *>(face_->surface->definition());
  return point_in_face_plane(&point, first_loop(), nullptr, plane, all_loops);
}

namespace {

// Images of the last few spline faces asked about, all dropped when the model changes.
constexpr int HELD_IMAGE_COUNT = 8;

struct HeldImage {
  const Loop *first_loop = nullptr;
  int all_loops = 0;
  bool placed = false;
  Transform placement;
  // Shared with the call reading it, which a nested call dropping the slot must not pull from under.
  std::shared_ptr<const ParamPlaneImage> image;
};

struct HeldImages {
  std::uint64_t count = 0;
  int next_slot = 0;
  HeldImage slots[HELD_IMAGE_COUNT];
};

// Never destroyed: the images' objects must not outlive the pools they came from at exit.
HeldImages &held_images() {
  static HeldImages *const held = new HeldImages();
  return *held;
}

bool same_key(const HeldImage &slot, const Loop *first_loop, const Transform *t, int all_loops) {
  if (slot.image == nullptr || slot.first_loop != first_loop || slot.all_loops != all_loops) return false;
  if (slot.placed != (t != nullptr)) return false;
  return t == nullptr || transform_equal(slot.placement, *t) != 0;
}

}  // namespace

int point_in_face_spline_held(const Param2 *uv, Loop *first_loop, const Transform *t, const SurfaceDef *surface,
                              int all_loops) {
  HeldImages &held = held_images();
  if (held.count != model_change_count()) {
    for (HeldImage &slot : held.slots) slot.image.reset();
  }
  HeldImage *found = nullptr;
  for (HeldImage &slot : held.slots)
    if (same_key(slot, first_loop, t, all_loops)) found = &slot;
  if (found == nullptr) {
    // Made apart and moved in: a build that raises leaves the slot as it was.
    std::unique_ptr<ParamPlaneImage> made = ParamPlaneImage::build(first_loop, t, surface, all_loops);
    found = &held.slots[held.next_slot];
    held.next_slot = (held.next_slot + 1) % HELD_IMAGE_COUNT;
    found->image = std::move(made);
    found->first_loop = first_loop;
    found->all_loops = all_loops;
    found->placed = t != nullptr;
    found->placement = Transform::copy_of(t);
  }
  const std::shared_ptr<const ParamPlaneImage> image = found->image;
  const int code = image->classify(uv, surface, all_loops);
  // Making and reading images moves the count with their own objects only: the model stands.
  held.count = model_change_count();
  return code;
}
