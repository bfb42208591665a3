/*
 * Extrudes a profile along a path by rewriting its half-edge ring in place. Lateral edges are
 * first grown out of the profile vertices, then side faces are closed between neighbouring
 * laterals, and the profile face's surface is moved by the same end-to-end displacement. Path
 * geometry is carried into the profile's frame by path_to_profile before it is used. The face
 * building depends on the ring order the laterals leave, and the collecting of edges and vertices
 * reads the finished side faces, so the steps must run in that order.
 */
#include "sweep/sweep_translate.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/half_edge_param_curves.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/spline/translational_spline_surface_impl.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_def.h"
#include "model/objects/object_list.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "operations/building/edge_from_geometry.h"
#include "operations/tidying/object_tree.h"
#include "operations/building/wire_reverse.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/transform.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "sweep/sweep_build_faces.h"
#include "sweep/sweep_driver.h"
#include "sweep/sweep_queries.h"
#include "sweep/sweep_side_surface.h"
#include "sweep/sweep_splines.h"

TraceOption trace_sweep_translate("trace_sweep_translate");

namespace {

constexpr unsigned TRACE_PIECES = 20;
constexpr unsigned TRACE_CASES = 30;
constexpr unsigned TRACE_POINTS = 40;

// Null when the level is off, so a caller tests and fetches the stream in one condition.
FILE *trace_at(unsigned level) { return trace_sweep_translate.at(level) ? g_debug_file : nullptr; }

// Only the translation is set, so a default Transform has to be the identity for this to be a pure
// shift.
Transform translation_by(const Vector3 &d) {
  Transform t;
  t.translation = d;
  return t;
}

// The path curve in its direction of use and its two ends, carried into the profile's frame.
struct PathCurve {
  std::unique_ptr<CurveDef> curve;
  Point3 start{0.0, 0.0, 0.0}, end{0.0, 0.0, 0.0};
};

// A path without a curve is refused here, so callers use the curve unchecked. The curve and both
// ends go through the same transform and therefore still fit together.
PathCurve carried_path(const HalfEdge *path, const Transform *path_to_profile) {
  PathCurve p;
  p.curve.reset(half_edge_curve_def(path));
  if (p.curve == nullptr) raise_error(MSG_SWEEP_NO_LATERAL_CURVE);
  p.curve->transform(path_to_profile);
  point3_transform(p.start, half_edge_start(path), path_to_profile);
  point3_transform(p.end, half_edge_end(path), path_to_profile);
  return p;
}

// The translation from the start of first to the end of last, carried into the profile's frame.
Transform carried_translation(const HalfEdge *first, const HalfEdge *last, const Transform *path_to_profile) {
  // Only the two outer points count, whatever the path does between them: a bent path from (0,0,0)
  // to (3,0,4) gives (3,0,4). Both are carried before subtracting, so a shift in path_to_profile
  // cancels while its rotation stays.
  Point3 start, end;
  point3_transform(start, half_edge_start(first), path_to_profile);
  point3_transform(end, half_edge_end(last), path_to_profile);
  Vector3 d;
  return translation_by(point3_diff(d, end, start));
}

// One curve of the side surface: its definition in the direction it is swept in, its ends and
// parameter range, and the half-edge it came from.
struct SweptCurve {
  HalfEdgeCurveCopy copy;
  Point3 start{0.0, 0.0, 0.0}, end{0.0, 0.0, 0.0};
  const HalfEdge *half_edge = nullptr;

