#include "sweep/sweep_drafted.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/face_edge_direction.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_def.h"
#include "model/attributes/attribute.h"
#include "model/attributes/object_ref_attribute.h"
#include "model/attributes/sweep_link_attribute.h"
#include "model/objects/class_type_codes.h"
#include "model/objects/object_list.h"
#include "model/objects/outside_operations.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "operations/building/edge_from_geometry.h"
#include "operations/offsets/offset_profile.h"
#include "runtime/values/box3.h"
#include "runtime/values/interval.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/transform.h"
#include "sweep/sweep_build_faces.h"
#include "sweep/sweep_driver.h"
#include "sweep/sweep_drafted_copies.h"
#include "sweep/sweep_drafted_geometry.h"
#include "sweep/sweep_edge_copy.h"
#include "sweep/sweep_profile_plane.h"
#include "sweep/sweep_queries.h"
#include "sweep/sweep_splines.h"
#include "sweep/sweep_state.h"
#include "sweep/sweep_tolerance.h"

Face *g_draft_profile_face = nullptr;
int g_draft_normal_flipped = 0;
int g_draft_end_normal_flipped = 0;

namespace {

constexpr unsigned DRAFT_TRACE_SEGMENTS = 10;
constexpr unsigned DRAFT_TRACE_CASES = 20;

FILE *trace_at(unsigned level) { return trace_sweep.at(level) ? g_debug_file : nullptr; }

double cross_length(const Vector3 &a, const Vector3 &b) {
  Vector3 c;
  return vec3_length(vec3_cross(c, a, b));
}

// The box grown at both corners along its diagonal by amount.
void grow_along_diagonal(Box3 &box, double amount) {
  Point3 low, high;
  box.low_corner(low);
  box.high_corner(high);
  Vector3 diagonal;
  const UnitVector3 along(point3_diff(diagonal, high, low));
  if (along.is_null()) return;
  Vector3 step;
  vec3_scale(step, amount, along);
  point3_sub_vec_in_place(low, step);
  point3_add_vec_in_place(high, step);
  box.unite(Box3(low)).unite(Box3(high));
}

double box_diagonal(const Box3 &box) {
  Point3 low, high;
  box.low_corner(low);
  box.high_corner(high);
  return point_distance(low, high);
}

SweepLinkAttribute *first_link(const ModelObject *owner) {
  return static_cast<SweepLinkAttribute *>(find_attribute_of_class(owner, g_type_sweep_link_attribute));
}
SweepLinkAttribute *next_link(const SweepLinkAttribute *link) {
  return static_cast<SweepLinkAttribute *>(find_next_of_same_class(link));
}

// The drafted half-edge a source profile half-edge is linked to, or null.
HalfEdge *drafted_of(const HalfEdge *source) {
  for (SweepLinkAttribute *link = first_link(source); link != nullptr; link = next_link(link)) {
    if (link->links[0] == source && link->links[1] != nullptr) return static_cast<HalfEdge *>(link->links[1]);
  }
  return nullptr;
}

// The corner pieces the offset added at a source vertex, in ring order.
std::vector<HalfEdge *> corner_pieces_at(const Vertex *source) {
  std::vector<HalfEdge *> pieces;
  for (SweepLinkAttribute *link = first_link(source); link != nullptr; link = next_link(link)) {
    if (link->links[2] == source && link->links[1] != nullptr) pieces.push_back(static_cast<HalfEdge *>(link->links[1]));
  }
  if (pieces.size() == 2 && pieces[1]->end_vertex() == pieces[0]->start_vertex()) std::swap(pieces[0], pieces[1]);
  return pieces;
}

// The process-wide offset tolerance for one offset call, set back to the resolution on every way
// out: a raising offset must not leave it changed.
struct OffsetTolerance {
  explicit OffsetTolerance(double distance) {
    opt_sweep_tolerance.set_double(std::fabs(distance) < g_resolution ? std::fabs(distance) * k_draft_box_growth
                                                                      : g_resolution);
  }
  ~OffsetTolerance() { opt_sweep_tolerance.set_double(g_resolution); }
  OffsetTolerance(const OffsetTolerance &) = delete;
  OffsetTolerance &operator=(const OffsetTolerance &) = delete;
};

Body *offset_far_copy(Body *far_copy, double distance, const UnitVector3 &normal, int draft_option) {
  const OffsetTolerance tolerance(distance);
  const Vector3 direction = normal;
  return sweep_segment_side_edges(far_copy, distance, direction,
                                  draft_option == 0 ? OFFSET_CORNER_MITRE : OFFSET_CORNER_ARC, 1);
}

// The wires of the offset that hold half-edges.
int wire_count(const Body *body) {
  int wires = 0;
  for (const Wire *wire = body->first_wire; wire != nullptr; wire = wire->next) {
    if (wire->first_half_edge != nullptr) ++wires;
  }
  return wires;
}

// The half-edges of an offset wire from first along next: round a ring, or to an open chain's end,
// which is its own next.
std::vector<HalfEdge *> wire_half_edges(HalfEdge *first) {
  std::vector<HalfEdge *> chain;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  for (HalfEdge *member = first; member != nullptr;) {
    walk.step();
    chain.push_back(member);
    HalfEdge *next = member->next;
    if (next == member || next == first) break;
    member = next;
  }
  return chain;
}

// The first half-edge of the offset's first wire that holds any.
HalfEdge *first_drafted_half_edge(const Body *body) {
  for (const Wire *wire = body->first_wire; wire != nullptr; wire = wire->next) {
    if (wire->first_half_edge != nullptr) return wire->first_half_edge;
  }
  return nullptr;
}

Point3 half_edge_mid_point(const HalfEdge *half_edge) {
  const HalfEdgeCurveCopy copy = half_edge_curve_copy(half_edge);
  if (copy.curve == nullptr) {
    Point3 mid;
    return point3_interpolate(mid, 0.5, half_edge_start(half_edge), half_edge_end(half_edge));
  }
  Point3 mid;
  copy.curve->point_at(&mid, 0.5 * (copy.range.low + copy.range.high), 0, 0);
  return mid;
}

// The retry of a collapsed offset steps back from the distance by ever larger steps, this many
// times the last, up to this fraction of the distance.
constexpr double k_draft_retry_growth = 10.0;
constexpr double k_draft_retry_reach = 0.5;

struct DraftedSegment {
  HalfEdge *path_copy = nullptr;
  CurveDef *path_def = nullptr;
  PlaneSurface *temporary_plane = nullptr;
  Body *far_copy = nullptr;
  Body *drafted = nullptr;
  std::vector<SweepLinkAttribute *> links;  // on the source profile objects
  std::unique_ptr<PlaneDef> end_plane;
  DraftedPiece piece;
  Box3 box;
  bool apex = false;
  Point3 apex_point{0.0, 0.0, 0.0};
  bool square = false, perpendicular = false;
  bool profile_face_used = false;  // the profile face became the last side face of an apex

