#include "surfint/general/ssi_support_edge_curves.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/entities/same_geometry.h"
#include "geometry/entities/spline_surface.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_impl.h"
#include "geometry/surfaces/surface_def.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_walk.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spline_curve_data.h"
#include "surfint/records/ssi_record_list.h"
#include "surfint/general/ssi_second_intersector.h"

namespace {

// A surface entity made only to be compared, lost again on every path.
class ComparisonEntity {
 public:
  explicit ComparisonEntity(const SurfaceDef *def) : entity_(def != nullptr ? surface_def_make_entity(def) : nullptr) {}
  ~ComparisonEntity() {
    if (entity_ != nullptr) entity_->lose();
  }
  ComparisonEntity(const ComparisonEntity &) = delete;
  ComparisonEntity &operator=(const ComparisonEntity &) = delete;
  SurfaceEntity *get() const { return entity_; }

 private:
  SurfaceEntity *entity_;
};

// The face's surface placed by t and taken with the face's sense; null without surface.
std::unique_ptr<SurfaceDef> face_definition(const Face *face, const Transform *t) {
  if (face == nullptr || face->surface == nullptr) return nullptr;
  return std::unique_ptr<SurfaceDef>(face->surface->transformed_definition(t, face->sense() != 0 ? 1 : 0));
}

// 1 when the support matches the other surface as it stands, 0 when only after reversal, -1 when
// not at all.
int support_match(const SurfaceDef *support, SurfaceEntity *other) {
  if (support == nullptr) return -1;
  const ComparisonEntity entity(support);
  if (entity.get() == nullptr) return -1;
  if (same_geometry(entity.get(), 0, other, 0) != 0) return 1;
  return same_geometry(entity.get(), 0, other, 1) != 0 ? 0 : -1;
}

// A copy of the image's spline data with the handle's offset moved into its control points, so
// that the record's curve, which keeps data only, answers where the half-edge's image does.
ParamCurveData *data_with_offset(const ParamCurveDef &image) {
  ParamCurveData *copy = ParamCurveData::copy(image.spline());
  const ParamVec2 &offset = image.offset();
  if (copy == nullptr || (offset.du == PARAM_CURVE_DEFAULT_OFFSET && offset.dv == PARAM_CURVE_DEFAULT_OFFSET))
    return copy;
  int dimension = 0, degree = 0, rational = 0, point_count = 0, knot_count = 0;
  Point3 *points = nullptr;
  double *weights = nullptr;
  double *knots = nullptr;
  ParamCurveData::to_arrays(copy, &dimension, &degree, &rational, &point_count, &points, &weights, &knot_count,
                            &knots);
  for (int i = 0; i < point_count; ++i) {
    points[i].x += offset.du;
    points[i].y += offset.dv;
  }
  Interval range;
  ParamCurveData::param_range(range, copy);
  const double tolerance = g_numeric_tolerance * std::fmax(1.0, std::fabs(range.high) + std::fabs(range.low));
  ParamCurveData *moved = ParamCurveData::from_arrays(degree, rational, ParamCurveData::is_closed(copy),
                                                      ParamCurveData::is_periodic(copy), point_count, points,
                                                      weights, 0.0, knot_count, knots, tolerance);
  std::free(points);
  std::free(weights);
  std::free(knots);
  ParamCurveData::destroy(&copy);
  return moved;
}

// What every record of one call shares.
struct ContactSetting {
  const SurfaceDef *a;
  const SurfaceDef *b;
  const SurfaceDef *other;  // the surface of the face that is not supported
  bool other_is_spline;
  bool supported_is_a;
  int same_sense;  // 1: the support matched the other surface as it stands
  bool negative;   // the supported surface's defining value is negative
  const Transform *transform;  // the supported face's
};

// The contact record of h's edge in front of list; list unchanged when the edge curve is no
// spline curve.
SurfaceIntersection *contact_record(const HalfEdge *h, const ContactSetting &setting, SurfaceIntersection *list) {
  const Edge *edge = h->edge;
  const std::unique_ptr<CurveDef> placed(edge->curve->transformed_definition(setting.transform, 0));
  if (placed == nullptr || placed->kind() != CURVE_SPLINE) return list;
  const auto &curve = static_cast<const SplineCurveDef &>(*placed);
  if (curve.spline() == nullptr) return list;
  const bool curve_reversed = curve.is_reversed();

  // The projection may raise, so it runs before anything is copied. Its image follows the placed
  // curve's parameter; reversed it follows the spline's.
  ParamCurveDef other_image;
  if (setting.other_is_spline) other_image.from_projection(&curve, setting.other, g_fit_tolerance);
  ParamCurveDef own_image;
  if (h->param_curve != nullptr) h->param_curve->definition(&own_image);

  ParamCurveData *other_side = other_image.spline() != nullptr ? ParamCurveData::copy(other_image.spline()) : nullptr;
  if (other_side != nullptr && curve_reversed) ParamCurveData::reverse(other_side);
  // The half-edge's image follows h through its handle; its data follows h once the handle's own
  // sense is taken out, and the spline once h's sense against the curve's is.
  ParamCurveData *own_side = own_image.spline() != nullptr ? data_with_offset(own_image) : nullptr;
  const bool along = h->sense == edge->sense;
  if (own_side != nullptr && ((along == curve_reversed) != own_image.is_reversed())) ParamCurveData::reverse(own_side);
  SplineCurveData *spline = SplineCurveData::copy(curve.spline());
  if (setting.same_sense == 0) {
    SplineCurveData::reverse(spline);
    if (own_side != nullptr) ParamCurveData::reverse(own_side);
    if (other_side != nullptr) ParamCurveData::reverse(other_side);
  }

  auto *record_curve = new SplineCurveDef(spline, curve.fit_tolerance(), setting.a, setting.b,
                                          setting.supported_is_a ? own_side : other_side,
                                          setting.supported_is_a ? other_side : own_side);
  if (curve_reversed == (setting.same_sense != 0)) record_curve->reverse();
  auto *record = new SurfaceIntersection(record_curve, list, nullptr, nullptr);
  record->kind = setting.same_sense != 0 ? SSI_SAME_NORMALS : SSI_OPPOSITE_NORMALS;
  const int supported_code = (setting.same_sense != 0) == setting.negative ? REL_IN_FRONT : REL_BEHIND;
  const int other_code = supported_code == REL_IN_FRONT ? REL_BEHIND : REL_IN_FRONT;
  const int supported_index = setting.supported_is_a ? 0 : 1;
  for (int half = 0; half < 2; ++half) {
    record->relation[half][supported_index] = supported_code;
    record->relation[half][1 - supported_index] = other_code;
  }
  return record;
}

// True when some use of h's edge other than h lies on a face whose surface, placed by t and taken
// with that face's sense, is the other surface in either sense. The partner ring is followed from
// h until it comes back to h or ends.
bool edge_meets_other_surface(HalfEdge *h, const Transform *t, SurfaceEntity *other) {
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (HalfEdge *q = h->partner; q != nullptr && q != h; q = q->partner) {
    walk.step();
    const Loop *loop = q->loop();
    if (loop == nullptr) continue;
    const std::unique_ptr<SurfaceDef> placed = face_definition(loop->face, t);
    const ComparisonEntity neighbour(placed.get());
    if (neighbour.get() == nullptr) continue;
    if (same_geometry(other, 0, neighbour.get(), 0) != 0 || same_geometry(other, 0, neighbour.get(), 1) != 0)
      return true;
  }
  return false;
}

}  // namespace