  // Dereferences the curve, so the half-edge must have one; sweep_translation_surface rules out
  // the others before it asks.
  CurveKind kind() const { return copy.curve->kind(); }
  // Reversal negates the parameter, so the bounds are negated and also swapped to keep low below
  // high: [2, 5] becomes [-5, -2]. half_edge goes on naming the unreversed original.
  void reverse() {
    copy.curve->reverse();
    copy.range = Interval(-copy.range.high, -copy.range.low);
    std::swap(start, end);
  }
};

SweptCurve swept_curve(const HalfEdge *half_edge) {
  SweptCurve c;
  c.copy = half_edge_curve_copy(half_edge);
  c.start = half_edge_start(half_edge);
  c.end = half_edge_end(half_edge);
  c.half_edge = half_edge;
  return c;
}

PlaneDef *plane_with_normal(const Point3 &root, const UnitVector3 &normal) {
  // Parallel directions have a zero cross product; the null normal that follows means there is no
  // plane, and callers pass the null on as "no such surface".
  if (normal.is_null()) return nullptr;
  const Vector3 n = normal;
  return new PlaneDef(&root, &n);
}

UnitVector3 unit_cross(const Vector3 &a, const Vector3 &b) {
  Vector3 c;
  return UnitVector3(vec3_cross(c, a, b));
}

// The plane a straight generator of direction h sweeps through the spline section, when the
// section lies in one: its polygon plane with h x its start tangent along the polygon's normal,
// or a straight polygon.
PlaneDef *plane_through_spline(const SweptCurve &section, const UnitVector3 &h, const Point3 &root) {
  const auto *spline = static_cast<const SplineCurveDef *>(section.copy.curve.get());
  // Works on a copy, because a reversed definition is turned round below and the section's own
  // spline must keep its direction.
  const SplineCurveHolderOwner data(SplineCurveData::copy(spline->spline()));
  if (data.holder == nullptr) return nullptr;
  if (spline->is_reversed()) SplineCurveData::reverse(data.holder);
  UnitVector3 polygon_normal, tangent;
  const SweepPolygonShape shape = spline_polygon_shape(data.holder, &polygon_normal);
  SplineCurveData::start_tangent(tangent, data.holder);
  const UnitVector3 normal = unit_cross(h, tangent);
  // The absolute value accepts a polygon normal of either sign; which side the plane faces is
  // settled by h x tangent alone. For a spline in the xy plane starting along x, h = y gives
  // (0,0,-1), whose product with the normal z is -1, so there is a plane; h = z gives (0,1,0),
  // product 0, so there is none.
  if (shape == POLYGON_PLANE &&
      std::fabs(std::fabs(vec3_dot(normal, polygon_normal)) - k_sweep_translate_one) < g_direction_tolerance)
    return plane_with_normal(root, normal);
  if (shape == POLYGON_STRAIGHT) return plane_with_normal(root, normal);
  return nullptr;
}

// The analytic surface a straight generator sweeps through the section; null where none applies.
SurfaceDef *surface_along_line(const SweptCurve &generator, const SweptCurve &section) {
  // The cast is unchecked: the caller must have made sure that the generator is a line.
  const auto *line = static_cast<const LineDef *>(generator.copy.curve.get());
  const UnitVector3 &h = line->direction;
  switch (section.kind()) {
    case CURVE_LINE: {
      if (FILE *out = trace_at(TRACE_CASES)) std::fprintf(out, "sweep_translation_surface: plane of two lines\n");
      // The order of the factors fixes the side the plane faces. A profile edge along +x lifted
      // along +z has its section along -x, and z x -x = -y, the outer side of a profile running
      // counter-clockwise.
      return plane_with_normal(line->root, unit_cross(h, static_cast<const LineDef *>(section.copy.curve.get())->direction));
    }
    case CURVE_ELLIPSE: {
      const auto *ellipse = static_cast<const EllipseDef *>(section.copy.curve.get());
      // The product vanishes when the line runs in the ellipse's own plane; the swept strip is
      // then flat and no cylinder exists.
      if (std::fabs(vec3_dot(ellipse->normal, h)) >= g_resolution) {
        if (FILE *out = trace_at(TRACE_CASES)) std::fprintf(out, "sweep_translation_surface: elliptic cylinder\n");
        // The section runs against the half-edge it came from: the half-edge's ellipse faces the
        // other way, which the cylinder's orientation takes into account.
        return sweep_elliptic_cylinder(section.half_edge, &h);
      }
      if (FILE *out = trace_at(TRACE_CASES)) std::fprintf(out, "sweep_translation_surface: plane of the ellipse\n");
      // The chord supplies the second direction in the ellipse's plane. A closed ellipse has none,
      // and one parallel to h is no help either: both give a null normal and so no plane.
      Vector3 chord;
      return plane_with_normal(line->root, unit_cross(h, point3_diff(chord, section.end, section.start)));
    }
    case CURVE_SPLINE:
      if (FILE *out = trace_at(TRACE_CASES)) std::fprintf(out, "sweep_translation_surface: spline section\n");
      return plane_through_spline(section, h, line->root);
    default:
      return nullptr;
  }
}

}  // namespace