  ~DraftedSegment() {
    delete path_def;
    if (temporary_plane != nullptr && temporary_plane->uses() == 0) temporary_plane->lose();
    if (path_copy != nullptr) delete_object_tree(path_copy);
    if (far_copy != nullptr) delete_object_tree(far_copy);
    if (drafted != nullptr) delete_object_tree(drafted);
  }
};

// The apex of a section that collapsed: the offset is retried a little short of the distance, and
// the point blended along the mid points of what that leaves. A step of the offset tolerance can
// leave pieces shorter than the resolution, which the offset drops: the step then grows tenfold,
// while it stays within half the distance.
Point3 apex_of_collapse(Body *far_copy, double distance, const UnitVector3 &normal, int draft_option) {
  Body *retry = nullptr;
  for (double step = std::fabs(distance) < g_resolution ? std::fabs(distance) * k_draft_box_growth : g_resolution;
       retry == nullptr; step *= k_draft_retry_growth) {
    if (step > k_draft_retry_reach * std::fabs(distance)) raise_error(MSG_SWEEP_DRAFT_FAILED);
    retry = offset_far_copy(far_copy, distance - std::copysign(step, distance), normal, draft_option);
    if (retry == nullptr) raise_error(MSG_SWEEP_DRAFT_FAILED);
    if (wire_count(retry) == 0) {
      delete_object_tree(retry);
      retry = nullptr;
    }
  }
  struct RetryOwner {
    Body *body;
    ~RetryOwner() { delete_object_tree(body); }
  } owner{retry};
  HalfEdge *first = first_drafted_half_edge(retry);
  Point3 m = half_edge_start(first);
  for (HalfEdge *member : wire_half_edges(first)) {
    const Point3 mid = half_edge_mid_point(member);
    point3_interpolate(m, k_draft_apex_blend, m, mid);
  }
  return m;
}

// A lateral edge from w's end vertex to a new point at far, entered after w.
HalfEdge *make_lateral_edge(HalfEdge *after, const Point3 &far, CurveDef *curve) {
  const std::unique_ptr<CurveDef> owned(curve);
  return make_edge_from_geometry(after, new PointEntity(far), curve_def_make_entity(owned.get()), nullptr, nullptr,
                                 nullptr, 0);
}

void list_face_half_edges(HalfEdge *made, ObjectList *param_curve_half_edges) {
  HalfEdge *member = made;
  do {
    param_curve_half_edges->add(member);
    member = member->next;
  } while (member != nullptr && member != made);
}

// The corner faces over the pieces the offset added at w's end vertex; the target of the last.
bool make_corner_faces(DraftedSegment &s, HalfEdge *w, ObjectList *param_curve_half_edges, Point3 *target) {
  const std::vector<HalfEdge *> pieces = corner_pieces_at(w->end_vertex());
  if (pieces.empty()) return false;
  const Point3 v = half_edge_end(w);
  HalfEdge *arriving = nullptr;  // the profile-loop half-edge that ends at v after the last lateral
  for (HalfEdge *c : pieces) {
    CornerGeometry g;
    sweep_corner_face_geometry(s.piece, v, c, &g);
    std::unique_ptr<SurfaceDef> surface(g.surface);
    std::unique_ptr<CurveDef> far(g.far_curve);
    std::unique_ptr<CurveDef> second(g.second_lateral);
    if (arriving == nullptr) {
      arriving = make_lateral_edge(w, g.a, g.first_lateral)->next;
    } else {
      delete g.first_lateral;
    }
    HalfEdge *out = make_lateral_edge(arriving, g.b, second.release());
    const bool spline = surface->kind() == SURF_SPLINE;
    HalfEdge *made = sweep_build_faces(out, arriving, far != nullptr ? curve_def_make_entity(far.get()) : nullptr,
                                       surface_def_make_entity(surface.get()), nullptr, nullptr);
    if (spline) list_face_half_edges(made, param_curve_half_edges);
    arriving = out->partner;
    *target = g.b;
  }
  return true;
}

struct SideTarget {
  HalfEdge *drafted = nullptr;  // w's drafted half-edge, or null
  Point3 point{0.0, 0.0, 0.0};  // where w's end vertex goes
};

// A spline side surface whose far curve wraps round meets itself along the lateral at its seam:
// that lateral takes the surface's own iso-parameter curve at the start of its closed direction,
// run from the lateral's start to its end, so that both of the face's uses of it lie on the seam.
void lateral_onto_seam(Edge *lateral, const SurfaceDef *surface) {
  Interval range;
  std::unique_ptr<CurveDef> seam;
  if (surface->is_closed_u() != 0) {
    surface->u_range(&range, nullptr);
    seam.reset(surface->iso_curve_at_u(range.low));
  } else if (surface->is_closed_v() != 0) {
    surface->v_range(&range, nullptr);
    seam.reset(surface->iso_curve_at_v(range.low));
  }
  if (seam == nullptr || lateral->start_position() == nullptr || lateral->end_position() == nullptr) return;
  if (seam->param_of_point(lateral->start_position(), nullptr) > seam->param_of_point(lateral->end_position(), nullptr))
    seam->reverse();
  lateral->set_curve(curve_def_make_entity(seam.get()));
}

// The side face of w between the laterals at its two ends; the far half-edge's partner.
HalfEdge *make_side_face(DraftedSegment &s, HalfEdge *w, const SideTarget &target, ObjectList *param_curve_half_edges) {
  std::unique_ptr<SurfaceDef> surface(sweep_drafted_side_surface(s.piece, w, target.drafted, target.point));
  if (surface == nullptr) raise_error(MSG_SWEEP_NO_SIDE_SURFACE);
  HalfEdge *after = w->next;
  HalfEdge *before = w->previous;
  const Point3 from = half_edge_end(after), to = half_edge_start(before);
  std::unique_ptr<CurveDef> far;
  if (point_distance(from, to) >= g_resolution || target.drafted != nullptr) {
    if (target.drafted != nullptr && s.square && s.perpendicular) {
      far.reset(half_edge_curve_def(target.drafted));
      if (far != nullptr) far->reverse();
    } else {
      CurveDef *section = nullptr;
      sweep_surface_section(surface.get(), s.piece.far_surface, &s.box, &from, &section);
      far.reset(section);
      if (far->is_closed() == 0 && far->param_of_point(&from, nullptr) > far->param_of_point(&to, nullptr))
        far->reverse();
    }
  }
  const bool spline = surface->kind() == SURF_SPLINE;
  if (spline && far == nullptr) raise_error(MSG_SWEEP_DRAFT_FAILED);
  if (far == nullptr && after->end_vertex() == before->start_vertex() && after->next == before) {
    // The laterals already meet at the apex: what is left of the profile loop is this side face,
    // and the profile face takes its surface instead of moving to the end.
    after->loop()->face->set_surface(surface_def_make_entity(surface.get()));
    s.profile_face_used = true;
    if (spline) list_face_half_edges(after, param_curve_half_edges);
    return after->partner;
  }
  HalfEdge *made = sweep_build_faces(after, before, far != nullptr ? curve_def_make_entity(far.get()) : nullptr,
                                     surface_def_make_entity(surface.get()), nullptr, nullptr);
  made->set_param_curve(nullptr);
  if (spline) {
    if (far != nullptr && far->is_closed() != 0) lateral_onto_seam(after->edge, surface.get());
    list_face_half_edges(made, param_curve_half_edges);
  }
  return made->partner != nullptr ? made->partner : after->partner;
}

// Where w's end vertex goes when its own offset vanished: the start of the drafted half-edge of the
// first later profile half-edge that kept one.
Point3 next_surviving_start(HalfEdge *w, int count) {
  HalfEdge *member = w->next;
  for (int i = 1; i < count; ++i, member = member->next) {
    if (HalfEdge *drafted = drafted_of(member)) return half_edge_start(drafted);
  }
  raise_error(MSG_SWEEP_DRAFT_FAILED);
}

// The links from the source profile objects to the drafted half-edges that offset them or were
// added at their corners.
void link_drafted_section(DraftedSegment &s, int *drafted_count) {
  *drafted_count = 0;
  if (s.drafted == nullptr) return;
  for (Wire *wire = s.drafted->first_wire; wire != nullptr; wire = wire->next) {
    if (wire->first_half_edge == nullptr) continue;
    for (HalfEdge *h : wire_half_edges(wire->first_half_edge)) {
      ++*drafted_count;
      auto *mark = static_cast<ObjectRefAttribute *>(find_attribute_of_class(h, g_type_object_ref_attribute));
      ModelObject *far_object = mark != nullptr ? (mark->first != nullptr ? mark->first : mark->second) : nullptr;
      SweepLinkAttribute *copy_link = far_object != nullptr ? first_link(far_object) : nullptr;
      if (copy_link == nullptr) raise_error(MSG_SWEEP_DRAFT_FAILED);
      // The mark names a far-copy half-edge for an offset piece and a far-copy vertex for a piece
      // added at that corner, in whichever of its two references.
      if (far_object->type_code(1) == g_type_code_half_edge) {
        ModelObject *source = copy_link->links[0];
        s.links.push_back(new SweepLinkAttribute(source, source, h, nullptr, nullptr));
      } else {
        ModelObject *source = copy_link->links[2];
        s.links.push_back(new SweepLinkAttribute(source, nullptr, h, source, nullptr));
      }
    }
  }
}

}  // namespace

