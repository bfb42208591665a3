/*
 * Imprints a line of constant u or v on a face by cutting the face with a temporary disc. The disc
 * lies in the plane standing on the line and is sized from the face's box; it is intersected with
 * the face as a body of its own, and the resulting wires are imprinted on both. The attributes
 * that tie each imprinted edge to its twin are then cleared, and the disc goes last, because the
 * clearing still reaches through those ties into its edges.
 */
#include "operations/boolean/imprint/face_iso_imprint.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/surfaces/edge_wall_surface.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "model/attributes/attribute.h"
#include "model/attributes/intersection_vertex_attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/objects/debug_list.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/half_edge_rings.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/vertex.h"
#include "operations/boolean/body_intersect/bi_face_runs.h"
#include "operations/faces/curve_face_clip.h"
#include "operations/tidying/delete_by_type.h"
#include "operations/edges/edge_split.h"
#include "operations/faces/face_iso_curves.h"
#include "operations/faces/face_iso_split.h"
#include "operations/boolean/imprint/imprint_entry.h"
#include "runtime/values/box3.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/vector_types.h"

namespace {

constexpr unsigned ISO_IMPRINT_TRACE_PROGRESS = 20;
constexpr unsigned ISO_IMPRINT_TRACE_DISC = 30;

// Null when the level is off, so a caller tests and gets its stream in one condition.
FILE *trace_at(unsigned level) { return trace_edge_split.at(level) ? g_debug_file : nullptr; }

// Takes a null owner, which lets the clearing below pass a missing twin unchecked.
void lose_attribute(ModelObject *owner, int type) {
  if (owner == nullptr) return;
  if (Attribute *a = find_attribute_of_class(owner, type)) a->lose();
}

// The sheet standing on the iso line, which must be a plane.
std::unique_ptr<PlaneDef> iso_sheet_plane(int along_u, double t, const SurfaceDef *surface, const Box3 &box) {
  // The line is cut at the parameter iso_split_param returns, not at t itself.
  const double p = iso_split_param(surface, along_u, t, box);
  SurfaceIntersection *records = nullptr;
  SurfaceDef *cutting = nullptr;
  if (along_u != 0)
    surface_iso_curve_u(surface, p, box, &records, &cutting);
  else
    surface_iso_curve_v(surface, p, box, &records, &cutting);
  // Only the curve in the records is wanted, so the cutting surface is dropped at once. The
  // records must live until the sheet has been made from their curve.
  delete cutting;
  std::unique_ptr<SurfaceDef> sheet(
      records != nullptr && records->curve != nullptr ? make_curve_surface_intersector(records->curve, surface, nullptr)
                                                      : nullptr);
  clip_free_records(records);
  if (sheet == nullptr) raise_error(MSG_ISO_LINE_NO_SHEET);
  // This check is what makes the downcast below valid; a line whose sheet is any other surface is
  // refused.
  if (sheet->kind() != SURF_PLANE) raise_error(MSG_ISO_LINE_SHEET_NOT_PLANE);
  return std::unique_ptr<PlaneDef>(static_cast<PlaneDef *>(sheet.release()));
}

}  // namespace

void face_imprint_iso_line(int along_u, double t, Face *face) {
  if (FILE *out = trace_at(ISO_IMPRINT_TRACE_PROGRESS))
    std::fprintf(out, "face_imprint_iso_line: %s %.17g, face %p\n", along_u != 0 ? "u" : "v", t,
                 static_cast<void *>(face));
  if (face->surface == nullptr) raise_error(MSG_ISO_LINE_NO_SURFACE);
  const std::unique_ptr<SurfaceDef> surface(face->surface->transformed_definition(nullptr, face->sense() != 0 ? 1 : 0));
  Box3 box;
  face_box(&box, face, nullptr);
  Body *disc = iso_cutting_disc_body(along_u, t, surface.get(), box);
  Face *disc_face = disc->first_region->first_shell->first_face();
  // Without wires the face is left as it is, and only the disc has to be removed.
  if (Body *wires = bi_intersect_face_pair(disc_face, nullptr, face, nullptr, box)) {
    if (FILE *out = trace_at(ISO_IMPRINT_TRACE_PROGRESS)) std::fprintf(out, "face_imprint_iso_line: imprinting\n");
    std::unique_ptr<ObjectList> edges(imprint_intersection_wires(wires));
    wires->lose();
    // The list is released because the clearing takes ownership and frees it.
    imprint_attributes_clear(edges.release());
  }
  delete_body(disc);
}