HalfEdge *sweep_translate_reverse_wire(HalfEdge *profile) {
  Wire *wire = profile->wire();
  body_reverse_wires(wire->body);
  // A half-edge that still leads on to another after the reversal can stay the start of the
  // profile.
  if (profile->next != profile) return profile;
  // An open chain's ends link to themselves: the profile was its first and is now its last.
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  HalfEdge *first = profile;
  // A chain of one half-edge is its own previous, so the loop ends at once and the profile itself
  // is returned.
  while (first->previous != first) {
    walk.step();
    first = first->previous;
  }
  wire->set_first_half_edge(first);
  return first;
}

void sweep_translate_profile_edges(HalfEdge *profile, int count, const HalfEdge *path,
                                   const Transform *path_to_profile) {
  // The curve checks and the carrying of the path come before the first spur, so a refusal leaves
  // the profile's topology as it was.
  sweep_check_curve_kind(path);
  HalfEdge *checked = profile;
  for (int i = 0; i < count; ++i, checked = checked->next) sweep_check_curve_kind(checked);
  const PathCurve p = carried_path(path, path_to_profile);
  // Spurs grow from end vertices, so in a closed ring the walk begins one before profile to give
  // its start vertex the first spur. With four half-edges the visiting order is 3, 0, 1, 2.
  HalfEdge *member = profile->previous;
  for (int i = 0; i < count; ++i) {
    HalfEdge *b = member;
    // Advances before the spur is inserted, since b->next is the new lateral afterwards.
    member = member->next;
    const Point3 v = half_edge_end(b);
    Vector3 d;
    // The shift that takes the path's start to this vertex also takes its end to the far point:
    // for a path from (0,0,0) to (0,0,5) and v = (2,1,0), d is (2,1,0) and far is (2,1,5).
    point3_diff(d, v, p.start);
    const Transform to_vertex = translation_by(d);
    std::unique_ptr<CurveDef> lateral(p.curve->clone());
    lateral->transform(&to_vertex);
    Point3 far;
    point3_add_vec(far, p.end, d);
    if (FILE *out = trace_at(TRACE_POINTS))
      std::fprintf(out, "sweep_translate_profile_edges: %g %g %g to %g %g %g\n", v.x, v.y, v.z, far.x, far.y, far.z);
    make_edge_from_geometry(b, new PointEntity(far), curve_def_make_entity(lateral.get()), nullptr, nullptr, nullptr,
                            0);
    b->set_param_curve(nullptr);
  }
}

void sweep_translate_profile_faces(HalfEdge *profile, int swept_count, const HalfEdge *path,
                                   const Transform *path_to_profile) {
  const Transform translation = carried_translation(path, path, path_to_profile);
  HalfEdge *h = profile;
  for (int i = 0; i < swept_count; ++i) {
    // Read before the side face is built, because building it relinks the ring. Three steps pass
    // the outgoing and the returning lateral.
    HalfEdge *next = h->next->next->next;
    std::unique_ptr<SurfaceDef> surface(sweep_translation_surface(h, h->next));
    if (surface == nullptr) raise_error(MSG_SWEEP_NO_SIDE_SURFACE);
    // The far edge runs from the far end of H's end back to the far end of H's start.
    std::unique_ptr<CurveDef> far(half_edge_curve_def(h));
    far->reverse();
    // The same displacement, path end minus path start, placed the spurs' far points, so the moved
    // curve meets them at both ends.
    far->transform(&translation);
    if (FILE *out = trace_at(TRACE_PIECES))
      std::fprintf(out, "sweep_translate_profile_faces: piece %d on surface kind %d\n", i, surface->kind());
    // h->next is the lateral out of h's end and h->previous the one returning to h's start; the
    // new far edge joins their outer ends and closes the four-sided loop.
    sweep_build_faces(h->next, h->previous, curve_def_make_entity(far.get()), surface_def_make_entity(surface.get()),
                      nullptr, nullptr);
    h = next;
  }
}