int sweep_segment_drafted(HalfEdge *profile, HalfEdge *path, HalfEdge *first_path, HalfEdge *last_path,
                          const Transform *path_to_profile, int *count, int *swept_count, SurfaceDef *end_surface,
                          double draft_angle, int draft_option, HalfEdge **next_profile,
                          ObjectList *param_curve_half_edges) {
  DraftedSegment s;
  // 1. The path copy along its direction of use, and the flags of the segment.
  sweep_half_edge_copy(&s.path_copy, path, path_to_profile, 1);
  s.path_def = half_edge_curve_def(s.path_copy);
  const Point3 start = half_edge_start(s.path_copy);
  const UnitVector3 m = half_edge_start_direction(s.path_copy);
  const UnitVector3 o = half_edge_end_direction(s.path_copy);
  const bool first = path == first_path;
  const bool last = path == last_path;
  Loop *loop = profile->loop();
  Face *face = loop->face;
  const bool last_loop = loop->next == nullptr;
  const bool open = *count != *swept_count;
  const bool outer = loop == face->first_loop;
  if (FILE *out = trace_at(DRAFT_TRACE_SEGMENTS))
    std::fprintf(out, "sweep drafted: segment first %d last %d count %d swept %d angle %g\n", first, last, *count,
                 *swept_count, draft_angle);

  // 2. The profile plane and its normal n as the face is used.
  const SurfaceEntity *plane_surface = face->surface;
  if (plane_surface != nullptr) {
    if (plane_surface->type_code(2) != g_type_code_plane_surface) raise_error(MSG_SWEEP_PROFILE_NOT_PLANAR);
  } else {
    if (sweep_profile_plane(profile, &s.temporary_plane, *swept_count, &m, open ? 1 : 0) == 0)
      raise_error(MSG_SWEEP_PROFILE_NOT_PLANAR);
    plane_surface = s.temporary_plane;
  }
  const auto *plane = static_cast<const PlaneDef *>(plane_surface->definition());
  UnitVector3 n = plane->normal;
  if (face->sense() != 0) unit3_neg(n, n);
  if (outer) {
    Vector3 off;
    if (std::fabs(vec3_dot(point3_diff(off, plane->root, start), n)) > g_resolution)
      raise_error(MSG_SWEEP_PATH_OFF_PROFILE_PLANE);
  }

  // 3. The profile facing against the path is swept all the same, with a warning.
  const bool against = vec3_dot(n, m) < k_sweep_zero;
  if (first && outer) {
    g_draft_normal_flipped = against ? 1 : 0;
    if (against) {
      g_sweep_profile_against_path = 1;
      raise_warning(MSG_SWEEP_PROFILE_NORMAL_REVERSED);
    }
  }
  if (first) g_draft_profile_face = face;

  // 4. Only straight paths take a draft.
  if (!half_edge_is_straight(path)) raise_error(MSG_SWEEP_PATH_NOT_STRAIGHT);

  // 5. The end plane (a mitre between segments), the end normal and the squareness.
  s.perpendicular = cross_length(m, n) <= g_direction_tolerance;
  const bool use_end_plane = !(last && end_surface != nullptr);
  UnitVector3 plane_normal = o;
  if (!last) {
    UnitVector3 next_start;
    unit3_transform(next_start, half_edge_start_direction(path->next), path_to_profile);
    const Vector3 a = o, b = next_start;
    vec3_unit_sum(&plane_normal, &a, &b);
  }
  if (plane_normal.is_null() && end_surface == nullptr) raise_error(MSG_SWEEP_MITRE_UNDEFINED);
  const Point3 path_end = half_edge_end(s.path_copy);
  const Vector3 plane_normal_vec = plane_normal;
  s.end_plane = std::make_unique<PlaneDef>(&path_end, &plane_normal_vec);
  const UnitVector3 end_normal = use_end_plane ? plane_normal : surface_normal_at(end_surface, path_end);
  if (use_end_plane) {
    s.square = cross_length(plane_normal, o) <= g_resolution;
  } else {
    s.square = end_surface->kind() == SURF_PLANE &&
               std::fabs(std::fabs(vec3_dot(o, end_normal)) - k_sweep_one) < g_resolution;
  }
  if (last && outer) g_draft_end_normal_flipped = vec3_dot(end_normal, o) < k_sweep_zero ? 1 : 0;

  // 6. The box of the profile.
  s.box = Box3();
  const std::vector<HalfEdge *> ring = sweep_ring_half_edges(profile);
  for (int i = 0; i < *count; ++i) {
    Edge *edge = ring[static_cast<size_t>(i) % ring.size()]->edge;
    Box3 edge_bounds;
    edge_box(&edge_bounds, edge, nullptr);
    grow_along_diagonal(edge_bounds, g_resolution * k_draft_box_margin);
    s.box.unite(edge_bounds);
    edge->set_box(nullptr);
  }

  // 7. The path copy made straight and long enough, and the draft distance over its length.
  sweep_prepare_path_copy(&s.path_copy, &s.path_def, box_diagonal(s.box), s.perpendicular ? 1 : 0, n,
                          s.square ? 1 : 0, end_normal);
  const Point3 far_end = half_edge_end(s.path_copy);
  Interval range;
  s.path_copy->edge->param_range(&range);
  const double length = std::fabs(s.path_def->length_between(range.low, range.high));
  const double draft_distance = std::tan(draft_angle) * length;

  // 8. The profile copied to the far end of the path.
  Vector3 shift;
  Transform translation;
  transform_make_translation(translation, point3_diff(shift, far_end, start));
  sweep_copy_far_profile(profile, *count, *swept_count, &s.far_copy, &translation, draft_distance, n);

  // 9, 10. The far copy offset in its plane; a section that collapses leaves the apex point.
  UnitVector3 offset_normal = n;
  if (against) unit3_neg(offset_normal, offset_normal);
  s.drafted = offset_far_copy(s.far_copy, draft_distance, offset_normal, draft_option);
  if (s.drafted == nullptr) raise_error(MSG_SWEEP_DRAFT_FAILED);
  const int wires = wire_count(s.drafted);
  if (wires > 1) raise_error(MSG_SWEEP_DRAFT_FAILED);
  if (wires == 0) {
    s.apex = true;
    s.apex_point = apex_of_collapse(s.far_copy, draft_distance, offset_normal, draft_option);
    if (FILE *out = trace_at(DRAFT_TRACE_CASES))
      std::fprintf(out, "sweep drafted: apex %g %g %g\n", s.apex_point.x, s.apex_point.y, s.apex_point.z);
  }

  // 11. The box grown by the drafted section (or the apex) and the path.
  if (s.apex) {
    s.box.unite(Box3(s.apex_point));
  } else {
    for (HalfEdge *h : wire_half_edges(first_drafted_half_edge(s.drafted))) {
      Box3 edge_bounds;
      edge_box(&edge_bounds, h->edge, nullptr);
      grow_along_diagonal(edge_bounds, box_diagonal(edge_bounds) * k_draft_box_growth);
      s.box.unite(edge_bounds);
    }
  }
  Box3 path_bounds;
  edge_box(&path_bounds, s.path_copy->edge, nullptr);
  grow_along_diagonal(path_bounds, box_diagonal(path_bounds) * k_draft_box_growth);
  s.box.unite(path_bounds);

  // 12. Links from the profile to the drafted section.
  int drafted_count = 0;
  link_drafted_section(s, &drafted_count);

  // 13. The far surface.
  s.piece.path_copy = s.path_copy;
  s.piece.far_surface = use_end_plane ? s.end_plane.get() : end_surface;
  s.piece.box = &s.box;
  s.piece.square_perpendicular = s.square && s.perpendicular;
  s.piece.end_tangent = o;

  // 14. The walk from the half-edge before the profile: laterals (or corner faces) at every
  // visited half-edge's end vertex and, from the second visit on, its side face.
  HalfEdge *first_visited = profile->previous;
  HalfEdge *first_lateral = nullptr;
  HalfEdge *next_out = nullptr;
  SideTarget first_target, previous_target;
  HalfEdge *w = first_visited;
  for (int i = 0; i < *count; ++i) {
    HalfEdge *next = w->next;
    SideTarget target;
    if (make_corner_faces(s, w, param_curve_half_edges, &target.point)) {
      target.drafted = drafted_of(w);
      if (first_lateral == nullptr) first_lateral = w->next;
    } else {
      target.drafted = s.apex ? nullptr : drafted_of(w);
      if (s.apex) {
        target.point = s.apex_point;
      } else if (target.drafted != nullptr) {
        target.point = half_edge_end(target.drafted);
      } else {
        target.point = i == 0 ? next_surviving_start(w, *count) : previous_target.point;
      }
      Point3 far;
      CurveDef *lateral = sweep_drafted_lateral(s.piece, w, target.point, &far);
      HalfEdge *made = make_lateral_edge(w, far, lateral);
      if (first_lateral == nullptr) first_lateral = made;
    }
    if (i == 0) {
      first_target = target;
    } else {
      next_out = make_side_face(s, w, target, param_curve_half_edges);
    }
    previous_target = target;
    w = next;
  }

  // 15. The open profile goes on after its first lateral; a closed one closes with the side face
  // of the first visited half-edge.
  if (open) {
    if (first_lateral != nullptr) {
      next_out = first_lateral->next != first_visited ? first_lateral->next : first_lateral->previous;
    } else {
      next_out = first_visited->next;
    }
  } else {
    next_out = make_side_face(s, first_visited, first_target, param_curve_half_edges);
  }
  *next_profile = next_out;

  // 16. The links go, the counts become the drafted section's, the profile face moves.
  for (SweepLinkAttribute *link : s.links) link->lose();
  s.links.clear();
  *swept_count = drafted_count;
  *count = drafted_count + (open ? 1 : 0);
  // A profile face that became the apex's last side face has nothing left at the far end to move.
  if (s.profile_face_used) return 1;
  if (use_end_plane) {
    UnitVector3 normal = plane_normal;
    if (against) unit3_neg(normal, normal);
    if (face->sense() != 0) unit3_neg(normal, normal);
    face->set_surface(new PlaneSurface(&path_end, &normal));
  } else if (last_loop) {
    std::unique_ptr<SurfaceDef> end(end_surface->clone());
    if (g_draft_end_normal_flipped != 0) end->reverse();
    if (g_draft_normal_flipped != 0) end->reverse();
    if (face->sense() != 0) end->reverse();
    face->set_surface(surface_def_make_entity(end.get()));
  } else {
    face->set_surface(nullptr);
  }
  return 1;
}