// The caller owns the body. It has exactly one region, shell and face, which face_imprint_iso_line
// relies on when it takes the first of each.
Body *iso_cutting_disc_body(int along_u, double t, const SurfaceDef *surface, const Box3 &box) {
  const std::unique_ptr<PlaneDef> sheet = iso_sheet_plane(along_u, t, surface, box);
  // The radius is the box diagonal times the factor: a box of 3 by 4 by 12 has diagonal 13, and
  // its corners lie 6.5 from its middle. Projecting the middle onto the plane brings it no further
  // from points of the plane, so a factor of at least one half covers the plane's whole section of
  // the box.
  const double radius =
      std::hypot(box.x.high - box.x.low, box.y.high - box.y.low, box.z.high - box.z.low) * k_iso_disc_radius_factor;
  const Point3 centre(box.x.mid(), box.y.mid(), box.z.mid());
  Point3 foot;
  sheet->project_point(&centre, &foot, nullptr, nullptr, nullptr, nullptr);
  Vector3 u;
  sheet->default_u_direction(&u);
  const double u_length = vec3_length(u);
  // Dividing by the length allows a direction that is not a unit vector: for length 2 and radius
  // 10 each component is multiplied by 5.
  const Vector3 major(u.x * radius / u_length, u.y * radius / u_length, u.z * radius / u_length);
  auto *circle = new EllipseCurve(&foot, &sheet->normal, &major, k_iso_param_span);
  Interval range;
  circle->definition()->param_range(&range, nullptr);
  Point3 start;
  circle->definition()->point_at(&start, range.low, 0, 0);
  // The circle is closed, so one vertex at the start of its range serves as both ends of the edge.
  auto *vertex = new Vertex(new PointEntity(start));
  auto *edge = new Edge(vertex, vertex, circle, 0);
  auto *half_edge = new HalfEdge(edge, 0, nullptr, nullptr);
  // A loop of one half-edge must be its own next and previous for the ring to close.
  half_edge->set_next(half_edge);
  half_edge->set_previous(half_edge);
  auto *face = new Face(new Loop(half_edge, nullptr), nullptr, surface_def_make_entity(sheet.get()), 0);
  auto *body = new Body(new Region(new Shell(face, nullptr, nullptr), nullptr));
  if (FILE *out = trace_at(ISO_IMPRINT_TRACE_DISC)) {
    std::fprintf(out, "iso_cutting_disc_body: circle of radius %.17g\n", radius);
    debug_print_graph(body, out);
  }
  return body;
}

// Takes ownership of the list, null included.
void imprint_attributes_clear(ObjectList *edges) {
  if (edges == nullptr) return;
  // Freed however the clearing ends.
  const std::unique_ptr<ObjectList> owned(edges);
  edges->rewind();
  for (ModelObject *object = edges->next(); object != nullptr; object = edges->next()) {
    auto *edge = static_cast<Edge *>(object);
    auto *ring = static_cast<RingAttribute *>(find_attribute_of_class(edge, g_type_ring_attribute));
    // The twin is reached only through the ring attribute, so it is looked up before either edge
    // loses its own.
    Edge *twin = ring != nullptr && ring->ring_next != nullptr ? static_cast<Edge *>(ring->ring_next->owner) : nullptr;
    auto lose_pair = [](HalfEdge *h) { lose_attribute(h, g_type_pair_attribute); };
    for_each_partner(edge->half_edge, MSG_TOPOLOGY_RING_BROKEN, lose_pair);
    if (twin != nullptr) for_each_partner(twin->half_edge, MSG_TOPOLOGY_RING_BROKEN, lose_pair);
    lose_attribute(twin, g_type_ring_attribute);
    lose_attribute(edge, g_type_ring_attribute);
    for (Edge *e : {edge, twin}) {
      if (e == nullptr) continue;
      for (Vertex *v : {e->start_vertex, e->end_vertex}) {
        // A vertex can come up more than once, as both ends of a closed edge do; one whose link is
        // already gone is passed over.
        if (v == nullptr || find_attribute_of_class(v, g_type_intersection_vertex_attribute) == nullptr) continue;
        if (FILE *out = trace_at(ISO_IMPRINT_TRACE_DISC))
          std::fprintf(out, "imprint_attributes_clear: vertex link of %p\n", static_cast<void *>(v));
        lose_attribute(v, g_type_intersection_vertex_attribute);
      }
    }
    // An edge that bounds no face is dropped, and only now, since its attributes and vertices were
    // still needed above.
    if (edge->half_edge == nullptr) edge->lose();
  }
}