// Tries the analytic surfaces first and falls back to a spline built from both curves over their
// ranges. It works on copies of the curves, so the reversals leave the model alone.
SurfaceDef *sweep_translation_surface(const HalfEdge *profile, const HalfEdge *lateral) {
  if (half_edge_definition(profile) == nullptr || half_edge_definition(lateral) == nullptr) return nullptr;
  SweptCurve generator = swept_curve(lateral);
  SweptCurve section = swept_curve(profile);
  section.reverse();
  if (generator.kind() == CURVE_LINE) {
    if (SurfaceDef *surface = surface_along_line(generator, section)) return surface;
    // A line moved along itself sweeps nothing: no surface rather than a flat spline.
    if (section.kind() == CURVE_LINE) return nullptr;
  } else if (section.kind() == CURVE_LINE && generator.kind() == CURVE_ELLIPSE) {
    // A line moved along an ellipse sweeps what the ellipse sweeps moved along the line: the line
    // generates it, the ellipse reversed is its section.
    SweptCurve along_line = swept_curve(lateral);
    // Exchanging generator and section alone would turn the surface normal over; reversing the
    // lateral turns it back, since s x (-g) = g x s.
    along_line.reverse();
    if (SurfaceDef *surface = surface_along_line(section, along_line)) return surface;
  }
  if (FILE *out = trace_at(TRACE_CASES)) std::fprintf(out, "sweep_translation_surface: translational spline\n");
  // Held by a unique_ptr until its spline is known to exist, so the failing return frees it; on
  // success the surface definition takes it over.
  auto impl = std::make_unique<TranslationalSplineSurfaceImpl>(generator.copy.curve.get(), section.copy.curve.get(),
                                                               &generator.copy.range, &section.copy.range, nullptr);
  if (impl->spline == nullptr) {
    std::printf("sweep_translation_surface: no spline surface of the profile edge moved along its lateral\n");
    return nullptr;
  }
  return new SplineSurfaceDef(impl.release());
}

void sweep_collect_piece_lists(HalfEdge *profile, int swept_count, ObjectList *edges, ObjectList *vertices,
                               ObjectList *param_curve_half_edges) {
  HalfEdge *h = profile;
  for (int i = 0; i < swept_count; ++i) {
    const Face *face = h->loop() != nullptr ? h->loop()->face : nullptr;
    // A piece without a loop, face or surface counts as not being a spline, and its edges and
    // vertices are collected.
    const SurfaceDef *surface = face != nullptr && face->surface != nullptr ? face->surface->definition() : nullptr;
    if (surface != nullptr && surface->kind() == SURF_SPLINE) {
      HalfEdge *member = h;
      // The four are the profile half-edge, the outgoing lateral, the far edge and the returning
      // lateral.
      for (int k = 0; k < 4; ++k, member = member->next) {
        member->set_param_curve(nullptr);
        param_curve_half_edges->add(member);
      }
    } else {
      // The returning lateral is left out because it shares its edge with the piece before, whose
      // outgoing lateral it is.
      const HalfEdge *piece[] = {h, h->next};
      for (const HalfEdge *member : piece) {
        edges->add(member->edge);
        vertices->add(member->start_vertex());
        vertices->add(member->end_vertex());
      }
    }
    // Inside a finished side face, next never leaves the four-sided loop. Crossing the outgoing
    // lateral to its partner enters the neighbouring piece, where next is the following profile
    // half-edge.
    h = h->next->partner->next;
  }
}

void sweep_translate_profile_face(Face *face, const HalfEdge *first_path, const HalfEdge *last_path,
                                  const Transform *path_to_profile) {
  const Transform translation = carried_translation(first_path, last_path, path_to_profile);
  if (face->surface != nullptr) {
    // Moving a copy leaves the old surface entity in place for anything else that refers to it.
    auto *moved = static_cast<SurfaceEntity *>(copy_object_tree(face->surface));
    moved->transform(&translation);
    face->set_surface(moved);
  }
  const bool spline = face->surface != nullptr && face->surface->definition()->kind() == SURF_SPLINE;
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    // A loop that is a lone vertex has no half-edges for the side faces to carry along, so its
    // point is moved directly.
    if (sweep_is_vertex_loop(loop) != 0) {
      loop->first_half_edge->start_vertex()->point->transform(&translation);
      continue;
    }
    if (!spline) continue;
    for (HalfEdge *member : sweep_ring_half_edges(loop->first_half_edge)) {
      member->set_param_curve(nullptr);
      half_edge_make_param_curve(&member, 1);
    }
  }
  // Comes last, because boxes kept from before the move enclose the face's old position.
  sweep_clear_face_boxes(face);
}