SurfaceIntersection *ssi_support_edge_curves(Face *face_a, Face *face_b, Transform *transform_a,
                                             Transform *transform_b) {
  const std::unique_ptr<SurfaceDef> a = face_definition(face_a, transform_a);
  const std::unique_ptr<SurfaceDef> b = face_definition(face_b, transform_b);
  if (a == nullptr || b == nullptr) return nullptr;
  const SplineSurfaceImpl *supported_a = ssi_supported_surface(a.get());
  const SplineSurfaceImpl *supported_b = ssi_supported_surface(b.get());
  // Two supported faces, or none, are left to the numerical intersection.
  if ((supported_a != nullptr) == (supported_b != nullptr)) return nullptr;
  const bool supported_is_a = supported_a != nullptr;
  const SplineSurfaceImpl *supported = supported_is_a ? supported_a : supported_b;
  Face *supported_face = supported_is_a ? face_a : face_b;
  const SurfaceDef *other = supported_is_a ? b.get() : a.get();
  const ComparisonEntity other_entity(other);
  if (other_entity.get() == nullptr) return nullptr;

  const auto *defining = static_cast<const SplineCurveDef *>(supported->defining_curve());
  int same_sense = support_match(defining->surface1(), other_entity.get());
  if (same_sense < 0) same_sense = support_match(defining->surface2(), other_entity.get());
  if (same_sense < 0) return nullptr;

  const ContactSetting setting{a.get(),
                               b.get(),
                               other,
                               other_entity.get()->type_code(2) == g_type_spline_surface,
                               supported_is_a,
                               same_sense,
                               supported->defining_value() < 0.0,
                               supported_is_a ? transform_a : transform_b};
  SsiRecordList list;
  TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Loop *loop = supported_face->first_loop; loop != nullptr; loop = loop->next) {
    loops.step();
    TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    HalfEdge *first = loop->first_half_edge;
    for (HalfEdge *h = first; h != nullptr;) {
      ring.step();
      if (h->edge != nullptr && h->edge->curve != nullptr &&
          edge_meets_other_surface(h, setting.transform, other_entity.get()))
        list.head = contact_record(h, setting, list.head);
      h = h->next;
      if (h == first) break;
    }
  }
  return list.release();
}
